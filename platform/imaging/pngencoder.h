#pragma once

#include "platform/imaging/encodesettings.h"

#include <QString>

class ImageBuffer;

// PNG from 8-bit R, G, B pixels, with the resolution (pHYs), the software text
// and the ICC profile (iCCP) of the settings.
class PngEncoder
{
  public:
    static bool write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                      QString *error);
};
