#include "platform/facade/displaycopy.h"

#include "base/rowbands.h"
#include "platform/imaging/imagebuffer.h"

bool copyToDisplayBuffer(const ImageBuffer &source, ImageBuffer &display, QString *error)
{
    if (source.isNull() || source.bitsPerChannel() != 8 || source.channels() != 3) {
        if (error)
            *error = QStringLiteral("The display copy needs an 8-bit RGB image.");
        return false;
    }
    if (!display.allocateForWriting(source.width(), source.height(), 8, error, 4))
        return false;
    const size_t width = source.width();
    lumetta::px::forEachRowBand(source.height(), [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const uint8_t *s = source.row(y);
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
