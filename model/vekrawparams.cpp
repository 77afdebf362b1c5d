/*
 * Expands the header's field table into the code that sets and compares fields, so a row added
 * there is handled here without an edit.
 */
#include "model/vekrawparams.h"

void setDefaultRawParams(VEKRAWParams &params)
{
#define VEKRAWPARAMS_DEFAULT(name, type, def, compare) params.name = def;
    VEKRAWPARAMS_FIELDS(VEKRAWPARAMS_DEFAULT)
#undef VEKRAWPARAMS_DEFAULT
}

QSharedPointer<VEKRAWParams> makeDefaultRawParams()
{
    auto params = QSharedPointer<VEKRAWParams>::create();
    setDefaultRawParams(*params);
    return params;
}

bool rawParamsEqual(const VEKRAWParams &a, const VEKRAWParams &b)
{
    // Indexed by the enum below, so both must keep the same order. Asking only a for its mode is
    // enough: the mode itself is compared too, so differing modes are unequal anyway.
    const bool compared[] = {
        /* Always */ true,
        /* Never */ false,
        /* InCustomMode */ a.whiteBalanceMode == VEKRAWParams::kCustomWhiteBalance,
        /* InTintMode */ a.whiteBalanceMode == VEKRAWParams::kTintAndTemperature,
    };
    enum { Always, Never, InCustomMode, InTintMode };
#define VEKRAWPARAMS_EQUAL(name, type, def, compare) \
    if (compared[compare] && !(a.name == b.name)) \
        return false;
    VEKRAWPARAMS_FIELDS(VEKRAWPARAMS_EQUAL)
#undef VEKRAWPARAMS_EQUAL
    return true;
}

bool rawParamsDiffer(const VEKRAWParams &a, const VEKRAWParams &b)
{
    return !rawParamsEqual(a, b);
}
