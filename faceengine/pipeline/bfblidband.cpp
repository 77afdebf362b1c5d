#include "faceengine/pipeline/bfblidband.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/rowbands.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/image/bfbmeshrender.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbedgewidth.h"
#include "faceengine/pipeline/bfbeyeball.h"
#include "faceengine/pipeline/bfbeyemirror.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfblidrim.h"
#include "faceengine/pipeline/bfbmakeupcommon.h"

namespace
{

constexpr int32_t kMostOutline = 14;

// The eyes' contours, each from its outer corner along the upper lid to the
// inner corner and back along the lower lid.
constexpr int kContours[2][6] = {{15, 16, 17, 12, 13, 14}, {21, 20, 19, 18, 23, 22}};

// The eyes' outlines through their lid curves (written beside the rings, six
// points a lid): the outer corner, the upper lid, the inner corner, the lower
// lid back.
constexpr int kOutlines[2][14] = {{15, 100, 101, 102, 103, 104, 105, 12, 111, 110, 109, 108, 107, 106},
                                  {21, 155, 154, 153, 152, 151, 150, 18, 156, 157, 158, 159, 160, 161}};

// The eye's outline along its lid curves into out (14 points), or its six
// contour points where a curve strays from them (not drawn). The point count.
int32_t outlineOf(const BFBPoint *L, int eye, BFBPoint *out)
{
    const int *c = kContours[eye];
    int32_t x0 = L[c[0]].x, x1 = x0, y0 = L[c[0]].y, y1 = y0;
    for (int i = 0; i < 6; ++i) {
        x0 = std::min(x0, L[c[i]].x), x1 = std::max(x1, L[c[i]].x);
        y0 = std::min(y0, L[c[i]].y), y1 = std::max(y1, L[c[i]].y);
    }
    const int32_t slack = std::max(2, (x1 - x0) / 4);
    for (int i = 0; i < 14; ++i) {
        const BFBPoint p = L[kOutlines[eye][i]];
        if (p.x < x0 - slack || p.x > x1 + slack || p.y < y0 - slack || p.y > y1 + slack) {
            for (int k = 0; k < 6; ++k)
                out[k] = L[c[k]];
            return 6;
        }
        out[i] = p;
    }
    return 14;
}

// The templates' band, in eye widths from the contour: their strokes are kept
// whole within the first reach and fade out by the second. Above the eye the
// band is as wide as the upper lashes reach; below it, where only the lower
// lashes grow, narrower.
struct Reach {
    double whole, end;
};
constexpr Reach kAboveEye{0.35, 0.5}, kBelowEye{0.15, 0.22};
// Over this share of the eye's width below the line through its corners the
// reach goes from the upper band's to the lower's (the liner's wing at the
// outer corner runs along that line).
constexpr double kReachTurn = 0.1;
// The lash line fades in over this share of the eye's width from the inner
// corner outward, from nothing this far beyond it: lashes are short there.
constexpr double kInnerStart = -0.1, kInnerFull = 0.2;

// Eyeshadow's wing past the outer corner, in eye widths: whole this far, and
// as much further as this share of its height over the corners' line; faded
// out over the last reach.
constexpr double kWingWhole = 0.1, kWingRise = 0.5, kWingSoft = 0.17;

// The eye (0 or 1) whose contour's centre lies nearest the box's centre.
int eyeNearest(const BFBPoint *L, const BFBRect &box)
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

void unite(BFBRect &box, const BFBRect &b)
{
    if (b.width <= 0 || b.height <= 0)
        return;
    if (box.width <= 0 || box.height <= 0) {
        box = b;
        return;
    }
    const int32_t x1 = std::max(box.x + box.width, b.x + b.width),
                  y1 = std::max(box.y + box.height, b.y + b.height);
    box.x = std::min(box.x, b.x);
    box.y = std::min(box.y, b.y);
    box.width = x1 - box.x;
    box.height = y1 - box.y;
}

// A weight of 0..256 from a distance d against a whole reach and an end.
int32_t fade(double d, double whole, double end)
{
    if (d <= whole)
        return 256;
    return d >= end ? 0 : int32_t(256 * (end - d) / (end - whole));
}

// Of the two eyes found, the one whose iris lies nearest the outline's middle.
const BFBEyeRecord &nearestRecord(const BFBPoint *contour, int32_t n, const BFBEyeRecord *found)
{
    double x = 0, y = 0;
    for (int32_t i = 0; i < n; ++i)
        x += contour[i].x / double(n), y += contour[i].y / double(n);
    auto distance = [&](const BFBEyeRecord &e) { return std::hypot(e.centreX - x, e.centreY - y); };
    return distance(found[0]) <= distance(found[1]) ? found[0] : found[1];
}

// The lid's height at column x along the outline's points first..last (one
// lid, the corners included), by straight pieces; false past its ends.
bool lidAt(const BFBPoint *contour, int32_t n, int32_t first, int32_t last, double x, double *y)
{
    for (int32_t k = first; k != last; k = (k + 1) % n) {
        const BFBPoint a = contour[k], b = contour[(k + 1) % n];
        if ((x < a.x) == (x < b.x) && x != b.x)
            continue;
        *y = a.x == b.x ? 0.5 * (a.y + b.y) : a.y + (b.y - a.y) * (x - a.x) / double(b.x - a.x);
        return true;
    }
    return false;
}

// The make-up's edge toward the eye rises over this share of the eye's width
// from the rim, and this many pixels at least.
constexpr double kSoftEdge = 0.04, kSoftestEdge = 1.5;

// Past the iris's edge a lid found this much farther from the middle still
// counts; beyond, the lid found is not trusted.
constexpr double kMostOpenAbove = 1.0 / 6, kMostOpenBelow = 0.1;

// On a soft photo the lower lid is found no closer than the photo's edges
// are wide: its rim is a faint change (the upper one, the lash line, the
// strongest edge of the eye, holds the landmarks), and on small faces
// enlarged the landmarks' lower lid was seen up to a tenth of the eye's
// width inside the opening, with nothing in the photo to tell. The line under
// the eye keeps off the contour by as much as the kit's contour may lie off
// the opening (see kKitError), which grows with the width over which the
// photo's edges change: a sharp edge's this many pixels and the excess.
constexpr double kSharpEdge = 1.5;

// However sure the face kit is of an eye, its contour lies off the opening by
// up to about this share of the width over which the photo's edges round the
// eye change: on dlib's marked faces nine eyes in ten lie within it (half
// within 0.3), a small face enlarged, a soft lens or a sharp photo alike; on
// an eye a dozen pixels wide in the photo that is a pixel or two. Eyeshadow,
// a wash over the lid with no line to show, keeps off the contour by that
// much all round, the lash line under the eye too (see kSharpEdge).
constexpr double kKitError = 0.6;

// On a small eye (narrower than the first width, fading out by the second) the
// opening is a few pixels high and the rim search above too short to find its
// rim, while a soft photo leaves its landmarks a pixel or two off all round:
// there the line over and under the eye keeps off the outline by as many
// pixels as the photo's edges are wider than a sharp one's, this many at most.
// A sharp small eye keeps its line on the rim, and a larger one's rim is found.
constexpr double kSmallEye = 24, kLargerEye = 36, kMostSmallEyeMargin = 2;

// The eye's width along its outline of n points.
double widthOf(const BFBPoint *contour, int32_t n)
{
    return std::hypot(double(contour[n / 2].x - contour[0].x), double(contour[n / 2].y - contour[0].y));
}

// The box the photo's softness is read from round the eye whose outline of n
// points is given: the outline's, grown by a tenth of its width, inside
// `within`; empty when too small to tell.
BFBRect softnessBox(const BFBPoint *contour, int32_t n, const BFBRect &within)
{
    const double width = widthOf(contour, n);
    int32_t x0 = contour[0].x, x1 = x0, y0 = contour[0].y, y1 = y0;
    for (int32_t i = 0; i < n; ++i) {
        x0 = std::min(x0, contour[i].x), x1 = std::max(x1, contour[i].x);
        y0 = std::min(y0, contour[i].y), y1 = std::max(y1, contour[i].y);
    }
    const int32_t grow = int32_t(width / 10) + 1;
    x0 = std::max(within.x, x0 - grow), y0 = std::max(within.y, y0 - grow);
    x1 = std::min(within.x + within.width - 1, x1 + grow);
    y1 = std::min(within.y + within.height - 1, y1 + grow);
    if (width <= 0 || x1 - x0 < 2 || y1 - y0 < 2)
        return BFBRect{};
    return BFBRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// How many pixels wider than a sharp edge's the edges round the eye whose
// outline of n points is given are, read from `luma` (rows `stride` apart)
// where its softness box lies inside `within`.
double blurSpread(const BFBPoint *contour, int32_t n, const uint8_t *luma, int32_t stride,
                  const BFBRect &within)
{
    if (n < 4 || !luma)
        return 0;
    const BFBRect b = softnessBox(contour, n, within);
    if (b.width <= 0)
        return 0;
    const double edge =
        BFB_EdgeWidth(luma + int64_t(b.y - within.y) * stride + (b.x - within.x), stride, b.width, b.height);
    return std::max(0.0, edge - kSharpEdge);
}

// As blurSpread, read from the image's luma as it is.
double imageBlurSpread(const SFBImage &img, const BFBPoint *contour, int32_t n)
{
    int32_t step = 1, offset = 0;
    if (n < 4 || !img.planes[0].data || !BFB_MakeupLumaLayout(img.format, &step, &offset))
        return 0;
    const BFBRect b = softnessBox(contour, n, BFBRect{0, 0, img.width, img.height});
    if (b.width <= 0)
        return 0;
    std::vector<uint8_t> luma(size_t(b.width) * size_t(b.height));
    for (int32_t y = 0; y < b.height; ++y) {
        const uint8_t *row = img.planes[0].data + int64_t(b.y + y) * img.planes[0].stride + offset;
        for (int32_t x = 0; x < b.width; ++x)
            luma[size_t(y) * size_t(b.width) + size_t(x)] = row[int64_t(b.x + x) * step];
    }
    return blurSpread(contour, n, luma.data(), b.width, b);
}

// What the photo showed round eye `eye` of the landmarks L, whose outline
// of n points is given, before this processing call's first make-up near
// the eye: read then and kept, so every make-up step keeps off the outline
// by the same distance, and lays it on the same rim, whatever was painted
// before it (a liner's own sharp line read as a sharp eye, or as a rim).
struct PhotoReading {
    double spread = 0; // as imageBlurSpread
    // As BFB_UpperRimLift; where that finds nothing, less BFB_UpperRimDrop
    // (the outline lies on the lashes, over the rim).
    int32_t lift = 0;
    // The eyeball round the outline lifted so, kept in the core (`kept`) or
    // here (`own`, rows kept.box.width apart) where the core keeps none.
    BFBEyeballMask kept;
    std::vector<uint8_t> own;

    BFBEyeballMask eyeball() const { return own.empty() ? kept : BFBEyeballMask{kept.box, own.data()}; }
};

// How far (in eye widths) the kit's contour of an eye `width` pixels wide,
// whose edges are `spread` pixels wider than sharp ones, may lie off its
// opening (see kKitError).
double kitError(double width, double spread)
{
    return width > 0 ? kKitError * (spread + kSharpEdge) / width : 0;
}

// How far (in eye widths) the make-up keeps off the outline of an eye `width`
// pixels wide whose edges are `spread` pixels wider than sharp ones: under the
// eye (see kKitError) and over it (see kSmallEye). Where the photo showed
// nothing of the upper rim (`rimRead` false: no rim found over or under the
// outline, no eyeball), the line over the eye keeps off the outline by the
// share of the kit's error that the photo's softness adds: on a soft eye the
// lashes, the iris and the pupil blur into one dark run, and a lid the kit
// laid a little inside the opening took the line across the iris, with
// nothing in the photo to tell. On a sharp eye the rim's own edge keeps the
// line off the opening (see LidSkin); on a small one, a few pixels high, the
// pixel or so a sharp photo's outline lies off is too much of its height,
// and the line keeps off by the whole error.
void blurMargins(double width, double spread, bool rimRead, double *below, double *above)
{
    *below = *above = 0;
    if (width <= 0)
        return;
    const double small = std::clamp((kLargerEye - width) / (kLargerEye - kSmallEye), 0.0, 1.0);
    *above = small * std::min(kMostSmallEyeMargin, spread) / width;
    *below = std::max(kitError(width, spread), *above);
    if (!rimRead)
        *above = std::max(*above, kKitError * (spread + small * kSharpEdge) / width);
}

// Where the face kit is unsure of an eye (its placings of the contour scatter:
// a small, soft, shaded or half-shut eye, on which it lays an average open
// eye), the contour may lie a fifth of the eye's width or more off the
// opening: on dlib's marked faces up to four times the scatter. Up to a
// scatter of this share of the eye's width (the most of any eye whose band,
// as it lies, kept off the opening) the make-up is laid as it is; past it,
// it keeps off the contour by this many times the excess, at most the last
// share: it is laid only on the outer part of its band, where the opening
// cannot be.
constexpr double kSureSpread = 0.06, kUnsureGain = 4, kMostUnsureMargin = 0.3;

// How far (in eye widths) the make-up keeps off eye `eye`'s contour (0 its
// points 12..17, 1 its 18..23) for the kit's doubt about it in L.
double unsureMargin(const BFBPoint *L, int eye)
{
    const BFBPoint spread = L[SFB_EYE_SPREAD_ENTRY];
    const double share = (eye == 0 ? spread.x : spread.y) / 1024.0;
    return std::clamp(kUnsureGain * (share - kSureSpread), 0.0, kMostUnsureMargin);
}

} // namespace

bool BFB_FoundEyes(BFBCore *core, const BFBFaceEntry &entry, BFBEyeRecord eyes[2])
{
    const BFBFaceData *data = BFB_FindFaceEntry(core, entry.face.id);
    if (!data || data->eyesFound != 1 || data->eyeQuadrant != 0 || !data->leftEye.found ||
        !data->rightEye.found || data->eyeFaceWidth <= 0)
        return false;
    BFBFace T{};
    BFB_MakeCoreFace(&entry.face, &T, int32_t(core->scale[0]), int32_t(core->scale[1]));
    return BFB_EyesForFace(data, &T.rect, &eyes[0], &eyes[1]);
}

void BFB_OpenToFoundLids(BFBPoint *contour, int32_t n, const BFBEyeRecord &found)
{
    if (n < 4)
        return;
    const int32_t inner = n / 2;
    const double width =
        std::hypot(double(contour[inner].x - contour[0].x), double(contour[inner].y - contour[0].y));
    const double x0 = std::min(contour[0].x, contour[inner].x), x1 = std::max(contour[0].x, contour[inner].x);
    if (width <= 0 || found.centreX <= x0 || found.centreX >= x1)
        return;
    double upper = 0, lower = 0;
    if (!lidAt(contour, n, 0, inner, found.centreX, &upper) ||
        !lidAt(contour, n, inner, 0, found.centreX, &lower) || upper >= lower)
        return;
    // How far each lid found lies beyond the outline's, at the iris's column.
    const double up = std::clamp(upper - found.upperLimit, 0.0, kMostOpenAbove * width);
    const double down = std::clamp(found.lowerLimit - lower, 0.0, kMostOpenBelow * width);
    for (int32_t i = 1; i < n; ++i) {
        if (i == inner)
            continue;
        // Whole over the iris, nothing at the corners.
        const double t = std::clamp((contour[i].x - x0) / (x1 - x0), 0.0, 1.0);
        const double c = std::clamp((found.centreX - x0) / (x1 - x0), 0.05, 0.95);
        const double bump = t <= c ? t / c : (1 - t) / (1 - c);
        const double move = (i < inner ? -up : down) * bump * (2 - bump);
        contour[i].y += int32_t(std::lround(move));
    }
}

BFBRect BFB_RecordRingBox(const BFBMakeupTemplate &r, const BFBPoint *L, int32_t W, int32_t H)
{
    const int32_t w1 = W - 1, h1 = H - 1;
    BFBRect b{};
    BFB_IndexedPointsBox(&w1, &h1, r.indices, r.indexCount, L, &b);
    return b;
}

namespace
{

// One eye's outline and line, measured once: what every pixel's weights share.
class LidGeometry
{
  public:
    LidGeometry(const BFBPoint *contour, int32_t count, const BFBLashLine &line) : m_line(line)
    {
        m_n = std::clamp(count, 0, kMostOutline);
        for (int i = 0; i < m_n; ++i)
            m_x[i] = contour[i].x, m_y[i] = contour[i].y;
        if (m_n < 4)
            return;
        m_inner = m_n / 2;
        m_ax = m_x[m_inner] - m_x[0], m_ay = m_y[m_inner] - m_y[0];
        m_width = std::hypot(m_ax, m_ay);
        double lid = 0;
        for (int i = 1; i < m_inner; ++i)
            lid += (m_x[i] - m_x[0]) * m_ay - (m_y[i] - m_y[0]) * m_ax;
        m_lidSide = lid < 0 ? -1 : 1;
        for (int i = 0, j = m_n - 1; i < m_n; j = i++) {
            m_ex[i] = m_x[i] - m_x[j], m_ey[i] = m_y[i] - m_y[j];
            const double len = m_ex[i] * m_ex[i] + m_ey[i] * m_ey[i];
            m_invLength[i] = len > 0 ? 1 / len : 0;
            m_slope[i] = m_ey[i] != 0 ? m_ex[i] / m_ey[i] : 0;
        }
    }

