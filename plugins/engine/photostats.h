#ifndef LUMETTA_PLUGINS_ENGINE_PHOTOSTATS_H
#define LUMETTA_PLUGINS_ENGINE_PHOTOSTATS_H

// Measures the statistics of a profile on the reduced linear-light copy:
// luma histogram and percentiles, log-average luminance, grey world and white
// patch, colour cast, fine local contrast and skin.

#include "plugins/engine/engineprofile.h"
#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

void measurePhoto(const LinearImage &image, ProfileStats &stats);

// The luma percentile q (0..1) of a 256-bin histogram of encoded luma, with
// linear interpolation inside the bin.
float histogramPercentile(const std::uint32_t (&histogram)[256], float q);

} // namespace lumetta::engine

#endif
