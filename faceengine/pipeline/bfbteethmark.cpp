/*
 * Finds the canvas cells that hold teeth by comparing image pixels with the lip landmarks and the
 * mouth's own colours. learn takes the lips' median luma and chroma, mark picks the clearly pale
 * cells and derives from them the teeth's median colour, their column spans and a straight row
 * line, and grow spreads that mark to dimmer or pinker neighbours. They must run in that order on
 * one image, since mark and grow compare against members the earlier calls left. The one-pixel
 * tests work mostly with ratios to the lips' or teeth's medians, so one set of limits serves dark
 * and light photos.
 */
#include "faceengine/pipeline/bfbteethmark.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// A landmark at (0, 0) counts as not found and fails the read. The red of the box's pixels outside
// the outer lips decides m_colourless: with a skin median Cr of 144, a lip median up to 146 counts
// as colourless (8 * 18 = 9 * 16), and 147 does not.
bool BFBLandmarkTeeth::learn(const SFBImage *image, const BFBPoint *L, uint32_t count)
{
    if (!L || count < 68 || !m_yuv.bind(image))
        return false;
    // The pointer is kept, not the points, so the caller's landmarks must outlive mark and grow.
    // It has to be set before the ring tests below, which read through it.
    m_L = L;
    const int32_t Ws = image->width, Hs = image->height;
    x0 = Ws, y0 = Hs, x1 = -1, y1 = -1;
    for (int k : kOuter) {
        if (L[k].x == 0 && L[k].y == 0)
            return false;
        x0 = std::min(x0, L[k].x), x1 = std::max(x1, L[k].x);
        y0 = std::min(y0, L[k].y), y1 = std::max(y1, L[k].y);
    }
    for (int k : kInner)
        if (L[k].x == 0 && L[k].y == 0)
            return false;
    x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(Ws - 1, x1), y1 = std::min(Hs - 1, y1);
    if (x1 - x0 < 4 || y1 - y0 < 2)
        return false;
    std::vector<uint8_t> lumas, reds, blues, skinReds;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const bool lips = inside(kOuter, 12, x, y);
            // The opening between the inner lips is left out, so teeth and the dark gap do not
            // shift the lips' medians.
            if (lips && inside(kInner, 8, x, y))
                continue;
            int Y = 0, cb = 0, cr = 0;
            m_yuv.read(x, y, Y, cb, cr);
            if (!lips) {
                skinReds.push_back(uint8_t(cr));
                continue;
            }
            lumas.push_back(uint8_t(Y));
            reds.push_back(uint8_t(cr));
            blues.push_back(uint8_t(cb));
        }
    if (lumas.size() < 8)
        return false;
    m_lipLuma = median(lumas);
    m_lipRed = median(reds);
    m_lipBlue = median(blues);
    // The lips no redder than the skin round them (by an eighth): a blur
    // or the light has given the whole mouth one colour.
    if (skinReds.size() >= 8)
        m_colourless = 8 * (m_lipRed - 128) <= 9 * (median(skinReds) - 128);
    return true;
}

// The box test is more than a quick way out: the box was clamped to the image in learn, so a true
// result also means that the pixel can be read.
bool BFBLandmarkTeeth::betweenInnerLips(int32_t x, int32_t y) const
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && inside(kInner, 8, x, y);
}

// A tooth must be more than a tenth lighter than the lips: with a lip luma of 100, 110 fails and
// 111 passes. It must also be less red than the lips, in plain chroma or per luma, unless the
// mouth is colourless and red tells nothing.
bool BFBLandmarkTeeth::at(int32_t x, int32_t y) const
{
    if (!betweenInnerLips(x, y))
        return false;
    int Y = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    return 10 * Y > 11 * m_lipLuma &&
           (m_colourless || 10 * (cr - 128) <= 9 * (m_lipRed - 128) || redRatio(Y, cr) <= kMostTeethRatio);
}

