/*
 * Works out which features of a parameter block are really in force once their tool groups are
 * taken into account. The field table drives the general rule that folds a group switch into a
 * feature switch, while two tables of member pointers pair the face and finishing switches with
 * their amounts. The gating changes a copy and the tests only read the block they are given;
 * disableV3Adjustments alone edits parameters in place, across the layers of its object.
 */
#include "model/presets/paramsgating.h"

#include "model/params/qvekparams.h"
#include "model/presets/presetvaluecodec.h"

#include <cstring>

namespace
{

// Neutral density is gated by Preprocess in the panels but has always reached
// the engine and the text export on its own switch.
bool combinedInGatedCopy(const VekFieldInfo &field)
{
    // The compare kind alone would not single out neutral density, so it is excepted by name;
    // strcmp is nonzero for a different name.
    return field.type == VekFieldType::Bool && field.compare == VekCompare::Gated &&
           std::strcmp(field.name, "bNeutralDensity") != 0;
}

struct FacePair {
    bool VEKParams::*on;
    int VEKParams::*level;
    VekGroup group; // None: counts whatever the groups
};

const FacePair kFacePairs[] = {
    {&VEKParams::fbSmoothOn, &VEKParams::fbSmooth, VekGroup::Skin},
    {&VEKParams::fbBlemishOn, &VEKParams::fbBlemish, VekGroup::Skin},
    {&VEKParams::fbDeflashOn, &VEKParams::fbDeflash, VekGroup::Skin},
    {&VEKParams::fbSkinToningOn, &VEKParams::fbSkinToning, VekGroup::Makeup},
    {&VEKParams::fbBlushOn, &VEKParams::fbBlush, VekGroup::Makeup},
    {&VEKParams::fbLipSharpOn, &VEKParams::fbLipSharp, VekGroup::Face},
    {&VEKParams::fbTeethOn, &VEKParams::fbTeeth, VekGroup::Face},
    {&VEKParams::fbFaceSlimOn, &VEKParams::fbFaceSlim, VekGroup::Face},
    {&VEKParams::fbEyeEnhanceOn, &VEKParams::fbEyeEnhance, VekGroup::Eyes},
    {&VEKParams::fbEyeEnlargeOn, &VEKParams::fbEyeEnlarge, VekGroup::Eyes},
    {&VEKParams::fbEyeCirclesOn, &VEKParams::fbEyeCircles, VekGroup::Eyes},
    {&VEKParams::fbCatchlightOn, &VEKParams::fbCatchlight, VekGroup::Eyes},
    {&VEKParams::bMascara, &VEKParams::iMascara, VekGroup::None},
    {&VEKParams::bEyeshadow, &VEKParams::iEyeshadow, VekGroup::None},
    {&VEKParams::bEyeliner, &VEKParams::iEyeliner, VekGroup::None},
    {&VEKParams::bLipstick, &VEKParams::iLipstick, VekGroup::None},
    {&VEKParams::bLipliner, &VEKParams::iLipliner, VekGroup::None},
};

struct FinishPair {
    bool VEKParams::*on;
    int VEKParams::*value;
};
const FinishPair kFinishPairs[] = {
    {&VEKParams::bFinishTemp, &VEKParams::iFinishTemp},
    {&VEKParams::bFinishTint, &VEKParams::iFinishTint},
    {&VEKParams::bFinishExposure, &VEKParams::iFinishExposure},
    {&VEKParams::bFinishBlacks, &VEKParams::iFinishBlacks},
    {&VEKParams::bFinishShadows, &VEKParams::iFinishShadows},
    {&VEKParams::bFinishHighlights, &VEKParams::iFinishHighlights},
    {&VEKParams::bFinishWhites, &VEKParams::iFinishWhites},
    {&VEKParams::bFinishSaturation, &VEKParams::iFinishSaturation},
    {&VEKParams::bFinishVibrancy, &VEKParams::iFinishVibrancy},
    {&VEKParams::bFinishContrast, &VEKParams::iFinishContrast},
};

// A pair counts only with its switch on and its level above 0, so a feature switched on at level 0
// is passed over. With withGroups false the group test is skipped altogether.
bool anyFacePair(const VEKParams &p, bool withGroups)
{
    for (const FacePair &pair : kFacePairs) {
        const bool groupOn = !withGroups || groupSwitch(p, pair.group);
        if (p.*pair.on && p.*pair.level > 0 && groupOn)
            return true;
    }
    return false;
}

} // namespace

bool apiGatedParams(VEKParams &gated, const VEKParams &source)
{
    gated = source;
    const VekFieldInfo *fields = vekParamsFields();
    for (int i = 0; i < vekParamsFieldCount(); ++i) {
        if (combinedInGatedCopy(fields[i])) {
            bool &on = presetFieldRef<bool>(gated, fields[i]);
            on = on && groupSwitch(gated, fields[i].group);
        }
    }
    // Red-eye is a number, not a Bool field, so the loop above does not reach it. Only a stored 1
    // with the eye group on gives 1; a stored 2 becomes 0.
    gated.redeye = source.bGroupEyes && source.redeye == 1 ? 1 : 0;
    for (const FinishPair &pair : kFinishPairs) {
        // A value of 25 whose switch is off becomes 0, so users of the copy can take the value
        // without looking at the switch.
        if (!(gated.*pair.on))
            gated.*pair.value = 0;
    }
    // Tested on the copy after the gating: a feature that its group turned off in the loop no
    // longer makes the result false.
    return !gated.bPreprocessEV && !gated.binLUT && !gated.boutLUT && !gated.bBuiltinOutLutVibrancy &&
           !gated.bBuiltinInLutSky && !gated.bBuiltinInLutFoliage;
}

bool faceFeaturesActive(const VEKParams &params)
{
    return anyFacePair(params, false);
}

bool usesFaceBeautification(const VEKParams &params)
{
    return anyFacePair(params, true);
}

void QVEKParams::disableV3Adjustments()
{
    for (int layer = 0; layer < layerCount(); ++layer) {
        VEKParams &p = layerParams(layer);
        p.bPreprocessEV = false;
        p.bNeutralDensity = false;
        p.binLUT = false;
        p.bBuiltinOutLutVibrancy = false;
        p.bBuiltinInLutSky = false;
        p.bBuiltinInLutFoliage = false;
        p.bGroupLooks = false;
        // Only switches and mask types change here. The amounts stay as they were, and layer 0
        // keeps its mask.
        if (layer > 0)
            layerMask(layer).type = MASK_NONE;
    }
}
