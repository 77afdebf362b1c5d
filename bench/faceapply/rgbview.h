#pragma once

// A platform view of a packed 8-bit RGB photo (QImage::Format_RGB888), the
// form the face benches hand to the platform's retouching.

#include "platform/facade/platformimage.h"

#include <QImage>

inline PlatformImage rgbViewOf(QImage &image)
{
    PlatformImage v;
    v.width = image.width();
    v.height = image.height();
    v.stride = int(image.bytesPerLine());
    v.bytesPerPixel = 3;
    for (int c = 0; c < 3; ++c)
        v.channels[c] = image.bits() + c;
    return v;
}
