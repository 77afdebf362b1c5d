// The skin colour model, its likelihood map, the toning kernel and the tone
// curves the skin-toning step chooses: exact values on small hand-made images.

#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

#include "base/rowbands.h"
#include "countingallocator.h"
#include "faceengine/analysis/bfbskinmodel.h"
#include "faceengine/analysis/bfbtoningkernel.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/pipeline/bfbskintoning.h"
#include "faceengine/util/bfbtonecurves.h"
#include "ownedimage.h"

namespace
{

void setPixel(OwnedImage &img, int x, int y, int Y, int cb, int cr)
{
    // 4:4:4 planar only: every pixel its own chroma.
    img.at(0, y, x) = uint8_t(Y);
    img.at(1, y, x) = uint8_t(cb);
    img.at(2, y, x) = uint8_t(cr);
}

// A core holding only a map (work image) of the given size.
struct MapRig {
    CountingAllocator alloc;
    BFBCore core{};
    MapRig(int w, int h, uint8_t fill = 0)
    {
        core.allocator = alloc.get();
        BFB_AllocGrayImage(alloc.get(), &core.scratch[0], w, h);
        std::memset(core.scratch[0].planes[0].data, fill, size_t(w) * size_t(h));
    }
    ~MapRig() { BFB_FreeImage(alloc.get(), &core.scratch[0]); }
    uint8_t map(int x, int y) const { return core.scratch[0].planes[0].data[y * core.scratch[0].width + x]; }
};

std::vector<uint8_t> identityCurve()
{
    std::vector<uint8_t> c(256);
    for (int v = 0; v < 256; ++v)
        c[size_t(v)] = uint8_t(v);
    return c;
}

std::vector<uint8_t> shifted(int by)
{
    std::vector<uint8_t> c(256);
    for (int v = 0; v < 256; ++v)
        c[size_t(v)] = uint8_t(std::clamp(v + by, 0, 255));
    return c;
}

// Every byte of every plane, for "nothing changed" checks.
std::vector<uint8_t> bytesOf(const OwnedImage &img)
{
    std::vector<uint8_t> all;
    for (const auto &b : img.bytes)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

} // namespace

class FaceSkinToneTest : public QObject
{
    Q_OBJECT

