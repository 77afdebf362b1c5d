/*
 * Computes the coarse grids that an apply interpolates across the full-size photo. buildFields
 * reduces the photo and buildFieldsFrom derives from that copy just the fields the plan asks for,
 * leaving the vectors of the others empty. Radii are fractions of the grid's longer side, so the
 * smoothing covers the same share of the picture at any size.
 */
#include "plugins/engine/lowresfields.h"

#include <algorithm>

#include "plugins/engine/colourmath.h"
#include "plugins/engine/guidedfilter.h"

namespace lumetta::engine
{

LowResFields buildFields(const px::PixelView &view, const ApplyPlan &plan, int threads)
{
    // Skips reading the photo altogether; the default result has width 0, so empty() is true.
    if (!plan.needsBase() && !plan.needsDetailBase() && !plan.needsGlow())
        return {};
    const int factor = reductionFactor(view.width, view.height, 0, kFieldGridSide);
    // The fields are smooth by design: a 4 x 4 sample of each cell is plenty.
    return buildFieldsFrom(downsampleLinear(view, factor, threads, std::max(1, factor / 4)), factor, plan);
}

LowResFields buildFieldsFrom(const LinearImage &small, int factor, const ApplyPlan &plan)
{
    LowResFields f;
    f.factor = factor;
    f.width = small.width;
    f.height = small.height;
    const int longer = std::max(small.width, small.height);
    const size_t n = small.r.size();

    std::vector<float> logLum(n);
    for (size_t i = 0; i < n; ++i) {
        const float y = luminance(small.r[i] * plan.wb[0], small.g[i] * plan.wb[1], small.b[i] * plan.wb[2]);
        // White-balanced luminance in stops, floored at -12 so that black stays finite.
        logLum[i] = fastLog2(std::max(y, 1.0f / 4096.0f));
    }
    if (plan.needsBase()) {
        // In stops squared, 0.09 is a deviation of 0.3 stop; the detail base below uses 0.25, half
        // a stop, over twice the radius, and so flattens more.
        GuidedCoefficients c = guidedFilter(logLum, f.width, f.height, std::max(1, longer / 20), 0.09f);
        f.baseA = std::move(c.a);
        f.baseB = std::move(c.b);
    }
    if (plan.needsDetailBase()) {
        GuidedCoefficients c = guidedFilter(logLum, f.width, f.height, std::max(2, longer / 10), 0.25f);
        f.detailA = std::move(c.a);
        f.detailB = std::move(c.b);
    }
    if (plan.needsGlow()) {
        std::vector<float> r(n), g(n), b(n);
        for (size_t i = 0; i < n; ++i) {
            const float cr = small.r[i] * plan.wb[0], cg = small.g[i] * plan.wb[1],
                        cb = small.b[i] * plan.wb[2];
            const float y = luminance(cr, cg, cb);
            // Needs a threshold below 1. At 0.7, a luminance of 0.85 gives h = 0.5 and a weight of
            // 0.75; full weight comes at 0.9.
            const float h = std::max(0.0f, (y - plan.glowThreshold) / (1.0f - plan.glowThreshold));
            const float w = std::min(1.0f, 1.5f * h);
            r[i] = cr * w;
            g[i] = cg * w;
            b[i] = cb * w;
        }
        const int radius = std::max(1, longer / 30);
        // A second box pass turns the flat, hard-edged spread of one into a gradual falloff.
        for (std::vector<float> *p : {&r, &g, &b}) {
            *p = boxFilter(*p, f.width, f.height, radius);
            *p = boxFilter(*p, f.width, f.height, radius);
        }
        f.glowR = std::move(r);
        f.glowG = std::move(g);
        f.glowB = std::move(b);
    }
    return f;
}

} // namespace lumetta::engine
