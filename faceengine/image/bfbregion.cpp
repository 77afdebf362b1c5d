/*
 * Copies single channels out of images into packed 8-bit buffers, and applies colour curves to an
 * image in place through a mask. The extractor steps over a rectangle by whole samples, while the
 * crops and the grey rotation walk the output pixels and look up a source pixel for each with a
 * table-driven rotation. Their buffers come from the caller's allocator and are handed over to the
 * caller on success. On the way back, BFB_PutPatch chooses between the planar and the packed 4:2:2
 * routine; both set up CurveDeltas and a MaskReader once, then weight each pixel's change by its
 * mask value and its own luma. No state is kept between calls.
 */
#include "faceengine/image/bfbregion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/rowbands.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// The last argument counts bytes, not pixels, so callers scale x themselves for interleaved
// layouts. Nothing is range-checked here.
uint8_t *planeAt(const SFBImage *image, int plane, int64_t row, int64_t byte)
{
    return image->planes[plane].data + row * image->planes[plane].stride + byte;
}

// Cosine and sine (Q16) of an angle by the 5-degree tables.
void rotation(int32_t angle, int32_t &c, int32_t &s)
{
    // Indexes the tables with the negated angle, rounded to 5 degrees by the extra 2: 10 gives 352
    // / 5 = 70, the entry for 350 degrees, while 0 gives 2 / 5 = 0.
    int32_t k = ((362 - angle) % 360) / 5;
    // The remainder keeps the sign of its operand, so a large angle can give a negative index;
    // adding the 72 entries of a full turn brings it back into the table.
    if (k < 0)
        k += 72;
    c = BFB_CosTable5[k];
    s = BFB_SinTable5[k];
}

// Formats sampleAt can read. Packed 4:2:2 is left out because BFB_CropRegionYUV samples it with a
// loop of its own.
bool patchFormat(SFBPixelFormat f)
{
    switch (f) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21:
    case SFB_FORMAT_YCBCR420_PLANAR:
    case SFB_FORMAT_GREY:
        return true;
    default:
        return false;
    }
}

// Reads one sample at full-resolution coordinates, halving them for subsampled chroma. The caller
// must have checked that (x, y) is inside the image. Chroma of a grey image reads as 0.
uint8_t sampleAt(const SFBImage *image, uint8_t channel, int64_t x, int64_t y)
{
    if (channel == 0)
        return *planeAt(image, 0, y, x);
    const int plane = channel == 1 ? 1 : 2;
    switch (image->format) {
    case SFB_FORMAT_YCBCR422_PLANAR:
        return *planeAt(image, plane, y, x >> 1);
    case SFB_FORMAT_YCBCR420_PLANAR:
        return *planeAt(image, plane, y >> 1, x >> 1);
    case SFB_FORMAT_YCBCR444_PLANAR:
        return *planeAt(image, plane, y, x);
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21: {
        // True when the wanted component is the first byte of its pair, which is Cb in NV12 and Cr
        // in NV21.
        const bool cbFirst = (image->format == SFB_FORMAT_NV12) == (channel == 1);
        return *planeAt(image, 1, y >> 1, (x & ~int64_t(1)) + (cbFirst ? 0 : 1));
    }
    default:
        return 0;
    }
}

} // namespace

