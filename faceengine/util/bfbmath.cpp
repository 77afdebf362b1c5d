/*
 * Does the engine's integer and fixed-point arithmetic: roots, lengths, angles, point mapping and
 * rectangle scaling. The 32-bit root feeds the angle chain, where a squared ratio becomes a sine,
 * the sine a table lookup in degrees, and the signs of the vector choose the quadrant. The 64-bit
 * root feeds the Qs length, and both serve the eigenvalue solver. The functions keep no state
 * between calls, reading at most constant-style lookup tables, and results go back by value or
 * through the caller's pointers.
 */
#include "faceengine/util/bfbmath.h"

#include <algorithm>
#include <cstdlib>

#include "faceengine/util/bfbtables.h"

// Floor of the square root. A table seed is picked by shifting x right by an even count, since 2k
// bits off x are k bits off its root, then refined for larger x.
uint32_t BFB_ISqrt(uint32_t x)
{
    const uint8_t *t = BFB_SqrtSeedTable;
    uint32_t r;
    if (x < 256)
        return t[x] >> 4;
    // 65535 squared is 0xFFFE0001, so the answer is exact from there up, and r cannot reach 65536,
    // whose square would wrap to 0 below.
    if (x > 0xFFFE0000u)
        return 65535;
    if (x < 65536) {
        if (x < 1024)
            r = (t[x >> 2] >> 3) + 1;
        else if (x < 4096)
            r = (t[x >> 4] >> 2) + 1;
        else if (x < 16384)
            r = (t[x >> 6] >> 1) + 1;
        else
            r = t[x >> 8] + 1;
    } else if (x < 0x1000000u) {
        if (x < 262144)
            r = uint32_t(t[x >> 10]) << 1;
        else if (x < 1048576)
            r = uint32_t(t[x >> 12]) << 2;
        else if (x < 4194304)
            r = uint32_t(t[x >> 14]) << 3;
        else
            r = uint32_t(t[x >> 16]) << 4;
        // A Newton step rounded up does not land below the floor root, so the last line only ever
        // has to step down. For 1000000, a seed of 996 gives (996 + 1004 + 1) >> 1 = 1000.
        r = (r + x / r + 1) >> 1;
    } else {
        if (x < 0x4000000u)
            r = uint32_t(t[x >> 18]) << 5;
        else if (x < 0x10000000u)
            r = uint32_t(t[x >> 20]) << 6;
        else if (x < 0x40000000u)
            r = uint32_t(t[x >> 22]) << 7;
        else
            r = uint32_t(t[x >> 24]) << 8;
        r = (r + x / r + 1) >> 1;
        r = (r + x / r + 1) >> 1;
    }
    return x < r * r ? r - 1 : r;
}

// Finds one result bit per round, 32 in all, and rounds down; negative input gives 0. For 10, the
// round with b = 4 leaves rest 6 and r 4, and b = 1 leaves rest 1 and r 3.
int64_t BFB_ISqrt64(int64_t v)
{
    uint64_t rest = v < 0 ? 0 : uint64_t(v);
    uint64_t r = 0;
    uint64_t b = uint64_t(1) << 62;
    for (int i = 0; i < 32; ++i) {
        if (rest >= r + b) {
            rest -= r + b;
            r = (r >> 1) + b;
        } else {
            r >>= 1;
        }
        b >>= 2;
    }
    return int64_t(r);
}

// floor(x^2 / 2^s), split so that no partial product needs more than 64 bits
// for operands whose square fits; the sum is carried in 128 bits so that an
// overflow is recognised rather than wrapped into a small value.
static __int128 squareQ(int64_t x, int s)
{
    const __int128 whole = BFB_RoundShift64(x, s);
    // rest is the signed difference, so the split is exact whichever way whole was rounded: at s =
    // 8, 384 gives 576 from 1 and 128 as well as from 2 and -128.
    const __int128 rest = x - int64_t(whole) * (int64_t(1) << s);
    return ((whole * whole) << s) + 2 * whole * rest + ((rest * rest) >> s);
}

int64_t BFB_Hypot64(int64_t a, int64_t b, int s)
{
    const __int128 v = (squareQ(a, s) + squareQ(b, s)) << s;
    // At s = 8, 768 and 1024 (3.0 and 4.0) have squares 2304 and 4096; their sum shifted up is
    // 1638400, with root 1280 (5.0). Squares that vanish to 0 for tiny operands also fall through
    // to the larger magnitude.
    if (v > 0 && v <= __int128(INT64_MAX))
        return BFB_ISqrt64(int64_t(v));
    // Never 0, because diagonalise divides by this length.
    if (a == 0 && b == 0)
        return 1;
    // Squares beyond 63 bits: the larger magnitude stands in for the length.
    return std::max(a < 0 ? -a : a, b < 0 ? -b : b);
}

