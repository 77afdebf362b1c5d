/*
 * Reads and writes single pixels of the YCbCr layouts, lightens luma under a patch, compares two
 * rectangles of an image and converts whole images to RGB. The rectangle work sits in templates
 * that take a luma accessor, so one loop serves planar images and, through packedLuma, packed
 * 4:2:2 ones; the caller picks the function that fits the format. Addresses come from stride
 * arithmetic without bounds checks, so coordinates and rectangles have to lie inside the image.
 */
#include "faceengine/image/bfbpixel.h"

#include <algorithm>

#include "faceengine/util/bfbmath.h"

namespace
{

const uint8_t *at(const SFBImage *image, int plane, int64_t row, int64_t byte)
{
    return image->planes[plane].data + row * image->planes[plane].stride + byte;
}

// Offset of a pixel's luma byte in a packed 4:2:2 row.
int64_t packedLuma(SFBPixelFormat format, int64_t x)
{
    return 2 * x + (format == SFB_FORMAT_UYVY ? 1 : 0);
}

template <typename Luma>
void lightenUnder(const SFBImage *patch, const SFBImage *mask, const BFBRect *rect, int32_t strength,
                  Luma luma)
{
    const uint32_t pw = uint32_t(patch->width), ph = uint32_t(patch->height);
    // Centres the patch, rounding an odd remainder up: 11 columns and a patch of 8 give (3 + 1) >>
    // 1 = 2. The difference is unsigned, so the patch must not be larger than the rectangle.
    const int64_t left = int64_t(rect->x) + int32_t((uint32_t(rect->width) - pw + 1) >> 1);
    const int64_t top = int64_t(rect->y) + int32_t((uint32_t(rect->height) - ph + 1) >> 1);
    const uint8_t *p = patch->planes[0].data;
    const uint8_t *m = mask->planes[0].data;
    for (uint32_t j = 0; j < ph; ++j) {
        for (uint32_t i = 0; i < pw; ++i) {
            // Patch and mask are read with the patch width as row length and their strides
            // ignored, so both must be packed and of equal size.
            const int32_t pv = p[size_t(j) * pw + i];
            const int32_t mv = m[size_t(j) * pw + i];
            uint8_t &d = luma(left + i, top + j);
            // The part of the sum above 255 is the lower bound lo, the capped sum the upper bound
            // hi, and the patch value squared picks a point between them. d = 100 and pv = 200
            // give s = 300, lo = 45, hi = 255 and t = 45 + 128 = 173.
            const int32_t s = d + pv;
            const int32_t lo = std::max(s - 255, 0), hi = std::min(s, 255);
            const int32_t t = lo + (((hi - lo) * pv * pv) >> 16);
            // Moves d part of the way up to t; a pixel already at or above t is left alone. With
            // mv = 255 and strength 256 the step from 100 toward 173 adds 72.
            if (d < t)
                d = uint8_t(d + ((uint32_t(t - d) * uint32_t(mv) * uint32_t(strength)) >> 16));
        }
    }
}

template <typename Luma>
int32_t mirrorSimilarity(const SFBImage *image, const BFBRect *a, const BFBRect *b, Luma luma)
{
    if (!BFB_ImageIsValid(image) || !a || !b || a->width == 0 || a->height == 0 || b->width == 0 ||
        b->height == 0)
        return 0;
    const int32_t w = a->width, h = a->height;
    int64_t sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
            const int64_t va = luma(int64_t(a->x) + i, int64_t(a->y) + j);
            // b is read from its right edge backwards using the size of a: with b at x = 50 and 10
            // wide, column 0 of a meets column 59. Both rectangles should therefore have the same
            // size.
            const int64_t vb = luma(int64_t(b->x) + b->width - 1 - i, int64_t(b->y) + j);
            sa += va;
            sb += vb;
            saa += va * va;
            sbb += vb * vb;
            sab += va * vb;
        }
    }
    const int64_t n = int32_t(w * h);
    // The sums are not divided by n; the formulas multiply through by it instead, which avoids
    // rounding a mean. n squared is held in 32 bits, so the area may not pass 46340 pixels.
    const int64_t q = int32_t(n * n);
    // Structural similarity in Q10: t1 compares the means, the second factor the variances and
    // covariance. The terms with 6659 and 59927 keep both divisors above zero for black or flat
    // areas. A perfect mirror image gives about 1024, opposed patterns a negative value.
    const int64_t t1 = (6659 * q + 2048 * sa * sb) / (sa * sa + sb * sb + ((6659 * q) >> 10));
    const int64_t t = t1 * ((n * sab - sa * sb) * 2048 + 59927 * q) /
                      (n * (saa + sbb) + ((59927 * q) >> 10) - sa * sa - sb * sb);
    return int32_t(BFB_RoundShift64(t, 10));
}

