// The processing entry and the pipeline driver: result folding, face checks,
// face selection, status codes, stop requests and the apply entry's edge cases.

#include <QtTest>

#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbimagesetup.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

// Drives the processing core with synthetic pictures, face boxes and feature settings, and
// compares the result code, the status slots and the pixels left behind. Settings start as a
// configuration; the core tests convert it to a parameter record and hand it to the core before a
// run, while the apply tests pass the configuration itself with each call. A test that needs an
// engine makes its own over a counting allocator, and the destructor gives it back. Two live
// blocks after a run therefore mean that the run kept nothing.
struct Engine {
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    Engine() { SFB_CreateWithAllocator(alloc.get(), &e); }
    ~Engine() { SFB_Destroy(e); }
    BFBCore *core() { return e->core; }
};

// A zeroed configuration has level 0 for each feature, which the core takes as not requested.
SFBConfiguration allOff()
{
    SFBConfiguration c{};
    return c;
}

// The same in the core's own form, for tests where only the checks around the features matter.
BFBParams offParams()
{
    const SFBConfiguration c = allOff();
    return SFB_ParamsFromConfiguration(&c);
}

// Smoothing is the sole feature with a level here, so a changed luma plane can be put down to it.
SFBConfiguration smoothingOn(uint32_t level = 128)
{
    SFBConfiguration c{};
    c.skinSmoothingLevel = level;
    c.skinSmoothingType = 1;
    c.skinSmoothingMode = 1;
    return c;
}

// A record with smoothing and toning requested and the given flags.
BFBParams requested(uint32_t flags)
{
    SFBConfiguration c = smoothingOn();
    c.skinToningLevel = 40;
    c.skinToningMode = 1;
    c.skinToningType = 1;
    BFBParams p = SFB_ParamsFromConfiguration(&c);
    // The record's flags are replaced after the conversion, so the caller's value stands whatever
    // the conversion put there.
    p.header.flags = flags;
    return p;
}

// One face in the middle, 0.45 of the shorter side wide: at 480 x 420 it is 189 pixels wide and
// centred on (240, 210).
SyntheticPortrait portrait(int w = 480, int h = 420)
{
    SyntheticPortrait p(w, h);
    SyntheticFaceOptions f;
    f.cx = w / 2.0;
    f.cy = h / 2.0;
    f.faceWidth = std::min(w, h) * 0.45;
    p.addFace(f);
    return p;
}

// Eye boxes left out stay empty (width 0), and the size field is filled in because the record
// carries its own length.
BFBFace coreFace(int id, BFBRect box, BFBRect left = {}, BFBRect right = {})
{
    BFBFace f{};
    f.size = BFB_FACE_SIZE;
    f.id = id;
    f.rect = box;
    f.leftEyeBox = left;
    f.rightEyeBox = right;
    return f;
}

// Logs the progress calls of a run and can ask for a stop at a chosen one. Its address travels
// through the callback's integer user value, so it must outlive the run.
struct Counter {
    int calls = 0;
    int stopAt = 0; // 1-based call that answers "stop"; 0 never
    std::vector<int> phases;
    static int32_t callback(intptr_t user, int32_t phase, int32_t)
    {
        auto *c = reinterpret_cast<Counter *>(user);
        // The phase is stored before the answer is worked out, so the call that stops the run is
        // in the log too.
        c->phases.push_back(phase);
        // The count goes up before the comparison, which makes stopAt 1-based: with 3, the first
        // two calls answer 0 and the third 1. A stopAt of 0 never matches, as the count is at
        // least 1 by then.
        return ++c->calls == c->stopAt ? 1 : 0;
    }
};

} // namespace

class FaceProcessTest : public QObject
{
    Q_OBJECT

