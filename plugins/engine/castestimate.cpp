#include "plugins/engine/castestimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugins/engine/colourmath.h"

namespace lumetta::engine {

namespace {
struct Sample {
    float u, v, weight;
};
} // namespace

CastEstimate estimateCast(const LinearImage& image)
{
    std::vector<Sample> samples;
    samples.reserve(image.r.size());
    std::vector<float> lum;
    lum.reserve(image.r.size());
    for (size_t i = 0; i < image.r.size(); ++i) {
        const float r = image.r[i], g = image.g[i], b = image.b[i];
        const float y = luminance(r, g, b);
        // Very dark pixels carry noise, clipped ones no colour.
        if (y < 0.01f || std::max(r, std::max(g, b)) > 0.97f || std::min(r, std::min(g, b)) < 0.0005f)
            continue;
        // Mid tones speak most reliably for the light.
        const float w = std::min(1.0f, y / 0.05f);
        samples.push_back({std::log(r / g), std::log(b / g), w});
        lum.push_back(y);
    }
    CastEstimate est;
    if (samples.size() < 16)
        return est;

    double su = 0, sv = 0, sw = 0;
    for (const Sample& s : samples) {
        su += s.u * s.weight;
        sv += s.v * s.weight;
        sw += s.weight;
    }
    float u = static_cast<float>(su / sw), v = static_cast<float>(sv / sw);

    // Robust refinement: Cauchy weights around the current estimate, narrowing.
    for (float radius : {0.5f, 0.3f, 0.2f, 0.14f, 0.1f}) {
        double tu = 0, tv = 0, tw = 0;
        const float r2 = radius * radius;
        for (const Sample& s : samples) {
            const float du = s.u - u, dv = s.v - v;
            const float w = s.weight / (1.0f + (du * du + dv * dv) / r2);
            tu += s.u * w;
            tv += s.v * w;
            tw += w;
        }
        if (tw <= 0)
            break;
        u = static_cast<float>(tu / tw);
        v = static_cast<float>(tv / tw);
    }

    // White patch: the brightest unclipped 2 %; trusted when it is near-neutral
    // relative to the robust estimate (a bright coloured object is not white).
    std::vector<float> sorted = lum;
    const size_t k = sorted.size() - 1 - sorted.size() / 50;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
    const float threshold = sorted[k];
    double wu = 0, wv = 0;
    int wn = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (lum[i] >= threshold) {
            wu += samples[i].u;
            wv += samples[i].v;
            ++wn;
        }
    }
    if (wn > 0) {
        const float pu = static_cast<float>(wu / wn), pv = static_cast<float>(wv / wn);
        const float d = std::hypot(pu - u, pv - v);
        const float trust = 0.4f * std::max(0.0f, 1.0f - d / 0.15f);
        u += trust * (pu - u);
        v += trust * (pv - v);
    }
    est.u = u;
    est.v = v;
    return est;
}

} // namespace lumetta::engine
