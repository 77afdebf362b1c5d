#include "faceengine/pipeline/bfbeyemirror.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceengine/image/bfbmeshrender.h"

namespace
{

// The neighbourhoods are compared on a grid of this many cells across an
// eye's width, read from the photo averaged over half a cell.
constexpr int32_t kCells = 20;
// The neighbourhood compared, in cells from the eye's middle: across the eye
// each way, over it (to the brow's lower edge) and under it (the lower lid).
constexpr int32_t kAcross = 15, kOver = 15, kUnder = 11;
// The mirrored eye is searched this many half cells each way (0.35 of the
// eye's width).
constexpr int32_t kSearch = 14;
// An eye narrower than this many pixels tells too little; eyes whose widths
// differ more than this share (a face turned) are not mirrored.
constexpr double kLeastWidth = 10, kMostWidthRatio = 1.4;
// A match is clear when its correlation reaches the first and beats the one
// where the outlines put the eye by the second.
constexpr double kLeastPeak = 0.4, kLeastGain = 0.1;
// Outlines that disagree with the match by less than this share of the eye's
// width are left as they are: right ones differ that much between the eyes.
constexpr double kLeastOff = 0.12;
// The eyes' dark cores (iris and lashes) must differ across the eyes' line
// by this share of the match's move at least, in its direction.
constexpr double kDarkAgreement = 0.5;
// Where a right outline has its dark core: a tenth of the eye's width over
// its middle (the lashes darken the upper lid). The core is read within this
// many half cells of the outline's middle across the eye and up and down
// (under half the eye's width: not the brow).
constexpr double kDarkCore = -0.1;
constexpr int32_t kCoreAcross = 18, kCoreDown = 16;

struct Vec {
    double x, y;
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(double k, Vec a)
{
    return {k * a.x, k * a.y};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}

// The photo's luma round the eyes averaged over blocks of `block` pixels,
// sampled anywhere (bilinear between the blocks' middles).
class SoftLuma
{
  public:
    SoftLuma(const SFBImage &img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t block)
        : m_x0(x0), m_y0(y0), m_block(block)
    {
        int32_t step = 1, offset = 0;
        if (!img.planes[0].data || !BFB_MakeupLumaLayout(img.format, &step, &offset))
            return;
        m_w = (x1 - x0 + block) / block, m_h = (y1 - y0 + block) / block;
        m_v.assign(size_t(m_w) * size_t(m_h), 0.0f);
        std::vector<int32_t> count(m_v.size(), 0);
        for (int32_t y = y0; y <= y1; ++y) {
            const uint8_t *row = img.planes[0].data + int64_t(y) * img.planes[0].stride + offset;
            float *cells = m_v.data() + size_t((y - y0) / block) * size_t(m_w);
            int32_t *counts = count.data() + size_t((y - y0) / block) * size_t(m_w);
            for (int32_t x = x0; x <= x1; ++x) {
                cells[(x - x0) / block] += row[int64_t(x) * step];
                ++counts[(x - x0) / block];
            }
        }
        for (size_t i = 0; i < m_v.size(); ++i)
            m_v[i] = count[i] ? m_v[i] / float(count[i]) : 0.0f;
    }

    bool valid() const { return !m_v.empty(); }

    double at(Vec p) const
    {
        const double fx = std::clamp((p.x - m_x0 + 0.5) / m_block - 0.5, 0.0, m_w - 1.0);
        const double fy = std::clamp((p.y - m_y0 + 0.5) / m_block - 0.5, 0.0, m_h - 1.0);
        const int32_t ix = std::min(int32_t(fx), std::max(0, m_w - 2));
        const int32_t iy = std::min(int32_t(fy), std::max(0, m_h - 2));
        const int32_t jx = std::min(ix + 1, m_w - 1), jy = std::min(iy + 1, m_h - 1);
        const double ax = fx - ix, ay = fy - iy;
        const float *r0 = m_v.data() + size_t(iy) * size_t(m_w), *r1 = m_v.data() + size_t(jy) * size_t(m_w);
        return (1 - ay) * ((1 - ax) * r0[ix] + ax * r0[jx]) + ay * ((1 - ax) * r1[ix] + ax * r1[jx]);
    }

