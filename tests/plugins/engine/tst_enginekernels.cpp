// The engine's kernels on their own, without the C façade.

#include <QtTest>

#include <atomic>
#include <cmath>
#include <new>

#include "base/rowbands.h"
#include "plugins/engine/applykernel.h"
#include "plugins/engine/applyplan.h"
#include "plugins/engine/castestimate.h"
#include "plugins/engine/castshifttable.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/greypixels.h"
#include "plugins/engine/guidedfilter.h"
#include "plugins/engine/linearimage.h"
#include "plugins/engine/lowresfields.h"
#include "plugins/engine/photostats.h"
#include "plugins/engine/tonecurve.h"
#include "tests/plugins/engine/castreading.h"
#include "tests/plugins/engine/defaultblock.h"
#include "tests/plugins/testimage.h"

using namespace lumetta::engine;
using lumetta::test::castReading;
using lumetta::test::kernelView;
using lumetta::test::logChromaFollows;
using lumetta::test::TestImage;

namespace
{
struct CastShift {
    float u, v;
};

// How far an estimator's ln(R/G), ln(B/G) move when a grey-and-colour scene
// is put under light with R x0.8 and B x1.2.
CastShift castShift(CastEstimate (*estimator)(const LinearImage &))
{
    TestImage img(64, 64);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        lumetta::test::scene(x, y, 64, 64, 1.0f, r, g, b);
    });
    const LinearImage neutral = downsampleLinear(kernelView(img), 1, 1);
    LinearImage tinted = neutral;
    for (size_t i = 0; i < tinted.r.size(); ++i) {
        tinted.r[i] *= 0.8f;
        tinted.b[i] *= 1.2f;
    }
    const CastEstimate before = estimator(neutral), after = estimator(tinted);
    return {after.u - before.u, after.v - before.v};
}

// Near-neutral surfaces (greys with a little texture of their own) from dark
// to light, as seen through a cast of a*b* (3, 9) on a mid grey: as channel
// gains of the light (gain) or as the same a*b* added to every tone (shift).
// ownColour: how far the surfaces' own colours reach from neutral.
LinearImage castGreys(bool gain, float lightLow, float lightHigh, float ownColour = 2.0f)
{
    constexpr float kCastA = 3.0f, kCastB = 9.0f;
    float u, v;
    castToLogChroma(kCastA, kCastB, u, v);
    LinearImage img;
    img.width = 64;
    img.height = 64;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const float light = lightLow + (lightHigh - lightLow) * static_cast<float>(y) / (img.height - 1);
            // Surfaces of their own faint colour, averaging to neutral.
            const float ownA = ownColour * std::sin(static_cast<float>(x) * 0.7f),
                        ownB = ownColour * std::cos(static_cast<float>(x) * 1.3f);
            float r, g, b;
            if (gain) {
                labToLinearRgb({light, ownA, ownB}, r, g, b);
                r *= std::exp(u);
                b *= std::exp(v);
            } else {
                labToLinearRgb({light, ownA + kCastA, ownB + kCastB}, r, g, b);
            }
            img.r.push_back(std::max(r, 0.0f));
            img.g.push_back(std::max(g, 0.0f));
            img.b.push_back(std::max(b, 0.0f));
        }
    return img;
}

// Statistics of a photo by its levels and exposure alone (no cast).
ProfileStats levelStats(float pLow, float pHigh, float mean, float p99, float logAverage)
{
    ProfileStats s{};
    s.pLow = pLow;
    s.pHigh = pHigh;
    s.meanEncoded = mean;
    s.p99 = p99;
    s.logAverage = logAverage;
    return s;
}

// The test scene, its colours scaled in a*b* by `colour` (below 1: muted).
TestImage sceneImage(float colour)
{
    constexpr int w = 96, h = 96;
    TestImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float r, g, b;
            lumetta::test::scene(x, y, w, h, 1.0f, r, g, b);
            if (colour != 1.0f) {
                Lab c = linearRgbToLab(srgbToLinear(r), srgbToLinear(g), srgbToLinear(b));
                c.a *= colour;
                c.b *= colour;
                labToLinearRgb(c, r, g, b);
                r = linearToSrgb(std::clamp(r, 0.0f, 1.0f));
                g = linearToSrgb(std::clamp(g, 0.0f, 1.0f));
                b = linearToSrgb(std::clamp(b, 0.0f, 1.0f));
            }
            img.set(x, y, r, g, b);
        }
    return img;
}

// A photo with its contrast halved: every encoded channel pulled halfway to
// one mean level (chroma halves with it), or L* pulled halfway to its mean
// with a* and b* kept.
TestImage flattened(const TestImage &original, bool lightnessOnly)
{
    const int w = original.width, h = original.height;
    TestImage img(w, h);
    std::vector<Lab> lab;
    double meanL = 0, meanCode = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float r = original.get(x, y, 0), g = original.get(x, y, 1), b = original.get(x, y, 2);
            lab.push_back(linearRgbToLab(srgbToLinear(r), srgbToLinear(g), srgbToLinear(b)));
            meanL += lab.back().L;
            meanCode += (r + g + b) / 3.0;
        }
    meanL /= lab.size();
    meanCode /= lab.size();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Lab c = lab[static_cast<size_t>(y * w + x)];
            if (lightnessOnly)
                c.L = static_cast<float>(meanL + 0.5 * (c.L - meanL));
            float r, g, b;
            labToLinearRgb(c, r, g, b);
            float e[3] = {linearToSrgb(std::clamp(r, 0.0f, 1.0f)), linearToSrgb(std::clamp(g, 0.0f, 1.0f)),
                          linearToSrgb(std::clamp(b, 0.0f, 1.0f))};
            if (!lightnessOnly)
                for (float &v : e)
                    v = static_cast<float>(meanCode + 0.5 * (v - meanCode));
            img.set(x, y, e[0], e[1], e[2]);
        }
    return img;
}

// A photo of one colour in L*a*b*: bands of lightness about meanL (amplitude
// swing, in L*) whose chroma falls toward the lighter bands by the share
// fade at their lightest, a* and b* at the bands' mean given.
TestImage oneColourImage(float meanL, float swing, float a, float b, float fade)
{
    constexpr int w = 96, h = 96;
    TestImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = std::sin(0.35f * x + 0.8f * std::sin(0.13f * y));
            const float depth = 1.0f - fade * t;
            float r, g, bl;
            labToLinearRgb(Lab{meanL + swing * t, a * depth, b * depth}, r, g, bl);
            img.set(x, y, linearToSrgb(std::clamp(r, 0.0f, 1.0f)), linearToSrgb(std::clamp(g, 0.0f, 1.0f)),
                    linearToSrgb(std::clamp(bl, 0.0f, 1.0f)));
        }
    return img;
}

// Mean L*a*b* chroma of an image and the spread (standard deviation) of its L*.
void chromaAndSpread(const TestImage &img, double &chroma, double &spread)
{
    double c = 0, l = 0, l2 = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Lab lab = linearRgbToLab(srgbToLinear(img.get(x, y, 0)), srgbToLinear(img.get(x, y, 1)),
                                           srgbToLinear(img.get(x, y, 2)));
            c += std::hypot(lab.a, lab.b);
            l += lab.L;
            l2 += static_cast<double>(lab.L) * lab.L;
        }
    const double n = static_cast<double>(img.width) * img.height;
    chroma = c / n;
    spread = std::sqrt(std::max(0.0, l2 / n - (l / n) * (l / n)));
}
// The default correction of a photo flattened from original (in lightness
// alone, or contrast and colour alike) restores its lightness contrast and
// leaves its mean chroma within [minChroma, maxChroma] times the original's.
void checkChromaGivenBack(const TestImage &original, bool lightnessOnly, double minChroma, double maxChroma)
{
    TestImage img = flattened(original, lightnessOnly);
    double chroma0, spread0, chromaFlat, spreadFlat;
    chromaAndSpread(original, chroma0, spread0);
    chromaAndSpread(img, chromaFlat, spreadFlat);
    ProfileStats stats;
    measurePhoto(downsampleLinear(kernelView(img), 1, 1), stats);
    const ApplyPlan plan = planApply(lumetta::test::defaultApplyBlock(), stats, 1.0f);
    applyPlanToImage(kernelView(img), plan, buildFields(kernelView(img), plan, 1), 1);
    double chroma, spread;
    chromaAndSpread(img, chroma, spread);
    QVERIFY2(spread > 1.5 * spreadFlat,
             qPrintable(QString("L* spread %1 -> %2").arg(spreadFlat).arg(spread)));
    QVERIFY2(chroma >= minChroma * chroma0 && chroma <= maxChroma * chroma0,
             qPrintable(
                 QString("chroma %1, flattened %2, corrected %3").arg(chroma0).arg(chromaFlat).arg(chroma)));
}
} // namespace

