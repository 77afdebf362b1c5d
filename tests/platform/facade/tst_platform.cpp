#include "base/rowbands.h"
#include "model/params/platformparams.h"
#include "model/params/vekparams.h"
#include "model/params/vekrawparams.h"
#include "platform/facade/platformimage.h"
#include "platform/facade/platformtext.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/resampler.h"
#include "platform/photoio/photoloader.h"
#include "platform/photoio/vekrawengine.h"
#include "tests/platform/fixturewriter.h"

#include <QDir>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace FixtureWriter;

namespace
{

const QString kStubs = QStringLiteral(LUMETTA_STUB_PLUGIN_DIR);

// Copies the named stand-in libraries ("complete/LumettaPro64", ...) into `folder`.
bool fillPluginFolder(const QString &folder, const QStringList &libraries)
{
    // An entry is variant, slash, base name. "complete/LumettaPro64" becomes the file
    // complete/libLumettaPro64.so below kStubs, and it lands in the folder without its variant.
    for (const QString &entry : libraries) {
        const QString variant = entry.section('/', 0, 0), base = entry.section('/', 1);
        const QString name = QStringLiteral("lib%1.so").arg(base);
        // QFile::copy never overwrites, so two variants of one library in the same list make this
        // fail. Copies made before a failure stay in the folder.
        if (!QFile::copy(kStubs + '/' + variant + '/' + name, folder + '/' + name))
            return false;
    }
    return true;
}

// The caller owns the object and must end it with destroy(), mostly by way of PlatformPtr. The
// result can be null, as for an empty plugin folder, and the cast keeps it null.
VEKPlatformWin *create(const QString &pluginFolder, bool lowRes = false)
{
    // A named array, because constData() points into it and must stay valid until the create call
    // returns.
    const QByteArray folder = pluginFolder.toUtf8();
    return static_cast<VEKPlatformWin *>(
        VEKPlatformCreate("Lumetta", folder.constData(), "/tmp", "", lowRes, 0));
}

// R, G, B of an 8-bit B, G, R pixel.
QVector<int> rgbAt(const ImageBuffer &image, size_t x, size_t y)
{
    // The step is taken from the image, so pixels wider than three bytes are located correctly
    // too. The coordinates are not checked and must lie inside the image.
    const uint8_t *p = image.row(y) + x * image.bytesPerPixel();
    return {p[2], p[1], p[0]};
}

// Text for failure messages; the vector must hold three values, as those from rgbAt() do.
QString describe(const QVector<int> &v)
{
    return QStringLiteral("%1 %2 %3").arg(v[0]).arg(v[1]).arg(v[2]);
}

// The tolerance applies to each channel separately and is inclusive: {36, 151, 48} and {38, 150,
// 48} are near at 2 but not at 1, because red differs by 2.
bool near(const QVector<int> &a, const QVector<int> &b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// Lets unique_ptr release a platform through destroy(), the interface's own way out, instead of
// delete.
struct PlatformDeleter {
    void operator()(IVEKPlatform *p) const
    {
        if (p)
            p->destroy();
    }
};
using PlatformPtr = std::unique_ptr<VEKPlatformWin, PlatformDeleter>;

} // namespace

// Qt Test calls initTestCase first, cleanupTestCase last and the other private slots in between,
// in the order declared. A slot ending in _data is not a test itself: it supplies the rows for the
// slot named without that ending, which then runs once per row.
class TestPlatform : public QObject
{
    Q_OBJECT

  private:
    // Deleted with its contents when the test object goes. File names can recur between tests, as
    // deep.tif does, so a test has to write its file before reading it.
    QTemporaryDir m_dir;
    QString m_complete;
    // Loaded in initTestCase, passed to the open and reload calls, and unloaded in
    // cleanupTestCase.
    QLibrary *m_raw = nullptr;
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Returns the platform even when opening failed, so that tests can look at what a failure
    // leaves behind. The outcome is handed out only through result, and a caller that passes none
    // has to notice a failure by other checks.
    PlatformPtr openedPlatform(const QString &path, int *result = nullptr)
    {
        PlatformPtr platform(create(m_complete));
        const float factor = 1.0f;
        // The temporary UTF-8 array lives until the end of this statement, so the path pointer is
        // good for the whole call but not beyond it. The 1200 bounds the longer side of the
        // preview.
        const int r = platform->openImage(path.toUtf8().constData(), nullptr, 1200, &factor, m_raw, nullptr);
        if (result)
            *result = r;
        return platform;
    }

  private slots:
    void initTestCase();
    void cleanupTestCase();

    void pluginFolderDecidesWhatLoads_data();
    void pluginFolderDecidesWhatLoads();
    void engineIsDestroyedWithThePlatform();
    void lifecycleCreateOpenCloneUnloadReloadDestroy();
    void cloneOfLowResolutionSourceStaysLowResolution();
    void turnedJpegOpensUpright();
    void realOrientationSamplesComeOutUpright_data();
    void realOrientationSamplesComeOutUpright();
    void metadataReachesThePlatform_data();
    void metadataReachesThePlatform();
    void adobeRgbPhotosAreConvertedToSrgb_data();
    void adobeRgbPhotosAreConvertedToSrgb();
    void everyColourModelOpensAsRgb_data();
    void everyColourModelOpensAsRgb();
    void damagedPhotoFailsAndLeavesNoPhoto();
    void openingKeepsItsOwnCopyOfTheParameters();
    void rawPhotoDevelopsThroughTheRawEngine();
    void rawEngineOrientationTurnsThePhoto();
    void rawNamedPhotoTheEngineCannotReadStillOpens();
    void fileLoadKeepsSixteenBits_data();
    void fileLoadKeepsSixteenBits();
    void previewOnlyLoadKeepsNoFullImage();
    void rawCandidatesAreTheUnknownExtensions_data();
    void rawCandidatesAreTheUnknownExtensions();
    void loadedPhotoEqualsTheWholeImageConversion_data();
    void loadedPhotoEqualsTheWholeImageConversion();
    void truncatedPhotoFailsWhileItsRowsAreWorkedOn();
    void fullDisplayCopyIsTheWidenedPhoto_data();
    void fullDisplayCopyIsTheWidenedPhoto();
};

// A failed check here makes Qt Test skip the test functions, so they can rely on the folder and
// the raw library being there.
void TestPlatform::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_complete = file("complete");
    QVERIFY(QDir().mkpath(m_complete));
    QVERIFY(fillPluginFolder(
        m_complete, {"complete/LumettaPro64", "complete/VEKNoise18", "complete/Face", "complete/redeye"}));
    m_raw = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
    QVERIFY(m_raw);
}

