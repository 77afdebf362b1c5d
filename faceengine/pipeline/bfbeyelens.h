#pragma once
// Eye enlargement's lens: every pixel of a disc around the eye takes the content
// of a point nearer the centre on the same ray, so the eye grows while the rim
// stays put. The disc radius and the lens arc come from the level's tables; the
// mapping is computed once per position of one quadrant and mirrored. Kernels
// for the planar formats, NV12 and packed 4:2:2; each reads a private copy of
// the square around the eye and writes the image in place.

#include <cstdint>

#include "faceengine/core/bfbface.h"

// One bilinear sample at a 12-bit fixed-point position of a copy, eighth-pixel weights.
struct BFBEyeSample {
    uint8_t *destination;
    const uint8_t *source;
    int32_t stride;
    int32_t x, y;
};
// One byte from a one-byte-per-sample copy.
void BFB_SampleLuma(const BFBEyeSample *sample);
// A Cb, Cr pair from an interleaved copy at a position of the luma grid.
void BFB_SampleChroma(const BFBEyeSample *sample);

// The disc radius for an eye size at a level (1..256): even, about the size at
// level 1 and three times it at the top.
int32_t BFB_EyeLensRadius(int32_t size, int32_t level);
// The source distance for an output distance d (both in 1/4096 of a pixel) on a
// disc of radius r at a level: at most d.
int64_t BFB_EyeLensSource(int32_t r, int32_t level, int64_t d);

// The luma pass of the planar formats and NV12 (eye: centreX, centreY, radius).
// Hands out the two offset tables ((r + 1) x (r + 1) values, 12 fraction bits)
// that the chroma passes reuse; the caller frees them. -6 other formats; -4 a
// disc not wholly inside the image (nothing written); -3 (nothing left allocated).
SFBResult BFB_EnlargeEyeLuma(SFBAllocator *allocator, SFBImage *image, const BFBEyeRecord *eye, int32_t level,
                             int32_t **offsetsX, int32_t **offsetsY);
// One plane (0 luma, 1 and 2 the chroma planes of the three-plane formats); null
// tables are made and handed out.
SFBResult BFB_EnlargeEyePlane(int32_t plane, SFBAllocator *allocator, SFBImage *image,
                              const BFBEyeRecord *eye, int32_t level, int32_t **offsetsX, int32_t **offsetsY);
SFBResult BFB_EnlargeEye_Planar(SFBAllocator *allocator, SFBImage *image, const BFBEyeRecord *eye,
                                int32_t level);
// -4 also for an eye of size 0.
SFBResult BFB_EnlargeEye_NV12(SFBAllocator *allocator, SFBImage *image, const BFBEyeRecord *eye,
                              int32_t level);
// YUYV and UYVY; -4 for any other format or a disc outside the image.
SFBResult BFB_EnlargeEye_Packed422(SFBAllocator *allocator, SFBImage *image, const BFBEyeRecord *eye,
                                   int32_t level);
// One output pixel of a packed copy: its luma and its own chroma byte (parity
// bit 0: Cb 0, Cr 1), in the format's byte order.
void BFB_SampleLens_YUYV(uint8_t *out, const uint8_t *copy, int32_t stride, int32_t x, int32_t y,
                         int32_t parity);
void BFB_SampleLens_UYVY(uint8_t *out, const uint8_t *copy, int32_t stride, int32_t x, int32_t y,
                         int32_t parity);
