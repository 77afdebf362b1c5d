/*
 * Looks colours up in 3D tables, either to recolour 8 or 16-bit pixels in place or to bake one
 * table into another. applyLut3D checks its input and picks the sample type, applyAll hands out
 * bands of rows and picks the kernel. Pixels and composition go through lookUpWithStrength and
 * interpolate, except 8-bit tetrahedral work at strength 100, which has its own scalar loop and an
 * AVX2 version of it. These three forms of the tetrahedral arithmetic must be changed together, or
 * the same photo gets different levels depending on the path taken.
 */
#include "platform/looks/lut3d.h"

#include "base/rowbands.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

// Discards the old contents and leaves every entry black. The first factor is widened so the whole
// product is computed in size_t; a size of 33 takes 33 * 33 * 33 * 3 = 107811 floats.
void Lut3D::resize(int n)
{
    size = n;
    grid.assign(size_t(n) * n * n * 3, 0.0f);
}

// Each entry holds its own position, so a look-up returns its input. With n 33 the step is 1/32
// and entry (32, 0, 16) is (1, 0, 0.5).
void identityLut3D(Lut3D &lut, int n)
{
    lut.resize(n);
    const float step = 1.0f / float(n - 1);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                float *e = lut.entry(r, g, b);
                e[0] = r * step;
                e[1] = g * step;
                e[2] = b * step;
            }
}

