/*
 * Copies, reduces and crops images of the engine's pixel formats. BFB_ScaleImageMax works out a
 * target size and passes it to BFB_CopyImage, which allocates the destination and then picks a
 * sampler by format. BFB_FaceSearchCopy and BFB_RgbCopyJob build on that result: one replaces the
 * luma with averages, the other converts to RGB. The two region scalers take a destination that is
 * already allocated and derive their steps from its size. Cropping has its own path, which snaps
 * the rectangle, allocates and copies bytes unscaled.
 */
#include "faceengine/image/bfbscale.h"

#include <algorithm>
#include <cstring>

#include "base/facesearchcopy.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// (value << 26) / (size x 1024): the step of the region scalers.
uint32_t regionStep(int32_t value, int32_t size)
{
    // The factor 1024 cancels out, which leaves value / size in 16.16: 300 pixels onto 100 give
    // 196608, or 3.0. The shift needs 64 bits, since 300 << 26 does not fit in 32, and size must
    // not be 0.
    return uint32_t((int64_t(value) << 26) / (int64_t(size) * 1024));
}

uint8_t *row(const SFBImage &image, int plane, int64_t r)
{
    return image.planes[plane].data + r * image.planes[plane].stride;
}

// The same-size copy: each row copies the destination's stride of bytes. A
// 4:2:0 image of odd height has a last chroma row of its own (for its last
// pixel row); left out, the copy would keep whatever the fresh block held there.
void copyRows(const SFBImage &s, SFBImage &d)
{
    const int planes = SFB_FormatPlaneCount(s.format);
    for (int i = 0; i < planes; ++i) {
        if (!s.planes[i].data || !d.planes[i].data)
            continue;
        const int32_t rows = i > 0 && SFB_FormatFamily(s.format) == 3 ? (s.height + 1) >> 1 : s.height;
        // The two strides may differ; the smaller one keeps the read inside the source row and the
        // write inside the destination row.
        const size_t bytes = size_t(std::min(d.planes[i].stride, s.planes[i].stride));
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(row(d, i, r), row(s, i, r), bytes);
    }
}

// One plane sampled at whole-pixel positions: bytes per pixel b.
void samplePlane(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t width,
                 int32_t height, uint32_t hx, uint32_t vy, int b)
{
    // Whole rows sit in the upper 16 bits, so source rows up to 65535 can be reached. With vy =
    // 98304 (1.5), rows 0, 1, 3 and 4 are read.
    uint32_t py = 0;
    for (int32_t j = 0; j < height; ++j, py += vy) {
        const uint8_t *s = src + int64_t(py >> 16) * srcStride;
        uint8_t *d = dst + int64_t(j) * dstStride;
        uint32_t px = 0;
        for (int32_t i = 0; i < width; ++i, px += hx)
            std::memcpy(d + i * b, s + int64_t(px >> 16) * b, size_t(b));
    }
}

void scalePacked422(const SFBImage &s, SFBImage &d)
{
    const uint32_t hx = uint32_t((uint64_t(uint32_t(s.width)) << 16) / uint32_t(d.width));
    const uint32_t vy = uint32_t((uint64_t(uint32_t(s.height)) << 16) / uint32_t(d.height));
    const int lumaAt = s.format == SFB_FORMAT_UYVY ? 1 : 0; // luma byte within a pixel's pair half
    const int chromaAt = 1 - lumaAt;
    for (int32_t j = 0; j < d.height; ++j) {
        const uint8_t *src = row(s, 0, (int64_t(j) * vy) >> 16);
        uint8_t *dst = row(d, 0, j);
        for (int32_t k = 0; k < d.width >> 1; ++k) {
            const uint32_t p0 = uint32_t((uint64_t(2 * k) * hx) >> 16);
            const uint32_t p1 = uint32_t((uint64_t(2 * k + 1) * hx) >> 16);
            // Four bytes hold two lumas and one chroma pair, and a group index scales by the same
            // step as a pixel index. With hx = 2.0, group 3 takes luma from pixels 12 and 14 and
            // chroma from group 6, which holds pixels 12 and 13.
            const uint32_t pair = uint32_t((uint64_t(k) * hx) >> 16);
            uint8_t *out = dst + 4 * k;
            out[lumaAt] = src[2 * p0 + lumaAt];
            out[2 + lumaAt] = src[2 * p1 + lumaAt];
            out[chromaAt] = src[4 * pair + chromaAt];
            out[2 + chromaAt] = src[4 * pair + 2 + chromaAt];
        }
    }
}