class EngineKernels : public QObject
{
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
        img.fill([](int x, int y, float &r, float &g, float &b) { r = g = b = ((x + y) & 1) ? 1.0f : 0.0f; });
        const LinearImage small = downsampleLinear(kernelView(img), 2, 2);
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
                plane[static_cast<size_t>(y * w + x)] =
                    (x < 32 ? -4.0f : -1.0f) + 0.05f * ((x & 1) ? 1.0f : -1.0f);
        const GuidedCoefficients c = guidedFilter(plane, w, h, 6, 0.09f);
        auto base = [&](int x) {
            const size_t i = static_cast<size_t>(4 * w + x);
            return c.a[i] * plane[i] + c.b[i];
        };
        QVERIFY(std::fabs(base(20) + 4.0f) < 0.05f);
        QVERIFY(std::fabs(base(44) + 1.0f) < 0.05f);
        QVERIFY(base(33) - base(30) > 2.0f);             // the edge stays sharp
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
        const CastEstimate judged = judgeCast(neutral, edge, ShadowShift{});
        const float chroma = std::hypot(judged.a, judged.b);
        QVERIFY2(chroma >= minChroma && chroma <= maxChroma, qPrintable(QString::number(chroma)));
        if (chroma > 0.0f) // along the neutral cluster's direction
            QVERIFY(std::fabs(judged.a * nb - judged.b * na) < 1e-3f * chroma * std::hypot(na, nb));
    }

    // A shift added to every tone barely shows in the edges, but the blacks
    // show it: blacks agreeing with the cluster confirm it as the edges do
    // (as far as they are trusted, never beyond what they show), and blacks
    // pointing elsewhere confirm nothing.
    void blacksConfirmAShiftTheEdgesMiss_data()
    {
        QTest::addColumn<float>("sa");
        QTest::addColumn<float>("sb");
        QTest::addColumn<float>("trust");
        QTest::addColumn<float>("minChroma");
        QTest::addColumn<float>("maxChroma");
        QTest::addColumn<float>("support");
        QTest::newRow("blacks agree") << -7.0f << 1.0f << 1.0f << 6.9f << 7.2f << 0.6f;
        QTest::newRow("blacks agree, half trusted") << -7.0f << 1.0f << 0.5f << 1.6f << 1.9f << 0.3f;
        QTest::newRow("blacks elsewhere") << 2.0f << 9.0f << 1.0f << 0.0f << 0.0f << 0.0f;
        QTest::newRow("blacks untrusted") << -7.0f << 1.0f << 0.0f << 0.0f << 0.0f << 0.0f;
    }

    void blacksConfirmAShiftTheEdgesMiss()
    {
        QFETCH(float, sa);
        QFETCH(float, sb);
        QFETCH(float, trust);
        QFETCH(float, minChroma);
        QFETCH(float, maxChroma);
        QFETCH(float, support);
        CastEstimate neutral, edge;
        neutral.a = -8.0f; // a green shift as the neutral cluster reads it
        neutral.b = 1.0f;
        edge.a = 0.5f; // the edges lean their own way and hardly see it
        edge.b = 0.4f;
        ShadowShift blacks;
        blacks.a = sa;
        blacks.b = sb;
        blacks.trust = trust;
        const CastEstimate judged = judgeCast(neutral, edge, blacks);
        const float chroma = std::hypot(judged.a, judged.b);
        QVERIFY2(chroma >= minChroma && chroma <= maxChroma, qPrintable(QString::number(chroma)));
        // Blacks plainly along the cluster count as support of their own.
        QVERIFY2(std::fabs(judged.support - support) < 1e-3f, qPrintable(QString::number(judged.support)));
        if (chroma > 0.0f)
            QVERIFY(std::fabs(judged.a * neutral.b - judged.b * neutral.a) < 1e-3f * chroma * 8.1f);
    }

    // The grey-edge reading follows channel gains of the light.
    void greyEdgeFollowsTheLight()
    {
        const CastShift shift = castShift(estimateGreyEdge);
        QVERIFY2(std::fabs(shift.u - std::log(0.8f)) < 0.02f, qPrintable(QString::number(shift.u)));
        QVERIFY2(std::fabs(shift.v - std::log(1.2f)) < 0.02f, qPrintable(QString::number(shift.v)));
    }

    // Two readings of the light beside the neutral surfaces: the cast stands
    // when either points its way (or is too faint to point anywhere), is
    // dropped when both contradict it, and is as sure as a well-supported
    // one when both confirm it at a size a light can have.
    void readingsOfTheLightVetoOrConfirmACast_data()
    {
        QTest::addColumn<float>("ea");
        QTest::addColumn<float>("eb");
        QTest::addColumn<float>("pa");
        QTest::addColumn<float>("pb");
        QTest::addColumn<float>("kept");
        QTest::addColumn<float>("minSupport");
        QTest::addColumn<float>("maxSupport");
        QTest::addColumn<float>("clusterScale");
        // The cast is (6, 6), a warm one, with support 0.1; the neutral
        // cluster it came from reads clusterScale times it.
        QTest::newRow("both see a cool light")
            << 2.7f << -4.8f << 4.8f << -7.5f << 0.0f << 0.1f << 0.1f << 1.0f;
        QTest::newRow("edges contradict, white patch agrees")
            << 2.0f << -5.0f << 5.0f << 5.5f << 1.0f << 0.1f << 0.61f << 1.0f;
        QTest::newRow("white patch contradicts, edges agree")
            << 5.0f << 6.0f << 4.0f << -8.0f << 1.0f << 0.1f << 0.1f << 1.0f;
        QTest::newRow("both too faint") << 0.5f << -0.5f << 0.3f << -1.0f << 1.0f << 0.1f << 0.1f << 1.0f;
        // Readings larger than a light's are of the scene's own colours.
        QTest::newRow("both beyond a light's size")
            << 20.0f << -15.0f << 12.0f << -16.0f << 1.0f << 0.1f << 0.1f << 1.0f;
        QTest::newRow("both confirm") << 5.5f << 6.5f << 6.0f << 5.0f << 1.0f << 0.59f << 0.61f << 1.0f;
        // Confirmed, the cast takes the middle of what the cluster and the
        // two readings show along it (the cluster under-reads a cast), up
        // to a light's plausible size.
        QTest::newRow("both confirm a larger cast")
            << 8.0f << 8.5f << 7.5f << 8.0f << 1.375f << 0.59f << 0.61f << 1.4f;
        QTest::newRow("both confirm a cast beyond a light's")
            << 10.0f << 11.0f << 9.5f << 10.0f << 1.41421f << 0.59f << 0.61f << 2.0f;
        QTest::newRow("white patch of the scene's own colour")
            << 5.5f << 6.5f << 20.0f << 25.0f << 1.0f << 0.1f << 0.1f << 1.0f;
    }

    void readingsOfTheLightVetoOrConfirmACast()
    {
        QFETCH(float, ea);
        QFETCH(float, eb);
        QFETCH(float, pa);
        QFETCH(float, pb);
        QFETCH(float, kept);
        QFETCH(float, minSupport);
        QFETCH(float, maxSupport);
        QFETCH(float, clusterScale);
        CastEstimate cast, edges, patch;
        cast.a = 6.0f;
        cast.b = 6.0f;
        cast.support = 0.1f;
        castToLogChroma(cast.a, cast.b, cast.u, cast.v);
        edges.a = ea;
        edges.b = eb;
        patch.a = pa;
        patch.b = pb;
        CastEstimate cluster = cast;
        cluster.a *= clusterScale;
        cluster.b *= clusterScale;
        const CastEstimate out = vetoByReadings(cast, edges, patch, cluster);
        const QString got = QString("%1, %2, support %3").arg(out.a).arg(out.b).arg(out.support);
        QVERIFY2(std::fabs(out.a - kept * cast.a) < 1e-4f && std::fabs(out.b - kept * cast.b) < 1e-4f,
                 qPrintable(got));
        QVERIFY2(out.support >= minSupport && out.support <= maxSupport, qPrintable(got));
        QVERIFY(logChromaFollows(out));
    }

    // A scene mostly of a pale colour (a wall, a cloth, a cat's back without
    // texture) gently shaded, beside textured greys, under a cool light: the
    // coloured surface shows too little contrast to have a say, so the grey
    // pixels read the
    // light, where the neutral cluster is drawn toward the scene's colour.
    // Clipped and near-black textures (the other half of the greys) have no
    // say either: their contrasts are of the clip and of noise.
    void greyPixelsIgnoreFlatColouredSurfaces_data()
    {
        QTest::addColumn<float>("coloured"); // share of the width that is the flat colour
        QTest::addColumn<float>("greyLow");  // L* range of the grey texture
        QTest::addColumn<float>("greyHigh");
        QTest::addColumn<bool>("read"); // whether there is a reading at all
        QTest::newRow("mostly a flat colour") << 0.75f << 30.0f << 80.0f << true;
        QTest::newRow("half a flat colour") << 0.5f << 30.0f << 80.0f << true;
        QTest::newRow("greys clipped or black") << 0.5f << 0.0f << 0.0f << false;
    }

    void greyPixelsIgnoreFlatColouredSurfaces()
    {
        QFETCH(float, coloured);
        QFETCH(float, greyLow);
        QFETCH(float, greyHigh);
        QFETCH(bool, read);
        // The light: a cool cast of about 10 on a mid grey.
        constexpr float kLightA = -1.0f, kLightB = -10.0f;
        float u, v;
        castToLogChroma(kLightA, kLightB, u, v);
        LinearImage img;
        img.width = 96;
        img.height = 96;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float r, g, b;
                if (x < coloured * img.width) {
                    // Gently shaded: its contrasts agree too, but are far
                    // too faint to be told from noise.
                    labToLinearRgb({70.0f, 8.0f, 14.0f}, r, g, b);
                    const float shade = 1.0f + 0.1f * std::sin(0.1f * static_cast<float>(x + y));
                    r *= shade;
                    g *= shade;
                    b *= shade;
                } else if (greyHigh > 0.0f) {
                    // Grey tiles of 2 x 2 pixels, each of its own lightness.
                    const float t = 0.5f + 0.5f * std::sin(static_cast<float>((x / 2) * 7 + (y / 2) * 13));
                    labToLinearRgb({greyLow + (greyHigh - greyLow) * t, 0.0f, 0.0f}, r, g, b);
                } else {
                    // Clipped white against black.
                    r = g = b = ((x / 2 + y / 2) % 2) != 0 ? 1.0f : 0.0f;
                }
                img.r.push_back(std::max(0.0f, r * std::exp(u)));
                img.g.push_back(std::max(0.0f, g));
                img.b.push_back(std::max(0.0f, b * std::exp(v)));
            }
        const CastEstimate grey = estimateGreyPixels(img);
        const QString got = QString("%1, %2, support %3").arg(grey.a).arg(grey.b).arg(grey.support);
        if (!read) {
            QVERIFY2(grey.a == 0.0f && grey.b == 0.0f && grey.support == 0.0f, qPrintable(got));
            return;
        }
        QVERIFY2(std::hypot(grey.a - kLightA, grey.b - kLightB) < 1.0f, qPrintable(got));
        QVERIFY2(grey.support > 0.0f, qPrintable(got));
        // The neutral cluster of the same scene reads the flat colour too.
        const CastEstimate cluster = estimateCast(img);
        QVERIFY2(std::hypot(cluster.a - kLightA, cluster.b - kLightB) > 3.0f,
                 qPrintable(QString("cluster %1, %2").arg(cluster.a).arg(cluster.b)));
    }

    // The grey pixels confirm a judged cast pointing their way (it becomes
    // sure and grows toward them, never beyond a light's size), leave one
    // pointing elsewhere as it is, and, with no cast judged, give their own
    // when the grey edges or the white patch agree.
    void greyPixelsConfirmOrFillACast_data()
    {
        QTest::addColumn<float>("ca"); // judged cast, support 0.1
        QTest::addColumn<float>("cb");
        QTest::addColumn<float>("ga"); // grey pixels
        QTest::addColumn<float>("gb");
        QTest::addColumn<float>("ea"); // grey edges
        QTest::addColumn<float>("eb");
        QTest::addColumn<float>("pa"); // white patch
        QTest::addColumn<float>("pb");
        QTest::addColumn<float>("wantA");
        QTest::addColumn<float>("wantB");
        QTest::addColumn<float>("wantSupport");
        QTest::addColumn<bool>("filled");
        QTest::newRow("confirm and grow") << 0.0f << -6.0f << 0.0f << -9.0f << 0.0f << 0.0f << 0.0f << 0.0f
                                          << 0.0f << -9.0f << 0.6f << false;
        QTest::newRow("confirm, grey pixels read less") << 0.0f << -6.0f << 0.0f << -4.0f << 0.0f << 0.0f
                                                        << 0.0f << 0.0f << 0.0f << -6.0f << 0.6f << false;
        QTest::newRow("grow no further than a light's") << 0.0f << -6.0f << 0.0f << -13.5f << 0.0f << 0.0f
                                                        << 0.0f << 0.0f << 0.0f << -12.0f << 0.6f << false;
        QTest::newRow("across the cast") << 0.0f << -6.0f << 6.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f
                                         << 0.0f << -6.0f << 0.1f << false;
        QTest::newRow("grey pixels of a coloured surface") << 0.0f << -6.0f << 0.0f << -16.0f << 0.0f << 0.0f
                                                           << 0.0f << 0.0f << 0.0f << -6.0f << 0.1f << false;
        QTest::newRow("no cast, the grey edges agree") << 0.0f << 0.0f << -1.0f << -9.0f << -1.5f << -11.0f
                                                       << 4.0f << 4.0f << -1.0f << -9.0f << 0.6f << true;
        QTest::newRow("no cast, the white patch agrees") << 0.0f << 0.0f << -1.0f << -9.0f << 4.0f << 4.0f
                                                         << -0.5f << -6.0f << -1.0f << -9.0f << 0.6f << true;
        QTest::newRow("no cast, neither agrees") << 0.0f << 0.0f << -1.0f << -9.0f << 4.0f << 4.0f << 5.0f
                                                 << -1.0f << 0.0f << 0.0f << 0.1f << false;
        QTest::newRow("no cast, grey pixels too faint") << 0.0f << 0.0f << 0.0f << -2.0f << 0.0f << -2.5f
                                                        << 0.0f << -2.0f << 0.0f << 0.0f << 0.1f << false;
        QTest::newRow("no cast, taken no larger than a light's")
            << 0.0f << 0.0f << 0.0f << -13.0f << 0.0f << -11.0f << 0.0f << 0.0f << 0.0f << -12.0f << 0.6f
            << true;
    }

    void greyPixelsConfirmOrFillACast()
    {
        QFETCH(float, ca);
        QFETCH(float, cb);
        QFETCH(float, ga);
        QFETCH(float, gb);
        QFETCH(float, ea);
        QFETCH(float, eb);
        QFETCH(float, pa);
        QFETCH(float, pb);
        QFETCH(float, wantA);
        QFETCH(float, wantB);
        QFETCH(float, wantSupport);
        QFETCH(bool, filled);
        bool wasFilled = !filled;
        const CastEstimate out =
            confirmByGreyPixels(castReading(ca, cb, 0.1f), castReading(ga, gb, 0.01f),
                                castReading(ea, eb, 0.9f), castReading(pa, pb, 0.0f), wasFilled);
        const QString got = QString("%1, %2, support %3").arg(out.a).arg(out.b).arg(out.support);
        QVERIFY2(std::hypot(out.a - wantA, out.b - wantB) < 1e-3f, qPrintable(got));
        QVERIFY2(std::fabs(out.support - wantSupport) < 1e-3f, qPrintable(got));
        QCOMPARE(wasFilled, filled);
        QVERIFY(logChromaFollows(out));
    }

    // The grey edges and the blacks fail in unlike ways (the edges hardly see
    // a shift of every tone, the blacks hardly a gain, and the cluster is
    // drawn to a warm scene), so where they agree with the judged cast they
    // confirm it: their mean's direction, as large as the largest of them
    // shows along it, as sure as a well-supported cast, if it is more than
    // the judged one. Disagreeing, faint or oversized readings and blacks
    // the shadows' reading does not trust leave it alone, and readings that
    // agree only with each other make no cast.
    void agreeingReadingsGiveTheCast_data()
    {
        QTest::addColumn<float>("ca");
        QTest::addColumn<float>("cb");
        QTest::addColumn<float>("ea");
        QTest::addColumn<float>("eb");
        QTest::addColumn<float>("sa");
        QTest::addColumn<float>("sb");
        QTest::addColumn<float>("trust"); // the blacks'
        QTest::addColumn<float>("wantA");
        QTest::addColumn<float>("wantB");
        QTest::addColumn<float>("wantSupport");
        // The judged cast has support 0.1.
        QTest::newRow("all three agree on more than the cast")
            << -3.0f << 0.5f << -8.0f << 1.0f << -9.0f << -0.5f << 1.0f << -8.9526f << 0.4476f << 0.6f;
        QTest::newRow("no cast, edges and blacks agree")
            << 0.0f << 0.0f << -1.0f << -11.0f << 0.5f << -9.0f << 1.0f << 0.0f << 0.0f << 0.1f;
        QTest::newRow("edges and blacks agree against the cast")
            << 6.0f << 6.0f << 0.0f << -10.0f << 1.0f << -9.0f << 1.0f << 6.0f << 6.0f << 0.1f;
        QTest::newRow("nothing agrees")
            << -3.0f << 0.5f << 5.0f << 6.0f << 1.0f << -8.0f << 1.0f << -3.0f << 0.5f << 0.1f;
        QTest::newRow("agreeing on less than the cast")
            << -10.0f << 0.0f << -4.0f << 0.5f << -5.0f << 0.0f << 1.0f << -10.0f << 0.0f << 0.1f;
        // Of two agreeing pairs, the one whose mean is smaller: the cast
        // with the edges.
        QTest::newRow("the smaller of two pairs")
            << 4.0f << 0.0f << 10.0f << 4.5f << 11.0f << -4.5f << 1.0f << 10.3746f << 3.3347f << 0.6f;
        QTest::newRow("blacks the shadows do not trust")
            << -3.0f << 0.5f << 5.0f << 6.0f << -9.0f << -0.5f << 0.0f << -3.0f << 0.5f << 0.1f;
        QTest::newRow("edges and blacks beyond a light's cast")
            << 0.0f << 5.0f << 0.0f << 16.0f << 0.0f << 15.0f << 1.0f << 0.0f << 5.0f << 0.1f;
        QTest::newRow("faint readings")
            << 0.0f << 0.0f << 1.0f << 0.5f << 1.2f << 0.3f << 1.0f << 0.0f << 0.0f << 0.1f;
    }

    void agreeingReadingsGiveTheCast()
    {
        QFETCH(float, ca);
        QFETCH(float, cb);
        QFETCH(float, ea);
        QFETCH(float, eb);
        QFETCH(float, sa);
        QFETCH(float, sb);
        QFETCH(float, trust);
        QFETCH(float, wantA);
        QFETCH(float, wantB);
        QFETCH(float, wantSupport);
        CastEstimate cast, edges;
        cast.a = ca;
        cast.b = cb;
        cast.support = 0.1f;
        castToLogChroma(ca, cb, cast.u, cast.v);
        edges.a = ea;
        edges.b = eb;
        ShadowShift blacks;
        blacks.a = sa;
        blacks.b = sb;
        blacks.trust = trust;
        const CastEstimate out = agreeWithReadings(cast, edges, blacks);
        const QString got = QString("%1, %2, support %3").arg(out.a).arg(out.b).arg(out.support);
        QVERIFY2(std::fabs(out.a - wantA) < 1e-3f && std::fabs(out.b - wantB) < 1e-3f, qPrintable(got));
        QVERIFY2(std::fabs(out.support - wantSupport) < 1e-4f, qPrintable(got));
        QVERIFY(logChromaFollows(out));
    }

    // The edge estimate follows channel gains of the light exactly.
    void edgeCastFollowsTheLight()
    {
        const CastShift shift = castShift(estimateEdgeCast);
        QVERIFY(std::fabs(shift.u - std::log(0.8f)) < 0.02f);
        QVERIFY(std::fabs(shift.v - std::log(1.2f)) < 0.02f);
    }

    // The bright surfaces follow the light's gains, and the scene's own
    // colour in the mid tones does not move them.
    void brightCastFollowsTheLight()
    {
        const CastShift shift =
            castShift([](const LinearImage &img) { return estimateBrightCast(img, estimateCast(img)); });
        QVERIFY2(std::fabs(shift.u - std::log(0.8f)) < 0.03f, qPrintable(QString::number(shift.u)));
        QVERIFY2(std::fabs(shift.v - std::log(1.2f)) < 0.03f, qPrintable(QString::number(shift.v)));

        LinearImage warmScene;
        warmScene.width = 100;
        warmScene.height = 10;
        for (int i = 0; i < 1000; ++i) {
            const bool white = i % 10 == 0; // a tenth white, the rest orange fur
            const float t = 0.9f + 0.1f * lumetta::test::hash01(i, 0);
            warmScene.r.push_back(white ? 0.85f * t : 0.35f * t);
            warmScene.g.push_back(white ? 0.85f * t : 0.18f * t);
            warmScene.b.push_back(white ? 0.85f * t : 0.07f * t);
        }
        // The cluster drawn toward the fur, as on a photo of a ginger cat.
        CastEstimate cluster;
        cluster.a = 6.0f;
        cluster.b = 9.0f;
        const CastEstimate bright = estimateBrightCast(warmScene, cluster);
        QVERIFY2(std::hypot(bright.a, bright.b) < 0.5f,
                 qPrintable(QString("%1, %2").arg(bright.a).arg(bright.b)));
    }

    // The cast acted on is limited to a little more than the bright surfaces
    // show (a shift shows there at about 0.6 of its size) and dropped when
    // they point elsewhere.
    void brightSurfacesLimitTheCast_data()
    {
        QTest::addColumn<float>("ja");
        QTest::addColumn<float>("jb");
        QTest::addColumn<float>("ba");
        QTest::addColumn<float>("bb");
        QTest::addColumn<float>("gainShare");
        QTest::addColumn<float>("minChroma");
        QTest::addColumn<float>("maxChroma");
        QTest::newRow("bright show more") << 3.0f << 9.0f << 4.0f << 12.0f << 1.0f << 9.4f << 9.5f;
        QTest::newRow("scene colour in the mid tones")
            << 6.0f << 10.0f << 3.0f << 5.0f << 1.0f << 7.1f << 7.5f;
        QTest::newRow("a shift, smaller on bright") << 6.0f << 6.0f << 3.72f << 3.72f << 0.0f << 8.4f << 8.5f;
        QTest::newRow("bright lamps elsewhere") << 2.0f << -7.0f << 4.0f << 17.0f << 0.5f << 0.0f << 0.0f;
        QTest::newRow("no bright surfaces") << 3.0f << 9.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f;
    }

    void brightSurfacesLimitTheCast()
    {
        QFETCH(float, ja);
        QFETCH(float, jb);
        QFETCH(float, ba);
        QFETCH(float, bb);
        QFETCH(float, gainShare);
        QFETCH(float, minChroma);
        QFETCH(float, maxChroma);
        CastEstimate judged, bright;
        judged.a = ja;
        judged.b = jb;
        bright.a = ba;
        bright.b = bb;
        const CastEstimate limited = limitByBrightCast(judged, bright, gainShare);
        const float chroma = std::hypot(limited.a, limited.b);
        QVERIFY2(chroma >= minChroma && chroma <= maxChroma, qPrintable(QString::number(chroma)));
        if (chroma > 0.0f) // along the judged direction
            QVERIFY(std::fabs(limited.a * jb - limited.b * ja) < 1e-3f * chroma * std::hypot(ja, jb));
    }

    // A shift of a*b* added to every colour is undone per colour in L*a*b*:
    // greys of every lightness and saturated colours alike come back to
    // where they were, on 8 and 16 bits; black and white stay. One offset of
    // the encoded channels, sized on a mid grey, misses the coloured patches
    // by up to 6 and the dark grey by more than 1.
    void castShiftIsUndoneInLab_data()
    {
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<float>("shiftA");
        QTest::addColumn<float>("shiftB");
        QTest::newRow("8 bits, warm") << false << 7.0f << 7.0f;
        QTest::newRow("16 bits, warm") << true << 7.0f << 7.0f;
        QTest::newRow("8 bits, green-blue") << false << -6.0f << -8.0f;
        QTest::newRow("16 bits, magenta") << true << 9.0f << -4.0f;
    }

    void castShiftIsUndoneInLab()
    {
        QFETCH(bool, sixteen);
        QFETCH(float, shiftA);
        QFETCH(float, shiftB);
        // Greys, then coffee brown, foliage, sky, skin, a deep red.
        const Lab patches[] = {{20, 0, 0},    {50, 0, 0},    {85, 0, 0},   {35, 18, 28},
                               {55, -30, 35}, {65, -8, -28}, {70, 16, 20}, {45, 45, 25}};
        constexpr int n = sizeof patches / sizeof patches[0];
        ApplyPlan plan;
        plan.any = true;
        plan.castShift[0] = shiftA;
        plan.castShift[1] = shiftB;
        TestImage img(n + 2, 16, 3, sixteen, true);
        img.fill([&](int x, int, float &r, float &g, float &b) {
            if (x >= n) { // black, then white
                r = g = b = x == n ? 0.0f : 1.0f;
                return;
            }
            const Lab p = patches[x];
            labToLinearRgb({p.L, p.a + shiftA, p.b + shiftB}, r, g, b);
            r = linearToSrgb(r);
            g = linearToSrgb(g);
            b = linearToSrgb(b);
        });
        applyPlanToImage(kernelView(img), plan, LowResFields{}, 3);
        for (int x = 0; x < n; ++x) {
            const Lab got = linearRgbToLab(srgbToLinear(img.get(x, 9, 0)), srgbToLinear(img.get(x, 9, 1)),
                                           srgbToLinear(img.get(x, 9, 2)));
            const Lab &want = patches[x];
            const float error =
                std::sqrt((got.L - want.L) * (got.L - want.L) + (got.a - want.a) * (got.a - want.a) +
                          (got.b - want.b) * (got.b - want.b));
            QVERIFY2(
                error < 1.0f,
                qPrintable(QString("patch %1: L*a*b* %2, %3, %4").arg(x).arg(got.L).arg(got.a).arg(got.b)));
        }
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(img.get(n, 9, c), 0.0f);
            QCOMPARE(img.get(n + 1, 9, c), 1.0f);
        }
    }

    // The table read over a row agrees with the exact removal for colours
    // off the table's nodes in every order of R, G and B (each order reads
    // another tetrahedron of the cube) and on its greys, where orders tie.
    void castShiftTableMatchesTheExactRemoval()
    {
        const float shiftA = 8.0f, shiftB = -5.0f;
        const CastShiftTable table(shiftA, shiftB, 2);
        QVERIFY(!table.empty());
        std::vector<float> r, g, b;
        const float levels[] = {0.0f, 0.13f, 0.29f, 0.5f, 0.61f, 0.77f, 0.9f, 1.0f};
        for (float lr : levels)
            for (float lg : levels)
                for (float lb : levels) {
                    r.push_back(lr);
                    g.push_back(lg);
                    b.push_back(lb);
                }
        const int n = static_cast<int>(r.size());
        std::vector<float> tr = r, tg = g, tb = b;
        table.applyRow(tr.data(), tg.data(), tb.data(), n);
        float worst = 0.0f;
        for (int i = 0; i < n; ++i) {
            float er = r[i], eg = g[i], eb = b[i];
            CastShiftTable::removeShift(shiftA, shiftB, er, eg, eb);
            const Lab want = linearRgbToLab(srgbToLinear(er), srgbToLinear(eg), srgbToLinear(eb));
            const Lab got = linearRgbToLab(tr[i], tg[i], tb[i]);
            const float error =
                std::sqrt((got.L - want.L) * (got.L - want.L) + (got.a - want.a) * (got.a - want.a) +
                          (got.b - want.b) * (got.b - want.b));
            QVERIFY2(
                error < 0.6f,
                qPrintable(QString("R G B %1 %2 %3: off by %4").arg(r[i]).arg(g[i]).arg(b[i]).arg(error)));
            worst = std::max(worst, error);
        }
        qInfo("largest difference: %.3f", static_cast<double>(worst));
    }

    // A cast that grows with lightness is the light's gain, one that does
    // not is a shift; neutrals of one lightness cannot tell and split evenly.
    void castGainShareTellsGainFromShift_data()
    {
        QTest::addColumn<bool>("gain");
        QTest::addColumn<float>("lightLow");
        QTest::addColumn<float>("lightHigh");
        QTest::addColumn<float>("minShare");
        QTest::addColumn<float>("maxShare");
        QTest::addColumn<float>("ownColour");
        QTest::newRow("gain, dark to light") << true << 20.0f << 90.0f << 0.8f << 1.0f << 2.0f;
        QTest::newRow("shift, dark to light") << false << 20.0f << 90.0f << 0.0f << 0.2f << 2.0f;
        // Surfaces of more colour of their own: in the shadows a shift,
        // scaled to a mid grey, lies beyond the cluster's reach for all but
        // the surfaces whose own colour takes some of it back; taking only
        // those would read the shadows as less tinted, as under a gain.
        QTest::newRow("shift, colourful surfaces") << false << 15.0f << 95.0f << 0.0f << 0.25f << 6.0f;
        QTest::newRow("gain, colourful surfaces") << true << 15.0f << 95.0f << 0.75f << 1.0f << 6.0f;
        QTest::newRow("gain, one lightness") << true << 60.0f << 62.0f << 0.49f << 0.51f << 2.0f;
        QTest::newRow("shift, one lightness") << false << 60.0f << 62.0f << 0.49f << 0.51f << 2.0f;
    }

    void castGainShareTellsGainFromShift()
    {
        QFETCH(bool, gain);
        QFETCH(float, lightLow);
        QFETCH(float, lightHigh);
        QFETCH(float, minShare);
        QFETCH(float, maxShare);
        QFETCH(float, ownColour);
        const LinearImage img = castGreys(gain, lightLow, lightHigh, ownColour);
        const CastEstimate cluster = estimateCast(img);
        QVERIFY2(std::hypot(cluster.a - 3.0f, cluster.b - 9.0f) < 2.5f,
                 qPrintable(QString("%1, %2").arg(cluster.a).arg(cluster.b)));
        const float share = castGainShare(img, cluster, cluster);
        QVERIFY2(share >= minShare && share <= maxShare, qPrintable(QString::number(share)));
    }

    // The blacks read a shift added to every tone, not the light's gain
    // (which scales them to almost nothing), and only where there are real
    // blacks.
    void shadowsReadAShiftNotALight_data()
    {
        QTest::addColumn<bool>("gain");
        QTest::addColumn<float>("lightLow");
        QTest::addColumn<bool>("shows");
        QTest::newRow("shift, real blacks") << false << 3.0f << true;
        QTest::newRow("gain, real blacks") << true << 3.0f << false;
        QTest::newRow("shift, darkest tone a dark grey") << false << 30.0f << false;
        QTest::newRow("gain, darkest tone a dark grey") << true << 30.0f << false;
    }

    void shadowsReadAShiftNotALight()
    {
        QFETCH(bool, gain);
        QFETCH(float, lightLow);
        QFETCH(bool, shows);
        const ShadowShift blacks = estimateShadowShift(castGreys(gain, lightLow, 90.0f));
        const QString got = QString("%1, %2, trust %3").arg(blacks.a).arg(blacks.b).arg(blacks.trust);
        if (!shows) {
            QVERIFY2(blacks.trust == 0.0f, qPrintable(got));
            return;
        }
        // The shift of (3, 9), part of it lost where blue is clipped at 0:
        // about its direction, more than blacks show by themselves.
        const float chroma = std::hypot(blacks.a, blacks.b);
        QVERIFY2(blacks.trust >= 0.5f && chroma <= 10.0f, qPrintable(got));
        QVERIFY2((blacks.a * 3.0f + blacks.b * 9.0f) / (chroma * std::hypot(3.0f, 9.0f)) > 0.9f,
                 qPrintable(got));
    }

    // Blacks that plainly show a shift overrule a cast pointing elsewhere
    // (acted on as a shift), leave an agreeing cast alone unless they show
    // more of it (the excess is a shift), and say nothing when they show no
    // shift.
    void blacksOverruleADisagreeingCast_data()
    {
        QTest::addColumn<float>("ca");
        QTest::addColumn<float>("cb");
        QTest::addColumn<float>("sa");
        QTest::addColumn<float>("sb");
        QTest::addColumn<float>("trust");
        QTest::addColumn<float>("wantA");
        QTest::addColumn<float>("wantB");
        QTest::addColumn<float>("wantShare");
        QTest::newRow("cast elsewhere") << 4.0f << -8.0f << 10.0f << 3.0f << 1.0f << 10.0f << 3.0f << 0.0f;
        QTest::newRow("cast elsewhere, half trust")
            << 4.0f << -8.0f << 10.0f << 3.0f << 0.5f << 7.0f << -2.5f << 0.4f;
        QTest::newRow("no cast") << 0.0f << 0.0f << 10.0f << 3.0f << 1.0f << 10.0f << 3.0f << 0.0f;
        QTest::newRow("cast agrees") << 7.0f << 7.0f << 8.0f << 5.0f << 1.0f << 7.0f << 7.0f << 0.8f;
        QTest::newRow("blacks show more of the cast")
            << 3.0f << 3.0f << 8.0f << 7.0f << 1.0f << 7.51665f << 7.51665f << 0.319291f;
        QTest::newRow("blacks show more, half trust")
            << 3.0f << 3.0f << 8.0f << 7.0f << 0.5f << 5.25832f << 5.25832f << 0.456419f;
        QTest::newRow("blacks show nothing")
            << 6.0f << -5.0f << 3.0f << 2.0f << 0.0f << 6.0f << -5.0f << 0.8f;
        // Blacks of a size no light gives (a dark coloured surface under the
        // cast) lend the cast only what a light can do.
        QTest::newRow("blacks beyond a light's cast, along it")
            << 8.0f << 0.0f << 16.0f << 0.0f << 1.0f << 12.0f << 0.0f << 0.533333f;
        QTest::newRow("blacks beyond a light's cast, overruling it")
            << 4.0f << -8.0f << 16.0f << 12.0f << 1.0f << 9.6f << 7.2f << 0.0f;
    }

    void blacksOverruleADisagreeingCast()
    {
        QFETCH(float, ca);
        QFETCH(float, cb);
        QFETCH(float, sa);
        QFETCH(float, sb);
        QFETCH(float, trust);
        QFETCH(float, wantA);
        QFETCH(float, wantB);
        QFETCH(float, wantShare);
        CastEstimate cast;
        cast.a = ca;
        cast.b = cb;
        castToLogChroma(ca, cb, cast.u, cast.v);
        ShadowShift blacks;
        blacks.a = sa;
        blacks.b = sb;
        blacks.trust = trust;
        float share = 0.8f;
        const CastEstimate out = voteWithShadows(cast, blacks, share);
        const QString got = QString("%1, %2, share %3").arg(out.a).arg(out.b).arg(share);
        QVERIFY2(std::fabs(out.a - wantA) < 1e-3f && std::fabs(out.b - wantB) < 1e-3f, qPrintable(got));
        QVERIFY2(std::fabs(share - wantShare) < 1e-3f, qPrintable(got));
        QVERIFY(logChromaFollows(out));
    }

    // Whatever the split between gain and shift, the plan brings a mid grey
    // showing the cast back to what the mode keeps of it (the strongest mode
    // keeps 1 in a*b*), and black and white stay black and white.
    void castRemovalNeutralisesAMidGrey_data()
    {
        QTest::addColumn<float>("gainShare");
        QTest::newRow("all gain") << 1.0f;
        QTest::newRow("even") << 0.5f;
        QTest::newRow("all shift") << 0.0f;
    }

    void castRemovalNeutralisesAMidGrey()
    {
        QFETCH(float, gainShare);
        ProfileStats stats{};
        stats.castA = 4.0f;
        stats.castB = 9.0f;
        stats.castChroma = std::hypot(stats.castA, stats.castB);
        stats.castGainShare = gainShare;
        VEKApplyBlock block{};
        block.version = 1;
        block.tintRemoval = 1;
        block.tintScale = 1.0f;
        block.tintMode = VEK_TINT_STRONGEST;
        const ApplyPlan plan = planApply(block, stats, 1.0f);
        QVERIFY(plan.any);
        const ToneCurve tone(plan);
        float lin[3];
        labToLinearRgb({50.0f, stats.castA, stats.castB}, lin[0], lin[1], lin[2]);
        // The shift comes off the colour as it came, then the light's gain
        // and the tone curve act.
        float in[3];
        for (int c = 0; c < 3; ++c)
            in[c] = linearToSrgb(lin[c]);
        CastShiftTable::removeShift(plan.castShift[0], plan.castShift[1], in[0], in[1], in[2]);
        float out[3];
        for (int c = 0; c < 3; ++c)
            out[c] = srgbToLinear(tone(srgbToLinear(in[c]) * plan.wb[c]));
        const Lab lab = linearRgbToLab(out[0], out[1], out[2]);
        const float left = std::hypot(lab.a, lab.b);
        QVERIFY2(std::fabs(left - 1.0f) < 0.6f,
                 qPrintable(QString("a*b* %1, %2 left").arg(lab.a).arg(lab.b)));
        QVERIFY2(lab.a * stats.castA + lab.b * stats.castB > 0.0f, "the cast was turned over");
        for (float end : {0.0f, 1.0f}) {
            float rgb[3] = {end, end, end};
            CastShiftTable::removeShift(plan.castShift[0], plan.castShift[1], rgb[0], rgb[1], rgb[2]);
            for (int c = 0; c < 3; ++c)
                QCOMPARE(tone(srgbToLinear(rgb[c])), end);
        }
    }

    // The more of the photo the cast estimate rests on, the less of it is
    // kept as the scene's own colour: a photo with few near-neutral surfaces
    // keeps the mode's margin, one that is mostly near neutral loses the
    // whole cast the mode removes (here all shift, so the plan's shift is
    // the removed share of the cast).
    void wellSupportedCastKeepsLessOfItself_data()
    {
        QTest::addColumn<float>("castA");
        QTest::addColumn<float>("castB");
        QTest::addColumn<float>("support");
        QTest::addColumn<float>("removed");
        QTest::newRow("few neutrals") << 2.0f << 4.0f << 0.1f << 0.39688f;
        QTest::newRow("some neutrals") << 2.0f << 4.0f << 0.4f << 0.5949f;
        QTest::newRow("mostly neutral") << 2.0f << 4.0f << 0.9f << 0.9f;
        QTest::newRow("faint cast, few neutrals") << 1.2f << 1.6f << 0.1f << 0.0f;
        QTest::newRow("faint cast, some neutrals") << 1.2f << 1.6f << 0.4f << 0.21778f;
        QTest::newRow("faint cast, mostly neutral") << 1.2f << 1.6f << 0.9f << 0.9f;
    }

    void wellSupportedCastKeepsLessOfItself()
    {
        QFETCH(float, castA);
        QFETCH(float, castB);
        QFETCH(float, support);
        QFETCH(float, removed);
        ProfileStats stats{};
        stats.castA = castA;
        stats.castB = castB;
        stats.castChroma = std::hypot(castA, castB);
        stats.castSupport = support;
        stats.castGainShare = 0.0f;
        VEKApplyBlock block{};
        block.version = 1;
        block.tintRemoval = 1;
        block.tintScale = 1.0f;
        block.tintMode = VEK_TINT_DEFAULT;
        const ApplyPlan plan = planApply(block, stats, 1.0f);
        const QString got = QString("shift %1, %2").arg(plan.castShift[0]).arg(plan.castShift[1]);
        QVERIFY2(std::fabs(plan.castShift[0] - removed * castA) < 1e-4f, qPrintable(got));
        QVERIFY2(std::fabs(plan.castShift[1] - removed * castB) < 1e-4f, qPrintable(got));
    }

    // The default correction acts by need: a soft but well-exposed photo and
    // a dim scene shot right are left nearly alone, a faded or an
    // under-exposed one is repaired.
    void defaultCorrectionFollowsNeed_data()
    {
        QTest::addColumn<float>("pLow");
        QTest::addColumn<float>("pHigh");
        QTest::addColumn<float>("mean");
        QTest::addColumn<float>("p99");
        QTest::addColumn<float>("logAverage");
        QTest::addColumn<float>("minStretch");
        QTest::addColumn<float>("maxStretch");
        QTest::addColumn<int>("minStrength");
        QTest::addColumn<int>("maxStrength");
        QTest::addColumn<float>("maxBlackPoint");
        QTest::newRow("soft, well exposed")
            << 0.08f << 0.72f << 0.47f << 0.70f << -2.6f << 1.0f << 1.01f << 0 << 0 << 0.01f;
        QTest::newRow("full range") << 0.01f << 0.99f << 0.45f << 0.97f << -3.8f << 1.0f << 1.0f << 0 << 0
                                    << 0.01f;
        QTest::newRow("dusk, shot right")
            << 0.04f << 0.83f << 0.24f << 0.75f << -4.6f << 1.0f << 1.01f << 0 << 5 << 0.01f;
        // A dark scene (a still life on black) keeps its mood: its bright end
        // a stop short of a well-exposed one is not under-exposure.
        QTest::newRow("dark still life, shot right")
            << 0.01f << 0.72f << 0.36f << 0.70f << -3.8f << 1.0f << 1.01f << 0 << 3 << 0.01f;
        // Stars on a night sky: the brightest percent is mostly the faint
        // halos of small highlights, the brightest half percent their cores.
        QTest::newRow("night sky, shot right")
            << 0.026f << 0.775f << 0.08f << 0.656f << -7.5f << 1.0f << 1.01f << 0 << 3 << 0.01f;
        // A dark still life faded toward its mean: its bright end, even
        // stretched, is a stop short, as a dim scene darkened would be; it
        // gets its contrast back and at most the lift its log average asks.
        QTest::newRow("dark still life, faded")
            << 0.16f << 0.52f << 0.33f << 0.51f << -3.56f << 1.5f << 2.5f << 0 << 25 << 0.03f;
        QTest::newRow("faded to half")
            << 0.27f << 0.59f << 0.46f << 0.58f << -2.5f << 1.8f << 2.5f << 0 << 0 << 0.03f;
        QTest::newRow("1.5 EV under")
            << 0.03f << 0.45f << 0.28f << 0.44f << -4.1f << 1.0f << 1.01f << 30 << 50 << 0.01f;
        // A white-backed (high-key) photo 1.5 EV under averages like a well
        // exposed one; its bright end tells.
        QTest::newRow("high-key, 1.5 EV under")
            << 0.02f << 0.64f << 0.48f << 0.63f << -2.7f << 1.0f << 1.05f << 30 << 50 << 0.01f;
    }

    // A dim scene without blacks (a hazy aerial view) shot 1.5 EV dark and
    // a dark scene faded toward its mean have the same levels. The shadows
    // tell them apart: darkened, they keep the colour the mid tones have;
    // faded, they went greyer than the mid tones. Only the darkened one is
    // lifted by its bright end.
    void shadowsTellADarkenedSceneFromAFadedOne_data()
    {
        QTest::addColumn<float>("shadowColour");
        QTest::addColumn<int>("minStrength");
        QTest::addColumn<int>("maxStrength");
        QTest::newRow("shadows as coloured as the mid tones") << 1.28f << 30 << 50;
        QTest::newRow("shadows greyer than the mid tones") << 0.9f << 0 << 20;
        QTest::newRow("grey shadows") << 0.38f << 0 << 20;
    }

    void shadowsTellADarkenedSceneFromAFadedOne()
    {
        QFETCH(float, shadowColour);
        QFETCH(int, minStrength);
        QFETCH(int, maxStrength);
        ProfileStats stats = levelStats(0.178f, 0.625f, 0.363f, 0.60f, -3.3f);
        // Without blacks in its channels either: its colours reach a little
        // beyond its luma at both ends.
        stats.channelLow = 0.16f;
        stats.channelHigh = 0.66f;
        stats.shadowSaturation = shadowColour;
        const ApplyPlan plan = planApply(lumetta::test::defaultApplyBlock(), stats, 1.0f);
        QVERIFY2(plan.strength >= minStrength && plan.strength <= maxStrength,
                 qPrintable(QString::number(plan.strength)));
    }

    // The shadows' colour over the mid tones' as the analysis measures it:
    // kept when a photo is darkened, lost when it is pulled toward grey.
    void shadowSaturationFollowsFading()
    {
        // Surfaces of every hue, as colourful in the shadows as in the
        // highlights (the same channel ratios at every level).
        TestImage scene(64, 64);
        scene.fill([](int x, int y, float &r, float &g, float &b) {
            const float hue = 0.1f * static_cast<float>(x), level = 0.02f + 0.9f * std::pow(y / 63.0f, 2.0f);
            r = linearToSrgb(level * (0.55f + 0.4f * std::sin(hue)));
            g = linearToSrgb(level * (0.55f + 0.4f * std::sin(hue + 2.1f)));
            b = linearToSrgb(level * (0.55f + 0.4f * std::sin(hue + 4.2f)));
        });
        TestImage darkened(scene.width, scene.height);
        for (int y = 0; y < scene.height; ++y)
            for (int x = 0; x < scene.width; ++x) {
                float e[3];
                for (int c = 0; c < 3; ++c)
                    e[c] = linearToSrgb(srgbToLinear(scene.get(x, y, c)) * 0.35f);
                darkened.set(x, y, e[0], e[1], e[2]);
            }
        auto measured = [](TestImage img) {
            ProfileStats s;
            measurePhoto(downsampleLinear(kernelView(img), 1, 1), s);
            return s.shadowSaturation;
        };
        const float original = measured(scene), dark = measured(darkened),
                    faded = measured(flattened(scene, false));
        const QString got = QString("%1, darkened %2, faded %3").arg(original).arg(dark).arg(faded);
        QVERIFY2(std::fabs(dark - original) < 0.1f * original, qPrintable(got));
        QVERIFY2(faded < 0.7f * original, qPrintable(got));
    }

    void defaultCorrectionFollowsNeed()
    {
        QFETCH(float, pLow);
        QFETCH(float, pHigh);
        QFETCH(float, mean);
        QFETCH(float, p99);
        QFETCH(float, logAverage);
        QFETCH(float, minStretch);
        QFETCH(float, maxStretch);
        QFETCH(int, minStrength);
        QFETCH(int, maxStrength);
        QFETCH(float, maxBlackPoint);
        const ApplyPlan plan = planApply(lumetta::test::defaultApplyBlock(),
                                         levelStats(pLow, pHigh, mean, p99, logAverage), 1.0f);
        const float stretch = (plan.levelsOut[1] - plan.levelsOut[0]) / (plan.levelsIn[1] - plan.levelsIn[0]);
        QVERIFY2(stretch >= minStretch && stretch <= maxStretch, qPrintable(QString::number(stretch)));
        QVERIFY2(plan.strength >= minStrength && plan.strength <= maxStrength,
                 qPrintable(QString::number(plan.strength)));
        QVERIFY2(plan.blackPoint <= maxBlackPoint, qPrintable(QString::number(plan.blackPoint)));
    }

    // The default correction of a photo that lost contrast restores its
    // lightness contrast either way, and gives back chroma only where the
    // photo lost it: one flattened in lightness alone keeps its colours. In a
    // photo of muted colours the two fades look alike; it gets part of its
    // chroma back either way, never the full stretch's oversaturation. Nor
    // does one of a little colour flattened in lightness, whose colours
    // outrun its luma like a faded colourful photo's.
    void flatPhotoGetsBackOnlyTheChromaItLost_data()
    {
        QTest::addColumn<float>("colour");
        QTest::addColumn<bool>("lightnessOnly");
        QTest::addColumn<double>("minChroma");
        QTest::addColumn<double>("maxChroma");
        QTest::newRow("contrast and colour halved") << 1.0f << false << 0.8 << 1.2;
        QTest::newRow("lightness halved") << 1.0f << true << 0.85 << 1.15;
        QTest::newRow("muted, contrast and colour halved") << 0.06f << false << 0.6 << 1.2;
        QTest::newRow("muted, lightness halved") << 0.06f << true << 0.85 << 1.8;
        QTest::newRow("a little colour, contrast and colour halved") << 0.3f << false << 0.8 << 1.2;
        QTest::newRow("a little colour, lightness halved") << 0.3f << true << 0.85 << 1.7;
    }

    void flatPhotoGetsBackOnlyTheChromaItLost()
    {
        QFETCH(float, colour);
        QFETCH(bool, lightnessOnly);
        QFETCH(double, minChroma);
        QFETCH(double, maxChroma);
        checkChromaGivenBack(sceneImage(colour), lightnessOnly, minChroma, maxChroma);
    }

    // A flat photo of one colour gets back the chroma it lost and no more.
    // A pale, bright wood grain that lost only its lightness contrast keeps
    // its colour although its channels have room to grow (its bands are so
    // close in lightness that its colour outruns them by far once they are
    // halved); a leaf of strong green faded toward grey gets part of its
    // colour back although its channels, pulled in from the edge of the
    // range, have less room than its luma's stretch.
    void flatPhotoOfOneColourGetsBackOnlyTheChromaItLost_data()
    {
        QTest::addColumn<float>("meanL");
        QTest::addColumn<float>("swing");
        QTest::addColumn<float>("a");
        QTest::addColumn<float>("b");
        QTest::addColumn<float>("fade");
        QTest::addColumn<bool>("lightnessOnly");
        QTest::addColumn<double>("minChroma");
        QTest::addColumn<double>("maxChroma");
        QTest::newRow("pale wood grain, lightness halved")
            << 80.0f << 13.0f << 6.0f << 16.0f << 0.6f << true << 0.9 << 1.1;
        QTest::newRow("green leaf, lightness halved")
            << 60.0f << 22.0f << -55.0f << 60.0f << 0.15f << true << 0.9 << 1.1;
        QTest::newRow("green leaf, contrast and colour halved")
            << 60.0f << 22.0f << -55.0f << 60.0f << 0.15f << false << 0.62 << 1.1;
    }

    void flatPhotoOfOneColourGetsBackOnlyTheChromaItLost()
    {
        QFETCH(float, meanL);
        QFETCH(float, swing);
        QFETCH(float, a);
        QFETCH(float, b);
        QFETCH(float, fade);
        QFETCH(bool, lightnessOnly);
        QFETCH(double, minChroma);
        QFETCH(double, maxChroma);
        checkChromaGivenBack(oneColourImage(meanL, swing, a, b, fade), lightnessOnly, minChroma, maxChroma);
    }

    void saturatedColoursKeepTheirLightness_data()
    {
        // Encoded colour of the saturated area on a leafy background that
        // runs from dark to light.
        QTest::addColumn<float>("red");
        QTest::addColumn<float>("green");
        QTest::addColumn<float>("blue");
        QTest::newRow("red petals") << 0.86f << 0.10f << 0.16f;
        QTest::newRow("red bowl") << 0.70f << 0.08f << 0.06f;
        QTest::newRow("blue flowers") << 0.20f << 0.30f << 0.92f;
    }

    // A photo with large saturated areas whose lightness contrast was halved
    // gets back its contrast without the colours being moved in lightness
    // by their saturation: the stretch acts on the level the photo's tones
    // were measured on, and a saturated red's channels sum to far less.
    void saturatedColoursKeepTheirLightness()
    {
        QFETCH(float, red);
        QFETCH(float, green);
        QFETCH(float, blue);
        constexpr int w = 96, h = 96;
        TestImage original(w, h);
        auto inArea = [](int x, int y) {
            const float dx = static_cast<float>(x - w / 2), dy = static_cast<float>(y - h / 2);
            return dx * dx + dy * dy < 0.09f * w * h;
        };
        original.fill([&](int x, int y, float &r, float &g, float &b) {
            if (inArea(x, y)) {
                const float t = 0.9f + 0.1f * std::sin(0.4f * static_cast<float>(x + y));
                r = red * t;
                g = green * t;
                b = blue * t;
                return;
            }
            const float t = 0.12f + 0.76f * static_cast<float>(y) / (h - 1);
            r = 0.8f * t;
            g = t;
            b = 0.65f * t;
        });
        const TestImage flat = flattened(original, true);
        TestImage img = flat;
        ProfileStats stats;
        measurePhoto(downsampleLinear(kernelView(img), 1, 1), stats);
        const ApplyPlan plan = planApply(lumetta::test::defaultApplyBlock(), stats, 1.0f);
        QVERIFY(plan.levelsOnLuma());
        applyPlanToImage(kernelView(img), plan, buildFields(kernelView(img), plan, 1), 1);
        // In the saturated area: the mean L* and the mean L*a*b* distance to
        // the original, of the flattened photo and of its correction.
        auto lab = [](const TestImage &t, int x, int y) {
            return linearRgbToLab(srgbToLinear(t.get(x, y, 0)), srgbToLinear(t.get(x, y, 1)),
                                  srgbToLinear(t.get(x, y, 2)));
        };
        double lOriginal = 0, lFlat = 0, lCorrected = 0, offFlat = 0, offCorrected = 0, n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!inArea(x, y))
                    continue;
                const Lab o = lab(original, x, y), f = lab(flat, x, y), c = lab(img, x, y);
                lOriginal += o.L;
                lFlat += f.L;
                lCorrected += c.L;
                offFlat +=
                    std::sqrt(std::pow(f.L - o.L, 2) + std::pow(f.a - o.a, 2) + std::pow(f.b - o.b, 2));
                offCorrected +=
                    std::sqrt(std::pow(c.L - o.L, 2) + std::pow(c.a - o.a, 2) + std::pow(c.b - o.b, 2));
                ++n;
            }
        const QString got = QString("L* %1, flattened %2, corrected %3; off by %4 flattened, %5 corrected")
                                .arg(lOriginal / n)
                                .arg(lFlat / n)
                                .arg(lCorrected / n)
                                .arg(offFlat / n)
                                .arg(offCorrected / n);
        QVERIFY2(std::fabs(lCorrected - lOriginal) <= std::fabs(lFlat - lOriginal) + 0.5 * n,
                 qPrintable(got));
        QVERIFY2(offCorrected <= offFlat, qPrintable(got));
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
            const char *depth = sixteen ? "16-bit" : "8-bit";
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
        one.fill([](int x, int y, float &r, float &g, float &b) {
            lumetta::test::scene(x, y, 120, 197, 0.3f, r, g, b);
        });
        TestImage eight = one;
        const TestImage before = one;
        const LowResFields f1 = buildFields(kernelView(one), plan, 1);
        const LowResFields f8 = buildFields(kernelView(eight), plan, 8);
        applyPlanToImage(kernelView(one), plan, f1, 1);
        applyPlanToImage(kernelView(eight), plan, f8, 8);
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
        for (const auto &s : seen)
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
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(running.load(), 1);
    }
};

QTEST_APPLESS_MAIN(EngineKernels)
#include "tst_enginekernels.moc"
