// Face analysis through the engine's entry point, with a scripted face kit:
// what the landmark module and the classifier are handed, how their codes and
// points reach the face records, and that blocks and modules are released on
// every path.

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "ownedimage.h"
#include "scriptedkit.h"

namespace
{

struct Engine {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    Engine() { SFB_CreateWithAllocator(alloc.get(), &engine); }
    ~Engine() { SFB_Destroy(engine); }
    SFBResult analyse(const SFBImage &image, SFBFaceRecord *faces, int32_t count)
    {
        return engine->ops->analyseFaces(engine, &image, faces, count);
    }
    void release(SFBFaceRecord *faces, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            e()->allocator->ops->free(e()->allocator, faces[i].analysis);
            e()->allocator->ops->free(e()->allocator, faces[i].landmarks);
            faces[i].analysis = faces[i].landmarks = nullptr;
            faces[i].landmarkCount = 0;
        }
    }
    SFBEngine *e() { return engine; }
    // The core keeps one array of per-face analyses once it has analysed faces.
    int keptAnalysis() const { return engine->core->faceData ? 1 : 0; }
};

constexpr int kEngineBlocks = 2;

SFBFaceRecord faceAt(int id, int x, int y, int size)
{
    SFBFaceRecord f{};
    f.id = id;
    f.x = x;
    f.y = y;
    f.width = f.height = size;
    f.leftEyeX = x + size / 4;
    f.rightEyeX = x + 3 * size / 4;
    f.leftEyeY = f.rightEyeY = y + size / 3;
    f.mouthX = x + size / 2;
    f.mouthY = y + 3 * size / 4;
    f.score = 42;
    return f;
}

// The kit's points, point k at (base + k, base + 2k).
ScriptedKit::Answer pointsFrom(int base)
{
    ScriptedKit::Answer a;
    for (int k = 0; k < FK_LANDMARK_POINTS; ++k)
        a.points.push_back({base + k, base + 2 * k});
    return a;
}

// A kit placing one face, unsure of its first eye by 150/1024 of the eye's
// width and of its second by 40, which it tells when `tells`.
void scriptDoubt(ScriptedKit &kit, bool tells)
{
    kit.tellsEyeSpread = tells;
    kit.answers = {pointsFrom(50)};
    kit.answers[0].eyeSpread[0] = 150;
    kit.answers[0].eyeSpread[1] = 40;
}

} // namespace

class TestFaceAnalyse : public QObject
{
    Q_OBJECT

  private slots:
    void pointsAndClassReachTheBlocks();
    void landmarkCodesMapAndReleaseBlocks_data();
    void landmarkCodesMapAndReleaseBlocks();
    void largePhotosScaleToTheWorkingCopyAndBack();
    void theKitsDoubtAboutEachEyeIsKeptAsAShare_data();
    void theKitsDoubtAboutEachEyeIsKeptAsAShare();
    void anEditedEyeLosesTheKitsDoubt();
    void facesWithoutValidEyesGetNoBlocksButReachTheModules();
    void secondCallReusesTheBlocks();
    void classifierFailuresAreReturned_data();
    void classifierFailuresAreReturned();
    void everyFailedAllocationIsCleanAndReported();
    void refusals();
};

void TestFaceAnalyse::pointsAndClassReachTheBlocks()
{
    ScriptedKit kit;
    kit.answers = {pointsFrom(100)};
    kit.classes = {4};
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 640, 480);
    SFBFaceRecord faces[1] = {faceAt(7, 200, 100, 200)};
    QCOMPARE(e.analyse(img.image, faces, 1), SFB_OK);
    const SFBFaceRecord &f = faces[0];
    QVERIFY(f.analysis && f.landmarks);
    QCOMPARE(f.landmarkCount, 250u);
    // Below 1280 pixels the points come back as the module gave them.
    QCOMPARE(f.analysis[0].x, 100);
    QCOMPARE(f.analysis[61].y, 100 + 122);
    // The class pair sits after the last landmark.
    QCOMPARE(f.analysis[250].x, 0);
    QCOMPARE(f.analysis[250].y, 4);
    QCOMPARE(SFB_GetFaceClassValue(e.engine, &f), 4);
    // The editable array holds the eye and mouth groups, nothing else.
    QCOMPARE(f.landmarks[12].x, 112);
    QCOMPARE(f.landmarks[43].y, 100 + 86);
    QCOMPARE(f.landmarks[11].x, 0);
    QCOMPARE(f.landmarks[44].x, 0);
    // The module saw the face as the record gives it, in a grey image.
    QCOMPARE(kit.added.size(), size_t(1));
    QCOMPARE(kit.added[0].id, 7);
    QCOMPARE(kit.added[0].firstEyeX, f.leftEyeX);
    QCOMPARE(kit.added[0].mouthY, f.mouthY);
    QCOMPARE(kit.added[0].score, 42);
    QCOMPARE(kit.seenLandmarkImage.format, uint32_t(SFB_FORMAT_GREY));
    QCOMPARE(kit.seenLandmarkImage.width, 640);
    QCOMPARE(kit.seenClassifierImage.width, 640);
    QCOMPARE(kit.classified.size(), size_t(1));
    QCOMPARE(kit.classified[0].secondEyeX, f.rightEyeX);
    QCOMPARE(kit.liveModules(), 0);
    e.release(faces, 1);
    QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks + e.keptAnalysis());
}