// Plane 0 of the region scalers: frame rectangle at (x0, y0) in the source.
void scaleLuma(const SFBImage &s, int32_t x0, int32_t y0, SFBImage &d, uint32_t hx, uint32_t vy)
{
    uint32_t py = 0;
    for (int32_t j = 0; j < d.height; ++j, py += vy) {
        const uint8_t *src = row(s, 0, int64_t(y0) + (py >> 16)) + x0;
        uint8_t *dst = row(d, 0, j);
        uint32_t px = 0;
        for (int32_t i = 0; i < d.width; ++i, px += hx)
            dst[i] = src[px >> 16];
    }
}

// Plane 0 (luma) of a reduction: each pixel the mean of the source pixels
// under it, as the face search's copy is made.
void averageLuma(const SFBImage &s, SFBImage &d)
{
    // The callback returns the plain sum of source row y over columns x0 up to but not including
    // x1; it does not divide.
    for (int32_t j = 0; j < d.height; ++j)
        lumetta::px::faceBoxRow(
            [&](int y, int x0, int x1) {
                const uint8_t *p = row(s, 0, y);
                uint32_t sum = 0;
                for (int x = x0; x < x1; ++x)
                    sum += p[x];
                return sum;
            },
            s.width, s.height, row(d, 0, j), d.width, d.height, j);
}

} // namespace

SFBResult BFB_CopyImage(SFBAllocator *allocator, const SFBImage *s, int32_t tw, int32_t th, SFBImage *d)
{
    if (!s || !d)
        return SFB_INVALID_ARGUMENT;
    // The comparison is unsigned, so a negative tw counts as a huge width and also ends in the
    // same-size copy.
    if (uint32_t(s->width) <= uint32_t(tw)) {
        const SFBResult r = BFB_AllocImage(allocator, d, s->width, s->height, s->format);
        if (r != SFB_OK)
            return r;
        copyRows(*s, *d);
        return SFB_OK;
    }
    const SFBResult r = BFB_AllocImage(allocator, d, tw, th, s->format);
    if (r != SFB_OK)
        return r;
    // The region scalers expect frame coordinates. A zeroed placement puts the origin at (0, 0),
    // so the whole image's rectangle fits as it stands.
    BFBPlacedImage placed{};
    placed.image = *s;
    const BFBRect whole{0, 0, s->width, s->height};
    // These steps serve the samplePlane cases. Rounding down keeps the last sample inside: 1000
    // pixels onto 300 give 218453, and position 299 lands on pixel 996.
    const uint32_t hx = uint32_t((uint64_t(uint32_t(s->width)) << 16) / uint32_t(tw));
    const uint32_t vy = uint32_t((uint64_t(uint32_t(s->height)) << 16) / uint32_t(th));
    switch (s->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_YCBCR420_PLANAR:
        BFB_ScaleRegionPlanar(&placed, &whole, d);
        break;
    // Chroma bytes move in pairs and keep their order, so NV21 can share the NV12 sampler.
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21:
        BFB_ScaleRegionNV12(&placed, &whole, d);
        break;
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
        scalePacked422(*s, *d);
        break;
    case SFB_FORMAT_RGB24:
        samplePlane(s->planes[0].data, s->planes[0].stride, d->planes[0].data, d->planes[0].stride, tw, th,
                    hx, vy, 3);
        break;
    case SFB_FORMAT_RGBX32:
        samplePlane(s->planes[0].data, s->planes[0].stride, d->planes[0].data, d->planes[0].stride, tw, th,
                    hx, vy, 4);
        break;
    case SFB_FORMAT_GREY:
        // No caller asks for a reduced grey copy; sampled like the other
        // one-plane formats rather than left unfilled.
        samplePlane(s->planes[0].data, s->planes[0].stride, d->planes[0].data, d->planes[0].stride, tw, th,
                    hx, vy, 1);
        break;
    default:
        break;
    }
    return SFB_OK;
}

