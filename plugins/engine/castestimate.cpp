#include "plugins/engine/castestimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugins/engine/colourmath.h"
#include "plugins/engine/samplelevels.h"

namespace lumetta::engine
{

namespace
{
struct Sample {
    float a, b, weight;
};

// Chroma beyond which a pixel is a coloured object, not a tinted neutral.
constexpr float kNeutralReach = 20.0f;
// Cosine of the angle between the two estimates below which they disagree
// entirely, and above which they agree fully.
constexpr float kDisagree = 0.7f;
constexpr float kAgree = 0.95f;
// Reach (a*b* on a mid grey) around the neutral cluster of the pixels that
// show how a cast varies with lightness, and the lightness spread (L* units)
// below which that cannot be told and above which the fit is trusted fully.
constexpr float kShareReach = 8.0f;
// How far beyond the gain's and the shift's tint of a tone (as a share of
// the cluster's cast) a surface still counts as near: the surfaces' own
// colours scatter both ways, and cutting the scatter on one side only would
// tilt the fit.
constexpr float kShareSlack = 0.5f;
constexpr float kSpreadNone = 6.0f;
constexpr float kSpreadFull = 12.0f;
// Samples of the photo that the checks of the cast (bright surfaces, gain
// or shift) read: their means need far fewer than the cluster's search.
constexpr size_t kCheckSamples = 20000;
// The brightest pixels taken as the bright surfaces: one in this many.
constexpr size_t kBrightShare = 20;
// Reach (a*b* on a mid grey) around the neutral cluster of the bright
// surfaces.
constexpr float kBrightReach = 10.0f;
// How big a shift added to every tone looks on the bright surfaces when it
// is read as a gain.
constexpr float kShiftOnBright = 0.62f;
// Bright surfaces of a photo under a cast often clip in one channel and lose
// part of it, so they may show a little less than the cast.
constexpr float kBrightSlack = 1.25f;

// Minkowski norm of the grey-edge reading: high enough that the strongest
// edges (between the photo's brightest surfaces and its shadows) lead.
constexpr double kEdgeNorm = 6.0;
// Cosines between the cast and the grey-edge and white-patch readings
// between which each goes from contradicting it to letting it stand.
constexpr float kEdgeVetoFrom = -0.1f;
constexpr float kEdgeVetoTo = 0.2f;
constexpr float kPatchVetoFrom = 0.4f;
constexpr float kPatchVetoTo = 0.7f;
// Chroma (a*b* on a mid grey) below which a reading points nowhere, and
// beyond which it reads the scene's own colour (coloured highlights) more
// than any light's.
constexpr float kReadingNone = 1.5f;
constexpr float kPlausibleReading = 18.0f;
// Cosine from which a reading starts to confirm the cast (fully at kAgree).
constexpr float kConfirmFrom = 0.8f;

// Share of the photo (the neutral cluster's weighted support) below which
// its near-neutral surfaces are too few to be any: a garden or a field of
// flowers has none at all.
constexpr float kFewestNeutral = 0.001f;

// The blackest pixels read for a shift: one in this many; and, to see
// whether their colour holds a little less deep, one in this many.
constexpr size_t kShadowShare = 50;
constexpr size_t kShallowShare = 20;
// How far (a*b*) the two depths of blacks may part before they read a dark
// thing of the scene rather than a shift, and from which they say nothing
// of one: a shift moves every tone alike, so it moves both depths alike,
// while a dark foliage or a brown wood's own colour changes as the blacks
// run into it.
constexpr float kDepthsAgree = 4.0f;
constexpr float kDepthsDisagree = 8.0f;
// Mean L* of the blackest pixels up to which they are taken for black, and
// beyond which they are dark tones of the scene that say nothing of a shift.
constexpr float kBlackFull = 6.0f;
constexpr float kBlackNone = 10.0f;
// Chroma (a*b*) the blacks of a photo without a shift show (noise, dark
// coloured things), and from which on they plainly show a shift.
constexpr float kBlackChromaNone = 5.0f;
constexpr float kBlackChromaFull = 8.0f;
// Cosine of the angle between the blacks' reading and the cast at or below
// which the blacks overrule the cast, and from which on the cast stands.
// Looser than the agreement asked between the other estimates: a shift that
// pushes a channel of a near-black pixel below 0 is clipped there, so the
// blacks read its direction only roughly.
constexpr float kBlacksOverrule = 0.55f;
constexpr float kBlacksAgree = 0.8f;

// a*b* of a colour scaled to what they would be on a mid grey (L* 50).
Lab atMidGrey(float r, float g, float b)
{
    Lab lab = linearRgbToLab(r, g, b);
    const float k = 50.0f / std::max(10.0f, lab.L);
    lab.a *= k;
    lab.b *= k;
    return lab;
}

// True for a colour within reach of the neutral cluster.
bool isNear(float r, float g, float b, const CastEstimate &cluster)
{
    const Lab lab = atMidGrey(r, g, b);
    return std::hypot(lab.a - cluster.a, lab.b - cluster.b) <= kBrightReach;
}

// a*b* on a mid grey of light with linear R, G, B in these ratios.
void ratiosToCast(double r, double g, double b, CastEstimate &est)
{
    const double y = luminance(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    if (!(y > 0.0) || !(r > 0.0) || !(g > 0.0) || !(b > 0.0))
        return;
    const Lab lab = linearRgbToLab(static_cast<float>(0.18 * r / y), static_cast<float>(0.18 * g / y),
                                   static_cast<float>(0.18 * b / y));
    est.a = lab.a;
    est.b = lab.b;
    castToLogChroma(est.a, est.b, est.u, est.v);
}

// Per channel, the sum of size(dx, dy) over the differences to the right
// and below of about 80,000 pixels (every few rows), where no pixel of the
// three is clipped: a clipped edge would count the clip as the light's.
// used counts the pixels summed, seen those looked at.
template <typename Size>
void sumEdges(const LinearImage &image, Size size, double (&sums)[3], size_t &used, size_t &seen)
{
    const int w = image.width, h = image.height;
    if (w < 3 || h < 3)
        return;
    const int rowStep = std::max(1, static_cast<int>(static_cast<long long>(w) * h / 80000));
    for (int y = 0; y + 1 < h; y += rowStep) {
        const size_t row = image.index(0, y), below = image.index(0, y + 1);
        for (int x = 0; x + 1 < w; ++x) {
            const size_t i = row + static_cast<size_t>(x), j = i + 1, k = below + static_cast<size_t>(x);
            ++seen;
            const float top = std::max({image.r[i], image.g[i], image.b[i], image.r[j], image.g[j],
                                        image.b[j], image.r[k], image.g[k], image.b[k]});
            if (top > 0.97f)
                continue;
            sums[0] += size(image.r[j] - image.r[i], image.r[k] - image.r[i]);
            sums[1] += size(image.g[j] - image.g[i], image.g[k] - image.g[i]);
            sums[2] += size(image.b[j] - image.b[i], image.b[k] - image.b[i]);
            ++used;
        }
    }
}
} // namespace

void castToLogChroma(float a, float b, float &u, float &v)
{
    float r, g, bl;
    labToLinearRgb({50.0f, a, b}, r, g, bl);
    r = std::max(r, 1e-4f);
    g = std::max(g, 1e-4f);
    bl = std::max(bl, 1e-4f);
    u = std::log(r / g);
    v = std::log(bl / g);
}

CastEstimate estimateCast(const LinearImage &image)
{
    CastEstimate est;
    const size_t n = image.r.size();
    // About 80,000 samples are plenty.
    const size_t step = std::max<size_t>(1, n / 80000);
    std::vector<Sample> samples;
    std::vector<float> lum;
    samples.reserve(n / step + 1);
    for (size_t i = 0; i < n; i += step) {
        const float r = image.r[i], g = image.g[i], b = image.b[i];
        const float y = luminance(r, g, b);
        // Very dark pixels carry noise, clipped ones no colour.
        if (y < 0.01f || std::max(r, std::max(g, b)) > 0.97f)
            continue;
        // Scaled to what the cast would be on a mid grey (L* 50).
        const Lab lab = atMidGrey(r, g, b);
        const float a = lab.a, bb = lab.b;
        if (std::hypot(a, bb) > kNeutralReach)
            continue;
        samples.push_back({a, bb, std::min(1.0f, y / 0.05f)});
        lum.push_back(y);
    }
    if (samples.size() < 64)
        return est;

    // Mean shift from neutral with a narrowing kernel.
    float ca = 0.0f, cb = 0.0f;
    double support = 0;
    for (float bandwidth : {10.0f, 8.0f, 7.0f, 6.0f, 6.0f, 6.0f}) {
        double ta = 0, tb = 0, tw = 0;
        const float inv = 1.0f / (bandwidth * bandwidth);
        for (const Sample &s : samples) {
            const float da = s.a - ca, db = s.b - cb;
            const float d2 = (da * da + db * db) * inv;
            if (d2 > 4.0f)
                continue;
            const float w = s.weight * (1.0f - 0.25f * d2);
            ta += s.a * w;
            tb += s.b * w;
            tw += w;
        }
        if (tw <= 0)
            break;
        ca = static_cast<float>(ta / tw);
        cb = static_cast<float>(tb / tw);
        support = tw;
    }
    est.a = ca;
    est.b = cb;
    est.support = static_cast<float>(support / static_cast<double>(n / step));
    castToLogChroma(ca, cb, est.u, est.v);
    return est;
}

CastEstimate estimateEdgeCast(const LinearImage &image)
{
    CastEstimate est;
    double sums[3] = {0, 0, 0};
    size_t used = 0, seen = 0;
    sumEdges(
        image, [](float dx, float dy) { return std::fabs(dx) + std::fabs(dy); }, sums, used, seen);
    if (used < 64 || sums[1] <= 0.0)
        return est;
    ratiosToCast(sums[0], sums[1], sums[2], est);
    est.support = static_cast<float>(static_cast<double>(used) / static_cast<double>(seen));
    return est;
}

CastEstimate estimateBrightCast(const LinearImage &image, const CastEstimate &cluster)
{
    CastEstimate est;
    const size_t n = image.r.size();
    const size_t step = std::max<size_t>(1, n / kCheckSamples);
    // Luminance histogram of the unclipped samples, in 1/1024 steps.
    constexpr int kBins = 1024;
    std::vector<unsigned> histogram(kBins, 0);
    size_t count = 0;
    auto bin = [&](float y) { return std::min(kBins - 1, static_cast<int>(y * kBins)); };
    // Surfaces of the neutral cluster only: clipped pixels have lost their
    // colour, and a bright sky, lamp or face is a colour of its own.
    std::vector<int> bins;
    bins.reserve(n / step + 1);
    for (size_t i = 0; i < n; i += step) {
        const float r = image.r[i], g = image.g[i], b = image.b[i];
        int k = -1;
        if (std::max(r, std::max(g, b)) <= 0.97f && isNear(r, g, b, cluster)) {
            k = bin(luminance(r, g, b));
            histogram[static_cast<size_t>(k)]++;
            ++count;
        }
        bins.push_back(k);
    }
    if (count < 64)
        return est;
    int threshold = kBins - 1;
    for (size_t above = 0; threshold > 0; --threshold) {
        above += histogram[static_cast<size_t>(threshold)];
        if (above * kBrightShare >= count)
            break;
    }
    double sr = 0, sg = 0, sb = 0;
    for (size_t i = 0, j = 0; i < n; i += step, ++j) {
        if (bins[j] < threshold)
            continue;
        sr += image.r[i];
        sg += image.g[i];
        sb += image.b[i];
    }
    ratiosToCast(sr, sg, sb, est);
    est.support = 1.0f / kBrightShare;
    return est;
}

CastEstimate limitByBrightCast(const CastEstimate &judged, const CastEstimate &bright, float gainShare)
{
    CastEstimate out = judged;
    const float mj = std::hypot(judged.a, judged.b), mb = std::hypot(bright.a, bright.b);
    if (mj <= 0.0f)
        return out;
    const float confidence =
        std::clamp((cosine(judged, bright) - kDisagree) / (kAgree - kDisagree), 0.0f, 1.0f);
    const float share = std::clamp(gainShare, 0.0f, 1.0f);
    const float shown = kBrightSlack * mb / (share + (1.0f - share) * kShiftOnBright);
    const float magnitude = confidence * std::min(mj, shown);
    out.a = judged.a / mj * magnitude;
    out.b = judged.b / mj * magnitude;
    castToLogChroma(out.a, out.b, out.u, out.v);
    return out;
}

float castGainShare(const LinearImage &image, const CastEstimate &cluster, const CastEstimate &judged)
{
    const float chroma = std::hypot(judged.a, judged.b);
    if (chroma <= 0.0f)
        return 0.5f;
    // Weighted least squares of a and b on lightness x over the pixels near
    // the neutral cluster.
    const size_t n = image.r.size();
    const size_t step = std::max<size_t>(1, n / kCheckSamples);
    double s = 0, sx = 0, sxx = 0, sa = 0, sxa = 0, sb = 0, sxb = 0;
    for (size_t i = 0; i < n; i += step) {
        const float r = image.r[i], g = image.g[i], b = image.b[i];
        if (luminance(r, g, b) < 0.01f || std::max(r, std::max(g, b)) > 0.97f)
            continue;
        const Lab lab = linearRgbToLab(r, g, b);
        const float k = 50.0f / std::max(10.0f, lab.L);
        // Near the cluster as either part would tint this tone: a gain
        // scales the cluster's cast with lightness, a shift keeps it. Taking
        // only the gain's pixels would leave out the shadows a shift tints
        // most (all but those whose own colour takes some of it back) and
        // read a shift as a gain.
        const float c2 = cluster.a * cluster.a + cluster.b * cluster.b;
        const float t = c2 > 0.0f ? std::clamp((lab.a * cluster.a + lab.b * cluster.b) / c2,
                                               std::min(1.0f, 1.0f / k) - kShareSlack,
                                               std::max(1.0f, 1.0f / k) + kShareSlack)
                                  : 0.0f;
        const float da = (lab.a - t * cluster.a) * k, db = (lab.b - t * cluster.b) * k;
        const float d2 = (da * da + db * db) * (1.0f / (kShareReach * kShareReach));
        if (d2 > 1.0f)
            continue;
        // Under a gain a*b* grow with the cube root of luminance, (L* + 16)
        // / 116: x is that, 1 on a mid grey.
        const double w = 1.0 - d2, x = (lab.L + 16.0) / 66.0;
        s += w;
        sx += w * x;
        sxx += w * x * x;
        sa += w * lab.a;
        sxa += w * x * lab.a;
        sb += w * lab.b;
        sxb += w * x * lab.b;
    }
    if (s <= 0.0)
        return 0.5f;
    const double mx = sx / s, var = sxx / s - mx * mx;
    // Spread of the neutrals' lightness, in L* units, and how far it lets
    // the fit be trusted.
    const double spread = 66.0 * std::sqrt(std::max(0.0, var));
    const float trust =
        std::clamp(static_cast<float>((spread - kSpreadNone) / (kSpreadFull - kSpreadNone)), 0.0f, 1.0f);
    if (trust <= 0.0f)
        return 0.5f;
    const double ga = (sxa / s - mx * sa / s) / var, gb = (sxb / s - mx * sb / s) / var;
    const double ha = sa / s - ga * mx, hb = sb / s - gb * mx;
    // Both parts along the judged cast, as they show on a mid grey.
    const double ua = judged.a / chroma, ub = judged.b / chroma;
    const double gain = std::max(0.0, ga * ua + gb * ub), shift = std::max(0.0, ha * ua + hb * ub);
    const float fitted = gain + shift > 0.0 ? static_cast<float>(gain / (gain + shift)) : 0.5f;
    return 0.5f + trust * (fitted - 0.5f);
}

ShadowShift estimateShadowShift(const LinearImage &image)
{
    ShadowShift out;
    const size_t n = image.r.size();
    const SampleLevels levels(image, kCheckSamples);
    if (levels.count() < 64)
        return out;
    const int threshold = levels.darkest(kShadowShare), shallow = levels.darkest(kShallowShare);
    double sl = 0, sa = 0, sb = 0, wa = 0, wb = 0;
    size_t used = 0, shallowUsed = 0;
    for (size_t i = 0; i < n; i += levels.step()) {
        const float r = image.r[i], g = image.g[i], b = image.b[i];
        const int k = SampleLevels::bin(luminance(r, g, b));
        if (k > shallow)
            continue;
        const Lab lab = linearRgbToLab(r, g, b);
        wa += lab.a;
        wb += lab.b;
        ++shallowUsed;
        if (k > threshold)
            continue;
        sl += lab.L;
        sa += lab.a;
        sb += lab.b;
        ++used;
    }
    if (used == 0)
        return out;
    const float k = 1.0f / static_cast<float>(used);
    out.a = static_cast<float>(sa) * k;
    out.b = static_cast<float>(sb) * k;
    const float lightness = static_cast<float>(sl) * k;
    const float ks = 1.0f / static_cast<float>(shallowUsed);
    const float parted = std::hypot(static_cast<float>(wa) * ks - out.a, static_cast<float>(wb) * ks - out.b);
    // Blacks far more coloured than any light tints them are a dark thing of
    // the scene (deep water, a dark dress), not a shift of every tone: taken
    // down to a light's size, they would still point the cast their way. So
    // are blacks whose colour changes with their depth.
    const float chroma = std::hypot(out.a, out.b);
    out.trust = (1.0f - ramp(lightness, kBlackFull, kBlackNone)) *
                ramp(chroma, kBlackChromaNone, kBlackChromaFull) *
                (1.0f - ramp(chroma, kPlausibleCast, kPlausibleReading)) *
                (1.0f - ramp(parted, kDepthsAgree, kDepthsDisagree));
    return out;
}

CastEstimate voteWithShadows(const CastEstimate &cast, const ShadowShift &shadows, float &gainShare)
{
    if (shadows.trust <= 0.0f)
        return cast;
    const float mc = std::hypot(cast.a, cast.b), ms = std::hypot(shadows.a, shadows.b);
    const float cosine = mc > 0.0f ? (cast.a * shadows.a + cast.b * shadows.b) / (mc * ms) : 0.0f;
    const float agreement = ramp(cosine, kBlacksOverrule, kBlacksAgree);
    const float w = shadows.trust * (1.0f - agreement);
    CastEstimate out = cast;
    out.a = (1.0f - w) * cast.a + w * shadows.a;
    out.b = (1.0f - w) * cast.b + w * shadows.b;
    gainShare *= 1.0f - w;
    float mo = std::hypot(out.a, out.b);
    if (mo > kPlausibleCast) {
        // Blacks beyond a light's plausible cast carry colour of their own
        // (a dark red fabric, a brown shadow): only what a light can do is
        // taken from them.
        out.a *= kPlausibleCast / mo;
        out.b *= kPlausibleCast / mo;
        mo = kPlausibleCast;
    }
    const float reach = std::min(ms, std::max(mo, kPlausibleCast));
    if (mo > 0.0f && reach > mo) {
        // Blacks along the cast that show more of it than the pale surfaces
        // do: those under-read a shift (the edges do not see it at all, and
        // on bright tones it shows scaled down), while the blacks read it
        // at full size, up to what a light can do. The excess is acted on
        // as a shift.
        const float t = shadows.trust * agreement;
        const float k = 1.0f + t * (reach / mo - 1.0f);
        out.a *= k;
        out.b *= k;
        gainShare /= k;
    }
    castToLogChroma(out.a, out.b, out.u, out.v);
    return out;
}

CastEstimate estimateGreyEdge(const LinearImage &image)
{
    CastEstimate est;
    double sums[3] = {0, 0, 0};
    size_t used = 0, seen = 0;
    sumEdges(
        image,
        [](float dx, float dy) {
            const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
            return d2 * d2 * d2; // the sixth power of the gradient's size
        },
        sums, used, seen);
    if (used < 64 || sums[1] <= 0.0)
        return est;
    const double inv = 1.0 / kEdgeNorm;
    ratiosToCast(std::pow(sums[0], inv), std::pow(sums[1], inv), std::pow(sums[2], inv), est);
    est.support = static_cast<float>(static_cast<double>(used) / static_cast<double>(seen));
    return est;
}

CastEstimate estimateWhitePatch(const float (&whitePatch)[3])
{
    CastEstimate est;
    ratiosToCast(whitePatch[0], whitePatch[1], whitePatch[2], est);
    return est;
}

CastEstimate vetoByReadings(const CastEstimate &cast, const CastEstimate &greyEdge,
                            const CastEstimate &whitePatch, const CastEstimate &cluster)
{
    const float mc = std::hypot(cast.a, cast.b);
    if (mc <= 0.0f)
        return cast;
    // A reading too small to point anywhere, or larger than a light's, is
    // no reading of the light: it neither contradicts nor confirms.
    auto agreement = [&](const CastEstimate &r, float from, float to) {
        const float m = std::hypot(r.a, r.b);
        if (m < kReadingNone || m > kPlausibleReading)
            return 1.0f;
        return ramp((cast.a * r.a + cast.b * r.b) / (mc * m), from, to);
    };
    const float k = std::max(agreement(greyEdge, kEdgeVetoFrom, kEdgeVetoTo),
                             agreement(whitePatch, kPatchVetoFrom, kPatchVetoTo));
    CastEstimate out = cast;
    out.a *= k;
    out.b *= k;
    // Both readings pointing the cast's way, each of a size a light can
    // have, make the cast as sure as one resting on many neutral surfaces.
    auto confirms = [&](const CastEstimate &r) {
        const float m = std::hypot(r.a, r.b);
        return m < kReadingNone || m > kPlausibleReading ? 0.0f : agreement(r, kConfirmFrom, kAgree);
    };
    const float confirmed = std::min(confirms(greyEdge), confirms(whitePatch));
    out.support = std::max(out.support, kConfirmedSupport * confirmed);
    // Confirmed, the cast grows toward the middle of the three readings.
    if (confirmed > 0.0f) {
        auto along = [&](const CastEstimate &r) { return (r.a * cast.a + r.b * cast.b) / mc; };
        float p[3] = {along(cluster), along(greyEdge), along(whitePatch)};
        std::sort(p, p + 3);
        const float size = std::min(p[1], kPlausibleCast);
        const float mo = std::hypot(out.a, out.b);
        if (size > mo) {
            const float grow = 1.0f + confirmed * (size / mo - 1.0f);
            out.a *= grow;
            out.b *= grow;
        }
    }
    castToLogChroma(out.a, out.b, out.u, out.v);
    return out;
}

CastEstimate agreeWithReadings(const CastEstimate &cast, const CastEstimate &greyEdge,
                               const ShadowShift &shadows)
{
    struct Vote {
        float a, b;
    };
    // A reading votes only with a size a light's cast can have: a larger one
    // is mostly the scene's own colour (a sunset's edges, a red sign's
    // shade), and growing the cast toward it added that colour's removal.
    auto votes = [](float a, float b) {
        const float m = std::hypot(a, b);
        return m >= kReadingNone && m <= kPlausibleCast;
    };
    // Only a cast judged so far is confirmed: readings that agree with each
    // other but not with it read a colour the scene gives them alike (a
    // wooden floor's edges and its brown shade) and make no cast. Blacks the
    // shadows' reading does not trust (a dark thing of the scene) are no
    // witness.
    const float mc = std::hypot(cast.a, cast.b);
    if (!votes(cast.a, cast.b))
        return cast;
    Vote witnesses[2];
    int count = 0;
    if (votes(greyEdge.a, greyEdge.b))
        witnesses[count++] = {greyEdge.a, greyEdge.b};
    if (shadows.trust > 0.0f && votes(shadows.a, shadows.b))
        witnesses[count++] = {shadows.a, shadows.b};
    auto agree = [](const Vote &x, const Vote &y) {
        return x.a * y.a + x.b * y.b >= kConfirmFrom * std::hypot(x.a, x.b) * std::hypot(y.a, y.b);
    };
    // The cast with each set of witnesses that agree with it and with each
    // other: the largest set wins, of sets as large the one whose mean is
    // smaller.
    const Vote judged{cast.a, cast.b};
    float bestA = 0.0f, bestB = 0.0f, bestMost = 0.0f;
    int bestSize = 0;
    for (int group = 1; group < (1 << count); ++group) {
        int size = 1;
        bool together = true;
        float sa = cast.a, sb = cast.b;
        for (int i = 0; i < count; ++i) {
            if (!(group & (1 << i)))
                continue;
            ++size;
            sa += witnesses[i].a;
            sb += witnesses[i].b;
            together = together && agree(witnesses[i], judged);
            for (int j = 0; j < i; ++j)
                together = together && (!(group & (1 << j)) || agree(witnesses[i], witnesses[j]));
        }
        sa /= static_cast<float>(size);
        sb /= static_cast<float>(size);
        if (!together || size < bestSize ||
            (size == bestSize && std::hypot(sa, sb) >= std::hypot(bestA, bestB)))
            continue;
        bestSize = size;
        bestA = sa;
        bestB = sb;
        // Each reading under-reads the kind of cast it hardly sees (the
        // edges a shift, the blacks a gain, the cluster both), so the
        // group's size is its largest member's along it.
        const float m = std::hypot(sa, sb);
        bestMost = std::max(m, (cast.a * sa + cast.b * sb) / m);
        for (int i = 0; i < count; ++i)
            if (group & (1 << i))
                bestMost = std::max(bestMost, (witnesses[i].a * sa + witnesses[i].b * sb) / m);
    }
    if (bestSize < 2 || bestMost <= mc)
        return cast;
    const float k = bestMost / std::hypot(bestA, bestB);
    CastEstimate out = cast;
    out.a = bestA * k;
    out.b = bestB * k;
    out.support = std::max(out.support, kConfirmedSupport);
    castToLogChroma(out.a, out.b, out.u, out.v);
    return out;
}

CastEstimate judgeCast(const CastEstimate &neutral, const CastEstimate &edge, const ShadowShift &shadows)
{
    CastEstimate out;
    out.support = neutral.support;
    const float mn = std::hypot(neutral.a, neutral.b), me = std::hypot(edge.a, edge.b);
    if (mn <= 0.0f)
        return out;
    float confidence = std::clamp((cosine(neutral, edge) - kDisagree) / (kAgree - kDisagree), 0.0f, 1.0f);
    const float ms = std::hypot(shadows.a, shadows.b);
    if (ms > 0.0f && shadows.trust > 0.0f) {
        const float c = (neutral.a * shadows.a + neutral.b * shadows.b) / (mn * ms);
        confidence = std::max(confidence, shadows.trust * ramp(c, kDisagree, kAgree));
        // Blacks plainly along the cluster make it as sure as a cast resting
        // on many neutral surfaces: a shift of every tone is no scene colour.
        out.support =
            std::max(out.support, kConfirmedSupport * shadows.trust * ramp(c, kConfirmFrom, kAgree));
    }
    // The direction is the neutral cluster's (the edges lean toward red on
    // most photos); the edges only confirm it.
    if (confidence <= 0.0f)
        return out;
    const float magnitude = confidence * std::min({mn, std::max(me, ms * shadows.trust), kPlausibleCast});
    out.a = neutral.a / mn * magnitude;
    out.b = neutral.b / mn * magnitude;
    castToLogChroma(out.a, out.b, out.u, out.v);
    return out;
}

CastEstimate fillByWitnesses(const CastEstimate &cast, const CastEstimate &reading,
                             std::initializer_list<CastEstimate> witnesses, bool &filled)
{
    // Cosines between the reading and its best witness from which the two
    // start to make a cast, and at which fully.
    constexpr float kFillFrom = 0.85f;
    constexpr float kFillTo = 0.95f;
    filled = false;
    float best = 0.0f;
    for (const CastEstimate &w : witnesses)
        best = std::max(best, cosine(reading, w));
    const float agree = ramp(best, kFillFrom, kFillTo);
    const float m = std::hypot(reading.a, reading.b);
    if (agree <= 0.0f || m <= 0.0f)
        return cast;
    CastEstimate out = cast;
    const float k = agree * std::min(1.0f, kPlausibleCast / m);
    out.a = reading.a * k;
    out.b = reading.b * k;
    out.support = kConfirmedSupport * agree;
    castToLogChroma(out.a, out.b, out.u, out.v);
    filled = true;
    return out;
}

CastEstimate restOnNeutralSurfaces(const CastEstimate &cast, const CastEstimate &cluster)
{
    const float trust = ramp(cluster.support, 0.0f, kFewestNeutral);
    if (trust >= 1.0f)
        return cast;
    CastEstimate out = cast;
    out.a *= trust;
    out.b *= trust;
    castToLogChroma(out.a, out.b, out.u, out.v);
    return out;
}

} // namespace lumetta::engine
