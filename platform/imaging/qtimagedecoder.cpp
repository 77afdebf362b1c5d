#include "platform/imaging/qtimagedecoder.h"

#include <QImage>
#include <QImageReader>

#include <cstring>

bool QtImageDecoder::decode(const QString &path, DecodedImage &out, QString *error)
{
    out.pixels.reset();
    out.iccProfile.clear();
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && (size_t(size.width()) * size_t(size.height()) > ImageBuffer::kMaxPixels)) {
        if (error)
            *error = QStringLiteral("The image is too large (%1 x %2 pixels).")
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