SFBResult BFB_ScaleImageMax(SFBAllocator *allocator, const SFBImage *s, uint32_t limit, SFBImage *d)
{
    if (!s || !BFB_ImageIsValid(s) || limit == 0)
        return SFB_INVALID_ARGUMENT;
    const uint32_t w = uint32_t(s->width), h = uint32_t(s->height);
    if (limit >= std::max(w, h)) {
        const SFBResult r = BFB_AllocImage(allocator, d, s->width, s->height, s->format);
        if (r != SFB_OK)
            return r;
        copyRows(*s, *d);
        return SFB_OK;
    }
    uint32_t tw, th;
    // The longer side becomes limit and the other follows in proportion: 4000 x 3000 at limit 640
    // gives 640 x 480.
    if (w > h) {
        tw = limit;
        th = uint32_t(uint64_t(h) * limit / w);
    } else {
        th = limit;
        tw = uint32_t(uint64_t(w) * limit / h);
    }
    // Sides that share chroma samples go up to even: 1000 x 665 at limit 200 gives height 133,
    // then 134 in family 3.
    const uint32_t family = SFB_FormatFamily(s->format);
    if (family == 2 || family == 3)
        tw += tw & 1;
    if (family == 3)
        th += th & 1;
    return BFB_CopyImage(allocator, s, int32_t(tw), int32_t(th), d);
}

// The point-sampled copy comes first and settles the size and the chroma; then plane 0 is
// overwritten. Packed formats keep their sampled luma, as their first plane holds other bytes too.
SFBResult BFB_FaceSearchCopy(SFBAllocator *allocator, const SFBImage *s, SFBImage *d)
{
    const SFBResult r = BFB_ScaleImageMax(allocator, s, lumetta::px::kFaceSearchSide, d);
    if (r != SFB_OK)
        return r;
    // The formats whose first plane is luma alone, one byte a pixel.
    const SFBPixelFormat f = s->format;
    const bool lumaPlane = f == SFB_FORMAT_YCBCR444_PLANAR || f == SFB_FORMAT_YCBCR422_PLANAR ||
                           f == SFB_FORMAT_YCBCR420_PLANAR || f == SFB_FORMAT_NV12 || f == SFB_FORMAT_NV21 ||
                           f == SFB_FORMAT_GREY;
    // At equal sizes the luma is already an exact copy, so there is nothing to average.
    if (lumaPlane && (d->width != s->width || d->height != s->height))
        averageLuma(*s, *d);
    return SFB_OK;
}

void BFB_RgbCopyJob(BFBRgbCopyJob *job)
{
    // Zeroed because BFB_FreeImage below runs on every path, even when BFB_ScaleImageMax refuses
    // the source before touching local.
    SFBImage local{};
    SFBResult r = BFB_ScaleImageMax(job->allocator, job->source, 640, &local);
    if (r == SFB_OK) {
        r = BFB_AllocImage(job->allocator, job->destination, local.width, local.height, SFB_FORMAT_RGB24);
        if (r == SFB_OK)
            r = BFB_ConvertToRGB(&local, job->destination);
    }
    BFB_FreeImage(job->allocator, &local);
    job->result = r;
}

void BFB_ScaleRegionPlanar(const BFBPlacedImage *p, const BFBRect *rect, SFBImage *d)
{
    const SFBImage &s = p->image;
    const uint32_t hx = regionStep(rect->width, d->width);
    const uint32_t vy = regionStep(rect->height, d->height);
    const int32_t x0 = rect->x - p->originX, y0 = rect->y - p->originY;
    scaleLuma(s, x0, y0, *d, hx, vy);
    int hs, vs;
    switch (s.format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        hs = vs = 0;
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        hs = 1;
        vs = 0;
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
        hs = vs = 1;
        break;
    default:
        return; // luma only
    }
    const int32_t cw = d->width >> hs, ch = d->height >> vs;
    const int32_t cx0 = x0 >> hs, cy0 = y0 >> vs;
    // An odd start lies half a chroma sample in, and 32768 is that half in 16.16. In 4:2:0 with
    // origin 0, x = 5 and hx = 1.5, cx0 is 2 and the offsets 0.5, 2.0 and 3.5 pick samples 2, 4
    // and 5.
    const uint32_t phaseX = uint32_t(rect->x & 1) * 32768u, phaseY = uint32_t(rect->y & 1) * 32768u;
    // Both chroma planes are walked with the stride of plane 1, so Cb and Cr rows must be equally
    // far apart.
    const int32_t sStride = s.planes[1].stride, dStride = d->planes[1].stride;
    for (int32_t i = 0; i < ch; ++i) {
        const int64_t sr = int64_t(cy0) + ((phaseY + uint32_t(i) * vy) >> 16);
        const uint8_t *cb = s.planes[1].data + sr * sStride + cx0;
        const uint8_t *cr = s.planes[2].data + sr * sStride + cx0;
        uint8_t *ob = d->planes[1].data + int64_t(i) * dStride;
        uint8_t *orr = d->planes[2].data + int64_t(i) * dStride;
        uint32_t px = phaseX;
        for (int32_t k = 0; k < cw; ++k, px += hx) {
            ob[k] = cb[px >> 16];
            orr[k] = cr[px >> 16];
        }
    }
}

