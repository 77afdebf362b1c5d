// The slimming geometry of every face: a skin mask of a reduced copy of the
// photo, cleaned by an opening and kept only where it holds a face's eyes; each
// face's sides measured on its upright patch of that mask; a quadrilateral four
// eye distances wide turned with the eye line; and a collision check that takes
// the geometry from faces that would drag a neighbour along.

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbmorph.h"
#include "faceengine/analysis/bfbregions.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// v / 1024 and v / 65536 to the nearest, halves away from zero.
int32_t n10(int64_t v)
{
    return int32_t(BFB_RoundShift64(v, 10));
}
int32_t n16(int64_t v)
{
    return int32_t(BFB_RoundShift64(v, 16));
}

// Wraps an angle, negative ones included, into 0..359 and returns its 5-degree step, 0 to 71. The
// division cuts down, so callers add 362, a full turn plus 2, to get the nearest step: 3 degrees
// gives 365, then 5, step 1, while 2 degrees gives 364, then 4, step 0.
int tableIndex(int64_t degrees)
{
    return int((((degrees % 360) + 360) % 360) / 5);
}

// Three strict linear limits on the colour pair and an inclusive brightness range must all hold.
// Values 120, 110, 150 pass: -1078 < -759, -1334 < 242 and -297 < 650. Neutral grey with both
// colour values at 128 fails the first, as 0 is not below -165.
bool skinColour(int Y, int Cb, int Cr)
{
    return 49 * (128 - Cr) < 33 * (Cb - 133) && 58 * (Cb - 133) < 22 * (161 - Cr) &&
           27 * (Cr - 161) < 25 * (Cb - 84) && Y >= 51 && Y <= 219;
}

