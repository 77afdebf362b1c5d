#pragma once

#include "platform/imaging/encodesettings.h"

#include <QByteArray>
#include <QString>

class ImageBuffer;

// Uncompressed TIFF from R, G, B pixels at 8 or 16 bits, with resolution,
// software text and the ICC profile of the settings.
class TiffEncoder
{
  public:
    // The whole file into `out`, for pixels that fit in memory (fitsInMemory).
    static bool encode(const ImageBuffer &rgb, const EncodeSettings &settings, QByteArray *out,
                       QString *error);
    static bool fitsInMemory(const ImageBuffer &rgb);
    // Straight to a file: also pixels too large for one block of memory (Big TIFF).
    static bool write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                      QString *error);
};
