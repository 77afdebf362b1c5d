#pragma once
// The lip steps of the pipeline that work through the lip mask.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The lip region of an entry: the box of landmarks 32..43 (clamped to the
// working image) grown by a fifth of its size on each side, clamped, even.
void BFB_LipRegion(const BFBCore *core, const BFBFaceEntry *entry, BFBRect *out);
// The window divisor of a lip sharpening type (clamped to 1..3): 96, 48, 32.
int32_t BFB_LipSharpeningDivisor(int32_t type);
// The lips' texture brought out: their luma sharpened against a box-blurred
// copy, weighted by the lip mask (chroma untouched). 0 a face sharpened; 97 no
// face qualified or none had a lip mask; else the first failure over the faces
// (later faces are still tried).
SFBResult BFB_LipSharpening(BFBCore *core);
