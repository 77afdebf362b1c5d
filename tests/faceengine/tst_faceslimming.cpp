// Face slimming end to end: the resampling jobs' clamping rules, an undisplaced
// grid reproducing every format, the same bytes from one thread or four (or none
// that starts), bands joining without a seam, the displacement field and its
// reach, the apply's face rectangles, the slimming geometry of the faces, and
// the jaw drawn in on the synthetic portrait with nothing torn.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfbwarp.h"
#include "faceengine/analysis/bfbwarpjobs.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbfaceslimming.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbwarpfield.h"
#include "faceengine/sfbengine.h"
#include "faceengine/util/bfbworker.h"
#include "faceplanes.h"
#include "slimrig.h"
#include "steprig.h"
#include "sweeprows.h"
#include "syntheticface.h"

namespace
{

const SFBPixelFormat kFormats[] = {SFB_FORMAT_YUYV, SFB_FORMAT_UYVY, SFB_FORMAT_YCBCR422_PLANAR,
                                   SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV12};

// Band luma 5 + 14 c + 35 r on 10 x 4; chroma by pair and row.
void fillBand(SampleImage &b)
{
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            b.Y(x, y) = uint8_t(5 + 14 * x + 35 * y);
            b.Cb(x, y) = uint8_t(100 + 7 * (x / 2) + 3 * (y / 2));
            b.Cr(x, y) = uint8_t(200 - 9 * (x / 2) - 3 * (y / 2));
        }
}

// Runs the format's job over the whole target from a band at the origin.
void runJob(SFBPixelFormat format, BFBWarp *w, SampleImage &band, SampleImage &target)
{
    w->bandX = w->bandY = 0;
    BFBWarpJob job{};
    job.warp = w;
    job.band = band.image();
    job.target = target.image();
    job.firstRow = 0;
    job.endRow = target.height();
    job.firstColumn = 0;
    job.endColumn = target.width();
    BFB_WarpJobFor(format)(&job);
}

std::vector<uint8_t> noiseRgb(int w, int h, uint32_t seed)
{
    return noise(w, h, seed);
}

// The synthetic portrait of the slimming tests: one face, 240 wide.
SyntheticPortrait portrait(double roll = 0, double cx = 320, double cy = 260, int width = 640,
                           int height = 560)
{
    SyntheticPortrait p(width, height);
    SyntheticFaceOptions o;
    o.cx = cx;
    o.cy = cy;
    o.faceWidth = 240.0 * width / 640;
    o.rollDegrees = roll;
    p.addFace(o);
    return p;
}

SFBConfiguration slimming(uint32_t level)
{
    SFBConfiguration c{};
    c.skinSmoothingMode = c.skinSmoothingType = c.skinToningMode = c.skinToningType = c.catchlightMode = 1;
    c.faceSlimmingLevel = level;
    return c;
}

struct EngineRun {
    SFBResult result = 0;
    std::vector<uint8_t> luma, chroma;
    bool guards = true;
    int liveBlocks = 0;
};

// Slimming through the application's entry; threads 0 is the default.
EngineRun runEngine(const std::vector<uint8_t> &rgb, int w, int h, const std::vector<SFBFaceRecord> &faces,
                    SFBPixelFormat format, uint32_t level, int threads = 0,
                    BFBThreadStarter *starter = nullptr)
{
    EngineRun r;
    CountingAllocator alloc;
    EnginePlanes img(rgb, w, h, format);
    SFBEngine *e = nullptr;
    SFB_CreateWithAllocator(alloc.get(), &e);
    e->core->workerThreads = threads;
    e->core->threadStarter = starter;
    std::vector<SFBFaceRecord> list = faces;
    const SFBConfiguration c = slimming(level);
    r.result = e->ops->applyConfigurations(e, img.image(), list.data(), int32_t(list.size()), &c);
    e->ops->destroy(e);
    r.luma = img.lumaPlane();
    r.chroma = img.chromaBytes();
    r.guards = img.guardsIntact();
    r.liveBlocks = alloc.liveBlocks();
    return r;
}

// A face of the rig with a slimming geometry: an axis-aligned quadrilateral
// (inclusive corners) and side extents, measured on the face's own box.
void giveGeometry(BFBFaceData &d, const BFBRect &box, BFBRect quad, int left, int right)
{
    BFBFaceGeometry &g = d.geometry;
    g.boxWidth = box.width;
    g.boxHeight = box.height;
    g.centreX = box.x + box.width / 2;
    g.centreY = box.y + box.height / 2;
    g.points[0] = {quad.x, quad.y};
    g.points[1] = {quad.x + quad.width - 1, quad.y};
    g.points[2] = {quad.x + quad.width - 1, quad.y + quad.height - 1};
    g.points[3] = {quad.x, quad.y + quad.height - 1};
    g.extentX = left;
    g.extentY = right;
    g.valid = 1;
    g.extra = 1;
}

// Left edge of the face per row: the first pixel of two over the luma threshold
// scanning from x0 toward the face (direction +1 or -1); -1 when none.
int edgeAt(const std::vector<uint8_t> &luma, int w, int y, int x0, int dir, int limit)
{
    for (int x = x0; x != limit; x += dir)
        if (luma[size_t(y) * size_t(w) + size_t(x)] > 120 &&
            luma[size_t(y) * size_t(w) + size_t(x + dir)] > 120)
            return x;
    return -1;
}