// The tests hold their platforms in local variables, so those are gone before the library they
// were given is unloaded.
void TestPlatform::cleanupTestCase()
{
    VEKPlatformUnloadRawLibrary(m_raw);
}

void TestPlatform::pluginFolderDecidesWhatLoads_data()
{
    QTest::addColumn<QStringList>("libraries");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("loaded"); // N noise, E engine, F face, R red-eye
    QTest::addColumn<bool>("engineHandle");
    // Without any library no platform is created. The last two columns of this row are never
    // compared, because the test returns early.
    QTest::newRow("empty folder") << QStringList{} << false << "" << false;
    // A single library is enough for a platform, even if it is not the engine.
    QTest::newRow("noise only") << QStringList{"complete/VEKNoise18"} << true << "N" << false;
    QTest::newRow("engine without noise") << QStringList{"complete/LumettaPro64"} << true << "E" << true;
    // The engine library loads and counts as loaded, but with no create function there can be no
    // engine handle.
    QTest::newRow("engine without create export")
        << QStringList{"nocreate/LumettaPro64"} << true << "E" << false;
    QTest::newRow("red-eye only") << QStringList{"complete/redeye"} << true << "R" << false;
    QTest::newRow("complete") << QStringList{"complete/LumettaPro64", "complete/VEKNoise18", "complete/Face",
                                             "complete/redeye"}
                              << true << "NEFR" << true;
}

// Builds a fresh plugin folder for each row and compares what the platform reports with the
// letters of the row.
void TestPlatform::pluginFolderDecidesWhatLoads()
{
    QFETCH(QStringList, libraries);
    QFETCH(bool, created);
    QFETCH(QString, loaded);
    QFETCH(bool, engineHandle);
    QTemporaryDir folder;
    QVERIFY(fillPluginFolder(folder.path(), libraries));
    PlatformPtr platform(create(folder.path()));
    QCOMPARE(platform != nullptr, created);
    // The row that expects no platform ends here, since everything below dereferences it.
    if (!platform)
        return;
    const EngineLibraries &libs = platform->libraries();
    // A letter's position is the enum value of its library, so this string must follow the order
    // of EngineLibraries::Library. For the row "E", only index 1 is expected to be loaded.
    const char letters[] = "NEFR";
    for (int i = 0; i < EngineLibraries::LibraryCount; ++i)
        QCOMPARE(libs.isLoaded(EngineLibraries::Library(i)), loaded.contains(QLatin1Char(letters[i])));
    // Each letter appears once in the column, so its length is the number of libraries: "NEFR"
    // stands for 4.
    QCOMPARE(libs.loadedCount(), loaded.size());
    QCOMPARE(libs.engineHandle() != nullptr, engineHandle);
    // Every export of a loaded library is bound, every other one stays null,
    // except the create function the incomplete engine lacks.
    const bool noCreate = libraries.contains("nocreate/LumettaPro64");
    QCOMPARE(libs.function(EngineLibraries::Apply) != nullptr, loaded.contains('E'));
    QCOMPARE(libs.function(EngineLibraries::CreateEngine) != nullptr, loaded.contains('E') && !noCreate);
    QCOMPARE(libs.function(EngineLibraries::NoiseFilter) != nullptr, loaded.contains('N'));
    QCOMPARE(libs.function(EngineLibraries::FdDetectorCreate) != nullptr, loaded.contains('F'));
    QCOMPARE(libs.function(EngineLibraries::ReListEmpty) != nullptr, loaded.contains('R'));
    QCOMPARE(platform->pluginFolder(), folder.path());
    // Expected of every platform that gets created, including those that have no engine library.
    QVERIFY(platform->featureOn(VEKPlatformWin::EngineStep));
}

void TestPlatform::engineIsDestroyedWithThePlatform()
{
    // QLibrary adds the platform's prefix and suffix to the name. Loading the same file a second
    // time in one process yields the same library instance, so the counter read here is the one
    // the platform's engines change.
    QLibrary engine(m_complete + "/LumettaPro64");
    QVERIFY(engine.load());
    auto live = reinterpret_cast<int (*)()>(engine.resolve("stubLiveEngines"));
    QVERIFY(live);
    // Only differences from this value are compared, so engines that are already alive do not
    // disturb the test.
    const int before = live();
    // Plain pointers instead of PlatformPtr, because both objects must be destroyed before the
    // last count is taken.
    IVEKPlatform *platform = create(m_complete);
    QVERIFY(platform);
    QCOMPARE(live(), before + 1);
    IVEKPlatform *clone = VEKPlatformClone(platform, 1200, 0, 0);
    QVERIFY(clone);
    // The second engine shows that a clone gets one of its own and does not share the source's.
    QCOMPARE(live(), before + 2);
    // The source goes first, so the clone has to survive without it.
    platform->destroy();
    clone->destroy();
    QCOMPARE(live(), before);
}

