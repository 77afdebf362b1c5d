// The per-face analysis the core keeps: which sections run and what they
// leave, reuse across calls, the analysis entry's refusals and ranking, the
// analysis read for a shifted and scaled copy of the photo, and a face
// analysed again once its landmarks are edited.

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

struct Engine {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    Engine() { SFB_CreateWithAllocator(alloc.get(), &engine); }
    ~Engine() { SFB_Destroy(engine); }
    BFBCore *core() { return engine->core; }
};

// A portrait with n faces side by side (ids 1..n), in planar 4:2:0.
struct Scene {
    SyntheticPortrait portrait;
    std::vector<BFBFace> faces;
    EnginePlanes *planes = nullptr;
    explicit Scene(int n, SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR, int width = 300)
        : portrait(360 * n, 420)
    {
        for (int i = 0; i < n; ++i) {
            SyntheticFaceOptions o;
            o.cx = 180 + 360 * i;
            o.cy = 210;
            o.faceWidth = width;
            o.id = i + 1;
            o.seed = uint32_t(7 + i);
            portrait.addFace(o);
        }
        planes = new EnginePlanes(portrait.rgb(), portrait.width(), portrait.height(), format);
        for (const SFBFaceRecord &r : portrait.faces()) {
            BFBFace f;
            BFB_FaceFromRecord(&r, portrait.width(), portrait.height(), &f);
            faces.push_back(f);
        }
    }
    ~Scene() { delete planes; }
    const SFBImage *image() const { return planes->image(); }
};

// Face data for the core with room for n entries, as the callers of the
// preparation make it.
void giveEntries(BFBCore *core, int n)
{
    SFBAllocator *a = core->allocator;
    core->faceData = static_cast<BFBFaceData *>(a->ops->allocate(a, uint32_t(n * sizeof(BFBFaceData))));
    std::memset(core->faceData, 0, size_t(n) * sizeof(BFBFaceData));
    core->faceDataCount = n;
}

// The eye and mouth landmarks of a synthetic face in the engine's slots.
std::vector<BFBPoint> slotsOf(const std::vector<BFBPoint> &p68)
{
    std::vector<BFBPoint> L(251, BFBPoint{0, 0});
    const int eyes[12] = {39, 40, 41, 36, 37, 38, 42, 43, 44, 45, 46, 47};
    for (int i = 0; i < 12; ++i) {
        L[size_t(12 + i)] = p68[size_t(eyes[i])];
        L[size_t(32 + i)] = p68[size_t(48 + i)];
    }
    return L;
}

} // namespace

class TestFacePrepare : public QObject
{
    Q_OBJECT

  private slots:
    void noFaces();
    void sectionsOfAFaceWithTwoEyes();
    void anEmptyEyeBoxLeavesTheEyeSections();
    void requestedSectionsOnly();
    void aSecondCallRecomputesNothing();
    void renumberedEntries();
    void catchlightAcceptsMatchingEyesUnmoved();
    void aFacePastTheBorderIsAnalysedOnItsVisiblePart();
    void analyseRefusesDuplicateIds();
    void analyseRanksTheFaces();
    void analyseRestoresNV21Always();
    void analysisFollowsTheFace();
    void editedLandmarksAreAnalysedAgain();
    void replacedFacesAreForgotten();
};

void TestFacePrepare::noFaces()
{
    Engine e;
    Scene s(1);
    giveEntries(e.core(), 1);
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 0, 0), SFB_NOTHING_TO_DO);
    // With everything asked, the slimming geometry's answer alone: no face, 97.
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 0, 1), SFB_NOTHING_TO_DO);
    static const BFBFaceData zero{};
    QCOMPARE(std::memcmp(&e.core()->faceData[0], &zero, sizeof zero), 0);
}

