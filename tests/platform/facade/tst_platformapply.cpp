// The platform object's apply, synchronous and in the background, over a noise
// library that records its calls; the user LUT names and the tone curve it reports.

#include "model/document/vekdetector.h"
#include "model/params/platformparams.h"
#include "model/params/vekcropparams.h"
#include "model/params/veklayermask.h"
#include "model/params/vekparams.h"
#include "platform/facade/platformimage.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/jpegencoder.h"
#include "platform/looks/tonecurve.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace
{

// The build has to define LUMETTA_STUB_PLUGIN_DIR as a string literal. Its spy subfolder holds the
// recording noise library that initTestCase copies.
const QString kStubs = QStringLiteral(LUMETTA_STUB_PLUGIN_DIR);

// The progress reports of asynchronous applies, as the platform's callback gives them.
struct Reports {
    // A background apply may report from another thread while the test polls, so callback, all and
    // ends take this lock before they touch seen.
    std::mutex mutex;
    // Pairs of (current, total) in the order they arrived. Nothing clears them, so the counts from
    // ends add up over all applies that share one Reports.
    std::vector<std::pair<int, int>> seen;

    // Static so that it can be passed as a plain function pointer. The context must be the address
    // of a Reports that lives until the apply has ended, because the pair is written through it.
    static uint8_t callback(int current, int total, void *context)
    {
        auto *self = static_cast<Reports *>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->seen.emplace_back(current, total);
        return 0;
    }
    // Hands out a copy made under the lock, so the caller can read it while further reports come
    // in.
    std::vector<std::pair<int, int>> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    // Reports that say an apply ended: (total, total) applied, (total + 1, total) unchanged.
    int ends(int offset)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With a total of 10, ends(0) counts (10, 10) and ends(1) counts (11, 10). The opening
        // report (0, 10) matches neither.
        return int(std::count_if(seen.begin(), seen.end(), [offset](const std::pair<int, int> &r) {
            return r.first == r.second + offset;
        }));
    }
};

// One correction layer with only noise removal on, moved by the given offsets.
struct NoiseCorrection {
    VEKParams layer = defaultParams();
    VEKLayerMask mask;
    VEKCropParams crop;
    // Points at the sibling members layer, mask and crop. A copied NoiseCorrection would still
    // refer to the members of the one it was copied from, so build it in place and keep it alive
    // while an apply uses it.
    PlatformParams view;

    NoiseCorrection(int strengthOffset, int detailOffset)
    {
        layer.bGroupSkin = false; // the defaults smooth skin, which is never skipped
        layer.bGroupDetails = true;
        layer.noiseRemovalOn = true;
        // An offset, not the final value: the library receives the preset's strength plus this,
        // held within its range.
        layer.noiseStrength = strengthOffset;
        layer.noiseDetail = detailOffset;
        // With a count of one, the addresses of the single layer and mask serve as arrays of one
        // element.
        view.layerCount = 1;
        view.layers = &layer;
        view.masks = &mask;
        view.crop = &crop;
    }
};

} // namespace

