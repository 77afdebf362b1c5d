/*
 * Keeps the deformation regions in a doubly linked list and allocates the node grid laid over the
 * image. Adding, updating, removing or clearing regions resets `evaluated`, which marks the grid
 * as out of date. Each region carries extents and quadrant limits derived from its description:
 * resetDerived sets them to a plain circle, BFB_WarpRefreshExtents then widens them for kind 1,
 * and the two inside tests read them. Nodes, tables, regions and band planes all go back through
 * the warp's own allocator in BFBWarp_Destroy.
 */
#include "faceengine/analysis/bfbwarp.h"

#include <algorithm>
#include <cstring>

namespace
{

// Filled by position, so the order must follow the fields of BFBWarpOps.
const BFBWarpOps warpOps = {BFBWarp_Destroy,      BFBWarp_AddRegion, BFBWarp_UpdateRegion,
                            BFBWarp_RemoveRegion, BFBWarp_Clear,     BFBWarp_EvalDisplacement,
                            BFBWarp_Apply};

// Cubic weights for the fraction k / 256, built from its square and cube in the same scale. The
// double negation makes t1 round its half up where a plain shift would round down. For k = 128, t2
// is 64 and t3 is 32, giving t1 = 16, t2w = 16 and t3w = 128.
void weights(int32_t k, int32_t &t1, int32_t &t2w, int32_t &t3w)
{
    const int32_t t2 = (k * k) >> 8, t3 = (k * t2) >> 8;
    t1 = -((-(k - 2 * t2 + t3)) >> 1);
    t2w = (t2 - t3) >> 1;
    t3w = 3 * t2 - 2 * t3;
}

// Drops earlier widening, so an updated region starts from its new radius. The quadrant limits are
// plain squared pixels here; BFB_WarpRefreshExtents rewrites them for kind 1 in the 256 times
// larger unit that touches compares against.
void resetDerived(BFBWarpRegion *r)
{
    const int32_t radius = r->desc.radius;
    r->left = r->right = r->up = r->down = 256 * radius;
    r->radiusSquared = radius * radius;
    r->upperLeft = r->upperRight = r->lowerRight = r->lowerLeft = radius * radius;
}

// Returns null only for an empty list, which is why the callers test w->regions first. An unknown
// id falls through to the last region, so an update or removal with a stale id acts on that one.
BFBWarpRegion *select(BFBWarp *w, int32_t id)
{
    BFBWarpRegion *last = w->regions;
    while (last && last->next)
        last = last->next;
    if (id == -1)
        return w->regions;
    if (id == -2)
        return last;
    for (BFBWarpRegion *r = w->regions; r; r = r->next)
        if (r->id == id)
            return r;
    return last;
}

// The inside test of one region for a segment along one axis: `along` runs
// a0..a1 against the centre ca with extents lo/hi on that axis; `across` is the
// fixed coordinate's offset with extents lo/hi on the other axis.
bool touches(int64_t a0, int64_t a1, int64_t ca, int64_t across, int64_t acrossLo, int64_t acrossHi,
             int64_t alongLo, int64_t alongHi, int64_t limitLo, int64_t limitHi)
{
    // Strict comparisons: a segment that merely reaches an extent does not count as touching.
    if (!(-acrossLo < across && across < acrossHi && a0 < ca + alongHi && a1 > ca - alongLo))
        return false;
    int64_t g;
    int64_t limit;
    // g is the distance from the centre to the nearest point of the segment. When the segment
    // spans the centre's coordinate that distance is zero, and the extent test above has already
    // settled the matter.
    if (a1 < ca) {
        g = ca - a1;
        limit = limitLo;
    } else if (a0 <= ca) {
        return true;
    } else {
        g = a0 - ca;
        limit = limitHi;
    }
    // Squares of 8.8 distances shifted by 8 are squared pixels times 256. With radius 10 the limit
    // is 25600; offsets of 6 and 8 pixels give 9216 + 16384 = 25600, which is not below it, so a
    // point on the circle itself is outside.
    return ((g * g) >> 8) + ((across * across) >> 8) < limit;
}

} // namespace

