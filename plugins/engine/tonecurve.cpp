#include "plugins/engine/tonecurve.h"

#include <algorithm>

#include "plugins/engine/colourmath.h"

namespace lumetta::engine {

namespace {
constexpr float kShoulderStart = 0.75f;
}

float ToneCurve::exact(const ApplyPlan& plan, float v)
{
    v = std::max(0.0f, v);
    // Highlights: roll off so that the brightest lifted value lands on white.
    if (plan.highlightShoulder && plan.shoulderMax > 1.0f && v > kShoulderStart) {
        const float x = (v - kShoulderStart) / (1.0f - kShoulderStart);
        const float big = (plan.shoulderMax - kShoulderStart) / (1.0f - kShoulderStart);
        v = kShoulderStart + (1.0f - kShoulderStart) * (x * (1.0f + x / (big * big)) / (1.0f + x));
    }
    float e = linearToSrgb(std::min(v, 1.0f));
    if (plan.blackPoint > 0.0f)
        e = std::max(0.0f, (e - plan.blackPoint) / (1.0f - plan.blackPoint));
    const float k = plan.contrastSlope, p = plan.contrastPivot;
    if (k != 1.0f) {
        // Slope k at the pivot, 0 and 1 kept in place.
        if (e < p)
            e = p * std::pow(e / p, k);
        else
            e = 1.0f - (1.0f - p) * std::pow((1.0f - e) / (1.0f - p), k);
    }
    return std::clamp(e, 0.0f, 1.0f);
}

ToneCurve::ToneCurve(const ApplyPlan& plan)
    : m_table(static_cast<size_t>(kSteps) + 1)
{
    for (int i = 0; i <= kSteps; ++i) {
        const float s = static_cast<float>(i) / kSteps;
        m_table[static_cast<size_t>(i)] = exact(plan, s * s * kMaxInput);
    }
}

} // namespace lumetta::engine
