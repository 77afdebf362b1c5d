#pragma once
// Per-format pixel readers and region operations, bound into the core by the
// image set-up so the retouching steps never branch on the format, and the
// conversion of a YCbCr or grey image to packed RGB.

#include <cstdint>

#include "faceengine/image/bfbimage.h"

// Y, Cb, Cr of pixel (x, y) into out[0..2]; (x, y) must lie inside the image.
using BFBGetPixel = void (*)(const SFBImage *image, int32_t x, int32_t y, uint8_t *out);
void BFB_GetPixel_YUYV(const SFBImage *image, int32_t x, int32_t y, uint8_t *out);
void BFB_GetPixel_UYVY(const SFBImage *image, int32_t x, int32_t y, uint8_t *out);
void BFB_GetPixel_I444(const SFBImage *image, int32_t x, int32_t y, uint8_t *out);
void BFB_GetPixel_I422(const SFBImage *image, int32_t x, int32_t y, uint8_t *out);
void BFB_GetPixel_I420(const SFBImage *image, int32_t x, int32_t y, uint8_t *out);
void BFB_GetPixel_NV12(const SFBImage *image, int32_t x, int32_t y, uint8_t *out);
// The reader of one of the six formats the core retouches (NV21 arrives
// reordered as NV12); null for any other format.
BFBGetPixel BFB_PixelReader(SFBPixelFormat format);
inline bool BFB_CoreFormat(SFBPixelFormat format)
{
    return BFB_PixelReader(format) != nullptr;
}
// Y, Cb, Cr of pixel (x, y) of a core format (zeros for any other); for steps
// that read a few pixels of images of several formats.
void BFB_ReadPixel(const SFBImage *image, int32_t x, int32_t y, uint8_t out[3]);
// Writes Y, Cb, Cr of pixel (x, y) of a core format (nothing for any other):
// its luma and the chroma samples it reads, shared with its neighbours in the
// subsampled formats. Writing back what BFB_ReadPixel gave restores a pixel
// and the chroma of its block as they were.
void BFB_WritePixel(SFBImage *image, int32_t x, int32_t y, const uint8_t in[3]);

// Region operations; the core argument is not read. Patch and mask are grey
// images read as rows packed at their width.
using BFBBlendLighten = SFBResult (*)(BFBCore *core, SFBImage *image, const SFBImage *patch,
                                      const SFBImage *mask, const BFBRect *rect, int32_t strength);
using BFBMirrorSimilarity = int32_t (*)(BFBCore *core, const SFBImage *image, const BFBRect *a,
                                        const BFBRect *b);
using BFBCompareLuma = int32_t (*)(BFBCore *core, const SFBImage *image, const BFBRect *a, const BFBRect *b);

// Lightens the luma under a patch centred in rect, through the mask; only brightens.
SFBResult BFB_BlendLighten(BFBCore *core, SFBImage *image, const SFBImage *patch, const SFBImage *mask,
                           const BFBRect *rect, int32_t strength);
SFBResult BFB_BlendLighten422(BFBCore *core, SFBImage *image, const SFBImage *patch, const SFBImage *mask,
                              const BFBRect *rect, int32_t strength);
// Structural similarity (Q10, 1024 = identical) of rectangle A and rectangle B
// read right to left; 0 for an invalid image or an empty rectangle.
int32_t BFB_MirrorSimilarity(BFBCore *core, const SFBImage *image, const BFBRect *a, const BFBRect *b);
int32_t BFB_MirrorSimilarity422(BFBCore *core, const SFBImage *image, const BFBRect *a, const BFBRect *b);
// 2 when the luma sum over A is larger than over B, else 1.
int32_t BFB_CompareLuma(BFBCore *core, const SFBImage *image, const BFBRect *a, const BFBRect *b);
int32_t BFB_CompareLuma422(BFBCore *core, const SFBImage *image, const BFBRect *a, const BFBRect *b);

// Full-range BT.601 YCbCr (or grey) to RGB24 / RGBX32 of the same size; -4 otherwise.
SFBResult BFB_ConvertToRGB(const SFBImage *source, SFBImage *destination);
