#ifndef LUMETTA_PLUGINS_ENGINE_COLOURADJUST_H
#define LUMETTA_PLUGINS_ENGINE_COLOURADJUST_H

// Per-pixel colour adjustments in linear light, each keeping luminance:
// vibrancy (raises saturation most where it is low, sparing skin), colour
// fidelity (standard: a gentle overall gain; vivid: stronger, with deeper
// skies and foliage) and skin-tone correction (pulls skin hues toward the
// natural band of skin).

#include <algorithm>

#include "plugins/engine/colourmath.h"
#include "plugins/engine/skinweight.h"

namespace lumetta::engine
{

// Scales the chroma of (r, g, b) around its luminance y by k, limited so that
// no channel goes below zero.
inline void scaleChroma(float &r, float &g, float &b, float y, float k)
{
    if (k > 1.0f) {
        const float lowest = std::min(r, std::min(g, b));
        if (lowest < y) {
            const float limit = y / (y - lowest);
            k = std::min(k, limit);
        }
    }
    r = y + k * (r - y);
    g = y + k * (g - y);
    b = y + k * (b - y);
}

inline float saturationOf(float r, float g, float b)
{
    const float hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
    return hi > 1e-6f ? (hi - lo) / hi : 0.0f;
}

inline void applyVibrancy(float &r, float &g, float &b, float amount)
{
    const float y = luminance(r, g, b);
    const float sat = saturationOf(r, g, b);
    const float skin = skinWeight(r, g, b);
    const float dull = (1.0f - sat) * (1.0f - sat);
    scaleChroma(r, g, b, y, 1.0f + amount * dull * (1.0f - 0.75f * skin));
}

inline void applyFidelity(float &r, float &g, float &b, float amount, bool vivid)
{
    const float y = luminance(r, g, b);
    float k = 1.0f + amount * (1.0f - 0.5f * saturationOf(r, g, b));
    if (vivid && (b > r || g > r))
        k += 0.5f * amount; // skies and foliage
    scaleChroma(r, g, b, y, k);
}

inline void applySkinTone(float &r, float &g, float &b, float amount)
{
    const float w = skinWeight(r, g, b) * amount;
    if (w <= 0.0f)
        return;
    const float y = luminance(r, g, b);
    const SkinChroma c = skinChroma(r, g, b);
    // Natural skin sits near log2(g/b) = 0.95 log2(r/g), at moderate
    // saturation; move hue and red-green balance toward it.
    const float v = c.v + std::min(1.0f, w) * (0.95f * c.u - c.v);
    const float u = c.u + std::min(1.0f, w) * 0.3f * (std::clamp(c.u, 0.5f, 1.2f) - c.u);
    float nr = g * fastExp2(u), ng = g, nb = g * fastExp2(-v);
    const float ny = luminance(nr, ng, nb);
    if (ny <= 1e-6f)
        return;
    const float s = y / ny;
    r = nr * s;
    g = ng * s;
    b = nb * s;
}

} // namespace lumetta::engine

#endif
