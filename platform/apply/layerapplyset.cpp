/*
 * Turns the platform's per-layer parameter blocks into the plain structures the apply works from.
 * fromParamSet walks the layers of a set and passes each block through fromEngineParams, which
 * copies values, turns integer switches into bools and asks the block itself which library steps
 * it needs. Group switches are not looked at again here, because the block's own conversion has
 * already dealt with them.
 */
#include "platform/apply/layerapplyset.h"

#include "platform/apply/layerengineparams.h"
#include "platform/apply/paramset.h"
#include "plugins/engine/vekengineapi.h"

namespace LayerApplyConversion
{

LayerApplyBlock fromEngineParams(const LayerEngineParams &p)
{
    LayerApplyBlock b;
    b.inputCorrectiveLut = p.lutInputCorrective;
    b.inputCorrectiveStrength = p.lutInputCorrectiveStrength;
    b.outputLut = p.lutOutput;
    b.outputStrength = p.lutOutputStrength;
    b.skyOn = p.skyOn != 0;
    b.skyLut = p.lutInputSky;
    b.skyStrength = p.lutInputSkyStrength;
    b.foliageOn = p.foliageOn != 0;
    b.foliageGreenLut = p.lutInputFoliageGreen;
    b.foliageGreenStrength = p.lutInputFoliageGreenStrength;
    b.foliageBrownLut = p.lutInputFoliageBrown;
    b.foliageBrownStrength = p.lutInputFoliageBrownStrength;
    b.outputVibrancyOn = p.builtinOutVibrancyOn != 0;
    b.colorVibrancy = p.iColorVibrancy;
    b.neutralDensityOn = p.neutralDensityOn != 0;
    b.neutralDensity = p.iNeutralDensity;
    b.preprocessEvOn = p.bPreprocessEV != 0;
    b.preprocessEv = p.iPreprocessEV;

    b.noiseOn = p.nrEnabled != 0;
    b.engineOn = p.needsCoreEngine();
    b.redEyeOn = p.reEnabled != 0;
    b.faceRetouchOn = p.needsFaceRetouching();
    // Built only when a face feature is on with a level of at least 1; otherwise faceParams keeps
    // its empty initial value.
    if (b.faceRetouchOn)
        b.faceParams = p.faceParams();
    b.opacity = p.iOpacity;
    b.engine = p.applyBlock();
    b.noisePreset = p.nrPreset;
    b.noiseStrengthOffset = p.nrStrengthOffset;
    b.noiseDetailOffset = p.nrDetailOffset;

    // These have no switch of their own: the block holds 0 for all three while the quick-correct
    // group is off.
    b.deltaRed = p.deltaR;
    b.deltaGreen = p.deltaG;
    b.deltaBlue = p.deltaB;

    // The finishing values are already 0 while their group is off.
    FinishingTone &t = b.finishing;
    // The group can therefore be reported as on without bringing a disabled tone back.
    t.group = true;
    const std::pair<int, int> tone[FinishingTone::Count] = {
        {p.finishExposureOn, p.finishExposure}, {p.finishContrastOn, p.finishContrast},
        {p.finishShadowsOn, p.finishShadows},   {p.finishBlacksOn, p.finishBlacks},
        {p.finishWhitesOn, p.finishWhites},     {p.finishHighlightsOn, p.finishHighlights}};
    for (int i = 0; i < FinishingTone::Count; ++i) {
        t.on[i] = tone[i].first != 0;
        t.value[i] = tone[i].second;
    }
    // The position in this table is the Colour index, so the rows must keep the enum's order: row
    // 1, finishTemp, lands in colourOn[Temperature].
    const std::pair<int, int> colour[LayerApplyBlock::ColourCount] = {
        {p.finishSaturationOn, p.finishSaturation},
        {p.finishTempOn, p.finishTemp},
        {p.finishTintOn, p.finishTint},
        {p.finishVibrancyOn, p.finishVibrancy}};
    for (int i = 0; i < LayerApplyBlock::ColourCount; ++i) {
        b.colourOn[i] = colour[i].first != 0;
        b.colourValue[i] = colour[i].second;
    }
    return b;
}

LayerApplySet fromParamSet(const ParamSet &set)
{
    LayerApplySet out;
    // Bounded by the four slots of LayerApplySet as well as by the set, so a fifth layer would be
    // ignored and unused slots keep their defaults.
    for (int i = 0; i < 4 && i < set.layerCount(); ++i) {
        out.layers[i] = fromEngineParams(set.block(i));
        out.masks[i] = set.mask(i);
    }
    // Set after the loop so that it overrides whatever mask the set holds for layer 0, which has
    // to cover the whole photo.
    out.masks[0].type = MASK_ALL;
    out.crop = set.crop();
    return out;
}

} // namespace LayerApplyConversion
