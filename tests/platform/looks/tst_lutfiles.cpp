/*
 * Feeds small text tables to the readers of four formats, cube, dat, 3dl and m3d, and checks the
 * table that comes back. The helpers build the entry lines in the axis order of a format, read()
 * writes them to a temporary file and calls readLutFile, and the tests look at single entries or
 * sample the table. A result of 0 means success, 22 is expected for a size or extension that is
 * not supported, and kInvalidData for broken or missing content.
 */
#include "platform/looks/lut3d.h"
#include "platform/looks/lutreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace
{

// Entry lines of a table, `order` deciding which axis changes fastest.
QByteArray entries(int n, bool redFastest, const std::function<QByteArray(int, int, int)> &line)
{
    // line always gets its indices as red, green, blue; only the order of the calls changes. With
    // two points the second line is (1, 0, 0) when red is fastest and (0, 0, 1) otherwise.
    QByteArray out;
    for (int outer = 0; outer < n; ++outer)
        for (int mid = 0; mid < n; ++mid)
            for (int inner = 0; inner < n; ++inner)
                out += redFastest ? line(inner, mid, outer) : line(outer, mid, inner);
    return out;
}

// Writes a grid point's own colour, which makes an identity table. n must be at least 2, because
// the step is 1 / (n - 1). The number format uses a decimal point in every locale.
QByteArray unitLine(int n, int r, int g, int b)
{
    const double s = 1.0 / (n - 1);
    return QByteArray::number(r * s, 'f', 6) + ' ' + QByteArray::number(g * s, 'f', 6) + ' ' +
           QByteArray::number(b * s, 'f', 6) + '\n';
}

QByteArray cubeTable(int n)
{
    return entries(n, true, [n](int r, int g, int b) { return unitLine(n, r, g, b); });
}

} // namespace