    // The eye's width in pixels.
    double width() const { return m_width; }

    // Over and under the eye the band and the line are laid this many pixels
    // out from the outline (blended as the band turns past the corners).
    void layOut(double below, double above)
    {
        m_offsetBelow = std::max(0.0, below);
        m_offsetAbove = std::max(0.0, above);
    }

    // Within this share of the eye's width from the outline nothing is made
    // up, the band itself staying where it lies: an outline the kit is
    // unsure of keeps only the band's outer part.
    void keepOff(double share) { m_keepOff = std::max(0.0, share); }

    // How far out from the outline the make-up starts at (x, y), in eye widths.
    double offset(double x, double y) const
    {
        if (m_width <= 0)
            return 0;
        const double up = upShare(x, y);
        return std::max(((1 - up) * m_offsetBelow + up * m_offsetAbove) / m_width, m_keepOff);
    }

    // How far (x, y) counts as over the eye, 0..1: whole on the upper lid's
    // side of the corners' line, nothing a tenth of the eye's width under it.
    double upShare(double x, double y) const
    {
        if (m_n < 4 || m_width <= 0)
            return 1;
        const double side = m_lidSide * ((x - m_x[0]) * m_ay - (y - m_y[0]) * m_ax) / m_width;
        return std::clamp(1 + side / (kReachTurn * m_width), 0.0, 1.0);
    }

