#pragma once
// Small operations several retouching steps share; they keep no state.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

void BFB_ClampRectToImage(BFBRect *rect, int32_t width, int32_t height);
void BFB_AlignRectToFormat(BFBRect *rect, SFBPixelFormat format);
// count box blurs of the whole image in place; the first failure is returned.
SFBResult BFB_RepeatBoxBlur(BFBCore *core, SFBImage *image, uint32_t window, int32_t count);
// The face box grown (or shrunk) by the roll angle, limited to width x height, even.
void BFB_GrowBoxByAngle(const BFBFace *face, BFBRect *out, int32_t width, int32_t height);
void BFB_StretchContrast(uint8_t *bytes, int32_t count);
// 0 when the enlarged eye circle lies inside the image, -1 otherwise.
int32_t BFB_EyeCircleInside(int32_t cx, int32_t cy, int32_t radius, int32_t width, int32_t height,
                            int32_t level);
// Every entry pulled toward t by (s / 2) / 4096; the identity for t > 255.
SFBResult BFB_LumaBlendTable(int32_t s, uint8_t table[256], uint32_t t);
// The working image's luma of the rectangle (inside the image), box-blurred four
// times with the window (BFB_RegionBlurredLuma), into a grey image of the
// rectangle's size it allocates. 0; -4 for an empty rectangle or no out image;
// -3; -6; on any failure `out` holds nothing.
SFBResult BFB_RegionBlurDiffAlloc(BFBCore *core, const BFBRect *rect, uint32_t window, SFBImage *out);
