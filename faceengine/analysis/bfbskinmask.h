#pragma once
// The fixed skin-tone test, the smoothing map built from it, the chroma spread
// that tunes it, and the mouth box derived from the eyes.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// True when (Y, Cb, Cr) is skin under the two coefficients A = t x 30972 and
// B = t x 46747 - 2213826 of the tuning word t.
inline bool BFB_SkinTest(int32_t y, int32_t cb, int32_t cr, int32_t a, int32_t b)
{
    if (cr * 65536 + cb * 10656 - 9752818 <= a || cr * 65536 <= cb * 82831 + b)
        return false;
    if (cb >= 104 && cb <= 152 && cr > 168)
        return false;
    if (y < 40 || (cb >= 119 && cb <= 137 && cr >= 119 && cr <= 137))
        return false;
    return cb >= 90;
}

// Sets the tuning word and its two coefficients together.
void BFB_SetSkinTuning(BFBCore *core, int32_t tuning);

// Allocates the skin mask (first scratch image, small size), tunes the test on
// the whole small image and marks 254 on skin, 0 elsewhere. 0; the allocation's
// code; -4 or -6 for a small image the test cannot read.
SFBResult BFB_SmoothingMask(BFBCore *core);
// Root mean square chroma distance from grey: over the whole small image (sets
// the tuning word) or over one face's small box (sets its chromaRms).
SFBResult BFB_ChromaSpread(BFBCore *core, BFBFaceEntry *face);
// The box of the lower face, from the two eye boxes and the roll angle, limited
// to the frame width x height.
void BFB_MouthRegionBox(const int32_t *width, const int32_t *height, const BFBRect *eyeA, const BFBRect *eyeB,
                        int32_t angle, BFBRect *out);
