/*
 * Translates an image's sample depth, channel count and red/blue order into the separate numbering
 * each library expects. The depth and channel tests feed all the code functions and the 16-bit
 * exchange, so a change to either test alters every library call at once.
 */
#include "platform/apply/libraryformats.h"

#include <cstddef>
#include <utility>

namespace LibraryFormats
{

bool isSixteenBit(const PlatformImage &image)
{
    return image.depth == 1;
}

bool hasFourChannels(const PlatformImage &image)
{
    const int sample = isSixteenBit(image) ? 2 : 1;
    if (image.bytesPerPixel > 0)
        return image.bytesPerPixel >= 4 * sample;
    return image.stride >= 4 * sample * image.width;
}

int32_t engineFormatCode(const PlatformImage &image, bool bgr)
{
    const bool sixteen = isSixteenBit(image), four = hasFourChannels(image);
    if (four)
        return sixteen ? (bgr ? 4 : 7) : (bgr ? 5 : 2);
    return sixteen ? (bgr ? 3 : 6) : (bgr ? 0 : 1);
}

int32_t redEyeFormatCode(const PlatformImage &image, bool bgr)
{
    const bool sixteen = isSixteenBit(image), four = hasFourChannels(image);
    if (four)
        return sixteen ? 22 : (bgr ? 3 : 21);
    return sixteen ? (bgr ? 15 : 7) : (bgr ? 2 : 5);
}

int32_t noiseFormatFlags(const PlatformImage &image, bool bgr)
{
    // The parts add up independently: a 16-bit four-channel image in R, G, B order gives 1 + 2 +
    // 24 = 27.
    return (bgr ? 0 : 1) + (hasFourChannels(image) ? 2 : 0) + (isSixteenBit(image) ? 24 : 0);
}

bool swapRedBlue16(const PlatformImage &image)
{
    if (!isSixteenBit(image) || !hasFourChannels(image) || !image.channels[0])
        return false;
    // Counted in 16-bit samples, not bytes: 8 bytes a pixel give a step of 4, which is also the
    // step when no pixel size is given.
    const int step = image.bytesPerPixel > 0 ? image.bytesPerPixel / 2 : 4;
    for (int y = 0; y < image.height; ++y) {
        uint16_t *p = reinterpret_cast<uint16_t *>(image.channels[0] + size_t(y) * size_t(image.stride));
        for (int x = 0; x < image.width; ++x, p += step)
            std::swap(p[0], p[2]);
    }
    return true;
}

} // namespace LibraryFormats
