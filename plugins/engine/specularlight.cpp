#include "plugins/engine/specularlight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "plugins/engine/colourmath.h"

namespace lumetta::engine
{

namespace
{
// Sums over a square of pixels of their inverse brightness x = 1/(R+G+B)
// and their chromaticities r = R/(R+G+B), b = B/(R+G+B): enough to fit r
// and b as lines in x.
struct Sums {
    double n = 0, x = 0, xx = 0, r = 0, b = 0, xr = 0, xb = 0, rr = 0, bb = 0;
    float xMin = 1e30f, xMax = 0.0f;

    void add(const Sums &o)
    {
        n += o.n;
        x += o.x;
        xx += o.xx;
        r += o.r;
        b += o.b;
        xr += o.xr;
        xb += o.xb;
        rr += o.rr;
        bb += o.bb;
        xMin = std::min(xMin, o.xMin);
        xMax = std::max(xMax, o.xMax);
    }
};

// Side of the squares the sums are kept for; a patch is two by two of them,
// and patches overlap by half, so a highlight on a square's edge still falls
// within one patch.
constexpr int kCell = 4;
// Linear level below which a channel is mostly noise, and above which it may
// be clipped: a clipped highlight has lost the light's colour.
constexpr float kDark = 0.02f;
constexpr float kClipped = 0.97f;
// Fewest usable pixels of a patch's 64.
constexpr double kMinPixels = 24.0;
// The brightest pixel of a patch at least this much brighter than its
// darkest: less, and the line is too short to lead anywhere.
constexpr float kMinSpread = 1.3f;
// Share of the chromaticity's variance the line must explain: a highlight
// moves it along one line, noise and texture scatter it.
constexpr double kMinFit = 0.8;
// Least change of chromaticity along the patch's line (about 2 a*b* on a
// mid grey): plain shading of one colour keeps it flat, and a line through
// 8-bit steps and noise alone points anywhere.
constexpr double kMinChange = 0.006;
// Reach (a*b* on a mid grey) of a light's plausible cast, with a margin: a
// line meeting neutral farther out is an edge between two coloured
// surfaces, not a highlight.
constexpr float kReach = 20.0f;
// Radius (a*b*) around which the votes' centre is sought, and the fewest
// votes that make a reading.
constexpr float kAgreeRadius = 6.0f;
constexpr size_t kMinVotes = 8;
// Smallest light the glossy surfaces alone may give a photo with no judged
// cast: on well-balanced photos their reading scatters up to about 6 a*b*
// (pale surfaces beside coloured ones pass for highlights), so only a light
// plainly beyond that is taken as the photo's.
constexpr float kFillMin = 7.0f;
// A reading beyond this is of coloured surfaces, not of a light.
constexpr float kPlausibleReading = 14.0f;

bool interceptToLab(double r, double b, float &la, float &lb)
{
    const double g = 1.0 - r - b;
    if (!(r > 0.0) || !(b > 0.0) || !(g > 0.0))
        return false;
    const float rr = static_cast<float>(r / g), bb = static_cast<float>(b / g);
    const float y = luminance(rr, 1.0f, bb);
    const Lab lab = linearRgbToLab(0.18f * rr / y, 0.18f / y, 0.18f * bb / y);
    la = lab.a;
    lb = lab.b;
    return std::hypot(la, lb) <= kReach;
}

// The line of one patch, if its pixels follow one.
bool vote(const Sums &s, SpecularVote &out)
{
    if (s.n < kMinPixels || s.xMax < kMinSpread * s.xMin)
        return false;
    const double mx = s.x / s.n, mr = s.r / s.n, mb = s.b / s.n;
    const double vx = s.xx / s.n - mx * mx;
    if (!(vx > 0.0))
        return false;
    const double cr = s.xr / s.n - mx * mr, cb = s.xb / s.n - mx * mb;
    const double pr = cr / vx, pb = cb / vx;
    const double explained = (pr * pr + pb * pb) * vx;
    const double total = (s.rr / s.n - mr * mr) + (s.bb / s.n - mb * mb);
    if (!(total > 0.0) || explained < kMinFit * total)
        return false;
    const double change = std::sqrt(pr * pr + pb * pb) * (s.xMax - s.xMin);
    if (change < kMinChange)
        return false;
    if (!interceptToLab(mr - pr * mx, mb - pb * mx, out.a, out.b))
        return false;
    out.weight = static_cast<float>(s.n);
    return true;
}
} // namespace

std::vector<SpecularVote> specularVotes(const LinearImage &image)
{
    std::vector<SpecularVote> votes;
    const int cw = image.width / kCell, ch = image.height / kCell;
    if (cw < 2 || ch < 2)
        return votes;
    const size_t ucw = static_cast<size_t>(cw);
    // Two rows of squares at a time: the one above and the one being summed.
    std::vector<Sums> above(ucw), at(ucw);
    for (int cy = 0; cy < ch; ++cy) {
        std::fill(at.begin(), at.end(), Sums{});
        for (int y = cy * kCell; y < (cy + 1) * kCell; ++y) {
            const size_t row = image.index(0, y);
            const float *pr = image.r.data() + row, *pg = image.g.data() + row, *pb = image.b.data() + row;
            for (int x = 0; x < cw * kCell; ++x) {
                const float r = pr[x], g = pg[x], b = pb[x];
                if (std::min({r, g, b}) < kDark || std::max({r, g, b}) > kClipped)
                    continue;
                const float inv = 1.0f / (r + g + b);
                const double cr = r * inv, cb = b * inv;
                Sums &s = at[static_cast<size_t>(x / kCell)];
                s.n += 1.0;
                s.x += inv;
                s.xx += static_cast<double>(inv) * inv;
                s.r += cr;
                s.b += cb;
                s.xr += inv * cr;
                s.xb += inv * cb;
                s.rr += cr * cr;
                s.bb += cb * cb;
                s.xMin = std::min(s.xMin, inv);
                s.xMax = std::max(s.xMax, inv);
            }
        }
        if (cy > 0)
            for (size_t cx = 1; cx < ucw; ++cx) {
                Sums patch = above[cx - 1];
                patch.add(above[cx]);
                patch.add(at[cx - 1]);
                patch.add(at[cx]);
                SpecularVote v;
                if (vote(patch, v))
                    votes.push_back(v);
            }
        std::swap(above, at);
    }
    return votes;
}

CastEstimate estimateSpecularLight(const LinearImage &image)
{
    CastEstimate est;
    const std::vector<SpecularVote> votes = specularVotes(image);
    if (votes.size() < kMinVotes)
        return est;
    // From the votes' mean, toward where most of them agree: votes of
    // coloured edges scatter, those of highlights gather at the light.
    double ca = 0, cb = 0, cw = 0;
    for (const SpecularVote &v : votes) {
        ca += v.a * v.weight;
        cb += v.b * v.weight;
        cw += v.weight;
    }
    ca /= cw;
    cb /= cw;
    double within = 0;
    for (int pass = 0; pass < 4; ++pass) {
        double sa = 0, sb = 0, sw = 0;
        for (const SpecularVote &v : votes)
            if (std::hypot(v.a - ca, v.b - cb) <= kAgreeRadius) {
                sa += v.a * v.weight;
                sb += v.b * v.weight;
                sw += v.weight;
            }
        if (sw <= 0.0)
            break;
        ca = sa / sw;
        cb = sb / sw;
        within = sw;
    }
    if (within <= 0.0)
        return est;
    est.a = static_cast<float>(ca);
    est.b = static_cast<float>(cb);
    est.support = static_cast<float>(within / (static_cast<double>(image.width) * image.height));
    castToLogChroma(est.a, est.b, est.u, est.v);
    return est;
}

CastEstimate fillBySpecularLight(const CastEstimate &cast, const CastEstimate &specular,
                                 const CastEstimate &greyEdge, const CastEstimate &whitePatch,
                                 const CastEstimate &greyPixels, bool &filled)
{
    filled = false;
    const float ms = std::hypot(specular.a, specular.b);
    if (std::hypot(cast.a, cast.b) >= kNoCast || ms < kFillMin || ms > kPlausibleReading)
        return cast;
    return fillByWitnesses(cast, specular, {greyEdge, whitePatch, greyPixels}, filled);
}

} // namespace lumetta::engine
