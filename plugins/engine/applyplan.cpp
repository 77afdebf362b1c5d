#include "plugins/engine/applyplan.h"

#include <algorithm>
#include <cmath>

#include "plugins/engine/colourmath.h"

namespace lumetta::engine {

namespace {

// Log2 luminance a well-exposed photo averages to (a little under mid grey:
// the log average weighs shadows heavily).
constexpr float kTargetLogAverage = -2.75f;
// Log2 luminance of well-exposed skin.
constexpr float kTargetSkinLog = -2.0f;
// Spread (standard deviation of encoded luma) of a photo of normal contrast.
constexpr float kTargetSpread = 0.22f;

int tintModeIndex(int mode)
{
    return (mode >= VEK_TINT_AGGRESSIVE && mode <= VEK_TINT_STRONGEST) ? mode : VEK_TINT_DEFAULT;
}

// Share of the cast removed, and the chroma (L*a*b* units) left alone as the
// photo's own colour, per tint mode.
constexpr float kTintShare[4] = {0.95f, 0.9f, 0.6f, 1.0f};
constexpr float kTintKeep[4] = {2.0f, 2.5f, 4.0f, 1.0f};
// Cast chroma above which a cast counts as abnormal, per tint mode.
constexpr float kAbnormalChroma[4] = {5.0f, 7.0f, 10.0f, 3.5f};

float softDeadZone(float x, float zone)
{
    if (x > zone)
        return x - zone;
    if (x < -zone)
        return x + zone;
    return 0.0f;
}

bool isFinite(float x)
{
    return std::isfinite(x);
}

} // namespace

bool castIsAbnormal(const ProfileStats& stats, int tintMode)
{
    return stats.castChroma > kAbnormalChroma[tintModeIndex(tintMode)];
}

int chooseStrength(const ProfileStats& stats, const VEKApplyBlock& block)
{
    // Never push the brightest tones far beyond white: the headroom left above
    // the 99th percentile bounds the lift (the local fade protects them anyway).
    const float p99 = std::max(1e-4f, srgbToLinear(stats.p99));
    const float headroom = -std::log2(p99);
    float gap = std::min(kTargetLogAverage - stats.logAverage, headroom + 0.6f);
    // Face-aware: let well-exposed skin steer when there is enough of it; a
    // face may be lifted further into the highlights' headroom.
    if (block.useFAE && stats.skinFraction > 0.005f) {
        const float share = std::min(1.0f, stats.skinFraction * 8.0f);
        const float skinGap = std::min(kTargetSkinLog - stats.skinLogAverage, headroom + 1.5f);
        gap += share * (skinGap - gap);
    }
    gap -= 0.2f; // a dead zone: a photo close to the target is left alone
    if (!(gap > 0.0f))
        return 0;
    static constexpr float kAggressiveness[3] = {0.85f, 1.0f, 1.2f};
    const int a = std::clamp(block.aggressiveness, 0, 2);
    const int limit = std::clamp(block.maxStrength, 0, 150);
    const int s = static_cast<int>(std::lround(gap / kEvPerStrength * kAggressiveness[a]));
    return std::clamp(s, 0, limit);
}

ApplyPlan planApply(const VEKApplyBlock& block, const ProfileStats& stats, float amount)
{
    ApplyPlan p;
    p.amount = std::clamp(amount, 0.0f, 1.0f);

    // Tint removal.
    if (block.tintRemoval && isFinite(block.tintScale) && block.tintScale > 0.0f && stats.castChroma > 0.0f) {
        const int m = tintModeIndex(block.tintMode);
        const float share = std::min(1.5f, block.tintScale) * kTintShare[m]
            * std::max(0.0f, stats.castChroma - kTintKeep[m]) / stats.castChroma;
        if (share > 0.0f) {
            float r = std::exp(-stats.castU * share), g = 1.0f, b = std::exp(-stats.castV * share);
            const float y = luminance(r, g, b);
            p.wb[0] = r / y;
            p.wb[1] = g / y;
            p.wb[2] = b / y;
            p.whiteBalance = true;
        }
    }

    // Exposure.
    if (block.autoStrength)
        p.strength = chooseStrength(stats, block);
    else
        p.strength = std::clamp(block.strength, 0, 150);
    p.exposureEv = static_cast<float>(p.strength) * kEvPerStrength;
    p.highlightShoulder = block.dynamicRange != 0;
    if (p.highlightShoulder) {
        p.liftFadeStart = -2.0f;
        p.liftFadeEnd = 0.0f;
    } else {
        p.liftFadeStart = -1.0f;
        p.liftFadeEnd = 0.75f;
    }

    // Skin-depth bias: lifts skin toward the brightness the preference asks for.
    if (block.biasMode > VEK_BIAS_NONE && block.biasMode <= VEK_BIAS_BRIGHTER_PREFERENCE && isFinite(block.biasScale)) {
        static constexpr float kBiasEv[4] = {0.0f, 0.45f, 0.25f, 0.65f};
        p.biasEv = kBiasEv[block.biasMode] * std::clamp(block.biasScale, 0.0f, 2.0f);
    }

    // Contrast, black point and highlight roll-off.
    const float lift = p.exposureEv;
    p.shoulderMax = std::exp2(lift + p.biasEv);
    if (block.contrastOn) {
        const float c = static_cast<float>(std::clamp(block.contrast, 0, 100));
        if (block.contrastMode == 0) {
            const float gap = std::log(kTargetSpread / std::max(0.02f, stats.stdEncoded));
            const float closure = std::min(1.0f, c / 50.0f) * 0.9f;
            const float extra = 0.35f * std::max(0.0f, c - 50.0f) / 50.0f;
            p.contrastSlope = std::exp(std::clamp(closure * softDeadZone(gap, 0.1f) + extra, -0.5f, 1.0f));
            const float mean = srgbToLinear(stats.meanEncoded) * std::exp2(0.8f * lift);
            p.contrastPivot = std::clamp(encodeFast(mean), 0.3f, 0.7f);
        } else {
            p.localContrast = c / 100.0f * 0.8f;
        }
    }
    if (block.contrastOn || lift > 0.0f) {
        const float black = static_cast<float>(std::clamp(block.blackEnhancement, 0, 25)) / 25.0f;
        const float low = encodeFast(srgbToLinear(stats.pLow) * std::exp2(lift));
        p.blackPoint = std::min(low, 0.12f * black);
    }

    // Colour.
    if (block.vibrancyOn && block.vibrancy > 0)
        p.vibrancy = static_cast<float>(std::min(block.vibrancy, 200)) / 100.0f * 0.6f;
    if (block.fidelityOn && isFinite(block.fidelity) && block.fidelity > 0.0f) {
        p.vivid = block.fidelityMode != 0;
        p.fidelity = std::min(1.0f, block.fidelity) * (p.vivid ? 0.6f : 0.3f);
    }
    if (block.skinToneOn && isFinite(block.skinToneScale) && block.skinToneScale > 0.0f)
        p.skinTone = std::min(2.0f, block.skinToneScale) * 0.8f;
    if (block.lightDiffusionOn && isFinite(block.lightDiffusion) && block.lightDiffusion > 0.0f)
    {
        p.glow = std::min(1.0f, block.lightDiffusion);
        // Glow starts at half the photo's own highlight level, so a dim photo
        // glows too.
        p.glowThreshold = std::clamp(0.3f * srgbToLinear(stats.p99), 0.03f, 0.4f);
    }
    if (block.sharpenOn && isFinite(block.sharpenScale) && block.sharpenScale > 0.0f)
        p.sharpen = std::min(2.0f, block.sharpenScale) * 0.9f;

    const bool tone = p.exposureEv > 0.0f || p.blackPoint > 0.0f || p.contrastSlope != 1.0f || p.biasEv > 0.0f
        || p.localContrast > 0.0f;
    p.any = p.amount > 0.0f
        && (tone || p.whiteBalance || p.vibrancy > 0.0f || p.fidelity > 0.0f || p.skinTone > 0.0f || p.glow > 0.0f
            || p.sharpen > 0.0f);
    return p;
}

} // namespace lumetta::engine