void TestFaceAnalyse::landmarkCodesMapAndReleaseBlocks_data()
{
    QTest::addColumn<bool>("atRun");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("classifyCode");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("blocksKept");
    QTest::newRow("run -101 is a failure") << true << -101 << 0 << -1 << false;
    QTest::newRow("run -102, classifier 0") << true << -102 << 0 << 0 << false;
    // Faces without landmarks are still prepared by the core (skin, eyes): success.
    QTest::newRow("run -102, classifier 97") << true << -102 << 97 << 0 << false;
    QTest::newRow("run 101 is success") << true << 101 << 0 << 0 << true;
    QTest::newRow("run 102 is success") << true << 102 << 0 << 0 << true;
    QTest::newRow("run 5 stands") << true << 5 << 0 << 5 << false;
    QTest::newRow("add -3 stands") << false << -3 << 0 << -3 << false;
    QTest::newRow("add -101") << false << -101 << 0 << -1 << false;
}

void TestFaceAnalyse::landmarkCodesMapAndReleaseBlocks()
{
    QFETCH(bool, atRun);
    QFETCH(int, code);
    QFETCH(int, classifyCode);
    QFETCH(int, result);
    QFETCH(bool, blocksKept);
    ScriptedKit kit;
    (atRun ? kit.runCode : kit.addCode) = code;
    kit.classifyCode = classifyCode;
    kit.answers = {pointsFrom(10), pointsFrom(20)};
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 320, 240);
    SFBFaceRecord faces[2] = {faceAt(1, 10, 10, 100), faceAt(2, 150, 10, 100)};
    QCOMPARE(e.analyse(img.image, faces, 2), result);
    for (const SFBFaceRecord &f : faces) {
        QCOMPARE(f.analysis != nullptr, blocksKept);
        QCOMPARE(f.landmarks != nullptr, blocksKept);
        QCOMPARE(f.landmarkCount, blocksKept ? 250u : 0u);
    }
    QCOMPARE(kit.liveModules(), 0);
    e.release(faces, 2);
    QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks + e.keptAnalysis());
}

void TestFaceAnalyse::largePhotosScaleToTheWorkingCopyAndBack()
{
    ScriptedKit kit;
    kit.answers = {pointsFrom(50)};
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 2560, 1280);
    SFBFaceRecord faces[1] = {faceAt(1, 400, 200, 600)};
    QCOMPARE(e.analyse(img.image, faces, 1), SFB_OK);
    // r = 512 for the 1280 copy, 256 for the 640 copy; points come back times 2.
    QCOMPARE(kit.seenLandmarkImage.width, 1280);
    QCOMPARE(kit.added[0].x, 200);
    QCOMPARE(kit.added[0].width, 300);
    QCOMPARE(kit.added[0].firstEyeX, faces[0].leftEyeX / 2);
    QCOMPARE(kit.seenClassifierImage.width, 640);
    QCOMPARE(kit.classified[0].x, 100);
    QCOMPARE(faces[0].analysis[0].x, 100);
    QCOMPARE(faces[0].analysis[1].y, 2 * 52);
    QCOMPARE(faces[0].landmarks[15].x, 2 * 65);
    e.release(faces, 1);
}

// How unsure the kit is of each eye is a share of the eye's width: it reaches
// its entry of the analysis block as the kit tells it, not rescaled with the
// points from the kit's working copy, and stays out of the editable array; a
// kit that does not tell leaves it 0 (not known), also where a block kept
// from an earlier analysis held a value.
void TestFaceAnalyse::theKitsDoubtAboutEachEyeIsKeptAsAShare_data()
{
    QTest::addColumn<bool>("tells");
    QTest::newRow("a kit that tells") << true;
    QTest::newRow("a kit that does not") << false;
}

