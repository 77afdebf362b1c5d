#pragma once

#include <cstdint>

// The image view the platform hands out: interleaved pixels described by
// depth (0: 8 bits per channel, 1: 16 bits), size, stride and three channel
// pointers. A view never owns its pixels.
struct PlatformImage {
    int32_t depth = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int32_t bytesPerPixel = 0;
    uint8_t hasAlpha = 0;
    uint8_t bgr = 0;
    uint8_t *channels[3] = {nullptr, nullptr, nullptr};
};