// Returns the number of cells marked, 0 when no pale cell is found. Candidates are gathered first
// and marked last, because the hue and column tests need medians and spans taken over the whole
// set.
int32_t BFBLandmarkTeeth::mark(BFBTeethCanvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs)
{
    const int32_t b = canvas.b;
    struct Found {
        int32_t i, j, y;
        int cb, cr;
    };
    std::vector<Found> found;
    std::vector<int32_t> ratios;
    std::vector<uint8_t> lumas, reds, blues;
    // A blurred mouth of one colour whose upper inner lip the landmarks laid
    // below its teeth holds only the dark gap between the inner lips: there
    // the teeth are the pale pixels between that lip and the outer one.
    for (int pass = 0; pass < 2 && found.empty(); ++pass)
        for (int32_t j = std::max(0, y0 / b - canvas.oy);
             j <= std::min(canvas.image.height - 1, y1 / b - canvas.oy); ++j)
            for (int32_t i = std::max(0, x0 / b - canvas.ox);
                 i <= std::min(canvas.image.width - 1, x1 / b - canvas.ox); ++i) {
                // A cell covers b x b image pixels and is judged by its middle one, clamped
                // because the last cell may hang over the image's edge.
                const int32_t x = std::min(Ws - 1, (canvas.ox + i) * b + b / 2),
                              y = std::min(Hs - 1, (canvas.oy + j) * b + b / 2);
                if (pass == 0 ? at(x, y) : paleInColourlessLips(x, y)) {
                    int Y = 0, cb = 0, cr = 0;
                    m_yuv.read(x, y, Y, cb, cr);
                    ratios.push_back(redRatio(Y, cr));
                    lumas.push_back(uint8_t(Y));
                    reds.push_back(uint8_t(cr));
                    blues.push_back(uint8_t(cb));
                    found.push_back({i, j, y, cb, cr});
                }
            }
    if (found.empty())
        return 0;
    std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
    // Capped because cells can enter by routes that never test this ratio, and a pinkish set would
    // loosen lighterThanLips later.
    m_teethRatio = std::min<int32_t>(kMostTeethRatio, ratios[ratios.size() / 2]);
    m_teethLuma = median(lumas);
    m_teethRed = median(reds);
    m_teethBlue = median(blues);
    // Each canvas column's highest and lowest tooth of the teeth's own hue.
    m_spans.assign(size_t(canvas.image.width), {Hs, -1});
    m_spanOx = canvas.ox;
    m_spanB = b;
    for (const Found &f : found)
        if (!lipHued(f.cb, f.cr)) {
            auto &span = m_spans[size_t(f.i)];
            span = {std::min(span.first, f.y), std::max(span.second, f.y)};
        }
    learnRow(m_spans, canvas);
    int32_t marked = 0;
    // Without a row line every candidate is marked. With one, a lip-hued candidate must also pass
    // inColumn, which drops pale lip lying above the teeth.
    for (const Found &f : found)
        if (!m_row || !lipHued(f.cb, f.cr) || inColumn((canvas.ox + f.i) * b + b / 2, f.y)) {
            BFB_MarkTeethCell(canvas, held, f.i, f.j);
            ++marked;
        }
    return marked;
}

