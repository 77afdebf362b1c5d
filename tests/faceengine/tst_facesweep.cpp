// The robustness sweep of skin smoothing through the apply entry: faces at every
// border, the smallest kept face and a smaller one, a hundred faces, odd sizes,
// the seven processed formats, a stop at every progress call and a failure at
// every allocation. Nothing leaks, no byte outside a plane changes, chroma and
// NV21 order come back as they were.

#include <QtTest>

#include <algorithm>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceplanes.h"
#include "sweeprows.h"
#include "syntheticface.h"

namespace
{

// Only smoothing gets a level, so chroma has no reason to change and the helpers can compare it
// byte for byte.
SFBConfiguration smoothing(uint32_t mode = 1, uint32_t type = 1)
{
    SFBConfiguration c{};
    c.skinSmoothingLevel = 160;
    c.skinSmoothingType = type;
    c.skinSmoothingMode = mode;
    return c;
}

// Applies on a fresh engine over a counting allocator and checks the invariants.
SFBResult applyChecked(SyntheticPortrait &p, SFBPixelFormat format, const SFBConfiguration &c,
                       std::vector<SFBFaceRecord> faces)
{
    // The allocator stands outside the engine and outlives it, so its live blocks can still be
    // counted after destroy.
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    SFB_CreateWithAllocator(alloc.get(), &e);
    EnginePlanes img(p.rgb(), p.width(), p.height(), format);
    // Taken before the call because the engine works in place. Luma is not kept, as smoothing is
    // meant to change it.
    const std::vector<uint8_t> chroma = img.chromaBytes();
    const SFBResult r = e->ops->applyConfigurations(e, img.image(), faces.data(), int32_t(faces.size()), &c);
    e->ops->destroy(e);
    // Live blocks mean something only after destroy, since a living engine may hold memory. The
    // value -1000 stands for a broken invariant and replaces the engine's own result, so callers
    // that accept only listed results fail on it.
    if (alloc.liveBlocks() != 0 || !img.guardsIntact() || img.chromaBytes() != chroma ||
        img.image()->format != format)
        return -1000;
    return r;
}

// Every feature that needs the per-face analysis (eyes, catchlight, cheeks,
// the lip trace).
SFBConfiguration analysed()
{
    SFBConfiguration c = smoothing();
    c.eyesEnlargementLevel = 120;
    c.catchlightLevel = 120;
    c.catchlightMode = 1;
    c.blushLevel = 120;
    c.eyeshadowLevel = 100;
    c.teethWhiteningLevel = 120;
    c.lipSharpeningLevel = 120;
    return c;
}

// The core's analysis (what face analysis runs once the landmarks are in) on a
// fresh engine, then the apply that reuses it; the photo must not change by the
// analysis and nothing may leak or stray.
SFBResult analyseChecked(SyntheticPortrait &p, SFBPixelFormat format, std::vector<SFBFaceRecord> faces,
                         int failAt = 0, int *calls = nullptr)
{
    // The faces are needed in two forms: the core's analysis takes BFBFace, the apply call takes
    // the records they were made from. Both calls use one engine, so the second can find what the
    // first left there.
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    SFB_CreateWithAllocator(alloc.get(), &e);
    EnginePlanes img(p.rgb(), p.width(), p.height(), format);
    const std::vector<uint8_t> chroma = img.chromaBytes();
    const std::vector<uint8_t> luma = img.lumaPlane();
    std::vector<BFBFace> coreFaces(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        BFB_FaceFromRecord(&faces[i], p.width(), p.height(), &coreFaces[i]);
    // Armed after the engine exists, so creating it cannot be what fails. Zero asks for no
    // failure.
    alloc.failAt(failAt);
    SFBResult r =
        e->core->ops->analyse(e->core, img.image(), coreFaces.data(), int32_t(coreFaces.size()), nullptr);
    // Compared before the apply call, which may change the planes; later the test could not tell
    // whose change it was.
    const bool untouched = img.chromaBytes() == chroma && img.lumaPlane() == luma;
    const SFBConfiguration c = analysed();
    // Runs even when the analysis failed, to show that the engine can still be used and destroyed
    // without a leak.
    const SFBResult applied =
        e->ops->applyConfigurations(e, img.image(), faces.data(), int32_t(faces.size()), &c);
    // The count takes in the apply call as well, so a failure number beyond the analysis still
    // lands in the apply.
    if (calls)
        *calls = alloc.allocateCalls();
    e->ops->destroy(e);
    if (alloc.liveBlocks() != 0 || !img.guardsIntact() || !untouched || img.image()->format != format)
        return -1000;
    // The result of the apply counts only in a run without a planned failure. The separate value
    // -1001 tells it from a broken invariant.
    if (failAt == 0 && applied != SFB_OK && applied != SFB_PARTLY_DONE)
        return -1001;
    return r;
}

// Both whole-image passes on a fresh engine over a counting allocator: pass A
// (tone and colour) then, on a fresh copy, pass B. Faces are clipped to the
// photo as a caller clips them. -1000 when anything leaked or strayed, or an
// image that was not to change did.
SFBResult passesChecked(SyntheticPortrait &p, SFBPixelFormat format, int failAt = 0, int *callsA = nullptr,
                        int *callsB = nullptr, SFBResult *resultB = nullptr)
{
    // Clips a copy of the records. The new width and height need the old corner, so x and y are
    // overwritten last: a face at x = -20 with width 150 gets x0 = 0, width min(401, 130) - 0 =
    // 130 in a photo 401 wide, and then x = 0.
    std::vector<SFBFaceRecord> faces = p.faces();
    for (SFBFaceRecord &f : faces) {
        const int x0 = std::max(0, f.x), y0 = std::max(0, f.y);
        f.width = std::min(p.width(), f.x + f.width) - x0;
        f.height = std::min(p.height(), f.y + f.height) - y0;
        f.x = x0;
        f.y = y0;
    }
    SFBResult results[2] = {SFB_ERROR, SFB_ERROR};
    // Each pass gets its own allocator, engine and planes, so a failure planned for pass A cannot
    // disturb pass B and the allocation counts stay apart.
    for (int pass = 0; pass < 2; ++pass) {
        CountingAllocator alloc;
        SFBEngine *e = nullptr;
        SFB_CreateWithAllocator(alloc.get(), &e);
        EnginePlanes img(p.rgb(), p.width(), p.height(), format);
        const std::vector<uint8_t> chroma = img.chromaBytes(), luma = img.lumaPlane();
        alloc.failAt(failAt);
        // Built anew for each pass, so both start from the same two values whatever a call does
        // with the array.
        int32_t values[2] = {200, 255};
        results[pass] =
            pass == 0 ? e->ops->processImageA(e, img.image(), faces.data(), int32_t(faces.size()), values)
                      : e->ops->processImageB(e, img.image(), faces.data(), int32_t(faces.size()), values);
        int *calls = pass == 0 ? callsA : callsB;
        if (calls)
            *calls = alloc.allocateCalls();
        e->ops->destroy(e);
        const bool unchanged = img.chromaBytes() == chroma && img.lumaPlane() == luma;
        // Only a successful pass A may alter the photo. Pass B must leave luma and chroma as they
        // were, and so must a pass A that fails or finds nothing to do.
        const bool mayChange = pass == 0 && results[pass] == SFB_OK;
        // Returns at once, so after a broken pass A the second pass does not run and resultB is
        // not written. Callers have to look at the returned value first.
        if (alloc.liveBlocks() != 0 || !img.guardsIntact() || img.image()->format != format ||
            (!mayChange && !unchanged))
            return -1000;
    }
    if (resultB)
        *resultB = results[1];
    return results[0];
}
} // namespace

// The tests share three helpers that build a fresh engine for each run and turn a broken invariant
// into -1000. The border tests accept a set of results, while the failure tests raise the number
// of the failing allocation until a run ends before reaching it. The cancel test calls the core
// directly, as it needs the progress callback.
class FaceSweepTest : public QObject
{
    Q_OBJECT

