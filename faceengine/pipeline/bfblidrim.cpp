#include "faceengine/pipeline/bfblidrim.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfblidmargins.h"

namespace
{

// The lid is read over the middle of its length, past this share of the
// corners' distance from each corner: near the corners the lids meet and a
// misplaced outline's shape strays most from the eye's.
constexpr double kCornerShare = 0.15;
// The rim is searched up to this share of the eye's width over the outline:
// a kit sure of a wrong placing lays it up to a fifth of the width low.
constexpr double kMostLift = 0.22;
// The edge is read over this share of the eye's width on each side of it
// (about the lash line's depth) and no less than the photo's edges are
// wide, at most this share of the width.
constexpr double kEdgeDepth = 0.025, kMostEdgeDepth = 0.08;
// A lift shorter than this share of the width (and two pixels) is the
// outline on its rim already, give or take the photo's grain.
constexpr double kLeastLift = 0.03;
// The rim found must be this many times as clear as the edge on the outline
// as given (within a pixel of it), and on average this many levels of luma
// darker over it than under it along the lid's middle: the white under the
// lashes is a clear edge; a soft or closed eye shows none.
constexpr double kClearer = 1.5, kLeastContrast = 8;
// The rim is the first edge out from the outline at least this share as
// clear as the clearest, and the lashes over it this many levels darker
// than what lies on the outline.
constexpr double kNearBest = 0.6, kDarkerOver = 8;

// Along the lid the rows between the outline and a rim found change by this
// many levels of luma on average at least (the white and the iris).
constexpr double kOpeningSpread = 12;

// The eye's axes: along the corners' line and across it.
struct Frame {
    double ux = 0, uy = 0; // the corners' line, from the outer corner to the inner
    double nx = 0, ny = 0; // away from the opening, toward the upper lid's side
    double width = 0;
};

bool frameOf(const BFBPoint *contour, int32_t n, Frame *f)
{
    if (n < 4)
        return false;
    const int32_t inner = n / 2;
    const double ax = contour[inner].x - contour[0].x, ay = contour[inner].y - contour[0].y;
    f->width = std::hypot(ax, ay);
    if (f->width <= 0)
        return false;
    f->ux = ax / f->width, f->uy = ay / f->width;
    f->nx = -f->uy, f->ny = f->ux;
    double side = 0;
    for (int32_t i = 1; i < inner; ++i)
        side += (contour[i].x - contour[0].x) * f->nx + (contour[i].y - contour[0].y) * f->ny;
    if (side < 0)
        f->nx = -f->nx, f->ny = -f->ny;
    return true;
}

// The points along the upper lid's middle of the outline of n points (with
// `lower` the lower lid's), a pixel apart.
void lidMiddle(const BFBPoint *contour, int32_t n, const Frame &f, std::vector<double> &px,
               std::vector<double> &py, bool lower = false)
{
    for (int32_t i = lower ? n / 2 : 0; i < (lower ? n : n / 2); ++i) {
        const BFBPoint a = contour[i], b = contour[(i + 1) % n];
        const double len = std::hypot(double(b.x - a.x), double(b.y - a.y));
        for (double t = 0; t < len; t += 1) {
            const double x = a.x + (b.x - a.x) * t / len, y = a.y + (b.y - a.y) * t / len;
            const double along = ((x - contour[0].x) * f.ux + (y - contour[0].y) * f.uy) / f.width;
            if (along >= kCornerShare && along <= 1 - kCornerShare)
                px.push_back(x), py.push_back(y);
        }
    }
}

// Where a lift of an eye's upper lid is searched: the eye's frame, as far
// as `most` pixels, its edges read `depth` pixels each side, none shorter
// than `least`, along the points (px, py) of the lid's middle.
struct LiftSearch {
    Frame f;
    int32_t most = 0, depth = 0, least = 0;
    std::vector<double> px, py;
};

// False where no lift can be searched: no frame, no room for one, too few
// points along the lid.
bool liftSearch(const BFBPoint *contour, int32_t n, double edgeWidth, LiftSearch *s)
{
    if (!frameOf(contour, n, &s->f))
        return false;
    const double width = s->f.width;
    s->most = int32_t(std::ceil(kMostLift * width));
    s->depth = std::clamp(int32_t(std::lround(std::max(kEdgeDepth * width, edgeWidth))), 1,
                          std::max(1, int32_t(kMostEdgeDepth * width)));
    s->least = std::max(2, int32_t(std::ceil(kLeastLift * width)));
    if (s->most <= s->least)
        return false;
    lidMiddle(contour, n, s->f, s->px, s->py);
    return s->px.size() >= 4;
}

} // namespace

