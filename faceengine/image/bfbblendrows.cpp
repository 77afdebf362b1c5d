/*
 * Blends a row of grid cells into image pixels, moving each pixel toward its cell's target by a
 * weight out of 128. One template holds the whole method, and the macro at the end stamps out the
 * public functions from it by blending rule, interpolation, threshold and pixel step. Weak cells
 * and the last cell of a row use one weight and target throughout; stronger ones may interpolate
 * toward the neighbouring grid nodes. The adaptive rule also lowers the weight according to the
 * pixel's own value. Flat cells under the plain rule go through a run function with an SSE2 path
 * that must match the scalar one bit for bit.
 */
#include "faceengine/image/bfbblendrows.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "faceengine/util/bfbmath.h"

// Entry n - 1 is 1024 / n rounded down, for spans of 1 to 20 pixels. Rounding down keeps steps
// from overshooting the far node: three steps of 341 make 1023, not 1024.
const int32_t BFB_SpanReciprocal[20] = {1024, 512, 341, 256, 204, 170, 146, 128, 113, 102,
                                        93,   85,  78,  73,  68,  64,  60,  56,  53,  51};

namespace
{

// A weight of 128 gives v itself and 0 leaves p. With p = 100, v = 200 and k = 64 the product 6400
// becomes 50, so the result is 150. Weights from 0 to 128 keep the result between p and v, so the
// cast loses nothing.
inline uint8_t blend(int32_t p, int32_t k, int32_t v)
{
    return uint8_t(p + BFB_RoundShift(k * (v - p), 7));
}

enum class Rule { Plain, Adaptive };
// TargetOnly keeps the cell's own weight and interpolates just the target. Only the adaptive rule
// tells it apart from Both.
enum class Interp { None, TargetOnly, Both };

// Bilinear value of one grid over a cell, in 1/1024, advanced by additions.
struct CellField {
    // The value at (x, y) is start + y * rowStep + x * (slope + y * twist), shifted right by 10.
    int32_t start, rowStep, slope, twist;
    CellField(const uint8_t *n, int32_t gridStride, int32_t a, int32_t b)
    {
        // Reads the node to the right and the two in the next grid row, so an interpolated cell
        // needs a valid row below it as well as a right neighbour.
        const int32_t n00 = n[0], n01 = n[1], n10 = n[gridStride], n11 = n[gridStride + 1];
        start = 1024 * n00;
        // a and b are 1024 over the cell's width and height. With nodes 10 and 20 and a = 128,
        // slope is 1280, and four pixels in the value is (10240 + 5120) >> 10 = 15. The twist
        // multiplies both scales, hence its extra shift.
        rowStep = (n10 - n00) * b;
        slope = (n01 - n00) * a;
        twist = (a * (n00 + n11 - n01 - n10) * b) >> 10;
    }
};

// Visits every pixel of a cell with its interpolated weight and target and the
// target at the cell's left edge of its row.
template <typename F>
void forEachInterpolated(const uint8_t *weights, const uint8_t *targets, uint8_t *dst, int32_t w,
                         int32_t height, int32_t imageStride, int32_t gridStride, int32_t step, F f)
{
    const int32_t a = BFB_SpanStep(w), b = BFB_SpanStep(height);
    const CellField W(weights, gridStride, a, b), T(targets, gridStride, a, b);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *p = dst + size_t(y) * size_t(imageStride);
        int32_t wv = W.start + y * W.rowStep, tv = T.start + y * T.rowStep;
        const int32_t ws = W.slope + y * W.twist, ts = T.slope + y * T.twist;
        const int32_t edge = tv >> 10;
        for (int32_t x = 0; x < w; ++x, p += step, wv += ws, tv += ts)
            f(p, wv >> 10, tv >> 10, edge);
    }
}