namespace
{

// A scaled coordinate clamped to the grid as a float, before any conversion to
// an index: a table entry far outside 0..1 (or a sum that is not a number)
// would otherwise reach the integer conversion out of its range.
inline float onGrid(float v, int last)
{
    // The comparison is false for a value that is not a number, so that lands on 0 together with
    // the negatives.
    return v > 0.0f ? std::min(v, float(last)) : 0.0f;
}

// Grid coordinates of a point: base index, upper neighbour (clamped) and fraction.
struct Cell {
    int i0[3];
    int i1[3];
    float f[3];
};

// With 33 grid points, an input of 0.7 arrives scaled to 22.4 and gives planes 22 and 23 with
// fraction 0.4. On the last plane both indices are equal and the fraction is 0, so no read goes
// past the grid.
inline Cell cellAt(const Lut3D &lut, const float scaled[3])
{
    Cell c;
    const int last = lut.size - 1;
    for (int k = 0; k < 3; ++k) {
        const float v = onGrid(scaled[k], last);
        const int base = std::min(int(v), last);
        c.i0[k] = base;
        c.i1[k] = std::min(base + 1, last);
        c.f[k] = v - float(base);
    }
    return c;
}

template <LutInterpolation Method>
inline void interpolate(const Lut3D &lut, const float scaled[3], float out[3])
{
    // Method is a template constant, so each instance keeps just one of the three ways. Input is
    // in grid units, and the result is the table's own value, not clamped.
    if (Method == LutInterpolation::Nearest) {
        const int last = lut.size - 1;
        int idx[3];
        // The half turns truncation into rounding: 22.4 picks plane 22 and 22.6 picks 23. It is
        // added before the clamp so the top of the range stays on the last plane.
        for (int k = 0; k < 3; ++k)
            idx[k] = int(onGrid(scaled[k] + 0.5f, last));
        const float *e = lut.entry(idx[0], idx[1], idx[2]);
        out[0] = e[0];
        out[1] = e[1];
        out[2] = e[2];
        return;
    }
    const Cell c = cellAt(lut, scaled);
    const float fr = c.f[0], fg = c.f[1], fb = c.f[2];
    const float *c000 = lut.entry(c.i0[0], c.i0[1], c.i0[2]);
    const float *c111 = lut.entry(c.i1[0], c.i1[1], c.i1[2]);
    if (Method == LutInterpolation::Trilinear) {
        // The digits name the upper or lower plane in the order red, green, blue; the blend below
        // removes blue first, then green, then red.
        const float *c001 = lut.entry(c.i0[0], c.i0[1], c.i1[2]);
        const float *c010 = lut.entry(c.i0[0], c.i1[1], c.i0[2]);
        const float *c011 = lut.entry(c.i0[0], c.i1[1], c.i1[2]);
        const float *c100 = lut.entry(c.i1[0], c.i0[1], c.i0[2]);
        const float *c101 = lut.entry(c.i1[0], c.i0[1], c.i1[2]);
        const float *c110 = lut.entry(c.i1[0], c.i1[1], c.i0[2]);
        for (int k = 0; k < 3; ++k) {
            const float x00 = c000[k] + (c001[k] - c000[k]) * fb;
            const float x01 = c010[k] + (c011[k] - c010[k]) * fb;
            const float x10 = c100[k] + (c101[k] - c100[k]) * fb;
            const float x11 = c110[k] + (c111[k] - c110[k]) * fb;
            const float y0 = x00 + (x01 - x00) * fg;
            const float y1 = x10 + (x11 - x10) * fg;
            out[k] = y0 + (y1 - y0) * fr;
        }
        return;
    }
    // Tetrahedral: the cube is cut into six tetrahedra along its main diagonal;
    // the point is a weighted sum of the four corners of the one it lies in.
    const float *a;
    const float *b;
    float w0, w1, w2, w3;
    // The path from c000 to c111 takes one axis at a time, largest fraction first; a is the corner
    // after the first step and b after the second. Fractions 0.7, 0.5 and 0.2 for red, green and
    // blue visit 000, 100, 110 and 111 with weights 0.3, 0.2, 0.3 and 0.2, which add up to 1.
    if (fr > fg) {
        if (fg > fb) {
            a = lut.entry(c.i1[0], c.i0[1], c.i0[2]);
            b = lut.entry(c.i1[0], c.i1[1], c.i0[2]);
            w0 = 1 - fr;
            w1 = fr - fg;
            w2 = fg - fb;
            w3 = fb;
        } else if (fr > fb) {
            a = lut.entry(c.i1[0], c.i0[1], c.i0[2]);
            b = lut.entry(c.i1[0], c.i0[1], c.i1[2]);
            w0 = 1 - fr;
            w1 = fr - fb;
            w2 = fb - fg;
            w3 = fg;
        } else {
            // Blue is at least red here, and red is above green.
            a = lut.entry(c.i0[0], c.i0[1], c.i1[2]);
            b = lut.entry(c.i1[0], c.i0[1], c.i1[2]);
            w0 = 1 - fb;
            w1 = fb - fr;
            w2 = fr - fg;
            w3 = fg;
        }
    } else {
        // From here green is at least red. Where two fractions are equal, the corner that depends
        // on their order has weight 0, so it does not matter which branch takes the tie.
        if (fb > fg) {
            a = lut.entry(c.i0[0], c.i0[1], c.i1[2]);
            b = lut.entry(c.i0[0], c.i1[1], c.i1[2]);
            w0 = 1 - fb;
            w1 = fb - fg;
            w2 = fg - fr;
            w3 = fr;
        } else if (fb > fr) {
            a = lut.entry(c.i0[0], c.i1[1], c.i0[2]);
            b = lut.entry(c.i0[0], c.i1[1], c.i1[2]);
            w0 = 1 - fg;
            w1 = fg - fb;
            w2 = fb - fr;
            w3 = fr;
        } else {
            a = lut.entry(c.i0[0], c.i1[1], c.i0[2]);
            b = lut.entry(c.i1[0], c.i1[1], c.i0[2]);
            w0 = 1 - fg;
            w1 = fg - fr;
            w2 = fr - fb;
            w3 = fb;
        }
    }
    // All three output channels share the weights, which keeps a grey input grey in a table whose
    // corners are grey.
    for (int k = 0; k < 3; ++k)
        out[k] = w0 * c000[k] + w1 * a[k] + w2 * b[k] + w3 * c111[k];
}

// The strength rule shared by the apply and the composition: below 100 a blend
// from the input, at 100 the table, above it the table once more for the rest.
template <LutInterpolation Method>
inline void lookUpWithStrength(const Lut3D &lut, const float x[3], float strength, float out[3])
{
    const float scale = float(lut.size - 1);
    // From 0..1 to grid units: a table of size 33 multiplies by 32.
    const float p[3] = {x[0] * scale, x[1] * scale, x[2] * scale};
    float l[3];
    interpolate<Method>(lut, p, l);
    if (strength < 100.0f) {
        // At strength 50, an input of 0.4 that the table maps to 0.6 comes out as 0.5. The input
        // itself is used unclamped here.
        const float t = strength / 100.0f;
        for (int k = 0; k < 3; ++k)
            out[k] = x[k] + (l[k] - x[k]) * t;
    } else if (strength == 100.0f) {
        out[0] = l[0];
        out[1] = l[1];
        out[2] = l[2];
    } else {
        // The table's output becomes the input of a second look-up. At strength 150, a first
        // result of 0.6 and a second of 0.7 give 0.65.
        const float q[3] = {l[0] * scale, l[1] * scale, l[2] * scale};
        float ll[3];
        interpolate<Method>(lut, q, ll);
        const float t = (strength - 100.0f) / 100.0f;
        for (int k = 0; k < 3; ++k)
            out[k] = l[k] + (ll[k] - l[k]) * t;
    }
}

// A level in range for the sample type; not a number (from table entries so
// large that their differences overflow) gives black rather than an undefined
// conversion.
template <typename Sample> inline Sample toSample(float v, float maxValue)
{
    // The cap comes before the conversion, so 255.5, which full white reaches after the callers'
    // rounding half, still gives 255.
    return v > 0.0f ? Sample(std::min(v, maxValue)) : Sample(0);
}

// Recolours rows first to end - 1 in place. A fourth channel is stepped over and never written.
template <typename Sample, LutInterpolation Method>
void applyRows(const Lut3D &lut, const LutImage &image, float strength, size_t first, size_t end)
{
    constexpr float maxValue = sizeof(Sample) == 1 ? 255.0f : 65535.0f;
    constexpr float toUnit = 1.0f / maxValue;
    const int step = image.alpha ? 4 : 3;
    // Only red and blue trade places between the two channel orders; green is at index 1 in both.
    const int ri = image.bgr ? 2 : 0;
    const int bi = image.bgr ? 0 : 2;
    for (size_t y = first; y < end; ++y) {
        // The stride counts bytes, so it is added before the cast to the sample type.
        Sample *px = reinterpret_cast<Sample *>(image.pixels + y * image.stride);
        for (int x = 0; x < image.width; ++x, px += step) {
            // All three channels are read before any is written, since the result goes back over
            // the same pixel.
            const float in[3] = {px[ri] * toUnit, px[1] * toUnit, px[bi] * toUnit};
            float out[3];
            lookUpWithStrength<Method>(lut, in, strength, out);
            // Rounded, not truncated: an identity table must give back every level.
            px[ri] = toSample<Sample>(out[0] * maxValue + 0.5f, maxValue);
            px[1] = toSample<Sample>(out[1] * maxValue + 0.5f, maxValue);
            px[bi] = toSample<Sample>(out[2] * maxValue + 0.5f, maxValue);
        }
    }
}

// The look of 8-bit pixels at full strength, the apply's common case: the grid
// cell and fraction of each of the 256 levels are worked out once, not per
// pixel, and the corners are reached by offsets. The arithmetic is the general
// path's, step for step, so both give the same levels.
struct LevelCell {
    int base[256];   // offset of the lower grid plane along the axis, in floats
    int up[256];     // offset from it to the upper plane (0 at the last)
    float frac[256]; // position between the two
};

// axisStride is the distance in floats between neighbouring planes of one axis. For red in a table
// of size 33 it is 33 * 33 * 3 = 3267; level 128 scales to about 16.06, so its base is 16 * 3267 =
// 52272 and its fraction about 0.06.
void levelCells(const Lut3D &lut, int axisStride, LevelCell &cells)
{
    constexpr float toUnit = 1.0f / 255.0f;
    const float scale = float(lut.size - 1);
    const int last = lut.size - 1;
    for (int level = 0; level < 256; ++level) {
        // Multiplied in the same order as in applyRows and lookUpWithStrength; another order could
        // round differently and shift a level.
        const float v = onGrid(level * toUnit * scale, last);
        const int base = std::min(int(v), last);
        cells.base[level] = base * axisStride;
        // On the last plane the step is 0, so the upper corner is the lower one again and stays
        // inside the grid.
        cells.up[level] = (std::min(base + 1, last) - base) * axisStride;
        cells.frac[level] = v - float(base);
    }
}

// Enables AVX2 for single functions, so the rest can still run on a processor without it.
// Functions marked this way may only be reached after the processor check in
// applyRows8Tetrahedral.
#define LUMETTA_AVX2 __attribute__((target("avx2")))

// Picks `ifTrue` where the lane's mask is set.
LUMETTA_AVX2 inline __m256 pick(__m256 mask, __m256 ifTrue, __m256 ifFalse)
{
    // The intrinsic takes the false value first, the reverse of this helper's order.
    return _mm256_blendv_ps(ifFalse, ifTrue, mask);
}

LUMETTA_AVX2 inline __m256i pick(__m256 mask, __m256i ifTrue, __m256i ifFalse)
{
    // Blending by bytes works on whole lanes here because a comparison sets or clears all bits of
    // a lane.
    return _mm256_blendv_epi8(ifFalse, ifTrue, _mm256_castps_si256(mask));
}

// Eight pixels at a time, lane by lane the steps of the loop below: the same
// tetrahedron chosen by the same comparisons, the same products summed in the
// same order, no fused multiply-add, so every level is the scalar loop's to
// the bit. Returns how many pixels of the row it did.
LUMETTA_AVX2 int tetrahedralEights(const LevelCell cells[3], const float *grid, uint8_t *px, int width,
                                   int step, const int channel[3])
{
    // Levels are widened to 32 bits because the gathers index with 32-bit lanes.
    alignas(32) int32_t level[3][8];
    alignas(32) int32_t result[3][8];
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 zero = _mm256_setzero_ps();
    int x = 0;
    // Stops while fewer than eight pixels are left, so nothing beyond the row is touched: a width
    // of 21 returns 16 and leaves 5 to the caller's loop.
    for (; x + 8 <= width; x += 8, px += 8 * step) {
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k)
                level[k][i] = px[i * step + channel[k]];
        __m256 f[3];
        __m256i d[3];
        __m256i c000 = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            const __m256i l = _mm256_load_si256(reinterpret_cast<const __m256i *>(level[k]));
            // The level itself is the index into the 256-entry tables; the 4 is the size in bytes
            // of a float or an int.
            f[k] = _mm256_i32gather_ps(cells[k].frac, l, 4);
            d[k] = _mm256_i32gather_epi32(cells[k].up, l, 4);
            c000 = _mm256_add_epi32(c000, _mm256_i32gather_epi32(cells[k].base, l, 4));
        }
        // These comparisons are false for equal values, like > in the scalar code. That is why
        // both directions are needed for some pairs: neither holds on a tie.
        const __m256 rg = _mm256_cmp_ps(f[0], f[1], _CMP_GT_OQ);
        const __m256 gb = _mm256_cmp_ps(f[1], f[2], _CMP_GT_OQ);
        const __m256 rb = _mm256_cmp_ps(f[0], f[2], _CMP_GT_OQ);
        const __m256 bg = _mm256_cmp_ps(f[2], f[1], _CMP_GT_OQ);
        const __m256 br = _mm256_cmp_ps(f[2], f[0], _CMP_GT_OQ);
        // The largest, middle and smallest fraction with the steps of their axes,
        // as the branches below find them.
        const __m256 rbFirst = _mm256_or_ps(gb, rb), rLast = _mm256_or_ps(bg, br);
        // With fractions 0.7, 0.5 and 0.2 for red, green and blue, rg and gb are set, so high is
        // 0.7, mid 0.5 and low 0.2, and dHigh and dMid are the red and green steps.
        const __m256 high = pick(rg, pick(rbFirst, f[0], f[2]), pick(bg, f[2], f[1]));
        const __m256 mid =
            pick(rg, pick(gb, f[1], pick(rb, f[2], f[0])), pick(bg, f[1], pick(br, f[2], f[0])));
        const __m256 low = pick(rg, pick(gb, f[2], f[1]), pick(rLast, f[0], f[2]));
        const __m256i dHigh = pick(rg, pick(rbFirst, d[0], d[2]), pick(bg, d[2], d[1]));
        const __m256i dMid =
            pick(rg, pick(gb, d[1], pick(rb, d[2], d[0])), pick(bg, d[1], pick(br, d[2], d[0])));
        // Starting from c000, the corners are reached by adding the step of the largest fraction,
        // then that of the middle one; c111 takes all three.
        const __m256i a = _mm256_add_epi32(c000, dHigh);
        const __m256i bb = _mm256_add_epi32(a, dMid);
        const __m256i c111 = _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(c000, d[0]), d[1]), d[2]);
        const __m256 w0 = _mm256_sub_ps(one, high), w1 = _mm256_sub_ps(high, mid),
                     w2 = _mm256_sub_ps(mid, low);
        for (int k = 0; k < 3; ++k) {
            const __m256i offset = _mm256_set1_epi32(k);
            // k selects the output channel, since the three floats of an entry lie side by side.
            __m256 sum = _mm256_mul_ps(w0, _mm256_i32gather_ps(grid, _mm256_add_epi32(c000, offset), 4));
            sum = _mm256_add_ps(sum,
                                _mm256_mul_ps(w1, _mm256_i32gather_ps(grid, _mm256_add_epi32(a, offset), 4)));
            sum = _mm256_add_ps(
                sum, _mm256_mul_ps(w2, _mm256_i32gather_ps(grid, _mm256_add_epi32(bb, offset), 4)));
            sum = _mm256_add_ps(
                sum, _mm256_mul_ps(low, _mm256_i32gather_ps(grid, _mm256_add_epi32(c111, offset), 4)));
            // toSample: above 0 the level capped at 255 and truncated, else 0
            // (max gives its second operand for a value that is not a number).
            const __m256 v = _mm256_add_ps(_mm256_mul_ps(sum, top), half);
            _mm256_store_si256(reinterpret_cast<__m256i *>(result[k]),
                               _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, zero), top)));
        }
        // Only the three colour channels are written back, so an alpha byte keeps its value.
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k)
                px[i * step + channel[k]] = uint8_t(result[k][i]);
    }
    return x;
}