// A flood fill over the four neighbours. Its seeds are the cells already marked (value 2 in held's
// first plane) and those inShade accepts anywhere on the canvas, so shaded teeth cut off from the
// mark by a dark gap are reached too.
void BFBLandmarkTeeth::grow(BFBTeethCanvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs) const
{
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    std::vector<int32_t> queue;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i) {
            if (held.planes[0].data[int64_t(j) * cw + i] != 2) {
                const int32_t x = std::min(Ws - 1, (canvas.ox + i) * b + b / 2),
                              y = std::min(Hs - 1, (canvas.oy + j) * b + b / 2);
                if (!inShade(x, y))
                    continue;
                BFB_MarkTeethCell(canvas, held, i, j);
            }
            queue.push_back(j * cw + i);
        }
    for (size_t k = 0; k < queue.size(); ++k) {
        const int32_t i0 = queue[k] % cw, j0 = queue[k] / cw;
        for (const auto &d : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int32_t i = i0 + d.first, j = j0 + d.second;
            if (i < 0 || j < 0 || i >= cw || j >= ch || held.planes[0].data[int64_t(j) * cw + i] == 2)
                continue;
            const int32_t x = std::min(Ws - 1, (canvas.ox + i) * b + b / 2),
                          y = std::min(Hs - 1, (canvas.oy + j) * b + b / 2);
            // One passing test is enough. shadedInTheRow also needs the cell the fill came from,
            // and paleAboveColourlessLips counts only for a step upward, so pale skin above the
            // lip is not spread along sideways by that test.
            if (!lighterThanLips(x, y) && !inTheRow(x, y) &&
                !shadedInTheRow(x, y, std::min(Ws - 1, (canvas.ox + i0) * b + b / 2),
                                std::min(Hs - 1, (canvas.oy + j0) * b + b / 2)) &&
                !(paleInColourlessLips(x, y) && asLightAsTeeth(x, y)) && !paleBelowColourlessLips(x, y) &&
                (d.second != -1 || !paleAboveColourlessLips(x, y)))
                continue;
            BFB_MarkTeethCell(canvas, held, i, j);
            queue.push_back(j * cw + i);
        }
    }
    if (m_colourless)
        carryAlongRidge(canvas, held, Ws, Hs);
}

// Extends each canvas row that holds a marked cell outward from its leftmost and rightmost ones,
// with a partial weight, until the ridge ends. Gaps between those two cells are left as they are.
void BFBLandmarkTeeth::carryAlongRidge(BFBTeethCanvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs) const
{
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    for (int32_t j = 0; j < ch; ++j) {
        const uint8_t *row = held.planes[0].data + int64_t(j) * cw;
        int32_t left = cw, right = -1;
        for (int32_t i = 0; i < cw; ++i)
            if (row[i] == 2)
                left = std::min(left, i), right = std::max(right, i);
        if (right < 0)
            continue;
        const int32_t y = std::min(Hs - 1, (canvas.oy + j) * b + b / 2);
        for (const int32_t step : {-1, 1}) {
            // Whole weight while the ridge stands half as high as at the
            // mark's end or more, falling with it below that and never rising
            // again: a small, soft mouth's side teeth dim along the row as its
            // ridge does, and a weight in step with the ridge from the mark's
            // end on left them a fraction of the front teeth's lift.
            int32_t first = 0, weight = 255;
            for (int32_t i = step < 0 ? left - 1 : right + 1; i >= 0 && i < cw && row[i] != 2; i += step) {
                const int32_t standing = ridgeStanding(std::min(Ws - 1, (canvas.ox + i) * b + b / 2), y);
                if (standing <= 0)
                    break;
                // The first cell past the mark sets the full height. With first = 400, a standing
                // of 300 gives 382, held to 255, and 100 gives 127; a later 400 still gets 127.
                first = first ? first : standing;
                weight = std::min({weight, 255, 2 * 255 * standing / first});
                if (weight <= 0)
                    break;
                BFB_CarryTeethCell(canvas, held, i, j, uint8_t(weight));
            }
        }
    }
}

// Measures how far a pixel outshines the lighter of the two pixels a quarter of the mouth's height
// above and below it. It must be over 2% lighter: against 100, a luma of 102 gives 0 and 103 gives
// 50. Positions at or beyond the mouth corners give 0, as do those whose neighbours fall outside
// the image.
int32_t BFBLandmarkTeeth::ridgeStanding(int32_t x, int32_t y) const
{
    if (x <= std::min(m_L[32].x, m_L[38].x) || x >= std::max(m_L[32].x, m_L[38].x))
        return 0;
    const int32_t reach = std::max(1, (y1 - y0) / 4);
    if (y - reach < 0 || y + reach >= int32_t(m_yuv.image->height))
        return 0;
    int Y = 0, above = 0, below = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    m_yuv.read(x, y - reach, above, cb, cr);
    m_yuv.read(x, y + reach, below, cb, cr);
    return 2 * Y >= m_lipLuma ? std::max(0, 50 * Y - 51 * std::max(above, below)) : 0;
}