  private slots:
    // The rows fix the ranking of the codes: -3 beats -1, -1 beats 98, and 98 beats 97. A 97 that
    // wins is not passed on but turned into 99, and a -4 does not count at all.
    void overallResultFoldsInOrder_data()
    {
        QTest::addColumn<QVector<int>>("codes");
        QTest::addColumn<int>("expected");
        QTest::newRow("all not requested") << QVector<int>{} << 0;
        QTest::newRow("a -4 alone leaves success") << QVector<int>{-4} << 0;
        QTest::newRow("nothing to do is partly done") << QVector<int>{97, 0} << 99;
        QTest::newRow("stop before partly done") << QVector<int>{97, 98} << 98;
        QTest::newRow("failure before a stop") << QVector<int>{98, -1, 97} << -1;
        QTest::newRow("memory before everything") << QVector<int>{-1, 98, -3} << -3;
    }
    void overallResultFoldsInOrder()
    {
        QFETCH(QVector<int>, codes);
        QFETCH(int, expected);
        CountingAllocator a;
        BFBStatus *s = nullptr;
        QCOMPARE(BFBStatus_Create(a.get(), &s), SFB_OK);
        // Slots beyond the row's codes keep what the create call put there; the empty row shows
        // that this folds to 0.
        for (int i = 0; i < codes.size(); ++i)
            s->codes[i] = codes[i];
        QCOMPARE(BFBStatus_Overall(s), expected);
        BFBStatus_Destroy(s);
    }

    // Without a face both requested features end as nothing to do, and the fold turns that into
    // partly done, as in the {97, 0} row above.
    void noFacesWithoutFaclessRunIsPartlyDone()
    {
        Engine g;
        const BFBParams p = requested(0);
        QCOMPARE(BFB_SetParams(g.core(), &p), SFB_OK);
        const SyntheticPortrait pic = portrait();
        EnginePlanes img(pic.rgb(), pic.width(), pic.height(), SFB_FORMAT_YCBCR420_PLANAR);
        // A copy, since the run works on the image's own planes and the comparison below needs the
        // pixels from before it.
        const std::vector<uint8_t> before = img.lumaPlane();
        BFBStatus *status = nullptr;
        QCOMPARE(BFB_Process(g.core(), nullptr, nullptr, img.image(), nullptr, 0, &status, nullptr, 0),
                 SFB_PARTLY_DONE);
        QVERIFY(status);
        QCOMPARE(status->ops->getCode(status, BFB_FEATURE_SKIN_SMOOTHING), SFB_NOTHING_TO_DO);
        QCOMPARE(status->ops->getCode(status, BFB_FEATURE_SKIN_TONING), SFB_NOTHING_TO_DO);
        // findCode answers with a mask of the features holding a code. 0x9 is smoothing (bit 0)
        // and toning (bit 3), the two that were requested, so the others must still read not
        // requested.
        QCOMPARE(status->ops->findCode(status, SFB_NOT_REQUESTED), BFB_FEATURE_ALL & ~0x9u);
        // The status was handed out through the pointer argument and belongs to the caller, who
        // destroys it through its own table.
        status->ops->destroy(status);
        QVERIFY(img.lumaPlane() == before);
    }

    // Zero counts as an id like any other once one face has a non-zero id: {0, 0} passes, {0, 3,
    // 0} is refused for its two zeros.
    void faceIdsMustBeUniqueUnlessAllZero_data()
    {
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<int>("expected");
        QTest::newRow("all zero") << QVector<int>{0, 0} << 0;
        QTest::newRow("distinct") << QVector<int>{1, 2} << 0;
        QTest::newRow("two zeros among others") << QVector<int>{0, 3, 0} << -4;
        QTest::newRow("a repeated id") << QVector<int>{4, 5, 4} << -4;
    }
    void faceIdsMustBeUniqueUnlessAllZero()
    {
        QFETCH(QVector<int>, ids);
        QFETCH(int, expected);
        Engine g;
        // With each feature off an accepted run simply ends in 0, so the result shows the id check
        // alone.
        const BFBParams p = offParams();
        BFB_SetParams(g.core(), &p);
        const SyntheticPortrait pic = portrait();
        EnginePlanes img(pic.rgb(), pic.width(), pic.height(), SFB_FORMAT_YCBCR420_PLANAR);
        std::vector<BFBFace> faces;
        for (int i = 0; i < ids.size(); ++i)
            faces.push_back(coreFace(ids[i], {100 + 20 * i, 100, 200, 200}));
        QCOMPARE(BFB_Process(g.core(), nullptr, nullptr, img.image(), faces.data(), int32_t(faces.size()),
                             nullptr, nullptr, 0),
                 expected);
        QCOMPARE(g.alloc.liveBlocks(), 2); // the engine and its core
    }