// Turns each format into a start address and two steps, so that one loop at the end serves them
// all. The rectangle is not clipped and must lie inside the image. The output is written without
// gaps, whatever stride the destination has, and a format outside the switch leaves it untouched.
void BFB_ExtractRegionPlanes(const SFBImage *image, uint8_t channel, const BFBRect *rect, SFBImage *d)
{
    if (!image || !d || !d->planes[0].data || d->width < 1 || d->height < 1 || channel > 2)
        return;
    const BFBRect r = rect ? *rect : BFBRect{0, 0, image->width, image->height};
    const uint32_t m = uint32_t(d->width), n = uint32_t(d->height);
    // Whole steps drop the remainder: a 100-pixel width into 32 columns steps by 3, so the last
    // sample is at offset 93. A rectangle smaller than the destination gives step 0 and repeats
    // its first sample.
    const uint32_t sx = uint32_t(r.width) / m, sy = uint32_t(r.height) / n;
    const int64_t x = r.x, y = r.y;
    // Start sample, bytes between samples along a row, rows between sampled rows.
    const uint8_t *start = nullptr;
    int64_t hstep = sx, vstep = sy, stride = 0;
    const bool chroma = channel != 0;
    switch (image->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        start = planeAt(image, channel, y, x);
        stride = image->planes[channel].stride;
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        start = chroma ? planeAt(image, channel, y, x >> 1) : planeAt(image, 0, y, x);
        // The step is counted in chroma samples here, half as many as luma: sx of 4 becomes 2.
        hstep = chroma ? sx >> 1 : sx;
        stride = image->planes[chroma ? channel : 0].stride;
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
        start = chroma ? planeAt(image, channel, y >> 1, x >> 1) : planeAt(image, 0, y, x);
        hstep = chroma ? sx >> 1 : sx;
        vstep = chroma ? sy >> 1 : sy;
        stride = image->planes[chroma ? channel : 0].stride;
        break;
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21: {
        if (chroma) {
            const bool firstByte = (image->format == SFB_FORMAT_NV12) == (channel == 1);
            // Pairs take two bytes for two pixels, so hstep stays at sx: 4 pixels are 4 bytes, or
            // two pairs, which lands on the same component again.
            start = planeAt(image, 1, y >> 1, (x & ~int64_t(1)) | (firstByte ? 0 : 1));
            vstep = sy >> 1;
            stride = image->planes[1].stride;
        } else {
            start = planeAt(image, 0, y, x);
            stride = image->planes[0].stride;
        }
        break;
    }
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY: {
        const bool yuyv = image->format == SFB_FORMAT_YUYV;
        // Luma lies at every second byte; chroma lies once in each four-byte group of two pixels.
        // For x = 5 in YUYV, luma is at byte 10, Cb at 9 and Cr at 11.
        const int64_t offset = channel == 0 ? 2 * x + (yuyv ? 0 : 1)
                                            : 4 * (x >> 1) + (channel == 1 ? (yuyv ? 1 : 0) : (yuyv ? 3 : 2));
        start = planeAt(image, 0, y, offset);
        hstep = 2 * int64_t(sx);
        stride = image->planes[0].stride;
        break;
    }
    default:
        return;
    }
    uint8_t *out = d->planes[0].data;
    for (uint32_t j = 0; j < n; ++j) {
        const uint8_t *src = start + int64_t(j) * vstep * stride;
        for (uint32_t i = 0; i < m; ++i)
            *out++ = src[int64_t(i) * hstep];
    }
}

// Walks the patch and rotates each position back into the image, so every patch pixel is visited
// once and no holes appear. On failure *out is left as it was.
SFBResult BFB_CropPatch(uint8_t channel, SFBAllocator *allocator, const SFBImage *image,
                        const BFBPoint *centre, const BFBPoint *size, int32_t angle, int32_t b, uint8_t **out)
{
    if (!out || !allocator || !image || !centre || !size || size->x <= 0 || size->y <= 0)
        return SFB_INVALID_ARGUMENT;
    if (!patchFormat(image->format))
        return SFB_UNSUPPORTED_FORMAT;
    const int32_t w = size->x, h = size->y;
    // The allocator is given a 32-bit size, so a larger product has to be refused before it is cut
    // short.
    if (uint64_t(w) * uint64_t(h) > 0xFFFFFFFFu)
        return SFB_INVALID_ARGUMENT;
    auto *buffer = static_cast<uint8_t *>(allocator->ops->allocate(allocator, uint32_t(w) * uint32_t(h)));
    if (!buffer)
        return SFB_OUT_OF_MEMORY;
    // Filled first because the loop skips positions outside the image; 128 is the neutral chroma
    // value.
    std::memset(buffer, image->format == SFB_FORMAT_GREY ? 0 : 128, size_t(w) * size_t(h));
    int32_t c, s;
    rotation(angle, c, s);
    const int32_t hw = w / 2, hh = h / 2;
    for (int32_t j = 0; j < h; ++j) {
        // Q16 offset of the row's first pixel from the patch centre. Each column then adds one
        // rotated unit step, c to dx and -s to dy, instead of multiplying again.
        int32_t dx = (0 - hw) * c + (j - hh) * s;
        int32_t dy = (j - hh) * c - (0 - hw) * s;
        for (int32_t i = 0; i < w; ++i, dx += c, dy -= s) {
            // The centre is scaled by b together with the offset, so it must be given in units of
            // b pixels: centre 50 with b = 2 samples around image column 100.
            const int64_t X = int64_t(b) * (centre->x + BFB_RoundShift(dx, 16));
            const int64_t Y = int64_t(b) * (centre->y + BFB_RoundShift(dy, 16));
            if (X >= 0 && X < image->width && Y >= 0 && Y < image->height)
                buffer[int64_t(j) * w + i] = sampleAt(image, channel, X, Y);
        }
    }
    *out = buffer;
    return SFB_OK;
}

