/*
 * Interpolates outlines in integer arithmetic by two routes. For a spline, the split functions
 * turn points into knots, BFB_SplineInit solves for the second derivatives, and BFB_SplineEval
 * reads the curve from the same arrays. Both divide by knot gaps, so the knots must be distinct
 * and ascending first. BFB_MakeCurve4 needs no preparation and places its points directly along
 * three chords.
 */
#include "faceengine/analysis/bfbsplines.h"

#include <algorithm>
#include <utility>

#include "faceengine/util/bfbmath.h"

namespace
{

int64_t clampSecond(int64_t v)
{
    return std::clamp<int64_t>(v, -7208, 7209);
}

// Knots 1..n made distinct along `key`, then sorted by it (both arrays move together).
uint32_t splitScheme(int64_t *key, int64_t *other, uint32_t n)
{
    if (n < 2)
        return n;
    // Moving a duplicate up by 1 can make it meet another knot, so passes repeat until nothing
    // changes: 5, 5, 6 becomes 5, 6, 7.
    for (bool changed = true; changed;) {
        changed = false;
        for (uint32_t i = 1; i < n; ++i)
            for (uint32_t j = i + 1; j <= n; ++j)
                if (key[j] == key[i]) {
                    key[j] = key[i] + 1;
                    changed = true;
                }
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (uint32_t i = 1; i < n; ++i)
            if (key[i + 1] < key[i]) {
                std::swap(key[i], key[i + 1]);
                std::swap(other[i], other[i + 1]);
                swapped = true;
            }
    }
    return n;
}

uint32_t split(const BFBPoint *p, int64_t *xs, int64_t *ys, uint32_t n, bool byX)
{
    // Knots start at index 1, so both arrays need n + 1 elements.
    for (uint32_t k = 1; k <= n; ++k) {
        xs[k] = p[k - 1].x;
        ys[k] = p[k - 1].y;
    }
    return byX ? splitScheme(xs, ys, n) : splitScheme(ys, xs, n);
}

int64_t chordQ10(BFBPoint a, BFBPoint b)
{
    const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    // The factor 2^20 under the root becomes 2^10 outside it: a step of 3 by 4 yields 5120, which
    // is 5 in Q10.
    return BFB_ISqrt64((dx * dx + dy * dy) * (int64_t(1) << 20));
}

} // namespace

SFBResult BFB_SplineInit(SFBAllocator **allocatorRef, const int64_t *xs, const int64_t *ys, int32_t n,
                         int64_t *y2)
{
    SFBAllocator *a = allocatorRef ? *allocatorRef : nullptr;
    if (!a || n < 1)
        return SFB_OUT_OF_MEMORY;
    auto *u = static_cast<int64_t *>(a->ops->allocate(a, uint32_t(n) * 8u + 8u));
    if (!u)
        return SFB_OUT_OF_MEMORY;
    y2[1] = 0;
    u[1] = 0;
    // Forward elimination of a tridiagonal system: until the loop at the end, y2 holds factors and
    // u the right-hand sides.
    for (int32_t i = 2; i <= n - 1; ++i) {
        const int64_t sig = ((xs[i] - xs[i - 1]) * 65536) / (xs[i + 1] - xs[i - 1]);
        // With ascending knots sig lies in 0..65536 and y2 is clamped, so p stays close to 2 in
        // Q16 and cannot reach 0.
        const int64_t p = ((sig * y2[i - 1]) >> 16) + 0x20000;
        y2[i] = clampSecond(((sig - 0x10000) * 65536) / p);
        const int64_t slopeDiff = ((ys[i + 1] - ys[i]) * 65536) / (xs[i + 1] - xs[i]) -
                                  ((ys[i] - ys[i - 1]) * 65536) / (xs[i] - xs[i - 1]);
        u[i] = ((6 * slopeDiff / (xs[i + 1] - xs[i - 1]) - ((sig * u[i - 1]) >> 16)) * 65536) / p;
    }
    if (n >= 2) {
        const int64_t h = xs[n] - xs[n - 1];
        const int64_t slope = ((ys[n] - ys[n - 1]) * 65536) / h;
        // The level end enters here: 3 / h times the end slope of 0 minus the slope of the last
        // chord.
        const int64_t un = ((0x30000 / h) * (-slope)) >> 16;
        y2[n] = clampSecond(((un - ((u[n - 1] * 0x8000) >> 16)) * 65536) /
                            (((y2[n - 1] * 0x8000) >> 16) + 0x10000));
        // Runs downward because each value needs the finished one after it. y2[1] and u[1] are 0,
        // so the start stays natural.
        for (int32_t k = n - 1; k >= 1; --k)
            y2[k] = clampSecond(((y2[k] * y2[k + 1]) >> 16) + u[k]);
    }
    a->ops->free(a, u);
    return SFB_OK;
}

