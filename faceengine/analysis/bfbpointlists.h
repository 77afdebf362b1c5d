#pragma once
// Point-list helpers of the mouth and landmark steps: stretching or shrinking a
// list of integers to another length, and turning points about a centre in the
// engine's 5-degree steps.

#include <cstdint>

#include "faceengine/sfbengine.h"

// Fills dst[0..m-1] from src[0..n-1]: a copy, nearest entries when shrinking,
// straight lines between neighbours when stretching (a single entry is repeated).
void BFB_ResamplePoints(const int32_t *src, int32_t n, int32_t *dst, int32_t m);
// Turns count points about centre by -angle rounded to the table's 5 degrees;
// source and destination may be the same array. Far points stay exact (64 bits).
void BFB_RotatePoints(const BFBPoint *src, int32_t count, BFBPoint centre, int32_t angle, BFBPoint *dst);