void TestFacePrepare::sectionsOfAFaceWithTwoEyes()
{
    Engine e;
    Scene s(1);
    giveEntries(e.core(), 1);
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 1, 1), SFB_OK);
    const BFBFaceData &d = e.core()->faceData[0];
    QCOMPARE(d.faceId, 1);
    QCOMPARE(d.eyesFound, 1);
    QCOMPARE(d.eyeFaceWidth, s.faces[0].rect.width);
    QCOMPARE(d.catchAnalysed, 1);
    QCOMPARE(d.blushReady, 1);
    QCOMPARE(d.mascaraReady, 0); // no landmarks on this face
    QCOMPARE(d.eyeshadowReady, 1);
    QCOMPARE(d.lipstickReady, 1);
    // Everything but mascara; teeth with the lip contour traced, and slimming's
    // geometry survives the collision check of a face alone.
    QCOMPARE(d.lipTrace.contourValid, 1);
    uint32_t expected = 0x10009 | 0x4 | 0x10 | 0x40 | 0x100 | 0x400 | 0x800 | 0xF022;
    if (d.catchReady)
        expected |= 0x80;
    QCOMPARE(d.preparedFeatures, expected);
    // The kept eye records are relative to the face box.
    const SyntheticEye &t = s.portrait.eye(0, 0);
    QVERIFY(std::abs(d.leftEye.centreX + s.faces[0].rect.x - std::lround(t.cx)) <= 1);
    QVERIFY(std::abs(d.leftEye.centreY + s.faces[0].rect.y - std::lround(t.cy)) <= 1);
    int32_t value = 0;
    QCOMPARE(e.core()->ops->getFaceValue(e.core(), 1, &value), SFB_OK);
    QCOMPARE(uint32_t(value), expected);
}

void TestFacePrepare::anEmptyEyeBoxLeavesTheEyeSections()
{
    Engine e;
    Scene s(1);
    s.faces[0].rightEyeBox = {0, 0, 0, 0};
    giveEntries(e.core(), 1);
    // The skin section still succeeds; lips have no contour yet.
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 1, 1), SFB_OK);
    const BFBFaceData &d = e.core()->faceData[0];
    QCOMPARE(d.preparedFeatures, 0x10009u);
    QCOMPARE(d.eyesFound, 0);
    QCOMPARE(d.catchAnalysed, 0);
    QCOMPARE(d.blushReady, 0);
    QCOMPARE(d.eyeshadowReady, 0);
    QCOMPARE(d.lipstickReady, 0);
    QCOMPARE(d.lipstickFaceWidth, s.faces[0].rect.width);
}

void TestFacePrepare::requestedSectionsOnly()
{
    Engine e;
    Scene s(1);
    giveEntries(e.core(), 1);
    e.core()->blushLevel = 100;
    e.core()->deflashLevel = 30;
    const int before = e.alloc.allocateCalls();
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 1, 0), SFB_OK);
    const BFBFaceData &d = e.core()->faceData[0];
    QCOMPARE(d.preparedFeatures, uint32_t(BFB_FEATURE_BLUSH | BFB_FEATURE_DEFLASH));
    QCOMPARE(d.eyesFound, 0); // the eyes were not asked for: no eye job ran
    QCOMPARE(e.alloc.allocateCalls(), before);
    // Nothing requested: nothing prepared.
    e.core()->blushLevel = e.core()->deflashLevel = 0;
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 1, 0), SFB_NOTHING_TO_DO);
    QCOMPARE(e.core()->faceData[0].preparedFeatures, 0u);
}

void TestFacePrepare::aSecondCallRecomputesNothing()
{
    Engine e;
    Scene s(2);
    giveEntries(e.core(), 2);
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 2, 1), SFB_OK);
    // Marks in the kept records show whether a section runs again.
    e.core()->faceData[0].leftEye.radius = 77;
    e.core()->faceData[1].leftCheekBox.width = 55;
    const int calls = e.alloc.allocateCalls();
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 2, 1), SFB_OK);
    QCOMPARE(e.alloc.allocateCalls(), calls); // no eye job, no worker
    QCOMPARE(e.core()->faceData[0].leftEye.radius, 77);
    QCOMPARE(e.core()->faceData[1].leftCheekBox.width, 55);
    // The catchlight bit is set from the second call whatever the check said.
    QVERIFY(e.core()->faceData[0].preparedFeatures & BFB_FEATURE_CATCHLIGHT);
    QCOMPARE(e.core()->faceData[0].faceId, 1);
    QCOMPARE(e.core()->faceData[1].faceId, 2);
}

void TestFacePrepare::renumberedEntries()
{
    Engine e;
    Scene s(3);
    for (BFBFace &f : s.faces)
        f.id = 40; // whatever the faces carry
    e.core()->facesWithoutIds = 1;
    giveEntries(e.core(), 3);
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 3, 0), SFB_NOTHING_TO_DO);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(e.core()->faceData[i].faceId, i + 1);
}

