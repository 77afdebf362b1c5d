/*
 * Checks the split view in three layers: the model that holds rectangle, zoom and splitter
 * position, the slider that draws and moves the splitter, and the view whose clippers divide the
 * two images. Changes go into the model, and slider and clippers follow it. The rectangle has to
 * be set before the splitter, because the first rectangle parks the splitter just left of it. Some
 * tests use model and slider alone, others put a whole view into a scene. The click tests run in
 * real time, as the sweep is a timed animation.
 */
#include "resources/styleresources.h"
#include "ui/display/itemclipper.h"
#include "ui/display/splitview.h"
#include "ui/display/splitviewmodel.h"
#include "ui/display/splitviewslider.h"

#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// The slider with its mouse handlers reachable, as the scene would call them.
class ClickableSlider : public SplitViewSlider
{
  public:
    using SplitViewSlider::SplitViewSlider;

    void press() { send(QEvent::GraphicsSceneMousePress, QPointF()); }
    void move(QPointF scenePos) { send(QEvent::GraphicsSceneMouseMove, scenePos); }
    void release() { send(QEvent::GraphicsSceneMouseRelease, QPointF()); }

  private:
    // Calls the handler directly, so no scene is needed. The handlers are protected in
    // QGraphicsItem, which is why this has to be a subclass.
    void send(QEvent::Type type, QPointF scenePos)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        event.setScenePos(scenePos);
        if (type == QEvent::GraphicsSceneMousePress)
            mousePressEvent(&event);
        else if (type == QEvent::GraphicsSceneMouseMove)
            mouseMoveEvent(&event);
        else
            mouseReleaseEvent(&event);
    }
};

} // namespace