BFBPoint centreOf(const BFBRect &b)
{
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// Phase 1: the skin mask of a reduced copy, regions held by a face's eyes only.
// 0 or 97 go on to the faces; any other code ends the call.
SFBResult skinMask(BFBCore *core, const SFBImage *image, const BFBFace *faces, int32_t count, SFBImage &mask)
{
    SFBAllocator *a = core->allocator;
    const int32_t W = image->width, H = image->height;
    int32_t w, h;
    // The longer side is cut to at most 320 and the other follows in proportion, so 4000 by 3000
    // becomes 320 by 240. A smaller photo is never enlarged.
    if (W < H) {
        h = std::min(H, 320);
        w = int32_t(uint32_t(W) * uint32_t(h) / uint32_t(H));
    } else {
        w = std::min(W, 320);
        h = int32_t(uint32_t(H) * uint32_t(w) / uint32_t(W));
    }
    // Families 2 and 3 need an even width, family 3 an even height too. Rounding down can turn a
    // side of 1 into 0, which the size test below catches.
    const uint32_t family = SFB_FormatFamily(image->format);
    if (family == 2 || family == 3)
        w &= ~1;
    if (family == 3)
        h &= ~1;
    if (w <= 0 || h <= 0)
        return SFB_NOTHING_TO_DO;
    SFBImage copy{};
    SFBResult r = BFB_CopyImage(a, image, w, h, &copy);
    if (r == SFB_NOTHING_TO_DO)
        return r;
    if (r != SFB_OK)
        return r;
    const BFBGetPixel read = BFB_PixelReader(copy.format);
    if (!read) {
        BFB_FreeImage(a, &copy);
        return SFB_UNSUPPORTED_FORMAT;
    }
    r = BFB_AllocGrayImage(a, &mask, copy.width, copy.height);
    if (r != SFB_OK) {
        BFB_FreeImage(a, &copy);
        return r;
    }
    const int32_t mw = mask.width, mh = mask.height;
    bool any = false;
    for (int32_t y = 0; y < mh; ++y) {
        uint8_t *row = mask.planes[0].data + int64_t(y) * mask.planes[0].stride;
        for (int32_t x = 0; x < mw; ++x) {
            uint8_t p[3];
            read(&copy, x, y, p);
            row[x] = skinColour(p[0], p[1], p[2]) ? 1 : 0;
            any |= row[x] != 0;
        }
    }
    BFB_FreeImage(a, &copy);
    // The mask stays allocated and all zero here. The caller goes on with it, and the faces' sides
    // then fall back to the outer limits in geometry().
    if (!any)
        return SFB_NOTHING_TO_DO;
    // Opening: skin shrunk by a pixel, then grown back.
    const uint32_t bytes = uint32_t(mw) * uint32_t(mh);
    auto *tmp = static_cast<uint8_t *>(a->ops->allocate(a, bytes));
    if (!tmp)
        return SFB_OUT_OF_MEMORY;
    // From here the mask is addressed as one run of mw * mh bytes, which relies on its rows having
    // no padding.
    uint8_t *m = mask.planes[0].data;
    r = BFB_MorphGrow3x3(a, m, uint32_t(mw), uint32_t(mh), tmp, 0, 254);
    if (r == SFB_OK)
        r = BFB_MorphGrow3x3(a, tmp, uint32_t(mw), uint32_t(mh), m, 254, 0);
    // Freed before the result is looked at, so success and failure both release it.
    a->ops->free(a, tmp);
    if (r != SFB_OK)
        return r;
    // Brings the values left by the opening back to the 0 and 1 the mask started with, ready for
    // the region search.
    for (uint32_t i = 0; i < bytes; ++i)
        m[i] = m[i] ? 1 : 0;
    BFBRegionList list;
    BFB_InitRegionList(&list);
    const BFBPoint box[2] = {{0, 0}, {mw - 1, mh - 1}};
    r = BFB_FindRegions(core, &mask, &list, box, 1);
    // The regions carry their own pixels in g->mask, so the image can be emptied now and repainted
    // at the end with the claimed regions alone.
    std::memset(m, 0, bytes);
    if (r == SFB_OK)
        r = BFB_LimitRegions(&list, uint32_t(std::max(core->regionThreshold, 0)));
    if (r != SFB_OK) {
        BFB_FreeRegionList(a, &list);
        return r;
    }
    // Takes over the verdict of BFB_LimitRegions before `kept` is reset for its second use;
    // swapping the two loops would leave no region in play.
    for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g))
        g->live = g->kept ? 1 : 0;
    // Scales in 1/1024, cut down: a photo 4000 wide with a mask of 320 gives 81.
    const int32_t kx = int32_t(uint32_t(mw) * 1024u / uint32_t(W)),
                  ky = int32_t(uint32_t(mh) * 1024u / uint32_t(H));
    // `live` marks a region still in play, `kept` one a face's eyes claimed.
    for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g))
        g->kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        BFBFace s;
        BFB_MakeCoreFace(&faces[i], &s, kx, ky);
        const BFBPoint le = centreOf(s.leftEyeBox), re = centreOf(s.rightEyeBox);
        const BFBPoint mid{(le.x + re.x) / 2, (le.y + re.y) / 2};
        for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g)) {
            // A region some face has already claimed is passed over, so faces sharing one region
            // need only one successful claim.
            if (!g->live || g->kept || mid.x < g->minX || mid.x > g->maxX || mid.y < g->minY ||
                mid.y > g->maxY)
                continue;
            // g->mask covers just the region's bounding box: rows are bw wide and start at minX,
            // minY.
            const int32_t bw = g->maxX - g->minX + 1;
            int held = 0;
            for (int32_t y = std::max(mid.y - 2, g->minY); y <= std::min(mid.y + 2, g->maxY); ++y)
                for (int32_t x = std::max(mid.x - 2, g->minX); x <= std::min(mid.x + 2, g->maxX); ++x)
                    held += g->mask[int64_t(y - g->minY) * bw + (x - g->minX)] != 0;
            // Two set pixels out of the up to 25 round the point between the eyes are enough. A
            // region whose box holds that point but fails the test goes out of play for the faces
            // that follow as well, so the order of faces counts.
            if (held >= 2 && BFB_CheckRect(&s.rect, &s.leftEyeBox, &s.rightEyeBox, mw, mh))
                g->kept = 1;
            else
                g->live = 0;
        }
    }
    bool painted = false;
    for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g)) {
        if (!g->kept)
            continue;
        const int32_t bw = g->maxX - g->minX + 1;
        // Only pixels the region marks with 3 are painted, whereas the vote above counted any
        // non-zero one.
        for (int32_t y = g->minY; y <= g->maxY; ++y)
            for (int32_t x = g->minX; x <= g->maxX; ++x)
                if (g->mask[int64_t(y - g->minY) * bw + (x - g->minX)] == 3) {
                    m[int64_t(y) * mw + x] = 1;
                    painted = true;
                }
    }
    BFB_FreeRegionList(a, &list);
    return painted ? SFB_OK : SFB_NOTHING_TO_DO;
}

