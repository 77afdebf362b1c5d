#ifndef LUMETTA_PLUGINS_NOISE_NOISEPLANES_H
#define LUMETTA_PLUGINS_NOISE_NOISEPLANES_H

// Noise is measured and removed on luma and two chroma differences in 8-bit
// units: Y = (R + 2G + B) / 4, Cb = B - Y, Cr = R - Y, an exactly invertible
// split that keeps luma grain and colour blotches apart.

#include <cstdint>

#include "base/pixelview.h"

namespace lumetta::noise
{

struct Ycc {
    float y, cb, cr;
};

inline Ycc toYcc(float r, float g, float b)
{
    const float y = 0.25f * (r + 2.0f * g + b);
    return {y, b - y, r - y};
}

inline void fromYcc(const Ycc &c, float &r, float &g, float &b)
{
    b = c.y + c.cb;
    r = c.y + c.cr;
    g = c.y - 0.5f * (c.cb + c.cr);
}

// Reads pixel x of row into 8-bit units.
inline Ycc readYcc(const px::PixelView &v, const std::uint8_t *row, int x)
{
    const int ri = v.redIndex(), bi = v.blueIndex();
    if (v.sixteenBit) {
        const std::uint16_t *p = reinterpret_cast<const std::uint16_t *>(row) +
                                 static_cast<size_t>(x) * static_cast<size_t>(v.channels);
        constexpr float k = 1.0f / 257.0f;
        return toYcc(p[ri] * k, p[1] * k, p[bi] * k);
    }
    const std::uint8_t *p = row + static_cast<size_t>(x) * static_cast<size_t>(v.channels);
    return toYcc(p[ri], p[1], p[bi]);
}

} // namespace lumetta::noise

#endif
