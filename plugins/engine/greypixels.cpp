#include "plugins/engine/greypixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/engine/colourmath.h"

namespace lumetta::engine
{

namespace
{
struct Candidate {
    float index; // how far the three contrasts disagree, relative to their size
    float u, v;  // log chroma of its 3 x 3 neighbourhood: ln(R/G), ln(B/G)
};

// Mean size of the three log contrasts asked (about 10 % off the
// neighbourhood's level): below it noise and 8-bit steps make the channels
// disagree by chance, and flat surfaces say nothing of the light.
constexpr float kMinContrast = 0.1f;
// Linear level below which a channel is mostly noise (its log contrast
// swings), and above which it may be clipped (it shows no contrast).
constexpr float kDark = 0.02f;
constexpr float kClipped = 0.97f;
// Share of the measurable pixels kept as grey: the greyest half percent,
// few enough that surfaces of a faint colour of their own hardly enter.
constexpr float kGreyShare = 0.005f;
// Chroma (a*b* on a mid grey) beyond which a kept pixel is a coloured
// surface under shading (its contrasts agree too): a light's plausible cast
// with a margin for the grey surfaces' own faint colour.
constexpr float kGreyReach = 15.0f;
// Fewest measurable and kept pixels for a reading.
constexpr size_t kMinMeasured = 64;
constexpr size_t kMinKept = 16;

// Cosines between the cast and the grey pixels' reading from which they
// start to confirm it, and at which fully.
constexpr float kConfirmFrom = 0.8f;
constexpr float kConfirmTo = 0.95f;
// A grey pixels' reading this small points nowhere.
constexpr float kFillMin = 3.0f;
// A reading beyond this is of coloured surfaces, not of a light.
constexpr float kPlausibleReading = 14.0f;
} // namespace

CastEstimate estimateGreyPixels(const LinearImage &image)
{
    CastEstimate est;
    const int w = image.width, h = image.height;
    if (w < 3 || h < 3)
        return est;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Three rows at a time (a ring): the logs of each channel, their sums
    // over each pixel and its left and right neighbours, and which pixels
    // (and which of those triples) are too dark or too bright to measure.
    const size_t uw = static_cast<size_t>(w);
    std::vector<float> logs(9 * uw), across(9 * uw);
    std::vector<std::uint8_t> unfit(3 * uw), unfitAcross(3 * uw);
    constexpr float kLn2 = 0.69314718f;
    auto fill = [&](int y) {
        const size_t slot = static_cast<size_t>(y % 3), row = image.index(0, y);
        const float *p[3] = {image.r.data() + row, image.g.data() + row, image.b.data() + row};
        std::uint8_t *u = unfit.data() + slot * uw, *ua = unfitAcross.data() + slot * uw;
        for (int x = 0; x < w; ++x) {
            const float r = p[0][x], g = p[1][x], b = p[2][x];
            u[x] = std::min({r, g, b}) < kDark || std::max({r, g, b}) > kClipped ? 1 : 0;
        }
        for (int x = 1; x + 1 < w; ++x)
            ua[x] = u[x - 1] | u[x] | u[x + 1];
        for (int c = 0; c < 3; ++c) {
            float *l = logs.data() + (slot * 3 + static_cast<size_t>(c)) * uw;
            float *a = across.data() + (slot * 3 + static_cast<size_t>(c)) * uw;
            for (int x = 0; x < w; ++x)
                l[x] = kLn2 * fastLog2(std::max(p[c][x], kDark));
            for (int x = 1; x + 1 < w; ++x)
                a[x] = l[x - 1] + l[x] + l[x + 1];
        }
    };
    // Each pixel against the mean of its 3 x 3 neighbourhood, in each channel:
    // the finest structure of the reduced copy, where material edges show
    // most and the slow change of shading least.
    std::vector<Candidate> candidates;
    candidates.reserve(n / 8);
    fill(0);
    fill(1);
    for (int y = 1; y + 1 < h; ++y) {
        fill(y + 1);
        const size_t above = static_cast<size_t>((y - 1) % 3), at = static_cast<size_t>(y % 3),
                     below = static_cast<size_t>((y + 1) % 3);
        const std::uint8_t *ua = unfitAcross.data() + above * uw, *ub = unfitAcross.data() + at * uw,
                           *uc = unfitAcross.data() + below * uw;
        for (int x = 1; x + 1 < w; ++x) {
            if ((ua[x] | ub[x] | uc[x]) != 0)
                continue;
            float mean[3], d[3];
            for (int c = 0; c < 3; ++c) {
                const size_t k = static_cast<size_t>(c);
                mean[c] = (across[(above * 3 + k) * uw + static_cast<size_t>(x)] +
                           across[(at * 3 + k) * uw + static_cast<size_t>(x)] +
                           across[(below * 3 + k) * uw + static_cast<size_t>(x)]) *
                          (1.0f / 9.0f);
                d[c] = logs[(at * 3 + k) * uw + static_cast<size_t>(x)] - mean[c];
            }
            const float m = (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2])) * (1.0f / 3.0f);
            if (m < kMinContrast)
                continue;
            const float avg = (d[0] + d[1] + d[2]) * (1.0f / 3.0f);
            const float spread = std::sqrt(
                ((d[0] - avg) * (d[0] - avg) + (d[1] - avg) * (d[1] - avg) + (d[2] - avg) * (d[2] - avg)) *
                (1.0f / 3.0f));
            candidates.push_back({spread / m, mean[0] - mean[1], mean[2] - mean[1]});
        }
    }
    if (candidates.size() < kMinMeasured)
        return est;
    const size_t keep =
        std::max(kMinKept, static_cast<size_t>(kGreyShare * static_cast<float>(candidates.size())));
    if (keep < candidates.size())
        std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep),
                         candidates.end(),
                         [](const Candidate &x, const Candidate &y) { return x.index < y.index; });
    candidates.resize(std::min(keep, candidates.size()));
    // Their mean a*b* on a mid grey, leaving out coloured surfaces.
    double sa = 0, sb = 0;
    size_t used = 0;
    for (const Candidate &c : candidates) {
        const float r = std::exp(c.u), b = std::exp(c.v);
        const float y = luminance(r, 1.0f, b);
        const Lab lab = linearRgbToLab(0.18f * r / y, 0.18f / y, 0.18f * b / y);
        if (std::hypot(lab.a, lab.b) > kGreyReach)
            continue;
        sa += lab.a;
        sb += lab.b;
        ++used;
    }
    if (used < kMinKept)
        return est;
    est.a = static_cast<float>(sa / static_cast<double>(used));
    est.b = static_cast<float>(sb / static_cast<double>(used));
    est.support = static_cast<float>(used) / static_cast<float>(n);
    castToLogChroma(est.a, est.b, est.u, est.v);
    return est;
}

