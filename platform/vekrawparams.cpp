/*
 * Settles which RAW settings a develop uses and tells whether two records match; nothing is kept
 * between calls, and the comparison takes records as given, unmerged.
 */
#include "platform/vekrawparams.h"

VEKRAWParams defaultRawSettings()
{
    return VEKRAWParams();
}

VEKRAWParams mergeRawSettings(const VEKRAWParams &caller)
{
    if (!caller.valid) {
        // The defaults carry valid as true, so the result counts as valid, and previewDevelop
        // falls back to false.
        VEKRAWParams merged = defaultRawSettings();
        merged.outputDepth = caller.outputDepth;
        return merged;
    }
    VEKRAWParams merged = caller;
    if (!merged.exposureOn)
        merged.exposure = 0.0f;
    if (!merged.highlightsOn)
        merged.highlights = 0;
    if (!merged.fillLightOn)
        merged.fillLight = 0.0;
    // Leftover custom, tint and temperature values stay in the record, but mode 0 keeps
    // rawParamsEqual from comparing them.
    if (!merged.whiteBalanceOn)
        merged.whiteBalanceMode = 0;
    return merged;
}

bool rawParamsEqual(const VEKRAWParams &a, const VEKRAWParams &b)
{
    // Switched-off values count too: exposure 0.5 against 0 differs with exposureOn false in both,
    // though merging would make them equal.
    if (a.valid != b.valid || a.lensCorrection != b.lensCorrection || a.blacks != b.blacks
        || a.exposureOn != b.exposureOn || a.exposure != b.exposure || a.highlightsOn != b.highlightsOn
        || a.highlights != b.highlights || a.highlightRange != b.highlightRange || a.fillLightOn != b.fillLightOn
        || a.fillLight != b.fillLight || a.fillRange != b.fillRange || a.contrast != b.contrast
        || a.sharpen != b.sharpen || a.whiteBalanceOn != b.whiteBalanceOn
        || a.whiteBalanceMode != b.whiteBalanceMode || a.profile != b.profile
        || a.previewDevelop != b.previewDevelop)
        return false;
    // Both modes are equal by now, so testing one record's is enough.
    if (a.whiteBalanceMode == VEKRAWParams::kCustomWhiteBalance
        && (a.customWhiteBalance[0] != b.customWhiteBalance[0] || a.customWhiteBalance[1] != b.customWhiteBalance[1]))
        return false;
    if (a.whiteBalanceMode == VEKRAWParams::kTintAndTemperature
        && (a.tint != b.tint || a.temperature != b.temperature))
        return false;
    return true;
}
