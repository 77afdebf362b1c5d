/*
 * Reduces detector frames and kit images to one 8-bit luma plane and shrinks such a plane by half.
 * Both converters check size, plane pointer and stride before they read a pixel, then work row by
 * row so that stride padding stays out of the result. The output is resized before the last of the
 * detector checks, so its contents mean something only after a return of true.
 */
#include "plugins/facekit/greyimage.h"

#include <cstring>

namespace facekit
{

namespace
{

constexpr uint32_t kGreyFormat = 0x40000001;
constexpr int32_t kMaxSide = 1 << 15;

bool usableSize(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// Bytes per pixel and offset of the luma byte in plane 0, by detector format.
bool lumaLayout(uint32_t format, int &step, int &offset)
{
    // Codes 5 and 6 have no luma byte to pick out; the caller converts them from colour before it
    // gets here.
    switch (format) {
    case 1:  // grey
    case 8:  // planar 4:2:2
    case 9:  // planar 4:2:0
    case 15: // NV12
    case 17: // NV21
        step = 1;
        offset = 0;
        return true;
    case 2: // YUYV
        step = 2;
        offset = 0;
        return true;
    case 4: // UYVY
        step = 2;
        offset = 1;
        return true;
    default:
        return false;
    }
}

void greyFromRgb(const uint8_t *plane, int32_t stride, int bytes, GreyImage &out)
{
    for (long y = 0; y < out.nr(); ++y) {
        const uint8_t *row = plane + size_t(y) * size_t(stride);
        unsigned char *dst = &out[y][0];
        // The three weights add up to 65536, so the shift divides by their sum and 32768 rounds to
        // nearest: white gives (255 * 65536 + 32768) >> 16 = 255, which still fits the byte.
        for (long x = 0; x < out.nc(); ++x, row += bytes)
            dst[x] = uint8_t((19595u * row[0] + 38470u * row[1] + 7471u * row[2] + 32768u) >> 16);
    }
}

} // namespace

bool greyFromDetectorImage(const FKDetectorImage &image, GreyImage &out)
{
    const FKPlaneSlot &p0 = image.planes[0];
    if (!usableSize(image.width, image.height) || !p0.data || p0.stride <= 0)
        return false;
    out.set_size(image.height, image.width);
    if (image.format == 5 || image.format == 6) {
        const int bytes = image.format == 5 ? 4 : 3;
        // A stride shorter than a row of pixels would let the last row read past the plane.
        if (p0.stride < int64_t(image.width) * bytes)
            return false;
        greyFromRgb(p0.data, p0.stride, bytes, out);
        return true;
    }
    int step = 0, offset = 0;
    if (!lumaLayout(image.format, step, offset) || p0.stride < int64_t(image.width) * step)
        return false;
    for (long y = 0; y < out.nr(); ++y) {
        const uint8_t *row = p0.data + size_t(y) * size_t(p0.stride) + offset;
        unsigned char *dst = &out[y][0];
        if (step == 1)
            std::memcpy(dst, row, size_t(out.nc()));
        else
            for (long x = 0; x < out.nc(); ++x)
                dst[x] = row[2 * x];
    }
    return true;
}

bool greyFromKitImage(const FKImage &image, GreyImage &out)
{
    const FKPlaneSlot &p0 = image.planes[0];
    if (image.format != kGreyFormat || !usableSize(image.width, image.height) || !p0.data ||
        p0.stride < image.width)
        return false;
    out.set_size(image.height, image.width);
    for (long y = 0; y < out.nr(); ++y)
        std::memcpy(&out[y][0], p0.data + size_t(y) * size_t(p0.stride), size_t(out.nc()));
    return true;
}

void halvedGrey(const GreyImage &whole, GreyImage &half)
{
    // Both images must be distinct, since resizing half would discard the pixels still to be read.
    // The division drops an odd last line: 5 rows give 2, made from rows 0 to 3.
    half.set_size(whole.nr() / 2, whole.nc() / 2);
    for (long y = 0; y < half.nr(); ++y) {
        const unsigned char *top = &whole[2 * y][0], *bottom = &whole[2 * y + 1][0];
        unsigned char *out = &half[y][0];
        // Adding 2 before the division rounds halves up: 10, 10, 11, 11 sum to 42, and 44 / 4 =
        // 11.
        for (long x = 0; x < half.nc(); ++x)
            out[x] =
                (unsigned char)((top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1] + 2) / 4);
    }
}

} // namespace facekit
