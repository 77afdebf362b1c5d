#ifndef LUMETTA_PLUGINS_REDEYE_ARCDISC_H
#define LUMETTA_PLUGINS_REDEYE_ARCDISC_H

// The disc a pupil's visible rim implies. A pupil raised under the upper lid
// with a wide catchlight shows its red only as a crescent along its lower
// rim: the lid hides its top, and the glow round the catchlight, too pale to
// count as red, fills much of the rest. Such a blob fills well under half
// its bounds, and its middle and size say little of the pupil's. Its rim
// against the darker iris is still an arc of the pupil's own round edge:
// the circle through that arc is the pupil, and the part of it the lid
// leaves is red or lighter than that red (the glow), never as dark as the
// iris.

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetta::redeye
{

struct ArcDisc {
    float centreX = 0, centreY = 0, radius = 0;
};

namespace arcdetail
{

// The least-squares circle through `xs`, `ys` (x^2 + y^2 + Dx + Ey + F = 0).
inline bool fitCircle(const std::vector<float> &xs, const std::vector<float> &ys, ArcDisc &disc)
{
    const size_t n = xs.size();
    if (n < 3)
        return false;
    // Relative to the points' mean, for a well-conditioned system.
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
    for (size_t i = 0; i < n; ++i) {
        const double u = xs[i] - mx, v = ys[i] - my;
        suu += u * u;
        svv += v * v;
        suv += u * v;
        suuu += u * u * u;
        svvv += v * v * v;
        suvv += u * v * v;
        svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    if (!(std::fabs(det) > 1e-9))
        return false;
    const double bu = 0.5 * (suuu + suvv), bv = 0.5 * (svvv + svuu);
    const double uc = (bu * svv - bv * suv) / det, vc = (bv * suu - bu * suv) / det;
    disc.centreX = static_cast<float>(uc + mx);
    disc.centreY = static_cast<float>(vc + my);
    disc.radius = static_cast<float>(std::sqrt(uc * uc + vc * vc + (suu + svv) / static_cast<double>(n)));
    return std::isfinite(disc.radius);
}

} // namespace arcdetail

// The disc implied by the rim of the blob within x0..x1, y0..y1 (inclusive)
// where inBlob(x, y) holds, luma(x, y) giving any pixel's lightness (also
// just outside those bounds): its rim is taken where the blob meets a
// darker pixel (the iris) at each row's ends and each column's foot,
// not where it meets the glow or, at its top, the lid. True when that rim
// is a round arc around at least half the circle, the blob lies within
// the circle, and the circle's part from the blob's top row down is, but
// for its soft edge, the blob's red or lighter than it.
template <typename InBlob, typename Luma>
bool discOfArc(int x0, int y0, int x1, int y1, const InBlob &inBlob, const Luma &luma, ArcDisc &disc)
{
    std::vector<float> xs, ys;
    double blobLuma = 0;
    int area = 0;
    for (int y = y0; y <= y1; ++y) {
        int first = -1, last = -1;
        for (int x = x0; x <= x1; ++x)
            if (inBlob(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                blobLuma += luma(x, y);
                ++area;
            }
        if (first < 0)
            continue;
        if (luma(first - 1, y) < luma(first, y)) {
            xs.push_back(static_cast<float>(first));
            ys.push_back(static_cast<float>(y));
        }
        if (last != first && luma(last + 1, y) < luma(last, y)) {
            xs.push_back(static_cast<float>(last));
            ys.push_back(static_cast<float>(y));
        }
    }
    for (int x = x0; x <= x1; ++x) {
        int foot = -1;
        for (int y = y1; y >= y0 && foot < 0; --y)
            if (inBlob(x, y))
                foot = y;
        if (foot >= 0 && luma(x, foot + 1) < luma(x, foot)) {
            xs.push_back(static_cast<float>(x));
            ys.push_back(static_cast<float>(foot));
        }
    }
    if (xs.size() < 8 || area == 0 || !arcdetail::fitCircle(xs, ys, disc))
        return false;
    // Once more without the points well off that circle (a lash's edge, a
    // notch of the glow).
    const float loose = std::max(1.5f, 0.2f * disc.radius);
    std::vector<float> keptX, keptY;
    for (size_t i = 0; i < xs.size(); ++i)
        if (std::fabs(std::hypot(xs[i] - disc.centreX, ys[i] - disc.centreY) - disc.radius) <= loose) {
            keptX.push_back(xs[i]);
            keptY.push_back(ys[i]);
        }
    if (keptX.size() < 8 || !arcdetail::fitCircle(keptX, keptY, disc) || !(disc.radius >= 2.0f))
        return false;
    // Round: the rim lies on the circle within a pixel or a tenth of its
    // radius, and around at least half of it (five of its eight eighths).
    double square = 0;
    int eighths = 0;
    for (size_t i = 0; i < keptX.size(); ++i) {
        const float dx = keptX[i] - disc.centreX, dy = keptY[i] - disc.centreY;
        const float off = std::hypot(dx, dy) - disc.radius;
        square += off * off;
        const int eighth =
            static_cast<int>(std::floor((std::atan2(dy, dx) + 3.14159265f) / 0.785398163f)) & 7;
        eighths |= 1 << eighth;
    }
    int covered = 0;
    for (int k = 0; k < 8; ++k)
        covered += (eighths >> k) & 1;
    if (std::sqrt(square / static_cast<double>(keptX.size())) > std::max(0.75, 0.1 * disc.radius) ||
        covered < 5)
        return false;
    // The blob lies within the circle, and the circle's inside from the
    // blob's top row down (the lid hides what is above) is the blob or
    // lighter than its red; an iris as dark as the pupil's surround inside
    // it means the circle is no pupil's.
    blobLuma /= area;
    const float edge = disc.radius + 1.5f, inner = disc.radius - 1.5f;
    auto distance = [&](int x, int y) {
        return std::hypot(static_cast<float>(x) - disc.centreX, static_cast<float>(y) - disc.centreY);
    };
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (inBlob(x, y) && distance(x, y) > edge)
                return false;
    int inside = 0, dark = 0;
    for (int y = y0; y <= static_cast<int>(std::ceil(disc.centreY + inner)); ++y)
        for (int x = static_cast<int>(std::floor(disc.centreX - inner));
             x <= static_cast<int>(std::ceil(disc.centreX + inner)); ++x) {
            if (distance(x, y) > inner)
                continue;
            ++inside;
            const bool member = x >= x0 && x <= x1 && y <= y1 && inBlob(x, y);
            dark += !member && luma(x, y) < blobLuma;
        }
    return inside > 0 && dark * 10 <= inside;
}

} // namespace lumetta::redeye

#endif