  private slots:
    void facesAtTheBorders_data()
    {
        sweeprows::addPlaceColumns();
        sweeprows::addPlaceRows(sweeprows::kEdgesOf401x301);
    }
    void facesAtTheBorders()
    {
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(uint32_t, format);
        SyntheticPortrait p(401, 301); // odd sizes
        p.addFace(sweeprows::faceAt(cx, cy, 150));
        // A face cut by the border may be smoothed, handled in part or dropped, so three results
        // pass. What this test pins down is that none of them leaks or writes outside the planes.
        const SFBResult r = applyChecked(p, format, smoothing(), p.faces());
        QVERIFY2(r == SFB_OK || r == SFB_PARTLY_DONE || r == SFB_NOTHING_TO_DO,
                 qPrintable(QString::number(r)));
    }

    void smallestKeptFaceAndASmallerOne_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("kept");
        // 640 x 480: the smallest kept face has a side of 640 / 16 = 40.
        QTest::newRow("smallest kept") << 40 << true;
        QTest::newRow("one smaller") << 39 << false;
    }
    void smallestKeptFaceAndASmallerOne()
    {
        QFETCH(int, side);
        QFETCH(bool, kept);
        SyntheticPortrait p(640, 480);
        SyntheticFaceOptions o;
        // The face is drawn a little wider than the wanted side: 40 / 0.95 + 1 is about 43.1, and
        // for 39 it is about 42.1.
        o.faceWidth = side / 0.95 + 1;
        p.addFace(o);
        std::vector<SFBFaceRecord> faces = p.faces();
        // The record gets the exact side, so the limit is tested at 40 against 39 and does not
        // depend on how the portrait derives its box.
        faces[0].width = faces[0].height = side;
        const SFBResult r = applyChecked(p, SFB_FORMAT_YCBCR420_PLANAR, smoothing(), faces);
        // Needed before the comparison below: -1000 differs from SFB_NOTHING_TO_DO and would pass
        // for a kept face.
        QVERIFY(r != -1000);
        // A dropped face leaves no entry: the run has nothing to do.
        QCOMPARE(r == SFB_NOTHING_TO_DO, !kept);
    }

