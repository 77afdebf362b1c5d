#pragma once
// A rectangle of an image copied into a destination of the same format,
// nearest-neighbour scaled to the destination's size.

#include <cstdint>

#include "faceengine/image/bfbimage.h"

// 0; -6 for a format it does not serve (nothing written). The rectangle is in
// frame coordinates and must lie inside the image.
SFBResult BFB_ResampleRegion(const BFBPlacedImage *source, const BFBRect *rect, SFBImage *destination);
// Allocates a destination reduced by factor (subsampled sides even) and fills
// it. 0; -4; the allocation's code; -6.
SFBResult BFB_ResampleRegionAlloc(SFBAllocator *allocator, const SFBImage *source, const BFBRect *rect,
                                  int32_t factor, SFBImage *destination);
