#pragma once
// Face detection: the face kit's detector run on a reduced copy of the photo,
// its answers turned into face records at full size, largest first.

#include <cstdint>

#include "faceengine/sfbengine.h"

// The detector settings the engine hands over, and its search angles.
extern const int16_t BFB_DetectionAngles[13];

// Image format to the detector's format code (0 for any other).
uint32_t BFB_DetectorFormat(SFBPixelFormat format);

// A mouth centre and box size estimated from two eye boxes and the face's
// roll: about 1.115 eye distances from the eyes' midpoint, below it for
// upright faces. False, nothing written, for an empty face or eye box.
bool BFB_MouthBoxFromEyes(const BFBRect *face, const BFBRect *firstEye, const BFBRect *secondEye,
                          int32_t angle, int32_t centre[2], int32_t size[2]);

// v x s / 1024, rounded to nearest with halves away from zero.
int32_t BFB_ScaleToImage(int32_t v, int32_t s);
