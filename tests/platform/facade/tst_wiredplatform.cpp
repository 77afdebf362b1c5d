// The platform end to end through its facade, with the real correction
// engine, noise and red-eye libraries of the plug-in folder: open, analyse,
// correct, save and read back; and the background work of the platform.

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "model/params/vekrawparams.h"
#include "platform/apply/enginecontext.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/saveimageoptions.h"
#include "tests/platform/fixturewriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

using namespace FixtureWriter;

namespace
{

// The mean of every colour sample of a decoded photo, on the 8-bit scale.
double meanLevel(const ImageBuffer &image)
{
    double sum = 0;
    const bool deep = image.bitsPerChannel() == 16;
    for (size_t y = 0; y < image.height(); ++y) {
        const uint8_t *row = image.row(y);
        for (size_t x = 0; x < image.width() * 3; ++x)
            sum += deep ? reinterpret_cast<const uint16_t *>(row)[x] / 257.0 : row[x];
    }
    return sum / double(image.width() * image.height() * 3);
}

double meanLevel(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
        }
    return sum / (double(image.width()) * image.height() * 3);
}

} // namespace

class TestWiredPlatform : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void darkPhotoIsCorrectedAndSaved_data();
    void darkPhotoIsCorrectedAndSaved();
    void rawPhotoIsCorrectedAndSaved();
    void failedAnalysisIsReportedAsFailure();
    void savingTheOpenPhotoTakesItsAnalysis_data();
    void savingTheOpenPhotoTakesItsAnalysis();
    void failedSaveTellsTheCallerWhy();
    void tenRapidRequestsLeaveTheLastOneShown();
    void destroyingDuringAnApplyWaitsForIt();
    void openingAnalysesInTheBackgroundOnTheMainThreadOnly();
    void rawEditorStepsThenTheFinalDevelopAsAFreshOpen();

  private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    std::unique_ptr<QVEKPlatform> create(const QString &plugins = QString());
    bool writeDarkPhoto(const QString &path, const QString &kind);

    QTemporaryDir m_dir;
    QString m_plugins;
    QImage m_photo;
};

void TestWiredPlatform::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A plug-in folder of our own: the platform installs its profiles there.
    m_plugins = file(QStringLiteral("plugins"));
    QVERIFY(QDir().mkpath(m_plugins));
    for (const QFileInfo &entry : QDir(QStringLiteral(LUMETTA_PLUGIN_DIR))
                                      .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.fileName() != QLatin1String("supportfiles"))
            QVERIFY(QFile::link(entry.absoluteFilePath(), QDir(m_plugins).filePath(entry.fileName())));
    QVERIFY(m_photo.load(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/rocket.jpg")));
    m_photo = m_photo.convertToFormat(QImage::Format_RGB32);
}

std::unique_ptr<QVEKPlatform> TestWiredPlatform::create(const QString &plugins)
{
    return std::make_unique<QVEKPlatform>("Lumetta", plugins.isEmpty() ? m_plugins : plugins,
                                          file(QStringLiteral("temp")), file(QStringLiteral("looks")), 0);
}

bool TestWiredPlatform::writeDarkPhoto(const QString &path, const QString &kind)
{
    // 1.5 stops darker than the photo (a third of its levels, roughly).
    const QImage &photo = m_photo;
    const Pattern dark = [&photo](int x, int y, uint8_t rgb[3]) {
        const QRgb p = photo.pixel(x, y);
        rgb[0] = uint8_t(qRed(p) * 0.35);
        rgb[1] = uint8_t(qGreen(p) * 0.35);
        rgb[2] = uint8_t(qBlue(p) * 0.35);
    };
    if (kind == QLatin1String("jpeg"))
        return writeJpeg(path, photo.width(), photo.height(), dark);
    if (kind == QLatin1String("tiff16"))
        return writeTiff(path, photo.width(), photo.height(), dark, TiffKind::Rgb16);
    return writePng(path, photo.width(), photo.height(), dark, PngKind::Rgb8);
}

void TestWiredPlatform::darkPhotoIsCorrectedAndSaved_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("bits");
    QTest::newRow("jpeg to jpeg") << "jpeg"
                                  << "out.jpg" << 8;
    QTest::newRow("16-bit tiff to tiff") << "tiff16"
                                         << "out.tif" << 16;
    QTest::newRow("jpeg to png") << "jpeg"
                                 << "out.png" << 8;
    QTest::newRow("png to 8-bit tiff") << "png"
                                       << "out8.tif" << 8;
}

