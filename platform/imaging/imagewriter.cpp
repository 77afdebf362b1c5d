#include "platform/imaging/imagewriter.h"

#include "base/rowbands.h"

#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/jpegencoder.h"
#include "platform/imaging/outputfile.h"
#include "platform/imaging/outputprofile.h"
#include "platform/imaging/outputrows.h"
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
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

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

// The same thumbnail made from the photo's own rectangle before the output is
// built: scaled first, then converted (only its 256 pixels a side are).
QByteArray thumbnailOfRect(const ImageBuffer &source, const CropRect &crop, const QByteArray &conversion)
{
    const size_t w = crop.width, h = crop.height;
    const size_t tw = h <= w ? 256 : std::max<size_t>(1, w * 256 / h);
    const size_t th = h <= w ? std::max<size_t>(1, h * 256 / w) : 256;
    ImageBuffer rect, small, rgb;
    const ImageBuffer *from = &source;
    if (crop.x != 0 || crop.y != 0 || crop.width != source.width() || crop.height != source.height()) {
        if (!rect.allocateForWriting(crop.width, crop.height, source.bitsPerChannel(), nullptr))
            return {};
        const size_t offset = crop.x * source.bytesPerPixel();
        const size_t bytes = crop.width * source.bytesPerPixel();
        for (size_t y = 0; y < crop.height; ++y)
            std::memcpy(rect.row(y), source.row(crop.y + y) + offset, bytes);
        from = &rect;
    }
    QByteArray bytes;
    if (Resampler::resize(*from, tw, th, small, nullptr) &&
        OutputPixels::make(small, CropRect{0, 0, tw, th}, tw, th, 8, conversion, rgb, nullptr))
        JpegEncoder::encode(rgb, 80, &bytes, nullptr);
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

// Straight into the file, for BMP and for pixels too large to be held in
// memory as one encoded block.
bool encodeToFile(OutputType type, const ImageBuffer &rgb, const QString &path,
                  const EncodeSettings &settings, QString *error)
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
    EncodeSettings settings;
    settings.jpegQuality = std::clamp(int(std::lround(request.plan.quality * 100.0f)), 1, 100);
    settings.dpi = metadata.dpi() > 0 ? metadata.dpi() : 72;
    settings.icc = profile.embedded;
    settings.software = request.software;
    if (type == OutputType::Jpeg)
        return writeJpeg(request, metadata, profile, settings, error);

    ImageBuffer rgb;
    QString failure;
    const int bits = OutputTypes::keepsSixteenBits(type) ? 16 : 8;
    if (!OutputPixels::make(*request.pixels, request.crop, request.plan.width, request.plan.height, bits,
                            profile.conversion, rgb, &failure))
        return fail(error, failure);

    ReplacingFile target(request.destination);
    const bool inMemory =
        (type == OutputType::Png || type == OutputType::Tiff) && TiffEncoder::fitsInMemory(rgb);
    if (!inMemory) {
        const QString temp = target.create(error);
        if (temp.isEmpty() || !encodeToFile(type, rgb, temp, settings, error))
            return false;
        if (type != OutputType::Bmp)
            qWarning() << "ImageWriter::write : the photo is too large to carry its metadata over";
        return target.commit(error);
    }
    // Encoded into memory and tagged there: the file is written once, whole,
    // every byte checked, and only then takes the destination's name.
    QByteArray encoded;
    const bool encodedOk = type == OutputType::Png ? PngEncoder::encode(rgb, settings, &encoded, error)
                                                   : TiffEncoder::encode(rgb, settings, &encoded, error);
    if (!encodedOk)
        return false;
    SavedMetadata::Written written;
    written.type = type;
    written.width = rgb.width();
    written.height = rgb.height();
    written.dpi = settings.dpi;
    written.software = request.software;
    written.icc = profile.embedded;
    written.srgb = profile.isSrgb();
    rgb.reset(); // the pixels are in the encoded block now
    QByteArray tagged;
    const bool taggedOk = metadata.applyTo(encoded, written, &tagged, &failure);
    if (!taggedOk) {
        // The pixels matter more than the tags: the file keeps the encoded
        // pixels, without the metadata that could not be carried over.
        qWarning() << "ImageWriter::write :" << failure;
    } else {
        encoded.clear();
    }
    const QString temp = target.create(error);
    if (temp.isEmpty())
        return false;
    if (!OutputFile::writeAll(temp, taggedOk ? tagged : encoded, error))
        return false;
    return target.commit(error);
}

