#pragma once
// Constant tables of the engine's integer arithmetic, shared read-only by every
// engine and worker thread.

#include <cstdint>

extern const uint8_t BFB_SqrtSeedTable[256];   // floor(16 sqrt(i))
extern const int32_t BFB_AsinTable[92];        // 65536 sin(d degrees), d = 0..90, then 0
extern const int32_t BFB_CosTable5[80];        // 65536 cos(5k degrees), k = 0..72
extern const int32_t BFB_SinTable5[80];        // 65536 sin(5k degrees), k = 0..72
extern const int32_t BFB_CosTable5Percent[80]; // 100 cos(5k degrees)
extern const int32_t BFB_SinTable5Percent[80]; // 100 sin(5k degrees)

// Index of the percent tables for an angle in degrees, rounding the angle up to
// a multiple of five.
inline int BFB_PercentTableIndex(int32_t degrees)
{
    return degrees >= 0 ? (degrees + 4) / 5 : (degrees + 364) / 5;
}

// Skin smoothing's level table T (written by tools/facedata): 0 up to level 4,
// non-decreasing, within 1 of 2048 (level / 255)^2, 2048 at level 255.
extern const int32_t BFB_SmoothLevelTable[256];
// Eye enlargement's radius factor for level i + 1, in 1/40960 (tools/facedata).
extern const int32_t BFB_EnlargeFactorTable[256];
// The disc radius of eye enlargement by level - 1 (the same table).
inline const int32_t (&BFB_EyeRadiusFactor)[256] = BFB_EnlargeFactorTable;
// The lens arc of eye enlargement by level - 1, in 1/4096 of the disc radius:
// the circle through (0, 0) and (4096, 4096) of the plane (distance in the
// output, distance sampled) whose lower arc maps one onto the other
// (tools/facedata). Constant over groups of five levels.
extern const int64_t BFB_EyeArcCentreX[256];
extern const int64_t BFB_EyeArcCentreY[256];
extern const int64_t BFB_EyeArcRadius[256];