SFBResult BFBWarp_Create(SFBAllocator *a, int32_t W, int32_t H, int32_t l, BFBWarp **out)
{
    if (!a || !out || W <= 0 || H <= 0 || l <= 0)
        return SFB_INVALID_ARGUMENT;
    *out = nullptr;
    auto *w = static_cast<BFBWarp *>(a->ops->allocate(a, sizeof(BFBWarp)));
    if (!w)
        return SFB_OUT_OF_MEMORY;
    // The failure paths below hand a half-built warp to BFBWarp_Destroy, which relies on the
    // region list and the band being empty.
    std::memset(w, 0, sizeof *w);
    w->ops = &warpOps;
    w->allocator = a;
    w->tableShift = 8;
    w->baseWidth = W;
    w->baseHeight = H;
    w->interpolation = 1;
    w->nextId = 1;
    // The longer side gets l nodes and the shorter its proportional share, rounded down: 720 x
    // 1280 with l = 32 gives 18 columns and 32 rows.
    if (W <= H) {
        w->rows = l;
        w->columns = int32_t(uint32_t(W) * uint32_t(l) / uint32_t(H));
    } else {
        w->columns = l;
        w->rows = int32_t(uint32_t(H) * uint32_t(l) / uint32_t(W));
    }
    w->columns = std::max(w->columns, 4);
    w->rows = std::max(w->rows, 4);
    const uint32_t bytes = uint32_t(w->columns) * uint32_t(w->rows) * 4u;
    w->xNodes = static_cast<int32_t *>(a->ops->allocate(a, bytes));
    w->yNodes = static_cast<int32_t *>(a->ops->allocate(a, bytes));
    if (!w->xNodes || !w->yNodes) {
        BFBWarp_Destroy(w);
        return SFB_OUT_OF_MEMORY;
    }
    std::memset(w->xNodes, 0, bytes);
    std::memset(w->yNodes, 0, bytes);
    for (int32_t k = 0; k < 256; ++k)
        weights(k, w->T1[k], w->T2[k], w->T3[k]);
    if (w->interpolation > 1) {
        const uint32_t n = 1u << w->tableShift;
        for (int t = 0; t < 3; ++t) {
            w->optionalT[t] = static_cast<int32_t *>(a->ops->allocate(a, n * 4));
            if (!w->optionalT[t]) {
                BFBWarp_Destroy(w);
                return SFB_OUT_OF_MEMORY;
            }
        }
        for (uint32_t j = 0; j < n; ++j)
            weights(int32_t(j * 256 / n), w->optionalT[0][j], w->optionalT[1][j], w->optionalT[2][j]);
    }
    *out = w;
    return SFB_OK;
}

void BFBWarp_Destroy(BFBWarp *w)
{
    if (!w)
        return;
    // Taken out first because the warp itself is the last block freed.
    SFBAllocator *a = w->allocator;
    a->ops->free(a, w->xNodes);
    a->ops->free(a, w->yNodes);
    for (int32_t *t : w->optionalT)
        a->ops->free(a, t);
    BFBWarp_Clear(w);
    for (int p = 0; p < SFB_FormatPlaneCount(w->band.format) && p < 4; ++p)
        if (w->band.format && w->band.planes[p].data)
            a->ops->free(a, w->band.planes[p].data);
    std::memset(&w->band, 0, sizeof w->band);
    a->ops->free(a, w);
}

SFBResult BFBWarp_AddRegion(BFBWarp *w, const BFBWarpRegionDesc *desc, int32_t *id)
{
    if (!w || !desc)
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *a = w->allocator;
    auto *r = static_cast<BFBWarpRegion *>(a->ops->allocate(a, sizeof(BFBWarpRegion)));
    if (!r)
        return SFB_OUT_OF_MEMORY;
    std::memset(r, 0, sizeof *r);
    r->desc = *desc;
    resetDerived(r);
    // Ids start at 1 and only count up, even across BFBWarp_Clear, so they do not collide with the
    // selectors -1 and -2.
    r->id = w->nextId++;
    if (id)
        *id = r->id;
    // Appending at the tail keeps the list in order of creation, so selector -2 means the newest
    // region.
    BFBWarpRegion *last = w->regions;
    while (last && last->next)
        last = last->next;
    r->prev = last;
    if (last)
        last->next = r;
    else
        w->regions = r;
    w->evaluated = 0;
    return SFB_OK;
}