// Takes one photo through the whole life of a platform object; each stage starts from the state
// the previous one left.
void TestPlatform::lifecycleCreateOpenCloneUnloadReloadDestroy()
{
    const QString path = file("life.jpg");
    QVERIFY(writeJpeg(path, 2400, 1600, gradient(2400, 1600)));
    int result = -1;
    PlatformPtr platform = openedPlatform(path, &result);
    QCOMPARE(result, 0);
    QCOMPARE(platform->imagePath(), path);
    QVERIFY(platform->buffer(VEKPlatformWin::FullSource).hasPixels());
    // The longer side, 2400, is brought down to 1200, which halves 1600 to 800.
    QCOMPARE(platform->buffer(VEKPlatformWin::PreviewSource).pixels.width(), size_t(1200));
    QCOMPARE(platform->buffer(VEKPlatformWin::PreviewSource).pixels.height(), size_t(800));
    PlatformImage view;
    QCOMPARE(platform->getImage(&view, true, true), 0);
    QCOMPARE(view.width, 2400);
    QCOMPARE(view.bytesPerPixel, 4);
    QCOMPARE(int(view.bgr), 1);

    PlatformPtr clone(static_cast<VEKPlatformWin *>(VEKPlatformClone(platform.get(), 1200, 0, 0)));
    QVERIFY(clone);
    QCOMPARE(clone->imagePath(), path);
    QVERIFY(!clone->lowResolutionOnly());
    // These refer to buffers inside the platforms, so they are read only here, before
    // unloadImage() drops the full-size pixels of the source.
    const ImageBuffer &a = platform->buffer(VEKPlatformWin::FullSource).pixels;
    const ImageBuffer &b = clone->buffer(VEKPlatformWin::FullSource).pixels;
    QCOMPARE(b.width(), a.width());
    // Different memory with equal bytes: the clone holds a real copy, which is why unloading the
    // source further down leaves it intact.
    QVERIFY(b.data() != a.data());
    QVERIFY(std::memcmp(a.data(), b.data(), a.byteCount()) == 0);
    QVERIFY(clone->buffer(VEKPlatformWin::PreviewAfter).hasPixels());

    QCOMPARE(platform->unloadImage(), 0);
    QVERIFY(platform->lowResolutionOnly());
    QVERIFY(!platform->buffer(VEKPlatformWin::FullSource).hasPixels());
    QVERIFY(!platform->buffer(VEKPlatformWin::FullBefore).hasPixels());
    QVERIFY(platform->buffer(VEKPlatformWin::PreviewSource).hasPixels());
    // Unloading twice is allowed and reports success again.
    QCOMPARE(platform->unloadImage(), 0);
    // Full size is served from the preview now.
    QCOMPARE(platform->getImage(&view, true, true), 0);
    QCOMPARE(view.width, 1200);

    // Reloading brings back the full-size pixels and clears the low-resolution state that
    // unloadImage() had set.
    QCOMPARE(platform->reloadImage(m_raw, nullptr), 0);
    QVERIFY(!platform->lowResolutionOnly());
    QVERIFY(platform->buffer(VEKPlatformWin::FullSource).hasPixels());
    QCOMPARE(platform->fullWidth(), 2400);
    // Nothing to do for an object that is not low-resolution-only.
    QCOMPARE(clone->reloadImage(m_raw, nullptr), 0);
    QVERIFY(clone->buffer(VEKPlatformWin::FullSource).hasPixels());
}

void TestPlatform::cloneOfLowResolutionSourceStaysLowResolution()
{
    const QString path = file("lowres.jpg");
    QVERIFY(writeJpeg(path, 1600, 1200, gradient(1600, 1200)));
    PlatformPtr platform(create(m_complete, true));
    const float factor = 1.0f;
    QCOMPARE(platform->openImage(path.toUtf8().constData(), nullptr, 1200, &factor, m_raw, nullptr), 0);
    QVERIFY(platform->lowResolutionOnly());
    // The full-size pixels go once the background analysis has read them.
    platform->analysisSucceeded();
    QVERIFY(!platform->buffer(VEKPlatformWin::FullSource).hasPixels());
    // The full width is still reported after the pixels are gone, so it does not depend on the
    // buffer.
    QCOMPARE(platform->fullWidth(), 1600);
    // The last argument is 1 here and 0 in the other tests; the clone is expected to show it
    // through lowResolutionPrecalc().
    PlatformPtr clone(static_cast<VEKPlatformWin *>(VEKPlatformClone(platform.get(), 1200, 0, 1)));
    QVERIFY(clone);
    QVERIFY(clone->lowResolutionOnly());
    QVERIFY(clone->lowResolutionPrecalc());
    // The clone analyses too; its buffers are only read once that is done.
    clone->analysisSucceeded();
    QVERIFY(!clone->buffer(VEKPlatformWin::FullSource).hasPixels());
    QVERIFY(clone->buffer(VEKPlatformWin::PreviewBefore).hasPixels());
}

void TestPlatform::turnedJpegOpensUpright()
{
    const QString path = file("turned.jpg");
    // Left half red, right half blue as stored; turned clockwise the top is red.
    QVERIFY(writeJpeg(path, 4000, 3000, [](int x, int, uint8_t rgb[3]) {
        rgb[0] = x < 2000 ? 220 : 20;
        rgb[1] = 20;
        rgb[2] = x < 2000 ? 20 : 220;
    }));
    // The tag goes in after the photo is written, since writing creates the file it is stored in.
    QVERIFY(setExif(path, {{"Exif.Image.Orientation", "6"}}));
    int result = -1;
    PlatformPtr platform = openedPlatform(path, &result);
    QCOMPARE(result, 0);
    // Orientation 6 is a quarter turn, so 4000 x 3000 becomes 3000 x 4000. In the preview 4000
    // shrinks to 1200, a factor of 0.3, and 3000 to 900.
    QCOMPARE(platform->fullWidth(), 3000);
    QCOMPARE(platform->fullHeight(), 4000);
    const ImageBuffer &full = platform->buffer(VEKPlatformWin::FullSource).pixels;
    const ImageBuffer &preview = platform->buffer(VEKPlatformWin::PreviewSource).pixels;
    QCOMPARE(full.width(), size_t(3000));
    QCOMPARE(full.height(), size_t(4000));
    QCOMPARE(preview.width(), size_t(900));
    QCOMPARE(preview.height(), size_t(1200));
    // The colours meet at row 600 of the preview, so rows 100 and 1100 lie well inside the two
    // halves. A turn the wrong way would put blue on top and fail. The limit of 180 leaves room
    // below the 220 written for JPEG loss and resizing.
    QVERIFY2(rgbAt(preview, 450, 100)[0] > 180, qPrintable(describe(rgbAt(preview, 450, 100))));
    QVERIFY2(rgbAt(preview, 450, 1100)[2] > 180, qPrintable(describe(rgbAt(preview, 450, 1100))));
}

void TestPlatform::realOrientationSamplesComeOutUpright_data()
{
    QTest::addColumn<int>("orientation");
    // EXIF defines the orientation values 1 to 8, and each has a sample photo.
    for (int o = 1; o <= 8; ++o)
        QTest::newRow(qPrintable(QStringLiteral("orientation %1").arg(o))) << o;
}