// Runs the platform over one flat photo and a spy library that stays loaded for the whole run.
// Each test makes its platform with create(), applies corrections, then reads the spy's counters
// to see whether the noise filter ran and with which values. init() resets the counters before a
// test or data row, and cleanup() destroys the platform afterwards.
class PlatformApplyTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noiseOffsetsMoveThePresetsStrengthAndDetail_data();
    void noiseOffsetsMoveThePresetsStrengthAndDetail();
    void backgroundApplyGoesThroughTheSameRecordAsProcess();
    void failedBackgroundApplyEndsWithoutARender();
    void fullSizeAfterImageIsTheBeforeUntilRendered();
    void savedPhotoFadesToTheUntouchedPhotoByOpacity_data();
    void savedPhotoFadesToTheUntouchedPhotoByOpacity();
    void lutNamesListTheUsersCubeFilesInIdentifierOrder();
    void savingTheOpenPhotoReadsItAgainOnlyWhenChanged();
    void toneCurveOfABlockIsWhatTheApplyUses_data();
    void toneCurveOfABlockIsWhatTheApplyUses();
    void toneCurveOfOneKind_data();
    void toneCurveOfOneKind();

  private:
    VEKPlatformWin *create(const QString &looks = QString());
    int spy(const char *name);

    // Shared by all tests and removed with the fixture, so each test writes files under names of
    // its own.
    QTemporaryDir m_dir;
    QString m_plugins;
    QString m_photo;
    // Opened from the same path the platform is given. A library loaded twice from one path is one
    // instance in the process, so the counters read here are those the platform's calls changed.
    QLibrary m_spy;
    // Set by create() and null between tests. It is ended with destroy(), not delete.
    VEKPlatformWin *m_platform = nullptr;
};

// QtTest runs this once before the tests, and a failed check here keeps them from running.
void PlatformApplyTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_plugins = m_dir.filePath(QStringLiteral("plugins"));
    QVERIFY(QDir().mkpath(m_plugins));
    const QString name = QStringLiteral("libVEKNoise18.so");
    QVERIFY(QFile::copy(kStubs + QStringLiteral("/spy/") + name, m_plugins + '/' + name));
    m_spy.setFileName(m_plugins + '/' + name);
    // Loaded before any platform exists, so init() can already resolve the reset function for the
    // first test.
    QVERIFY2(m_spy.load(), qPrintable(m_spy.errorString()));
    QImage photo(64, 48, QImage::Format_RGB32);
    // One flat colour, so a pixel the filter changed stands out wherever it lies.
    photo.fill(qRgb(100, 110, 120));
    // PNG is lossless, which lets the tests compare against exactly (100, 110, 120).
    m_photo = m_dir.filePath(QStringLiteral("photo.png"));
    QVERIFY(photo.save(m_photo));
}

// Runs before each test function and each data row. Without the reset, the calls of one row would
// be counted in the next, since the library is not unloaded in between.
void PlatformApplyTest::init()
{
    reinterpret_cast<void (*)()>(m_spy.resolve("stubNoiseReset"))();
}

// QtTest calls this even when a check made the test return early, so the platform is destroyed
// here and not at the end of each test. Setting the pointer to null allows a second call, which
// the test that needs two platforms in turn relies on.
void PlatformApplyTest::cleanup()
{
    if (m_platform)
        m_platform->destroy();
    m_platform = nullptr;
}

// Keeps the new platform in m_platform for cleanup() and returns it, so that QVERIFY(create())
// fails on null. Call cleanup() before a second create() in one test, or the first platform is
// lost without being destroyed.
VEKPlatformWin *PlatformApplyTest::create(const QString &looks)
{
    // Named byte arrays keep the UTF-8 text alive while the call reads the raw pointers.
    const QByteArray plugins = m_plugins.toUtf8(), looksFolder = looks.toUtf8();
    // The factory returns the interface; the cast gives the tests the concrete class they work on.
    m_platform = static_cast<VEKPlatformWin *>(
        VEKPlatformCreate("Lumetta", plugins.constData(), "/tmp", looksFolder.constData(), 0, 0));
    return m_platform;
}

// Calls an exported function that takes nothing and returns int. The name must be one the spy
// library exports with exactly that signature, as the cast cannot check it.
int PlatformApplyTest::spy(const char *name)
{
    return reinterpret_cast<int (*)()>(m_spy.resolve(name))();
}

