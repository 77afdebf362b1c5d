#pragma once
// The engine's mean filter on one-byte planes (rows one `width` apart), the
// integral table it is built on, and the grid box mean of the smoothing step.

#include <cstdint>

#include "faceengine/sfbengine.h"

struct BFBCore;

// Summed-area table of a rectangle of an 8-bit plane: (w + 1) x (h + 1) entries,
// row 0 and column 0 zero.
void BFB_IntegralImage(uint32_t rowPitch, const uint8_t *plane, const BFBRect *rect, uint32_t *out);

// Replaces the pixels of the rectangle (or of the whole image) by the mean of the
// square window of side t | 1 around each, the window cut by the image only.
// 0 (also for t < 2); -4 for a rectangle not wholly inside the image or a window
// larger than the image; -3 when the working rows cannot be allocated (image unchanged).
SFBResult BFB_BoxBlur(BFBCore *core, SFBImage *image, const BFBRect *rect, uint32_t t);

// 4 x 4 box mean of the interior of a grey image (rows 9..H-9, columns 9..W-10),
// with one progress call per row. 0, -3 (image untouched) or 98.
SFBResult BFB_GridBoxMean(BFBCore *core, SFBImage *image);