void BFB_ScaleRegionNV12(const BFBPlacedImage *p, const BFBRect *rect, SFBImage *d)
{
    const SFBImage &s = p->image;
    const uint32_t hx = regionStep(rect->width, d->width);
    const uint32_t vy = regionStep(rect->height, d->height);
    const int32_t x0 = rect->x - p->originX, y0 = rect->y - p->originY;
    scaleLuma(s, x0, y0, *d, hx, vy);
    const int32_t chromaRow0 = y0 / 2;
    for (int32_t i = 0; i < d->height / 2; ++i) {
        // A chroma row has two bytes for every two pixels, so the pixel offset x0 is also the byte
        // offset. It must be even, or reading would start at the second byte of a pair.
        const uint8_t *src = row(s, 1, int64_t(chromaRow0) + ((int64_t(i) * vy) >> 16)) + x0;
        uint8_t *dst = row(*d, 1, i);
        for (int32_t k = 0; k < d->width / 2; ++k) {
            // Scaling the pair index before doubling it keeps at even: with hx = 1.5, pair 3 maps
            // to 4.5, then 4, and bytes 8 and 9 are copied together.
            const int64_t at = k == 0 ? 0 : 2 * int64_t((uint64_t(k) * hx) >> 16);
            dst[2 * k] = src[at];
            dst[2 * k + 1] = src[at + 1];
        }
    }
}

SFBResult BFB_CropImage(SFBAllocator *allocator, const BFBRect *rect, const SFBImage *s, SFBImage *d)
{
    // The sums are taken in 64 bits, so a large x plus width cannot wrap round and pass the test.
    if (!s || !BFB_ImageIsValid(s) || !rect || !d || rect->x < 0 || rect->y < 0 || rect->width <= 0 ||
        rect->height <= 0 || int64_t(rect->x) + rect->width > s->width ||
        int64_t(rect->y) + rect->height > s->height)
        return SFB_INVALID_ARGUMENT;
    BFBRect r = *rect;
    const uint32_t family = SFB_FormatFamily(s->format);
    // Clearing the lowest bit keeps the cut on whole chroma samples: x = 5, width 7 becomes x = 4,
    // width 6, so columns 4 to 9 are copied. A side of 1 becomes 0 and is refused below.
    if (family == 2 || family == 3) {
        r.x &= ~1;
        r.width &= ~1;
    }
    if (family == 3) {
        r.y &= ~1;
        r.height &= ~1;
    }
    if (r.width <= 0 || r.height <= 0)
        return SFB_INVALID_ARGUMENT;
    const SFBResult a = BFB_AllocImage(allocator, d, r.width, r.height, s->format);
    if (a != SFB_OK)
        return a;
    int bpp;
    switch (s->format) {
    case SFB_FORMAT_YCBCR444_PACKED:
    case SFB_FORMAT_RGB24:
        bpp = 3;
        break;
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_YCBCR420_PLANAR:
    case SFB_FORMAT_GREY:
        bpp = 1;
        break;
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
        bpp = 2;
        break;
    // NV21 and RGBX32 end here, after the allocation, so the caller still has d to free.
    default:
        return SFB_UNSUPPORTED_FORMAT;
    }
    auto copy = [&](int plane, int64_t firstRow, int32_t rows, int64_t firstByte, int32_t bytes) {
        for (int32_t k = 0; k < rows; ++k)
            std::memcpy(row(*d, plane, k), row(*s, plane, firstRow + k) + firstByte, size_t(bytes));
    };
    copy(0, r.y, r.height, int64_t(r.x) * bpp, r.width * bpp);
    switch (s->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        copy(1, r.y, r.height, r.x, r.width);
        copy(2, r.y, r.height, r.x, r.width);
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        copy(1, r.y, r.height, r.x / 2, r.width / 2);
        copy(2, r.y, r.height, r.x / 2, r.width / 2);
        break;
    // There are half as many pairs of two bytes each, so x and width carry over as byte counts and
    // only the rows are halved.
    case SFB_FORMAT_NV12:
        copy(1, r.y / 2, r.height / 2, r.x, r.width);
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
        copy(1, r.y / 2, r.height / 2, r.x / 2, r.width / 2);
        copy(2, r.y / 2, r.height / 2, r.x / 2, r.width / 2);
        break;
    default:
        break;
    }
    return SFB_OK;
}
