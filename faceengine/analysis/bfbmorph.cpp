/*
 * Grows a mask value by painting into a padded scratch block and copying its middle back, and
 * mirrors grey images in place. The padding lets a band run past the mask's edges without any
 * clipping.
 */
#include "faceengine/analysis/bfbmorph.h"

#include <algorithm>
#include <cstring>

SFBResult BFB_MorphGrowRadius(SFBAllocator *a, const uint8_t *src, uint32_t width, uint32_t height,
                              uint8_t *dst, uint32_t radius, uint8_t value, uint8_t fill)
{
    if (!a || !src || !dst)
        return SFB_INVALID_ARGUMENT;
    if (width == 0 || height == 0)
        return SFB_OK;
    const uint64_t bw = uint64_t(width) + 2 * uint64_t(radius), bh = uint64_t(height) + 2 * uint64_t(radius);
    // The allocator takes a 32-bit size, so the 64-bit product is checked before it is narrowed.
    if (bw * bh > 0xFFFFFFFFu)
        return SFB_OUT_OF_MEMORY;
    auto *block = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(bw * bh)));
    if (!block)
        return SFB_OUT_OF_MEMORY;
    std::memset(block, fill, size_t(bw * bh));
    // Whole runs of the value are painted as bands, so long runs cost little.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *row = src + size_t(y) * width;
        uint32_t x = 0;
        while (x < width) {
            if (row[x] != value) {
                ++x;
                continue;
            }
            const uint32_t start = x;
            while (x < width && row[x] == value)
                ++x;
            // The block is shifted by the radius both ways, so a band starting at the run's own x
            // and y reaches one radius before it. With radius 1, columns 3 to 5 fill block columns
            // 3 to 7, which are mask columns 2 to 6.
            const size_t length = size_t(x - start) + 2 * size_t(radius);
            for (uint64_t by = y; by <= y + 2 * uint64_t(radius); ++by)
                std::memset(block + by * bw + start, value, length);
        }
    }
    // Written after the whole source has been read, which is why dst may be src.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(dst + size_t(y) * width, block + (y + radius) * bw + radius, width);
    a->ops->free(a, block);
    return SFB_OK;
}

SFBResult BFB_MorphGrow3x3(SFBAllocator *a, const uint8_t *src, uint32_t width, uint32_t height, uint8_t *dst,
                           uint8_t value, uint8_t fill)
{
    return BFB_MorphGrowRadius(a, src, width, height, dst, 1, value, fill);
}

SFBResult BFB_MirrorGray(SFBImage *image)
{
    if (!image || image->format != SFB_FORMAT_GREY)
        return SFB_UNSUPPORTED_FORMAT;
    for (int32_t y = 0; y < image->height; ++y) {
        uint8_t *row = image->planes[0].data + size_t(y) * size_t(image->planes[0].stride);
        // Reverses the visible pixels; padding bytes up to the stride stay in place.
        std::reverse(row, row + image->width);
    }
    return SFB_OK;
}