CastEstimate confirmByGreyPixels(const CastEstimate &cast, const CastEstimate &grey,
                                 const CastEstimate &greyEdge, const CastEstimate &whitePatch, bool &filled)
{
    filled = false;
    const float mg = std::hypot(grey.a, grey.b), mc = std::hypot(cast.a, cast.b);
    if (mg <= 0.0f || mg > kPlausibleReading)
        return cast;
    CastEstimate out = cast;
    if (mc >= kNoCast) {
        const float confirmed = ramp(cosine(cast, grey), kConfirmFrom, kConfirmTo);
        if (confirmed <= 0.0f)
            return cast;
        out.support = std::max(out.support, kConfirmedSupport * confirmed);
        const float along = std::min((grey.a * cast.a + grey.b * cast.b) / mc, kPlausibleCast);
        if (along > mc) {
            const float grow = 1.0f + confirmed * (along / mc - 1.0f);
            out.a *= grow;
            out.b *= grow;
        }
    } else if (mg >= kFillMin) {
        // The neutral cluster is no witness here: it was judged, and found
        // wanting, already; a warm scene's pale surfaces and its shaded
        // coloured ones would agree with each other on the scene's colour.
        return fillByWitnesses(cast, grey, {greyEdge, whitePatch}, filled);
    }
    castToLogChroma(out.a, out.b, out.u, out.v);
    return out;
}

} // namespace lumetta::engine
