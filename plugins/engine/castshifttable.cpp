#include "plugins/engine/castshifttable.h"

#include <algorithm>
#include <cmath>

#include "plugins/engine/colourmath.h"
#include "plugins/shared/rowbands.h"

namespace lumetta::engine {

namespace {

// Below this L*, what is taken off is limited to what the colour shows.
constexpr float kDarkL = 10.0f;
// L* below white over which the shift fades out: near-white highlights are
// often clipped, and white stays white.
constexpr float kFadeW = 10.0f;

constexpr int kSide = CastShiftTable::kSide;
constexpr size_t kStride = 4;  // floats per node: R, G, B and padding

} // namespace

void CastShiftTable::removeShift(float a, float b, float& r, float& g, float& bl)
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
                    float* n = nodes_.data() + ((static_cast<size_t>(ri) * kSide + gi) * kSide + bi) * kStride;
                    n[0] = srgbToLinear(r);
                    n[1] = srgbToLinear(g);
                    n[2] = srgbToLinear(bl);
                }
    });
}

void CastShiftTable::applyRow(float* r, float* g, float* b, int w) const
{
    constexpr float top = static_cast<float>(kSide - 1);
    constexpr size_t dg = kSide * kStride, dr = kSide * dg;
    const float* nodes = nodes_.data();
    for (int x = 0; x < w; ++x) {
        const float fr = std::clamp(r[x], 0.0f, 1.0f) * top;
        const float fg = std::clamp(g[x], 0.0f, 1.0f) * top;
        const float fb = std::clamp(b[x], 0.0f, 1.0f) * top;
        const int ir = std::min(static_cast<int>(fr), kSide - 2);
        const int ig = std::min(static_cast<int>(fg), kSide - 2);
        const int ib = std::min(static_cast<int>(fb), kSide - 2);
        const float tr = fr - static_cast<float>(ir), tg = fg - static_cast<float>(ig), tb = fb - static_cast<float>(ib);
        const float* c = nodes + static_cast<size_t>(ir) * dr + static_cast<size_t>(ig) * dg + static_cast<size_t>(ib) * kStride;
        // Tetrahedral: the corner, the nearest edge's end, the nearest
        // face's far corner and the opposite corner, weighted by the sorted
        // fractions (four nodes instead of eight).
        size_t o1 = dr, o2 = dr + dg;
        float w1 = tr, w2 = tg, w3 = tb;
        if (tr >= tg) {
            if (tg < tb) {
                if (tr >= tb) { o2 = dr + kStride; w2 = tb; w3 = tg; }
                else { o1 = kStride; o2 = dr + kStride; w1 = tb; w2 = tr; w3 = tg; }
            }
        } else if (tb >= tg) {
            o1 = kStride; o2 = dg + kStride; w1 = tb; w2 = tg; w3 = tr;
        } else if (tb >= tr) {
            o1 = dg; o2 = dg + kStride; w1 = tg; w2 = tb; w3 = tr;
        } else {
            o1 = dg; o2 = dr + dg; w1 = tg; w2 = tr; w3 = tb;
        }
        const size_t o3 = dr + dg + kStride;
        float out[3];
        for (int ch = 0; ch < 3; ++ch)
            out[ch] = c[ch] * (1.0f - w1) + c[o1 + ch] * (w1 - w2) + c[o2 + ch] * (w2 - w3) + c[o3 + ch] * w3;
        r[x] = out[0];
        g[x] = out[1];
        b[x] = out[2];
    }
}

} // namespace lumetta::engine