int BFB_Log2Floor(uint32_t x)
{
    // The zero test comes first because __builtin_clz is undefined for 0.
    return x == 0 ? -1 : 31 - __builtin_clz(x);
}

// Takes a sine in Q16, 65536 being 1.0, and binary-searches the ascending table for the nearest
// whole degree.
int32_t BFB_AsinDegrees(int32_t a)
{
    if (a > 65536)
        return 90;
    if (a < 0)
        return 0;
    int low = 0;
    int high = 91;
    while (low <= high) {
        const int mid = (low + high) >> 1;
        const int32_t t = BFB_AsinTable[mid];
        if (t == a)
            return mid;
        if (t > a)
            high = mid - 1;
        else
            low = mid + 1;
    }
    if (high < 0)
        return low;
    if (low > 90)
        return high;
    // The search ended between two entries; the closer one wins and a tie goes to the larger
    // angle.
    return BFB_AsinTable[low] - a <= a - BFB_AsinTable[high] ? low : high;
}

static int32_t asinOfRatio(int32_t c, uint32_t len2)
{
    // The squared ratio is Q16, so its root is Q8 and is shifted up to Q16. For c = 3 and len2 =
    // 25 that is 23592, then 153, then 39168. Squaring drops the sign of c, which the caller
    // restores by quadrant.
    const uint64_t ratio = (uint64_t(int64_t(c) * c) << 16) / len2;
    return BFB_AsinDegrees(int32_t(BFB_ISqrt(uint32_t(ratio)) << 8));
}

// Direction from the first point to the second, 0 to the right and growing toward larger y, within
// -180..180. The squared distance must fit 32 bits.
void BFB_VectorAngle(BFBPoint from, BFBPoint to, int32_t *degrees)
{
    const int32_t dx = from.x - to.x;
    const int32_t dy = from.y - to.y;
    const uint32_t len2 = uint32_t(int64_t(dx) * dx + int64_t(dy) * dy);
    if (len2 == 0) {
        *degrees = 0;
        return;
    }
    // The order settles the axes: a target straight to the left meets the second case and gives
    // 180, not -180.
    if (dx <= 0 && dy <= 0)
        *degrees = asinOfRatio(dy, len2);
    else if (dy <= 0 && dx >= 0)
        *degrees = asinOfRatio(dx, len2) + 90;
    else if (dx >= 0 && dy >= 0)
        *degrees = asinOfRatio(dy, len2) - 180;
    else
        *degrees = asinOfRatio(dx, len2) - 90;
}

// Turns p in steps of 5 degrees. The index stands for the negated angle, and the 2 in 362 rounds
// to the nearest step: 32 gives entry 66 (330 degrees), 33 gives 65 (325).
void BFB_RotatePoint(BFBPoint p, BFBPoint centre, BFBPoint *out, int32_t degrees)
{
    // Angles above 362 degrees would index past the tables; reduce them first.
    const int k = (((362 - int64_t(degrees)) % 360 + 360) % 360) / 5;
    const int64_t c = BFB_CosTable5[k];
    const int64_t s = BFB_SinTable5[k];
    const int64_t dx = int64_t(p.x) - centre.x;
    const int64_t dy = int64_t(p.y) - centre.y;
    out->x = centre.x + int32_t(BFB_RoundShift64(c * dx - dy * s, 16));
    out->y = centre.y + int32_t(BFB_RoundShift64(dy * c + s * dx, 16));
}

