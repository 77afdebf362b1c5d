#ifndef LUMETTA_PLUGINS_ENGINE_PHOTOANALYSIS_H
#define LUMETTA_PLUGINS_ENGINE_PHOTOANALYSIS_H

// The analysis of VEK_Calc: reduce the photo to about one megapixel in linear
// light and measure it into a new profile.

#include "plugins/engine/engineprofile.h"
#include "plugins/shared/pixelview.h"

namespace lumetta::engine {

constexpr long long kAnalysisPixels = 1000000;

// A new profile (free with delete), or null when memory is short. maxSide > 0
// bounds the reduced copy's longer side instead of the pixel count. A
// progress callback that asks to stop yields a profile marked failed.
VEKProfile* analysePhoto(const px::PixelView& view, int options, int maxSide, int threads, const VEKProgress* progress);

} // namespace lumetta::engine

#endif