// Loads the sample for one orientation and the upright reference, and expects nearly the same
// picture from both.
void TestPlatform::realOrientationSamplesComeOutUpright()
{
    QFETCH(int, orientation);
    const QString dir = QStringLiteral(LUMETTA_TEST_DATA_DIR "/orientation/");
    auto open = [](const QString &path, PhotoLoader::Result &result) {
        PhotoLoader::Request request;
        request.path = path;
        return PhotoLoader::load(request, result);
    };
    // Mean absolute difference of two same-sized 8-bit images.
    auto difference = [](const ImageBuffer &a, const ImageBuffer &b) {
        // Both images must have the same size and three bytes per pixel, because b is read with
        // the dimensions of a. That is why the sizes are compared before the first call.
        double sum = 0;
        for (size_t y = 0; y < a.height(); ++y)
            for (size_t i = 0; i < a.width() * 3; ++i)
                sum += std::abs(int(a.row(y)[i]) - int(b.row(y)[i]));
        // Averages over channels, not pixels: two 2 x 1 images that differ by 6 in a single
        // channel give 6 / (2 * 1 * 3) = 1.
        return sum / double(a.width() * a.height() * 3);
    };
    PhotoLoader::Result reference, turned;
    QVERIFY(open(dir + "orientation_0.jpg", reference));
    QVERIFY(open(dir + QStringLiteral("orientation_%1.jpg").arg(orientation), turned));
    QCOMPARE(turned.orientation, orientation);
    QCOMPARE(turned.full.width(), reference.full.width());
    QCOMPARE(turned.full.height(), reference.full.height());
    const double upright = difference(reference.full, turned.full);
    // The samples are lossy JPEGs, so a small mean difference is accepted where equal bytes cannot
    // be expected.
    QVERIFY2(upright < 6.0, qPrintable(QString::number(upright)));
    // The stored pixels alone do not match: the test does see the turn.
    if (orientation != 1) {
        DecodedImage stored;
        QVERIFY(ImageDecoder::decode(dir + QStringLiteral("orientation_%1.jpg").arg(orientation), stored,
                                     nullptr));
        // Orientations 5 to 8 swap the sides, so for a photo that is not square the widths differ
        // and the comparison is left out. For the rest the limit grows with the upright
        // difference: 2 there demands more than 3 * 2 + 10 = 16 here.
        if (stored.pixels.width() == reference.full.width())
            QVERIFY(difference(reference.full, stored.pixels) > 3 * upright + 10);
    }
}

void TestPlatform::metadataReachesThePlatform_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<int>("iso");
    QTest::addColumn<bool>("noFlash");
    QTest::addColumn<QByteArray>("camera");
    // An ISO of 51200 is expected back as 3200, while the 400 of the next row comes back
    // unchanged. In the EXIF flash value the lowest bit says whether the flash fired: it is clear
    // in 16 and set in 1.
    QTest::newRow("high iso, no flash")
        << QStringList{"Exif.Photo.ISOSpeedRatings=51200", "Exif.Photo.Flash=16"} << 3200 << true
        << QByteArray();
    QTest::newRow("flash fired") << QStringList{"Exif.Photo.ISOSpeedRatings=400", "Exif.Photo.Flash=1"} << 400
                                 << false << QByteArray();
    // Without the tags the ISO is -1 and noFlash is false, so an unknown flash state is not
    // reported as "no flash". The camera name is make and model joined by a space.
    QTest::newRow("camera") << QStringList{"Exif.Image.Make=Zeiss", "Exif.Image.Model=Ikon"} << -1 << false
                            << QByteArray("Zeiss Ikon");
}

void TestPlatform::metadataReachesThePlatform()
{
    QFETCH(QStringList, tags);
    QFETCH(int, iso);
    QFETCH(bool, noFlash);
    QFETCH(QByteArray, camera);
    const QString path = file("meta.jpg");
    // The rows share this file name, so the file of the row before is removed and none of its tags
    // can carry over.
    QFile::remove(path);
    QVERIFY(writeJpeg(path, 64, 48, solid(100, 100, 100)));
    std::map<std::string, std::string> values;
    // Splits at the first equals sign; everything after it belongs to the value, even further
    // equals signs.
    for (const QString &tag : tags)
        values[tag.section('=', 0, 0).toStdString()] = tag.section('=', 1).toStdString();
    QVERIFY(setExif(path, values));
    int result = -1;
    PlatformPtr platform = openedPlatform(path, &result);
    QCOMPARE(result, 0);
    QCOMPARE(platform->isoSpeed(), iso);
    QCOMPARE(platform->noFlash(), noFlash);
    QCOMPARE(platform->cameraName(), camera);
}

void TestPlatform::adobeRgbPhotosAreConvertedToSrgb_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVector<int>>("expected");
    // Adobe RGB (90, 150, 60) is sRGB (36, 151, 48), worked out from the two
    // published definitions.
    QTest::newRow("tiff with embedded profile") << "tiff" << QVector<int>{36, 151, 48};
    QTest::newRow("jpeg with embedded profile") << "jpeg" << QVector<int>{36, 151, 48};
    QTest::newRow("jpeg tagged R03, no profile") << "dcf" << QVector<int>{36, 151, 48};
    // The same stored colour as in the other rows, but expected unchanged: the profile decides on
    // the conversion, not the pixel values.
    QTest::newRow("tiff with the sRGB profile stays") << "srgb" << QVector<int>{90, 150, 60};
}

