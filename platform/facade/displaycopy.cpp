#include "platform/facade/displaycopy.h"

#include "base/rowbands.h"
#include "platform/imaging/imagebuffer.h"

namespace
{

// Keeps the display copy's block when it already has the size: no fresh pages
// to fault in for every apply, and a view of it handed out stays valid.
bool prepare(size_t width, size_t height, ImageBuffer &display, QString *error)
{
    if (!display.isNull() && display.width() == width && display.height() == height &&
        display.bitsPerChannel() == 8 && display.channels() == 4)
        return true;
    return display.allocateForWriting(width, height, 8, error, 4);
}

} // namespace

bool copyToDisplayBuffer(const uint8_t *rows, size_t stride, size_t width, size_t height,
                         ImageBuffer &display, QString *error)
{
    if (!rows || width == 0 || height == 0 || stride < width * 3) {
        if (error)
            *error = QStringLiteral("The display copy needs an 8-bit RGB image.");
        return false;
    }
    if (!prepare(width, height, display, error))
        return false;
    lumetta::px::forEachRowBand(height, [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const uint8_t *s = rows + y * stride;
            uint8_t *d = display.row(y);
            for (size_t x = 0; x < width; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 0xFF;
            }
        }
    });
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
