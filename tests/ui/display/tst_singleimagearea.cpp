/*
 * Drives a SingleImageArea in a real window and checks its zoom, shown region, split display and
 * input handling against numbers worked out by hand. A typical test loads a photo of a chosen
 * size, shows the area with a chosen viewport, hands it the document and compares what the area
 * then reports. The viewport gets its size before the document, since fit, fill and the zoom
 * limits follow from both. The expected numbers treat 805 x 605 as 800 x 600 of room for the fit,
 * so a 4000 x 3000 photo fits at 800 / 4000 = 0.2.
 */
#include "../testphoto.h"
#include "resources/styleresources.h"
#include "ui/display/imageitem.h"
#include "ui/display/itemclipper.h"
#include "ui/display/singleimagearea.h"
#include "ui/display/splitview.h"
#include "ui/display/splitviewmodel.h"
#include "ui/display/splitviewslider.h"

#include <QGestureEvent>
#include <QGraphicsPixmapItem>
#include <QPinchGesture>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// An area of a given viewport size, shown so its viewport has that size.
struct ShownArea {
    // Held by value, so the window goes away together with the struct at the end of each test row.
    SingleImageArea area;
    explicit ShownArea(QSize viewport)
    {
        // This sets the outer size of the widget. It equals the viewport size only while no frame
        // or scroll bar takes room, which the comparison below checks.
        area.resize(viewport);
        area.show();
        // show() only asks the window system for a window. The size is settled once the window is
        // exposed, so measuring earlier could give a passing value that later changes.
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(area.viewport()->size(), viewport);
    }
};

// Every signal of the interface, in the order they came.
QStringList recordSignals(SingleImageArea &area, QObject *context, QStringList &out)
{
    // The lambdas fill the caller's list by reference as signals arrive, so a test reads the list
    // it passed in. The connections end when the area or the context object is destroyed.
    QObject::connect(&area, &SingleImageArea::zoomModeChanged, context,
                     [&out](AbstractImageArea::ZoomMode m) { out << QStringLiteral("mode %1").arg(int(m)); });
    QObject::connect(&area, &SingleImageArea::zoomChanged, context,
                     [&out](float z) { out << QStringLiteral("zoom %1").arg(double(z)); });
    QObject::connect(&area, &SingleImageArea::shownRegionChanged, context,
                     [&out](QRectF) { out << QStringLiteral("region"); });
    QObject::connect(&area, &SingleImageArea::sliderPositionChanged, context,
                     [&out](double) { out << QStringLiteral("slider"); });
    return out;
}

