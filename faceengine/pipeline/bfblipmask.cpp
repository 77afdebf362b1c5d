#include "faceengine/pipeline/bfblipmask.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfbsplines.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/image/bfbregion.h"

namespace
{

// One outline as spline knots (1-based) along the independent coordinate.
struct Outline {
    int64_t ind[8], dep[8], y2[8];
    int32_t n = 0;
};

// The lips' own colour on the photo (the medians of luma and of Cr over the
// lips the outlines give), to tell teeth and the mouth's inside from lips by:
// teeth are lighter than the lips with less than half their red, the inside of
// the mouth much darker. Unusable when the lips stand out in no red (a grey
// photo).
struct LipTone {
    int32_t luma = 0, red = 0;
    bool usable = false;

    static void read(const BFBCore *core, int32_t s, bool vertical, int64_t c, int64_t v, uint8_t out[3],
                     int32_t sub = -1)
    {
        // The mask pixel's middle, or one of the four quarters' middles of the
        // photo's pixels under it (sub 0..3).
        const int32_t dx = sub < 0 ? s / 2 : (sub & 1 ? 3 * s / 4 : s / 4),
                      dy = sub < 0 ? s / 2 : (sub & 2 ? 3 * s / 4 : s / 4);
        const int64_t mx = vertical ? v : c, my = vertical ? c : v;
        const int32_t x = int32_t(std::clamp<int64_t>(mx * s + dx, 0, core->image.width - 1));
        const int32_t y = int32_t(std::clamp<int64_t>(my * s + dy, 0, core->image.height - 1));
        BFB_ReadPixel(&core->image, x, y, out);
    }
    // A tooth's colour (Y, Cb, Cr): lighter than the lips with less than half their red.
    bool tooth(const uint8_t p[3]) const { return p[0] > luma && 2 * (int32_t(p[2]) - 128) < red; }
    // True when the photo's pixels under mask pixel (c, v) are not the lips':
    // any of them a tooth's, or all of them as dark as the mouth's inside.
    bool notLip(const BFBCore *core, int32_t s, bool vertical, int64_t c, int64_t v) const
    {
        int dark = 0;
        const int samples = s > 1 ? 4 : 1;
        for (int k = 0; k < samples; ++k) {
            uint8_t p[3];
            read(core, s, vertical, c, v, p, samples > 1 ? k : -1);
            if (tooth(p))
                return true;
            dark += 10 * int32_t(p[0]) < 7 * luma;
        }
        return dark == samples;
    }
};

// The medians over the lip pixels of lines first..last; `across` gives a
// line's outlines and whether the mouth is open there.
template <typename Across>
LipTone lipTone(const BFBCore *core, int32_t s, bool vertical, int64_t first, int64_t last, Across &&across)
{
    uint32_t lumas[256] = {}, reds[256] = {}, count = 0;
    for (int64_t c = first; c <= last; ++c) {
        int64_t e[4];
        const bool open = across(c, e);
        const int64_t lo = std::min(e[0], e[1]), hi = std::max(e[0], e[1]);
        const int64_t gapLo = open ? std::min(e[2], e[3]) : hi, gapHi = open ? std::max(e[2], e[3]) : hi;
        for (int64_t v = lo; v < hi; ++v) {
            if (v >= gapLo && v <= gapHi)
                continue;
            uint8_t p[3];
            LipTone::read(core, s, vertical, c, v, p);
            ++lumas[p[0]];
            ++reds[p[2]];
            ++count;
        }
    }
    LipTone t;
    if (count == 0)
        return t;
    auto median = [count](const uint32_t(&h)[256]) {
        uint32_t seen = 0;
        int32_t i = 0;
        while (i < 255 && (seen += h[i]) * 2 < count)
            ++i;
        return i;
    };
    t.luma = median(lumas);
    t.red = median(reds) - 128;
    // Lips a few levels redder than grey at least, and lit.
    t.usable = t.red >= 4 && t.luma >= 16;
    return t;
}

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

namespace
{

// The extent across and down of the corners and the upper outer lip (32..38).
void upperLipExtent(const BFBPoint *P, int32_t *xr, int32_t *yr)
{
    int32_t minX = P[32].x, maxX = P[32].x, minY = P[32].y, maxY = P[32].y;
    for (int i = 33; i <= 38; ++i) {
        minX = std::min(minX, P[i].x);
        maxX = std::max(maxX, P[i].x);
        minY = std::min(minY, P[i].y);
        maxY = std::max(maxY, P[i].y);
    }
    *xr = maxX - minX;
    *yr = maxY - minY;
}

// One mouth's outlines on a mask at scale s of the working image, the lips'
// tone and the opening the photo shows between them.
struct Mouth {
    const BFBCore *core = nullptr;
    int32_t s = 1;
    bool vertical = false, upright = false;
    int64_t D = 0, lines = 0, first = 0, last = -1;
    Outline o[4];
    LipTone tone;

