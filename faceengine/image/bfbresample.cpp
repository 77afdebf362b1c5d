/*
 * Copies a rectangle of an image into a destination of another size, keeping the format and
 * picking existing samples without blending in the loops written here. BFB_ResampleRegion derives
 * one Q16 step per axis and chooses a loop by format, handing the 4:2:0 formats to the scaling
 * functions. BFB_ResampleRegionAlloc sits on top: it works out a reduced size, allocates the
 * destination and then fills it through the same path.
 */
#include "faceengine/image/bfbresample.h"

#include "faceengine/image/bfbscale.h"

namespace
{

// Source pixels per destination pixel in Q16; 300 into 100 gives 196608, or 3.0. The division
// truncates, so the last position stays inside the rectangle: 100 into 33 ends at pixel 96.
uint32_t step(int32_t value, int32_t size)
{
    return uint32_t((int64_t(value) << 26) / (int64_t(size) * 1024));
}

// One plane of b-byte pixels by the common sampling.
void samplePlane(const SFBImage &s, int plane, int64_t x0, int64_t y0, SFBImage &d, int32_t w, int32_t h,
                 uint32_t hx, uint32_t vy, int b)
{
    uint32_t py = 0;
    for (int32_t j = 0; j < h; ++j, py += vy) {
        const uint8_t *src = s.planes[plane].data + (y0 + (py >> 16)) * s.planes[plane].stride + x0 * b;
        uint8_t *dst = d.planes[plane].data + int64_t(j) * d.planes[plane].stride;
        uint32_t px = 0;
        for (int32_t i = 0; i < w; ++i, px += hx)
            for (int k = 0; k < b; ++k)
                dst[i * b + k] = src[int64_t(px >> 16) * b + k];
    }
}

} // namespace

