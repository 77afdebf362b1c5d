#pragma once
// The two plane kernels of teeth whitening: every value of a rectangle of one
// plane (0 luma, 1 Cb, 2 Cr) pushed toward its curve value by a weight, taken
// from a mask at the rectangle's own resolution (A) or spread bilinearly from a
// coarse grid of cells (B). Planar formats (and the luma of NV12).

#include <cstdint>

#include "faceengine/sfbengine.h"

// 0; -4 invalid image, rectangle outside it or under 2 x 2, no curve or mask;
// -6 plane type or format not handled. Nothing is written unless 0.
SFBResult BFB_TeethRegionA(int32_t planeType, SFBImage *image, const BFBRect *rect, const uint8_t *curve,
                           const uint8_t *mask, int32_t maskWidth, int32_t maskHeight);
// The grid has len x gridRows weights (rows of len), one per cell corner of
// cells of width / len pixels; it covers len x gridRows cells from the
// rectangle's corner. -4 also for a grid under 2 x 2 or cells reaching outside
// the image. The curve is left as it is.
SFBResult BFB_TeethRegionB(int32_t planeType, SFBImage *image, const BFBRect *rect, const uint8_t *curve,
                           const uint8_t *grid, int32_t len, int32_t gridRows);
