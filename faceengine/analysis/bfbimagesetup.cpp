/*
 * Prepares the images and sizes the engine works with. BFB_SelectImageOps stores the image and an
 * optional analysis image in the core, turns NV21 into NV12, and derives reduced sizes, scale
 * factors and a region threshold from them. BFB_ReadPixel returns luma, Cb and Cr for the formats
 * BFB_CoreFormat accepts, so its callers need not know the layout. BFB_CopyImage makes a copy at
 * the same or a reduced width by picking nearest samples. The core holds copies of the image
 * descriptors but shares their planes, so a chroma swap changes the caller's pixels.
 */
#include "faceengine/analysis/bfbimagesetup.h"

#include <algorithm>
#include <cstring>

#include "faceengine/image/bfbimage.h"

// NV21 is absent because BFB_SelectImageOps relabels it as NV12 before asking.
bool BFB_CoreFormat(SFBPixelFormat f)
{
    switch (f) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_YCBCR420_PLANAR:
        return true;
    default:
        return false;
    }
}

// Coordinates are not checked and must lie inside the image. Chroma is the stored sample covering
// the pixel, without interpolation; an unknown format yields zeros.
void BFB_ReadPixel(const SFBImage *img, int32_t x, int32_t y, uint8_t out[3])
{
    const SFBPlane *p = img->planes;
    const uint8_t *row0 = p[0].data + size_t(y) * size_t(p[0].stride);
    switch (img->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        out[0] = row0[x];
        out[1] = p[1].data[size_t(y) * size_t(p[1].stride) + size_t(x)];
        out[2] = p[2].data[size_t(y) * size_t(p[2].stride) + size_t(x)];
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        out[0] = row0[x];
        out[1] = p[1].data[size_t(y) * size_t(p[1].stride) + size_t(x / 2)];
        out[2] = p[2].data[size_t(y) * size_t(p[2].stride) + size_t(x / 2)];
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
        out[0] = row0[x];
        out[1] = p[1].data[size_t(y / 2) * size_t(p[1].stride) + size_t(x / 2)];
        out[2] = p[2].data[size_t(y / 2) * size_t(p[2].stride) + size_t(x / 2)];
        break;
    case SFB_FORMAT_NV12: {
        const uint8_t *c = p[1].data + size_t(y / 2) * size_t(p[1].stride) + size_t(x / 2) * 2;
        out[0] = row0[x];
        out[1] = c[0];
        out[2] = c[1];
        break;
    }
    case SFB_FORMAT_YUYV: {
        // Two pixels share four bytes, luma at 0 and 2. Pixel x = 5 is the second of group 2, so
        // its luma is byte 8 + 2 = 10 of the row.
        const uint8_t *g = row0 + size_t(x / 2) * 4;
        out[0] = g[(x & 1) * 2];
        out[1] = g[1];
        out[2] = g[3];
        break;
    }
    case SFB_FORMAT_UYVY: {
        const uint8_t *g = row0 + size_t(x / 2) * 4;
        out[0] = g[1 + (x & 1) * 2];
        out[1] = g[0];
        out[2] = g[2];
        break;
    }
    default:
        out[0] = out[1] = out[2] = 0;
        break;
    }
}

// Exchanges the two chroma bytes of each pair in place, so a second call restores the data. Whole
// strides are swapped, padding included, which is why an odd stride is refused.
bool BFB_SwapChromaPairs(SFBImage *img)
{
    SFBPlane &c = img->planes[1];
    if (!c.data || c.stride <= 0 || (c.stride & 1) || img->height < 2)
        return false;
    for (int32_t r = 0; r < img->height / 2; ++r) {
        uint8_t *row = c.data + size_t(r) * size_t(c.stride);
        for (int32_t i = 0; i < c.stride / 2; ++i)
            std::swap(row[2 * i], row[2 * i + 1]);
    }
    return true;
}

