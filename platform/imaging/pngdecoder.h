#pragma once

#include "platform/imaging/decodedimage.h"

#include <QString>

// Decodes a PNG file with libpng: 16-bit files stay 16-bit (R, G, B), all others
// become 8-bit B, G, R; palette and grey images are expanded to RGB and alpha
// is dropped. A damaged or truncated file fails with libpng's message.
class PngDecoder
{
  public:
    static bool decode(const QString &path, DecodedImage &out, QString *error);
};
