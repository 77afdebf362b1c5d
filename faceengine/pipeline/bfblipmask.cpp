#include "faceengine/pipeline/bfblipmask.h"

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfbsplines.h"

namespace
{

// One outline as spline knots (1-based) along the independent coordinate.
struct Outline {
    int64_t ind[8], dep[8], y2[8];
    int32_t n = 0;
};

} // namespace

int32_t BFB_LipMaskScale(int32_t W, int32_t H, int32_t xr, int32_t yr)
{
    int32_t s1 = 1;
    while (int64_t(W / s1) * int64_t(H / s1) > 0x400000)
        s1 *= 2;
    const int32_t m = std::max(xr, yr) / 50;
    int32_t s2 = 1;
    if (m > 1)
        while (s2 * 2 <= m && s2 < 4)
            s2 *= 2;
    return std::max(s1, s2);
}

SFBResult BFB_LipMask(BFBCore *core, const BFBFaceEntry *entry, const BFBMakeupTemplate *context,
                      SFBImage *mask)
{
    if (!core || !entry || !mask)
        return SFB_INVALID_ARGUMENT;
    const BFBPoint *P = entry->face.landmarks;
    if (!P || entry->face.landmarkCount < 68)
        return SFB_NOTHING_TO_DO;
    bool any = false;
    for (int i = 32; i <= 43 && !any; ++i)
        any = P[i].x != 0 || P[i].y != 0;
    if (!any)
        return SFB_NOTHING_TO_DO;
    const int32_t W = core->image.width, H = core->image.height;
    int32_t minX = P[32].x, maxX = P[32].x, minY = P[32].y, maxY = P[32].y;
    for (int i = 33; i <= 38; ++i) {
        minX = std::min(minX, P[i].x);
        maxX = std::max(maxX, P[i].x);
        minY = std::min(minY, P[i].y);
        maxY = std::max(maxY, P[i].y);
    }
    const int32_t xr = maxX - minX, yr = maxY - minY;
    const int32_t s = BFB_LipMaskScale(W, H, xr, yr);

    // The rectangle of interest from the context's listed landmarks (32..43).
    int32_t lx = INT32_MAX, ly = INT32_MAX, hx = INT32_MIN, hy = INT32_MIN;
    const int count = context && context->indices ? context->indexCount : 0;
    for (int k = 0; k < count; ++k) {
        const BFBPoint &p = P[context->indices[k]];
        lx = std::min(lx, p.x);
        ly = std::min(ly, p.y);
        hx = std::max(hx, p.x);
        hy = std::max(hy, p.y);
    }
    const int32_t MW = W / s, MH = H / s;
    BFBRect roi{0, 0, 0, 0};
    if (count > 0) {
        const int32_t x0 = std::max(0, lx), y0 = std::max(0, ly);
        const int32_t bw = (std::min(hx, W) + 1 - x0) / s, bh = (std::min(hy, H) + 1 - y0) / s;
        const int32_t xs = (x0 / s) & ~1, ys = (y0 / s) & ~1, we = bw & ~1, he = bh & ~1;
        const int32_t x = std::max(0, xs - we / 5), y = std::max(0, ys - he / 5);
        roi = {x & ~1, y & ~1, std::min(MW - x, we + 2 * (we / 5)) & ~1,
               std::min(MH - y, he + 2 * (he / 5)) & ~1};
    }

    const SFBResult made = BFB_AllocGrayImage(core->allocator, mask, MW, MH);
    if (made != SFB_OK)
        return made;
    uint8_t *m = mask->planes[0].data;
    const int32_t stride = mask->planes[0].stride;
    std::memset(m, 0, size_t(stride) * size_t(MH));

    auto at = [&](int i) { return BFBPoint{P[i].x / s, P[i].y / s}; };
    const int lists[4][7] = {{32, 33, 34, 35, 36, 37, 38},
                             {32, 43, 42, 41, 40, 39, 38},
                             {32, 62, 63, 64, 38, 0, 0},
                             {32, 65, 66, 67, 38, 0, 0}};
    const bool vertical = xr <= yr;
    Outline o[4];
    SFBAllocator *alloc = core->allocator;
    for (int k = 0; k < 4; ++k) {
        const uint32_t n = k < 2 ? 7 : 5;
        BFBPoint pts[7];
        for (uint32_t i = 0; i < n; ++i)
            pts[i] = at(lists[k][i]);
        // Independent coordinate: x for a level mouth, y for one turned a quarter.
        if (vertical)
            o[k].n = int32_t(BFB_SplitPointsYX(pts, o[k].dep, o[k].ind, n));
        else
            o[k].n = int32_t(BFB_SplitPointsXY(pts, o[k].ind, o[k].dep, n));
        if (BFB_SplineInit(&alloc, o[k].ind, o[k].dep, o[k].n, o[k].y2) != SFB_OK)
            return SFB_OUT_OF_MEMORY;
    }

    const int32_t D = vertical ? MW : MH, lineMax = vertical ? MH - 1 : MW - 1;
    const bool upright = vertical ? P[38].y < P[32].y : P[32].x < P[38].x;
    auto set = [&](int64_t c, int64_t from, int64_t to) {
        for (int64_t v = from; v <= to; ++v) {
            if (vertical)
                m[size_t(c) * size_t(stride) + size_t(v)] = 255;
            else
                m[size_t(v) * size_t(stride) + size_t(c)] = 255;
        }
    };
    const int64_t first = std::max<int64_t>(0, o[0].ind[1]),
                  last = std::min<int64_t>(lineMax, o[0].ind[o[0].n]);
    // The four outlines across line c: outer upper, outer lower, inner upper,
    // inner lower; true when the mouth is open there. The inner lips found on
    // a real face stray past the outer ones or cross each other now and then
    // (blurred or half-closed mouths): they are held between the outer lips,
    // and where they meet or cross the mouth is taken as closed, so a stray
    // point neither paints skin beyond the lips nor cuts a hole in them.
    auto across = [&](int64_t c, int64_t e[4]) {
        for (int k = 0; k < 4; ++k) {
            e[k] = 1;
            BFB_SplineEval(o[k].ind, o[k].dep, o[k].y2, o[k].n, c, &e[k]);
            e[k] = std::clamp<int64_t>(e[k], 1, D - 2);
        }
        const int64_t lo = std::min(e[0], e[1]), hi = std::max(e[0], e[1]);
        e[2] = std::clamp(e[2], lo, hi);
        e[3] = std::clamp(e[3], lo, hi);
        return upright ? e[2] < e[3] : e[3] < e[2];
    };
    for (int64_t c = first; c <= last && D > 2; ++c) {
        int64_t e[4];
        if (!across(c, e))
            set(c, std::min(e[0], e[1]), std::max(e[0], e[1]) - 1);
        else if (upright) {
            set(c, e[0], e[2] - 2);
            set(c, e[3] + 1, e[1] - 1);
        } else {
            set(c, e[2] + 1, e[0] - 1);
            set(c, e[1], e[3] - 2);
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        const SFBResult r = BFB_BoxBlur(core, mask, &roi, 3);
        if (r != SFB_OK)
            return r;
    }
    // The soft edge belongs to the lips' outline against the skin: blurred into
    // an open mouth it tinted the teeth along both inner lips, so the opening
    // between the inner outlines is cleared again, its rim to a quarter (a cut
    // on whole mask lines would show as steps along the teeth).
    for (int64_t c = first; c <= last && D > 2; ++c) {
        int64_t e[4];
        if (!across(c, e))
            continue;
        const int64_t from = std::min(e[2], e[3]), to = std::max(e[2], e[3]);
        for (int64_t v = from; v <= to; ++v) {
            uint8_t &px = vertical ? m[size_t(c) * size_t(stride) + size_t(v)]
                                   : m[size_t(v) * size_t(stride) + size_t(c)];
            px = v == from || v == to ? uint8_t(px / 4) : 0;
        }
    }
    return SFB_OK;
}
