/*
 * Exercises a library of colour look-up tables that finds .cube files under a built-in and a user
 * folder, registers each under an identifier, and reads a table when it is asked for. The
 * identifier is the MD5 of the path relative to its folder, or one fixed by a line in
 * manifest.txt. Fixture files are written once before the cases run, and each case then makes its
 * own library object, so registered names and loaded tables do not carry over. Within a case a
 * scan comes before any lookup, because the scan fills the map that lookups search.
 */
#include "platform/looks/lutlibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace
{

// Blue is the outer loop and red the inner one, so red varies fastest, which is the row order of
// the .cube format. Dividing by n - 1 puts the last grid step at exactly 1, so n must be at least
// 2. For n = 2 this gives eight rows, from 0 0 0 to 1 1 1.
QByteArray identityCube(int n)
{
    QByteArray out = "LUT_3D_SIZE " + QByteArray::number(n) + "\n";
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                out += QByteArray::number(double(r) / (n - 1)) + ' ' +
                       QByteArray::number(double(g) / (n - 1)) + ' ' +
                       QByteArray::number(double(b) / (n - 1)) + '\n';
    return out;
}

// Makes the missing parent folders first, since QFile does not create them. An existing file is
// truncated, and a failed open or a short write gives false.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

class LutLibraryTest : public QObject
{
    Q_OBJECT

  private:
    // Shared by the cases and removed with the test object. The case that overwrites a table uses
    // a directory of its own, so these fixtures stay as written.
    QTemporaryDir m_dir;
    QString builtin() const { return m_dir.filePath(QStringLiteral("lut")); }
    QString user() const { return m_dir.filePath(QStringLiteral("Looks")); }

  private slots:
    void initTestCase()
    {
        // This name and the next differ only in letter case, so the file system has to be
        // case-sensitive to hold both.
        QVERIFY(writeFile(user() + "/Input/Warm/Sunset.cube", identityCube(2)));
        QVERIFY(writeFile(user() + "/Input/Warm/Sunset.CUBE", identityCube(3)));
        QVERIFY(writeFile(user() + "/Output/Film/Old.3dl", "0 512 1023\n"));
        // Grid size 2 calls for 2 x 2 x 2 = 8 rows and only one follows: the name can be
        // registered, but loading has to fail.
        QVERIFY(writeFile(user() + "/Output/Film/Broken.cube", "LUT_3D_SIZE 2\n0 0 0\n"));
        QVERIFY(writeFile(user() + "/Output/Loose.cube", identityCube(2)));
        QVERIFY(writeFile(builtin() + "/sky/Blue.cube", identityCube(2)));
        QVERIFY(writeFile(builtin() + "/foliage/green/Leaf.cube", identityCube(2)));
        QVERIFY(writeFile(builtin() + "/finishing/saturation-down.cube", identityCube(4)));
        // One remark, one good entry, one path that climbs out of the folder and one line whose
        // first word is no identifier. The last two are the two errors the built-in scan must
        // report.
        QVERIFY(writeFile(builtin() + "/manifest.txt",
                          "# fixed identifiers\n"
                          "9797fcf45953921075dfb2d373c1e8fd finishing/saturation-down.cube\n"
                          "0123456789abcdef0123456789abcdef ../../etc/passwd.cube\n"
                          "not-an-identifier sky/Blue.cube\n"));
    }

    void userScanNamesByDigestOfTheRelativeName()
    {
        LutLibrary lib(builtin(), user());
        QVERIFY(lib.scanLuts(false));
        const auto names = lib.names(false);
        // The exact 22 bytes, letter case as on disk; the upper-case extension counts too.
        QCOMPARE(LutLibrary::md5("Input/Warm/Sunset.cube"),
                 QCryptographicHash::hash("Input/Warm/Sunset.cube", QCryptographicHash::Md5).toHex());
        QCOMPARE(names.value(LutLibrary::md5("Input/Warm/Sunset.cube")),
                 QByteArray("Input/Warm/Sunset.cube"));
        QCOMPARE(names.value(LutLibrary::md5("Input/Warm/Sunset.CUBE")),
                 QByteArray("Input/Warm/Sunset.CUBE"));
        // Only .cube files one folder below the entries.
        QVERIFY(!names.values().contains("Output/Film/Old.3dl"));
        QVERIFY(!names.values().contains("Output/Loose.cube"));
        // The two Sunset files and Broken.cube: a scan goes by name and does not drop a file for
        // its content.
        QCOMPARE(names.size(), 3);
    }

    void builtinScanCoversCategoriesFoliageAndManifest()
    {
        LutLibrary lib(builtin(), user());
        QVERIFY(lib.scanLuts(true));
        const auto names = lib.names(true);
        QCOMPARE(names.value(LutLibrary::md5("sky/Blue.cube")), QByteArray("sky/Blue.cube"));
        QCOMPARE(names.value(LutLibrary::md5("foliage/green/Leaf.cube")),
                 QByteArray("foliage/green/Leaf.cube"));
        QCOMPARE(names.value("9797fcf45953921075dfb2d373c1e8fd"),
                 QByteArray("finishing/saturation-down.cube"));
        // A manifest line leaving the folder or without an identifier is refused and reported.
        QVERIFY(!names.contains("0123456789abcdef0123456789abcdef"));
        QCOMPARE(lib.takeErrors().size(), 2);
        const Lut3DHandle nd = lib.loadLut("9797fcf45953921075dfb2d373c1e8fd", true);
        QVERIFY(nd);
        // No other built-in fixture has grid size 4, so the size shows which file the manifest
        // identifier led to.
        QCOMPARE(nd->size, 4);
    }

    void loadsOnceAndKeepsTheTable()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("Input/Cat/A.cube"), identityCube(2)));
        LutLibrary lib(dir.filePath("none"), dir.path());
        QVERIFY(lib.scanLuts(false));
        const QByteArray id = LutLibrary::md5("Input/Cat/A.cube");
        const Lut3DHandle first = lib.loadLut(id, false);
        QVERIFY(first);
        // Changed on disk: the library keeps what it read.
        QVERIFY(writeFile(dir.filePath("Input/Cat/A.cube"), "garbage"));
        QCOMPARE(lib.loadLut(id, false), first);
        // The same identifier in the form findLutById takes. It has to reach the table already
        // held, since the file itself no longer parses.
        LutId raw = guidFromHex(id);
        QCOMPARE(lib.findLutById(raw, false), first);
    }

    void eachMapIsSearchedByItsOwnFlag()
    {
        LutLibrary lib(builtin(), user());
        lib.scanLuts(true);
        lib.scanLuts(false);
        const QByteArray sky = LutLibrary::md5("sky/Blue.cube");
        // Must run before the next load: once the table is held, the flag no longer keeps it from
        // being found.
        QVERIFY(!lib.loadLut(sky, false));
        QVERIFY(lib.loadLut(sky, true));
        // Once loaded, the table is found whatever the flag.
        QVERIFY(lib.loadLut(sky, false));
        QVERIFY(!lib.loadLut(QByteArray(32, '0'), true));
    }

    void unreadableFileIsReportedNotSkipped()
    {
        LutLibrary lib(builtin(), user());
        lib.scanLuts(false);
        // Empties the list, so that the count below covers the load alone.
        lib.takeErrors();
        // Has to precede the load. Qt Test also fails the case if no matching warning arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Broken.cube"));
        QVERIFY(!lib.loadLut(LutLibrary::md5("Output/Film/Broken.cube"), false));
        const QStringList errors = lib.takeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().contains(QLatin1String("Broken.cube")));
        QVERIFY(errors.first().contains(QLatin1String("ends before")));
    }

    void missingFolderRegistersNothing()
    {
        LutLibrary lib(m_dir.filePath("nowhere"), m_dir.filePath("nowhere"));
        QVERIFY(!lib.scanLuts(true));
        QVERIFY(!lib.scanLuts(false));
        QVERIFY(lib.isEmpty(false));
    }

    void concurrentLoadsShareOneTable()
    {
        LutLibrary lib(builtin(), user());
        lib.scanLuts(false);
        const QByteArray id = LutLibrary::md5("Input/Warm/Sunset.CUBE");
        Lut3DHandle got[6];
        std::vector<std::thread> threads;
        // Each thread rescans right after its load, so loads overlap with scans of the same map.
        // The index is captured by value because the loop goes on changing it, and each thread
        // writes only its own slot of got.
        for (int i = 0; i < 6; ++i)
            threads.emplace_back([&, i] {
                got[i] = lib.loadLut(id, false);
                lib.scanLuts(false);
            });
        // Joining comes before the checks: a failing QCOMPARE returns at once, and destroying a
        // thread that is still joinable ends the process.
        for (auto &t : threads)
            t.join();
        for (int i = 0; i < 6; ++i)
            QCOMPARE(got[i], got[0]);
        // Six empty handles would also be equal to each other.
        QVERIFY(got[0]);
    }

    // The library shipped in the plug-in folder: every fixed identifier the
    // corrections use names a file that loads.
    void shippedLibraryResolvesFixedIdentifiers_data()
    {
        QTest::addColumn<QByteArray>("id");
        for (const char *id : {"9b898c586addc5d7f27a03b2790523f4", "1e4b9d7a94e52ea08ee4114e99cd5b2f",
                               "7215dd55be396c262099798f7d37f084", "acbcb87325e4eeab427daab1ddb6bda3",
                               "a150dd7b4dd12da3fa540df95dde938f", "a5dc5b180d3e730407cdf780dd7e3a8c",
                               "c38430dc8256b608db843e07b649dd98", "ce27d4546def1065c939f91a3f50f939",
                               "c9349a16c36319d67d3e379f87b1bd75", "8e3a0b3100c52d0fd831ecc197cc1d31",
                               "a41b6ff52b78417c80598886fb483013", "dfc07639510386f5efe7d0820184f2ab",
                               "aad5d9869cf2ad59c079e375cc4f8231", "ef0f6b5a6499e293fd67902dff4ccbd0",
                               "184b5ad4e50a0ef7fcbe7b0de53a1905", "9797fcf45953921075dfb2d373c1e8fd",
                               "a6a3452137ae3e0e5bb2bbf6baacce92"})
            QTest::newRow(id) << QByteArray(id);
    }

    void shippedLibraryResolvesFixedIdentifiers()
    {
        QFETCH(QByteArray, id);
        LutLibrary lib(QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), m_dir.filePath("nowhere"));
        QVERIFY(lib.scanLuts(true));
        // The first term is the number of identifiers listed in the data function; raise it when
        // one is added there.
        QVERIFY(lib.names(true).size() >= 17 + 12);
        const Lut3DHandle lut = lib.loadLut(id, true);
        QVERIFY(lut);
        QVERIFY(lut->size >= 17);
        QVERIFY(lib.takeErrors().isEmpty());
    }
};

QTEST_GUILESS_MAIN(LutLibraryTest)
#include "tst_lutlibrary.moc"
