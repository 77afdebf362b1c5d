#include "model/params/vekrawparams.h"

void setDefaultRawParams(VEKRAWParams &params)
{
#define VEKRAWPARAMS_DEFAULT(name, type, appDefault, wrapperDefault, compare) params.name = appDefault;
    VEKRAWPARAMS_FIELDS(VEKRAWPARAMS_DEFAULT)
#undef VEKRAWPARAMS_DEFAULT
}

QSharedPointer<VEKRAWParams> makeDefaultRawParams()
{
    auto params = QSharedPointer<VEKRAWParams>::create();
    setDefaultRawParams(*params);
    return params;
}

VEKRAWParams defaultRawSettings()
{
    return VEKRAWParams();
}

VEKRAWParams mergeRawSettings(const VEKRAWParams &caller)
{
    if (!caller.valid) {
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
    if (!merged.whiteBalanceOn)
        merged.whiteBalanceMode = 0;
    return merged;
}

bool rawParamsEqual(const VEKRAWParams &a, const VEKRAWParams &b)
{
    const bool compared[] = {
        /* Always */ true,
        /* Never */ false,
        /* InCustomMode */ a.whiteBalanceMode == VEKRAWParams::kCustomWhiteBalance,
        /* InTintMode */ a.whiteBalanceMode == VEKRAWParams::kTintAndTemperature,
    };
    enum { Always, Never, InCustomMode, InTintMode };
#define VEKRAWPARAMS_EQUAL(name, type, appDefault, wrapperDefault, compare)                                  \
    if (compared[compare] && !(a.name == b.name))                                                            \
        return false;
    VEKRAWPARAMS_FIELDS(VEKRAWPARAMS_EQUAL)
#undef VEKRAWPARAMS_EQUAL
    return true;
}

bool rawParamsDiffer(const VEKRAWParams &a, const VEKRAWParams &b)
{
    return !rawParamsEqual(a, b);
}