    // The limits are 1024 / 16 = 64 with flag value 2 set and 1024 / 5 = 204.8 without it. Hence
    // 63 and 204 fall out and 64 and 205 stay. With its single face dropped, the run answers 97.
    void facesTooSmallAreDropped_data()
    {
        // 1024 x 768 image: the analysis size is the image, its longer side 1024.
        QTest::addColumn<int>("side");
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<int>("expected");
        QTest::newRow("below 1/16") << 63 << 3u << 97;
        QTest::newRow("1/16 with small faces kept") << 64 << 3u << 0;
        QTest::newRow("below 1/5 without the keep flag") << 204 << 1u << 97;
        QTest::newRow("1/5 without the keep flag") << 205 << 1u << 0;
    }
    void facesTooSmallAreDropped()
    {
        QFETCH(int, side);
        QFETCH(uint32_t, flags);
        QFETCH(int, expected);
        Engine g;
        BFBParams p = offParams();
        p.header.flags = flags;
        BFB_SetParams(g.core(), &p);
        std::vector<uint8_t> rgb(1024 * 768 * 3, 120);
        EnginePlanes img(rgb, 1024, 768, SFB_FORMAT_YCBCR420_PLANAR);
        // From (300, 200) even the largest side, 205, ends inside the photo, so nothing but the
        // size can decide.
        BFBFace f = coreFace(1, {300, 200, side, side});
        QCOMPARE(BFB_Process(g.core(), nullptr, nullptr, img.image(), &f, 1, nullptr, nullptr, 0), expected);
    }

    // One eye box that is too small empties both: the first face's left box is 15 wide, and its
    // right box of 40 x 40 goes with it. The second face, with two good boxes, shows that the
    // clearing is per face.
    void smallEyeBoxesAreClearedButTheFaceKept()
    {
        Engine g;
        BFBCore *c = g.core();
        const BFBParams p = offParams();
        BFB_SetParams(c, &p);
        std::vector<uint8_t> rgb(800 * 600 * 3, 120);
        EnginePlanes img(rgb, 800, 600, SFB_FORMAT_YCBCR420_PLANAR);
        // The pipeline is run directly so that its entries can be looked at afterwards. Selecting
        // the image operations and creating the status are therefore done by hand before it.
        QCOMPARE(BFB_SelectImageOps(c, nullptr, nullptr, img.image(), nullptr, 0), SFB_OK);
        BFBStatus_Create(c->allocator, &c->status);
        BFBFace faces[2] = {coreFace(1, {100, 100, 300, 300}, {150, 150, 15, 40}, {300, 150, 40, 40}),
                            coreFace(2, {420, 100, 300, 300}, {450, 150, 40, 40}, {600, 150, 40, 40})};
        QCOMPARE(BFB_RunPipeline(c, faces, 2), SFB_OK);
        QCOMPARE(c->entryCount, 2);
        QCOMPARE(c->entries[0].face.leftEyeBox.width, 0);
        QCOMPARE(c->entries[0].face.rightEyeBox.width, 0);
        QCOMPARE(c->entries[0].face.rect.width, 300);
        QCOMPARE(c->entries[1].face.leftEyeBox.width, 40);
        QCOMPARE(c->entries[0].valid, 1);
        BFBStatus_Destroy(c->status);
        // The core would otherwise go on pointing at the destroyed status when the engine is torn
        // down.
        c->status = nullptr;
        BFB_FreeWorkImages(c);
        QCOMPARE(g.alloc.liveBlocks(), 2);
    }

    void everyFeatureOffLeavesEverySlotNotRequested()
    {
        Engine g;
        const BFBParams p = offParams();
        BFB_SetParams(g.core(), &p);
        const SyntheticPortrait pic = portrait();
        EnginePlanes img(pic.rgb(), pic.width(), pic.height(), SFB_FORMAT_YCBCR420_PLANAR);
        BFBFace f = coreFace(1, {130, 100, 220, 220});
        BFBStatus *status = nullptr;
        QCOMPARE(BFB_Process(g.core(), nullptr, nullptr, img.image(), &f, 1, &status, nullptr, 0), SFB_OK);
        QCOMPARE(status->ops->findCode(status, SFB_NOT_REQUESTED), BFB_FEATURE_ALL);
        status->ops->destroy(status);
    }

    // A negative count is not reported as a bad argument: -1 means nothing to do and -100 runs out
    // of memory. Neither may leave a block behind.
    void negativeCountMakesNoEntry()
    {
        Engine g;
        const BFBParams p = requested(3);
        BFB_SetParams(g.core(), &p);
        std::vector<uint8_t> rgb(256 * 256 * 3, 120);
        EnginePlanes img(rgb, 256, 256, SFB_FORMAT_YCBCR420_PLANAR);
        QCOMPARE(BFB_Process(g.core(), nullptr, nullptr, img.image(), nullptr, -1, nullptr, nullptr, 0),
                 SFB_NOTHING_TO_DO);
        QCOMPARE(BFB_Process(g.core(), nullptr, nullptr, img.image(), nullptr, -100, nullptr, nullptr, 0),
                 SFB_OUT_OF_MEMORY);
        QCOMPARE(g.alloc.liveBlocks(), 2);
    }

