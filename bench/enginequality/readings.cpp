/*
 * Prints what many ways of reading a colour cast say about one photo whose true cast is known, so
 * they can be compared. printReadings reduces the photo to a small linear image, measures it and
 * writes a READ line with the engine's own estimates and the alternatives coded here. It then
 * calls printChain, which replays the engine's steps on the same image and writes a CHAIN line
 * ending in what the default plan would remove. Most of the alternatives boil the image down to
 * three channel values and pass them through ratios, which puts them on one scale, a*b* on a mid
 * grey. Results leave only through stdout.
 */
#include "bench/enginequality/readings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "plugins/engine/applyplan.h"
#include "plugins/engine/castestimate.h"
#include "plugins/engine/castvote.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/engineprofile.h"
#include "plugins/engine/greypixels.h"
#include "plugins/engine/linearimage.h"
#include "plugins/engine/photoanalysis.h"
#include "plugins/engine/photostats.h"
#include "plugins/engine/specularlight.h"
#include "tests/plugins/engine/defaultblock.h"

namespace lumetta::bench
{

namespace
{
using namespace lumetta::engine;

// Zero stands both for a neutral light and for no reading at all, since functions that find too
// few pixels return it unchanged.
struct Reading {
    double a = 0, b = 0;
};

// a*b* on a mid grey of light with linear R, G, B in these ratios.
Reading ratios(double r, double g, double b)
{
    Reading out;
    const double y = luminance(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    // Written as negated comparisons so that NaN is turned away too, not only zero and negative
    // channels. Sums over no pixels end here and give a zero reading.
    if (!(y > 0) || !(r > 0) || !(g > 0) || !(b > 0))
        return out;
    // Dividing by y and scaling to 0.18 removes the overall level, so callers may pass sums, means
    // or unit vectors alike: only the proportions between the channels count.
    const Lab lab = linearRgbToLab(static_cast<float>(0.18 * r / y), static_cast<float>(0.18 * g / y),
                                   static_cast<float>(0.18 * b / y));
    out.a = lab.a;
    out.b = lab.b;
    return out;
}

bool clipped(const LinearImage &im, size_t i)
{
    // One channel near its top is enough, because its true level is then unknown and the pixel's
    // ratios are wrong.
    return std::max({im.r[i], im.g[i], im.b[i]}) > 0.97f;
}

// With p = 1 this compares the plain channel means; a larger p leans towards the brighter pixels.
// The root brings the sums back to linear scale. They are not divided by the pixel count, a factor
// common to the three channels that ratios cancels.
Reading shadesOfGrey(const LinearImage &im, double p)
{
    double s[3] = {0, 0, 0};
    for (size_t i = 0; i < im.r.size(); ++i) {
        if (clipped(im, i))
            continue;
        s[0] += std::pow(im.r[i], p);
        s[1] += std::pow(im.g[i], p);
        s[2] += std::pow(im.b[i], p);
    }
    return ratios(std::pow(s[0], 1 / p), std::pow(s[1], 1 / p), std::pow(s[2], 1 / p));
}

// Minkowski mean of a per-channel difference operator.
Reading edges(const LinearImage &im, double p, int order, int dist)
{
    double s[3] = {0, 0, 0};
    const int w = im.width, h = im.height;
    // The border of dist pixels keeps the four neighbours inside the image. An image too small for
    // it leaves the sums at zero and so the reading too.
    for (int y = dist; y + dist < h; ++y)
        for (int x = dist; x + dist < w; ++x) {
            const size_t i = im.index(x, y), l = im.index(x - dist, y), r = im.index(x + dist, y),
                         u = im.index(x, y - dist), d = im.index(x, y + dist);
            // A clipped neighbour would falsify the difference as much as a clipped centre. The
            // five are checked for both orders, though order 1 uses only the right and lower ones.
            if (clipped(im, i) || clipped(im, l) || clipped(im, r) || clipped(im, u) || clipped(im, d))
                continue;
            const LinearImage::Plane *planes[3] = {&im.r, &im.g, &im.b};
            for (int c = 0; c < 3; ++c) {
                const LinearImage::Plane &q = *planes[c];
                double dx, dy;
                if (order == 1) {
                    dx = q[r] - q[i];
                    dy = q[d] - q[i];
                } else {
                    // Second difference: an even ramp such as 1, 2, 3 gives 0, while a peak 1, 4,
                    // 1 gives 6.
                    dx = 2 * q[i] - q[l] - q[r];
                    dy = 2 * q[i] - q[u] - q[d];
                }
                s[c] += std::pow(std::hypot(dx, dy), p);
            }
        }
    return ratios(std::pow(s[0], 1 / p), std::pow(s[1], 1 / p), std::pow(s[2], 1 / p));
}

// Pixel indices sorted by luminance.
std::vector<size_t> byLuminance(const LinearImage &im)
{
    std::vector<size_t> idx(im.r.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    std::sort(idx.begin(), idx.end(), [&](size_t x, size_t y) {
        return luminance(im.r[x], im.g[x], im.b[x]) < luminance(im.r[y], im.g[y], im.b[y]);
    });
    return idx;
}

// Mean over [from, to) of the sorted pixels: scaled (ratios) and unscaled
// (mean a*b*), and mean L*.
void extreme(const LinearImage &im, const std::vector<size_t> &idx, double from, double to, bool skipClipped,
             Reading &scaled, Reading &unscaled, double &meanL)
{
    // Cleared first, because the caller reuses the same variables for several ranges and must not
    // see the last range's values when this one is empty.
    scaled = unscaled = Reading{};
    meanL = 0;
    const size_t n = idx.size();
    double sr = 0, sg = 0, sb = 0, sa = 0, sbb = 0, sl = 0;
    size_t used = 0;
    // The bounds are cut to whole ranks: of 1000 pixels, 0 to 0.05 takes ranks 0 to 49. Of 50
    // pixels, 0 to 0.01 takes none.
    for (size_t k = static_cast<size_t>(from * n); k < static_cast<size_t>(to * n); ++k) {
        const size_t i = idx[k];
        // Skipped pixels are not replaced by the next in rank, so a bright range full of clipping
        // averages fewer pixels, or none. brightPixels ranks without them instead.
        if (skipClipped && clipped(im, i))
            continue;
        sr += im.r[i];
        sg += im.g[i];
        sb += im.b[i];
        const Lab lab = linearRgbToLab(im.r[i], im.g[i], im.b[i]);
        sa += lab.a;
        sbb += lab.b;
        sl += lab.L;
        ++used;
    }
    if (used == 0)
        return;
    // Summing linear values lets the brighter pixels of the range weigh more, while the unscaled
    // mean counts each pixel's a*b* alike at its own lightness.
    scaled = ratios(sr, sg, sb);
    unscaled = {sa / used, sbb / used};
    meanL = sl / used;
}

// Takes a copy because nth_element reorders it. For an even count it returns the upper of the two
// middle values, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Mean shift from neutral over a*b* (scaled to a mid grey, or as they
// stand), as the engine's cluster seeks it; support: weight within reach.
Reading meanShift(const LinearImage &im, bool scaled, double &support, double minL = 0, double maxL = 101)
{
    std::vector<double> va, vb, vw;
    size_t n = 0;
    // Takes one pixel in three to save time. n also counts the ones rejected below, so support is
    // a share of the pixels looked at, not of those kept.
    for (size_t i = 0; i < im.r.size(); i += 3, ++n) {
        const float y = luminance(im.r[i], im.g[i], im.b[i]);
        if (y < 0.01f || clipped(im, i))
            continue;
        const Lab lab = linearRgbToLab(im.r[i], im.g[i], im.b[i]);
        // The range includes minL but not maxL, so two calls that split at the same L* share no
        // pixel. The default of 101 lets L* 100 in.
        if (lab.L < minL || lab.L >= maxL)
            continue;
        // a*b* is stretched to what it would be near L* 50: at L* 25 an a* of 5 becomes 10. The
        // floor of 10 limits the factor to 5, so noise in deep shadows isn't blown up further.
        const double k = scaled ? 50.0 / std::max(10.0f, lab.L) : 1.0;
        const double a = lab.a * k, b = lab.b * k;
        // Tested after scaling, so strongly coloured surfaces are dropped before the search and
        // can't pull it away from neutral.
        if (std::hypot(a, b) > 20.0)
            continue;
        va.push_back(a);
        vb.push_back(b);
        // Dark pixels count less: luminance 0.01 weighs 0.2, and full weight is reached at 0.05.
        vw.push_back(std::min(1.0f, y / 0.05f));
    }
    double ca = 0, cb = 0;
    support = 0;
    // The reach narrows from round to round: the wide start finds the cluster from neutral, and
    // the repeated 6 lets the centre settle.
    for (double bw : {10.0, 8.0, 7.0, 6.0, 6.0, 6.0}) {
        double ta = 0, tb = 0, tw = 0;
        for (size_t j = 0; j < va.size(); ++j) {
            // Squared distance in units of bw. Pixels count out to twice bw, where the weight
            // reaches 0, so the cut-off makes no jump. At distance bw the weight is 0.75.
            const double d2 = ((va[j] - ca) * (va[j] - ca) + (vb[j] - cb) * (vb[j] - cb)) / (bw * bw);
            if (d2 > 4)
                continue;
            const double w = vw[j] * (1 - 0.25 * d2);
            ta += va[j] * w;
            tb += vb[j] * w;
            tw += w;
        }
        // With nothing in reach the last centre and its support stand; in the first round that
        // means neutral and 0.
        if (tw <= 0)
            break;
        ca = ta / tw;
        cb = tb / tw;
        support = tw / std::max<size_t>(1, n);
    }
    return {ca, cb};
}

// The light as the extremes of the colour distribution show it: the first
// uncentred principal direction of the share of pixels at each end of a
// ranking. The ranking is by angle to the mean colour (the pixels whose
// chromaticity lies nearest to and farthest from the mean one), or with
// byBrightness by level along the mean colour (the darkest and brightest).
// unit: the principal direction of the unit vectors (each pixel weighs
// alike) instead of the linear ones.
Reading principalExtremes(const LinearImage &im, double share, bool unit, bool byBrightness = false)
{
    struct Px {
        float r, g, b, rank;
    };
    std::vector<Px> px;
    px.reserve(im.r.size());
    double mr = 0, mg = 0, mb = 0;
    for (size_t i = 0; i < im.r.size(); ++i) {
        const float r = im.r[i], g = im.g[i], b = im.b[i];
        // The luminance floor also keeps the length n below from being zero.
        if (clipped(im, i) || luminance(r, g, b) < 0.01f)
            continue;
        const float n = std::sqrt(r * r + g * g + b * b);
        px.push_back({r, g, b, 0});
        // Unit vectors make the mean direction depend on chromaticity alone, not on how bright the
        // pixels are.
        mr += r / n;
        mg += g / n;
        mb += b / n;
    }
    if (px.size() < 100)
        return {};
    const double mn = std::sqrt(mr * mr + mg * mg + mb * mb);
    // By angle the rank is the cosine to the mean direction, so the pixels farthest from it in
    // colour sort first and the nearest last. By brightness it is the length along that direction,
    // so the darkest sort first.
    for (Px &p : px)
        p.rank = byBrightness ? static_cast<float>((p.r * mr + p.g * mg + p.b * mb) / mn)
                              : static_cast<float>((p.r * mr + p.g * mg + p.b * mb) /
                                                   (mn * std::sqrt(p.r * p.r + p.g * p.g + p.b * p.b)));
    std::sort(px.begin(), px.end(), [](const Px &x, const Px &y) { return x.rank < y.rank; });
    // This many are taken at each end: a share of 0.05 of 1000 pixels uses 50 + 50. A share above
    // 0.5 would count the middle pixels twice.
    const size_t k = std::max<size_t>(1, static_cast<size_t>(share * static_cast<double>(px.size())));
    // Sum of the products of the channels with no mean subtracted, so its main direction runs from
    // black through the colours instead of along their spread.
    double m[3][3] = {};
    auto add = [&](const Px &p) {
        double v[3] = {p.r, p.g, p.b};
        if (unit) {
            const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (double &c : v)
                c /= n;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] += v[i] * v[j];
    };
    for (size_t j = 0; j < k; ++j) {
        add(px[j]);
        add(px[px.size() - 1 - j]);
    }
    // The first eigenvector by power iteration, from the grey axis.
    double v[3] = {1, 1, 1};
    // Scaling back to length 1 in each round keeps the values from growing or vanishing; only the
    // direction matters.
    for (int it = 0; it < 100; ++it) {
        double w[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                w[i] += m[i][j] * v[j];
        const double n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        if (!(n > 0))
            return {};
        for (int i = 0; i < 3; ++i)
            v[i] = w[i] / n;
    }
    // The sign of an eigenvector is arbitrary, and ratios turns away negative channels.
    return ratios(std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2]));
}

// Mean colour of the brightest share of the unclipped pixels, ranked by
// R + G + B among them (the clipped ones take no place in the ranking).
Reading brightPixels(const LinearImage &im, double share)
{
    std::vector<size_t> idx;
    for (size_t i = 0; i < im.r.size(); ++i)
        if (!clipped(im, i))
            idx.push_back(i);
    if (idx.size() < 100)
        return {};
    // At least one pixel is taken, even for a tiny share.
    const size_t k = std::max<size_t>(1, static_cast<size_t>(share * static_cast<double>(idx.size())));
    auto total = [&](size_t i) { return im.r[i] + im.g[i] + im.b[i]; };
    // Only the split is needed, not a full sort: afterwards the last k places hold the k brightest
    // in any order. For 1000 pixels and a share of 0.02 these are places 980 to 999.
    std::nth_element(idx.begin(), idx.begin() + static_cast<long>(idx.size() - k), idx.end(),
                     [&](size_t x, size_t y) { return total(x) < total(y); });
    double s[3] = {0, 0, 0};
    for (size_t j = idx.size() - k; j < idx.size(); ++j) {
        s[0] += im.r[idx[j]];
        s[1] += im.g[idx[j]];
        s[2] += im.b[idx[j]];
    }
    return ratios(s[0], s[1], s[2]);
}

// A plane smoothed by a binomial 1 4 6 4 1 kernel (sigma about 1) passes
// times, edges repeated.
std::vector<float> smoothed(const LinearImage::Plane &q, int w, int h, int passes)
{
    std::vector<float> a(q.begin(), q.end()), t(q.size());
    // Each pass filters the rows from a into t, then the columns from t back into a, so the next
    // pass starts from a finished plane. The weights add up to 16, so flat areas keep their level.
    // Variances add, so four passes give a sigma of about 2.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto at = [&](int xx) { return a[static_cast<size_t>(y * w + std::clamp(xx, 0, w - 1))]; };
                t[static_cast<size_t>(y * w + x)] =
                    (at(x - 2) + 4 * at(x - 1) + 6 * at(x) + 4 * at(x + 1) + at(x + 2)) / 16;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto at = [&](int yy) { return t[static_cast<size_t>(std::clamp(yy, 0, h - 1) * w + x)]; };
                a[static_cast<size_t>(y * w + x)] =
                    (at(y - 2) + 4 * at(y - 1) + 6 * at(y) + 4 * at(y + 1) + at(y + 2)) / 16;
            }
    }
    return a;
}

// Grey edge on smoothed planes: order 1 (gradient length) or 2 (Frobenius
// norm of the Hessian), Minkowski norm p; pixels near a clipped one are left
// out.
Reading smoothEdges(const LinearImage &im, double p, int order, int passes)
{
    const int w = im.width, h = im.height;
    const std::vector<float> planes[3] = {smoothed(im.r, w, h, passes), smoothed(im.g, w, h, passes),
                                          smoothed(im.b, w, h, passes)};
    // Each pass carries a value two pixels further and the derivative looks one more, so 1 pass
    // reaches 3 pixels and 4 passes reach 9.
    const int reach = 2 * passes + 1;
    // Pixels within reach of a clipped one: their smoothed values carry the clip.
    std::vector<int> near(im.r.size(), 0);
    // Marks the whole square around each clipped pixel, which covers the diagonal neighbours of
    // the mixed derivative too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (clipped(im, im.index(x, y)))
                for (int yy = std::max(0, y - reach); yy <= std::min(h - 1, y + reach); ++yy)
                    for (int xx = std::max(0, x - reach); xx <= std::min(w - 1, x + reach); ++xx)
                        near[im.index(xx, yy)] = 1;
    double s[3] = {0, 0, 0};
    // The one-pixel border leaves room for the 3 by 3 neighbourhood read below.
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const size_t i = im.index(x, y);
            if (near[i])
                continue;
            for (int c = 0; c < 3; ++c) {
                const std::vector<float> &q = planes[c];
                // Stepping by 1 and w relies on planes stored row by row without padding, the
                // layout smoothed writes.
                const size_t l = i - 1, r = i + 1, u = i - static_cast<size_t>(w),
                             d = i + static_cast<size_t>(w);
                double m;
                if (order == 1) {
                    m = std::hypot(0.5 * (q[r] - q[l]), 0.5 * (q[d] - q[u]));
                } else {
                    const double dxx = q[l] + q[r] - 2 * q[i], dyy = q[u] + q[d] - 2 * q[i];
                    // Mixed derivative from the four diagonal neighbours: on a surface x * y it
                    // gives 1.
                    const double dxy = 0.25 * (q[d + 1] + q[u - 1] - q[d - 1] - q[u + 1]);
                    // dxy counts twice because the Hessian holds it in both off-diagonal places.
                    // This makes the strength the same whichever way the edge runs.
                    m = std::sqrt(dxx * dxx + dyy * dyy + 2 * dxy * dxy);
                }
                s[c] += std::pow(m, p);
            }
        }
    return ratios(std::pow(s[0], 1 / p), std::pow(s[1], 1 / p), std::pow(s[2], 1 / p));
}

