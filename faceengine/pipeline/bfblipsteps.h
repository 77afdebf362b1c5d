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

// Teeth whitening's curves: the whitening target of each Y, Cb and Cr value.
extern const uint8_t BFB_TeethCurveY[256];
extern const uint8_t BFB_TeethCurveCb[256];
extern const uint8_t BFB_TeethCurveCr[256];
// lut[i] = (curve[i] 16 level + i (4096 - 16 level)) / 4096: the identity at
// level 0, the curve at 256.
void BFB_TeethLevelTable(const uint8_t curve[256], int32_t level, uint8_t lut[256]);
// The level table of a chroma curve whose entries only go toward neutral
// (128), never past it nor away from it: whitening takes colour out, it adds none.
void BFB_TeethChromaTable(const uint8_t curve[256], int32_t level, uint8_t lut[256]);
// A luma level table made even across the teeth of typical luma `typical`:
// every level under the most-lifted level from the typical one up (the
// curve's mid-tone peak, or the typical level itself when brighter) takes
// that level's lift, fading out toward the dark gaps between teeth (whole from
// 0.55 of the typical luma, none under 0.3); the levels from it up take it
// too, eased into white over the last levels, or their own where that is
// more. The curve lifts a tooth in shadow by far less than a lit one, and one
// brighter than its peak by less too: the side teeth stayed dull beside white
// front ones, or the bright front ones beside the sides. A mouth whose typical tooth is
// darker than its face's light (`faceLight`, BFB_FaceLight; 0 unknown) lies
// in shade: every lift is scaled by the typical luma's share of that light,
// as white teeth in that shade show less of it, where the full lift turned a
// dim mouth into a block brighter than the face round it.
void BFB_EvenTeethLift(uint8_t lut[256], int32_t typical, int32_t faceLight);
// Teeth made whiter where the mouth is open, per face with a lip trace: 0 a face
// whitened; 97 level 0, no face or none whitened; -4 a face's geometry outside
// the image or a traced face without eye boxes (the step stops there); -6; -3;
// a failure of the patch cut, mouth search, rotation or blur.
SFBResult BFB_TeethWhitening(BFBCore *core);
