#pragma once
// Eye enhancement (brighter, more saturated and crisper eyes, one eye box at a
// time; BFB_EyeEnhancement is declared with the driver) and the two services it
// shares with the eye-circle and lip steps: the blurred luma of a rectangle and
// masked sharpening with tone curves.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The luma of a rectangle of the core's image (inside it) copied into `out`, a
// grey image of the rectangle's size the caller allocated, then box-blurred four
// times with the window when it is above 1. 0; -6 format (out freed and
// cleared); a blur failure (the same).
SFBResult BFB_RegionBlurredLuma(BFBCore *core, const BFBRect *rect, uint32_t window, SFBImage *out);

// Inside the rectangle and weighted by the mask (mw x mh bytes, packed, spread
// over the rectangle; 0 leaves a pixel, 255 applies the change), the luma moves
// to curveY of its unsharp-masked value (sharpening d: the gain is
// (255 - d) / (2d - 255); d = 0 no sharpening) and each chroma plane to its
// curve. The blurred luma holds one value per luma sample of the rectangle.
// 0; -4 bad image, rectangle, table or mask; -6 format.
SFBResult BFB_SharpenRegion(SFBImage *image, const SFBImage *blurred, const BFBRect *rect,
                            const uint8_t *curveY, const uint8_t *curveCb, const uint8_t *curveCr,
                            const uint8_t *mask, int32_t maskWidth, int32_t maskHeight, int32_t d);
// The luma plane alone (planar formats and NV12).
SFBResult BFB_SharpenPlane(SFBImage *image, const SFBImage *blurred, const BFBRect *rect,
                           const uint8_t *curve, const uint8_t *mask, int32_t maskWidth, int32_t maskHeight,
                           int32_t d);
// Chroma plane 1 or 2 of the three-plane formats through one curve.
SFBResult BFB_CurvePlane(int32_t plane, SFBImage *image, const BFBRect *rect, const uint8_t *curve,
                         const uint8_t *mask, int32_t maskWidth, int32_t maskHeight);

// Where the luma of a format lies in plane 0: every `step` bytes from `offset`.
// False for a format without luma the steps handle.
bool BFB_LumaLayout(SFBPixelFormat format, int32_t *step, int32_t *offset);
