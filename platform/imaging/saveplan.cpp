/*
 * Turns the save options and the crop size into the size and JPEG quality to write. Quality is
 * settled first, so it holds even when resizing is off or the crop is empty. The resize mode then
 * proposes a size in floats, which replaces the crop size only if a limit was exceeded; photos are
 * never enlarged.
 */
#include "platform/imaging/saveplan.h"

#include <algorithm>
#include <cmath>

SavePlan SavePlan::make(const SaveImageOptions &options, size_t cropWidth, size_t cropHeight)
{
    SavePlan plan;
    plan.width = cropWidth;
    plan.height = cropHeight;
    const float given = options.jpegQuality;
    // NaN fails both comparisons and so counts as not given.
    const bool qualityGiven = given >= 0.1f && given <= 1.0f;
    plan.quality = qualityGiven ? given : 0.93f;
    if (!options.resize || cropWidth == 0 || cropHeight == 0)
        return plan;

    const float w = float(cropWidth), h = float(cropHeight);
    const float r = w / h;
    float newW = w, newH = h;
    static const float pixelCaps[4] = {10000000.0f, 5000000.0f, 2000000.0f, 1000000.0f};
    switch (options.resizeMode) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const float cap = pixelCaps[options.resizeMode];
        if (w * h > cap) {
            // For 6000 x 4000 at 10 megapixels, r is 1.5 and the result is 3872 x 2581.
            newH = std::sqrt(cap / r);
            newW = newH * r;
            plan.resize = true;
        }
        break;
    }
    case 4:
    case 5: {
        const float side = options.resizeMode == 4 ? 2048.0f : 1024.0f;
        if (!qualityGiven)
            plan.quality = options.resizeMode == 4 ? 0.85f : 0.8f;
        if (r > 1.0f && w > side) {
            newW = side;
            newH = side / r;
            plan.resize = true;
        } else if (r <= 1.0f && h > side) {
            newH = side;
            newW = side * r;
            plan.resize = true;
        }
        break;
    }
    default:
        break;
    }
    if (plan.resize) {
        // A 5000 x 2 crop in mode 5 gives a height of 0.41, which truncates to 0 and is raised to
        // 1.
        plan.width = std::max<size_t>(1, size_t(newW));
        plan.height = std::max<size_t>(1, size_t(newH));
    }
    return plan;
}
