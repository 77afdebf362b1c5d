#pragma once
// Integer arithmetic and geometry helpers of the retouching steps. Pure
// functions of their arguments and the constant tables: reentrant, no
// allocation, no floating point.

#include <cstdint>

#include "faceengine/sfbengine.h"

// v / 2^n rounded to nearest, halves away from zero; v itself for n = 0.
inline int32_t BFB_RoundShift(int32_t v, int n)
{
    if (n <= 0)
        return v;
    return (((v + (v < 0 ? -1 : 0)) >> (n - 1)) + 1) >> 1;
}
inline int64_t BFB_RoundShift64(int64_t v, int n)
{
    if (n <= 0)
        return v;
    return (((v + (v < 0 ? -1 : 0)) >> (n - 1)) + 1) >> 1;
}

// Sixteen 32-bit fields: the geometry face analysis keeps for face slimming,
// relative to the face box it was measured on.
struct BFBFaceGeometry {
    int32_t extentX;
    int32_t extentY;
    int32_t boxWidth;
    int32_t boxHeight;
    int32_t centreX;
    int32_t centreY;
    BFBPoint points[4];
    uint32_t valid; // the warp steps test for 1
    uint32_t extra;
};
static_assert(sizeof(BFBFaceGeometry) == 64, "face geometry is sixteen words");

uint32_t BFB_ISqrt(uint32_t x);
int64_t BFB_ISqrt64(int64_t v);
int64_t BFB_Hypot64(int64_t a, int64_t b, int s);
int BFB_Log2Floor(uint32_t x);
int32_t BFB_AsinDegrees(int32_t sineQ16);
// Direction from one point to the other in whole degrees, -180..180, +y downward.
// Coincident points give 0.
void BFB_VectorAngle(BFBPoint from, BFBPoint to, int32_t *degrees);
void BFB_RotatePoint(BFBPoint p, BFBPoint centre, BFBPoint *out, int32_t degrees);
int BFB_TriangleBarycentric(BFBPoint c0, BFBPoint c1, BFBPoint c2, BFBPoint t0, BFBPoint t1, BFBPoint t2,
                            BFBPoint q, int32_t *outX, int32_t *outY);
// Whether (x, y) lies inside the ring of n points (even-odd), for rings of
// whole or fractional points alike.
template <class Point> bool BFB_InsideRing(const Point *ring, int n, double x, double y)
{
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const Point a = ring[i], c = ring[j];
        if ((a.y > y) != (c.y > y) && x < a.x + (c.x - a.x) * (y - a.y) / double(c.y - a.y))
            in = !in;
    }
    return in;
}
void BFB_ScaleRect(const BFBRect *src, BFBRect *dst, int32_t sx, int32_t sy);
void BFB_ScaleGeometry(const BFBFaceGeometry *src, BFBFaceGeometry *dst);
void BFB_ClampRect(BFBRect *dst, const BFBRect *src, int32_t dTop, int32_t dLeft, int32_t dBottom,
                   int32_t dRight, int32_t width, int32_t height, SFBPixelFormat format);

// Eigen decomposition of a symmetric 3 x 3 matrix in Qs (row-major): V gets the
// eigenvectors in its columns, d the eigenvalues ascending. A and V may share storage.
void BFB_Eigen3x3(const int64_t A[9], int64_t V[9], int64_t d[3], int s);