Reading of(const CastEstimate &c)
{
    return {c.a, c.b};
}

// The cast after each step of the analysis's chain, with its support and
// gain share, and what the default plan with tint removal on then removes
// (as a*b* on a mid grey: the gains' part and the shift), against the true
// cast: where a cast that was read is lost on its way to the photo.
void printChain(const std::string &photo, const std::string &kind, const LinearImage &im,
                const ProfileStats &s, double trueA, double trueB)
{
    std::printf("CHAIN %s %s true=%.2f,%.2f", photo.c_str(), kind.c_str(), trueA, trueB);
    // Prints name=a,b/support/share. Steps that carry no gain share of their own are given 0 for
    // it.
    auto step = [](const char *name, const CastEstimate &c, float share) {
        std::printf(" %s=%.2f,%.2f/%.2f/%.2f", name, c.a, c.b, c.support, share);
    };
    // From here each step works on the result of the one before, so the order must follow the
    // analysis, or the line no longer shows where a cast was lost.
    const CastEstimate cluster = estimateCast(im);
    const ShadowShift shadows = estimateShadowShift(im);
    const CastEstimate edge = estimateEdgeCast(im);
    const CastEstimate agreed = judgeCast(cluster, edge, shadows);
    float share = castGainShare(im, cluster, agreed);
    step("cluster", cluster, 0.0f);
    step("edge", edge, 0.0f);
    std::printf(" shadows=%.2f,%.2f/%.2f", shadows.a, shadows.b, shadows.trust);
    step("judged", agreed, share);
    const CastEstimate limited = limitByBrightCast(agreed, estimateBrightCast(im, cluster), share);
    step("limited", limited, share);
    const CastEstimate voted = voteWithShadows(limited, shadows, share);
    step("voted", voted, share);
    const CastEstimate greyEdge = estimateGreyEdge(im), patch = estimateWhitePatch(s.whitePatch);
    step("greyedge", greyEdge, 0.0f);
    step("patch", patch, 0.0f);
    const CastEstimate vetoed = vetoByReadings(voted, greyEdge, patch, cluster);
    step("vetoed", vetoed, share);
    const CastEstimate together = agreeWithReadings(vetoed, greyEdge, shadows);
    step("agreed", together, share);
    const CastEstimate grey = estimateGreyPixels(im);
    step("greypx", grey, 0.0f);
    bool filled = false;
    const CastEstimate cast = confirmByGreyPixels(together, grey, greyEdge, patch, filled);
    bool filledSpecular = false;
    // The inner call may fill in from the specular light first; the neutral surfaces are then
    // judged on that result, not on cast.
    const CastEstimate rested = restOnNeutralSurfaces(
        fillBySpecularLight(cast, estimateSpecularLight(im), greyEdge, patch, grey, filledSpecular), cluster);
    // The vote left no cast at all but a later step brought one in, so the share worked out
    // earlier belongs to a different reading.
    const bool foundLater = std::hypot(voted.a, voted.b) <= 0.0f && std::hypot(rested.a, rested.b) > 0.0f;
    // The share is worked out anew for the final cast only when one of the later steps supplied
    // it; otherwise the earlier share stands.
    if (filled || filledSpecular || foundLater)
        share = castGainShare(im, cluster, rested);
    // Printed only after the share is settled, so confirmed and rested show the same one.
    step("confirmed", cast, share);
    step("rested", rested, share);
    const ToneEnds ends = estimateToneEnds(im);
    step("ends.blacks", ends.blacks, 0.0f);
    step("ends.whites", ends.whites, 0.0f);
    // What measurePhoto stored, next to the replay above, so that a difference between the two
    // shows.
    std::printf(" profile=%.2f,%.2f/%.2f/%.2f", s.castA, s.castB, s.castSupport, s.castGainShare);
    // The default settings with tint removal switched on, so the plan shows what a user would get
    // with that option.
    VEKApplyBlock block = lumetta::test::defaultApplyBlock();
    block.tintRemoval = 1;
    block.tintScale = 1.0f;
    const ApplyPlan plan = planApply(block, s, 1.0f);
    // The gains as a cast on a mid grey: the one they undo.
    const double y = luminance(1.0f / plan.wb[0], 1.0f / plan.wb[1], 1.0f / plan.wb[2]);
    const Lab gained =
        linearRgbToLab(static_cast<float>(0.18 / plan.wb[0] / y), static_cast<float>(0.18 / plan.wb[1] / y),
                       static_cast<float>(0.18 / plan.wb[2] / y));
    // The plan removes a cast in two parts, by gains and by a shift in a*b*; both are on the mid
    // grey scale here and can be added.
    const double ra = gained.a + plan.castShift[0], rb = gained.b + plan.castShift[1];
    const double mt = std::hypot(trueA, trueB);
    // Splits the removal into the part along the true cast and the part at right angles to it. For
    // a true cast of 3,4 and a removal of 4,3, along is 4.8, across is -1.4 and left is 1.41.
    // Without a true cast the whole removal counts as across.
    const double along = mt > 0 ? (ra * trueA + rb * trueB) / mt : 0.0;
    const double across = mt > 0 ? (rb * trueA - ra * trueB) / mt : std::hypot(ra, rb);
    std::printf(
        " plangain=%.2f,%.2f planshift=%.2f,%.2f removed=%.2f,%.2f along=%.2f across=%.2f left=%.2f\n",
        gained.a, gained.b, plan.castShift[0], plan.castShift[1], ra, rb, along, across,
        std::hypot(trueA - ra, trueB - rb));
}

} // namespace