void PlatformApplyTest::noiseOffsetsMoveThePresetsStrengthAndDetail_data()
{
    // The stand-in's preset gives strength 40 and detail 5.
    QTest::addColumn<int>("strengthOffset");
    QTest::addColumn<int>("detailOffset");
    QTest::addColumn<int>("strength");
    QTest::addColumn<int>("detail");
    QTest::newRow("no offsets") << 0 << 0 << 40 << 5;
    // 40 + 25 = 65 and 5 - 3 = 2.
    QTest::newRow("stronger, less detail") << 25 << -3 << 65 << 2;
    QTest::newRow("weaker, more detail") << -15 << 4 << 25 << 9;
    // 40 + 80 = 120 is held at 100, and 5 + 9 = 14 at 10.
    QTest::newRow("clamped above") << 80 << 9 << 100 << 10;
    // 40 - 50 = -10 and 5 - 9 = -4 both stop at 0.
    QTest::newRow("clamped below") << -50 << -9 << 0 << 0;
}

void PlatformApplyTest::noiseOffsetsMoveThePresetsStrengthAndDetail()
{
    QFETCH(int, strengthOffset);
    QFETCH(int, detailOffset);
    QFETCH(int, strength);
    QFETCH(int, detail);
    QVERIFY(create());
    QCOMPARE(m_platform->openImage(m_photo.toUtf8().constData(), nullptr, 1200, nullptr, nullptr, nullptr),
             0);
    NoiseCorrection correction(strengthOffset, detailOffset);
    VEKDetector detector;
    QCOMPARE(m_platform->process(&correction.view, &detector, false), 0);
    QVERIFY(detector.processed);
    // Exactly one call, so the last strength and detail read below belong to this apply.
    QCOMPARE(spy("stubNoiseCalls"), 1);
    QCOMPARE(spy("stubNoiseLastStrength"), strength);
    QCOMPARE(spy("stubNoiseLastDetail"), detail);
}

// Applies a correction in the background, repeats it both ways and then changes it. The spy's call
// count shows which of the four requests were computed: it stays at 1 through the repeats and
// reaches 2 with the change.
void PlatformApplyTest::backgroundApplyGoesThroughTheSameRecordAsProcess()
{
    QVERIFY(create());
    QCOMPARE(m_platform->openImage(m_photo.toUtf8().constData(), nullptr, 1200, nullptr, nullptr, nullptr),
             0);
    Reports reports;
    const NoiseCorrection first(10, 0);
    // A return of 0 does not mean the render is done; the end arrives through the callback, so the
    // test polls the reports before it looks at any result.
    QCOMPARE(m_platform->processAsync(&first.view, &Reports::callback, &reports), 0);
    QTRY_COMPARE_WITH_TIMEOUT(reports.ends(0), 1, 10000);
    // The first report is 0 of 10, which makes (10, 10) the end of an apply that rendered.
    QCOMPARE(reports.all().front(), std::make_pair(0, 10));
    // The preset's 40 plus the offset 10.
    QCOMPARE(spy("stubNoiseLastStrength"), 50);
    // The background apply renders the full-size photo, and its result is in the
    // after image by the time it reports its end.
    PlatformImage after;
    QCOMPARE(m_platform->getImage(&after, false, true), 0);
    QCOMPARE(int(after.channels[0][0]), 255);                   // the stand-in's mark
    // One pixel to the right in the same row. The spy marks just the first column, so this pixel
    // still has the photo's blue.
    QCOMPARE(int(after.channels[0][after.bytesPerPixel]), 120); // blue of the photo
    PlatformImage preview;
    QCOMPARE(m_platform->getImage(&preview, false, false), 0);
    QCOMPARE(int(preview.channels[0][0]), 120); // the preview is the synchronous applies'

    // The same correction again, in the background or not, is not recomputed.
    QCOMPARE(m_platform->processAsync(&first.view, &Reports::callback, &reports), 0);
    // A request that matches the last applied one ends with (11, 10), so a caller waiting for the
    // end is still told.
    QTRY_COMPARE_WITH_TIMEOUT(reports.ends(1), 1, 10000);
    VEKDetector detector;
    QCOMPARE(m_platform->process(&first.view, &detector, true), 0);
    // A skipped apply still counts as processed, because its result is already there.
    QVERIFY(detector.processed);
    QCOMPARE(spy("stubNoiseCalls"), 1);
    // A changed offset is.
    const NoiseCorrection second(-10, 2);
    QCOMPARE(m_platform->processAsync(&second.view, &Reports::callback, &reports), 0);
    // The count is 2 because the first apply's (10, 10) is still in the list.
    QTRY_COMPARE_WITH_TIMEOUT(reports.ends(0), 2, 10000);
    QCOMPARE(spy("stubNoiseCalls"), 2);
    // 40 - 10 = 30, and the detail below is 5 + 2 = 7.
    QCOMPARE(spy("stubNoiseLastStrength"), 30);
    QCOMPARE(spy("stubNoiseLastDetail"), 7);
}