// Writes one plain colour in the way the row names and reads it back from the middle of the
// full-size buffer.
void TestPlatform::adobeRgbPhotosAreConvertedToSrgb()
{
    QFETCH(QString, kind);
    QFETCH(QVector<int>, expected);
    const QByteArray adobe = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    const QString path = file(kind + (kind == "tiff" || kind == "srgb" ? ".tif" : ".jpg"));
    const Pattern colour = solid(90, 150, 60);
    if (kind == "tiff")
        QVERIFY(writeTiff(path, 32, 32, colour, TiffKind::Rgb8, adobe));
    else if (kind == "srgb")
        QVERIFY(writeTiff(path, 32, 32, colour, TiffKind::Rgb8,
                          ColorManager::profileBytes(ColorManager::Space::Srgb)));
    else if (kind == "jpeg")
        QVERIFY(writeJpeg(path, 32, 32, colour, JpegKind::Rgb, 100, adobe));
    else {
        QVERIFY(writeJpeg(path, 32, 32, colour, JpegKind::Rgb, 100));
        // In EXIF, 65535 marks the colour space as uncalibrated, and the index R03 marks Adobe
        // RGB. No profile is embedded, so these two tags are the only sign of it.
        QVERIFY(
            setExif(path, {{"Exif.Photo.ColorSpace", "65535"}, {"Exif.Iop.InteroperabilityIndex", "R03"}}));
    }
    int result = -1;
    PlatformPtr platform = openedPlatform(path, &result);
    QCOMPARE(result, 0);
    const QVector<int> got = rgbAt(platform->buffer(VEKPlatformWin::FullSource).pixels, 16, 16);
    // TIFF stores the colour without loss, so 2 covers the rounding of the conversion; JPEG adds
    // its own loss and gets 4.
    QVERIFY2(near(got, expected, kind == "tiff" || kind == "srgb" ? 2 : 4), qPrintable(describe(got)));
}

void TestPlatform::everyColourModelOpensAsRgb_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("grey jpeg") << "grey.jpg";
    QTest::newRow("cmyk jpeg") << "cmyk.jpg";
    QTest::newRow("palette png") << "palette.png";
    QTest::newRow("palette gif") << "palette.gif";
    QTest::newRow("16-bit tiff") << "deep.tif";
}

// The name picks exactly one of the writers below; the test then opens the file like any other
// photo.
void TestPlatform::everyColourModelOpensAsRgb()
{
    QFETCH(QString, name);
    const QString path = file(name);
    const Pattern colour = solid(200, 200, 200);
    if (name == "grey.jpg")
        QVERIFY(writeJpeg(path, 40, 30, colour, JpegKind::Grey));
    if (name == "cmyk.jpg")
        QVERIFY(writeJpeg(path, 40, 30, colour, JpegKind::AdobeCmyk));
    if (name == "palette.png")
        QVERIFY(writePng(path, 40, 30, colour, PngKind::Palette8));
    if (name == "palette.gif")
        QVERIFY(writeGif(path, 40, 30, 200, 200, 200));
    if (name == "deep.tif")
        QVERIFY(writeTiff(path, 40, 30, colour, TiffKind::Rgb16));
    int result = -1;
    PlatformPtr platform = openedPlatform(path, &result);
    QCOMPARE(result, 0);
    const QVector<int> got = rgbAt(platform->buffer(VEKPlatformWin::PreviewSource).pixels, 20, 15);
    // Grey has equal channels, so this checks that the level survives each colour model, not the
    // channel order. Ink values read the wrong way round would give about 255 - 200 = 55, far
    // outside the tolerance.
    QVERIFY2(near(got, {200, 200, 200}, 4), qPrintable(describe(got)));
}

// Opens an intact photo first, so that the buffers hold pixels which the failed open then has to
// clear.
void TestPlatform::damagedPhotoFailsAndLeavesNoPhoto()
{
    const QString good = file("good.jpg");
    const QString bad = file("bad.jpg");
    QVERIFY(writeJpeg(good, 300, 200, gradient(300, 200)));
    QVERIFY(writeJpeg(bad, 300, 200, gradient(300, 200)));
    // Half the file keeps the header readable but ends in the middle of the picture data.
    QVERIFY(truncate(bad, QFileInfo(bad).size() / 2));
    int result = -1;
    PlatformPtr platform = openedPlatform(good, &result);
    QCOMPARE(result, 0);
    const float factor = 1.0f;
    QCOMPARE(platform->openImage(bad.toUtf8().constData(), nullptr, 1200, &factor, m_raw, nullptr), -1);
    QVERIFY(platform->lastError().contains(QStringLiteral("truncated")));
    // Goes through every buffer, because a leftover from the first photo in any of them would be
    // shown as if it belonged to the second.
    for (int b = 0; b < VEKPlatformWin::BufferCount; ++b)
        QVERIFY(!platform->buffer(VEKPlatformWin::Buffer(b)).hasPixels());
    PlatformImage view;
    QCOMPARE(platform->getImage(&view, true, false), -1);
    // A file that does not exist fails with the same code, and it too must leave a message.
    QCOMPARE(
        platform->openImage(file("nothing.jpg").toUtf8().constData(), nullptr, 1200, &factor, m_raw, nullptr),
        -1);
    QVERIFY(!platform->lastError().isEmpty());
}

void TestPlatform::openingKeepsItsOwnCopyOfTheParameters()
{
    const QString path = file("params.jpg");
    QVERIFY(writeJpeg(path, 64, 48, gradient(64, 48)));
    std::vector<VEKParams> layers(4, defaultParams());
    std::vector<VEKLayerMask> masks(4);
    VEKCropParams crop;
    layers[0].strength = 77;
    // The view only points at the vectors and the crop, so they must outlive the open call, and
    // layerCount must not exceed their length.
    PlatformParams view;
    view.layerCount = 4;
    view.layers = layers.data();
    view.masks = masks.data();
    view.crop = &crop;
    PlatformPtr platform(create(m_complete));
    const float factor = 1.0f;
    QCOMPARE(platform->openImage(path.toUtf8().constData(), &view, 1200, &factor, m_raw, nullptr), 0);
    // Changed after the open has returned. Reading 77 below proves that the platform copied the
    // layers; 1 would mean it still looks at this vector.
    layers[0].strength = 1;
    QVERIFY(platform->analysisParams());
    QCOMPARE(platform->analysisParams()->block(0).iStrength, 77);
    QCOMPARE(platform->analysisParams()->layerCount(), 4);
}

