#pragma once
// Taking the images of a processing call: the per-format pixel reader, the
// analysis and small sizes, and the reduced copy the skin steps work on.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The seven formats the core retouches (NV21 arrives reordered as NV12).
bool BFB_CoreFormat(SFBPixelFormat format);

// (Y, Cb, Cr) of pixel (x, y); the pixel must lie inside the image.
void BFB_ReadPixel(const SFBImage *image, int32_t x, int32_t y, uint8_t out[3]);

// Swaps every chroma byte pair of a two-plane 4:2:0 image in place (NV21 <-> NV12),
// the bytes beyond the width included. False when the image has no such plane.
bool BFB_SwapChromaPairs(SFBImage *image);

// Copies the descriptor into the core, reorders NV21, sets the analysis and small
// sizes, scale factors, area threshold, skin state and progress callback. 0; -4 for
// a null image or sizes beyond the image; -6 for a format the core does not retouch.
SFBResult BFB_SelectImageOps(BFBCore *core, void *reserved, const SFBImage *analysisImage,
                             const SFBImage *image, BFBProgress progress, intptr_t user);

// An image of the source's format at width x height: a plain copy when width is
// not below the source width (the copy then has the source size), otherwise a
// nearest-neighbour reduction. 0 or the allocation's code.
SFBResult BFB_CopyImage(SFBAllocator *allocator, const SFBImage *source, int32_t width, int32_t height,
                        SFBImage *out);
