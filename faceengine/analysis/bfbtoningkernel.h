#pragma once
// Three tone curves (Y, Cb, Cr) applied to a rectangle of the image in place,
// each sample moved toward its curve value as far as a coarse weight mask
// (one byte per t x t cell, upsampled bilinearly) allows.

#include <cstdint>

#include "faceengine/sfbengine.h"

// Each curve maps a value to its target; on return the caller's curves hold
// the deltas curve[v] - v as bytes (a signed byte for deltas within -128..127).
// The deltas themselves are applied with their full range. The region is the
// rectangle aligned to multiples of 8 and cut at the image's width and height
// rounded down to 8; the mask (maskWidth x maskHeight bytes, rows packed) is
// never read outside. 0; -6 format; -4 empty image, null mask, negative or empty
// aligned region, or NV12 whose width is not 8 mask cells per column (nothing
// written on any error). A chroma gate (256 x 256 bytes by Cb x 256 + Cr, or
// null) scales each pixel's weight by (gate + 1) / 256 of its own chroma
// before toning, so colours that are not skin keep their values under the
// coarse mask's blurred edges.
SFBResult BFB_ToningKernel(SFBImage *image, const BFBRect *rect, uint8_t *curveY, uint8_t *curveCb,
                           uint8_t *curveCr, const uint8_t *mask, int32_t maskWidth, int32_t maskHeight,
                           const uint8_t *chromaGate = nullptr);