void TestWiredPlatform::darkPhotoIsCorrectedAndSaved()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(int, bits);
    const QString input = file(QStringLiteral("dark.") + source);
    QVERIFY(writeDarkPhoto(input, source));
    auto platform = create();
    QVERIFY(platform->isValid());
    float factor = 1.0f;
    QCOMPARE(platform->openImage(input, 1200, &factor, nullptr, nullptr, {}), 0);

    QVEKParams params;
    VEKDetector detector;
    QCOMPARE(platform->process(&params, &detector, false), 0);
    QVERIFY(detector.processed);
    QVERIFY(detector.autoStrengthAvailable);
    QVERIFY(detector.autoStrength > 0); // a dark photo needs exposure
    QImage before, after;
    QCOMPARE(platform->image(before, true, false), 0);
    QCOMPARE(platform->image(after, false, false), 0);
    QCOMPARE(after.size(), before.size());
    QVERIFY2(meanLevel(after) > meanLevel(before) + 8,
             qPrintable(QStringLiteral("%1 -> %2").arg(meanLevel(before)).arg(meanLevel(after))));

    const QString output = file(destination);
    SaveImageOptions options;
    VEKCropParams crop;
    QString error;
    QCOMPARE(platform->saveImage(input, output, &params, &options, &crop, QStringLiteral("Lumetta test"),
                                 nullptr, nullptr, {}, &error),
             0);
    DecodedImage saved, original;
    QVERIFY2(ImageDecoder::decode(output, saved, &error), qPrintable(error));
    QVERIFY2(ImageDecoder::decode(input, original, &error), qPrintable(error));
    QCOMPARE(saved.pixels.width(), size_t(m_photo.width()));
    QCOMPARE(saved.pixels.height(), size_t(m_photo.height()));
    QCOMPARE(saved.pixels.bitsPerChannel(), bits);
    // The saved photo got the correction the preview showed.
    QVERIFY2(
        meanLevel(saved.pixels) > meanLevel(original.pixels) + 8,
        qPrintable(QStringLiteral("%1 -> %2").arg(meanLevel(original.pixels)).arg(meanLevel(saved.pixels))));
    QVERIFY(std::abs(meanLevel(saved.pixels) - meanLevel(after)) < 8);
}

void TestWiredPlatform::rawPhotoIsCorrectedAndSaved()
{
    QLibrary *raw = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
    QVERIFY(raw);
    const QString input = file(QStringLiteral("camera.dng"));
    const QImage &photo = m_photo;
    QVERIFY(writeDng(
        input, 300, 200,
        [&photo](int x, int y, uint8_t rgb[3]) {
            const QRgb p = photo.pixel(x * 2, y * 2);
            rgb[0] = uint8_t(qRed(p) / 3);
            rgb[1] = uint8_t(qGreen(p) / 3);
            rgb[2] = uint8_t(qBlue(p) / 3);
        },
        "Lumetta", "Test DNG"));
    auto platform = create();
    float factor = 1.0f;
    QCOMPARE(platform->openImage(input, 1200, &factor, raw, nullptr, {}), 0);
    QVEKParams params;
    VEKDetector detector;
    QCOMPARE(platform->process(&params, &detector, true), 0);
    QVERIFY(detector.processed);
    const QString output = file(QStringLiteral("camera.jpg"));
    SaveImageOptions options;
    VEKCropParams crop;
    QString error;
    const int saved = platform->saveImage(input, output, &params, &options, &crop,
                                          QStringLiteral("Lumetta test"), raw, nullptr, {}, &error);
    platform.reset();
    VEKPlatformUnloadRawLibrary(raw);
    QCOMPARE(saved, 0);
    DecodedImage decoded;
    QVERIFY2(ImageDecoder::decode(output, decoded, &error), qPrintable(error));
    QVERIFY(decoded.pixels.width() >= 280);
    QVERIFY(meanLevel(decoded.pixels) > 20);
}

void TestWiredPlatform::failedAnalysisIsReportedAsFailure()
{
    // The stand-in engine's analysis gives no profile and its apply fails.
    const QString input = file(QStringLiteral("stub.jpg"));
    QVERIFY(writeDarkPhoto(input, QStringLiteral("jpeg")));
    auto platform = create(QStringLiteral(LUMETTA_STUB_PLUGIN_DIR "/complete"));
    QVERIFY(platform->isValid());
    float factor = 1.0f;
    QCOMPARE(platform->openImage(input, 1200, &factor, nullptr, nullptr, {}), 0);
    QVEKParams params;
    VEKDetector detector;
    detector.processed = true;
    QVERIFY(platform->process(&params, &detector, false) < 0);
    QVERIFY(!detector.processed);
    // Nothing is written for a photo that could not be corrected.
    const QString output = file(QStringLiteral("stub-out.jpg"));
    SaveImageOptions options;
    VEKCropParams crop;
    QVERIFY(platform->saveImage(input, output, &params, &options, &crop, QStringLiteral("t"), nullptr,
                                nullptr, {}) < 0);
    QVERIFY(!QFile::exists(output));
}