SFBResult BFB_CropRegionYUV(SFBAllocator **allocatorRef, const SFBImage *image, const BFBPoint *centre,
                            const BFBPoint *size, int32_t angle, int32_t b, uint8_t **outY, uint8_t **outCr)
{
    if (!allocatorRef || !*allocatorRef || !BFB_ImageIsValid(image) || !centre || centre->x < 0 ||
        centre->x >= image->width || centre->y < 0 || centre->y >= image->height || !size || !outY || !outCr)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *a = *allocatorRef;
    // The planar and semi-planar formats take two BFB_CropPatch calls, channel 0 and then 2.
    // Packed 4:2:2 falls out of the switch to the loop below, and grey is refused since it has no
    // Cr.
    switch (image->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21:
    case SFB_FORMAT_YCBCR420_PLANAR: {
        const SFBResult r = BFB_CropPatch(0, a, image, centre, size, angle, b, outY);
        if (r != SFB_OK)
            return r;
        const SFBResult second = BFB_CropPatch(2, a, image, centre, size, angle, b, outCr);
        if (second != SFB_OK) {
            // Both patches or neither: the caller is not left holding the first.
            a->ops->free(a, *outY);
            *outY = nullptr;
        }
        return second;
    }
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
        break;
    default:
        return SFB_UNSUPPORTED_FORMAT;
    }
    const int32_t w = size->x, h = size->y;
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > 0xFFFFFFFFu)
        return SFB_NOTHING_TO_DO;
    const bool yuyv = image->format == SFB_FORMAT_YUYV;
    int32_t c, s;
    rotation(angle, c, s);
    const int32_t hw = w / 2, hh = h / 2;
    // Pass 0 fills the luma patch and pass 1 the Cr patch over the same positions. If the second
    // allocation fails, the first patch is released, so the caller gets both or neither.
    for (int pass = 0; pass < 2; ++pass) {
        auto *buffer = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(w) * uint32_t(h)));
        if (!buffer) {
            if (pass == 1) {
                a->ops->free(a, *outY);
                *outY = nullptr;
            }
            return SFB_OUT_OF_MEMORY;
        }
        std::memset(buffer, 128, size_t(w) * size_t(h));
        (pass == 0 ? *outY : *outCr) = buffer;
        for (int32_t j = 0; j < h; ++j) {
            int32_t dx = (0 - hw) * c + (j - hh) * s;
            int32_t dy = (j - hh) * c - (0 - hw) * s;
            for (int32_t i = 0; i < w; ++i, dx += c, dy -= s) {
                const int64_t o = 2 * int64_t(b) * (centre->x + BFB_RoundShift(dx, 16));
                const int64_t Y = int64_t(b) * (centre->y + BFB_RoundShift(dy, 16));
                // o is a byte offset, two per pixel, and is tested against the stride so that o +
                // 3 stays within the row: a stride of 16 admits offsets up to 12.
                if (o < 0 || o >= int64_t(image->planes[0].stride) - 3 || Y < 0 || Y >= image->height)
                    continue;
                const uint8_t *r = planeAt(image, 0, Y, 0);
                // Clearing bit 1 of o moves to the start of the four-byte group: pixel 5 has o =
                // 10 and group start 8, so its Cr is byte 11 in YUYV and byte 10 in UYVY.
                buffer[int64_t(j) * w + i] =
                    pass == 0 ? r[o + (yuyv ? 0 : 1)] : r[(o & ~int64_t(2)) + (yuyv ? 3 : 2)];
            }
        }
    }
    return SFB_OK;
}

