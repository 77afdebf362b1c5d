#pragma once

#include "platform/imaging/encodesettings.h"

#include <QByteArray>
#include <QString>

class ImageBuffer;

// Baseline JPEG through libjpeg-turbo from 8-bit R, G, B pixels, with the JFIF
// density and the ICC profile of the settings.
class JpegEncoder
{
  public:
    static bool write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                      QString *error);
    // The same into memory (used for the EXIF thumbnail).
    static bool encode(const ImageBuffer &rgb, int quality, QByteArray *out, QString *error);
};
