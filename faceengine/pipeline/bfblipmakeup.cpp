// Lipstick and lipliner: the lips tinted through the lip mask, and a band drawn
// along both lip outlines on the lips' side into a reduced mask, softened and
// blended in the liner's colour.

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbsplines.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/pipeline/bfblipmask.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbmakeupcommon.h"
#include "faceengine/pipeline/bfbmakeupsteps.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Landmarks 32 and 38 are the mouth corners, 33 to 37 the upper outline and 39 to 43 the lower
// one, running back from 38 to 32.
const uint8_t kOuterLips[12] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};

// Three 256-entry tables in one block: Y (half the strength), Cb and Cr pulled
// toward the colour by s / 4096.
uint8_t *colourTables(SFBAllocator *a, int64_t s, const uint8_t colour[3])
{
    // The caller owns the block and frees it with the same allocator. The order at offsets 0, 256
    // and 512 is the one BFB_PutLipPatch relies on.
    auto *t = static_cast<uint8_t *>(a->ops->allocate(a, 3 * 256));
    if (!t)
        return nullptr;
    BFB_LumaBlendTable(int32_t(s), t, colour[0]);
    BFB_ChromaBlendTable(s, t + 256, colour[1]);
    BFB_ChromaBlendTable(s, t + 512, colour[2]);
    return t;
}

// Knots of one outline, counted from 1, so the eight slots hold the seven points of a chain.
struct Chain {
    int64_t ind[8], dep[8], y2[8];
    int32_t n = 0;
};

// Sets a run of mask pixels, clipped to the mask: along a row (rows) or a column.
void run(SFBImage &m, bool alongRow, int32_t line, int32_t from, int32_t length)
{
    const int32_t lineMax = alongRow ? m.height : m.width, runMax = alongRow ? m.width : m.height;
    if (line < 0 || line >= lineMax)
        return;
    // Clipping both ends keeps the writes inside the mask: from = -2 with length 5 sets pixels 0
    // to 2, and a run wholly outside sets none.
    const int32_t a = std::max(from, 0), b = std::min(from + length, runMax);
    uint8_t *p = m.planes[0].data;
    const int32_t stride = m.planes[0].stride;
    for (int32_t v = a; v < b; ++v)
        (alongRow ? p[int64_t(line) * stride + v] : p[int64_t(v) * stride + line]) = 255;
}

// The line of one face into a cleared mask at scale k. 0; -3.
SFBResult drawLiner(BFBCore *core, const BFBPoint *P, int32_t k, int32_t t, SFBImage &mask)
{
    // Both chains go from corner 32 to corner 38, so the two splines cover the same stretch and
    // can be evaluated at the same v.
    static const int chains[2][7] = {{32, 33, 34, 35, 36, 37, 38}, {32, 43, 42, 41, 40, 39, 38}};
    int32_t ex0 = INT32_MAX, ex1 = INT32_MIN, ey0 = INT32_MAX, ey1 = INT32_MIN;
    for (int i : chains[0]) {
        ex0 = std::min(ex0, P[i].x), ex1 = std::max(ex1, P[i].x);
        ey0 = std::min(ey0, P[i].y), ey1 = std::max(ey1, P[i].y);
    }
    // A mouth wider than high is lined column by column, otherwise row by row.
    const bool level = ey1 - ey0 < ex1 - ex0;
    Chain c[2];
    SFBAllocator *a = core->allocator;
    for (int j = 0; j < 2; ++j) {
        BFBPoint pts[7];
        // Landmarks are in image pixels and the mask is k times smaller, so the knots are reduced
        // before the splines are set up.
        for (int i = 0; i < 7; ++i)
            pts[i] = {P[chains[j][i]].x / k, P[chains[j][i]].y / k};
        // ind is the axis walked and dep the position across it; for a turned mouth x and y swap
        // roles.
        c[j].n = level ? int32_t(BFB_SplitPointsXY(pts, c[j].ind, c[j].dep, 7))
                       : int32_t(BFB_SplitPointsYX(pts, c[j].dep, c[j].ind, 7));
        if (BFB_SplineInit(&a, c[j].ind, c[j].dep, c[j].n, c[j].y2) != SFB_OK)
            return SFB_OUT_OF_MEMORY;
    }
    // Which chain lies first along the cross axis: the upper lip above (level,
    // corner 32 on the left) or left of the lower one (turned, 32 below 38).
    const bool upperFirst = level ? P[32].x < P[38].x : P[32].y > P[38].y;
    const int32_t D = level ? mask.height : mask.width;
    const int64_t first = c[0].ind[1], last = c[0].ind[c[0].n];
    for (int64_t v = first; v <= last; ++v) {
        int64_t e[2] = {1, 1};
        for (int j = 0; j < 2; ++j) {
            BFB_SplineEval(c[j].ind, c[j].dep, c[j].y2, c[j].n, v, &e[j]);
            // Keeps the outlines one pixel off the mask's edge. The inner max stops the upper
            // bound from falling below the lower one on a tiny mask, which std::clamp does not
            // allow.
            e[j] = std::clamp<int64_t>(e[j], 1, std::max(D - 2, 1));
        }
        const int32_t A = int32_t(upperFirst ? e[0] : e[1]), B = int32_t(upperFirst ? e[1] : e[0]);
        // Half the gap caps the band, so the two lines meet at most and never overlap. Outlines at
        // 10 and 16 with t = 5 give tt = 3, bands 10 to 12 and 13 to 15. A gap below 2, or crossed
        // outlines, draws nothing at this v.
        const int32_t tt = std::min((B - A) / 2, t);
        if (tt <= 0)
            continue;
        // Each step sets runs of t pixels along the walking axis, so the runs of neighbouring
        // steps overlap and smooth a sloping outline.
        const int32_t start = int32_t(v) - tt / 2;
        for (int32_t q = 0; q < tt; ++q) {
            run(mask, level, A + q, start, t);
            run(mask, level, B - tt + q, start, t);
        }
    }
    return SFB_OK;
}