bool ImageWriter::writeJpeg(const WriteRequest &request, const SavedMetadata &metadata,
                            const OutputProfile &profile, const EncodeSettings &settings, QString *error)
{
    // Encoded into memory and tagged there: the file is written once, whole,
    // every byte checked, and only then takes the destination's name.
    const ImageBuffer &source = *request.pixels;
    const CropRect &crop = request.crop;
    const bool atOwnSize = request.plan.width == crop.width && request.plan.height == crop.height;
    ByteChunks encoded;
    QByteArray thumbnail;
    QString failure;
    size_t width = 0, height = 0;
    if (atOwnSize && source.bitsPerChannel() == 8 && source.channels() == 3) {
        // The photo's rows go to the encoder as they are, or converted a
        // window at a time: no full-size copy of the written pixels is made.
        OutputRows rows;
        if (!rows.start(source, crop, profile.conversion, &failure))
            return fail(error, failure);
        JpegEncoder::Rows feed;
        feed.width = width = crop.width;
        feed.height = height = crop.height;
        feed.bgr = true;
        // A large photo is encoded in strips on several threads, each strip
        // converting its own rows; a smaller one in one go, its rows
        // converted a window ahead of the encoder.
        feed.concurrent = rows.servesSourceRows() || JpegEncoder::encodesInStrips(width, height);
        if (feed.concurrent)
            feed.fetch = [&rows](size_t first, size_t count, uint8_t **out) {
                return rows.fetchOnThisThread(first, count, out);
            };
        else
            feed.fetch = [&rows](size_t first, size_t count, uint8_t **out) {
                return rows.fetch(first, count, out);
            };
        // The thumbnail reads the same rows the encoder does: it is made
        // beside the encoder, which keeps one core busy.
        auto makeThumbnail = [&]() {
            try {
                thumbnail = thumbnailOfRect(source, crop, profile.conversion);
            } catch (...) {
                thumbnail.clear(); // out of memory: a file without a thumbnail, as when it fails
            }
        };
        lumetta::px::Beside beside;
        beside.start(makeThumbnail);
        const bool encodedOk = JpegEncoder::encodeRows(feed, settings, &encoded, error);
        beside.wait();
        if (!encodedOk)
            return false;
    } else {
        ImageBuffer rgb;
        if (!OutputPixels::make(source, crop, request.plan.width, request.plan.height, 8, profile.conversion,
                                rgb, &failure))
            return fail(error, failure);
        JpegEncoder::Rows feed;
        feed.width = width = rgb.width();
        feed.height = height = rgb.height();
        feed.fetch = [&rgb](size_t first, size_t count, uint8_t **out) {
            for (size_t i = 0; i < count; ++i)
                out[i] = rgb.row(first + i);
            return true;
        };
        feed.concurrent = true;
        if (!JpegEncoder::encodeRows(feed, settings, &encoded, error))
            return false;
        thumbnail = thumbnailOf(rgb);
    }

    SavedMetadata::Written written;
    written.type = OutputType::Jpeg;
    written.width = width;
    written.height = height;
    written.dpi = settings.dpi;
    written.software = request.software;
    written.icc = profile.embedded;
    written.srgb = profile.isSrgb();
    written.jpegThumbnail = thumbnail;
    ByteChunks tagged;
    const bool taggedOk = metadata.applyTo(encoded, written, &tagged, &failure);
    if (!taggedOk) {
        // The pixels matter more than the tags: the file keeps the encoded
        // pixels, without the metadata that could not be carried over.
        qWarning() << "ImageWriter::write :" << failure;
    }
    ReplacingFile target(request.destination);
    const QString temp = target.create(error);
    if (temp.isEmpty())
        return false;
    if (!OutputFile::writeAll(temp, taggedOk ? tagged : encoded, error))
        return false;
    return target.commit(error);
}