void BFB_SplineEval(const int64_t *xs, const int64_t *ys, const int64_t *y2, int32_t n, int64_t x,
                    int64_t *out)
{
    if (n < 2)
        return;
    // An x outside the knots falls into the first or last interval, which is then extended.
    int32_t lo = 1, hi = n;
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) >> 1;
        if (x < xs[mid])
            hi = mid;
        else
            lo = mid;
    }
    const int64_t h = xs[hi] - xs[lo];
    if (h == 0)
        return;
    const int64_t A = ((xs[hi] - x) * 65536) / h, B = ((x - xs[lo]) * 65536) / h;
    auto cube = [](int64_t t) { return (((t * t) >> 16) * t) >> 16; };
    const int64_t curve =
        (((((cube(A) - A) * y2[lo]) >> 16) + (((cube(B) - B) * y2[hi]) >> 16)) * 65536) / 0x60000;
    // With both second derivatives 0 this is a straight line: from 10 to 18 over h = 4, one unit
    // in gives 0.75 * 10 + 0.25 * 18 = 12.
    const int64_t value = A * ys[lo] + B * ys[hi] + h * h * curve;
    *out = BFB_RoundShift64(value, 16);
}

uint32_t BFB_SplitPointsXY(const BFBPoint *points, int64_t *xs, int64_t *ys, uint32_t count)
{
    return split(points, xs, ys, count, true);
}

uint32_t BFB_SplitPointsYX(const BFBPoint *points, int64_t *xs, int64_t *ys, uint32_t count)
{
    return split(points, xs, ys, count, false);
}

SFBResult BFB_MakeCurve4(SFBAllocator **, BFBPoint p0, BFBPoint p1, BFBPoint p2, BFBPoint p3, BFBPoint *out,
                         int32_t count)
{
    if (count <= 0 || !out)
        return SFB_OK;
    const BFBPoint W[6] = {p0, p0, p1, p2, p3, p3};
    const int64_t total = chordQ10(p0, p1) + chordQ10(p1, p2) + chordQ10(p2, p3);
    // The end points themselves are left out. Three chords of 10 with count 5 give a step of 5 and
    // points at 5, 10, 15, 20 and 25.
    const int64_t step = total / (int64_t(count) + 1);
    int64_t d = 0;
    int32_t i = 0;
    for (int k = 0; k < 3; ++k) {
        const int64_t h = chordQ10(W[k + 1], W[k + 2]);
        d += step;
        // d is never negative here, so a chord of length 0 skips the loop and h is not used as a
        // divisor.
        while (d < h && i < count) {
            const int64_t t = (d * 1024) / h, t2 = (t * t) >> 10, t3 = (t * t2) >> 10;
            // The weights are doubled and add up to 2048, hence the halving below. At t = 0 only
            // w1 is left, so the curve passes exactly through the control point.
            const int64_t w0 = 2 * t2 - t3 - t, w1 = 3 * t3 - 5 * t2 + 2048, w2 = t + 4 * t2 - 3 * t3,
                          w3 = t3 - t2;
            const int64_t sx = w0 * W[k].x + w1 * W[k + 1].x + w2 * W[k + 2].x + w3 * W[k + 3].x;
            const int64_t sy = w0 * W[k].y + w1 * W[k + 1].y + w2 * W[k + 2].y + w3 * W[k + 3].y;
            out[i].x = int32_t(BFB_RoundShift64(sx / 2, 10));
            out[i].y = int32_t(BFB_RoundShift64(sy / 2, 10));
            d += step;
            ++i;
        }
        // Carries the distance left over into the next chord, taking back the step that its start
        // adds again.
        d -= h + step;
    }
    return SFB_OK;
}

SFBResult BFB_BuildEyeCurve(SFBAllocator **allocatorRef, BFBPoint *L, uint32_t i0, uint32_t i1, uint32_t i2,
                            uint32_t i3, uint32_t outIndex)
{
    // The control points are passed by value, so the six outputs may overwrite them. L needs room
    // for six entries from outIndex.
    return BFB_MakeCurve4(allocatorRef, L[i0], L[i1], L[i2], L[i3], L + outIndex, 6);
}
