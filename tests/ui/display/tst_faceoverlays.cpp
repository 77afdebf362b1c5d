// The face overlays over a displayed photo: the engine's face boxes coloured by
// its two results and built off the interface thread, and the retouching layer
// that follows the face list model, keeps its eye handles 20 screen pixels
// across, and turns drags and clicks into the model's edits.

#include "../../model/document/scriptedfaceplatform.h"
#include "../testphoto.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekimage.h"
#include "tasks/executor.h"
#include "ui/display/fdfaceslayer.h"
#include "ui/display/imageitem.h"
#include "ui/display/sfbeyeitem.h"
#include "ui/display/sfbfaceitem.h"
#include "ui/display/sfbfaceslayer.h"
#include "ui/display/singleimagearea.h"
#include "ui/display/splitview.h"
#include "ui/display/splitviewmodel.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

namespace
{
FAEFaceRect engineFace(int x, int y, bool eyeFlag, bool faceFlag)
{
    FAEFaceRect f{};
    const int32_t face[4] = {x, y, 100, 100};
    const int32_t eye1[4] = {x + 20, y + 30, 15, 10};
    const int32_t eye2[4] = {x + 65, y + 30, 15, 10};
    std::copy(face, face + 4, f.face);
    std::copy(eye1, eye1 + 4, f.eye1);
    std::copy(eye2, eye2 + 4, f.eye2);
    f.eyeFlag = eyeFlag;
    f.faceFlag = faceFlag;
    return f;
}

// Faces of a photo as the model holds them, and a scene with the layer over a
// stand-in for the photo's item, shown at zoom 1.
struct FacesScene {
    ScriptedFacePlatform platform;
    SharedVekImage document{new VekImage(QStringLiteral("faces.png"))};
    SFBFacesModel *model = nullptr;
    QGraphicsScene scene;
    QGraphicsRectItem *photo = new QGraphicsRectItem(0, 0, 1000, 800);
    SFBFacesLayer *layer = new SFBFacesLayer(photo);
    QGraphicsView view{&scene};