    void aHundredFaces()
    {
        SyntheticPortrait p(1000, 1000);
        // A grid of ten by ten. Face 37 has its centre at 50 + 7 x 100 = 750 and 50 + 3 x 100 =
        // 350. With a width of 80 and a spacing of 100, neighbours in a row stay 20 pixels apart.
        for (int i = 0; i < 100; ++i) {
            SyntheticFaceOptions o;
            o.cx = 50 + (i % 10) * 100;
            o.cy = 50 + (i / 10) * 100;
            o.faceWidth = 80;
            o.id = i + 1;
            o.seed = uint32_t(i + 3);
            p.addFace(o);
        }
        // SFB_NOTHING_TO_DO is not accepted here: in either mode some of the hundred faces must be
        // worked on.
        for (uint32_t mode : {1u, 2u}) {
            const SFBResult r = applyChecked(p, SFB_FORMAT_YCBCR420_PLANAR, smoothing(mode), p.faces());
            QVERIFY2(r == SFB_OK || r == SFB_PARTLY_DONE, qPrintable(QString::number(r)));
        }
    }

    void stopAtEveryProgressCall()
    {
        SyntheticPortrait p(320, 240);
        SyntheticFaceOptions o;
        o.cx = 160;
        o.cy = 120;
        o.faceWidth = 110;
        p.addFace(o);
        // The callback is a plain function pointer and cannot capture, so the state travels as an
        // integer that is cast back to Stop. The object must live until the process call returns.
        struct Stop {
            int calls = 0, at = 0;
            static int32_t cb(intptr_t u, int32_t, int32_t)
            {
                auto *s = reinterpret_cast<Stop *>(u);
                // The count goes up before the comparison, so the first call is number 1 and the
                // stop comes at exactly one call. With at = 0 nothing matches and the run goes to
                // its end.
                return ++s->calls == s->at ? 1 : 0;
            }
        };
        const SFBConfiguration c = smoothing();
        const BFBParams params = SFB_ParamsFromConfiguration(&c);
        auto runStoppingAt = [&](int at, SFBPixelFormat format, int *calls) {
            CountingAllocator alloc;
            SFBEngine *e = nullptr;
            SFB_CreateWithAllocator(alloc.get(), &e);
            // The parameters go straight to the core because this test skips the apply entry,
            // which would otherwise translate the configuration.
            BFB_SetParams(e->core, &params);
            EnginePlanes img(p.rgb(), p.width(), p.height(), format);
            const std::vector<uint8_t> chroma = img.chromaBytes();
            std::vector<SFBFaceRecord> faces = p.faces();
            BFBFace f;
            BFB_FaceFromRecord(&faces[0], p.width(), p.height(), &f);
            Stop s;
            s.at = at;
            const SFBResult r =
                BFB_Process(e->core, nullptr, nullptr, img.image(), &f, 1, nullptr, Stop::cb, intptr_t(&s));
            e->ops->destroy(e);
            *calls = s.calls;
            // Checked after a stop as well as after a full run: cancelling must give back all
            // memory and leave chroma as it was, even in NV21.
            const bool clean = alloc.liveBlocks() == 0 && img.guardsIntact() && img.chromaBytes() == chroma;
            return clean ? r : -1000;
        };
        for (SFBPixelFormat format : {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV21}) {
            int total = 0;
            // The first run stops nowhere and counts the progress calls, which sets the range of
            // the loop below.
            QCOMPARE(runStoppingAt(0, format, &total), SFB_OK);
            // Keeps the loop from passing with hardly any stops to try.
            QVERIFY(total > 10);
            // The range includes the last call, so a stop asked for at the very end must still
            // give SFB_CANCELLED. Every run repeats the same input, so each number up to the total
            // is reached.
            for (int at = 1; at <= total; ++at) {
                int calls = 0;
                QCOMPARE(runStoppingAt(at, format, &calls), SFB_CANCELLED);
            }
        }
    }

