// The plane kernels of teeth whitening on small planes: a mask of 0 changes
// nothing and one of 255 stops one short of the curve, a strong curve moves
// values beyond 127 without wrapping, a coarse grid spreads its weights
// bilinearly, and refused rectangles, grids, planes and formats change nothing.

#include <QtTest>

#include <vector>

#include "faceengine/pipeline/bfbteethregion.h"
#include "faceplanes.h"

namespace
{

std::vector<uint8_t> flat(int w, int h, uint8_t v)
{
    return std::vector<uint8_t>(size_t(w) * size_t(h) * 3, v);
}

// A curve sending every value to `target`.
std::vector<uint8_t> toward(uint8_t target)
{
    return std::vector<uint8_t>(256, target);
}

} // namespace

Q_DECLARE_METATYPE(BFBRect)

class FaceTeethRegionTest : public QObject
{
    Q_OBJECT

  private slots:
    void maskZeroAndFull_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<int>("plane");
        QTest::addColumn<int>("weight");
        for (SFBPixelFormat f :
             {SFB_FORMAT_YCBCR444_PLANAR, SFB_FORMAT_YCBCR422_PLANAR, SFB_FORMAT_YCBCR420_PLANAR})
            for (int plane : {0, 1})
                for (int weight : {0, 255})
                    QTest::addRow("%x plane %d weight %d", f, plane, weight)
                        << uint32_t(f) << plane << weight;
        QTest::newRow("NV12 luma") << uint32_t(SFB_FORMAT_NV12) << 0 << 255;
    }
    void maskZeroAndFull()
    {
        QFETCH(uint32_t, format);
        QFETCH(int, plane);
        QFETCH(int, weight);
        // Grey 40 everywhere; a curve to 240 moves by 200, more than a signed byte holds.
        for (bool coarse : {false, true}) {
            EnginePlanes img(flat(64, 48, 40), 64, 48, format);
            const int v = plane == 0 ? img.luma(0, 0) : img.cb(0, 0);
            const std::vector<uint8_t> curve = toward(240);
            const BFBRect rect{8, 8, 32, 24};
            SFBResult r;
            if (coarse) {
                const std::vector<uint8_t> grid(4 * 3, uint8_t(weight));
                r = BFB_TeethRegionB(plane, img.image(), &rect, curve.data(), grid.data(), 4, 3);
            } else {
                const std::vector<uint8_t> mask(32 * 24, uint8_t(weight));
                r = BFB_TeethRegionA(plane, img.image(), &rect, curve.data(), mask.data(), 32, 24);
            }
            QCOMPARE(r, SFB_OK);
            QVERIFY(img.guardsIntact());
            const int expected = v + (weight * (240 - v)) / 256;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    const bool in = x >= 8 && x < 40 && y >= 8 && y < 32;
                    const int got = plane == 0 ? img.luma(x, y) : img.cb(x, y);
                    QVERIFY2(got == (in ? expected : v),
                             qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(got)));
                }
        }
    }

    void coarseGridSpreadsBilinearly()
    {
        // Cells of 8 pixels: weights 0 on the left column of the grid, 256 - 1 on the right.
        EnginePlanes img(flat(64, 32, 0), 64, 32, SFB_FORMAT_YCBCR444_PLANAR);
        const std::vector<uint8_t> curve = toward(255);
        const std::vector<uint8_t> grid = {0, 255, 0, 255};
        const BFBRect rect{0, 0, 16, 16};
        QCOMPARE(BFB_TeethRegionB(0, img.image(), &rect, curve.data(), grid.data(), 2, 2), SFB_OK);
        // Across the first cell the weight rises by 255 / 8 a column; the last cell holds it.
        for (int x = 0; x < 8; ++x)
            QCOMPARE(img.luma(x, 3), (255 * (255 * x / 8)) >> 8);
        QCOMPARE(img.luma(12, 3), (255 * 255) >> 8);
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<int>("plane");
        QTest::addColumn<BFBRect>("rect");
        QTest::addColumn<int>("gridRows");
        QTest::addColumn<int>("resultA"); // 0: not a refusal for this kernel (not run)
        QTest::addColumn<int>("resultB");
        const BFBRect ok{8, 8, 32, 24};
        const uint32_t i420 = SFB_FORMAT_YCBCR420_PLANAR;
        QTest::newRow("Cb of NV12") << uint32_t(SFB_FORMAT_NV12) << 1 << ok << 3 << -6 << -6;
        QTest::newRow("YUYV") << uint32_t(SFB_FORMAT_YUYV) << 0 << ok << 3 << -6 << -6;
        QTest::newRow("plane 3") << uint32_t(SFB_FORMAT_YCBCR444_PLANAR) << 3 << ok << 3 << -6 << -6;
        QTest::newRow("one pixel too wide") << i420 << 0 << BFBRect{8, 8, 57, 24} << 3 << -4 << -4;
        QTest::newRow("one pixel high") << i420 << 0 << BFBRect{8, 8, 32, 1} << 3 << -4 << -4;
        QTest::newRow("negative x") << i420 << 0 << BFBRect{-2, 8, 32, 24} << 3 << -4 << -4;
        QTest::newRow("grid one row") << i420 << 0 << ok << 1 << 0 << -4;
        // Three cell rows of 8 from row 30 reach past the 48 rows.
        QTest::newRow("grid below the image") << i420 << 0 << BFBRect{8, 30, 32, 16} << 3 << 0 << -4;
    }
    void refusalsChangeNothing()
    {
        QFETCH(uint32_t, format);
        QFETCH(int, plane);
        QFETCH(BFBRect, rect);
        QFETCH(int, gridRows);
        QFETCH(int, resultA);
        QFETCH(int, resultB);
        EnginePlanes img(flat(64, 48, 40), 64, 48, format);
        const std::vector<uint8_t> luma = img.lumaPlane(), chroma = img.chromaBytes();
        const std::vector<uint8_t> curve = toward(240), mask(64 * 64, 255);
        if (resultA != 0)
            QCOMPARE(BFB_TeethRegionA(plane, img.image(), &rect, curve.data(), mask.data(), 32, 24), resultA);
        QCOMPARE(BFB_TeethRegionB(plane, img.image(), &rect, curve.data(), mask.data(), 4, gridRows),
                 resultB);
        QVERIFY(img.lumaPlane() == luma && img.chromaBytes() == chroma);
    }
};

QTEST_APPLESS_MAIN(FaceTeethRegionTest)
#include "tst_faceteethregion.moc"
