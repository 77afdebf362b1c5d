// The eye-enlargement lens kernels on small images of every format they take:
// the disc they write (left rim yes, right rim and centre no, nothing outside),
// the format and plane refusals, the chroma the centre takes in 4:2:0, packed
// luma equal to planar luma, a near identity at level 1 and symmetry kept.

#include <QtTest>

#include <cstring>
#include <random>
#include <vector>

#include "countingallocator.h"
#include "faceengine/pipeline/bfbeyelens.h"
#include "faceplanes.h"

namespace
{

// RGB noise of w x h.
std::vector<uint8_t> noise(int w, int h, uint32_t seed)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    std::mt19937 rng(seed);
    for (uint8_t &v : rgb)
        v = uint8_t(rng());
    return rgb;
}

// RGB grey from a function of the pixel.
template <typename F> std::vector<uint8_t> grey(int w, int h, F f)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = uint8_t(f(x, y));
    return rgb;
}

BFBEyeRecord eyeAt(int x, int y, int size)
{
    BFBEyeRecord e{};
    e.centreX = x;
    e.centreY = y;
    e.radius = size;
    e.found = 1;
    return e;
}

using Kernel = SFBResult (*)(SFBAllocator *, SFBImage *, const BFBEyeRecord *, int32_t);

Kernel kernelFor(SFBPixelFormat f)
{
    if (f == SFB_FORMAT_YUYV || f == SFB_FORMAT_UYVY)
        return BFB_EnlargeEye_Packed422;
    if (f == SFB_FORMAT_NV12)
        return BFB_EnlargeEye_NV12;
    return BFB_EnlargeEye_Planar;
}

const SFBPixelFormat kFormats[] = {SFB_FORMAT_YCBCR444_PLANAR,
                                   SFB_FORMAT_YCBCR422_PLANAR,
                                   SFB_FORMAT_YCBCR420_PLANAR,
                                   SFB_FORMAT_NV12,
                                   SFB_FORMAT_YUYV,
                                   SFB_FORMAT_UYVY};

} // namespace

class FaceEyeLensTest : public QObject
{
    Q_OBJECT

