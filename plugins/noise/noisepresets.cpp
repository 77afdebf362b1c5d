/*
 * Turns a preset number into filter settings by table lookup, and separately shrinks a measured
 * noise profile to suit a downscaled copy.
 */
#include "plugins/noise/noisepresets.h"

#include <algorithm>
#include <cmath>

namespace lumetta::noise
{

namespace
{
struct Preset {
    int mode;
    int strength;
    int detail;
};

// The row position is the preset number; rows missing from the end would silently become zeros.
constexpr Preset kPresets[NOISE_PRESET_COUNT] = {
    {NOISE_MODE_FINE, 50, 5},    // 0 automatic (strength from ISO)
    {NOISE_MODE_FINE, 30, 7},    // 1 light
    {NOISE_MODE_FINE, 50, 5},    // 2 standard
    {NOISE_MODE_FINE, 75, 3},    // 3 strong
    {NOISE_MODE_FINE, 60, 6},    // 4 portrait
    {NOISE_MODE_COARSE, 70, 4},  // 5 high ISO
    {NOISE_MODE_COARSE, 85, 3},  // 6 night
    {NOISE_MODE_COARSE, 100, 2}, // 7 maximum
};

constexpr float kGrainExponent = 0.85f;
} // namespace

void prefill(NoiseParams &params, int preset)
{
    // An unknown number becomes automatic, so it also takes the ISO path below.
    if (preset < 0 || preset >= NOISE_PRESET_COUNT)
        preset = 0;
    const Preset &p = kPresets[preset];
    params.mode = p.mode;
    params.strength = p.strength;
    params.detail = p.detail;
    if (preset == 0 && params.iso > 0) {
        // ISO 100 gets 25, each stop above adds 12.
        const double stops = std::log2(static_cast<double>(params.iso) / 100.0);
        // ISO 800 is 3 stops, giving 61; ISO 6400 would give 97 and is held at 90.
        params.strength = std::clamp(static_cast<int>(std::lround(25.0 + 12.0 * stops)), 20, 90);
    }
}

NoiseProfile scaleProfile(const NoiseProfile &in, double factor)
{
    NoiseProfile out = in;
    const float f = static_cast<float>(std::min(1.0, factor));
    // Factor 0.5 leaves about 0.55 of each sigma; factors above 1 change nothing.
    const float k = std::pow(f, kGrainExponent);
    for (int c = 0; c < 3; ++c) {
        out.sigma[c] = in.sigma[c] * k;
        for (int b = 0; b < NOISE_PROFILE_BINS; ++b)
            out.binSigma[c][b] = in.binSigma[c][b] * k;
    }
    out.scale = in.scale * f;
    return out;
}

} // namespace lumetta::noise