    // Lashes are short at the inner corner: 0..1, nothing a little beyond
    // the corner, whole a fifth of the eye's width out from it.
    double innerFade(double x, double y) const
    {
        if (m_n < 4 || m_width <= 0)
            return 1;
        const double along = ((x - m_x[m_inner]) * -m_ax + (y - m_y[m_inner]) * -m_ay) / (m_width * m_width);
        const double in = std::clamp((along - kInnerStart) / (kInnerFull - kInnerStart), 0.0, 1.0);
        return in * in * (3 - 2 * in);
    }

    // The distance from the outline in shares of the eye's width, negative
    // inside it; 0 without a usable outline.
    double beyond(double x, double y) const
    {
        if (m_n < 4 || m_width <= 0)
            return 0;
        bool inside = false;
        double nearest2 = 0;
        measure(x, y, &inside, &nearest2);
        const double d = std::sqrt(nearest2) / m_width;
        return inside ? -d : d;
    }

    void weigh(double x, double y, int32_t *keep, int32_t *lash) const
    {
        *keep = 256;
        *lash = 0;
        if (m_n < 4 || m_width <= 0)
            return;
        bool inside = false;
        double nearest2 = 0;
        measure(x, y, &inside, &nearest2);
        // Which side of the corners' line, toward the upper lid.
        const double up = upShare(x, y);
        auto mix = [up, this](double below, double above) {
            return m_width * (below + up * (above - below));
        };
        const double whole = mix(kBelowEye.whole, kAboveEye.whole), end = mix(kBelowEye.end, kAboveEye.end);
        const double core = mix(m_line.coreBelow, m_line.coreAbove),
                     reach = mix(m_line.reachBelow, m_line.reachAbove);
        // The opening (iris and white) is never made up: what the templates
        // or the line would darken there is dropped.
        if (inside) {
            *keep = 0;
            return;
        }
        const double farthest = std::max(end, reach);
        const double nearest =
            std::max(0.0, std::sqrt(nearest2) - (1 - up) * m_offsetBelow - up * m_offsetAbove);
        if (nearest >= farthest) {
            *keep = 0;
            return;
        }
        *keep = fade(nearest, whole, end);
        const double peak = up * m_line.peakAbove + (1 - up) * m_line.peakBelow;
        if (peak <= 0 || nearest >= reach)
            return;
        // Darkest on the lid's rim, thinning outward as lashes do.
        const double beyond = std::max(0.0, nearest - core);
        const double t = beyond / (reach - core);
        // A liner's line ends at its edge; what is left of it fades out as a smudge.
        const double drop = std::clamp(1 - beyond / (m_line.edge * m_width), 0.0, 1.0);
        const double fall =
            m_line.tail * (1 - t) * (1 - t) + (1 - m_line.tail) * drop * drop * (3 - 2 * drop);
        *lash = int32_t(std::lround(peak * fall * innerFade(x, y)));
    }