// Fits the longer side to `side` without enlarging, keeps the proportions and makes both sizes
// even. 4000 x 3000 with side 320 gives 320 x 240. A very thin image can end with a zero side,
// which the caller has to reject.
static void reducedSize(int32_t w, int32_t h, int32_t side, uint32_t *ow, uint32_t *oh)
{
    int64_t rw, rh;
    if (w > h) {
        rw = std::min(w, side);
        rh = int64_t(h) * rw / w;
    } else {
        rh = std::min(h, side);
        rw = int64_t(w) * rh / h;
    }
    *ow = uint32_t(rw) & ~1u;
    *oh = uint32_t(rh) & ~1u;
}

// A quotient with 10 fractional bits: 3000 over 768 gives 4000, about 3.9 * 1024.
static uint32_t ratio(int64_t a, int64_t b)
{
    return b > 0 ? uint32_t(a * 1024 / b) : 0;
}

SFBResult BFB_SelectImageOps(BFBCore *core, void *reserved, const SFBImage *analysisImage,
                             const SFBImage *image, BFBProgress progress, intptr_t user)
{
    if (!core || !image || image->width <= 0 || image->height <= 0)
        return SFB_INVALID_ARGUMENT;
    core->image = *image;
    // The flags start at zero and are set only when a swap really took place, so they tell whether
    // the caller's pixels are currently changed.
    core->imageConverted = 0;
    core->analysisImageConverted = 0;
    if (image->format == SFB_FORMAT_NV21) {
        if (BFB_SwapChromaPairs(&core->image))
            core->imageConverted = 1;
        core->image.format = SFB_FORMAT_NV12;
    }
    if (!BFB_CoreFormat(core->image.format))
        return SFB_UNSUPPORTED_FORMAT;
    core->noAnalysisImage = analysisImage ? 0 : 1;
    core->ownsSmall = reserved == nullptr ? 1 : 0;
    const int32_t W = image->width, H = image->height;
    core->width = core->imageWidth = W;
    core->height = core->imageHeight = H;
    if (analysisImage) {
        core->analysisImage = *analysisImage;
        if (analysisImage->format == SFB_FORMAT_NV21) {
            if (BFB_SwapChromaPairs(&core->analysisImage))
                core->analysisImageConverted = 1;
            core->analysisImage.format = SFB_FORMAT_NV12;
        }
        // A supplied analysis image determines the analysis size, rounded down to even; without
        // one the size comes from fitting the image into 1024.
        core->analysisWidth = uint32_t(std::max(analysisImage->width, 0)) & ~1u;
        core->analysisHeight = uint32_t(std::max(analysisImage->height, 0)) & ~1u;
    } else {
        std::memset(&core->analysisImage, 0, sizeof core->analysisImage);
        reducedSize(W, H, 1024, &core->analysisWidth, &core->analysisHeight);
    }
    uint32_t sw, sh;
    reducedSize(W, H, 320, &sw, &sh);
    core->smallWidth = int32_t(sw);
    core->smallHeight = int32_t(sh);
    // Rejects sizes that reduced to zero as well as an analysis size larger than the image, so the
    // factors below have non-zero divisors.
    if (core->analysisWidth > uint32_t(W) || core->analysisHeight > uint32_t(H) || core->analysisWidth == 0 ||
        core->analysisHeight == 0 || sw == 0 || sh == 0)
        return SFB_INVALID_ARGUMENT;
    core->imageState = 1;
    // Pairs are height first, then width: image over analysis, image over small, and analysis over
    // image.
    core->scale[0] = ratio(H, core->analysisHeight);
    core->scale[1] = ratio(W, core->analysisWidth);
    core->scale[2] = ratio(H, sh);
    core->scale[3] = ratio(W, sw);
    core->scale[4] = ratio(core->analysisHeight, H);
    core->scale[5] = ratio(core->analysisWidth, W);
    // 76800 is 320 * 240, so the threshold is 75 at that size and shrinks with the area: 320 x 180
    // gives 56.
    core->regionThreshold = int32_t(sw * sh * 75 / 76800);
    // Storing a default here lets code such as BFB_GridBoxMean call progress without testing for
    // null.
    core->progress = progress ? progress : BFB_DefaultProgress;
    core->progressUser = user;
    return SFB_OK;
}

