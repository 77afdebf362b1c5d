#pragma once

#include "platform/imaging/encodesettings.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

class ImageBuffer;

// PNG from 8-bit R, G, B pixels, with the resolution (pHYs), the software text
// and the ICC profile (iCCP) of the settings.
class PngEncoder
{
  public:
    // The whole file into `out`.
    static bool encode(const ImageBuffer &rgb, const EncodeSettings &settings, QByteArray *out,
                       QString *error);
    static bool write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                      QString *error);

  private:
    static bool usable(const ImageBuffer &rgb, QString *error);
    static bool run(const ImageBuffer &rgb, const EncodeSettings &settings, FILE *file, QByteArray *memory,
                    QString *error);
};
