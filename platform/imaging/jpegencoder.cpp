#include "platform/imaging/jpegencoder.h"

#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/outputfile.h"

#include "base/rowbands.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace
{

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Hands the compressor its rows in batches (at most kBatch at a time).
constexpr size_t kBatch = 64;
// Rows of a strip when a large image is encoded on several threads: eight
// rows of 4:2:0 blocks (16 pixel rows each), so eight restart intervals.
constexpr size_t kStripRows = 128;
using FetchRows = std::function<bool(size_t first, size_t count, uint8_t **rows)>;

// Runs one compression into an already chosen destination. Nothing with a
// destructor lives inside the region a longjmp can leave.
bool compress(jpeg_compress_struct &cinfo, ErrorManager &err, size_t width, size_t height, bool bgr,
              const FetchRows &fetch, const EncodeSettings &settings, QString *error,
              bool restartEachMcuRow = false)
{
    if (setjmp(err.jump)) {
        if (error)
            *error = QStringLiteral("The JPEG file could not be written: %1")
                         .arg(QString::fromLatin1(err.message));
        return false;
    }
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    // The order only picks which byte is read as red: the same pixels give the same file.
    cinfo.in_color_space = bgr ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(settings.jpegQuality, 1, 100), TRUE);
    if (restartEachMcuRow)
        cinfo.restart_in_rows = 1;
    if (settings.dpi > 0) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1; // dots per inch
        cinfo.X_density = UINT16(std::min(settings.dpi, 65535));
        cinfo.Y_density = cinfo.X_density;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (!settings.icc.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET *>(settings.icc.constData()),
                               unsigned(settings.icc.size()));
    uint8_t *rows[kBatch];
    while (cinfo.next_scanline < cinfo.image_height) {
        const size_t first = cinfo.next_scanline;
        const size_t count = std::min(kBatch, height - first);
        if (!fetch(first, count, rows)) {
            jpeg_abort_compress(&cinfo);
            if (error)
                *error = QStringLiteral("The pixels of the JPEG file could not be made.");
            return false;
        }
        size_t done = 0;
        while (done < count)
            done += jpeg_write_scanlines(&cinfo, rows + done, JDIMENSION(count - done));
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

bool compress(jpeg_compress_struct &cinfo, ErrorManager &err, const ImageBuffer &rgb,
              const EncodeSettings &settings, QString *error)
{
    const FetchRows fetch = [&rgb](size_t first, size_t count, uint8_t **rows) {
        for (size_t i = 0; i < count; ++i)
            rows[i] = const_cast<uint8_t *>(rgb.row(first + i));
        return true;
    };
    return compress(cinfo, err, rgb.width(), rgb.height(), false, fetch, settings, error);
}

// The compressed stream goes straight into the QByteArray handed back,
// sized from the start for a typical photo and doubled when full: no copy of
// the finished stream, and no chain of growing blocks copied one to the next.
struct ByteArrayDestination {
    jpeg_destination_mgr base;
    QByteArray *out = nullptr;
    size_t first = 0; // bytes set aside before the first row
};

void startDestination(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<ByteArrayDestination *>(cinfo->dest);
    bool made = true;
    try {
        d->out->resize(int(d->first));
    } catch (...) {
        made = false; // no exception may cross the library's frames
    }
    if (!made)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    d->base.next_output_byte = reinterpret_cast<JOCTET *>(d->out->data());
    d->base.free_in_buffer = d->first;
}

boolean growDestination(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<ByteArrayDestination *>(cinfo->dest);
    const size_t used = size_t(d->out->size());
    bool grown = used <= size_t(std::numeric_limits<int>::max()) / 2;
    if (grown) {
        try {
            d->out->resize(int(used * 2));
        } catch (...) {
            grown = false;
        }
    }
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 11);
    d->base.next_output_byte = reinterpret_cast<JOCTET *>(d->out->data()) + used;
    d->base.free_in_buffer = size_t(d->out->size()) - used;
    return TRUE;
}

void finishDestination(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<ByteArrayDestination *>(cinfo->dest);
    d->out->resize(int(size_t(d->out->size()) - d->base.free_in_buffer));
}

bool checkInput(const ImageBuffer &rgb, QString *error)
{
    if (!rgb.isNull() && rgb.bitsPerChannel() == 8 && rgb.width() <= JPEG_MAX_DIMENSION &&
        rgb.height() <= JPEG_MAX_DIMENSION)
        return true;
    if (error)
        *error =
            rgb.isNull()
                ? QStringLiteral("There is no image to write.")
                : QStringLiteral("The image is too large for a JPEG file (at most 65500 pixels a side).");
    return false;
}

bool encodeWhole(const JpegEncoder::Rows &rows, const EncodeSettings &settings, QByteArray *out,
                 QString *error, bool restartEachMcuRow);
bool encodeInStrips(const JpegEncoder::Rows &rows, const EncodeSettings &settings, ByteChunks *out,
                    QString *error);

} // namespace

