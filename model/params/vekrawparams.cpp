/*
 * Expands the field list VEKRAWPARAMS_FIELDS several times to fill in defaults, compare two
 * parameter sets and build a table that reads and writes fields by name as doubles. A field added
 * to the list therefore reaches all three, provided its type has a matching fromNumber overload.
 * Separately, mergeRawSettings turns a caller's settings into effective ones, and
 * whiteBalanceChosen answers from that merged result.
 */
#include "model/params/vekrawparams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

void setDefaultRawParams(VEKRAWParams &params)
{
#define VEKRAWPARAMS_DEFAULT(name, type, appDefault, wrapperDefault, compare, range) params.name = appDefault;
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
    // Settings not marked valid are replaced by the defaults; only the requested output depth
    // survives.
    if (!caller.valid) {
        VEKRAWParams merged = defaultRawSettings();
        merged.outputDepth = caller.outputDepth;
        return merged;
    }
    // A value whose switch is off is zeroed in the copy, so later code can read the value without
    // checking the switch.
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

bool whiteBalanceChosen(const VEKRAWParams &caller)
{
    // Merging first makes a mode left behind a switched-off white balance count as not chosen.
    return mergeRawSettings(caller).whiteBalanceMode != 0;
}

bool rawParamsEqual(const VEKRAWParams &a, const VEKRAWParams &b)
{
    // Indexed by the enum below, so both must keep the same order. The enum also gives the list's
    // compare names their meaning inside the macro.
    const bool compared[] = {
        /* Always */ true,
        /* Never */ false,
        /* InCustomMode */ a.whiteBalanceMode == VEKRAWParams::kCustomWhiteBalance,
        /* InTintMode */ a.whiteBalanceMode == VEKRAWParams::kTintAndTemperature,
    };
    enum { Always, Never, InCustomMode, InTintMode };
#define VEKRAWPARAMS_EQUAL(name, type, appDefault, wrapperDefault, compare, range)                           \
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

namespace
{
template <class T> double toNumber(const T &value)
{
    return double(value);
}

// Overload resolution prefers this to the template, whose cast to double does not suit a pair. A
// pair reads as 0 and ignores writes.
double toNumber(const VEKRAWWhiteBalancePair &)
{
    return 0.0;
}

void fromNumber(bool &field, double value)
{
    field = value != 0.0;
}

void fromNumber(int32_t &field, double value)
{
    // NaN and infinities become 0; finite values are clamped before the cast, so 3e9 gives
    // 2147483647, and -2.5 rounds to -3.
    if (!std::isfinite(value))
        value = 0.0;
    const double most = double(std::numeric_limits<int32_t>::max());
    const double least = double(std::numeric_limits<int32_t>::min());
    field = int32_t(std::round(std::max(least, std::min(most, value))));
}

void fromNumber(float &field, double value)
{
    field = float(value);
}

void fromNumber(double &field, double value)
{
    field = value;
}

void fromNumber(VEKRAWWhiteBalancePair &, double) {}

// The strict comparisons keep hi - lo and shownHi - shownLo above zero, which VekRange divides by
// when converting.
#define VEKRAWPARAMS_CHECK(name, type, appDefault, wrapperDefault, compare, range)                           \
    static_assert(!VekRange::range.ranged || std::is_arithmetic<type>::value,                                \
                  "field " #name ": only a number has a range");                                             \
    static_assert(!VekRange::range.ranged || (VekRange::range.lo < VekRange::range.hi &&                     \
                                              VekRange::range.shownLo < VekRange::range.shownHi),            \
                  "field " #name ": empty range");
VEKRAWPARAMS_FIELDS(VEKRAWPARAMS_CHECK)
#undef VEKRAWPARAMS_CHECK

#define VEKRAWPARAMS_ROW(name, type, appDefault, wrapperDefault, compare, range)                             \
    {#name, VekRange::range, [](const VEKRAWParams &p) { return toNumber(p.name); },                         \
     [](VEKRAWParams &p, double value) { fromNumber(p.name, value); }},
const VekRawFieldInfo kFields[] = {VEKRAWPARAMS_FIELDS(VEKRAWPARAMS_ROW)};
#undef VEKRAWPARAMS_ROW

} // namespace

// The match is exact and case-sensitive. The result points into a static table, so the caller must
// not free it; a null or unknown name gives nullptr.
const VekRawFieldInfo *vekRawParamsField(const char *name)
{
    if (!name)
        return nullptr;
    for (const VekRawFieldInfo &field : kFields) {
        if (std::strcmp(field.name, name) == 0)
            return &field;
    }
    return nullptr;
}