SFBResult lineFace(BFBCore *core, const BFBFaceEntry &e, const uint8_t *tables)
{
    SFBAllocator *a = core->allocator;
    const int32_t W = core->image.width, H = core->image.height;
    const BFBPoint *P = e.face.landmarks;
    BFBRect mouth{};
    BFB_IndexedPointsBox(&W, &H, kOuterLips, 12, P, &mouth);
    const int32_t x0 = mouth.x, y0 = mouth.y, w = mouth.width, h = mouth.height;
    if (w <= 0 || h <= 0 || x0 >= W || y0 >= H)
        return SFB_NOTHING_TO_DO;
    // The patch, in image pixels, adds a fifth of the mouth box on each side for the softened
    // edge, then drops to even numbers: x0 = 101 and w = 52 give a start of 90 and, away from the
    // border, a width of 72.
    const int32_t px = std::max(x0 - w / 5, 0), py = std::max(y0 - h / 5, 0);
    BFBRect patch{px & ~1, py & ~1, std::min(W - px, w + 2 * (w / 5)) & ~1,
                  std::min(H - py, h + 2 * (h / 5)) & ~1};
    int32_t ex0 = INT32_MAX, ex1 = INT32_MIN, ey0 = INT32_MAX, ey1 = INT32_MIN;
    for (int i = 32; i <= 38; ++i) {
        ex0 = std::min(ex0, P[i].x), ex1 = std::max(ex1, P[i].x);
        ey0 = std::min(ey0, P[i].y), ey1 = std::max(ey1, P[i].y);
    }
    // BFB_PutLipPatch works out the scale again from the same landmarks 32 to 38, so k must come
    // from this extent and not from the mouth box, or mask and image would no longer line up.
    const int32_t k = BFB_LipMaskScale(W, H, ex1 - ex0, ey1 - ey0);
    SFBImage mask{};
    SFBResult r = BFB_AllocGrayImage(a, &mask, W / k, H / k);
    if (r != SFB_OK)
        return r;
    const int32_t MW = mask.width, MH = mask.height;
    // drawLiner only ever sets pixels, so everything else has to be zero beforehand.
    std::memset(mask.planes[0].data, 0, size_t(mask.planes[0].stride) * size_t(MH));
    // The same box and margin in mask pixels; it limits the blur to the surroundings of the mouth.
    const int32_t bx = (x0 / k) & ~1, by = (y0 / k) & ~1, bw = (w / k) & ~1, bh = (h / k) & ~1;
    const int32_t mx = std::max(bx - bw / 5, 0), my = std::max(by - bh / 5, 0);
    const BFBRect maskBox{mx & ~1, my & ~1, std::min(MW - mx, bw + 2 * (bw / 5)) & ~1,
                          std::min(MH - my, bh + 2 * (bh / 5)) & ~1};
    const int64_t dx =
        (int64_t(P[34].x) + P[35].x + P[36].x) / 3 - (int64_t(P[40].x) + P[41].x + P[42].x) / 3;
    const int64_t dy =
        (int64_t(P[34].y) + P[35].y + P[36].y) / 3 - (int64_t(P[40].y) + P[41].y + P[42].y) / 3;
    // The line's thickness is a twelfth of the distance between the middles of the upper and lower
    // outer lip, in mask pixels and at least 1: 120 image pixels at k = 2 give 5. The square is
    // capped before the cast so that it cannot wrap.
    const int32_t t = std::max(
        int32_t(BFB_ISqrt(uint32_t(std::min<int64_t>(dx * dx + dy * dy, 0xFFFFFFFFll)))) / 12 / k, 1);
    r = drawLiner(core, P, k, t, mask);
    if (r == SFB_OK && maskBox.width > 0 && maskBox.height > 0)
        r = BFB_BoxBlur(core, &mask, &maskBox, 3);
    // A mouth corner found on the teeth draws the line across them.
    if (r == SFB_OK) {
        // Has to follow the blur, which would otherwise spread the line back into the cleared
        // opening. Having nothing to clear is no failure, so that code becomes SFB_OK.
        const SFBResult cleared = BFB_ClearLipOpening(core, P, k, &mask);
        r = cleared == SFB_NOTHING_TO_DO ? SFB_OK : cleared;
    }
    if (r == SFB_OK)
        r = patch.width > 0 && patch.height > 0 ? BFB_PutLipPatch(core, P, true, &patch, tables, &mask)
                                                : SFB_NOTHING_TO_DO;
    BFB_FreeImage(a, &mask);
    return r;
}

} // namespace