int32_t BFB_UpperRimLift(const SFBImage &img, const BFBPoint *contour, int32_t n, double edgeWidth)
{
    BFBYuvAccess yuv;
    LiftSearch search;
    if (!yuv.bind(&img) || !liftSearch(contour, n, edgeWidth, &search))
        return 0;
    const Frame &f = search.f;
    const int32_t most = search.most, depth = search.depth, least = search.least;
    const std::vector<double> &px = search.px, &py = search.py;
    // Each row out from the lid (0 on it, inward below), its mean luma along
    // the lid's middle, from `depth` rows inward to as far over the farthest
    // lift; row s at s + depth. Nothing is lifted where they leave the image.
    const int32_t last = most + depth;
    for (size_t k = 0; k < px.size(); ++k)
        for (const int32_t s : {-depth, last}) {
            const double x = std::round(px[k] + s * f.nx), y = std::round(py[k] + s * f.ny);
            if (x < 0 || y < 0 || x >= img.width || y >= img.height)
                return 0;
        }
    auto lumaAt = [&](int32_t s, size_t k) {
        const int32_t x = int32_t(std::lround(px[k] + s * f.nx)), y = int32_t(std::lround(py[k] + s * f.ny));
        return double(yuv.lumaRow(y)[int64_t(x) * yuv.lumaStep + yuv.lumaOffset]);
    };
    std::vector<double> rowY(size_t(last + depth) + 1);
    for (int32_t s = -depth; s <= last; ++s) {
        double sum = 0;
        for (size_t k = 0; k < px.size(); ++k)
            sum += lumaAt(s, k);
        rowY[size_t(s + depth)] = sum / double(px.size());
    }
    // A lift's edge: how much darker the `depth` rows over it are than the
    // `depth` rows from it inward (the lashes over the opening); `over`, the
    // mean luma of those over it.
    auto over = [&](int32_t s) {
        double sum = 0;
        for (int32_t j = 1; j <= depth; ++j)
            sum += rowY[size_t(s + j + depth)];
        return sum / depth;
    };
    auto edge = [&](int32_t s) {
        double under = 0;
        for (int32_t j = 0; j < depth; ++j)
            under += rowY[size_t(s - j + depth)];
        return under / depth - over(s);
    };
    std::vector<double> edges(size_t(most) + 1);
    for (int32_t s = 0; s <= most; ++s)
        edges[size_t(s)] = edge(s);
    const double given = std::max({0.0, edges[0], edges[1]});
    const double best = *std::max_element(edges.begin() + least, edges.end());
    if (best < kClearer * given || best < kLeastContrast)
        return 0;
    // The first clear edge out from the outline: farther out lie the
    // lid's crease and the brow.
    int32_t rim = 0;
    for (int32_t s = least; s <= most && rim == 0; ++s) {
        const double e = edges[size_t(s)];
        if (e >= kNearBest * best && e >= edges[size_t(s - 1)] && (s == most || e >= edges[size_t(s + 1)]))
            rim = s;
    }
    // The lashes over the rim found are darker than what lies on the
    // outline, over it and under it: an outline on the rim or on the lashes
    // has them there already (and the lid's skin and its crease over them).
    const double lashes = over(rim) + kDarkerOver;
    if (rim == 0 || lashes > over(0) || lashes > over(-depth - 1))
        return 0;
    // Nor does the lid's skin lie between: an outline on the lid over the rim
    // (a wide-open eye's) has its crease or brow over it. Along the lid the
    // opening changes from the white to the iris and back; the skin does not.
    double spread = 0;
    for (int32_t s = 0; s < rim; ++s) {
        double sum = 0;
        for (size_t k = 0; k < px.size(); ++k)
            sum += std::abs(lumaAt(s, k) - rowY[size_t(s + depth)]);
        spread += sum / double(px.size());
    }
    spread /= rim;
    return spread >= kOpeningSpread ? rim : 0;
}

