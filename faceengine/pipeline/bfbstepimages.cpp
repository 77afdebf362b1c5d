/*
 * Resizes, copies, stretches and describes images for the steps that call it, keeping nothing
 * between calls. The functions that allocate do so first and then fill the result, which from then
 * on belongs to the caller, to be freed through the same allocator. BFB_RegionStatsAlloc picks a
 * size that BFB_RegionStats accepts and leaves the sampling to it, and BFB_PlaneViewOf takes its
 * packed chroma offsets from BFB_ChromaPhase. Pixel addresses come from the row helper, from
 * BFBYuvAccess, or from walking a packed grey plane as one run.
 */
#include "faceengine/pipeline/bfbstepimages.h"

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbstephelpers.h"

namespace
{

bool grey(const SFBImage *img)
{
    return img && img->format == SFB_FORMAT_GREY && img->planes[0].data && img->width > 0 && img->height > 0;
}

uint8_t *row(const SFBImage &img, int p, int32_t y)
{
    // The row offset is widened to 64 bits before multiplying, so a large image cannot overflow
    // it.
    return img.planes[p].data + int64_t(y) * img.planes[p].stride;
}

} // namespace

// The chroma entries swap with the parity of x. In YUYV, k = 1 gives byte 1 at an even column and
// byte 3 at an odd one; a caller that wants the same channel throughout has to pass an even x, as
// BFB_PlaneViewOf does with 0.
uint8_t BFB_ChromaPhase(uint8_t k, int32_t x, SFBPixelFormat format)
{
    if (k > 3)
        return 0;
    const bool odd = (x & 1) != 0;
    switch (format) {
    case SFB_FORMAT_YUYV: {
        const uint8_t t[4][2] = {{0, 0}, {1, 3}, {3, 1}, {2, 2}};
        return t[k][odd];
    }
    case SFB_FORMAT_UYVY: {
        const uint8_t t[4][2] = {{1, 1}, {0, 2}, {2, 0}, {3, 3}};
        return t[k][odd];
    }
    case SFB_FORMAT_NV12: {
        const uint8_t t[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        return t[k][odd];
    }
    default:
        return 0;
    }
}

SFBResult BFB_ScaleGrayBilinear(const SFBImage *s, SFBImage *d)
{
    if (!grey(s) || !grey(d))
        return SFB_UNSUPPORTED_FORMAT;
    const int64_t Ws = s->width, Hs = s->height, Wd = d->width, Hd = d->height;
    // Source steps per destination pixel in 16.16 fixed point: 4 columns scaled to 8 give 32768,
    // half a column.
    const uint32_t sx = uint32_t(Ws * 65536 / Wd), sy = uint32_t(Hs * 65536 / Hd);
    // The count of destination columns that still have a source column to their right. Scaling 4
    // to 8 gives 6: column 5 blends source columns 2 and 3 equally, while 6 and 7 repeat column 3.
    // This bound keeps the a[c + 1] read below inside the row; ny does the same for rows.
    const int64_t nx = std::min<int64_t>(((Wd * 65536 / Ws) * (Ws - 1)) / 65536, Wd);
    const int64_t ny = std::min<int64_t>(((Hd * 65536 / Hs) * (Hs - 1)) / 65536, Hd);
    auto lerp = [](int32_t a, int32_t b, uint32_t f) { return a + int32_t((int64_t(b - a) * f) >> 16); };
    for (int64_t y = 0; y < Hd; ++y) {
        uint8_t *out = row(*d, 0, int32_t(y));
        const uint32_t py = uint32_t(y) * sy;
        const bool inner = y < ny;
        const int32_t r0 = inner ? int32_t(py >> 16) : int32_t(Hs - 1);
        const int32_t r1 = inner ? std::min<int32_t>(r0 + 1, int32_t(Hs - 1)) : r0;
        const uint32_t fy = inner ? (py & 0xFFFF) : 0;
        const uint8_t *a = row(*s, 0, r0), *b = row(*s, 0, r1);
        // A single source column has no right neighbour, so the row is filled with one value
        // blended down only.
        if (Ws == 1) {
            std::memset(out, lerp(a[0], b[0], fy), size_t(Wd));
            continue;
        }
        for (int64_t x = 0; x < Wd; ++x) {
            if (x < nx) {
                const uint32_t px = uint32_t(x) * sx;
                const int32_t c = int32_t(px >> 16);
                const int32_t l = lerp(a[c], b[c], fy), r = lerp(a[c + 1], b[c + 1], fy);
                out[x] = uint8_t(lerp(l, r, px & 0xFFFF));
            } else {
                out[x] = uint8_t(lerp(a[Ws - 1], b[Ws - 1], fy));
            }
        }
    }
    return SFB_OK;
}

SFBResult BFB_BoxBlurOnce(BFBCore *core, SFBImage *image, const BFBRect *rect, uint32_t t)
{
    if (t <= 1)
        return SFB_OK;
    // A null image yields an empty rectangle here and is left for BFB_BoxBlur to judge.
    const BFBRect whole = {0, 0, image ? image->width : 0, image ? image->height : 0};
    return BFB_BoxBlur(core, image, rect ? rect : &whole, t);
}

SFBResult BFB_CloneImage(SFBAllocator *allocator, const SFBImage *s, SFBImage *d)
{
    if (!s || !d)
        return SFB_INVALID_ARGUMENT;
    const SFBResult r = BFB_AllocImage(allocator, d, s->width, s->height, s->format);
    if (r != SFB_OK)
        return r;
    const int planes = SFB_FormatPlaneCount(s->format);
    for (int p = 0; p < planes; ++p) {
        // Family 3 halves its chroma rows, rounding up so that an odd height keeps its last one:
        // height 5 has 3 chroma rows.
        const int32_t rows = p > 0 && SFB_FormatFamily(s->format) == 3 ? (s->height + 1) / 2 : s->height;
        // The two strides may differ, so the copy goes row by row and stops at the shorter one,
        // never running past either row.
        const size_t bytes = size_t(std::min(d->planes[p].stride, s->planes[p].stride));
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(row(*d, p, y), row(*s, p, y), bytes);
    }
    return SFB_OK;
}

void BFB_StretchGray(SFBImage *image, int32_t n)
{
    if (!image || !BFB_ImageIsValid(image))
        return;
    uint8_t *b = image->planes[0].data;
    // The pixels are walked as one run of width * height bytes, which holds only for rows without
    // padding.
    const size_t count = size_t(image->width) * size_t(image->height);
    const auto [lo, hi] = std::minmax_element(b, b + count);
    const int32_t l = *lo, h = *hi;
    if (h == l) {
        std::memset(b, 0, count);
        return;
    }
    // With n = 100 and bytes from 20 to 220, 120 becomes 100 * 100 / 200 = 50. An n above 255
    // would wrap in the cast.
    for (size_t i = 0; i < count; ++i)
        b[i] = uint8_t((b[i] - l) * n / (h - l));
}

SFBResult BFB_ExtractBlurred(BFBCore *core, const SFBImage *image, uint8_t plane, int32_t width,
                             int32_t height, const BFBRect *rect, uint32_t window, SFBImage *d)
{
    SFBResult r = BFB_AllocGrayImage(core->allocator, d, width, height);
    if (r != SFB_OK)
        return r;
    BFB_ExtractRegionPlanes(image, plane, rect, d);
    // If the blur fails, the destination stays allocated and is still the caller's to free.
    return BFB_RepeatBoxBlur(core, d, window, 1);
}

void BFB_SetScratchView(const SFBImage *image, SFBImage *view)
{
    // Cleared first, so planes beyond the format's count read as null. The view is valid only as
    // long as the image's own planes are.
    std::memset(view, 0, sizeof *view);
    view->format = image->format;
    view->width = image->width;
    view->height = image->height;
    for (int p = 0; p < SFB_FormatPlaneCount(image->format) && p < 4; ++p)
        view->planes[p] = image->planes[p];
}

// Only reduces or keeps the size: a destination larger than the rectangle is refused. Luma is
// averaged over four samples, chroma is taken from a single one, and no read leaves the rectangle
// even where the image goes on beyond it.
SFBResult BFB_RegionStats(const SFBImage *image, const BFBRect *rect, SFBImage *d)
{
    if (!image || !rect || !d || d->format != image->format || d->width <= 0 || d->height <= 0 ||
        rect->x < 0 || rect->y < 0 || rect->width < d->width || rect->height < d->height ||
        int64_t(rect->x) + rect->width > image->width || int64_t(rect->y) + rect->height > image->height)
        return SFB_INVALID_ARGUMENT;
    const bool greyImage = image->format == SFB_FORMAT_GREY;
    BFBYuvAccess s, o;
    if (!greyImage && (!s.bind(image) || !o.bind(d)))
        return SFB_INVALID_ARGUMENT;
    const int64_t rw = rect->width, rh = rect->height, dw = d->width, dh = d->height;
    // Source column (row) at the centre of destination sample i's block, and its neighbour.
    auto col = [&](int64_t i, int64_t n, int64_t len, int32_t origin) {
        // For 8 source columns and 2 samples, i = 0 gives 8 / 4 = 2 and i = 1 gives 24 / 4 = 6, so
        // with their neighbours columns 2, 3 and 6, 7 are read.
        return int32_t(origin + std::min<int64_t>((2 * i + 1) * len / (2 * n), len - 1));
    };
    for (int64_t j = 0; j < dh; ++j) {
        // At the rectangle's last row the neighbour falls back to the row itself, which then
        // counts twice in the mean.
        const int32_t y0 = col(j, dh, rh, rect->y), y1 = std::min(y0 + 1, rect->y + rect->height - 1);
        if (greyImage) {
            const uint8_t *a = row(*image, 0, y0), *b = row(*image, 0, y1);
            uint8_t *out = row(*d, 0, int32_t(j));
            for (int64_t i = 0; i < dw; ++i) {
                const int32_t x0 = col(i, dw, rw, rect->x), x1 = std::min(x0 + 1, rect->x + rect->width - 1);
                out[i] = uint8_t((a[x0] + a[x1] + b[x0] + b[x1] + 2) >> 2);
            }
            continue;
        }
        const uint8_t *a = s.lumaRow(y0), *b = s.lumaRow(y1);
        uint8_t *out = o.lumaRow(int32_t(j));
        for (int64_t i = 0; i < dw; ++i) {
            const int32_t x0 = col(i, dw, rw, rect->x), x1 = std::min(x0 + 1, rect->x + rect->width - 1);
            out[o.lumaByte(int32_t(i))] = uint8_t(
                (a[s.lumaByte(x0)] + a[s.lumaByte(x1)] + b[s.lumaByte(x0)] + b[s.lumaByte(x1)] + 2) >> 2);
        }
        // One chroma sample per covered block: the destination's first pixel of it.
        if ((j & ((1 << o.vShift) - 1)) != 0)
            continue;
        // Chroma comes from the same centre position as the luma, so the two stay aligned.
        const uint8_t *cb = s.cbRow(y0), *cr = s.crRow(y0);
        uint8_t *ob = o.cbRow(int32_t(j)), *orr = o.crRow(int32_t(j));
        for (int64_t i = 0; i < dw; i += (1 << o.hShift)) {
            const int32_t x0 = col(i, dw, rw, rect->x);
            ob[o.cbByte(int32_t(i))] = cb[s.cbByte(x0)];
            orr[o.crByte(int32_t(i))] = cr[s.crByte(x0)];
        }
    }
    return SFB_OK;
}

SFBResult BFB_RegionStatsAlloc(SFBAllocator *allocator, const SFBImage *image, const BFBRect *rect, int32_t k,
                               SFBImage *d)
{
    if (!image || !BFB_ImageIsValid(image) || !rect || k < 1)
        return SFB_INVALID_ARGUMENT;
    // A k of at least 1 keeps the result no larger than the rectangle, as BFB_RegionStats demands.
    // A width of 103 at k = 4 gives 25, then 24 in the subsampled families.
    int32_t w = rect->width / k, h = rect->height / k;
    const uint32_t family = SFB_FormatFamily(image->format);
    if (family == 2 || family == 3)
        w &= ~1;
    if (family == 3)
        h &= ~1;
    if (w <= 0 || h <= 0)
        return SFB_INVALID_ARGUMENT;
    const SFBResult r = BFB_AllocImage(allocator, d, w, h, image->format);
    if (r != SFB_OK)
        return r;
    // A failure here leaves the destination allocated, for the caller to free.
    return BFB_RegionStats(image, rect, d);
}

// Sample (x, y) of the view lies at base + y * stride + offset + x * step. When the plane's data
// is null the view has been written although the result is false; for an unsupported format it is
// left untouched.
bool BFB_PlaneViewOf(SFBImage *img, int plane, int component, BFBPlaneView *v)
{
    const SFBPixelFormat f = img->format;
    const int32_t W = img->width, H = img->height;
    switch (f) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_YCBCR420_PLANAR: {
        // Luma is never subsampled. Sizes round up, so a width of 5 has 3 chroma samples where hs
        // is 2.
        const int hs = plane && f != SFB_FORMAT_YCBCR444_PLANAR ? 2 : 1;
        const int vs = plane && f == SFB_FORMAT_YCBCR420_PLANAR ? 2 : 1;
        *v = {img->planes[plane].data, img->planes[plane].stride, 1, 0, hs, vs,
              (W + hs - 1) / hs,       (H + vs - 1) / vs};
        return v->base != nullptr;
    }
    case SFB_FORMAT_NV12:
        // Cb and Cr alternate in plane 1, so component 1 starts at byte 0 and component 2 at byte
        // 1, both stepping by 2.
        if (plane == 0)
            *v = {img->planes[0].data, img->planes[0].stride, 1, 0, 1, 1, W, H};
        else
            *v = {img->planes[1].data, img->planes[1].stride, 2, component - 1, 2, 2, (W + 1) / 2,
                  (H + 1) / 2};
        return v->base != nullptr;
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
        // All samples share plane 0: luma is every second byte and each chroma channel every
        // fourth. Column 0 gives Cb and Cr the offsets 1 and 3 in YUYV, 0 and 2 in UYVY.
        if (plane == 0)
            *v = {img->planes[0].data, img->planes[0].stride, 2, f == SFB_FORMAT_UYVY ? 1 : 0, 1, 1, W, H};
        else
            *v = {img->planes[0].data,
                  img->planes[0].stride,
                  4,
                  BFB_ChromaPhase(uint8_t(component), 0, f),
                  2,
                  1,
                  (W + 1) / 2,
                  H};
        return v->base != nullptr;
    default:
        return false;
    }
}