// Follows the addresses of the full-size before and after images. They share one block until a
// full-size apply, which then has to write into a block of its own.
void PlatformApplyTest::fullSizeAfterImageIsTheBeforeUntilRendered()
{
    QVERIFY(create());
    QCOMPARE(m_platform->openImage(m_photo.toUtf8().constData(), nullptr, 1200, nullptr, nullptr, nullptr),
             0);
    PlatformImage before, after;
    QCOMPARE(m_platform->getImage(&before, true, true), 0);
    QCOMPARE(m_platform->getImage(&after, false, true), 0);
    // Nothing rendered at full size yet: the two are one block.
    QVERIFY(before.channels[0]);
    // Compares addresses, not pixels: the after image is the same memory as the before image, not
    // an equal copy.
    QCOMPARE(after.channels[0], before.channels[0]);
    QCOMPARE(after.width, before.width);
    QCOMPARE(after.bytesPerPixel, 4);
    QCOMPARE(int(after.channels[0][0]), 120); // blue of the photo

    const NoiseCorrection correction(10, 0);
    VEKDetector detector;
    // The last argument asks for the full-size render; the images fetched below are the full-size
    // ones.
    QCOMPARE(m_platform->process(&correction.view, &detector, true), 0);
    QVERIFY(detector.processed);
    PlatformImage rendered, untouched;
    QCOMPARE(m_platform->getImage(&rendered, false, true), 0);
    // Fetched again after the render, so that a before image moved or overwritten by the apply
    // would show.
    QCOMPARE(m_platform->getImage(&untouched, true, true), 0);
    QVERIFY(rendered.channels[0] != untouched.channels[0]);
    QCOMPARE(int(rendered.channels[0][0]), 255); // the stand-in's mark
    QCOMPARE(int(rendered.channels[0][rendered.bytesPerPixel]), 120);
    // The render went into a block of its own: the before image is the photo still.
    QCOMPARE(untouched.channels[0], before.channels[0]);
    QCOMPARE(int(untouched.channels[0][0]), 120);
}

// Makes the spy library fail, then succeed, for one and the same request. A failure must end the
// wait without claiming a render, and must not be remembered as applied, or the retry would be
// skipped.
void PlatformApplyTest::failedBackgroundApplyEndsWithoutARender()
{
    QVERIFY(create());
    QCOMPARE(m_platform->openImage(m_photo.toUtf8().constData(), nullptr, 1200, nullptr, nullptr, nullptr),
             0);
    // Stays in force until it is set back to 0 below, so the first apply fails and the second does
    // not.
    reinterpret_cast<void (*)(int)>(m_spy.resolve("stubNoiseSetFailure"))(1);
    Reports reports;
    const NoiseCorrection correction(0, 0);
    QCOMPARE(m_platform->processAsync(&correction.view, &Reports::callback, &reports), 0);
    // The error is set by the background work, so it is polled like the reports and not read once.
    QTRY_VERIFY_WITH_TIMEOUT(m_platform->lastError().contains(QStringLiteral("noise")), 10000);
    // Exactly one last report, above total: nothing new was rendered, and whoever
    // waits for the apply (an unload) goes on.
    QTRY_COMPARE_WITH_TIMEOUT(reports.ends(1), 1, 10000);
    QCOMPARE(reports.ends(0), 0);
    // Not recorded as applied: the same request runs again and now ends.
    reinterpret_cast<void (*)(int)>(m_spy.resolve("stubNoiseSetFailure"))(0);
    QCOMPARE(m_platform->processAsync(&correction.view, &Reports::callback, &reports), 0);
    QTRY_COMPARE_WITH_TIMEOUT(reports.ends(0), 1, 10000);
    // Still the one report of the failed apply; the retry added none of this kind.
    QCOMPARE(reports.ends(1), 1);
    // The spy counts the failed call too: one failed and one successful.
    QCOMPARE(spy("stubNoiseCalls"), 2);
}

