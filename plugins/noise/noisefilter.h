#ifndef LUMETTA_PLUGINS_NOISE_NOISEFILTER_H
#define LUMETTA_PLUGINS_NOISE_NOISEFILTER_H

// Edge-aware noise removal, luma and chroma apart: luma by a 7 x 7 range
// filter whose tolerance follows the measured noise of the pixel's brightness;
// chroma by a wider sparse range filter that also stops at luma edges (so
// colour does not bleed). Both run separably, a row pass then a column pass. Strength widens the tolerance,
// detail brings back part of the luma texture. Purely local (at most 6 rows and columns), with nothing shared
// between calls: bands of one image filtered apart match the whole image except within 6 rows of their edges.

#include "base/pixelview.h"
#include "plugins/noise/noiseapi.h"

namespace lumetta::noise
{

struct FilterSettings {
    int mode = NOISE_MODE_FINE;
    int strength = 50; // 0..100
    int detail = 5;    // 0..10
    // Eight pixels at a time where the processor can (AVX2); false keeps to the
    // plain loops. Both give the same result.
    bool vectorUnits = true;
};

// Largest distance, in rows, at which a pixel affects the result.
int filterReach(int mode);

// Filters the view in place; false when working memory could not be had.
bool filterNoise(const px::PixelView &view, const FilterSettings &settings, const NoiseProfile &profile);

} // namespace lumetta::noise

#endif