    void analysisAtTheBordersInEveryFormat_data()
    {
        // The centre, the four sides and two opposite corners of a photo of 321 x 241. At (10, 10)
        // a face 130 wide lies largely outside.
        sweeprows::addTurnRows(
            {{160, 120}, {20, 120}, {300, 120}, {160, 10}, {160, 230}, {10, 10}, {310, 230}});
    }

    void analysisAtTheBordersInEveryFormat()
    {
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(double, roll);
        SyntheticPortrait p(321, 241); // odd sides
        p.addFace(sweeprows::faceAt(cx, cy, 130, roll));
        // The formats run in a loop inside each row, so the message has to name the format that
        // failed.
        for (uint32_t format : sweeprows::kFormats) {
            const SFBResult r = analyseChecked(p, SFBPixelFormat(format), p.faces());
            QVERIFY2(r == SFB_OK || r == SFB_NOTHING_TO_DO,
                     qPrintable(QString("format %1 gave %2").arg(format, 0, 16).arg(r)));
        }
    }

    void analysisFailureAtEveryAllocation()
    {
        SyntheticPortrait p(480, 240);
        for (int i = 0; i < 2; ++i) {
            SyntheticFaceOptions o;
            o.cx = 120 + 240 * i;
            o.cy = 120;
            o.faceWidth = 150;
            o.id = i + 1;
            p.addFace(o);
        }
        for (uint32_t format : {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV21}) {
            bool finished = false;
            // Each round lets a later allocation fail. The limit of 3000 only stops an endless
            // loop; reaching it fails the check on finished below.
            for (int n = 1; n < 3000 && !finished; ++n) {
                int calls = 0;
                const SFBResult r = analyseChecked(p, format, p.faces(), n, &calls);
                QVERIFY2(r != -1000, qPrintable(QString("allocation %1 left a fault").arg(n)));
                // Fewer calls than n means the planned failure never came. If a clean run makes 50
                // allocations, n = 51 is the first round that ends the loop.
                finished = calls < n;
                // SFB_OK is accepted even with a failure planned, because n may fall in the apply
                // call that follows the analysis, and only the result of the analysis is returned.
                QVERIFY2(r == SFB_OUT_OF_MEMORY || r == SFB_OK,
                         qPrintable(QString("allocation %1 gave %2").arg(n).arg(r)));
            }
            QVERIFY(finished);
        }
    }

