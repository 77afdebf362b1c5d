#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class ImageBuffer;

// Every colour conversion of the imaging layer goes through lcms2. The working
// profiles are generated from their published primaries and curves, so nothing
// depends on profile files being installed.
class ColorManager
{
  public:
    enum class Space { Srgb, AdobeRgb, ProPhoto };

    // ICC bytes of a generated working profile (cached, built once).
    static QByteArray profileBytes(Space space);

    // True when converting through `icc` to sRGB would change no 8-bit value by
    // more than one step: such photos skip the conversion. An unreadable profile
    // is not sRGB.
    static bool isSrgbProfile(const QByteArray &icc);
    // True when the profile describes RGB data (the only kind we transform
    // after decoding; grey and CMYK are turned into RGB by the decoders).
    static bool isRgbProfile(const QByteArray &icc);

    // Converts the pixels of `image` (8-bit BGR or 16-bit RGB) from the source
    // profile to sRGB in place, split over row bands.
    static bool convertToSrgb(ImageBuffer &image, const QByteArray &sourceIcc, QString *error);
    static bool convertToSrgb(ImageBuffer &image, Space source, QString *error);

    // The same conversion set up once for a photo whose pixels have
    // `bitsPerChannel` bits (as a cmsHTRANSFORM, shared: it may run on several
    // row windows at once), and run on rows [first, end) of an image; the
    // rows may be converted while others are still being decoded. Null with a
    // message when the profile is damaged, not RGB, or cannot be used.
    static std::shared_ptr<void> toSrgb(const QByteArray &sourceIcc, int bitsPerChannel, QString *error);
    static std::shared_ptr<void> toSrgb(Space source, int bitsPerChannel, QString *error);
    static void convertRows(const std::shared_ptr<void> &transform, ImageBuffer &image, size_t first,
                            size_t end);

    // The lcms2 transform (as a cmsHTRANSFORM) from sRGB into `destinationIcc`
    // for the given lcms2 pixel formats, set up once per profile and formats and
    // shared: it may run on several row bands at once. Null when the profile is
    // empty or unusable.
    static std::shared_ptr<void> fromSrgb(const QByteArray &destinationIcc, uint32_t inFormat,
                                          uint32_t outFormat);

  private:
    static bool probeSrgb(const QByteArray &icc);
};
