/*
 * Exercises VEKRawEngine against two libraries loaded once for the whole run: a recording one,
 * whose text log shows which calls the wrapper made, and a real one that decodes files. Tests on
 * the recorder reset it, develop a made-up path and search the log. Tests on the real library
 * write small one-colour DNG files to a temporary folder, develop them and compare sizes and mean
 * colours. The parameters go both ways, since a develop may write the white balance in use back
 * into them. The last groups cover damaged files, the separate checker program that judges a file
 * first, and the named white balances.
 */
#include "platform/photoio/photoloader.h"
#include "platform/photoio/rawprobe.h"
#include "platform/photoio/vekrawengine.h"
#include "tests/platform/fixturewriter.h"

#include <QLibrary>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>

using namespace FixtureWriter;

namespace
{

// Gives null when the library cannot be loaded, which the callers check before they use it.
QLibrary *loadEngine(const QString &path)
{
    return VEKRawEngine::loadLibrary(path.toUtf8(), L"", L"", nullptr);
}

// Mean R, G, B of the 8-bit develop result, over `region` (the whole image
// when empty).
QVector<double> meanRgb(const PlatformImage &image, QRect region = QRect())
{
    // QRect's right() and bottom() are the last column and row inside it, hence the <= in the
    // loops: a 64 by 48 image runs to 63 and 47. A region passed in must lie inside the image.
    if (region.isEmpty())
        region = QRect(0, 0, image.width, image.height);
    // Each channel has its own start pointer and steps by whole pixels, so the layout of the
    // samples does not matter. One byte is read per sample, which is why the image must be 8-bit.
    QVector<double> sum(3, 0.0);
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += image.channels[c][size_t(y) * size_t(image.stride) +
                                            size_t(x) * size_t(image.bytesPerPixel)];
    for (double &s : sum)
        s /= double(region.width()) * region.height();
    return sum;
}

// The middle half of the image each way.
QRect middleOf(const PlatformImage &image)
{
    // For a 32 by 24 preview this is the 16 by 12 rectangle starting at (8, 6).
    return QRect(image.width / 4, image.height / 4, image.width / 2, image.height / 2);
}

// The named white balances as the RAW panels number them, with the colour
// temperature each stands for.
struct NamedBalance {
    // The name is also the row name and the key of the map in the real-photo test, where Flash,
    // Sunny and Shady are looked up by it, so names must stay unique and those three unchanged.
    const char *name;
    int mode;
    int kelvin;
};
const NamedBalance kNamedBalances[] = {{"Incandescent", 1, 2850}, {"Fluorescent", 2, 3800},
                                       {"Sunny", 3, 5500},        {"Cloudy", 4, 6500},
                                       {"Shady", 5, 7500},        {"Flash", 6, 6000}};

// One develop of one file: the view and the pixels behind it.
struct Developed {
    PlatformImage image;
    std::vector<uint8_t> storage;
};

// Opens `path` in `library` and develops it; false when either step fails.
bool developFile(QLibrary *library, const std::wstring &path, VEKRAWParams &params, Developed &out,
                 int kind = VEKRawEngine::Final)
{
    // The engine is gone when this returns, so callers read the image and pixels without it. A
    // file that does not open is never developed, and params may come back changed.
    VEKRawEngine engine(library);
    return engine.initWithFile(path) && engine.develop(kind, 0, out.image, out.storage, params);
}

} // namespace

