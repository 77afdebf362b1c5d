#ifndef LUMETTA_PLUGINS_REDEYE_PUPILMASK_H
#define LUMETTA_PLUGINS_REDEYE_PUPILMASK_H

// The masks and box a pupil's correction works in: a mask grown by a reach
// or through a rim's pixels, the disc's box clipped to the image, and the eye
// opening a pupil found in its eye is corrected within.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/pixelview.h"
#include "plugins/redeye/eyepupil.h"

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

// The samples of a box a correction works in, kept before it and put back
// once it is done wherever the box lies beyond the eye's opening the pupil
// was found in: a lid's or a lash's margin inside the pupil's disc may pass
// for its soft rim by colour, but lies outside the eye. The bound is the
// opening grown by half the landmarks' error (its slack): a pupil raised
// under a lid whose outline the landmarks laid low reaches that far (its
// rim a pixel or two past the opening), a lid's margin over the pupil lies
// further out; the search's whole slack bounds no margin at all.
template <typename Sample> class KeptBeyondOpening
{
  public:
    KeptBeyondOpening(const px::PixelView &v, const EyeOpening *opening, int x0, int y0, int x1, int y1)
        : m_v(v), m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1)
    {
        if (!opening)
            return;
        m_x = opening->centreX;
        m_y = opening->centreY;
        m_a = std::max(opening->halfWidth + 0.5f * opening->slack, 0.5f);
        m_b = std::max(opening->halfHeight + 0.5f * opening->slack, 0.5f);
        const size_t n = static_cast<size_t>(v.channels);
        for (int y = y0; y <= y1; ++y) {
            const Sample *p = reinterpret_cast<const Sample *>(v.row(y)) + static_cast<size_t>(x0) * n;
            m_kept.insert(m_kept.end(), p, p + static_cast<size_t>(x1 - x0 + 1) * n);
        }
    }

    void restore() const
    {
        if (m_kept.empty())
            return;
        const size_t n = static_cast<size_t>(m_v.channels);
        const Sample *was = m_kept.data();
        for (int y = m_y0; y <= m_y1; ++y) {
            Sample *p = reinterpret_cast<Sample *>(m_v.row(y)) + static_cast<size_t>(m_x0) * n;
            const float dy = (static_cast<float>(y) - m_y) / m_b;
            for (int x = m_x0; x <= m_x1; ++x, p += n, was += n) {
                const float dx = (static_cast<float>(x) - m_x) / m_a;
                if (dx * dx + dy * dy > 1.0f)
                    std::copy(was, was + 3, p);
            }
        }
    }

  private:
    px::PixelView m_v;
    int m_x0, m_y0, m_x1, m_y1;
    float m_x = 0, m_y = 0, m_a = 0, m_b = 0;
    std::vector<Sample> m_kept;
};

} // namespace lumetta::redeye

#endif
