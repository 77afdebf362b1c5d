#pragma once

#include "platform/imaging/encodesettings.h"

#include <QString>

class ImageBuffer;

// Uncompressed TIFF from R, G, B pixels at 8 or 16 bits, with resolution,
// software text and the ICC profile of the settings.
class TiffEncoder
{
  public:
    static bool write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                      QString *error);
};