// Rectangles are mostly 1000 x 500 at the origin, so a splitter position can be read as a distance
// from the left edge, with -1 and 1001 as the parked places just outside.
class TestSplitView : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }

    void clippersDivideTheRectangle_data()
    {
        QTest::addColumn<double>("splitter");
        QTest::addColumn<bool>("hasSplit");
        QTest::addColumn<QRectF>("left");
        QTest::addColumn<QRectF>("right");
        QTest::newRow("at 250") << 250.0 << true << QRectF(0, 0, 250, 500) << QRectF(250, 0, 750, 500);
        // Positions outside are cut to the edge, so a clipper gets width 0 and never a negative
        // one.
        QTest::newRow("left of the edge") << -1.0 << true << QRectF(0, 0, 0, 500) << QRectF(0, 0, 1000, 500);
        QTest::newRow("right of the edge")
            << 1001.0 << true << QRectF(0, 0, 1000, 500) << QRectF(1000, 0, 0, 500);
        // Without a split the position 250 does not count: the left side takes everything.
        QTest::newRow("no split") << 250.0 << false << QRectF(0, 0, 1000, 500) << QRectF(1000, 0, 0, 500);
    }

    void clippersDivideTheRectangle()
    {
        QFETCH(double, splitter);
        QFETCH(bool, hasSplit);
        QFETCH(QRectF, left);
        QFETCH(QRectF, right);
        QGraphicsScene scene;
        // The scene takes ownership of the view and deletes it at the end of the test.
        auto *view = new SplitView;
        scene.addItem(view);
        view->setSplitRect(QRectF(0, 0, 1000, 500));
        // Has to come after setSplitRect(), which would otherwise park the splitter at -1 and lose
        // this value.
        view->model()->setSplitterPos(splitter);
        view->setHasSplit(hasSplit);
        QCOMPARE(view->leftClipper()->clipRect(), left);
        QCOMPARE(view->rightClipper()->clipRect(), right);
        QCOMPARE(view->boundingRect(), QRectF(0, 0, 1000, 500));
    }

    void splitterKeepsItsRelativePlace()
    {
        SplitViewModel model;
        QStringList order;
        connect(&model, &SplitViewModel::requestRectChange, this, [&](QRectF) { order << "rect"; });
        connect(&model, &SplitViewModel::requestPosChange, this, [&](double) { order << "pos"; });

        // The first rectangle parks the splitter one unit left of it.
        model.setSplitRect(QRectF(0, 0, 1000, 500));
        QCOMPARE(model.splitterPos(), -1.0);
        model.setSplitterPos(250);
        order.clear();
        // The splitter was a quarter of the way across, 250 / 1000, and stays there in the new
        // rectangle: 500 + 0.25 x 500 = 625. The rectangle is announced first, so listeners know
        // the new bounds when the position arrives.
        model.setSplitRect(QRectF(500, 0, 500, 250));
        QCOMPARE(model.splitterPos(), 625.0);
        QCOMPARE(order, QStringList({"rect", "pos"}));

        // Nothing changes, nothing is said.
        order.clear();
        model.setSplitRect(QRectF(500, 0, 500, 250));
        // This is the next double above 625, not 625 itself. An exact comparison would see a
        // change and send a signal.
        model.setSplitterPos(625.0 + 1e-13);
        model.setZoom(1.0);
        model.setHasSplit(true);
        QCOMPARE(order, QStringList());
    }

    void handleKeepsItsScreenSize_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("lift");
        // The 150 pixel handle is scaled to 150 / 15 = 10 units, which zoom 2 shows as 20 pixels.
        // At zoom 0.5 it is 40 units, again 20 pixels. The lift above the lower edge comes to 40
        // pixels in both rows.
        QTest::newRow("zoom 2") << 2.0 << 1.0 / 15.0 << 20.0;
        QTest::newRow("zoom 0.5") << 0.5 << 1.0 / 3.75 << 80.0;
    }

    void handleKeepsItsScreenSize()
    {
        QFETCH(double, zoom);
        QFETCH(double, scale);
        QFETCH(double, lift);
        SplitViewModel model;
        model.setSplitRect(QRectF(0, 0, 1000, 500));
        SplitViewSlider slider(&model);
        // Set after the slider is built, so the test also covers the slider reacting to a change
        // of zoom.
        model.setZoom(zoom);
        QVERIFY(qFuzzyCompare(slider.handle()->scale(), scale));
        QVERIFY(qFuzzyCompare(slider.handle()->pos().y(), 500.0 - lift));
        // The handle was rendered once, at 150 pixels, from the resource.
        QCOMPARE(slider.handle()->pixmap().size(), QSize(150, 150));
        const QImage handle = slider.handle()->pixmap().toImage();
        QCOMPARE(QColor(handle.pixel(75, 20)).name(), QStringLiteral("#3fa9f5"));
        // The corner is fully transparent, so the handle is drawn on a clear pixmap and not on a
        // filled square.
        QCOMPARE(qAlpha(handle.pixel(2, 2)), 0);
    }

    void lineShowsOnlyInsideAndHandleStaysNearTheEdge_data()
    {
        QTest::addColumn<double>("splitter");
        QTest::addColumn<bool>("lineVisible");
        QTest::addColumn<double>("x");
        QTest::newRow("inside") << 300.0 << true << 300.0;
        QTest::newRow("left edge") << 0.0 << true << 0.0;
        // The slider stops one unit outside the rectangle however far the splitter goes, so the
        // handle stays within reach for dragging it back.
        QTest::newRow("far left") << -500.0 << false << -1.0;
        QTest::newRow("far right") << 5000.0 << false << 1001.0;
    }

    void lineShowsOnlyInsideAndHandleStaysNearTheEdge()
    {
        QFETCH(double, splitter);
        QFETCH(bool, lineVisible);
        QFETCH(double, x);
        SplitViewModel model;
        model.setSplitRect(QRectF(0, 0, 1000, 500));
        SplitViewSlider slider(&model);
        model.setSplitterPos(splitter);
        QCOMPARE(slider.line()->isVisible(), lineVisible);
        QCOMPARE(slider.pos().x(), x);
    }

    // The splitter is parked at -1, so a click sweeps it across to 1001, holds there and then
    // takes it back.
    void clickAtTheEdgeSweepsOverAndBack()
    {
        SplitViewModel model;
        model.setSplitRect(QRectF(0, 0, 1000, 500));
        ClickableSlider slider(&model);
        QElapsedTimer clock;
        // Started before the click, so the measured time is never shorter than the animation's
        // own.
        clock.start();
        // A press and release with no move between them counts as a click.
        slider.press();
        slider.release();
        QCOMPARE(slider.animation()->endValue().toDouble(), 1001.0);
        QCOMPARE(slider.animation()->duration(), 1000);
        // The macro keeps the event loop running while it waits, which the animation needs to
        // advance. The 5000 ms are only an upper bound for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(model.splitterPos(), 1001.0, 5000);
        // 100 ms under the nominal 1000, as timers may fire slightly early.
        QVERIFY(clock.elapsed() >= 900);
        // Held over the whole region until the return starts, 2.5 s after the click.
        QTRY_COMPARE_WITH_TIMEOUT(slider.animation()->endValue().toDouble(), -1.0, 5000);
        QVERIFY(clock.elapsed() >= 2400);
        // The end value changes when the return starts, but the splitter arrives only after that
        // animation has run.
        QTRY_COMPARE_WITH_TIMEOUT(model.splitterPos(), -1.0, 5000);
    }

    void clickInsideReturnsToTheStart()
    {
        SplitViewModel model;
        model.setSplitRect(QRectF(0, 0, 1000, 500));
        model.setSplitterPos(300);
        ClickableSlider slider(&model);
        slider.press();
        slider.release();
        // From inside the rectangle a click goes straight to the parked place, with no sweep to
        // the right first. This is read before the event loop runs, so the animation has not moved
        // on yet.
        QCOMPARE(slider.animation()->endValue().toDouble(), -1.0);
        QCOMPARE(slider.animation()->state(), QAbstractAnimation::Running);
    }

    void dragMovesWithoutAnimating()
    {
        QGraphicsScene scene;
        auto *view = new SplitView;
        scene.addItem(view);
        view->setSplitRect(QRectF(0, 0, 1000, 500));
        QSignalSpy moved(view, &SplitView::splitterPositionChanged);
        // Sends through the scene, as real input would arrive, so the view's own handling takes
        // part and not just the slider's handlers.
        auto send = [&](QEvent::Type type, QPointF at) {
            QGraphicsSceneMouseEvent event(type);
            event.setButton(Qt::LeftButton);
            // On release buttons() no longer contains the button that was let go, while button()
            // still names it.
            event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
            event.setScenePos(at);
            scene.sendEvent(view->slider(), &event);
        };
        send(QEvent::GraphicsSceneMousePress, QPointF(-1, 460));
        send(QEvent::GraphicsSceneMouseMove, QPointF(420, 250));
        QVERIFY(view->isDragging());
        send(QEvent::GraphicsSceneMouseRelease, QPointF(420, 250));
        QVERIFY(!view->isDragging());
        // The splitter takes the x of the mouse; the height plays no part.
        QCOMPARE(view->model()->splitterPos(), 420.0);
        QCOMPARE(moved.last().at(0).toDouble(), 420.0);
        QCOMPARE(view->leftClipper()->clipRect(), QRectF(0, 0, 420, 500));
        // After a move the release ends a drag and must not start the animation of a click.
        QCOMPARE(view->slider()->animation()->state(), QAbstractAnimation::Stopped);
    }

    void delayedReturnDiesWithTheSlider()
    {
        SplitViewModel model;
        model.setSplitRect(QRectF(0, 0, 1000, 500));
        // On the heap, so that it can be deleted in the middle of the sweep while the model lives
        // on.
        auto *slider = new ClickableSlider(&model);
        slider->press();
        slider->release();
        delete slider;
        // Read after the deletion, so a later change could only come from a timer or animation
        // that outlived the slider.
        const double left = model.splitterPos();
        // The sweep's return would run at 2.5 s on a deleted slider; nothing moves.
        QTest::qWait(2700);
        QCOMPARE(model.splitterPos(), left);
    }

    // The view shows the image items but does not own them. QGraphicsItem deletes its children, so
    // the view has to release them before it goes.
    void splitViewLeavesTheImageItemsAlive()
    {
        QGraphicsScene scene;
        auto *view = new SplitView;
        scene.addItem(view);
        auto *original = new QGraphicsRectItem(0, 0, 10, 10);
        auto *corrected = new QGraphicsRectItem(0, 0, 10, 10);
        view->setItems(original, corrected);
        QCOMPARE(original->parentItem(), view->leftClipper());
        QCOMPARE(corrected->parentItem(), view->rightClipper());
        // New items replace the old ones, which leave the scene.
        auto *other = new QGraphicsRectItem(0, 0, 10, 10);
        view->setItems(other, corrected);
        // A replaced item has neither scene nor parent, so from here on the caller alone is
        // responsible for it.
        QCOMPARE(original->scene(), nullptr);
        QCOMPARE(original->parentItem(), nullptr);
        delete view;
        QCOMPARE(other->scene(), nullptr);
        QCOMPARE(corrected->parentItem(), nullptr);
        // These deletes work only because the view let the items go; otherwise they would be freed
        // twice.
        delete original;
        delete other;
        delete corrected;
    }
};

// QTEST_MAIN also creates the application object, which pixmaps, scenes and animation timers need.
QTEST_MAIN(TestSplitView)
#include "tst_splitview.moc"
