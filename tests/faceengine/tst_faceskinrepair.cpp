// The small image operations of blemish removal and deflash, and the exact
// rules of their blends and tables, on hand-made images.

#include <QtTest>

#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbblemish.h"
#include "faceengine/pipeline/bfbdeflash.h"
#include "faceengine/pipeline/bfbstepimages.h"

namespace
{

// A grey image that owns its memory. Values fill it row by row and the rest stays 0, so there may
// be at most w * h of them. Rows are taken to follow each other without padding, both here and in
// at(). It must not be copied, as both copies would free the same plane.
struct Grey {
    CountingAllocator alloc;
    SFBImage img{};
    Grey(int w, int h, std::initializer_list<int> values = {})
    {
        BFB_AllocGrayImage(alloc.get(), &img, w, h);
        std::memset(img.planes[0].data, 0, size_t(w) * size_t(h));
        int i = 0;
        for (int v : values)
            img.planes[0].data[i++] = uint8_t(v);
    }
    // Runs before the members are destroyed, so the allocator is still there to take the plane
    // back.
    ~Grey() { BFB_FreeImage(alloc.get(), &img); }
    int at(int x, int y) const { return img.planes[0].data[y * img.width + x]; }
};

} // namespace

// Each slot builds its small images by hand and checks exact results, so a change of rounding in
// the engine shows up here. A slot whose name ends in _data fills the table from which Qt Test
// runs the slot of the same name, once per row.
class FaceSkinRepairTest : public QObject
{
    Q_OBJECT