// Returns 2 when b has the smaller sum, otherwise 1, also on a tie. Sums rather than means are
// compared, so the areas should be equal; a 32-bit sum holds 8421504 pixels of value 255.
template <typename Luma> int32_t compareLuma(const BFBRect *a, const BFBRect *b, Luma luma)
{
    auto sum = [&](const BFBRect *r) {
        int32_t s = 0;
        for (int32_t j = 0; j < r->height; ++j)
            for (int32_t i = 0; i < r->width; ++i)
                s += luma(int64_t(r->x) + i, int64_t(r->y) + j);
        return s;
    };
    const int32_t sa = sum(a), sb = sum(b);
    return sb < sa ? 2 : 1;
}

uint8_t clampByte(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Full-range conversion in Q16, where 91881 / 65536 is 1.402. y = 100, cb = 128, cr = 228 gives
// out[0] = 240, while y = 255 with cr = 255 reaches 433 and needs the clamp.
void toRgb(int32_t y, int32_t cb, int32_t cr, uint8_t *out)
{
    cb -= 128;
    cr -= 128;
    out[0] = clampByte(BFB_RoundShift(65536 * y + 91881 * cr, 16));
    out[1] = clampByte(BFB_RoundShift(65536 * y - 22554 * cb - 46802 * cr, 16));
    out[2] = clampByte(BFB_RoundShift(65536 * y + 116130 * cb, 16));
}

} // namespace

// Two pixels share four bytes Y0 Cb Y1 Cr, so the chroma offsets depend on whether x is odd: x = 5
// reads luma at byte 10, Cb at 9 and Cr at 11.
void BFB_GetPixel_YUYV(const SFBImage *image, int32_t x, int32_t y, uint8_t *out)
{
    const uint8_t *r = at(image, 0, y, 0);
    const int64_t o = 2 * int64_t(x);
    out[0] = r[o];
    out[1] = (x & 1) ? r[o - 1] : r[o + 1];
    out[2] = (x & 1) ? r[o + 1] : r[o + 3];
}

// Here chroma comes first: x = 5 reads luma at byte 11, Cb at 8 and Cr at 10.
void BFB_GetPixel_UYVY(const SFBImage *image, int32_t x, int32_t y, uint8_t *out)
{
    const uint8_t *r = at(image, 0, y, 0);
    const int64_t o = 2 * int64_t(x);
    out[0] = r[o + 1];
    out[1] = (x & 1) ? r[o - 2] : r[o];
    out[2] = (x & 1) ? r[o] : r[o + 2];
}

void BFB_GetPixel_I444(const SFBImage *image, int32_t x, int32_t y, uint8_t *out)
{
    out[0] = *at(image, 0, y, x);
    out[1] = *at(image, 1, y, x);
    out[2] = *at(image, 2, y, x);
}

void BFB_GetPixel_I422(const SFBImage *image, int32_t x, int32_t y, uint8_t *out)
{
    out[0] = *at(image, 0, y, x);
    out[1] = *at(image, 1, y, x >> 1);
    out[2] = *at(image, 2, y, x >> 1);
}

void BFB_GetPixel_I420(const SFBImage *image, int32_t x, int32_t y, uint8_t *out)
{
    out[0] = *at(image, 0, y, x);
    // Halving both coordinates finds the sample of the 2x2 block: pixel (5, 3) uses chroma (2, 1).
    out[1] = *at(image, 1, y >> 1, x >> 1);
    out[2] = *at(image, 2, y >> 1, x >> 1);
}