SFBResult BFB_LiplinerLine(BFBCore *core, const BFBPoint *landmarks, int32_t k, int32_t t, SFBImage *mask)
{
    // Nothing is checked here: the mask must be allocated, cleared and k times smaller than the
    // image, and landmarks 32 to 43 must exist.
    return drawLiner(core, landmarks, k, t, *mask);
}

SFBResult BFB_Lipstick(BFBCore *core)
{
    SFBAllocator *a = core->allocator;
    // Dividing by 280 instead of 255 keeps the tint short of full strength: level 255 gives 3730
    // of 4096, so some of the lips' own colour remains.
    const int64_t s = int64_t(std::clamp(core->lipstickLevel, 0, 255)) * 4096 / 280;
    uint8_t *tables = colourTables(a, s, core->lipstickColour);
    if (!tables)
        return SFB_OUT_OF_MEMORY;
    BFBMakeupTemplate context{};
    SFBResult code = BFB_InitLipRecord(&a, &context);
    if (code == SFB_OK) {
        // With no qualifying face the result stays at nothing to do; each face's own result is
        // merged in by join.
        code = SFB_NOTHING_TO_DO;
        for (int32_t i = 0; i < core->entryCount; ++i) {
            const BFBFaceEntry &e = core->entries[i];
            if (!makeup::qualifies(e, true))
                continue;
            BFBRect R{};
            BFB_LipRegion(core, &e, &R);
            // Starts empty for each face and is released whatever happened, since BFB_LipMask can
            // fail after it has allocated the mask.
            SFBImage mask{};
            SFBResult r =
                R.width > 0 && R.height > 0 ? BFB_LipMask(core, &e, &context, &mask) : SFB_NOTHING_TO_DO;
            // `false` matches the opening that BFB_LipMask cleared, which takes at most half of
            // each lip's height.
            if (r == SFB_OK)
                r = BFB_PutLipPatch(core, e.face.landmarks, false, &R, tables, &mask);
            BFB_FreeImage(a, &mask);
            makeup::join(code, r);
        }
    }
    BFB_FreeLipRecord(&a, &context);
    a->ops->free(a, tables);
    return code;
}

SFBResult BFB_Lipliner(BFBCore *core)
{
    // Leaves before the tables are allocated when there are no faces to draw.
    if (core->entryCount == 0 || !core->entries)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *a = core->allocator;
    const int64_t s = int64_t(std::clamp(core->liplinerLevel, 0, 255)) * 4096 / 280;
    uint8_t *tables = colourTables(a, s, core->liplinerColour);
    if (!tables)
        return SFB_OUT_OF_MEMORY;
    SFBResult code = SFB_NOTHING_TO_DO;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        // One set of tables serves all faces, since level and colour belong to the core; lineFace
        // only reads them, and they are freed after the loop.
        if (makeup::qualifies(e, false))
            makeup::join(code, lineFace(core, e, tables));
    }
    a->ops->free(a, tables);
    return code;
}