SFBResult BFB_CopyImage(SFBAllocator *a, const SFBImage *src, int32_t width, int32_t height, SFBImage *out)
{
    if (!a || !src || !out || width <= 0 || height <= 0)
        return SFB_INVALID_ARGUMENT;
    // A request at least as wide as the source becomes a copy at source size, and the requested
    // height is dropped too.
    if (width >= src->width) {
        width = src->width;
        height = src->height;
    }
    const SFBResult made = BFB_AllocImage(a, out, width, height, src->format);
    if (made != SFB_OK)
        return made;
    // Steps have a 16-bit fraction and are cut downwards, which keeps the last sample inside the
    // source: 1000 to 300 gives 218453, and x = 299 reads column 996.
    const uint32_t stepX = uint32_t((int64_t(src->width) << 16) / width);
    const uint32_t stepY = uint32_t((int64_t(src->height) << 16) / height);
    auto sx = [&](int32_t x) { return int32_t((uint64_t(x) * stepX) >> 16); };
    auto sy = [&](int32_t y) { return int32_t((uint64_t(y) * stepY) >> 16); };
    auto srcRow = [&](int plane, int32_t row) {
        return src->planes[plane].data + size_t(row) * size_t(src->planes[plane].stride);
    };
    auto dstRow = [&](int plane, int32_t row) {
        return out->planes[plane].data + size_t(row) * size_t(out->planes[plane].stride);
    };
    const SFBPixelFormat f = src->format;
    if (f == SFB_FORMAT_YUYV || f == SFB_FORMAT_UYVY) {
        // Chroma pairs stay together: a destination pair copies one source pair.
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t *s = srcRow(0, sy(y));
            uint8_t *d = dstRow(0, y);
            for (int32_t x = 0; x < width; x += 2) {
                // Rounding down to an even column starts at a whole pair: column 5 becomes 4, byte
                // 8. Starting at an odd column would put the chroma bytes in the wrong places.
                const int32_t from = std::min(sx(x) & ~1, (src->width - 1) & ~1);
                std::memcpy(d + size_t(x) * 2, s + size_t(from) * 2, x + 1 < width ? 4 : 2);
            }
        }
        return SFB_OK;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *s = srcRow(0, sy(y));
        uint8_t *d = dstRow(0, y);
        for (int32_t x = 0; x < width; ++x)
            d[x] = s[sx(x)];
    }
    const int planes = SFB_FormatPlaneCount(f);
    const bool halfRows = SFB_FormatFamily(f) == 3;
    const bool halfCols = SFB_FormatFamily(f) != 1;
    // Halved chroma sizes round up, so an odd last row or column still gets a sample: height 5 has
    // 3 chroma rows.
    const int32_t ch = halfRows ? (height + 1) / 2 : height;
    const int32_t cw = halfCols ? (width + 1) / 2 : width;
    const int32_t srcCw = halfCols ? (src->width + 1) / 2 : src->width;
    const int32_t srcCh = halfRows ? (src->height + 1) / 2 : src->height;
    for (int plane = 1; plane < planes; ++plane) {
        for (int32_t cy = 0; cy < ch; ++cy) {
            // Goes through luma coordinates so that chroma follows the rows picked for luma.
            // Halving 8 rows to 4, chroma row 1 is luma row 2, which reads source row 4 and
            // therefore chroma row 2.
            const int32_t fromRow = std::min(halfRows ? sy(cy * 2) / 2 : sy(cy), srcCh - 1);
            const uint8_t *s = srcRow(plane, fromRow);
            uint8_t *d = dstRow(plane, cy);
            for (int32_t cx = 0; cx < cw; ++cx) {
                const int32_t from = std::min(halfCols ? sx(cx * 2) / 2 : sx(cx), srcCw - 1);
                // In NV12 cx counts pairs, and both bytes of a pair move together so Cb and Cr
                // come from the same place.
                if (f == SFB_FORMAT_NV12) {
                    d[2 * cx] = s[2 * from];
                    d[2 * cx + 1] = s[2 * from + 1];
                } else {
                    d[cx] = s[from];
                }
            }
        }
    }
    return SFB_OK;
}