    // A stop asked for at the last progress call comes after the pixels were written: the run
    // reports it as cancelled, yet the picture has changed.
    void stopAtTheEndCallStillRetouches()
    {
        Engine g;
        const SFBConfiguration c = smoothingOn();
        const BFBParams p = SFB_ParamsFromConfiguration(&c);
        BFB_SetParams(g.core(), &p);
        const SyntheticPortrait pic = portrait();
        EnginePlanes img(pic.rgb(), pic.width(), pic.height(), SFB_FORMAT_YCBCR420_PLANAR);
        const std::vector<uint8_t> before = img.lumaPlane();
        std::vector<SFBFaceRecord> records = pic.faces();
        BFBFace f;
        BFB_FaceFromRecord(&records[0], pic.width(), pic.height(), &f);
        // Count the calls of a full run, then stop at the last one: the end call.
        Counter full;
        {
            // The counting run gets its own copy of the picture, so the second run starts from
            // untouched pixels and makes the same number of calls.
            EnginePlanes scratch(pic.rgb(), pic.width(), pic.height(), SFB_FORMAT_YCBCR420_PLANAR);
            QCOMPARE(BFB_Process(g.core(), nullptr, nullptr, scratch.image(), &f, 1, nullptr,
                                 Counter::callback, intptr_t(&full)),
                     SFB_OK);
        }
        QCOMPARE(full.phases.front(), 0);
        QCOMPARE(full.phases.back(), 2);
        Counter stop;
        stop.stopAt = full.calls;
        QCOMPARE(BFB_Process(g.core(), nullptr, nullptr, img.image(), &f, 1, nullptr, Counter::callback,
                             intptr_t(&stop)),
                 SFB_CANCELLED);
        QVERIFY(img.lumaPlane() != before);
    }

