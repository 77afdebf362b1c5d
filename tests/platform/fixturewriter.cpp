/*
 * Produces image files for tests in exact encodings, going straight to libjpeg, libtiff, libpng
 * and Exiv2, or assembling the bytes by hand, so that a caller chooses colour model, bit depth and
 * embedded profile. A Pattern is a callback giving the 8-bit RGB of pixel (x, y); the writers that
 * take one fill a row at a time from it and convert each colour to the samples of their kind. No
 * state is shared between calls, and each reports its result as a bool. setExif and truncate
 * change a file that already exists, so they come after a writer.
 */
#include "tests/platform/fixturewriter.h"

#include <QFile>
#include <QImage>

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace FixtureWriter
{

// The colour is captured by value, so the pattern outlives this call's arguments.
Pattern solid(uint8_t r, uint8_t g, uint8_t b)
{
    return [r, g, b](int, int, uint8_t rgb[3]) {
        rgb[0] = r;
        rgb[1] = g;
        rgb[2] = b;
    };
}

// Red grows from left to right and green from top to bottom, reaching 255 exactly at the last
// column and row. With width 5, column 2 gives 2 * 255 / 4 = 127. The max keeps an image one pixel
// wide or high from dividing by zero.
Pattern gradient(int width, int height)
{
    return [width, height](int x, int y, uint8_t rgb[3]) {
        rgb[0] = uint8_t(x * 255 / std::max(1, width - 1));
        rgb[1] = uint8_t(y * 255 / std::max(1, height - 1));
        rgb[2] = uint8_t(128);
    };
}

// The image is converted once and the pattern keeps its own copy, so the caller's may go away.
// Nothing is scaled or clamped: the size given to a writer must not exceed the image's.
Pattern photo(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return [rgb](int x, int y, uint8_t out[3]) {
        const QRgb p = rgb.pixel(x, y);
        out[0] = uint8_t(qRed(p));
        out[1] = uint8_t(qGreen(p));
        out[2] = uint8_t(qBlue(p));
    };
}

bool writeJpeg(const QString &path, int width, int height, const Pattern &pattern, JpegKind kind, int quality,
               const QByteArray &icc)
{
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    const int components = kind == JpegKind::Grey ? 1 : kind == JpegKind::AdobeCmyk ? 4 : 3;
    cinfo.input_components = components;
    cinfo.in_color_space = kind == JpegKind::Grey        ? JCS_GRAYSCALE
                           : kind == JpegKind::AdobeCmyk ? JCS_CMYK
                                                         : JCS_RGB;
    // The defaults depend on in_color_space and overwrite other parameters, so the colour space is
    // set before this call and the quality and marker after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Readers commonly take the Adobe marker as the sign that CMYK samples are stored inverted, as
    // the rows below are.
    if (kind == JpegKind::AdobeCmyk)
        cinfo.write_Adobe_marker = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts the profile only here, after the compression has started and before the
    // first row is written.
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET *>(icc.constData()),
                               unsigned(icc.size()));
    std::vector<uint8_t> row(size_t(width) * size_t(components));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            pattern(x, y, rgb);
            uint8_t *p = row.data() + size_t(x) * size_t(components);
            // Grey is the green byte alone, not a weighted luma, so a test must compare with the
            // pattern's green.
            if (kind == JpegKind::Grey) {
                p[0] = rgb[1];
            } else if (kind == JpegKind::AdobeCmyk) {
                // Photoshop stores inverted CMYK: 255 is no ink. K = 0 ink.
                p[0] = rgb[0];
                // Inverted cyan, magenta and yellow equal red, green and blue when there is no
                // black ink, so the bytes go in unchanged: red (255, 0, 0) means no cyan and full
                // magenta and yellow.
                p[1] = rgb[1];
                p[2] = rgb[2];
                p[3] = 255;
            } else {
                p[0] = rgb[0];
                p[1] = rgb[1];
                p[2] = rgb[2];
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // This flushes what libjpeg still buffers into f, so it must come before fclose.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(f);
    return true;
}

// `fine` is added to each 16-bit sample after widening, which gives levels that 8 bits cannot
// express: byte 100 with fine 5 is stored as 100 * 257 + 5 = 25705. The 8-bit kinds ignore it.
bool writeTiff(const QString &path, int width, int height, const Pattern &pattern, TiffKind kind,
               const QByteArray &icc, int fine)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const bool sixteen = kind == TiffKind::Rgb16 || kind == TiffKind::Grey16;
    const int samples = (kind == TiffKind::Rgb8 || kind == TiffKind::Rgb16) ? 3
                        : kind == TiffKind::Cmyk8                           ? 4
                                                                            : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(sixteen ? 16 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Eight rows a strip makes any image taller than that span several strips.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
    uint16_t photometric = PHOTOMETRIC_RGB;
    if (kind == TiffKind::Grey8 || kind == TiffKind::Grey16)
        photometric = PHOTOMETRIC_MINISBLACK;
    else if (kind == TiffKind::Palette8)
        photometric = PHOTOMETRIC_PALETTE;
    else if (kind == TiffKind::Cmyk8)
        photometric = PHOTOMETRIC_SEPARATED;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (kind == TiffKind::Cmyk8)
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    // Palette: index i holds the pattern colour of pixel (i, 0).
    std::vector<uint16_t> map[3];
    if (kind == TiffKind::Palette8) {
        for (auto &m : map)
            m.assign(256, 0);
        // In an image narrower than 256 the entries past the last column repeat that column's
        // colour, which keeps the pattern's x inside the image. The factor 257 widens a byte to
        // TIFF's 16-bit colour map, 255 becoming 65535.
        for (int i = 0; i < 256; ++i) {
            uint8_t rgb[3];
            pattern(std::min(i, width - 1), 0, rgb);
            for (int c = 0; c < 3; ++c)
                map[c][size_t(i)] = uint16_t(rgb[c] * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    if (!icc.isEmpty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
    const size_t bytesPerSample = sixteen ? 2 : 1;
    std::vector<uint8_t> row(size_t(width) * size_t(samples) * bytesPerSample);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            pattern(x, y, rgb);
            uint16_t v[4] = {rgb[0], rgb[1], rgb[2], 0};
            // A palette pixel stores its column as the index. Every row therefore shows the
            // colours of row 0, and columns past 255 repeat entry 255.
            if (samples == 1)
                v[0] = kind == TiffKind::Palette8 ? uint16_t(std::min(x, 255)) : rgb[1];
            // TIFF's CMYK counts ink, 0 being none, the reverse of the JPEG rows above: white
            // becomes 0, 0, 0, 0.
            if (kind == TiffKind::Cmyk8) {
                v[0] = uint16_t(255 - rgb[0]);
                v[1] = uint16_t(255 - rgb[1]);
                v[2] = uint16_t(255 - rgb[2]);
                v[3] = 0;
            }
            for (int c = 0; c < samples; ++c) {
                if (sixteen) {
                    // The cap stops a bright sample from wrapping: 255 with fine 5 would be 65540,
                    // which 16 bits would turn into 4.
                    const uint16_t s = uint16_t(std::min(65535, v[c] * 257 + fine));
                    std::memcpy(row.data() + (size_t(x) * size_t(samples) + size_t(c)) * 2, &s, 2);
                } else {
                    row[size_t(x) * size_t(samples) + size_t(c)] = uint8_t(v[c]);
                }
            }
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

namespace
{

// Kept out of line: it must not share a frame with the setjmp of its caller.
[[gnu::noinline]] void writePngImage(png_structp png, png_infop info, int width, int height,
                                     const Pattern &pattern, PngKind kind)
{
    // These starting values describe Rgb8, so its case below changes nothing.
    int colorType = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
    switch (kind) {
    case PngKind::Rgb8:
        break;
    case PngKind::Rgb16:
        depth = 16;
        break;
    case PngKind::Grey8:
        colorType = PNG_COLOR_TYPE_GRAY;
        channels = 1;
        break;
    case PngKind::Palette8:
        colorType = PNG_COLOR_TYPE_PALETTE;
        channels = 1;
        break;
    case PngKind::RgbAlpha8:
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        channels = 4;
        break;
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(256);
    // The palette has to be set before png_write_info, which writes it ahead of the pixels.
    // Entries follow the same rule as in writeTiff: index i is the colour of column i in row 0.
    if (kind == PngKind::Palette8) {
        for (int i = 0; i < 256; ++i) {
            uint8_t rgb[3];
            pattern(std::min(i, width - 1), 0, rgb);
            palette[size_t(i)] = {rgb[0], rgb[1], rgb[2]};
        }
        png_set_PLTE(png, info, palette.data(), 256);
    }
    png_write_info(png, info);
    const size_t bytes = size_t(depth / 8);
    std::vector<uint8_t> row(size_t(width) * size_t(channels) * bytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            pattern(x, y, rgb);
            // The fourth value is a constant alpha of about one half, written only when there are
            // four channels.
            uint8_t v[4] = {rgb[0], rgb[1], rgb[2], 128};
            if (kind == PngKind::Grey8)
                v[0] = rgb[1];
            if (kind == PngKind::Palette8)
                v[0] = uint8_t(std::min(x, 255));
            for (int c = 0; c < channels; ++c) {
                uint8_t *p = row.data() + (size_t(x) * size_t(channels) + size_t(c)) * bytes;
                p[0] = v[c];
                if (bytes == 2)
                    p[1] = v[c]; // big-endian v * 257
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
}

} // namespace

bool writePng(const QString &path, int width, int height, const Pattern &pattern, PngKind kind)
{
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, whichever later call raised it. The file and
    // both structures are set before this point and not changed afterwards, so the clean-up can
    // rely on their values.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    writePngImage(png, info, width, height, pattern, kind);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return true;
}

bool writeGif(const QString &path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    // Qt reads GIF but does not write it. A one-colour GIF is easy by hand:
    // every pixel is palette index 0, sent as literal LZW codes of 3 bits with a
    // clear code before every pair so the code width never grows.
    QByteArray out("GIF89a");
    auto le16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    le16(width);
    le16(height);
    out.append(char(0x81)); // global table of 4 entries, 2 bits
    out.append(char(0));
    out.append(char(0));
    // A minimum code size of 2 goes with four palette entries; only entry 0 is used and the other
    // three stay black.
    const char table[12] = {char(r), char(g), char(b), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.append(table, 12);
    out.append(',');
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    out.append(char(0));
    out.append(char(2)); // minimum code size
    QByteArray codes;
    uint32_t bits = 0;
    int count = 0;
    // Packs 3-bit codes from the lowest bit up, carrying at most 7 bits over to the next call. Two
    // pixels send 4, 0, 0, 5, which become the bytes 0x04 and 0x0A, the second one flushed after
    // the loop.
    auto put = [&](uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    const long pixels = long(width) * long(height);
    for (long i = 0; i < pixels; ++i) {
        // With a minimum code size of 2, code 4 clears the table and code 5 ends the data. Only
        // the second pixel after a clear adds an entry, so the table never reaches the size at
        // which codes grow to 4 bits.
        if (i % 2 == 0)
            put(4);
        put(0);
    }
    put(5);
    if (count > 0)
        codes.append(char(bits & 0xFF));
    // GIF data travels in blocks of at most 255 bytes, each led by its length: 300 bytes go out as
    // 255 and 45. The zero length after the loop ends the sequence.
    for (int i = 0; i < codes.size(); i += 255) {
        const int n = std::min(255, int(codes.size()) - i);
        out.append(char(n));
        out.append(codes.mid(i, n));
    }
    out.append(char(0));
    out.append(';');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

bool writeWithQt(const QString &path, int width, int height, const Pattern &pattern, const char *format)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            pattern(x, y, rgb);
            image.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
        }
    return image.save(path, format);
}

// The existing metadata is read first, so tags not named in `values` survive. Keys are Exiv2 key
// names, and a key or file that Exiv2 rejects by throwing gives false.
bool setExif(const QString &path, const std::map<std::string, std::string> &values)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        for (const auto &kv : values)
            exif[kv.first] = kv.second;
        // This changes only the image object; writeMetadata is what puts the tags into the file.
        image->setExifData(exif);
        image->writeMetadata();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Writes a single-channel 16-bit colour mosaic. An empty make or model leaves its tags out, and
// the model also serves as the unique camera model.
bool writeDng(const QString &path, int width, int height, const Pattern &pattern, const QByteArray &make,
              const QByteArray &model, int orientation)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const uint8_t dngVersion[4] = {1, 4, 0, 0};
    const uint16_t cfaDim[2] = {2, 2};
    // Colours 0, 1 and 2 are red, green and blue, row by row: red, green, then green, blue. The
    // channel chosen for each pixel below must follow the same layout, or readers would swap
    // colours.
    const uint8_t cfaPattern[4] = {0, 1, 1, 2};
    // XYZ -> camera matrix of an idealised sensor whose raw RGB is linear sRGB.
    const float colorMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                  0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    // Equal raw values count as neutral, so white balance leaves the channels alone; the levels
    // below give the samples the full 16-bit range.
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    const uint32_t white = 65535;
    const float black = 0.0f;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
    if (!make.isEmpty())
        TIFFSetField(tif, TIFFTAG_MAKE, make.constData());
    if (!model.isEmpty())
        TIFFSetField(tif, TIFFTAG_MODEL, model.constData());
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, cfaDim);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, cfaPattern);
    TIFFSetField(tif, TIFFTAG_DNGVERSION, dngVersion);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, dngVersion);
    if (!model.isEmpty())
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, model.constData());
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, &black);
    std::vector<uint16_t> row(static_cast<size_t>(width));
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            pattern(x, y, rgb);
            // Each pixel keeps one channel of its colour: (0, 0) red, (1, 0) and (0, 1) green, (1,
            // 1) blue.
            const int channel = (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
            // Linear raw values from the (gamma-encoded) pattern byte.
            const double v = rgb[channel] / 255.0;
            // The sRGB curve is undone because raw samples are proportional to light: byte 128
            // becomes about 0.216 of full scale, not one half. Adding 0.5 in the next step rounds
            // to nearest, and byte 255 still fits as 65535.
            const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            row[size_t(x)] = uint16_t(linear * 65535.0 + 0.5);
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// `bytes` is the size to keep from the start of the file, not the amount to cut off; a value above
// the current size would lengthen the file.
bool truncate(const QString &path, qint64 bytes)
{
    QFile file(path);
    return file.resize(bytes);
}

} // namespace FixtureWriter
