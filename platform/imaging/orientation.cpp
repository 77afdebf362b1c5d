/*
 * Applies a stored orientation to the pixels themselves. Work goes by destination row: walkFor
 * gives the source pixel where the row starts and the direction to walk from there, and turnRows
 * copies along that walk. A row depends only on the source, so bands of rows can be filled
 * independently before the result replaces the image.
 */
#include "platform/imaging/orientation.h"

#include "base/rowbands.h"
#include "platform/imaging/imagebuffer.h"

#include <cstring>

namespace
{

// Where the destination pixel (dx, dy) comes from, as a start pixel and the
// source step (in pixels) for each step right along the destination row.
struct RowWalk {
    size_t sx, sy;
    ptrdiff_t stepX, stepY;
};

// w and h are the source sides, but dy counts destination rows, so for 5 to 8 it stays below w,
// not h. With orientation 6 and a source 4 wide and 3 high, row 1 starts at (1, 2) and goes on to
// (1, 1) and (1, 0).
RowWalk walkFor(int orientation, size_t dy, size_t w, size_t h)
{
    switch (orientation) {
    case 2:
        return {w - 1, dy, -1, 0}; // mirror
    case 3:
        return {w - 1, h - 1 - dy, -1, 0}; // half turn
    case 4:
        return {0, h - 1 - dy, 1, 0}; // upside down
    case 5:
        return {dy, 0, 0, 1}; // transpose
    case 6:
        return {dy, h - 1, 0, -1}; // quarter turn clockwise
    case 7:
        return {w - 1 - dy, h - 1, 0, -1}; // transverse
    case 8:
        return {w - 1 - dy, 0, 0, 1}; // quarter turn anticlockwise
    default:
        return {0, dy, 1, 0};
    }
}

template <size_t PixelBytes>
void turnRows(const ImageBuffer &src, ImageBuffer &dst, int orientation, size_t first, size_t end)
{
    const size_t w = src.width(), h = src.height();
    const ptrdiff_t stride = ptrdiff_t(src.stride());
    for (size_t dy = first; dy < end; ++dy) {
        const RowWalk walk = walkFor(orientation, dy, w, h);
        const uint8_t *s = src.row(walk.sy) + walk.sx * PixelBytes;
        // A step down or up the source is a whole stride, so row padding is skipped too.
        const ptrdiff_t step = walk.stepX * ptrdiff_t(PixelBytes) + walk.stepY * stride;
        uint8_t *d = dst.row(dy);
        for (size_t dx = 0; dx < dst.width(); ++dx, d += PixelBytes, s += step)
            std::memcpy(d, s, PixelBytes);
    }
}

} // namespace

bool Orientation::apply(ImageBuffer &image, int orientation, QString *error)
{
    if (orientation < 2 || orientation > 8 || image.isNull())
        return true;
    const bool swap = swapsSides(orientation);
    ImageBuffer turned;
    if (!turned.allocateForWriting(swap ? image.height() : image.width(),
                                   swap ? image.width() : image.height(), image.bitsPerChannel(), error))
        return false;
    // Pixels are taken as three channels: 6 bytes at 16 bits, else 3.
    const bool sixteen = image.bitsPerChannel() == 16;
    lumetta::px::forEachRowBand(turned.height(), [&](size_t first, size_t end) {
        if (sixteen)
            turnRows<6>(image, turned, orientation, first, end);
        else
            turnRows<3>(image, turned, orientation, first, end);
    });
    // The bands read the source, so it is replaced only after them; a failed allocation leaves it
    // unchanged.
    image = std::move(turned);
    return true;
}