SFBResult BFB_ResampleRegion(const BFBPlacedImage *p, const BFBRect *rect, SFBImage *d)
{
    if (!p || !rect || !d || d->width <= 0 || d->height <= 0)
        return SFB_INVALID_ARGUMENT;
    const SFBImage &s = p->image;
    const uint32_t hx = step(rect->width, d->width), vy = step(rect->height, d->height);
    // The rectangle is in the coordinates of the full frame, of which the placed image holds the
    // part starting at its origin. It is not clipped, so it must lie within that part.
    const int64_t x0 = int64_t(rect->x) - p->originX, y0 = int64_t(rect->y) - p->originY;
    switch (s.format) {
    case SFB_FORMAT_YCBCR420_PLANAR:
        BFB_ScaleRegionPlanar(p, rect, d);
        return SFB_OK;
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21:
        BFB_ScaleRegionNV12(p, rect, d);
        return SFB_OK;
    case SFB_FORMAT_GREY:
        samplePlane(s, 0, x0, y0, *d, d->width, d->height, hx, vy, 1);
        return SFB_OK;
    case SFB_FORMAT_YCBCR444_PACKED: {
        // Destination rows lie stride / 3 pixels apart.
        const int32_t pitch = d->planes[0].stride / 3;
        uint32_t py = 0;
        for (int32_t j = 0; j < d->height; ++j, py += vy) {
            const uint8_t *src = s.planes[0].data + (y0 + (py >> 16)) * s.planes[0].stride + x0 * 3;
            // A stride that is not a multiple of 3 loses its remainder: 100 places the rows 99
            // bytes apart.
            uint8_t *dst = d->planes[0].data + int64_t(j) * pitch * 3;
            uint32_t px = 0;
            for (int32_t i = 0; i < d->width; ++i, px += hx)
                for (int k = 0; k < 3; ++k)
                    dst[i * 3 + k] = src[int64_t(px >> 16) * 3 + k];
        }
        return SFB_OK;
    }
    case SFB_FORMAT_YCBCR444_PLANAR:
        for (int plane = 0; plane < 3; ++plane)
            samplePlane(s, plane, x0, y0, *d, d->width, d->height, hx, vy, 1);
        return SFB_OK;
    case SFB_FORMAT_YCBCR422_PLANAR: {
        samplePlane(s, 0, x0, y0, *d, d->width, d->height, hx, vy, 1);
        // An odd left edge begins halfway through a chroma sample, hence a phase of 0.5 in Q16.
        const uint32_t phase = (rect->x & 1) ? 32768u : 0u;
        const int32_t sStride = s.planes[1].stride, dStride = d->planes[1].stride;
        uint32_t py = 0;
        for (int32_t j = 0; j < d->height; ++j, py += vy) {
            const int64_t sr = y0 + (py >> 16);
            uint32_t px = phase;
            // hx serves chroma unchanged: one destination chroma sample spans two pixels, or 2 *
            // hx source pixels, which is hx source chroma samples. Both chroma planes are walked
            // with the stride of plane 1, so their strides must match.
            for (int32_t k = 0; k < d->width / 2; ++k, px += hx) {
                const int64_t sc = (x0 >> 1) + (px >> 16);
                d->planes[1].data[int64_t(j) * dStride + k] = s.planes[1].data[sr * sStride + sc];
                d->planes[2].data[int64_t(j) * dStride + k] = s.planes[2].data[sr * sStride + sc];
            }
        }
        return SFB_OK;
    }
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY: {
        const bool yuyv = s.format == SFB_FORMAT_YUYV;
        // An odd left edge moves sampling one whole pixel to the right, onto the start of a
        // two-pixel group.
        const uint32_t start = (rect->x & 1) ? 65536u : 0u;
        uint32_t py = 0;
        for (int32_t j = 0; j < d->height; ++j, py += vy) {
            const uint8_t *src = s.planes[0].data + (y0 + (py >> 16)) * s.planes[0].stride;
            uint8_t *dst = d->planes[0].data + int64_t(j) * d->planes[0].stride;
            for (int32_t k = 0; k < d->width / 2; ++k) {
                // Each output group takes two separately sampled lumas, but both chroma bytes from
                // the group holding the first. With x0 = 5, an odd edge and a step of 2.0, the
                // first group reads pixels 6 and 8 and the chroma at byte 12.
                const int64_t p0 = x0 + ((start + uint32_t(2 * k) * hx) >> 16);
                const int64_t p1 = x0 + ((start + uint32_t(2 * k + 1) * hx) >> 16);
                const uint8_t *pair = src + 4 * (p0 >> 1);
                uint8_t *out = dst + 4 * k;
                out[yuyv ? 0 : 1] = src[2 * p0 + (yuyv ? 0 : 1)];
                out[yuyv ? 2 : 3] = src[2 * p1 + (yuyv ? 0 : 1)];
                out[yuyv ? 1 : 0] = pair[yuyv ? 1 : 0];
                out[yuyv ? 3 : 2] = pair[yuyv ? 3 : 2];
            }
        }
        return SFB_OK;
    }
    default:
        return SFB_UNSUPPORTED_FORMAT;
    }
}

SFBResult BFB_ResampleRegionAlloc(SFBAllocator *allocator, const SFBImage *s, const BFBRect *rect,
                                  int32_t factor, SFBImage *d)
{
    if (!s || !BFB_ImageIsValid(s) || !rect || !d || factor < 1)
        return SFB_INVALID_ARGUMENT;
    int32_t w = rect->width / factor, h = rect->height / factor;
    const uint32_t family = SFB_FormatFamily(s->format);
    // Subsampled chroma needs whole samples, so width is made even for both families and height
    // only for family 3: 103 / 2 = 51 becomes 50. The step is worked out from the final size, so
    // the whole rectangle is still spanned.
    if (family == 2 || family == 3)
        w &= ~1;
    if (family == 3)
        h &= ~1;
    const SFBResult r = BFB_AllocImage(allocator, d, w, h, s->format);
    if (r != SFB_OK)
        return r;
    // The zeroed origin makes the rectangle relative to the image itself. Only the description is
    // copied; the pixels stay shared with the source.
    BFBPlacedImage placed{};
    placed.image = *s;
    const SFBResult filled = BFB_ResampleRegion(&placed, rect, d);
    if (filled != SFB_OK)
        BFB_FreeImage(allocator, d); // a format it cannot fill leaves nothing allocated
    return filled;
}