  private slots:
    void theDiscIsWrittenAndNothingElse_data()
    {
        QTest::addColumn<uint32_t>("format");
        for (SFBPixelFormat f : kFormats)
            QTest::addRow("%x", f) << uint32_t(f);
    }
    void theDiscIsWrittenAndNothingElse()
    {
        QFETCH(uint32_t, format);
        // Columns alternate 0 and 255: a resampled pixel takes a share of its neighbour.
        const int w = 128, h = 100;
        EnginePlanes img(grey(w, h, [](int x, int) { return x % 2 ? 255 : 0; }), w, h, format);
        const std::vector<uint8_t> before = img.lumaPlane();
        CountingAllocator alloc;
        // Level 1, size 40: disc radius 40 around (64, 50) (x: 63 + 1 rounded down to 4).
        const BFBEyeRecord eye = eyeAt(63, 51, 40);
        QCOMPARE(BFB_EyeLensRadius(40, 1), 40);
        QCOMPARE(kernelFor(format)(alloc.get(), img.image(), &eye, 1), SFB_OK);
        QCOMPARE(alloc.liveBlocks(), 0);
        QVERIFY(img.guardsIntact());
        const int X = 64, Y = 50, r = 40;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x - X) * (x - X) + (y - Y) * (y - Y) > r * r)
                    QCOMPARE(img.luma(x, y), int(before[size_t(y) * w + size_t(x)]));
        // The left rim of the middle row is resampled (it samples an eighth of a
        // pixel inward at this level), the right rim and the centre are not.
        QCOMPARE(before[size_t(Y) * w + size_t(X - r)], uint8_t(0));
        QVERIFY(img.luma(X - r, Y) > 16);
        QCOMPARE(img.luma(X + r, Y), 0);
        QCOMPARE(img.luma(X, Y), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<int>("kernel"); // 0 planar, 1 NV12, 2 packed, 3 luma pass, 4 plane 1
        QTest::addColumn<int>("result");
        QTest::newRow("packed on planar 4:2:2") << uint32_t(SFB_FORMAT_YCBCR422_PLANAR) << 2 << -4;
        QTest::newRow("packed on NV12") << uint32_t(SFB_FORMAT_NV12) << 2 << -4;
        QTest::newRow("planar on NV12") << uint32_t(SFB_FORMAT_NV12) << 0 << -6;
        QTest::newRow("planar on YUYV") << uint32_t(SFB_FORMAT_YUYV) << 0 << -6;
        QTest::newRow("NV12 on I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << 1 << -6;
        QTest::newRow("luma pass on UYVY") << uint32_t(SFB_FORMAT_UYVY) << 3 << -6;
        QTest::newRow("chroma plane of NV12") << uint32_t(SFB_FORMAT_NV12) << 4 << -6;
    }
    void refusals()
    {
        QFETCH(uint32_t, format);
        QFETCH(int, kernel);
        QFETCH(int, result);
        EnginePlanes img(noise(64, 64, 1), 64, 64, format);
        const std::vector<uint8_t> luma = img.lumaPlane(), chroma = img.chromaBytes();
        CountingAllocator alloc;
        const BFBEyeRecord eye = eyeAt(31, 32, 10);
        int32_t *ox = nullptr, *oy = nullptr;
        SFBResult r = 0;
        switch (kernel) {
        case 0:
            r = BFB_EnlargeEye_Planar(alloc.get(), img.image(), &eye, 100);
            break;
        case 1:
            r = BFB_EnlargeEye_NV12(alloc.get(), img.image(), &eye, 100);
            break;
        case 2:
            r = BFB_EnlargeEye_Packed422(alloc.get(), img.image(), &eye, 100);
            break;
        case 3:
            r = BFB_EnlargeEyeLuma(alloc.get(), img.image(), &eye, 100, &ox, &oy);
            break;
        default:
            r = BFB_EnlargeEyePlane(1, alloc.get(), img.image(), &eye, 100, &ox, &oy);
        }
        QCOMPARE(r, result);
        QVERIFY(!ox && !oy);
        QCOMPARE(alloc.liveBlocks(), 0);
        QVERIFY(img.lumaPlane() == luma && img.chromaBytes() == chroma);
    }

    void aDiscReachingTheBorderIsRefusedUnchanged_data()
    {
        QTest::addColumn<uint32_t>("format");
        for (SFBPixelFormat f : kFormats)
            QTest::addRow("%x", f) << uint32_t(f);
    }
    void aDiscReachingTheBorderIsRefusedUnchanged()
    {
        QFETCH(uint32_t, format);
        EnginePlanes img(noise(64, 64, 2), 64, 64, format);
        const std::vector<uint8_t> luma = img.lumaPlane(), chroma = img.chromaBytes();
        CountingAllocator alloc;
        // Radius 12 at x 8: the disc would start at column -4.
        const BFBEyeRecord eye = eyeAt(10, 30, 8);
        QCOMPARE(kernelFor(format)(alloc.get(), img.image(), &eye, 54), SFB_INVALID_ARGUMENT);
        QCOMPARE(alloc.liveBlocks(), 0);
        QVERIFY(img.lumaPlane() == luma && img.chromaBytes() == chroma);
    }

    void packedCentreIsRoundedToItsPairAndEvenRow()
    {
        // Eye at (5, 7), size 4, level 1: radius 4 around column 4, row 6.
        EnginePlanes img(noise(16, 16, 3), 16, 16, SFB_FORMAT_YUYV);
        const std::vector<uint8_t> before = img.lumaPlane();
        CountingAllocator alloc;
        const BFBEyeRecord eye = eyeAt(5, 7, 4);
        QCOMPARE(BFB_EnlargeEye_Packed422(alloc.get(), img.image(), &eye, 1), SFB_OK);
        int changed = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (img.luma(x, y) != before[size_t(y) * 16 + size_t(x)]) {
                    ++changed;
                    QVERIFY2((x - 4) * (x - 4) + (y - 6) * (y - 6) <= 16,
                             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                }
        QVERIFY(changed > 0);
    }

    void packedLumaEqualsPlanarLuma_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<int>("level");
        for (SFBPixelFormat f : {SFB_FORMAT_YUYV, SFB_FORMAT_UYVY})
            for (int level : {1, 54, 128, 255})
                QTest::addRow("%x level %d", f, level) << uint32_t(f) << level;
    }
    void packedLumaEqualsPlanarLuma()
    {
        QFETCH(uint32_t, format);
        QFETCH(int, level);
        const std::vector<uint8_t> rgb = noise(200, 160, 4);
        EnginePlanes packed(rgb, 200, 160, format), planar(rgb, 200, 160, SFB_FORMAT_YCBCR422_PLANAR);
        QCOMPARE(packed.lumaPlane(), planar.lumaPlane());
        CountingAllocator alloc;
        const BFBEyeRecord eye = eyeAt(101, 79, 24);
        QCOMPARE(BFB_EnlargeEye_Packed422(alloc.get(), packed.image(), &eye, level), SFB_OK);
        QCOMPARE(BFB_EnlargeEye_Planar(alloc.get(), planar.image(), &eye, level), SFB_OK);
        QVERIFY(packed.lumaPlane() != EnginePlanes(rgb, 200, 160, format).lumaPlane());
        QCOMPARE(packed.lumaPlane(), planar.lumaPlane());
        QVERIFY(packed.guardsIntact() && planar.guardsIntact());
    }

    void i420CentreChromaTakesThePositionRightOfTheCentre()
    {
        const int w = 96, h = 96;
        EnginePlanes img(noise(w, h, 5), w, h, SFB_FORMAT_YCBCR420_PLANAR);
        const SFBImage before = *img.image();
        std::vector<uint8_t> cb(size_t(before.planes[1].stride) * (h / 2));
        std::memcpy(cb.data(), before.planes[1].data, cb.size());
        CountingAllocator alloc;
        const int level = 200, size = 14;
        const BFBEyeRecord eye = eyeAt(47, 49, size);
        const int r = BFB_EyeLensRadius(size, level), X = 48, Y = 48;
        QCOMPARE(BFB_EnlargeEye_Planar(alloc.get(), img.image(), &eye, level), SFB_OK);
        // Position (1, 0) samples the luma-grid point r + s / 4096 along the middle
        // row, s the source distance of one pixel; halved on the chroma grid.
        const int64_t s = std::min<int64_t>(4096, BFB_EyeLensSource(r, level, 4096));
        const int64_t x = (int64_t(r) * 4096 + s) >> 1;
        const int xi = int(x >> 12), fx = int((x >> 9) & 7);
        const int stride = before.planes[1].stride;
        const int a = cb[size_t((Y - r) / 2 + r / 2) * stride + size_t((X - r) / 2 + xi)];
        const int b = cb[size_t((Y - r) / 2 + r / 2) * stride + size_t((X - r) / 2 + xi + 1)];
        const int expected = a + int(std::lround((b - a) * fx / 8.0 + ((b - a) * fx < 0 ? -1e-9 : 1e-9)));
        QCOMPARE(img.cb(X, Y), expected);
    }

    void levelOneIsNearlyTheIdentity()
    {
        // A gentle ramp: at level 1 the lens moves no point by as much as a third of a pixel.
        const int w = 160, h = 160;
        EnginePlanes img(grey(w, h, [](int x, int y) { return 20 + x / 2 + y / 3; }), w, h,
                         SFB_FORMAT_YCBCR444_PLANAR);
        const std::vector<uint8_t> before = img.lumaPlane();
        CountingAllocator alloc;
        const BFBEyeRecord eye = eyeAt(80, 80, 30);
        QCOMPARE(BFB_EnlargeEye_Planar(alloc.get(), img.image(), &eye, 1), SFB_OK);
        const std::vector<uint8_t> after = img.lumaPlane();
        for (size_t i = 0; i < after.size(); ++i)
            QVERIFY(std::abs(int(after[i]) - int(before[i])) <= 1);
    }

    void aSymmetricEyeStaysSymmetric_data()
    {
        QTest::addColumn<uint32_t>("format");
        for (SFBPixelFormat f : kFormats)
            QTest::addRow("%x", f) << uint32_t(f);
    }
    void aSymmetricEyeStaysSymmetric()
    {
        QFETCH(uint32_t, format);
        // A dark disc with a soft rim on light skin, symmetric about column 100 and row 80.
        const int w = 200, h = 160, X = 100, Y = 80;
        auto f = [&](int x, int y) {
            const double t = std::clamp((std::hypot(x - X, y - Y) - 9.0) / 8.0, 0.0, 1.0);
            return int(std::lround(40 + 140 * t * t * (3 - 2 * t)));
        };
        EnginePlanes img(grey(w, h, f), w, h, format);
        CountingAllocator alloc;
        const BFBEyeRecord eye = eyeAt(X - 1, Y, 14);
        QCOMPARE(kernelFor(format)(alloc.get(), img.image(), &eye, 255), SFB_OK);
        const int r = BFB_EyeLensRadius(14, 255);
        QVERIFY(r > 30);
        // The mapping is mirrored exactly; the eighth-pixel weights round both
        // sides down, which moves a sample by at most an eighth of a pixel (the
        // rim's steepest step is 140 / 8 levels a pixel).
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = 1; dx < r; ++dx) {
                QVERIFY(std::abs(img.luma(X + dx, Y + dy) - img.luma(X - dx, Y + dy)) <= 3);
                QVERIFY(std::abs(img.luma(X + dx, Y + dy) - img.luma(X + dx, Y - dy)) <= 3);
            }
        auto edge = [&](int sx, int sy) {
            int e = 0;
            while (img.luma(X + sx * e, Y + sy * e) < 110)
                ++e;
            return e;
        };
        QVERIFY(std::abs(edge(1, 0) - edge(-1, 0)) <= 1);
        QVERIFY(std::abs(edge(0, 1) - edge(0, -1)) <= 1);
        QVERIFY(std::abs(edge(1, 0) - edge(0, 1)) <= 1);
        // The dark disc grew (its rim was at 13).
        QVERIFY2(edge(1, 0) >= 16, qPrintable(QString::number(edge(1, 0))));
    }
};

QTEST_APPLESS_MAIN(FaceEyeLensTest)
#include "tst_faceeyelens.moc"