bool JpegEncoder::write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                        QString *error)
{
    if (!checkInput(rgb, error))
        return false;
    OutputFile file(path, error);
    if (!file.handle())
        return false;
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file.handle());
    const bool ok = compress(cinfo, err, rgb, settings, error);
    jpeg_destroy_compress(&cinfo);
    return ok && file.finish(error);
}

bool JpegEncoder::encode(const ImageBuffer &rgb, int quality, QByteArray *out, QString *error)
{
    if (!checkInput(rgb, error))
        return false;
    Rows rows;
    rows.width = rgb.width();
    rows.height = rgb.height();
    rows.fetch = [&rgb](size_t first, size_t count, uint8_t **pointers) {
        for (size_t i = 0; i < count; ++i)
            pointers[i] = const_cast<uint8_t *>(rgb.row(first + i));
        return true;
    };
    EncodeSettings settings;
    settings.jpegQuality = quality;
    return encodeRows(rows, settings, out, error);
}

bool JpegEncoder::encodeRows(const Rows &rows, const EncodeSettings &settings, QByteArray *out,
                             QString *error)
{
    ByteChunks chunks;
    if (!encodeRows(rows, settings, &chunks, error)) {
        out->clear();
        return false;
    }
    try {
        *out = chunks.joined();
    } catch (...) {
        out->clear();
        if (error)
            *error = QStringLiteral("Not enough memory for the JPEG file.");
        return false;
    }
    return true;
}

bool JpegEncoder::encodesInStrips(size_t width, size_t height)
{
    return height >= 2 * kStripRows && width * height >= (size_t(1) << 22) &&
           lumetta::px::defaultThreadCount() > 1;
}

bool JpegEncoder::encodeRows(const Rows &rows, const EncodeSettings &settings, ByteChunks *out,
                             QString *error)
{
    out->chunks.clear();
    if (rows.width == 0 || rows.height == 0 || !rows.fetch || rows.width > JPEG_MAX_DIMENSION ||
        rows.height > JPEG_MAX_DIMENSION) {
        if (error)
            *error =
                rows.width == 0 || rows.height == 0 || !rows.fetch
                    ? QStringLiteral("There is no image to write.")
                    : QStringLiteral("The image is too large for a JPEG file (at most 65500 pixels a side).");
        return false;
    }
    if (rows.concurrent && encodesInStrips(rows.width, rows.height))
        return encodeInStrips(rows, settings, out, error);
    QByteArray whole;
    if (!encodeWhole(rows, settings, &whole, error, false))
        return false;
    out->append(whole);
    return true;
}

namespace
{

bool encodeWhole(const JpegEncoder::Rows &rows, const EncodeSettings &settings, QByteArray *out,
                 QString *error, bool restartEachMcuRow)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    jpeg_create_compress(&cinfo);
    ByteArrayDestination destination;
    destination.base.init_destination = startDestination;
    destination.base.empty_output_buffer = growDestination;
    destination.base.term_destination = finishDestination;
    destination.out = out;
    // A quarter of a byte per pixel holds most photos at the usual qualities.
    destination.first =
        std::min<size_t>(rows.width * rows.height / 4 + 65536, size_t(std::numeric_limits<int>::max()) / 2);
    cinfo.dest = &destination.base;
    const bool ok = compress(cinfo, err, rows.width, rows.height, rows.bgr, rows.fetch, settings, error,
                             restartEachMcuRow);
    jpeg_destroy_compress(&cinfo);
    if (!ok)
        out->clear();
    return ok;
}

