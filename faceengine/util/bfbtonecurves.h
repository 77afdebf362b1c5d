#pragma once
// Tone curves given by a few points and a shape, written by tools/facedata:
// each non-decreasing, 256 entries, meeting its listed points exactly.

#include <cstdint>

// Skin toning's curves C0..C11 (through (0, 0), three points and (255, 255)).
extern const uint8_t BFB_ToningCurve0[256];
extern const uint8_t BFB_ToningCurve1[256];
extern const uint8_t BFB_ToningCurve2[256];
extern const uint8_t BFB_ToningCurve3[256]; // the identity
extern const uint8_t BFB_ToningCurve4[256];
extern const uint8_t BFB_ToningCurve5[256];
extern const uint8_t BFB_ToningCurve6[256];
extern const uint8_t BFB_ToningCurve7[256];
extern const uint8_t BFB_ToningCurve8[256];
extern const uint8_t BFB_ToningCurve9[256];
extern const uint8_t BFB_ToningCurve10[256];
extern const uint8_t BFB_ToningCurve11[256];

// Deflash's work-image curves: luma (identity to 25, resp. 93, then compressing)
// and Cr (S curves through (0, 0), (128, 128), (255, 255)).
extern const uint8_t BFB_ShineLumaCurveLow[256];
extern const uint8_t BFB_ShineLumaCurveMid[256];
extern const uint8_t BFB_ShineCrCurveLow[256];
extern const uint8_t BFB_ShineCrCurveMid[256];
