// The skin steps' image kernels against direct references: box blur and grid box
// mean against window sums, connected regions, mask growing, the blend row
// kernels (vector path against the single-pixel rule on fuzzed rows), the level
// table and the skin-tone test.

#include <QtTest>

#include <cstring>
#include <random>
#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfbmorph.h"
#include "faceengine/analysis/bfbregions.h"
#include "faceengine/analysis/bfbskinmask.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbblendrows.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbskinsmoothing.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// Small grey images and hand-made weight grids go through the kernels, and the results are
// compared with window sums, single-pixel rules or values worked out by hand. The kernels that
// need a core get a BareCore, whose allocator can be told to fail at a chosen request and counts
// the blocks still held. Many tests therefore check both the pixels and that nothing is left
// allocated. Kernels work in place, so expected values are computed or the input copied before the
// call.
struct Grey {
    std::vector<uint8_t> px;
    SFBImage img{};
    Grey(int w, int h, uint8_t v = 0) : px(size_t(w) * size_t(h), v)
    {
        img.format = SFB_FORMAT_GREY;
        img.width = w;
        img.height = h;
        img.planes[0] = {w, px.data()};
    }
    // The plane pointer is set again to the copy's own pixels. With the copied pointer, a blur of
    // the copy would write into the original. Assignment is deleted because the default one would
    // bring that sharing back.
    Grey(const Grey &o) : px(o.px), img(o.img) { img.planes[0].data = px.data(); }
    Grey &operator=(const Grey &) = delete;
    uint8_t &at(int x, int y) { return px[size_t(y) * size_t(img.width) + size_t(x)]; }
};

// A core with nothing but an allocator and a progress callback.
struct BareCore {
    CountingAllocator alloc;
    // Value initialisation clears the fields the constructor does not set, so a test sets only
    // what its kernel reads, such as entryCount.
    BFBCore core{};
    BareCore()
    {
        core.allocator = alloc.get();
        // Kernels that report progress call through this pointer. The cancelling test replaces it
        // with a function that returns 1.
        core.progress = BFB_DefaultProgress;
    }
};

// The box blur's rule written out directly from the window sums.
std::vector<uint8_t> directBlur(const Grey &g, int t)
{
    // An even t is raised to the next odd window, so 2 gives 3 and 12 gives 13, with v pixels on
    // either side of the centre.
    const int W = g.img.width, H = g.img.height, N = t | 1, v = N / 2;
    std::vector<uint8_t> out(g.px.size());
    // The reciprocal of the full window in 1/2^20 units, rounded to nearest by computing one extra
    // bit. For N = 3, 2097152 / 9 = 233016, plus 1 and halved gives 116508.
    const uint32_t R = ((1u << 21) / uint32_t(N * N) + 1) >> 1;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const int r0 = std::max(0, r - v), r1 = std::min(H - 1, r + v);
            const int c0 = std::max(0, c - v), c1 = std::min(W - 1, c + v);
            const int nr = r1 - r0 + 1, nc = c1 - c0 + 1;
            uint32_t S = 0;
            for (int y = r0; y <= r1; ++y)
                for (int x = c0; x <= c1; ++x)
                    S += g.px[size_t(y) * size_t(W) + size_t(x)];
            uint32_t value;
            // The order of the cases matters. A window cut at the left or right edge is divided
            // exactly, even when it is also cut at the top or bottom. One cut only at the top or
            // bottom uses a truncated reciprocal, and a full window uses the rounded R.
            if (nc < N)
                value = S / uint32_t(nr * nc);
            else if (nr == N)
                value = (S * R) >> 20;
            else
                value = (S * ((1u << 20) / uint32_t(nr * N))) >> 20;
            out[size_t(r) * size_t(W) + size_t(c)] = uint8_t(std::min(value, 255u));
        }
    return out;
}

} // namespace

class FaceKernelsTest : public QObject
{
    Q_OBJECT