// Carries q from triangle c to the matching place in triangle t, in Q16, so results must stay
// below 32768 in magnitude. Points outside the triangle get negative weights and are extrapolated.
int BFB_TriangleBarycentric(BFBPoint c0, BFBPoint c1, BFBPoint c2, BFBPoint t0, BFBPoint t1, BFBPoint t2,
                            BFBPoint q, int32_t *outX, int32_t *outY)
{
    const int64_t x0 = c0.x, y0 = c0.y, x1 = c1.x, y1 = c1.y, x2 = c2.x, y2 = c2.y;
    const int64_t det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
    if (det != 0) {
        const int64_t one = int64_t(1) << 20;
        const int64_t w0 = ((y1 - y2) * (q.x - x2) + (x2 - x1) * (q.y - y2)) * one / det;
        const int64_t w1 = ((y2 - y0) * (q.x - x2) + (x0 - x2) * (q.y - y2)) * one / det;
        // Taken as the remainder so that the weights sum to exactly one despite truncation. Q20
        // weights shifted by 4 leave Q16.
        const int64_t w2 = one - w0 - w1;
        *outX = int32_t(BFB_RoundShift64(w0 * t0.x + w1 * t1.x + w2 * t2.x, 4));
        *outY = int32_t(BFB_RoundShift64(w0 * t0.y + w1 * t1.y + w2 * t2.y, 4));
        return 1;
    }
    // Collinear corners: interpolate along the edge c0-c1 (or c0-c2 when c0 and
    // c1 coincide). An axis along which that edge has no extent keeps the first
    // corner's template coordinate.
    const int64_t unit = int64_t(1) << 16;
    *outX = int32_t(int64_t(t0.x) * unit);
    *outY = int32_t(int64_t(t0.y) * unit);
    if (c0.x == c1.x && c0.y == c1.y && c0.x == c2.x && c0.y == c2.y)
        return 1;
    BFBPoint e = c1;
    BFBPoint te = t1;
    if (c0.x == c1.x && c0.y == c1.y) {
        e = c2;
        te = t2;
    }
    if (c0.x != e.x)
        *outX = int32_t(int64_t(t0.x) * unit +
                        int64_t(q.x - c0.x) * (t0.x - te.x) * unit / (int64_t(c0.x) - e.x));
    if (c0.y != e.y)
        *outY = int32_t(int64_t(t0.y) * unit +
                        int64_t(q.y - c0.y) * (t0.y - te.y) * unit / (int64_t(c0.y) - e.y));
    return 1;
}

static int32_t scaleQ10(int32_t v, int32_t f)
{
    return int32_t(BFB_RoundShift64(int64_t(v) * f, 10));
}

// Factors are Q10: 1536 turns 100 into 150. The copy lets src and dst be the same rectangle.
void BFB_ScaleRect(const BFBRect *src, BFBRect *dst, int32_t sx, int32_t sy)
{
    const BFBRect s = *src;
    dst->x = scaleQ10(s.x, sx);
    dst->y = scaleQ10(s.y, sy);
    dst->width = scaleQ10(s.width, sx);
    dst->height = scaleQ10(s.height, sy);
}

// The caller sets dst's box and centre beforehand. Points scale as offsets from the centre: a box
// going from 200 to 100 gives 512, so a point 30 right of the old centre lands 15 right of the new
// one.
void BFB_ScaleGeometry(const BFBFaceGeometry *src, BFBFaceGeometry *dst)
{
    // A source box without extent cannot be scaled from; keep the scale at one.
    const int32_t sx = src->boxWidth != 0 ? int32_t(int64_t(dst->boxWidth) * 1024 / src->boxWidth) : 1024;
    const int32_t sy = src->boxHeight != 0 ? int32_t(int64_t(dst->boxHeight) * 1024 / src->boxHeight) : 1024;
    dst->valid = src->valid;
    dst->extra = src->extra;
    dst->extentX = scaleQ10(src->extentX, sx);
    dst->extentY = scaleQ10(src->extentY, sy);
    for (int i = 0; i < 4; ++i) {
        dst->points[i].x = dst->centreX + scaleQ10(src->points[i].x - src->centreX, sx);
        dst->points[i].y = dst->centreY + scaleQ10(src->points[i].y - src->centreY, sy);
    }
}

// The deltas move edges, positive meaning down or right: y 100 and height 50 with dTop -10 and
// dBottom 10 become 90 and 70.
void BFB_ClampRect(BFBRect *dst, const BFBRect *src, int32_t dTop, int32_t dLeft, int32_t dBottom,
                   int32_t dRight, int32_t width, int32_t height, SFBPixelFormat format)
{
    const BFBRect s = *src;
    BFBRect r;
    r.y = std::max(0, s.y + dTop);
    r.x = std::max(0, s.x + dLeft);
    r.height = std::min(height - r.y, s.height + dBottom - dTop);
    r.width = std::min(width - r.x, s.width + dRight - dLeft);
    // Subsampled chroma shares samples between pixel pairs, across for 4:2:2 and both ways for
    // 4:2:0, so those positions and sizes are rounded down to even.
    switch (SFB_FormatFamily(format)) {
    case 2:
        r.x &= ~1;
        r.width &= ~1;
        break;
    case 3:
        r.x &= ~1;
        r.y &= ~1;
        r.width &= ~1;
        r.height &= ~1;
        break;
    default:
        break;
    }
    *dst = r;
}
