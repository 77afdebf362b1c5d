#include "plugins/engine/castestimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugins/engine/colourmath.h"

namespace lumetta::engine {

namespace {
struct Sample {
    float a, b, weight;
};

// Chroma beyond which a pixel is a coloured object, not a tinted neutral.
constexpr float kNeutralReach = 20.0f;
} // namespace

void castToLogChroma(float a, float b, float& u, float& v)
{
    float r, g, bl;
    labToLinearRgb({50.0f, a, b}, r, g, bl);
    r = std::max(r, 1e-4f);
    g = std::max(g, 1e-4f);
    bl = std::max(bl, 1e-4f);
    u = std::log(r / g);
    v = std::log(bl / g);
}

CastEstimate estimateCast(const LinearImage& image)
{
    CastEstimate est;
    const size_t n = image.r.size();
    // About 80,000 samples are plenty.
    const size_t step = std::max<size_t>(1, n / 80000);
    std::vector<Sample> samples;
    std::vector<float> lum;
    samples.reserve(n / step + 1);
    for (size_t i = 0; i < n; i += step) {
        const float r = image.r[i], g = image.g[i], b = image.b[i];
        const float y = luminance(r, g, b);
        // Very dark pixels carry noise, clipped ones no colour.
        if (y < 0.01f || std::max(r, std::max(g, b)) > 0.97f)
            continue;
        const Lab lab = linearRgbToLab(r, g, b);
        // Scale to what the cast would be on a mid grey (L* 50).
        const float k = 50.0f / std::max(10.0f, lab.L);
        const float a = lab.a * k, bb = lab.b * k;
        if (std::hypot(a, bb) > kNeutralReach)
            continue;
        samples.push_back({a, bb, std::min(1.0f, y / 0.05f)});
        lum.push_back(y);
    }
    if (samples.size() < 64)
        return est;

    // Mean shift from neutral with a narrowing kernel.
    float ca = 0.0f, cb = 0.0f;
    double support = 0;
    for (float bandwidth : {10.0f, 8.0f, 7.0f, 6.0f, 6.0f, 6.0f}) {
        double ta = 0, tb = 0, tw = 0;
        const float inv = 1.0f / (bandwidth * bandwidth);
        for (const Sample& s : samples) {
            const float da = s.a - ca, db = s.b - cb;
            const float d2 = (da * da + db * db) * inv;
            if (d2 > 4.0f)
                continue;
            const float w = s.weight * (1.0f - 0.25f * d2);
            ta += s.a * w;
            tb += s.b * w;
            tw += w;
        }
        if (tw <= 0)
            break;
        ca = static_cast<float>(ta / tw);
        cb = static_cast<float>(tb / tw);
        support = tw;
    }
    est.a = ca;
    est.b = cb;
    est.support = static_cast<float>(support / static_cast<double>(n / step));
    castToLogChroma(ca, cb, est.u, est.v);
    return est;
}

} // namespace lumetta::engine