  private slots:
    // A pixel at the model mean gets the full likelihood, scaled down by the
    // chroma region its own (Cb, Cr) falls in; the strong-chroma variant starts
    // at a chroma term of 2000 x 4096 once rounded.
    void mapValueAtTheMeanByChromaRegion_data()
    {
        QTest::addColumn<int>("cb");
        QTest::addColumn<int>("cr");
        QTest::addColumn<qlonglong>("chromaTerm");
        QTest::addColumn<int>("value");
        QTest::newRow("default mean, core") << 114 << 147 << qlonglong(BFB_DEFAULT_CHROMA_TERM) << 255;
        QTest::newRow("outer region") << 90 << 146 << qlonglong(BFB_DEFAULT_CHROMA_TERM) << 127;
        QTest::newRow("elsewhere") << 60 << 200 << qlonglong(BFB_DEFAULT_CHROMA_TERM) << 63;
        QTest::newRow("8189951 normal") << 80 << 160 << qlonglong(8189951) << 127;
        QTest::newRow("8189952 strong") << 80 << 160 << qlonglong(8189952) << 255;
        QTest::newRow("8192000 strong") << 80 << 160 << qlonglong(8192000) << 255;
    }
    void mapValueAtTheMeanByChromaRegion()
    {
        QFETCH(int, cb);
        QFETCH(int, cr);
        QFETCH(qlonglong, chromaTerm);
        QFETCH(int, value);
        OwnedImage img(SFB_FORMAT_YCBCR444_PLANAR, 8, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
                setPixel(img, x, y, 130, cb, cr);
        setPixel(img, 7, 1, 200, cb + 20, cr - 20); // the farthest pixel
        MapRig rig(8, 2, 7);
        const int32_t mean[3] = {130, cb, cr};
        QCOMPARE(BFB_SkinProbabilityMap(&rig.core, &img.image, mean, BFB_DEFAULT_SKIN_AXES, chromaTerm),
                 SFB_OK);
        QCOMPARE(int(rig.map(0, 0)), value);
        QCOMPARE(int(rig.map(6, 1)), value);
        QCOMPARE(int(rig.map(7, 1)), 7); // at the largest distance: not written
    }

    void mapOfAUniformImageIsRefusedAndUntouched()
    {
        OwnedImage img(SFB_FORMAT_YCBCR444_PLANAR, 8, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                setPixel(img, x, y, 130, 114, 147);
        MapRig rig(8, 4, 9);
        QCOMPARE(BFB_SkinProbabilityMap(&rig.core, &img.image, BFB_DEFAULT_SKIN_MEAN, BFB_DEFAULT_SKIN_AXES,
                                        BFB_DEFAULT_CHROMA_TERM),
                 SFB_NOTHING_TO_DO);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(int(rig.map(x, y)), 9);
    }

    // Dark pixels are damped by (Y / limit)^3, the limit following the mean
    // luma: Y 20 under the limit 40 keeps an eighth of its likelihood.
    void darkPixelsAreDampedBelowTheLimit()
    {
        OwnedImage dark(SFB_FORMAT_YCBCR444_PLANAR, 4, 2);
        for (int x = 0; x < 4; ++x) {
            setPixel(dark, x, 0, 20, 114, 147);
            setPixel(dark, x, 1, 130, 160, 100);
        }
        MapRig rig(4, 2);
        const int32_t darkMean[3] = {20, 114, 147};
        QCOMPARE(BFB_SkinProbabilityMap(&rig.core, &dark.image, darkMean, BFB_DEFAULT_SKIN_AXES, 0), SFB_OK);
        // L = 4096 / 8 = 512: index round(512 x 255 / 4096) = 32.
        QCOMPARE(int(rig.map(0, 0)), int(BFB_SkinCurve[32]));
    }

    void statisticsOfGreyPixelsCountNothing()
    {
        OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 16, 16, 128);
        int32_t mean[3] = {1, 1, 1}, cov[9];
        std::fill(cov, cov + 9, 5);
        const BFBRect r = {0, 0, 16, 16};
        QCOMPARE(BFB_RegionColorStats(&img.image, &r, mean, cov), SFB_NOTHING_TO_DO);
        for (int v : mean)
            QCOMPARE(v, 0);
        for (int v : cov)
            QCOMPARE(v, 0);
        OwnedImage grey(SFB_FORMAT_GREY, 16, 16);
        QCOMPARE(BFB_RegionColorStats(&grey.image, &r, mean, cov), SFB_UNSUPPORTED_FORMAT);
    }

    void statisticsLeaveOutBluePixels()
    {
        OwnedImage img(SFB_FORMAT_YCBCR444_PLANAR, 4, 2);
        setPixel(img, 0, 0, 100, 110, 150);
        setPixel(img, 1, 0, 120, 120, 160);
        setPixel(img, 2, 0, 10, 200, 120); // blue: left out
        setPixel(img, 3, 0, 10, 128, 128); // grey: left out
        for (int x = 0; x < 4; ++x)
            setPixel(img, x, 1, 10, 128, 130);
        const BFBRect r = {0, 0, 4, 1};
        int32_t mean[3], cov[9];
        QCOMPARE(BFB_RegionColorStats(&img.image, &r, mean, cov), SFB_OK);
        QCOMPARE(mean[0], 110);
        QCOMPARE(mean[1], 115);
        QCOMPARE(mean[2], 155);
        QCOMPARE(cov[0], 100); // ((100-110)^2 + (120-110)^2) / 2
        QCOMPARE(cov[1], 50);  // YCb
        QCOMPARE(cov[3], 50);  // symmetric
        QCOMPARE(cov[8], 25);  // CrCr
    }

    // The face box (100, 100, 60, 60) in a 1024 x 768 work size measured on a
    // 320 x 240 small image: the central box is (34, 32, 12, 16), and only its
    // pixels enter the model.
    void faceModelMeasuresTheCentralBox()
    {
        CountingAllocator alloc;
        BFBCore core{};
        core.allocator = alloc.get();
        core.analysisWidth = 1024;
        core.analysisHeight = 768;
        // Inside the box its edge pixels are brighter than its middle, outside
        // everything is dark: a box one pixel off in any way gives another mean.
        auto lumaAt = [](int x, int y) {
            if (x < 34 || x >= 46 || y < 32 || y >= 48)
                return 40;
            return x == 34 || x == 45 || y == 32 || y == 47 ? 250 : 150;
        };
        OwnedImage small(SFB_FORMAT_YCBCR444_PLANAR, 320, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                setPixel(small, x, y, lumaAt(x, y), lumaAt(x, y) == 40 ? 100 : 110,
                         lumaAt(x, y) == 40 ? 160 : 150);
        core.small = small.image;
        BFB_AllocGrayImage(alloc.get(), &core.scratch[0], 40, 30);
        std::memset(core.scratch[0].planes[0].data, 0, 40 * 30);
        const int64_t expected = (250 * 52 + 150 * 140) / 192;
        BFBFace face{};
        face.rect = {100, 100, 60, 60};
        int64_t lumaTerm = 0, chromaTerm = 0;
        QCOMPARE(BFB_FaceSkinModel(&core, &face, &lumaTerm, &chromaTerm), SFB_OK);
        QCOMPARE(lumaTerm, expected * 4096);
        QCOMPARE(chromaTerm, int64_t((18 * 18 + 22 * 22) * 4096));
        BFB_FreeImage(alloc.get(), &core.scratch[0]);
    }

    void noFaceUsesTheDefaultModel()
    {
        CountingAllocator alloc;
        BFBCore core{};
        core.allocator = alloc.get();
        OwnedImage small(SFB_FORMAT_YCBCR444_PLANAR, 8, 2);
        for (int x = 0; x < 8; ++x) {
            setPixel(small, x, 0, 130, 114, 147);
            setPixel(small, x, 1, 60, 150, 110);
        }
        core.small = small.image;
        BFB_AllocGrayImage(alloc.get(), &core.scratch[0], 8, 2);
        std::memset(core.scratch[0].planes[0].data, 0, 16);
        int64_t lumaTerm = 0, chromaTerm = 0;
        QCOMPARE(BFB_FaceSkinModel(&core, nullptr, &lumaTerm, &chromaTerm), SFB_OK);
        QCOMPARE(lumaTerm, int64_t(532480));
        QCOMPARE(chromaTerm, int64_t(2281472));
        QCOMPARE(int(core.scratch[0].planes[0].data[0]), 255);
        BFB_FreeImage(alloc.get(), &core.scratch[0]);
    }

    void skinCurveHoldsItsListedValues()
    {
        const int probes[][2] = {{0, 1},     {29, 1},    {30, 2},    {64, 6},    {128, 41}, {200, 152},
                                 {230, 231}, {231, 231}, {245, 254}, {246, 255}, {255, 255}};
        for (const auto &p : probes)
            QCOMPARE(int(BFB_SkinCurve[p[0]]), p[1]);
    }

    // ---- the kernel ----------------------------------------------------------------

    // Mask 255 everywhere moves every sample of the aligned region to one step
    // short of the curve; columns past the width rounded down to 8 are never toned.
    void fullMaskTonesTheAlignedRegionInEveryFormat_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::newRow("I444") << uint32_t(SFB_FORMAT_YCBCR444_PLANAR);
        QTest::newRow("I422") << uint32_t(SFB_FORMAT_YCBCR422_PLANAR);
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("NV12") << uint32_t(SFB_FORMAT_NV12);
        QTest::newRow("YUYV") << uint32_t(SFB_FORMAT_YUYV);
        QTest::newRow("UYVY") << uint32_t(SFB_FORMAT_UYVY);
    }
    void fullMaskTonesTheAlignedRegionInEveryFormat()
    {
        QFETCH(uint32_t, format);
        const int W = 78, H = 66;
        OwnedImage img(format, W, H, 100);
        std::vector<uint8_t> mask(size_t(W / 8) * size_t(H / 8), 255);
        std::vector<uint8_t> y = shifted(20), cb = shifted(-10), cr = shifted(6);
        const BFBRect all = {0, 0, W, H};
        QCOMPARE(
            BFB_ToningKernel(&img.image, &all, y.data(), cb.data(), cr.data(), mask.data(), W / 8, H / 8),
            SFB_OK);
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) {
                uint8_t p[3];
                BFB_ReadPixel(&img.image, px, py, p);
                const bool inside = px < 72 && py < 64;
                QCOMPARE(int(p[0]), inside ? 119 : 100);
                // Chroma samples covering only pixels of the region.
                if (px < 72 && py < 64) {
                    QCOMPARE(int(p[1]), 90); // 100 + (-10 x 255 >> 8), shifted toward minus infinity
                    QCOMPARE(int(p[2]), 105);
                }
            }
    }

