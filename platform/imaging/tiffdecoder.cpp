#include "platform/imaging/tiffdecoder.h"

#include "platform/imaging/cmykconverter.h"
#include "platform/imaging/inputfile.h"

#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace
{

// The largest staging area of the generic reader.
constexpr uint64_t kStagingBytes = 16u << 20;

struct Messages {
    QString firstError;
};

int onError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *m = static_cast<Messages *>(user);
    if (m->firstError.isEmpty()) {
        char text[512];
        vsnprintf(text, sizeof text, fmt, ap);
        m->firstError = QStringLiteral("%1: %2").arg(QString::fromUtf8(module ? module : "TIFF"),
                                                     QString::fromUtf8(text));
    }
    return 1;
}

int onWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // unknown tags and the like are harmless
}

struct TiffCloser {
    TIFF *t;
    ~TiffCloser()
    {
        if (t)
            TIFFClose(t);
    }
};

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// The most decoded bytes one stored byte can give, by compression: a file that
// claims more image than its strips or tiles could hold is refused before
// anything is allocated. Deflate tops out at 1032:1, PackBits at 128 bytes from
// 2, an LZW code (at least 9 bits) at 4096 bytes; JPEG needs at least a bit
// per 8 x 8 block. The other codecs have no hard bound; a photo never comes
// near the one used for them.
uint64_t maxExpansion(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return 1032;
    default:
        return 4096;
    }
}

bool dataFitsTheFile(TIFF *tif, uint64_t fileSize, uint32_t height, uint16_t samples, uint16_t planar,
                     QString *error)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool tiled = TIFFIsTiled(tif);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t decoded = 0;
    if (tiled) {
        decoded = uint64_t(TIFFTileSize64(tif)) * count;
    } else {
        decoded = uint64_t(TIFFVStripSize64(tif, height));
        if (planar == PLANARCONFIG_SEPARATE)
            decoded *= samples;
    }
    // Stored bytes: only what lies inside the file counts. Every strip or tile
    // has its place recorded in the file, so there are never more of them than
    // bytes in it.
    const uint64_t needed = decoded / maxExpansion(compression);
    uint64_t stored = 0;
    for (uint32_t i = 0; i < count && count <= fileSize && stored <= needed; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t bytes = TIFFGetStrileByteCount(tif, i);
        if (offset < fileSize)
            stored += std::min(bytes, fileSize - offset);
    }
    if (decoded == 0 || stored == 0 || needed > stored)
        return fail(error,
                    QStringLiteral("The TIFF file is damaged: it declares a larger image than it holds."));
    return true;
}

// 16-bit grey or RGB, interleaved, in strips: kept at 16 bits.
bool readSixteenBit(TIFF *tif, uint32_t width, uint32_t height, uint16_t samples, bool grey,
                    DecodedImage &out, Messages &messages, QString *error)
{
    QString failure;
    if (!out.pixels.allocateForWriting(width, height, 16, &failure))
        return fail(error, failure);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline < tmsize_t(size_t(width) * samples * 2))
        return fail(error, QStringLiteral("The TIFF file has an inconsistent row size."));
    std::vector<uint16_t> row(size_t(scanline) / 2 + 1);
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0 || !messages.firstError.isEmpty())
            return fail(error, messages.firstError.isEmpty() ? QStringLiteral("The TIFF file is damaged.")
                                                             : messages.firstError);
        auto *dst = reinterpret_cast<uint16_t *>(out.pixels.row(y));
        const uint16_t *src = row.data();
        for (uint32_t x = 0; x < width; ++x, src += samples, dst += 3) {
            dst[0] = src[0];
            dst[1] = grey ? src[0] : src[1];
            dst[2] = grey ? src[0] : src[2];
        }
    }
    return true;
}

// 8-bit interleaved CMYK in strips: converted through the embedded profile.
bool readCmyk(TIFF *tif, uint32_t width, uint32_t height, uint16_t samples, const QByteArray &icc,
              DecodedImage &out, Messages &messages, QString *error)
{
    QString failure;
    if (!out.pixels.allocateForWriting(width, height, 8, &failure))
        return fail(error, failure);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline < tmsize_t(size_t(width) * samples))
        return fail(error, QStringLiteral("The TIFF file has an inconsistent row size."));
    std::vector<uint8_t> row(static_cast<size_t>(scanline));
    std::vector<uint8_t> cmyk(size_t(width) * 4);
    CmykConverter converter(icc, false);
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0 || !messages.firstError.isEmpty())
            return fail(error, messages.firstError.isEmpty() ? QStringLiteral("The TIFF file is damaged.")
                                                             : messages.firstError);
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                cmyk[size_t(x) * 4 + c] = row[size_t(x) * samples + c];
        converter.convertRow(cmyk.data(), out.pixels.row(y), width);
    }
    return true;
}

