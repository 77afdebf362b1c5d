#pragma once
// The pixel work of a warp: for every output pixel of a block of rows, the
// source position through the node grid, resampled from the warp's band image
// (an untouched copy of the rows the block reads) and written into the image.
// One job per pixel format the warp serves; jobs of one band write disjoint
// rows and only read the warp, so several run at once on the engine's workers.

#include <cstdint>

#include "faceengine/analysis/bfbwarp.h"

// One job: output rows [firstRow, endRow) and columns [firstColumn, endColumn)
// of `target` (image pixels), sampled from `band`, whose first pixel lies at
// the warp's band origin. For the 4:2:0 formats the first row is even; the
// first column is always even.
struct BFBWarpJob {
    int32_t leading; // not read
    int32_t jobNumber;
    int32_t firstRow;
    int32_t endRow;
    const BFBWarp *warp;
    const SFBImage *band;
    SFBImage *target;
    int32_t firstColumn;
    int32_t endColumn;
    int32_t bandNumber;
};

using BFBWarpJobRoutine = void (*)(BFBWarpJob *job);

// Luma is bilinear; chroma is copied from the source sample under the position.
// Columns beyond the band are clamped by one of two rules: the pair rule reads
// columns min(max(c, 0), W - 2) and the next with the position's fraction, the
// edge rule reads min(max(c, 0), W - 1) and the next, the last column repeated.
void BFB_WarpJob_YUYV(BFBWarpJob *job); // pair rule; an output pair's chroma from its odd pixel's source
void BFB_WarpJob_UYVY(BFBWarpJob *job);
void BFB_WarpJob_I422(BFBWarpJob *job); // edge rule; chroma at even pixels
void BFB_WarpJob_I420(BFBWarpJob *job); // edge rule on chroma rows, pair rule on the others
void BFB_WarpJob_NV12(BFBWarpJob *job); // pair rule
// The luma of one output row (pair rule) into destinationRow[firstColumn .. endColumn).
void BFB_WarpLumaRow(const BFBWarp *warp, const SFBImage *band, int32_t row, int32_t firstColumn,
                     int32_t endColumn, uint8_t *destinationRow);
// The job of a format; null for a format the warp cannot resample.
BFBWarpJobRoutine BFB_WarpJobFor(SFBPixelFormat format);
