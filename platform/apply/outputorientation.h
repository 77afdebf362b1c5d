#pragma once

#include "model/params/cropsettings.h"

#include <QRect>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <vector>

// Turning and flipping of finished pixels for writing, and the crop rectangle in
// pixels.
namespace OutputOrientation
{

// The angle in whole quarter turns: truncated, negative angles raised into
// 0..359, angles above 360 reduced into 1..360.
int quarterTurns(double angle);

// An oriented buffer: rows padded to 4 bytes.
struct Pixels {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    size_t stride = 0;
};

// Turns the pixels by an EXIF orientation code (negative: its inverse), then by
// the crop's flips and quarter turns. `bytesPerPixel` is 3, 4, 6 or 8. When
// `rect` is given it is moved into the turned image. False only when the buffer
// is smaller than its rows.
bool orientBuffer(const uint8_t *pixels, size_t byteCount, int width, int height, size_t stride,
                  int bytesPerPixel, int orientation, const CropSettings *crop, QRectF *rect, Pixels *out);

// The crop rectangle of a width x height photo at scale s, in the turned image.
QRectF cropRectInPixels(const CropSettings &crop, int width, int height, double scale);

// The largest rectangle of aspect a / b centred inside the given one.
QRect fitRectToAspect(const QRect &rect, int a, int b);

// Swaps the first and third byte of every 8-bit pixel (R, G, B to B, G, R).
void swapRedBlue(uint8_t *pixels, int width, int height, size_t stride, int bytesPerPixel);

} // namespace OutputOrientation