// The two libraries and the temporary folder are shared by all tests. The recorder keeps its log
// and its settings between calls, so each test that uses it starts with spyReset().
class TestRawEngine : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    QLibrary *m_spy = nullptr;
    QLibrary *m_engine = nullptr;
    // The text belongs to the library, so callers copy it into a QString before they go on. The
    // recorder must be loaded.
    const char *spyLog() { return reinterpret_cast<const char *(*)()>(m_spy->resolve("spyLog"))(); }
    // Sets how the recorder behaves next: whether it refuses the first preview, and whether files
    // have lens information. The flags cross the C interface as ints.
    void spyReset(bool failFirstPreview, bool withLens)
    {
        reinterpret_cast<void (*)(int, int)>(m_spy->resolve("spyReset"))(failFirstPreview, withLens);
    }
    // A file is written once per name and then reused, whatever pattern is asked for later.
    // Different pixels, camera names or orientation therefore need a new file name: "colour.dng"
    // is the red-orange patch and "grey.dng" the grey 110 in every test.
    QString dng(const QString &name, const Pattern &pattern, const QByteArray &make = "Lumetta",
                const QByteArray &model = "Test Body", int orientation = 1)
    {
        const QString path = m_dir.filePath(name);
        if (!QFile::exists(path))
            writeDng(path, 64, 48, pattern, make, model, orientation);
        return path;
    }

  private slots:
    void initTestCase();
    void cleanupTestCase();

    // Through the recording library: what the wrapper sends.
    void whiteBalanceModesReachTheLibrary_data();
    void whiteBalanceModesReachTheLibrary();
    void finalDevelopWithPreviewByteTriesFullSizeFirst();
    void invalidSettingsDevelopDefaultsAtCallerDepth();
    void stridesFollowOutputDepth_data();
    void stridesFollowOutputDepth();
    void fileWithoutLensInfoStillDevelops();
    void exifItemsAreReadAndReleased();

    // Through our LibRaw library: what a develop produces.
    void missingLibraryIsNotLoaded();
    void dngDevelopsAtEightAndSixteenBits_data();
    void dngDevelopsAtEightAndSixteenBits();
    void previewDevelopIsHalfSize();
    void thumbnailFitsTheAskedSize();
    void customGainsTintTheImage();
    void temperatureWarmsOrCools();
    void namedWhiteBalancesDevelopAtTheirTemperature_data();
    void namedWhiteBalancesDevelopAtTheirTemperature();
    void namedWhiteBalancesOnARealPhoto();
    void asShotWhiteBalanceIsReportedBack();
    void dngWithoutCameraNamesDevelops();
    void orientationIsReportedNotApplied();
    void damagedRawFileFails();
    void rawFileThatStopsLibRawIsRefusedWithAReason_data();
    void rawFileThatStopsLibRawIsRefusedWithAReason();
    void checkerTellsKnownUnknownAndDamagedFiles();
};

void TestRawEngine::initTestCase()
{
    // The DNG files of the later tests go into this folder, so nothing else is worth running
    // without it.
    QVERIFY(m_dir.isValid());
    m_spy = loadEngine(QStringLiteral(ZENDLE_SPY));
    QVERIFY(m_spy);
    // The base name is enough, as QLibrary adds the platform's prefix and suffix.
    m_engine = loadEngine(QStringLiteral(LUMETTA_PLUGIN_DIR "/zendlesdk"));
    QVERIFY(m_engine);
}

void TestRawEngine::cleanupTestCase()
{
    VEKRawEngine::unloadLibrary(m_engine);
    m_spy->unload();
    delete m_spy;
}

void TestRawEngine::whiteBalanceModesReachTheLibrary_data()
{
    // "sent" and "notSent" are pieces of text that the log must and must not contain; the last two
    // columns are what params holds after the develop.
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("notSent");
    QTest::addColumn<int>("tintAfter");
    QTest::addColumn<int>("temperatureAfter");
    // The caller's 10 and 3200 go into the query and come back as 12 and 5100, the balance the
    // recorder reports.
    QTest::newRow("custom pair") << true << 128 << QStringList{"wb 128", "customwb 1500 900", "getwb 10 3200"}
                                 << QStringList{"tinttemp"} << 12 << 5100;
    // In this mode the caller's pair is sent and not queried again, so 10 and 3200 survive the
    // develop.
    QTest::newRow("tint and temperature") << true << 129 << QStringList{"wb 129", "tinttemp 10 3200"}
                                          << QStringList{"customwb", "getwb"} << 10 << 3200;
    QTest::newRow("as shot") << true << 0 << QStringList{"wb 0", "getwb"}
                             << QStringList{"customwb", "tinttemp"} << 12 << 5100;
    // The mode still says 128, but with the switch off the library must get mode 0 and no custom
    // pair.
    QTest::newRow("switched off") << false << 128 << QStringList{"wb 0"}
                                  << QStringList{"customwb", "tinttemp"} << 12 << 5100;
}

void TestRawEngine::whiteBalanceModesReachTheLibrary()
{
    QFETCH(bool, on);
    QFETCH(int, mode);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, notSent);
    QFETCH(int, tintAfter);
    QFETCH(int, temperatureAfter);
    spyReset(false, true);
    VEKRAWParams params;
    params.whiteBalanceOn = on;
    params.whiteBalanceMode = mode;
    // Both the custom pair and the tint and temperature are set in every row, so a value missing
    // from the log was held back because of the mode and not because it was absent.
    params.customWhiteBalance[0] = 1500;
    params.customWhiteBalance[1] = 900;
    params.tint = 10;
    params.temperature = 3200;
    Developed out;
    QVERIFY(developFile(m_spy, L"/photos/a.raw", params, out));
    // Searched as plain text; on a failure the whole log is printed.
    const QString log = QString::fromUtf8(spyLog());
    for (const QString &s : sent)
        QVERIFY2(log.contains(s), qPrintable(s + " missing in\n" + log));
    for (const QString &s : notSent)
        QVERIFY2(!log.contains(s), qPrintable(s + " sent in\n" + log));
    QCOMPARE(params.tint, tintAfter);
    QCOMPARE(params.temperature, temperatureAfter);
}

