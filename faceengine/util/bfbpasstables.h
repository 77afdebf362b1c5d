#pragma once
// Fixed data of the whole-image passes: the brightening curve and the weight of
// the face's median level that choose how far the tone tables lift, and the
// colour fit's bands, targets and the gamma table of the level stretch (the last
// four written by tools/facedata).

#include <cstdint>

extern const uint8_t BFB_PassBrightening[256];  // the brightening curve, level by level
extern const int32_t BFB_PassMedianWeight[256]; // by the face's median level, x1024
extern const uint8_t BFB_PassGamma[256];        // 255 (i / 255)^0.8, rounded
// Band b of the colour fit holds the mean levels limits[b] .. limits[b + 1] - 1.
extern const int32_t BFB_PassBandLimits[7];
// Ratio (x1024) each band and channel is corrected to, band-major: R, G, B.
extern const int32_t BFB_PassBandTargets[18];
// Ratio of a band holding too few pixels to judge (x1024).
extern const int32_t BFB_PassSparseRatio;
