/*
 * Fills lookup tables for the sRGB curves and converts linear sRGB to and from L*a*b*. Each table
 * is a local static built from the header's exact formulas on the first call, which C++ makes
 * thread-safe; later calls return the same pointer. The two L*a*b* conversions share one white and
 * one curve, so a colour comes back nearly unchanged.
 */
#include "plugins/engine/colourmath.h"

#include <vector>

namespace lumetta::engine
{

const float *decodeTable8()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(256);
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = srgbToLinear(static_cast<float>(i) / 255.0f);
        return t;
    }();
    return table.data();
}

const float *decodeTable16()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (int i = 0; i < 65536; ++i)
            t[static_cast<size_t>(i)] = srgbToLinear(static_cast<float>(i) / 65535.0f);
        return t;
    }();
    return table.data();
}

const float *decodeTableLevels()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(kDecodeSteps + 1);
        // The last index is included, so level 1.0 has its own entry.
        for (int i = 0; i <= kDecodeSteps; ++i)
            t[static_cast<size_t>(i)] = srgbToLinear(static_cast<float>(i) / kDecodeSteps);
        return t;
    }();
    return table.data();
}

const float *encodeTableSqrt()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(kEncodeSteps + 1);
        for (int i = 0; i <= kEncodeSteps; ++i) {
            // Even steps in the square root crowd entries near black, where the curve is steepest:
            // i = 64 stands for linear 0.000244.
            const float s = static_cast<float>(i) / kEncodeSteps;
            t[static_cast<size_t>(i)] = linearToSrgb(s * s);
        }
        return t;
    }();
    return table.data();
}

namespace
{
// These equal the X and Z row sums of the matrix below, so equal r, g, b give a* and b* of about
// zero.
constexpr float kWhiteX = 0.95047f;
constexpr float kWhiteZ = 1.08883f;

float labF(float t)
{
    return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f;
}

float labFInverse(float f)
{
    const float t = f * f * f;
    // Testing the cube reuses labF's threshold: f = 0.2 cubes to 0.008, so the line applies and
    // gives about 0.00797.
    return t > 0.008856f ? t : (f - 16.0f / 116.0f) / 7.787f;
}
} // namespace

Lab linearRgbToLab(float r, float g, float b)
{
    const float x = (0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / kWhiteX;
    const float y = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
    const float z = (0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / kWhiteZ;
    const float fx = labF(x), fy = labF(y), fz = labF(z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

void labToLinearRgb(const Lab &lab, float &r, float &g, float &b)
{
    const float fy = (lab.L + 16.0f) / 116.0f;
    const float fx = fy + lab.a / 500.0f;
    const float fz = fy - lab.b / 200.0f;
    const float x = labFInverse(fx) * kWhiteX;
    const float y = labFInverse(fy);
    const float z = labFInverse(fz) * kWhiteZ;
    // Nothing is clamped: a colour outside sRGB comes back below 0 or above 1.
    r = 3.2404542f * x - 1.5371385f * y - 0.4985314f * z;
    g = -0.9692660f * x + 1.8760108f * y + 0.0415560f * z;
    b = 0.0556434f * x - 0.2040259f * y + 1.0572252f * z;
}

} // namespace lumetta::engine
