#ifndef LUMETTA_PLUGINS_ENGINE_APPLYKERNEL_H
#define LUMETTA_PLUGINS_ENGINE_APPLYKERNEL_H

// The full-size pass of an apply: every pixel once, in place, in linear light
// where it matters: white balance, exposure lift from the base layer, skin
// bias, high-definition contrast, colour adjustments, glow, the tone curve,
// the removal of a cast shift (in L*a*b*),
// sharpening of the input's luma detail, and the blend with the input.
// Works by chunks of rows handed to the threads in turn; each chunk needs the
// input luma of the row above and below it as it was before any chunk wrote,
// which applyPlanToImage saves first.

#include <vector>

#include "base/pixelview.h"
#include "plugins/engine/applyplan.h"
#include "plugins/engine/lowresfields.h"
#include "plugins/engine/tonecurve.h"

namespace lumetta::engine
{

// Encoded luma (0..1) of row y.
void lumaRow(const px::PixelView &view, int y, float *out);

// When nothing but white balance and the tone curve acts on a pixel's colour
// (no exposure gain, no colour adjustment, no glow), each output sample
// depends on its input code alone: these tables hold the encoded result per
// code for R, G and B (256 or 65536 entries each). For 8-bit pixels whose only
// per-pixel work is the exposure gain, they hold it per gain step and code
// instead (gainSteps + 1 rows of 256, the nearest step taken). Built on up to
// threads threads. Empty when neither applies.
struct ChannelTables {
    std::vector<float> r, g, b;
    std::vector<float> lumR, lumG, lumB; // with gain steps: each channel's share of linear luminance per code
    int gainSteps = 0;                   // 0: one row, per code only
    float evPerStep = 0.0f;
    bool empty() const { return r.empty(); }
};
ChannelTables channelTables(const ApplyPlan &plan, const ToneCurve &tone, bool sixteenBit, int threads);

// The whole pass over the view on up to threads threads.
void applyPlanToImage(const px::PixelView &view, const ApplyPlan &plan, const LowResFields &fields,
                      int threads);

} // namespace lumetta::engine

#endif