    // Rows toned on the threads and every row on the caller's thread give the
    // same bytes: no row reads what another writes, and cells of the mask that
    // are 0 leave their pixels as they were whichever thread passes them.
    void threadsChangeNoPixel_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("I422") << uint32_t(SFB_FORMAT_YCBCR422_PLANAR);
        QTest::newRow("NV12") << uint32_t(SFB_FORMAT_NV12);
    }
    void threadsChangeNoPixel()
    {
        QFETCH(uint32_t, format);
        const int W = 1096, H = 520; // wider than a chunk of weights, rows for many bands
        auto fill = [](OwnedImage &img) {
            for (auto &plane : img.bytes)
                for (size_t i = 0; i < plane.size(); ++i)
                    plane[i] = uint8_t(60 + (i * 2654435761u >> 20) % 120);
        };
        auto run = [&](bool oneThread) {
            OwnedImage img(format, W, H);
            fill(img);
            // Skin in blobs, nothing between them, as the coarse mask of a photo.
            std::vector<uint8_t> mask(size_t(W / 8) * size_t(H / 8));
            for (int my = 0; my < H / 8; ++my)
                for (int mx = 0; mx < W / 8; ++mx)
                    mask[size_t(my) * size_t(W / 8) + size_t(mx)] =
                        ((mx / 9 + my / 5) % 3 == 0) ? uint8_t(40 + (mx * 31 + my * 17) % 215) : 0;
            std::vector<uint8_t> gate(65536);
            for (size_t i = 0; i < gate.size(); ++i)
                gate[i] = uint8_t((i * 7) % 256);
            std::vector<uint8_t> y = shifted(25), cb = shifted(-12), cr = shifted(9);
            const BFBRect all = {0, 0, W, H};
            std::unique_ptr<lumetta::px::RefuseThreadStarts> alone;
            if (oneThread)
                alone = std::make_unique<lumetta::px::RefuseThreadStarts>();
            const SFBResult r = BFB_ToningKernel(&img.image, &all, y.data(), cb.data(), cr.data(),
                                                 mask.data(), W / 8, H / 8, gate.data());
            return r == SFB_OK ? bytesOf(img) : std::vector<uint8_t>();
        };
        const std::vector<uint8_t> split = run(false), alone = run(true);
        QVERIFY(!split.empty());
        QVERIFY(split == alone);
        OwnedImage untouched(SFBPixelFormat(format), W, H);
        fill(untouched);
        QVERIFY2(split != bytesOf(untouched), "nothing was toned");
    }