// Where the entropy-coded data of a JPEG stream starts (after its
// start-of-scan segment), 0 when there is none; `frame` is set to the
// start-of-frame segment.
size_t scanData(const QByteArray &jpeg, size_t *frame)
{
    const auto *b = reinterpret_cast<const uint8_t *>(jpeg.constData());
    const size_t size = size_t(jpeg.size());
    size_t at = 2;
    while (at + 4 <= size && b[at] == 0xFF) {
        const size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
        if (b[at + 1] == 0xC0)
            *frame = at;
        if (b[at + 1] == 0xDA)
            return at + 2 + length;
        at += 2 + length;
    }
    return 0;
}

// Strips of kStripRows rows (the last may be shorter) encoded on as many
// threads, each with a restart marker after every row of blocks; then put
// in order under the first strip's headers with the full height (as chunks:
// the strips are not copied into one block). Every strip holds a
// multiple of eight restart intervals, so each strip's markers RST0..RST7
// keep their numbers in the whole, and the one between two strips is RST7.
// Blocks, and so the decoded pixels, are those of an encoding in one go.
bool encodeInStrips(const JpegEncoder::Rows &rows, const EncodeSettings &settings, ByteChunks *out,
                    QString *error)
{
    const size_t strips = (rows.height + kStripRows - 1) / kStripRows;
    std::vector<QByteArray> parts(strips);
    std::vector<QString> failures(strips);
    std::vector<size_t> starts(strips, 0);
    size_t frame = 0;
    lumetta::px::runRowChunks(
        int(strips), lumetta::px::defaultThreadCount(), 1, [&](int, int begin, int end) {
            for (size_t s = size_t(begin); s < size_t(end); ++s) {
                const size_t first = s * kStripRows;
                JpegEncoder::Rows strip;
                strip.width = rows.width;
                strip.height = std::min(kStripRows, rows.height - first);
                strip.bgr = rows.bgr;
                strip.fetch = [&rows, first](size_t at, size_t count, uint8_t **pointers) {
                    return rows.fetch(first + at, count, pointers);
                };
                EncodeSettings own = settings;
                if (s > 0)
                    own.icc.clear(); // only the first strip's headers are kept
                if (!encodeWhole(strip, own, &parts[s], &failures[s], true))
                    continue;
                size_t stripFrame = 0;
                starts[s] = scanData(parts[s], &stripFrame);
                if (s == 0)
                    frame = stripFrame;
            }
        });
    for (size_t s = 0; s < strips; ++s) {
        if (!failures[s].isEmpty() || parts[s].isEmpty()) {
            if (error)
                *error = failures[s].isEmpty() ? QStringLiteral("The JPEG file could not be written.")
                                               : failures[s];
            return false;
        }
        const size_t size = size_t(parts[s].size());
        if (starts[s] == 0 || starts[s] + 2 > size || uint8_t(parts[s][int(size) - 2]) != 0xFF ||
            uint8_t(parts[s][int(size) - 1]) != 0xD9 || (s == 0 && frame == 0)) {
            if (error)
                *error = QStringLiteral("The JPEG file could not be joined from its strips.");
            return false;
        }
    }
    // The first strip's frame header names its own height: the whole one goes there.
    parts[0][int(frame) + 5] = char(rows.height >> 8);
    parts[0][int(frame) + 6] = char(rows.height & 0xFF);
    const QByteArray restart("\xFF\xD7", 2), end("\xFF\xD9", 2);
    out->chunks.reserve(2 * strips + 1);
    for (size_t s = 0; s < strips; ++s) {
        const size_t size = size_t(parts[s].size());
        if (s == 0) {
            out->append(parts[s], 0, size - 2);
        } else {
            out->append(restart);
            out->append(parts[s], starts[s], size - starts[s] - 2);
        }
    }
    out->append(end);
    return true;
}

} // namespace
