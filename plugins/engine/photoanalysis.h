#ifndef LUMETTA_PLUGINS_ENGINE_PHOTOANALYSIS_H
#define LUMETTA_PLUGINS_ENGINE_PHOTOANALYSIS_H

// The analysis of VEK_Calc: reduce the photo to about a third of a megapixel
// in linear light and measure it into a new profile. Statistics of tone and
// colour are as steady at that size as at a megapixel, and the analysis must
// cost well under what decoding the photo does.

#include "base/pixelview.h"
#include "plugins/engine/engineprofile.h"

namespace lumetta::engine
{

constexpr long long kAnalysisPixels = 300000;

// A new profile (free with delete), or null when memory is short. maxSide > 0
// bounds the reduced copy's longer side instead of the pixel count. A
// progress callback that asks to stop yields a profile marked failed.
VEKProfile *analysePhoto(const px::PixelView &view, int options, int maxSide, int threads,
                         const VEKProgress *progress);

} // namespace lumetta::engine

#endif