void TestRawEngine::finalDevelopWithPreviewByteTriesFullSizeFirst()
{
    // The recorder refuses the first preview, which forces develop() to make its second attempt.
    spyReset(true, true);
    VEKRawEngine engine(m_spy);
    QVERIFY(engine.initWithFile(L"/photos/a.raw"));
    VEKRAWParams params;
    // With this set, a Final develop goes through the preview call. The log must show 0 tried,
    // then 1, and no final call, and the develop as a whole must still succeed.
    params.previewDevelop = true;
    PlatformImage image;
    std::vector<uint8_t> storage;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    const QString log = QString::fromUtf8(spyLog());
    QVERIFY2(log.contains("preview 0\npreview 1\n"), qPrintable(log));
    QVERIFY(!log.contains("final"));

    // The other way round: with the flag off, asking for a Preview goes to preview 1 on the same
    // open file.
    spyReset(false, true);
    params.previewDevelop = false;
    QVERIFY(engine.develop(VEKRawEngine::Preview, 0, image, storage, params));
    QVERIFY(QString::fromUtf8(spyLog()).contains("preview 1\n"));
}

void TestRawEngine::invalidSettingsDevelopDefaultsAtCallerDepth()
{
    spyReset(false, true);
    VEKRAWParams params;
    // Marks the settings as unusable, so the exposure of 2 and sharpening of 40 must not reach the
    // library: the log shows 0 and 3 instead. The output depth is the exception, because the
    // caller's buffer handling depends on it.
    params.valid = false;
    params.exposureOn = true;
    params.exposure = 2.0f;
    params.sharpen = 40;
    params.outputDepth = 1;
    Developed out;
    QVERIFY(developFile(m_spy, L"/photos/a.raw", params, out));
    const QString log = QString::fromUtf8(spyLog());
    QVERIFY2(log.contains("exposure 0\n") && log.contains("sharpen 3\n"), qPrintable(log));
    // 24 and 6 are the stride and pixel size of a 16-bit image four pixels wide: 4 * 3 * 2 bytes
    // and 3 * 2 bytes. At 8 bits they would be 12 and 3.
    QVERIFY2(log.contains("deliver 24 6 2 16"), qPrintable(log));
}

void TestRawEngine::stridesFollowOutputDepth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("pixelBytes");
    // The recorder's image is 4 by 2 pixels with three channels and no padding, so a row takes 4 *
    // 3 = 12 bytes, or 24 at two bytes a sample.
    QTest::newRow("8 bits") << 0 << 12 << 3;
    QTest::newRow("16 bits") << 1 << 24 << 6;
    // Only the value 1 selects 16 bits; 7 must behave as 0, and the image must report depth 0.
    QTest::newRow("any other value is 8 bits") << 7 << 12 << 3;
}

void TestRawEngine::stridesFollowOutputDepth()
{
    QFETCH(int, depth);
    QFETCH(int, stride);
    QFETCH(int, pixelBytes);
    spyReset(false, true);
    VEKRAWParams params;
    params.outputDepth = depth;
    Developed out;
    QVERIFY(developFile(m_spy, L"/photos/a.raw", params, out));
    const PlatformImage &image = out.image;
    QCOMPARE(image.stride, stride);
    QCOMPARE(image.bytesPerPixel, pixelBytes);
    QCOMPARE(image.width, 4);
    QCOMPARE(image.height, 2);
    QCOMPARE(image.depth, depth == 1 ? 1 : 0);
    QCOMPARE(image.bgr, uint8_t(0));
    // Neighbouring channels start one sample apart: 1 byte at 8 bits, 2 at 16.
    QCOMPARE(int(image.channels[1] - image.channels[0]), pixelBytes / 3);
    // Index 12 + 3 = 15 at 8 bits and 24 + 6 = 30 at 16. At 16 bits this looks at the first byte
    // of the sample only, where the same 200 is expected.
    QCOMPARE(int(image.channels[0][stride + pixelBytes]), 200); // red of pixel (1, 1)
    QCOMPARE(int(image.channels[2][stride + pixelBytes]), 50);
}

void TestRawEngine::fileWithoutLensInfoStillDevelops()
{
    spyReset(false, false);
    VEKRawEngine engine(m_spy);
    QVERIFY(engine.initWithFile(L"/photos/a.raw"));
    QVERIFY(!engine.hasLensInfo());
    QByteArray camera, lens, third;
    // Having no lens information is no failure: the call succeeds and gives empty text.
    QVERIFY(engine.lensText(camera));
    QVERIFY(camera.isEmpty());
    VEKRAWParams params;
    PlatformImage image;
    std::vector<uint8_t> storage;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));

    // The reset comes before the second engine opens its file, so that this file has lens
    // information.
    spyReset(false, true);
    VEKRawEngine named(m_spy);
    QVERIFY(named.initWithFile(L"/photos/b.raw"));
    QVERIFY(named.lensText(camera));
    QCOMPARE(camera, QByteArray("Maker Model X"));
    QVERIFY(named.lensTexts(lens, third));
    QCOMPARE(third, QByteArray("50mm f/1.8"));
}