void TestPlatform::rawPhotoDevelopsThroughTheRawEngine()
{
    const QString path = file("photo.dng");
    QVERIFY(writeDng(path, 64, 48, solid(200, 60, 30), "Lumetta", "Test Body"));
    int result = -1;
    PlatformPtr platform = openedPlatform(path, &result);
    QCOMPARE(result, 0);
    QVERIFY(platform->hasRawFile());
    QCOMPARE(platform->cameraName(), QByteArray("Lumetta Test Body"));
    QCOMPARE(platform->fullWidth(), 64);
    const QVector<int> got = rgbAt(platform->buffer(VEKPlatformWin::FullSource).pixels, 32, 24);
    // B, G, R in memory like every photo: red stays red.
    QVERIFY2(got[0] > got[1] + 60 && got[1] > got[2], qPrintable(describe(got)));

    // Developed at 16 bits on request; the white balance found comes back.
    VEKRAWParams raw;
    raw.outputDepth = 1;
    // An impossible temperature as the starting value, so that a result above 2000 can only have
    // been written back by the open.
    raw.temperature = 1;
    const float factor = 1.0f;
    // The same platform opens the file again. The raw parameters go in as a request and come back
    // changed.
    QCOMPARE(platform->openImage(path.toUtf8().constData(), nullptr, 1200, &factor, m_raw, &raw), 0);
    QVERIFY(raw.temperature > 2000);
    bool lensFound = false;
    QByteArray lens, third;
    int w = 0, h = 0;
    QCOMPARE(platform->rawInfo(&lensFound, &lens, &third, &w, &h), 0);
    QVERIFY(lensFound);
    // The expected lens name is the make and model that were written into the file above.
    QCOMPARE(lens, QByteArray("Lumetta Test Body"));
    QCOMPARE(w, 64);
    QVERIFY(VEKPlatformReadRawLensInfo(path.toUtf8().constData(), &lens, &third, m_raw));
    // Same file, but no raw library to ask, so the lens cannot be read.
    QVERIFY(!VEKPlatformReadRawLensInfo(path.toUtf8().constData(), &lens, &third, nullptr));
}

// The picture is plain grey, so the turn shows only in the sides: 64 x 48 must come out as 48 x
// 64.
void TestPlatform::rawEngineOrientationTurnsThePhoto()
{
    const QString path = file("turned.dng");
    QVERIFY(writeDng(path, 64, 48, solid(90, 90, 90), "Lumetta", "Test Body", 6));
    int result = -1;
    PlatformPtr platform = openedPlatform(path, &result);
    QCOMPARE(result, 0);
    QCOMPARE(platform->fullWidth(), 48);
    QCOMPARE(platform->fullHeight(), 64);
}

// The extension makes the file a raw candidate although it holds a JPEG. Opening must still
// succeed once the raw engine has not been able to read it.
void TestPlatform::rawNamedPhotoTheEngineCannotReadStillOpens()
{
    const QString path = file("actually-a-jpeg.nef");
    QVERIFY(writeJpeg(path, 80, 60, solid(30, 160, 90)));
    int result = -1;
    PlatformPtr platform = openedPlatform(path, &result);
    QCOMPARE(result, 0);
    QCOMPARE(platform->fullWidth(), 80);
    QVERIFY(near(rgbAt(platform->buffer(VEKPlatformWin::FullSource).pixels, 40, 30), {30, 160, 90}, 4));
}

void TestPlatform::fileLoadKeepsSixteenBits_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("16-bit tiff, turned") << "deep.tif";
    QTest::newRow("dng developed at 16 bits") << "deep.dng";
}

void TestPlatform::fileLoadKeepsSixteenBits()
{
    QFETCH(QString, name);
    const QString path = file(name);
    VEKRAWParams raw;
    raw.outputDepth = 1;
    // The request stores only the addresses of the engine and the raw parameters, so both are
    // declared outside the branch that sets them and live until the load is done.
    VEKRawEngine engine(m_raw);
    PhotoLoader::Request request;
    request.path = path;
    request.keepSixteenBit = true;
    if (name.endsWith(".tif")) {
        // The final 100 is added to each 16-bit value. Widening 8 bits multiplies by 257, so red
        // 10 would be 2570; the 2670 checked below is no multiple of 257 and can only come from a
        // load that kept all sixteen bits.
        QVERIFY(writeTiff(path, 40, 30, solid(10, 20, 30), TiffKind::Rgb16, {}, 100));
        QVERIFY(setExif(path, {{"Exif.Image.Orientation", "8"}}));
    } else {
        QVERIFY(writeDng(path, 64, 48, solid(200, 60, 30), "Lumetta", "Test Body"));
        request.raw = &raw;
        request.rawEngine = &engine;
    }
    PhotoLoader::Result result;
    QVERIFY2(PhotoLoader::load(request, result), qPrintable(result.error));
    QVERIFY(result.sixteenBit);
    QCOMPARE(result.full16.bitsPerChannel(), 16);
    QCOMPARE(result.full16.width(), result.full.width());
    QCOMPARE(result.full16.height(), result.full.height());
    QCOMPARE(result.full.bitsPerChannel(), 8);
    if (name.endsWith(".tif")) {
        QCOMPARE(result.full16.width(), size_t(30)); // turned by orientation 8
        uint16_t px[3];
        // A pixel is three 16-bit values, 6 bytes. Copying them out avoids reading the byte row
        // through a pointer of another type.
        std::memcpy(px, result.full16.row(5) + 5 * 6, 6);
        // The 16-bit image is in R, G, B order, with red 10 first and blue 30 last, unlike the
        // 8-bit image that rgbAt() has to turn round.
        QCOMPARE(int(px[0]), 10 * 257 + 100);
        QCOMPARE(int(px[2]), 30 * 257 + 100);
        QVERIFY(near(rgbAt(result.full, 5, 5), {10, 20, 30}, 1));
    } else {
        uint16_t px[3];
        std::memcpy(px, result.full16.row(24) + 32 * 6, 6);
        const QVector<int> eight = rgbAt(result.full, 32, 24);
        // Dividing by 257 brings 16 bits back to 8: 51400 / 257 = 200.
        QVERIFY(std::abs(px[0] / 257 - eight[0]) <= 2); // the two develops agree
        QVERIFY(px[0] > px[2]);
    }
}