// Read at the start of each band of the 8-bit fast path. It is a plain bool without
// synchronisation, so it should change between applies, not during one.
bool lutVectorUnitsWanted = true;

void applyRows8Tetrahedral(const Lut3D &lut, const LutImage &image, size_t first, size_t end)
{
    LevelCell cells[3];
    // Red is the slowest axis of the grid and blue the fastest, three floats per entry.
    const int strides[3] = {lut.size * lut.size * 3, lut.size * 3, 3};
    for (int k = 0; k < 3; ++k)
        levelCells(lut, strides[k], cells[k]);
    const float *grid = lut.grid.data();
    const int step = image.alpha ? 4 : 3;
    const int ri = image.bgr ? 2 : 0;
    const int bi = image.bgr ? 0 : 2;
    const int channel[3] = {ri, 1, bi};
    // The processor is asked once, on the first call, and the answer is kept.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const bool vector = avx2 && lutVectorUnitsWanted;
    for (size_t y = first; y < end; ++y) {
        uint8_t *px = image.pixels + y * image.stride;
        // The vector code does the row in eights and the loop below finishes it; without AVX2,
        // done is 0 and the loop does the whole row.
        const int done = vector ? tetrahedralEights(cells, grid, px, image.width, step, channel) : 0;
        px += done * step;
        for (int x = done; x < image.width; ++x, px += step) {
            const int r = px[ri], g = px[1], b = px[bi];
            const float fr = cells[0].frac[r], fg = cells[1].frac[g], fb = cells[2].frac[b];
            const int dr = cells[0].up[r], dg = cells[1].up[g], db = cells[2].up[b];
            const float *c000 = grid + cells[0].base[r] + cells[1].base[g] + cells[2].base[b];
            const float *c111 = c000 + dr + dg + db;
            const float *a;
            const float *bb;
            float w0, w1, w2, w3;
            // The same six cases as in interpolate, with corners reached by offsets from c000
            // instead of by index.
            if (fr > fg) {
                if (fg > fb) {
                    a = c000 + dr;
                    bb = c000 + dr + dg;
                    w0 = 1 - fr;
                    w1 = fr - fg;
                    w2 = fg - fb;
                    w3 = fb;
                } else if (fr > fb) {
                    a = c000 + dr;
                    bb = c000 + dr + db;
                    w0 = 1 - fr;
                    w1 = fr - fb;
                    w2 = fb - fg;
                    w3 = fg;
                } else {
                    a = c000 + db;
                    bb = c000 + dr + db;
                    w0 = 1 - fb;
                    w1 = fb - fr;
                    w2 = fr - fg;
                    w3 = fg;
                }
            } else {
                if (fb > fg) {
                    a = c000 + db;
                    bb = c000 + dg + db;
                    w0 = 1 - fb;
                    w1 = fb - fg;
                    w2 = fg - fr;
                    w3 = fr;
                } else if (fb > fr) {
                    a = c000 + dg;
                    bb = c000 + dg + db;
                    w0 = 1 - fg;
                    w1 = fg - fb;
                    w2 = fb - fr;
                    w3 = fr;
                } else {
                    a = c000 + dg;
                    bb = c000 + dr + dg;
                    w0 = 1 - fg;
                    w1 = fg - fr;
                    w2 = fr - fb;
                    w3 = fb;
                }
            }
            float out[3];
            // The products are summed from left to right, the order tetrahedralEights follows;
            // regrouping them here could change the last bit.
            for (int k = 0; k < 3; ++k)
                out[k] = w0 * c000[k] + w1 * a[k] + w2 * bb[k] + w3 * c111[k];
            px[ri] = toSample<uint8_t>(out[0] * 255.0f + 0.5f, 255.0f);
            px[1] = toSample<uint8_t>(out[1] * 255.0f + 0.5f, 255.0f);
            px[bi] = toSample<uint8_t>(out[2] * 255.0f + 0.5f, 255.0f);
        }
    }
}