void TestFaceAnalyse::theKitsDoubtAboutEachEyeIsKeptAsAShare()
{
    QFETCH(bool, tells);
    ScriptedKit kit;
    scriptDoubt(kit, tells);
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 2560, 1280);
    SFBFaceRecord faces[1] = {faceAt(1, 400, 200, 600)};
    QCOMPARE(e.analyse(img.image, faces, 1), SFB_OK);
    QCOMPARE(faces[0].analysis[0].x, 100); // the points come back times 2
    const BFBPoint told = tells ? BFBPoint{150, 40} : BFBPoint{0, 0};
    QCOMPARE(faces[0].analysis[SFB_EYE_SPREAD_ENTRY].x, told.x);
    QCOMPARE(faces[0].analysis[SFB_EYE_SPREAD_ENTRY].y, told.y);
    QCOMPARE(faces[0].landmarks[SFB_EYE_SPREAD_ENTRY].x, 0);
    faces[0].analysis[SFB_EYE_SPREAD_ENTRY] = {7, 7};
    QCOMPARE(e.analyse(img.image, faces, 1), SFB_OK);
    QCOMPARE(faces[0].analysis[SFB_EYE_SPREAD_ENTRY].x, told.x);
    QCOMPARE(faces[0].analysis[SFB_EYE_SPREAD_ENTRY].y, told.y);
    e.release(faces, 1);
}

// An eye whose outline the application moved is where it was put: the kit's
// doubt is dropped for that eye when an apply takes the edited points, and
// kept for the eye left as the kit placed it.
void TestFaceAnalyse::anEditedEyeLosesTheKitsDoubt()
{
    ScriptedKit kit;
    scriptDoubt(kit, true);
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 2560, 1280);
    SFBFaceRecord faces[1] = {faceAt(1, 400, 200, 600)};
    QCOMPARE(e.analyse(img.image, faces, 1), SFB_OK);
    SFB_CopyEditedPoints(&faces[0]); // nothing edited: both doubts stay
    QCOMPARE(faces[0].analysis[SFB_EYE_SPREAD_ENTRY].x, 150);
    QCOMPARE(faces[0].analysis[SFB_EYE_SPREAD_ENTRY].y, 40);
    faces[0].landmarks[14].y -= 3; // the first eye's upper lid moved
    SFB_CopyEditedPoints(&faces[0]);
    QCOMPARE(faces[0].analysis[SFB_EYE_SPREAD_ENTRY].x, 0);
    QCOMPARE(faces[0].analysis[SFB_EYE_SPREAD_ENTRY].y, 40);
    QCOMPARE(faces[0].analysis[14].y, faces[0].landmarks[14].y);
    e.release(faces, 1);
}

void TestFaceAnalyse::facesWithoutValidEyesGetNoBlocksButReachTheModules()
{
    ScriptedKit kit;
    kit.answers = {pointsFrom(10), pointsFrom(20), pointsFrom(30)};
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 320, 240);
    SFBFaceRecord faces[3] = {faceAt(1, 10, 10, 100), faceAt(2, 100, 10, 100), faceAt(3, 200, 10, 100)};
    faces[0].rightEyeX = faces[0].leftEyeX; // coincident eyes
    faces[2].rightEyeX = 400;               // an eye outside the image
    QCOMPARE(e.analyse(img.image, faces, 3), SFB_OK);
    QVERIFY(!faces[0].analysis && !faces[2].analysis);
    QVERIFY(faces[1].analysis);
    QCOMPARE(faces[1].analysis[0].x, 20); // face index 1 fetched its own points
    QCOMPARE(kit.added.size(), size_t(3));
    QCOMPARE(kit.classified.size(), size_t(3));
    e.release(faces, 3);
}

void TestFaceAnalyse::secondCallReusesTheBlocks()
{
    ScriptedKit kit;
    kit.answers = {pointsFrom(10)};
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 320, 240);
    SFBFaceRecord faces[1] = {faceAt(1, 10, 10, 100)};
    QCOMPARE(e.analyse(img.image, faces, 1), SFB_OK);
    BFBPoint *analysis = faces[0].analysis, *landmarks = faces[0].landmarks;
    faces[0].analysis[100] = {9, 9}; // a point the module does not deliver keeps its value
    kit.answers = {pointsFrom(30)};
    QCOMPARE(e.analyse(img.image, faces, 1), SFB_OK);
    QCOMPARE(faces[0].analysis, analysis);
    QCOMPARE(faces[0].landmarks, landmarks);
    QCOMPARE(faces[0].analysis[0].x, 30);
    QCOMPARE(faces[0].analysis[100].x, 9);
    e.release(faces, 1);
}

