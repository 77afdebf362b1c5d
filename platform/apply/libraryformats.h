#pragma once

#include "platform/facade/platformimage.h"

#include <cstdint>

// How the outside libraries are told what an image holds: the engine and
// red-eye pixel-format codes, the noise format flags, and the red/blue
// exchange the red-eye library needs for 16-bit four-channel images in B, G, R
// order.
namespace LibraryFormats
{

bool isSixteenBit(const PlatformImage &image);
// Four samples per pixel: by the view's pixel size when it gives one, else by
// a stride of at least four samples a pixel.
bool hasFourChannels(const PlatformImage &image);

int32_t engineFormatCode(const PlatformImage &image, bool bgr);
int32_t redEyeFormatCode(const PlatformImage &image, bool bgr);
int32_t noiseFormatFlags(const PlatformImage &image, bool bgr);

// Exchanges the first and third sample of every pixel of a 16-bit
// four-channel image; anything else is left alone. True when it swapped.
bool swapRedBlue16(const PlatformImage &image);

} // namespace LibraryFormats