  private:
    int32_t m_x0, m_y0, m_block, m_w = 0, m_h = 0;
    std::vector<float> m_v;
};

struct Eye {
    Vec centre;
    double width;
};

Eye eyeOf(const BFBPoint *contour, int32_t n)
{
    Eye e{{0, 0}, 0};
    for (int32_t i = 0; i < n; ++i)
        e.centre = e.centre + (1.0 / n) * Vec{double(contour[i].x), double(contour[i].y)};
    e.width = std::hypot(double(contour[n / 2].x - contour[0].x), double(contour[n / 2].y - contour[0].y));
    return e;
}

// The best match of the first eye's neighbourhood (round its middle `first`)
// mirrored onto the second's, searched round `predicted` with the eyes' line
// along `across` (the mirror's axis across it): where the mirror of the first
// eye's middle lies in the photo, the match's correlation there (-1..1) and
// where the second eye's outline has its middle (`outline`).
struct Match {
    Vec found{0, 0};
    double peak = -1, atOutline = -1;
    bool edge = false; // the peak lies on the search's upper or lower edge
};

Match mirrorMatch(const SoftLuma &luma, Vec first, Vec predicted, Vec across, double cell, Vec outline)
{
    const Vec down{-across.y, across.x};
    const double half = cell / 2;
    // The first eye's neighbourhood, a cell apart.
    const int32_t cols = 2 * kAcross + 1, rows = kOver + kUnder + 1;
    std::vector<double> a(size_t(cols) * size_t(rows));
    double meanA = 0;
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < cols; ++i) {
            const double v = luma.at(first + ((i - kAcross) * cell) * across + ((j - kOver) * cell) * down);
            a[size_t(j) * size_t(cols) + size_t(i)] = v;
            meanA += v;
        }
    meanA /= double(a.size());
    double varA = 0;
    for (double &v : a) {
        v -= meanA;
        varA += v * v;
    }
    // The second eye's, half a cell apart, over the search's reach.
    const int32_t gx = 2 * (2 * kAcross + kSearch) + 1, gy = 2 * (kOver + kUnder) + 2 * kSearch + 1;
    const int32_t ox = 2 * kAcross + kSearch, oy = 2 * kOver + kSearch;
    std::vector<double> b(size_t(gx) * size_t(gy));
    for (int32_t y = 0; y < gy; ++y)
        for (int32_t x = 0; x < gx; ++x)
            b[size_t(y) * size_t(gx) + size_t(x)] =
                luma.at(predicted + ((x - ox) * half) * across + ((y - oy) * half) * down);
    Match m;
    const int32_t side = 2 * kSearch + 1;
    // Correlations (normalised) of every offset searched.
    std::vector<double> score(size_t(side) * size_t(side), -1);
    for (int32_t l = -kSearch; l <= kSearch; ++l)
        for (int32_t k = -kSearch; k <= kSearch; ++k) {
            double sb = 0, sbb = 0, sab = 0;
            for (int32_t j = 0; j < rows; ++j) {
                const double *row = b.data() + size_t(oy + 2 * (j - kOver) + l) * size_t(gx);
                const double *arow = a.data() + size_t(j) * size_t(cols);
                for (int32_t i = 0; i < cols; ++i) {
                    const double v = row[ox - 2 * (i - kAcross) + k];
                    sb += v, sbb += v * v, sab += arow[i] * v;
                }
            }
            const double nb = double(a.size());
            const double varB = sbb - sb * sb / nb;
            const double ncc = varA > 0 && varB > 0 ? sab / std::sqrt(varA * varB) : -1;
            score[size_t(l + kSearch) * size_t(side) + size_t(k + kSearch)] = ncc;
            if (ncc > m.peak) {
                m.peak = ncc;
                m.found = predicted + (k * half) * across + (l * half) * down;
                m.edge = std::abs(l) == kSearch;
            }
        }
    const Vec d = outline - predicted;
    const int32_t k = std::clamp(int32_t(std::lround(dot(d, across) / half)), -kSearch, kSearch);
    const int32_t l = std::clamp(int32_t(std::lround(dot(d, down) / half)), -kSearch, kSearch);
    m.atOutline = score[size_t(l + kSearch) * size_t(side) + size_t(k + kSearch)];
    return m;
}

// Where the eye's dark core (iris, pupil, lashes) lies from the middle of its
// outline, across the eyes' line (pixels, down positive): the middle of what
// lies darker than the mean within `kCoreAcross` and `kCoreDown` half cells of
// the outline's middle, weighed by the square of how much darker.
double darkCoreOffset(const SoftLuma &luma, Vec centre, Vec across, double cell)
{
    const Vec down{-across.y, across.x};
    const double half = cell / 2;
    std::vector<double> v;
    std::vector<double> off;
    for (int32_t j = -kCoreDown; j <= kCoreDown; ++j)
        for (int32_t i = -kCoreAcross; i <= kCoreAcross; ++i) {
            v.push_back(luma.at(centre + (i * half) * across + (j * half) * down));
            off.push_back(j * half);
        }
    double mean = 0;
    for (double x : v)
        mean += x / double(v.size());
    double sw = 0, sy = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        const double d = std::max(0.0, mean - v[k]);
        sw += d * d, sy += d * d * off[k];
    }
    return sw > 0 ? sy / sw : 0;
}

} // namespace