template <typename Sample>
void applyAll(const Lut3D &lut, const LutImage &image, LutInterpolation method, float strength)
{
    lumetta::px::forEachRowBand(size_t(image.height), [&](size_t first, size_t end) {
        // The fast path has tables for just 256 levels and makes a single look-up, so it needs
        // 8-bit samples and a strength of exactly 100. The equality is reliable because the
        // strength comes from a whole number.
        if (sizeof(Sample) == 1 && method == LutInterpolation::Tetrahedral && strength == 100.0f) {
            applyRows8Tetrahedral(lut, image, first, end);
            return;
        }
        // The method is turned into a template argument once per band, so the pixel loop does not
        // test it.
        switch (method) {
        case LutInterpolation::Nearest:
            applyRows<Sample, LutInterpolation::Nearest>(lut, image, strength, first, end);
            break;
        case LutInterpolation::Trilinear:
            applyRows<Sample, LutInterpolation::Trilinear>(lut, image, strength, first, end);
            break;
        case LutInterpolation::Tetrahedral:
            applyRows<Sample, LutInterpolation::Tetrahedral>(lut, image, strength, first, end);
            break;
        }
    });
}

} // namespace

// Looks up one point given in 0..1 at full strength. The result is not clamped and can leave that
// range if the table does.
void sampleLut3D(const Lut3D &lut, const float p[3], LutInterpolation interpolation, float out[3])
{
    switch (interpolation) {
    case LutInterpolation::Nearest:
        lookUpWithStrength<LutInterpolation::Nearest>(lut, p, 100.0f, out);
        break;
    case LutInterpolation::Trilinear:
        lookUpWithStrength<LutInterpolation::Trilinear>(lut, p, 100.0f, out);
        break;
    case LutInterpolation::Tetrahedral:
        lookUpWithStrength<LutInterpolation::Tetrahedral>(lut, p, 100.0f, out);
        break;
    }
}

