/*
 * Writes R, G, B pixels as an uncompressed TIFF through libtiff, either into a byte array or
 * straight to a file. Both routes share one writer for tags and rows and differ in how the TIFF is
 * opened: the memory route hands libtiff callbacks over a growing block, the other lets it open
 * the path itself. An error handler bound at opening keeps libtiff's first message in a string
 * local to the calling function, which must outlive the open TIFF.
 */
#include "platform/imaging/tiffencoder.h"

#include "platform/imaging/imagebuffer.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace
{

// Keeps the first message only, cut to 511 bytes. The nonzero return stops libtiff from also
// calling its process-wide handler.
int onError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *first = static_cast<QString *>(user);
    if (first->isEmpty()) {
        char text[512];
        vsnprintf(text, sizeof text, fmt, ap);
        *first = QStringLiteral("%1: %2").arg(QString::fromUtf8(module ? module : "TIFF"),
                                              QString::fromUtf8(text));
    }
    return 1;
}

int onWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

namespace
{

// A growing block of memory libtiff writes into as into a file.
struct MemoryFile {
    // Borrowed from the caller of encode; it has to stay alive until TIFFClose has returned.
    QByteArray *bytes;
    // May lie past the end after a seek; the next write then fills the gap.
    qint64 position = 0;
    // Set by a refused write and never cleared, so a failure during closing is still seen.
    bool failed = false;
};

// Reads short at the end: with 100 bytes held and the position at 90, a request for 20 returns 10.
// At or past the end it returns 0.
tmsize_t readMemory(thandle_t h, void *data, tmsize_t size)
{
    auto *f = static_cast<MemoryFile *>(h);
    const qint64 n = std::max<qint64>(0, std::min<qint64>(size, f->bytes->size() - f->position));
    if (n > 0)
        std::memcpy(data, f->bytes->constData() + f->position, size_t(n));
    f->position += n;
    return tmsize_t(n);
}

tmsize_t writeMemory(thandle_t h, void *data, tmsize_t size)
{
    auto *f = static_cast<MemoryFile *>(h);
    const qint64 end = f->position + qint64(size);
    // QByteArray sizes are handled as int here, so a write ending beyond that range is refused
    // before any narrowing cast.
    if (size < 0 || end > qint64(std::numeric_limits<int>::max()) - 1) {
        f->failed = true;
        return 0;
    }
    // A write that ends within the bytes already held, as when libtiff goes back to patch the
    // header, overwrites them and leaves the size alone.
    if (end > f->bytes->size()) {
        // Grown by half again each time, so a long run of strips copies little.
        if (end > f->bytes->capacity())
            f->bytes->reserve(
                int(std::min<qint64>(std::numeric_limits<int>::max() - 1,
                                     std::max<qint64>(end, qint64(f->bytes->capacity()) * 3 / 2))));
        const int before = f->bytes->size();
        f->bytes->resize(int(end));
        // resize leaves new bytes uninitialised. If a seek went past the end, say to 110 with 100
        // bytes held, bytes 100 to 109 are zeroed here so that no stray memory reaches the file.
        if (f->position > before)
            std::memset(f->bytes->data() + before, 0, size_t(f->position - before));
    }
    std::memcpy(f->bytes->data() + f->position, data, size_t(size));
    f->position = end;
    return size;
}

// Only moves the position; the block itself grows on the next write. Any whence other than
// SEEK_CUR and SEEK_END counts from the start.
toff_t seekMemory(thandle_t h, toff_t offset, int whence)
{
    auto *f = static_cast<MemoryFile *>(h);
    const qint64 base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->bytes->size() : 0;
    f->position = base + qint64(offset);
    return toff_t(f->position);
}

// Nothing to release: the bytes belong to the caller.
int closeMemory(thandle_t)
{
    return 0;
}

toff_t sizeOfMemory(thandle_t h)
{
    return toff_t(static_cast<MemoryFile *>(h)->bytes->size());
}

// Zero tells libtiff there is no mapping, so it goes through the read callback.
int mapNothing(thandle_t, void **, toff_t *)
{
    return 0;
}

void unmapNothing(thandle_t, void *, toff_t) {}

// Tags and rows into an open TIFF; true when libtiff took all of them.
bool fill(TIFF *tif, const ImageBuffer &rgb, const EncodeSettings &settings)
{
    const uint16_t bits = uint16_t(rgb.bitsPerChannel());
    const size_t rowBytes = rgb.width() * rgb.bytesPerPixel();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    // Strips of about 256 KiB: rows of 18000 bytes give 14 rows per strip. A row longer than
    // 262144 bytes divides to 0 and is raised to one row per strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 uint32_t(std::max<size_t>(1, (256 * 1024) / std::max<size_t>(1, rowBytes))));
    // Without a known resolution the three tags are left out rather than written as zero.
    if (settings.dpi > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(settings.dpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(settings.dpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    }
    if (!settings.software.isEmpty())
        TIFFSetField(tif, TIFFTAG_SOFTWARE, settings.software.constData());
    if (!settings.icc.isEmpty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(settings.icc.size()), settings.icc.constData());

    bool ok = true;
    // Rows go in order from the top, matching the orientation tag, and the first failed row ends
    // the loop.
    for (size_t y = 0; ok && y < rgb.height(); ++y)
        ok = TIFFWriteScanline(tif, const_cast<uint8_t *>(rgb.row(y)), uint32_t(y), 0) == 1;
    // Flushing writes the last strip and the directory now, while a failure can still be returned;
    // TIFFClose returns nothing.
    return ok && TIFFFlush(tif) == 1;
}

TIFFOpenOptions *openOptions(QString *libraryError)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, libraryError);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, nullptr);
    return options;
}

