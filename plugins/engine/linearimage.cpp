/*
 * Reduces a photo to a small planar image in linear light. reductionFactor picks a whole-number
 * factor from the size limits, and downsampleLinear splits the output rows into bands and has
 * averageRows decode and average one block of samples per output pixel. Samples go through the
 * decode table before they are summed, so the averages are of light and not of encoded values.
 */
#include "plugins/engine/linearimage.h"

#include <algorithm>
#include <cstdint>

#include "base/rowbands.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/pixellayout.h"

namespace lumetta::engine
{

// Tries factors upward from 1, rounding sizes up as downsampleLinear does. For 4000 x 3000 and
// maxSide 256, 15 leaves 267 and 16 leaves 250, so 16 is returned. The search ends at the longer
// side at the latest, where the result is a single pixel.
int reductionFactor(int width, int height, long long maxPixels, int maxSide)
{
    int f = 1;
    const int longer = std::max(width, height);
    while (true) {
        const long long w = (width + f - 1) / f, h = (height + f - 1) / f;
        const bool pixelsOk = maxPixels <= 0 || w * h <= maxPixels;
        const bool sideOk = maxSide <= 0 || (longer + f - 1) / f <= maxSide;
        if ((pixelsOk && sideOk) || f >= longer)
            return f;
        ++f;
    }
}

namespace
{

// Handles output rows yBegin to yEnd - 1 and writes no others, so bands can share out without
// locking. table must cover the full range of the layout's sample type.
template <typename L>
void averageRows(const px::PixelView &v, int factor, int sampleStep, const float *table, LinearImage &out,
                 int yBegin, int yEnd)
{
    using Sample = typename L::Sample;
    constexpr int step = L::step, ri = L::ri, bi = L::bi;
    std::vector<float> sr(static_cast<size_t>(out.width)), sg(sr.size()), sb(sr.size());
    for (int oy = yBegin; oy < yEnd; ++oy) {
        std::fill(sr.begin(), sr.end(), 0.0f);
        std::fill(sg.begin(), sg.end(), 0.0f);
        std::fill(sb.begin(), sb.end(), 0.0f);
        const int y0 = oy * factor, y1 = std::min(v.height, y0 + factor);
        int rowsRead = 0;
        for (int y = y0; y < y1; y += sampleStep, ++rowsRead) {
            const Sample *p = reinterpret_cast<const Sample *>(v.row(y));
            for (int ox = 0; ox < out.width; ++ox) {
                const int x0 = ox * factor, x1 = std::min(v.width, x0 + factor);
                float ar = 0, ag = 0, ab = 0;
                for (int x = x0; x < x1; x += sampleStep) {
                    const Sample *s = p + static_cast<size_t>(x) * static_cast<size_t>(step);
                    ar += table[s[ri]];
                    ag += table[s[1]];
                    ab += table[s[bi]];
                }
                sr[static_cast<size_t>(ox)] += ar;
                sg[static_cast<size_t>(ox)] += ag;
                sb[static_cast<size_t>(ox)] += ab;
            }
        }
        for (int ox = 0; ox < out.width; ++ox) {
            // Edge blocks may be narrower, so the divisor counts what the loop above really read:
            // 3 columns left at a step of 2 means columns 0 and 2, and (3 + 1) / 2 = 2.
            const int cw = std::min(v.width, (ox + 1) * factor) - ox * factor;
            const int columnsRead = (cw + sampleStep - 1) / sampleStep;
            const float n = 1.0f / static_cast<float>(columnsRead * rowsRead);
            const size_t i = out.index(ox, oy);
            out.r[i] = sr[static_cast<size_t>(ox)] * n;
            out.g[i] = sg[static_cast<size_t>(ox)] * n;
            out.b[i] = sb[static_cast<size_t>(ox)] * n;
        }
    }
}

} // namespace

LinearImage downsampleLinear(const px::PixelView &view, int factor, int threads, int sampleStep)
{
    LinearImage out;
    factor = std::max(1, factor);
    // Needs factor already raised to at least 1, as clamp requires ordered bounds. A step of 0
    // would keep the sampling loops from advancing.
    sampleStep = std::clamp(sampleStep, 1, factor);
    out.width = (view.width + factor - 1) / factor;
    out.height = (view.height + factor - 1) / factor;
    const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    out.r.resize(n);
    out.g.resize(n);
    out.b.resize(n);
    px::runRowBands(out.height, threads, 4, [&](int, int begin, int end) {
        // The table has to match the sample width of the layout that withLayout passes in.
        const float *table = view.sixteenBit ? decodeTable16() : decodeTable8();
        withLayout(view, [&](auto layout) {
            averageRows<decltype(layout)>(view, factor, sampleStep, table, out, begin, end);
        });
    });
    return out;
}

} // namespace lumetta::engine
