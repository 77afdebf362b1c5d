#ifndef LUMETTA_PLUGINS_ENGINE_SKINWEIGHT_H
#define LUMETTA_PLUGINS_ENGINE_SKINWEIGHT_H

// How much a linear-light colour looks like skin, 0..1. Skin of every depth
// lies along one band of log-chroma: red above green above blue, with
// log2(g/b) between about 0.55 and 1.6 times log2(r/g).

#include "plugins/engine/colourmath.h"

namespace lumetta::engine
{

// Smooth bump: 0 outside [lo, hi], 1 inside [lo + edge, hi - edge].
inline float bump(float x, float lo, float hi, float edge)
{
    if (x <= lo || x >= hi)
        return 0.0f;
    const float a = (x - lo) / edge, b = (hi - x) / edge;
    const float t = a < b ? a : b;
    if (t >= 1.0f)
        return 1.0f;
    return t * t * (3.0f - 2.0f * t);
}

struct SkinChroma {
    float u; // log2(r / g)
    float v; // log2(g / b)
};

inline SkinChroma skinChroma(float r, float g, float b)
{
    const float eps = 1e-5f;
    return {fastLog2(r + eps) - fastLog2(g + eps), fastLog2(g + eps) - fastLog2(b + eps)};
}

inline float skinWeight(float r, float g, float b)
{
    if (r <= g || g <= b || r < 0.005f)
        return 0.0f;
    const SkinChroma c = skinChroma(r, g, b);
    return bump(c.u, 0.25f, 1.9f, 0.15f) * bump(c.v / c.u, 0.45f, 1.75f, 0.2f);
}

} // namespace lumetta::engine

#endif
