/*
 * Writes a corrected, turned and cropped copy of one photo. save() hands a single pixel buffer
 * from step to step: loaded or taken over, corrected in place, replaced by its turned version,
 * then passed to the writer with a crop rectangle. The order matters, since the rectangle is
 * counted in turned pixels and the output size is planned from the rectangle. A step that fails
 * returns before the writer is called.
 */
#include "platform/photoio/photosaver.h"

#include "model/params/cropsettings.h"
#include "platform/apply/outputorientation.h"
#include "platform/imaging/imagewriter.h"
#include "platform/imaging/outputtype.h"
#include "platform/imaging/savedmetadata.h"
#include "platform/photoio/photoloader.h"
#include "platform/photoio/vekrawengine.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// The crop comes as centre and size, the rectangle wants its top left corner: centre 50, 40 with
// size 20 by 10 gives corner 40, 35.
CropSettings cropSettingsOf(const VEKCropParams &c)
{
    CropSettings s;
    s.active = true;
    s.flipHorizontal = c.flipHorizontal;
    s.flipVertical = c.flipVertical;
    s.angle = c.angle;
    s.rect = QRectF(c.centerX - c.width / 2.0, c.centerY - c.height / 2.0, c.width, c.height);
    return s;
}

// Turns the pixels by the crop's flips and quarter turns (nothing to do for
// an upright, unmirrored crop).
bool orient(ImageBuffer &pixels, const CropSettings &crop, QString *error)
{
    // The remainder treats whole rounds like no turn at all, so four quarter turns also skip the
    // copy.
    if (!crop.flipHorizontal && !crop.flipVertical && OutputOrientation::quarterTurns(crop.angle) % 4 == 0)
        return true;
    OutputOrientation::Pixels turned;
    if (!OutputOrientation::orientBuffer(pixels.data(), pixels.byteCount(), int(pixels.width()),
                                         int(pixels.height()), pixels.stride(), int(pixels.bytesPerPixel()),
                                         0, &crop, nullptr, &turned))
        return fail(error, QStringLiteral("The photo could not be turned."));
    ImageBuffer result;
    if (!result.allocateForWriting(size_t(turned.width), size_t(turned.height), pixels.bitsPerChannel(),
                                   error))
        return false;
    // The turned bytes and the new buffer may pad their rows differently, so each row is copied on
    // its own and without its padding.
    const size_t rowBytes = result.width() * result.bytesPerPixel();
    for (size_t y = 0; y < result.height(); ++y)
        std::memcpy(result.row(y), turned.bytes.data() + y * turned.stride, rowBytes);
    // The caller's buffer is replaced only here, after both steps that can fail.
    pixels = std::move(result);
    return true;
}

// Expects pixels that orient() has already turned.
CropRect cropInPixels(const ImageBuffer &pixels, const CropSettings &crop)
{
    // The rectangle is measured on the photo before the turn.
    const bool odd = OutputOrientation::quarterTurns(crop.angle) % 2 != 0;
    // An odd number of quarter turns has swapped the sides, which is undone here: a turned buffer
    // of 3000 by 4000 gives w = 4000 and h = 3000.
    const int w = int(odd ? pixels.height() : pixels.width());
    const int h = int(odd ? pixels.width() : pixels.height());
    const QRectF r = OutputOrientation::cropRectInPixels(crop, w, h, 1.0);
    CropRect c;
    const double x0 = std::clamp(r.x(), 0.0, double(pixels.width()));
    const double y0 = std::clamp(r.y(), 0.0, double(pixels.height()));
    c.x = size_t(x0);
    c.y = size_t(y0);
    // The limit uses the truncated corner, so the rectangle ends inside the buffer: 100 pixels
    // wide, x 90.6 and width 20 give c.x = 90 and a width of 10.
    c.width = size_t(std::clamp(r.width(), 1.0, double(pixels.width() - c.x)));
    c.height = size_t(std::clamp(r.height(), 1.0, double(pixels.height() - c.y)));
    return c;
}

} // namespace

bool PhotoSaver::save(const Job &job, const Apply &apply, QString *error)
{
    const OutputType type = OutputTypes::fromPath(job.destination);
    if (type == OutputType::Photoshop)
        return fail(error, QStringLiteral("Photoshop files cannot be written on this system."));
    // Everything the new file carries over is read before anything is written,
    // so a photo saved over itself loses nothing.
    const SavedMetadata metadata = SavedMetadata::read(job.source);

    // Declared outside the branch that uses it, so the RAW file stays open until save() returns
    // and its destructor closes it.
    VEKRawEngine rawFile(job.rawLibrary);
    ImageBuffer pixels;
    PhotoLoader::Result loaded;
    bool eightBit = true;
    if (job.opened && !job.opened->isNull()) {
        // The job is const but the buffer it points to is not: its pixels are moved out, so others
        // sharing the pointer must not count on them afterwards.
        pixels = std::move(*job.opened);
    } else {
        PhotoLoader::Request request;
        request.path = job.source;
        request.previewSize = 1200;
        request.makePreview = false; // the correction needs none
        request.keepFull = true;
        request.keepSixteenBit = OutputTypes::keepsSixteenBits(type);
        request.raw = job.raw;
        request.rawEngine = job.rawLibrary ? &rawFile : nullptr;
        if (!PhotoLoader::load(request, loaded))
            return fail(error, QStringLiteral("\"%1\" could not be opened: %2")
                                   .arg(QFileInfo(job.source).fileName(), loaded.error));
        // The 16-bit pixels are taken only when the flag is set and the buffer is really filled;
        // otherwise the 8-bit ones go on.
        eightBit = !(loaded.sixteenBit && !loaded.full16.isNull());
        pixels = eightBit ? std::move(loaded.full) : std::move(loaded.full16);
    }
    if (pixels.isNull())
        return fail(error, QStringLiteral("\"%1\" has no pixels.").arg(QFileInfo(job.source).fileName()));
    QString failure;
    // An empty apply counts as a failed correction, and the default message below stands in when
    // no reason was given.
    const bool applied = apply && apply(pixels, &failure);
    if (!applied)
        return fail(error, failure.isEmpty()
                               ? QStringLiteral("The correction could not be applied; nothing was saved.")
                               : failure);

    const CropSettings crop = cropSettingsOf(job.crop);
    if (!orient(pixels, crop, error))
        return false;

    WriteRequest write;
    write.source = job.source;
    write.destination = job.destination;
    // The request only borrows the pixels and the metadata; both are locals that outlive the write
    // call.
    write.pixels = &pixels;
    write.crop = cropInPixels(pixels, crop);
    write.options = job.options;
    write.plan = SavePlan::make(job.options, write.crop.width, write.crop.height);
    write.software = job.software;
    write.proPhotoProfile = job.proPhotoProfile;
    write.adobeProfile = job.adobeProfile;
    write.metadata = &metadata;
    return ImageWriter::write(write, error);
}
