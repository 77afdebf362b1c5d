/*
 * Drives an image area with a test photo and checks what lands on its two items: clipping
 * overlays, the preview or full image, and masks computed by background jobs. The first tests call
 * the clipping mask functions directly on one-row images; the later ones set a document, change
 * switches, zoom or sources, and read the items back. Job tests use a fake platform whose gate
 * holds a call in progress, so a request, a hide or a deletion can land inside a running job.
 */
#include "../testphoto.h"
#include "model/presets/preset.h"
#include "resources/styleresources.h"
#include "tasks/racedetector.h"
#include "ui/display/clippingmasks.h"
#include "ui/display/imageitem.h"
#include "ui/display/singleimagearea.h"

#include <QSignalSpy>

#include <QThreadPool>
#include <QtTest>
#include <atomic>

namespace
{

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;

// One row of pixels in the given format.
QImage row(const QVector<QColor> &pixels, QImage::Format format)
{
    QImage image(pixels.size(), 1, QImage::Format_ARGB32);
    for (int x = 0; x < pixels.size(); ++x)
        image.setPixelColor(x, 0, pixels[x]);
    return image.convertToFormat(format);
}

struct ShownArea {
    SingleImageArea area;
    explicit ShownArea(QSize viewport = QSize(805, 605))
    {
        area.resize(viewport);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
    }
};

// A mask job's platform: a facade over a fake the test can hold at its gate.
struct MaskPlatform {
    // Nothing here deletes the fake. A QVEKPlatform made by the factory takes it over; a test in
    // which no platform is made must call destroy() itself.
    FakeVekPlatform *fake = new FakeVekPlatform;
    void install(SingleImageArea &area)
    {
        // The lambda copies the pointer and not this, since the area can outlive this struct:
        // where a test declares it after the area, it is destroyed first.
        FakeVekPlatform *f = fake;
        area.setMaskPlatformFactory([f] { return new QVEKPlatform(f); });
    }
};

// Waits, running the event loop, until `count` mask calls have begun.
bool begun(MaskPlatform &masks, int count)
{
    // The count runs from the fake's creation and is not reset between requests, so a test's
    // second job is awaited with 2 and its third with 3.
    return QTest::qWaitFor([&] { return masks.fake->maskCallsBegun() >= count; }, 5000);
}

bool settles(const QFuture<void> &job)
{
    // A cancelled future counts as settled even if its worker is still inside a call, so a test
    // that needs the worker gone must wait for the thread pool as well.
    return QTest::qWaitFor([&] { return job.isFinished() || job.isCanceled(); }, 5000);
}

} // namespace

