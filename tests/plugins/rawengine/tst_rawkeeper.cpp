// The RAW engine keeps the last unpacked file between a close and the next open
// of the same file, and makes previews no larger than asked. What is kept must
// never change a develop: a kept file develops exactly as a fresh one, a file
// changed on disc is read again, and a closed-for-good or replaced file is let
// go. The façade is built in, so the keeper can be asked what it holds.

#include "plugins/rawengine/rawkeeper.h"
#include "plugins/rawengine/zendleapi.h"
#include "tests/platform/fixturewriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <fcntl.h>

#include <thread>
#include <vector>

#define ZENDLE_DECLARE(ret, name, args) extern "C" ret name args;
ZENDLE_FUNCTIONS(ZENDLE_DECLARE)
#undef ZENDLE_DECLARE

namespace
{

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels; // R, G, B
    bool operator==(const Picture &o) const
    {
        return width == o.width && height == o.height && pixels == o.pixels;
    }
};

enum Develop { Final, Preview };

// Develops the open file with settings that touch every finishing step.
bool develop(ZendleFile file, Develop kind, Picture &out, int longSide = 0)
{
    zendleSetExposure(file, 0.5f);
    zendleSetContrast(file, 25);
    zendleSetFillLight(file, 20.0);
    zendleSetSharpen(file, 30);
    zendleSetWB(file, 2);
    zendleSetPreviewLongSide(file, longSide);
    if (!(kind == Final ? zendlePrepareFinalImage(file) : zendlePreparePreviewImage(file, 0)))
        return false;
    out.width = zendleGetImageWidth(file);
    out.height = zendleGetImageHeight(file);
    out.pixels.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    auto *base = reinterpret_cast<uint8_t *>(out.pixels.data());
    const ZendleDelivery d{out.width * 6, 6, 0, out.height, base, base + 2, base + 4, 16};
    return zendleDeliverImage(file, &d) == 1;
}

// Opens, develops and closes (the file stays kept unless `forget`).
bool developOnce(const std::wstring &path, Develop kind, Picture &out, int longSide = 0, bool forget = false)
{
    const ZendleFile file = zendleOpenFileW(path.c_str());
    if (!file)
        return false;
    const bool ok = develop(file, kind, out, longSide);
    if (forget)
        zendleForgetFile(file);
    zendleCloseFile(file);
    return ok;
}

std::vector<double> meanRgb(const Picture &p)
{
    std::vector<double> sum(3, 0.0);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        sum[i % 3] += p.pixels[i];
    for (double &s : sum)
        s /= double(p.pixels.size() / 3) * 257.0;
    return sum;
}

// Moves the file's modification time, as a save by another program would.
bool touch(const QString &path, int secondsLater)
{
    struct stat info;
    const QByteArray p = path.toLocal8Bit();
    if (::stat(p.constData(), &info) != 0)
        return false;
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += secondsLater;
    return ::utimensat(AT_FDCWD, p.constData(), times, 0) == 0;
}

} // namespace

class TestRawKeeper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_photo;
    QString m_other;

    std::string utf8(const QString &path) const { return path.toStdString(); }

  private slots:
    void initTestCase();
    void init() { RawKeeper::forget(); }
    void keptFileDevelopsAsAFreshOne_data();
    void keptFileDevelopsAsAFreshOne();
    void changedFileIsReadAgain();
    void closedForGoodOrReplacedFileIsLetGo();
    void previewCoversTheAskedLongSide_data();
    void previewCoversTheAskedLongSide();
    void twoThreadsDevelopTheSameFile();
};

void TestRawKeeper::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_photo = m_dir.filePath("photo.dng");
    m_other = m_dir.filePath("other.dng");
    QVERIFY(
        FixtureWriter::writeDng(m_photo, 96, 64, FixtureWriter::gradient(96, 64), "Lumetta", "Test Body"));
    QVERIFY(
        FixtureWriter::writeDng(m_other, 96, 64, FixtureWriter::solid(40, 160, 90), "Lumetta", "Test Body"));
}

void TestRawKeeper::keptFileDevelopsAsAFreshOne_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("longSide");
    QTest::newRow("final after final") << int(Final) << 0;
    // A preview leaves LibRaw at half size and shrunk sizes: none of it may reach the final.
    QTest::newRow("final after half-size preview") << int(Preview) << 20;
    QTest::newRow("final after full-size preview") << int(Preview) << 0;
}

void TestRawKeeper::keptFileDevelopsAsAFreshOne()
{
    QFETCH(int, before);
    QFETCH(int, longSide);
    const std::wstring path = m_photo.toStdWString();
    Picture fresh, first, again;
    QVERIFY(developOnce(path, Final, fresh, 0, true));
    QVERIFY(!RawKeeper::holds(utf8(m_photo)));
    QVERIFY(developOnce(path, Develop(before), first, longSide));
    QVERIFY(RawKeeper::holds(utf8(m_photo)));
    QVERIFY(developOnce(path, Final, again));
    QCOMPARE(again.width, 96);
    QVERIFY(again == fresh);
}