// Fits a least-squares line through the middles of the column spans and takes half the median span
// height as the row's half height. m_row stays false, and the row tests stand aside, with under
// three columns or with columns covering less than a third of the mouth's width.
void BFBLandmarkTeeth::learnRow(const std::vector<std::pair<int32_t, int32_t>> &spans,
                                const BFBTeethCanvas &canvas)
{
    m_row = false;
    const int32_t b = canvas.b;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::vector<int32_t> heights;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].second < spans[i].first)
            continue;
        const int32_t x = (canvas.ox + int32_t(i)) * b + b / 2;
        const double y = (spans[i].first + spans[i].second) / 2.0;
        n += 1, sx += x, sy += y, sxx += double(x) * x, sxy += x * y;
        // Span ends are cell middles, so one cell is added: with b = 4, a span from 100 to 112 is
        // 16 high.
        heights.push_back(spans[i].second - spans[i].first + b);
    }
    const double d = n * sxx - sx * sx;
    if (n < 3 || d <= 0 || 3 * n * b < x1 - x0)
        return;
    m_rowSlope = (n * sxy - sx * sy) / d;
    m_rowAt0 = (sy - m_rowSlope * sx) / n;
    std::nth_element(heights.begin(), heights.begin() + ptrdiff_t(heights.size() / 2), heights.end());
    m_rowHalf = heights[heights.size() / 2] / 2.0;
    m_row = true;
}

bool BFBLandmarkTeeth::inTheRow(int32_t x, int32_t y) const
{
    if (!m_row || !betweenInnerLips(x, y) || !inBand(x, y))
        return false;
    int Y = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    return 3 * Y >= 2 * m_teethLuma && 10 * Y >= 9 * m_lipLuma && redRatio(Y, cr) <= kMostRowRatio;
}

bool BFBLandmarkTeeth::shadedInTheRow(int32_t x, int32_t y, int32_t fromX, int32_t fromY) const
{
    if (!m_row || !betweenInnerLips(x, y) || !inBand(x, y))
        return false;
    int Y = 0, from = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    if (2 * Y < m_lipLuma || redRatio(Y, cr) > kMostTeethRatio)
        return false;
    // The shade deepens toward the corner: a lighter patch past a darker
    // cell lies apart from the row's end (a lit fold of the lips in the
    // corner), and a light trail across the dark between left a white dab.
    m_yuv.read(fromX, fromY, from, cb, cr);
    // Allows a rise of a sixteenth of the lip luma over the previous cell, so noise does not stop
    // the fill: 6 levels for lips at 96.
    return 16 * Y <= 16 * from + m_lipLuma;
}

// Needs lips redder than grey, since redRatio gives 0 otherwise and would let every pixel pass the
// colour test. The pixel must be as light as the lips with at most half their red per luma; a
// lip-hued one must also lie in its column or below the row's upper edge.
bool BFBLandmarkTeeth::inShade(int32_t x, int32_t y) const
{
    if (!betweenInnerLips(x, y) || m_lipRed <= 128)
        return false;
    int Y = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    return Y >= m_lipLuma && 2 * redRatio(Y, cr) <= 1024 &&
           (!m_row || !lipHued(cb, cr) || inColumn(x, y) || y >= m_rowAt0 + m_rowSlope * x - m_rowHalf);
}

