#pragma once
// Small image operations of the blemish and deflash steps: chroma byte phases
// of the packed layouts, bilinear rescaling, single blurs, clones, contrast
// stretches, blurred plane extraction, and the reduced copy of a rectangle in
// the image's own format. Grey images are format 0x40000001 with rows packed.

#include <cstdint>

#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbimage.h"

// Byte offset of component k (0 first luma, 1 the chroma of the column's own
// parity, 2 the other chroma, 3 second luma) in the group holding a pixel pair
// of YUYV, UYVY or NV12's chroma plane; 0 for any other format or k > 3.
uint8_t BFB_ChromaPhase(uint8_t k, int32_t x, SFBPixelFormat format);
// Fills the whole destination from the source (both grey), corners aligned at
// the top left. 0; -6 when either is not grey.
SFBResult BFB_ScaleGrayBilinear(const SFBImage *source, SFBImage *destination);
// One box blur over the rectangle (null: the whole image); 0 at once for t <= 1.
SFBResult BFB_BoxBlurOnce(BFBCore *core, SFBImage *image, const BFBRect *rect, uint32_t t);
// A copy of the source in its format and size. 0; -3; -4.
SFBResult BFB_CloneImage(SFBAllocator *allocator, const SFBImage *source, SFBImage *destination);
// Maps the bytes of a valid grey image linearly onto 0..n (all 0 when flat).
void BFB_StretchGray(SFBImage *image, int32_t n);
// A grey width x height image point-sampled from a plane of the image's
// rectangle, blurred once at the window. 0 or the first failure.
SFBResult BFB_ExtractBlurred(BFBCore *core, const SFBImage *image, uint8_t plane, int32_t width,
                             int32_t height, const BFBRect *rect, uint32_t window, SFBImage *destination);
// The descriptor of the image, aliasing its planes (owning nothing).
void BFB_SetScratchView(const SFBImage *image, SFBImage *view);

// The rectangle of the image resampled into the destination's size (every
// destination sample the mean of the 2 x 2 source samples at its block's
// centre). 0; -4 for a rectangle outside the image or mismatched formats.
SFBResult BFB_RegionStats(const SFBImage *image, const BFBRect *rect, SFBImage *destination);
// Allocates the destination in the image's format at the rectangle's size / k
// (width even in the 4:2:2 and 4:2:0 families, height even in 4:2:0) and fills
// it. 0; -4 invalid image or empty result; -3.
SFBResult BFB_RegionStatsAlloc(SFBAllocator *allocator, const SFBImage *image, const BFBRect *rect, int32_t k,
                               SFBImage *destination);

// One plane's samples as the blend sees them: bytes `step` apart from
// `offset`, rows `stride` apart, subsampled by hs, vs against luma.
struct BFBPlaneView {
    uint8_t *base;
    int64_t stride;
    int step, offset, hs, vs;
    int32_t width, height; // samples
};

// The view of plane 0, 1 or 2 of a core format (component 1 Cb, 2 Cr for the
// interleaved and packed chroma); false for another format or a missing plane.
bool BFB_PlaneViewOf(SFBImage *img, int plane, int component, BFBPlaneView *v);
