#pragma once

#include "platform/imaging/imagebuffer.h"

#include <QByteArray>

// What a decoder hands back: the pixels (8-bit B, G, R or 16-bit R, G, B; grey,
// palette and CMYK sources are already RGB) and the embedded RGB colour profile
// that still has to be applied (empty when there is none or it was used already).
struct DecodedImage {
    ImageBuffer pixels;
    QByteArray iccProfile;
};
