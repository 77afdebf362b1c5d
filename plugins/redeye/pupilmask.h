#ifndef LUMETTA_PLUGINS_REDEYE_PUPILMASK_H
#define LUMETTA_PLUGINS_REDEYE_PUPILMASK_H

// The masks and box a pupil's correction works in: a mask grown by a reach
// or through a rim's pixels, and the disc's box clipped to the image.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/pixelview.h"

namespace lumetta::redeye
{

// Grows the set cells of a w x h mask by `reach` cells every way (a square):
// along each row, then each column, a cell is set when a set cell lies within
// `reach` before or after it. Linear in the cells whatever the reach.
inline void dilate(std::vector<std::uint8_t> &mask, int w, int h, int reach)
{
    std::vector<std::uint8_t> line(static_cast<size_t>(std::max(w, h)));
    auto grow = [&](std::uint8_t *first, int n, size_t step) {
        for (int i = 0; i < n; ++i)
            line[static_cast<size_t>(i)] = first[static_cast<size_t>(i) * step];
        long last = -static_cast<long>(reach) - 1;
        for (int i = 0; i < n; ++i) {
            if (line[static_cast<size_t>(i)])
                last = i;
            first[static_cast<size_t>(i) * step] = i - last <= reach;
        }
        long next = static_cast<long>(n) + reach + 1;
        for (int i = n - 1; i >= 0; --i) {
            if (line[static_cast<size_t>(i)])
                next = i;
            first[static_cast<size_t>(i) * step] |= next - i <= reach;
        }
    };
    for (int y = 0; y < h; ++y)
        grow(mask.data() + static_cast<size_t>(y) * static_cast<size_t>(w), w, 1);
    for (int x = 0; x < w; ++x)
        grow(mask.data() + x, h, static_cast<size_t>(w));
}

// Sets every cell reached from a set one through cells where rim(x, y) holds:
// the darker red of a pupil beyond a catchlight, joined to its clearest red
// only through more red.
template <typename Rim> void spreadThroughRim(std::vector<std::uint8_t> &mask, int w, int h, const Rim &rim)
{
    std::vector<int> stack;
    for (int i = 0; i < w * h; ++i)
        if (mask[static_cast<size_t>(i)])
            stack.push_back(i);
    while (!stack.empty()) {
        const int i = stack.back(), x = i % w, y = i / w;
        stack.pop_back();
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                continue;
            const int j = n[1] * w + n[0];
            if (!mask[static_cast<size_t>(j)] && rim(n[0], n[1])) {
                mask[static_cast<size_t>(j)] = 1;
                stack.push_back(j);
            }
        }
    }
}

// The disc's box, clipped to the image before it becomes pixel numbers: a
// region far off the image or larger than it (from another reference size, or
// the caller's own) has bounds beyond any int. False when nothing is left.
inline bool discBox(const px::PixelView &v, float cx, float cy, float outer, int &x0, int &y0, int &x1,
                    int &y1)
{
    auto first = [](float edge, int size) {
        return static_cast<int>(std::clamp(std::floor(edge), 0.0f, static_cast<float>(size)));
    };
    auto last = [](float edge, int size) {
        return static_cast<int>(std::clamp(std::ceil(edge), -1.0f, static_cast<float>(size - 1)));
    };
    x0 = first(cx - outer, v.width);
    x1 = last(cx + outer, v.width);
    y0 = first(cy - outer, v.height);
    y1 = last(cy + outer, v.height);
    return x0 <= x1 && y0 <= y1;
}

} // namespace lumetta::redeye

#endif
