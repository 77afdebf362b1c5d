#include "faceengine/pipeline/bfblidband.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/rowbands.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/image/bfbmeshrender.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbeyeball.h"
#include "faceengine/pipeline/bfbeyereading.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfblidgeometry.h"
#include "faceengine/pipeline/bfblidmargins.h"
#include "faceengine/pipeline/bfblidoutline.h"
#include "faceengine/pipeline/bfblidrim.h"
#include "faceengine/pipeline/bfblidskin.h"
#include "faceengine/pipeline/bfbmakeupcommon.h"

namespace
{

// Eyeshadow's wing past the outer corner, in eye widths: whole this far, and
// as much further as this share of its height over the corners' line; faded
// out over the last reach.
constexpr double kWingWhole = 0.1, kWingRise = 0.5, kWingSoft = 0.17;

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

// The make-up's edge toward the eye rises over this share of the eye's width
// from the rim, and this many pixels at least.
constexpr double kSoftEdge = 0.04, kSoftestEdge = 1.5;

// A face kit sure of an eye still lays its outline turned a little off the
// eye's own tilt (on dlib's marked faces about 2 degrees on average, up to 7):
// that moves the lids most at the corners, by half the eye's width times the
// turn's tangent. The opening's corner in shade is as dark as the lid's skin,
// so no rim read there catches it, and the line under a tilted eye's outer
// corner lay on the white: under the eye the line keeps off the outline by
// this share of the width more at the corners than over the middle.
constexpr double kTurnMargin = 0.019;
// How much more (in eye widths) the band under the eye `eyeWidth` pixels wide
// keeps off its outline at the corners than over its middle, as `read` found
// it. A lower rim found under the outline drops the lower lid onto it, but
// the corners stay where the kit laid them: an outline laid high whole has
// them over the opening's own corners too, and the line from them to the
// dropped lid crossed the white by the corners.
double turnMargin(const BFBEyeReading &read, double eyeWidth)
{
    return kTurnMargin + (read.drop > 0 && eyeWidth > 0 ? read.drop / eyeWidth : 0.0);
}

// How far along the eye (in eye widths) the reach of the opening's dark past
// its outline is evened out: a lash clump is narrower.
constexpr double kReachEvened = 0.05;
// And rises or falls by no more than this many pixels a pixel along it: what
// dark joins the opening's, a lid's crease or a brow's shade, reaches far out
// over a few columns, and the edge kept off it stood upright.
constexpr double kReachSlope = 0.5;

// Whether the photo showed where the eye's rims lie near its outline of n
// points, as laid by `read`: a lid found over or under it, or the eyeball
// inside it. Where it showed none, the make-up near the outline keeps off the
// dark as well (see BFBLidSkin::keepOffTheDark).
bool rimShown(const BFBEyeReading &read, const BFBPoint *contour, int32_t n)
{
    return read.lift != 0 || read.drop != 0 || BFB_EyeballWithinOutline(read.eyeball(), contour, n);
}

// How far (in eye widths) make-up keeps off the outline of n points of eye
// `eye` of the landmarks L, under it and over it, for what the photo did not
// confirm of the opening (`read` round that outline, `iris` found or null,
// `skin` read along `geometry` laid on it), and whether it keeps off what is
// darker than the lid's skin near the outline (see BFBLidSkin::keepOffTheDark).
struct Unconfirmed {
    double below = 0, above = 0;
    bool dark = false;
};

Unconfirmed unconfirmed(const BFBEyeReading &read, const BFBPoint *contour, int32_t n,
                        const BFBEyeRecord *iris, const BFBLidSkin &skin, const BFBLidGeometry &geometry,
                        const BFBPoint *L, int eye)
{
    Unconfirmed out;
    // Where the photo confirmed nothing of the opening under the eye (no iris
    // found, no lower rim read, no eyeball, nothing as dark as an iris inside
    // the outline: a smudge), the lower lid may lie across it. A rim read
    // under the lid over the lid's own skin leaves the lid where it lies, and
    // shows skin under it down to the rim: the lid lies across no opening.
    const bool seen = iris || read.lowerRimRead || BFB_EyeballWithinOutline(read.eyeball(), contour, n) ||
                      skin.showsDarkWithin(geometry);
    out.above = BFB_UnsureMargin(L, eye);
    out.below = std::max(out.above, BFB_BlindMargin(geometry.width(), read.spread, seen));
    out.dark = !rimShown(read, contour, n);
    return out;
}

// How far out of an eye's opening its own dark reaches, column by column of
// a box of cells `height` high: over the eye and under it (in eye widths
// beyond the outline, `beyond` each cell's, packed rows `width` apart), the
// row between the two, and the columns' reach evened out along the eye over
// `radius` columns (a median, then a mean), rising or falling by no more
// than `slope` (eye widths) a column: the lashes along the rim, one by one or
// in clumps, and the lid's crease joining the dark far out are no edge of the
// opening. Columns off the opening take the nearest one's. Empty when no
// column crosses the opening.
struct DarkReach {
    std::vector<double> over, under, middle;

