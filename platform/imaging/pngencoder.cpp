/*
 * Writes 8-bit RGB rows as a PNG, either to an open file or into a byte array. Both public entry
 * points go through run, which checks the image, creates the libpng structures and frees them
 * whatever the outcome. Between these steps the free function encode makes the libpng calls; an
 * error there stores its text in Failure and jumps back to encode's setjmp, which turns it into a
 * false return.
 */
#include "platform/imaging/pngencoder.h"

#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/outputfile.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <limits>

namespace
{

// Belongs to run's frame, so the text can still be read after the jump has left the libpng calls.
struct Failure {
    char message[256];
};

void onError(png_structp png, png_const_charp text)
{
    auto *f = static_cast<Failure *>(png_get_error_ptr(png));
    std::strncpy(f->message, text ? text : "", sizeof f->message - 1);
    // strncpy adds no terminator when the text fills the space it is given.
    f->message[sizeof f->message - 1] = '\0';
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Everything with a destructor stays outside the region a longjmp can leave.
// Appends what libpng writes to the block given as its I/O pointer.
void writeToMemory(png_structp png, png_bytep data, size_t length)
{
    auto *out = static_cast<QByteArray *>(png_get_io_ptr(png));
    // Tested before appending, because the array's size and the length passed to append are ints.
    if (qint64(out->size()) + qint64(length) > qint64(std::numeric_limits<int>::max()) - 1)
        png_error(png, "the file is too large to be held in memory");
    out->append(reinterpret_cast<const char *>(data), int(length));
}

// Given explicitly because libpng otherwise installs its default flush, which would treat the byte
// array as a FILE.
void flushNothing(png_structp) {}

// Exactly one of file and memory is used; memory wins when it is not null. The locals here are
// plain data, so a jump back to setjmp skips no destructor.
bool encode(png_structp png, png_infop info, FILE *file, QByteArray *memory, const ImageBuffer &rgb,
            const EncodeSettings &settings)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (memory)
        png_set_write_fn(png, memory, writeToMemory, flushNothing);
    else
        png_init_io(png, file);
    // Photos are large: a fast level keeps saving quick for little size.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A photo's own sRGB profile goes back as it came: libpng refuses some
    // widespread ones it knows to be slightly off, which would fail the save.
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    if (!settings.icc.isEmpty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(settings.icc.constData()),
                     png_uint_32(settings.icc.size()));
    if (settings.dpi > 0) {
        // pHYs counts pixels per metre, and an inch is 0.0254 m: 300 dpi gives 300 / 0.0254 =
        // 11811.02, stored as 11811.
        const png_uint_32 perMetre = png_uint_32(std::lround(settings.dpi / 0.0254));
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    }
    png_text text;
    // Zeroing leaves the language fields null, which libpng writes as empty.
    std::memset(&text, 0, sizeof text);
    if (!settings.software.isEmpty()) {
        // An iTXt chunk holds UTF-8, whereas a plain tEXt chunk is defined as Latin-1. Its length
        // goes into itxt_length, and libpng copies the strings, so the local struct is enough.
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<char *>("Software");
        text.text = const_cast<char *>(settings.software.constData());
        text.text_length = 0;
        text.itxt_length = size_t(settings.software.size());
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (size_t y = 0; y < rgb.height(); ++y)
        png_write_row(png, rgb.row(y));
    png_write_end(png, info);
    return true;
}

} // namespace

bool PngEncoder::encode(const ImageBuffer &rgb, const EncodeSettings &settings, QByteArray *out,
                        QString *error)
{
    // A null out fails without setting a message.
    if (!out)
        return false;
    out->clear();
    return run(rgb, settings, nullptr, out, error);
}

bool PngEncoder::write(const ImageBuffer &rgb, const QString &path, const EncodeSettings &settings,
                       QString *error)
{
    // Checked before the output file is set up, although run checks again for the sake of encode.
    if (!usable(rgb, error))
        return false;
    OutputFile file(path, error);
    if (!file.handle())
        return false;
    // The file is finished only after a complete encode; a failed run skips that step.
    return run(rgb, settings, file.handle(), nullptr, error) && file.finish(error);
}

bool PngEncoder::usable(const ImageBuffer &rgb, QString *error)
{
    // PNG limits each side to 2^31 - 1; the test comes before the sizes are narrowed to 32 bits.
    if (rgb.isNull() || rgb.bitsPerChannel() != 8 || rgb.width() > PNG_UINT_31_MAX ||
        rgb.height() > PNG_UINT_31_MAX) {
        if (error)
            *error = QStringLiteral("There is no 8-bit image to write.");
        return false;
    }
    return true;
}

bool PngEncoder::run(const ImageBuffer &rgb, const EncodeSettings &settings, FILE *file, QByteArray *memory,
                     QString *error)
{
    if (!usable(rgb, error))
        return false;
    Failure failure;
    failure.message[0] = '\0';
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Also covers a null png, which png_destroy_write_struct accepts.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (error)
            *error = QStringLiteral("Not enough memory to write the PNG file.");
        return false;
    }
    // The leading :: selects the free function; a bare encode would find the class's own member.
    const bool ok = ::encode(png, info, file, memory, rgb, settings);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        // Drops the part of the file already appended, so a failure leaves the array empty.
        if (memory)
            memory->clear();
        if (error)
            *error = QStringLiteral("The PNG file could not be written: %1")
                         .arg(QString::fromUtf8(failure.message));
        return false;
    }
    return true;
}