  private:
    // Whether (x, y) lies inside the outline, and its squared distance from it.
    void measure(double x, double y, bool *inside, double *nearest2) const
    {
        *inside = false;
        *nearest2 = 1e300;
        for (int i = 0, j = m_n - 1; i < m_n; j = i++) {
            if ((m_y[i] > y) != (m_y[j] > y) && x < m_x[j] + m_slope[i] * (y - m_y[j]))
                *inside = !*inside;
            const double t =
                std::clamp(((x - m_x[j]) * m_ex[i] + (y - m_y[j]) * m_ey[i]) * m_invLength[i], 0.0, 1.0);
            const double dx = x - m_x[j] - t * m_ex[i], dy = y - m_y[j] - t * m_ey[i];
            *nearest2 = std::min(*nearest2, dx * dx + dy * dy);
        }
    }

    BFBLashLine m_line;
    int m_n = 0, m_inner = 0;
    double m_x[kMostOutline], m_y[kMostOutline];
    double m_ex[kMostOutline], m_ey[kMostOutline], m_invLength[kMostOutline], m_slope[kMostOutline];
    double m_ax = 0, m_ay = 0, m_width = 0, m_lidSide = 1, m_offsetBelow = 0, m_offsetAbove = 0;
    double m_keepOff = 0;
};

// The lid's own skin round an eye, from the ring a little way out from the
// outline: its median luma and chroma. Make-up darkens what looks like it and
// leaves alone what does not, whatever the outline says: the white (near
// grey), an iris of another hue or much darker, the pupil. On a small or
// blurred eye the outline found is a pixel or two off, and a line drawn on it
// crossed into the opening.
class LidSkin
{
  public:
    // `saved`, when given, holds the box's luma as it was before the make-up;
    // else the image's is read.
    // `iris`, when given, is the eye's iris as the analysis found it, with the
    // lids over and under it: what of it shows is never made up.
    LidSkin(const SFBImage &img, const LidGeometry &geometry, const BFBRect &box, const uint8_t *saved,
            const BFBEyeRecord *iris)
        : m_iris(iris), m_box(box), m_saved(saved)
    {
        if (!m_yuv.bind(&img))
            return;
        std::vector<uint8_t> lumas, cbs, crs;
        for (int32_t y = box.y; y < box.y + box.height; y += 2)
            for (int32_t x = box.x; x < box.x + box.width; x += 2) {
                const double d = geometry.beyond(x, y);
                if (d < kRingFrom || d > kRingTo)
                    continue;
                int Y = 0, cb = 0, cr = 0;
                m_yuv.read(x, y, Y, cb, cr);
                lumas.push_back(saved ? saved[int64_t(y - box.y) * box.width + (x - box.x)] : uint8_t(Y));
                cbs.push_back(uint8_t(cb));
                crs.push_back(uint8_t(cr));
            }
        if (lumas.size() < 16)
            return;
        m_y = median(lumas), m_u = median(cbs) - 128.0, m_v = median(crs) - 128.0;
        std::nth_element(lumas.begin(), lumas.begin() + ptrdiff_t(lumas.size() * 9 / 10), lumas.end());
        m_light = std::max<double>(m_y, lumas[lumas.size() * 9 / 10]);
        m_saturation2 = m_u * m_u + m_v * m_v;
        m_known = m_y > 0;
    }

