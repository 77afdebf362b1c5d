#include "faceengine/pipeline/bfbteethedge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace
{
// Slopes are read across this many pixels each way to find an edge's
// steepest point: the teeth's grain and noise average out over the span. An
// edge no wider than the span reads as sharp.
constexpr int32_t kSpan = 2;
} // namespace

int32_t BFB_TeethEdgeWidth(const uint8_t *luma, const uint8_t *teeth, int32_t w, int32_t h, int32_t reach,
                           int32_t most)
{
    if (!luma || !teeth || w <= 2 * kSpan || h <= 2 * kSpan || most <= 1)
        return 1;
    // Each pixel's slope across kSpan pixels each way, the larger of across
    // and down, and which it was.
    std::vector<int16_t> slope(size_t(w) * size_t(h), 0);
    for (int32_t y = kSpan; y + kSpan < h; ++y)
        for (int32_t x = kSpan; x + kSpan < w; ++x) {
            const uint8_t *p = luma + int64_t(y) * w + x;
            const int dx = std::abs(int(p[kSpan]) - int(p[-kSpan]));
            const int dy = std::abs(int(p[kSpan * w]) - int(p[-kSpan * w]));
            // Down is kept negative.
            slope[size_t(y) * size_t(w) + size_t(x)] = int16_t(dx >= dy ? dx : -dy);
        }
    auto isTooth = [&](int32_t x, int32_t y) { return teeth[int64_t(y) * w + x] != 0; };
    auto at = [&](int32_t x, int32_t y) {
        return int(luma[int64_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]);
    };
    const int32_t wide = std::max(2 * kSpan, most / 2);
    std::vector<int32_t> widths;
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
            if (!isTooth(x, y) ||
                (isTooth(x - 1, y) && isTooth(x + 1, y) && isTooth(x, y - 1) && isTooth(x, y + 1)))
                continue;
            // The steepest slope near the rim pixel, and the luma across it
            // in the same direction, `wide` pixels each way.
            int steepest = 0, sx = x, sy = y;
            bool down = false;
            for (int32_t v = std::max(0, y - reach); v <= std::min(h - 1, y + reach); ++v)
                for (int32_t u = std::max(0, x - reach); u <= std::min(w - 1, x + reach); ++u) {
                    const int s = slope[size_t(v) * size_t(w) + size_t(u)];
                    if (std::abs(s) > steepest)
                        steepest = std::abs(s), sx = u, sy = v, down = s < 0;
                }
            if (steepest <= 0)
                continue;
            auto along = [&](int32_t k) { return down ? at(sx, sy + k) : at(sx + k, sy); };
            // The edge spans the pixels over which the luma still rises by at
            // least half its largest rise a pixel: the teeth's own shading
            // and a fainter edge a few pixels on are not taken for its width.
            // Each pixel's rise is read between the means of the two pixels
            // either side of it: on a faint, soft edge the luma climbs a
            // level every second pixel or so, and a rise read pixel by pixel
            // stopped at the first flat one and read the edge as sharp.
            const int sign = along(kSpan) >= along(-kSpan) ? 1 : -1;
            auto rise = [&](int32_t k) {
                return sign * (along(k + 1) + along(k + 2) - along(k) - along(k - 1));
            };
            int largest = 0;
            int32_t from = 0;
            for (int32_t k = -kSpan; k < kSpan; ++k)
                if (rise(k) > largest)
                    largest = rise(k), from = k;
            if (largest <= 0)
                continue;
            auto rises = [&](int32_t k) { return 2 * rise(k) >= largest; };
            int32_t to = from + 1;
            while (from > -wide && rises(from - 1))
                --from;
            while (to < wide && rises(to))
                ++to;
            // Where the luma turns back by half the edge's step within its
            // own length past either end, the rim lies on a ridge or a
            // furrow narrower than the edge, not on an edge between the teeth
            // and what surrounds them: a small mouth's thin strip of teeth
            // with its dark gap close past it on both sides. The strip's
            // narrowness cuts its flanks short, and a soft mouth read as
            // sharp there: such rim pixels tell nothing of the width.
            const int step = sign * (along(to) - along(from));
            const int32_t length = std::max(to - from, 2 * kSpan);
            bool ridge = false;
            for (int32_t k = 1; k <= length && !ridge; ++k)
                ridge = 2 * sign * (along(to) - along(to + k)) > step ||
                        2 * sign * (along(from - k) - along(from)) > step;
            if (!ridge)
                widths.push_back(to - from);
        }
    if (widths.empty())
        return 1;
    std::nth_element(widths.begin(), widths.begin() + std::ptrdiff_t(widths.size() / 2), widths.end());
    // An edge no wider than the span is sharp.
    const int32_t width = widths[widths.size() / 2];
    return width <= 2 * kSpan ? 1 : std::clamp<int32_t>(width, 1, most);
}