SFBResult BFBWarp_UpdateRegion(BFBWarp *w, int32_t id, const BFBWarpRegionDesc *desc)
{
    if (!w || !desc)
        return SFB_INVALID_ARGUMENT;
    if (!w->regions)
        return SFB_NOTHING_TO_DO;
    BFBWarpRegion *r = select(w, id);
    r->desc = *desc;
    resetDerived(r);
    w->evaluated = 0;
    return SFB_OK;
}

SFBResult BFBWarp_RemoveRegion(BFBWarp *w, int32_t id, BFBWarpRegionDesc *desc)
{
    if (!w->regions)
        return SFB_NOTHING_TO_DO;
    // The description is copied out before the node is unlinked and freed.
    BFBWarpRegion *r = select(w, id);
    if (desc)
        *desc = r->desc;
    if (r->prev)
        r->prev->next = r->next;
    else
        w->regions = r->next;
    if (r->next)
        r->next->prev = r->prev;
    w->allocator->ops->free(w->allocator, r);
    w->evaluated = 0;
    return SFB_OK;
}

void BFBWarp_Clear(BFBWarp *w)
{
    for (BFBWarpRegion *r = w->regions; r;) {
        BFBWarpRegion *next = r->next;
        w->allocator->ops->free(w->allocator, r);
        r = next;
    }
    w->regions = nullptr;
    w->evaluated = 0;
}

// The image spans columns - 3 cells, because the grid also has a node column before its left edge
// and another past its right. A width of 641 with 8 columns gives 640 x 256 / 5 = 32768, or 128
// pixels. The minimum of four columns set at creation keeps the divisor positive.
int32_t BFB_WarpSpacingX(const BFBWarp *w)
{
    return int32_t((uint32_t(w->baseWidth - 1) * 256u) / uint32_t(w->columns - 3));
}

int32_t BFB_WarpSpacingY(const BFBWarp *w)
{
    return int32_t((uint32_t(w->baseHeight - 1) * 256u) / uint32_t(w->rows - 3));
}

// A side is widened by one node spacing when the shift toward it exceeds half the radius. With
// radius 100, shiftX = -60 widens left to sx + 25600, while -50 changes nothing. Widening starts
// from the radius and not from the old extent, so repeated calls give the same result.
void BFB_WarpRefreshExtents(BFBWarp *w)
{
    const int32_t sx = BFB_WarpSpacingX(w), sy = BFB_WarpSpacingY(w);
    for (BFBWarpRegion *r = w->regions; r; r = r->next) {
        if (r->desc.kind != 1)
            continue;
        const int32_t R = 256 * r->desc.radius, h = R >> 1;
        const int32_t shy = r->desc.shiftY * 256, shx = r->desc.shiftX * 256;
        if (shy < -h)
            r->up = sy + R;
        else if (shy > h)
            r->down = sy + R;
        if (shx < -h)
            r->left = sx + R;
        else if (shx > h)
            r->right = sx + R;
        // The product is taken in 64 bits because two extents above 181 pixels would already
        // overflow 32.
        r->upperLeft = int32_t((int64_t(r->up) * r->left) >> 8);
        r->upperRight = int32_t((int64_t(r->up) * r->right) >> 8);
        r->lowerRight = int32_t((int64_t(r->right) * r->down) >> 8);
        r->lowerLeft = int32_t((int64_t(r->left) * r->down) >> 8);
    }
}

