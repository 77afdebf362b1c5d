/*
 * Checks the photo areas together with what sits on them: point layers, clipping overlays, the
 * waiting spinner and the navigator. ImageArea is a facade that hosts a SingleImageArea or a
 * DoubleImageArea, passes calls and signals through, and hands over the photo, overlays and manual
 * zoom when the view mode swaps the hosted widget. DoubleImageArea holds a left and a right
 * SingleImageArea and keeps their regions alike. Where a fit zoom or a region is measured, the
 * widget is shown first, since both depend on its real size.
 */
#include "../testphoto.h"
#include "resources/styleresources.h"
#include "ui/display/doubleimagearea.h"
#include "ui/display/imagearea.h"
#include "ui/display/imageitem.h"
#include "ui/display/imagenavigator.h"
#include "ui/display/imagepointselectionlayer.h"
#include "ui/display/imagepointselectionmodel.h"
#include "ui/display/singleimagearea.h"
#include "ui/widgets/waitingspinnerwidget.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// Delivers a wheel turn at the middle of target. sendEvent is synchronous, so the zoom can be
// checked as soon as this returns. For a graphics view the target has to be its viewport, which is
// where wheel events arrive.
void sendWheel(QWidget *target, QPoint angleDelta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at.toPoint()), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

class TestImageArea : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }

    // Coordinates are kept within 0 to 1, so (1.5, -0.2) becomes (1, 0). The signal goes out when
    // the clamped point or the flag differs from what is held: repeating (1, 0) with true is
    // silent, while the same point with false is said again, so that listeners learn the choice is
    // final.
    void pointModelClampsAndSaysOnlyChanges()
    {
        ImagePointSelectionModel model;
        QSignalSpy said(&model, &ImagePointSelectionModel::pointSelected);
        model.setPoint(QPointF(1.5, -0.2), true);
        QCOMPARE(model.point(), QPointF(1, 0));
        model.setPoint(QPointF(1.0, 0.0), true);
        QCOMPARE(said.count(), 1);
        model.setPoint(QPointF(1.0, 0.0), false); // the same point, now final
        QCOMPARE(said.count(), 2);
        QCOMPARE(said.last().at(1).toBool(), false);
    }

    void pointLayerDrawsAndPicks()
    {
        ImagePointSelectionModel model;
        QGraphicsScene scene;
        auto *layer = new ImagePointSelectionLayer;
        scene.addItem(layer);
        layer->setModel(&model);
        layer->setImageSize(QSizeF(400, 200));
        model.setPoint(QPointF(0.25, 0.75), true);
        // The model's y runs upwards and the layer's downwards: x = 0.25 * 400 = 100, y = (1 -
        // 0.75) * 200 = 50.
        QCOMPARE(layer->dotCentre(), QPointF(100, 50));
        layer->setZoom(2.0);
        // The radius is 4 / zoom in photo pixels, so the dot stays the same size on the screen: 2
        // at zoom 2, 8 at zoom 0.5.
        QCOMPARE(layer->dotRadius(), 2.0);
        layer->setZoom(0.5);
        QCOMPARE(layer->dotRadius(), 8.0);

        QSignalSpy said(&model, &ImagePointSelectionModel::pointSelected);
        // Sends straight to the layer, past any view, so a position may lie outside the photo. The
        // layer sits at the scene's origin, which is why one point serves as both item and scene
        // position.
        auto send = [&](QEvent::Type type, QPointF at) {
            QGraphicsSceneMouseEvent event(type);
            event.setButton(Qt::LeftButton);
            event.setPos(at);
            event.setScenePos(at);
            scene.sendEvent(layer, &event);
        };
        send(QEvent::GraphicsSceneMousePress, QPointF(300, 150));
        // Beyond the right and top edges: 500 / 400 = 1.25 and 1 + 20 / 200 = 1.1, both clamped to
        // 1. The release repeats that point and is still reported, because its flag turns false.
        send(QEvent::GraphicsSceneMouseMove, QPointF(500, -20));
        send(QEvent::GraphicsSceneMouseRelease, QPointF(500, -20));
        QCOMPARE(said.count(), 3);
        QCOMPARE(said.at(0), QVariantList({QPointF(0.75, 0.25), true}));
        QCOMPARE(said.at(1), QVariantList({QPointF(1, 1), true}));
        QCOMPARE(said.at(2), QVariantList({QPointF(1, 1), false}));

        // Without a size nothing is picked and nothing divides by zero.
        layer->setImageSize(QSizeF(0, 0));
        send(QEvent::GraphicsSceneMousePress, QPointF(10, 10));
        QCOMPARE(said.count(), 3);
    }

    void areaHostsPointLayersPerSide()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(400, 200), QSize(400, 200));
        ImagePointSelectionModel model;
        SingleImageArea area;
        area.setVekImage(photo.document);
        area.addPointSelectionLayers(&model);
        QVERIFY(area.pointLayer(false) && area.pointLayer(true));
        QCOMPARE(area.pointLayer(true)->parentItem(), area.correctedItem());
        QCOMPARE(area.pointLayer(true)->boundingRect(), QRectF(0, 0, 400, 200));
        QCOMPARE(area.pointLayer(true)->zoom(), double(area.zoom()));
        area.setZoom(2.0f);
        QCOMPARE(area.pointLayer(false)->zoom(), double(area.zoom()));
        area.setDisplayMode(AbstractImageArea::ShowOriginal);
        // Adding again replaces the earlier layers: with the original alone on show, the corrected
        // side ends up without one. A null model takes the layers away and adds none.
        area.addPointSelectionLayers(&model);
        QVERIFY(area.pointLayer(false) && !area.pointLayer(true));
        area.addPointSelectionLayers(nullptr);
        QVERIFY(!area.pointLayer(false));
    }

    void sideBySideKeepsItsModes()
    {
        DoubleImageArea area;
        QCOMPARE(area.displayMode(), AbstractImageArea::ShowSplit);
        // The two sides have fixed roles, so the mode asked for is ignored; a splitter position of
        // -1 means that there is no splitter.
        area.setDisplayMode(AbstractImageArea::ShowOriginal);
        QCOMPARE(area.displayMode(), AbstractImageArea::ShowSplit);
        QCOMPARE(area.splitterPosition(), -1.0);
        QCOMPARE(area.left()->displayMode(), AbstractImageArea::ShowOriginal);
        QCOMPARE(area.right()->displayMode(), AbstractImageArea::ShowCorrected);
    }

    // The two sides follow each other, so an update could bounce between them. The signal count
    // and the left region are noted after the wheel and compared again later to show that it has
    // ended.
    void wheelInTheRightSideZoomsBothWithoutEcho()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        DoubleImageArea area;
        area.resize(1610, 605);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setVekImage(photo.document);
        const float fit = area.zoom();
        QSignalSpy rightRegions(area.right(), &SingleImageArea::shownRegionChanged);
        sendWheel(area.right()->viewport(), QPoint(0, 120));
        QVERIFY(area.left()->zoom() > fit);
        QCOMPARE(area.right()->zoom(), area.left()->zoom());
        const QRectF left = area.left()->shownRegion();
        const QRectF right = area.right()->shownRegion();
        // Alike to a screen pixel.
        const double pixel = 1.5 / area.zoom();
        // Regions are in photo pixels, so the tolerance of 1.5 screen pixels is divided by the
        // zoom: at zoom 0.5 it allows 3.
        QVERIFY2(qAbs(left.center().x() - right.center().x()) <= pixel &&
                     qAbs(left.width() - right.width()) <= pixel,
                 qPrintable(QStringLiteral("%1 %2 %3 %4 / %5 %6 %7 %8")
                                .arg(left.x())
                                .arg(left.y())
                                .arg(left.width())
                                .arg(left.height())
                                .arg(right.x())
                                .arg(right.y())
                                .arg(right.width())
                                .arg(right.height())));
        // The right followed once and said so, and the left did not move again.
        const int said = rightRegions.count();
        // Runs the event loop, so that a queued or timed echo would arrive before the comparison.
        QTest::qWait(20);
        QCOMPARE(rightRegions.count(), said);
        QCOMPARE(area.left()->shownRegion(), left);
    }

    void clippingRightOnly()
    {
        TestPhoto photo;
        photo.load(QSize(40, 30), QSize(4, 3), TestPhoto::plain(QSize(4, 3), Qt::white),
                   TestPhoto::plain(QSize(4, 3), Qt::white));
        DoubleImageArea area;
        area.setVekImage(photo.document);
        // Both kinds switched on give two overlays on the right side's corrected item; the left
        // side gets none on either of its items.
        area.setWhitesBlacksClipping(true, true);
        QCOMPARE(area.right()->correctedItem()->overlays().size(), 2);
        QVERIFY(area.left()->originalItem()->overlays().isEmpty());
        QVERIFY(area.left()->correctedItem()->overlays().isEmpty());
    }

    void spinnerFollowsTheLoadStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("spinning");
        QTest::newRow("loaded: being corrected") << int(VekImage::Loaded) << true;
        QTest::newRow("corrections started") << int(VekImage::CorrectionsStarted) << false;
        QTest::newRow("failed") << int(VekImage::LoadFailed) << false;
        QTest::newRow("not loaded yet") << int(VekImage::NotLoaded) << true;
    }

    // Spinning and being enabled are opposites here: the area takes no input while the photo is
    // awaited. With no photo set, nothing spins.
    void spinnerFollowsTheLoadStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, spinning);
        TestPhoto photo;
        photo.loadSizes(QSize(400, 300), QSize(400, 300));
        photo.document->setLoadStatus(VekImage::LoadStatus(status));
        ImageArea area;
        QVERIFY(!area.spinner()->isSpinning());
        area.setVekImage(photo.document);
        QCOMPARE(area.spinner()->isSpinning(), spinning);
        QCOMPARE(area.isEnabled(), !spinning);
        // Only a case that spins can show the stop: a status change of the photo already set has
        // to reach the area and enable it again.
        if (spinning) {
            photo.document->setLoadStatus(VekImage::Unloaded);
            QVERIFY(!area.spinner()->isSpinning());
            QVERIFY(area.isEnabled());
        }
    }

    void spinnerGoesWithAnotherPhotoOrNone()
    {
        TestPhoto first, second;
        first.loadSizes(QSize(400, 300), QSize(400, 300));
        second.loadSizes(QSize(400, 300), QSize(400, 300));
        first.document->setLoadStatus(VekImage::Loaded);
        second.document->setLoadStatus(VekImage::CorrectionsStarted);
        ImageArea area;
        area.setVekImage(first.document);
        QVERIFY(area.spinner()->isSpinning());
        // This photo's corrections have already started, so the switch itself has to stop the
        // spinner; no status change follows that could do it.
        area.setVekImage(second.document);
        QVERIFY(!area.spinner()->isSpinning());
        QVERIFY(area.isEnabled());
        area.setVekImage(first.document);
        // Taking the photo away while the area waits for it has to enable the area again, or it
        // would stay locked with nothing left to wait for.
        area.setVekImage(SharedVekImage());
        QVERIFY(!area.spinner()->isSpinning());
        QVERIFY(area.isEnabled());
        // The old photo's status no longer reaches the area.
        TestPhoto third;
        third.loadSizes(QSize(400, 300), QSize(400, 300));
        third.document->setLoadStatus(VekImage::Loaded);
        area.setVekImage(first.document);
        area.setVekImage(third.document);
        QVERIFY(area.spinner()->isSpinning());
        // Unloading the photo on show stops the spinner, so a connection left over from the first
        // photo would wrongly stop it for the third.
        first.document->setLoadStatus(VekImage::Unloaded);
        QVERIFY(area.spinner()->isSpinning());
    }

    void newFacadeHostsASingleArea()
    {
        ImageArea area;
        QVERIFY(qobject_cast<SingleImageArea *>(area.areaWidget()));
        auto *single = qobject_cast<SingleImageArea *>(area.areaWidget());
        QCOMPARE(single->overlayTarget(), AbstractImageArea::OverlayOnCorrected);
        QVERIFY(area.spinner()->isHidden());
        QCOMPARE(area.viewMode(), ImageArea::SingleView);
    }

    void rehostingKeepsWhatTheUserSetUp()
    {
        TestPhoto photo;
        photo.load(QSize(400, 300), QSize(4, 3), TestPhoto::plain(QSize(4, 3), Qt::white),
                   TestPhoto::plain(QSize(4, 3), Qt::white));
        ImagePointSelectionModel points;
        ImageArea area;
        area.setVekImage(photo.document);
        area.setWhitesBlacksClipping(true, false);
        area.setOverlayTarget(AbstractImageArea::OverlayOnOriginal);
        area.addPointSelectionLayers(&points);
        QSignalSpy rehosted(&area, &ImageArea::hostedAreaChanged);
        QWidget *first = area.areaWidget();
        // Asking for the mode already in use keeps the same widget and sends no signal, so
        // pointers to the hosted area stay valid.
        area.setViewMode(ImageArea::SingleView);
        QCOMPARE(area.areaWidget(), first);
        QCOMPARE(rehosted.count(), 0);

        area.setViewMode(ImageArea::DoubleView);
        QCOMPARE(rehosted.count(), 1);
        auto *twoSides = qobject_cast<DoubleImageArea *>(area.areaWidget());
        QVERIFY(twoSides);
        QCOMPARE(twoSides->left()->vekImage(), photo.document);
        area.setViewMode(ImageArea::SingleView);
        // A newly made widget, so the photo, target, clipping and points found on it were handed
        // over by the facade. The target was changed from its default, OverlayOnCorrected, so that
        // a lost setting would show.
        auto *single = qobject_cast<SingleImageArea *>(area.areaWidget());
        QVERIFY(single);
        QCOMPARE(single->vekImage(), photo.document);
        QCOMPARE(single->overlayTarget(), AbstractImageArea::OverlayOnOriginal);
        QCOMPARE(single->originalItem()->overlays().size(), 1); // whites only
        QCOMPARE(single->displayMode(), AbstractImageArea::ShowSplit);
        QCOMPARE(single->pointLayer(true)->model(), &points);
        QVERIFY(area.spinner()->isHidden());
        // The old area is gone once the event loop has run.
        QPointer<QWidget> old(twoSides);
        // The QPointer turns null when the widget is destroyed, and QTRY_VERIFY runs the event
        // loop until then. A pointer to a hosted area must therefore not be kept across a change
        // of view mode.
        QTRY_VERIFY(old.isNull());
    }

    void manualZoomSurvivesARehost()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ImageArea area;
        area.resize(805, 605);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setVekImage(photo.document);
        area.setZoom(2.0f);
        area.centerOnImagePoint(QPointF(1000, 800));
        const QPointF centre = area.shownRegion().center();
        area.setViewMode(ImageArea::DoubleView);
        // Polled, since the zoom and centre may be restored only after setViewMode has returned.
        // The centre may be off by less than 4 photo pixels, which is less than 8 on the screen at
        // zoom 2.
        QTRY_COMPARE(area.zoom(), 2.0f);
        QTRY_VERIFY(QLineF(area.shownRegion().center(), centre).length() < 4);
        area.setViewMode(ImageArea::SingleView);
        QTRY_COMPARE(area.zoom(), 2.0f);
        QTRY_VERIFY(QLineF(area.shownRegion().center(), centre).length() < 4);

        // In fit the new area simply fits.
        area.setZoomMode(AbstractImageArea::ZoomFit);
        area.setViewMode(ImageArea::DoubleView);
        // Gives a zoom restored late the time to break the fit before the mode is checked.
        QTest::qWait(20);
        QCOMPARE(area.zoomMode(), AbstractImageArea::ZoomFit);
    }

    void facadeForwardsTheHostedSignals()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ImageArea area;
        area.resize(805, 605);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setViewMode(ImageArea::DoubleView);
        area.setVekImage(photo.document);
        QSignalSpy zooms(&area, &ImageArea::zoomChanged);
        QSignalSpy regions(&area, &ImageArea::shownRegionChanged);
        // The spies listen to the facade, so what they count was passed on from the double area,
        // which was hosted after the facade was built. The checks ask for at least one signal, not
        // for an exact number.
        area.setZoom(1.0f);
        QVERIFY(zooms.count() >= 1);
        QCOMPARE(zooms.last().at(0).toFloat(), 1.0f);
        QVERIFY(regions.count() >= 1);
        QCOMPARE(area.splitterPosition(), -1.0);
        area.setSplitterPosition(10);
        QCOMPARE(area.splitterPosition(), -1.0);
    }

    void navigatorCentresTheArea()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(4000, 3000), QSize(1000, 750));
        ImageArea area;
        area.resize(805, 605);
        area.show();
        ImageNavigator navigator;
        navigator.resize(400, 300);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        navigator.setImageArea(&area, false);
        area.setVekImage(photo.document);
        navigator.setImage(photo.document);
        // At zoom 1 about 800 x 600 photo pixels are visible, so the centres (1010, 510) and
        // (3010, 2510) used below keep the region inside 4000 x 3000, and no edge pushes it back.
        area.setZoom(1.0f);
        navigator.repaint();
        // 400 x 300 shows 4000 x 3000: one navigator pixel is ten photo pixels,
        // counted from the navigator's integer centre (199, 149).
        QCOMPARE(navigator.viewToImage().map(QPointF(100, 50)), QPointF(1010, 510));

        QTest::mousePress(&navigator, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
        QVERIFY(QLineF(area.shownRegion().center(), QPointF(1010, 510)).length() < 3);
        // A move has no button of its own; the held one goes in the buttons argument, which makes
        // this a drag.
        QMouseEvent drag(QEvent::MouseMove, QPointF(300, 250), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&navigator, &drag);
        QVERIFY(QLineF(area.shownRegion().center(), QPointF(3010, 2510)).length() < 3);
        QTest::mouseRelease(&navigator, Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));

        const QRectF before = area.shownRegion();
        // A press of the right button must not move the area, although the same press with the
        // left one would.
        QTest::mousePress(&navigator, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(area.shownRegion(), before);
        QCOMPARE(navigator.shownRegion(), before);
    }

    void navigatorDrawsNothingWithoutACorrectedPreview()
    {
        TestPhoto photo;
        photo.load(QSize(400, 300), QSize(400, 300), TestPhoto::plain(QSize(400, 300)), QImage());
        ImageNavigator navigator;
        navigator.resize(200, 150);
        navigator.setImage(photo.document);
        QImage shot(navigator.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined memory, so it is cleared for the check against 0 to mean
        // anything.
        shot.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps render from painting the widget's
        // background, so a pixel still at 0 shows that the navigator itself drew nothing there.
        navigator.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(shot.pixel(100, 75), 0u);
    }
};

QTEST_MAIN(TestImageArea)
#include "tst_imagearea.moc"