void printReadings(const std::string &photo, const std::string &kind, const unsigned char *rgb, int width,
                   int height, double trueA, double trueB)
{
    // Describes the caller's buffer without copying it: rows of three bytes per pixel in the order
    // R, G, B with no padding, so rgb must hold width * 3 * height bytes.
    px::PixelView view;
    view.data = const_cast<unsigned char *>(rgb);
    view.width = width;
    view.height = height;
    view.stride = width * 3;
    view.channels = 3;
    view.rgbOrder = true;
    // The readings below all use this one reduced image, so they differ by method and not by
    // input.
    const int factor = reductionFactor(width, height, kAnalysisPixels, 0);
    const LinearImage im = downsampleLinear(view, factor, 1, factor >= 4 ? 2 : 1);
    ProfileStats s;
    // Has to run before s is used: the white patch, the final cast and the plan in printChain are
    // taken from it.
    measurePhoto(im, s);

    std::printf("READ %s %s true=%.2f,%.2f", photo.c_str(), kind.c_str(), trueA, trueB);
    auto put = [](const char *name, const Reading &r) { std::printf(" %s=%.2f,%.2f", name, r.a, r.b); };
    // The same first steps as in printChain, up to the vote with the shadows. The later ones
    // appear only in the CHAIN line.
    const CastEstimate cluster = estimateCast(im);
    const CastEstimate edge = estimateEdgeCast(im);
    const ShadowShift shadows = estimateShadowShift(im);
    const CastEstimate agreed = judgeCast(cluster, edge, shadows);
    float gainShare = castGainShare(im, cluster, agreed);
    // Kept before gainShare is handed to the next two steps, so rawshare shows the value
    // castGainShare gave.
    const float rawShare = gainShare;
    const CastEstimate bright = estimateBrightCast(im, cluster);
    const CastEstimate limited = limitByBrightCast(agreed, bright, gainShare);
    const CastEstimate voted = voteWithShadows(limited, shadows, gainShare);
    const CastEstimate greyEdge = estimateGreyEdge(im);
    const CastEstimate patch = estimateWhitePatch(s.whitePatch);
    put("final", {s.castA, s.castB});
    std::printf(" support=%.3f gainshare=%.3f clustersupport=%.3f rawshare=%.3f shtrust=%.3f", s.castSupport,
                s.castGainShare, cluster.support, rawShare, shadows.trust);
    put("cluster", of(cluster));
    put("edge", of(edge));
    put("greyedge6", of(greyEdge));
    put("patch", of(patch));
    put("bright", of(bright));
    put("shadows", {shadows.a, shadows.b});
    put("agreed", of(agreed));
    put("limited", of(limited));
    put("voted", of(voted));
    put("greypix", of(estimateGreyPixels(im)));
    put("grey1", shadesOfGrey(im, 1));
    put("grey4", shadesOfGrey(im, 4));
    put("grey6", shadesOfGrey(im, 6));
    put("grey8", shadesOfGrey(im, 8));
    // The names give the order, then the norm: edge2_6 is order 2 with p = 6. The two edgefar
    // readings take first differences over 4 pixels instead of 1.
    put("edge2_1", edges(im, 1, 2, 1));
    put("edge2_6", edges(im, 6, 2, 1));
    put("edge1_2", edges(im, 2, 1, 1));
    put("edgefar1", edges(im, 1, 1, 4));
    put("edgefar6", edges(im, 6, 1, 4));
    // Sorted once here and shared by the ranges below, as sorting is the costly part.
    const std::vector<size_t> idx = byLuminance(im);
    for (double share : {0.01, 0.02, 0.05}) {
        Reading sc, un;
        double l = 0;
        char name[32];
        // Clipped pixels stay in at the dark end and are left out at the bright end. The names
        // without r hold the mean a*b* as it stands, those with r the one scaled to a mid grey.
        extreme(im, idx, 0.0, share, false, sc, un, l);
        std::snprintf(name, sizeof name, "black%g", share * 100);
        put(name, un);
        std::printf(" %sL=%.2f", name, l);
        std::snprintf(name, sizeof name, "blackr%g", share * 100);
        put(name, sc);
        extreme(im, idx, 1.0 - share, 1.0, true, sc, un, l);
        std::snprintf(name, sizeof name, "white%g", share * 100);
        put(name, un);
        std::printf(" %sL=%.2f", name, l);
        std::snprintf(name, sizeof name, "whiter%g", share * 100);
        put(name, sc);
    }
    // Median a*b* (on a mid grey) of the near-neutral pixels, and of all.
    std::vector<double> na, nb, aa, ab;
    // The same sampling, limits and scaling as in meanShift, so the medians and the cluster
    // describe the same pixels.
    for (size_t i = 0; i < im.r.size(); i += 3) {
        const float y = luminance(im.r[i], im.g[i], im.b[i]);
        if (y < 0.01f || clipped(im, i))
            continue;
        Lab lab = linearRgbToLab(im.r[i], im.g[i], im.b[i]);
        const double k = 50.0 / std::max(10.0f, lab.L);
        aa.push_back(lab.a * k);
        ab.push_back(lab.b * k);
        if (std::hypot(lab.a * k, lab.b * k) <= 20.0) {
            na.push_back(lab.a * k);
            nb.push_back(lab.b * k);
        }
    }
    put("mediannear", {median(na), median(nb)});
    // Each meanShift call overwrites sup, so it has to be printed before the next call.
    double sup = 0;
    put("msscaled", meanShift(im, true, sup));
    std::printf(" msscaledsup=%.3f", sup);
    put("msflat", meanShift(im, false, sup));
    std::printf(" msflatsup=%.3f", sup);
    // Leaves out tones below L* 30, to show how far the shadows sway the unscaled cluster.
    put("msflat30", meanShift(im, false, sup, 30));
    std::printf(" msflat30sup=%.3f", sup);
    put("medianall", {median(aa), median(ab)});
    {
        // The cluster in the darker and the lighter half of the photo's
        // tones, split at the median L* of its measurable pixels.
        std::vector<double> ls;
        for (size_t i = 0; i < im.r.size(); i += 3)
            if (luminance(im.r[i], im.g[i], im.b[i]) >= 0.01f && !clipped(im, i))
                ls.push_back(linearRgbToLab(im.r[i], im.g[i], im.b[i]).L);
        // Taken from the same one in three pixels that meanShift looks at, so the two halves hold
        // about the same number. A pixel right at mid goes to the lighter half.
        const double mid = median(ls);
        put("cldark", meanShift(im, true, sup, 0, mid));
        std::printf(" cldarksup=%.3f", sup);
        put("clbright", meanShift(im, true, sup, mid));
        std::printf(" clbrightsup=%.3f", sup);
        put("cldarkflat", meanShift(im, false, sup, 0, mid));
        put("clbrightflat", meanShift(im, false, sup, mid));
    }
    // The glossy surfaces' reading, its votes' count, mean and median.
    const std::vector<SpecularVote> votes = specularVotes(im);
    const CastEstimate highlights = estimateSpecularLight(im);
    put("highlights", of(highlights));
    std::printf(" highlightssup=%.4f highlightvotes=%zu", highlights.support, votes.size());
    std::vector<double> va, vb;
    double ma = 0, mb = 0;
    for (const SpecularVote &v : votes) {
        va.push_back(v.a);
        vb.push_back(v.b);
        ma += v.a;
        mb += v.b;
    }
    // Avoids dividing by zero. The field is printed as 0,0 even without votes, so READ lines keep
    // the same fields for each photo.
    if (!votes.empty())
        put("highlightsmean", {ma / votes.size(), mb / votes.size()});
    else
        put("highlightsmean", {});
    put("highlightsmedian", {median(va), median(vb)});
    // The share becomes a percentage in the name, so 0.035 gives pca3.5. The u readings weigh the
    // pixels alike, the b readings rank them by brightness.
    for (double sh : {0.02, 0.035, 0.05, 0.1}) {
        char name[32];
        std::snprintf(name, sizeof name, "pca%g", sh * 100);
        put(name, principalExtremes(im, sh, false));
        std::snprintf(name, sizeof name, "pcau%g", sh * 100);
        put(name, principalExtremes(im, sh, true));
        std::snprintf(name, sizeof name, "pcab%g", sh * 100);
        put(name, principalExtremes(im, sh, false, true));
    }
    for (double sh : {0.01, 0.02, 0.05}) {
        char name[32];
        std::snprintf(name, sizeof name, "bright%g", sh * 100);
        put(name, brightPixels(im, sh));
    }
    // Twelve readings in all. The last part of the name is the approximate sigma, not the number
    // of passes: 4 passes print as s2, as in ge2_p6_s2.
    for (int passes : {1, 4})
        for (int order : {1, 2})
            for (double p : {1.0, 2.0, 6.0}) {
                char name[32];
                std::snprintf(name, sizeof name, "ge%d_p%g_s%d", order, p, passes == 1 ? 1 : 2);
                put(name, smoothEdges(im, p, order, passes));
            }
    // Ends the READ line before printChain starts its own on the same stream.
    std::printf("\n");
    printChain(photo, kind, im, s, trueA, trueB);
    // Writes out both lines now, so they are not lost if the run stops at a later photo.
    std::fflush(stdout);
}

} // namespace lumetta::bench
