#pragma once
// The skin-toning step: a skin mask at one eighth of the image from the colour
// model of the largest face, limited to the faces (mode 1) or smoothed outside
// them (mode 2), and three tone curves chosen by the toning type applied
// through it.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The step's result: the kernel's (0), 97 without a usable face (unless
// parameter flag bit 0 allows faceless toning) or when the toned region is too
// small, or the first failure of a preparation (image unchanged).
SFBResult BFB_SkinToning(BFBCore *core);

// The three curves of a toning type at a level, for a model face of mean luma
// ym and squared chroma distance sat (toning colour Cb, Cr for type 5).
void BFB_ToningCurves(int32_t type, int32_t level, int32_t ym, int32_t sat, const uint8_t colour[2],
                      uint8_t y[256], uint8_t cb[256], uint8_t cr[256]);

// Luma factor tables of types 1 and 4, by mean luma / 10.
extern const uint8_t BFB_ToningLumaFactor1[26];
extern const uint8_t BFB_ToningLumaFactor4[26];