    // The pixel of a mask at this scale on line c at v along it.
    uint8_t &at(SFBImage *mask, int64_t c, int64_t v) const
    {
        const size_t stride = size_t(mask->planes[0].stride);
        return vertical ? mask->planes[0].data[size_t(c) * stride + size_t(v)]
                        : mask->planes[0].data[size_t(v) * stride + size_t(c)];
    }

    // 0; -3 a spline that cannot be set up.
    SFBResult init(BFBCore *c, const BFBPoint *P, int32_t scale, int32_t MW, int32_t MH)
    {
        core = c;
        s = scale;
        int32_t xr = 0, yr = 0;
        upperLipExtent(P, &xr, &yr);
        vertical = xr <= yr;
        auto at = [&](int i) { return BFBPoint{P[i].x / s, P[i].y / s}; };
        const int lists[4][7] = {{32, 33, 34, 35, 36, 37, 38},
                                 {32, 43, 42, 41, 40, 39, 38},
                                 {32, 62, 63, 64, 38, 0, 0},
                                 {32, 65, 66, 67, 38, 0, 0}};
        SFBAllocator *alloc = c->allocator;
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
        D = vertical ? MW : MH;
        lines = vertical ? MH : MW;
        const int64_t lineMax = lines - 1;
        upright = vertical ? P[38].y < P[32].y : P[32].x < P[38].x;
        first = std::max<int64_t>(0, o[0].ind[1]);
        last = std::min<int64_t>(lineMax, o[0].ind[o[0].n]);
        tone = lipTone(core, s, vertical, first, last,
                       [this](int64_t line, int64_t e[4]) { return across(line, e); });
        return SFB_OK;
    }

    // The four outlines across line c: outer upper, outer lower, inner upper,
    // inner lower; true when the mouth is open there. The inner lips found on
    // a real face stray past the outer ones or cross each other now and then
    // (blurred or half-closed mouths): they are held between the outer lips,
    // and where they meet or cross the mouth is taken as closed, so a stray
    // point neither paints skin beyond the lips nor cuts a hole in them.
    bool across(int64_t c, int64_t e[4]) const
    {
        for (int k = 0; k < 4; ++k) {
            e[k] = 1;
            BFB_SplineEval(o[k].ind, o[k].dep, o[k].y2, o[k].n, c, &e[k]);
            e[k] = std::clamp<int64_t>(e[k], 1, D - 2);
        }
        const int64_t lo = std::min(e[0], e[1]), hi = std::max(e[0], e[1]);
        e[2] = std::clamp(e[2], lo, hi);
        e[3] = std::clamp(e[3], lo, hi);
        return upright ? e[2] < e[3] : e[3] < e[2];
    }

