#include "platform/facade/displaycopy.h"

#include "base/rowbands.h"
#include "platform/imaging/imagebuffer.h"

#include <algorithm>
#include <cstring>

namespace
{

// One row: B, G, R to B, G, R, 0xFF. Every pixel but the last is moved as
// one four-byte word (the fourth byte, the next pixel's blue, is then
// overwritten by the opaque alpha), which is several times quicker than
// byte by byte; the last pixel never reads past its row.
void widenRow(const uint8_t *s, uint8_t *d, size_t width)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    size_t x = 0;
    for (; x + 1 < width; ++x, s += 3, d += 4) {
        uint32_t v;
        std::memcpy(&v, s, 4);
        v |= 0xFF000000u;
        std::memcpy(d, &v, 4);
    }
    if (x < width) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0xFF;
    }
#else
    for (size_t x = 0; x < width; ++x, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0xFF;
    }
#endif
}

} // namespace

// Keeps the display copy's block when it already has the size: no fresh pages
// to fault in for every apply, and a view of it handed out stays valid.
bool prepareDisplayBuffer(size_t width, size_t height, ImageBuffer &display, QString *error)
{
    if (!display.isNull() && display.width() == width && display.height() == height &&
        display.bitsPerChannel() == 8 && display.channels() == 4)
        return true;
    return display.allocateForWriting(width, height, 8, error, 4);
}

void copyRowsToDisplay(const ImageBuffer &source, size_t first, size_t end, ImageBuffer &display)
{
    end = std::min({end, source.height(), display.height()});
    const size_t width = std::min(source.width(), display.width());
    for (size_t y = first; y < end; ++y)
        widenRow(source.row(y), display.row(y), width);
}

bool copyToDisplayBuffer(const uint8_t *rows, size_t stride, size_t width, size_t height,
                         ImageBuffer &display, QString *error)
{
    if (!rows || width == 0 || height == 0 || stride < width * 3) {
        if (error)
            *error = QStringLiteral("The display copy needs an 8-bit RGB image.");
        return false;
    }
    if (!prepareDisplayBuffer(width, height, display, error))
        return false;
    // Bands of a quarter megapixel at least: a preview-sized copy is done in
    // a few, not waiting on eight threads for a millisecond's work each.
    const int minRows = int(std::max<size_t>(64, (size_t(1) << 18) / width));
    lumetta::px::forEachRowBand(
        height,
        [&](size_t first, size_t end) {
            for (size_t y = first; y < end; ++y)
                widenRow(rows + y * stride, display.row(y), width);
        },
        minRows);
    return true;
}

bool copyToDisplayBuffer(const ImageBuffer &source, ImageBuffer &display, QString *error)
{
    if (source.isNull() || source.bitsPerChannel() != 8 || source.channels() != 3) {
        if (error)
            *error = QStringLiteral("The display copy needs an 8-bit RGB image.");
        return false;
    }
    return copyToDisplayBuffer(source.data(), source.stride(), source.width(), source.height(), display,
                               error);
}
