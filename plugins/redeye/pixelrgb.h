#ifndef LUMETTA_PLUGINS_REDEYE_PIXELRGB_H
#define LUMETTA_PLUGINS_REDEYE_PIXELRGB_H

// One pixel of a view as red, green and blue in 8-bit levels (a 16-bit
// sample divided down), whatever the view's order.

#include <cstddef>
#include <cstdint>

#include "base/pixelview.h"

namespace lumetta::redeye
{

inline void readRgb(const px::PixelView &v, int x, int y, float &r, float &g, float &b)
{
    const std::size_t i = static_cast<std::size_t>(x) * static_cast<std::size_t>(v.channels);
    if (v.sixteenBit) {
        const std::uint16_t *p = reinterpret_cast<const std::uint16_t *>(v.row(y)) + i;
        r = p[v.redIndex()] / 257.0f;
        g = p[1] / 257.0f;
        b = p[v.blueIndex()] / 257.0f;
    } else {
        const std::uint8_t *p = v.row(y) + i;
        r = p[v.redIndex()];
        g = p[1];
        b = p[v.blueIndex()];
    }
}

} // namespace lumetta::redeye

#endif