SFBResult BFB_RotateGray(SFBAllocator *allocator, const uint8_t *plane, int32_t W, int32_t H, int32_t angle,
                         uint8_t **out, int32_t *outW, int32_t *outH)
{
    // The outputs are cleared before the argument check, so a failed call never leaves stale
    // values in them.
    if (out)
        *out = nullptr;
    if (outW)
        *outW = 0;
    if (outH)
        *outH = 0;
    if (H < 1 || !plane || W < 1 || !out || !outW || !outH || !allocator)
        return SFB_INVALID_ARGUMENT;
    int32_t c, s;
    rotation(angle, c, s);
    const int64_t ac = std::llabs(c), as = std::llabs(s);
    // The bounding box sums the projections of both sides: a 4 x 2 plane turned by 90 degrees
    // gives 2 x 4. A size beyond 32 bits is reported as out of memory.
    const int64_t w2 = BFB_RoundShift64(W * ac + H * as, 16);
    const int64_t h2 = BFB_RoundShift64(H * ac + W * as, 16);
    if (w2 <= 0 || h2 <= 0 || w2 * h2 > 0xFFFFFFFFll)
        return SFB_OUT_OF_MEMORY;
    auto *buffer = static_cast<uint8_t *>(allocator->ops->allocate(allocator, uint32_t(w2 * h2)));
    if (!buffer)
        return SFB_OUT_OF_MEMORY;
    // The corners of the box that the turned plane does not cover stay 0.
    std::memset(buffer, 0, size_t(w2 * h2));
    for (int64_t j = 0; j < h2; ++j)
        for (int64_t i = 0; i < w2; ++i) {
            const int64_t X = (W >> 1) + BFB_RoundShift64((i - w2 / 2) * c + (j - h2 / 2) * s, 16);
            const int64_t Y = (H >> 1) + BFB_RoundShift64((j - h2 / 2) * c - (i - w2 / 2) * s, 16);
            if (X >= 0 && X < W && Y >= 0 && Y < H)
                buffer[j * w2 + i] = plane[Y * W + X];
        }
    *out = buffer;
    *outW = int32_t(w2);
    *outH = int32_t(h2);
    return SFB_OK;
}

namespace
{

// Signed distance from each value to its curve value, so an identity curve gives zeros and a
// weight can scale the change directly.
struct CurveDeltas {
    int32_t y[256], cb[256], cr[256];
    CurveDeltas(const uint8_t *cy, const uint8_t *ccb, const uint8_t *ccr)
    {
        for (int v = 0; v < 256; ++v) {
            y[v] = cy[v] - v;
            cb[v] = ccb[v] - v;
            cr[v] = ccr[v] - v;
        }
    }
};

// Brighter pixels take more of the curve, with luma + 50 capped at 255. Luma 100 under mask 255
// gives 150 * 255 >> 8 = 149; the largest possible weight is 254.
int32_t weightOf(int32_t luma, int32_t k)
{
    return ((luma < 206 ? luma + 50 : 255) * k) >> 8;
}

// Mask value of rect pixel (i, j) (relative to x0, y0), interpolated between
// mask cells of m x m pixels.
struct MaskReader {
    const uint8_t *mask;
    int32_t a;
    int32_t m;
    int shift;
    int32_t x0, y0, width, height;