void useLutVectorUnits(bool use)
{
    lutVectorUnitsWanted = use;
}

// Leaves the image untouched for a null or empty table, a strength of 0 or less, or an image
// without pixels. Any sample depth other than 16 bits is handled as 8.
void applyLut3D(const Lut3D *lut, const LutImage &image, LutInterpolation interpolation, int strength)
{
    if (!lut || lut->isEmpty() || strength <= 0 || !image.pixels || image.width <= 0 || image.height <= 0)
        return;
    // At 200 the second look-up counts in full, so stronger settings act like 200.
    const float s = float(std::min(strength, 200));
    if (image.bitsPerSample == 16)
        applyAll<uint16_t>(*lut, image, interpolation, s);
    else
        applyAll<uint8_t>(*lut, image, interpolation, s);
}

// Puts source after destination: each entry of destination, already an output colour, is sent
// through source and overwritten. The interpolation is tetrahedral whichever method later applies
// the table. Source has to be a different object, as it is still being read while destination
// changes.
bool composeLut3D(Lut3D &destination, const Lut3D *source, int strength)
{
    // No source or no strength leaves destination as it is and counts as success; an empty one
    // stays empty.
    if (!source || strength <= 0)
        return true;
    // Sizes must match, as no resampling is done; on failure destination is unchanged.
    if (source->size < 1 || (destination.size != 0 && destination.size != source->size))
        return false;
    // An empty destination starts as the identity, so at strength 100 the result reproduces source
    // up to rounding.
    if (destination.size == 0)
        identityLut3D(destination, source->size);
    const float s = float(strength);
    const size_t entries = destination.grid.size() / 3;
    for (size_t i = 0; i < entries; ++i) {
        float *d = &destination.grid[i * 3];
        // Entries outside 0..1 are clamped first because the blend below strength 100 uses the
        // input itself: a 1.2 enters as 1.0.
        const float in[3] = {std::min(std::max(d[0], 0.0f), 1.0f), std::min(std::max(d[1], 0.0f), 1.0f),
                             std::min(std::max(d[2], 0.0f), 1.0f)};
        float out[3];
        lookUpWithStrength<LutInterpolation::Tetrahedral>(*source, in, s, out);
        d[0] = out[0];
        d[1] = out[1];
        d[2] = out[2];
    }
    return true;
}
