#pragma once

#include "base/pixelview.h"
#include "platform/facade/platformimage.h"

class ImageBuffer;

// The views the libraries and the apply take of the platform's own pixel
// buffers (8-bit B, G, R or 16-bit R, G, B; four channels for display copies).
namespace PlatformImageView
{

PlatformImage of(const ImageBuffer &buffer);
lumetta::px::PixelView pixelsOf(ImageBuffer &buffer);
// The library view of an apply view.
PlatformImage of(const lumetta::px::PixelView &view);

} // namespace PlatformImageView