    int32_t at(int32_t i, int32_t j) const
    {
        const int32_t X = x0 + i, Y = y0 + j;
        if (m == 1)
            return mask[int64_t(Y) * a + X];
        // Cells are counted from the rectangle's corner, which is taken to sit at the start of
        // cell x0 / m, y0 / m. Blending matches the image grid only when the corner is a multiple
        // of m.
        const int32_t u = i / m, v = j / m;
        const int32_t blocksX = (width + m - 1) / m, blocksY = (height + m - 1) / m;
        const int32_t cellX = x0 / m + u;
        int32_t cellY = y0 / m + v;
        if (v == blocksY - 1 && blocksY > 1)
            cellY -= 1; // the last block row reads the rows of the one before
        const int32_t t00 = mask[int64_t(cellY) * a + cellX];
        const int32_t t01 = mask[int64_t(cellY + 1) * a + cellX];
        // The last column has no right neighbour within the rectangle, so its own cells stand in,
        // which cancels the horizontal blend.
        const bool lastColumn = u == blocksX - 1;
        const int32_t t10 = lastColumn ? t00 : mask[int64_t(cellY) * a + cellX + 1];
        const int32_t t11 = lastColumn ? t01 : mask[int64_t(cellY + 1) * a + cellX + 1];
        const int32_t pi = i - u * m, pj = j - v * m;
        // Bilinear blend scaled by m * m, which the shift removes. With m = 8, left cells 0, right
        // cells 80, pi = 4 and pj = 0, it is 8 * 4 * 80 >> 6 = 40.
        return (m * m * t00 + m * pi * (t10 - t00) + m * pj * (t01 - t00) +
                pi * pj * ((t11 - t01) - (t10 - t00))) >>
               shift;
    }
};

// m must be a power of two, so that 2 * shift divides by exactly m * m: m = 8 gives a shift of 6.
// Both curve routines ensure this before calling.
MaskReader maskReader(const uint8_t *mask, int32_t a, int32_t m, const BFBRect &r)
{
    int shift = 0;
    while ((1 << shift) < m)
        ++shift;
    return {mask, a, m, 2 * shift, r.x, r.y, r.width, r.height};
}

bool rectInside(const SFBImage *image, const BFBRect *r)
{
    return r && r->x >= 0 && r->y >= 0 && r->width > 0 && r->height > 0 &&
           int64_t(r->x) + r->width <= image->width && int64_t(r->y) + r->height <= image->height;
}

// Moves v part of the way to its curve value. As the weight is below 256, the result stays between
// the two and cannot wrap: 100 with delta 40 and weight 149 becomes 123, and with delta -40 it
// becomes 76, the shift rounding down.
uint8_t shifted(int32_t v, int32_t weight, int32_t delta)
{
    return uint8_t(v + ((delta * weight) >> 8));
}

} // namespace

SFBResult BFB_ApplyCurvesMasked(SFBImage *image, const BFBRect *rect, const uint8_t *curveY,
                                const uint8_t *curveCb, const uint8_t *curveCr, const uint8_t *mask,
                                int32_t a)
{
    if (!BFB_ImageIsValid(image) || !rectInside(image, rect) || !mask || !curveY || !curveCb || !curveCr ||
        a <= 0)
        return SFB_INVALID_ARGUMENT;
    int hs = 0, vs = 0;
    switch (image->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        hs = 1;
        break;
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_YCBCR420_PLANAR:
        hs = vs = 1;
        break;
    default:
        return SFB_UNSUPPORTED_FORMAT;
    }
    const CurveDeltas d(curveY, curveCb, curveCr);
    // Image pixels per mask byte, rounded up to a power of two: 640 over 80 gives 8, and a ratio
    // of 6 also gives 8.
    const int32_t ratio = image->width / a;
    int32_t m = 1;
    while (m < ratio)
        m <<= 1;
    const MaskReader k = maskReader(mask, a, m, *rect);
    // Each chroma sample is owned by one row of the rectangle, so bands of rows
    // change disjoint samples and run on threads with the same result.
    lumetta::px::forEachRowBand(size_t(rect->height), [&](size_t firstRow, size_t endRow) {
        for (int32_t j = int32_t(firstRow); j < int32_t(endRow); ++j) {
            const int64_t Y = int64_t(rect->y) + j;
            // For the even heights BFB_PutPatch passes, rows 0, 2, 4 and so on change the 4:2:0
            // chroma. Changing it on both rows of a pair would apply the curve twice.
            const bool chromaRow = vs == 0 || ((rect->height - j) % 2 == 0);
            for (int32_t i = 0; i < rect->width; ++i) {
                const int64_t X = int64_t(rect->x) + i;
                uint8_t &luma = *planeAt(image, 0, Y, X);
                // Must be taken before luma is overwritten, as the same weight also drives the
                // chroma this pixel owns.
                const int32_t e = weightOf(luma, k.at(i, j));
                const bool ownsChroma = chromaRow && (hs == 0 || (i & 1) == 0);
                luma = shifted(luma, e, d.y[luma]);
                if (!ownsChroma)
                    continue;
                if (image->format == SFB_FORMAT_NV12) {
                    uint8_t *c = planeAt(image, 1, Y >> 1, X & ~int64_t(1));
                    c[0] = shifted(c[0], e, d.cb[c[0]]);
                    c[1] = shifted(c[1], e, d.cr[c[1]]);
                } else {
                    uint8_t *cb = planeAt(image, 1, Y >> vs, X >> hs);
                    uint8_t *cr = planeAt(image, 2, Y >> vs, X >> hs);
                    *cb = shifted(*cb, e, d.cb[*cb]);
                    *cr = shifted(*cr, e, d.cr[*cr]);
                }
            }
        }
    });
    return SFB_OK;
}