// Compares the pixel's chroma projected on the lips' direction and on the teeth's, so the nearer
// hue wins however strong the colour is. With lips at (0, 20) and teeth at (-10, 0), a pixel at
// (-6, 8) projects to 8 and 6 and is lip-hued. Chroma too weak to have a direction counts as not
// lip-hued.
bool BFBLandmarkTeeth::lipHued(int cb, int cr) const
{
    const double u = cb - 128, v = cr - 128, norm = std::hypot(u, v);
    const double lu = m_lipBlue - 128, lv = m_lipRed - 128, tu = m_teethBlue - 128, tv = m_teethRed - 128;
    const double lips = std::hypot(lu, lv), teeth = std::hypot(tu, tv);
    if (norm < 4 || lips < 4 || teeth < 2)
        return false;
    return (u * lu + v * lv) / lips > (u * tu + v * tv) / teeth;
}

// Bounds the column from above only, one cell over its highest tooth. A column without a span
// falls back on the row's band.
bool BFBLandmarkTeeth::inColumn(int32_t x, int32_t y) const
{
    const int32_t i = x / m_spanB - m_spanOx;
    if (i < 0 || size_t(i) >= m_spans.size() || m_spans[size_t(i)].second < m_spans[size_t(i)].first)
        return inBand(x, y);
    return y >= m_spans[size_t(i)].first - m_spanB;
}

bool BFBLandmarkTeeth::paleInColourlessLips(int32_t x, int32_t y) const
{
    if (!m_colourless || x < x0 || x > x1 || y < y0 || y > y1 || !inside(kOuter, 12, x, y) ||
        !aboveInnerLips(x, y))
        return false;
    int Y = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    return 10 * Y > 11 * m_lipLuma;
}

bool BFBLandmarkTeeth::asLightAsTeeth(int32_t x, int32_t y) const
{
    int Y = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    return 10 * Y >= 9 * m_teethLuma;
}

// Reaches at most a third of the way from the lower inner lip to the outer one: with these at 90
// and 120, down to y = 100.
bool BFBLandmarkTeeth::paleBelowColourlessLips(int32_t x, int32_t y) const
{
    if (!m_colourless || x < x0 || x > x1 || y < y0 || y > y1 || inside(kInner, 8, x, y))
        return false;
    // The lower inner lip (38, 67, 66, 65, 32) at x, and the outer one
    // (38, 39, 40, 41, 42, 43, 32) below it.
    static constexpr int kLowerInner[5] = {38, 67, 66, 65, 32}, kLowerOuter[7] = {38, 39, 40, 41, 42, 43, 32};
    double inner = 0, outer = 0;
    if (!lipAt(kLowerInner, 5, x, inner) || !lipAt(kLowerOuter, 7, x, outer) || y <= inner ||
        3 * y > 2 * inner + outer)
        return false;
    int Y = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    return 10 * Y > 11 * m_lipLuma && redRatio(Y, cr) <= kMostTeethRatio;
}

// Covers teeth that the landmarks left above the outer lip, up to a quarter of the mouth box's
// height over it: with a height of 40 and the lip at 100, up to y = 90.
bool BFBLandmarkTeeth::paleAboveColourlessLips(int32_t x, int32_t y) const
{
    if (!m_colourless || x <= std::min(m_L[33].x, m_L[37].x) || x >= std::max(m_L[33].x, m_L[37].x) ||
        !aboveInnerLips(x, y))
        return false;
    // The upper outer lip (32, 33, 34, 35, 36, 37, 38) at x.
    static constexpr int kUpperOuter[7] = {32, 33, 34, 35, 36, 37, 38};
    double outer = 0;
    if (!lipAt(kUpperOuter, 7, x, outer) || 4 * (outer - y) > y1 - y0)
        return false;
    int Y = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    if (10 * Y <= 11 * m_lipLuma || 10 * Y < 9 * m_teethLuma)
        return false;
    // The upper lip itself lies above the teeth, no lighter than the lips:
    // within half the outer lips' height above the outer lip. A pale upper
    // lip or a closed mouth's highlight has pale skin above it instead.
    const int32_t top = std::max<int32_t>(0, int32_t(std::floor(outer)) - (y1 - y0) / 2);
    for (int32_t v = y - 1; v >= top; --v) {
        m_yuv.read(x, v, Y, cb, cr);
        if (Y <= m_lipLuma)
            return true;
    }
    return false;
}