    explicit FacesScene(const QList<VEK_FACE> &faces)
    {
        platform.faces = faces;
        document->setPlatform(&platform);
        model = new SFBFacesModel(document, document.data());
        scene.addItem(photo);
        scene.setSceneRect(0, 0, 1000, 800);
        layer->setBoundingRect(QSizeF(1000, 800));
        layer->setZoom(1.0);
        layer->setFacesModel(model);
        view.resize(1040, 840);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    QPoint at(QPointF scenePos) const { return view.mapFromScene(scenePos); }
    void press(QPointF p) { QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(p)); }
    void move(QPointF p)
    {
        QMouseEvent event(QEvent::MouseMove, at(p), view.viewport()->mapToGlobal(at(p)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void release(QPointF p) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(p)); }
};

// The platform counts a photo as loaded once its uncorrected full image is there.
void loadWithFullImage(TestPhoto &photo)
{
    const QSize full(1000, 800), low(500, 400);
    photo.load(full, low, TestPhoto::plain(low), TestPhoto::plain(low), TestPhoto::plain(full));
}

VEK_FACE faceWithEyes()
{
    return ScriptedFacePlatform::face(1, {200, 200}, {300, 200}); // box (140, 140, 220, 220)
}
} // namespace

class TestFaceOverlays : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        qRegisterMetaType<SFBFace>();
        qRegisterMetaType<VEK_POINT>();
    }

    void engineFacesAreColouredByTheirFlags_data()
    {
        QTest::addColumn<bool>("eyeFlag");
        QTest::addColumn<bool>("faceFlag");
        QTest::addColumn<QColor>("face");
        QTest::addColumn<QColor>("eyes");
        QTest::newRow("both set") << true << true << QColor(Qt::green) << QColor(Qt::red);
        QTest::newRow("both clear") << false << false << QColor(Qt::red) << QColor(Qt::green);
        QTest::newRow("eye only") << true << false << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("face only") << false << true << QColor(Qt::green) << QColor(Qt::green);
    }

    void engineFacesAreColouredByTheirFlags()
    {
        QFETCH(bool, eyeFlag);
        QFETCH(bool, faceFlag);
        QFETCH(QColor, face);
        QFETCH(QColor, eyes);
        FDFacesLayer layer({engineFace(100, 50, eyeFlag, faceFlag)});
        const QList<QGraphicsItem *> children = layer.childItems();
        QCOMPARE(children.size(), 3);
        const QList<QRectF> rects{QRectF(100, 50, 100, 100), QRectF(120, 80, 15, 10),
                                  QRectF(165, 80, 15, 10)};
        const QList<QColor> colours{face, eyes, eyes};
        for (int i = 0; i < 3; ++i) {
            auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(children.at(i));
            QVERIFY(rect);
            QCOMPARE(rect->rect(), rects.at(i));
            QCOMPARE(rect->pen().color(), colours.at(i));
            QVERIFY(rect->pen().isCosmetic());
            QCOMPARE(rect->brush().style(), Qt::NoBrush);
        }
    }

    // The engine's faces are fetched on the pool; the layers arrive later on
    // this thread, one per shown side, and a removal in between builds none.
    void theAreaBuildsEngineFaceLayersWithoutWaiting()
    {
        TestPhoto photo;
        photo.fake->engineFaces = {engineFace(100, 50, true, true), engineFace(400, 50, false, true)};
        photo.fake->engineFacesResult = 0;
        loadWithFullImage(photo);
        SingleImageArea area;
        area.setVekImage(photo.document);
        area.addFDFacesLayers();
        QVERIFY(!area.engineFacesLayer(false)); // nothing built while the caller waits
        QTRY_VERIFY(area.engineFacesLayer(false) && area.engineFacesLayer(true));
        QCOMPARE(area.engineFacesLayer(false)->parentItem(), area.originalItem());
        QCOMPARE(area.engineFacesLayer(true)->parentItem(), area.correctedItem());
        QCOMPARE(area.engineFacesLayer(true)->childItems().size(), 6);

        area.addFDFacesLayers();
        area.removeFDFacesLayers();
        QTest::qWait(100);
        QVERIFY(!area.engineFacesLayer(false) && !area.engineFacesLayer(true));

        area.setDisplayMode(AbstractImageArea::ShowCorrected);
        photo.fake->engineFacesResult = -1; // no analysis: an empty layer
        area.addFDFacesLayers();
        QTRY_VERIFY(area.engineFacesLayer(true));
        QVERIFY(!area.engineFacesLayer(false));
        QVERIFY(area.engineFacesLayer(true)->childItems().isEmpty());
    }

    void anAreaGoneBeforeTheFacesArriveIsLeftAlone()
    {
        TestPhoto photo;
        photo.fake->engineFaces = {engineFace(100, 50, true, true)};
        photo.fake->engineFacesResult = 0;
        loadWithFullImage(photo);
        {
            SingleImageArea area;
            area.setVekImage(photo.document);
            area.addFDFacesLayers();
        }
        // The fetch reads the photo's platform, which goes with the photo at
        // the end of this test: let it finish, then deliver its continuation
        // into the deleted area, which would crash here.
        Executor::waitForAll();
        QTest::qWait(100);
    }

    void theRetouchingLayerFollowsTheModel()
    {
        FacesScene s({faceWithEyes(), ScriptedFacePlatform::boxFace(2, 600, 100, 150, 150)});
        QCOMPARE(s.layer->faceIds().size(), 2);
        SFBFaceItem *one = s.layer->faceItem(1);
        QCOMPARE(one->rect(), QRectF(140, 140, 220, 220));
        QCOMPARE(one->pen().color(), QColor(63, 169, 245));
        QVERIFY(one->pen().isCosmetic());
        QCOMPARE(one->leftEye()->pos(), QPointF(200, 200));
        QCOMPARE(one->rightEye()->pos(), QPointF(300, 200));
        QCOMPARE(s.layer->boundingRect(), QRectF(0, 0, 1000, 800));

        // A change moves the item; a deletion removes it; an add makes one.
        s.model->moveEye(1, true, {210, 200});
        QCOMPARE(one->leftEye()->pos(), QPointF(210, 200));
        s.model->removeFace(2);
        QVERIFY(!s.layer->faceItem(2));
        s.model->removeFace(9); // no item: ignored
        s.model->startFaceCreation();
        QVERIFY(s.layer->faceItem(-11));

        // A list change rebuilds: faces gone from the model lose their items.
        s.platform.detectedFaces = {ScriptedFacePlatform::boxFace(5, 50, 50, 80, 80)};
        s.model->resetFaces();
        QCOMPARE(s.layer->faceIds(), QList<int>{5});
    }

    void eyesNotSetHaveNoHandle()
    {
        VEK_FACE face = ScriptedFacePlatform::boxFace(3, 100, 100, 200, 200);
        face.leftEye = {0, 0};
        face.rightEye = {0, 0};
        FacesScene s({face});
        SFBFaceItem *item = s.layer->faceItem(3);
        QVERIFY(!item->leftEye()->isVisible());
        QVERIFY(!item->rightEye()->isVisible());
        // A press where a hidden handle would be starts no edit.
        QSignalSpy started(item, &SFBFaceItem::requestEditStart);
        s.press(QPointF(100, 100));
        s.release(QPointF(100, 100));
        QCOMPARE(started.count(), 0);
        s.model->moveEye(3, true, {150, 160});
        QVERIFY(item->leftEye()->isVisible());
        QVERIFY(!item->rightEye()->isVisible());
    }

    void handlesKeepTheirScreenSize_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("across");
        QTest::newRow("zoom 1") << 1.0 << 20.0;
        QTest::newRow("zoom 4") << 4.0 << 5.0;
        QTest::newRow("zoom 0.5") << 0.5 << 40.0;
    }

    void handlesKeepTheirScreenSize()
    {
        QFETCH(double, zoom);
        QFETCH(double, across);
        FacesScene s({faceWithEyes()});
        s.layer->setZoom(zoom);
        SFBFaceItem *item = s.layer->faceItem(1);
        const QRectF handle = item->leftEye()->mapRectToParent(item->leftEye()->rect());
        QCOMPARE(handle.width(), across);
        QCOMPARE(handle.center(), QPointF(200, 200));
        QVERIFY(!item->leftEye()->pen().isCosmetic());
        QCOMPARE(item->leftEye()->opacity(), 0.8);
        // Items added later take the layer's zoom too.
        s.model->startFaceCreation();
        QCOMPARE(s.layer->faceItem(-11)->leftEye()->scale(), 1.0 / zoom);
    }

    // A drag on a handle: start, moves rounded to whole pixels, end; the model
    // answers each move and commits on the release.
    void anEyeDragEditsTheFace()
    {
        FacesScene s({faceWithEyes()});
        SFBFaceItem *item = s.layer->faceItem(1);
        QSignalSpy started(item, &SFBFaceItem::requestEditStart);
        QSignalSpy moved(item, &SFBFaceItem::requestEyeMove);
        QSignalSpy ended(item, &SFBFaceItem::requestEditEnd);
        s.view.scale(2, 2); // a screen pixel is half a photo pixel
        s.view.centerOn(250, 200);
        s.press(QPointF(300, 200));
        QCOMPARE(started.count(), 1);
        QVERIFY(s.model->face(1).isEditing);
        s.move(QPointF(310.5, 203.5));
        QCOMPARE(moved.count(), 1);
        const VEK_POINT p = moved.at(0).at(2).value<VEK_POINT>();
        QCOMPARE(moved.at(0).at(1).toBool(), false);
        QCOMPARE(p.x, qRound(s.view.mapToScene(s.at(QPointF(310.5, 203.5))).x()));
        QCOMPARE(p.y, qRound(s.view.mapToScene(s.at(QPointF(310.5, 203.5))).y()));
        QCOMPARE(item->rightEye()->pos(), QPointF(p.x, p.y));
        s.release(QPointF(310.5, 203.5));
        QCOMPARE(ended.count(), 1);
        QVERIFY(!s.model->face(1).isEditing);
        QCOMPARE(s.model->face(1).committedFace.rightEye.x, p.x);
        QCOMPARE(s.platform.updates.size(), 1);
    }

    void aPressOffTheHandlesStartsNoEdit()
    {
        FacesScene s({faceWithEyes()});
        SFBFaceItem *item = s.layer->faceItem(1);
        QSignalSpy started(item, &SFBFaceItem::requestEditStart);
        s.press(QPointF(250, 350)); // inside the box, away from both eyes
        s.release(QPointF(250, 350));
        QCOMPARE(started.count(), 0);
        // While creating, the press reaches the layer, whose addEye refuses
        // points inside another face.
        s.model->startFaceCreation();
        s.press(QPointF(250, 350));
        s.release(QPointF(250, 350));
        QVERIFY(!s.model->face(-11).hasBothEyes());
        QCOMPARE(s.model->face(-11).currentFace.leftEye.x, 0);
    }

    void clicksPlaceTheEyesOfANewFace()
    {
        FacesScene s({faceWithEyes()});
        s.model->startFaceCreation();
        s.press(QPointF(600, 400));
        s.move(QPointF(604, 402)); // dragging right after the click adjusts that eye
        s.release(QPointF(604, 402));
        SFBFace face = s.model->face(-11);
        QCOMPARE(face.currentFace.leftEye.x, 604);
        QCOMPARE(face.committedFace.leftEye.y, 402);
        QVERIFY(!face.isEditing);
        s.press(QPointF(700, 400));
        s.release(QPointF(700, 400));
        face = s.model->face(-11);
        QCOMPARE(face.currentFace.rightEye.x, 700);
        QVERIFY(face.hasBothEyes());
        QVERIFY(s.layer->faceItem(-11)->rightEye()->isVisible());
        // Both eyes placed: a third click is not taken.
        s.press(QPointF(900, 700));
        s.release(QPointF(900, 700));
        QCOMPARE(s.model->face(-11).currentFace.rightEye.x, 700);
    }

    // The area puts a layer over each shown item, hands it zoom, size and
    // model, and the press on the photo keeps the split while an eye is placed.
    void theAreaHostsTheRetouchingLayers()
    {
        TestPhoto photo;
        photo.loadSizes(QSize(1000, 800), QSize(500, 400));
        ScriptedFacePlatform platform;
        platform.faces = {faceWithEyes()};
        SharedVekImage faces(new VekImage(QStringLiteral("faces.png")));
        faces->setPlatform(&platform);
        auto *model = new SFBFacesModel(faces, faces.data());
        SingleImageArea area;
        area.resize(805, 605);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setVekImage(photo.document);
        area.addSFBFacesLayers(); // no model yet: none
        QVERIFY(!area.facesLayer(false));
        area.setFacesModel(model);
        area.addSFBFacesLayers();
        QVERIFY(area.facesLayer(false) && area.facesLayer(true));
        QCOMPARE(area.facesLayer(true)->parentItem(), area.correctedItem());
        QCOMPARE(area.facesLayer(true)->boundingRect(), QRectF(0, 0, 1000, 800));
        QCOMPARE(area.facesLayer(false)->faceIds(), QList<int>{1});
        area.setZoom(2.0f);
        QCOMPARE(area.facesLayer(false)->zoom(), 2.0);
        QCOMPARE(area.facesLayer(false)->faceItem(1)->leftEye()->scale(), 0.5);
        area.setZoomMode(AbstractImageArea::ZoomFit);

        model->startFaceCreation();
        const QPoint onPhoto = area.mapFromScene(area.originalItem()->mapToScene(QPointF(700, 600)));
        QTest::mousePress(area.viewport(), Qt::LeftButton, Qt::NoModifier, onPhoto);
        QCOMPARE(area.splitView()->model()->hasSplit(), true);
        QTest::mouseRelease(area.viewport(), Qt::LeftButton, Qt::NoModifier, onPhoto);
        QVERIFY(model->face(model->creatingFaceId()).currentFace.leftEye.x != 0);

        area.setFacesModel(nullptr);
        QVERIFY(area.facesLayer(false)->faceIds().isEmpty());
        area.removeSFBFacesLayers();
        QVERIFY(!area.facesLayer(false) && !area.facesLayer(true));
    }
};

QTEST_MAIN(TestFaceOverlays)
#include "tst_faceoverlays.moc"
