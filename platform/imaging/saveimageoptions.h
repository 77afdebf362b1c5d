#pragma once

#include <cstdint>

// The resize and colour block of the save options (16 bytes, shared with the
// save tasks): resize switch, resize mode 0..5, JPEG quality 0.1..1.0 and the
// colour-space code.
struct SaveImageOptions {
    enum ColourSpace : int32_t {
        Srgb = 0,
        ProPhoto = 1,
        AdobeRgb = 2,
        SourceElseSrgb = 3,
        SourceElseProPhoto = 4,
        SourceElseAdobeRgb = 5,
    };

    uint8_t resize = 0;
    int32_t resizeMode = 0;
    float jpegQuality = 0.93f;
    int32_t colourSpaceCode = SourceElseSrgb;
};
static_assert(sizeof(SaveImageOptions) == 16, "the save block is shared with the save tasks");
