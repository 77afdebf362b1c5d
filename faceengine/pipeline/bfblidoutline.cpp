/*
 * Builds an eye's closed outline from the face's landmarks, then measures it, moves it and widens
 * it to the lids found at the iris. BFB_EyeOutline fixes the order of the points, and the
 * functions taking a contour and n find the inner corner or either lid by index alone, so an
 * outline in another order would be misread. The record BFB_NearestFoundEye picks is what
 * BFB_OpenToFoundLids takes, which reads both lids through BFB_LidAt before it moves a point.
 * Nothing is kept between calls; outlines are changed in place.
 */
#include "faceengine/pipeline/bfblidoutline.h"

#include <algorithm>
#include <cmath>

namespace
{

// The eyes' contours, each from its outer corner along the upper lid to the
// inner corner and back along the lower lid.
constexpr int kContours[2][6] = {{15, 16, 17, 12, 13, 14}, {21, 20, 19, 18, 23, 22}};

// The eyes' outlines through their lid curves (written beside the rings, six
// points a lid): the outer corner, the upper lid, the inner corner, the lower
// lid back.
constexpr int kOutlines[2][14] = {{15, 100, 101, 102, 103, 104, 105, 12, 111, 110, 109, 108, 107, 106},
                                  {21, 155, 154, 153, 152, 151, 150, 18, 156, 157, 158, 159, 160, 161}};

// Past the iris's edge a lid found this much farther from the middle still
// counts; beyond, the lid found is not trusted.
constexpr double kMostOpenAbove = 1.0 / 6, kMostOpenBelow = 0.1;

} // namespace

int32_t BFB_EyeOutline(const BFBPoint *L, int eye, BFBPoint *out)
{
    const int *c = kContours[eye];
    int32_t x0 = L[c[0]].x, x1 = x0, y0 = L[c[0]].y, y1 = y0;
    for (int i = 0; i < 6; ++i) {
        x0 = std::min(x0, L[c[i]].x), x1 = std::max(x1, L[c[i]].x);
        y0 = std::min(y0, L[c[i]].y), y1 = std::max(y1, L[c[i]].y);
    }
    // The slack comes from the width and serves for height too, as a half-shut eye's box is nearly
    // flat: a contour 40 pixels wide allows 10 on every side.
    const int32_t slack = std::max(2, (x1 - x0) / 4);
    for (int i = 0; i < 14; ++i) {
        const BFBPoint p = L[kOutlines[eye][i]];
        if (p.x < x0 - slack || p.x > x1 + slack || p.y < y0 - slack || p.y > y1 + slack) {
            // One stray point drops the whole curve: the points already written are overwritten
            // from the start, so out needs room for 14 even when 6 come back.
            for (int k = 0; k < 6; ++k)
                out[k] = L[c[k]];
            return 6;
        }
        out[i] = p;
    }
    return 14;
}

int BFB_EyeNearest(const BFBPoint *L, const BFBRect &box)
{
    const double cx = box.x + 0.5 * box.width, cy = box.y + 0.5 * box.height;
    double best = 0;
    int eye = 0;
    for (int k = 0; k < 2; ++k) {
        double x = 0, y = 0;
        for (int i : kContours[k]) {
            x += L[i].x / 6.0;
            y += L[i].y / 6.0;
        }
        const double d = std::hypot(x - cx, y - cy);
        if (k == 0 || d < best)
            best = d, eye = k;
    }
    return eye;
}

double BFB_OutlineWidth(const BFBPoint *contour, int32_t n)
{
    // Both tables put the inner corner halfway, at 3 of 6 and 7 of 14.
    return std::hypot(double(contour[n / 2].x - contour[0].x), double(contour[n / 2].y - contour[0].y));
}

