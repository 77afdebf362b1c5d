/*
 * Recolours a YCbCr image in place, either by looking up new chroma for each Cb and Cr pair or by
 * passing the pixel through input curves, RGB curves and back. BFB_ColourFilter checks the format,
 * cuts the image into bands of rows and gives them to a worker pool made for this one call. Each
 * band ends in BFB_FilterRows, which fetches the mode's curves and walks planar or packed samples
 * with a Converter. Where pixels share chroma, all are converted from the old values before the
 * new one is stored.
 */
#include "faceengine/core/bfbcolourfilter.h"

#include <algorithm>

#include "faceengine/util/bfbworker.h"

namespace
{

// The image is held by value, but its planes still point at the caller's pixels, so every band
// writes into the same image.
struct BandJob {
    SFBImage image;
    uint32_t mode;
    int32_t first, end;
};

// v / 65536 rounded, halves away from zero.
int32_t roundShift16(int32_t v)
{
    // Subtracting 1 from negative values makes the halves symmetric: 32768 gives 1 and -32768
    // gives -1, while 32767 and -32767 both give 0.
    return (((v + (v < 0 ? -1 : 0)) >> 15) + 1) >> 1;
}

uint8_t reduce(int32_t v)
{
    return uint8_t(std::clamp(roundShift16(v), 0, 255));
}

struct Converter {
    BFBFilterCurves c;

    // New Y, Cb, Cr of one pixel; the chroma read before anything is written.
    void operator()(uint8_t y, uint8_t cb, uint8_t cr, uint8_t &outY, uint8_t &outCb, uint8_t &outCr) const
    {
        // With remap tables luma passes through untouched and the curves are not used; the index
        // needs tables of 256 x 256 entries.
        if (c.remapCb) {
            outY = y;
            outCb = c.remapCb[cb * 256 + cr];
            outCr = c.remapCr[cb * 256 + cr];
            return;
        }
        // Luma is scaled by 65536 to match the 16.16 factors, where 91881 stands for 1.402. reduce
        // brings each sum back to 0..255, so it is a valid index into the RGB curves.
        const int32_t yc = c.y[y] * 65536, b = c.cb[cb] - 128, r = c.cr[cr] - 128;
        const int32_t R = c.r[reduce(yc + 91881 * r)];
        const int32_t G = c.g[reduce(yc - 22554 * b - 46802 * r)];
        const int32_t B = c.b[reduce(yc + 116130 * b)];
        // No clamp is needed: the weights add up to 65595, and R = G = B = 255 still rounds to
        // 255.
        outY = uint8_t((((19654 * R + 38470 * G + 7471 * B) >> 15) + 1) >> 1);
        // The factors of each chroma sum cancel out, so greys give exactly 128. Pure blue rounds
        // to 128 + 128 = 256, which is why the clamp is there.
        outCb = uint8_t(std::clamp(roundShift16(32768 * B - 11059 * R - 21709 * G) + 128, 0, 255));
        outCr = uint8_t(std::clamp(roundShift16(32768 * R - 27439 * G - 5329 * B) + 128, 0, 255));
    }
};

void planarRows(const SFBImage &im, const Converter &convert, int32_t first, int32_t end)
{
    uint8_t *luma = im.planes[0].data;
    const int32_t ls = im.planes[0].stride;
    const int32_t w = im.width;
    uint8_t y0, cb0, cr0, y1, cb1, cr1;
    switch (im.format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        for (int32_t r = first; r < end; ++r)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t &y = luma[int64_t(r) * ls + x];
                uint8_t &cb = im.planes[1].data[int64_t(r) * im.planes[1].stride + x];
                uint8_t &cr = im.planes[2].data[int64_t(r) * im.planes[2].stride + x];
                // The inputs are passed by value, so the same samples can serve as outputs.
                convert(y, cb, cr, y, cb, cr);
            }
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        for (int32_t r = first; r < end; ++r)
            for (int32_t x = 0; x + 1 < w; x += 2) {
                uint8_t *y = luma + int64_t(r) * ls + x;
                uint8_t &cb = im.planes[1].data[int64_t(r) * im.planes[1].stride + x / 2];
                uint8_t &cr = im.planes[2].data[int64_t(r) * im.planes[2].stride + x / 2];
                convert(y[0], cb, cr, y0, cb0, cr0);
                convert(y[1], cb, cr, y1, cb1, cr1);
                y[0] = y0;
                y[1] = y1;
                // The pair's chroma comes from its first pixel; cb1 and cr1 are dropped.
                cb = cb0;
                cr = cr0;
            }
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21: {
        const bool interleaved = im.format != SFB_FORMAT_YCBCR420_PLANAR;
        const bool crFirst = im.format == SFB_FORMAT_NV21;
        // first must be even, since rows r and r + 1 share chroma row r / 2. Bands need an even
        // height for the same reason, or two workers would use one chroma row.
        for (int32_t r = first; r < end; r += 2) {
            const bool hasOdd = r + 1 < end;
            for (int32_t x = 0; x + 1 < w; x += 2) {
                uint8_t *cb, *cr;
                if (interleaved) {
                    uint8_t *pair = im.planes[1].data + int64_t(r / 2) * im.planes[1].stride + x;
                    cb = crFirst ? pair + 1 : pair;
                    cr = crFirst ? pair : pair + 1;
                } else {
                    cb = im.planes[1].data + int64_t(r / 2) * im.planes[1].stride + x / 2;
                    cr = im.planes[2].data + int64_t(r / 2) * im.planes[2].stride + x / 2;
                }
                // Both rows convert with the chroma as it was; the odd row's
                // first pixel then writes the block's chroma.
                const uint8_t oldCb = *cb, oldCr = *cr;
                uint8_t *even = luma + int64_t(r) * ls + x;
                for (int k = 0; k < 2; ++k) {
                    // Only luma is kept from the even row; cb0 and cr0 are scratch here.
                    convert(even[k], oldCb, oldCr, y0, cb0, cr0);
                    even[k] = y0;
                }
                if (!hasOdd)
                    continue;
                uint8_t *odd = luma + int64_t(r + 1) * ls + x;
                convert(odd[0], oldCb, oldCr, y1, cb1, cr1);
                convert(odd[1], oldCb, oldCr, y0, cb0, cr0);
                odd[0] = y1;
                odd[1] = y0;
                *cb = cb1;
                *cr = cr1;
            }
        }
        break;
    }
    default:
        break;
    }
}