    void applyRefusesMoreThanAHundredFaces_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("100") << 100 << true;
        QTest::newRow("101") << 101 << false;
    }
    void applyRefusesMoreThanAHundredFaces()
    {
        QFETCH(int, count);
        QFETCH(bool, accepted);
        Engine g;
        std::vector<uint8_t> rgb(200 * 200 * 3, 120);
        EnginePlanes img(rgb, 200, 200, SFB_FORMAT_YCBCR420_PLANAR);
        std::vector<SFBFaceRecord> faces;
        faces.resize(size_t(count));
        // Distinct ids from 1 keep the id check out of the way. The boxes are 20-pixel cells, ten
        // to a row, so the hundredth at (180, 180) ends exactly at the corner of the 200 x 200
        // photo.
        for (int i = 0; i < count; ++i) {
            faces[size_t(i)] = {};
            faces[size_t(i)].id = i + 1;
            faces[size_t(i)].x = (i % 10) * 20;
            faces[size_t(i)].y = (i / 10) * 20;
            faces[size_t(i)].width = faces[size_t(i)].height = 20;
        }
        const SFBConfiguration c = smoothingOn();
        const SFBResult r = g.e->ops->applyConfigurations(g.e, img.image(), faces.data(), count, &c);
        // The accepted row rules out just the argument refusal, since the outcome for faces this
        // small is not what is tested.
        QVERIFY(accepted ? r != SFB_INVALID_ARGUMENT : r == SFB_INVALID_ARGUMENT);
        QVERIFY(img.guardsIntact());
        QCOMPARE(g.alloc.liveBlocks(), 2);
    }

    void applyRefusesNullArguments()
    {
        Engine g;
        std::vector<uint8_t> rgb(100 * 100 * 3, 120);
        EnginePlanes img(rgb, 100, 100, SFB_FORMAT_YCBCR420_PLANAR);
        const SFBConfiguration c = smoothingOn();
        // These calls use the plain function instead of the engine's table, because a null engine
        // has no table to go through.
        QCOMPARE(SFB_ApplyConfigurations(nullptr, img.image(), nullptr, 0, &c), SFB_INVALID_ARGUMENT);
        QCOMPARE(SFB_ApplyConfigurations(g.e, nullptr, nullptr, 0, &c), SFB_INVALID_ARGUMENT);
        QCOMPARE(SFB_ApplyConfigurations(g.e, img.image(), nullptr, 0, nullptr), SFB_INVALID_ARGUMENT);
        // Null faces together with a count of 2 are refused although everything else is valid.
        QCOMPARE(SFB_ApplyConfigurations(g.e, img.image(), nullptr, 2, &c), SFB_INVALID_ARGUMENT);
        // A refused call must not mark the engine as having applied anything.
        QCOMPARE(g.e->usageBits & SFB_USAGE_APPLY, 0u);
    }

    void applyCopiesEditedPointsOnly()
    {
        Engine g;
        std::vector<uint8_t> rgb(200 * 200 * 3, 120);
        EnginePlanes img(rgb, 200, 200, SFB_FORMAT_YCBCR420_PLANAR);
        std::vector<BFBPoint> editable(250), analysis(251);
        for (int k = 0; k < 250; ++k) {
            // The values tell where a point came from: an x of 1000 or more is the edited one, a
            // small x the analysed one.
            editable[size_t(k)] = {1000 + k, 2000 + k};
            analysis[size_t(k)] = {k, k};
        }
        SFBFaceRecord f{};
        f.id = 1;
        f.x = f.y = 40;
        f.width = f.height = 100;
        f.landmarks = editable.data();
        f.analysis = analysis.data();
        f.landmarkCount = 250;
        // No feature is on, so the copying of edited points does not depend on any retouching
        // being asked for.
        const SFBConfiguration c = allOff();
        QCOMPARE(g.e->ops->applyConfigurations(g.e, img.image(), &f, 1, &c), SFB_OK);
        // The indices sit at the borders of the copied ranges: 12 and 23 are taken but 11 and 24
        // are not, 32 and 43 but not 31 and 44, 62 and 67 but not 61 and 69.
        for (int k : {12, 15, 23, 32, 43, 62, 67})
            QCOMPARE(analysis[size_t(k)].x, 1000 + k);
        for (int k : {0, 11, 24, 31, 44, 61, 69, 100})
            QCOMPARE(analysis[size_t(k)].x, k);
        // Both eyes were edited: the kit's doubt about them is dropped.
        QCOMPARE(analysis[size_t(SFB_EYE_SPREAD_ENTRY)].x, 0);
        QCOMPARE(analysis[size_t(SFB_EYE_SPREAD_ENTRY)].y, 0);
    }

    void applyClampsABoxReachingPastTheImage()
    {
        // A face half outside the photo is still smoothed rather than refusing the run.
        const SyntheticPortrait pic = portrait();
        EnginePlanes img(pic.rgb(), pic.width(), pic.height(), SFB_FORMAT_YCBCR420_PLANAR);
        const std::vector<uint8_t> before = img.lumaPlane();
        std::vector<SFBFaceRecord> faces = pic.faces();
        faces[0].width = pic.width(); // reaches past the right edge
        faces[0].angle = 360;         // one full turn: upright
        Engine g;
        const SFBConfiguration c = smoothingOn();
        // Success here covers both oddities at once, the box past the edge and the angle of a full
        // turn.
        QCOMPARE(g.e->ops->applyConfigurations(g.e, img.image(), faces.data(), 1, &c), SFB_OK);
        QVERIFY(img.lumaPlane() != before);
    }

    void chromaSwappedImageLeavesInItsOwnOrder()
    {
        const SyntheticPortrait pic = portrait();
        // NV21 interleaves the chroma with V before U. Smoothing changes no chroma, so a swap made
        // for the run and not undone would show as different bytes.
        EnginePlanes img(pic.rgb(), pic.width(), pic.height(), SFB_FORMAT_NV21);
        const std::vector<uint8_t> chroma = img.chromaBytes();
        Engine g;
        std::vector<SFBFaceRecord> faces = pic.faces();
        const SFBConfiguration c = smoothingOn();
        QCOMPARE(g.e->ops->applyConfigurations(g.e, img.image(), faces.data(), 1, &c), SFB_OK);
        QVERIFY(img.chromaBytes() == chroma);
        QCOMPARE(img.image()->format, SFB_FORMAT_NV21);
    }
};

// No application object is needed. The test class is declared in a .cpp file, so the moc output
// has to be included after it.
QTEST_APPLESS_MAIN(FaceProcessTest)
#include "tst_faceprocess.moc"
