#pragma once
// Growing one value of a one-byte mask (rows `width` apart) into a square
// neighbourhood, and mirroring a grey image.

#include <cstdint>

#include "faceengine/sfbengine.h"

// dst(x, y) = value when a src pixel within r in both directions (inside the
// mask) equals value, else fill. dst may be src. 0; -3 (dst untouched).
SFBResult BFB_MorphGrowRadius(SFBAllocator *allocator, const uint8_t *src, uint32_t width, uint32_t height,
                              uint8_t *dst, uint32_t radius, uint8_t value, uint8_t fill);
SFBResult BFB_MorphGrow3x3(SFBAllocator *allocator, const uint8_t *src, uint32_t width, uint32_t height,
                           uint8_t *dst, uint8_t value, uint8_t fill);
// Reverses every row of a grey image; -6 for another format.
SFBResult BFB_MirrorGray(SFBImage *image);
