/*
 * Turns a pixel format and size into a plane layout, and allocates, releases and fills images that
 * follow it. BFB_AllocImage checks its arguments, asks BFB_PlaneGeometry for strides and rows,
 * then takes one block per plane from the caller's allocator. The format it stores is what
 * freePlanes later reads to know how many planes to hand back, so an image must keep its format
 * until it is released through the same allocator. The two fills share fillPlane0 and differ in
 * what they check before it.
 */
#include "faceengine/image/bfbimage.h"

#include <cstring>

namespace
{

void *allocate(SFBAllocator *a, uint64_t size)
{
    // The cast drops bits above 32, so callers compare the size with maxBlock first.
    return a->ops->allocate(a, uint32_t(size));
}

constexpr uint64_t maxBlock = 0xFFFFFFFFu;

} // namespace

bool BFB_PlaneGeometry(SFBPixelFormat format, int32_t width, int32_t height, BFBPlaneGeometry *out)
{
    const uint64_t w = uint64_t(width);
    const uint64_t h = uint64_t(height);
    // Rounding up gives a width of 5 three chroma columns. Both inputs must be positive, as a
    // negative one would turn into a huge unsigned value.
    const uint64_t halfW = (w + 1) / 2;
    const uint64_t halfH = (h + 1) / 2;
    BFBPlaneGeometry g{1, w, h, 0, 0};
    switch (format) {
    case 0x10000001:
    case 0x50000001:
    case 0x50000009:
        g.stride0 = 3 * w;
        break;
    case 0x50000003:
    case 0x50000004:
    case 0x5000000B:
    case 0x5000000C:
        g.stride0 = 4 * w;
        break;
    case 0x20000001:
    case 0x20000002:
        g.stride0 = 2 * w;
        break;
    case 0x40000001:
        break;
    case 0x10200001:
        g = {3, w, h, w, h};
        break;
    case 0x20100001:
        g = {2, w, h, 2 * w, h};
        break;
    case 0x20200001:
        g = {3, w, h, halfW, h};
        break;
    case 0x30100001:
    case 0x30100002:
        // Interleaved chroma needs two bytes per sample pair: 5 x 5 pixels give a chroma stride of
        // 6 bytes and 3 rows.
        g = {2, w, h, 2 * halfW, halfH};
        break;
    case 0x30200001:
        g = {3, w, h, halfW, halfH};
        break;
    default:
        return false;
    }
    *out = g;
    return true;
}

// For multi-plane codes the result counts plane 0 alone, hence 1; an unknown code gives 0. The
// list is wider than the geometry table, so a nonzero result does not mean BFB_AllocImage accepts
// the format.
int BFB_BytesPerPixel(SFBPixelFormat f)
{
    switch (f) {
    case 0x10100001:
    case 0x10100002:
    case 0x10200001:
    case 0x10200002:
    case 0x20100001:
    case 0x20200001:
    case 0x20300001:
    case 0x20D00001:
    case 0x30000001:
    case 0x30100001:
    case 0x30100002:
    case 0x30200001:
    case 0x30D00001:
    case 0x40000001:
    case 0x50200001:
    case 0x50300001:
        return 1;
    case 0x11100001:
    case 0x11200001:
    case 0x20000001:
    case 0x20000002:
    case 0x20000003:
    case 0x20000004:
    case 0x21100001:
    case 0x21200001:
    case 0x31100001:
    case 0x31200001:
    case 0x41000001:
    case 0x51200001:
        return 2;
    case 0x10000001:
    case 0x50000001:
    case 0x50000009:
        return 3;
    case 0x10000002:
    case 0x10000003:
    case 0x10300001:
    case 0x21000001:
    case 0x50000002:
    case 0x50000003:
    case 0x50000004:
    case 0x5000000A:
    case 0x5000000B:
    case 0x5000000C:
        return 4;
    case 0x11000001:
    case 0x51000001:
    case 0x51000009:
        return 6;
    case 0x51000004:
        return 8;
    default:
        return 0;
    }
}

int BFB_ImageIsValid(const SFBImage *image)
{
    if (!image || image->width == 0 || image->height == 0 || image->format == 0)
        return 0;
    // One usable plane is enough to pass, so code that reads a particular plane still has to test
    // that plane's pointer.
    for (const SFBPlane &p : image->planes)
        if (p.data && p.stride != 0)
            return 1;
    return 0;
}

