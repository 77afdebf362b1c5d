#pragma once

#include "base/pixelview.h"

#include <vector>

struct RowBand {
    int first = 0;
    int rows = 0;
};

namespace StrengthBlend
{

// Bands of the blend: an eighth of the height from 2048 rows on, else bands of
// about 256 rows; the last band is what is left.
std::vector<RowBand> bands(int height);

// Blends `source` into `destination`: without a mask, opacity 0 gives the source
// and 100 leaves the destination; with a mask (one byte per pixel, the
// destination's size) each pixel takes its weight from the mask, reversed when
// `invert` is set. Both views have the same size and format.
void blend(const lumetta::px::PixelView &source, const lumetta::px::PixelView &destination, int opacity,
           const uint8_t *mask, bool invert);

// Adds the red, green and blue deltas (8-bit levels; times 256 for 16 bits) to every pixel, clamped.
void addChannelDeltas(const lumetta::px::PixelView &image, int red, int green, int blue);

} // namespace StrengthBlend