void TestFacePrepare::catchlightAcceptsMatchingEyesUnmoved()
{
    Engine e;
    Scene s(1);
    giveEntries(e.core(), 1);
    // The set-up binds the patch operations the check uses.
    e.core()->mirrorSimilarity = BFB_MirrorSimilarity;
    e.core()->compareLuma = BFB_CompareLuma;
    e.core()->catchlightLevel = 50;
    QCOMPARE(BFB_PrepareFaces(e.core(), s.image(), s.faces.data(), 1, 0), SFB_OK);
    const BFBFaceData &d = e.core()->faceData[0];
    QCOMPARE(d.eyesFound, 1);
    QCOMPARE(d.catchAnalysed, 1);
    QCOMPARE(d.catchReady, 1); // mirror-image eyes match
    QCOMPARE(d.catchLeftEye.centreX, d.leftEye.centreX);
    QCOMPARE(d.catchLeftEye.centreY, d.leftEye.centreY);
    QCOMPARE(d.catchRightEye.centreX, d.rightEye.centreX);
    QCOMPARE(d.catchRightEye.centreY, d.rightEye.centreY);
    QVERIFY(d.preparedFeatures & BFB_FEATURE_CATCHLIGHT);
    // The catchlight boxes are the iris squares, relative to the face box.
    QCOMPARE(d.catchLeftEye.width, 2 * d.leftEye.radius + 1);
    QCOMPARE(d.catchLeftEye.x, d.leftEye.centreX - d.leftEye.radius);
    // Without the patch operations the check cannot accept: the bit waits a call.
    Engine e2;
    giveEntries(e2.core(), 1);
    e2.core()->catchlightLevel = 50;
    QCOMPARE(BFB_PrepareFaces(e2.core(), s.image(), s.faces.data(), 1, 0), SFB_OK);
    QCOMPARE(e2.core()->faceData[0].catchReady, 0);
    QVERIFY(!(e2.core()->faceData[0].preparedFeatures & BFB_FEATURE_CATCHLIGHT));
    // (Only ready sections now: nothing newly prepared, 97.)
    QCOMPARE(BFB_PrepareFaces(e2.core(), s.image(), s.faces.data(), 1, 0), SFB_NOTHING_TO_DO);
    QVERIFY(e2.core()->faceData[0].preparedFeatures & BFB_FEATURE_CATCHLIGHT);
}

void TestFacePrepare::aFacePastTheBorderIsAnalysedOnItsVisiblePart()
{
    Engine e;
    Scene s(2);
    // The first face's box reaches 40 pixels past the left edge and its right eye
    // box one pixel past the image's right edge... of a narrower view: cut the
    // image to end one pixel inside the second face's right eye box.
    s.faces[0].rect.x -= 200;
    SFBImage narrow = *s.image();
    narrow.width = s.faces[1].rightEyeBox.x + s.faces[1].rightEyeBox.width - 1;
    QCOMPARE(BFB_Analyse(e.core(), &narrow, s.faces.data(), 2, nullptr), SFB_OK);
    const BFBFaceData *second = BFB_FindFaceEntry(e.core(), 2);
    QVERIFY(second);
    QCOMPARE(second->eyesFound, 1);
    QCOMPARE(second->blushReady, 1);
    const BFBFaceData *first = BFB_FindFaceEntry(e.core(), 1);
    QVERIFY(first);
    QCOMPARE(first->preparedFeatures & 0x10009u, 0x10009u);
    // A face wholly outside gets nothing but is no reason to refuse the others.
    Engine e3;
    Scene t(2);
    t.faces[0].rect.x = -1000;
    t.faces[0].leftEyeBox.x = t.faces[0].rightEyeBox.x = -900;
    QCOMPARE(BFB_Analyse(e3.core(), t.image(), t.faces.data(), 2, nullptr), SFB_OK);
    QCOMPARE(BFB_FindFaceEntry(e3.core(), 2)->eyesFound, 1);
    QCOMPARE(BFB_FindFaceEntry(e3.core(), 1)->eyesFound, 0);
}

