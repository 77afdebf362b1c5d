/*
 * Works out the colour of one point at a time and fills a test image by sampling it at pixel
 * centres. portraitImage turns each pixel into fractions of the width and height; portrait then
 * paints from background to pupil, each later shape covering the earlier ones.
 */
#ifndef LUMETTA_TESTS_PLUGINS_REDEYE_PORTRAIT_H
#define LUMETTA_TESTS_PLUGINS_REDEYE_PORTRAIT_H

// A face with two flash-red pupils and, beside it, a large red card that is
// no eye. Drawn from normalised coordinates so every size shows the same.

#include <cmath>

#include "tests/plugins/testimage.h"

namespace lumetta::test
{

constexpr float kEyeX[2] = {0.43f, 0.57f};
constexpr float kEyeY = 0.45f;

inline bool inEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

inline void portrait(float fx, float fy, float aspect, float &r, float &g, float &b)
{
    r = 0.45f;
    g = 0.5f;
    b = 0.55f;
    if (fx > 0.05f && fx < 0.25f && fy > 0.6f && fy < 0.95f) {
        r = 0.85f;
        g = 0.1f;
        b = 0.1f;
        return;
    }
    if (inEllipse(fx, fy, 0.5f, 0.5f, 0.18f, 0.25f)) {
        r = 0.87f;
        g = 0.67f;
        b = 0.55f;
    }
    for (float ex : kEyeX) {
        // Scaling by the aspect keeps the eye's shape: at 400 x 200 the radii are 14 and 7.2
        // pixels.
        if (inEllipse(fx, fy, ex, kEyeY, 0.035f, 0.018f * aspect)) {
            r = g = b = 0.92f;
        }
        // Dividing by the aspect puts both distances in fractions of the width, so iris and pupil
        // stay round.
        const float d = std::hypot(fx - ex, (fy - kEyeY) / aspect);
        if (d < 0.018f) {
            r = 0.35f;
            g = 0.22f;
            b = 0.12f;
        }
        if (d < 0.009f) {
            r = 0.8f;
            g = 0.08f;
            b = 0.08f;
        }
    }
}

inline TestImage portraitImage(int w, int h, int channels = 3, bool sixteen = false, bool rgb = false)
{
    TestImage img(w, h, channels, sixteen, rgb);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        portrait((x + 0.5f) / w, (y + 0.5f) / h, aspect, r, g, b);
    });
    return img;
}

} // namespace lumetta::test

#endif
