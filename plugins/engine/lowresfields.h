#ifndef LUMETTA_PLUGINS_ENGINE_LOWRESFIELDS_H
#define LUMETTA_PLUGINS_ENGINE_LOWRESFIELDS_H

// The slowly varying fields of one apply, computed on a grid of about 256
// cells along the longer side (so they mean the same at preview and at full
// size) and interpolated per pixel: the exposure base layer, the
// large-radius base of high-definition contrast and the highlight glow.

#include <vector>

#include "base/pixelview.h"
#include "plugins/engine/applyplan.h"
#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

struct LowResFields {
    int factor = 1; // full-size pixels per grid cell
    int width = 0;
    int height = 0;
    std::vector<float> baseA, baseB;        // exposure base = A log2(Y) + B
    std::vector<float> detailA, detailB;    // high-definition base, likewise
    std::vector<float> glowR, glowG, glowB; // linear glow to add

    bool empty() const { return width == 0; }
};

constexpr int kFieldGridSide = 256;

// Builds the fields the plan needs from the image as it is before the apply
// (white balance applied to the glow, as it will be to the pixels).
LowResFields buildFields(const px::PixelView &view, const ApplyPlan &plan, int threads);

// Builds them from an already reduced copy.
LowResFields buildFieldsFrom(const LinearImage &small, int factor, const ApplyPlan &plan);

} // namespace lumetta::engine

#endif
