#include "platform/imaging/qtimagedecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>

namespace
{

// How many pixels one byte of a BMP or GIF file can stand for, at the most: an
// LZW code of GIF gives at most 4096 pixels for at least 3 bits (after its
// table fills, well under 3000 per byte), a run of RLE-compressed BMP 255
// pixels for 2 bytes. A file declaring far more is refused before the image is
// allocated and filled.
constexpr size_t kMaxPixelsPerByte = 4096;

// A GIF's logical screen: the reader reports the first frame's size, yet the
// whole screen is allocated and filled. Empty for other files.
QSize gifScreenSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !head.startsWith("GIF"))
        return {};
    const auto le16 = [&head](int at) { return int(uint8_t(head[at])) | (int(uint8_t(head[at + 1])) << 8); };
    return QSize(le16(6), le16(8));
}

} // namespace

bool QtImageDecoder::decode(const QString &path, DecodedImage &out, QString *error)
{
    out.pixels.reset();
    out.iccProfile.clear();
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size().expandedTo(gifScreenSize(path));
    const size_t pixels = size.isValid() ? size_t(size.width()) * size_t(size.height()) : 0;
    if (pixels > ImageBuffer::kMaxPixels) {
        if (error)
            *error = QStringLiteral("The image is too large (%1 x %2 pixels).")
                         .arg(size.width())
                         .arg(size.height());
        return false;
    }
    if (pixels / kMaxPixelsPerByte > size_t(std::max<qint64>(QFileInfo(path).size(), 0))) {
        if (error)
            *error =
                QStringLiteral("The image is damaged: %1 x %2 pixels cannot be held in a file this small.")
                    .arg(size.width())
                    .arg(size.height());
        return false;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        if (error)
            *error = QStringLiteral("The image cannot be decoded: %1").arg(reader.errorString());
        return false;
    }
    image = image.convertToFormat(QImage::Format_RGB888);
    QString failure;
    if (image.isNull() ||
        !out.pixels.allocateForWriting(size_t(image.width()), size_t(image.height()), 8, &failure)) {
        if (error)
            *error = failure.isEmpty() ? QStringLiteral("The image cannot be converted to RGB.") : failure;
        return false;
    }
    for (size_t y = 0; y < out.pixels.height(); ++y) {
        const uchar *src = image.constScanLine(int(y));
        uint8_t *dst = out.pixels.row(y);
        for (size_t x = 0; x < out.pixels.width(); ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return true;
}
