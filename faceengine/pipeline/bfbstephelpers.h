#pragma once
// Small operations several retouching steps share; they keep no state.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The blush section of a face's analysis: boxes made at one face width.
struct BFBCheekRecord {
    int32_t ready;
    int32_t faceWidth;
    BFBRect left;
    BFBRect right;
};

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
void BFB_ScaleCheekBoxes(const BFBCheekRecord *in, BFBCheekRecord *out);
// The working image's luma of the rectangle, box-blurred four times with the window.
SFBResult BFB_RegionBlurDiff(BFBCore *core, const BFBRect *rect, uint32_t window, SFBImage *out);
// The same into a grey image it allocates; -4 for an empty rectangle or no out image.
SFBResult BFB_RegionBlurDiffAlloc(BFBCore *core, const BFBRect *rect, uint32_t window, SFBImage *out);