QString failure(const QString &libraryError)
{
    // An empty message means that libtiff reported nothing, so the text can only suggest a cause.
    return libraryError.isEmpty()
               ? QStringLiteral("The TIFF file could not be written completely (is the disk full?).")
               : QStringLiteral("The TIFF file could not be written: %1").arg(libraryError);
}

} // namespace

bool TiffEncoder::fitsInMemory(const ImageBuffer &rgb)
{
    // A classic TIFF of the pixels and its tags in one QByteArray, with room to spare.
    return rgb.width() * rgb.height() * rgb.bytesPerPixel() < size_t(std::numeric_limits<int>::max()) / 2;
}

bool TiffEncoder::encode(const ImageBuffer &rgb, const EncodeSettings &settings, QByteArray *out,
                         QString *error)
{
    // The size check comes before the reservation below, whose int cast relies on it.
    if (rgb.isNull() || !out || !fitsInMemory(rgb))
        return fail(error, QStringLiteral("There is no image to write."));
    out->clear();
    // Pixels, 64 KiB for tags and strip tables, and the profile are reserved at once, so the block
    // seldom has to move while growing.
    out->reserve(
        int(rgb.width() * rgb.height() * rgb.bytesPerPixel() + 64 * 1024 + size_t(settings.icc.size())));
    MemoryFile file{out};
    QString libraryError;
    TIFFOpenOptions *options = openOptions(&libraryError);
    TIFF *tif = TIFFClientOpenExt("memory", "w", &file, readMemory, writeMemory, seekMemory, closeMemory,
                                  sizeOfMemory, mapNothing, unmapNothing, options);
    // libtiff has copied the handlers by now, so the options can go whether or not opening worked.
    TIFFOpenOptionsFree(options);
    if (!tif)
        return fail(error, QStringLiteral("Not enough memory to write the TIFF file."));
    const bool ok = fill(tif, rgb, settings) && !file.failed;
    TIFFClose(tif);
    // Checked again because TIFFClose may still write through the callbacks. On failure the caller
    // gets an empty array, not a partial file.
    if (!ok || file.failed) {
        out->clear();
        return fail(error, failure(libraryError));
    }
    return true;
}

bool TiffEncoder::write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                        QString *error)
{
    // The size tags are 32-bit, so larger sides would be cut off by the casts in fill.
    if (rgb.isNull() || rgb.width() > UINT32_MAX || rgb.height() > UINT32_MAX)
        return fail(error, QStringLiteral("There is no image to write."));
    QString libraryError;
    TIFFOpenOptions *options = openOptions(&libraryError);
    // Big TIFF only when a classic file could not hold the pixels.
    const bool big = rgb.width() * rgb.height() * rgb.bytesPerPixel() > 0xF0000000ull;
    // The threshold is 4026531840 bytes of pixels, which leaves about 268 million bytes below the
    // 4 GiB limit of classic offsets for tags and strip tables.
    TIFF *tif = TIFFOpenExt(QFile::encodeName(path).constData(), big ? "w8" : "w", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return fail(error, QStringLiteral("The file cannot be created."));
    bool ok = fill(tif, rgb, settings);
    // Has to come after the flush in fill and before TIFFClose, which closes the descriptor. It
    // brings out disk errors that the writes themselves did not report.
    ok = ok && fsync(TIFFFileno(tif)) == 0;
    TIFFClose(tif);
    if (!ok)
        return fail(error, failure(libraryError));
    return true;
}