    DarkReach(const std::vector<float> &beyond, const std::vector<uint8_t> &dark, int32_t width,
              int32_t height, int radius, double slope)
    {
        over.assign(size_t(width), -1);
        under.assign(size_t(width), -1);
        middle.assign(size_t(width), -1);
        auto at = [&](int32_t x, int32_t y) { return size_t(y) * size_t(width) + size_t(x); };
        bool crossed = false;
        for (int32_t x = 0; x < width; ++x) {
            int32_t top = -1, bottom = -1;
            for (int32_t y = 0; y < height; ++y)
                if (beyond[at(x, y)] < 0) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            if (top < 0)
                continue;
            crossed = true;
            double reach = 0;
            for (int32_t y = top - 1; y >= 0 && dark[at(x, y)]; --y)
                reach = beyond[at(x, y)];
            over[size_t(x)] = reach;
            reach = 0;
            for (int32_t y = bottom + 1; y < height && dark[at(x, y)]; ++y)
                reach = beyond[at(x, y)];
            under[size_t(x)] = reach;
            middle[size_t(x)] = 0.5 * (top + bottom);
        }
        if (!crossed) {
            over.clear(), under.clear(), middle.clear();
            return;
        }
        for (std::vector<double> *v : {&over, &under, &middle}) {
            fillOff(*v);
            if (v != &middle)
                even(*v, radius, slope);
        }
    }

