#pragma once

#include "platform/imaging/imagebuffer.h"

#include <cstdint>

// One pixel buffer of a platform object. The record lives as long as its
// object; its pixels come and go with the photo.
struct PlatformBuffer {
    ImageBuffer pixels;
    // Set by nothing in this system; the loader skips colour management and the
    // writer ignores the source colour when they are set.
    uint8_t skipColourManagement = 0;
    uint8_t ignoreSourceColour = 0;

    bool hasPixels() const { return !pixels.isNull(); }
    void release() { pixels.reset(); }
};