void TestWiredPlatform::savingTheOpenPhotoTakesItsAnalysis_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<bool>("adobe");
    QTest::addColumn<bool>("changedOnDisk");
    QTest::addColumn<QString>("destination");
    // The astronaut has a face: the engine finds it, red-eye looks into its eyes
    // and the face step analyses it, so every kind of finding is carried over.
    QTest::newRow("dark rocket") << "rocket.jpg" << false << false << "out.jpg";
    QTest::newRow("astronaut in Adobe RGB") << "astronaut.png" << true << false << "out.jpg";
    QTest::newRow("astronaut to TIFF") << "astronaut.png" << false << false << "out.tif";
    QTest::newRow("changed on disk since the open") << "astronaut.png" << false << true << "out.jpg";
}

void TestWiredPlatform::savingTheOpenPhotoTakesItsAnalysis()
{
    // The open photo saved as it is on disk is not analysed again: the save
    // takes the open's findings for the same pixels, and its file is the one a
    // platform that never opened the photo writes. A file changed since the
    // open is read and analysed anew.
    QFETCH(QString, photo);
    QFETCH(bool, adobe);
    QFETCH(bool, changedOnDisk);
    QFETCH(QString, destination);
    QImage picture;
    QVERIFY(picture.load(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + photo));
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QString input = file(QStringLiteral("taken-") + QString(QTest::currentDataTag()).replace(' ', '-') +
                               QStringLiteral(".jpg"));
    const QByteArray icc = adobe ? ColorManager::profileBytes(ColorManager::Space::AdobeRgb) : QByteArray();
    QVERIFY(writeJpeg(input, picture.width(), picture.height(),
                      photo == QLatin1String("rocket.jpg") ? Pattern([&](int x, int y, uint8_t rgb[3]) {
                          const QRgb p = picture.pixel(x, y);
                          rgb[0] = uint8_t(qRed(p) * 0.35);
                          rgb[1] = uint8_t(qGreen(p) * 0.35);
                          rgb[2] = uint8_t(qBlue(p) * 0.35);
                      })
                                                           : FixtureWriter::photo(picture),
                      JpegKind::Rgb, 95, icc));

    auto opened = create();
    QVERIFY(opened->isValid());
    float factor = 1.0f;
    QCOMPARE(opened->openImage(input, 1200, &factor, nullptr, nullptr, {}), 0);
    auto *win = dynamic_cast<VEKPlatformWin *>(opened->platform());
    QVERIFY(win && win->analysisSucceeded());
    std::vector<FAEFaceRect> engineFaces;
    QCOMPARE(win->getEngineFaces(&engineFaces), 0);
    QCOMPARE(engineFaces.empty(), photo == QLatin1String("rocket.jpg"));
    QVEKParams params;
    VEKDetector detector;
    QCOMPARE(opened->process(&params, &detector, false), 0);
    QVERIFY(detector.processed);
    if (changedOnDisk) {
        // The same pixels in a file written again: the open's copy may no longer be trusted.
        QFile f(input);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const QString ours = file(QStringLiteral("taken-ours-") + destination);
    const QString fresh = file(QStringLiteral("taken-fresh-") + destination);
    SaveImageOptions options;
    VEKCropParams crop;
    QString error;
    const int passes = EngineContext::enginePasses();
    QCOMPARE(opened->saveImage(input, ours, &params, &options, &crop, QStringLiteral("t"), nullptr, nullptr,
                               {}, &error),
             0);
    QCOMPARE(EngineContext::enginePasses() - passes, changedOnDisk ? 1 : 0);
    auto other = create();
    QCOMPARE(other->saveImage(input, fresh, &params, &options, &crop, QStringLiteral("t"), nullptr, nullptr,
                              {}, &error),
             0);
    QCOMPARE(EngineContext::enginePasses() - passes, changedOnDisk ? 2 : 1);
    DecodedImage a, b;
    QVERIFY2(ImageDecoder::decode(ours, a, &error), qPrintable(error));
    QVERIFY2(ImageDecoder::decode(fresh, b, &error), qPrintable(error));
    QCOMPARE(a.pixels.width(), b.pixels.width());
    QCOMPARE(a.pixels.height(), b.pixels.height());
    QCOMPARE(a.iccProfile, b.iccProfile);
    for (size_t y = 0; y < a.pixels.height(); ++y)
        QVERIFY2(std::memcmp(a.pixels.row(y), b.pixels.row(y), a.pixels.width() * a.pixels.bytesPerPixel()) ==
                     0,
                 qPrintable(QStringLiteral("row %1 differs").arg(y)));
    // Corrected: the saved file is not the photo as it was.
    DecodedImage original;
    QVERIFY2(ImageDecoder::decode(input, original, &error), qPrintable(error));
    double moved = 0;
    for (size_t y = 0; y < a.pixels.height(); ++y)
        for (size_t x = 0; x < a.pixels.width() * 3; ++x) {
            const double saved = a.pixels.bitsPerChannel() == 16
                                     ? reinterpret_cast<const uint16_t *>(a.pixels.row(y))[x] / 257.0
                                     : a.pixels.row(y)[x];
            moved += std::abs(saved - original.pixels.row(y)[x]);
        }
    // A JPEG written again moves its pixels by about a code even untouched; a
    // TIFF moves them only by the correction, which on a photo shot right
    // (the astronaut) is small but never nothing.
    const double least = destination.endsWith(QLatin1String(".tif")) ? 0.3 : 1.0;
    QVERIFY2(moved / double(a.pixels.width() * a.pixels.height() * 3) > least,
             qPrintable(QString::number(moved)));
}

void TestWiredPlatform::failedSaveTellsTheCallerWhy()
{
    const QString input = file(QStringLiteral("why.jpg"));
    QVERIFY(writeDarkPhoto(input, QStringLiteral("jpeg")));
    auto platform = create();
    float factor = 1.0f;
    QCOMPARE(platform->openImage(input, 1200, &factor, nullptr, nullptr, {}), 0);
    QVEKParams params;
    VEKDetector detector;
    QCOMPARE(platform->process(&params, &detector, false), 0);
    SaveImageOptions options;
    VEKCropParams crop;
    QString error;
    const QString output = file(QStringLiteral("no such folder/out.jpg"));
    QCOMPARE(platform->saveImage(input, output, &params, &options, &crop, QStringLiteral("t"), nullptr,
                                 nullptr, {}, &error),
             -1);
    QVERIFY2(error.contains(QStringLiteral("no such folder")), qPrintable(error));
    QVERIFY(!QFile::exists(output));
}

void TestWiredPlatform::tenRapidRequestsLeaveTheLastOneShown()
{
    const QString input = file(QStringLiteral("rapid.jpg"));
    QVERIFY(writeDarkPhoto(input, QStringLiteral("jpeg")));
    std::atomic<int> starts{0}, completions{0}; // outlive the platform, which reports into them
    auto platform = create();
    float factor = 1.0f;
    QCOMPARE(platform->openImage(input, 1200, &factor, nullptr, nullptr, {}), 0);
    // The first apply is held at its start until all ten requests are in, so
    // "rapid" holds however slowly this machine (or a sanitizer) runs.
    std::promise<void> allQueued;
    std::shared_future<void> queued = allQueued.get_future().share();
    connect(
        platform.get(), &QVEKPlatform::progress, this,
        [&, queued](int current, int total) {
            if (current == 0 && ++starts == 1)
                queued.wait_for(std::chrono::seconds(20));
            if (total > 0 && current == total)
                ++completions;
        },
        Qt::DirectConnection);
    QVEKParams params;
    for (int i = 0; i < 10; ++i)
        QCOMPARE(platform->processAsync(&params), 0);
    allQueued.set_value();
    QTRY_VERIFY_WITH_TIMEOUT(completions.load() >= 1, 60000);
    QTest::qWait(300);
    // A request the dispatcher picks up between two others may start and be cut
    // short; what must hold is that no more than the first and the last finish.
    QVERIFY2(completions.load() <= 2, qPrintable(QString::number(completions.load())));
    QVERIFY(starts.load() >= completions.load());
    // The background apply renders the full-size photo.
    QImage shown;
    QCOMPARE(platform->image(shown, false, true), 0);
    shown = shown.copy();
    // The same correction applied directly gives the same picture.
    QCOMPARE(platform->process(&params, nullptr, true), 0);
    QImage direct;
    QCOMPARE(platform->image(direct, false, true), 0);
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), direct.convertToFormat(QImage::Format_RGB32));
}