// Every other layout through libtiff's RGBA reader, at the file's own
// orientation (we turn photos upright ourselves, from the metadata).
bool readGeneric(TIFF *tif, uint32_t width, uint32_t height, DecodedImage &out, Messages &messages,
                 QString *error)
{
    char message[1024] = {0};
    if (!TIFFRGBAImageOK(tif, message))
        return fail(error,
                    QStringLiteral("This TIFF layout cannot be read: %1").arg(QString::fromUtf8(message)));
    QString failure;
    if (!out.pixels.allocateForWriting(width, height, 8, &failure))
        return fail(error, failure);
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, message))
        return fail(error,
                    QStringLiteral("This TIFF layout cannot be read: %1").arg(QString::fromUtf8(message)));
    img.req_orientation = img.orientation;
    // Read in bands so the 32-bit staging area stays small: at most 64 rows,
    // and fewer for a wide image.
    const uint32_t band = uint32_t(std::clamp<uint64_t>(kStagingBytes / (uint64_t(width) * 4), 1, 64));
    std::vector<uint32_t> raster(size_t(width) * band);
    bool ok = true;
    for (uint32_t y0 = 0; y0 < height && ok; y0 += band) {
        const uint32_t rows = std::min(band, height - y0);
        img.row_offset = int(y0);
        img.col_offset = 0;
        ok = TIFFRGBAImageGet(&img, raster.data(), width, rows) && messages.firstError.isEmpty();
        for (uint32_t r = 0; r < rows && ok; ++r) {
            const uint32_t *src = raster.data() + size_t(r) * width;
            uint8_t *dst = out.pixels.row(y0 + r);
            for (uint32_t x = 0; x < width; ++x, dst += 3) {
                dst[0] = uint8_t(TIFFGetB(src[x]));
                dst[1] = uint8_t(TIFFGetG(src[x]));
                dst[2] = uint8_t(TIFFGetR(src[x]));
            }
        }
    }
    TIFFRGBAImageEnd(&img);
    if (!ok)
        return fail(error, messages.firstError.isEmpty() ? QStringLiteral("The TIFF file is damaged.")
                                                         : messages.firstError);
    return true;
}

} // namespace

bool TiffDecoder::decode(const QString &path, DecodedImage &out, QString *error)
{
    out.pixels.reset();
    out.iccProfile.clear();
    Messages messages;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, nullptr);
    // libtiff closes the descriptor with the file.
    const int fd = InputFile::openRegularFile(path);
    TiffCloser tiff{fd < 0 ? nullptr : TIFFFdOpenExt(fd, QFile::encodeName(path).constData(), "r", options)};
    TIFFOpenOptionsFree(options);
    if (fd >= 0 && !tiff.t)
        ::close(fd);
    if (!tiff.t)
        return fail(error, messages.firstError.isEmpty() ? QStringLiteral("The TIFF file cannot be opened.")
                                                         : messages.firstError);
    TIFF *tif = tiff.t;
    // What libtiff complained of while reading the directory it got over
    // (an Orientation of 0 or 9 is dropped and taken as upright); damage that
    // matters shows again when the pixels are read.
    messages.firstError.clear();

    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return fail(error, QStringLiteral("The TIFF file has no image size."));
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    uint32_t iccLength = 0;
    void *iccData = nullptr;
    QByteArray icc;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLength, &iccData) && iccData && iccLength > 0)
        icc = QByteArray(static_cast<const char *>(iccData), int(iccLength));

    if (!dataFitsTheFile(tif, uint64_t(QFileInfo(path).size()), height, samples, planar, error))
        return false;

    const bool strips = !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG;
    bool ok;
    if (strips && bits == 16 && photometric == PHOTOMETRIC_RGB && samples >= 3) {
        ok = readSixteenBit(tif, width, height, samples, false, out, messages, error);
        out.iccProfile = icc;
    } else if (strips && bits == 16 && photometric == PHOTOMETRIC_MINISBLACK && samples >= 1) {
        ok = readSixteenBit(tif, width, height, samples, true, out, messages, error);
    } else if (strips && bits == 8 && photometric == PHOTOMETRIC_SEPARATED && samples >= 4) {
        ok = readCmyk(tif, width, height, samples, icc, out, messages, error);
    } else {
        ok = readGeneric(tif, width, height, out, messages, error);
        if (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR)
            out.iccProfile = icc;
    }
    if (!ok) {
        out.pixels.reset();
        out.iccProfile.clear();
    }
    return ok;
}