    // How much a pixel of this luma (before the make-up) and the image's
    // chroma there counts as the lid's skin, 0..256, `beyond` the outline (in
    // eye widths): only near the rim, where an outline a little off puts the
    // line on the opening; farther out the lashes and the lid's crease, darker
    // than its skin, take their strokes.
    int32_t share(int32_t x, int32_t y, int32_t luma, double beyond) const
    {
        if (!m_known || beyond >= kNearRim + kNearRimFade)
            return 256;
        const int32_t near = int32_t(std::lround(256 * smooth((beyond - kNearRim) / kNearRimFade)));
        if (m_iris && std::hypot(x - m_iris->centreX, y - m_iris->centreY) <= m_iris->radius &&
            y >= std::max<double>(m_iris->upperLimit, m_irisTop) && y <= m_iris->lowerLimit)
            return 0;
        const double fy = smooth((kBrightest * m_light - luma) / (kBrightFade * m_light));
        double fc = 1;
        if (m_saturation2 >= kLeastSaturation * kLeastSaturation) {
            int Y = 0, cb = 0, cr = 0;
            m_yuv.read(x, y, Y, cb, cr);
            // The pixel's chroma along the skin's, as a share of the skin's:
            // about 1 on skin, 0 on the grey white, below on a blue or green iris.
            const double along = ((cb - 128.0) * m_u + (cr - 128.0) * m_v) / m_saturation2;
            fc = smooth((along - kGreyest) / kGreyFade);
        }
        const int32_t skin = int32_t(std::lround(256 * fy * fc));
        return skin + ((256 - skin) * near >> 8);
    }

    // The upper lid's outline of n points lies on the rim the photo shows
    // under the one given (see BFB_UpperRimDrop): the iris shows from there
    // down, where the lid found over it lay on the lashes as the outline did.
    void rimFoundUnder(const BFBPoint *contour, int32_t n)
    {
        double y = 0;
        if (m_iris && n >= 4 && lidAt(contour, n, 0, n / 2, m_iris->centreX, &y))
            m_irisTop = y;
    }

    // The lid's skin as read from the ring; nothing known without it.
    BFBLidSkinColour colour() const
    {
        BFBLidSkinColour c;
        if (m_known)
            c.luma = m_y, c.light = m_light, c.u = m_u, c.v = m_v;
        return c;
    }

    // Moves each lid point of the eye's outline of n points (the outer corner
    // first, the inner at n / 2) out to the lid's rim the photo shows, when the
    // point lies inside the opening: along the outline's normal, the first
    // pixel whose colour is nearer the lid's skin than the opening's own
    // (read halfway to the other lid, iris or white), searched a few pixels
    // out. On a slit or a blurred eye the landmarks often lie a pixel or two
    // inside the opening, and the lash line drawn from them crossed the iris
    // and the white.
    void openToRim(BFBPoint *contour, int32_t n) const
    {
        if (!m_known || n < 6)
            return;
        const int32_t inner = n / 2;
        const double width =
            std::hypot(double(contour[inner].x - contour[0].x), double(contour[inner].y - contour[0].y));
        const double most = std::max(kLeastRimSearch, kRimSearch * width);
        double moves[kMostOutline] = {};
        double nx[kMostOutline] = {}, ny[kMostOutline] = {};
        for (int32_t i = 1; i < n; ++i)
            if (i != inner)
                moves[i] = rimOffset(contour, n, i, most, &nx[i], &ny[i]);
        // Each point takes the middle of its own and its neighbours' moves, so
        // a lash or a catchlight read at one point does not kink the lid.
        for (int32_t i = 1; i < n; ++i) {
            if (i == inner)
                continue;
            double m[3] = {moves[i - 1], moves[i], moves[(i + 1) % n]};
            std::sort(m, m + 3);
            contour[i].x += int32_t(std::lround(m[1] * nx[i]));
            contour[i].y += int32_t(std::lround(m[1] * ny[i]));
        }
    }

  private:
    // How far out of point i the lid's rim lies (0 to `most` pixels), and the
    // outline's outward normal there.
    double rimOffset(const BFBPoint *contour, int32_t n, int32_t i, double most, double *nx, double *ny) const
    {
        const int32_t inner = n / 2;
        const BFBPoint p = contour[i], a = contour[i - 1], b = contour[(i + 1) % n];
        double other = 0;
        if (!(i < inner ? lidAt(contour, n, inner, 0, p.x, &other)
                        : lidAt(contour, n, 0, inner, p.x, &other)))
            return 0;
        const double height = std::abs(other - p.y);
        if (height < kLeastOpening)
            return 0;
        double tx = b.x - a.x, ty = b.y - a.y;
        const double len = std::hypot(tx, ty);
        if (len <= 0)
            return 0;
        tx /= len, ty /= len;
        *nx = ty, *ny = -tx;
        // Outward: away from the opening's middle at this column.
        const double middle = 0.5 * (other + p.y);
        if (*ny * (p.y - middle) < 0)
            *nx = -*nx, *ny = -*ny;
        // The opening's colour: the middle quarter of its height at this column.
        double oy = 0, ou = 0, ov = 0;
        int count = 0;
        for (int32_t y = int32_t(std::lround(middle - height / 8));
             y <= int32_t(std::lround(middle + height / 8)); ++y)
            for (int32_t x = p.x - 1; x <= p.x + 1; ++x) {
                int Y = 0, u = 0, v = 0;
                if (!sample(x, y, &Y, &u, &v))
                    continue;
                oy += Y, ou += u, ov += v;
                ++count;
            }
        if (count == 0)
            return 0;
        oy /= count, ou /= count, ov /= count;
        if (distance2(oy, ou, ov, m_y, m_u, m_v) < kLeastContrast * kLeastContrast)
            return 0;
        for (double t = 0; t <= most; t += 1) {
            int Y = 0, u = 0, v = 0;
            if (!sample(int32_t(std::lround(p.x + t * *nx)), int32_t(std::lround(p.y + t * *ny)), &Y, &u, &v))
                return t;
            // The upper lashes are as dark as an iris: over the eye only
            // what is lighter than the lid's skin tells the opening.
            if ((i < inner && Y <= m_y) ||
                distance2(Y, u, v, m_y, m_u, m_v) <= distance2(Y, u, v, oy, ou, ov))
                return t;
        }
        return most;
    }

    // The pixel's luma before the make-up and its chroma about 0; false off the image.
    bool sample(int32_t x, int32_t y, int *Y, int *u, int *v) const
    {
        const SFBImage *img = m_yuv.image;
        if (x < 0 || y < 0 || x >= img->width || y >= img->height)
            return false;
        m_yuv.read(x, y, *Y, *u, *v);
        if (m_saved && x >= m_box.x && y >= m_box.y && x < m_box.x + m_box.width &&
            y < m_box.y + m_box.height)
            *Y = m_saved[int64_t(y - m_box.y) * m_box.width + (x - m_box.x)];
        *u -= 128, *v -= 128;
        return true;
    }

