/*
 * Scales each sample's distance from one pivot for the whole photo. One branch works on the
 * encoded bytes, the other goes through L*a*b* and changes L* alone. Both round and clip through
 * code().
 */
#include "bench/enginequality/fades.h"

#include <algorithm>
#include <cmath>

#include "bench/enginequality/ciede2000.h"

namespace lumetta::bench
{

namespace
{

// Encoded sRGB level of L* 50.
constexpr double kMidGreyEncoded = 0.4663;
constexpr double kMidGreyLightness = 50.0;

unsigned char code(double e)
{
    return static_cast<unsigned char>(std::lround(std::clamp(e, 0.0, 1.0) * 255.0));
}

} // namespace

std::vector<unsigned char> faded(const std::vector<unsigned char> &rgb, double keep, FadePivot pivot,
                                 bool lightnessOnly)
{
    std::vector<unsigned char> out(rgb.size());
    if (!lightnessOnly) {
        // On the byte scale, about 118.9; an empty photo keeps it, which avoids a division by
        // zero.
        double level = 255.0 * kMidGreyEncoded;
        if (pivot == FadePivot::Mean && !rgb.empty()) {
            level = 0;
            for (unsigned char v : rgb)
                level += v;
            level /= static_cast<double>(rgb.size());
        }
        // With a level of 100 and keep 0.5, a sample of 200 becomes 150.
        for (size_t i = 0; i < rgb.size(); ++i)
            out[i] = code((level + keep * (rgb[i] - level)) / 255.0);
        return out;
    }
    const size_t n = rgb.size() / 3;
    std::vector<LabColour> lab(n);
    double level = 0;
    for (size_t i = 0; i < n; ++i) {
        lab[i] = srgb8ToLab(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        level += lab[i].L;
    }
    // The sum of L* turns into the pivot here, so this must follow the whole first loop.
    level = pivot == FadePivot::Mean && n > 0 ? level / static_cast<double>(n) : kMidGreyLightness;
    for (size_t i = 0; i < n; ++i) {
        LabColour c = lab[i];
        c.L = level + keep * (c.L - level);
        double r, g, b;
        labToSrgb(c, r, g, b);
        out[3 * i] = code(r);
        out[3 * i + 1] = code(g);
        out[3 * i + 2] = code(b);
    }
    return out;
}

} // namespace lumetta::bench