void PlatformApplyTest::savedPhotoFadesToTheUntouchedPhotoByOpacity_data()
{
    // The stand-in filter turns the first column white; the photo is (100, 110, 120).
    QTest::addColumn<int>("opacity");
    QTest::addColumn<QColor>("firstColumn");
    QTest::newRow("opaque") << 100 << QColor(255, 255, 255);
    // Halfway between white and the photo: (255 + 100) / 2 = 177.5, (255 + 110) / 2 = 182.5 and
    // (255 + 120) / 2 = 187.5, written here rounded down. The check allows one level either way.
    QTest::newRow("half") << 50 << QColor(177, 182, 187);
    QTest::newRow("transparent") << 0 << QColor(100, 110, 120);
}

// Saves straight from file to file with no photo open, then reads the result back and compares the
// marked column with its untouched neighbour.
void PlatformApplyTest::savedPhotoFadesToTheUntouchedPhotoByOpacity()
{
    QFETCH(int, opacity);
    QFETCH(QColor, firstColumn);
    QVERIFY(create());
    NoiseCorrection correction(0, 0);
    correction.layer.lxOpacity = opacity;
    // The opacity is part of the name, so no row can read the file another row saved.
    const QString out = m_dir.filePath(QStringLiteral("faded-%1.png").arg(opacity));
    QCOMPARE(m_platform->processFile(m_photo.toUtf8().constData(), out.toUtf8().constData(), &correction.view,
                                     nullptr, nullptr, "Lumetta", nullptr, nullptr, nullptr, nullptr),
             0);
    // Compares two truth values: the filter must run for opacity 100 and 50, and must not run at
    // all for 0.
    QCOMPARE(spy("stubNoiseCalls") > 0, opacity > 0);
    QImage saved(out);
    QCOMPARE(saved.size(), QSize(64, 48));
    // The first and last of the 48 rows, to show that the save covers the full height.
    for (int y : {0, 47}) {
        // The second column lies outside the spy's mark and has to keep the photo's exact colour
        // at any opacity.
        const QColor first = saved.pixelColor(0, y), second = saved.pixelColor(1, y);
        QVERIFY2(std::abs(first.red() - firstColumn.red()) <= 1 &&
                     std::abs(first.green() - firstColumn.green()) <= 1 &&
                     std::abs(first.blue() - firstColumn.blue()) <= 1,
                 qPrintable(first.name()));
        QCOMPARE(second, QColor(100, 110, 120));
    }
}

