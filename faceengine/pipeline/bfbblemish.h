#pragma once
// The blemish-removal step: per face, a reduced copy of the face area finds
// small spots whose red-difference chroma stands out on flat skin, and blends
// them toward a blurred, slightly brightened copy of the skin around them.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The blend gain table of a plane (0 Y, 1 Cb, 2 Cr; 256 entries): about 2 %,
// 1.6 % and 2.4 % brighter than the work value.
const uint8_t *BFB_BlemishGain(int plane);

// The reduction of a face area whose longer side is `longer`: the largest
// power of two not above longer / 300 to the nearest integer (1 below 450).
int32_t BFB_BlemishCellSize(int32_t longer);
// The face-weight rectangle: r grown by a quarter of its size along the roll
// angle, moved by an eighth along the face's axis when the second angle is
// 45, 90, -45 or -90, clamped to width x height.
void BFB_BlemishWeightRect(const BFBRect *r, int32_t angle, int32_t secondAngle, int32_t width,
                           int32_t height, BFBRect *out);

// The step: 0 when a face was repaired, 97 nothing to do, or the worst failure
// over the faces (-3, -4, -6); one face's failure does not stop the others.
SFBResult BFB_BlemishRemoval(BFBCore *core);

// Blends one plane (0 Y, 1 Cb, 2 Cr) of the extended box X (image pixels) from
// the work image P through the mask H (both at X / k, the reduced box `reduced`)
// with cells of k x k samples. 0; -4 invalid image or a reduced box with a
// negative origin, no size or larger than the mask; -6 format or plane not handled.
SFBResult BFB_BlemishBlendPlane(int plane, SFBImage *image, const SFBImage *P, const SFBImage *H,
                                BFBPoint origin, const BFBRect *reduced, const uint8_t *gain, int32_t k);