void packedRows(const SFBImage &im, const Converter &convert, int32_t first, int32_t end)
{
    const bool yuyv = im.format == SFB_FORMAT_YUYV;
    for (int32_t r = first; r < end; ++r) {
        uint8_t *row = im.planes[0].data + int64_t(r) * im.planes[0].stride;
        // Each group of four bytes holds two pixels with one Cb and one Cr. They are read as Y Cb
        // Y Cr for YUYV and Cb Y Cr Y otherwise, so the caller must have ruled out other formats.
        for (int32_t k = 0; k < im.width / 2; ++k) {
            uint8_t *g = row + 4 * int64_t(k);
            uint8_t &ya = g[yuyv ? 0 : 1], &yb = g[yuyv ? 2 : 3];
            uint8_t &cb = g[yuyv ? 1 : 0], &cr = g[yuyv ? 3 : 2];
            uint8_t y0, cb0, cr0, y1, cb1, cr1;
            convert(ya, cb, cr, y0, cb0, cr0);
            convert(yb, cb, cr, y1, cb1, cr1);
            ya = y0;
            yb = y1;
            cb = cb1; // the pair's chroma from its second pixel
            cr = cr1;
        }
    }
}

// Adapts BFB_FilterRows to the single untyped argument of a pool routine.
void bandRoutine(void *argument)
{
    const auto *job = static_cast<const BandJob *>(argument);
    BFB_FilterRows(&job->image, job->mode, job->first, job->end);
}

} // namespace

void BFB_FilterRows(const SFBImage *image, uint32_t mode, int32_t first, int32_t end)
{
    const Converter convert{BFB_FilterCurves(mode)};
    if (image->format == SFB_FORMAT_YUYV || image->format == SFB_FORMAT_UYVY)
        packedRows(*image, convert, first, end);
    else
        planarRows(*image, convert, first, end);
}

// core and image must not be null. An unsupported format is refused before the pool exists, so
// neither that error nor a failed pool creation changes any pixel.
SFBResult BFB_ColourFilter(BFBCore *core, SFBImage *image, uint32_t mode)
{
    switch (image->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21:
    case SFB_FORMAT_YCBCR420_PLANAR:
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
        break;
    default:
        return SFB_FILTER_FORMAT;
    }
    BFB_FilterCurves(mode); // the curves are built before the workers read them
    BFBWorkerPool *pool = nullptr;
    const SFBResult created = BFB_PoolCreate(core->allocator, &pool);
    if (created != SFB_OK)
        return created;
    for (int32_t first = 0; first < image->height; first += BFB_FILTER_BAND_ROWS) {
        // The last band is cut at the image height, so it may be shorter than the others.
        const int32_t end = std::min(image->height, first + BFB_FILTER_BAND_ROWS);
        const BandJob job{*image, mode, first, end};
        // A band that cannot be queued runs here rather than staying unfiltered.
        if (BFB_QueueJobCopy(pool, bandRoutine, &job, sizeof job) != SFB_OK)
            BFB_FilterRows(image, mode, first, end);
    }
    BFB_PoolStart(pool);
    // The wait comes before the pool is destroyed and before returning, because queued bands write
    // straight into the caller's planes.
    BFB_PoolWait(pool);
    BFB_PoolDestroy(pool);
    return SFB_OK;
}
