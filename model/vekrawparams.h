#pragma once

#include <QMetaType>
#include <QSharedPointer>

// The RAW development settings of a photo, in the order the RAW engine wrapper
// hands them to the library. Declared once; the walks below (defaults, equality)
// iterate the table.
//   X(name, type, application default, how the comparison treats it)
// Comparison kinds: Always; Never (the output depth is a delivery choice, not a
// development setting); InCustomMode (only with white-balance mode 128);
// InTintMode (only with mode 129).
#define VEKRAWPARAMS_FIELDS(X) \
    X(useSettings,      bool,   false, Always) \
    X(lensCorrection,   bool,   true,  Always) \
    X(blacks,           double, 0.0,   Always) \
    X(exposureOn,       bool,   true,  Always) \
    X(exposure,         float,  0.0f,  Always) \
    X(highlightsOn,     bool,   true,  Always) \
    X(highlights,       int,    0,     Always) \
    X(highlightRange,   int,    25,    Always) \
    X(fillLightOn,      bool,   true,  Always) \
    X(fillLight,        double, 0.0,   Always) \
    X(fillRange,        double, 0.25,  Always) \
    X(contrast,         int,    0,     Always) \
    X(sharpen,          int,    3,     Always) \
    X(whiteBalanceOn,   bool,   true,  Always) \
    X(whiteBalanceMode, int,    0,     Always) \
    X(profile,          int,    1,     Always) \
    X(customWB1,        int,    0,     InCustomMode) \
    X(customWB2,        int,    0,     InCustomMode) \
    X(tint,             int,    0,     InTintMode) \
    X(temperature,      int,    6500,  InTintMode) \
    X(outputDepth,      int,    0,     Never) \
    X(previewDevelop,   bool,   false, Always)

// A fresh record is all zero; setDefaultRawParams gives the application's defaults.
struct VEKRAWParams {
    static constexpr int kCustomWhiteBalance = 128;
    static constexpr int kTintAndTemperature = 129;

#define VEKRAWPARAMS_DECLARE(name, type, def, compare) type name{};
    VEKRAWPARAMS_FIELDS(VEKRAWPARAMS_DECLARE)
#undef VEKRAWPARAMS_DECLARE
};
Q_DECLARE_METATYPE(VEKRAWParams)

void setDefaultRawParams(VEKRAWParams &params);
QSharedPointer<VEKRAWParams> makeDefaultRawParams();

// Every development setting compared exactly; the output depth never; the custom
// pair only in mode 128, tint and temperature only in mode 129.
bool rawParamsEqual(const VEKRAWParams &a, const VEKRAWParams &b);
bool rawParamsDiffer(const VEKRAWParams &a, const VEKRAWParams &b);
