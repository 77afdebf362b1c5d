#pragma once
// Transfers between the image and the small 8-bit working planes of the
// retouching steps: a channel of a rectangle decimated into a grey image,
// rotated and scaled patches around a centre, a rotated grey plane, and
// per-channel colour curves put back through a make-up mask.

#include <cstdint>

#include "faceengine/image/bfbimage.h"

// Channel 0 Y, 1 Cb, 2 Cr of rect (null: the whole image), stepped by whole
// source pixels into the destination's width x height bytes, packed.
void BFB_ExtractRegionPlanes(const SFBImage *image, uint8_t channel, const BFBRect *rect,
                             SFBImage *destination);

// A w x h patch of one channel around centre, turned by angle degrees and
// sampled every b-th pixel; outside the image it stays 128 (0 for grey).
// 0; -4 null out; -6 format; -3. The caller frees the buffer.
SFBResult BFB_CropPatch(uint8_t channel, SFBAllocator *allocator, const SFBImage *image,
                        const BFBPoint *centre, const BFBPoint *size, int32_t angle, int32_t b,
                        uint8_t **out);
// The luma and Cr patches of the same region. 0; 97 invalid input; -6; -3.
SFBResult BFB_CropRegionYUV(SFBAllocator **allocatorRef, const SFBImage *image, const BFBPoint *centre,
                            const BFBPoint *size, int32_t angle, int32_t b, uint8_t **outY, uint8_t **outCr);
// A packed plane turned by angle degrees into a buffer of its rotated bounding
// size. 0; -4; -3.
SFBResult BFB_RotateGray(SFBAllocator *allocator, const uint8_t *plane, int32_t width, int32_t height,
                         int32_t angle, uint8_t **out, int32_t *outWidth, int32_t *outHeight);

// Colour curves put into a rectangle through the make-up mask (a bytes a row),
// brighter pixels taking more. 0; -4; -6.
SFBResult BFB_PutPatch(SFBImage *image, const BFBRect *rect, const uint8_t *curveY, const uint8_t *curveCb,
                       const uint8_t *curveCr, const uint8_t *mask, int32_t a);
SFBResult BFB_ApplyCurvesMasked(SFBImage *image, const BFBRect *rect, const uint8_t *curveY,
                                const uint8_t *curveCb, const uint8_t *curveCr, const uint8_t *mask,
                                int32_t a);
SFBResult BFB_ApplyCurvesMasked422(SFBImage *image, BFBRect *rect, const uint8_t *curveY,
                                   const uint8_t *curveCb, const uint8_t *curveCr, const uint8_t *mask,
                                   int32_t a);
