#include "plugins/engine/tonecurve.h"

#include <algorithm>

#include "plugins/engine/colourmath.h"

namespace lumetta::engine
{

namespace
{
constexpr float kShoulderStart = 0.75f;
}

float ToneCurve::finish(const ApplyPlan &plan, float e)
{
    // Levels: piecewise linear through (0, 0), the two moved levels, (1, 1).
    const float i0 = plan.levelsIn[0], i1 = plan.levelsIn[1], o0 = plan.levelsOut[0], o1 = plan.levelsOut[1];
    if (i0 != o0 || i1 != o1) {
        if (e < i0)
            e = i0 > 0.0f ? e * (o0 / i0) : o0;
        else if (e <= i1)
            e = o0 + (e - i0) * (o1 - o0) / (i1 - i0);
        else
            e = i1 < 1.0f ? o1 + (e - i1) * (1.0f - o1) / (1.0f - i1) : o1;
    }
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

float ToneCurve::exact(const ApplyPlan &plan, float v)
{
    v = std::max(0.0f, v);
    // Highlights: roll off so that the brightest lifted value lands on white.
    if (plan.highlightShoulder && plan.shoulderMax > 1.0f && v > kShoulderStart) {
        const float x = (v - kShoulderStart) / (1.0f - kShoulderStart);
        const float big = (plan.shoulderMax - kShoulderStart) / (1.0f - kShoulderStart);
        v = kShoulderStart + (1.0f - kShoulderStart) * (x * (1.0f + x / (big * big)) / (1.0f + x));
    }
    const float e = linearToSrgb(std::min(v, 1.0f));
    return plan.levelsOnLuma() ? e : finish(plan, e);
}

void LumaFinish::neutralOffsets(float u, float v, float e, float (&offset)[3])
{
    const float k[3] = {std::exp(u), 1.0f, std::exp(v)};
    const float y = srgbToLinear(std::clamp(e, 0.0f, 1.0f)) / luminance(k[0], k[1], k[2]);
    for (int i = 0; i < 3; ++i)
        offset[i] = linearToSrgb(std::min(1.0f, y * k[i])) - e;
}

LumaFinish::LumaFinish(const ApplyPlan &plan)
{
    if (!plan.levelsOnLuma())
        return;
    m_gain.resize(static_cast<size_t>(kSteps) + 1);
    for (std::vector<float> &base : m_base)
        base.resize(m_gain.size());
    const float slope = (plan.levelsOut[1] - plan.levelsOut[0]) / (plan.levelsIn[1] - plan.levelsIn[0]);
    const bool neutral = plan.neutral[0] != 0.0f || plan.neutral[1] != 0.0f;
    // Chroma follows the curve's local slope, as a per-channel curve would
    // carry it, scaled from the levels' own stretch to the chroma gain asked
    // for; the slope is taken over a few levels, so chroma does not jump where
    // the levels bend.
    constexpr float kReach = 0.02f;
    for (int i = 0; i <= kSteps; ++i) {
        const size_t k = static_cast<size_t>(i);
        const float root = static_cast<float>(i) / kSteps;
        const float e = linearToSrgb(root * root);
        const float lo = std::max(0.0f, e - kReach), hi = std::min(1.0f, e + kReach);
        const float local = (ToneCurve::finish(plan, hi) - ToneCurve::finish(plan, lo)) / (hi - lo);
        const float level = ToneCurve::finish(plan, e);
        m_gain[k] = plan.levelsChroma * local / slope;
        float before[3] = {0, 0, 0}, after[3] = {0, 0, 0};
        if (neutral) {
            neutralOffsets(plan.neutral[0], plan.neutral[1], e, before);
            neutralOffsets(plan.neutral[0], plan.neutral[1], level, after);
        }
        for (int c = 0; c < 3; ++c)
            m_base[c][k] = level + after[c] - m_gain[k] * (e + before[c]);
    }
}

ToneCurve::ToneCurve(const ApplyPlan &plan) : m_table(static_cast<size_t>(kSteps) + 1)
{
    for (int i = 0; i <= kSteps; ++i) {
        const float s = static_cast<float>(i) / kSteps;
        m_table[static_cast<size_t>(i)] = exact(plan, s * s * kMaxInput);
    }
}

} // namespace lumetta::engine
