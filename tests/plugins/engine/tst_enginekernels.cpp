// The engine's kernels on their own, without the C façade.

#include <QtTest>

#include <atomic>
#include <cmath>
#include <new>

#include "plugins/engine/applykernel.h"
#include "plugins/engine/castestimate.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/guidedfilter.h"
#include "plugins/engine/linearimage.h"
#include "plugins/engine/lowresfields.h"
#include "plugins/engine/tonecurve.h"
#include "plugins/shared/rowbands.h"
#include "tests/plugins/testimage.h"

using namespace lumetta::engine;
using lumetta::test::TestImage;

namespace {
lumetta::px::PixelView viewOf(TestImage& img)
{
    lumetta::px::PixelView v;
    v.data = img.data();
    v.width = img.width;
    v.height = img.height;
    v.stride = img.stride;
    v.channels = img.channels;
    v.sixteenBit = img.sixteenBit;
    v.rgbOrder = img.rgbOrder;
    return v;
}
struct CastShift {
    float u, v;
};

// How far an estimator's ln(R/G), ln(B/G) move when a grey-and-colour scene
// is put under light with R x0.8 and B x1.2.
CastShift castShift(CastEstimate (*estimator)(const LinearImage&))
{
    TestImage img(64, 64);
    img.fill([](int x, int y, float& r, float& g, float& b) { lumetta::test::scene(x, y, 64, 64, 1.0f, r, g, b); });
    const LinearImage neutral = downsampleLinear(viewOf(img), 1, 1);
    LinearImage tinted = neutral;
    for (size_t i = 0; i < tinted.r.size(); ++i) {
        tinted.r[i] *= 0.8f;
        tinted.b[i] *= 1.2f;
    }
    const CastEstimate before = estimator(neutral), after = estimator(tinted);
    return {after.u - before.u, after.v - before.v};
}
} // namespace

class EngineKernels : public QObject {
    Q_OBJECT

private slots:
    void fastLogAndExpAreAccurate()
    {
        for (float x : {1e-4f, 0.01f, 0.18f, 0.5f, 1.0f, 3.7f, 1000.0f})
            QVERIFY(std::fabs(fastLog2(x) - std::log2(x)) < 2e-4f);
        for (float x : {-12.0f, -2.5f, -0.3f, 0.0f, 0.7f, 4.2f})
            QVERIFY(std::fabs(fastExp2(x) / std::exp2(x) - 1.0f) < 5e-4f);
    }

    void reductionFactorMeetsTheLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qlonglong>("maxPixels");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<int>("factor");
        QTest::newRow("small stays") << 800 << 600 << 1000000LL << 0 << 1;
        QTest::newRow("24 MP to 1 MP") << 6000 << 4000 << 1000000LL << 0 << 5;
        QTest::newRow("side 256") << 6000 << 4000 << 0LL << 256 << 24;
        QTest::newRow("one pixel") << 1 << 1 << 0LL << 256 << 1;
    }

    void reductionFactorMeetsTheLimits()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qlonglong, maxPixels);
        QFETCH(int, maxSide);
        QFETCH(int, factor);
        QCOMPARE(reductionFactor(width, height, maxPixels, maxSide), factor);
    }

    void downsampleAveragesInLinearLight()
    {
        // A 2x2 checker of black and white averages to half the light, not half the code.
        TestImage img(4, 4);
        img.fill([](int x, int y, float& r, float& g, float& b) { r = g = b = ((x + y) & 1) ? 1.0f : 0.0f; });
        const LinearImage small = downsampleLinear(viewOf(img), 2, 2);
        QCOMPARE(small.width, 2);
        QCOMPARE(small.height, 2);
        for (float v : small.g)
            QVERIFY(std::fabs(v - 0.5f) < 1e-4f);
    }

    void guidedFilterKeepsStrongEdges()
    {
        // A step of 3 EV with fine ripple: the base keeps the step, loses the ripple.
        const int w = 64, h = 8;
        std::vector<float> plane(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane[static_cast<size_t>(y * w + x)] = (x < 32 ? -4.0f : -1.0f) + 0.05f * ((x & 1) ? 1.0f : -1.0f);
        const GuidedCoefficients c = guidedFilter(plane, w, h, 6, 0.09f);
        auto base = [&](int x) { const size_t i = static_cast<size_t>(4 * w + x); return c.a[i] * plane[i] + c.b[i]; };
        QVERIFY(std::fabs(base(20) + 4.0f) < 0.05f);
        QVERIFY(std::fabs(base(44) + 1.0f) < 0.05f);
        QVERIFY(base(33) - base(30) > 2.0f); // the edge stays sharp
        QVERIFY(std::fabs(base(21) - base(20)) < 0.03f); // the ripple is gone
    }

    void castEstimateFindsTheLight()
    {
        const CastShift shift = castShift(estimateCast);
        QVERIFY(std::fabs(shift.u - std::log(0.8f)) < 0.05f);
        QVERIFY(std::fabs(shift.v - std::log(1.2f)) < 0.05f);
    }

    // The cast acted on: what the neutral cluster and the edges agree on,
    // in the neutral cluster's direction, never more than a plausible cast.
    void judgedCastNeedsAgreement_data()
    {
        QTest::addColumn<float>("na");
        QTest::addColumn<float>("nb");
        QTest::addColumn<float>("ea");
        QTest::addColumn<float>("eb");
        QTest::addColumn<float>("minChroma");
        QTest::addColumn<float>("maxChroma");
        QTest::newRow("agree") << 3.0f << 9.0f << 4.0f << 11.0f << 8.5f << 9.5f;
        QTest::newRow("agree, edges weaker") << 3.0f << 9.0f << 1.5f << 5.0f << 4.5f << 5.3f;
        QTest::newRow("scene colour beyond a cast") << 12.0f << 20.0f << 15.0f << 26.0f << 10.0f << 12.01f;
        QTest::newRow("at right angles") << 3.0f << -12.0f << 9.0f << 2.0f << 0.0f << 0.0f;
        QTest::newRow("opposite") << -4.0f << -6.0f << 4.0f << 6.0f << 0.0f << 0.0f;
        QTest::newRow("no neutrals") << 0.0f << 0.0f << 4.0f << 6.0f << 0.0f << 0.0f;
    }

    void judgedCastNeedsAgreement()
    {
        QFETCH(float, na);
        QFETCH(float, nb);
        QFETCH(float, ea);
        QFETCH(float, eb);
        QFETCH(float, minChroma);
        QFETCH(float, maxChroma);
        CastEstimate neutral, edge;
        neutral.a = na;
        neutral.b = nb;
        edge.a = ea;
        edge.b = eb;
        const CastEstimate judged = judgeCast(neutral, edge);
        const float chroma = std::hypot(judged.a, judged.b);
        QVERIFY2(chroma >= minChroma && chroma <= maxChroma, qPrintable(QString::number(chroma)));
        if (chroma > 0.0f) // along the neutral cluster's direction
            QVERIFY(std::fabs(judged.a * nb - judged.b * na) < 1e-3f * chroma * std::hypot(na, nb));
    }

    // The edge estimate follows channel gains of the light exactly.
    void edgeCastFollowsTheLight()
    {
        const CastShift shift = castShift(estimateEdgeCast);
        QVERIFY(std::fabs(shift.u - std::log(0.8f)) < 0.02f);
        QVERIFY(std::fabs(shift.v - std::log(1.2f)) < 0.02f);
    }

    void neutralToneCurveIsTheEncoding()
    {
        ApplyPlan plan;
        const ToneCurve curve(plan);
        for (int code = 0; code < 256; ++code) {
            const float v = decodeTable8()[code];
            QCOMPARE(static_cast<int>(curve(v) * 255.0f + 0.5f), code);
        }
    }

    void bandsDoNotShow_data()
    {
        // Each route a pixel can take through the pass: per-code tables,
        // per gain step and code (8-bit exposure alone), and the full
        // per-pixel pipeline; all with sharpening across the chunk seams.
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<bool>("exposure");
        QTest::addColumn<bool>("colour");
        for (bool sixteen : {false, true}) {
            const char* depth = sixteen ? "16-bit" : "8-bit";
            QTest::addRow("%s tone curve and sharpening", depth) << sixteen << false << false;
            QTest::addRow("%s exposure and sharpening", depth) << sixteen << true << false;
            QTest::addRow("%s every stage", depth) << sixteen << true << true;
        }
    }

    void bandsDoNotShow()
    {
        // The same pass on one thread and on eight gives the same pixels.
        QFETCH(bool, sixteen);
        QFETCH(bool, exposure);
        QFETCH(bool, colour);
        ApplyPlan plan;
        plan.any = true;
        plan.sharpen = 1.0f;
        plan.blackPoint = 0.03f;
        plan.wb[0] = 1.1f;
        plan.wb[2] = 0.9f;
        if (exposure)
            plan.exposureEv = 0.8f;
        if (colour) {
            plan.localContrast = 0.4f;
            plan.glow = 0.5f;
            plan.vibrancy = 0.5f;
        }
        TestImage one(120, 197, 3, sixteen);
        one.fill([](int x, int y, float& r, float& g, float& b) { lumetta::test::scene(x, y, 120, 197, 0.3f, r, g, b); });
        TestImage eight = one;
        const TestImage before = one;
        const LowResFields f1 = buildFields(viewOf(one), plan, 1);
        const LowResFields f8 = buildFields(viewOf(eight), plan, 8);
        applyPlanToImage(viewOf(one), plan, f1, 1);
        applyPlanToImage(viewOf(eight), plan, f8, 8);
        QVERIFY(one.bytes == eight.bytes);
        QVERIFY(one.maxDifference(before) > 0.02);
    }

    void chunksCoverEveryRowOnce_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("chunkRows");
        QTest::newRow("more chunks than workers") << 1000 << 8 << 16;
        QTest::newRow("last chunk short") << 37 << 3 << 10;
        QTest::newRow("fewer chunks than workers") << 5 << 8 << 2;
        QTest::newRow("one row") << 1 << 8 << 16;
    }

    void chunksCoverEveryRowOnce()
    {
        QFETCH(int, rows);
        QFETCH(int, workers);
        QFETCH(int, chunkRows);
        std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
        std::vector<std::atomic<int>> busy(static_cast<size_t>(workers));
        std::atomic<bool> shared{false};
        lumetta::px::runRowChunks(rows, workers, chunkRows, [&](int worker, int begin, int end) {
            // One worker never runs two chunks at once: its scratch is its own.
            if (busy[static_cast<size_t>(worker)].fetch_add(1) != 0)
                shared = true;
            for (int y = begin; y < end; ++y)
                seen[static_cast<size_t>(y)].fetch_add(1);
            busy[static_cast<size_t>(worker)].fetch_sub(1);
        });
        QVERIFY(!shared);
        for (const auto& s : seen)
            QCOMPARE(s.load(), 1);
    }

    void chunkFailureReachesTheCaller()
    {
        // Out of memory in one chunk on a worker thread is thrown to the
        // caller once every worker has stopped, not ended the process.
        std::atomic<int> running{0};
        bool thrown = false;
        try {
            lumetta::px::runRowChunks(400, 4, 10, [&](int, int begin, int) {
                running.fetch_add(1);
                if (begin == 200)
                    throw std::bad_alloc();
                running.fetch_sub(1);
            });
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(running.load(), 1);
    }
};

QTEST_APPLESS_MAIN(EngineKernels)
#include "tst_enginekernels.moc"
