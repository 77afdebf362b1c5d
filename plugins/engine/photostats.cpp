#include "plugins/engine/photostats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "plugins/engine/castestimate.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/skinweight.h"

namespace lumetta::engine {

float histogramPercentile(const std::uint32_t (&histogram)[256], float q)
{
    double total = 0;
    for (std::uint32_t c : histogram)
        total += c;
    if (total <= 0)
        return 0.0f;
    const double target = std::clamp(q, 0.0f, 1.0f) * total;
    double acc = 0;
    for (int i = 0; i < 256; ++i) {
        const double next = acc + histogram[i];
        if (next >= target && histogram[i] > 0) {
            const double f = (target - acc) / histogram[i];
            return static_cast<float>((i + f) / 256.0);
        }
        acc = next;
    }
    return 1.0f;
}

namespace {

float channelPercentile(std::vector<float> values, float q)
{
    if (values.empty())
        return 0.0f;
    const size_t k = std::min(values.size() - 1, static_cast<size_t>(q * static_cast<float>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

} // namespace

void measurePhoto(const LinearImage& image, ProfileStats& s)
{
    std::memset(&s, 0, sizeof s);
    const size_t n = image.r.size();
    if (n == 0)
        return;
    std::vector<float> encoded(n);
    double sumLog = 0, sumE = 0, sumE2 = 0, gr = 0, gg = 0, gb = 0;
    double skinW = 0, skinLog = 0;
    for (size_t i = 0; i < n; ++i) {
        const float r = image.r[i], g = image.g[i], b = image.b[i];
        const float y = luminance(r, g, b);
        const float e = encodeFast(y);
        encoded[i] = e;
        s.histogram[std::min(255, static_cast<int>(e * 256.0f))]++;
        const float ly = fastLog2(std::max(y, 1.0f / 4096.0f));
        sumLog += ly;
        sumE += e;
        sumE2 += static_cast<double>(e) * e;
        gr += r;
        gg += g;
        gb += b;
        const float w = skinWeight(r, g, b);
        skinW += w;
        skinLog += w * ly;
    }
    const double dn = static_cast<double>(n);
    s.logAverage = static_cast<float>(sumLog / dn);
    s.meanEncoded = static_cast<float>(sumE / dn);
    s.stdEncoded = static_cast<float>(std::sqrt(std::max(0.0, sumE2 / dn - (sumE / dn) * (sumE / dn))));
    s.greyWorld[0] = static_cast<float>(gr / dn);
    s.greyWorld[1] = static_cast<float>(gg / dn);
    s.greyWorld[2] = static_cast<float>(gb / dn);
    s.whitePatch[0] = channelPercentile(image.r, 0.99f);
    s.whitePatch[1] = channelPercentile(image.g, 0.99f);
    s.whitePatch[2] = channelPercentile(image.b, 0.99f);
    s.pLow = histogramPercentile(s.histogram, 0.005f);
    s.p01 = histogramPercentile(s.histogram, 0.01f);
    s.p05 = histogramPercentile(s.histogram, 0.05f);
    s.p50 = histogramPercentile(s.histogram, 0.50f);
    s.p95 = histogramPercentile(s.histogram, 0.95f);
    s.p99 = histogramPercentile(s.histogram, 0.99f);
    s.pHigh = histogramPercentile(s.histogram, 0.995f);
    s.skinFraction = static_cast<float>(skinW / dn);
    s.skinLogAverage = skinW > 0 ? static_cast<float>(skinLog / skinW) : s.logAverage;

    // Fine detail: mean absolute difference from the 4-neighbour mean, with the
    // smallest differences (noise) left out by a coring threshold.
    double detail = 0;
    long long count = 0;
    for (int y = 1; y + 1 < image.height; ++y) {
        for (int x = 1; x + 1 < image.width; ++x) {
            const size_t i = image.index(x, y);
            const float m = 0.25f * (encoded[i - 1] + encoded[i + 1] + encoded[i - static_cast<size_t>(image.width)]
                                     + encoded[i + static_cast<size_t>(image.width)]);
            detail += std::max(0.0f, std::fabs(encoded[i] - m) - 0.004f);
            ++count;
        }
    }
    s.localContrast = count > 0 ? static_cast<float>(detail / static_cast<double>(count)) : 0.0f;

    const CastEstimate cast = estimateCast(image);
    s.castU = cast.u;
    s.castV = cast.v;
    s.castA = cast.a;
    s.castB = cast.b;
    s.castSupport = cast.support;
    const Lab lab{50.0f, cast.a, cast.b};
    s.castChroma = std::hypot(lab.a, lab.b);
}

} // namespace lumetta::engine
