#ifndef LUMETTA_PLUGINS_REDEYE_REDREACH_H
#define LUMETTA_PLUGINS_REDEYE_REDREACH_H

// How far a pupil's red runs past the disc the search found it with.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/pixelview.h"

namespace lumetta::redeye
{

// How far a pupil's red reaches past the disc it was found with, whose
// radius is where the search judged it red: the flash leaves a dimmer red
// just inside its edge and the soft rim blends it on into the iris. Along
// rays from (cx, cy), out to the soft edge's end, the plain red lead over
// green and blue stays halfway or more from the found rim's (the median
// within a pixel and a half inside `radius`) to that of the ring round it
// out to twice the radius (mostly iris), and falls on at every pixel's step
// as a blend does (a lid as red as that half goes on as red); a ray stops
// at the first point where either fails, never reaching a lid beyond the
// iris, and the middle of the rays' is taken, so a lid on a few of them
// grows nothing.
// `radius` when the red ends within it.
template <typename Sample> float redReach(const px::PixelView &v, float cx, float cy, float radius)
{
    const float scale = sizeof(Sample) == 1 ? 1.0f : 257.0f;
    const int ri = v.redIndex(), bi = v.blueIndex();
    auto leadAt = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= v.width || y >= v.height)
            return 0.0f;
        const Sample *p = reinterpret_cast<const Sample *>(v.row(y)) +
                          static_cast<size_t>(x) * static_cast<size_t>(v.channels);
        return (static_cast<float>(p[ri]) - static_cast<float>(std::max(p[1], p[bi]))) / scale;
    };
    std::vector<float> rim, ring;
    const float outer = 2.0f * radius + 2.0f;
    for (int y = static_cast<int>(std::floor(cy - outer)); y <= static_cast<int>(std::ceil(cy + outer)); ++y)
        for (int x = static_cast<int>(std::floor(cx - outer)); x <= static_cast<int>(std::ceil(cx + outer));
             ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            if (d <= radius && d >= radius - 1.5f)
                rim.push_back(leadAt(x, y));
            else if (d >= radius + 1.0f && d <= outer)
                ring.push_back(leadAt(x, y));
        }
    if (rim.size() < 4 || ring.size() < 4)
        return radius;
    auto median = [](std::vector<float> &values) {
        const auto m = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), m, values.end());
        return *m;
    };
    const float half = 0.5f * (median(rim) + median(ring));
    // The lead between pixels.
    auto between = [&](float x, float y) {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
        return (1.0f - fy) * ((1.0f - fx) * leadAt(ix, iy) + fx * leadAt(ix + 1, iy)) +
               fy * ((1.0f - fx) * leadAt(ix, iy + 1) + fx * leadAt(ix + 1, iy + 1));
    };
    const float most = radius + std::max(2.0f, 0.4f * radius);
    constexpr int kRays = 16;
    std::array<float, kRays> edges;
    for (int k = 0; k < kRays; ++k) {
        const float angle = 6.2831853f * static_cast<float>(k) / kRays;
        const float ux = std::cos(angle), uy = std::sin(angle);
        float edge = radius;
        auto along = [&](float t) { return between(cx + t * ux, cy + t * uy); };
        while (edge < most && along(edge + 0.25f) >= half && along(edge + 0.25f) < along(edge - 0.75f))
            edge += 0.25f;
        edges[static_cast<size_t>(k)] = edge;
    }
    std::nth_element(edges.begin(), edges.begin() + kRays / 2, edges.end());
    // A region's radius is a whole number of pixels: red reaching less than
    // one past it lies within that rounding, and the disc stands.
    return edges[kRays / 2] >= radius + 1.0f ? edges[kRays / 2] : radius;
}

} // namespace lumetta::redeye

#endif
