#pragma once

#include "base/pixelview.h"

#include <functional>
#include <vector>

// The noise filter runs on row bands split by the shared splitter (base/rowbands.h):
// bands overlap by 16 rows below, and the overlaps are cross-faded so no seam shows.
namespace NoiseBands
{

constexpr int kOverlap = 16;

struct Band {
    int first = 0;   // first image row
    int rows = 0;    // rows the band owns
    int overlap = 0; // rows below it that it also filters (0 for the last band)
};

// No bands (one call on the whole image) below 256 rows; else up to 8.
std::vector<Band> layout(int height);

// Filters the image: `filter` (pixels of the first row, rows, stride) returns 0 on
// success and must be re-entrant. One call on the whole image when the layout
// has fewer than two bands (its result is returned); otherwise each band on a
// copy of its own, on a thread of its own (the caller's when none can be had), then the bands are copied back
// with their overlaps cross-faded, and the result is 0, or the first failing band's result (the image is then
// partly filtered and must not be used); -1, with the image untouched, when the copies cannot be had.
int run(const lumetta::px::PixelView &image, const std::function<int(uint8_t *, int, size_t)> &filter);

} // namespace NoiseBands