    // The opening widened by the photo's own colour: from each inner outline
    // (from the middle between them where the mouth counts as closed) the
    // pixels that look like teeth or the mouth's dark inside, up to half of
    // each lip's height (or up to the outer outlines, `whole`). The inner
    // lips found on a blurred or enlarged mouth often lie on the teeth or
    // across the gap below them.
    bool opening(int64_t c, int64_t e[4], bool whole = false) const
    {
        bool open = across(c, e);
        if (!tone.usable)
            return open;
        const int64_t up = e[0] < e[1] ? -1 : 1; // toward the upper outer lip
        const int64_t inUp = open ? e[2] : (e[2] + e[3]) / 2, inDown = open ? e[3] : inUp;
        auto walk = [&](int64_t from, int64_t dir, int64_t limit) {
            int64_t n = 0;
            while (n < limit && tone.notLip(core, s, vertical, c, from + dir * (n + 1)))
                ++n;
            return n;
        };
        const int64_t share = whole ? 1 : 2;
        const int64_t nUp = walk(inUp, up, std::abs(e[0] - inUp) / share),
                      nDown = walk(inDown, -up, std::abs(e[1] - inDown) / share);
        if (!open && nUp + nDown == 0)
            return false;
        e[2] = inUp + up * nUp;
        e[3] = inDown - up * nDown;
        return true;
    }

    // Clears the opening on a mask at this scale, its rim to a quarter where
    // the photo does not show teeth or the mouth's inside there (a cut on
    // whole mask lines would show as steps along the teeth); `whole` as for
    // the opening.
    void clearOpening(SFBImage *mask, bool whole) const
    {
        for (int64_t c = first; c <= last && D > 2; ++c) {
            int64_t e[4];
            if (!opening(c, e, whole))
                continue;
            const int64_t from = std::min(e[2], e[3]), to = std::max(e[2], e[3]);
            for (int64_t v = from; v <= to; ++v) {
                uint8_t &px = at(mask, c, v);
                px = (v == from || v == to) && !(tone.usable && tone.notLip(core, s, vertical, c, v))
                         ? uint8_t(px / 4)
                         : 0;
            }
        }
    }