BFBRect BFB_GrownOutlineBox(const BFBPoint *contour, int32_t n, double share, const SFBImage &img)
{
    const int32_t reach = int32_t(std::ceil(BFB_OutlineWidth(contour, n) * share)) + 1;
    int32_t x0 = contour[0].x, x1 = x0, y0 = contour[0].y, y1 = y0;
    for (int32_t i = 0; i < n; ++i) {
        x0 = std::min(x0, contour[i].x), x1 = std::max(x1, contour[i].x);
        y0 = std::min(y0, contour[i].y), y1 = std::max(y1, contour[i].y);
    }
    x0 = std::max(0, x0 - reach), y0 = std::max(0, y0 - reach);
    x1 = std::min(img.width - 1, x1 + reach), y1 = std::min(img.height - 1, y1 + reach);
    // Both edges are inclusive, hence the added 1; an outline wholly off the image leaves them
    // crossed after the clamping.
    return x1 < x0 || y1 < y0 ? BFBRect{} : BFBRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void BFB_MoveOutline(BFBPoint *contour, int32_t n, BFBPoint move)
{
    for (int32_t i = 0; i < n; ++i)
        contour[i].x += move.x, contour[i].y += move.y;
}

bool BFB_LidAt(const BFBPoint *contour, int32_t n, int32_t first, int32_t last, double x, double *y)
{
    for (int32_t k = first; k != last; k = (k + 1) % n) {
        const BFBPoint a = contour[k], b = contour[(k + 1) % n];
        // A piece counts when x lies between its ends or on its end b, so an upright piece at x is
        // taken too and gives its mean height. From (10, 4) to (20, 8), x = 15 gives 6.
        if ((x < a.x) == (x < b.x) && x != b.x)
            continue;
        *y = a.x == b.x ? 0.5 * (a.y + b.y) : a.y + (b.y - a.y) * (x - a.x) / double(b.x - a.x);
        return true;
    }
    return false;
}

const BFBEyeRecord &BFB_NearestFoundEye(const BFBPoint *contour, int32_t n, const BFBEyeRecord *found)
{
    double x = 0, y = 0;
    for (int32_t i = 0; i < n; ++i)
        x += contour[i].x / double(n), y += contour[i].y / double(n);
    auto distance = [&](const BFBEyeRecord &e) { return std::hypot(e.centreX - x, e.centreY - y); };
    // The result refers into found, which must hold two records and outlive it; a tie goes to the
    // first.
    return distance(found[0]) <= distance(found[1]) ? found[0] : found[1];
}

void BFB_OpenToFoundLids(BFBPoint *contour, int32_t n, const BFBEyeRecord &found)
{
    if (n < 4)
        return;
    const int32_t inner = n / 2;
    const double width =
        std::hypot(double(contour[inner].x - contour[0].x), double(contour[inner].y - contour[0].y));
    const double x0 = std::min(contour[0].x, contour[inner].x), x1 = std::max(contour[0].x, contour[inner].x);
    // With the iris strictly between the corners, x1 - x0 is above zero for the divisions below.
    if (width <= 0 || found.centreX <= x0 || found.centreX >= x1)
        return;
    double upper = 0, lower = 0;
    if (!BFB_LidAt(contour, n, 0, inner, found.centreX, &upper) ||
        !BFB_LidAt(contour, n, inner, 0, found.centreX, &lower) || upper >= lower)
        return;
    // How far each lid found lies beyond the outline's, at the iris's column.
    const double up = std::clamp(upper - found.upperLimit, 0.0, kMostOpenAbove * width);
    // Clamping at zero means a lid found inside the outline never narrows the eye.
    const double down = std::clamp(found.lowerLimit - lower, 0.0, kMostOpenBelow * width);
    for (int32_t i = 1; i < n; ++i) {
        if (i == inner)
            continue;
        // Whole over the iris, nothing at the corners.
        const double t = std::clamp((contour[i].x - x0) / (x1 - x0), 0.0, 1.0);
        const double c = std::clamp((found.centreX - x0) / (x1 - x0), 0.05, 0.95);
        const double bump = t <= c ? t / c : (1 - t) / (1 - c);
        // The curve levels off at its peak, so the lid gets no kink there: with up = 8, a point at
        // bump 0.5 rises by 8 * 0.75 = 6.
        const double move = (i < inner ? -up : down) * bump * (2 - bump);
        contour[i].y += int32_t(std::lround(move));
    }
}
