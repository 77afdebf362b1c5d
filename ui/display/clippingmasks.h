#pragma once

#include <QImage>
#include <QRgb>

// The clipping warnings of a preview image, built in one pass over its rows:
// whites opaque red (0xFFFF0000) where any of red, green and blue is 254 or
// more, blacks opaque blue (0xFF0000FF) where the pixel is opaque pure black,
// both fully transparent elsewhere, in Format_ARGB32_Premultiplied at the
// source's size. A null source gives null masks.
struct ClippingMasks {
    QImage whites;
    QImage blacks;

    static ClippingMasks build(const QImage &source);
    // The same into the masks held, whose pixels are reused when they have the
    // source's size and nobody else holds them.
    void rebuild(const QImage &source);

    // Each pixel with R >= tR or G >= tG or B >= tB (atLeast) or with
    // R <= tR or G <= tG or B <= tB (otherwise) becomes bit 1 of a MonoLSB image
    // of the same size; all bits are inverted when asked.
    static QImage thresholdMask(const QImage &image, QRgb threshold, bool invert, bool atLeast);
};