void TestPlatform::previewOnlyLoadKeepsNoFullImage()
{
    const QString path = file("thumb.jpg");
    QVERIFY(writeJpeg(path, 1000, 500, gradient(1000, 500)));
    PhotoLoader::Request request;
    request.path = path;
    request.previewSize = 160;
    request.keepFull = false;
    PhotoLoader::Result result;
    QVERIFY(PhotoLoader::load(request, result));
    // The full image is dropped on request, yet its width is still reported below. The preview
    // keeps the proportions: 1000 to 160 takes 500 to 80.
    QVERIFY(result.full.isNull());
    QCOMPARE(result.preview.width(), size_t(160));
    QCOMPARE(result.preview.height(), size_t(80));
    QCOMPARE(result.fullWidth, size_t(1000));
}

// These paths name no real files, so the answer has to come from the text alone. Upper and lower
// case count the same, a dot in a folder name is no extension, and a name without an extension
// counts as unknown and thus as a candidate.
void TestPlatform::rawCandidatesAreTheUnknownExtensions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("raw");
    QTest::newRow("jpg") << "/a/b.JPG" << false;
    QTest::newRow("jpeg") << "b.jpeg" << false;
    QTest::newRow("tiff") << "b.TIFF" << false;
    QTest::newRow("png") << "b.png" << false;
    QTest::newRow("gif") << "b.gif" << false;
    QTest::newRow("bmp") << "b.bmp" << false;
    QTest::newRow("dng") << "b.dng" << true;
    QTest::newRow("cr2") << "/x.y/b.CR2" << true;
    QTest::newRow("no dot") << "/photos/raw" << true;
}

void TestPlatform::rawCandidatesAreTheUnknownExtensions()
{
    QFETCH(QString, path);
    QFETCH(bool, raw);
    QCOMPARE(PlatformText::isRawCandidate(path), raw);
}

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPlatform)
namespace
{

// What a row observer of the loader is shown: a copy of each row as it was
// when shown, and how often each row was shown.
class RecordedRows : public PhotoLoader::RowsObserver
{
  public:
    // Fixes the size of the copy and sets the counts to zero, so it has to come before the first
    // rows() call.
    void begin(size_t width, size_t height) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++begins;
        copy.allocate(width, height, 8, nullptr);
        times.assign(height, 0);
    }
    void rows(const ImageBuffer &full, size_t first, size_t end) override
    {
        // The lock lets rows() be called from several threads at once; the copy and the counts
        // change together under it.
        std::lock_guard<std::mutex> guard(m_mutex);
        // The end is exclusive and clipped to the announced height: with 640 rows, a call for 600
        // to 700 records rows 600 to 639.
        for (size_t y = first; y < end && y < times.size(); ++y) {
            // Copied at once rather than remembered by address, so that a later change to the row
            // in the loader shows up as a difference.
            std::memcpy(copy.row(y), full.row(y), std::min(full.width(), copy.width()) * 3);
            ++times[y];
        }
    }

    // Read without the lock by the tests, which is fine because they look only after the load has
    // returned.
    int begins = 0;
    ImageBuffer copy;
    std::vector<int> times;

  private:
    std::mutex m_mutex;
};

// Exact comparison for 8-bit images with three channels. Only the pixel bytes of each row count,
// not any padding behind them.
bool sameRows(const ImageBuffer &a, const ImageBuffer &b)
{
    // Has to come first: the loop reads rows of b by the height and width of a.
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (size_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), a.width() * 3) != 0)
            return false;
    return true;
}

} // namespace

void TestPlatform::loadedPhotoEqualsTheWholeImageConversion_data()
{
    // The loader converts and shows a JPEG's rows window by window while the
    // decoder goes on, and makes the preview rows whose source rows are final;
    // what it hands back must equal the photo decoded whole, converted whole,
    // turned and resized. 1024 x 640 pixels make several windows.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("threads");
    QTest::newRow("Adobe RGB profile") << "adobe" << 1 << true;
    // Same photo as the row before, but with thread starts refused, so the loader has to reach the
    // same result without them.
    QTest::newRow("Adobe RGB profile, no threads to be had") << "adobe" << 1 << false;
    QTest::newRow("Adobe RGB profile, turned") << "adobe" << 6 << true;
    QTest::newRow("Adobe RGB by the R03 tag") << "dcf" << 1 << true;
    QTest::newRow("ProPhoto profile, turned upside down") << "prophoto" << 3 << true;
    QTest::newRow("sRGB profile") << "srgb" << 1 << true;
    QTest::newRow("no profile") << "plain" << 1 << true;
    QTest::newRow("grey") << "grey" << 1 << true;
    QTest::newRow("CMYK") << "cmyk" << 8 << true;
}

