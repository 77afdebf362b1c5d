#ifndef LUMETTA_TESTS_PLUGINS_ENGINE_MOODSCENES_H
#define LUMETTA_TESTS_PLUGINS_ENGINE_MOODSCENES_H

// What the tests of a photo's key and intent share: drawing a scene in linear
// light, fading it, reading it back in L*a*b* and correcting it as the
// default block does.

#include <algorithm>
#include <cmath>

#include "plugins/engine/applykernel.h"
#include "plugins/engine/applyplan.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/linearimage.h"
#include "plugins/engine/lowresfields.h"
#include "plugins/engine/photostats.h"
#include "tests/plugins/engine/defaultblock.h"
#include "tests/plugins/testimage.h"

namespace lumetta::test
{

// A sample's encoded channels from linear light, clipped to the range.
inline void encodeLinear(float &r, float &g, float &b, float lr, float lg, float lb)
{
    r = engine::linearToSrgb(std::clamp(lr, 0.0f, 1.0f));
    g = engine::linearToSrgb(std::clamp(lg, 0.0f, 1.0f));
    b = engine::linearToSrgb(std::clamp(lb, 0.0f, 1.0f));
}

// Every sample pulled halfway to the photo's mean level: contrast and
// colour halved alike.
inline void flatten(TestImage &img)
{
    double sum = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += img.get(x, y, c);
    const float mean = static_cast<float>(sum / (3.0 * img.width * img.height));
    img.fill([&img, mean](int x, int y, float &r, float &g, float &b) {
        r = mean + 0.5f * (img.get(x, y, 0) - mean);
        g = mean + 0.5f * (img.get(x, y, 1) - mean);
        b = mean + 0.5f * (img.get(x, y, 2) - mean);
    });
}

// Every sample's L* pulled toward the photo's mean L* by keep (0.5: halfway),
// its a* and b* kept: lightness contrast lost while the colours stay.
inline void flattenLightness(TestImage &img, float keep = 0.5f)
{
    double sum = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            sum += engine::linearRgbToLab(engine::srgbToLinear(img.get(x, y, 0)),
                                          engine::srgbToLinear(img.get(x, y, 1)),
                                          engine::srgbToLinear(img.get(x, y, 2)))
                       .L;
    const float mean = static_cast<float>(sum / (static_cast<double>(img.width) * img.height));
    img.fill([&img, mean, keep](int x, int y, float &r, float &g, float &b) {
        engine::Lab c = engine::linearRgbToLab(engine::srgbToLinear(img.get(x, y, 0)),
                                               engine::srgbToLinear(img.get(x, y, 1)),
                                               engine::srgbToLinear(img.get(x, y, 2)));
        c.L = mean + keep * (c.L - mean);
        float lr, lg, lb;
        engine::labToLinearRgb(c, lr, lg, lb);
        encodeLinear(r, g, b, lr, lg, lb);
    });
}

inline engine::Lab labAt(const TestImage &img, int x, int y)
{
    return engine::linearRgbToLab(engine::srgbToLinear(img.get(x, y, 0)),
                                  engine::srgbToLinear(img.get(x, y, 1)),
                                  engine::srgbToLinear(img.get(x, y, 2)));
}

// Mean L*a*b* over the rows [y0, y1).
inline engine::Lab meanLab(const TestImage &img, int y0, int y1)
{
    double l = 0, a = 0, b = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) {
            const engine::Lab c = labAt(img, x, y);
            l += c.L;
            a += c.a;
            b += c.b;
        }
    const double n = static_cast<double>(y1 - y0) * img.width;
    return {static_cast<float>(l / n), static_cast<float>(a / n), static_cast<float>(b / n)};
}

// The default correction (tint removal off), as the kernels apply it.
inline engine::ApplyPlan correctByDefault(TestImage &img)
{
    engine::ProfileStats stats;
    engine::measurePhoto(engine::downsampleLinear(kernelView(img), 1, 1), stats);
    const engine::ApplyPlan plan = engine::planApply(defaultApplyBlock(), stats, 1.0f);
    engine::applyPlanToImage(kernelView(img), plan, engine::buildFields(kernelView(img), plan, 1), 1);
    return plan;
}

} // namespace lumetta::test

#endif
