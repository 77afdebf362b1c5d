/*
 * Works a point-picking button and its layers over an image area, and checks the reported point,
 * the picking state, the override cursor and the registration with the operations manager. A click
 * starts picking: layers appear on the area, a cross cursor is set and the button's operation
 * becomes current. A mouse release on a layer, a second click, a cancel through the manager or the
 * loss of the area must undo these together. Points are fractions of the photo with v counted from
 * the bottom, while layer positions are photo pixels from the top.
 */
#include "../testphoto.h"
#include "resources/styleresources.h"
#include "ui/display/imagearea.h"
#include "ui/display/imagepointselectionlayer.h"
#include "ui/display/imagepointselectionmodel.h"
#include "ui/display/imagepointselectionwidget.h"
#include "ui/display/singleimagearea.h"
#include "ui/state/globaloperationsmanager.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// The photo the picking tests lay their layers over: 400 x 200 pixels.
struct PickingFixture {
    // Members are destroyed in reverse order, so the button goes first, while the area and manager
    // it is registered with still exist.
    TestPhoto photo;
    ImageArea area;
    GlobalOperationsManager manager;
    ImagePointSelectionWidget button;

    PickingFixture()
    {
        photo.loadSizes(QSize(400, 200), QSize(400, 200));
        area.setVekImage(photo.document);
        button.setImageArea(&area);
        button.setGlobalOperationsManager(&manager);
    }

    SingleImageArea *single() const { return qobject_cast<SingleImageArea *>(area.areaWidget()); }
    // Null while picking is off, which the tests use as the sign that the layers are gone.
    ImagePointSelectionLayer *layer() const { return single()->pointLayer(true); }

    void send(QEvent::Type type, QPointF at)
    {
        ImagePointSelectionLayer *target = layer();
        // Needs picking to be on. The event goes straight to the layer with item and scene
        // position equal, so no view or window mapping takes part.
        QVERIFY(target);
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        event.setPos(at);
        event.setScenePos(at);
        target->scene()->sendEvent(target, &event);
    }
};

int overrideDepth()
{
    // Qt shows only the top of the override stack, so the cursors are taken off to be counted and
    // then pushed back. Prepending puts the bottom one first: wait below cross is popped as cross,
    // wait, stored as wait, cross and pushed again in that order.
    int depth = 0;
    QList<QCursor> popped;
    while (QApplication::overrideCursor()) {
        popped.prepend(*QApplication::overrideCursor());
        QApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor &cursor : popped)
        QApplication::setOverrideCursor(cursor);
    return depth;
}

// Overrides belong to the application, not to a widget, so one left by a test would change the
// depth seen by the next.
void clearOverrides()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace

class TestImagePointSelectionWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    void cleanup() { clearOverrides(); }

    void freshButtonSaysNothingAndReportsTheCentre()
    {
        ImagePointSelectionWidget button;
        QSignalSpy said(&button, &ImagePointSelectionWidget::selectedPointChanged);
        QCOMPARE(button.point(), QPointF(0.5, 0.5));
        QVERIFY(!button.isPicking());
        QVERIFY(!button.isCheckable());
        QCOMPARE(said.count(), 0);
        // A placed point is a moving one and reaches the owner as such.
        button.setPoint(QPointF(0.2, 1.7));
        QCOMPARE(said.count(), 1);
        // v 1.7 is held to 1.0, so the owner is told the clamped point and not the one passed in.
        QCOMPARE(said.at(0), QVariantList({QPointF(0.2, 1.0), true}));
    }

    void clickWithoutAreaDoesNothing()
    {
        GlobalOperationsManager manager;
        ImagePointSelectionWidget button;
        button.setGlobalOperationsManager(&manager);
        button.click();
        QVERIFY(!button.isPicking());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!manager.current());
    }

    void clickSwitchesLayersCursorAndRegistration()
    {
        PickingFixture f;
        f.button.click();
        QVERIFY(f.button.isPicking());
        QVERIFY(f.layer());
        QCOMPARE(f.layer()->model(), f.button.model());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
        QCOMPARE(f.manager.current(), f.button.operation());

        f.button.click();
        QVERIFY(!f.button.isPicking());
        QVERIFY(!f.layer());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!f.manager.current());
    }

    void crossOverrideOfSomeoneElse_data()
    {
        QTest::addColumn<bool>("crossAlreadySet");
        QTest::addColumn<int>("depthWhilePicking");
        QTest::addColumn<int>("depthAfter");
        QTest::newRow("no override before") << false << 1 << 0;
        // Nothing pushed on top, but switching off pops the one that is there.
        QTest::newRow("cross set before") << true << 1 << 0;
    }

    void crossOverrideOfSomeoneElse()
    {
        QFETCH(bool, crossAlreadySet);
        QFETCH(int, depthWhilePicking);
        QFETCH(int, depthAfter);
        PickingFixture f;
        if (crossAlreadySet)
            QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
        f.button.click();
        QCOMPARE(overrideDepth(), depthWhilePicking);
        f.button.click();
        QCOMPARE(overrideDepth(), depthAfter);
    }

    void otherOverrideIsNotPopped()
    {
        PickingFixture f;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        f.button.click();
        QCOMPARE(overrideDepth(), 2);
        // With the top no longer a cross, ending picking must pop nothing: both entries stay, and
        // cleanup() removes them.
        QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor)); // someone changed the top one
        f.button.click();
        QCOMPARE(overrideDepth(), 2);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }

    void pressAndReleaseAtOneSpotEndPicking()
    {
        PickingFixture f;
        f.button.click();
        QList<QVariantList> said;
        // Sampled inside the handler, because the final signal must come after picking has been
        // undone; looking after the release would not show that order.
        bool layersGoneAtFinal = false;
        connect(&f.button, &ImagePointSelectionWidget::selectedPointChanged, &f.button,
                [&](QPointF p, bool moving) {
                    said.append({p, moving});
                    if (!moving)
                        layersGoneAtFinal = !f.layer() && !f.button.isPicking();
                });
        // (100, 50) on the 400 x 200 photo is u 0.25, v 0.75.
        f.send(QEvent::GraphicsSceneMousePress, QPointF(100, 50));
        f.send(QEvent::GraphicsSceneMouseRelease, QPointF(100, 50));
        QCOMPARE(said.size(), 2);
        QCOMPARE(said.at(0), QVariantList({QPointF(0.25, 0.75), true}));
        QCOMPARE(said.at(1), QVariantList({QPointF(0.25, 0.75), false}));
        QVERIFY(layersGoneAtFinal);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!f.manager.current());
    }

    void dragsPastTheEdgeStopAtZeroOrOne_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("left and above") << QPointF(-50, -10) << QPointF(0, 1);
        // u is 900 / 400 = 2.25, held to 1, and v is 1 - 260 / 200 = -0.3, held to 0. In the row
        // above, v is 1 + 10 / 200 = 1.05, held to 1.
        QTest::newRow("right and below") << QPointF(900, 260) << QPointF(1, 0);
        QTest::newRow("right, inside vertically") << QPointF(401, 100) << QPointF(1, 0.5);
        QTest::newRow("below, inside horizontally") << QPointF(300, 1e6) << QPointF(0.75, 0);
    }

    void dragsPastTheEdgeStopAtZeroOrOne()
    {
        QFETCH(QPointF, at);
        QFETCH(QPointF, expected);
        PickingFixture f;
        f.button.click();
        QSignalSpy said(&f.button, &ImagePointSelectionWidget::selectedPointChanged);
        // The press at the centre starts the drag inside the photo; move and release then carry
        // the same outside position, and both must report the clamped point.
        f.send(QEvent::GraphicsSceneMousePress, QPointF(200, 100));
        f.send(QEvent::GraphicsSceneMouseMove, at);
        QCOMPARE(said.last(), QVariantList({expected, true}));
        QVERIFY(f.button.isPicking());
        f.send(QEvent::GraphicsSceneMouseRelease, at);
        QCOMPARE(said.last(), QVariantList({expected, false}));
        QVERIFY(!f.button.isPicking());
    }

    void placingWhilePickingKeepsPicking()
    {
        PickingFixture f;
        f.button.click();
        f.button.setPoint(QPointF(0.1, 0.9));
        QVERIFY(f.button.isPicking());
        QVERIFY(f.layer());
        // 0.1 x 400 = 40 and (1 - 0.9) x 200 = 20. Unlike a release on the layer, setPoint moves
        // the dot without ending picking.
        QCOMPARE(f.layer()->dotCentre(), QPointF(40, 20));
    }

    void escapeThroughTheManagerEndsPicking()
    {
        PickingFixture f;
        f.button.click();
        f.manager.cancelCurrent();
        QVERIFY(!f.button.isPicking());
        QVERIFY(!f.layer());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!f.manager.current());
    }

    void anotherOperationOnTopLeavesPickingOn()
    {
        PickingFixture f;
        f.button.click();
        GlobalOperation other;
        f.manager.push(&other);
        QVERIFY(f.button.isPicking());
        QVERIFY(f.layer());
        f.manager.remove(&other);
        QCOMPARE(f.manager.current(), f.button.operation());
    }

    void areaDestroyedWhilePickingEndsPicking()
    {
        GlobalOperationsManager manager;
        ImagePointSelectionWidget button;
        TestPhoto photo;
        photo.loadSizes(QSize(400, 200), QSize(400, 200));
        // On the heap so that it can go before the button that refers to it; the button must then
        // forget the area and drop its cursor and registration.
        auto *area = new ImageArea;
        area->setVekImage(photo.document);
        button.setImageArea(area);
        button.setGlobalOperationsManager(&manager);
        button.click();
        QVERIFY(button.isPicking());
        delete area;
        QVERIFY(!button.isPicking());
        QVERIFY(!button.imageArea());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!manager.current());
        button.click(); // no area: nothing, and nothing dangling is called
        QVERIFY(!button.isPicking());
    }

    void anotherAreaTakesTheLayersWhilePicking()
    {
        PickingFixture f;
        ImageArea second;
        second.setVekImage(f.photo.document);
        f.button.click();
        // Picking goes on across the change: the layers leave the old area and appear on the new
        // one, and the later click has to clear the new one.
        f.button.setImageArea(&second);
        QVERIFY(!f.layer());
        auto *secondSingle = qobject_cast<SingleImageArea *>(second.areaWidget());
        QVERIFY(secondSingle->pointLayer(true));
        QVERIFY(f.button.isPicking());
        f.button.click();
        QVERIFY(!secondSingle->pointLayer(true));
        QVERIFY(!f.manager.current());
    }

    void destroyingTheButtonUnregisters()
    {
        GlobalOperationsManager manager;
        TestPhoto photo;
        photo.loadSizes(QSize(400, 200), QSize(400, 200));
        ImageArea area;
        area.setVekImage(photo.document);
        {
            ImagePointSelectionWidget button;
            button.setImageArea(&area);
            button.setGlobalOperationsManager(&manager);
            button.click();
            QVERIFY(manager.current());
        }
        QVERIFY(!manager.current());
        QVERIFY(!QApplication::overrideCursor());
        // The layers keep a guarded model: painting them draws nothing and does not crash.
        auto *single = qobject_cast<SingleImageArea *>(area.areaWidget());
        QVERIFY(single->pointLayer(true));
        QVERIFY(!single->pointLayer(true)->model());
        // Renders the area into a pixmap, which makes the layers paint at once with their null
        // model.
        area.grab();
    }

    void dotSitsOnThePointAtTheZoom()
    {
        PickingFixture f;
        f.button.setPoint(QPointF(0.25, 0.75));
        // Point and zoom are set before the layers exist, so a new layer must pick up both. The
        // centre stays in photo pixels, 0.25 x 400 = 100 and 0.25 x 200 = 50, and is not doubled
        // by the zoom.
        f.area.setZoom(2.0f);
        f.button.click();
        QCOMPARE(f.layer()->dotCentre(), QPointF(100, 50));
        QCOMPARE(f.layer()->dotRadius(), 2.0);
    }
};

QTEST_MAIN(TestImagePointSelectionWidget)
#include "tst_imagepointselectionwidget.moc"
