#pragma once

#include "platform/imaging/bytechunks.h"
#include "platform/imaging/encodesettings.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class ImageBuffer;

// Baseline JPEG through libjpeg-turbo from 8-bit R, G, B pixels, with the JFIF
// density and the ICC profile of the settings.
class JpegEncoder
{
  public:
    static bool write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                      QString *error);
    // The same into memory (used for the EXIF thumbnail).
    static bool encode(const ImageBuffer &rgb, int quality, QByteArray *out, QString *error);

    // Rows handed over a batch at a time, so no full-size copy of the written
    // pixels is needed: `fetch` points rows[0..count) at image rows first ..
    // first + count - 1 (8-bit B, G, R when `bgr`, else R, G, B), which stay
    // valid until the next call; false stops the encoding.
    struct Rows {
        size_t width = 0;
        size_t height = 0;
        bool bgr = false;
        std::function<bool(size_t first, size_t count, uint8_t **rows)> fetch;
        // `fetch` may be called from several threads at once for rows that do
        // not overlap: a large image is then encoded in strips on several
        // threads, joined by restart markers (the same decoded pixels, a few
        // bytes more per strip).
        bool concurrent = false;
    };
    // Whether rows of this size that may be fetched concurrently are encoded
    // in strips on several threads (else in one go on the caller's thread).
    static bool encodesInStrips(size_t width, size_t height);
    // A whole JPEG file (with the settings' density and profile) into memory.
    static bool encodeRows(const Rows &rows, const EncodeSettings &settings, QByteArray *out, QString *error);
    // The same bytes, left in the chunks they were encoded in (a large image's
    // strips are not joined); the first chunk holds every segment up to and
    // including the start of scan.
    static bool encodeRows(const Rows &rows, const EncodeSettings &settings, ByteChunks *out, QString *error);
};