void TestRawKeeper::changedFileIsReadAgain()
{
    const QString path = m_dir.filePath("changing.dng");
    QVERIFY(FixtureWriter::writeDng(path, 96, 64, FixtureWriter::solid(200, 60, 30), "Lumetta", "Test Body"));
    Picture red, blue, freshBlue;
    QVERIFY(developOnce(path.toStdWString(), Final, red));
    QVERIFY(RawKeeper::holds(utf8(path)));
    // Same size, same name: only the contents and the time tell.
    QVERIFY(FixtureWriter::writeDng(path, 96, 64, FixtureWriter::solid(30, 60, 200), "Lumetta", "Test Body"));
    QVERIFY(touch(path, 5));
    QVERIFY(developOnce(path.toStdWString(), Final, blue));
    const std::vector<double> r = meanRgb(red), b = meanRgb(blue);
    QVERIFY2(r[0] > r[2] + 50 && b[2] > b[0] + 50,
             qPrintable(QStringLiteral("red %1/%2, blue %3/%4").arg(r[0]).arg(r[2]).arg(b[0]).arg(b[2])));
    RawKeeper::forget();
    QVERIFY(developOnce(path.toStdWString(), Final, freshBlue));
    QVERIFY(blue == freshBlue);
}

void TestRawKeeper::closedForGoodOrReplacedFileIsLetGo()
{
    Picture p;
    QVERIFY(developOnce(m_photo.toStdWString(), Preview, p));
    QVERIFY(RawKeeper::holds(utf8(m_photo)));
    QVERIFY(developOnce(m_photo.toStdWString(), Preview, p, 0, true));
    QVERIFY(!RawKeeper::holds(utf8(m_photo)));

    // Only the unpacking of another file lets go of the kept one: opening
    // another file for its information keeps it.
    QVERIFY(developOnce(m_photo.toStdWString(), Preview, p));
    const ZendleFile other = zendleOpenFileW(m_other.toStdWString().c_str());
    QVERIFY(other != 0);
    QVERIFY(RawKeeper::holds(utf8(m_photo)));
    QVERIFY(develop(other, Final, p));
    QVERIFY(!RawKeeper::holds(utf8(m_photo)));
    zendleCloseFile(other);
    QVERIFY(RawKeeper::holds(utf8(m_other)));
    zendleTerminateLibrary();
    QVERIFY(!RawKeeper::holds(utf8(m_other)));
}

void TestRawKeeper::previewCoversTheAskedLongSide_data()
{
    QTest::addColumn<int>("longSide");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("no size asked: full size") << 0 << 96 << 64;
    QTest::newRow("half still covers it") << 48 << 48 << 32;
    QTest::newRow("half would not cover it") << 49 << 96 << 64;
    QTest::newRow("a third of half") << 16 << 16 << 10;
    QTest::newRow("not a whole factor: the larger") << 20 << 24 << 16;
}

void TestRawKeeper::previewCoversTheAskedLongSide()
{
    QFETCH(int, longSide);
    QFETCH(int, width);
    QFETCH(int, height);
    // One colour, so a shrink that drops the edge rows it cannot average shows nothing.
    Picture full, preview;
    QVERIFY(developOnce(m_other.toStdWString(), Final, full));
    QVERIFY(developOnce(m_other.toStdWString(), Preview, preview, longSide));
    QCOMPARE(preview.width, width);
    QCOMPARE(preview.height, height);
    // The same picture, smaller: its colours agree with the full develop's.
    const std::vector<double> f = meanRgb(full), p = meanRgb(preview);
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::abs(f[c] - p[c]) < 4.0,
                 qPrintable(QStringLiteral("channel %1: %2 against %3").arg(c).arg(p[c]).arg(f[c])));
}

void TestRawKeeper::twoThreadsDevelopTheSameFile()
{
    // Each close hands the file to the keeper and each open may take it: both
    // threads keep developing the same picture.
    Picture reference;
    QVERIFY(developOnce(m_photo.toStdWString(), Preview, reference, 20));
    bool same[2] = {true, true};
    auto work = [&](int t) {
        for (int i = 0; i < 6; ++i) {
            Picture p;
            same[t] = same[t] && developOnce(m_photo.toStdWString(), Preview, p, 20) && p == reference;
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    QVERIFY(same[0]);
    QVERIFY(same[1]);
}

QTEST_GUILESS_MAIN(TestRawKeeper)
#include "tst_rawkeeper.moc"