namespace
{

// The rim under an outline laid on the lashes is searched this share of the
// eye's width in from it (and two pixels at least). Lashes are darker than
// this share of the lid's skin (read this share of the width out from the
// outline, the ring the make-up reads it from), and where they end the
// opening rises by this many levels of luma over the darkest of them at
// least; a third of the columns along the lid's middle show it.
constexpr double kMostDrop = 0.1, kSkinFrom = 0.12, kSkinTo = 0.3;
constexpr double kLashShare = 0.8, kRimRise = 24, kLeastDropShare = 1.0 / 3;

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

int32_t BFB_UpperRimDrop(const SFBImage &img, const BFBPoint *contour, int32_t n)
{
    Frame f;
    BFBYuvAccess yuv;
    if (!yuv.bind(&img) || !frameOf(contour, n, &f))
        return 0;
    const int32_t most = std::max(2, int32_t(std::ceil(kMostDrop * f.width)));
    const int32_t skinFrom = int32_t(std::lround(kSkinFrom * f.width)),
                  skinTo = std::max(skinFrom, int32_t(std::lround(kSkinTo * f.width)));
    // The luma `s` pixels out from the lid's point (x, y) (in when
    // negative); -1 off the image.
    auto lumaAt = [&](double x, double y, int32_t s) {
        const int32_t u = int32_t(std::lround(x + s * f.nx)), v = int32_t(std::lround(y + s * f.ny));
        if (u < 0 || v < 0 || u >= img.width || v >= img.height)
            return -1.0;
        return double(yuv.lumaRow(v)[int64_t(u) * yuv.lumaStep + yuv.lumaOffset]);
    };
    std::vector<double> px, py, skin;
    lidMiddle(contour, n, f, px, py);
    for (size_t k = 0; k < px.size(); ++k)
        for (int32_t s = skinFrom; s <= skinTo; ++s)
            if (const double l = lumaAt(px[k], py[k], s); l >= 0)
                skin.push_back(l);
    if (px.size() < 4 || skin.empty())
        return 0;
    const double lash = kLashShare * median(skin);
    // Column by column: the lashes' top on the outline (its pixel or the one
    // in from it dark, the one over that the lid's skin: an outline inside
    // the opening, on the iris, has none), and the opening's first pixel in
    // from it, risen past the darkest of the lashes (the outline laid on it
    // leaves it to the opening and every lash pixel outside).
    std::vector<double> drops;
    for (size_t k = 0; k < px.size(); ++k) {
        int32_t s = 0;
        double l = lumaAt(px[k], py[k], 0);
        if (l > lash)
            l = lumaAt(px[k], py[k], -++s);
        if (l < 0 || l > lash || lumaAt(px[k], py[k], 1 - s) <= lash)
            continue;
        double darkest = l;
        for (++s; s <= most + 1; ++s) {
            l = lumaAt(px[k], py[k], -s);
            if (l < 0)
                break;
            if (l >= darkest + kRimRise) {
                drops.push_back(s);
                break;
            }
            darkest = std::min(darkest, l);
        }
    }
    if (drops.empty() || double(drops.size()) < kLeastDropShare * double(px.size()))
        return 0;
    return int32_t(median(drops));
}

namespace
{

// The slit is looked for from this share of the eye's width under the outline
// (a kit's outline laid low may still lie on its lower part) up to as far as
// the rim is (kMostLift), and is between these shares of the width high: a
// lower dark band is the lash line alone (over a white in shade, the lid's
// colour), a higher one more than a slit with the lashes and the lid's
// shadow over it.
// It is this many levels of luma darker than the lid's skin over it at least,
// and darker than this share of it; its edges are where the luma has come
// this share of the way back to the lid's.
constexpr double kSlitFrom = 0.15, kLowestSlit = 0.08, kHighestSlit = 0.45, kSlitDarker = 30,
                 kSlitShare = 0.75, kSlitEdge = 0.5;
// Its bottom lies this share of the width under the outline at most (under
// an outline on an open eye's rim the iris reaches farther), and its top
// this share over it: an outline laid a fifth of the width low (kMostLift)
// under a laughing slit, whose lashes and the lid's shade over them stay dark
// well over the rim, has the slit's top more than a third of the width over it.
// The lid's light the slit is measured against is read no farther than this
// share over the outline: higher up the brow bone's highlight is no lid.
constexpr double kSlitBottom = 0.2, kMostSlitLift = 0.36, kSlitLidReach = 0.3;
// Under the slit lies skin for this share of the width: nothing dark in it,
// no lighter than this share of the lid's luma over the slit (the white is)
// and no darker by as much (the iris is), its chroma along the lid's at least
// this share of the lid's own, where the lid shows this many chroma levels.
// A squint's lower lid and the cheek pushed up under it lie in shade, darker
// than the lid over the slit by more than that: skin all the same where its
// luma has come back from the slit's dark this share of the way to the lid's
// (an iris under the lashes stays near the lashes' dark).
constexpr double kSkinUnder = 0.1, kSlitLighter = 1.15, kSlitHue = 0.5, kSlitLeastChroma = 4,
                 kShadedSkinBack = 0.7;
// A slit whose dark ends this share of the width or more over the outline
// lies wholly over it: what lies under it is no white or iris under the
// lashes (an outline a little low on a soft open eye has them a few pixels
// over it), but the skin under a squint, whatever its light: a cheek lit
// brighter than the lid in the brow's shade, or in shade deeper than the
// lower lid's own.
constexpr double kSlitClear = 0.1;
// Three columns in four along the lid's middle show the slit (under thick
// lashes over a white in shade, the lid's colour, two in three may seem to:
// the iris's columns do not).
constexpr double kSlitColumns = 0.75;

} // namespace

int32_t BFB_UpperSlitLift(const SFBImage &img, const BFBPoint *contour, int32_t n, double edgeWidth)
{
    BFBYuvAccess yuv;
    LiftSearch search;
    if (!yuv.bind(&img) || !liftSearch(contour, n, edgeWidth, &search))
        return 0;
    const Frame &f = search.f;
    const int32_t most = search.most, depth = search.depth, least = search.least;
    const std::vector<double> &px = search.px, &py = search.py;
    const int32_t from = -int32_t(std::ceil(kSlitFrom * f.width));
    const int32_t highest = std::max(2, int32_t(std::lround(kHighestSlit * f.width)));
    const double lowest = kLowestSlit * f.width;
    const int32_t highestLift = int32_t(std::ceil(kMostSlitLift * f.width));
    const int32_t lidReach = int32_t(std::ceil(kSlitLidReach * f.width)) + 2 * depth;
    const int32_t lowestBottom = -int32_t(std::ceil(kSlitBottom * f.width));
    const int32_t skinRows = std::max(2, int32_t(std::ceil(kSkinUnder * f.width)));
    const int32_t clear = int32_t(std::ceil(kSlitClear * f.width));
    // The rows read: under the lowest slit its height and the skin under it,
    // over the highest the lid's skin.
    const int32_t first = from - highest - skinRows - depth - 1, last = highestLift + 2 * depth;
    // The pixel `s` out from lid point k (in when negative); false off the image.
    auto at = [&](size_t k, int32_t s, int *Y, int *u, int *v) {
        const int32_t x = int32_t(std::lround(px[k] + s * f.nx)), y = int32_t(std::lround(py[k] + s * f.ny));
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            return false;
        yuv.read(x, y, *Y, *u, *v);
        *u -= 128, *v -= 128;
        return true;
    };
    std::vector<double> lifts;
    std::vector<int> Y(size_t(last - first) + 1), U(Y.size()), V(Y.size());
    auto row = [first](int32_t s) { return size_t(s - first); };
    for (size_t k = 0; k < px.size(); ++k) {
        bool onImage = true;
        for (int32_t s = first; s <= last && onImage; ++s)
            onImage = at(k, s, &Y[row(s)], &U[row(s)], &V[row(s)]);
        if (!onImage)
            continue;
        // The slit: the darkest pixel near the outline, with the lid's skin
        // over it much lighter.
        int32_t dark = from;
        for (int32_t s = from; s <= most; ++s)
            if (Y[row(s)] < Y[row(dark)])
                dark = s;
        const double darkest = Y[row(dark)];
        int lid = 0;
        for (int32_t s = dark + 1; s <= std::min(last, lidReach); ++s)
            lid = std::max(lid, Y[row(s)]);
        if (lid - darkest < kSlitDarker || darkest > kSlitShare * lid)
            continue;
        const double edge = darkest + kSlitEdge * (lid - darkest);
        int32_t top = dark, bottom = dark;
        while (top < last && Y[row(top)] < edge)
            ++top;
        while (bottom > first && bottom > dark - highest && Y[row(bottom)] < edge)
            --bottom;
        if (top < least || top > highestLift || bottom < lowestBottom || Y[row(top)] < edge ||
            Y[row(bottom)] < edge || top - bottom > highest || top - bottom < lowest)
            continue;
        // The lid over the slit and the skin under it, past the edges' width:
        // alike in luma and hue, nothing dark under it (where the lashes lie
        // over the white it is lighter, where they lie over the iris darker).
        double lidY = 0, lu = 0, lv = 0, skinY = 0, su = 0, sv = 0, darkestUnder = 255;
        int count = 0;
        for (int32_t s = top + depth; s <= top + 2 * depth; ++s, ++count)
            lidY += Y[row(s)], lu += U[row(s)], lv += V[row(s)];
        lidY /= count, lu /= count, lv /= count;
        count = 0;
        for (int32_t s = bottom - depth - skinRows; s <= bottom - depth; ++s, ++count) {
            skinY += Y[row(s)], su += U[row(s)], sv += V[row(s)];
            darkestUnder = std::min<double>(darkestUnder, Y[row(s)]);
        }
        skinY /= count, su /= count, sv /= count;
        const bool shaded = skinY - darkest >= kShadedSkinBack * (lidY - darkest);
        // A slit ending well over the outline is taken whatever the light
        // of the skin under it (see kSlitClear).
        const bool overOutline = bottom >= clear;
        if (darkestUnder < skinY - kSlitDarker / 2 ||
            (!overOutline && (skinY > kSlitLighter * lidY || (skinY * kSlitLighter < lidY && !shaded))))
            continue;
        const double lidChroma2 = lu * lu + lv * lv;
        if (lidChroma2 >= kSlitLeastChroma * kSlitLeastChroma && (su * lu + sv * lv) < kSlitHue * lidChroma2)
            continue;
        lifts.push_back(top);
    }
    if (lifts.empty() || double(lifts.size()) < kSlitColumns * double(px.size()))
        return 0;
    return int32_t(median(lifts));
}

namespace
{

// An outline laid inside a soft opening lies on its dark (the iris, the
// lashes and a shaded white blurred together) or on its white, this many
// levels of luma off the lid's skin over it at least; between the two, where
// the iris blurs into the white, it matches neither. Half the columns along
// the lid's middle show it.
constexpr double kDarkTopContrast = 15, kDarkTopColumns = 0.5;
// How deep the upper lashes' dark reaches over the rim, in eye widths.
constexpr double kLashDepth = 0.08;

} // namespace

int32_t BFB_UpperLineHold(const SFBImage &img, const BFBPoint *contour, int32_t n, double edgeWidth)
{
    BFBYuvAccess yuv;
    LiftSearch search;
    if (!yuv.bind(&img) || !liftSearch(contour, n, edgeWidth, &search))
        return 0;
    const Frame &f = search.f;
    const int32_t depth = search.depth;
    const int32_t last = int32_t(std::ceil(kMostSlitLift * f.width));
    const int32_t lidReach = int32_t(std::ceil(kSlitLidReach * f.width)) + 2 * depth;
    // Rows from `from` (inside the opening) to `reach` (the lid's skin);
    // row s at s - from.
    const int32_t reach = std::max(last, lidReach), from = -int32_t(std::ceil(kSlitBottom * f.width));
    std::vector<double> tops, sum(size_t(reach - from) + 1, 0.0);
    std::vector<int> Y;
    for (size_t k = 0; k < search.px.size(); ++k) {
        Y.clear();
        for (int32_t s = from; s <= reach; ++s) {
            const int32_t x = int32_t(std::lround(search.px[k] + s * f.nx)),
                          y = int32_t(std::lround(search.py[k] + s * f.ny));
            if (x < 0 || y < 0 || x >= img.width || y >= img.height)
                break;
            int l = 0, u = 0, v = 0;
            yuv.read(x, y, l, u, v);
            Y.push_back(l);
        }
        if (int32_t(Y.size()) <= reach - from)
            continue;
        auto at = [&](int32_t s) { return Y[size_t(s - from)]; };
        // What lies on the outline, and the lid's skin well over it.
        double on = 0;
        for (int32_t s = 0; s <= depth; ++s)
            on += at(s);
        on /= depth + 1;
        const double skin =
            median(std::vector<double>(Y.begin() + (lidReach / 2 - from), Y.end() - (reach - lidReach)));
        if (std::abs(on - skin) < kDarkTopContrast)
            continue;
        const double edge = on + kSlitEdge * (skin - on);
        int32_t top = 0;
        while (top < last && (at(top) - edge) * (on - edge) > 0)
            ++top;
        tops.push_back(top);
        for (size_t i = 0; i < Y.size(); ++i)
            sum[i] += Y[i];
    }
    if (tops.empty() || double(tops.size()) < kDarkTopColumns * double(search.px.size()))
        return 0;
    // The dark's deepest row along those columns: over the outline it is the
    // lashes at the rim (the opening under them lighter, their blur reaching
    // on over the lid), and the line is held there; inside it, the opening's
    // own dark runs up to the rim under the lashes, and the line keeps under
    // the dark's top by the lashes' depth.
    const int32_t deepest =
        int32_t(std::min_element(sum.begin(), sum.begin() + (last - from) + 1) - sum.begin()) + from;
    if (deepest > 0)
        return deepest;
    return std::max(0, int32_t(std::lround(median(tops) - kLashDepth * f.width)));
}

void BFB_LiftUpperLid(BFBPoint *contour, int32_t n, int32_t lift)
{
    Frame f;
    if (lift == 0 || !frameOf(contour, n, &f))
        return;
    const int32_t inner = n / 2;
    for (int32_t i = 1; i < inner; ++i) {
        contour[i].x += int32_t(std::lround(lift * f.nx));
        contour[i].y += int32_t(std::lround(lift * f.ny));
    }
}

namespace
{

// The lower rim is read this share of the eye's width each side of the
// outline (three pixels at least); a column whose luma changes less than
// this many levels there shows no rim.
constexpr double kLowerRimReach = 0.1, kLowerRimContrast = 16;

} // namespace

double BFB_LowerRimWidth(const SFBImage &img, const BFBPoint *contour, int32_t n)
{
    Frame f;
    BFBYuvAccess yuv;
    if (!yuv.bind(&img) || !frameOf(contour, n, &f))
        return 0;
    const int32_t reach = std::max(3, int32_t(std::lround(kLowerRimReach * f.width)));
    std::vector<double> px, py, widths;
    lidMiddle(contour, n, f, px, py, true);
    for (size_t k = 0; k < px.size(); ++k) {
        const double x = px[k], y = py[k];
        double lo = 255, hi = 0, steepest = 0, last = -1;
        bool onImage = true;
        // From inside the opening out across the lower lid (away from the upper one).
        for (int32_t s = -reach; s <= reach && onImage; ++s) {
            const int32_t u = int32_t(std::lround(x - s * f.nx)), v = int32_t(std::lround(y - s * f.ny));
            if (u < 0 || v < 0 || u >= img.width || v >= img.height) {
                onImage = false;
                break;
            }
            const double l = yuv.lumaRow(v)[int64_t(u) * yuv.lumaStep + yuv.lumaOffset];
            lo = std::min(lo, l), hi = std::max(hi, l);
            if (last >= 0)
                steepest = std::max(steepest, std::abs(l - last));
            last = l;
        }
        if (onImage && hi - lo >= kLowerRimContrast && steepest > 0)
            widths.push_back((hi - lo) / steepest);
    }
    if (widths.empty())
        return 0;
    const size_t k = widths.size() * 3 / 4;
    std::nth_element(widths.begin(), widths.begin() + ptrdiff_t(k), widths.end());
    return widths[k];
}

namespace
{

// The lower rim is searched this share of the eye's width out from the
// outline (the kit lays it up to a tenth of the width or more inside the
// opening), and the lid's skin under it read from this share of the width
// out to this: past the farthest rim, before the cheek.
constexpr double kMostLowerDrop = 0.2, kUnderSkinFrom = 0.25, kUnderSkinTo = 0.4;
// Where the outline lies in the opening, its colour is this far from the
// skin's at least (luma levels, chroma weighing twice), and the rim is the
// first of this many pixels out that lie nearer the skin than the opening.
constexpr double kLowerContrast = 24;
constexpr int32_t kRimRows = 2;
// The columns agree: this share of them read (the rim, or the outline on
// the skin already), and this share of them within this share of the width
// (and two pixels) of their median.
constexpr double kLowerReadShare = 0.75, kLowerAgreeShare = 0.5, kLowerAgree = 0.05;
// Where this share of the columns found the rim out from the outline, those
// columns alone say where it lies.
constexpr double kLowerFoundShare = 1.0 / 3;
// A drop shorter than this share of the width is an outline on the rim give
// or take the lower lashes and the wet rim under the opening, which read
// nearer the skin than the white: the line stays on the outline there.
constexpr double kLeastLowerDrop = 0.06;

double colourDistance2(const int a[3], const double b[3])
{
    const double dy = a[0] - b[0], du = a[1] - b[1], dv = a[2] - b[2];
    return dy * dy + 2 * (du * du + dv * dv);
}

} // namespace

int32_t BFB_LowerRimDrop(const SFBImage &img, const BFBPoint *contour, int32_t n)
{
    Frame f;
    BFBYuvAccess yuv;
    if (!yuv.bind(&img) || !frameOf(contour, n, &f))
        return 0;
    const int32_t most = std::max(2, int32_t(std::ceil(kMostLowerDrop * f.width)));
    const int32_t least = std::max(2, int32_t(std::ceil(kLeastLowerDrop * f.width)));
    const int32_t skinFrom = std::max(most + kRimRows, int32_t(std::lround(kUnderSkinFrom * f.width))),
                  skinTo = std::max(skinFrom, int32_t(std::lround(kUnderSkinTo * f.width)));
    if (most <= least)
        return 0;
    // The pixel `s` out from lower lid point k (away from the upper lid); false off the image.
    std::vector<double> px, py;
    lidMiddle(contour, n, f, px, py, true);
    auto at = [&](size_t k, int32_t s, int c[3]) {
        const int32_t x = int32_t(std::lround(px[k] - s * f.nx)), y = int32_t(std::lround(py[k] - s * f.ny));
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            return false;
        yuv.read(x, y, c[0], c[1], c[2]);
        return true;
    };
    std::vector<double> lumas, cbs, crs;
    for (size_t k = 0; k < px.size(); ++k)
        for (int32_t s = skinFrom; s <= skinTo; ++s)
            if (int c[3]; at(k, s, c))
                lumas.push_back(c[0]), cbs.push_back(c[1]), crs.push_back(c[2]);
    if (px.size() < 4 || lumas.empty())
        return 0;
    const double skin[3] = {median(lumas), median(cbs), median(crs)};
    // Column by column: where the outline lies on the skin, 0; where it lies
    // in the opening, the first pixel out from which the skin goes on.
    std::vector<double> drops;
    for (size_t k = 0; k < px.size(); ++k) {
        int c[3];
        if (!at(k, 0, c))
            continue;
        const double opening[3] = {double(c[0]), double(c[1]), double(c[2])};
        const auto skinLike = [&](const int p[3]) {
            const double toSkin = colourDistance2(p, skin);
            return toSkin <= colourDistance2(p, opening);
        };
        if (colourDistance2(c, skin) < kLowerContrast * kLowerContrast || skinLike(c)) {
            drops.push_back(0);
            continue;
        }
        int32_t run = 0;
        for (int32_t s = 1; s <= most + kRimRows && at(k, s, c); ++s) {
            run = skinLike(c) ? run + 1 : 0;
            if (run == kRimRows) {
                drops.push_back(s - kRimRows + 1);
                break;
            }
        }
    }
    if (drops.empty() || double(drops.size()) < kLowerReadShare * double(px.size()))
        return 0;
    // A white in shade beside the iris is as dark as the lid's skin, and the
    // columns over it read the outline on the skin: where a third of the
    // columns or more found the opening at the outline and its rim further
    // out, the drop is read from them alone (the rest tell nothing), and a
    // third of all the columns must agree with their median.
    std::vector<double> found;
    for (const double d : drops)
        if (d > 0)
            found.push_back(d);
    // On a soft photo the iris blurs past the rim into the lid under it, and
    // the columns over it alone read the rim that much out from an outline
    // laid on it: they count only reaching past that blur.
    const bool fromFound =
        double(found.size()) >= kLowerFoundShare * double(px.size()) &&
        median(found) >= least + std::max(0.0, BFB_LowerRimWidth(img, contour, n) - BFB_SHARP_EDGE);
    const std::vector<double> &read = fromFound ? found : drops;
    const double drop = median(read);
    const double near = std::max(2.0, kLowerAgree * f.width);
    std::vector<double> agreeing;
    for (const double d : read)
        if (std::abs(d - drop) <= near)
            agreeing.push_back(d);
    if (double(agreeing.size()) < (fromFound ? kLowerFoundShare : kLowerAgreeShare) * double(px.size()))
        return 0;
    // The lid is laid on the nearer of the agreeing columns' rim (a quarter
    // of them nearer still): where the lower lashes or the lid's shade lie
    // under the rim, a column reads the skin a few pixels past it, and the
    // line laid there left the rim pale. The columns that do not agree are
    // left out: on a soft eye in shade the white near a corner is hardly
    // lighter than the skin and reads as the outline on it already.
    std::nth_element(agreeing.begin(), agreeing.begin() + ptrdiff_t(agreeing.size() / 4), agreeing.end());
    const double nearer = agreeing[agreeing.size() / 4];
    return nearer < least ? 0 : int32_t(nearer);
}

namespace
{

// The band over a lower rim is the opening where this share of its pixels
// reads as no skin; lighter than the lid skin's light parts, darker than this
// share of its median luma (the lid's own shade near the rim is a little
// darker), or with its chroma along the skin's under this share of the
// skin's (the white's grey, a blue or green iris) where the skin shows a hue.
constexpr double kOpeningShare = 0.1, kOpeningDarker = 0.8, kOpeningGreyer = 0.3;
constexpr double kLeastSkinHue = 4;

} // namespace

bool BFB_LowerRimOpens(const SFBImage &img, const BFBPoint *contour, int32_t n, int32_t drop,
                       const BFBLidSkinColour &skin)
{
    Frame f;
    BFBYuvAccess yuv;
    if (drop <= 0 || skin.luma <= 0 || !yuv.bind(&img) || !frameOf(contour, n, &f))
        return true;
    std::vector<double> px, py;
    lidMiddle(contour, n, f, px, py, true);
    const double hue2 = skin.u * skin.u + skin.v * skin.v;
    int64_t all = 0, opening = 0;
    for (size_t k = 0; k < px.size(); ++k)
        for (int32_t s = 1; s <= drop; ++s) {
            const int32_t x = int32_t(std::lround(px[k] + s * f.nx)),
                          y = int32_t(std::lround(py[k] + s * f.ny));
            if (x < 0 || y < 0 || x >= img.width || y >= img.height)
                continue;
            int Y = 0, cb = 0, cr = 0;
            yuv.read(x, y, Y, cb, cr);
            const bool grey = hue2 >= kLeastSkinHue * kLeastSkinHue &&
                              ((cb - 128.0) * skin.u + (cr - 128.0) * skin.v) < kOpeningGreyer * hue2;
            ++all;
            opening += Y > skin.light || Y < kOpeningDarker * skin.luma || grey;
        }
    return all == 0 || double(opening) >= kOpeningShare * double(all);
}

void BFB_DropLowerLid(BFBPoint *contour, int32_t n, int32_t drop)
{
    Frame f;
    if (drop == 0 || !frameOf(contour, n, &f))
        return;
    for (int32_t i = n / 2 + 1; i < n; ++i) {
        contour[i].x -= int32_t(std::lround(drop * f.nx));
        contour[i].y -= int32_t(std::lround(drop * f.ny));
    }
}
