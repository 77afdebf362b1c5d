#include "platform/imaging/imagewriter.h"

#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/jpegencoder.h"
#include "platform/imaging/outputfile.h"
#include "platform/imaging/outputprofile.h"
#include "platform/imaging/outputtype.h"
#include "platform/imaging/pngencoder.h"
#include "platform/imaging/replacingfile.h"
#include "platform/imaging/resampler.h"
#include "platform/imaging/savedmetadata.h"
#include "platform/imaging/tiffencoder.h"

#include <QDebug>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace
{

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// A 256-pixel-wide (or high) JPEG of the written pixels for the EXIF thumbnail.
QByteArray thumbnailOf(const ImageBuffer &rgb)
{
    const size_t w = rgb.width(), h = rgb.height();
    const size_t tw = h <= w ? 256 : std::max<size_t>(1, w * 256 / h);
    const size_t th = h <= w ? std::max<size_t>(1, h * 256 / w) : 256;
    ImageBuffer small;
    QByteArray bytes;
    if (Resampler::resize(rgb, tw, th, small, nullptr))
        JpegEncoder::encode(small, 80, &bytes, nullptr);
    return bytes;
}

bool writeBmp(const ImageBuffer &rgb, const QString &path, QString *error)
{
    const QImage image(rgb.data(), int(rgb.width()), int(rgb.height()), int(rgb.stride()),
                       QImage::Format_RGB888);
    if (!image.save(path, "BMP"))
        return fail(error, QStringLiteral("The BMP file could not be written."));
    return true;
}

bool encode(OutputType type, const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
            QString *error)
{
    switch (type) {
    case OutputType::Tiff:
        return TiffEncoder::write(rgb, path, settings, error);
    case OutputType::Png:
        return PngEncoder::write(rgb, path, settings, error);
    case OutputType::Bmp:
        return writeBmp(rgb, path, error);
    case OutputType::Jpeg:
        return JpegEncoder::write(rgb, path, settings, error);
    case OutputType::Photoshop:
        break;
    }
    return fail(error, QStringLiteral("Photoshop files cannot be written on this system."));
}

} // namespace

bool ImageWriter::write(const WriteRequest &request, QString *error)
{
    if (!request.pixels || request.pixels->isNull())
        return fail(error, QStringLiteral("The photo could not be loaded, so nothing was written."));
    const OutputType type = OutputTypes::fromPath(request.destination);
    if (type == OutputType::Photoshop)
        return fail(error, QStringLiteral("Photoshop files cannot be written on this system."));

    SavedMetadata ownMetadata;
    if (!request.metadata)
        ownMetadata = SavedMetadata::read(request.source);
    const SavedMetadata &metadata = request.metadata ? *request.metadata : ownMetadata;

    // BMP carries no profile, so its pixels stay sRGB whatever was asked.
    const OutputProfile profile =
        type == OutputType::Bmp
            ? OutputProfile()
            : OutputProfile::choose(request.options.colourSpaceCode, metadata.iccProfile(),
                                    request.proPhotoProfile, request.adobeProfile);
    ImageBuffer rgb;
    QString failure;
    const int bits = OutputTypes::keepsSixteenBits(type) ? 16 : 8;
    if (!OutputPixels::make(*request.pixels, request.crop, request.plan.width, request.plan.height, bits,
                            profile.conversion, rgb, &failure))
        return fail(error, failure);

    EncodeSettings settings;
    settings.jpegQuality = std::clamp(int(std::lround(request.plan.quality * 100.0f)), 1, 100);
    settings.dpi = metadata.dpi() > 0 ? metadata.dpi() : 72;
    settings.icc = profile.embedded;
    settings.software = request.software;

    ReplacingFile target(request.destination);
    const QString temp = target.create(error);
    if (temp.isEmpty())
        return false;
    if (!encode(type, rgb, temp, settings, error))
        return false;
    if (type != OutputType::Bmp) {
        SavedMetadata::Written written;
        written.type = type;
        written.width = rgb.width();
        written.height = rgb.height();
        written.dpi = settings.dpi;
        written.software = request.software;
        written.icc = profile.embedded;
        if (type == OutputType::Jpeg)
            written.jpegThumbnail = thumbnailOf(rgb);
        QFile encodedFile(temp);
        if (!encodedFile.open(QIODevice::ReadOnly))
            return fail(
                error,
                QStringLiteral("The written file could not be read back: %1").arg(encodedFile.errorString()));
        const QByteArray encoded = encodedFile.readAll();
        encodedFile.close();
        QByteArray tagged;
        if (metadata.applyTo(encoded, written, &tagged, &failure)) {
            // Written once more as a whole, every byte checked: a disk that
            // fills now fails the save instead of leaving a cut file.
            if (!OutputFile::writeAll(temp, tagged, error))
                return false;
        } else {
            // The pixels matter more than the tags: the file keeps the encoded
            // pixels, without the metadata that could not be carried over.
            qWarning() << "ImageWriter::write :" << failure;
        }
    }
    return target.commit(error);
}