    // Chroma weighs twice luma: the white and a shaded lid may share a luma.
    static double distance2(double y0, double u0, double v0, double y1, double u1, double v1)
    {
        return (y0 - y1) * (y0 - y1) + 2 * ((u0 - u1) * (u0 - u1) + (v0 - v1) * (v0 - v1));
    }

    static double smooth(double t)
    {
        t = std::clamp(t, 0.0, 1.0);
        return t * t * (3 - 2 * t);
    }
    static double median(std::vector<uint8_t> &v)
    {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    // The skin test holds within this share of the eye's width outside the
    // outline, fading out over the next.
    static constexpr double kNearRim = 0.08, kNearRimFade = 0.08;
    // The ring the skin is read from, in eye widths outside the outline.
    static constexpr double kRingFrom = 0.12, kRingTo = 0.3;
    // Lighter than this share of the skin's light parts' luma is no skin
    // (fading out over the share before): the white lies well above the lid,
    // and where the two share chroma (a block of 4:2:0 across the rim) that
    // tells them apart; a lit under-eye does not. Darkness tells nothing: the
    // lashes are as dark as an iris; the iris found is left out by its place.
    static constexpr double kBrightest = 1.2, kBrightFade = 0.1;
    // Chroma along the skin's under this share is no skin (fading in over the next).
    static constexpr double kGreyest = 0.3, kGreyFade = 0.3;
    // Skin nearer grey than this (in chroma levels) tells nothing by its chroma.
    static constexpr double kLeastSaturation = 4;
    // The rim is searched this share of the eye's width out from the outline,
    // and this many pixels at least; on an opening lower than this many pixels,
    // or whose colour lies this close to the lid's, it is not searched.
    static constexpr double kRimSearch = 0.08, kLeastRimSearch = 2, kLeastOpening = 3, kLeastContrast = 24;
    BFBYuvAccess m_yuv;
    const BFBEyeRecord *m_iris = nullptr;
    BFBRect m_box;
    const uint8_t *m_saved = nullptr;
    bool m_known = false;
    double m_irisTop = -1; // the iris shows from here down at most
    double m_y = 0, m_light = 0, m_u = 0, m_v = 0, m_saturation2 = 0;
};

// The box of the outline of n points grown by `share` of the eye's width
// (and a pixel), inside the image; empty off it.
BFBRect grownBox(const BFBPoint *contour, int32_t n, double share, const SFBImage &img)
{
    const int32_t reach = int32_t(std::ceil(widthOf(contour, n) * share)) + 1;
    int32_t x0 = contour[0].x, x1 = x0, y0 = contour[0].y, y1 = y0;
    for (int32_t i = 0; i < n; ++i) {
        x0 = std::min(x0, contour[i].x), x1 = std::max(x1, contour[i].x);
        y0 = std::min(y0, contour[i].y), y1 = std::max(y1, contour[i].y);
    }
    x0 = std::max(0, x0 - reach), y0 = std::max(0, y0 - reach);
    x1 = std::min(img.width - 1, x1 + reach), y1 = std::min(img.height - 1, y1 + reach);
    return x1 < x0 || y1 < y0 ? BFBRect{} : BFBRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The moves both eyes' outlines of the landmarks L take (see
// BFB_MirroredEyeMoves), read before this processing call's first make-up
// near either eye: kept with the first eye's reading, so the second, read
// after the first eye was painted, takes the same.
void eyeMoves(BFBCore *core, const BFBPoint *L, BFBPoint moves[2])
{
    const uint8_t *image = core->image.planes[0].data;
    const int32_t count = std::clamp(core->eyeSpreadCount, 0, BFB_KEPT_EYE_SPREADS);
    for (int32_t i = 0; i < count; ++i) {
        const BFBEyeSpread &kept = core->eyeSpreads[i];
        if (kept.landmarks == L && kept.image == image) {
            std::copy(kept.moves, kept.moves + 2, moves);
            return;
        }
    }
    BFBPoint first[kMostOutline], second[kMostOutline];
    const int32_t n0 = outlineOf(L, 0, first), n1 = outlineOf(L, 1, second);
    BFB_MirroredEyeMoves(core->image, first, n0, second, n1, moves);
}

// The outline of n points moved by `move`.
void moveOutline(BFBPoint *contour, int32_t n, BFBPoint move)
{
    for (int32_t i = 0; i < n; ++i)
        contour[i].x += move.x, contour[i].y += move.y;
}

// What the photo shows round eye `eye` of the landmarks L, whose outline of n
// points is given, before this processing call's first make-up near the eye
// (see PhotoReading): read then and kept in the core, with the eyeball round
// the outline as the make-up lays it and the eyes' `moves` (see eyeMoves),
// so no step reads it from what an earlier one painted.
PhotoReading photoReading(BFBCore *core, const BFBPoint *L, int eye, const BFBPoint *contour, int32_t n,
                          const BFBPoint moves[2])
{
    const uint8_t *image = core->image.planes[0].data;
    const int32_t count = std::clamp(core->eyeSpreadCount, 0, BFB_KEPT_EYE_SPREADS);
    for (int32_t i = 0; i < count; ++i) {
        const BFBEyeSpread &kept = core->eyeSpreads[i];
        if (kept.landmarks == L && kept.image == image && kept.eye == eye) {
            PhotoReading r;
            r.spread = kept.spread, r.lift = kept.lift;
            r.kept = BFBEyeballMask{kept.ballBox, kept.ball};
            return r;
        }
    }
    PhotoReading r;
    r.spread = imageBlurSpread(core->image, contour, n);
    r.lift = BFB_UpperRimLift(core->image, contour, n, r.spread + kSharpEdge);
    if (r.lift == 0)
        r.lift = -BFB_UpperRimDrop(core->image, contour, n);
    BFBPoint laid[kMostOutline];
    std::copy(contour, contour + n, laid);
    BFB_LiftUpperLid(laid, n, r.lift);
    // Read as far round the outline as the make-up's band reaches over the eye.
    const BFBRect around = grownBox(laid, n, kAboveEye.end, core->image);
    const BFBLashLine none{0, 0, 0, 0, 0, 0};
    const LidSkin skin(core->image, LidGeometry(laid, n, none), around, nullptr, nullptr);
    const BFBEyeball eyeball(core->image, laid, n, skin.colour(), around);
    const BFBEyeballMask read = eyeball.mask();
    const size_t bytes = read.mask ? size_t(read.box.width) * size_t(read.box.height) : 0;
    SFBAllocator *a = core->allocator;
    uint8_t *ball = bytes ? static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(bytes))) : nullptr;
    if (count < BFB_KEPT_EYE_SPREADS && (ball || !bytes)) {
        if (ball)
            std::copy(read.mask, read.mask + bytes, ball);
        core->eyeSpreads[count] = BFBEyeSpread{L, image, eye, float(r.spread), r.lift, read.box, ball, {}};
        std::copy(moves, moves + 2, core->eyeSpreads[count].moves);
        core->eyeSpreadCount = count + 1;
        r.kept = BFBEyeballMask{read.box, ball};
        return r;
    }
    // Not kept (the core's table full, or no memory for it): this step's own.
    a->ops->free(a, ball);
    r.kept = BFBEyeballMask{read.box, nullptr};
    if (read.mask)
        r.own.assign(read.mask, read.mask + bytes);
    return r;
}

} // namespace

void BFB_LidBandWeights(const BFBPoint *contour, int32_t n, const BFBLashLine &line, double x, double y,
                        int32_t *keep, int32_t *lash)
{
    LidGeometry(contour, n, line).weigh(x, y, keep, lash);
}

int32_t BFB_ShadowWingWeight(BFBPoint outer, BFBPoint inner, BFBPoint lid, double x, double y)
{
    const double width = std::hypot(double(outer.x - inner.x), double(outer.y - inner.y));
    if (width <= 0)
        return 256;
    const double ux = (outer.x - inner.x) / width, uy = (outer.y - inner.y) / width;
    double nx = -uy, ny = ux;
    if ((lid.x - outer.x) * nx + (lid.y - outer.y) * ny < 0)
        nx = -nx, ny = -ny;
    const double along = (x - outer.x) * ux + (y - outer.y) * uy;
    const double height = std::max(0.0, (x - outer.x) * nx + (y - outer.y) * ny);
    const double whole = kWingWhole * width + kWingRise * height;
    return fade(along, whole, whole + kWingSoft * width);
}

SFBResult BFB_PaintInLidBand(BFBCore *core, std::initializer_list<const BFBMakeupTemplate *> records,
                             const BFBPoint *L, uint8_t v, uint8_t lashTone, uint32_t level,
                             const BFBLashLine &line, const BFBEyeRecord *found)
{
    SFBAllocator *a = core->allocator;
    SFBImage &img = core->image;
    int32_t step = 1, offset = 0;
    BFBRect box{};
    for (const BFBMakeupTemplate *r : records)
        if (r->indices && r->indexCount > 0)
            unite(box, BFB_RecordRingBox(*r, L, img.width, img.height));
    if (box.width <= 0 || box.height <= 0)
        return SFB_OK;
    BFBPoint contour[kMostOutline];
    const int eye = eyeNearest(L, box);
    const int32_t n = outlineOf(L, eye, contour);
    // An outline the photo puts elsewhere (the other eye mirrored onto this
    // one) is moved there, and the records with it.
    BFBPoint moves[2];
    eyeMoves(core, L, moves);
    const BFBPoint move = moves[eye];
    moveOutline(contour, n, move);
    std::vector<BFBPoint> movedLandmarks;
    const BFBPoint *drawOn = L;
    if (move.x != 0 || move.y != 0) {
        movedLandmarks.assign(L, L + SFB_LANDMARK_COUNT);
        moveOutline(movedLandmarks.data(), SFB_LANDMARK_COUNT, move);
        movedLandmarks[SFB_EYE_SPREAD_ENTRY] = L[SFB_EYE_SPREAD_ENTRY];
        drawOn = movedLandmarks.data();
        box.x += move.x, box.y += move.y;
    }
    const BFBEyeRecord *iris = found ? &nearestRecord(contour, n, found) : nullptr;
    if (iris)
        BFB_OpenToFoundLids(contour, n, *iris);
    // The lash line, past the middle of the slider, reaches round the whole
    // contour: beyond the records' ring at the outer corner.
    const int32_t past = std::clamp(int32_t(level) - 128, 0, 127);
    BFBLashLine scaled = line;
    scaled.peakAbove = line.peakAbove * past / 127;
    scaled.peakBelow = line.peakBelow * past / 127;
    const bool lined = scaled.peakAbove > 0 || scaled.peakBelow > 0;
    if (lined)
        unite(box, grownBox(contour, n, std::max(line.reachAbove, line.reachBelow), img));
    box.x = std::max(box.x, 0), box.y = std::max(box.y, 0);
    box.width = std::min(box.width, img.width - box.x);
    box.height = std::min(box.height, img.height - box.y);
    uint8_t *saved = nullptr;
    const bool bounded = box.width > 0 && box.height > 0 &&
                         BFB_MakeupLumaLayout(img.format, &step, &offset) && img.planes[0].data;
    if (bounded) {
        saved = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(box.width) * uint32_t(box.height)));
        if (!saved)
            return SFB_OUT_OF_MEMORY;
        for (int32_t y = 0; y < box.height; ++y) {
            const uint8_t *row = img.planes[0].data + int64_t(box.y + y) * img.planes[0].stride + offset;
            for (int32_t x = 0; x < box.width; ++x)
                saved[int64_t(y) * box.width + x] = row[int64_t(box.x + x) * step];
        }
    }
    const PhotoReading read = bounded ? photoReading(core, L, eye, contour, n, moves) : PhotoReading{};
    const double spread = read.spread;
    // An outline laid inside the opening (low or small) has its upper lid
    // taken out to the rim the photo shows.
    BFB_LiftUpperLid(contour, n, read.lift);
    SFBResult code = SFB_OK;
    for (const BFBMakeupTemplate *r : records) {
        const SFBResult d = BFB_RenderMeshChecked(&a, &img, r, drawOn, v, level);
        makeup::join(code, d == SFB_NOTHING_TO_DO ? SFB_OK : d);
    }
    if (!bounded)
        return code;
    // Past the middle of the slider, as the strokes thicken into a line, the
    // make-up's edge toward the opening grows soft (a liner's whole line
    // reaching as far past that edge as it did past the rim) and the strokes
    // fade in from the inner corner as the line does (squeezed into the corner
    // they left scattered dark dots); in the middle they are painted as drawn.
    const double grown = past / 127.0;
    const double eyeWidth = widthOf(contour, n);
    const double soft = std::max(kSoftEdge, kSoftestEdge / std::max(1.0, eyeWidth));
    scaled.edge += grown * soft;
    // The band and the line are laid along the outline; what they may touch
    // ends at the rim the photo shows.
    LidGeometry geometry(contour, n, scaled);
    LidSkin skin(img, geometry, box, saved, iris);
    if (read.lift < 0)
        skin.rimFoundUnder(contour, n);
    BFBPoint rim[kMostOutline];
    std::copy(contour, contour + n, rim);
    skin.openToRim(rim, n);
    const LidGeometry opening(rim, n, scaled);
    // Whatever the outline says, the eyeball the photo showed keeps its pixels.
    const BFBEyeballMask eyeball = read.eyeball();
    // On a soft photo the line under the eye, and over a small one or one
    // whose upper rim the photo did not show, keeps off the rim by the
    // margins, whole beyond them.
    double below = 0, above = 0;
    blurMargins(eyeWidth, spread, read.lift != 0 || eyeball.mask, &below, &above);
    geometry.layOut(grown * below * eyeWidth, grown * above * eyeWidth);
    geometry.keepOff(unsureMargin(L, eye));
    // Each pixel is weighed on its own: bands of rows run on threads.
    lumetta::px::forEachRowBand(
        size_t(box.height),
        [&](size_t firstRow, size_t endRow) {
            for (int32_t y = int32_t(firstRow); y < int32_t(endRow); ++y) {
                uint8_t *row = img.planes[0].data + int64_t(box.y + y) * img.planes[0].stride + offset;
                const uint8_t *before = saved + int64_t(y) * box.width;
                for (int32_t x = 0; x < box.width; ++x) {
                    uint8_t &p = row[int64_t(box.x + x) * step];
                    const int32_t b = before[x];
                    if (p == b && (!lined || b == lashTone))
                        continue;
                    int32_t keep = 0, lash = 0;
                    geometry.weigh(box.x + x, box.y + y, &keep, &lash);
                    if ((keep == 0 && lash == 0) || eyeball.holds(box.x + x, box.y + y)) {
                        p = uint8_t(b);
                        continue;
                    }
                    // Outside the rim, on what looks like the lid's skin; the
                    // make-up's edge toward the opening rises over a few
                    // pixels, where a hard outline stepped at one.
                    const double d =
                        opening.beyond(box.x + x, box.y + y) - geometry.offset(box.x + x, box.y + y);
                    const int32_t rise = int32_t((1 - grown * (1 - std::clamp(d / soft, 0.0, 1.0))) * 256);
                    keep = int32_t(keep * (1 - grown * (1 - geometry.innerFade(box.x + x, box.y + y))));
                    const int32_t onSkin = d <= 0 ? 0 : skin.share(box.x + x, box.y + y, b, d) * rise >> 8;
                    keep = keep * onSkin >> 8;
                    lash = lash * onSkin >> 8;
                    const int32_t drawn = (int32_t(p) - b) * keep, darkened = (int32_t(lashTone) - b) * lash;
                    const int32_t move = std::abs(darkened) > std::abs(drawn) ? darkened : drawn;
                    p = uint8_t(b + (move + (move >= 0 ? 128 : -128)) / 256);
                }
            }
        },
        16);
    a->ops->free(a, saved);
    return code;
}