template <Rule rule, Interp interp>
void blendRows(const uint8_t *weights, const uint8_t *targets, uint8_t *dst, int32_t cells, int32_t height,
               const int32_t *widths, int32_t imageStride, int32_t gridStride, int32_t brightLimit,
               const BFBBlendBounds *bounds, int32_t threshold, int32_t step)
{
    // i is already raised when the second step runs, so widths[i - 1] is the cell just left. It
    // sits in the loop header so that cells skipped by continue still move dst along.
    for (int32_t i = 0; i < cells; ++i, dst += size_t(widths[i - 1]) * size_t(step)) {
        const int32_t t = weights[i];
        const int32_t w = widths[i];
        if (t == 0 || w <= 0)
            continue;
        const int32_t u = targets[i];
        // The comparison is strict: with a threshold of 64, a weight of 64 stays flat and 65
        // interpolates. The last cell has no right neighbour to read and stays flat too.
        const bool interpolate = interp != Interp::None && t > threshold && i + 1 < cells;
        if (rule == Rule::Plain) {
            if (!interpolate) {
                for (int32_t y = 0; y < height; ++y)
                    BFB_BlendRun(dst + size_t(y) * size_t(imageStride), w, step, t, u);
                continue;
            }
            // From 125 up the target replaces the pixel outright. Blending at 125 would stop
            // short: from 0 toward 255 it reaches only 249.
            forEachInterpolated(weights + i, targets + i, dst, w, height, imageStride, gridStride, step,
                                [](uint8_t *p, int32_t m, int32_t v, int32_t) {
                                    *p = m >= 125 ? uint8_t(v) : blend(*p, m, v);
                                });
            continue;
        }
        // Without bounds both limits are 0, so no pixel falls in the band below mid, while a pixel
        // of 0 still counts as outside because the lower test is strict.
        const int32_t lo = bounds ? bounds->low[u] : 0, mid = bounds ? bounds->mid[u] : 0;
        // Pixels outside the range get a reduced weight of at most 38: a weight of 60 gives 22,
        // 100 gives 38, and 38 or less leaves them untouched.
        const int32_t outside = std::min(t - 38, 38);
        if (!interpolate) {
            for (int32_t y = 0; y < height; ++y) {
                uint8_t *p = dst + size_t(y) * size_t(imageStride);
                for (int32_t x = 0; x < w; ++x, p += step) {
                    const int32_t v = *p;
                    int32_t k;
                    // Pixels between lo and the target are darker than it, and the darker they are
                    // the less they are lifted: with t = 60 the weight is 34 below mid, 47 below
                    // brightLimit and 60 above.
                    if (!(lo < v && v < u))
                        k = outside;
                    else if (v < mid)
                        k = t - 26;
                    else if (v < brightLimit)
                        k = t - 13;
                    else
                        k = t;
                    if (k > 0)
                        *p = blend(v, k, u);
                }
            }
            continue;
        }
        forEachInterpolated(weights + i, targets + i, dst, w, height, imageStride, gridStride, step,
                            [&](uint8_t *p, int32_t interpolatedWeight, int32_t target, int32_t c) {
                                // The range test uses c, the target at the row's left edge, so its
                                // upper limit stays the same across the row while the blend itself
                                // follows the interpolated target.
                                const int32_t v = *p;
                                const int32_t m = interp == Interp::Both ? interpolatedWeight : t;
                                if (lo < v && v < c) { // darkened
                                    const int32_t k = v < mid ? m - 26 : v < brightLimit ? m - 13 : m;
                                    if (k > 0)
                                        *p = k >= 125 ? uint8_t(target) : blend(v, k, target);
                                } else {
                                    const int32_t k = std::min(m - 38, 38);
                                    if (k > 0)
                                        *p = blend(v, k, target);
                                }
                            });
    }
}

} // namespace

void BFB_BlendRunScalar(uint8_t *p, int32_t count, int32_t step, int32_t k, int32_t v)
{
    for (int32_t x = 0; x < count; ++x, p += step)
        *p = blend(*p, k, v);
}

