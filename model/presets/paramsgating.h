#pragma once

#include "model/params/vekparams.h"

// Tests and gates on a parameter block used by the text export, the image
// loader and the usage payload. None keeps state.

// Copies source into gated and combines every feature switch with its tool
// group (neutral density excepted), red-eye to exactly 0 or 1, and each
// finishing value whose own switch is off to 0. True when none of the six newer
// features (exposure pre-correction, the input, output, vibrancy, sky and
// foliage LUTs) is on in the copy.
bool apiGatedParams(VEKParams &gated, const VEKParams &source);

// Whether any face or makeup feature is on with a level above 0, groups not
// considered.
bool faceFeaturesActive(const VEKParams &params);

// The same, but a face feature counts only while its tool group is on (the
// makeup features always count).
bool usesFaceBeautification(const VEKParams &params);