void TestFaceAnalyse::classifierFailuresAreReturned_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("code");
    QTest::newRow("create") << 0 << -3;
    QTest::newRow("configure") << 1 << -1;
    QTest::newRow("classify") << 2 << -6;
}

void TestFaceAnalyse::classifierFailuresAreReturned()
{
    QFETCH(int, stage);
    QFETCH(int, code);
    ScriptedKit kit;
    kit.answers = {pointsFrom(10)};
    (stage == 0 ? kit.classifierCreateCode : stage == 1 ? kit.configureCode : kit.classifyCode) = code;
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 320, 240);
    SFBFaceRecord faces[1] = {faceAt(1, 10, 10, 100)};
    QCOMPARE(e.analyse(img.image, faces, 1), code);
    QCOMPARE(kit.liveModules(), 0);
    e.release(faces, 1);
    QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks + e.keptAnalysis());
}

void TestFaceAnalyse::everyFailedAllocationIsCleanAndReported()
{
    ScriptedKit kit;
    kit.answers = {pointsFrom(10), pointsFrom(20)};
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 2000, 1000);
    // What an analysis without failures leaves in the records.
    std::vector<SFBFaceRecord> reference;
    std::vector<std::vector<BFBPoint>> referencePoints;
    {
        Engine clean;
        SFBFaceRecord faces[2] = {faceAt(1, 10, 10, 300), faceAt(2, 500, 10, 300)};
        QCOMPARE(clean.analyse(img.image, faces, 2), SFB_OK);
        for (const SFBFaceRecord &f : faces) {
            reference.push_back(f);
            referencePoints.emplace_back(f.landmarks, f.landmarks + SFB_LANDMARK_COUNT);
        }
        clean.release(faces, 2);
    }
    for (int n = 1;; ++n) {
        Engine e;
        SFBFaceRecord faces[2] = {faceAt(1, 10, 10, 300), faceAt(2, 500, 10, 300)};
        e.alloc.failAt(n);
        const SFBResult r = e.analyse(img.image, faces, 2);
        const bool failed = e.alloc.allocateCalls() >= n;
        if (!failed) {
            QCOMPARE(r, SFB_OK);
        } else if (r != SFB_OUT_OF_MEMORY) {
            // A failure the engine recovers from on its own must leave exactly
            // what a run without it leaves.
            QCOMPARE(r, SFB_OK);
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(faces[i].featureMask, reference[size_t(i)].featureMask);
                QVERIFY(std::memcmp(referencePoints[size_t(i)].data(), faces[i].landmarks,
                                    sizeof(BFBPoint) * SFB_LANDMARK_COUNT) == 0);
            }
        }
        QCOMPARE(kit.liveModules(), 0);
        e.release(faces, 2);
        QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks + e.keptAnalysis());
        e.alloc.failAt(0);
        if (!failed)
            break;
        QVERIFY(n < 400);
    }
}

void TestFaceAnalyse::refusals()
{
    ScriptedKit kit;
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 64, 63);
    SFBFaceRecord faces[1] = {faceAt(1, 10, 10, 40)};
    const SFBFaceRecord before = faces[0];
    QCOMPARE(e.analyse(img.image, faces, 1), SFB_INVALID_ARGUMENT);
    QCOMPARE(std::memcmp(&before, &faces[0], sizeof before), 0);
    OwnedImage ok(SFB_FORMAT_YCBCR420_PLANAR, 64, 64);
    QCOMPARE(e.analyse(ok.image, faces, 0), SFB_INVALID_ARGUMENT);
    QCOMPARE(e.analyse(ok.image, nullptr, 1), SFB_INVALID_ARGUMENT);
    // A descriptor without a usable plane: blocks made for it are released again.
    SFBImage bare = ok.image;
    for (SFBPlane &p : bare.planes)
        p = {0, nullptr};
    QCOMPARE(e.analyse(bare, faces, 1), SFB_INVALID_ARGUMENT);
    QVERIFY(!faces[0].analysis);
    QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks + e.keptAnalysis());
    QCOMPARE(kit.landmarksCreated, 0);
}

QTEST_GUILESS_MAIN(TestFaceAnalyse)
#include "tst_faceanalyse.moc"