namespace
{

// A JPEG with an embedded Adobe RGB profile: a gradient, or one flat colour.
bool writeAdobeJpeg(const QString &path, bool flat)
{
    ImageBuffer rgb;
    if (!rgb.allocate(90, 60, 8, nullptr))
        return false;
    for (size_t y = 0; y < 60; ++y)
        for (size_t x = 0; x < 90; ++x) {
            uint8_t *p = rgb.row(y) + x * 3;
            // The gradient stays within a byte: x * 2 reaches 178, y * 4 reaches 236 and 255 - x
            // falls to 166, so no value wraps.
            p[0] = flat ? 120 : uint8_t(x * 2);
            p[1] = flat ? 140 : uint8_t(y * 4);
            p[2] = flat ? 100 : uint8_t(255 - x);
        }
    EncodeSettings settings;
    // The embedded profile makes the numbers Adobe RGB, so opening the photo involves a real
    // colour conversion, which is the work a save of the open photo can reuse.
    settings.icc = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    return JpegEncoder::write(rgb, path, settings, nullptr);
}

bool samePixels(const QString &a, const QString &b)
{
    // Both files are decoded, so differences in the files' bytes outside the picture do not
    // matter. A file that fails to decode, or another size, gives false as well.
    DecodedImage first, second;
    if (!ImageDecoder::decode(a, first, nullptr) || !ImageDecoder::decode(b, second, nullptr) ||
        first.pixels.width() != second.pixels.width() || first.pixels.height() != second.pixels.height())
        return false;
    // Goes row by row over width * 3 bytes, which leaves out any padding at the end of a row.
    for (size_t y = 0; y < first.pixels.height(); ++y)
        if (std::memcmp(first.pixels.row(y), second.pixels.row(y), first.pixels.width() * 3) != 0)
            return false;
    return true;
}

} // namespace

void PlatformApplyTest::savingTheOpenPhotoReadsItAgainOnlyWhenChanged()
{
    // The save of the open photo corrects the pixels the open already decoded
    // and converted: the file must be the one a save that reads the photo
    // makes, and a photo changed on disk since the open is read again.
    const QString photo = m_dir.filePath(QStringLiteral("reused.jpg"));
    QVERIFY(writeAdobeJpeg(photo, false));
    NoiseCorrection correction(0, 0);
    correction.layer.lxOpacity = 0; // the saved pixels are the photo's own
    const QString fresh = m_dir.filePath(QStringLiteral("reused-fresh.jpg"));
    QVERIFY(create());
    // No photo is open in this platform, so the save has to read the file itself. Its output is
    // the reference for the save further down.
    QCOMPARE(m_platform->processFile(photo.toUtf8().constData(), fresh.toUtf8().constData(), &correction.view,
                                     nullptr, nullptr, "Lumetta", nullptr, nullptr, nullptr, nullptr),
             0);
    // Ends the first platform before the next create() replaces the pointer, and lets the second
    // one start with nothing kept from the first save.
    cleanup();

    QVERIFY(create());
    QCOMPARE(m_platform->openImage(photo.toUtf8().constData(), nullptr, 1200, nullptr, nullptr, nullptr), 0);
    const QString reused = m_dir.filePath(QStringLiteral("reused-open.jpg"));
    QCOMPARE(m_platform->processFile(photo.toUtf8().constData(), reused.toUtf8().constData(),
                                     &correction.view, nullptr, nullptr, "Lumetta", nullptr, nullptr, nullptr,
                                     nullptr),
             0);
    // Both are JPEGs made from the same photo, so equal decoded pixels mean that the reused pixels
    // match those read afresh.
    QVERIFY(samePixels(fresh, reused));

    // Replaced on disk by another photo while open: the save writes the new one.
    const QDateTime opened = QFileInfo(photo).lastModified();
    QVERIFY(writeAdobeJpeg(photo, true));
    QFile changed(photo);
    QVERIFY(changed.open(QIODevice::ReadWrite));
    // Puts the file's time five seconds past the one seen at the open. Rewriting alone might leave
    // the same time on a file system with coarse time stamps, and the change could then go unseen.
    // The file has to be open for this call.
    QVERIFY(changed.setFileTime(opened.addSecs(5), QFileDevice::FileModificationTime));
    changed.close();
    const QString again = m_dir.filePath(QStringLiteral("reused-changed.jpg"));
    QCOMPARE(m_platform->processFile(photo.toUtf8().constData(), again.toUtf8().constData(), &correction.view,
                                     nullptr, nullptr, "Lumetta", nullptr, nullptr, nullptr, nullptr),
             0);
    // The gradient was open, so equal pixels here would mean that the save had used the old photo.
    QVERIFY(!samePixels(fresh, again));
    const QImage written(again);
    // The middle of the 90 x 60 picture. The tolerance of 3 leaves room for JPEG loss and the
    // rounding of two colour conversions.
    const QColor centre = written.pixelColor(45, 30);
    // Flat (120, 140, 100) in Adobe RGB (inside sRGB), opened into sRGB and written back.
    QVERIFY2(std::abs(centre.red() - 120) <= 3 && std::abs(centre.green() - 140) <= 3 &&
                 std::abs(centre.blue() - 100) <= 3,
             qPrintable(centre.name()));
}