int largestStep(const std::vector<uint8_t> &v, int w, int h)
{
    int s = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = v[size_t(y) * size_t(w) + size_t(x)];
            if (x + 1 < w)
                s = std::max(s, std::abs(a - v[size_t(y) * size_t(w) + size_t(x + 1)]));
            if (y + 1 < h)
                s = std::max(s, std::abs(a - v[size_t(y + 1) * size_t(w) + size_t(x)]));
        }
    return s;
}

struct FailingStarter {
    BFBThreadStarter base{
        [](BFBThreadStarter *, std::thread *, void (*)(void *), void *) { return SFB_ERROR; }};
};

} // namespace

class FaceSlimmingTest : public QObject
{
    Q_OBJECT

  private slots:
    // ---- resampling jobs -------------------------------------------------------------

    // Where a source position falls outside the band the jobs clamp by their
    // format's rule; inside it they blend the four neighbours.
    void jobsClampOutsideTheBand_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("luma");
        // Left of the band: columns 0 and 1 with the position's own fraction (64).
        QTest::newRow("left, pair rule") << uint32_t(SFB_FORMAT_YUYV) << -3 * 256 + 64 << 0 << 0 << 1 << 43;
        QTest::newRow("left, edge rule")
            << uint32_t(SFB_FORMAT_YCBCR422_PLANAR) << -3 * 256 + 64 << 0 << 0 << 1 << 43;
        // Above it: rows 0 and 1 with the fraction (128).
        QTest::newRow("above") << uint32_t(SFB_FORMAT_NV12) << 0 << -2 * 256 + 128 << 2 << 0 << 50;
        // Below the last row: that row twice, no vertical blend.
        QTest::newRow("below") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << 0 << 256 + 128 << 2 << 3 << 138;
        // Right edge: the pair rule blends columns W - 2 and W - 1, the edge rule repeats W - 1.
        QTest::newRow("right, pair rule") << uint32_t(SFB_FORMAT_NV12) << 64 << 0 << 9 << 0 << 120;
        QTest::newRow("right, packed pair rule") << uint32_t(SFB_FORMAT_UYVY) << 64 << 0 << 9 << 0 << 120;
        QTest::newRow("right, edge rule") << uint32_t(SFB_FORMAT_YCBCR422_PLANAR) << 64 << 0 << 9 << 0 << 131;
        // 4:2:0 planar: edge rule on chroma rows, pair rule on the rows between.
        QTest::newRow("right, 4:2:0 chroma row")
            << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << 64 << 0 << 9 << 0 << 131;
        QTest::newRow("right, 4:2:0 luma row")
            << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << 64 << 0 << 9 << 1 << 155;
        QTest::newRow("inside") << uint32_t(SFB_FORMAT_YUYV) << 128 << 128 << 3 << 1
                                << 5 + 14 * 3 + 35 + 7 + 17;
    }
    void jobsClampOutsideTheBand()
    {
        QFETCH(uint32_t, format);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, luma);
        ShiftedWarp warp(10, 4, dx, dy);
        SampleImage band(format, 10, 4), target(format, 10, 4);
        fillBand(band);
        runJob(format, warp.w, band, target);
        QCOMPARE(int(target.Y(x, y)), luma);
    }

    // Chroma is copied from the source sample, not blended; a packed pair takes
    // the chroma of its odd pixel's source.
    void jobsCopyChromaOfTheSource_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("cb");
        QTest::addColumn<int>("cr");
        // Shifted one pixel: pixel 0 reads pair 0, pixel 1 pair 1; pair 1 wins.
        QTest::newRow("YUYV pair") << uint32_t(SFB_FORMAT_YUYV) << 256 << 0 << 0 << 107 << 191;
        QTest::newRow("UYVY pair") << uint32_t(SFB_FORMAT_UYVY) << 256 << 0 << 1 << 107 << 191;
        // Planar formats write chroma at even pixels from their own source.
        QTest::newRow("I422") << uint32_t(SFB_FORMAT_YCBCR422_PLANAR) << 256 + 200 << 2 << 1 << 107 << 191;
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << 2 * 256 << 2 << 2 << 117 << 179;
        QTest::newRow("NV12") << uint32_t(SFB_FORMAT_NV12) << 2 * 256 + 255 << 4 << 2 << 124 << 170;
    }
    void jobsCopyChromaOfTheSource()
    {
        QFETCH(uint32_t, format);
        QFETCH(int, dx);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, cb);
        QFETCH(int, cr);
        ShiftedWarp warp(10, 4, dx, 0);
        SampleImage band(format, 10, 4), target(format, 10, 4);
        fillBand(band);
        runJob(format, warp.w, band, target);
        QCOMPARE(int(target.Cb(x, y)), cb);
        QCOMPARE(int(target.Cr(x, y)), cr);
    }

    // An undisplaced grid gives every pixel its own position: a face's rectangle,
    // reaching the right and bottom border, comes back byte for byte.
    void identityGridLeavesEveryFormatUnchanged_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (SFBPixelFormat f : kFormats) {
            QTest::addRow("%x 202 x 148", f) << uint32_t(f) << 202 << 148;
            QTest::addRow("%x 158 x 206", f) << uint32_t(f) << 158 << 206;
        }
    }
    void identityGridLeavesEveryFormatUnchanged()
    {
        QFETCH(uint32_t, format);
        QFETCH(int, width);
        QFETCH(int, height);
        Rig rig(noiseRgb(width, height, 11), width, height, format);
        const BFBRect box{width / 3, height / 3, width / 2, height / 2};
        BFBFaceData &d = rig.addFace(box, {box.x + 10, box.y + 10, 12, 12}, {box.x + 40, box.y + 10, 12, 12});
        giveGeometry(d, box, {width / 4, height / 5, width, height}, -30, 30);
        const std::vector<uint8_t> luma = rig.img.lumaPlane(), chroma = rig.img.chromaBytes();
        BFBWarp *w = nullptr;
        QCOMPARE(BFBWarp_Create(rig.alloc.get(), width, height, 20, &w), SFB_OK);
        rig.core()->slimmingLevel = 200;
        QCOMPARE(BFBWarp_BuildField(rig.core(), w, width, height), SFB_OK);
        const int sx = BFB_WarpSpacingX(w), sy = BFB_WarpSpacingY(w);
        for (int i = 0; i < w->rows; ++i)
            for (int j = 0; j < w->columns; ++j) {
                w->xNodes[i * w->columns + j] = (j - 1) * sx;
                w->yNodes[i * w->columns + j] = (i - 1) * sy;
            }
        QCOMPARE(BFBWarp_Apply(rig.core(), w, rig.img.image(), rig.img.image(), 0, 0), SFB_OK);
        BFBWarp_Destroy(w);
        QVERIFY(rig.img.lumaPlane() == luma);
        QVERIFY(rig.img.chromaBytes() == chroma);
        QVERIFY(rig.img.guardsIntact());
    }

    // ---- threads ---------------------------------------------------------------------

    // The split of a band into jobs changes nothing: one thread, four, or none
    // that starts (the bands then run on the calling thread).
    void threadsGiveTheSameBytes_data()
    {
        QTest::addColumn<uint32_t>("format");
        for (SFBPixelFormat f : kFormats)
            QTest::addRow("%x", f) << uint32_t(f);
        QTest::addRow("NV21") << uint32_t(SFB_FORMAT_NV21);
    }
    void threadsGiveTheSameBytes()
    {
        QFETCH(uint32_t, format);
        const SyntheticPortrait p = portrait(10);
        const EngineRun four = runEngine(p.rgb(), p.width(), p.height(), p.faces(), format, 200, 4);
        const EngineRun one = runEngine(p.rgb(), p.width(), p.height(), p.faces(), format, 200, 1);
        FailingStarter failing;
        const EngineRun none =
            runEngine(p.rgb(), p.width(), p.height(), p.faces(), format, 200, 4, &failing.base);
        QCOMPARE(four.result, SFB_OK);
        QCOMPARE(one.result, SFB_OK);
        QCOMPARE(none.result, SFB_OK);
        const EnginePlanes original(p.rgb(), p.width(), p.height(), format);
        QVERIFY(four.luma != original.lumaPlane()); // something was slimmed
        QVERIFY(one.luma == four.luma);
        QVERIFY(one.chroma == four.chroma);
        QVERIFY(none.luma == four.luma);
        QVERIFY(none.chroma == four.chroma);
        QVERIFY(four.guards && one.guards && none.guards);
        QCOMPARE(four.liveBlocks + one.liveBlocks + none.liveBlocks, 0);
    }

    // ---- bands -----------------------------------------------------------------------

    // A face resampled in many bands equals the face in one: the band keeps the
    // untouched rows it shares with the last, and the reach covers a tilted face.
    void bandsJoinWithoutASeam_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<double>("roll");
        QTest::newRow("4:2:0, tilted") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << 15.0;
        QTest::newRow("NV12, tilted") << uint32_t(SFB_FORMAT_NV12) << -20.0;
        QTest::newRow("YUYV, level") << uint32_t(SFB_FORMAT_YUYV) << 0.0;
    }
    void bandsJoinWithoutASeam()
    {
        QFETCH(uint32_t, format);
        QFETCH(double, roll);
        const SyntheticPortrait p = portrait(roll);
        std::vector<uint8_t> results[2];
        for (int budget : {0, 20000}) {
            Rig rig(p.rgb(), p.width(), p.height(), format);
            BFBFace f;
            BFB_FaceFromRecord(&p.faces()[0], p.width(), p.height(), &f);
            rig.addFace(f.rect, f.leftEyeBox, f.rightEyeBox);
            rig.faces[0].angle = rig.entries[0].face.angle = f.angle;
            QCOMPARE(BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 1, rig.data.data()),
                     SFB_OK);
            rig.core()->slimmingLevel = 220;
            BFBWarp *w = nullptr;
            QCOMPARE(BFBWarp_Create(rig.alloc.get(), p.width(), p.height(), 30, &w), SFB_OK);
            w->bandBytes = budget;
            QCOMPARE(BFBWarp_Apply(rig.core(), w, rig.img.image(), rig.img.image(), 0, 0), SFB_OK);
            if (roll != 0)
                QVERIFY(rig.core()->warpReach >= 4);
            BFBWarp_Destroy(w);
            results[budget ? 1 : 0] = rig.img.lumaPlane();
            const std::vector<uint8_t> c = rig.img.chromaBytes();
            results[budget ? 1 : 0].insert(results[budget ? 1 : 0].end(), c.begin(), c.end());
        }
        QVERIFY(results[0] == results[1]);
    }

    // ---- displacement field ----------------------------------------------------------

    // Without a slimmed face the grid is the identity (border ring included) and
    // the reach 0; an untouched rectangle comes back as it is, clipped.
    void noFaceGivesTheIdentity()
    {
        Rig rig(200, 150, SFB_FORMAT_YCBCR420_PLANAR);
        rig.core()->warpReach = 77;
        BFBWarp *w = nullptr;
        QCOMPARE(BFBWarp_Create(rig.alloc.get(), 200, 150, 20, &w), SFB_OK);
        QCOMPARE(BFBWarp_BuildField(rig.core(), w, 200, 150), SFB_OK);
        QCOMPARE(rig.core()->warpReach, 0);
        const int sx = BFB_WarpSpacingX(w), sy = BFB_WarpSpacingY(w);
        for (int i = 0; i < w->rows; ++i)
            for (int j = 0; j < w->columns; ++j) {
                QCOMPARE(w->xNodes[i * w->columns + j], (j - 1) * sx);
                QCOMPARE(w->yNodes[i * w->columns + j], (i - 1) * sy);
            }
        QCOMPARE(w->evaluated, 1u);
        const int32_t size[2] = {200, 150};
        const BFBRect rects[][2] = {{{20, 30, 40, 50}, {20, 30, 40, 50}},
                                    {{-10, 140, 50, 30}, {0, 140, 40, 10}},
                                    {{190, -5, 30, 20}, {190, 0, 10, 15}}};
        for (const auto &r : rects) {
            BFBRect out{};
            QCOMPARE(BFBWarp_EvalDisplacement(rig.core(), w, size, &r[0], &out), SFB_OK);
            QCOMPARE(out.x, r[1].x);
            QCOMPARE(out.y, r[1].y);
            QCOMPARE(out.width, r[1].width);
            QCOMPARE(out.height, r[1].height);
        }
        BFBWarp_Destroy(w);
    }

    // Level 0: no shift, yet nodes in the quadrilateral below the eye line are
    // stored at whole pixels; nodes above it keep their places; a node on the
    // midline is not shifted at any level; a level face has no vertical reach
    // beyond the rounding.
    void displacementOfOneFace()
    {
        Rig rig(400, 300, SFB_FORMAT_YCBCR420_PLANAR);
        const BFBRect box{140, 80, 120, 120};
        BFBFaceData &d = rig.addFace(box, {160, 110, 20, 20}, {220, 110, 20, 20});
        giveGeometry(d, box, {100, 40, 200, 240}, -90, 90);
        BFBWarp *w = nullptr;
        QCOMPARE(BFBWarp_Create(rig.alloc.get(), 400, 300, 41, &w), SFB_OK); // spacing 10.5 x 11.07 px
        const int cols = w->columns;
        auto node = [&](int i, int j) {
            return std::make_pair(w->xNodes[i * cols + j], w->yNodes[i * cols + j]);
        };
        rig.core()->slimmingLevel = 0;
        QCOMPARE(BFBWarp_BuildField(rig.core(), w, 400, 300), SFB_OK);
        const int sx = BFB_WarpSpacingX(w), sy = BFB_WarpSpacingY(w);
        // Row 20 lies at y = 19 x 11.07 (210.4), column 13 at x = 126: stored at y 210.
        QCOMPARE(node(20, 13).second, ((19 * sy + 128) >> 8) * 256);
        QVERIFY(node(20, 13).second != 19 * sy);
        QCOMPARE(node(20, 13).first, 12 * sx);
        QCOMPARE(node(8, 13).first, 12 * sx); // above the eye line (y 120)
        QCOMPARE(node(8, 13).second, 7 * sy);
        QCOMPARE(rig.core()->warpReach, 2);
        rig.core()->slimmingLevel = 255;
        w->evaluated = 0;
        QCOMPARE(BFBWarp_BuildField(rig.core(), w, 400, 300), SFB_OK);
        QVERIFY(node(20, 13).first < ((12 * sx + 128) >> 8) * 256); // left of the midline: from further left
        QVERIFY(node(20, 28).first > ((27 * sx + 128) >> 8) * 256);
        // Column 20 lies at x = 199.5, stored at 200: the midline, not shifted.
        QCOMPARE(node(20, 20).first, 200 * 256);
        QCOMPARE(rig.core()->warpReach, 2);
        BFBWarp_Destroy(w);
    }

    // The reach is the largest of every face's own: a level face after a tilted
    // one keeps the tilted face's margin.
    void reachIsTheLargestOfTheFaces()
    {
        SyntheticPortrait p(900, 400);
        SyntheticFaceOptions o;
        o.faceWidth = 200;
        o.cx = 220;
        o.cy = 190;
        o.rollDegrees = 20;
        p.addFace(o);
        o.cx = 660;
        o.rollDegrees = 0;
        o.id = 2;
        p.addFace(o);
        Rig rig(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
        for (const SFBFaceRecord &r : p.faces()) {
            BFBFace f;
            BFB_FaceFromRecord(&r, p.width(), p.height(), &f);
            rig.addFace(f.rect, f.leftEyeBox, f.rightEyeBox);
        }
        QCOMPARE(BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 2, rig.data.data()), SFB_OK);
        rig.core()->slimmingLevel = 255;
        BFBWarp *w = nullptr;
        QCOMPARE(BFBWarp_Create(rig.alloc.get(), p.width(), p.height(), 40, &w), SFB_OK);
        QCOMPARE(BFBWarp_BuildField(rig.core(), w, p.width(), p.height()), SFB_OK);
        const int tilted = rig.core()->warpReach;
        QVERIFY2(tilted >= 6, qPrintable(QString::number(tilted)));
        rig.entries[0].valid = 0; // the level face alone
        QCOMPARE(BFBWarp_BuildField(rig.core(), w, p.width(), p.height()), SFB_OK);
        QCOMPARE(rig.core()->warpReach, 2);
        rig.entries[0].valid = 1;
        std::swap(rig.entries[0], rig.entries[1]); // level face first, then the tilted one
        QCOMPARE(BFBWarp_BuildField(rig.core(), w, p.width(), p.height()), SFB_OK);
        QCOMPARE(rig.core()->warpReach, tilted);
        BFBWarp_Destroy(w);
    }

    // A profile that cannot be allocated is reported and leaves the grid to be
    // built again; the step reports it too, and frees everything.
    void refusedProfileIsReported()
    {
        const SyntheticPortrait p = portrait(8, 160, 140, 320, 300);
        for (int n = 1; n < 4000; ++n) {
            CountingAllocator alloc;
            SFBEngine *e = nullptr;
            SFB_CreateWithAllocator(alloc.get(), &e);
            EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
            std::vector<SFBFaceRecord> faces = p.faces();
            const SFBConfiguration c = slimming(200);
            alloc.failAt(n);
            const SFBResult r = e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c);
            const bool finished = alloc.allocateCalls() < n;
            e->ops->destroy(e);
            QCOMPARE(alloc.liveBlocks(), 0);
            QVERIFY(img.guardsIntact());
            if (finished) {
                QCOMPARE(r, SFB_OK);
                return;
            }
            // -1: the warp itself could not be made.
            QVERIFY2(r == SFB_OUT_OF_MEMORY || r == SFB_ERROR || r == SFB_OK || r == SFB_PARTLY_DONE,
                     qPrintable(QString("allocation %1 gave %2").arg(n).arg(r)));
        }
        QFAIL("never finished");
    }

    // Robustness: a tilted face at every border and corner, in every format, on
    // an odd-sized photo: no leak, nothing written outside the planes, an honest result.
    void facesAtTheBorders_data()
    {
        sweeprows::addPlaceColumns();
        sweeprows::addPlaceRows(
            {{0, 200}, {400, 200}, {200, 0}, {200, 300}, {20, 20}, {390, 290}, {200, 150}});
    }
    void facesAtTheBorders()
    {
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(uint32_t, format);
        SyntheticPortrait p(401, 301);
        p.addFace(sweeprows::faceAt(cx, cy, 150, 15));
        const EngineRun r = runEngine(p.rgb(), p.width(), p.height(), p.faces(), format, 255);
        QCOMPARE(r.liveBlocks, 0);
        QVERIFY(r.guards);
        QVERIFY2(r.result == SFB_OK || r.result == SFB_PARTLY_DONE || r.result == SFB_NOTHING_TO_DO,
                 qPrintable(QString::number(r.result)));
    }

    // ---- apply -----------------------------------------------------------------------

    // Faces the apply leaves alone, and the formats it refuses.
    void applyLeavesAlone()
    {
        Rig rig(noiseRgb(160, 120, 5), 160, 120, SFB_FORMAT_YCBCR420_PLANAR);
        const BFBRect box{50, 30, 60, 60};
        BFBFaceData &d = rig.addFace(box, {60, 45, 12, 12}, {88, 45, 12, 12});
        giveGeometry(d, box, {30, 10, 100, 100}, -40, 40);
        d.geometry.valid = 0;
        rig.core()->slimmingLevel = 255;
        const std::vector<uint8_t> before = rig.img.lumaPlane();
        BFBWarp *w = nullptr;
        QCOMPARE(BFBWarp_Create(rig.alloc.get(), 160, 120, 20, &w), SFB_OK);
        QCOMPARE(BFBWarp_Apply(rig.core(), w, rig.img.image(), rig.img.image(), 0, 0), SFB_OK);
        QVERIFY(rig.img.lumaPlane() == before); // invalid geometry: untouched
        d.geometry.valid = 1;
        QCOMPARE(BFBWarp_Apply(rig.core(), w, rig.img.image(), nullptr, 0, 0), SFB_INVALID_ARGUMENT);
        QCOMPARE(BFBWarp_Apply(rig.core(), nullptr, rig.img.image(), rig.img.image(), 0, 0),
                 SFB_INVALID_ARGUMENT);
        SFBImage planar444 = *rig.img.image();
        planar444.format = SFB_FORMAT_YCBCR444_PLANAR;
        QCOMPARE(BFBWarp_Apply(rig.core(), w, &planar444, &planar444, 0, 0), SFB_INVALID_ARGUMENT);
        QVERIFY(rig.img.lumaPlane() == before);
        BFBWarp_Destroy(w);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    // With a reach of 0 the band holds the band's rows only: a source above the
    // rectangle's first row is clamped to it. A rectangle at the top of the
    // image reads from row 0 and one at the bottom is cut at the last row.
    void rectanglesAtTheTopAndBottom()
    {
        for (int dy : {-3 * 256, 3 * 256}) {
            Rig rig(noiseRgb(120, 90, 9), 120, 90, SFB_FORMAT_YCBCR422_PLANAR);
            const BFBRect box{30, 20, 50, 50};
            BFBFaceData &d = rig.addFace(box, {40, 30, 10, 10}, {62, 30, 10, 10});
            giveGeometry(d, box, {20, 0, 70, 90}, -30, 30); // whole height of the image
            const std::vector<uint8_t> before = rig.img.lumaPlane();
            ShiftedWarp warp(120, 90, 0, dy, 20);
            rig.core()->warpReach = 0;
            QCOMPARE(BFBWarp_Apply(rig.core(), warp.w, rig.img.image(), rig.img.image(), 0, 0), SFB_OK);
            const std::vector<uint8_t> after = rig.img.lumaPlane();
            const int rectX = 20 & ~1;
            for (int x = rectX + 4; x < 80; ++x) {
                if (dy < 0) {
                    QCOMPARE(after[size_t(x)], before[size_t(x)]);                      // row 0 from row 0
                    QCOMPARE(after[size_t(10 * 120 + x)], before[size_t(7 * 120 + x)]); // inside: moved
                } else {
                    QCOMPARE(after[size_t(89 * 120 + x)], before[size_t(89 * 120 + x)]); // last row repeated
                    QCOMPARE(after[size_t(10 * 120 + x)], before[size_t(13 * 120 + x)]);
                }
            }
            QVERIFY(rig.img.guardsIntact());
        }
    }

    // ---- slimming geometry -----------------------------------------------------------

    // A level face: the quadrilateral is 4 eye distances wide, centred on the face
    // box; a tilted one turns it in 5-degree steps. Sides lie between 1.5 and 2.2
    // eye distances; a second call recomputes nothing.
    void geometryOfLevelAndTiltedFaces_data()
    {
        QTest::addColumn<double>("roll");
        QTest::addColumn<int>("width");
        QTest::newRow("level") << 0.0 << 640;
        QTest::newRow("tilted 12") << 12.0 << 640;
        QTest::newRow("tilted -25") << -25.0 << 640;
        QTest::newRow("level, small photo") << 0.0 << 300;
    }
    void geometryOfLevelAndTiltedFaces()
    {
        QFETCH(double, roll);
        QFETCH(int, width);
        const double scale = width / 640.0;
        SyntheticPortrait p(width, int(560 * scale));
        SyntheticFaceOptions o;
        o.cx = 320 * scale;
        o.cy = 260 * scale;
        o.faceWidth = 240 * scale;
        o.rollDegrees = roll;
        p.addFace(o);
        Rig rig(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
        BFBFace f;
        BFB_FaceFromRecord(&p.faces()[0], p.width(), p.height(), &f);
        rig.addFace(f.rect, f.leftEyeBox, f.rightEyeBox);
        rig.faces[0].angle = f.angle;
        QCOMPARE(BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 1, rig.data.data()), SFB_OK);
        const BFBFaceGeometry &g = rig.data[0].geometry;
        QCOMPARE(g.valid, 1u);
        QCOMPARE(g.extra, 1u);
        QVERIFY(rig.data[0].preparedFeatures & BFB_FEATURE_FACE_SLIMMING);
        const double E = std::hypot(f.rightEyeBox.x - f.leftEyeBox.x, f.rightEyeBox.y - f.leftEyeBox.y);
        const double top = std::hypot(g.points[1].x - g.points[0].x, g.points[1].y - g.points[0].y);
        // Four whole eye distances, corner pixels inclusive.
        const double across = 4 * std::floor(E) - 1;
        QVERIFY2(std::abs(top - across) <= 2, qPrintable(QString("%1 vs %2").arg(top).arg(across)));
        const double turned =
            std::atan2(g.points[1].y - g.points[0].y, g.points[1].x - g.points[0].x) * 180 / M_PI;
        QVERIFY2(std::abs(turned - 5 * std::round(roll / 5)) <= 1.0, qPrintable(QString::number(turned)));
        if (roll == 0) {
            QCOMPARE(g.points[0].y, g.points[1].y);
            QVERIFY(std::abs((g.points[0].x + g.points[1].x) / 2 - (f.rect.x + f.rect.width / 2)) <= 1);
        }
        QVERIFY(g.extentX <= -int(1.5 * E) + 2 && g.extentX >= -int(std::ceil(2.2 * E)) - 2);
        QVERIFY(g.extentY >= int(1.5 * E) - 2 && g.extentY <= int(std::ceil(2.2 * E)) + 2);
        // Kept: a second call computes nothing and finds nothing to do.
        rig.data[0].geometry.extentX = -12345;
        QCOMPARE(BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 1, rig.data.data()),
                 SFB_NOTHING_TO_DO);
        QCOMPARE(rig.data[0].geometry.extentX, -12345);
    }

    // The sides are measured on skin between 1/8 of the patch height above and 1/4
    // below the eye line: skin reaching 1.8 eye distances out there moves the side
    // to halfway between 1.5 and 1.8; the same skin lower down does not count.
    void sidesMeasuredAtTheEyeBand_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<double>("expected"); // left extent in eye distances
        QTest::newRow("at the eyes") << 224 << -1.65;
        QTest::newRow("below the band") << 320 << -1.5;
    }
    void sidesMeasuredAtTheEyeBand()
    {
        QFETCH(int, top);
        QFETCH(double, expected);
        SyntheticPortrait p = portrait();
        const SFBFaceRecord &r = p.faces()[0];
        const double E = std::hypot(r.rightEyeX - r.leftEyeX, r.rightEyeY - r.leftEyeY);
        const int from = int(320 - 1.8 * E);
        p.addSkinPatch(from, top, 300 - from, 40, 5);
        Rig rig(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
        BFBFace f;
        BFB_FaceFromRecord(&r, p.width(), p.height(), &f);
        // A box wide enough to hold both sides (a detector's box ends at the cheeks).
        f.rect.x = int(320 - 2.3 * E);
        f.rect.width = int(4.6 * E);
        rig.addFace(f.rect, f.leftEyeBox, f.rightEyeBox);
        QCOMPARE(BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 1, rig.data.data()), SFB_OK);
        const BFBFaceGeometry &g = rig.data[0].geometry;
        QVERIFY2(std::abs(g.extentX - expected * E) <= 4,
                 qPrintable(QString("%1 vs %2").arg(g.extentX).arg(expected * E)));
        QVERIFY2(std::abs(g.extentY - 1.5 * E) <= 4, qPrintable(QString::number(g.extentY)));
    }

    // A photo without a skin-coloured pixel still gives the face a geometry (its
    // sides then at the clamped limits); the entry is claimed by id.
    void noSkinStillGivesGeometry()
    {
        const SyntheticPortrait p = portrait();
        std::vector<uint8_t> grey(p.rgb().size(), 90);
        Rig rig(grey, p.width(), p.height(), SFB_FORMAT_NV12);
        BFBFace f;
        BFB_FaceFromRecord(&p.faces()[0], p.width(), p.height(), &f);
        rig.addFace(f.rect, f.leftEyeBox, f.rightEyeBox);
        rig.faces[0].id = 9;
        rig.data[0] = BFBFaceData{}; // a free entry
        QCOMPARE(BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 1, rig.data.data()), SFB_OK);
        QCOMPARE(rig.data[0].faceId, 9);
        QCOMPARE(rig.data[0].geometry.valid, 1u);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    // Collisions: the face with the smaller box loses its geometry where the two
    // quadrilateral boxes overlap; a face box corner strictly inside another
    // face's quadrilateral takes that face's geometry whatever the sizes.
    void collidingFacesLoseTheirGeometry()
    {
        SyntheticPortrait p(900, 500);
        SyntheticFaceOptions o;
        o.faceWidth = 200;
        o.cx = 250;
        o.cy = 230;
        p.addFace(o);
        o.faceWidth = 150;
        o.cx = 640;
        o.id = 2;
        p.addFace(o);
        Rig rig(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
        for (const SFBFaceRecord &r : p.faces()) {
            BFBFace f;
            BFB_FaceFromRecord(&r, p.width(), p.height(), &f);
            rig.addFace(f.rect, f.leftEyeBox, f.rightEyeBox);
        }
        QCOMPARE(BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 2, rig.data.data()), SFB_OK);
        // Apart: both keep it.
        QCOMPARE(rig.data[0].geometry.valid, 1u);
        QCOMPARE(rig.data[1].geometry.valid, 1u);
        // A small box sitting inside the large face's quadrilateral: the large face loses it.
        for (BFBFaceData &d : rig.data)
            d = BFBFaceData{};
        rig.data[0].faceId = 1;
        rig.data[1].faceId = 2;
        rig.faces[1].rect = {60, 90, 40, 40};
        rig.faces[1].leftEyeBox = {65, 100, 8, 8};
        rig.faces[1].rightEyeBox = {85, 100, 8, 8};
        BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 2, rig.data.data());
        QCOMPARE(rig.data[0].geometry.valid, 0u);
        QVERIFY(!(rig.data[0].preparedFeatures & BFB_FEATURE_FACE_SLIMMING));
        QCOMPARE(rig.data[0].geometry.extra, 1u); // computed, then taken back
        // Overlapping quadrilateral boxes, no corner inside: the smaller box loses.
        for (BFBFaceData &d : rig.data)
            d = BFBFaceData{};
        rig.data[0].faceId = 1;
        rig.data[1].faceId = 2;
        BFBFace f;
        BFB_FaceFromRecord(&p.faces()[1], p.width(), p.height(), &f);
        rig.faces[1] = f;
        rig.faces[1].id = 2;
        for (BFBRect *b : {&rig.faces[1].rect, &rig.faces[1].leftEyeBox, &rig.faces[1].rightEyeBox})
            b->x -= 150; // the quadrilaterals overlap, the boxes stay clear of them
        BFB_FaceRegions(rig.core(), rig.img.image(), rig.faces.data(), 2, rig.data.data());
        QCOMPARE(rig.data[0].geometry.valid, 1u);
        QCOMPARE(rig.data[1].geometry.valid, 0u);
    }

    // ---- the step --------------------------------------------------------------------

    // Only inactive faces: 97, nothing allocated is left. A format without a job:
    // 97 and the image unchanged; the warp is destroyed on every path.
    void stepWithNothingToSlim()
    {
        Rig rig(noiseRgb(160, 120, 3), 160, 120, SFB_FORMAT_YCBCR444_PLANAR);
        const BFBRect box{50, 30, 60, 60};
        BFBFaceData &d = rig.addFace(box, {60, 45, 12, 12}, {88, 45, 12, 12});
        giveGeometry(d, box, {30, 10, 100, 100}, -40, 40);
        rig.core()->slimmingLevel = 200;
        const std::vector<uint8_t> before = rig.img.lumaPlane();
        QCOMPARE(BFB_FaceSlimming(rig.core()), SFB_NOTHING_TO_DO); // 4:4:4 has no job
        QVERIFY(rig.img.lumaPlane() == before);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
        rig.entries[0].valid = 0;
        QCOMPARE(BFB_FaceSlimming(rig.core()), SFB_NOTHING_TO_DO);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    // ---- quality ---------------------------------------------------------------------

    // Level 200 on the synthetic portrait: the jaw comes in by the profile's peak
    // within a pixel, the centre line stays, the forehead and eyes do not move, and
    // no step between neighbours grows (nothing torn), on skin or a checkerboard.
    void jawDrawnInNothingTorn_data()
    {
        QTest::addColumn<bool>("checkerboard");
        QTest::newRow("plain backdrop") << false;
        QTest::newRow("checkerboard backdrop") << true;
    }
    void jawDrawnInNothingTorn()
    {
        QFETCH(bool, checkerboard);
        const SyntheticPortrait p = portrait();
        const int w = p.width(), h = p.height();
        std::vector<uint8_t> rgb = p.rgb();
        if (checkerboard) {
            const SyntheticMasks &m = p.masks();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = size_t(y) * size_t(w) + size_t(x);
                    if (m.skin[i] || m.eyes[i] || m.brows[i] || m.lips[i])
                        continue;
                    const uint8_t v = ((x / 8 + y / 8) & 1) ? 40 : 90; // darker than skin
                    rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = v;
                }
        }
        const EnginePlanes original(rgb, w, h, SFB_FORMAT_YCBCR420_PLANAR);
        const std::vector<uint8_t> before = original.lumaPlane();
        const EngineRun run = runEngine(rgb, w, h, p.faces(), SFB_FORMAT_YCBCR420_PLANAR, 200);
        QCOMPARE(run.result, SFB_OK);
        const std::vector<uint8_t> &after = run.luma;
        // Expected peak: eye distance D (box centres), amplitude D x 200 x 160 / 256
        // in 1/1024 pixel, below a third of the side width (1.5 D).
        const SFBFaceRecord &f = p.faces()[0];
        const double D = std::hypot(f.rightEyeX - f.leftEyeX, f.rightEyeY - f.leftEyeY);
        const double peak = std::floor(D * 200 * 160 / 256) / 1024;
        int leftMost = 0, rightMost = 0;
        const int cx = 320;
        for (int y = 300; y < 410; ++y) {
            const int l0 = edgeAt(before, w, y, 60, 1, cx), l1 = edgeAt(after, w, y, 60, 1, cx);
            const int r0 = edgeAt(before, w, y, w - 60, -1, cx), r1 = edgeAt(after, w, y, w - 60, -1, cx);
            if (l0 >= 0 && l1 >= 0)
                leftMost = std::max(leftMost, l1 - l0);
            if (r0 >= 0 && r1 >= 0)
                rightMost = std::max(rightMost, r0 - r1);
        }
        QVERIFY2(std::abs(leftMost - peak) <= 1.0,
                 qPrintable(QString("left %1, peak %2").arg(leftMost).arg(peak)));
        QVERIFY2(std::abs(rightMost - peak) <= 1.0,
                 qPrintable(QString("right %1, peak %2").arg(rightMost).arg(peak)));
        // The centre line: the lips' middle per row.
        const std::vector<uint8_t> &lips = p.masks().lips;
        for (int y = 0; y < h; ++y) {
            int a = -1, b = -1;
            for (int x = 0; x < w; ++x)
                if (lips[size_t(y) * size_t(w) + size_t(x)]) {
                    if (a < 0)
                        a = x;
                    b = x;
                }
            if (a < 0 || b - a < 20)
                continue;
            // The lips' colour (Cr) edges after the warp, in this row.
            auto redEdge = [&](const std::vector<uint8_t> &luma, int from, int dir) {
                for (int x = from; x != cx; x += dir)
                    if (luma[size_t(y) * size_t(w) + size_t(x)] < 110)
                        return x;
                return -1;
            };
            const int la = redEdge(after, a - 15, 1), lb = redEdge(after, b + 15, -1);
            const int oa = redEdge(before, a - 15, 1), ob = redEdge(before, b + 15, -1);
            if (la < 0 || lb < 0 || oa < 0 || ob < 0)
                continue;
            QVERIFY2(std::abs((la + lb) - (oa + ob)) <= 2, qPrintable(QString("row %1").arg(y)));
        }
        // Above the eye line by more than a grid cell: unchanged.
        const int eyeLine = std::min(f.leftEyeY, f.rightEyeY);
        int moved = 0;
        for (int y = 0; y < eyeLine - 24; ++y)
            for (int x = 0; x < w; ++x)
                moved = std::max(moved, std::abs(int(after[size_t(y) * size_t(w) + size_t(x)]) -
                                                 int(before[size_t(y) * size_t(w) + size_t(x)])));
        QVERIFY2(moved <= 1, qPrintable(QString::number(moved)));
        QVERIFY(largestStep(after, w, h) <= largestStep(before, w, h));
        QVERIFY(run.guards);
    }
};

QTEST_APPLESS_MAIN(FaceSlimmingTest)
#include "tst_faceslimming.moc"
