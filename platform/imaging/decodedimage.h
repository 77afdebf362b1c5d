#pragma once

#include "platform/imaging/imagebuffer.h"

#include <QByteArray>

#include <cstddef>

// What a decoder hands back: the pixels (8-bit B, G, R or 16-bit R, G, B; grey,
// palette and CMYK sources are already RGB) and the embedded RGB colour profile
// that still has to be applied (empty when there is none or it was used already).
struct DecodedImage {
    ImageBuffer pixels;
    QByteArray iccProfile;
};

// Shown a decoder's rows as they are decoded, so a caller can work on finished
// rows while the decoder goes on with the next ones. Decoders that cannot tell
// (every format but JPEG) never call it; the caller then has all rows at the end.
class DecodeObserver
{
  public:
    virtual ~DecodeObserver() = default;
    // Rows [first, end) of image.pixels hold their decoded values, and the
    // decoder will not touch them again; image.iccProfile is already the
    // profile that describes them. Called on the decoding thread, in row order.
    virtual void rowsDecoded(DecodedImage &image, size_t first, size_t end) = 0;
    // The decoder is about to return, or to free the pixels of a failed
    // decode: any work on them must have ended when this returns.
    virtual void settle() = 0;
};
