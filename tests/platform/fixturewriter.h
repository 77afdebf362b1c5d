#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Writes the small photo files the platform tests open. Everything is made
// here, with the same libraries a camera or an editor would use, so no test
// depends on a binary fixture.
namespace FixtureWriter
{

// Pixel of the test pattern at (x, y) as R, G, B.
using Pattern = std::function<void(int x, int y, uint8_t rgb[3])>;
Pattern solid(uint8_t r, uint8_t g, uint8_t b);
Pattern gradient(int width, int height);
// The image's own levels (read at the pattern's coordinates).
Pattern photo(const QImage &image);

enum class JpegKind { Rgb, Grey, AdobeCmyk };

bool writeJpeg(const QString &path, int width, int height, const Pattern &pattern,
               JpegKind kind = JpegKind::Rgb, int quality = 95, const QByteArray &icc = {});

enum class TiffKind { Rgb8, Rgb16, Grey8, Grey16, Palette8, Cmyk8 };
// 16-bit samples are the 8-bit pattern value times 257 plus `fine` (0..256).
bool writeTiff(const QString &path, int width, int height, const Pattern &pattern, TiffKind kind,
               const QByteArray &icc = {}, int fine = 0);

enum class PngKind { Rgb8, Rgb16, Grey8, Palette8, RgbAlpha8 };
bool writePng(const QString &path, int width, int height, const Pattern &pattern, PngKind kind);

// A one-colour GIF.
bool writeGif(const QString &path, int width, int height, uint8_t r, uint8_t g, uint8_t b);

// Writes through Qt (BMP).
bool writeWithQt(const QString &path, int width, int height, const Pattern &pattern, const char *format);

// Sets EXIF values with exiv2: key -> value text, with the type exiv2 gives
// the key by default (for example {"Exif.Photo.ISOSpeedRatings", "51200"}).
bool setExif(const QString &path, const std::map<std::string, std::string> &values);

// A tiny linear DNG-style CFA file (RGGB Bayer, 16-bit, uncompressed) that
// LibRaw develops. An empty make/model leaves those tags out.
bool writeDng(const QString &path, int width, int height, const Pattern &pattern, const QByteArray &make,
              const QByteArray &model, int orientation = 1);

// Cuts a file to `bytes` bytes.
bool truncate(const QString &path, qint64 bytes);

} // namespace FixtureWriter