void TestFacePrepare::analyseRefusesDuplicateIds()
{
    Engine e;
    Scene s(3);
    s.faces[0].id = 3;
    s.faces[1].id = 0;
    s.faces[2].id = 3;
    QCOMPARE(BFB_Analyse(e.core(), s.image(), s.faces.data(), 3, nullptr), SFB_INVALID_ARGUMENT);
    QVERIFY(!e.core()->faceData); // refused before anything was analysed
    QCOMPARE(BFB_Analyse(e.core(), s.image(), s.faces.data(), 0, nullptr), SFB_INVALID_ARGUMENT);
    QCOMPARE(BFB_Analyse(e.core(), nullptr, s.faces.data(), 3, nullptr), SFB_INVALID_ARGUMENT);
    // Ids all 0: accepted, the entries numbered by the preparation.
    s.faces[0].id = s.faces[2].id = 0;
    QCOMPARE(BFB_Analyse(e.core(), s.image(), s.faces.data(), 2, nullptr), SFB_OK);
    QCOMPARE(e.core()->faceDataCount, 2);
    QCOMPARE(e.core()->faceData[0].faceId, 1);
    QCOMPARE(e.core()->faceData[1].faceId, 2);
    QVERIFY(e.core()->usageBits & BFB_USAGE_ANALYSE);
}

void TestFacePrepare::analyseRanksTheFaces()
{
    Engine e;
    Scene s(3);
    // First: no eye boxes, area 10000; second: eyes, 400; third: eyes, 900.
    s.faces[0].leftEyeBox = s.faces[0].rightEyeBox = {0, 0, 0, 0};
    s.faces[0].rect.width = s.faces[0].rect.height = 100;
    s.faces[1].rect.width = s.faces[1].rect.height = 20;
    s.faces[2].rect.width = s.faces[2].rect.height = 30;
    for (int i = 0; i < 3; ++i)
        s.faces[size_t(i)].id = 11 + i;
    int32_t order[3] = {};
    BFB_Analyse(e.core(), s.image(), s.faces.data(), 3, order);
    QCOMPARE(order[0], 13);
    QCOMPARE(order[1], 12);
    QCOMPARE(order[2], 11);
    // Analysed again: no entry added, nothing recomputed.
    const int count = e.core()->faceDataCount;
    e.core()->faceData[2].leftEye.radius = 66;
    BFB_Analyse(e.core(), s.image(), s.faces.data(), 3, order);
    QCOMPARE(e.core()->faceDataCount, count);
    QCOMPARE(BFB_FindFaceEntry(e.core(), e.core()->faceData[2].faceId)->leftEye.radius, 66);
}

void TestFacePrepare::analyseRestoresNV21Always()
{
    Scene s(1, SFB_FORMAT_NV21);
    const std::vector<uint8_t> chroma = s.planes->chromaBytes();
    // Every allocation of the call fails in turn; the chroma order and the
    // caller's format come back whatever the result.
    for (int n = 1;; ++n) {
        Engine e;
        e.alloc.failAt(n);
        const SFBResult r = BFB_Analyse(e.core(), s.image(), s.faces.data(), 1, nullptr);
        const bool failed = e.alloc.allocateCalls() >= n;
        QCOMPARE(s.image()->format, SFB_FORMAT_NV21);
        QVERIFY(s.planes->chromaBytes() == chroma);
        QVERIFY(s.planes->guardsIntact());
        if (!failed) {
            QCOMPARE(r, SFB_OK);
            QCOMPARE(BFB_FindFaceEntry(e.core(), 1)->eyesFound, 1);
            break;
        }
        QVERIFY2(r == SFB_OUT_OF_MEMORY || r == SFB_OK, qPrintable(QString::number(r)));
        QVERIFY(n < 200);
    }
}

