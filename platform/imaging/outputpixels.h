#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

class ImageBuffer;

// The rectangle of a photo to be written.
struct CropRect {
    size_t x = 0, y = 0, width = 0, height = 0;
};

// Builds the pixels an encoder writes: the crop rectangle of `source` (8-bit
// B, G, R or 16-bit R, G, B, sRGB), scaled to width x height when that differs
// from the rectangle, converted from sRGB into `destinationIcc` (empty: kept as
// sRGB), packed as R, G, B at `outputBits` (8 or 16, native-endian samples).
// Fails with a message when the colour conversion cannot be set up.
class OutputPixels
{
  public:
    static bool make(const ImageBuffer &source, const CropRect &crop, size_t width, size_t height,
                     int outputBits, const QByteArray &destinationIcc, ImageBuffer &out, QString *error);
};
