/*
 * Produces the R, G, B pixels to be written from a rectangle of a three-channel image. The
 * rectangle is copied and resampled only when the output size differs from it; otherwise the later
 * step reads straight from the source at the crop's offset. An empty destination profile leads to
 * a plain copy with reordering and rounding, any other to an lcms2 transform. Both fill the output
 * in bands of rows.
 */
#include "platform/imaging/outputpixels.h"

#include "base/rowbands.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/resampler.h"

#include <lcms2.h>

#include <cstring>
#include <memory>

namespace
{

// Returns false in every case, so that a caller can report and return in one statement.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Copies the rectangle into a buffer of its own (only needed before resampling).
bool copyRect(const ImageBuffer &source, const CropRect &crop, ImageBuffer &out, QString *error)
{
    if (!out.allocateForWriting(crop.width, crop.height, source.bitsPerChannel(), error))
        return false;
    // Offset and length are in bytes and cover just the crop's part of a row; the rectangle must
    // already have been checked against the source.
    const size_t offset = crop.x * source.bytesPerPixel();
    const size_t bytes = crop.width * source.bytesPerPixel();
    lumetta::px::forEachRowBand(crop.height, [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y)
            std::memcpy(out.row(y), source.row(crop.y + y) + offset, bytes);
    });
    return true;
}

// sRGB stays sRGB: reorder the channels and, from 16 to 8 bits, round.
void copyRows(const ImageBuffer &in, size_t x0, size_t y0, ImageBuffer &out)
{
    // 8-bit input is B, G, R while 16-bit input is already R, G, B, so only the former is
    // reordered. The 8-bit branch writes 8-bit output only, which the choice of depth in make()
    // guarantees.
    const bool inSixteen = in.bitsPerChannel() == 16;
    const bool outSixteen = out.bitsPerChannel() == 16;
    const size_t width = out.width();
    lumetta::px::forEachRowBand(out.height(), [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const uint8_t *srcRow = in.row(y0 + y) + x0 * in.bytesPerPixel();
            uint8_t *dstRow = out.row(y);
            if (!inSixteen) { // 8-bit B, G, R to R, G, B
                for (size_t x = 0; x < width; ++x, srcRow += 3, dstRow += 3) {
                    dstRow[0] = srcRow[2];
                    dstRow[1] = srcRow[1];
                    dstRow[2] = srcRow[0];
                }
            } else if (outSixteen) {
                std::memcpy(dstRow, srcRow, width * 6);
            } else {
                const uint16_t *s = reinterpret_cast<const uint16_t *>(srcRow);
                // Adding half the divisor rounds to nearest: 128 gives 65407 / 65535 = 0, 129
                // gives 65662 / 65535 = 1, and 65535 gives 255. The largest sum, 16744192, fits in
                // 32 bits.
                for (size_t i = 0; i < width * 3; ++i)
                    dstRow[i] = uint8_t((uint32_t(s[i]) * 255u + 32767u) / 65535u);
            }
        }
    });
}

bool convertRows(const ImageBuffer &in, size_t x0, size_t y0, const QByteArray &icc, ImageBuffer &out,
                 QString *error)
{
    // The formats carry the channel order as well as the depth, so lcms2 does the reordering
    // during the conversion.
    const cmsUInt32Number inFormat = in.bitsPerChannel() == 16 ? TYPE_RGB_16 : TYPE_BGR_8;
    const cmsUInt32Number outFormat = out.bitsPerChannel() == 16 ? TYPE_RGB_16 : TYPE_RGB_8;
    const std::shared_ptr<void> shared = ColorManager::fromSrgb(icc, inFormat, outFormat);
    if (!shared)
        return fail(
            error, QStringLiteral("The colour conversion into the output colour space could not be set up."));
    void *transform = shared.get();
    const size_t width = out.width();
    lumetta::px::forEachRowBand(out.height(), [&](size_t first, size_t end) {
        // The start pointer includes the crop offset while the stride is that of the whole input
        // row, so pixels outside the crop are stepped over. The two zeros are plane strides, which
        // interleaved pixels do not need.
        cmsDoTransformLineStride(transform, in.row(y0 + first) + x0 * in.bytesPerPixel(), out.row(first),
                                 cmsUInt32Number(width), cmsUInt32Number(end - first),
                                 cmsUInt32Number(in.stride()), cmsUInt32Number(out.stride()), 0, 0);
    });
    return true;
}

} // namespace

bool OutputPixels::make(const ImageBuffer &source, const CropRect &crop, size_t width, size_t height,
                        int outputBits, const QByteArray &destinationIcc, ImageBuffer &out, QString *error)
{
    // The output is reset before the source is looked at, so the two must be different buffers.
    out.reset();
    if (source.isNull())
        return fail(error, QStringLiteral("There is no image to write."));
    if (source.channels() != 3)
        return fail(error, QStringLiteral("Only three-channel images can be written."));
    // Comparing the size with what remains after the offset avoids a sum that could wrap. In a
    // source 100 wide, x = 90 with width 20 fails because 20 > 10; the offset is tested first so
    // that the subtraction cannot go below zero.
    if (crop.width == 0 || crop.height == 0 || crop.x > source.width() || crop.y > source.height() ||
        crop.width > source.width() - crop.x || crop.height > source.height() - crop.y)
        return fail(error, QStringLiteral("The crop rectangle lies outside the image."));
    if (width == 0 || height == 0)
        return fail(error, QStringLiteral("The output size is empty."));

    // Scale first (in the working space), then convert the smaller image.
    ImageBuffer scaled;
    const ImageBuffer *in = &source;
    size_t x0 = crop.x, y0 = crop.y;
    if (width != crop.width || height != crop.height) {
        ImageBuffer rect;
        if (!copyRect(source, crop, rect, error) || !Resampler::resize(rect, width, height, scaled, error))
            return false;
        in = &scaled;
        // The scaled image holds only the crop, so its rows are read from the corner.
        x0 = y0 = 0;
    }
    // Sixteen bits need both a 16-bit source and a 16-bit request; an 8-bit source is not widened.
    const int bits = source.bitsPerChannel() == 16 && outputBits == 16 ? 16 : 8;
    if (!out.allocateForWriting(width, height, bits, error))
        return false;
    if (destinationIcc.isEmpty()) {
        copyRows(*in, x0, y0, out);
        return true;
    }
    if (!convertRows(*in, x0, y0, destinationIcc, out, error)) {
        // Drops the allocated buffer, whose pixels were not filled.
        out.reset();
        return false;
    }
    return true;
}
