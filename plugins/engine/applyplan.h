#ifndef LUMETTA_PLUGINS_ENGINE_APPLYPLAN_H
#define LUMETTA_PLUGINS_ENGINE_APPLYPLAN_H

// Turns an apply block and a profile into the concrete settings of one apply:
// which stages run and with what numbers. Everything photo-specific (the
// automatic strength, the cast to remove, the contrast slope, the black point)
// is decided here from the profile, so the per-pixel pass is the same code for
// every photo and size.

#include "plugins/engine/engineprofile.h"

#include <vector>

namespace lumetta::engine
{

// Exposure lift in EV per unit of strength (strength 0..150).
constexpr float kEvPerStrength = 0.03f;

// A face box as fractions of the image's width (both axes, so it holds for
// any size of the same photo).
struct FaceBox {
    float x0, y0, x1, y1;
};

struct ApplyPlan {
    bool any = false;    // false: the image is left exactly as it is
    float amount = 1.0f; // share of the correction blended in

    bool whiteBalance = false;
    float wb[3] = {1, 1, 1}; // multipliers of linear R, G, B
    // The part of the cast removed as a shift of a* and b* (what a cast added
    // after the light shows as: the same tint on dark and bright tones),
    // undone in L*a*b* per colour; black and white stay.
    float castShift[2] = {0, 0};
    bool hasCastShift() const { return castShift[0] != 0.0f || castShift[1] != 0.0f; }

    int strength = 0;            // exposure strength used (chosen, with automatic selection)
    float exposureEv = 0.0f;     // lift of the darkest regions, in EV
    float liftFadeStart = -2.0f; // log2 luminance of the base where the lift starts fading
    float liftFadeEnd = 0.0f;    // ... and where it is gone
    float biasEv = 0.0f;         // extra lift of skin, inside the faces below
    std::vector<FaceBox> skinFaces;
    float localContrast = 0.0f; // gain of large-radius detail (high definition)

    bool highlightShoulder = true; // dynamic range: roll highlights off instead of clipping
    float shoulderMax = 1.0f;      // linear value that the shoulder maps to white
    // Levels: encoded levelsIn[0] and levelsIn[1] move to levelsOut[0] and
    // levelsOut[1], 0 and 1 stay (a piecewise linear stretch, no clipping).
    float levelsIn[2] = {0.0f, 1.0f};
    float levelsOut[2] = {0.0f, 1.0f};
    // Chroma gain of the levels stretch. The levels, the black point and the
    // S-curve then act on each pixel's encoded luma, and its chroma (the
    // channels' offsets from the luma) grows by this in the stretched range
    // instead of with the stretch: a photo that lost only lightness contrast
    // keeps its colours.
    float levelsChroma = 1.0f;
    bool levelsOnLuma() const { return levelsIn[0] != levelsOut[0] || levelsIn[1] != levelsOut[1]; }
    // The photo's neutral axis, as ln(R/G), ln(B/G) of its greys, when no
    // cast is removed: the chroma gain of the levels acts about it, so a
    // cast the photo has is neither grown nor turned.
    float neutral[2] = {0.0f, 0.0f};
    float blackPoint = 0.0f;    // encoded level that becomes black
    float contrastSlope = 1.0f; // slope of the S-curve at its pivot (1: none)
    float contrastPivot = 0.5f; // encoded pivot of the S-curve

    float vibrancy = 0.0f;       // saturation gain for dull colours
    float fidelity = 0.0f;       // saturation gain for all colours
    bool vivid = false;          // vivid fidelity: deeper skies and foliage too
    float skinTone = 0.0f;       // pull of skin hues toward the natural band
    float glow = 0.0f;           // light diffusion
    float glowThreshold = 0.35f; // linear level where highlights start to glow
    float sharpen = 0.0f;        // unsharp-mask gain

    bool needsBase() const { return exposureEv > 0.0f; }
    bool needsDetailBase() const { return localContrast > 0.0f; }
    bool needsGlow() const { return glow > 0.0f; }
};

// How surely a photo is dark by intent, 0..1: it is dark, and its brightest
// light reaches near the top of the range: the photographer exposed for that
// light (dusk, a sunset, night lights, the last light on snow), whatever its
// colour. A photo shot too dark has no such light: its brightest tones fall
// short. The blue hour is dim by nature: a scene whose whole colour is the
// blue of twilight counts as lit from a lower level.
// stretch: the contrast stretch a faded photo will get (1: none), taken no
// further than the photo's channels have room for.
float deliberateDarkness(const ProfileStats &stats, float stretch = 1.0f);

// The automatic exposure strength the profile asks for under the block's
// aggressiveness and maximum.
int chooseStrength(const ProfileStats &stats, const VEKApplyBlock &block);

// How far encoded levels can be stretched about the mean until the darkest
// and brightest of them near black and white (at least 1).
float rangeStretch(float lo, float hi, float mean);

// How much the contrast amount stretches encoded levels about the mean, given
// the darkest and brightest half percent (1: not at all), and the furthest
// stretch the photo's colours leave room for.
float levelsStretch(float lo, float hi, float mean, int contrast, float room = 2.5f);

// Where an encoded input level lands after the plan's exposure lift (an
// estimate on a flat region: the base equals the level).
float liftedLevel(const ApplyPlan &plan, float encoded);

// faces: those the analysis found (none: nothing is lifted as skin).
ApplyPlan planApply(const VEKApplyBlock &block, const ProfileStats &stats, float amount,
                    const VEKFaeFace *faces = nullptr, int faceCount = 0);

// True when VEK_AbnormalTintDetected should report the profile's cast for
// the tint mode.
bool castIsAbnormal(const ProfileStats &stats, int tintMode);

} // namespace lumetta::engine

#endif
