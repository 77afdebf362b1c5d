#pragma once

#include "platform/imaging/decodedimage.h"

#include <QString>

// Decodes a JPEG file with libjpeg-turbo into 8-bit B, G, R. Grey JPEGs become
// RGB, CMYK and YCCK ones are converted (through their profile when they carry
// one). A truncated or corrupt stream fails with a message instead of leaving
// grey or black rows.
class JpegDecoder
{
  public:
    // `coverSide` > 0: decodes at the smallest of libjpeg's scales (1/8, 1/4,
    // 1/2, 1) whose longer side still reaches it, for thumbnails that need a
    // fraction of the pixels. `observer` is shown the rows as they are decoded.
    static bool decode(const QString &path, DecodedImage &out, QString *error, int coverSide = 0,
                       DecodeObserver *observer = nullptr);
};