int32_t BFB_WarpInsideRegions(const BFBWarp *w, int32_t x0, int32_t x1, int32_t y)
{
    // Scale from grid-image pixels to base pixels in 8.8: base width 1280 over grid width 640
    // gives 512, so x = 100 becomes 51200, which is base pixel 200. The lower bound of 1 avoids a
    // division by zero while no grid size is set.
    const int64_t sxr = int64_t(w->baseWidth) * 256 / std::max(w->gridWidth, 1);
    const int64_t syr = int64_t(w->baseHeight) * 256 / std::max(w->gridHeight, 1);
    const int64_t X0 = x0 * sxr, X1 = x1 * sxr, Y = y * syr;
    for (const BFBWarpRegion *r = w->regions; r; r = r->next) {
        const int64_t cx = 256 * int64_t(r->desc.centreX), cy = 256 * int64_t(r->desc.centreY), dy = Y - cy;
        if (r->desc.kind != 1) {
            const int64_t R = 256 * int64_t(r->desc.radius), lim = 256 * int64_t(r->radiusSquared);
            if (touches(X0, X1, cx, dy, R, R, R, R, lim, lim))
                return 1;
        } else {
            // The row lies wholly above or below the centre line, so its side picks the upper or
            // lower pair of limits.
            const int64_t left = dy < 0 ? r->upperLeft : r->lowerLeft,
                          right = dy < 0 ? r->upperRight : r->lowerRight;
            if (touches(X0, X1, cx, dy, r->up, r->down, r->left, r->right, left, right))
                return 1;
        }
    }
    return 0;
}

// The same test turned by a quarter: the segment runs down, so left and right become the extents
// across it and up and down those along it.
int32_t BFB_WarpInsideRegionsB(const BFBWarp *w, int32_t x, int32_t y0, int32_t y1)
{
    const int64_t sxr = int64_t(w->baseWidth) * 256 / std::max(w->gridWidth, 1);
    const int64_t syr = int64_t(w->baseHeight) * 256 / std::max(w->gridHeight, 1);
    const int64_t X = x * sxr, Y0 = y0 * syr, Y1 = y1 * syr;
    for (const BFBWarpRegion *r = w->regions; r; r = r->next) {
        const int64_t cx = 256 * int64_t(r->desc.centreX), cy = 256 * int64_t(r->desc.centreY), dx = X - cx;
        if (r->desc.kind != 1) {
            const int64_t R = 256 * int64_t(r->desc.radius), lim = 256 * int64_t(r->radiusSquared);
            if (touches(Y0, Y1, cy, dx, R, R, R, R, lim, lim))
                return 1;
        } else {
            const int64_t above = dx < 0 ? r->upperLeft : r->upperRight,
                          below = dx < 0 ? r->lowerLeft : r->lowerRight;
            if (touches(Y0, Y1, cy, dx, r->left, r->right, r->up, r->down, above, below))
                return 1;
        }
    }
    return 0;
}

int32_t *BFB_BuildWeightTable(SFBAllocator *a, int32_t n, int32_t s)
{
    // At least one entry is allocated; for n <= 0 it is returned unfilled.
    auto *t = static_cast<int32_t *>(a->ops->allocate(a, uint32_t(std::max(n, 1)) * 4u));
    if (!t || n <= 0)
        return t;
    static const int32_t base[17] = {0,   102,  184, 256, 358, 512, 666, 799, 881,
                                     973, 1024, 942, 870, 758, 481, 256, 0};
    // The amplitude in 64 bits: n x 1024 overflows for very long sides.
    const int64_t amp = std::min<int64_t>(s, int64_t(n) * 1024 / 3);
    int64_t p[17];
    for (int i = 0; i < 17; ++i)
        p[i] = (base[i] * amp) >> 10;
    t[0] = 0;
    for (int32_t k = 1; k < n; ++k) {
        // The n entries are spread over 16 knot intervals of 1024 steps each. With n = 64 and s =
        // 2048 the step is 256, so k = 40 lands on knot 10, the peak of 2048, and k = 42 lies
        // halfway to knot 11 (1884) and gives 1966.
        const int64_t P = int64_t(k) * (16384 / n);
        const int64_t i = std::min<int64_t>(P >> 10, 15), f = P - 1024 * i;
        t[k] = int32_t(p[i] + (((p[i + 1] - p[i]) * f) >> 10));
    }
    return t;
}
