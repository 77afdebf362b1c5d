#pragma once
// The whole-image colour filters of the image set-up: per-channel curves
// before (Cb, Cr) and after (R, G, B) a round trip through RGB, or a direct
// chroma remapping (mode 11), run in bands of 100 rows on a pool of four
// worker threads.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

constexpr int32_t BFB_FILTER_BAND_ROWS = 100;

// The curves of one mode: Y, Cb, Cr before the conversion, R, G, B after it;
// remapCb / remapCr (65536 entries, index Cb x 256 + Cr) for mode 11 only.
struct BFBFilterCurves {
    const uint8_t *y, *cb, *cr, *r, *g, *b;
    const uint8_t *remapCb, *remapCr;
};
BFBFilterCurves BFB_FilterCurves(uint32_t mode);

// Filters the image in place. 0; -7 for a format without a job; the pool's failure.
SFBResult BFB_ColourFilter(BFBCore *core, SFBImage *image, uint32_t mode);
// One band's work (rows first..end-1), as a pool job runs it.
void BFB_FilterRows(const SFBImage *image, uint32_t mode, int32_t first, int32_t end);