void BFB_MirroredEyeMoves(const SFBImage &img, const BFBPoint *first, int32_t n0, const BFBPoint *second,
                          int32_t n1, BFBPoint moves[2])
{
    moves[0] = moves[1] = BFBPoint{0, 0};
    if (n0 < 4 || n1 < 4)
        return;
    const Eye A = eyeOf(first, n0), B = eyeOf(second, n1);
    if (A.width < kLeastWidth || B.width < kLeastWidth ||
        std::max(A.width, B.width) > kMostWidthRatio * std::min(A.width, B.width))
        return;
    const double width = 0.5 * (A.width + B.width);
    const double cell = width / kCells;
    const int32_t block = std::max(1, int32_t(cell / 2));
    const double reach = width * double(kAcross + kSearch + 2) / kCells;
    const int32_t x0 = std::max(0, int32_t(std::min(A.centre.x, B.centre.x) - reach)),
                  x1 = std::min(img.width - 1, int32_t(std::max(A.centre.x, B.centre.x) + reach)),
                  y0 = std::max(0, int32_t(std::min(A.centre.y, B.centre.y) - reach)),
                  y1 = std::min(img.height - 1, int32_t(std::max(A.centre.y, B.centre.y) + reach));
    if (x1 - x0 < 4 || y1 - y0 < 4)
        return;
    const SoftLuma luma(img, x0, y0, x1, y1, block);
    if (!luma.valid())
        return;
    // The mirror's axis first lies across the outlines' middles; one of them
    // off tilts it, so the match is taken again across the middles it found.
    Vec predicted = B.centre;
    Match m;
    Vec across{1, 0};
    for (int pass = 0; pass < 2; ++pass) {
        const Vec d = predicted - A.centre;
        const double len = std::hypot(d.x, d.y);
        if (len <= 0)
            return;
        across = (1 / len) * d;
        m = mirrorMatch(luma, A.centre, predicted, across, cell, B.centre);
        predicted = m.found;
    }
    const Vec down{-across.y, across.x};
    // How far the second eye's outline lies over where the photo puts it,
    // against the first's, in eye widths (down positive).
    const double off = dot(m.found - B.centre, down) / width;
    const double darkA = darkCoreOffset(luma, A.centre, across, cell) / width,
                 darkB = darkCoreOffset(luma, B.centre, across, cell) / width;
    if (m.edge || m.peak < kLeastPeak || m.peak - m.atOutline < kLeastGain || std::abs(off) < kLeastOff)
        return;
    // The dark cores must tell the same: the second's lies lower against its
    // outline than the first's against its own, by a good part of the move.
    const double sign = off > 0 ? 1 : -1;
    if ((darkB - darkA) * sign < kDarkAgreement * std::abs(off))
        return;
    // The eye whose dark core lies farther from where a right outline has it
    // in the move's direction is the one off.
    const bool secondOff = (darkB - kDarkCore) * sign >= -(darkA - kDarkCore) * sign;
    const Vec move = (secondOff ? off * width : -off * width) * down;
    moves[secondOff ? 1 : 0] = BFBPoint{int32_t(std::lround(move.x)), int32_t(std::lround(move.y))};
}