    void emptyMaskAndIdentityCurvesChangeNothing()
    {
        OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 64, 64, 90);
        const std::vector<uint8_t> before = bytesOf(img);
        std::vector<uint8_t> zero(64, 0), full(64, 255);
        std::vector<uint8_t> y = shifted(40), cb = shifted(40), cr = shifted(40);
        const BFBRect all = {0, 0, 64, 64};
        QCOMPARE(BFB_ToningKernel(&img.image, &all, y.data(), cb.data(), cr.data(), zero.data(), 8, 8),
                 SFB_OK);
        QVERIFY(bytesOf(img) == before);
        std::vector<uint8_t> i0 = identityCurve(), i1 = identityCurve(), i2 = identityCurve();
        QCOMPARE(BFB_ToningKernel(&img.image, &all, i0.data(), i1.data(), i2.data(), full.data(), 8, 8),
                 SFB_OK);
        QVERIFY(bytesOf(img) == before);
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("maskWidth");
        QTest::addColumn<int>("code");
        QTest::newRow("below 8 across")
            << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << QRect(9, 0, 5, 64) << 8 << -4;
        QTest::newRow("below 8 down")
            << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << QRect(0, 17, 64, 4) << 8 << -4;
        QTest::newRow("negative origin")
            << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << QRect(-8, 0, 32, 32) << 8 << -4;
        QTest::newRow("NV12 not 8 per cell") << uint32_t(SFB_FORMAT_NV12) << QRect(0, 0, 64, 64) << 4 << -4;
        QTest::newRow("grey") << uint32_t(SFB_FORMAT_GREY) << QRect(0, 0, 64, 64) << 8 << -6;
    }
    void refusalsChangeNothing()
    {
        QFETCH(uint32_t, format);
        QFETCH(QRect, rect);
        QFETCH(int, maskWidth);
        QFETCH(int, code);
        OwnedImage img(format, 64, 64, 90);
        const std::vector<uint8_t> before = bytesOf(img);
        std::vector<uint8_t> mask(64 * 8, 255);
        std::vector<uint8_t> y = shifted(40), cb = shifted(40), cr = shifted(40);
        const BFBRect r = {rect.x(), rect.y(), rect.width(), rect.height()};
        QCOMPARE(BFB_ToningKernel(&img.image, &r, y.data(), cb.data(), cr.data(), mask.data(), maskWidth, 8),
                 code);
        QVERIFY(bytesOf(img) == before);
    }

    // The curves come back as their deltas; a delta past +127 is still applied
    // in full (0 -> 255 at full mask gives 254, not a wrapped darkening).
    void curvesComeBackAsDeltasAndLargeDeltasApply()
    {
        OwnedImage img(SFB_FORMAT_YCBCR444_PLANAR, 64, 64, 0);
        std::vector<uint8_t> mask(64, 255);
        std::vector<uint8_t> y = identityCurve(), cb = identityCurve(), cr = shifted(3);
        y[0] = 255;
        const BFBRect all = {0, 0, 64, 64};
        QCOMPARE(BFB_ToningKernel(&img.image, &all, y.data(), cb.data(), cr.data(), mask.data(), 8, 8),
                 SFB_OK);
        QCOMPARE(int(img.at(0, 10, 10)), 254);
        QCOMPARE(int(y[0]), 255);
        QCOMPARE(int(y[1]), 0);
        QCOMPARE(int(cr[10]), 3);
        QCOMPARE(int(cr[254]), 1);
    }

    // Between two mask columns the weight rises linearly across the cell; the
    // last cell of a row (and the last cell row) holds its mask value; chroma
    // shared by two pixels takes the mean of their weights.
    void weightsInterpolateAndHoldAtTheEnd()
    {
        const int W = 64, H = 64;
        OwnedImage img(SFB_FORMAT_YCBCR422_PLANAR, W, H, 100);
        std::vector<uint8_t> mask(64, 0);
        for (int r = 0; r < 8; ++r)
            mask[size_t(r) * 8 + 1] = 255; // column 1 full, every other column empty
        mask[7] = 255;                     // the last column of row 0
        std::vector<uint8_t> y = shifted(100), cb = shifted(100), cr = identityCurve();
        const BFBRect all = {0, 0, W, H};
        QCOMPARE(BFB_ToningKernel(&img.image, &all, y.data(), cb.data(), cr.data(), mask.data(), 8, 8),
                 SFB_OK);
        auto luma = [&](int x, int yy) { return int(img.at(0, yy, x)); };
        auto weightOf = [](int w) { return 100 + ((100 * w) >> 8); };
        QCOMPARE(luma(0, 0), 100);                        // weight 0 at the corner
        QCOMPARE(luma(4, 0), weightOf(4 * 8 * 255 / 64)); // half way: 127
        QCOMPARE(luma(8, 0), weightOf(255));
        QCOMPARE(luma(12, 0), weightOf(127));  // falling toward column 2
        QCOMPARE(luma(60, 0), weightOf(255));  // last cell holds column 7
        QCOMPARE(luma(60, 4), weightOf(127));  // ... falling toward row 1 below
        QCOMPARE(luma(12, 60), weightOf(127)); // last cell row holds row 7
        // Chroma sample 2 covers pixels 4 and 5: weights 127 and 159.
        QCOMPARE(int(img.at(1, 0, 2)), weightOf((127 + 159) >> 1));
    }

    // The gate of a pixel's own chroma scales its weight: 0 keeps the pixel,
    // 255 tones it in full.
    void chromaGateKeepsColoursItRefuses()
    {
        OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 64, 64, 100);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
                img.at(1, y, x) = 140; // the left half's Cb
        std::vector<uint8_t> gate(65536, 255);
        for (int cr = 0; cr < 256; ++cr)
            gate[size_t(140 * 256 + cr)] = 0;
        std::vector<uint8_t> mask(64, 255);
        std::vector<uint8_t> y = shifted(20), cb = shifted(20), cr = shifted(20);
        const BFBRect all = {0, 0, 64, 64};
        QCOMPARE(BFB_ToningKernel(&img.image, &all, y.data(), cb.data(), cr.data(), mask.data(), 8, 8,
                                  gate.data()),
                 SFB_OK);
        QCOMPARE(int(img.at(0, 5, 5)), 100);
        QCOMPARE(int(img.at(1, 5, 5)), 140);
        QCOMPARE(int(img.at(0, 5, 40)), 119);
        QCOMPARE(int(img.at(1, 5, 20)), 119);
    }

    // ---- the curves -------------------------------------------------------------------

    void generatedCurvesMeetTheirPointsAndNeverFall()
    {
        struct Row {
            const uint8_t *curve;
            std::vector<std::pair<int, int>> points;
        };
        const std::vector<Row> rows = {
            {BFB_ToningCurve0, {{64, 97}, {128, 156}, {192, 225}}},
            {BFB_ToningCurve1, {{64, 31}, {128, 111}, {192, 159}}},
            {BFB_ToningCurve2, {{64, 60}, {128, 128}, {192, 196}}},
            {BFB_ToningCurve3, {{1, 1}, {64, 64}, {100, 100}, {128, 128}, {192, 192}, {254, 254}}},
            {BFB_ToningCurve4, {{64, 34}, {128, 76}, {192, 137}}},
            {BFB_ToningCurve5, {{64, 54}, {128, 128}, {192, 202}}},
            {BFB_ToningCurve6, {{64, 56}, {128, 128}, {192, 200}}},
            {BFB_ToningCurve7, {{64, 61}, {128, 123}, {192, 187}}},
            {BFB_ToningCurve8, {{64, 75}, {128, 128}, {192, 181}}},
            {BFB_ToningCurve9, {{64, 77}, {128, 128}, {192, 179}}},
            {BFB_ToningCurve10, {{64, 73}, {128, 137}, {192, 198}}},
            {BFB_ToningCurve11, {{64, 111}, {128, 181}, {192, 226}}},
            {BFB_ShineLumaCurveLow,
             {{25, 25},
              {32, 33},
              {64, 64},
              {96, 95},
              {128, 123},
              {160, 149},
              {192, 171},
              {224, 190},
              {255, 206}}},
            {BFB_ShineLumaCurveMid,
             {{93, 93}, {96, 95}, {128, 125}, {160, 154}, {192, 180}, {224, 204}, {255, 224}}},
            {BFB_ShineCrCurveLow,
             {{32, 23}, {64, 50}, {96, 86}, {128, 128}, {160, 170}, {192, 206}, {224, 233}, {255, 255}}},
            {BFB_ShineCrCurveMid,
             {{32, 19}, {64, 44}, {96, 82}, {128, 128}, {160, 175}, {192, 212}, {224, 237}, {255, 255}}},
        };
        for (size_t r = 0; r < rows.size(); ++r) {
            const uint8_t *c = rows[r].curve;
            QCOMPARE(int(c[0]), 0);
            if (r < 12)
                QCOMPARE(int(c[255]), 255);
            for (const auto &p : rows[r].points)
                QVERIFY2(c[p.first] == p.second,
                         qPrintable(QStringLiteral("curve %1 at %2").arg(r).arg(p.first)));
            for (int v = 1; v < 256; ++v)
                QVERIFY2(c[v] >= c[v - 1], qPrintable(QStringLiteral("curve %1 falls at %2").arg(r).arg(v)));
        }
        // The luma curves are the identity below their knees (25 and 93).
        for (int v = 0; v <= 25; ++v)
            QCOMPARE(int(BFB_ShineLumaCurveLow[v]), v);
        for (int v = 0; v <= 93; ++v)
            QCOMPARE(int(BFB_ShineLumaCurveMid[v]), v);
    }

    void lumaFactorTablesHoldTheirListedValues()
    {
        const uint8_t f1[26] = {6,  6,  6,  6, 6, 6, 6, 6, 7, 8, 9, 10, 10,
                                10, 10, 10, 9, 8, 8, 8, 8, 7, 7, 7, 6,  6};
        const uint8_t f4[26] = {6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  7,  8,  9,
                                10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
        QVERIFY(std::memcmp(f1, BFB_ToningLumaFactor1, 26) == 0);
        QVERIFY(std::memcmp(f4, BFB_ToningLumaFactor4, 26) == 0);
    }

    // Type 5 toward the neutral colour bounds the tint by lo = hi = k: identity.
    void neutralTintIsTheIdentity()
    {
        const uint8_t neutral[2] = {128, 128};
        uint8_t y[256], cb[256], cr[256];
        BFB_ToningCurves(5, 255, 130, 557, neutral, y, cb, cr);
        for (int k = 0; k < 256; ++k) {
            QCOMPARE(int(y[k]), k);
            QCOMPARE(int(cb[k]), k);
            QCOMPARE(int(cr[k]), k);
        }
    }

    // Type 4 at low saturation uses v = 1200 for Cr (weight 1.2 w) and above 600
    // leaves Cb alone; type 1 at 255 uses w1 = 255 x 16 for chroma.
    void curveWeightsByTypeAndSaturation()
    {
        const uint8_t colour[2] = {128, 128};
        uint8_t y[256], cb[256], cr[256];
        BFB_ToningCurves(4, 100, 130, 200, colour, y, cb, cr);
        const int w = 1600, wCr = (1200 * 4096 / 1000) * w >> 12;
        QCOMPARE(int(cr[64]), (BFB_ToningCurve5[64] * wCr + 64 * (4096 - wCr)) / 4096);
        BFB_ToningCurves(4, 100, 130, 601, colour, y, cb, cr);
        for (int k = 0; k < 256; ++k)
            QCOMPARE(int(cb[k]), k);
        QCOMPARE(int(cr[64]), (BFB_ToningCurve2[64] * w + 64 * (4096 - w)) / 4096);
        BFB_ToningCurves(1, 255, 130, 557, colour, y, cb, cr);
        QCOMPARE(int(cb[64]), (BFB_ToningCurve9[64] * 4080 + 64 * 16) / 4096);
        BFB_ToningCurves(1, 200, 130, 557, colour, y, cb, cr);
        QCOMPARE(int(cb[64]), (BFB_ToningCurve9[64] * 3680 + 64 * 416) / 4096);
    }
};

QTEST_MAIN(FaceSkinToneTest)
#include "tst_faceskintone.moc"