void TestWiredPlatform::destroyingDuringAnApplyWaitsForIt()
{
    const QString input = file(QStringLiteral("destroy.jpg"));
    QVERIFY(writeDarkPhoto(input, QStringLiteral("jpeg")));
    for (int round = 0; round < 3; ++round) {
        auto platform = create();
        float factor = 1.0f;
        QCOMPARE(platform->openImage(input, 1200, &factor, nullptr, nullptr, {}), 0);
        std::atomic<int> started{0};
        connect(
            platform.get(), &QVEKPlatform::progress, this, [&](int, int) { ++started; },
            Qt::DirectConnection);
        QVEKParams params;
        QCOMPARE(platform->processAsync(&params), 0);
        QTRY_VERIFY_WITH_TIMEOUT(started.load() > round, 120000); // inside the apply from round 1 on
        platform.reset(); // must wait for the apply; the sanitizers see any use after release
    }
}

void TestWiredPlatform::openingAnalysesInTheBackgroundOnTheMainThreadOnly()
{
    const QString input = file(QStringLiteral("analyse.jpg"));
    QVERIFY(writeDarkPhoto(input, QStringLiteral("jpeg")));
    auto platform = create();
    auto *win = dynamic_cast<VEKPlatformWin *>(platform->platform());
    QVERIFY(win);
    float factor = 1.0f;
    // On the main thread the open returns and the analysis follows; the first
    // apply waits for it.
    QCOMPARE(platform->openImage(input, 1200, &factor, nullptr, nullptr, {}), 0);
    QVERIFY(win->analysisSucceeded());
    // On another thread the analysis is done when the open returns.
    int opened = -1;
    std::thread worker([&] {
        opened = win->openImage(input.toUtf8().constData(), nullptr, 1200, &factor, nullptr, nullptr);
    });
    worker.join();
    QCOMPARE(opened, 0);
    QVERIFY(win->analysisSucceeded());
    QVEKParams params;
    VEKDetector detector;
    QCOMPARE(platform->process(&params, &detector, false), 0);
    QVERIFY(detector.processed);
}

