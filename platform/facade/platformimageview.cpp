/*
 * Describes the same pixels in the terms of another type, without copying them, so a view is valid
 * just as long as the memory behind it. For an ImageBuffer the depth decides the colour order:
 * 8-bit is B, G, R and 16-bit is R, G, B.
 */
#include "platform/facade/platformimageview.h"

#include "platform/imaging/imagebuffer.h"

using lumetta::px::PixelView;

namespace PlatformImageView
{

PlatformImage of(const ImageBuffer &buffer)
{
    // An empty buffer gives a view with null channels and size 0.
    PlatformImage out;
    if (buffer.isNull())
        return out;
    const bool sixteen = buffer.bitsPerChannel() == 16;
    out.depth = sixteen ? 1 : 0;
    out.width = int32_t(buffer.width());
    out.height = int32_t(buffer.height());
    out.stride = int32_t(buffer.stride());
    out.bytesPerPixel = int32_t(buffer.bytesPerPixel());
    out.hasAlpha = buffer.channels() == 4;
    out.bgr = !sixteen;
    uint8_t *data = const_cast<uint8_t *>(buffer.data());
    // The channel pointers lie one sample apart, 0, 1, 2 bytes or 0, 2, 4 for 16 bits, in memory
    // order: in an 8-bit buffer channels[0] points at blue.
    for (int c = 0; c < 3; ++c)
        out.channels[c] = data + c * (sixteen ? 2 : 1);
    return out;
}

PixelView pixelsOf(ImageBuffer &buffer)
{
    PixelView view;
    if (buffer.isNull())
        return view;
    view.data = buffer.data();
    view.stride = std::ptrdiff_t(buffer.stride());
    view.width = int(buffer.width());
    view.height = int(buffer.height());
    view.sixteenBit = buffer.bitsPerChannel() == 16;
    view.channels = int(buffer.channels());
    view.rgbOrder = view.sixteenBit;
    return view;
}

PlatformImage of(const PixelView &view)
{
    PlatformImage out;
    out.depth = view.sixteenBit ? 1 : 0;
    out.width = view.width;
    out.height = view.height;
    out.stride = int32_t(view.stride);
    out.bytesPerPixel = int32_t(view.pixelBytes());
    out.hasAlpha = view.hasAlpha();
    out.bgr = !view.rgbOrder;
    for (int c = 0; c < 3; ++c)
        out.channels[c] = view.data + c * (view.sixteenBit ? 2 : 1);
    return out;
}

} // namespace PlatformImageView
