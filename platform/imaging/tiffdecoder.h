#pragma once

#include "platform/imaging/decodedimage.h"

#include <QString>

// Decodes the first page of a TIFF file with libtiff: 16-bit RGB and grey stay
// 16-bit (R, G, B), everything else (8-bit RGB, grey, palette, CMYK, YCbCr,
// tiles, separate planes, 1 to 4 bits) becomes 8-bit B, G, R. Alpha is dropped.
// A read error anywhere fails the decode with libtiff's message.
class TiffDecoder
{
  public:
    static bool decode(const QString &path, DecodedImage &out, QString *error);
};
