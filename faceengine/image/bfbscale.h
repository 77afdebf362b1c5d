#pragma once
// Image copy, nearest-neighbour scaling, cropping and the quarter-turn block
// sampler. Scaling steps are 16.16 fixed point: target position i samples
// source position (i x step) >> 16, so position 0 is the first source pixel.
// Copies and crops come from the caller's allocator and go back with
// BFB_FreeImage.

#include <cstdint>

#include "faceengine/image/bfbimage.h"

// A copy of the source scaled to tw x th; the same size (target height ignored)
// when the source is not wider than tw. 0, or the allocation's -4 / -3.
SFBResult BFB_CopyImage(SFBAllocator *allocator, const SFBImage *source, int32_t targetWidth,
                        int32_t targetHeight, SFBImage *destination);
// A copy whose longer side is at most limit, aspect kept (chroma-subsampled
// sides rounded up to even). -4 for an invalid source or limit 0; -3.
SFBResult BFB_ScaleImageMax(SFBAllocator *allocator, const SFBImage *source, uint32_t limit,
                            SFBImage *destination);
// The copy the face detector searches: longer side at most kFaceSearchSide,
// made as BFB_ScaleImageMax makes it, but the luma of a planar or NV12 image
// the mean of the source pixels under each pixel (a box filter), as the
// platform's own search copy is made (base/facesearchcopy.h): a picked copy
// loses a small face's eyes and mouth to aliasing.
SFBResult BFB_FaceSearchCopy(SFBAllocator *allocator, const SFBImage *source, SFBImage *destination);

// The reduced RGB copy of the whole-image passes, run on a worker thread.
struct BFBRgbCopyJob {
    SFBResult result;
    SFBAllocator *allocator;
    const SFBImage *source;
    void *unused;
    SFBImage *destination;
};
void BFB_RgbCopyJob(BFBRgbCopyJob *job);

// Scale a frame rectangle of a placed planar (4:4:4, 4:2:2, 4:2:0) or NV12
// image into an allocated destination of the same format; other formats:
// luma only.
void BFB_ScaleRegionPlanar(const BFBPlacedImage *source, const BFBRect *rect, SFBImage *destination);
void BFB_ScaleRegionNV12(const BFBPlacedImage *source, const BFBRect *rect, SFBImage *destination);

// A crop (chroma-subsampled sides snapped to even). 0; -4 for a rectangle not
// wholly inside; -6 for a format it cannot cut (destination left allocated); -3.
SFBResult BFB_CropImage(SFBAllocator *allocator, const BFBRect *rect, const SFBImage *source,
                        SFBImage *destination);
