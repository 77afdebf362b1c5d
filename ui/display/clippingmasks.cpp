#include "ui/display/clippingmasks.h"

#include "base/rowbands.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace
{

constexpr QRgb kWhitesColour = 0xFFFF0000u;
constexpr QRgb kBlacksColour = 0xFF0000FFu;
// A pixel is clipped at the top from this value on, in any channel.
constexpr int kWhitesFrom = 254;
// A band is worth a thread from this many preview rows on.
constexpr int kMinBandRows = 200;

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

namespace
{

// Rows of 32-bit pixels whose colour is in bytes 0 to 2 and alpha, when there
// is one, in byte 3: every 32-bit format read here. Neither test cares about
// the order of red, green and blue, so one branch-free loop serves them all.
// Where a band finds its rows: taken once, before the bands start, so no band
// touches a QImage (whose scanLine may detach).
struct Rows {
    const uchar *in;
    qsizetype inStride;
    uchar *whites;
    uchar *blacks;
    qsizetype outStride;
    int width;
};

template <bool HasAlpha> void maskRows32(const Rows &r, std::size_t begin, std::size_t end)
{
    const int width = r.width;
    for (std::size_t y = begin; y < end; ++y) {
        const auto *in = reinterpret_cast<const uint32_t *>(r.in + qsizetype(y) * r.inStride);
        auto *w = reinterpret_cast<uint32_t *>(r.whites + qsizetype(y) * r.outStride);
        auto *b = reinterpret_cast<uint32_t *>(r.blacks + qsizetype(y) * r.outStride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = qFromLittleEndian(in[x]);
            const bool white = (p & 0xFFu) >= uint32_t(kWhitesFrom) ||
                               ((p >> 8) & 0xFFu) >= uint32_t(kWhitesFrom) ||
                               ((p >> 16) & 0xFFu) >= uint32_t(kWhitesFrom);
            const bool black = (p & 0xFFFFFFu) == 0 && (!HasAlpha || (p >> 24) == 0xFFu);
            w[x] = white ? kWhitesColour : 0u;
            b[x] = black ? kBlacksColour : 0u;
        }
    }
}

void maskRows24(const Rows &r, std::size_t begin, std::size_t end)
{
    const int width = r.width;
    for (std::size_t y = begin; y < end; ++y) {
        const uchar *in = r.in + qsizetype(y) * r.inStride;
        auto *w = reinterpret_cast<uint32_t *>(r.whites + qsizetype(y) * r.outStride);
        auto *b = reinterpret_cast<uint32_t *>(r.blacks + qsizetype(y) * r.outStride);
        for (int x = 0; x < width; ++x, in += 3) {
            const bool white = in[0] >= kWhitesFrom || in[1] >= kWhitesFrom || in[2] >= kWhitesFrom;
            const bool black = (in[0] | in[1] | in[2]) == 0;
            w[x] = white ? kWhitesColour : 0u;
            b[x] = black ? kBlacksColour : 0u;
        }
    }
}

} // namespace

ClippingMasks ClippingMasks::build(const QImage &source)
{
    ClippingMasks masks;
    masks.rebuild(source);
    return masks;
}

void ClippingMasks::rebuild(const QImage &source)
{
    if (source.isNull()) {
        whites = blacks = QImage();
        return;
    }
    Layout l;
    const QImage src = readable(source, &l);
    for (QImage *mask : {&whites, &blacks})
        if (mask->size() != src.size() || mask->format() != QImage::Format_ARGB32_Premultiplied)
            *mask = QImage(src.size(), QImage::Format_ARGB32_Premultiplied);
    if (whites.isNull() || blacks.isNull()) {
        whites = blacks = QImage();
        return;
    }
    ClippingMasks &masks = *this;
    const Rows rows{src.constBits(),     src.bytesPerLine(),          masks.whites.bits(),
                    masks.blacks.bits(), masks.whites.bytesPerLine(), src.width()};
    lumetta::px::forEachRowBand(
        std::size_t(src.height()),
        [&](std::size_t begin, std::size_t end) {
            if (l.bytes == 3)
                maskRows24(rows, begin, end);
            else if (l.a >= 0)
                maskRows32<true>(rows, begin, end);
            else
                maskRows32<false>(rows, begin, end);
        },
        kMinBandRows);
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