void BFB_KeepOffTheOpening(BFBCore *core, const BFBPoint *L, const BFBEyeRecord *found, SFBImage &mask,
                           const BFBRect &box, int32_t k, std::vector<BFBColourByte> *opening)
{
    if (opening)
        opening->clear();
    const SFBImage &img = core->image;
    const BFBRect full{box.x * k, box.y * k, box.width * k, box.height * k};
    BFBPoint contour[kMostOutline];
    const int eye = eyeNearest(L, full);
    const int32_t n = outlineOf(L, eye, contour);
    BFBPoint moves[2];
    eyeMoves(core, L, moves);
    moveOutline(contour, n, moves[eye]);
    const BFBEyeRecord *iris = found ? &nearestRecord(contour, n, found) : nullptr;
    if (iris)
        BFB_OpenToFoundLids(contour, n, *iris);
    const PhotoReading read = photoReading(core, L, eye, contour, n, moves);
    BFB_LiftUpperLid(contour, n, read.lift);
    const double margin = std::max(unsureMargin(L, eye), kitError(widthOf(contour, n), read.spread));
    const BFBLashLine none{0, 0, 0, 0, 0, 0};
    BFBRect within = full;
    within.width = std::min(within.width, img.width - within.x);
    within.height = std::min(within.height, img.height - within.y);
    if (within.width <= 0 || within.height <= 0)
        return;
    LidSkin skin(img, LidGeometry(contour, n, none), within, nullptr, iris);
    if (read.lift < 0)
        skin.rimFoundUnder(contour, n);
    const BFBEyeballMask eyeball = read.eyeball();
    skin.openToRim(contour, n);
    const LidGeometry geometry(contour, n, none);
    BFBYuvAccess yuv;
    if (!yuv.bind(&img))
        return;
    for (int32_t y = box.y; y < box.y + box.height; ++y) {
        uint8_t *row = mask.planes[0].data + int64_t(y) * mask.planes[0].stride;
        for (int32_t x = box.x; x < box.x + box.width; ++x) {
            if (row[x] == 0)
                continue;
            // The mask cell's middle pixel in the image.
            const int32_t px = std::min(x * k + k / 2, img.width - 1),
                          py = std::min(y * k + k / 2, img.height - 1);
            const double beyond = geometry.beyond(px, py) - margin;
            if (beyond < 0 || eyeball.holds(px, py)) {
                row[x] = 0;
                continue;
            }
            int Y = 0, cb = 0, cr = 0;
            yuv.read(px, py, Y, cb, cr);
            row[x] = uint8_t((row[x] * skin.share(px, py, Y, beyond) + 128) >> 8);
        }
    }
    if (!opening || (yuv.hShift == 0 && yuv.vShift == 0))
        return;
    for (int32_t y = within.y; y < within.y + within.height; ++y)
        for (int32_t x = within.x; x < within.x + within.width; ++x)
            if (geometry.beyond(x, y) < margin || eyeball.holds(x, y)) {
                uint8_t *cb = yuv.cbRow(y) + yuv.cbByte(x), *cr = yuv.crRow(y) + yuv.crByte(x);
                opening->push_back({cb, *cb});
                opening->push_back({cr, *cr});
            }
}