void PlatformApplyTest::lutNamesListTheUsersCubeFilesInIdentifierOrder()
{
    const QString looks = m_dir.filePath(QStringLiteral("looks"));
    QVERIFY(QDir().mkpath(looks));
    QVERIFY(create(looks));
    QVERIFY(m_platform->lutNames().empty()); // nothing there yet

    // The first three are expected in the list. The others fail in turn: a wrong extension, a file
    // directly in Input, and a top folder that is neither Input nor Output. The two Sunset names
    // differ only in case, so the test needs a case-sensitive file system.
    const QStringList files = {
        QStringLiteral("Input/Warm/Sunset.cube"), QStringLiteral("Input/Warm/Sunset.CUBE"),
        QStringLiteral("Output/Film/Grain.cube"), QStringLiteral("Output/Film/Grain.3dl"),
        QStringLiteral("Input/Loose.cube"),       QStringLiteral("Other/Warm/Skip.cube")};
    for (const QString &f : files) {
        QVERIFY(QDir(looks).mkpath(QFileInfo(f).path()));
        QFile out(QDir(looks).filePath(f));
        QVERIFY(out.open(QIODevice::WriteOnly));
        // A complete cube of size 2: 2 x 2 x 2 = 8 entries with red changing fastest, each mapping
        // to itself.
        out.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    }
    // Only ".cube" files (any letter case) one folder below Input and Output,
    // in the order of their identifiers (the MD5 digest of the relative name).
    QStringList listed = {files[0], files[1], files[2]};
    std::sort(listed.begin(), listed.end(), [](const QString &a, const QString &b) {
        return QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Md5).toHex() <
               QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Md5).toHex();
    });
    std::vector<std::string> expected;
    for (const QString &name : listed)
        expected.push_back(name.toStdString());
    // The same platform listed nothing before the files were written, so the names must be read
    // again on this call.
    QCOMPARE(m_platform->lutNames(), expected);
}

void PlatformApplyTest::toneCurveOfABlockIsWhatTheApplyUses_data()
{
    QTest::addColumn<int>("exposure");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<int>("shadows");
    QTest::addColumn<int>("blacks");
    QTest::addColumn<int>("whites");
    QTest::addColumn<int>("highlights");
    QTest::newRow("exposure") << 20 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("contrast and highlights") << 0 << 50 << 0 << 0 << 0 << -40;
    QTest::newRow("all six") << -10 << 30 << 25 << -20 << 15 << 60;
}

