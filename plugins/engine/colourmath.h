#ifndef LUMETTA_PLUGINS_ENGINE_COLOURMATH_H
#define LUMETTA_PLUGINS_ENGINE_COLOURMATH_H

// Colour helpers shared by the analysis and the apply: sRGB transfer curves
// (exact and as decode tables), luminance, fast log2/exp2 for the per-pixel
// path, and CIE L*a*b* for measuring casts.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumetta::engine
{

inline float srgbToLinear(float e)
{
    return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f);
}

inline float linearToSrgb(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// Rec. 709 / sRGB luminance of linear R, G, B.
inline float luminance(float r, float g, float b)
{
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

// Tables from 8- and 16-bit sRGB codes to linear light, built once.
const float *decodeTable8();
const float *decodeTable16();

// sRGB encoding sampled over the square root of linear light: entry i holds
// linearToSrgb((i / kEncodeSteps)^2), one extra entry at the end.
constexpr int kEncodeSteps = 4096;
const float *encodeTableSqrt();

// linearToSrgb by the table above (v clamped to [0, 1]); error below 1e-5.
inline float encodeFast(float v)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    const float s = std::sqrt(v) * static_cast<float>(kEncodeSteps);
    const int i = static_cast<int>(s);
    const float *t = encodeTableSqrt();
    if (i >= kEncodeSteps)
        return t[kEncodeSteps];
    const float f = s - static_cast<float>(i);
    return t[i] + f * (t[i + 1] - t[i]);
}

// sRGB decoding sampled over encoded levels: entry i holds
// srgbToLinear(i / kDecodeSteps), one extra entry at the end. The nearest
// entry is off by less than 3e-4 (a thirtieth of an 8-bit code once encoded).
constexpr int kDecodeSteps = 4096;
const float *decodeTableLevels();

// log2 with about 1e-5 absolute error; x must be positive and finite.
inline float fastLog2(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const float exponent = static_cast<float>(static_cast<int>((bits >> 23) & 255) - 127);
    bits = (bits & 0x007fffffu) | 0x3f800000u; // mantissa in [1, 2)
    float m;
    std::memcpy(&m, &bits, sizeof m);
    // log2(m) = (m - 1) q(m) with q a quintic: no division, error below 1e-5.
    const float q =
        ((((-0.034436006f * m + 0.31821337f) * m - 1.2315303f) * m + 2.5988452f) * m - 3.3241990f) * m +
        3.1157899f;
    return exponent + q * (m - 1.0f);
}

// 2^x with about 2e-4 relative error for x in [-60, 60].
inline float fastExp2(float x)
{
    x = x < -60.0f ? -60.0f : (x > 60.0f ? 60.0f : x);
    int whole = static_cast<int>(x); // truncates toward zero
    if (x < static_cast<float>(whole))
        --whole;
    const float fl = static_cast<float>(whole);
    const float f = x - fl;
    // Cubic of 2^f on [0, 1).
    const float p = 1.0f + f * (0.6951786f + f * (0.2261795f + f * 0.0781031f));
    std::uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    bits += static_cast<std::uint32_t>(whole) << 23;
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

struct Lab {
    float L, a, b;
};

// CIE L*a*b* (D65 white) of linear sRGB.
Lab linearRgbToLab(float r, float g, float b);

// Linear sRGB of CIE L*a*b* (D65 white).
void labToLinearRgb(const Lab &lab, float &r, float &g, float &b);

} // namespace lumetta::engine

#endif
