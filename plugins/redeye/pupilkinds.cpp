#include "plugins/redeye/pupilkinds.h"

#include <algorithm>

namespace lumetta::redeye
{

namespace
{

float smoothstep(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// How much a pixel is each kind of pupil red, 0..1. The hue is green's lead
// over blue against red's lead over green: 0 for a pure red (below 0 toward
// magenta), growing toward orange. Flash red in a pupil is a pure red with
// green and blue both low; a warm brown or hazel iris, a lid's shadow and
// ruddy skin are an orange-tinged or dull red whose red stands barely twice
// above green, however dark the pixel.
struct Kinds {
    float deep = 0, orange = 0, pink = 0, crimson = 0;
};

Kinds kindsOf(float r, float g, float b)
{
    Kinds k;
    const float m = std::max(g, b);
    // Red at most 40 levels above both others is no pupil of any kind (most
    // pixels of a photo end here).
    if (r - m <= 40.0f)
        return k;
    const float lead = smoothstep((r - m - 40.0f) / 20.0f);
    const float ratio = r / std::max(m, 1.0f);
    const float hue = (g - b) / std::max(r - g, 1.0f);
    // Deep red: red near 2.5 times both others or more, a hue hardly orange.
    k.deep = lead * smoothstep((ratio - 2.2f) / 0.25f) * smoothstep((0.3f - hue) / 0.1f);
    // A flash can light a pupil orange-red: then it is bright and nearly
    // without blue, which a brown or amber iris never is.
    k.orange = lead * smoothstep((r - 170.0f) / 15.0f) * smoothstep((0.15f - std::min(g, b) / r) / 0.04f) *
               smoothstep((ratio - 1.8f) / 0.1f);
    // A pink pupil is bright and of a pure or bluish red; skin at the corner
    // of an eye is neither bright nor red enough.
    k.pink = lead * smoothstep((r - 185.0f) / 20.0f) * smoothstep((ratio - 1.6f) / 0.12f) *
             smoothstep((0.2f - hue) / 0.1f);
    // Flash red through a dark pupil, as a compressed photo keeps it: a
    // crimson, its blue at or above its green and its green under a third of
    // its red. A lid's shadow or ruddy skin has green near half its red, and a
    // brown iris more green than blue.
    k.crimson = lead * smoothstep((ratio - 1.75f) / 0.1f) *
                smoothstep((r / std::max(g, 1.0f) - 2.9f) / 0.2f) * smoothstep((0.02f - hue) / 0.08f);
    return k;
}

// The hue of a pupil's edge, 0..1: the pupil's own, or the orange of an
// orange-red pupil blended with a dark iris (still nearly without blue);
// never a warm brown iris's.
float rimHue(float r, float g, float b)
{
    return std::max(smoothstep((0.35f - (g - b) / std::max(r - g, 1.0f)) / 0.1f),
                    smoothstep((0.3f - std::min(g, b) / r) / 0.1f));
}

// How far red leads green and blue, 0..1, in the hue of a pupil's edge: from
// minRatio times both (fully ratioWidth above it) and more than minLead levels.
float redLeadInRimHue(float r, float g, float b, float minRatio, float ratioWidth, float minLead)
{
    const float m = std::max(g, b);
    if (r - m <= minLead)
        return 0.0f;
    const float ratio = r / std::max(m, 1.0f);
    return smoothstep((ratio - minRatio) / ratioWidth) * smoothstep((r - m - minLead) / 20.0f) *
           rimHue(r, g, b);
}

} // namespace

float pupilRedness(float r, float g, float b)
{
    const Kinds k = kindsOf(r, g, b);
    return std::max({k.deep, k.orange, k.pink, k.crimson});
}

float pupilRimRedness(float r, float g, float b)
{
    // Red more than 1.65 times green and blue, fully from 1.77 times; a faint
    // trace of red left at the very edge would show as a ring.
    return redLeadInRimHue(r, g, b, 1.65f, 0.12f, 30.0f);
}

float pupilEdgeRedness(float r, float g, float b)
{
    return std::max(redLeadInRimHue(r, g, b, 1.4f, 0.15f, 12.0f), pupilRimRedness(r, g, b));
}

} // namespace lumetta::redeye
