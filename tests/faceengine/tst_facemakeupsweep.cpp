// The robustness sweep of the six make-up steps through the apply entry: faces
// at every border and turned 90 and 180 degrees in the seven processed formats,
// two faces, and a failure at every allocation. Nothing leaks, no byte outside a
// plane changes, the format comes back as it was, and the answer is a success,
// "partly done" or the allocation's failure.

#include <QtTest>

#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceplanes.h"
#include "sweeprows.h"
#include "syntheticface.h"

namespace
{

// Builds the 251-entry point block from a 68-point face, so p68 must reach index 67. Entries 0 to
// 67 are reordered copies; for example L[12] is p68[39]. Points 8 and 30 appear a second time at
// 60 and 61, points 60 and 64 are not copied, and entries from 68 on stay at {0, 0}.
std::vector<BFBPoint> engineLandmarks(const std::vector<BFBPoint> &p68)
{
    static const int kSource[62] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 39, 40, 41, 36,
                                    37, 38, 42, 43, 44, 45, 46, 47, 12, 13, 14, 15, 16, 17, 18, 19,
                                    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 20, 21, 22, 23,
                                    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 8,  30};
    std::vector<BFBPoint> L(251, BFBPoint{0, 0});
    for (int i = 0; i < 62; ++i)
        L[size_t(i)] = p68[size_t(kSource[i])];
    const int inner[6] = {61, 62, 63, 67, 66, 65};
    for (int i = 0; i < 6; ++i)
        L[size_t(62 + i)] = p68[size_t(inner[i])];
    return L;
}

SFBConfiguration makeup()
{
    // Value initialisation zeroes the fields not set below.
    SFBConfiguration c{};
    c.skinSmoothingType = 1;
    c.skinSmoothingMode = 1;
    c.eyeshadowLevel = 180;
    c.eyeshadowStyle = 3;
    c.eyeshadowColors[0][0] = 150, c.eyeshadowColors[1][2] = 140, c.eyeshadowColors[2][1] = 90;
    c.mascaraLevel = 200;
    c.mascaraOption1 = 6;
    c.mascaraOption2 = 6;
    c.eyelinerLevel = 200;
    c.eyelinerOption = 6;
    c.lipstickLevel = 200;
    c.lipstickColor = {200, 40, 80, 0};
    c.liplinerLevel = 200;
    c.liplinerColor = {90, 20, 40, 0};
    c.blushLevel = 200;
    c.blushColor = {230, 100, 120, 0};
    return c;
}

// Owns the landmark blocks that the records point into. It must outlive the apply call, and a
// copy's records would still point into the blocks of the object it was copied from.
struct Faces {
    std::vector<SFBFaceRecord> records;
    std::vector<std::vector<BFBPoint>> blocks;
    explicit Faces(const SyntheticPortrait &p)
    {
        records = p.faces();
        blocks.resize(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            blocks[i] = engineLandmarks(p.points(int(i)));
            records[i].analysis = records[i].landmarks = blocks[i].data();
            records[i].landmarkCount = 250;
        }
    }
};

// Applies on a fresh engine over a counting allocator; -1000 for a broken invariant.
SFBResult applyChecked(const SyntheticPortrait &p, SFBPixelFormat format, int failAt = 0,
                       int *calls = nullptr, bool *changed = nullptr)
{
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    SFB_CreateWithAllocator(alloc.get(), &e);
    EnginePlanes img(p.rgb(), p.width(), p.height(), format);
    const std::vector<uint8_t> luma = img.lumaPlane();
    Faces f(p);
    const SFBConfiguration c = makeup();
    // Armed only after the engine exists, so the injected failure hits the apply call and not the
    // creation, whose result is not checked.
    alloc.failAt(failAt);
    const SFBResult r =
        e->ops->applyConfigurations(e, img.image(), f.records.data(), int32_t(f.records.size()), &c);
    if (calls)
        *calls = alloc.allocateCalls();
    // The engine must be destroyed before the live blocks are counted, or its own memory would
    // look like a leak. The out parameters are filled even when the answer becomes -1000.
    e->ops->destroy(e);
    if (changed)
        *changed = img.lumaPlane() != luma;
    if (alloc.liveBlocks() != 0 || !img.guardsIntact() || img.image()->format != format)
        return -1000;
    return r;
}

} // namespace

class FaceMakeupSweepTest : public QObject
{
    Q_OBJECT

  private slots:
    void bordersAndTurnsInEveryFormat_data()
    {
        // The image is 321 x 241, so {160, 120} is its middle. The next four centres lie close to
        // the left, right, top and bottom borders, and the last two in opposite corners.
        sweeprows::addTurnRows(
            {{160, 120}, {15, 120}, {305, 120}, {160, 10}, {160, 230}, {10, 10}, {310, 230}});
    }
    void bordersAndTurnsInEveryFormat()
    {
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(double, roll);
        SyntheticPortrait p(321, 241); // odd sides
        p.addFace(sweeprows::faceAt(cx, cy, 130, roll));
        for (uint32_t format : sweeprows::kFormats) {
            bool changed = false;
            const SFBResult r = applyChecked(p, SFBPixelFormat(format), 0, nullptr, &changed);
            // The -1000 of applyChecked is in none of the accepted answers, so a leak or a damaged
            // guard fails here too.
            QVERIFY2(r == SFB_OK || r == SFB_PARTLY_DONE || r == SFB_NOTHING_TO_DO,
                     qPrintable(QString("format %1 gave %2").arg(format, 0, 16).arg(r)));
            // A face wholly inside is made up, whichever way it is turned.
            if (cx == 160 && cy == 120)
                QVERIFY2(r == SFB_OK && changed,
                         qPrintable(QString("format %1 gave %2").arg(format, 0, 16).arg(r)));
        }
    }

    void twoFacesAndAFailureAtEveryAllocation()
    {
        SyntheticPortrait p(480, 240);
        for (int i = 0; i < 2; ++i) {
            SyntheticFaceOptions o;
            // Centres at x = 120 and 360 with a width of 150 keep the faces apart in the 480-wide
            // image; the second one is upside down.
            o.cx = 120 + 240 * i;
            o.cy = 120;
            o.faceWidth = 150;
            o.id = i + 1;
            o.rollDegrees = i * 180;
            p.addFace(o);
        }
        for (uint32_t format : {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_YUYV}) {
            bool finished = false;
            // Moves the failure one allocation later each round. When fewer than n calls were
            // made, the failure was never reached, so that run must succeed and ends the loop:
            // with 40 calls, n = 41 is the last round. The limit of 4000 stops a run that never
            // gets there, which the check after the loop reports.
            for (int n = 1; n < 4000 && !finished; ++n) {
                int calls = 0;
                const SFBResult r = applyChecked(p, format, n, &calls);
                QVERIFY2(r != -1000, qPrintable(QString("allocation %1 left a fault").arg(n)));
                finished = calls < n;
                if (finished)
                    QCOMPARE(r, SFB_OK);
                else
                    QVERIFY2(r == SFB_OUT_OF_MEMORY || r == SFB_OK || r == SFB_PARTLY_DONE,
                             qPrintable(QString("allocation %1 gave %2").arg(n).arg(r)));
            }
            QVERIFY(finished);
        }
    }
};

QTEST_APPLESS_MAIN(FaceMakeupSweepTest)
#include "tst_facemakeupsweep.moc"