// Sends one wheel event at the middle of the target. The angle delta is in eighths of a degree, so
// 120 is one notch of an ordinary wheel: y for vertical, x for horizontal. sendEvent() delivers
// synchronously, so the zoom can be compared right after the call.
void sendWheel(QWidget *target, QPoint angleDelta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at.toPoint()), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// Hands the target a finished pinch gesture without going through touch events or a recogniser.
// Only the scale factor is flagged as changed, so a handler that looks at the flags sees a zoom
// and no rotation or movement.
void sendPinch(QWidget *target, qreal scale)
{
    QPinchGesture pinch;
    pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
    pinch.setScaleFactor(scale);
    // The event stores only a pointer to the gesture. A gesture on the stack is enough because
    // sendEvent() returns after the handler has run.
    QGestureEvent event(QList<QGesture *>() << &pinch);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Each slot builds its own photo and area, so no zoom or mode carries over between tests. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once per row.
class TestSingleImageArea : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs this once before the other slots, so the style resources are registered before
    // the first area is built.
    void initTestCase() { registerStyleResources(); }

    void fitAndFillFollowTheViewport_data()
    {
        QTest::addColumn<QSize>("crop");
        QTest::addColumn<float>("fit");
        QTest::addColumn<float>("fill");
        QTest::newRow("4:3") << QSize(4000, 3000) << 0.2f << 0.2f;
        // Here the two sides differ: 800 / 4000 = 0.2 and 600 / 2000 = 0.3. Fit takes the smaller
        // value so the whole photo is visible, fill the larger so no part of the view stays empty.
        QTest::newRow("2:1") << QSize(4000, 2000) << 0.2f << 0.3f;
    }

    void fitAndFillFollowTheViewport()
    {
        QFETCH(QSize, crop);
        QFETCH(float, fit);
        QFETCH(float, fill);
        TestPhoto photo;
        photo.loadSizes(crop, crop / 4);
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        QCOMPARE(shown.area.zoomMode(), AbstractImageArea::ZoomFit);
        QCOMPARE(shown.area.zoom(), fit);
        // The reported zoom must also be the scale the view really draws with. transform() works
        // in qreal, and QCOMPARE needs both sides to have the same type, hence the cast.
        QCOMPARE(float(shown.area.transform().m11()), fit);
        shown.area.setZoomMode(AbstractImageArea::ZoomFill);
        QCOMPARE(shown.area.zoom(), fill);
        // The scene is measured in photo pixels and keeps that size in both modes. Zooming changes
        // only the view's transform.
        QCOMPARE(shown.area.sceneRect(), QRectF(QPointF(0, 0), QSizeF(crop)));
    }

    void zoomSteps_data()
    {
        QTest::addColumn<float>("from");
        QTest::addColumn<bool>("in");
        QTest::addColumn<float>("to");
        // Steps are uneven: from 1.0 the next one up is 1.25, the next one down 0.9. At the ends
        // they stop at the limits, so 2.6 goes to 3.0 and stays there, and the fit value 0.2
        // cannot be stepped below.
        QTest::newRow("in from 0.2") << 0.2f << true << 0.3f;
        QTest::newRow("in from 1.0") << 1.0f << true << 1.25f;
        QTest::newRow("out from 1.0") << 1.0f << false << 0.9f;
        QTest::newRow("in from 2.6") << 2.6f << true << 3.0f;
        QTest::newRow("none above 3.0") << 3.0f << true << 3.0f;
        QTest::newRow("out below the minimum") << 0.2f << false << 0.2f;
    }

    void zoomSteps()
    {
        QFETCH(float, from);
        QFETCH(bool, in);
        QFETCH(float, to);
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        if (shown.area.devicePixelRatioRead() != 1.0)
            QSKIP("these steps are for a device pixel ratio of 1");
        shown.area.setZoom(from);
        // Makes sure the start value was taken as it is. If it were clamped, the step would begin
        // somewhere else and the result would say nothing about the row.
        QCOMPARE(shown.area.zoom(), from);
        in ? shown.area.zoomIn() : shown.area.zoomOut();
        QCOMPARE(shown.area.zoom(), to);
    }

    // Run by ctest a second time with QT_SCALE_FACTOR=2.
    void zoomStepsAtRatioTwo()
    {
        ShownArea shown(QSize(805, 605));
        if (shown.area.devicePixelRatioRead() != 2.0)
            QSKIP("needs QT_SCALE_FACTOR=2");
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        shown.area.setVekImage(photo.document);
        // The steps count device pixels: 0.5 at ratio 2 is 1.0 on the device, the next step up is
        // 1.25, and 1.25 / 2 gives 0.625.
        shown.area.setZoom(0.5f);
        shown.area.zoomIn();
        QCOMPARE(shown.area.zoom(), 0.625f);
    }

    void setZoomIsClamped_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<float>("asked");
        QTest::addColumn<float>("zoom");
        // The limits depend on the photo and the view. This photo fits at 0.2, so it can be set
        // from 0.2 up to 3.0.
        QTest::newRow("above the largest") << QSize(4000, 3000) << QSize(805, 605) << 10.0f << 3.0f;
        QTest::newRow("below the fit") << QSize(4000, 3000) << QSize(805, 605) << 0.01f << 0.2f;
        // The fit would be 800 / 40000 = 0.02, which lies under the fixed floor of 0.05, so the
        // floor wins.
        QTest::newRow("below the smallest") << QSize(40000, 30000) << QSize(805, 605) << 0.01f << 0.05f;
        // The fit is 400 / 100 = 4.0 here, above the usual maximum of 3.0. The upper limit rises
        // to the fit, as otherwise the photo could not be enlarged to fill the view's height.
        QTest::newRow("small photo, above") << QSize(100, 100) << QSize(605, 405) << 10.0f << 4.0f;
        // A photo smaller than the view can be shown pixel for pixel, never smaller.
        QTest::newRow("small photo, pixel for pixel") << QSize(100, 100) << QSize(605, 405) << 1.0f << 1.0f;
        QTest::newRow("small photo, below its pixels") << QSize(100, 100) << QSize(605, 405) << 0.5f << 1.0f;
        QTest::newRow("small photo, between") << QSize(100, 100) << QSize(605, 405) << 2.0f << 2.0f;
    }

    void setZoomIsClamped()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, viewport);
        QFETCH(float, asked);
        QFETCH(float, zoom);
        TestPhoto document;
        document.loadSizes(photo, photo / 10);
        ShownArea shown(viewport);
        shown.area.setVekImage(document.document);
        shown.area.setZoom(asked);
        QCOMPARE(shown.area.zoom(), zoom);
        // Compares the drawn scale as well, so a value clamped only in the getter would fail here.
        QCOMPARE(float(shown.area.transform().m11()), zoom);
    }

    // Asking for the zoom that is already set still takes the area out of fit, because the user
    // has now chosen that value. The mode signal comes once, and no zoomChanged follows since the
    // number is the same.
    void currentZoomOnlyAnnouncesManual()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        QSignalSpy modes(&shown.area, &SingleImageArea::zoomModeChanged);
        QSignalSpy zooms(&shown.area, &SingleImageArea::zoomChanged);
        shown.area.setZoom(shown.area.zoom());
        QCOMPARE(modes.count(), 1);
        QCOMPARE(modes.at(0).at(0).value<AbstractImageArea::ZoomMode>(), AbstractImageArea::ZoomManual);
        QCOMPARE(zooms.count(), 0);
    }

    // Covers the order of the signals: a listener must hear that the mode is manual before it
    // hears the new zoom, or it would handle that zoom while still believing in fit.
    void setShownRegionLeavesFitBeforeZooming()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        QStringList order;
        recordSignals(shown.area, this, order);
        // 800 x 600 photo pixels go into the 800 x 600 of room at zoom 1.0, and the middle of the
        // region is (1400, 1300).
        shown.area.setShownRegion(QRectF(1000, 1000, 800, 600));
        QVERIFY(order.size() >= 3);
        // Mode 0 is ZoomManual, written as its number by recordSignals().
        QCOMPARE(order.first(), QStringLiteral("mode 0"));
        // An index above 0 puts the zoom after the mode; it also rules out -1, which would mean
        // that no zoom signal came.
        QVERIFY(order.indexOf(QRegularExpression("^zoom .*")) > 0);
        QCOMPARE(shown.area.zoomMode(), AbstractImageArea::ZoomManual);
        QVERIFY(qAbs(shown.area.zoom() - 1.0f) < 0.01f);
        const QRectF region = shown.area.shownRegion();
        QVERIFY(qAbs(region.center().x() - 1400) < 2 && qAbs(region.center().y() - 1300) < 2);

        // In fill the mode stays.
        shown.area.setZoomMode(AbstractImageArea::ZoomFill);
        // The switch to fill has just been recorded as well, so the list is emptied to hold only
        // what the next call says.
        order.clear();
        shown.area.setShownRegion(QRectF(0, 0, 400, 300));
        QCOMPARE(shown.area.zoomMode(), AbstractImageArea::ZoomFill);
        QVERIFY(!order.contains(QStringLiteral("mode 0")));
    }

    void shownRegionRoundTripKeepsTheZoom_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<int>("turn");
        QTest::newRow("1.055, as the locked grid pans") << 1.055f << 0;
        QTest::newRow("0.37") << 0.37f << 0;
        QTest::newRow("2.5") << 2.5f << 0;
        // The turned row covers the mapping between photo and scene coordinates, where width and
        // height change places.
        QTest::newRow("turned a quarter") << 1.055f << 90;
    }

    // A view handed its own shown region keeps its zoom and region: the zoom
    // lock does exactly that on every step of a pan.
    void shownRegionRoundTripKeepsTheZoom()
    {
        QFETCH(float, zoom);
        QFETCH(int, turn);
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        // The turn is set before the area gets the document, so the area starts out with the
        // turned scene.
        if (turn)
            photo.model->setTransform(QTransform().rotate(turn));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        shown.area.setZoom(zoom);
        // Keeps the region away from the photo's edges, where clipping would change its size. Even
        // at 0.37 the view spans at most about 2176 x 1635 photo pixels, which fits around (1700,
        // 1300).
        shown.area.centerOnImagePoint(QPointF(1700, 1300));
        const float before = shown.area.zoom();
        const QRectF start = shown.area.shownRegion();
        // Each round feeds the last result back in and compares with the zoom before the loop, so
        // small rounding errors that add up are caught, not just a single large one.
        for (int step = 0; step < 5; ++step) {
            shown.area.setShownRegion(shown.area.shownRegion());
            QVERIFY2(
                qAbs(shown.area.zoom() - before) <= before * 1e-5f,
                qPrintable(
                    QStringLiteral("step %1: zoom %2 -> %3").arg(step).arg(before).arg(shown.area.zoom())));
        }
        const QRectF end = shown.area.shownRegion();
        QVERIFY2(qAbs(end.width() - start.width()) < 0.01 && qAbs(end.height() - start.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2 -> %3 x %4")
                                .arg(start.width())
                                .arg(start.height())
                                .arg(end.width())
                                .arg(end.height())));
        // The view scrolls by whole viewport pixels: the place within one of them.
        const double pixel = 1.0 / double(before);
        QVERIFY(qAbs(end.center().x() - start.center().x()) <= pixel &&
                qAbs(end.center().y() - start.center().y()) <= pixel);
    }

    // Setting the document that is already shown must not throw away the user's zoom. The recorder
    // is connected after setZoom(), so the list holds only what the second setVekImage() causes,
    // which is nothing.
    void sameDocumentAgainChangesNothing()
    {
        TestPhoto photo, other;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        other.loadSizes(QSize(4000, 2000), QSize(1000, 500));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        shown.area.setZoom(1.0f);
        QStringList said;
        recordSignals(shown.area, this, said);
        shown.area.setVekImage(photo.document);
        QCOMPARE(said, QStringList());
        QCOMPARE(shown.area.zoomMode(), AbstractImageArea::ZoomManual);
        // Another photo returns to fit.
        shown.area.setVekImage(other.document);
        QCOMPARE(shown.area.zoomMode(), AbstractImageArea::ZoomFit);
        QCOMPARE(shown.area.zoom(), 0.2f);
    }

    // Only the vertical part of a wheel turn zooms, a pinch multiplies the zoom by its scale
    // factor, and enableWheelEvents(false) turns off both.
    void wheelAndPinchZoomOnlyWhenAllowed()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        if (shown.area.devicePixelRatioRead() != 1.0)
            QSKIP("these steps are for a device pixel ratio of 1");
        QWidget *viewport = shown.area.viewport();

        // A purely horizontal turn leaves the zoom and the fit mode alone.
        sendWheel(viewport, QPoint(120, 0));
        QCOMPARE(shown.area.zoom(), 0.2f);
        QCOMPARE(shown.area.zoomMode(), AbstractImageArea::ZoomFit);

        sendWheel(viewport, QPoint(0, 120));
        QCOMPARE(shown.area.zoom(), 0.3f);
        // 0.3 x 2.0 = 0.6: the pinch is not rounded to the steps of the wheel. It goes to the area
        // itself, the wheel events to its viewport.
        sendPinch(&shown.area, 2.0);
        QCOMPARE(shown.area.zoom(), 0.6f);

        shown.area.enableWheelEvents(false);
        sendWheel(viewport, QPoint(0, 120));
        sendPinch(&shown.area, 2.0);
        QCOMPARE(shown.area.zoom(), 0.6f);
    }

    void anchoredZoomKeepsThePointUnderTheAnchor()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        shown.area.setZoom(1.0f);
        // Well away from the middle of the view, so that zooming about the centre would fail. One
        // step from 1.0 to 1.25 would then shift the point by about 198 x 0.2 = 40 photo pixels
        // sideways.
        const QPoint anchor(600, 150);
        const QPointF before = shown.area.mapToScene(anchor);
        shown.area.zoomIn(anchor);
        const QPointF after = shown.area.mapToScene(anchor);
        // Two photo pixels of slack, because the view scrolls by whole viewport pixels.
        QVERIFY2(QLineF(before, after).length() < 2.0, qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                                                      .arg(before.x())
                                                                      .arg(before.y())
                                                                      .arg(after.x())
                                                                      .arg(after.y())));
    }

    // A region that would need more than zoom 3 is enlarged about its centre until 3 is enough.
    // The view is 1000 x 1000, so the needed zoom is 1000 divided by the longer side of the
    // region.
    void regionLimitedToMaxZoom_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QRect>("limited");
        // At zoom 3 the view covers 1000 / 3 = 333 photo pixels. QRect::center() of 2995..3004 is
        // 2999 in whole numbers, and half of 333.3 to the left of it lies 2832.
        QTest::newRow("10 x 10 needs zoom 100") << QRect(2995, 2995, 10, 10) << QRect(2832, 2832, 333, 333);
        // 1000 / 400 = 2.5 is within the limit, yet the result moves by one: the whole-number
        // centre of 1000..1399 is 1199, and 1199 - 200 = 999.
        QTest::newRow("zoom 2.5 keeps its size, re-centred")
            << QRect(1000, 1000, 400, 400) << QRect(999, 999, 400, 400);
        // The centre is 4, so the enlarged region would run from about -162 to 171. The part left
        // of 0 is cut off and 171 remain.
        QTest::newRow("enlarged past the photo's edge is clipped")
            << QRect(0, 0, 10, 10) << QRect(0, 0, 171, 171);
        QTest::newRow("reaching outside is unchanged") << QRect(5990, 10, 20, 20) << QRect(5990, 10, 20, 20);
        QTest::newRow("empty region is unchanged") << QRect(3000, 3000, 0, 0) << QRect(3000, 3000, 0, 0);
        // With a height of 1 the sides stand 10 to 1, and both grow by 100 / 3: 10 becomes 333 and
        // 1 becomes 33.
        QTest::newRow("a row without height is taken as one pixel high")
            << QRect(3000, 3000, 10, 0) << QRect(2837, 2982, 333, 33);
    }

    void regionLimitedToMaxZoom()
    {
        QFETCH(QRect, region);
        QFETCH(QRect, limited);
        TestPhoto photo;
        photo.loadSizes(QSize(6000, 6000), QSize(1200, 1200));
        ShownArea shown(QSize(1000, 1000));
        shown.area.setVekImage(photo.document);
        if (shown.area.devicePixelRatioRead() != 1.0)
            QSKIP("the arithmetic is for a device pixel ratio of 1");
        QCOMPARE(shown.area.regionLimitedToMaxZoom(region), limited);
    }

    // Two different empty cases: without a document the answer is a null rectangle, while a photo
    // of size 0 x 0 gives the region back as it was.
    void regionLimitedWithoutModelOrExtent()
    {
        SingleImageArea area;
        QCOMPARE(area.regionLimitedToMaxZoom(QRect(0, 0, 10, 10)), QRect());
        // A photo without extent: nothing to divide by, the region comes back.
        TestPhoto photo;
        photo.loadSizes(QSize(0, 0), QSize(0, 0));
        area.setVekImage(photo.document);
        QCOMPARE(area.regionLimitedToMaxZoom(QRect(0, 0, 10, 10)), QRect(0, 0, 10, 10));
        // Neither call has a size to work with. They must return without dividing by zero, and the
        // shown region stays empty.
        area.setZoom(2.0f);
        area.setShownRegion(QRectF(0, 0, 5, 5));
        QCOMPARE(area.shownRegion(), QRectF());
    }

    void normalisedRectangleRoundTripOnACroppedScene()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        // The crop is given in fractions of the photo: 0.25 x 4000 = 1000, 0.5 x 3000 = 1500, with
        // a size of 2000 x 750. The scene therefore starts at (1000, 1500), not at the origin.
        photo.model->setCrop(QRectF(0.25, 0.5, 0.5, 0.25));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        QCOMPARE(shown.area.sceneRect(), QRectF(1000, 1500, 2000, 750));
        const QRectF r(1200, 1600, 300, 100);
        const QRectF rel = SingleImageArea::toNormalizedSceneRect(&shown.area, r);
        // Relative to the crop's corner and size: (1200 - 1000) / 2000 = 0.1 and 300 / 2000 = 0.15
        // across, (1600 - 1500) / 750 and 100 / 750 down.
        QCOMPARE(rel, QRectF(0.1, 100.0 / 750, 0.15, 100.0 / 750));
        QCOMPARE(SingleImageArea::fromNormalizedSceneRect(&shown.area, rel), r);
        // A null rectangle stays null both ways and does not turn into an empty one at the crop's
        // corner.
        QCOMPARE(SingleImageArea::toNormalizedSceneRect(&shown.area, QRectF()), QRectF());
        QCOMPARE(SingleImageArea::fromNormalizedSceneRect(&shown.area, QRectF()), QRectF());
        // Nothing outside the crop is shown.
        QVERIFY(QRectF(1000, 1500, 2000, 750).contains(shown.area.shownRegion()));
    }

    void turnedPhotoFillsItsScene()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        photo.model->setTransform(QTransform().rotate(90));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        QCOMPARE(shown.area.sceneRect(), QRectF(0, 0, 3000, 4000));
        QCOMPARE(shown.area.correctedItem()->sceneBoundingRect(), QRectF(0, 0, 3000, 4000));
        // The scene is turned, but the shown region is given in the photo's own unturned
        // coordinates, so it is still 4000 wide and 3000 high.
        QCOMPARE(shown.area.shownRegion(), QRectF(0, 0, 4000, 3000));
        // A point of the photo lands where the turn puts it.
        shown.area.setZoom(1.0f);
        shown.area.centerOnImagePoint(QPointF(1000, 500));
        QVERIFY(QLineF(shown.area.shownRegion().center(), QPointF(1000, 500)).length() < 2);
    }

    // The split view works on the part of the photo that is visible, so zooming in shrinks its
    // rectangle and the slider is placed relative to that part.
    void splitFollowsTheShownRegion()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        SplitView *split = shown.area.splitView();
        QCOMPARE(split->model()->splitRect(), QRectF(0, 0, 4000, 3000));
        QSignalSpy slider(&shown.area, &SingleImageArea::sliderPositionChanged);
        shown.area.centerPreviewSlider();
        // The middle of the 4000 wide region shown in fit.
        QCOMPARE(shown.area.splitterPosition(), 2000.0);
        QCOMPARE(slider.last().at(0).toDouble(), 2000.0);
        shown.area.setZoom(1.0f);
        QCOMPARE(split->model()->zoom(), 1.0);
        // At zoom 1.0 the view shows about 805 photo pixels across.
        QVERIFY(split->model()->splitRect().width() < 1000);
        shown.area.resetPreviewSlider();
        // Reset parks the splitter one unit left of the visible part, so the line is out of sight
        // and the corrected side fills the view.
        QCOMPARE(shown.area.splitterPosition(), split->model()->splitRect().left() - 1.0);
    }

    // Outside split mode one image item sits directly in the scene, and the split view and the
    // other item are taken out of it.
    void displayModesOutsideSplit()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        shown.area.setDisplayMode(AbstractImageArea::ShowOriginal);
        QCOMPARE(shown.area.splitView()->scene(), nullptr);
        QCOMPARE(shown.area.originalItem()->scene(), shown.area.scene());
        QCOMPARE(shown.area.correctedItem()->scene(), nullptr);
        QCOMPARE(shown.area.splitterPosition(), -1.0);
        // A splitter position is ignored while there is no split; the model keeps its parked value
        // of -1.
        shown.area.setSplitterPosition(300);
        QCOMPARE(shown.area.splitView()->model()->splitterPos(), -1.0);
        shown.area.setZoom(1.0f);
        // Without a split to centre, the call takes the area back to fit, which is why a manual
        // zoom is set just before.
        shown.area.centerPreviewSlider();
        QCOMPARE(shown.area.zoomMode(), AbstractImageArea::ZoomFit);
        shown.area.setDisplayMode(AbstractImageArea::ShowCorrected);
        QCOMPARE(shown.area.originalItem()->scene(), nullptr);
        QCOMPARE(shown.area.correctedItem()->scene(), shown.area.scene());
        shown.area.setDisplayMode(AbstractImageArea::ShowSplit);
        // Both items are needed again, each showing its side of the splitter.
        QCOMPARE(shown.area.originalItem()->scene(), shown.area.scene());
        QCOMPARE(shown.area.correctedItem()->scene(), shown.area.scene());
    }

    void pressOnThePhotoShowsTheOriginalTillRelease()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        photo.document->setSFBFacesModel(new SFBFacesModel(photo.document.data()));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        // With the splitter in the middle, the press at (200, 300) below lands on the photo and
        // clear of the slider's handle.
        shown.area.centerPreviewSlider();
        SplitViewModel *model = shown.area.splitView()->model();
        QSignalSpy selected(&shown.area, &SingleImageArea::imageAreaSelected);

        const QPoint onPhoto(200, 300);
        QTest::mousePress(shown.area.viewport(), Qt::LeftButton, Qt::NoModifier, onPhoto);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(model->hasSplit(), false);
        // With the split switched off the left clipper, which holds the original, spans the whole
        // visible part.
        QCOMPARE(shown.area.splitView()->leftClipper()->clipRect(), model->splitRect());
        QTest::mouseRelease(shown.area.viewport(), Qt::LeftButton, Qt::NoModifier, onPhoto);
        QCOMPARE(model->hasSplit(), true);

        QGraphicsPixmapItem *handle = shown.area.splitView()->slider()->handle();
        // The handle's place is known in scene coordinates, while mouse events need viewport
        // coordinates.
        const QPoint onHandle = shown.area.mapFromScene(handle->sceneBoundingRect().center());
        QTest::mousePress(shown.area.viewport(), Qt::LeftButton, Qt::NoModifier, onHandle);
        // A press on the handle belongs to the slider, so it must not switch to the original.
        QCOMPARE(model->hasSplit(), true);
        QTest::mouseRelease(shown.area.viewport(), Qt::LeftButton, Qt::NoModifier, onHandle);
    }

    // Callers may hold only a QObject or only the interface, so casts in each direction must reach
    // the same object.
    void areaIsReachedThroughItsInterface()
    {
        SingleImageArea area;
        QObject *object = &area;
        AbstractImageArea *byCast = qobject_cast<AbstractImageArea *>(object);
        QVERIFY(byCast);
        // qt_metacast() returns a void pointer, and static_cast does not adjust it. It must
        // already point at the interface part, whose address can differ from that of the QObject.
        QCOMPARE(static_cast<AbstractImageArea *>(object->qt_metacast("AbstractImageArea")), byCast);
        QCOMPARE(dynamic_cast<QWidget *>(byCast), static_cast<QWidget *>(&area));
        QObject unrelated;
        QCOMPARE(qobject_cast<AbstractImageArea *>(&unrelated), nullptr);
        QCOMPARE(unrelated.qt_metacast("AbstractImageArea"), nullptr);
        // The interface's signals connect by their names.
        QSignalSpy modes(byCast->asObject(), SIGNAL(zoomModeChanged(AbstractImageArea::ZoomMode)));
        QVERIFY(modes.isValid());
        area.setZoomMode(AbstractImageArea::ZoomFill);
        QCOMPARE(modes.count(), 1);
    }

    // The model can be destroyed while the area still shows it. The area must drop its pointer
    // then, and later calls have to cope with having no model.
    void destroyedModelIsForgotten()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ShownArea shown(QSize(805, 605));
        shown.area.setVekImage(photo.document);
        delete photo.model;
        QCOMPARE(shown.area.imageModel(), nullptr);
        shown.area.setZoomMode(AbstractImageArea::ZoomFill);
        shown.area.centerOnImagePoint(QPointF(10, 10));
        QCOMPARE(shown.area.needsFullResolution(), false);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output is included after it; without
// that include the program would not link.
QTEST_MAIN(TestSingleImageArea)
#include "tst_singleimagearea.moc"
