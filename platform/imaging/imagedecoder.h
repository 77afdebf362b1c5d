#pragma once

#include "platform/imaging/decodedimage.h"

#include <QString>

// Picks the decoder by the file's first bytes (not its name): JPEG, TIFF, PNG,
// BMP or GIF. Anything else fails with a message.
class ImageDecoder
{
  public:
    enum class Format { Unknown, Jpeg, Tiff, Png, Bmp, Gif };

    static Format sniff(const QString &path);
    // `coverSide` > 0 lets a JPEG decode at a reduced scale whose longer side
    // still reaches it; other formats decode whole. `observer` is shown the rows
    // as they are decoded (JPEG only; it is always settled before this returns).
    static bool decode(const QString &path, DecodedImage &out, QString *error, int coverSide = 0,
                       DecodeObserver *observer = nullptr);

  private:
    static bool decodeSniffed(const QString &path, DecodedImage &out, QString *error, int coverSide,
                              DecodeObserver *observer);
};