void TestRawEngine::exifItemsAreReadAndReleased()
{
    spyReset(false, true);
    {
        // The engine lives in its own block, so its destructor has run and closed the file before
        // the log is read.
        VEKRawEngine engine(m_spy);
        QVERIFY(engine.initWithFile(L"/photos/a.raw"));
        // The starting values all differ from the expected 51200, 6 and false, so an output left
        // untouched fails the test.
        int iso = -1, orientation = 1;
        bool flash = true;
        QVERIFY(engine.isoAndOrientation(&iso, &flash, &orientation));
        QCOMPARE(iso, 51200);
        QCOMPARE(orientation, 6);
        QVERIFY(!flash);
        QCOMPARE(engine.exifCount(), 2);
        ExifValue value;
        QVERIFY(engine.exifItem(0, value));
        // 0x8827 is the Exif tag for the ISO speed.
        QCOMPARE(value.tag, 0x8827);
        // 51200 does not fit a signed 16-bit number, where it would read as -14336, so the value
        // must be kept unsigned.
        QCOMPARE(int(value.shortValue), 51200);
        // With two items the valid indexes are 0 and 1; index 2 must be refused.
        QVERIFY(!engine.exifItem(2, value));
    }
    const QString log = QString::fromUtf8(spyLog());
    QVERIFY(log.contains("release TIFFTAG_ISO") && log.contains("release TIFFTAG_ORIENTATION"));
    QVERIFY(log.contains("close 7"));
}

void TestRawEngine::missingLibraryIsNotLoaded()
{
    QVERIFY(!loadEngine(m_dir.filePath("nothing-here")));
    // An engine without a library can still be made and asked: opening fails and the width is 0.
    VEKRawEngine engine(nullptr);
    QVERIFY(!engine.initWithFile(L"/photos/a.raw"));
    QCOMPARE(engine.finalWidth(), 0);
}

void TestRawEngine::dngDevelopsAtEightAndSixteenBits_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("8 bits") << 0;
    QTest::newRow("16 bits") << 1;
}

void TestRawEngine::dngDevelopsAtEightAndSixteenBits()
{
    QFETCH(int, depth);
    const QString path = dng("colour.dng", solid(200, 60, 30));
    VEKRawEngine engine(m_engine);
    QVERIFY(engine.initWithFile(path.toStdWString()));
    // The full size is known as soon as the file is open, before any develop.
    QCOMPARE(engine.finalWidth(), 64);
    QCOMPARE(engine.finalHeight(), 48);
    VEKRAWParams params;
    params.outputDepth = depth;
    PlatformImage image;
    std::vector<uint8_t> storage;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    QCOMPARE(image.width, 64);
    QCOMPARE(image.height, 48);
    // Bytes per sample. Rows are packed without padding, so 64 pixels take 192 bytes at 8 bits and
    // 384 at 16.
    const int b = depth == 1 ? 2 : 1;
    QCOMPARE(image.stride, 64 * 3 * b);
    QCOMPARE(image.bytesPerPixel, 3 * b);
    QCOMPARE(image.depth, depth);
    // A strongly red-orange patch stays red-orange.
    const size_t at = size_t(24) * size_t(image.stride) + size_t(32) * size_t(image.bytesPerPixel);
    // Reads one channel of the pixel at column 32, row 24, on an 8-bit scale for both depths.
    // memcpy is used because the byte pointer need not be aligned for a uint16_t; the shift turns
    // 51400, for example, into 200.
    auto sample = [&](int c) {
        if (b == 1)
            return int(image.channels[c][at]);
        uint16_t v;
        std::memcpy(&v, image.channels[c] + at, 2);
        return int(v >> 8);
    };
    // The patch was written as 200, 60, 30. The test asks only for the order and a clear lead of
    // red, so the exact tone may vary.
    QVERIFY2(sample(0) > sample(1) + 60 && sample(1) > sample(2),
             qPrintable(QStringLiteral("%1 %2 %3").arg(sample(0)).arg(sample(1)).arg(sample(2))));
}

void TestRawEngine::previewDevelopIsHalfSize()
{
    VEKRawEngine engine(m_engine);
    QVERIFY(engine.initWithFile(dng("colour.dng", solid(200, 60, 30)).toStdWString()));
    VEKRAWParams params;
    PlatformImage image;
    std::vector<uint8_t> storage;
    QVERIFY(engine.develop(VEKRawEngine::Preview, 0, image, storage, params));
    // Half of 64 by 48 each way.
    QCOMPARE(image.width, 32);
    QCOMPARE(image.height, 24);
    // The same file object then develops at full size.
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    QCOMPARE(image.width, 64);
}

