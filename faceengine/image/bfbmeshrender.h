#pragma once
// Eye make-up painted through a template: every triangle of a make-up record's
// mesh has its corners at face landmarks in the image and at template points in
// the template, and every image pixel it covers takes the template value at the
// corresponding position (bilinear) as the weight with which its luma moves
// toward a target value. A scanline rasterizer: per row one pass over the
// triangles, spans sorted and joined, each pixel painted once. Also the luma
// percentile of a rectangle the make-up steps take their dark tone from.

#include <cstdint>

#include "faceengine/image/bfbimage.h"

// Where plane 0 keeps the luma of a processed or grey format: byte step and
// offset of a row's pixels. False for any other format.
bool BFB_MakeupLumaLayout(SFBPixelFormat format, int32_t *step, int32_t *offset);

// Paints the record onto the luma of the image with target value a and strength
// (low 24 bits; 256 is full): a covered pixel p with template sample T becomes
// p + (a - p) (T strength >> 8) / 256. Only rows and columns inside the image are
// touched. 0; 97 the record has no ring or no triangles; -6 format; -3.
SFBResult BFB_RenderMeshTemplate(SFBAllocator **allocatorRef, SFBImage *image,
                                 const BFBMakeupTemplate *record, const BFBPoint *landmarks, uint8_t a,
                                 uint32_t strength);
// The same after checking its arguments: 97 for a missing or empty image, record
// or landmarks.
SFBResult BFB_RenderMeshChecked(SFBAllocator **allocatorRef, SFBImage *image, const BFBMakeupTemplate *record,
                                const BFBPoint *landmarks, uint8_t a, uint32_t strength);

// The luma level below which `percent` of the rectangle's pixels lie (the
// smallest d >= 1 whose histogram part H[0..d-1] holds them; 0 for percent 0;
// 255 when no level below reaches it). 0; -4 no image or a rectangle not wholly
// inside it; -6 format; -3.
SFBResult BFB_LumaPercentile(SFBAllocator *allocator, const SFBImage *image, const BFBRect *rect,
                             uint32_t percent, uint8_t *level);
