#ifndef LUMETTA_PLUGINS_NOISE_NOISEPRESETS_H
#define LUMETTA_PLUGINS_NOISE_NOISEPRESETS_H

// The noise presets: each a mode, a strength and a detail. Preset 0 is
// automatic and takes its strength from the ISO speed.

#include "plugins/noise/noiseapi.h"

namespace lumetta::noise
{

void prefill(NoiseParams &params, int preset);

// The profile of a copy scaled by factor (0 < factor <= 1): averaging down
// shrinks noise (by the factor for white noise; a little less for real,
// slightly correlated grain).
NoiseProfile scaleProfile(const NoiseProfile &in, double factor);

} // namespace lumetta::noise

#endif
