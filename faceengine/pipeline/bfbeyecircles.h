#pragma once
// Lifting the dark area under one eye: a block under the eye turned with the
// eye line, cut to the image with the template that weights it, and the luma
// inside lifted toward a locally brightened copy of itself (chroma untouched).

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The block (255 inside, 0 around) under an eye box (image coordinates),
// turned by minus the eye-line angle, and its placement. Outputs untouched
// when the block cannot be made.
void BFB_RotatedEyeRegion(SFBAllocator *allocator, const BFBRect *eyeBox, int32_t angle, SFBImage *block,
                          BFBRect *rect);
// Cuts the rectangle, the block and the template to the part inside the core's
// image. 0; 97 nothing of it inside (both freed); a crop failure (both freed
// and cleared).
SFBResult BFB_ClipEyePatch(BFBCore *core, BFBRect *rect, SFBImage *block, SFBImage *templ);
// The correction inside the rectangle (inside the image), weighted by the
// template and the core's eye-circles level. 0; -6 format; -4 empty rectangle;
// -3 (the image unchanged).
SFBResult BFB_EyeCirclesApply(BFBCore *core, const BFBRect *rect, const SFBImage *block,
                              const SFBImage *templ);
