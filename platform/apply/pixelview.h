#pragma once

#include "platform/looks/lut3d.h"
#include "platform/looks/tonecurve.h"

#include <cstddef>
#include <cstdint>

// Interleaved pixels the apply works on: three samples per pixel (four with
// alpha, the fourth never touched), 8 or 16 bits each, rows `stride` bytes apart.
// A view never owns its pixels.
struct PixelView {
    uint8_t *pixels = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
    bool sixteenBit = false;
    bool alpha = false;
    bool bgr = true;

    int channels() const { return alpha ? 4 : 3; }
    size_t bytesPerPixel() const { return size_t(channels()) * (sixteenBit ? 2 : 1); }
    uint8_t *row(int y) const { return pixels + size_t(y) * stride; }
    bool isNull() const { return !pixels || width <= 0 || height <= 0; }

    LutImage lutImage() const
    {
        return LutImage{pixels, stride, width, height, sixteenBit ? 16 : 8, bgr, alpha};
    }
    ToneImage toneImage() const { return ToneImage{pixels, stride, width, height, sixteenBit, alpha}; }
};