  private slots:
    void boxBlurOfUniformAreas()
    {
        BareCore b;
        Grey g(9, 6, 100);
        QCOMPARE(BFB_BoxBlur(&b.core, &g.img, nullptr, 3), SFB_OK);
        // Inside, 900 * 116508 falls just short of 100 * 2^20, so the shift gives 99. Columns 0
        // and 8 have a cut window and divide 600 by 6, or 400 by 4 in the corners, exactly to 100.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                QCOMPARE(int(g.at(x, y)), x == 0 || x == 8 ? 100 : 99);
        Grey w(8, 7, 255);
        QCOMPARE(BFB_BoxBlur(&b.core, &w.img, nullptr, 7), SFB_OK);
        for (int x = 0; x < 8; ++x)
            QCOMPARE(int(w.at(x, 3)), 255);
        // The window here is 4 rows by 7 columns, with reciprocal 1048576 / 28 = 37449 after
        // truncation. 7140 * 37449 is just under 255 * 2^20, so white drops to 254, while the
        // corner divides exactly.
        QCOMPARE(int(w.at(3, 0)), 254);
        QCOMPARE(int(w.at(0, 0)), 255);
        // Window 107: the rounded reciprocal makes a whole white window 256; 255 is stored.
        Grey big(110, 110, 255);
        // Here R is 92 where the true value is about 91.6, so 2919495 * 92 / 2^20 comes to 256.
        // Stored in a byte without the limit it would wrap to 0.
        QCOMPARE(BFB_BoxBlur(&b.core, &big.img, nullptr, 107), SFB_OK);
        QCOMPARE(int(big.at(55, 55)), 255);
        QCOMPARE(b.alloc.liveBlocks(), 0);
    }

