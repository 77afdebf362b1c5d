#include "plugins/engine/castshifttable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/rowbands.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/pixellayout.h"

namespace lumetta::engine
{

namespace
{

// Below this L*, what is taken off is limited to what the colour shows.
constexpr float kDarkL = 10.0f;
// L* below white over which the shift fades out: near-white highlights are
// often clipped, and white stays white.
constexpr float kFadeW = 10.0f;

constexpr int kSide = CastShiftTable::kSide;
constexpr size_t kStride = 4; // floats per node: R, G, B and padding

} // namespace

void CastShiftTable::removeShift(float a, float b, float &r, float &g, float &bl)
{
    const float size = std::hypot(a, b);
    if (!(size > 0.0f))
        return;
    const Lab lab = linearRgbToLab(srgbToLinear(r), srgbToLinear(g), srgbToLinear(bl));
    const float ua = a / size, ub = b / size;
    // Near black, no more is taken off than the colour shows along the
    // shift: darks that show none of it (blacks clipped, or a cast of the
    // light, which scales them to almost nothing) get no opposite tint, and
    // black stays black.
    const float along = std::max(0.0f, lab.a * ua + lab.b * ub);
    const float dark = std::clamp(lab.L / kDarkL, 0.0f, 1.0f);
    float amount = dark * size + (1.0f - dark) * std::min(size, along);
    amount *= std::clamp((100.0f - lab.L) / kFadeW, 0.0f, 1.0f);
    if (amount <= 0.0f)
        return;
    float lr, lg, lb;
    labToLinearRgb({lab.L, lab.a - ua * amount, lab.b - ub * amount}, lr, lg, lb);
    r = std::clamp(linearToSrgb(lr), 0.0f, 1.0f);
    g = std::clamp(linearToSrgb(lg), 0.0f, 1.0f);
    bl = std::clamp(linearToSrgb(lb), 0.0f, 1.0f);
}

CastShiftTable::CastShiftTable(float a, float b, int threads)
{
    if (a == 0.0f && b == 0.0f)
        return;
    nodes_.resize(static_cast<size_t>(kSide) * kSide * kSide * kStride, 0.0f);
    const float step = 1.0f / static_cast<float>(kSide - 1);
    // One red plane of the cube per job: a few tens of thousands of colour
    // conversions in all.
    px::runRowChunks(kSide, threads, 1, [&](int, int begin, int end) {
        for (int ri = begin; ri < end; ++ri)
            for (int gi = 0; gi < kSide; ++gi)
                for (int bi = 0; bi < kSide; ++bi) {
                    float r = static_cast<float>(ri) * step, g = static_cast<float>(gi) * step;
                    float bl = static_cast<float>(bi) * step;
                    removeShift(a, b, r, g, bl);
                    float *n =
                        nodes_.data() + ((static_cast<size_t>(ri) * kSide + gi) * kSide + bi) * kStride;
                    n[0] = srgbToLinear(r);
                    n[1] = srgbToLinear(g);
                    n[2] = srgbToLinear(bl);
                }
    });
}

namespace
{

// Tetrahedral reading of the table over a row, without branches so that the
// loop vectorises: the corner, the end of the edge along the largest
// fraction, the far corner of the face along the two largest, and the
// opposite corner, weighted by the sorted fractions (four nodes instead of
// eight).
LUMETTA_ROW_LOOP void readTableRow(const float *__restrict nodes, float *__restrict r, float *__restrict g,
                                   float *__restrict b, int w)
{
    constexpr float top = static_cast<float>(kSide - 1);
    constexpr std::int32_t ds = static_cast<std::int32_t>(kStride), dg = kSide * ds, dr = kSide * dg;
    for (int x = 0; x < w; ++x) {
        const float fr = std::min(std::max(r[x], 0.0f), 1.0f) * top;
        const float fg = std::min(std::max(g[x], 0.0f), 1.0f) * top;
        const float fb = std::min(std::max(b[x], 0.0f), 1.0f) * top;
        const std::int32_t ir = std::min(static_cast<std::int32_t>(fr), kSide - 2);
        const std::int32_t ig = std::min(static_cast<std::int32_t>(fg), kSide - 2);
        const std::int32_t ib = std::min(static_cast<std::int32_t>(fb), kSide - 2);
        const float tr = fr - static_cast<float>(ir), tg = fg - static_cast<float>(ig),
                    tb = fb - static_cast<float>(ib);
        // Largest fraction first (red wins ties, then green), smallest last
        // (blue loses ties, then green).
        const bool rg = tr >= tg, gb = tg >= tb, rb = tr >= tb;
        const std::int32_t first = rg && rb ? dr : (gb ? dg : ds);
        const std::int32_t last = rb && gb ? ds : (rg ? dg : dr);
        const float w1 = std::max(tr, std::max(tg, tb)), w3 = std::min(tr, std::min(tg, tb));
        const float w2 = tr + tg + tb - w1 - w3;
        const std::int32_t c = ir * dr + ig * dg + ib * ds;
        const std::int32_t o1 = c + first, o2 = c + dr + dg + ds - last, o3 = c + dr + dg + ds;
        const float k0 = 1.0f - w1, k1 = w1 - w2, k2 = w2 - w3;
        r[x] = nodes[c] * k0 + nodes[o1] * k1 + nodes[o2] * k2 + nodes[o3] * w3;
        g[x] = nodes[c + 1] * k0 + nodes[o1 + 1] * k1 + nodes[o2 + 1] * k2 + nodes[o3 + 1] * w3;
        b[x] = nodes[c + 2] * k0 + nodes[o1 + 2] * k1 + nodes[o2 + 2] * k2 + nodes[o3 + 2] * w3;
    }
}

} // namespace

void CastShiftTable::applyRow(float *r, float *g, float *b, int w) const
{
    readTableRow(nodes_.data(), r, g, b, w);
}

} // namespace lumetta::engine