    void failureAtEveryAllocation()
    {
        SyntheticPortrait p(320, 240);
        SyntheticFaceOptions o;
        o.cx = 150;
        o.cy = 120;
        o.faceWidth = 110;
        p.addFace(o);
        p.addSkinPatch(250, 160, 60, 60, 5);
        // Two modes by two types make four sweeps, each counting its allocations from the start
        // since their number may differ.
        for (uint32_t mode : {1u, 2u}) {
            for (uint32_t type : {1u, 3u}) {
                const SFBConfiguration c = smoothing(mode, type);
                bool finished = false;
                for (int n = 1; n < 2000 && !finished; ++n) {
                    CountingAllocator alloc;
                    SFBEngine *e = nullptr;
                    // Created before the failure is armed, so each n is aimed at the apply call
                    // and e is valid below.
                    if (SFB_CreateWithAllocator(alloc.get(), &e) != SFB_OK)
                        QFAIL("engine");
                    alloc.failAt(n);
                    EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
                    const std::vector<uint8_t> chroma = img.chromaBytes();
                    std::vector<SFBFaceRecord> faces = p.faces();
                    const SFBResult r = e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c);
                    // Read before destroy, so that it describes the apply call and not the
                    // clean-up.
                    finished = alloc.allocateCalls() < n;
                    e->ops->destroy(e);
                    QCOMPARE(alloc.liveBlocks(), 0);
                    QVERIFY(img.guardsIntact());
                    QVERIFY(img.chromaBytes() == chroma);
                    // While allocations still fail, the engine may give up or finish with less,
                    // but it must report one of three results. The last round meets no failure and
                    // has to succeed in full.
                    if (!finished)
                        QVERIFY2(r == SFB_OUT_OF_MEMORY || r == SFB_OK || r == SFB_PARTLY_DONE,
                                 qPrintable(QString("allocation %1 gave %2").arg(n).arg(r)));
                    else
                        QCOMPARE(r, SFB_OK);
                }
                QVERIFY(finished);
            }
        }
    }

    // Uses the same places and formats as the smoothing test, so both entries meet the same
    // borders.
    void wholeImagePassesAtTheBordersInEveryFormat_data() { facesAtTheBorders_data(); }
    void wholeImagePassesAtTheBordersInEveryFormat()
    {
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(uint32_t, format);
        SyntheticPortrait p(401, 301); // odd sizes
        p.addFace(sweeprows::faceAt(cx, cy, 150));
        SFBResult b = 0;
        const SFBResult a = passesChecked(p, format, 0, nullptr, nullptr, &b);
        // SFB_PARTLY_DONE is not accepted here, unlike in the smoothing test: a whole-image pass
        // is done or has nothing to do.
        QVERIFY2((a == SFB_OK || a == SFB_NOTHING_TO_DO) && (b == SFB_OK || b == SFB_NOTHING_TO_DO),
                 qPrintable(QString("pass A %1, pass B %2").arg(a).arg(b)));
    }

    void wholeImagePassesFailAtEveryAllocation()
    {
        SyntheticPortrait p(330, 250);
        for (int i = 0; i < 2; ++i) {
            SyntheticFaceOptions o;
            // Centres at 90 and 240 with a width of 120 put the faces at 30 to 150 and 180 to 300,
            // apart from each other and inside the 330 columns.
            o.cx = 90 + 150 * i;
            o.cy = 120;
            o.faceWidth = 120;
            o.id = i + 1;
            p.addFace(o);
        }
        for (uint32_t format : {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV21, SFB_FORMAT_UYVY}) {
            bool doneA = false, doneB = false;
            // The passes may need different numbers of allocations, so the loop goes on until both
            // have had a round without a failure. If A made 7 and B made 12, A would be done at n
            // = 8 and the loop would end after n = 13.
            for (int n = 1; n < 400 && !(doneA && doneB); ++n) {
                int callsA = 0, callsB = 0;
                SFBResult b = 0;
                const SFBResult a = passesChecked(p, format, n, &callsA, &callsB, &b);
                // Comes first because a broken pass A leaves the values for pass B at their
                // initial zeros.
                QVERIFY2(a != -1000, qPrintable(QString("allocation %1 left a fault").arg(n)));
                doneA = doneA || callsA < n;
                doneB = doneB || callsB < n;
                // Stricter than the smoothing sweep: the call count decides which result is right.
                // Once the planned failure was reached the pass must report SFB_OUT_OF_MEMORY, and
                // a failure swallowed with SFB_OK fails the test.
                QVERIFY2(a == (callsA < n ? SFB_OK : SFB_OUT_OF_MEMORY),
                         qPrintable(QString("allocation %1: pass A gave %2").arg(n).arg(a)));
                QVERIFY2(b == (callsB < n ? SFB_OK : SFB_OUT_OF_MEMORY),
                         qPrintable(QString("allocation %1: pass B gave %2").arg(n).arg(b)));
            }
            QVERIFY(doneA && doneB);
        }
    }
};

// Needs no application object, since the tests only call the engine on planes in memory.
QTEST_APPLESS_MAIN(FaceSweepTest)
#include "tst_facesweep.moc"