SFBResult BFB_ApplyCurvesMasked422(SFBImage *image, BFBRect *rect, const uint8_t *curveY,
                                   const uint8_t *curveCb, const uint8_t *curveCr, const uint8_t *mask,
                                   int32_t a)
{
    if (!BFB_ImageIsValid(image) || !rect || !mask || !curveY || !curveCb || !curveCr || a <= 0 ||
        (image->format != SFB_FORMAT_YUYV && image->format != SFB_FORMAT_UYVY))
        return SFB_INVALID_ARGUMENT;
    // Snaps the caller's rectangle itself to whole two-pixel groups: x = 5 with width 7 becomes x
    // = 4 with width 6.
    rect->x &= ~1;
    rect->width &= ~1;
    if (!rectInside(image, rect))
        return SFB_INVALID_ARGUMENT;
    const int32_t m = image->width / a;
    // Unlike the planar routine, a ratio that is not a power of two is refused here, not rounded
    // up.
    if (m < 1 || (m & (m - 1)) != 0)
        return SFB_INVALID_ARGUMENT;
    const CurveDeltas d(curveY, curveCb, curveCr);
    const MaskReader k = maskReader(mask, a, m, *rect);
    const bool yuyv = image->format == SFB_FORMAT_YUYV;
    for (int32_t j = 0; j < rect->height; ++j) {
        uint8_t *row = planeAt(image, 0, int64_t(rect->y) + j, 0);
        for (int32_t i = 0; i < rect->width; i += 2) {
            uint8_t *g = row + 2 * (int64_t(rect->x) + i);
            uint8_t &y0 = g[yuyv ? 0 : 1], &y1 = g[yuyv ? 2 : 3];
            uint8_t &cb = g[yuyv ? 1 : 0], &cr = g[yuyv ? 3 : 2];
            const int32_t e0 = weightOf(y0, k.at(i, j));
            const int32_t e1 = weightOf(y1, k.at(i + 1, j));
            y0 = shifted(y0, e0, d.y[y0]);
            y1 = shifted(y1, e1, d.y[y1]);
            // Both pixels share this chroma, which follows the weight of the first one only.
            cb = shifted(cb, e0, d.cb[cb]);
            cr = shifted(cr, e0, d.cr[cr]);
        }
    }
    return SFB_OK;
}

SFBResult BFB_PutPatch(SFBImage *image, const BFBRect *rect, const uint8_t *curveY, const uint8_t *curveCb,
                       const uint8_t *curveCr, const uint8_t *mask, int32_t a)
{
    if (!image || !rect)
        return SFB_INVALID_ARGUMENT;
    switch (image->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21:
    case SFB_FORMAT_YCBCR420_PLANAR: {
        // Multiples of 8 keep the corner on a mask cell for cells of up to 8 pixels, and on whole
        // chroma samples. From x = 13 and width 30, the left edge becomes 8 and the right edge 44
        // & ~7 = 40. A rectangle that shrinks to nothing is refused by BFB_ApplyCurvesMasked.
        const int32_t x0 = rect->x & ~7, y0 = rect->y & ~7;
        const int32_t right = std::min(image->width & ~7, int32_t((int64_t(rect->x) + rect->width + 1) & ~7));
        const int32_t bottom =
            std::min(image->height & ~7, int32_t((int64_t(rect->y) + rect->height + 1) & ~7));
        const BFBRect snapped{x0, y0, right - x0, bottom - y0};
        return BFB_ApplyCurvesMasked(image, &snapped, curveY, curveCb, curveCr, mask, a);
    }
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY: {
        // A copy, because the packed routine changes the rectangle it is given.
        BFBRect r = *rect;
        return BFB_ApplyCurvesMasked422(image, &r, curveY, curveCb, curveCr, mask, a);
    }
    default:
        return SFB_UNSUPPORTED_FORMAT;
    }
}
