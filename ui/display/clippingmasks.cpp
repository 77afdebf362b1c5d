#include "ui/display/clippingmasks.h"

#include <cstdint>
#include <cstring>

namespace
{

constexpr QRgb kWhitesColour = 0xFFFF0000u;
constexpr QRgb kBlacksColour = 0xFF0000FFu;
// A pixel is clipped at the top from this value on, in any channel.
constexpr int kWhitesFrom = 254;

// Where red, green, blue and alpha sit in a pixel's bytes, for the formats read
// directly; other formats are converted once to ARGB32 first.
struct Layout {
    int bytes = 0; // 0: not read directly
    int r = 0, g = 0, b = 0;
    int a = -1; // -1: always opaque
};

Layout layoutOf(QImage::Format format)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    switch (format) {
    case QImage::Format_RGB32:
        return {4, 2, 1, 0, -1};
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return {4, 2, 1, 0, 3};
    case QImage::Format_RGBX8888:
        return {4, 0, 1, 2, -1};
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return {4, 0, 1, 2, 3};
    case QImage::Format_RGB888:
        return {3, 0, 1, 2, -1};
    case QImage::Format_BGR888:
        return {3, 2, 1, 0, -1};
    default:
        return {};
    }
#else
    Q_UNUSED(format);
    return {};
#endif
}

// The source as it is when its format is read directly, else an ARGB32 copy.
QImage readable(const QImage &source, Layout *layout)
{
    *layout = layoutOf(source.format());
    if (layout->bytes)
        return source;
    const QImage converted = source.convertToFormat(QImage::Format_ARGB32);
    *layout = layoutOf(converted.format());
    return converted;
}

} // namespace

ClippingMasks ClippingMasks::build(const QImage &source)
{
    ClippingMasks masks;
    if (source.isNull())
        return masks;
    Layout l;
    const QImage src = readable(source, &l);
    const int width = src.width();
    const int height = src.height();
    masks.whites = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    masks.blacks = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (masks.whites.isNull() || masks.blacks.isNull())
        return ClippingMasks();
    for (int y = 0; y < height; ++y) {
        const uchar *in = src.constScanLine(y);
        auto *whites = reinterpret_cast<QRgb *>(masks.whites.scanLine(y));
        auto *blacks = reinterpret_cast<QRgb *>(masks.blacks.scanLine(y));
        for (int x = 0; x < width; ++x, in += l.bytes) {
            const int r = in[l.r], g = in[l.g], b = in[l.b];
            const bool opaque = l.a < 0 || in[l.a] == 0xFF;
            whites[x] = (r >= kWhitesFrom) | (g >= kWhitesFrom) | (b >= kWhitesFrom) ? kWhitesColour : 0u;
            blacks[x] = opaque && (r | g | b) == 0 ? kBlacksColour : 0u;
        }
    }
    return masks;
}

QImage ClippingMasks::thresholdMask(const QImage &image, QRgb threshold, bool invert, bool atLeast)
{
    if (image.isNull())
        return QImage();
    QImage mask(image.size(), QImage::Format_MonoLSB);
    if (mask.isNull())
        return QImage();
    mask.setColorCount(2);
    mask.setColor(0, 0xFF000000u);
    mask.setColor(1, 0xFFFFFFFFu);
    mask.fill(0);
    Layout l;
    const QImage src = readable(image, &l);
    const int tr = qRed(threshold), tg = qGreen(threshold), tb = qBlue(threshold);
    const int width = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const uchar *in = src.constScanLine(y);
        uchar *bits = mask.scanLine(y);
        for (int x = 0; x < width; ++x, in += l.bytes) {
            const int r = in[l.r], g = in[l.g], b = in[l.b];
            const bool marked = atLeast ? (r >= tr || g >= tg || b >= tb) : (r <= tr || g <= tg || b <= tb);
            if (marked)
                bits[x >> 3] |= uchar(1u << (x & 7));
        }
    }
    if (invert)
        mask.invertPixels();
    return mask;
}
