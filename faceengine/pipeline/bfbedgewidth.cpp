/*
 * Measures edge softness by ranking two samples of the patch, its lumas and its steps to the right
 * and lower neighbours, and dividing a spread of the first by a high rank of the second.
 */
#include "faceengine/pipeline/bfbedgewidth.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

double BFB_EdgeWidth(const uint8_t *luma, int32_t stride, int32_t w, int32_t h)
{
    if (!luma || w < 3 || h < 3)
        return 0;
    std::vector<int> levels, steps;
    levels.reserve(size_t(w) * size_t(h));
    steps.reserve(size_t(w - 1) * size_t(h - 1));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *row = luma + int64_t(y) * stride;
        for (int32_t x = 0; x < w; ++x) {
            levels.push_back(row[x]);
            if (x + 1 < w && y + 1 < h) {
                const int step = std::max(std::abs(row[x + 1] - row[x]), std::abs(row[x + stride] - row[x]));
                // Flat pixels stay out, or a mostly even patch would drag the ranked step down.
                if (step > 0)
                    steps.push_back(step);
            }
        }
    }
    const auto at = [](std::vector<int> &v, size_t k) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
        return v[k];
    };
    if (steps.empty())
        return 0;
    const int spread = at(levels, levels.size() * 9 / 10) - at(levels, levels.size() / 10);
    const int steepest = at(steps, steps.size() * 49 / 50);
    if (spread <= 0 || steepest <= 0)
        return 0;
    // A spread of 60 over a step of 20 gives 3 pixels.
    return std::max(1.0, double(spread) / steepest);
}
