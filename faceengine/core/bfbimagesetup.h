#pragma once
// The core takes an image: its descriptor, work and small sizes, scale
// factors and the per-format pixel operations; NV21 is worked as NV12 by
// swapping its chroma bytes in place for the duration.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The set-up of every processing call. flag null: the core owns the small
// copy it makes; secondImage null: the work size comes from the image.
// 0; -4 (null image, sizes larger than the image); -6 (format).
SFBResult BFB_SelectImageOps(BFBCore *core, void *flag, const SFBImage *secondImage, const SFBImage *image,
                             BFBProgress progress, intptr_t user);
// Core slot 8: the set-up, then the colour filter of mode 0..11 on the image
// in place (mode 1: 97 at once). 0; -4; -6; -7; the worker pool's failure.
SFBResult BFB_SetImage(BFBCore *core, const SFBImage *image, uint32_t mode);

// Swaps the two bytes of every chroma pair of an NV21/NV12 image (both ways).
void BFB_SwapChromaPairs(const SFBImage *image);