void TestFacePrepare::analysisFollowsTheFace()
{
    Engine e;
    Scene s(1, SFB_FORMAT_YCBCR420_PLANAR, 360);
    QCOMPARE(BFB_Analyse(e.core(), s.image(), s.faces.data(), 1, nullptr), SFB_OK);
    const BFBFaceData *d = BFB_FindFaceEntry(e.core(), 1);
    QVERIFY(d && d->eyesFound && d->blushReady);
    BFBEyeRecord full[2], copy[2];
    BFBRect fullCheeks[2], copyCheeks[2];
    const BFBRect box = s.faces[0].rect;
    QVERIFY(BFB_EyesForFace(d, &box, &full[0], &full[1]));
    QVERIFY(BFB_CheeksForFace(d, &box, &fullCheeks[0], &fullCheeks[1]));
    // The same face on a copy of a region from (37, 21), halved.
    auto half = [](int v) { return int(std::lround(v / 2.0)); };
    const BFBRect copyBox{half(box.x - 37), half(box.y - 21), half(box.width), half(box.height)};
    QVERIFY(BFB_EyesForFace(d, &copyBox, &copy[0], &copy[1]));
    QVERIFY(BFB_CheeksForFace(d, &copyBox, &copyCheeks[0], &copyCheeks[1]));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(std::abs(copy[i].centreX - (full[i].centreX - 37) / 2.0) <= 1);
        QVERIFY(std::abs(copy[i].centreY - (full[i].centreY - 21) / 2.0) <= 1);
        QVERIFY(std::abs(copy[i].radius - full[i].radius / 2.0) <= 1);
        QVERIFY(std::abs(copy[i].upperLimit - (full[i].upperLimit - 21) / 2.0) <= 1);
        QVERIFY(std::abs(copy[i].lowerLimit - (full[i].lowerLimit - 21) / 2.0) <= 1);
        QVERIFY(std::abs(copyCheeks[i].x - (fullCheeks[i].x - 37) / 2.0) <= 1);
        QVERIFY(std::abs(copyCheeks[i].y - (fullCheeks[i].y - 21) / 2.0) <= 1);
        QVERIFY(std::abs(copyCheeks[i].width - fullCheeks[i].width / 2.0) <= 1);
    }
    // On the full image the eyes are where they were drawn.
    QVERIFY(std::abs(full[0].centreX - std::lround(s.portrait.eye(0, 0).cx)) <= 1);
}

void TestFacePrepare::editedLandmarksAreAnalysedAgain()
{
    Engine e;
    Scene s(1, SFB_FORMAT_YCBCR420_PLANAR, 360);
    std::vector<BFBPoint> L = slotsOf(s.portrait.points(0));
    s.faces[0].landmarks = L.data();
    s.faces[0].landmarkCount = 250;
    QCOMPARE(BFB_Analyse(e.core(), s.image(), s.faces.data(), 1, nullptr), SFB_OK);
    BFBFaceData *d = BFB_FindFaceEntry(e.core(), 1);
    QVERIFY(d && d->eyesFound);
    d->leftEye.radius = 99; // a mark: gone once the face is analysed again

    // The same face on a shifted, halved copy keeps its analysis.
    std::vector<BFBPoint> Lc(L);
    for (BFBPoint &p : Lc)
        if (p.x || p.y)
            p = {int32_t(std::lround((p.x - 37) / 2.0)), int32_t(std::lround((p.y - 21) / 2.0))};
    BFBFace onCopy = s.faces[0];
    onCopy.rect = {int32_t(std::lround((onCopy.rect.x - 37) / 2.0)),
                   int32_t(std::lround((onCopy.rect.y - 21) / 2.0)), onCopy.rect.width / 2,
                   onCopy.rect.height / 2};
    onCopy.landmarks = Lc.data();
    QCOMPARE(BFB_RefreshFaceData(e.core(), &onCopy, 1), SFB_OK);
    QCOMPARE(BFB_FindFaceEntry(e.core(), 1)->leftEye.radius, 99);

    // An edited eye point (dragged 6 pixels) drops the entry; the face is analysed afresh.
    L[14].y += 6;
    QCOMPARE(BFB_Analyse(e.core(), s.image(), s.faces.data(), 1, nullptr), SFB_OK);
    d = BFB_FindFaceEntry(e.core(), 1);
    QVERIFY(d && d->eyesFound);
    QVERIFY(d->leftEye.radius != 99);
    QCOMPARE(d->landmarkKey[2].y,
             int32_t((int64_t(L[14].y) - s.faces[0].rect.y) * 1024 / s.faces[0].rect.width));
}

void TestFacePrepare::replacedFacesAreForgotten()
{
    Engine e;
    Scene s(1);
    QCOMPARE(BFB_Analyse(e.core(), s.image(), s.faces.data(), 1, nullptr), SFB_OK);
    QVERIFY(BFB_FindFaceEntry(e.core(), 1));
    SFBFaceRecord records[1] = {s.portrait.faces()[0]};
    const SFBFaceRecord replacement = records[0];
    QCOMPARE(e.engine->ops->replaceFace(e.engine, &replacement, records, 1), SFB_OK);
    QVERIFY(!BFB_FindFaceEntry(e.core(), 1));
    // The freed entry is claimed again by the next analysis.
    QCOMPARE(BFB_Analyse(e.core(), s.image(), s.faces.data(), 1, nullptr), SFB_OK);
    QCOMPARE(BFB_FindFaceEntry(e.core(), 1)->eyesFound, 1);
}

QTEST_GUILESS_MAIN(TestFacePrepare)
#include "tst_faceprepare.moc"
