#pragma once

#include <cstdint>

// The RAW development settings of a photo, in the order the RAW engine wrapper
// hands them to the library. White-balance mode 128 uses the custom pair, 129
// the tint and temperature (which also receive the white balance a develop
// ended up with).
struct VEKRAWParams
{
    bool valid = true;
    bool lensCorrection = true;
    double blacks = 0.0;
    bool exposureOn = false;
    float exposure = 0.0f;
    bool highlightsOn = false;
    int32_t highlights = 0;
    int32_t highlightRange = 25;
    bool fillLightOn = false;
    double fillLight = 0.0;
    double fillRange = 0.25;
    int32_t contrast = 0;
    int32_t sharpen = 3;
    bool whiteBalanceOn = false;
    int32_t whiteBalanceMode = 0;
    int32_t profile = 1;
    int32_t customWhiteBalance[2] = {0, 0};
    int32_t tint = 0;
    int32_t temperature = 6500;
    int32_t outputDepth = 0; // 1: 16 bits per channel, anything else 8 bits
    bool previewDevelop = false;

    static constexpr int kCustomWhiteBalance = 128;
    static constexpr int kTintAndTemperature = 129;
};

// The wrapper's own defaults (a default-constructed record holds them).
VEKRAWParams defaultRawSettings();
// What is really developed: the caller's settings with every switched-off value
// sent as 0, or the defaults at the caller's output depth when they are not valid.
VEKRAWParams mergeRawSettings(const VEKRAWParams &caller);
// Exact comparison of every development setting; the custom pair counts only in
// mode 128, tint and temperature only in mode 129; output depth never.
bool rawParamsEqual(const VEKRAWParams &a, const VEKRAWParams &b);
inline bool rawParamsDiffer(const VEKRAWParams &a, const VEKRAWParams &b)
{
    return !rawParamsEqual(a, b);
}
