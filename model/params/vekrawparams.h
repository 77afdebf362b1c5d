#pragma once

#include "model/params/vekrange.h"

#include <QMetaType>
#include <QSharedPointer>

#include <array>
#include <cstdint>

// The custom white-balance pair, handed to the RAW engine as two values.
using VEKRAWWhiteBalancePair = std::array<int32_t, 2>;

// The RAW development settings of a photo, in the order the RAW engine wrapper
// hands them to the library. Declared once; the walks below (defaults, equality,
// the panels' controls) iterate the table.
//   X(name, type, application default, RAW engine wrapper default, comparison, range)
// The application defaults are what a new photo starts with (setDefaultRawParams);
// the wrapper defaults are what a develop uses when the caller's settings are not
// valid (defaultRawSettings; a default-constructed record holds them).
// Comparison kinds: Always; Never (the output depth is a delivery choice, not a
// development setting); InCustomMode (only with white-balance mode 128);
// InTintMode (only with mode 129).
// Range: what the RAW editor lets the user dial, and what its slider shows for it
// (exposure in hundredths of EV, fill light 0..2.5 as 0..100).
// clang-format off
#define VEKRAWPARAMS_FIELDS(X) \
    X(valid,              bool,                   false, true,  Always,       none()) \
    X(lensCorrection,     bool,                   true,  true,  Always,       none()) \
    X(blacks,             double,                 0.0,   0.0,   Always,       none()) \
    X(exposureOn,         bool,                   true,  false, Always,       none()) \
    X(exposure,           float,                  0.0f,  0.0f,  Always,       span(-3, 3).shownAs(-300, 300)) \
    X(highlightsOn,       bool,                   true,  false, Always,       none()) \
    X(highlights,         int32_t,                0,     0,     Always,       span(0, 100)) \
    X(highlightRange,     int32_t,                25,    25,    Always,       none()) \
    X(fillLightOn,        bool,                   true,  false, Always,       none()) \
    X(fillLight,          double,                 0.0,   0.0,   Always,       span(0, 2.5f).shownAs(0, 100)) \
    X(fillRange,          double,                 0.25,  0.25,  Always,       none()) \
    X(contrast,           int32_t,                0,     0,     Always,       none()) \
    X(sharpen,            int32_t,                3,     3,     Always,       none()) \
    X(whiteBalanceOn,     bool,                   true,  false, Always,       none()) \
    X(whiteBalanceMode,   int32_t,                0,     0,     Always,       none()) \
    X(profile,            int32_t,                1,     1,     Always,       none()) \
    X(customWhiteBalance, VEKRAWWhiteBalancePair, {},    {},    InCustomMode, none()) \
    X(tint,               int32_t,                0,     0,     InTintMode,   span(-150, 150)) \
    X(temperature,        int32_t,                6500,  6500,  InTintMode,   span(1500, 10000)) \
    X(outputDepth,        int32_t,                0,     0,     Never,        none()) \
    X(previewDevelop,     bool,                   false, false, Always,       none())
// clang-format on

// valid: when clear, the RAW engine wrapper develops with its own defaults and
// takes only the output depth from this record. The *On switches: when clear the
// wrapper sends the value that follows as 0 (white balance: mode 0).
// whiteBalanceMode 128 uses the custom pair, 129 the tint and temperature (which
// also receive the white balance a develop ended up with).
// outputDepth 1 delivers 16 bits per channel, anything else 8 bits.
struct VEKRAWParams {
    static constexpr int kCustomWhiteBalance = 128;
    static constexpr int kTintAndTemperature = 129;

#define VEKRAWPARAMS_DECLARE(name, type, appDefault, wrapperDefault, compare, range)                         \
    type name = wrapperDefault;
    VEKRAWPARAMS_FIELDS(VEKRAWPARAMS_DECLARE)
#undef VEKRAWPARAMS_DECLARE
};
Q_DECLARE_METATYPE(VEKRAWParams)

// The application's defaults for a new photo.
void setDefaultRawParams(VEKRAWParams &params);
QSharedPointer<VEKRAWParams> makeDefaultRawParams();

// The RAW engine wrapper's own defaults.
VEKRAWParams defaultRawSettings();
// What is really developed: the caller's settings with every switched-off value
// sent as 0, or the wrapper's defaults at the caller's output depth when the
// caller's settings are not valid.
VEKRAWParams mergeRawSettings(const VEKRAWParams &caller);
// Whether a develop with these settings uses a white balance the user picked
// (any but As Shot, with the settings and the white balance switched on).
bool whiteBalanceChosen(const VEKRAWParams &caller);

// Every development setting compared exactly; the output depth never; the custom
// pair only in mode 128, tint and temperature only in mode 129.
bool rawParamsEqual(const VEKRAWParams &a, const VEKRAWParams &b);
bool rawParamsDiffer(const VEKRAWParams &a, const VEKRAWParams &b);

// One row of the field table, for the controls that show a field by its name.
struct VekRawFieldInfo {
    const char *name;
    VekRange range;
    // The field as a number (a switch as 0 or 1; the custom pair has none: 0)
    // and the same written back: an int field takes the value rounded to the
    // nearest integer, a float field the value as float, a switch whether it
    // is non-zero; the custom pair ignores it.
    double (*number)(const VEKRAWParams &params);
    void (*setNumber)(VEKRAWParams &params, double value);
};

// The row of a field by its member name ("exposure"); nullptr for any other name.
const VekRawFieldInfo *vekRawParamsField(const char *name);