  private:
    // Columns off the opening take the reach of the column crossing it
    // before them (the first's before the first).
    static void fillOff(std::vector<double> &v)
    {
        const auto first = std::find_if(v.begin(), v.end(), [](double r) { return r >= 0; });
        std::fill(v.begin(), first, *first);
        for (auto it = first; it != v.end(); ++it)
            if (*it < 0)
                *it = *(it - 1);
    }
    static void even(std::vector<double> &v, int radius, double slope)
    {
        const int32_t n = int32_t(v.size());
        std::vector<double> window, medians(v.size());
        for (int32_t i = 0; i < n; ++i) {
            window.assign(v.begin() + std::max(0, i - radius), v.begin() + std::min(n, i + radius + 1));
            std::nth_element(window.begin(), window.begin() + ptrdiff_t(window.size() / 2), window.end());
            medians[size_t(i)] = window[window.size() / 2];
        }
        for (int32_t i = 1; i < n; ++i)
            medians[size_t(i)] = std::min(medians[size_t(i)], medians[size_t(i - 1)] + slope);
        for (int32_t i = n - 2; i >= 0; --i)
            medians[size_t(i)] = std::min(medians[size_t(i)], medians[size_t(i + 1)] + slope);
        for (int32_t i = 0; i < n; ++i) {
            double sum = 0;
            const int32_t from = std::max(0, i - radius), to = std::min(n - 1, i + radius);
            for (int32_t j = from; j <= to; ++j)
                sum += medians[size_t(j)];
            v[size_t(i)] = sum / (to - from + 1);
        }
    }
};

// 1 where the box's pixel (its luma `saved` before the make-up, rows
// box.width apart) reads as the eye's white beside the lid's skin `skin`;
// empty where the image is in none of the formats the core retouches.
std::vector<uint8_t> whiteOf(const SFBImage &img, const BFBRect &box, const uint8_t *saved,
                             const BFBLidSkinColour &skin)
{
    BFBYuvAccess yuv;
    if (!yuv.bind(&img))
        return {};
    std::vector<uint8_t> white(size_t(box.width) * size_t(box.height));
    for (int32_t y = 0; y < box.height; ++y) {
        const uint8_t *cb = yuv.cbRow(box.y + y), *cr = yuv.crRow(box.y + y);
        const uint8_t *luma = saved + int64_t(y) * box.width;
        uint8_t *out = white.data() + size_t(y) * size_t(box.width);
        for (int32_t x = 0; x < box.width; ++x)
            out[x] = BFB_LooksWhite(skin, luma[x], cb[yuv.cbByte(box.x + x)], cr[yuv.crByte(box.x + x)]);
    }
    return white;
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

BFBRect BFB_RecordRingBox(const BFBMakeupTemplate &r, const BFBPoint *L, int32_t W, int32_t H)
{
    const int32_t w1 = W - 1, h1 = H - 1;
    BFBRect b{};
    BFB_IndexedPointsBox(&w1, &h1, r.indices, r.indexCount, L, &b);
    return b;
}

void BFB_LidBandWeights(const BFBPoint *contour, int32_t n, const BFBLashLine &line, double x, double y,
                        int32_t *keep, int32_t *lash)
{
    BFBLidGeometry(contour, n, line).weigh(x, y, keep, lash);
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
    return BFB_BandFade(along, whole, whole + kWingSoft * width);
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
    BFBPoint contour[BFB_MOST_OUTLINE];
    const int eye = BFB_EyeNearest(L, box);
    const int32_t n = BFB_EyeOutline(L, eye, contour);
    // An outline the photo puts elsewhere (the other eye mirrored onto this
    // one) is moved there, and the records with it.
    BFBPoint moves[2];
    BFB_KeptEyeMoves(core, L, moves);
    const BFBPoint move = moves[eye];
    BFB_MoveOutline(contour, n, move);
    std::vector<BFBPoint> movedLandmarks;
    const BFBPoint *drawOn = L;
    if (move.x != 0 || move.y != 0) {
        movedLandmarks.assign(L, L + SFB_LANDMARK_COUNT);
        BFB_MoveOutline(movedLandmarks.data(), SFB_LANDMARK_COUNT, move);
        movedLandmarks[SFB_EYE_SPREAD_ENTRY] = L[SFB_EYE_SPREAD_ENTRY];
        drawOn = movedLandmarks.data();
        box.x += move.x, box.y += move.y;
    }
    const BFBEyeRecord *iris = found ? &BFB_NearestFoundEye(contour, n, found) : nullptr;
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
        unite(box, BFB_GrownOutlineBox(contour, n, std::max(line.reachAbove, line.reachBelow), img));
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
    const BFBEyeReading read = bounded ? BFB_ReadEye(core, L, eye, contour, n, moves) : BFBEyeReading{};
    const double spread = read.spread;
    // An outline laid inside the opening (low or small) has its upper lid
    // taken out to the rim the photo shows.
    read.layOn(contour, n);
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
    const double eyeWidth = BFB_OutlineWidth(contour, n);
    const double soft = std::max(kSoftEdge, kSoftestEdge / std::max(1.0, eyeWidth));
    scaled.edge += grown * soft;
    // The band and the line are laid along the outline; what they may touch
    // ends at the rim the photo shows.
    BFBLidGeometry geometry(contour, n, scaled);
    BFBLidSkin skin(img, geometry, box, saved, iris);
    if (read.lift < 0)
        skin.rimFoundUnder(contour, n);
    const Unconfirmed margins = unconfirmed(read, contour, n, iris, skin, geometry, L, eye);
    if (margins.dark)
        skin.keepOffTheDark();
    BFBPoint rim[BFB_MOST_OUTLINE];
    std::copy(contour, contour + n, rim);
    skin.openToRim(rim, n);
    const BFBLidGeometry opening(rim, n, scaled);
    // Whatever the outline says, the eyeball the photo showed keeps its pixels.
    const BFBEyeballMask eyeball = read.eyeball();
    // So does whatever reads as the white beside the lid's skin, joined to an
    // iris or not: an outline laid across the eye put the line past the
    // eyeball's edge onto the white by the corner, farther from the outline
    // than the skin test reaches.
    const std::vector<uint8_t> white = whiteOf(img, box, saved, skin.colour());
    // On a soft photo the make-up under the eye, and over a small one or one
    // whose upper rim the photo did not show, keeps off the rim by the
    // margins, whole beyond them, at every level: the strokes as drawn in the
    // middle of the slider reach the outline as the line does at its top.
    double below = 0, above = 0;
    BFB_BlurMargins(eyeWidth, spread, read.lift != 0 || BFB_EyeballWithinOutline(eyeball, contour, n), &below,
                    &above);
    // Under the eye by as much again as the lower rim itself is soft: an iris
    // blurred into the lid under it spreads past the rim, however sharp the
    // rest of the eye (a glasses frame, the lashes) reads.
    below = std::max(below, BFB_KitError(eyeWidth, read.lowerSpread));
    // Where the photo confirmed nothing of the upper rim (no iris found, no rim read, no eyeball), an
    // outline laid inside a soft dark opening has the line over it crossing the opening: it keeps as far
    // over the outline as the dark read along it holds it.
    if (!iris && read.lift == 0 && !BFB_EyeballWithinOutline(eyeball, contour, n))
        above = std::max(above, read.lineHold / eyeWidth);
    geometry.layOut(below * eyeWidth, above * eyeWidth);
    geometry.turnMargin(turnMargin(read, eyeWidth));
    geometry.keepOff(margins.below, margins.above);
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
                    if ((keep == 0 && lash == 0) || eyeball.holds(box.x + x, box.y + y) ||
                        (!white.empty() && white[size_t(y) * size_t(box.width) + size_t(x)])) {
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
                    const double under = 1 - geometry.upShare(box.x + x, box.y + y);
                    const int32_t onSkin =
                        d <= 0 ? 0 : skin.share(box.x + x, box.y + y, b, d, under) * rise >> 8;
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

void BFB_KeepOffTheOpening(BFBCore *core, const BFBPoint *L, const BFBPoint *lids, const BFBEyeRecord *found,
                           SFBImage &mask, const BFBRect &box, int32_t k, std::vector<BFBColourByte> *opening)
{
    if (opening)
        opening->clear();
    const SFBImage &img = core->image;
    const BFBRect full{box.x * k, box.y * k, box.width * k, box.height * k};
    BFBPoint contour[BFB_MOST_OUTLINE];
    const int eye = BFB_EyeNearest(L, full);
    const int32_t n = BFB_EyeOutline(lids ? lids : L, eye, contour);
    BFBPoint moves[2];
    BFB_KeptEyeMoves(core, L, moves);
    BFB_MoveOutline(contour, n, moves[eye]);
    const BFBEyeRecord *iris = found ? &BFB_NearestFoundEye(contour, n, found) : nullptr;
    if (iris)
        BFB_OpenToFoundLids(contour, n, *iris);
    const BFBEyeReading read = BFB_ReadEye(core, L, eye, contour, n, moves);
    read.layOn(contour, n);
    const double eyeWidth = BFB_OutlineWidth(contour, n);
    const double margin = std::max(BFB_UnsureMargin(L, eye), BFB_KitError(eyeWidth, read.spread));
    // Under the eye by as much again as the lower rim itself is soft, as the lash line keeps off it.
    const double below = std::max(margin, BFB_KitError(eyeWidth, read.lowerSpread));
    const BFBLashLine none{0, 0, 0, 0, 0, 0};
    BFBRect within = full;
    within.width = std::min(within.width, img.width - within.x);
    within.height = std::min(within.height, img.height - within.y);
    if (within.width <= 0 || within.height <= 0)
        return;
    const BFBLidGeometry laid(contour, n, none);
    BFBLidSkin skin(img, laid, within, nullptr, iris);
    if (read.lift < 0)
        skin.rimFoundUnder(contour, n);
    // Where the photo confirmed nothing of the opening, the shadow keeps off
    // the outline as the lash lines do, and near it off what is darker than
    // the lid's skin over the eye too: the lashes are no shadow's, and a lid
    // laid across a soft dark opening took the wash onto it.
    const Unconfirmed margins = unconfirmed(read, contour, n, iris, skin, laid, L, eye);
    if (margins.dark)
        skin.keepOffTheDark();
    const BFBEyeballMask eyeball = read.eyeball();
    const BFBLidSkinColour lid = skin.colour();
    skin.openToRim(contour, n);
    BFBLidGeometry geometry(contour, n, none);
    geometry.layOut(below * eyeWidth, margin * eyeWidth);
    geometry.turnMargin(turnMargin(read, eyeWidth));
    geometry.keepOff(margins.below, margins.above);
    BFBYuvAccess yuv;
    if (!yuv.bind(&img) || box.width <= 0 || box.height <= 0)
        return;
    // Where the opening's own dark is kept off, it is kept off as far out as
    // it reaches from the outline, evened out along the eye, fading out over
    // the width the photo's edges spread over: cell by cell, the lashes
    // scattered along the rim were kept off one by one while the skin between
    // them took the wash, and its edge came out notched.
    auto cellX = [&](int32_t x) { return std::min(x * k + k / 2, img.width - 1); };
    auto cellY = [&](int32_t y) { return std::min(y * k + k / 2, img.height - 1); };
    std::unique_ptr<DarkReach> reach;
    if (margins.dark) {
        std::vector<float> beyond(size_t(box.width) * size_t(box.height));
        std::vector<uint8_t> dark(beyond.size());
        for (int32_t y = 0; y < box.height; ++y) {
            const uint8_t *luma = yuv.lumaRow(cellY(box.y + y));
            for (int32_t x = 0; x < box.width; ++x) {
                const int32_t px = cellX(box.x + x), py = cellY(box.y + y);
                const size_t i = size_t(y) * size_t(box.width) + size_t(x);
                beyond[i] = float(geometry.beyond(px, py) - geometry.offset(px, py));
                dark[i] = skin.darkness(luma[yuv.lumaByte(px)]) >= 0.5;
            }
        }
        const int radius = std::max(1, int(std::lround(kReachEvened * eyeWidth / k)));
        reach = std::make_unique<DarkReach>(beyond, dark, box.width, box.height, radius,
                                            kReachSlope * k / std::max(1.0, eyeWidth));
        if (reach->over.empty())
            reach.reset();
    }
    const double fade = std::max(double(k), read.spread + BFB_SHARP_EDGE) / std::max(1.0, eyeWidth);
    for (int32_t y = box.y; y < box.y + box.height; ++y) {
        uint8_t *row = mask.planes[0].data + int64_t(y) * mask.planes[0].stride;
        for (int32_t x = box.x; x < box.x + box.width; ++x) {
            if (row[x] == 0)
                continue;
            // The mask cell's middle pixel in the image.
            const int32_t px = cellX(x), py = cellY(y);
            const double beyond = geometry.beyond(px, py) - geometry.offset(px, py);
            int Y = 0, cb = 0, cr = 0;
            yuv.read(px, py, Y, cb, cr);
            if (beyond < 0 || eyeball.holds(px, py) || BFB_LooksWhite(lid, Y, cb, cr)) {
                row[x] = 0;
                continue;
            }
            int32_t share = 0;
            if (reach) {
                const size_t c = size_t(x - box.x);
                const double far = y - box.y < reach->middle[c] ? reach->over[c] : reach->under[c];
                const double t = std::clamp((beyond - far) / fade, 0.0, 1.0);
                share = skin.shareLeavingDark(px, py, Y, beyond, 1 - t * t * (3 - 2 * t));
            } else {
                share = skin.share(px, py, Y, beyond, 1);
            }
            row[x] = uint8_t((row[x] * share + 128) >> 8);
        }
    }
    if (!opening || (yuv.hShift == 0 && yuv.vShift == 0))
        return;
    for (int32_t y = within.y; y < within.y + within.height; ++y)
        for (int32_t x = within.x; x < within.x + within.width; ++x)
            if (geometry.beyond(x, y) < geometry.offset(x, y) || eyeball.holds(x, y)) {
                uint8_t *cb = yuv.cbRow(y) + yuv.cbByte(x), *cr = yuv.crRow(y) + yuv.crByte(x);
                opening->push_back({cb, *cb});
                opening->push_back({cr, *cr});
            }
}
