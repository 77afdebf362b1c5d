#pragma once
// The variance-adaptive, edge-preserving local mean of skin smoothing, and the
// strength with which each pixel of a region is moved toward it.

#include "faceengine/core/bfbcore.h"

// For the region (processing units) writes the strength map (0..128) and the
// core's second scratch image (the local mean), both region-sized with a pitch of
// the region width. `face` (boxes in processing units) trims strength near eyes
// and mouth; variant 1 uses 16 x 16 windows instead of 8 x 8. 0; -4 for a
// working format without a luma step; -3; 98 when the progress callback stops it.
SFBResult BFB_SmoothRegion(BFBCore *core, SFBImage *strengthMap, const BFBRect *region,
                           const BFBFaceEntry *face, int32_t variant);
