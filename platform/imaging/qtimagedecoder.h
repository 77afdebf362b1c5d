#pragma once

#include "platform/imaging/decodedimage.h"

#include <QString>

// Decodes BMP and GIF files (the first frame) through Qt's readers into 8-bit
// B, G, R; palette images are expanded and alpha is dropped.
class QtImageDecoder
{
  public:
    static bool decode(const QString &path, DecodedImage &out, QString *error);
};