// Builds the expected photo step by step on the whole image, then loads the same file through the
// loader and demands identical bytes.
void TestPlatform::loadedPhotoEqualsTheWholeImageConversion()
{
    QFETCH(QString, kind);
    QFETCH(int, orientation);
    QFETCH(bool, threads);
    const int width = 1024, height = 640;
    const QString path = file(QStringLiteral("windows-%1-%2.jpg").arg(kind).arg(orientation));
    // Stays empty for the kinds not named below, so their files carry no profile.
    QByteArray icc;
    if (kind == "adobe")
        icc = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    else if (kind == "prophoto")
        icc = ColorManager::profileBytes(ColorManager::Space::ProPhoto);
    else if (kind == "srgb")
        icc = ColorManager::profileBytes(ColorManager::Space::Srgb);
    const JpegKind jpeg = kind == "grey"   ? JpegKind::Grey
                          : kind == "cmyk" ? JpegKind::AdobeCmyk
                                           : JpegKind::Rgb;
    QVERIFY(writeJpeg(path, width, height, gradient(width, height), jpeg, 92, icc));
    if (kind == "dcf")
        QVERIFY(
            setExif(path, {{"Exif.Photo.ColorSpace", "65535"}, {"Exif.Iop.InteroperabilityIndex", "R03"}}));
    if (orientation != 1)
        QVERIFY(setExif(path, {{"Exif.Image.Orientation", std::to_string(orientation)}}));

    DecodedImage whole;
    QString error;
    QVERIFY2(ImageDecoder::decode(path, whole, &error), qPrintable(error));
    // A photo without a profile, or with the sRGB one, keeps its pixels.
    if (!whole.iccProfile.isEmpty() && !ColorManager::isSrgbProfile(whole.iccProfile))
        QVERIFY2(ColorManager::convertToSrgb(whole.pixels, whole.iccProfile, &error), qPrintable(error));
    // The tag is not part of the profile checked above, so the test itself has to name the colour
    // space for this kind.
    if (kind == "dcf")
        QVERIFY2(ColorManager::convertToSrgb(whole.pixels, ColorManager::Space::AdobeRgb, &error),
                 qPrintable(error));
    // The turn comes before the preview is sized, because a quarter turn swaps the sides: 1024 x
    // 640 becomes 640 x 1024, and the limit of 300 then applies to the height.
    QVERIFY(Orientation::apply(whole.pixels, orientation, &error));

    ImageBuffer wholePreview;
    size_t previewWidth = 0, previewHeight = 0;
    Resampler::fitPreview(whole.pixels.width(), whole.pixels.height(), 300, &previewWidth, &previewHeight);
    QVERIFY(Resampler::resize(whole.pixels, previewWidth, previewHeight, wholePreview, &error));

    RecordedRows shown;
    PhotoLoader::Request request;
    request.path = path;
    request.previewSize = 300; // made row by row as its source rows are final
    request.finishedRows = &shown;
    PhotoLoader::Result result;
    {
        // Held by pointer so that it can exist only for the row that wants it. The block ends its
        // life right after the load, and later work can start threads again.
        std::unique_ptr<lumetta::px::RefuseThreadStarts> refuse;
        if (!threads)
            refuse = std::make_unique<lumetta::px::RefuseThreadStarts>();
        QVERIFY2(PhotoLoader::load(request, result), qPrintable(result.error));
        // Proves that the loader did try to start threads and was refused; otherwise this row
        // would test nothing more than the one before.
        if (!threads)
            QVERIFY(lumetta::px::RefuseThreadStarts::refusals() > 0);
    }
    QVERIFY(sameRows(result.full, whole.pixels));
    QVERIFY(sameRows(result.preview, wholePreview));
    // Every row was shown once, as it is in the result.
    QCOMPARE(shown.begins, 1);
    QCOMPARE(shown.times.size(), result.full.height());
    // Exactly once: 0 would be a row never shown, 2 a row shown again.
    QVERIFY(std::all_of(shown.times.begin(), shown.times.end(), [](int t) { return t == 1; }));
    // The copy was taken at the moment of showing, so equality means that a row is final and in
    // its turned place before an observer sees it.
    QVERIFY(sameRows(shown.copy, result.full));
}

void TestPlatform::truncatedPhotoFailsWhileItsRowsAreWorkedOn()
{
    // Cut after some of its rows were converted and shown: the load fails
    // with the decoder's message and hands back no pixels.
    const QString path = file(QStringLiteral("cut-adobe.jpg"));
    QVERIFY(writeJpeg(path, 1024, 640, gradient(1024, 640), JpegKind::Rgb, 92,
                      ColorManager::profileBytes(ColorManager::Space::AdobeRgb)));
    QFile cut(path);
    // Six tenths of the file leave enough data for some rows to be decoded before the end is hit.
    QVERIFY(cut.resize(cut.size() * 6 / 10));
    RecordedRows shown;
    PhotoLoader::Request request;
    request.path = path;
    request.finishedRows = &shown;
    PhotoLoader::Result result;
    QVERIFY(!PhotoLoader::load(request, result));
    QVERIFY2(result.error.contains(QStringLiteral("truncated")), qPrintable(result.error));
    QVERIFY(result.full.isNull());
    QVERIFY(result.preview.isNull());
    // Confirms that the failure came after work on the rows had begun, not while reading the
    // header.
    QVERIFY(std::any_of(shown.times.begin(), shown.times.end(), [](int t) { return t > 0; }));

    // Starts at the success value, so the -1 below must come from the open call.
    int opened = 0;
    PlatformPtr platform = openedPlatform(path, &opened);
    QCOMPARE(opened, -1);
    QVERIFY(!platform->buffer(VEKPlatformWin::FullBefore).hasPixels());
    QVERIFY(!platform->buffer(VEKPlatformWin::FullSource).hasPixels());
}

void TestPlatform::fullDisplayCopyIsTheWidenedPhoto_data()
{
    QTest::addColumn<int>("orientation");
    QTest::newRow("upright") << 1;
    QTest::newRow("turned") << 6;
}

// Compares the four-byte display image with the three-byte source pixel by pixel.
void TestPlatform::fullDisplayCopyIsTheWidenedPhoto()
{
    QFETCH(int, orientation);
    const int width = 1500, height = 1000;
    const QString path = file(QStringLiteral("display-%1.jpg").arg(orientation));
    QVERIFY(writeJpeg(path, width, height, gradient(width, height), JpegKind::Rgb, 92,
                      ColorManager::profileBytes(ColorManager::Space::AdobeRgb)));
    if (orientation != 1)
        QVERIFY(setExif(path, {{"Exif.Image.Orientation", std::to_string(orientation)}}));
    PlatformPtr platform = openedPlatform(path);
    PlatformImage view;
    QCOMPARE(platform->getImage(&view, true, true), 0);
    const ImageBuffer &source = platform->buffer(VEKPlatformWin::FullSource).pixels;
    QCOMPARE(size_t(view.width), source.width());
    QCOMPARE(size_t(view.height), source.height());
    // After the quarter turn of orientation 6 the width is the stored height, 1000.
    QCOMPARE(view.width, orientation == 6 ? height : width);
    QCOMPARE(view.bytesPerPixel, 4);
    size_t wrong = 0;
    for (size_t y = 0; y < source.height(); ++y) {
        const uint8_t *s = source.row(y);
        // Rows are found by the stride in bytes, which need not equal four times the width.
        const uint8_t *d = view.channels[0] + y * size_t(view.stride);
        // The source advances 3 bytes and the copy 4: the colour bytes keep their order, and the
        // fourth must be 255, fully opaque. A wrong pixel adds 1 however many of its bytes differ.
        for (size_t x = 0; x < source.width(); ++x, s += 3, d += 4)
            wrong += d[0] != s[0] || d[1] != s[1] || d[2] != s[2] || d[3] != 0xFF;
    }
    // Compared once after the loop, so a failure reports how many pixels are wrong instead of
    // stopping at the first.
    QCOMPARE(wrong, size_t(0));
}

#include "tst_platform.moc"