class LutFilesTest : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    // Numbers the files, so each read gets a new name and never sees the content of an earlier
    // one.
    int m_count = 0;

    // Not a slot, so Qt Test does not run it as a test. If the file cannot be created it returns
    // 1, which differs from the 0 of a successful read.
    int read(const QByteArray &content, const QString &extension, Lut3D *lut, QString *why = nullptr)
    {
        const QString path = m_dir.filePath(QStringLiteral("t%1.%2").arg(++m_count).arg(extension));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(content);
        // Closing writes out the buffered bytes before the reader opens the same path.
        f.close();
        lut->path = path.toUtf8();
        return LutReader::readLutFile(*lut, extension, why);
    }

  private slots:
    void readsFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The extension column both names the file and is handed to the reader. In rows with a
        // code other than 0 the size is only a filler and is not compared.
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("size");
        const QByteArray t16 = cubeTable(16);
        QTest::newRow("cube 16 with domain lines and a blank line")
            << "LUT_3D_SIZE 16\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n\n" + t16 << "cube" << 0 << 16;
        QTest::newRow("cube entries right after the size line")
            << "LUT_3D_SIZE 16\n" + t16 << "cube" << 0 << 16;
        QTest::newRow("cube with title and comments anywhere")
            << QByteArray("# made by hand\nTITLE \"Warm look\"\n# size next\nLUT_3D_SIZE 2\n# entries\n"
                          "0 0 0 # black\n1 0 0\n\n0 1 0\n1 1 0\n# half way\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n")
            << "cube" << 0 << 2;
        QTest::newRow("cube 17") << "LUT_3D_SIZE 17\n" + cubeTable(17) << "cube" << 0 << 17;
        QTest::newRow("cube 33 with CRLF")
            << QByteArray("TITLE \"x\"\nLUT_3D_SIZE 33\n" + cubeTable(33)).replace("\n", "\r\n") << "cube"
            << 0 << 33;
        QTest::newRow("cube 65") << "LUT_3D_SIZE 65\n" + cubeTable(65) << "cube" << 0 << 65;
        // 65 is the largest grid accepted and 2 the smallest used here. Only one entry follows the
        // size line, so 22 instead of kInvalidData shows that the size is judged before missing
        // entries are.
        QTest::newRow("cube 66 unsupported") << QByteArray("LUT_3D_SIZE 66\n0 0 0\n") << "cube" << 22 << 0;
        QTest::newRow("cube 1 unsupported") << QByteArray("LUT_3D_SIZE 1\n0 0 0\n") << "cube" << 22 << 0;
        QTest::newRow("cube 1D unsupported")
            << QByteArray("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n") << "cube" << 22 << 0;
        QTest::newRow("cube without size line")
            << QByteArray("TITLE \"x\"\n") << "cube" << LutReader::kInvalidData << 0;
        QTest::newRow("cube entry before size")
            << QByteArray("0 0 0\nLUT_3D_SIZE 2\n") << "cube" << LutReader::kInvalidData << 0;
        // Each line of this table is 27 bytes long, so half the text is exactly 2048 of the 4096
        // entries. The file ends cleanly between two lines and only the count is wrong.
        QTest::newRow("cube ends early")
            << "LUT_3D_SIZE 16\n" + t16.left(t16.size() / 2) << "cube" << LutReader::kInvalidData << 0;
        QTest::newRow("cube too many entries") << "LUT_3D_SIZE 16\n" + t16 + "1 1 1\n"
                                               << "cube" << LutReader::kInvalidData << 0;
        // A complete table follows the short line. A reader that merely skipped the bad line would
        // succeed, so this row demands that it is refused.
        QTest::newRow("cube malformed entry")
            << QByteArray("LUT_3D_SIZE 2\n0 0\n") + cubeTable(2) << "cube" << LutReader::kInvalidData << 0;
        QTest::newRow("cube inverted domain")
            << "LUT_3D_SIZE 2\nDOMAIN_MIN 1 1 1\nDOMAIN_MAX 0 0 0\n" + cubeTable(2) << "cube"
            << LutReader::kInvalidData << 0;

        const QByteArray datTable =
            entries(4, false, [](int r, int g, int b) { return unitLine(4, r, g, b); });
        QTest::newRow("dat with size line") << "# c\n3DLUTSIZE 4\n" + datTable << "dat" << 0 << 4;
        QTest::newRow("dat 17") << "3DLUTSIZE 17\n" +
                                       entries(17, false,
                                               [](int r, int g, int b) { return unitLine(17, r, g, b); })
                                << "dat" << 0 << 17;
        QTest::newRow("dat 66") << QByteArray("3DLUTSIZE 66\n") << "dat" << 22 << 0;
        // Without a size line a dat table is taken as 33 points per axis, so exactly 33 x 33 x 33
        // entries are supplied.
        QTest::newRow("dat without size line is 33")
            << entries(33, false, [](int r, int g, int b) { return unitLine(33, r, g, b); }) << "dat" << 0
            << 33;

        // The line of input levels at the top of a 3dl file: 17 numbers from 0 to 1024 in steps of
        // 64, one for each grid point of an axis.
        QByteArray levels;
        for (int i = 0; i < 17; ++i)
            levels += QByteArray::number(i * 64) + ' ';
        // Whole-number division, as the format holds integers: index 8 gives 2047 and index 16
        // gives 4095, which must be read as 1.
        const QByteArray t3dl = entries(17, false, [](int r, int g, int b) {
            return QByteArray::number(r * 4095 / 16) + ' ' + QByteArray::number(g * 4095 / 16) + ' ' +
                   QByteArray::number(b * 4095 / 16) + '\n';
        });
        QTest::newRow("3dl 17 at 12 bits") << levels + '\n' + t3dl << "3dl" << 0 << 17;
        // Converting a float that does not fit into an int is undefined in C++, so such a depth
        // has to be dealt with before any conversion. The table itself is good and must still
        // load.
        QTest::newRow("3dl with a mesh depth beyond any integer")
            << "Mesh 4 1e30\n" + levels + '\n' + t3dl << "3dl" << 0 << 17;
        QTest::newRow("3dl with a negative mesh depth")
            << "Mesh 4 -1e30\n" + levels + '\n' + t3dl << "3dl" << 0 << 17;
        QTest::newRow("3dl ends early")
            << levels + '\n' + t3dl.left(100) << "3dl" << LutReader::kInvalidData << 0;

        // The largest index gives 15 x 17 = 255, which is out - 1 for the 256 in the header and
        // therefore reads as 1.
        const QByteArray m3dTable = entries(16, false, [](int r, int g, int b) {
            return QByteArray::number(r * 17) + ' ' + QByteArray::number(g * 17) + ' ' +
                   QByteArray::number(b * 17) + '\n';
        });
        // The in line holds the number of entries, not the points per axis: 4096 is 16 x 16 x 16.
        QTest::newRow("m3d in 4096") << "in 4096\nout 256\nvalues r g b\n" + m3dTable << "m3d" << 0 << 16;
        QTest::newRow("m3d in 1") << "in 1\nout 256\nvalues r g b\n" + m3dTable << "m3d"
                                  << LutReader::kInvalidData << 0;
        QTest::newRow("m3d out missing")
            << "in 4096\nvalues r g b\n" + m3dTable << "m3d" << LutReader::kInvalidData << 0;
        // 65 x 65 x 65 is 274625, so this count is one above the largest grid.
        QTest::newRow("m3d in above the largest grid")
            << QByteArray("in 274626\nout 256\nvalues r g b\n") << "m3d" << LutReader::kInvalidData << 0;

        QTest::newRow("other extension") << QByteArray("LUT_3D_SIZE 2\n") << "png" << 22 << 0;
    }

    void readsFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, extension);
        QFETCH(int, code);
        QFETCH(int, size);
        Lut3D lut;
        QString why;
        QCOMPARE(read(content, extension, &lut, &why), code);
        if (code == 0) {
            QCOMPARE(lut.size, size);
            // Every table above is the identity: the far corner is white.
            const float *white = lut.entry(size - 1, size - 1, size - 1);
            QVERIFY(qAbs(white[0] - 1.0f) < 1e-3f && qAbs(white[2] - 1.0f) < 1e-3f);
            // White looks the same with red and blue exchanged. The pure red corner does not, so
            // it catches a table read in the wrong axis order.
            const float *red = lut.entry(size - 1, 0, 0);
            QVERIFY(qAbs(red[0] - 1.0f) < 1e-3f && red[1] == 0.0f && red[2] == 0.0f);
        } else {
            QVERIFY2(!why.isEmpty(), "a refused file says why");
        }
    }

    void missingFileIsInvalidData()
    {
        Lut3D lut;
        lut.path = m_dir.filePath(QStringLiteral("absent.cube")).toUtf8();
        QString why;
        QCOMPARE(LutReader::readLutFile(lut, QStringLiteral("cube"), &why), LutReader::kInvalidData);
        QVERIFY(why.contains(QLatin1String("cannot open")));
    }

    void cubeDomainIsResampledToTheUnitCube()
    {
        // A table over the domain 0..2 that gives back its input: on the unit cube
        // the input x maps to x (clamped at the domain's end).
        Lut3D lut;
        // The grid points stand for the inputs 0, 1 and 2. If the domain were ignored, the middle
        // point would answer for 0.5 and return 1; resampled, 0.5 returns 0.5.
        QCOMPARE(read("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\nLUT_3D_SIZE 3\n" +
                          entries(3, true,
                                  [](int r, int g, int b) {
                                      return QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' +
                                             QByteArray::number(b) + '\n';
                                  }),
                      QStringLiteral("cube"), &lut),
                 0);
        // 0.5 and 1 are taken from inside and from the end of the unit range, and 0.25 adds a
        // value between them, with a different one in each channel.
        const float p[3] = {0.5f, 0.25f, 1.0f};
        float out[3];
        sampleLut3D(lut, p, LutInterpolation::Trilinear, out);
        QVERIFY(qAbs(out[0] - 0.5f) < 1e-4f && qAbs(out[1] - 0.25f) < 1e-4f && qAbs(out[2] - 1.0f) < 1e-4f);
    }

    void axisOrderFollowsTheFormat()
    {
        // The second line of a .cube is red index 1; of a .dat and .m3d blue index 1.
        Lut3D cube, dat, m3d;
        // Eight lines fill a grid of two points per axis. The second has values of its own, so
        // finding its 0.5 shows which index the reader advanced first.
        const QByteArray body = "0.1 0.2 0.3\n0.4 0.5 0.6\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n";
        QCOMPARE(read("LUT_3D_SIZE 2\n" + body, QStringLiteral("cube"), &cube), 0);
        QCOMPARE(read("3DLUTSIZE 2\n" + body, QStringLiteral("dat"), &dat), 0);
        QCOMPARE(cube.entry(1, 0, 0)[1], 0.5f);
        QCOMPARE(dat.entry(0, 0, 1)[1], 0.5f);
        // m3d: columns chosen by the values line, scaled by 1 / (out - 1).
        QCOMPARE(read("in 8\nout 11\nvalues b g r\n1 2 3\n4 5 6\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n",
                      QStringLiteral("m3d"), &m3d),
                 0);
        QCOMPARE(m3d.size, 2);
        // The values line names the columns as b, g, r, so 4 5 6 means blue 4, green 5 and red 6.
        // Divided by 11 - 1 = 10 they give red 0.6 and blue 0.4, stored in the order red, green,
        // blue.
        QVERIFY(qAbs(m3d.entry(0, 0, 1)[0] - 0.6f) < 1e-6f);
        QVERIFY(qAbs(m3d.entry(0, 0, 1)[2] - 0.4f) < 1e-6f);
    }

    void numbersReadTheSameInAnyLocale()
    {
        // A decimal comma locale must not change how "0.5" reads.
        const QByteArray old = setlocale(LC_NUMERIC, nullptr);
        setlocale(LC_NUMERIC, "de_DE.UTF-8");
        Lut3D lut;
        const QByteArray table = cubeTable(2);
        // Replaces the first entry, black, by 0.5 0 0. The rest of the table starts after the
        // first line break, so there are still eight entries.
        QCOMPARE(read("LUT_3D_SIZE 2\n0.5 0 0\n" + table.mid(table.indexOf('\n') + 1), QStringLiteral("cube"),
                      &lut),
                 0);
        // The locale belongs to the whole process, so the old one is put back for whatever runs
        // next.
        setlocale(LC_NUMERIC, old.constData());
        // A parser that followed a decimal comma locale would stop at the point and return 0.
        QCOMPARE(lut.entry(0, 0, 0)[0], 0.5f);
    }
};

QTEST_GUILESS_MAIN(LutFilesTest)
#include "tst_lutfiles.moc"