// k must lie within 0 to 128, or the 16-bit products of the vector path could overflow. With count
// 40 and an address 5 past a boundary, 11 single pixels are followed by one group of 16, and the
// last 13 go to the scalar loop.
void BFB_BlendRun(uint8_t *p, int32_t count, int32_t step, int32_t k, int32_t v)
{
#if defined(__SSE2__)
    if (step == 1 && count >= 16) {
        // Single pixels up to a 16-byte boundary, then aligned groups of 16.
        while ((reinterpret_cast<uintptr_t>(p) & 15) != 0 && count > 0) {
            *p = blend(*p, k, v);
            ++p;
            --count;
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i vk = _mm_set1_epi16(int16_t(k)), vv = _mm_set1_epi16(int16_t(v));
        const __m128i one = _mm_set1_epi16(1);
        // rsh(d, 7) = ((d + (d < 0 ? -1 : 0)) >> 6 + 1) >> 1 on 16-bit lanes
        // (|k (v - p)| <= 128 x 255 fits).
        auto half = [&](__m128i px) {
            const __m128i d = _mm_mullo_epi16(vk, _mm_sub_epi16(vv, px));
            // Taking 1 off negative products makes halves round away from zero on both sides: 192
            // gives 2, and -192 gives -193 >> 6 = -4, then -3 >> 1 = -2.
            const __m128i neg = _mm_srai_epi16(d, 15);
            const __m128i r = _mm_srai_epi16(_mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(d, neg), 6), one), 1);
            return _mm_add_epi16(px, r);
        };
        for (; count >= 16; count -= 16, p += 16) {
            // The aligned load and store fault on an unaligned address, so the single-pixel loop
            // above cannot be dropped.
            const __m128i px = _mm_load_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i lo = half(_mm_unpacklo_epi8(px, zero)), hi = half(_mm_unpackhi_epi8(px, zero));
            _mm_store_si128(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    BFB_BlendRunScalar(p, count, step, k, v);
}

// The unnamed parameter is ignored. A step of 2 changes every other byte and leaves those between
// as they are, with the widths still counted in pixels.
#define BFB_BLEND_DEFINE(name, rule, interp, threshold, step)                                                \
    void name(const uint8_t *weights, const uint8_t *targets, uint8_t *destination, int32_t, int32_t cells,  \
              int32_t height, const int32_t *widths, int32_t imageStride, int32_t gridStride,                \
              int32_t brightLimit, const BFBBlendBounds *bounds)                                             \
    {                                                                                                        \
        blendRows<rule, interp>(weights, targets, destination, cells, height, widths, imageStride,           \
                                gridStride, brightLimit, bounds, threshold, step);                           \
    }

// The plain variants ending in 3 behave exactly like those ending in 45. Under the adaptive rule
// the two differ: 45 interpolates the target alone, 3 the weight as well.
BFB_BLEND_DEFINE(BFB_BlendRowsFlat, Rule::Plain, Interp::None, 0, 1)
BFB_BLEND_DEFINE(BFB_BlendRows64, Rule::Plain, Interp::Both, 64, 1)
BFB_BLEND_DEFINE(BFB_BlendRows45, Rule::Plain, Interp::Both, 45, 1)
BFB_BLEND_DEFINE(BFB_BlendRows3, Rule::Plain, Interp::Both, 45, 1)
BFB_BLEND_DEFINE(BFB_BlendRowsBFlat, Rule::Plain, Interp::None, 0, 2)
BFB_BLEND_DEFINE(BFB_BlendRowsB64, Rule::Plain, Interp::Both, 64, 2)
BFB_BLEND_DEFINE(BFB_BlendRowsB45, Rule::Plain, Interp::Both, 45, 2)
BFB_BLEND_DEFINE(BFB_BlendRowsB3, Rule::Plain, Interp::Both, 45, 2)
BFB_BLEND_DEFINE(BFB_BlendRowsCFlat, Rule::Adaptive, Interp::None, 0, 1)
BFB_BLEND_DEFINE(BFB_BlendRowsC64, Rule::Adaptive, Interp::TargetOnly, 64, 1)
BFB_BLEND_DEFINE(BFB_BlendRowsC45, Rule::Adaptive, Interp::TargetOnly, 45, 1)
BFB_BLEND_DEFINE(BFB_BlendRowsC3, Rule::Adaptive, Interp::Both, 45, 1)
BFB_BLEND_DEFINE(BFB_BlendRowsDFlat, Rule::Adaptive, Interp::None, 0, 2)
BFB_BLEND_DEFINE(BFB_BlendRowsD64, Rule::Adaptive, Interp::TargetOnly, 64, 2)
BFB_BLEND_DEFINE(BFB_BlendRowsD45, Rule::Adaptive, Interp::TargetOnly, 45, 2)
BFB_BLEND_DEFINE(BFB_BlendRowsD3, Rule::Adaptive, Interp::Both, 45, 2)
