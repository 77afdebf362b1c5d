// The face list model over a scripted platform: creating a face from two eye
// clicks, accepting or refusing edits against the other faces and the
// platform, the crop filter, and what the photo receives as its faces.

#include "model/document/imagemodel.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekimage.h"
#include "scriptedfaceplatform.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Lets QTest columns and QFETCH carry the click lists, which travel as QVariant.
Q_DECLARE_METATYPE(QList<VEK_POINT>)

namespace
{
// A photo wired to its scripted platform. The platform is declared first so that it is destroyed
// last: the document is given a plain pointer to it and must not outlive it.
struct Photo {
    ScriptedFacePlatform platform;
    SharedVekImage document{new VekImage(QStringLiteral("faces.png"))};

    // The faces are in place before a model is made, since the model reads the platform's list
    // when it is built.
    explicit Photo(const QList<VEK_FACE> &faces = {})
    {
        platform.faces = faces;
        document->setPlatform(&platform);
    }
    // The document is also passed as the owner, so tests never delete the model; it goes when the
    // photo does.
    SFBFacesModel *makeModel() { return new SFBFacesModel(document, document.data()); }
};

// Face 1: the box (0, 0, 100, 100), eyes inside it.
VEK_FACE faceOne()
{
    // With whole-number division the eyes land at (33, 33) and (66, 33).
    return ScriptedFacePlatform::boxFace(1, 0, 0, 100, 100);
}

QRect boxOf(const VEK_FACE &f)
{
    return QRect(f.x, f.y, f.width, f.height);
}

// Unpacks the face list that was the first argument of the signal recorded at this index. The
// index must be below the spy's count.
QList<VEK_FACE> facesOf(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<QList<VEK_FACE>>();
}
} // namespace