// Interpolates along the first chain segment that spans x: from (10, 50) to (20, 60), x = 14 gives
// 54. Upright segments are skipped, as they would divide by zero. When no segment spans x, it
// returns false and leaves y untouched.
bool BFBLandmarkTeeth::lipAt(const int *chain, int n, int32_t x, double &y) const
{
    for (int k = 0; k + 1 < n; ++k) {
        const BFBPoint a = m_L[chain[k]], c = m_L[chain[k + 1]];
        if (x < std::min(a.x, c.x) || x > std::max(a.x, c.x) || a.x == c.x)
            continue;
        y = a.y + double(c.y - a.y) * (x - a.x) / (c.x - a.x);
        return true;
    }
    return false;
}

// Relies on kInner's order: its first five points are read as the upper inner lip.
bool BFBLandmarkTeeth::aboveInnerLips(int32_t x, int32_t y) const
{
    double upper = 0;
    return lipAt(kInner, 5, x, upper) && y < upper;
}

bool BFBLandmarkTeeth::lighterThanLips(int32_t x, int32_t y) const
{
    if (!betweenInnerLips(x, y))
        return false;
    int Y = 0, cb = 0, cr = 0;
    m_yuv.read(x, y, Y, cb, cr);
    if (10 * Y > 11 * m_lipLuma)
        return !m_row || !lipHued(cb, cr) || inColumn(x, y);
    if (m_lipRed <= 128)
        return false;
    const int64_t red = int64_t(cr - 128) * m_lipLuma, lipRed = int64_t(m_lipRed - 128) * Y;
    // As light as the lips, a pixel is a tooth's when its red for its luma
    // lies nearer the teeth's than the lips' (and at most three quarters
    // of the lips'): a pink light gives the teeth much of the lips' red,
    // and the teeth found in it tell how much.
    const int64_t nearer = std::max<int64_t>(768, (1024 + m_teethRatio) / 2);
    // The limit is the midpoint between the teeth's ratio and the lips' 1024, but not under 768: a
    // teeth ratio of 600 gives 812, while 400 gives 712 and so 768. Multiplying across avoids a
    // division.
    if (10 * Y >= 9 * m_lipLuma && 1024 * red <= nearer * lipRed)
        return true;
    // Darker pixels, down to half the lips' luma, need stronger proof: at most half the lips' red
    // per luma.
    return 2 * Y >= m_lipLuma && 2 * red <= lipRed;
}

// Red per luma relative to the lips, where 1024 equals theirs. With lips at luma 100 and Cr 148, a
// pixel at luma 150 and Cr 138 gives 341, a third of the lips' redness.
int32_t BFBLandmarkTeeth::redRatio(int Y, int cr) const
{
    if (m_lipRed <= 128)
        return 0;
    return int32_t(int64_t(cr - 128) * m_lipLuma * 1024 / (int64_t(m_lipRed - 128) * std::max(Y, 1)));
}

bool BFBLandmarkTeeth::inside(const int *ring, int n, double x, double y) const
{
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const BFBPoint a = m_L[ring[i]], c = m_L[ring[j]];
        // Even-odd crossing test. An edge counts when just one end lies below y, so a shared
        // corner is not counted twice and a level edge never reaches the division.
        if ((a.y > y) != (c.y > y) && x < a.x + (c.x - a.x) * (y - a.y) / double(c.y - a.y))
            in = !in;
    }
    return in;
}

// Reorders v and needs at least one value; for an even count it takes the upper of the two middle
// values.
int BFBLandmarkTeeth::median(std::vector<uint8_t> &v)
{
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
    return int(v[v.size() / 2]);
}