void BFB_GetPixel_NV12(const SFBImage *image, int32_t x, int32_t y, uint8_t *out)
{
    out[0] = *at(image, 0, y, x);
    // Clearing the low bit of x gives the start of the Cb, Cr byte pair: columns 4 and 5 both read
    // bytes 4 and 5.
    const uint8_t *c = at(image, 1, y >> 1, x & ~1);
    out[1] = c[0];
    out[2] = c[1];
}

// Null for formats without a reader, NV21 and grey among them; test the result before calling it.
BFBGetPixel BFB_PixelReader(SFBPixelFormat format)
{
    switch (format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        return BFB_GetPixel_I444;
    case SFB_FORMAT_YUYV:
        return BFB_GetPixel_YUYV;
    case SFB_FORMAT_UYVY:
        return BFB_GetPixel_UYVY;
    case SFB_FORMAT_YCBCR422_PLANAR:
        return BFB_GetPixel_I422;
    case SFB_FORMAT_NV12:
        return BFB_GetPixel_NV12;
    case SFB_FORMAT_YCBCR420_PLANAR:
        return BFB_GetPixel_I420;
    default:
        return nullptr;
    }
}

void BFB_ReadPixel(const SFBImage *image, int32_t x, int32_t y, uint8_t out[3])
{
    if (const BFBGetPixel read = BFB_PixelReader(image->format))
        read(image, x, y, out);
    else
        out[0] = out[1] = out[2] = 0;
}

// Handles the same formats as BFB_PixelReader and ignores others. In the subsampled ones the
// chroma written is shared, so neighbouring pixels of the pair or 2x2 block change colour too, and
// the last write wins.
void BFB_WritePixel(SFBImage *image, int32_t x, int32_t y, const uint8_t in[3])
{
    auto put = [image](int plane, int64_t row, int64_t byte, uint8_t v) {
        image->planes[plane].data[row * image->planes[plane].stride + byte] = v;
    };
    const int64_t o = 2 * int64_t(x);
    switch (image->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        put(0, y, x, in[0]), put(1, y, x, in[1]), put(2, y, x, in[2]);
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        put(0, y, x, in[0]), put(1, y, x >> 1, in[1]), put(2, y, x >> 1, in[2]);
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
        put(0, y, x, in[0]), put(1, y >> 1, x >> 1, in[1]), put(2, y >> 1, x >> 1, in[2]);
        break;
    case SFB_FORMAT_NV12:
        put(0, y, x, in[0]), put(1, y >> 1, x & ~1, in[1]), put(1, y >> 1, (x & ~1) + 1, in[2]);
        break;
    case SFB_FORMAT_YUYV: // Y0 Cb Y1 Cr
        put(0, y, o, in[0]), put(0, y, (o & ~3) + 1, in[1]), put(0, y, (o & ~3) + 3, in[2]);
        break;
    case SFB_FORMAT_UYVY: // Cb Y0 Cr Y1
        put(0, y, o + 1, in[0]), put(0, y, o & ~3, in[1]), put(0, y, (o & ~3) + 2, in[2]);
        break;
    default:
        break;
    }
}

SFBResult BFB_BlendLighten(BFBCore *, SFBImage *image, const SFBImage *patch, const SFBImage *mask,
                           const BFBRect *rect, int32_t strength)
{
    lightenUnder(patch, mask, rect, strength, [&](int64_t x, int64_t y) -> uint8_t & {
        return image->planes[0].data[y * image->planes[0].stride + x];
    });
    return SFB_OK;
}

SFBResult BFB_BlendLighten422(BFBCore *, SFBImage *image, const SFBImage *patch, const SFBImage *mask,
                              const BFBRect *rect, int32_t strength)
{
    lightenUnder(patch, mask, rect, strength, [&](int64_t x, int64_t y) -> uint8_t & {
        return image->planes[0].data[y * image->planes[0].stride + packedLuma(image->format, x)];
    });
    return SFB_OK;
}

int32_t BFB_MirrorSimilarity(BFBCore *, const SFBImage *image, const BFBRect *a, const BFBRect *b)
{
    return mirrorSimilarity(image, a, b, [&](int64_t x, int64_t y) { return *at(image, 0, y, x); });
}