    void boxBlurEqualsDirectWindowSums_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("t");
        QTest::newRow("t 2 is a 3 window") << 17 << 11 << 2;
        QTest::newRow("5") << 23 << 19 << 5;
        // With width 13 and window 13 only the middle column sees a full row of the window; the
        // other columns take the exact division.
        QTest::newRow("13 on a narrow image") << 13 << 40 << 12;
        QTest::newRow("25") << 61 << 37 << 25;
    }
    void boxBlurEqualsDirectWindowSums()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, t);
        std::mt19937 rng(uint32_t(width * 131 + t));
        Grey g(width, height);
        for (uint8_t &p : g.px)
            p = uint8_t(rng() & 0xFF);
        const std::vector<uint8_t> expected = directBlur(g, t);
        Grey whole = g, rect = g;
        BareCore b;
        QCOMPARE(BFB_BoxBlur(&b.core, &whole.img, nullptr, uint32_t(t)), SFB_OK);
        QVERIFY(whole.px == expected);
        // A rectangle gives its pixels the whole-image values and leaves the rest.
        const BFBRect r = {2, 3, width - 5, height - 4};
        QCOMPARE(BFB_BoxBlur(&b.core, &rect.img, &r, uint32_t(t)), SFB_OK);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                QCOMPARE(rect.px[i], inside ? expected[i] : g.px[i]);
            }
    }

    void boxBlurRefusals_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("t");
        QTest::addColumn<int>("expected");
        QTest::newRow("one past the right edge") << 1 << 20 << 3 << -4;
        QTest::newRow("negative origin") << -1 << 5 << 3 << -4;
        QTest::newRow("window wider than the image") << 0 << 20 << 21 << -4;
        // A window of 1 changes no pixel, so it succeeds even with a rectangle wholly outside the
        // 20 x 20 image.
        QTest::newRow("window 1 never refuses") << 50 << 50 << 1 << 0;
    }
    void boxBlurRefusals()
    {
        QFETCH(int, x);
        QFETCH(int, width);
        QFETCH(int, t);
        QFETCH(int, expected);
        BareCore b;
        Grey g(20, 20, 7);
        // One odd pixel makes the image uneven, so a blur that ran anyway would show in the
        // comparison.
        g.at(5, 5) = 200;
        const std::vector<uint8_t> before = g.px;
        const BFBRect r = {x, 0, width, 20};
        QCOMPARE(BFB_BoxBlur(&b.core, &g.img, &r, uint32_t(t)), expected);
        QVERIFY(g.px == before);
        QCOMPARE(b.alloc.allocateCalls(), 0);
    }

    void boxBlurFailsCleanlyWithoutMemory()
    {
        BareCore b;
        Grey g(20, 20, 7);
        g.at(5, 5) = 200;
        const std::vector<uint8_t> before = g.px;
        // The first allocation fails. The image must come back unchanged, not partly blurred.
        b.alloc.failAt(1);
        QCOMPARE(BFB_BoxBlur(&b.core, &g.img, nullptr, 5), SFB_OUT_OF_MEMORY);
        QVERIFY(g.px == before);
    }

    void gridBoxMeanSpreadsOnePixel()
    {
        BareCore b;
        b.core.entryCount = 2;
        Grey g(40, 30);
        g.at(20, 15) = 160;
        QCOMPARE(BFB_GridBoxMean(&b.core, &g.img), SFB_OK);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // The 160 is shared among 16 pixels, 10 each. Pixel 20 reaches outputs 19 to 22,
                // so the window for x covers x - 2 to x + 1, and likewise for y; the spread is not
                // centred.
                const bool block = x >= 19 && x <= 22 && y >= 14 && y <= 17;
                QCOMPARE(int(g.at(x, y)), block ? 10 : 0);
            }
        // An image 18 pixels wide comes back untouched, yet the result is still SFB_OK.
        Grey small(18, 40, 50);
        small.at(10, 10) = 90;
        const std::vector<uint8_t> keep = small.px;
        QCOMPARE(BFB_GridBoxMean(&b.core, &small.img), SFB_OK);
        QVERIFY(small.px == keep);
    }

    void gridBoxMeanStopsWhenAsked()
    {
        BareCore b;
        b.core.entryCount = 1;
        // A nonzero return from the progress function asks for a stop. The kernel must then
        // release its working memory before it returns SFB_CANCELLED.
        b.core.progress = [](intptr_t, int32_t, int32_t) { return int32_t(1); };
        Grey g(40, 30, 9);
        QCOMPARE(BFB_GridBoxMean(&b.core, &g.img), SFB_CANCELLED);
        QCOMPARE(b.alloc.liveBlocks(), 0);
    }

    void regionsOfAThreeByThreeBlock()
    {
        BareCore b;
        Grey g(6, 6);
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x)
                g.at(x, y) = 5;
        BFBRegionList list;
        BFB_InitRegionList(&list);
        QCOMPARE(BFB_FindRegions(&b.core, &g.img, &list, nullptr, 0x105), SFB_OK);
        BFBRegion *r = BFB_FirstRegion(&list);
        QVERIFY(r && !BFB_NextRegion(&list, r));
        QCOMPARE(r->pixelCount, 9);
        QCOMPARE(r->minX, 1);
        QCOMPARE(r->maxY, 3);
        // The order of the points is checked as well as the set: the last pixel in scan order
        // comes first. A change that finds the same nine pixels in another order fails here.
        const BFBPoint expected[9] = {{3, 3}, {2, 2}, {3, 2}, {2, 3}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}};
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(r->points[i].x, expected[i].x);
            QCOMPARE(r->points[i].y, expected[i].y);
        }
        BFB_FreeRegionList(b.alloc.get(), &list);
        QCOMPARE(b.alloc.liveBlocks(), 0);
    }

    void regionsJoinAcrossCornersAndArms()
    {
        BareCore b;
        // A U whose arms start on different rows, a corner pair, and a lone pixel.
        Grey g(12, 9);
        // The left arm has 5 pixels, the right arm 3 and the base 4, which makes 12. The arms
        // touch nothing in common until row 6, so two regions already begun have to be merged
        // there.
        for (int y = 1; y <= 5; ++y)
            g.at(1, y) = 1;
        for (int y = 3; y <= 5; ++y)
            g.at(4, y) = 1;
        for (int x = 1; x <= 4; ++x)
            g.at(x, 6) = 1;
        g.at(8, 1) = 1;
        g.at(9, 2) = 1;
        g.at(10, 7) = 1;
        BFBRegionList list;
        BFB_InitRegionList(&list);
        QCOMPARE(BFB_FindRegions(&b.core, &g.img, &list, nullptr, 1), SFB_OK);
        std::vector<int> counts, lastRows;
        for (BFBRegion *r = BFB_FirstRegion(&list); r; r = BFB_NextRegion(&list, r)) {
            counts.push_back(r->pixelCount);
            lastRows.push_back(r->maxY);
        }
        // Ordered by their last row: the corner pair (row 2), the U (row 6), the lone pixel (row 7).
        QCOMPARE(counts, (std::vector<int>{2, 12, 1}));
        QCOMPARE(lastRows, (std::vector<int>{2, 6, 7}));
        BFB_FreeRegionList(b.alloc.get(), &list);

        // The first corner has x = 5 and the second x = 3, so the area is reversed and is refused.
        // The list is used again after being freed without a new init, and since nothing is freed
        // after the last two calls, they must leave no blocks behind.
        const BFBPoint bad[2] = {{5, 0}, {3, 7}};
        QCOMPARE(BFB_FindRegions(&b.core, &g.img, &list, bad, 1), SFB_INVALID_ARGUMENT);
        Grey none(5, 5);
        QCOMPARE(BFB_FindRegions(&b.core, &none.img, &list, nullptr, 1), SFB_NOTHING_TO_DO);
        QCOMPARE(b.alloc.liveBlocks(), 0);
    }

    void regionSearchSurvivesEveryAllocationFailure()
    {
        Grey g(30, 20);
        std::mt19937 rng(5);
        for (uint8_t &p : g.px)
            p = (rng() % 3) == 0 ? 1 : 0;
        // Each round fails one allocation later than the round before, until the search gets
        // through. A fresh core restarts the count, and freeing must cope with a list that was
        // only partly built.
        for (int n = 1; n < 400; ++n) {
            BareCore b;
            b.alloc.failAt(n);
            BFBRegionList list;
            BFB_InitRegionList(&list);
            const SFBResult r = BFB_FindRegions(&b.core, &g.img, &list, nullptr, 1);
            BFB_FreeRegionList(b.alloc.get(), &list);
            QCOMPARE(b.alloc.liveBlocks(), 0);
            if (r == SFB_OK)
                break;
            QCOMPARE(r, SFB_OUT_OF_MEMORY);
        }
    }

    void limitRegionsKeepsOnlyLargerOnes()
    {
        BareCore b;
        Grey g(40, 4);
        for (int x = 0; x < 20; ++x)
            g.at(x, 0) = g.at(x, 1) = 1; // 40 pixels
        for (int x = 30; x < 35; ++x)
            g.at(x, 3) = g.at(x, 2) = 1; // 10 pixels
        BFBRegionList list;
        BFB_InitRegionList(&list);
        QCOMPARE(BFB_FindRegions(&b.core, &g.img, &list, nullptr, 1), SFB_OK);
        // The comparison is strict: a region of exactly 40 pixels does not pass a limit of 40.
        // With nothing large enough the call reports SFB_NOTHING_TO_DO and leaves the list fit for
        // the second call.
        QCOMPARE(BFB_LimitRegions(&list, 40), SFB_NOTHING_TO_DO);
        QCOMPARE(BFB_LimitRegions(&list, 20), SFB_OK);
        // The dropped region stays reachable through BFB_NextRegion with live set to 0, so code
        // walking the list has to look at that flag.
        BFBRegion *big = BFB_FirstRegion(&list), *small = BFB_NextRegion(&list, big);
        QCOMPARE(big->kept, 1);
        QCOMPARE(small->live, 0);
        BFB_FreeRegionList(b.alloc.get(), &list);
    }

    void growingAndMirroring()
    {
        CountingAllocator a;
        std::vector<uint8_t> m(25, 9);
        m[12] = 3;
        // Source and destination are the same buffer, so the kernel must not read pixels it has
        // already overwritten. Pixels that are not reached become 0, not their old 9.
        QCOMPARE(BFB_MorphGrow3x3(a.get(), m.data(), 5, 5, m.data(), 3, 0), SFB_OK);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                QCOMPARE(int(m[size_t(y * 5 + x)]), x >= 1 && x <= 3 && y >= 1 && y <= 3 ? 3 : 0);
        std::vector<uint8_t> corner(25, 9), out(25);
        corner[0] = 3;
        // Radius 2 around the corner would cover 5 x 5 pixels, but only the 3 x 3 part inside the
        // image exists, hence 9.
        QCOMPARE(BFB_MorphGrowRadius(a.get(), corner.data(), 5, 5, out.data(), 2, 3, 0), SFB_OK);
        QCOMPARE(std::count(out.begin(), out.end(), 3), 9L);
        Grey g(3, 1);
        g.px[0] = 0;
        g.px[1] = 1;
        g.px[2] = 2;
        QCOMPARE(BFB_MirrorGray(&g.img), SFB_OK);
        QCOMPARE(g.px, (std::vector<uint8_t>{2, 1, 0}));
        g.img.format = SFB_FORMAT_YCBCR420_PLANAR;
        QCOMPARE(BFB_MirrorGray(&g.img), SFB_UNSUPPORTED_FORMAT);
        QCOMPARE(a.liveBlocks(), 0);
    }

    void levelTableAndStrengths()
    {
        const int rows[][2] = {{4, 0},      {5, 1},      {8, 3},      {16, 8},     {32, 32},
                               {48, 73},    {64, 129},   {100, 315},  {128, 516},  {160, 806},
                               {192, 1161}, {224, 1581}, {240, 1814}, {254, 2031}, {255, 2048}};
        for (const auto &r : rows)
            QCOMPARE(BFB_SmoothLevelTable[r[0]], r[1]);
        // The table follows 2048 * (l / 255)^2 to within 1 but is not simply that value rounded:
        // level 8 gives about 2.02 by the formula and 3 in the table. The pinned rows above hold
        // such entries in place.
        for (int l = 1; l < 256; ++l) {
            QVERIFY(BFB_SmoothLevelTable[l] >= BFB_SmoothLevelTable[l - 1]);
            QVERIFY(std::abs(BFB_SmoothLevelTable[l] - 2048.0 * (l / 255.0) * (l / 255.0)) <= 1.0);
        }
        QCOMPARE(BFB_SmoothingStrength(128, 1), 770);
        QCOMPARE(BFB_SmoothingStrength(128, 3), 445);
        QCOMPARE(BFB_SmoothingStrength(255, 2), 1536);
        QCOMPARE(BFB_SmoothingStrength(4, 1), 0);
        QCOMPARE(BFB_DarknessOffset(0), 5);
        QCOMPARE(BFB_DarknessOffset(4), 5);
        QCOMPARE(BFB_DarknessOffset(255), 45);
        QCOMPARE(BFB_EnlargeFactorTable[0], 40960);
        QCOMPARE(BFB_EnlargeFactorTable[1], 41370);
        QCOMPARE(BFB_EnlargeFactorTable[127], 88678);
        QCOMPARE(BFB_EnlargeFactorTable[255], 122880);
    }

    void blendLimitsStayInRange()
    {
        BFBBlendBounds b;
        for (int lref : {0, 59, 60, 130, 200, 255}) {
            // The reference levels lie on both sides of 60, because anything lower is treated as
            // 60; the comparison of 10 with 60 below relies on that.
            BFB_BuildSmoothLimits(255, lref, &b);
            for (int t = 0; t < 256; ++t) {
                QVERIFY(b.low[t] >= 15 && b.low[t] <= 176);
                QVERIFY(b.mid[t] >= b.low[t]);
            }
        }
        BFBBlendBounds lo, clamped;
        BFB_BuildSmoothLimits(128, 10, &lo);
        BFB_BuildSmoothLimits(128, 60, &clamped);
        QVERIFY(std::memcmp(&lo, &clamped, sizeof lo) == 0);
    }

    void skinToneTest_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("cb");
        QTest::addColumn<int>("cr");
        QTest::addColumn<bool>("skin");
        QTest::newRow("typical skin") << 150 << 110 << 155 << true;
        // This row and the next differ by one step of Cb at the same Cr, which fixes the limit
        // between them exactly.
        QTest::newRow("Cb 104 with Cr 169 is too red") << 150 << 104 << 169 << false;
        QTest::newRow("Cb 103 with Cr 169 passes") << 150 << 103 << 169 << true;
        QTest::newRow("nearly grey") << 150 << 125 << 135 << false;
        QTest::newRow("too dark") << 39 << 110 << 155 << false;
        QTest::newRow("too blue-poor") << 150 << 89 << 160 << false;
        QTest::newRow("too little red") << 150 << 110 << 138 << false;
    }
    void skinToneTest()
    {
        QFETCH(int, y);
        QFETCH(int, cb);
        QFETCH(int, cr);
        QFETCH(bool, skin);
        const int t = 15;
        // The last two arguments are worked out by the caller from t. For 15 they are 464580 and
        // -1512621, the same for all rows of the table.
        QCOMPARE(BFB_SkinTest(y, cb, cr, t * 30972, t * 46747 - 2213826), skin);
    }

    // --- Blend row kernels ------------------------------------------------------------

    void blendCellCases_data()
    {
        QTest::addColumn<int>("topLeft");
        QTest::addColumn<bool>("interpolates");
        QTest::newRow("weight 0 leaves the cell") << 0 << false;
        QTest::newRow("45 is flat") << 45 << false;
        QTest::newRow("46 interpolates") << 46 << true;
    }
    void blendCellCases()
    {
        QFETCH(int, topLeft);
        QFETCH(bool, interpolates);
        // Two cells of width 4 and height 3; the corners differ so interpolation shows.
        const uint8_t weights[2][3] = {{uint8_t(topLeft), 128, 128}, {128, 128, 128}};
        const uint8_t targets[2][3] = {{100, 200, 200}, {100, 200, 200}};
        const int32_t widths[2] = {4, 4};
        std::vector<uint8_t> dst(8 * 3, 50);
        BFB_BlendRows45(&weights[0][0], &targets[0][0], dst.data(), 0, 2, 3, widths, 8, 3, 0, nullptr);
        if (topLeft == 0) {
            for (int x = 0; x < 4; ++x)
                QCOMPARE(int(dst[size_t(x)]), 50);
        } else if (!interpolates) {
            // A weight of 128 means the full way to the target. With 45 the distance of 50 gives
            // 45 * 50 / 128, about 17.6 levels, the same for all four pixels.
            const int flat = 50 + BFB_RoundShift(topLeft * (100 - 50), 7);
            for (int x = 0; x < 4; ++x)
                QCOMPARE(int(dst[size_t(x)]), flat);
        } else {
            QVERIFY(dst[3] > dst[0]); // the weight and target rise toward the right node
        }
        // The last cell of a call is flat: weight 128 gives exactly the target.
        for (int x = 4; x < 8; ++x)
            QCOMPARE(int(dst[size_t(x)]), 200);
        // Rows 3 and 45 are one rule.
        std::vector<uint8_t> a(8 * 3, 77), b(8 * 3, 77);
        BFB_BlendRows45(&weights[0][0], &targets[0][0], a.data(), 0, 2, 3, widths, 8, 3, 0, nullptr);
        BFB_BlendRows3(&weights[0][0], &targets[0][0], b.data(), 0, 2, 3, widths, 8, 3, 0, nullptr);
        QVERIFY(a == b);
    }

    void packedKernelsTouchOnlyLuma()
    {
        const uint8_t weights[2] = {128, 128};
        const uint8_t targets[2] = {200, 200};
        const int32_t widths[1] = {3};
        std::vector<uint8_t> row = {10, 11, 12, 13, 14, 15, 16, 17};
        // Writing starts at byte 1 and steps by two, so the three pixels are bytes 1, 3 and 5. The
        // even bytes stay, and byte 7 shows that the run stops after three.
        BFB_BlendRowsBFlat(weights, targets, row.data() + 1, 0, 1, 1, widths, 8, 2, 0, nullptr);
        QCOMPARE(row, (std::vector<uint8_t>{10, 200, 12, 200, 14, 200, 16, 17}));
    }

    void adaptiveFlatWeights()
    {
        // t = 30: bright and dark-feature pixels stay, deep ones move by 4, shallow by 17, light by 30.
        BFBBlendBounds b;
        std::memset(&b, 0, sizeof b);
        // Only entry 150, the target's own value, is filled in. Of the pixels, 160 is above the
        // target and 60 is not above low, so both stay. 80 lies between low and mid, 110 between
        // mid and the 120 passed in, and 130 above that.
        b.low[150] = 60;
        b.mid[150] = 100;
        const uint8_t weights[1] = {30};
        const uint8_t targets[1] = {150};
        const int32_t widths[1] = {5};
        std::vector<uint8_t> px = {160, 60, 80, 110, 130};
        BFB_BlendRowsCFlat(weights, targets, px.data(), 0, 1, 1, widths, 5, 1, 120, &b);
        // The expected moves are small: 4 * 70 / 128 is about 2.2 for pixel 80, 17 * 40 / 128
        // about 5.3 for 110 and 30 * 20 / 128 about 4.7 for 130.
        auto moved = [](int p, int k) { return p + BFB_RoundShift(k * (150 - p), 7); };
        QCOMPARE(px, (std::vector<uint8_t>{160, 60, uint8_t(moved(80, 4)), uint8_t(moved(110, 17)),
                                           uint8_t(moved(130, 30))}));
    }

    void vectorBlendEqualsSinglePixels()
    {
        std::mt19937 rng(11);
        for (int round = 0; round < 400; ++round) {
            // Varied counts and start offsets exercise unaligned starts and leftover pixels at the
            // end of a run. The buffer keeps at least 17 bytes beyond the run, and whole buffers
            // are compared, so a write outside the run is caught too.
            const int count = int(rng() % 90) + 1, offset = int(rng() % 16);
            const int k = int(rng() % 129), v = int(rng() % 256);
            std::vector<uint8_t> base(size_t(count + 32));
            for (uint8_t &p : base)
                p = uint8_t(rng());
            std::vector<uint8_t> a = base, b = base;
            BFB_BlendRun(a.data() + offset, count, 1, k, v);
            BFB_BlendRunScalar(b.data() + offset, count, 1, k, v);
            QVERIFY2(a == b, qPrintable(QString("count %1 k %2 v %3").arg(count).arg(k).arg(v)));
        }
    }

    void spansOfTwentyOrMoreUseTheirOwnReciprocal()
    {
        // The step is 1024 / (n + 1), cut down: 1024 / 20 = 51, 1024 / 21 = 48 and 1024 / 64 = 16.
        QCOMPARE(BFB_SpanStep(19), 51);
        QCOMPARE(BFB_SpanStep(20), 1024 / 21);
        QCOMPARE(BFB_SpanStep(63), 16);
        // A wide cell still interpolates without reading past the table.
        const uint8_t weights[2][2] = {{128, 128}, {128, 128}};
        const uint8_t targets[2][2] = {{0, 210}, {0, 210}};
        // The last cell of a call is flat, so a second cell one pixel wide is added to let the
        // 40-pixel cell interpolate.
        const int32_t widths[2] = {40, 1};
        std::vector<uint8_t> dst(41, 100);
        BFB_BlendRows64(&weights[0][0], &targets[0][0], dst.data(), 0, 2, 1, widths, 41, 2, 0, nullptr);
        QCOMPARE(int(dst[0]), 0);
        // Full weight makes each pixel equal to the interpolated target. The right node's 210
        // belongs to the next cell, so the last pixel of the wide one comes close to it without
        // reaching it.
        QVERIFY(dst[39] > 190 && dst[39] < 210);
    }
};

// No application object is created; the kernels are called directly and need no event loop.
QTEST_APPLESS_MAIN(FaceKernelsTest)
#include "tst_facekernels.moc"