void TestRawEngine::thumbnailFitsTheAskedSize()
{
    // The test DNG carries no embedded thumbnail, so the library develops one.
    VEKRawEngine engine(m_engine);
    QVERIFY(engine.initWithFile(dng("colour.dng", solid(200, 60, 30)).toStdWString()));
    VEKRAWParams params;
    PlatformImage image;
    std::vector<uint8_t> storage;
    // The number is the longer side; the other keeps the proportions: 48 * 20 / 64 = 15.
    QVERIFY(engine.develop(VEKRawEngine::Thumbnail, 20, image, storage, params));
    QCOMPARE(image.width, 20);
    QCOMPARE(image.height, 15);
    const QVector<double> colour = meanRgb(image);
    // Each channel may be off by less than 8 levels after the develop and the reduction.
    QVERIFY2(std::abs(colour[0] - 200) < 8 && std::abs(colour[1] - 60) < 8 && std::abs(colour[2] - 30) < 8,
             qPrintable(QStringLiteral("%1 %2 %3").arg(colour[0]).arg(colour[1]).arg(colour[2])));
}

void TestRawEngine::customGainsTintTheImage()
{
    VEKRawEngine engine(m_engine);
    QVERIFY(engine.initWithFile(dng("grey.dng", solid(110, 110, 110)).toStdWString()));
    VEKRAWParams params;
    params.whiteBalanceOn = true;
    params.whiteBalanceMode = VEKRAWParams::kCustomWhiteBalance;
    params.sharpen = 0;
    PlatformImage image;
    std::vector<uint8_t> storage;
    // Equal gains come first as a check that the file itself is neutral; without it the tint below
    // could come from the file.
    params.customWhiteBalance[0] = 1000;
    params.customWhiteBalance[1] = 1000;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    // Linear raw data of a grey written as sRGB 110 develops back to about 110.
    const QVector<double> neutral = meanRgb(image);
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::abs(neutral[c] - 110) < 6, qPrintable(QStringLiteral("%1").arg(neutral[c])));
    // Against the neutral 1000 and 1000, the first gain is doubled and the second halved. The same
    // open file is developed again, so the new gains must replace the earlier ones.
    params.customWhiteBalance[0] = 2000;
    params.customWhiteBalance[1] = 500;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    const QVector<double> warm = meanRgb(image);
    // Only the ratios count: red above green above blue.
    QVERIFY2(warm[0] > warm[1] + 15 && warm[1] > warm[2] + 15,
             qPrintable(QStringLiteral("%1 %2 %3").arg(warm[0]).arg(warm[1]).arg(warm[2])));
}

void TestRawEngine::temperatureWarmsOrCools()
{
    VEKRawEngine engine(m_engine);
    QVERIFY(engine.initWithFile(dng("grey.dng", solid(110, 110, 110)).toStdWString()));
    VEKRAWParams params;
    params.whiteBalanceOn = true;
    params.whiteBalanceMode = VEKRAWParams::kTintAndTemperature;
    PlatformImage image;
    std::vector<uint8_t> storage;
    params.temperature = 3000; // the light is assumed warm: the picture is corrected towards blue
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    const QVector<double> cool = meanRgb(image);
    // The opposite case on the same file. The 10-level gap asked for in both directions rules out
    // a temperature that is ignored, since that would give the same picture twice.
    params.temperature = 9000;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    const QVector<double> warm = meanRgb(image);
    QVERIFY(cool[2] > cool[0] + 10);
    QVERIFY(warm[0] > warm[2] + 10);
    QCOMPARE(params.temperature, 9000); // mode 129 keeps the caller's values
    // Back near daylight, so that the shift checked next, green below both red and blue, comes
    // from the tint and not from the temperature.
    params.temperature = 6500;
    params.tint = 60; // towards magenta
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    const QVector<double> magenta = meanRgb(image);
    QVERIFY(magenta[1] < magenta[0] - 5 && magenta[1] < magenta[2] - 5);
}

void TestRawEngine::asShotWhiteBalanceIsReportedBack()
{
    VEKRawEngine engine(m_engine);
    QVERIFY(engine.initWithFile(dng("grey.dng", solid(110, 110, 110)).toStdWString()));
    VEKRAWParams params; // as shot: the neutral of the file is D65 white
    // Both starting values lie outside the ranges accepted below, so the test fails unless the
    // develop overwrites them.
    params.temperature = 2000;
    params.tint = 99;
    PlatformImage image;
    std::vector<uint8_t> storage;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    QVERIFY2(params.temperature > 6000 && params.temperature < 7000,
             qPrintable(QString::number(params.temperature)));
    // D65 sits a little on the green side of the black-body locus.
    QVERIFY2(std::abs(params.tint) <= 20, qPrintable(QString::number(params.tint)));
}