int32_t BFB_MirrorSimilarity422(BFBCore *, const SFBImage *image, const BFBRect *a, const BFBRect *b)
{
    return mirrorSimilarity(
        image, a, b, [&](int64_t x, int64_t y) { return *at(image, 0, y, packedLuma(image->format, x)); });
}

int32_t BFB_CompareLuma(BFBCore *, const SFBImage *image, const BFBRect *a, const BFBRect *b)
{
    return compareLuma(a, b, [&](int64_t x, int64_t y) { return *at(image, 0, y, x); });
}

int32_t BFB_CompareLuma422(BFBCore *, const SFBImage *image, const BFBRect *a, const BFBRect *b)
{
    return compareLuma(a, b,
                       [&](int64_t x, int64_t y) { return *at(image, 0, y, packedLuma(image->format, x)); });
}

SFBResult BFB_ConvertToRGB(const SFBImage *s, SFBImage *d)
{
    if (!BFB_ImageIsValid(s) || !BFB_ImageIsValid(d) || s->width != d->width || s->height != d->height)
        return SFB_INVALID_ARGUMENT;
    const uint32_t family = SFB_FormatFamily(s->format);
    if (!(family == 1 || family == 2 || family == 3 || s->format == SFB_FORMAT_GREY) ||
        (d->format != SFB_FORMAT_RGB24 && d->format != SFB_FORMAT_RGBX32))
        return SFB_INVALID_ARGUMENT;
    const int step = BFB_BytesPerPixel(d->format);
    const int32_t w = s->width, h = s->height;
    // toRgb fills three bytes, so a fourth byte of a destination pixel keeps its value.
    auto out = [&](int64_t x, int64_t y) { return d->planes[0].data + y * d->planes[0].stride + x * step; };
    switch (s->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                toRgb(*at(s, 0, y, x), *at(s, 1, y, x), *at(s, 2, y, x), out(x, y));
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        for (int32_t y = 0; y < h; ++y)
            for (int32_t k = 0; k < w >> 1; ++k) {
                const int32_t cb = *at(s, 1, y, k), cr = *at(s, 2, y, k);
                toRgb(*at(s, 0, y, 2 * k), cb, cr, out(2 * k, y));
                toRgb(*at(s, 0, y, 2 * k + 1), cb, cr, out(2 * k + 1, y));
            }
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21:
        for (int32_t by = 0; by < h >> 1; ++by)
            for (int32_t k = 0; k < w >> 1; ++k) {
                int32_t cb, cr;
                if (s->format == SFB_FORMAT_YCBCR420_PLANAR) {
                    cb = *at(s, 1, by, k);
                    cr = *at(s, 2, by, k);
                } else {
                    const uint8_t *c = at(s, 1, by, 2 * k);
                    // NV12 stores Cb before Cr, NV21 the reverse.
                    cb = s->format == SFB_FORMAT_NV12 ? c[0] : c[1];
                    cr = s->format == SFB_FORMAT_NV12 ? c[1] : c[0];
                }
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        toRgb(*at(s, 0, 2 * by + dy, 2 * k + dx), cb, cr, out(2 * k + dx, 2 * by + dy));
            }
        break;
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
        for (int32_t y = 0; y < h; ++y)
            for (int32_t k = 0; k < w >> 1; ++k) {
                const uint8_t *g = at(s, 0, y, 4 * int64_t(k));
                const bool yuyv = s->format == SFB_FORMAT_YUYV;
                const int32_t y0 = yuyv ? g[0] : g[1], y1 = yuyv ? g[2] : g[3];
                const int32_t cb = yuyv ? g[1] : g[0], cr = yuyv ? g[3] : g[2];
                toRgb(y0, cb, cr, out(2 * k, y));
                toRgb(y1, cb, cr, out(2 * k + 1, y));
            }
        break;
    case SFB_FORMAT_GREY:
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t *o = out(x, y);
                // Without chroma the three channels equal the luma, so no conversion is needed.
                o[0] = o[1] = o[2] = *at(s, 0, y, x);
            }
        break;
    default:
        break; // other accepted codes write nothing
    }
    return SFB_OK;
}