// Compares two ways to the same curve: the table the platform reports for a block, and the levels
// a ramp of all 256 greys takes when the finishing tone is applied to it.
void PlatformApplyTest::toneCurveOfABlockIsWhatTheApplyUses()
{
    QFETCH(int, exposure);
    QFETCH(int, contrast);
    QFETCH(int, shadows);
    QFETCH(int, blacks);
    QFETCH(int, whites);
    QFETCH(int, highlights);
    QVERIFY(create());
    VEKParams block = defaultParams();
    block.bGroupFinishing = true;
    // Pairs each switch with its amount. The order must match values below, as the loop joins the
    // two by index.
    const std::pair<bool *, int *> fields[] = {{&block.bFinishExposure, &block.iFinishExposure},
                                               {&block.bFinishContrast, &block.iFinishContrast},
                                               {&block.bFinishShadows, &block.iFinishShadows},
                                               {&block.bFinishBlacks, &block.iFinishBlacks},
                                               {&block.bFinishWhites, &block.iFinishWhites},
                                               {&block.bFinishHighlights, &block.iFinishHighlights}};
    const int values[] = {exposure, contrast, shadows, blacks, whites, highlights};
    for (int i = 0; i < 6; ++i) {
        *fields[i].first = values[i] != 0;
        *fields[i].second = values[i];
    }
    uint8_t table[256];
    // With a block given, the kind is 0, which the call without a block refuses; here the curve
    // comes from the block.
    QCOMPARE(m_platform->toneCurve(table, &block, 0, 0, 70), 0);

    // A ramp of every level through the apply's finishing tone.
    std::vector<uint8_t> ramp(256 * 3);
    for (int x = 0; x < 256; ++x)
        ramp[size_t(x) * 3] = ramp[size_t(x) * 3 + 1] = ramp[size_t(x) * 3 + 2] = uint8_t(x);
    ToneImage image;
    image.pixels = ramp.data();
    // A single row, so the stride is the whole buffer of 768 bytes.
    image.stride = ramp.size();
    image.width = 256;
    image.height = 1;
    // Works in place: afterwards the ramp holds at position x the level that x was turned into.
    QVERIFY(ToneCurves::applyFinishingCurve(image, exposure, contrast, shadows, blacks, whites, highlights));
    for (int x = 0; x < 256; ++x)
        QCOMPARE(int(table[x]), int(ramp[size_t(x) * 3]));

    // With the finishing group off the block has no tone curve.
    block.bGroupFinishing = false;
    // No curve is still a success: the call returns 0 and fills the table with the identity.
    QCOMPARE(m_platform->toneCurve(table, &block, 0, 0, 70), 0);
    for (int x = 0; x < 256; ++x)
        QCOMPARE(int(table[x]), x);
}

void PlatformApplyTest::toneCurveOfOneKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output"); // -1: the call fails
    // The two power rows run the same kind in opposite directions from 128, so a lost sign would
    // show.
    QTest::newRow("power +20 lifts 128") << 1 << 20 << 128 << 191;
    QTest::newRow("power -20 lowers 128") << 1 << -20 << 128 << 64;
    QTest::newRow("amount 0 is the identity") << 4 << 0 << 77 << 77;
    QTest::newRow("contrast keeps black") << 2 << 100 << 0 << 0;
    // 0 and 7 lie just outside the kinds used here. Their input column is not read, since a
    // failing row returns early.
    QTest::newRow("no kind 0") << 0 << 20 << 0 << -1;
    QTest::newRow("no kind 7") << 7 << 20 << 0 << -1;
}

void PlatformApplyTest::toneCurveOfOneKind()
{
    QFETCH(int, kind);
    QFETCH(int, amount);
    QFETCH(int, input);
    QFETCH(int, output);
    QVERIFY(create());
    uint8_t table[256];
    // A known filling, so that a failed call which wrote to the table anyway would be noticed.
    std::fill(std::begin(table), std::end(table), uint8_t(3));
    // Without a block, the kind and amount alone choose the curve.
    const int result = m_platform->toneCurve(table, nullptr, kind, amount, 0);
    if (output < 0) {
        QCOMPARE(result, -1);
        QCOMPARE(int(table[0]), 3); // untouched
        return;
    }
    QCOMPARE(result, 0);
    QCOMPARE(int(table[input]), output);
    // Tried with a kind that has just worked, so the null table is what makes it fail.
    QCOMPARE(m_platform->toneCurve(nullptr, nullptr, kind, amount, 0), -1);
}

// Runs the tests with a core application and no GUI, which is enough for QImage. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PlatformApplyTest)
#include "tst_platformapply.moc"
