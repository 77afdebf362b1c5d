#include "platform/imaging/jpegencoder.h"

#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/outputfile.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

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

// Runs one compression into an already chosen destination. Nothing with a
// destructor lives inside the region a longjmp can leave.
bool compress(jpeg_compress_struct &cinfo, ErrorManager &err, const ImageBuffer &rgb,
              const EncodeSettings &settings, QString *error)
{
    if (setjmp(err.jump)) {
        if (error)
            *error = QStringLiteral("The JPEG file could not be written: %1")
                         .arg(QString::fromLatin1(err.message));
        return false;
    }
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(settings.jpegQuality, 1, 100), TRUE);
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
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.row(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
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
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char *memory = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &memory, &size);
    EncodeSettings settings;
    settings.jpegQuality = quality;
    const bool ok = compress(cinfo, err, rgb, settings, error);
    jpeg_destroy_compress(&cinfo);
    if (ok)
        *out = QByteArray(reinterpret_cast<const char *>(memory), int(size));
    free(memory);
    return ok;
}