// Returns the face's entry, or claims the first free one for it; null when the array is empty or
// full.
BFBFaceData *entryFor(BFBCore *core, const BFBFace &face)
{
    if (!core->faceData || core->faceDataCount <= 0)
        return nullptr;
    if (BFBFaceData *d = BFB_FindFaceEntry(core, face.id))
        return d;
    static const BFBFaceData zero{};
    // Free means every byte is zero, which holds because entries are created and cleared with
    // memset. An entry with anything left in it is not claimed.
    for (int32_t i = 0; i < core->faceDataCount; ++i)
        if (std::memcmp(&core->faceData[i], &zero, sizeof zero) == 0) {
            // The claimed entry carries the face's id: the slimming step and the
            // collision check find it by id, never by position.
            core->faceData[i].faceId = face.id;
            return &core->faceData[i];
        }
    return nullptr;
}

// Skip leaves a face without a new geometry and is no failure; Error comes with a code for the
// caller. Neither stops the faces after it.
enum class Outcome { Success, Skip, Error };

// Phase 2 for one face: its side extents from the mask and its quadrilateral.
Outcome geometry(BFBCore *core, const SFBImage *image, const BFBFace &face, const SFBImage &mask,
                 SFBResult &code)
{
    SFBAllocator *a = core->allocator;
    BFBFaceData *d = entryFor(core, face);
    // A geometry still valid from an earlier call is kept as it is, and the face is not measured
    // again.
    if (!d || d->geometry.valid)
        return Outcome::Skip;
    BFBFaceGeometry &g = d->geometry;
    const int32_t W = image->width, H = image->height;
    // A face reaching past the photo gets no geometry but does not fail the
    // analysis of the others (every other section works on its visible part).
    if (!BFB_CheckRect(&face.rect, &face.leftEyeBox, &face.rightEyeBox, W, H)) {
        g.valid = 0;
        return Outcome::Skip;
    }
    if (!face.leftEyeBox.width || !face.leftEyeBox.height || !face.rightEyeBox.width ||
        !face.rightEyeBox.height || mask.width <= 0 || mask.height <= 0 || !mask.format ||
        !mask.planes[0].data || !mask.planes[0].stride) {
        g.valid = 0;
        return Outcome::Skip;
    }
    // The small analysis size; a core never given an image measures at the mask's size.
    const int32_t smallW = core->smallWidth > 0 ? core->smallWidth : mask.width;
    const int32_t smallH = core->smallHeight > 0 ? core->smallHeight : mask.height;
    BFBFace s;
    BFB_MakeCoreFace(&face, &s, int32_t(uint32_t(smallW) * 1024u / uint32_t(W)),
                     int32_t(uint32_t(smallH) * 1024u / uint32_t(H)));
    // The face was scaled to the small analysis size but is about to be cut from the mask. Where
    // those sizes differ it may not fit, so it is checked against the mask itself.
    if (!BFB_CheckRect(&s.rect, &s.leftEyeBox, &s.rightEyeBox, mask.width, mask.height)) {
        g.valid = 0;
        return Outcome::Skip;
    }
    int32_t angle = 0;
    BFB_EyeLineAngle(&face.leftEyeBox, &face.rightEyeBox, face.angle, &angle, nullptr);
    const int k = tableIndex(362 - int64_t(angle));
    // Absolute values, because the next lines want the size of the upright box round the turned
    // face, whatever the direction. The tables are in 1/65536: a 100 by 100 face at 45 degrees
    // needs a patch of 141 by 141.
    const int64_t c = std::abs(BFB_CosTable5[k]), sn = std::abs(BFB_SinTable5[k]);
    const int64_t w = s.rect.width, h = s.rect.height;
    const int32_t Wp = n16(w * c + h * sn), Hp = n16(w * sn + h * c);
    const BFBPoint pc = centreOf(s.rect);
    const BFBPoint size{Wp, Hp};
    uint8_t *patch = nullptr;
    const SFBResult cropped = Wp > 0 && Hp > 0 ? BFB_CropPatch(0, a, &mask, &pc, &size, angle, 1, &patch)
                                               : SFBResult(SFB_NOTHING_TO_DO);
    if (cropped != SFB_OK) {
        g.valid = 0;
        if (cropped == SFB_NOTHING_TO_DO)
            return Outcome::Skip;
        code = cropped;
        return Outcome::Error;
    }
    auto *colSum = static_cast<int32_t *>(a->ops->allocate(a, uint32_t(Wp) * 4u));
    if (!colSum) {
        a->ops->free(a, patch);
        g.valid = 0;
        code = SFB_OUT_OF_MEMORY;
        return Outcome::Error;
    }
    // The patch's corner in mask coordinates. The eye centres are turned about the same centre as
    // the patch and moved by this corner, which puts them in patch coordinates.
    const BFBPoint origin{pc.x - Wp / 2, pc.y - Hp / 2};
    BFBPoint l, r;
    BFB_RotatePoint(centreOf(s.leftEyeBox), pc, &l, angle);
    BFB_RotatePoint(centreOf(s.rightEyeBox), pc, &r, angle);
    const int32_t xl = l.x - origin.x, yl = l.y - origin.y, xr = r.x - origin.x, yr = r.y - origin.y;
    const int32_t midX = (xl + xr) / 2, midY = (yl + yr) / 2;
    // Skin is counted in a band from an eighth of the patch height above the eye line to a quarter
    // below. With Hp 160 and the eyes at row 60 that is rows 40 to 100, and a column needs more
    // than 160 / 16 = 10 skin pixels to count as face.
    const int32_t y0 = std::max(midY - Hp / 8, 0), y1 = std::min(midY + Hp / 4, Hp - 1);
    for (int32_t x = 0; x < Wp; ++x) {
        int32_t n = 0;
        for (int32_t y = y0; y <= y1; ++y)
            n += patch[int64_t(y) * Wp + x] != 0;
        colSum[x] = n;
    }
    const int32_t T = Hp / 16;
    // When no column passes, these values stay and the clamping below brings them to its limits.
    int32_t leftEdge = 0, rightEdge = Wp;
    for (int32_t x = 0; x < Wp; ++x)
        if (colSum[x] > T) {
            leftEdge = x;
            break;
        }
    for (int32_t x = Wp - 1; x >= 0; --x)
        if (colSum[x] > T) {
            rightEdge = x;
            break;
        }
    a->ops->free(a, colSum);
    a->ops->free(a, patch);
    const int64_t ex = int64_t(xr) - xl, ey = int64_t(yr) - yl;
    const int32_t E = int32_t(BFB_ISqrt64(ex * ex + ey * ey));
    // Each side must lie between 1.5 and 2.2 eye distances from the middle, so a stray mask edge
    // can't run off. With midX 100 and E 40 the left side is held to 12..40 and the right to
    // 160..188.
    const int32_t innerL = midX + (-3 * E) / 2, outerL = midX + (-11 * E) / 5;
    const int32_t innerR = midX + (3 * E) / 2, outerR = midX + (11 * E) / 5;
    const int32_t left = std::clamp(leftEdge, std::min(outerL, innerL), innerL);
    const int32_t right = std::clamp(rightEdge, innerR, std::max(outerR, innerR));
    // Takes small-size distances back to photo pixels in 1/1024. A left edge at 25 in the example
    // above gives (40 + 25) / 2 - 100 = -68, and for a photo 4000 wide analysed at 320 that
    // becomes -68 * 12800 / 1024 = -850.
    const int64_t kw = int64_t(uint32_t(W) * 1024u / uint32_t(smallW));
    // Despite the names both extents are horizontal: extentX is the left side, negative from the
    // middle, and extentY the right side, positive.
    g.extentX = n10(int64_t((innerL + left) / 2 - midX) * kw);
    g.extentY = n10(int64_t((innerR + right) / 2 - midX) * kw);
    // The quadrilateral, from the face as given.
    const BFBPoint lc = centreOf(face.leftEyeBox), rc = centreOf(face.rightEyeBox);
    const int64_t dx0 = int64_t(rc.x) - lc.x, dy0 = int64_t(rc.y) - lc.y;
    const int64_t E0 = BFB_ISqrt64(dx0 * dx0 + dy0 * dy0);
    const int kb = tableIndex(int64_t(angle) + 362);
    const int64_t cs = BFB_CosTable5[kb], sb = BFB_SinTable5[kb];
    const BFBRect &f = face.rect;
    const int32_t cx = f.x + f.width / 2, cy = f.y + f.height / 2;
    // dx makes the width four eye distances; dy adds a third of the missing height at each end. A
    // 200 by 200 box with eyes 80 apart gets dx 60 and dy 66, so 320 by 332. Both turn negative,
    // and shrink the box, when the eyes are close together.
    const int64_t dx = (4 * E0 - f.width) / 2, dy = (5 * E0 - f.height) / 3;
    const int64_t L = f.x - dx - cx, R = f.x + f.width - 1 + dx - cx, Tp = f.y - dy - cy,
                  B = f.y + f.height - 1 + dy - cy;
    auto turn = [&](int64_t px, int64_t py) {
        return BFBPoint{n16(cs * px - sb * py) + cx, n16(sb * px + cs * py) + cy};
    };
    // The corners go top left, top right, bottom right, bottom left before turning.
    // strictlyInsideQuad depends on this order, since its sign test holds for one direction only.
    g.points[0] = turn(L, Tp);
    g.points[1] = turn(R, Tp);
    g.points[2] = turn(R, B);
    g.points[3] = turn(L, B);
    g.boxWidth = f.width;
    g.boxHeight = f.height;
    g.centreX = cx;
    g.centreY = cy;
    g.valid = 1;
    // Stays set when collisions() clears `valid`. The pair tells BFB_FaceRegions a geometry that
    // was taken back from one never measured.
    g.extra = 1;
    return Outcome::Success;
}

