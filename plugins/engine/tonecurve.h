#ifndef LUMETTA_PLUGINS_ENGINE_TONECURVE_H
#define LUMETTA_PLUGINS_ENGINE_TONECURVE_H

// The per-channel tone curve of one apply, from linear light (possibly above 1
// after the exposure lift) to the encoded output: highlight roll-off (or a
// hard clip without dynamic-range protection), sRGB encoding, black point and
// the contrast S-curve. Sampled over the square root of the input, where the
// eye needs the resolution.

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugins/engine/applyplan.h"

namespace lumetta::engine
{

class ToneCurve
{
  public:
    static constexpr float kMaxInput = 16.0f;
    static constexpr int kSteps = 4096;

    explicit ToneCurve(const ApplyPlan &plan);

    // Encoded output 0..1 of linear input v.
    float operator()(float v) const
    {
        v = std::min(std::max(v, 0.0f), kMaxInput);
        const float s = std::sqrt(v * (1.0f / kMaxInput)) * static_cast<float>(kSteps);
        const int i = static_cast<int>(s);
        if (i >= kSteps)
            return m_table[kSteps];
        const float f = s - static_cast<float>(i);
        return m_table[static_cast<size_t>(i)] +
               f * (m_table[static_cast<size_t>(i) + 1] - m_table[static_cast<size_t>(i)]);
    }

    // The sampled curve: kSteps + 1 entries over sqrt(v / kMaxInput).
    const float *table() const { return m_table.data(); }

    // The curve without sampling (what the table holds): without the levels
    // and what follows them when those act on luma.
    static float exact(const ApplyPlan &plan, float v);

    // The end of the curve from the encoded level e: levels, black point and
    // the contrast S-curve.
    static float finish(const ApplyPlan &plan, float e);

  private:
    std::vector<float> m_table;
};

// The end of the tone curve applied to each pixel's encoded luminance (the
// level the photo's tones were measured on: a saturated red sits there well
// above the weighted sum of its encoded channels) when the levels act on
// luma, with the gain of its chroma at that level. The chroma is a pixel's
// channels' offsets from that level less those of the photo's neutral axis
// there: a channel becomes level' + after + gain x (channel - level -
// before), with level' the new level and before and after the neutral
// axis's offsets at the old and the new one; all but gain x channel is the
// base. The tables run over the square root of linear luminance, so a pixel
// needs no encoding to find its entry. Empty otherwise.
class LumaFinish
{
  public:
    static constexpr int kSteps = 1024;

    explicit LumaFinish(const ApplyPlan &plan);

    bool empty() const { return m_gain.empty(); }
    const float *bases(int channel) const { return m_base[channel].data(); }
    const float *gains() const { return m_gain.data(); }

    // The encoded offsets of each channel of a grey at encoded luminance e
    // under the light ln(R/G), ln(B/G) = u, v from e.
    static void neutralOffsets(float u, float v, float e, float (&offset)[3]);

  private:
    std::vector<float> m_base[3], m_gain;
};

} // namespace lumetta::engine

#endif