class TestImageContent : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    void cleanup()
    {
        // The pool is emptied first because a worker may post to this thread as it ends;
        // processing events afterwards keeps such a delivery from reaching the next test.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    void clippingMasks_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("RGBA8888 premultiplied") << int(QImage::Format_RGBA8888_Premultiplied);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("RGB32") << int(QImage::Format_RGB32);
        QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("BGR888") << int(QImage::Format_BGR888);
        QTest::newRow("RGB16, converted") << int(QImage::Format_RGB16);
    }

    void clippingMasks()
    {
        QFETCH(int, format);
        // Whites are expected where at least one channel reaches 254, blacks where all three are
        // 0. So (10, 10, 254) is red in the whites mask while (253, 253, 253) is not, and (0, 0,
        // 1) just misses the blacks.
        const QImage source = row({QColor(255, 10, 10), QColor(10, 10, 254), QColor(253, 253, 253),
                                   QColor(0, 0, 0), QColor(0, 0, 1)},
                                  QImage::Format(format));
        const bool exact = format != QImage::Format_RGB16;
        const ClippingMasks masks = ClippingMasks::build(source);
        QCOMPARE(masks.whites.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(masks.whites.size(), source.size());
        const QVector<QRgb> whites = {kRed, kRed, 0, 0, 0};
        // RGB16 keeps 5 or 6 bits a channel: 254 and 253 become 255, 1 becomes 0.
        const QVector<QRgb> whites16 = {kRed, kRed, kRed, 0, 0};
        const QVector<QRgb> blacks = {0, 0, 0, kBlue, 0};
        const QVector<QRgb> blacks16 = {0, 0, 0, kBlue, kBlue};
        for (int x = 0; x < 5; ++x) {
            QCOMPARE(masks.whites.pixel(x, 0), (exact ? whites : whites16)[x]);
            QCOMPARE(masks.blacks.pixel(x, 0), (exact ? blacks : blacks16)[x]);
        }
        // The one-threshold mask agrees with the fused whites pass.
        const QImage bits = ClippingMasks::thresholdMask(source, 0xFFFEFEFEu, false, true);
        // One bit a pixel, so pixelIndex is 0 or 1. The threshold holds 254 in each colour
        // channel, and the last argument true marks pixels with a channel at or above it.
        QCOMPARE(bits.format(), QImage::Format_MonoLSB);
        for (int x = 0; x < 5; ++x)
            QCOMPARE(bits.pixelIndex(x, 0) == 1, masks.whites.pixel(x, 0) == kRed);
    }

    void thresholdMaskBelowAndInverted()
    {
        // Against the threshold 10, the first pixel is marked because its red 5 lies below, though
        // green and blue are 200; the second has no channel below. Inverting swaps the two
        // results.
        const QImage source = row({QColor(5, 200, 200), QColor(200, 200, 200)}, QImage::Format_RGB32);
        const QImage below = ClippingMasks::thresholdMask(source, qRgb(10, 10, 10), false, false);
        QCOMPARE(below.pixelIndex(0, 0), 1);
        QCOMPARE(below.pixelIndex(1, 0), 0);
        const QImage inverted = ClippingMasks::thresholdMask(source, qRgb(10, 10, 10), true, false);
        QCOMPARE(inverted.pixelIndex(0, 0), 0);
        QCOMPARE(inverted.pixelIndex(1, 0), 1);
        QVERIFY(ClippingMasks::thresholdMask(QImage(), 0, false, true).isNull());
        QVERIFY(ClippingMasks::build(QImage()).whites.isNull());
    }

    void switchesChooseWhatIsDrawn()
    {
        TestPhoto photo;
        // Pixel 0 is clipped white, pixel 1 clipped black and pixel 2 neither, so a lookup at x 0
        // or 1 tells which mask an overlay is.
        const QImage preview = row({QColor(255, 255, 255), QColor(0, 0, 0), QColor(90, 90, 90)},
                                   QImage::Format_RGBA8888_Premultiplied);
        photo.load(QSize(300, 100), QSize(3, 1), preview, preview);
        ShownArea shown;
        shown.area.setVekImage(photo.document);
        // Computed although nothing is shown.
        QVERIFY(!shown.area.whitesMask().isNull());
        QVERIFY(shown.area.correctedItem()->overlays().isEmpty());

        shown.area.setWhitesBlacksClipping(true, false);
        QCOMPARE(shown.area.correctedItem()->overlays().size(), 1);
        QCOMPARE(shown.area.correctedItem()->overlays().at(0).pixel(0, 0), kRed);

        shown.area.setWhitesBlacksClipping(true, true);
        const QList<QImage> both = shown.area.correctedItem()->overlays();
        QCOMPARE(both.size(), 2);
        QCOMPARE(both.at(0).pixel(0, 0), kRed); // whites below blacks
        QCOMPARE(both.at(1).pixel(1, 0), kBlue);
        QVERIFY(shown.area.originalItem()->overlays().isEmpty());

        shown.area.setOverlayTarget(AbstractImageArea::OverlayOnOriginal);
        QCOMPARE(shown.area.originalItem()->overlays().size(), 2);
        QVERIFY(shown.area.correctedItem()->overlays().isEmpty());
    }

    void masksFollowTheSourceImageNotTheZoom()
    {
        TestPhoto photo;
        photo.load(QSize(4000, 3000), QSize(4, 3), TestPhoto::plain(QSize(4, 3)),
                   TestPhoto::plain(QSize(4, 3), Qt::white));
        ShownArea shown;
        shown.area.setVekImage(photo.document);
        // A QImage's cache key changes when its contents are replaced, so an equal key later shows
        // that zooming kept the same mask; comparing pixels would not notice a needless rebuild.
        const qint64 built = shown.area.whitesMask().cacheKey();
        shown.area.setZoom(0.5f);
        shown.area.zoomIn();
        QCOMPARE(shown.area.whitesMask().cacheKey(), built);

        // A new source of another size rebuilds both masks at that size.
        photo.deliver(VekImage::CorrectedLowRes, TestPhoto::plain(QSize(8, 6), Qt::black));
        QCOMPARE(shown.area.whitesMask().size(), QSize(8, 6));
        QCOMPARE(shown.area.blacksMask().size(), QSize(8, 6));
        QCOMPARE(shown.area.blacksMask().pixel(3, 3), kBlue);
        QCOMPARE(shown.area.whitesMask().pixel(3, 3), 0u);

        // No document: no masks.
        shown.area.setVekImage(SharedVekImage());
        QVERIFY(shown.area.whitesMask().isNull());
        QVERIFY(shown.area.correctedItem()->image().isNull());
    }

    void fullResolutionOnlyWhenPreviewPixelsMagnify_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<bool>("full");
        // The photo is 4000 wide and its preview 1000, so one preview pixel spans 4 photo pixels:
        // 4 x 0.2 = 0.8 on screen and 4 x 0.3 = 1.2. The rows lie on either side of 1, where the
        // preview starts to be enlarged.
        QTest::newRow("0.2: a preview pixel covers 0.8") << 0.2f << false;
        QTest::newRow("0.3: a preview pixel covers 1.2") << 0.3f << true;
    }

    void fullResolutionOnlyWhenPreviewPixelsMagnify()
    {
        QFETCH(float, zoom);
        QFETCH(bool, full);
        TestPhoto photo;
        const QImage preview = TestPhoto::plain(QSize(1000, 750));
        const QImage corrected = TestPhoto::plain(QSize(1000, 750), Qt::white);
        photo.load(QSize(4000, 3000), QSize(1000, 750), preview, corrected);
        ShownArea shown;
        QVERIFY(!shown.area.needsFullResolution());
        shown.area.setVekImage(photo.document);
        shown.area.setZoom(zoom);
        QCOMPARE(shown.area.needsFullResolution(), full);
        QCOMPARE(photo.document->shouldComputeFullRes(), full);

        // Until the full image arrives the preview stays; then it takes over.
        QCOMPARE(shown.area.correctedItem()->image().size(), QSize(1000, 750));
        photo.deliver(VekImage::CorrectedFullRes, TestPhoto::plain(QSize(4000, 3000), Qt::white));
        // Delivery alone does not switch the image: at zoom 0.2 the full image has arrived as
        // well, yet the preview stays on the item.
        QCOMPARE(shown.area.correctedItem()->image().size(), full ? QSize(4000, 3000) : QSize(1000, 750));
    }

    void everyCorrectedUpdateIsAnnounced()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown;
        QSignalSpy updated(&shown.area, &SingleImageArea::editedLowResUpdated);
        shown.area.setVekImage(photo.document);
        const int afterSet = updated.count();
        QVERIFY(afterSet >= 1);
        shown.area.setZoom(1.0f); // changes no image
        QVERIFY(updated.count() > afterSet);
        QCOMPARE(updated.last().at(0).value<SharedVekImage>(), photo.document);
    }

    void requestsDuringAJobFoldIntoOneMore()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 2000), QSize(1000, 500));
        ShownArea shown;
        MaskPlatform masks;
        masks.install(shown.area);
        shown.area.setVekImage(photo.document);
        // Closed before the first request, so that job cannot finish until the ten others have
        // been sent.
        masks.fake->closeGate();

        emit photo.document->showMask();
        QVERIFY(begun(masks, 1));
        // With call 1 held, these ten requests must leave a single follow-up: 2 calls in total,
        // not 11.
        for (int i = 0; i < 10; ++i)
            emit photo.document->showMask();
        masks.fake->openGate();
        QVERIFY(QTest::qWaitFor([&] { return masks.fake->maskCalls.load() == 2; }, 5000));
        QVERIFY(settles(shown.area.maskJob()));
        // Gives a third job time to start if one were queued; without the wait the count of 2
        // could be read too early.
        QTest::qWait(50);
        QCOMPARE(masks.fake->maskCalls.load(), 2);
        QCOMPARE(shown.area.correctedItem()->maskImages().size(), 2);
        QCOMPARE(shown.area.originalItem()->maskImages().size(), 2);
        // Drawn for the photo's shape: 128 wide, half as high.
        QCOMPARE(masks.fake->lastMaskWidth.load(), 128);
        QCOMPARE(masks.fake->lastMaskHeight.load(), 64);
        QCOMPARE(shown.area.correctedItem()->maskImages().at(0).size(), QSize(128, 64));
    }

    void hideCancelsClearsAndDropsTheResult()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown;
        MaskPlatform masks;
        masks.install(shown.area);
        shown.area.setVekImage(photo.document);

        emit photo.document->showMask();
        QVERIFY(settles(shown.area.maskJob()));
        QCOMPARE(shown.area.correctedItem()->maskImages().size(), 2);

        masks.fake->closeGate();
        emit photo.document->showMask();
        QVERIFY(begun(masks, 2));
        emit photo.document->hideMask();
        QTRY_VERIFY(shown.area.maskJob().isCanceled());
        QVERIFY(shown.area.correctedItem()->maskImages().isEmpty());
        QVERIFY(shown.area.originalItem()->maskImages().isEmpty());
        masks.fake->openGate();
        // Order matters: the gate opens, the worker runs to its end, then the event loop gets 50
        // ms in which a late result would be delivered if it were not dropped.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QVERIFY(shown.area.correctedItem()->maskImages().isEmpty());

        // The first request after a hide shows the mask again.
        emit photo.document->showMask();
        QVERIFY(begun(masks, 3));
        QTRY_COMPARE(shown.area.correctedItem()->maskImages().size(), 2);
    }

    void noPlatformNoMaskAndNoCall()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        photo.document->setPlatform(nullptr);
        ShownArea shown;
        MaskPlatform masks;
        masks.install(shown.area);
        shown.area.setVekImage(photo.document);
        emit photo.document->showMask();
        QVERIFY(settles(shown.area.maskJob()));
        QCOMPARE(masks.fake->maskCalls.load(), 0);
        const QList<QImage> shownMasks = shown.area.correctedItem()->maskImages();
        // The list still holds two entries, both null, so its size alone does not tell whether a
        // mask is there to draw.
        QCOMPARE(shownMasks.size(), 2);
        QVERIFY(shownMasks.at(0).isNull() && shownMasks.at(1).isNull());
        // No platform was ever made, so the fake was never handed over.
        masks.fake->destroy();
    }

    void areaGoneWhileAJobRuns()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        MaskPlatform masks;
        // Atomic because the fake is destroyed when the job ends, which may be on a worker thread
        // while this thread reads the flag.
        std::atomic<bool> released{false};
        masks.fake->destroyed = &released;
        auto *area = new SingleImageArea;
        masks.install(*area);
        area->setVekImage(photo.document);
        masks.fake->closeGate();
        emit photo.document->showMask();
        QVERIFY(begun(masks, 1));
        // The gate is still closed, so a destructor that waited for the job would hang here;
        // returning shows that the area lets go of it.
        delete area;
        // The job still holds the mask platform; it goes when the job ends, and
        // the result reaches no area.
        QVERIFY(!released.load());
        masks.fake->openGate();
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QVERIFY(released.load());
    }
};

QTEST_MAIN(TestImageContent)
#include "tst_imagecontent.moc"