// The point must lie on the inner side of all four edges. A product of 0 means it is on an edge's
// line, which counts as outside.
bool strictlyInsideQuad(const BFBPoint P[4], int64_t px, int64_t py)
{
    for (int e = 0; e < 4; ++e) {
        const BFBPoint &p = P[e], &q = P[(e + 1) & 3];
        if (int64_t(q.x - p.x) * (py - p.y) - int64_t(q.y - p.y) * (px - p.x) <= 0)
            return false;
    }
    return true;
}

// The face's geometry mapped onto its box; false without a valid geometry.
bool mappedQuad(BFBCore *core, const BFBFace &face, BFBFaceGeometry &q)
{
    const BFBFaceData *d = BFB_FindFaceEntry(core, face.id);
    if (!d || d->geometry.valid == 0)
        return false;
    q = BFBFaceGeometry{};
    // The target box has to be filled in before BFB_ScaleGeometry is called, which maps the stored
    // geometry onto it.
    q.boxWidth = face.rect.width;
    q.boxHeight = face.rect.height;
    q.centreX = face.rect.x + face.rect.width / 2;
    q.centreY = face.rect.y + face.rect.height / 2;
    BFB_ScaleGeometry(&d->geometry, &q);
    return true;
}

// Phase 3: a geometry that would move another face, or whose box lies over a
// larger face's, is taken back. Entries are found by id.
void collisions(BFBCore *core, const BFBFace *faces, int32_t count, int32_t W, int32_t H)
{
    for (int32_t i = 0; i < count; ++i) {
        BFBFaceData *d = BFB_FindFaceEntry(core, faces[i].id);
        BFBFaceGeometry q;
        if (!d || !mappedQuad(core, faces[i], q))
            continue;
        BFBRect bi;
        BFB_FindFaceData(core, &faces[i], W, H, &bi);
        // A face with an empty box loses its geometry without being compared with the others.
        bool invalid = bi.width <= 0 && bi.height <= 0;
        for (int32_t j = 0; j < count && !invalid; ++j) {
            if (j == i)
                continue;
            const BFBRect &o = faces[j].rect;
            const BFBPoint corners[4] = {{o.x, o.y},
                                         {o.x + o.width - 1, o.y},
                                         {o.x + o.width - 1, o.y + o.height - 1},
                                         {o.x, o.y + o.height - 1}};
            // Tested both ways round: a corner of the other face inside this quadrilateral, or a
            // corner of the quadrilateral inside the other face.
            for (const BFBPoint &c : corners)
                invalid |= strictlyInsideQuad(q.points, c.x, c.y);
            for (const BFBPoint &p : q.points)
                invalid |= p.x > o.x && p.x < o.x + o.width - 1 && p.y > o.y && p.y < o.y + o.height - 1;
            if (invalid)
                break;
            BFBRect bj;
            BFB_FindFaceData(core, &faces[j], W, H, &bj);
            if (bj.width <= 0 && bj.height <= 0)
                continue;
            // Boxes that merely touch count as overlapping, because of the <= and the ends one
            // past the last pixel.
            const bool overlap = std::max(bi.x, bj.x) <= std::min(bi.x + bi.width, bj.x + bj.width) &&
                                 std::max(bi.y, bj.y) <= std::min(bi.y + bi.height, bj.y + bj.height);
            // Only the smaller box loses: 100 by 100 over 120 by 120 gives way. With equal areas
            // this test takes back neither.
            invalid = overlap && int64_t(bi.width) * bi.height < int64_t(bj.width) * bj.height;
        }
        // Only the flag is cleared, so the entry keeps its other analysis. The bit is set in the
        // other case for geometries kept from earlier calls too.
        if (invalid)
            d->geometry.valid = 0;
        else
            d->preparedFeatures |= BFB_FEATURE_FACE_SLIMMING;
    }
}

} // namespace