void TestWiredPlatform::rawEditorStepsThenTheFinalDevelopAsAFreshOpen()
{
    // The RAW editor re-opens the same photo with the preview flag on every
    // step (the engine keeps the file unpacked, the develop is preview-sized and
    // each re-open ends the last one's analysis), then once without it: that
    // final develop, and its analysis, are those of a fresh open.
    QLibrary *raw = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
    QVERIFY(raw);
    const QString input = file(QStringLiteral("editor.dng"));
    const QImage &photo = m_photo;
    QVERIFY(writeDng(
        input, 600, 400,
        [&photo](int x, int y, uint8_t rgb[3]) {
            const QRgb p = photo.pixel(x, y);
            rgb[0] = uint8_t(qRed(p) / 2);
            rgb[1] = uint8_t(qGreen(p) / 2);
            rgb[2] = uint8_t(qBlue(p) / 2);
        },
        "Lumetta", "Test DNG"));
    float factor = 1.0f;
    VEKRAWParams final;
    final.valid = true;
    QImage fresh;
    {
        auto platform = create();
        QCOMPARE(platform->openImage(input, 200, &factor, raw, &final, {}), 0);
        QCOMPARE(platform->image(fresh, true, true), 0);
        // The facade's size names are swapped: previewSize is the whole photo's.
        QCOMPARE(platform->previewSize(), QSize(600, 400));
    }
    auto platform = create();
    auto *win = dynamic_cast<VEKPlatformWin *>(platform->platform());
    QVERIFY(win);
    VEKRAWParams step = final;
    step.previewDevelop = true;
    for (float exposure : {0.5f, -0.5f, 1.0f}) {
        step.exposureOn = true;
        step.exposure = exposure;
        QCOMPARE(platform->openImage(input, 200, &factor, raw, &step, {}), 0);
        QVERIFY(platform->previewSize().width() <= 300); // preview-sized: half the sensor at most
    }
    QCOMPARE(platform->openImage(input, 200, &factor, raw, &final, {}), 0);
    QVERIFY(win->analysisSucceeded());
    QImage developed;
    QCOMPARE(platform->image(developed, true, true), 0);
    QCOMPARE(platform->previewSize(), QSize(600, 400));
    QCOMPARE(developed.size(), fresh.size());
    QVERIFY(developed == fresh);
    QVEKParams params;
    VEKDetector detector;
    QCOMPARE(platform->process(&params, &detector, false), 0);
    QVERIFY(detector.processed);
    platform.reset();
    VEKPlatformUnloadRawLibrary(raw);
}

QTEST_GUILESS_MAIN(TestWiredPlatform)
#include "tst_wiredplatform.moc"
