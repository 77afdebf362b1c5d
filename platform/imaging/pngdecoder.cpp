/*
 * Reads a PNG through libpng's row interface into an ImageBuffer, after checking the declared size
 * against the pixel cap and the file's length. libpng reports errors by a long jump: onError
 * stores the text and jumps back to the setjmp in decode, which frees the libpng structures and
 * drops the pixels. The decoder's own checks take the same way out, by filling state.failure and
 * then calling png_error.
 */
#include "platform/imaging/pngdecoder.h"

#include "platform/imaging/inputfile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace
{

// The most bytes deflate can give for one stored byte.
constexpr uint64_t kMaxInflation = 1032;

// Lives in decode's frame and is built before setjmp, so that a long jump skips none of its
// destructors.
struct ReadState {
    char message[256] = {0};
    std::vector<png_bytep> rows;
    QByteArray icc;
    QString failure;
};

void onError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<ReadState *>(png_get_error_ptr(png));
    snprintf(state->message, sizeof state->message, "%s", message ? message : "unknown error");
    // libpng does not allow an error handler to return.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

} // namespace

bool PngDecoder::decode(const QString &path, DecodedImage &out, QString *error)
{
    out.pixels.reset();
    out.iccProfile.clear();
    InputFile file(path, error);
    if (!file.handle())
        return false;
    ReadState state;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error)
            *error = QStringLiteral("Not enough memory to read the PNG file.");
        return false;
    }
    // Zero on the first pass; an error in a later libpng call comes back here with 1.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out.pixels.reset();
        if (error)
            *error = state.failure.isEmpty()
                         ? QStringLiteral("The PNG file is damaged: %1").arg(QString::fromUtf8(state.message))
                         : state.failure;
        return false;
    }
    png_init_io(png, file.handle());
    // Stay within our own pixel cap rather than libpng's million-pixel default.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    // Checked before libpng sizes its row buffers by the claim (a 74-byte file
    // may claim two billion pixels a row): within our cap, and no more image
    // than the file's compressed bytes can hold.
    if (!ImageBuffer::withinPixelCap(width, height, &state.failure))
        png_error(png, "size");
    // Bytes of a row as stored, rounded up: 10 one-bit grey pixels take (10 + 7) / 8 = 2.
    const uint64_t rowBytes = (uint64_t(width) * png_get_channels(png, info) * uint64_t(depth) + 7) / 8;
    // Each stored row has one filter byte more. An 8-bit RGB image of 1000 x 1000 gives 3001 *
    // 1000 / 1032 = 2907, so a file below 2907 bytes is refused.
    if ((rowBytes + 1) * height / kMaxInflation > uint64_t(std::max<qint64>(file.size(), 0))) {
        state.failure = QStringLiteral("The PNG file is damaged: it declares a larger image (%1 x %2 pixels) "
                                       "than it holds.")
                            .arg(width)
                            .arg(height);
        png_error(png, "size");
    }

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    // Copied because the profile's memory belongs to info, which is destroyed before the result is
    // handed over.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && profile && profileLength)
        state.icc = QByteArray(reinterpret_cast<const char *>(profile), int(profileLength));

    // Palette images carry the colour bit too, so they do not count as grey and keep their
    // profile.
    const bool grey = !(colorType & PNG_COLOR_MASK_COLOR);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (grey && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (grey)
        png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    const bool sixteen = depth == 16;
    if (sixteen) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // PNG stores 16-bit samples with the high byte first.
        png_set_swap(png);
#endif
    } else {
        png_set_bgr(png);
    }
    // Has to precede png_read_update_info, which fixes the transformations and the row size
    // checked below.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (!out.pixels.allocateForWriting(width, height, sixteen ? 16 : 8, &state.failure))
        png_error(png, "size");
    // libpng writes whole rows through bare pointers, so a row longer than the stride would run
    // into the next one.
    if (png_get_rowbytes(png, info) > out.pixels.stride()) {
        state.failure = QStringLiteral("The PNG file has an inconsistent row size.");
        png_error(png, "rowbytes");
    }
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = out.pixels.row(y);
    png_read_image(png, state.rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels fails as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // A grey profile does not describe the RGB pixels we made from it.
    if (!grey)
        out.iccProfile = state.icc;
    return true;
}