void TestRawEngine::dngWithoutCameraNamesDevelops()
{
    // Empty make and model, under a file name of its own so that dng() does not hand back a file
    // with camera names.
    const QString path = dng("anonymous.dng", solid(90, 90, 90), QByteArray(), QByteArray());
    VEKRAWParams params;
    Developed out;
    QVERIFY(developFile(m_engine, path.toStdWString(), params, out));
    QCOMPARE(out.image.width, 64);
}

void TestRawEngine::orientationIsReportedNotApplied()
{
    VEKRawEngine engine(m_engine);
    // Orientation 6 is a quarter turn in Exif, so a develop that applied it would give 48 by 64
    // instead of 64 by 48.
    QVERIFY(
        engine.initWithFile(dng("turned.dng", solid(90, 90, 90), "Lumetta", "Test Body", 6).toStdWString()));
    int iso = -1, orientation = 1;
    bool flash = true;
    QVERIFY(engine.isoAndOrientation(&iso, &flash, &orientation));
    QCOMPARE(orientation, 6);
    VEKRAWParams params;
    PlatformImage image;
    std::vector<uint8_t> storage;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    QCOMPARE(image.width, 64); // the loader turns it, once
    QCOMPARE(image.height, 48);
}

void TestRawEngine::damagedRawFileFails()
{
    const QString path = m_dir.filePath("cut.dng");
    QVERIFY(writeDng(path, 64, 48, solid(90, 90, 90), "Lumetta", "Test Body"));
    // What is left is far too short for 64 by 48 pixels of raw data.
    QVERIFY(truncate(path, 300));
    VEKRawEngine engine(m_engine);
    // The library may notice the cut when it opens the file or only when it develops it. Either is
    // accepted, but a failed develop must leave no pixels in storage.
    if (engine.initWithFile(path.toStdWString())) {
        VEKRAWParams params;
        PlatformImage image;
        std::vector<uint8_t> storage;
        QVERIFY(!engine.develop(VEKRawEngine::Final, 0, image, storage, params));
        QVERIFY(storage.empty());
    }
    QVERIFY(!engine.initWithFile(m_dir.filePath("missing.dng").toStdWString()));
}

