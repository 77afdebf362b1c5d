#pragma once
// Fixed-point cubic splines through outline points, the preparation of point
// lists as spline knots, and the Catmull-Rom curve that places evenly spaced
// points through four control points (the eye-lid curves). Integer only,
// reentrant; the allocator is the one shared object.

#include <cstdint>

#include "faceengine/sfbengine.h"

// Second derivatives (Q16, clamped to -7208..7209) of the spline through the
// knots xs[1..n], ys[1..n] (element 0 unused): natural start, level end.
// 0, or -3 when the scratch array cannot be allocated (y2 untouched).
SFBResult BFB_SplineInit(SFBAllocator **allocatorRef, const int64_t *xs, const int64_t *ys, int32_t n,
                         int64_t *y2);
// The spline's value at x, rounded; nothing written when the bracketing knots coincide.
void BFB_SplineEval(const int64_t *xs, const int64_t *ys, const int64_t *y2, int32_t n, int64_t x,
                    int64_t *out);

// Knots from points (1-based out arrays), made distinct and ascending along the
// independent coordinate; they return the knot count.
uint32_t BFB_SplitPointsXY(const BFBPoint *points, int64_t *xs, int64_t *ys, uint32_t count);
uint32_t BFB_SplitPointsYX(const BFBPoint *points, int64_t *xs, int64_t *ys, uint32_t count);

// Up to count points spaced evenly by chord length along the curve from p0 to p3
// through p1 and p2 (end points repeated, so the ends ease in). 0.
SFBResult BFB_MakeCurve4(SFBAllocator **allocatorRef, BFBPoint p0, BFBPoint p1, BFBPoint p2, BFBPoint p3,
                         BFBPoint *out, int32_t count);
// Six lid-curve points through landmarks i0..i3 written from landmarks[outIndex].
SFBResult BFB_BuildEyeCurve(SFBAllocator **allocatorRef, BFBPoint *landmarks, uint32_t i0, uint32_t i1,
                            uint32_t i2, uint32_t i3, uint32_t outIndex);