    // Visits the photo's pixels coloured as teeth under the opening (as
    // clearOpening takes it) and under one mask pixel round it, on the lines
    // beside it too: enlarged to the photo, the mask's rim reaches a whole
    // mask pixel into the opening, and a mask pixel on the rim can hold lip
    // and tooth both. visit(x, y, pixel's Y Cb Cr).
    template <typename Visit> void forEachToothNearOpening(bool whole, Visit &&visit) const
    {
        if (!tone.usable || D <= 2)
            return;
        const SFBImage &img = core->image;
        // The opening's reach on lines c - 1, c and c + 1, as they come.
        int64_t lo[3], hi[3];
        auto reach = [&](int64_t c, int k) {
            int64_t e[4];
            lo[k] = INT64_MAX, hi[k] = INT64_MIN;
            if (c >= first && c <= last && opening(c, e, whole))
                lo[k] = std::min(e[2], e[3]) - 1, hi[k] = std::max(e[2], e[3]) + 1;
        };
        reach(first - 2, 0);
        reach(first - 1, 1);
        for (int64_t c = first - 1; c <= last + 1; ++c) {
            reach(c + 1, 2);
            const int64_t from = std::max<int64_t>(std::min({lo[0], lo[1], lo[2]}), 0),
                          to = std::min<int64_t>(std::max({hi[0], hi[1], hi[2]}), D - 1);
            for (int64_t v = from; c >= 0 && c < lines && v <= to; ++v) {
                const int64_t mx = vertical ? v : c, my = vertical ? c : v;
                const int32_t x1 = int32_t(std::min<int64_t>((mx + 1) * s, img.width)),
                              y1 = int32_t(std::min<int64_t>((my + 1) * s, img.height));
                for (int32_t y = int32_t(my * s); y < y1; ++y)
                    for (int32_t x = int32_t(mx * s); x < x1; ++x) {
                        uint8_t p[3];
                        BFB_ReadPixel(&img, x, y, p);
                        if (tone.tooth(p))
                            visit(x, y, p);
                    }
            }
            lo[0] = lo[1], hi[0] = hi[1];
            lo[1] = lo[2], hi[1] = hi[2];
        }
    }
};

bool hasLipLandmarks(const BFBPoint *P, int32_t count)
{
    if (!P || count < 68)
        return false;
    for (int i = 32; i <= 43; ++i)
        if (P[i].x != 0 || P[i].y != 0)
            return true;
    return false;
}

} // namespace

SFBResult BFB_LipMask(BFBCore *core, const BFBFaceEntry *entry, const BFBMakeupTemplate *context,
                      SFBImage *mask)
{
    if (!core || !entry || !mask)
        return SFB_INVALID_ARGUMENT;
    const BFBPoint *P = entry->face.landmarks;
    if (!hasLipLandmarks(P, entry->face.landmarkCount))
        return SFB_NOTHING_TO_DO;
    const int32_t W = core->image.width, H = core->image.height;
    int32_t xr = 0, yr = 0;
    upperLipExtent(P, &xr, &yr);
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
    std::memset(mask->planes[0].data, 0, size_t(mask->planes[0].stride) * size_t(MH));

    Mouth mouth;
    if (mouth.init(core, P, s, MW, MH) != SFB_OK)
        return SFB_OUT_OF_MEMORY;
    auto set = [&](int64_t c, int64_t from, int64_t to) {
        for (int64_t v = from; v <= to; ++v)
            mouth.at(mask, c, v) = 255;
    };
    for (int64_t c = mouth.first; c <= mouth.last && mouth.D > 2; ++c) {
        int64_t e[4];
        if (!mouth.opening(c, e))
            set(c, std::min(e[0], e[1]), std::max(e[0], e[1]) - 1);
        else if (mouth.upright) {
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
    // is cleared again.
    mouth.clearOpening(mask, false);
    return SFB_OK;
}

SFBResult BFB_ClearLipOpening(BFBCore *core, const BFBPoint *P, int32_t s, SFBImage *mask)
{
    if (!core || !mask || !mask->planes[0].data || s < 1)
        return SFB_INVALID_ARGUMENT;
    if (!hasLipLandmarks(P, 68))
        return SFB_NOTHING_TO_DO;
    Mouth mouth;
    if (mouth.init(core, P, s, mask->width, mask->height) != SFB_OK)
        return SFB_OUT_OF_MEMORY;
    // A line along the outlines has no lip of its own to keep where teeth or
    // the mouth's inside reach the outer outline (a corner found on the
    // teeth): the opening is cleared all the way to it.
    mouth.clearOpening(mask, true);
    return SFB_OK;
}

SFBResult BFB_PutLipPatch(BFBCore *core, const BFBPoint *P, bool whole, const BFBRect *rect,
                          const uint8_t *tables, const SFBImage *mask)
{
    if (!core || !rect || !tables || !mask || !mask->planes[0].data)
        return SFB_INVALID_ARGUMENT;
    Mouth mouth;
    const bool lips = hasLipLandmarks(P, 68);
    int32_t xr = 0, yr = 0;
    if (lips)
        upperLipExtent(P, &xr, &yr);
    const int32_t s = BFB_LipMaskScale(core->image.width, core->image.height, xr, yr);
    if (lips && mouth.init(core, P, s, mask->width, mask->height) != SFB_OK)
        return SFB_OUT_OF_MEMORY;
    // The teeth are kept as the photo has them: read before the tint goes in,
    // written back after it.
    struct Kept {
        int32_t x, y;
        uint8_t p[3];
    };
    size_t count = 0;
    if (lips)
        mouth.forEachToothNearOpening(whole, [&](int32_t, int32_t, const uint8_t *) { ++count; });
    SFBAllocator *a = core->allocator;
    Kept *kept = count ? static_cast<Kept *>(a->ops->allocate(a, count * sizeof(Kept))) : nullptr;
    if (count && !kept)
        return SFB_OUT_OF_MEMORY;
    size_t n = 0;
    if (kept)
        mouth.forEachToothNearOpening(whole, [&](int32_t x, int32_t y, const uint8_t *p) {
            if (n < count)
                kept[n++] = {x, y, {p[0], p[1], p[2]}};
        });
    const SFBResult r = BFB_PutPatch(&core->image, rect, tables, tables + 256, tables + 512,
                                     mask->planes[0].data, mask->planes[0].stride);
    for (size_t i = 0; i < n; ++i)
        BFB_WritePixel(&core->image, kept[i].x, kept[i].y, kept[i].p);
    if (kept)
        a->ops->free(a, kept);
    return r;
}
