/*
 * Smooths a plane while keeping its strong edges, by fitting output = a * value + b around each
 * point with the plane as its own guide. guidedFilter derives a and b from local means and
 * variances, all of them taken by boxFilter, which runs boxPass along the rows and then along the
 * columns. The cost per sample does not grow with the radius.
 */
#include "plugins/engine/guidedfilter.h"

#include <algorithm>

namespace lumetta::engine
{

namespace
{

// One pass of a running-sum mean along rows (horizontal) or columns.
void boxPass(const float *in, float *out, int width, int height, int radius, bool horizontal)
{
    // in and out must be different buffers: samples leaving the window are read again after their
    // output positions have been written.
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const size_t step = horizontal ? 1 : static_cast<size_t>(width);
    for (int l = 0; l < lines; ++l) {
        const size_t origin =
            horizontal ? static_cast<size_t>(l) * static_cast<size_t>(width) : static_cast<size_t>(l);
        const float *src = in + origin;
        float *dst = out + origin;
        double sum = 0;
        int lo = 0, hi = -1; // window [lo, hi] of summed samples
        for (int i = 0; i < length; ++i) {
            const int wantHi = std::min(length - 1, i + radius);
            const int wantLo = std::max(0, i - radius);
            // The window is cut at the ends and the divisor follows it: with radius 1 the first
            // sample averages two values, the next three.
            while (hi < wantHi)
                sum += src[static_cast<size_t>(++hi) * step];
            while (lo < wantLo)
                sum -= src[static_cast<size_t>(lo++) * step];
            dst[static_cast<size_t>(i) * step] = static_cast<float>(sum / (hi - lo + 1));
        }
    }
}

} // namespace

std::vector<float> boxFilter(const std::vector<float> &plane, int width, int height, int radius)
{
    std::vector<float> tmp(plane.size()), out(plane.size());
    if (plane.empty())
        return out;
    boxPass(plane.data(), tmp.data(), width, height, radius, true);
    boxPass(tmp.data(), out.data(), width, height, radius, false);
    return out;
}

GuidedCoefficients guidedFilter(const std::vector<float> &plane, int width, int height, int radius, float eps)
{
    std::vector<float> squares(plane.size());
    for (size_t i = 0; i < plane.size(); ++i)
        squares[i] = plane[i] * plane[i];
    const std::vector<float> mean = boxFilter(plane, width, height, radius);
    const std::vector<float> meanSquares = boxFilter(squares, width, height, radius);
    GuidedCoefficients c;
    c.a.resize(plane.size());
    c.b.resize(plane.size());
    for (size_t i = 0; i < plane.size(); ++i) {
        // Rounding can push the difference slightly below zero on flat areas.
        const float var = std::max(0.0f, meanSquares[i] - mean[i] * mean[i]);
        // With eps 0.09, a variance of 0.01 gives a = 0.1, nearly the mean, while 0.81 gives 0.9,
        // nearly the value itself. eps must be positive, or a flat area would divide 0 by 0.
        const float a = var / (var + eps);
        c.a[i] = a;
        c.b[i] = mean[i] - a * mean[i];
    }
    // Neighbouring windows disagree on a and b; averaging them makes both vary smoothly enough to
    // interpolate.
    c.a = boxFilter(c.a, width, height, radius);
    c.b = boxFilter(c.b, width, height, radius);
    return c;
}

} // namespace lumetta::engine
