/*
 * Converts a correction layer's parameters into the gated per-layer block and derives from that
 * block what later steps need. Most of the code is generated by expanding the field table with a
 * different macro for each job: fromParams converts, sameAs compares and faceParams writes values
 * back. applyBlock fills the engine's record by hand, and the needs functions tell whether a step
 * has work. A new table row joins the three expansions by itself, but reaches the engine record or
 * a needs test only when added there.
 */
#include "platform/apply/layerengineparams.h"

#include "model/params/vekparams.h"
#include "plugins/engine/vekengineapi.h"

#include <cstring>

namespace
{

// How each conversion rule of the field table reads the VEKParams block `in`.
#define CONVERT_Copy(n, t, s, g, gate) out.n = static_cast<t>(in.s);
#define CONVERT_NonZero(n, t, s, g, gate) out.n = in.s ? 1 : 0;
#define CONVERT_And(n, t, s, g, gate) out.n = (in.g && in.s) ? 1 : 0;
// The level is fixed to TCC, so this rule only suits the vibrancy row. A TCC of 0 still counts as
// on; -1 switches it off.
#define CONVERT_AndNotNegative(n, t, s, g, gate) out.n = (in.g && in.s && in.TCC >= 0) ? 1 : 0;
#define CONVERT_AndExactlyOne(n, t, s, g, gate) out.n = (in.g && in.s == 1) ? 1 : 0;
// Both switches are required: with binLUT on but bGroupPreprocess off, the corrective LUT becomes
// the zero identifier.
#define CONVERT_LutWhen(n, t, s, g, gate) out.n = (in.gate && in.g) ? in.s : LutId{};
#define CONVERT_GroupValue(n, t, s, g, gate) out.n = in.g ? static_cast<t>(in.s) : t{};
// Pastes the rule column onto CONVERT_, so a new rule name needs a CONVERT_ macro here and a BACK_
// macro in faceParams.
#define CONVERT_FIELD(n, t, rule, s, g, gate, def) CONVERT_##rule(n, t, s, g, gate)

bool same(const LutId &a, const LutId &b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

template <typename T> bool same(const T &a, const T &b)
{
    return a == b; // floats as numbers: a NaN is never equal
}

// The fields whose comparison follows the automatic strength selection.
bool strengthField(const char *name)
{
    // Matched as text against the table's names. If a row were renamed without changing these
    // strings, its field would be compared in both strength modes.
    return std::strcmp(name, "iStrength") == 0 || std::strcmp(name, "iMaxStrength") == 0;
}

} // namespace

// Every table field is overwritten, while the noise metadata, which is not in the table, keeps its
// defaults.
LayerEngineParams LayerEngineParams::fromParams(const VEKParams &in)
{
    LayerEngineParams out;
    LAYER_ENGINE_FIELDS(CONVERT_FIELD)
    out.fresh = 0;
    return out;
}

LayerEngineParams LayerEngineParams::copyOf(const LayerEngineParams &block)
{
    LayerEngineParams out = block;
    out.fresh = 0;
    return out;
}

// Only this block's fresh flag is tested, so a converted block can equal a newer one that is still
// fresh.
bool LayerEngineParams::sameAs(const LayerEngineParams &newer) const
{
    if (fresh)
        return false;
    // Taking the mode from this block alone is enough: the switch is itself a compared field, so
    // blocks in different modes differ anyway.
    const bool automatic = bUseAutomaticStrengthSelection != 0;
#define COMPARE_FIELD(n, t, rule, s, g, gate, def)                                                           \
    if (std::strcmp(#n, "eAggressiveness") == 0 ? automatic : strengthField(#n) ? !automatic : true)         \
        if (!same(n, newer.n))                                                                               \
            return false;
    LAYER_ENGINE_FIELDS(COMPARE_FIELD)
#undef COMPARE_FIELD
    if (noiseMetadataInt != newer.noiseMetadataInt || hasNoiseMetadataText != newer.hasNoiseMetadataText)
        return false;
    // Both flags are equal by now, so the text matters only when both blocks have one.
    return !hasNoiseMetadataText || noiseMetadataText == newer.noiseMetadataText;
}

VEKApplyBlock LayerEngineParams::applyBlock() const
{
    VEKApplyBlock b;
    // Record fields not assigned below reach the engine as 0.
    std::memset(&b, 0, sizeof b);
    const bool bias = bBias != 0;
    b.version = 1;
    b.tintRemoval = bAbnormalTintRemoval;
    b.tintMode = eTintMode;
    b.tintScale = fTintScale;
    b.blackEnhancement = iBlackEnhancement;
    b.vibrancyOn = bVibrancy;
    b.vibrancy = iVibrancy;
    // Strength and autoStrength exclude each other. With bEnabled 1 and iStrength 40, manual mode
    // sends 40 and 0, automatic mode 0 and 1; with bEnabled 0 both are 0.
    b.strength = (bEnabled == 1 && bUseAutomaticStrengthSelection == 0) ? iStrength : 0;
    b.contrastOn = bContrast;
    b.contrastMode = eContrastMode;
    b.contrast = int32_t(fContrast * 100.0f);
    b.biasMode = bias ? eBiasMode : 0;
    // The stored value is a whole percentage, so it becomes a float before the division: 50 gives
    // 0.5.
    b.biasScale = bias ? float(fBiasScale) / 100.0f : 0.0f;
    b.sharpenOn = bSharpen;
    b.sharpenScale = fSharpenScale;
    b.autoStrength = (bEnabled == 1 && bUseAutomaticStrengthSelection == 1) ? 1 : 0;
    b.useFAE = bUseFAE ? 1 : 0;
    b.aggressiveness = eAggressiveness;
    b.maxStrength = iMaxStrength;
    // Despite their names, bInfrared and fInfrared are converted from skinToneCorrectionOn and
    // skinToneScale.
    b.skinToneOn = bInfrared;
    b.skinToneScale = fInfrared;
    b.lightDiffusionOn = bLightDiffusion;
    b.lightDiffusion = float(lightDiffusionAmount) / 100.0f;
    // Mode 1 turns the range step on only together with exposure or contrast, mode 2 turns it off,
    // and any other value, including the default 0, turns it on.
    if (dynamicRangeMode == 1)
        b.dynamicRange = (bEnabled == 1 || bContrast == 1) ? 1 : 0;
    else
        b.dynamicRange = dynamicRangeMode == 2 ? 0 : 1;
    b.fidelityOn = bDCF;
    b.fidelityMode = eDCFMode;
    b.fidelity = float(fidelity) / 100.0f;
    return b;
}

// Looks at switches only, so a feature that is on with a zero level still asks for the engine.
bool LayerEngineParams::needsCoreEngine() const
{
    return bAbnormalTintRemoval || bEnabled || bContrast || bVibrancy || bDCF || bSharpen ||
           bLightDiffusion || bInfrared || bBias;
}

// Unlike the core-engine test, this needs a level as well: a feature that is on at level 0 does
// not count.
bool LayerEngineParams::needsFaceRetouching() const
{
    const std::pair<int, int> features[] = {
        {fbSmooth, fbSmoothLevel},         {fbSkinToning, fbSkinToningLevel}, {fbBlush, fbBlushLevel},
        {fbLipSharpen, fbLipSharpenLevel}, {fbTeeth, fbTeethLevel},           {fbSlim, fbSlimLevel},
        {fbEnhance, fbEnhanceLevel},       {fbEnlarge, fbEnlargeLevel},       {fbEyeCirc, fbEyeCircLevel},
        {fbCatchLight, fbCatchLightLevel}, {fbBlemish, fbBlemishLevel},       {fbDeFlash, fbDeFlashLevel},
        {mascaraOn, mascaraLevel},         {eyeshadowOn, eyeshadowLevel},     {eyelinerOn, eyelinerLevel},
        {lipstickOn, lipstickLevel},       {liplinerOn, liplinerLevel}};
    for (const auto &f : features)
        if (f.first && f.second >= 1)
            return true;
    return false;
}

// Runs the table backwards. Switches return already gated, which is why the four face groups can
// be forced on: with fbTeethOn set but bGroupFace off, fbTeeth is 0 and fbTeethOn comes back
// false. Copy and And rows outside the face tools are written back too.
VEKParams LayerEngineParams::faceParams() const
{
    VEKParams out = {};
    // Copied and gated fields go back to the field they came from; the other
    // rules do not concern faces.
#define BACK_Copy(n, t, s) out.s = static_cast<decltype(out.s)>(n);
#define BACK_And(n, t, s) out.s = n != 0;
// Rules with an empty expansion leave their source fields as the initialiser set them.
#define BACK_NonZero(n, t, s)
#define BACK_AndNotNegative(n, t, s)
#define BACK_AndExactlyOne(n, t, s)
#define BACK_LutWhen(n, t, s)
#define BACK_GroupValue(n, t, s)
#define BACK_FIELD(n, t, rule, s, g, gate, def) BACK_##rule(n, t, s)
    LAYER_ENGINE_FIELDS(BACK_FIELD)
#undef BACK_FIELD
#undef BACK_Copy
#undef BACK_And
#undef BACK_NonZero
#undef BACK_AndNotNegative
#undef BACK_AndExactlyOne
#undef BACK_LutWhen
#undef BACK_GroupValue
    out.bGroupSkin = out.bGroupEyes = out.bGroupFace = out.bGroupMakeup = true;
    return out;
}

// The corrective input LUT is not counted, as it comes from the layer's own identifier.
bool LayerEngineParams::needsBuiltinInputLut() const
{
    return bPreprocessEV || skyOn || foliageOn;
}
