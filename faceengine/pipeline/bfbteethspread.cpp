// The landmarks' teeth spread over the teeth their lips hide: on a soft mouth
// the kit's inner lower lip can lie across the lower row, and a row's sides
// in shade fail the tooth tests; both were left dull beside whitened teeth.
// What the mark found in the middle of the mouth tells the teeth's colour, and
// cells joined to the mark through cells of that colour are teeth too.

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceengine/pipeline/bfbteethmark.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// How far the opening is widened toward the outer lips: halfway, so the
// lips' outer half stays out of the spread's reach.
constexpr double kWiden = 0.5;

struct Point {
    double x, y;
};

// A cell's features: its chroma taken to the model's light (a tooth in shade
// keeps its colour for its light) and how much lighter it is than its surround.
struct Cell {
    double u, v, contrast;
};

} // namespace

void BFBLandmarkTeeth::spread(BFBTeethCanvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs) const
{
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    // Lips no redder than the skin: no colour tells a tooth from them.
    if (cw < 3 || ch < 3 || !m_L || m_colourless)
        return;
    uint8_t *h = held.planes[0].data;
    // The opening widened toward the outer lips: each inner point moved
    // kWiden of the way to the outer point across the lip from it.
    static constexpr int kAcross[8] = {32, 34, 35, 36, 38, 40, 41, 42};
    Point ring[8];
    for (int k = 0; k < 8; ++k) {
        const BFBPoint a = m_L[kInner[k]], c = m_L[kAcross[k]];
        ring[k] = {a.x + kWiden * (c.x - a.x), a.y + kWiden * (c.y - a.y)};
    }
    const size_t n = size_t(cw) * size_t(ch);
    std::vector<int32_t> Y(n), cb(n), cr(n);
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i) {
            int y = 0, u = 0, v = 0;
            m_yuv.read(std::min(Ws - 1, (canvas.ox + i) * b + b / 2),
                       std::min(Hs - 1, (canvas.oy + j) * b + b / 2), y, u, v);
            const size_t k = size_t(j) * size_t(cw) + size_t(i);
            Y[k] = y, cb[k] = u, cr[k] = v;
        }
    // The surround: the mean over a box a quarter of the outer lips' height
    // across.
    const int32_t r = std::max(1, (y1 - y0) / (4 * b));
    std::vector<int64_t> sum((size_t(cw) + 1) * (size_t(ch) + 1), 0);
    const size_t sw = size_t(cw) + 1;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i)
            sum[size_t(j + 1) * sw + size_t(i + 1)] =
                Y[size_t(j) * size_t(cw) + size_t(i)] + sum[size_t(j) * sw + size_t(i + 1)] +
                sum[size_t(j + 1) * sw + size_t(i)] - sum[size_t(j) * sw + size_t(i)];
    auto surround = [&](int32_t i, int32_t j) {
        const int32_t a = std::max(0, i - r), c = std::min(cw, i + r + 1), d = std::max(0, j - r),
                      e = std::min(ch, j + r + 1);
        const int64_t s = sum[size_t(e) * sw + size_t(c)] - sum[size_t(d) * sw + size_t(c)] -
                          sum[size_t(e) * sw + size_t(a)] + sum[size_t(d) * sw + size_t(a)];
        return double(s) / double((c - a) * (e - d));
    };
    // The model: the marked cells of the middle half of the mark's columns.
    int32_t left = cw, right = -1;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i)
            if (h[size_t(j) * size_t(cw) + size_t(i)] == 2)
                left = std::min(left, i), right = std::max(right, i);
    if (right - left < 4)
        return;
    double light = 0;
    int32_t count = 0;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = left + (right - left) / 4; i <= right - (right - left) / 4; ++i)
            if (h[size_t(j) * size_t(cw) + size_t(i)] == 2)
                light += Y[size_t(j) * size_t(cw) + size_t(i)], ++count;
    if (count < 8)
        return;
    light /= count;
    auto cellOf = [&](int32_t i, int32_t j) {
        const size_t k = size_t(j) * size_t(cw) + size_t(i);
        const double scale = light / std::max(Y[k], 1);
        return Cell{(cb[k] - 128) * scale, (cr[k] - 128) * scale, Y[k] - surround(i, j)};
    };
    double mu = 0, mv = 0, mc = 0;
    std::vector<Cell> model;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = left + (right - left) / 4; i <= right - (right - left) / 4; ++i)
            if (h[size_t(j) * size_t(cw) + size_t(i)] == 2) {
                model.push_back(cellOf(i, j));
                mu += model.back().u, mv += model.back().v, mc += model.back().contrast;
            }
    mu /= count, mv /= count, mc /= count;
    // The chroma's spread (at least two levels each way), the contrast's.
    double suu = 4, svv = 4, suv = 0, scc = 0;
    for (const Cell &c : model) {
        suu += (c.u - mu) * (c.u - mu) / count, svv += (c.v - mv) * (c.v - mv) / count;
        suv += (c.u - mu) * (c.v - mv) / count, scc += (c.contrast - mc) * (c.contrast - mc) / count;
    }
    const double det = suu * svv - suv * suv, sc = std::max(2.0, std::sqrt(scc));
    if (det <= 0 || mc <= 0)
        return;
    // The lips' hue and the teeth's: directions, alike in any light.
    const double lu = m_lipBlue - 128, lv = m_lipRed - 128, lipNorm = std::hypot(lu, lv);
    const double teethNorm = std::hypot(mu, mv);
    // A cell fits inside the widened opening: its chroma within three
    // spreads of the model's, no redder than it by two spreads, lighter than
    // its surround by the model's contrast less three of its spreads at least
    // (the lips are darker than the skin round them, the teeth lighter than
    // the gap and the lips), and hued nearer the teeth than the lips.
    auto fits = [&](int32_t i, int32_t j) {
        const int32_t x = std::min(Ws - 1, (canvas.ox + i) * b + b / 2),
                      y = std::min(Hs - 1, (canvas.oy + j) * b + b / 2);
        if (!BFB_InsideRing(ring, 8, x, y))
            return false;
        const Cell c = cellOf(i, j);
        const double du = c.u - mu, dv = c.v - mv;
        const double d2 = (svv * du * du - 2 * suv * du * dv + suu * dv * dv) / det;
        if (d2 > 9 || c.contrast < std::max(0.0, mc - 3 * sc) || dv > 2 * std::sqrt(svv))
            return false;
        // Nearer the lips' hue than the teeth's: a lip.
        if (lipNorm >= 4 && teethNorm >= 2 && std::hypot(c.u, c.v) >= 4 &&
            (c.u * lu + c.v * lv) / lipNorm > (c.u * mu + c.v * mv) / teethNorm)
            return false;
        return true;
    };
    // The mark's dark (the tenth darkest of its cells and their rim) and
    // light (its twentieth lightest cell). A cell standing three quarters of
    // the way from that dark to that light and joined to the mark through
    // such cells alone is passed through but left unmarked: on a flat stretch
    // as light as the marked teeth the fade past the mark takes it (a mark
    // stopped there laid a hard rim over the flat). Past a darker cell (a
    // tooth in shade, the side of a row) the spread marks every cell.
    std::vector<int32_t> around, marked;
    for (size_t k = 0; k < n; ++k) {
        if (h[k] != 0)
            around.push_back(Y[k]);
        if (h[k] == 2)
            marked.push_back(Y[k]);
    }
    auto nth = [](std::vector<int32_t> &v, size_t k) {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(k), v.end());
        return v[k];
    };
    const int32_t dark = nth(around, around.size() / 10);
    const int32_t lightest = nth(marked, marked.size() - 1 - marked.size() / 20);
    auto asLightAsTheMark = [&](int32_t i, int32_t j) {
        return 4 * (Y[size_t(j) * size_t(cw) + size_t(i)] - dark) >= 3 * (lightest - dark);
    };
    // 1 for a cell reached through cells as light as the mark alone, 2 past a darker one.
    std::vector<uint8_t> seen(n, 0);
    std::vector<int32_t> queue;
    for (int32_t k = 0; k < cw * ch; ++k)
        if (h[k] == 2)
            queue.push_back(k), seen[size_t(k)] = 1;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int32_t i0 = queue[q] % cw, j0 = queue[q] / cw;
        const uint8_t from = seen[size_t(queue[q])];
        for (const auto &d : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int32_t i = i0 + d.first, j = j0 + d.second;
            if (i < 0 || j < 0 || i >= cw || j >= ch || seen[size_t(j) * size_t(cw) + size_t(i)] ||
                h[size_t(j) * size_t(cw) + size_t(i)] == 2 || !fits(i, j))
                continue;
            const bool flat = from == 1 && asLightAsTheMark(i, j);
            seen[size_t(j) * size_t(cw) + size_t(i)] = flat ? 1 : 2;
            if (!flat)
                BFB_MarkTeethCell(canvas, held, i, j);
            queue.push_back(j * cw + i);
        }
    }
}
