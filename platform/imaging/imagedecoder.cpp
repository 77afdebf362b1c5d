/*
 * Opens a photo by content, not by file extension: the path is first checked to be a regular file,
 * then its leading bytes choose the decoder that fills the DecodedImage. Running out of memory in
 * any of these decoders is caught in one place and becomes an ordinary failure with a message.
 */
#include "platform/imaging/imagedecoder.h"

#include "platform/imaging/filekind.h"
#include "platform/imaging/jpegdecoder.h"
#include "platform/imaging/pngdecoder.h"
#include "platform/imaging/qtimagedecoder.h"
#include "platform/imaging/tiffdecoder.h"

#include <QFile>

#include <cstring>
#include <new>

ImageDecoder::Format ImageDecoder::sniff(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Format::Unknown;
    // Eight bytes cover the longest signature, PNG's. A shorter file yields fewer, and the length
    // test in `starts` then rules out the longer signatures.
    const QByteArray head = file.read(8);
    auto starts = [&head](const char *magic, int length) {
        return head.size() >= length && std::memcmp(head.constData(), magic, size_t(length)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return Format::Jpeg;
    // Both byte orders of classic TIFF (*) and BigTIFF (+). Their zero bytes are why lengths are
    // passed explicitly and memcmp is used.
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return Format::Tiff;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return Format::Png;
    if (starts("BM", 2))
        return Format::Bmp;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return Format::Gif;
    return Format::Unknown;
}

bool ImageDecoder::decode(const QString &path, DecodedImage &out, QString *error, int coverSide,
                          DecodeObserver *observer)
{
    const QString refusal = FileKind::refusal(path);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    // A file can still ask for more memory than there is; that is a clear
    // failure of this photo, never the end of the application.
    try {
        return decodeSniffed(path, out, error, coverSide, observer);
    } catch (const std::bad_alloc &) {
        // Must come before the reset: the observer may still have work running on these pixels,
        // and settle() returns only when it has ended.
        if (observer)
            observer->settle();
        out.pixels.reset();
        out.iccProfile.clear();
        if (error)
            *error = QStringLiteral("There is not enough memory to open the photo.");
        return false;
    }
}

bool ImageDecoder::decodeSniffed(const QString &path, DecodedImage &out, QString *error, int coverSide,
                                 DecodeObserver *observer)
{
    switch (sniff(path)) {
    case Format::Jpeg:
        // Only this decoder receives coverSide and the observer.
        return JpegDecoder::decode(path, out, error, coverSide, observer);
    case Format::Tiff:
        return TiffDecoder::decode(path, out, error);
    case Format::Png:
        return PngDecoder::decode(path, out, error);
    case Format::Bmp:
    case Format::Gif:
        return QtImageDecoder::decode(path, out, error);
    case Format::Unknown:
        break;
    }
    // sniff also answers Unknown when the file cannot be opened, for instance because it vanished
    // after the first check.
    if (error)
        *error = QFile::exists(path) ? QStringLiteral("The file is not in a photo format that can be opened.")
                                     : QStringLiteral("The file does not exist.");
    return false;
}
