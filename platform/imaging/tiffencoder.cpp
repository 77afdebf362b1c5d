#include "platform/imaging/tiffencoder.h"

#include "platform/imaging/imagebuffer.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <unistd.h>

namespace
{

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

bool TiffEncoder::write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                        QString *error)
{
    if (rgb.isNull() || rgb.width() > UINT32_MAX || rgb.height() > UINT32_MAX)
        return fail(error, QStringLiteral("There is no image to write."));
    QString libraryError;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &libraryError);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, nullptr);
    // Big TIFF only when a classic file could not hold the pixels.
    const bool big = rgb.width() * rgb.height() * rgb.bytesPerPixel() > 0xF0000000ull;
    TIFF *tif = TIFFOpenExt(QFile::encodeName(path).constData(), big ? "w8" : "w", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return fail(error, QStringLiteral("The file cannot be created."));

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
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 uint32_t(std::max<size_t>(1, (256 * 1024) / std::max<size_t>(1, rowBytes))));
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
    for (size_t y = 0; ok && y < rgb.height(); ++y)
        ok = TIFFWriteScanline(tif, const_cast<uint8_t *>(rgb.row(y)), uint32_t(y), 0) == 1;
    ok = ok && TIFFFlush(tif) == 1;
    ok = ok && fsync(TIFFFileno(tif)) == 0;
    TIFFClose(tif);
    if (!ok)
        return fail(error,
                    libraryError.isEmpty()
                        ? QStringLiteral("The TIFF file could not be written completely (is the disk full?).")
                        : QStringLiteral("The TIFF file could not be written: %1").arg(libraryError));
    return true;
}