void TestRawEngine::rawFileThatStopsLibRawIsRefusedWithAReason_data()
{
    QTest::addColumn<QString>("name");
    // The same content under three extensions: the refusal must not depend on what the file is
    // called.
    for (const char *name : {"card.dng", "card.CR2", "card.NEF"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestRawEngine::rawFileThatStopsLibRawIsRefusedWithAReason()
{
    // LibRaw's identification aborts the process on this file: opened in this
    // process it would end the test, as it ended the window.
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    // QFile::copy does not overwrite, so an existing file of that name has to go first.
    QFile::remove(path);
    QVERIFY(QFile::copy(QStringLiteral(LUMETTA_TEST_DATA_DIR "/hostile/raw-hasselblad-strcat.dng"), path));
    VEKRawEngine engine(m_engine);
    QVERIFY(!engine.initWithFile(path.toStdWString()));
    // The refusal text is kept by the engine for the caller to show; it has to name damage as the
    // cause.
    QVERIFY2(engine.refusal().contains(QStringLiteral("damaged")), qPrintable(engine.refusal()));

    // The same file through the loader, with the same engine: loading fails, the engine's own
    // reason is passed on unchanged, and no preview image is left.
    PhotoLoader::Request request;
    request.path = path;
    request.rawEngine = &engine;
    PhotoLoader::Result result;
    QVERIFY(!PhotoLoader::load(request, result));
    QCOMPARE(result.error, engine.refusal());
    QVERIFY(result.preview.isNull());
}

void TestRawEngine::checkerTellsKnownUnknownAndDamagedFiles()
{
    // The checker's path is worked out from that of the library it stands beside.
    const QString checker = RawProbe::checkerBeside(QStringLiteral(LUMETTA_PLUGIN_DIR "/libzendlesdk.so"));
    QString reason;
    QCOMPARE(RawProbe::run(checker, dng(QStringLiteral("checked.dng"), solid(90, 90, 90))),
             RawProbe::Verdict::Known);
    const QString text = m_dir.filePath(QStringLiteral("notes.dng"));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    // Plain text under a .dng name: the verdict has to follow the content, and "not a raw file" is
    // kept apart from "damaged".
    notes.write(QByteArray(4096, 'x'));
    notes.close();
    QCOMPARE(RawProbe::run(checker, text), RawProbe::Verdict::Unknown);
    QCOMPARE(RawProbe::run(checker,
                           QStringLiteral(LUMETTA_TEST_DATA_DIR "/hostile/raw-hasselblad-strcat.dng"),
                           &reason),
             RawProbe::Verdict::Damaged);
    QVERIFY2(reason.contains(QStringLiteral("RAW engine failed")), qPrintable(reason));
    // A checker that is not there says nothing about the file, so the verdict is Unavailable and
    // not Damaged.
    QCOMPARE(RawProbe::run(m_dir.filePath(QStringLiteral("no-checker")), text, &reason),
             RawProbe::Verdict::Unavailable);
    // A checker damaged inside would crash on every file: it is not asked.
    QTemporaryDir folder;
    // The checksum list goes into the folder with the altered checker, so that there is something
    // to hold it against.
    QVERIFY(QFile::copy(QStringLiteral(LUMETTA_PLUGIN_DIR "/libraries.sha256"),
                        folder.filePath(QStringLiteral("libraries.sha256"))));
    QFile source(checker);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // Only the second half is zeroed: the size and the start of the program stay as they were, so
    // neither gives the damage away.
    std::fill(bytes.begin() + bytes.size() / 2, bytes.end(), '\0');
    const QString damaged = folder.filePath(QStringLiteral(ZENDLE_PROBE_NAME));
    QFile copy(damaged);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    QCOMPARE(copy.write(bytes), qint64(bytes.size()));
    copy.close();
    // Made executable, so that missing permission cannot be the reason it is not run.
    QVERIFY(copy.setPermissions(copy.permissions() | QFileDevice::ExeOwner));
    QCOMPARE(RawProbe::run(damaged, text, &reason), RawProbe::Verdict::Unavailable);
    QVERIFY2(reason.contains(QStringLiteral("damaged")), qPrintable(reason));
}

// The tests defined below still run: Qt finds them through their declarations as private slots in
// the class, not by their place in the file.
QTEST_GUILESS_MAIN(TestRawEngine)
#include "tst_rawengine.moc"

void TestRawEngine::namedWhiteBalancesDevelopAtTheirTemperature_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kelvin");
    // The names become the row names, one row for each balance in the table.
    for (const NamedBalance &b : kNamedBalances)
        QTest::newRow(b.name) << b.mode << b.kelvin;
}

// A named white balance develops a grey exactly as the same temperature set by hand.
void TestRawEngine::namedWhiteBalancesDevelopAtTheirTemperature()
{
    QFETCH(int, mode);
    QFETCH(int, kelvin);
    VEKRawEngine engine(m_engine);
    QVERIFY(engine.initWithFile(dng("grey.dng", solid(110, 110, 110)).toStdWString()));
    VEKRAWParams params;
    params.whiteBalanceOn = true;
    // First the develop by hand, with the temperature the table gives for the name and no tint; it
    // is the reference for the named one.
    params.whiteBalanceMode = VEKRAWParams::kTintAndTemperature;
    params.tint = 0;
    params.temperature = kelvin;
    PlatformImage image;
    std::vector<uint8_t> storage;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    const QVector<double> byHand = meanRgb(image);
    // Only the mode changes between the two develops. File, engine and other settings stay the
    // same, so a difference of a level or more in any channel comes from the named balance.
    params.whiteBalanceMode = mode;
    QVERIFY(engine.develop(VEKRawEngine::Final, 0, image, storage, params));
    const QVector<double> named = meanRgb(image);
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::abs(named[c] - byHand[c]) < 1.0,
                 qPrintable(QStringLiteral("channel %1: %2 against %3 at %4 K")
                                .arg(c)
                                .arg(named[c])
                                .arg(byHand[c])
                                .arg(kelvin)));
}

// On a real camera photo (a Canon CR2 whose maker notes hold the camera's
// multipliers for each light) a named balance develops with the camera's own
// multipliers, not with our temperature for the name: Flash is not Sunny. The
// temperature each reports back describes the balance in use: the warmer the
// light it names, the bluer the picture.
void TestRawEngine::namedWhiteBalancesOnARealPhoto()
{
    // The variable takes precedence over the installed sample; with neither file present the test
    // is skipped, not failed.
    QString sample = qEnvironmentVariable("LUMETTA_RAW_SAMPLE");
    if (sample.isEmpty())
        sample = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");
    if (!QFileInfo::exists(sample))
        QSKIP("no real camera RAW (rawtran-doc's IMG_5952.CR2, or LUMETTA_RAW_SAMPLE)");
    VEKRawEngine engine(m_engine);
    QVERIFY(engine.initWithFile(sample.toStdWString()));
    PlatformImage image;
    std::vector<uint8_t> storage;
    struct Outcome {
        // Stays at -1 when the develop fails. A real ratio is never negative, so the checks for
        // more than 0 catch a failed develop.
        double blueOverRed = -1;
        int temperature = 0;
        int tint = 0;
    };
    // Blue over red of the middle of the picture, and the reported balance.
    const auto develop = [&](int mode, int kelvin) {
        // Fresh parameters for each call, because a develop writes the balance in use back into
        // them and would otherwise affect the next one.
        VEKRAWParams params;
        params.whiteBalanceOn = true;
        params.whiteBalanceMode = mode;
        params.temperature = kelvin;
        params.tint = 0;
        Outcome out;
        if (!engine.develop(VEKRawEngine::Preview, 0, image, storage, params))
            return out;
        const QVector<double> rgb = meanRgb(image, middleOf(image));
        // The floor of 1 avoids a division by zero in a picture without red.
        out.blueOverRed = rgb[2] / std::max(rgb[0], 1.0);
        out.temperature = params.temperature;
        out.tint = params.tint;
        return out;
    };
    QMap<QString, Outcome> named;
    for (const NamedBalance &b : kNamedBalances) {
        // The 0 stands in for a temperature, which the named modes do not take from the caller.
        named.insert(QLatin1String(b.name), develop(b.mode, 0));
        QVERIFY(named.value(QLatin1String(b.name)).blueOverRed > 0);
    }
    const Outcome asShot = develop(0, 0);
    QVERIFY(asShot.blueOverRed > 0);

    // The camera's Flash light (raw-identify: 2245 1024 1391) is not its
    // Daylight (2052 1024 1574).
    const Outcome flash = named.value(QStringLiteral("Flash")), sunny = named.value(QStringLiteral("Sunny"));
    // The multipliers quoted above give blue over red of 1391 / 2245 = 0.62 for Flash and 1574 /
    // 2052 = 0.77 for Daylight. Asking for a 3 % difference in the picture leaves ample room for
    // the tone curve.
    QVERIFY2(std::abs(flash.blueOverRed - sunny.blueOverRed) > 0.03 * sunny.blueOverRed,
             qPrintable(QStringLiteral("Flash %1, Sunny %2").arg(flash.blueOverRed).arg(sunny.blueOverRed)));
    QVERIFY(flash.temperature != sunny.temperature);
    // The camera's lights are not our temperatures for the names: Sunny is the
    // camera's Daylight, not 5500 K, and so on.
    for (const NamedBalance &b : kNamedBalances) {
        if (b.mode == 6)
            continue; // this camera's flash happens to sit at our 6000 K
        const double camera = named.value(QLatin1String(b.name)).blueOverRed;
        // The same picture with the table's temperature set by hand. If the named balance merely
        // used that temperature, the two ratios would agree and the check below would fail.
        const double ours = develop(VEKRAWParams::kTintAndTemperature, b.kelvin).blueOverRed;
        QVERIFY2(std::abs(camera - ours) > 0.03 * ours, qPrintable(QStringLiteral("%1: camera %2, at %3 K %4")
                                                                       .arg(QLatin1String(b.name))
                                                                       .arg(camera)
                                                                       .arg(b.kelvin)
                                                                       .arg(ours)));
    }

    // Shade is the camera's warmest correction, Tungsten its coolest, and As
    // Shot (2226 1024 1485) lies between Daylight and Shade.
    QVERIFY(named.value(QStringLiteral("Shady")).blueOverRed < asShot.blueOverRed);
    // With the camera's numbers, As Shot is 1485 / 2226 = 0.67, below Daylight's 0.77. A lower
    // ratio must go with a higher reported temperature, which the next two lines check.
    QVERIFY(asShot.blueOverRed < sunny.blueOverRed);
    QVERIFY(named.value(QStringLiteral("Shady")).temperature > asShot.temperature);
    QVERIFY(asShot.temperature > sunny.temperature);

    // Every reported temperature orders the pictures as it should.
    QList<Outcome> all = named.values();
    all << asShot;
    // Sorted from the lowest reported temperature to the highest. Comparing neighbours is then
    // enough: if the blue share falls at each step, it falls over the whole list.
    std::sort(all.begin(), all.end(),
              [](const Outcome &a, const Outcome &b) { return a.temperature < b.temperature; });
    for (int i = 1; i < all.size(); ++i) {
        QVERIFY2(all[i].blueOverRed < all[i - 1].blueOverRed,
                 qPrintable(QStringLiteral("%1 K blue/red %2 after %3 K at %4")
                                .arg(all[i].temperature)
                                .arg(all[i].blueOverRed)
                                .arg(all[i - 1].temperature)
                                .arg(all[i - 1].blueOverRed)));
        QVERIFY(all[i].temperature > 2000 && all[i].temperature < 12000);
    }
    // The tint is checked for every outcome, As Shot included: a large one would mean that the
    // reported temperature describes the light poorly.
    for (const Outcome &o : all)
        QVERIFY2(std::abs(o.tint) < 60, qPrintable(QString::number(o.tint)));
}