SFBResult BFB_FaceRegions(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count, BFBFaceData *)
{
    if (!core || !image || (count > 0 && !faces))
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *a = core->allocator;
    // Geometries are kept between calls (an edited face's entry is cleared): with
    // none to compute the mask is not made, and a face whose geometry was taken
    // back by the collision check stays without one.
    bool wanted = false;
    for (int32_t i = 0; i < count && !wanted; ++i) {
        const BFBFaceData *d = BFB_FindFaceEntry(core, faces[i].id);
        wanted = !d || (!d->geometry.valid && !d->geometry.extra);
    }
    // Zeroed so that geometry() sees an empty mask and skips when none is made, and so that
    // freeing it at the end is the same on each path.
    SFBImage mask{};
    const SFBResult first = wanted ? skinMask(core, image, faces, count, mask) : SFB_NOTHING_TO_DO;
    if (first != SFB_OK && first != SFB_NOTHING_TO_DO) {
        BFB_FreeImage(a, &mask);
        return first;
    }
    SFBResult R = SFB_NOTHING_TO_DO;
    for (int32_t i = 0; i < count; ++i) {
        SFBResult code = SFB_OK;
        switch (geometry(core, image, faces[i], mask, code)) {
        case Outcome::Success:
            R = SFB_OK;
            break;
        case Outcome::Skip:
            // A skipped face doesn't undo the success of an earlier one.
            if (R != SFB_OK)
                R = SFB_NOTHING_TO_DO;
            break;
        case Outcome::Error:
            R = code;
            break;
        }
    }
    // Runs even when every face was skipped, because kept geometries must be checked against where
    // the faces lie in this call.
    collisions(core, faces, count, image->width, image->height);
    BFB_FreeImage(a, &mask);
    return R;
}