SFBResult BFB_AllocImage(SFBAllocator *allocator, SFBImage *image, int32_t width, int32_t height,
                         SFBPixelFormat format)
{
    if (!allocator || !image || width <= 0 || height <= 0 || format == 0)
        return SFB_INVALID_ARGUMENT;
    BFBPlaneGeometry g;
    if (!BFB_PlaneGeometry(format, width, height, &g))
        return SFB_INVALID_ARGUMENT;
    // Strides are signed 32-bit and blocks are asked for in 32 bits: a size that
    // does not fit is refused rather than wrapped into a short block.
    if (g.stride0 > INT32_MAX || g.strideC > INT32_MAX || g.stride0 * g.rows0 > maxBlock ||
        g.strideC * g.rowsC > maxBlock)
        return SFB_INVALID_ARGUMENT;
    // Old plane pointers are overwritten here without being freed, so an image that still owns
    // blocks has to be released first.
    std::memset(image, 0, sizeof *image);
    for (int i = 0; i < g.planes; ++i) {
        const uint64_t stride = i == 0 ? g.stride0 : g.strideC;
        const uint64_t rows = i == 0 ? g.rows0 : g.rowsC;
        void *block = allocate(allocator, stride * rows);
        if (!block) {
            // Undo the planes already obtained: when plane 2 fails, planes 0 and 1 go back, so a
            // failed call leaves nothing to release.
            for (int k = 0; k < i; ++k) {
                allocator->ops->free(allocator, image->planes[k].data);
                image->planes[k].data = nullptr;
            }
            std::memset(image, 0, sizeof *image);
            return SFB_OUT_OF_MEMORY;
        }
        image->planes[i].data = static_cast<uint8_t *>(block);
        image->planes[i].stride = int32_t(stride);
    }
    image->width = width;
    image->format = format;
    image->height = height;
    return SFB_OK;
}

static void freePlanes(SFBAllocator *allocator, SFBImage *image)
{
    for (int i = 0; i < SFB_FormatPlaneCount(image->format); ++i) {
        if (image->planes[i].data) {
            allocator->ops->free(allocator, image->planes[i].data);
            image->planes[i].data = nullptr;
        }
    }
    // Clearing comes last because the loop needs the format for its plane count; with the pointers
    // null, a repeated release frees nothing.
    std::memset(image, 0, sizeof *image);
}

SFBResult BFB_FreeImage(SFBAllocator *allocator, SFBImage *image)
{
    if (allocator && image)
        freePlanes(allocator, image);
    return SFB_OK;
}

SFBResult BFB_AllocGrayImage(SFBAllocator *allocator, SFBImage *image, int32_t width, int32_t height)
{
    if (!allocator || !image || width <= 0 || height <= 0)
        return SFB_INVALID_ARGUMENT;
    if (uint64_t(width) * uint64_t(height) > maxBlock)
        return SFB_INVALID_ARGUMENT;
    std::memset(image, 0, sizeof *image);
    void *block = allocate(allocator, uint64_t(width) * uint64_t(height));
    if (!block)
        return SFB_OUT_OF_MEMORY;
    image->planes[0].data = static_cast<uint8_t *>(block);
    image->planes[0].stride = width;
    image->width = width;
    image->height = height;
    image->format = SFB_FORMAT_GREY;
    return SFB_OK;
}

SFBResult BFB_FreeMakeupTemplate(SFBAllocator **allocatorRef, BFBMakeupTemplate *record)
{
    if (!allocatorRef || !*allocatorRef || !record)
        return SFB_OK;
    SFBAllocator *a = *allocatorRef;
    if (BFB_ImageIsValid(&record->image))
        freePlanes(a, &record->image);
    if (BFB_ImageIsValid(&record->second))
        freePlanes(a, &record->second);
    a->ops->free(a, record->points);
    a->ops->free(a, record->indices);
    a->ops->free(a, record->triangles);
    // The counts keep their values, so readers test these pointers as well, as
    // BFB_RenderMeshTemplate does.
    record->points = nullptr;
    record->indices = nullptr;
    record->triangles = nullptr;
    return SFB_OK;
}

// Plane 0 rows y..y+h-1, bytes x..x+w-1, when they lie inside the plane.
static void fillPlane0(SFBImage *image, const BFBRect *r, uint8_t value)
{
    const SFBPlane &p = image->planes[0];
    // The right edge is compared with the stride, not the image width, since x and width count
    // bytes here; 64-bit sums keep a large x plus width from wrapping past the test.
    if (!p.data || r->x < 0 || r->y < 0 || r->width <= 0 || r->height <= 0 ||
        int64_t(r->x) + r->width > p.stride || int64_t(r->y) + r->height > image->height)
        return;
    for (int32_t y = r->y; y < r->y + r->height; ++y)
        std::memset(p.data + int64_t(y) * p.stride + r->x, value, size_t(r->width));
}

void BFB_FillImage(SFBImage *image, const BFBRect *rect, uint8_t value)
{
    if (!image || !rect)
        return;
    switch (image->format) {
    case 0x10200001:
    case 0x20200001:
    case 0x30100001:
    case 0x30200001:
    case 0x40000001:
        // These formats store one luma byte per pixel in plane 0, so bytes and pixels coincide,
        // and the extra test against the width keeps row padding untouched.
        if (int64_t(rect->x) + rect->width <= image->width)
            fillPlane0(image, rect, value);
        break;
    default:
        break;
    }
}

// Does not look at the format, so for a packed one the caller scales x and width to bytes: 10
// pixels of 2 bytes need a width of 20.
void BFB_FillRect(const BFBRect *rect, SFBImage *image, uint8_t value)
{
    if (image && rect)
        fillPlane0(image, rect, value);
}