  private slots:
    void chromaPhaseByFormat_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<QVector<int>>("phases"); // k=0, 1 even, 1 odd, 2 even, 2 odd, 3
        // The rows are related: each UYVY phase is the YUYV phase with its lowest bit flipped, and
        // each NV12 phase is the YUYV phase halved, so 3 becomes 2 and 1. The planar formats need
        // no phase.
        QTest::newRow("YUYV") << uint32_t(SFB_FORMAT_YUYV) << QVector<int>{0, 1, 3, 3, 1, 2};
        QTest::newRow("UYVY") << uint32_t(SFB_FORMAT_UYVY) << QVector<int>{1, 0, 2, 2, 0, 3};
        QTest::newRow("NV12") << uint32_t(SFB_FORMAT_NV12) << QVector<int>{0, 0, 1, 1, 0, 1};
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << QVector<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("I444") << uint32_t(SFB_FORMAT_YCBCR444_PLANAR) << QVector<int>{0, 0, 0, 0, 0, 0};
    }
    void chromaPhaseByFormat()
    {
        QFETCH(uint32_t, format);
        QFETCH(QVector<int>, phases);
        // 4 and 5 stand for an even and an odd second argument. It matters only for k = 1 and 2,
        // whose phases change places when it is odd: YUYV gives 1 and 3 for even, 3 and 1 for odd.
        const int got[6] = {BFB_ChromaPhase(0, 4, format), BFB_ChromaPhase(1, 4, format),
                            BFB_ChromaPhase(1, 5, format), BFB_ChromaPhase(2, 4, format),
                            BFB_ChromaPhase(2, 5, format), BFB_ChromaPhase(3, 4, format)};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(got[i], phases[i]);
        // A k beyond 3 has no phase of its own and must give 0 in every format.
        QCOMPARE(int(BFB_ChromaPhase(4, 0, format)), 0);
    }

    void bilinearScaleOfTheSameSizeReproduces()
    {
        Grey s(5, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150});
        Grey d(5, 3);
        QCOMPARE(BFB_ScaleGrayBilinear(&s.img, &d.img), SFB_OK);
        QVERIFY(std::memcmp(s.img.planes[0].data, d.img.planes[0].data, 15) == 0);
    }

    // 2 x 2 to 4 x 4: columns 0 and 1 interpolate, 2 and 3 repeat the last
    // source column; rows likewise.
    void bilinearScaleRepeatsTheLastColumnAndRow()
    {
        Grey s(2, 2, {0, 100, 40, 200});
        Grey d(4, 4);
        QCOMPARE(BFB_ScaleGrayBilinear(&s.img, &d.img), SFB_OK);
        // Target column 1 falls at source 0.5, so the first row gives (0 + 100) / 2 = 50, and cell
        // (1, 1) is the mean of all four samples, 340 / 4 = 85. Column 3 would fall at 1.5, past
        // the last source column, and repeats it.
        const int expected[4][4] = {
            {0, 50, 100, 100}, {20, 85, 150, 150}, {40, 120, 200, 200}, {40, 120, 200, 200}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(d.at(x, y), expected[y][x]);
        // Shares its plane with s and differs only in format, so the refusal must come from the
        // format alone. It is never freed here, since s owns the memory.
        SFBImage colour = s.img;
        colour.format = SFB_FORMAT_YCBCR444_PLANAR;
        QCOMPARE(BFB_ScaleGrayBilinear(&colour, &d.img), SFB_UNSUPPORTED_FORMAT);
    }

    void stretchMapsOntoTheRangeOrZero()
    {
        // With no spread between lowest and highest value there is nothing to divide by; the
        // result is all 0.
        Grey flat(3, 1, {7, 7, 7});
        BFB_StretchGray(&flat.img, 255);
        QCOMPARE(flat.at(0, 0) + flat.at(1, 0) + flat.at(2, 0), 0);
        Grey ramp(3, 1, {20, 60, 120});
        BFB_StretchGray(&ramp.img, 255);
        QCOMPARE(ramp.at(0, 0), 0);
        // The lowest value goes to 0 and the highest to the given top: (60 - 20) * 255 / (120 -
        // 20) = 102.
        QCOMPARE(ramp.at(1, 0), 40 * 255 / 100);
        QCOMPARE(ramp.at(2, 0), 255);
        Grey level(3, 1, {20, 60, 120});
        BFB_StretchGray(&level.img, 190);
        QCOMPARE(level.at(2, 0), 190);
    }

    void blurOnceWithWindowOneChangesNothing()
    {
        Grey g(8, 8, {255, 0, 255, 0});
        // The core is empty but for its allocator, the one part of it that this test sets up for
        // the blur.
        BFBCore core{};
        core.allocator = g.alloc.get();
        // A window of one pixel averages each sample with nothing else, so the image also serves
        // unchanged as input for the next call.
        QCOMPARE(BFB_BoxBlurOnce(&core, &g.img, nullptr, 1), SFB_OK);
        QCOMPARE(g.at(0, 0), 255);
        QCOMPARE(g.at(1, 0), 0);
        // With three pixels the 0 at column 1 takes in its neighbours of 255 and must rise.
        QCOMPARE(BFB_BoxBlurOnce(&core, &g.img, nullptr, 3), SFB_OK);
        QVERIFY(g.at(1, 0) > 0);
    }

    void cloneCopiesEveryPlane()
    {
        CountingAllocator alloc;
        SFBImage src{}, dst{};
        QCOMPARE(BFB_AllocImage(alloc.get(), &src, 6, 4, SFB_FORMAT_YCBCR420_PLANAR), SFB_OK);
        // The planes start at 0, 50 and 100, so planes that were swapped or copied twice would
        // show. Filling runs over the full stride, with 4 luma rows and 2 chroma rows, because the
        // comparison below covers the padding as well.
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < src.planes[p].stride * (p ? 2 : 4); ++i)
                src.planes[p].data[i] = uint8_t(p * 50 + i);
        QCOMPARE(BFB_CloneImage(alloc.get(), &src, &dst), SFB_OK);
        QCOMPARE(dst.format, src.format);
        for (int p = 0; p < 3; ++p)
            QVERIFY(std::memcmp(src.planes[p].data, dst.planes[p].data,
                                size_t(src.planes[p].stride) * (p ? 2 : 4)) == 0);
        BFB_FreeImage(alloc.get(), &src);
        BFB_FreeImage(alloc.get(), &dst);
        // Each image must have had memory of its own and given all of it back: a block left over,
        // from either the source or the clone, makes the count differ from 0.
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    // ---- blemish removal ----------------------------------------------------------

    void blemishCellSizeFollowsTheLongerSide_data()
    {
        QTest::addColumn<int>("longer");
        QTest::addColumn<int>("k");
        // The rows sit on both sides of each step. The size doubles at 450, 1050 and 2250, which
        // are 600, 1200 and 2400 less 150.
        QTest::newRow("100") << 100 << 1;
        QTest::newRow("449") << 449 << 1;
        QTest::newRow("450") << 450 << 2;
        QTest::newRow("1049") << 1049 << 2;
        QTest::newRow("1050") << 1050 << 4;
        QTest::newRow("2249") << 2249 << 4;
        QTest::newRow("2250") << 2250 << 8;
        QTest::newRow("4649") << 4649 << 8;
    }
    void blemishCellSizeFollowsTheLongerSide()
    {
        QFETCH(int, longer);
        QFETCH(int, k);
        QCOMPARE(BFB_BlemishCellSize(longer), k);
    }

    void blemishGainsHoldTheirRules()
    {
        const uint8_t *y = BFB_BlemishGain(0), *cb = BFB_BlemishGain(1), *cr = BFB_BlemishGain(2);
        QCOMPARE(int(y[0]), 0);
        // The gain lifts values slightly and stops at 255. The probes at 225 and 226 pin the
        // rounding, since the output jumps from 229 to 231 there, and at 128 the two chroma tables
        // differ by one.
        QCOMPARE(int(y[100]), 102);
        QCOMPARE(int(y[225]), 229);
        QCOMPARE(int(y[226]), 231);
        QCOMPARE(int(y[250]), 255);
        QCOMPARE(int(cb[128]), 130);
        QCOMPARE(int(cr[128]), 131);
        QCOMPARE(int(cr[250]), 255);
    }

    // The weight rectangle grows by a quarter of the box; a second angle of
    // 45, 90, -45 or -90 moves it an eighth along the face's axis.
    void blemishWeightRectangle_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("second");
        QTest::addColumn<QRect>("expected");
        // The box is 80 x 80 at (40, 40). A quarter, 20, is added at both ends along the face,
        // giving rows 20 to 140. At roll 90 the same growth goes into the columns. The shift from
        // the second angle is 80 / 8 = 10, with the sign of that angle.
        QTest::newRow("level") << 0 << 0 << QRect(40, 20, 80, 120);
        QTest::newRow("level, second 30 ignored") << 0 << 30 << QRect(40, 20, 80, 120);
        QTest::newRow("level, second 90") << 0 << 90 << QRect(50, 20, 80, 120);
        QTest::newRow("level, second -45") << 0 << -45 << QRect(30, 20, 80, 120);
        QTest::newRow("roll 90") << 90 << 0 << QRect(20, 40, 120, 80);
        QTest::newRow("roll 90, second 90") << 90 << 90 << QRect(20, 50, 120, 80);
    }
    void blemishWeightRectangle()
    {
        QFETCH(int, angle);
        QFETCH(int, second);
        QFETCH(QRect, expected);
        // The 400 x 400 bounds lie far from the grown box, so clipping plays no part in the
        // expected values.
        const BFBRect r = {40, 40, 80, 80};
        BFBRect out;
        BFB_BlemishWeightRect(&r, angle, second, 400, 400, &out);
        QCOMPARE(QRect(out.x, out.y, out.width, out.height), expected);
    }

    // Cells whose mask corners are all 0 are skipped; elsewhere the sample moves
    // toward the gained work value by the mask's weight, never past L.
    void blemishBlendFollowsTheMask()
    {
        CountingAllocator alloc;
        SFBImage img{};
        BFB_AllocImage(alloc.get(), &img, 16, 16, SFB_FORMAT_YCBCR444_PLANAR);
        for (int p = 0; p < 3; ++p)
            std::memset(img.planes[p].data, 100, size_t(img.planes[p].stride) * 16);
        Grey H(8, 8), P(8, 8);
        std::memset(P.img.planes[0].data, 200, 64);
        H.img.planes[0].data[3 * 8 + 3] = 128; // one mask sample at (3, 3)
        const BFBRect reduced = {4, 4, 8, 8};
        // Mask and work image are indexed from the corner of the box, while {8, 8} places that
        // corner in the image, so mask sample (3, 3) acts on image pixel (11, 11).
        QCOMPARE(BFB_BlemishBlendPlane(0, &img, &P.img, &H.img, {8, 8}, &reduced, BFB_BlemishGain(0), 1),
                 SFB_OK);
        auto Y = [&](int x, int y) { return int(img.planes[0].data[y * img.planes[0].stride + x]); };
        // A mask of 128 out of 256 goes half way: half of the old 100 plus half of the gained 200.
        // The neighbours on both sides have mask 0 and must keep exactly 100.
        QCOMPARE(Y(8 + 3, 8 + 3), (BFB_BlemishGain(0)[200] * 128 + 128 * 100) >> 8);
        QCOMPARE(Y(8 + 2, 8 + 3), 100);
        QCOMPARE(Y(8 + 4, 8 + 3), 100);
        // Refusals: a box larger than the mask, a negative origin, NV12 chroma.
        const BFBRect tooBig = {0, 0, 9, 8}, negative = {-2, 0, 4, 4};
        QCOMPARE(BFB_BlemishBlendPlane(0, &img, &P.img, &H.img, {8, 8}, &tooBig, BFB_BlemishGain(0), 1),
                 SFB_INVALID_ARGUMENT);
        QCOMPARE(BFB_BlemishBlendPlane(0, &img, &P.img, &H.img, {8, 8}, &negative, BFB_BlemishGain(0), 1),
                 SFB_INVALID_ARGUMENT);
        SFBImage nv12{};
        BFB_AllocImage(alloc.get(), &nv12, 16, 16, SFB_FORMAT_NV12);
        // Plane 1 of NV12 holds Cb and Cr interleaved, which this blend does not take; it has to
        // refuse rather than write into both.
        QCOMPARE(BFB_BlemishBlendPlane(1, &nv12, &P.img, &H.img, {0, 0}, &reduced, BFB_BlemishGain(1), 1),
                 SFB_UNSUPPORTED_FORMAT);
        BFB_FreeImage(alloc.get(), &nv12);
        BFB_FreeImage(alloc.get(), &img);
    }

    // ---- deflash ---------------------------------------------------------------------

    void deflashLevelTableTopsAt191()
    {
        uint8_t lut[256];
        BFB_DeflashLevelTable(255, lut);
        // The top of the table is three quarters of the level, rounded down: 255 gives 191.25, so
        // 191, and 200 gives 150.
        QCOMPARE(int(lut[255]), 191);
        QCOMPARE(int(lut[0]), 0);
        // Stronger input may never give a weaker result, and no entry may pass the top value.
        for (int i = 1; i < 256; ++i)
            QVERIFY(lut[i] >= lut[i - 1] && lut[i] <= 191);
        BFB_DeflashLevelTable(200, lut);
        QCOMPARE(int(lut[255]), 150);
    }

    void shineFadeTableHoldsItsListedValues()
    {
        // Pairs of index and expected value. The table climbs from 0, reaches 255 at index 127 and
        // stays there.
        const int probes[][2] = {{0, 0},     {1, 3},     {10, 26},   {51, 127}, {100, 222},
                                 {126, 254}, {127, 255}, {128, 255}, {255, 255}};
        for (const auto &p : probes)
            QCOMPARE(int(BFB_ShineFadeTable[p[0]]), p[1]);
    }

    // Luma only darkens toward the work value (a pixel already darker keeps its
    // value); chroma moves toward the mean of the work value and the face's
    // skin chroma; cells with no strength are skipped.
    void deflashBlendDarkensOnly()
    {
        CountingAllocator alloc;
        SFBImage img{};
        BFB_AllocImage(alloc.get(), &img, 64, 64, SFB_FORMAT_YCBCR444_PLANAR);
        std::memset(img.planes[0].data, 200, size_t(img.planes[0].stride) * 64);
        // One row darker than the work value of 120, to show that the luma blend never brightens.
        for (int x = 0; x < 64; ++x)
            img.planes[0].data[20 * img.planes[0].stride + x] = 50; // a dark row
        std::memset(img.planes[1].data, 100, size_t(img.planes[1].stride) * 64);
        std::memset(img.planes[2].data, 100, size_t(img.planes[2].stride) * 64);
        Grey Q(16, 16), P(16, 16);
        // The 16 x 16 strength map covers the 64 x 64 image, so one sample serves 4 x 4 pixels.
        // The first 8 rows hold 191, which is image rows 0 to 31; the rows below have strength 0.
        std::memset(Q.img.planes[0].data, 191, 16 * 8); // the upper half at full strength
        std::memset(P.img.planes[0].data, 120, 256);
        const BFBRect q = {0, 0, 16, 16}, T = {0, 0, 16, 16};
        // The last argument is the skin chroma. Luma has no use for it and gets 0; the Cr plane
        // gets 160.
        QCOMPARE(BFB_DeflashBlendPlane(0, &img, &P.img, &Q.img, {0, 0}, &q, &T, 0), SFB_OK);
        QCOMPARE(BFB_DeflashBlendPlane(2, &img, &P.img, &Q.img, {0, 0}, &q, &T, 160), SFB_OK);
        auto at = [&](int p, int x, int y) { return int(img.planes[p].data[y * img.planes[p].stride + x]); };
        // The weights are 191 for the work value and 64 for the old one: (12800 + 22920) >> 8 =
        // 139.
        QCOMPARE(at(0, 5, 5), (64 * 200 + 191 * 120) >> 8);
        // A plain blend would lift this pixel from 50 to 102.
        QCOMPARE(at(0, 5, 20), 50);  // darker than its target: kept
        QCOMPARE(at(0, 5, 50), 200); // no strength
        // The chroma target is the mean of work value and skin chroma, (120 + 160) / 2 = 140,
        // which gives (6400 + 26740) >> 8 = 129. Unlike luma, chroma may rise.
        QCOMPARE(at(2, 5, 5), (64 * 100 + 191 * 140) >> 8);
        QCOMPARE(at(2, 5, 50), 100);
        // A box without width must be refused as an invalid argument, not taken as a blend with
        // nothing to do.
        const BFBRect empty = {0, 0, 0, 4};
        QCOMPARE(BFB_DeflashBlendPlane(0, &img, &P.img, &Q.img, {0, 0}, &empty, &T, 0), SFB_INVALID_ARGUMENT);
        BFB_FreeImage(alloc.get(), &img);
    }
};

// The tests work on plain memory only, so they run without an application object.
QTEST_APPLESS_MAIN(FaceSkinRepairTest)
#include "tst_faceskinrepair.moc"