class TestSFBFacesModel : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as QVariant, so these types have to be registered
        // before the first spy records them.
        qRegisterMetaType<SFBFace>();
        qRegisterMetaType<QList<VEK_FACE>>();
    }

    void startsWithThePlatformsFaces()
    {
        // The identifiers 1 and 4 leave a gap, which shows that face() looks up by identifier and
        // not by position in the list.
        Photo photo({faceOne(), ScriptedFacePlatform::boxFace(4, 300, 0, 50, 50)});
        SFBFacesModel *model = photo.makeModel();
        const QList<SFBFace> faces = model->faces();
        QCOMPARE(faces.size(), 2);
        QCOMPARE(faces.at(0).id, 1);
        QCOMPARE(faces.at(1).id, 4);
        QVERIFY(faces.at(1).isAccepted);
        QVERIFY(!faces.at(1).isEditing);
        QCOMPARE(boxOf(faces.at(1).committedFace), QRect(300, 0, 50, 50));
        // An unknown identifier yields a null face, the same state as a default-built SFBFace,
        // instead of failing.
        QVERIFY(model->face(9).isNull());
        QVERIFY(!model->face(4).isNull());
        QVERIFY(SFBFace().isNull());
        QCOMPARE(model->creatingFaceId(), -1);
    }

    // The results column holds what addEye returns for each click: 0 when the left eye was placed,
    // 1 when the right eye completed the pair, 2 when the click was refused.
    void addEye_data()
    {
        QTest::addColumn<bool>("creating");
        QTest::addColumn<QList<VEK_POINT>>("clicks");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<VEK_POINT>("left");
        QTest::addColumn<VEK_POINT>("right");
        // Zero coordinates are also how an eye that was never placed reads, so this value stands
        // for no eye in the expected columns.
        const VEK_POINT none{0, 0};
        QTest::newRow("not creating")
            << false << QList<VEK_POINT>{{200, 200}} << QList<int>{2} << none << none;
        // The other face's box is (400, 0, 100, 100).
        QTest::newRow("inside another box")
            << true << QList<VEK_POINT>{{450, 50}} << QList<int>{2} << none << none;
        // 400 + 100 = 500 is one past the last pixel column, 499, yet the click is refused: the
        // far edge belongs to the box in this check.
        QTest::newRow("on another box's right edge")
            << true << QList<VEK_POINT>{{500, 50}} << QList<int>{2} << none << none;
        QTest::newRow("on another box's corner")
            << true << QList<VEK_POINT>{{400, 100}} << QList<int>{2} << none << none;
        QTest::newRow("one click") << true << QList<VEK_POINT>{{200, 200}} << QList<int>{0}
                                   << VEK_POINT{200, 200} << none;
        QTest::newRow("two clicks") << true << QList<VEK_POINT>{{200, 200}, {210, 200}} << QList<int>{0, 1}
                                    << VEK_POINT{200, 200} << VEK_POINT{210, 200};
        QTest::newRow("three clicks") << true << QList<VEK_POINT>{{200, 200}, {210, 200}, {260, 260}}
                                      << QList<int>{0, 1, 2} << VEK_POINT{200, 200} << VEK_POINT{210, 200};
        // Since (0, 0) reads as unplaced, the first click returns 0 but leaves the left eye open.
        // The second click fills the left eye again, hence 0 twice and no right eye.
        QTest::newRow("left eye at (0, 0) is not placed") << true << QList<VEK_POINT>{{0, 0}, {200, 200}}
                                                          << QList<int>{0, 0} << VEK_POINT{200, 200} << none;
    }

    void addEye()
    {
        QFETCH(bool, creating);
        QFETCH(QList<VEK_POINT>, clicks);
        QFETCH(QList<int>, results);
        QFETCH(VEK_POINT, left);
        QFETCH(VEK_POINT, right);
        Photo photo({ScriptedFacePlatform::boxFace(1, 400, 0, 100, 100)});
        SFBFacesModel *model = photo.makeModel();
        if (creating)
            model->startFaceCreation();
        // Created after the creation has started, so it counts changes made by the clicks alone.
        QSignalSpy changes(model, &SFBFacesModel::requestFaceChange);
        QList<int> got;
        for (const VEK_POINT &p : clicks)
            got << model->addEye(p);
        QCOMPARE(got, results);
        // A placed eye is announced once and a refused click not at all: the three-click row
        // returns 0, 1, 2 and gives two signals.
        QCOMPARE(changes.count(), int(results.count(0) + results.count(1)));
        // Clicks outside a creation must not add an entry, so just the platform's own face remains
        // and there is no new face to inspect.
        if (!creating) {
            QCOMPARE(model->faces().size(), 1);
            return;
        }
        const SFBFace face = model->face(model->creatingFaceId());
        QCOMPARE(face.currentFace.leftEye.x, left.x);
        QCOMPARE(face.currentFace.leftEye.y, left.y);
        QCOMPARE(face.currentFace.rightEye.x, right.x);
        QCOMPARE(face.currentFace.rightEye.y, right.y);
        // The platform gives out real identifiers on acceptance; until then the inner face keeps
        // 0, while the entry is found by its own negative identifier.
        QCOMPARE(face.currentFace.id, 0u);
        // Box and roll come with the second eye only.
        QCOMPARE(boxOf(face.currentFace), face.hasBothEyes() ? QRect(194, 194, 22, 22) : QRect(0, 0, 0, 0));
    }

    // Face 2 is dragged beside face 1 (box 0..99): one pixel into it is
    // refused and returns to where it was, touching its edge is accepted.
    void editsAgainstOtherBoxes_data()
    {
        // The box starts 6 left of the left eye. At 105 it starts at 99, the last column of face
        // 1; at 106 it starts at 100, the first free one.
        QTest::addColumn<int>("leftEyeX");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("overlap by one pixel") << 105 << false;
        QTest::newRow("touching the edge") << 106 << true;
        QTest::newRow("well apart") << 200 << true;
    }

    void editsAgainstOtherBoxes()
    {
        QFETCH(int, leftEyeX);
        QFETCH(bool, accepted);
        // These eyes give the box (400, 50, 22, 22), well clear of face 1, so a refused edit has a
        // valid place to return to.
        const VEK_FACE two = ScriptedFacePlatform::face(2, {406, 56}, {416, 56});
        Photo photo({faceOne(), two});
        SFBFacesModel *model = photo.makeModel();
        QSignalSpy changes(model, &SFBFacesModel::requestFaceChange);
        QSignalSpy updated(model, &SFBFacesModel::facesUpdated);
        model->startFaceEdit(2);
        QVERIFY(model->face(2).isEditing);
        // After this first move the eyes are still about 300 apart in the near rows and the box is
        // large enough to cover face 1. The move goes through all the same, because overlap is
        // judged on release.
        model->moveEye(2, true, {leftEyeX, 56});
        model->moveEye(2, false, {leftEyeX + 10, 56});
        QCOMPARE(boxOf(model->face(2).currentFace), QRect(leftEyeX - 6, 50, 22, 22));
        QCOMPARE(updated.count(), 0); // nothing committed while dragging
        // The release decides: the current face either becomes the committed one or is put back to
        // it, so both agree afterwards.
        model->endFaceEdit(2);
        const SFBFace after = model->face(2);
        QVERIFY(!after.isEditing);
        const QRect expected = accepted ? QRect(leftEyeX - 6, 50, 22, 22) : boxOf(two);
        QCOMPARE(boxOf(after.currentFace), expected);
        QCOMPARE(boxOf(after.committedFace), expected);
        // The overlap test comes before the platform call, so an edit refused for overlap never
        // reaches updateFace.
        QCOMPARE(photo.platform.updates.size(), accepted ? 1 : 0);
        // Two eye moves give three signals here, and the single move in
        // aPlatformRefusalUndoesTheEdit gives two: one for each move and one more for the edit as
        // a whole.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes.last().at(0).value<SFBFace>().id, 2);
        // The list is sent once on release even when the edit was refused; receivers then get the
        // old geometry again.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(boxOf(facesOf(updated, 0).at(1)), expected);
    }

    void aPlatformRefusalUndoesTheEdit()
    {
        Photo photo({faceOne(), ScriptedFacePlatform::face(2, {406, 56}, {416, 56})});
        // The scripted platform still records the attempt before it returns this error, which is
        // how the test can see that it was asked.
        photo.platform.updateResult = -1;
        SFBFacesModel *model = photo.makeModel();
        QSignalSpy changes(model, &SFBFacesModel::requestFaceChange);
        QSignalSpy updated(model, &SFBFacesModel::facesUpdated);
        model->startFaceEdit(2);
        // The eyes are now 30 apart, giving a side of 66 and a box from x 388. That is far from
        // face 1, so the refusal can come from the platform alone.
        model->moveEye(2, false, {436, 56});
        model->endFaceEdit(2);
        QCOMPARE(photo.platform.updates.size(), 1);
        QCOMPARE(photo.platform.updates.at(0).rightEye.x, 436);
        // Back to the committed right eye, 406 + 10 = 416.
        QCOMPARE(model->face(2).currentFace.rightEye.x, 416);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(facesOf(updated, 0).at(1).rightEye.x, 416);
    }

    void unknownIdentifiersAreIgnored()
    {
        Photo photo({faceOne()});
        SFBFacesModel *model = photo.makeModel();
        QSignalSpy changes(model, &SFBFacesModel::requestFaceChange);
        QSignalSpy updated(model, &SFBFacesModel::facesUpdated);
        QSignalSpy creation(model, &SFBFacesModel::requestFaceCreationChange);
        QSignalSpy deleted(model, &SFBFacesModel::requestFaceDelete);
        // No entry has identifier 7, so the four calls below must return without a signal or a
        // change.
        model->startFaceEdit(7);
        model->moveEye(7, true, {5, 5});
        model->endFaceEdit(7);
        model->endFaceCreation(7, true);
        QCOMPARE(changes.count() + updated.count() + creation.count(), 0);
        model->removeFace(7); // announced anyway
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toInt(), 7);
    }

    // A right eye whose box would cover face 1 is refused on release: the
    // face being created goes back to its one eye.
    void aRefusedRightEyeLeavesOneEye()
    {
        Photo photo({faceOne()});
        SFBFacesModel *model = photo.makeModel();
        model->startFaceCreation();
        const int id = model->creatingFaceId();
        // Five pixels right of face 1's edge at 100, so the click itself is allowed.
        QCOMPARE(model->addEye({105, 50}), quint16(0));
        // Releasing with one eye is no refusal: there is no box to test yet, and the left eye
        // stays for the next click.
        model->endFaceEdit(id);
        // Eyes 10 apart centred on x 110 give a box from 99, one column into face 1. addEye still
        // accepts the click; endFaceEdit refuses the box.
        QCOMPARE(model->addEye({115, 50}), quint16(1));
        QVERIFY(model->face(id).hasBothEyes());
        model->endFaceEdit(id);
        const SFBFace face = model->face(id);
        QVERIFY(!face.hasBothEyes());
        QCOMPARE(face.currentFace.leftEye.x, 105);
        QVERIFY(photo.platform.updates.isEmpty()); // faces being created never reach it
        // The next click places the right eye again.
        QCOMPARE(model->addEye({140, 50}), quint16(1));
    }

    void creationAccepted()
    {
        Photo photo({faceOne()});
        SFBFacesModel *model = photo.makeModel();
        QSignalSpy creation(model, &SFBFacesModel::requestFaceCreationChange);
        QSignalSpy added(model, &SFBFacesModel::requestFaceAdd);
        QSignalSpy deleted(model, &SFBFacesModel::requestFaceDelete);
        QSignalSpy updated(model, &SFBFacesModel::facesUpdated);
        model->startFaceCreation();
        QVERIFY(model->isCreatingFace());
        QCOMPARE(added.count(), 1);
        const SFBFace creating = added.at(0).at(0).value<SFBFace>();
        // Faces being created get negative identifiers counting down from -11, which keeps them
        // apart from the platform's positive ones.
        QCOMPARE(creating.id, -11);
        QVERIFY(creating.isEditing);
        QVERIFY(!creating.isAccepted);
        model->addEye({300, 300});
        model->addEye({310, 300});
        model->endFaceEdit(-11);
        model->endFaceCreation(-11, true);
        QVERIFY(!model->isCreatingFace());
        // One signal for the start and one for the end; the second carries false.
        QCOMPARE(creation.count(), 2);
        QCOMPARE(creation.at(1).at(0).toBool(), false);
        // Acceptance does not rename the provisional entry. The accepted face is announced as a
        // new one and -11 is deleted, so a view has to handle both signals.
        QCOMPARE(added.count(), 2);
        const SFBFace accepted = added.at(1).at(0).value<SFBFace>();
        // The scripted platform hands out its highest identifier plus one: 1 + 1 = 2.
        QCOMPARE(accepted.id, 2);
        QVERIFY(accepted.isAccepted);
        QVERIFY(!accepted.isEditing);
        QCOMPARE(boxOf(accepted.committedFace), QRect(294, 294, 22, 22));
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toInt(), -11);
        QVERIFY(model->face(-11).isNull());
        // Since the identifier outlives the creation, isCreatingFace() is what tells whether one
        // is running.
        QCOMPARE(model->creatingFaceId(), -11); // kept after the end
        const QList<VEK_FACE> last = facesOf(updated, updated.count() - 1);
        QCOMPARE(last.size(), 2);
        QCOMPARE(last.at(1).id, 2u);
    }

    void creationRefusedByThePlatform()
    {
        Photo photo({faceOne()});
        // Makes addFace fail, so the face passes the model's own checks and is turned down at the
        // last step.
        photo.platform.addResult = -1;
        SFBFacesModel *model = photo.makeModel();
        model->startFaceCreation();
        model->addEye({300, 300});
        model->addEye({310, 300});
        // The spies start after the creation did, so its own requestFaceAdd is not counted and
        // zero means that no accepted face was announced.
        QSignalSpy added(model, &SFBFacesModel::requestFaceAdd);
        QSignalSpy deleted(model, &SFBFacesModel::requestFaceDelete);
        QSignalSpy updated(model, &SFBFacesModel::facesUpdated);
        model->endFaceCreation(-11, true);
        QCOMPARE(added.count(), 0);
        // The provisional entry goes even though the platform refused; otherwise a face without a
        // real identifier would stay in the list.
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(facesOf(updated, 0).size(), 1);
        QCOMPARE(model->faces().size(), 1);
    }

    void creationIdentifiersAreNotReused()
    {
        Photo photo;
        SFBFacesModel *model = photo.makeModel();
        QList<int> ids;
        // Each round is cancelled, yet the next one counts on downwards, so a late call with an
        // old identifier cannot hit the new face.
        for (int i = 0; i < 3; ++i) {
            model->startFaceCreation();
            ids << model->creatingFaceId();
            model->endFaceCreation(model->creatingFaceId(), false);
        }
        QCOMPARE(ids, (QList<int>{-11, -12, -13}));
        QVERIFY(model->faces().isEmpty());
    }

    // A second start while creating cancels the first face rather than leaving
    // two faces that share the eye clicks.
    void aSecondStartEndsTheFirstCreation()
    {
        Photo photo;
        SFBFacesModel *model = photo.makeModel();
        model->startFaceCreation();
        model->addEye({40, 40});
        QSignalSpy deleted(model, &SFBFacesModel::requestFaceDelete);
        QSignalSpy creation(model, &SFBFacesModel::requestFaceCreationChange);
        model->startFaceCreation();
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toInt(), -11);
        // One for the end of the first creation and one for the start of the second, both from the
        // same call.
        QCOMPARE(creation.count(), 2);
        QCOMPARE(model->creatingFaceId(), -12);
        QCOMPARE(model->faces().size(), 1);
        // The replaced face is cancelled, not accepted, so it never reaches addFace.
        QVERIFY(photo.platform.faces.isEmpty());
    }

    void theCropFiltersFaces()
    {
        Photo photo({ScriptedFacePlatform::face(1, {100, 100}, {110, 100}),
                     ScriptedFacePlatform::face(2, {495, 100}, {505, 100}),
                     ScriptedFacePlatform::face(3, {700, 100}, {710, 100})});
        SFBFacesModel *model = photo.makeModel();
        ImageModel geometry;
        // The crop is applied at the full size of 1000 x 1000, the scale of the face coordinates,
        // and not at the 100 x 100 preview.
        geometry.setSize(QSize(100, 100), QSize(1000, 1000));
        model->setImageModel(&geometry);
        QSignalSpy listChanges(model, &SFBFacesModel::requestFacelistChange);
        geometry.setCrop(QRectF(0, 0, 0.5, 1)); // full-resolution x 0..500
        // The model listens to the geometry, so setting the crop is enough to announce a changed
        // list.
        QCOMPARE(listChanges.count(), 1);
        QList<int> ids;
        for (const SFBFace &f : model->faces())
            ids << f.id;
        QCOMPARE(ids, (QList<int>{1, 2})); // face 2 has its left eye inside
        // The committed list goes through the same crop filter as faces().
        QCOMPARE(model->committedFaces().size(), 2);
        // Detaching must drop both the filter and the connection: the next crop sends no list
        // change, and all three faces are back.
        model->setImageModel(nullptr);
        geometry.setCrop(QRectF(0, 0, 0.25, 1));
        QCOMPARE(listChanges.count(), 1);
        QCOMPARE(model->faces().size(), 3);
    }

    void committedFacesCarryOnlyTheGeometry()
    {
        VEK_FACE detected = faceOne();
        // These four fields get non-zero values so that a plain copy of the platform's struct
        // would show up below.
        detected.score = 77;
        detected.mouth = {50, 80};
        detected.landmarkCount = 68;
        detected.engineValue = 9;
        Photo photo({detected});
        SFBFacesModel *model = photo.makeModel();
        const VEK_FACE f = model->committedFaces().at(0);
        QCOMPARE(f.id, 1u);
        QCOMPARE(boxOf(f), QRect(0, 0, 100, 100));
        QCOMPARE(f.leftEye.x, detected.leftEye.x);
        // Fields outside identifier, box and eyes come back as zero, whatever the platform
        // reported.
        QCOMPARE(f.score, 0);
        QCOMPARE(f.mouth.x, 0);
        QCOMPARE(f.landmarkCount, 0u);
        QCOMPARE(f.engineValue, 0u);
    }

    void aFailedReloadKeepsTheEntries()
    {
        Photo photo({faceOne()});
        SFBFacesModel *model = photo.makeModel();
        // The platform's list is emptied as well, so a model that ignored the error would end up
        // with no faces.
        photo.platform.getResult = -3;
        photo.platform.faces.clear();
        QSignalSpy listChanges(model, &SFBFacesModel::requestFacelistChange);
        QSignalSpy updated(model, &SFBFacesModel::facesUpdated);
        model->reloadFaces();
        // Both signals are sent after a failed read too, so they tell receivers to look again and
        // do not prove that anything changed.
        QCOMPARE(listChanges.count(), 1);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(model->faces().size(), 1);
    }

    void resetDetectsAgain()
    {
        Photo photo({faceOne()});
        photo.platform.detectedFaces = {ScriptedFacePlatform::boxFace(5, 400, 400, 60, 60)};
        SFBFacesModel *model = photo.makeModel();
        // Detection has to finish before the list is read again, or the old face 1 would come back
        // in place of face 5.
        model->resetFaces();
        QCOMPARE(photo.platform.redetects, 1);
        QCOMPARE(model->faces().size(), 1);
        QCOMPARE(model->faces().at(0).id, 5);
    }

    void thePhotoReceivesTheCommittedFaces()
    {
        Photo photo({faceOne()});
        SFBFacesModel *model = photo.makeModel();
        // The test makes this connection itself; through it the photo gets the whole committed
        // list each time an edit ends.
        connect(model, &SFBFacesModel::facesUpdated, photo.document.data(), &VekImage::setSFBFaces);
        model->startFaceEdit(1);
        model->moveEye(1, true, {10, 40});
        model->endFaceEdit(1);
        QCOMPARE(photo.document->sfbFaces().size(), 1);
        QCOMPARE(photo.document->sfbFaces().at(0).leftEye.x, 10);
    }

    // The photo owns the model: closing it frees the model (and the model
    // keeps no handle that would keep the photo's pixels alive).
    void closingThePhotoFreesTheModel()
    {
        // QPointer turns null when its object is destroyed and does not keep it alive, so it can
        // report the deletions below.
        QPointer<SFBFacesModel> model;
        QPointer<VekImage> document;
        {
            // Leaving this scope drops the photo's shared handle. Were the model to hold one too,
            // photo and model would keep each other alive and neither pointer would turn null.
            Photo photo({faceOne()});
            model = photo.makeModel();
            document = photo.document.data();
            QCOMPARE(model->image(), photo.document.data());
        }
        QVERIFY(document.isNull());
        QVERIFY(model.isNull());
    }

    void withoutPlatformNothingBreaks()
    {
        Photo photo({faceOne()});
        SFBFacesModel *model = photo.makeModel();
        // Removed after the model has read its faces, so the entries stay while each later
        // platform call has nowhere to go.
        photo.document->setPlatform(nullptr);
        QCOMPARE(model->platform(), static_cast<FacePlatform *>(nullptr));
        model->startFaceCreation();
        model->addEye({300, 300});
        model->addEye({310, 300});
        model->endFaceCreation(-11, true); // no platform: dropped
        QCOMPARE(model->faces().size(), 1);
        model->startFaceEdit(1);
        model->moveEye(1, true, {10, 40});
        model->endFaceEdit(1); // no platform: refused
        // Without a platform to confirm it, the edit ends like a refused one and the committed eye
        // returns.
        QCOMPARE(model->face(1).currentFace.leftEye.x, faceOne().leftEye.x);
    }
};

// A QCoreApplication is enough here, since the tests open no windows and QImage works without a
// GUI application.
QTEST_GUILESS_MAIN(TestSFBFacesModel)
#include "tst_sfbfacesmodel.moc"
