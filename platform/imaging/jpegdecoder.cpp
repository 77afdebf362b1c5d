#include "platform/imaging/jpegdecoder.h"

#include "platform/imaging/cmykconverter.h"

#include "platform/imaging/inputfile.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace
{

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void onError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    // A stream that ends early is padded with grey by libjpeg; we refuse it instead.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        err->truncated = true;
}

} // namespace

bool JpegDecoder::decode(const QString &path, DecodedImage &out, QString *error, int coverSide,
                         DecodeObserver *observer)
{
    out.pixels.reset();
    out.iccProfile.clear();
    InputFile file(path, error);
    if (!file.handle())
        return false;

    // Everything with a destructor lives outside the region a longjmp can leave.
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::vector<uint8_t> cmykRow;
    std::vector<JSAMPROW> rows;
    QString failure;
    QByteArray profile;
    std::unique_ptr<CmykConverter> converter;
    std::unique_ptr<ImageBuffer::PagesAhead> ahead;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    err.base.emit_message = onMessage;
    err.truncated = false;
    err.message[0] = 0;

    if (setjmp(err.jump)) {
        ahead.reset(); // before the pixels go
        jpeg_destroy_decompress(&cinfo);
        if (observer)
            observer->settle();
        out.pixels.reset();
        out.iccProfile.clear();
        if (error)
            *error = QStringLiteral("The JPEG file is damaged: %1").arg(QString::fromLocal8Bit(err.message));
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file.handle());
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccLength) && icc) {
        profile = QByteArray(reinterpret_cast<const char *>(icc), int(iccLength));
        free(icc);
    }

    // Huffman coding spends at least one bit on every 8 x 8 block of every
    // component: a file that declares more blocks than it has bits cannot
    // hold its image, and is refused before the image is allocated.
    const qint64 fileBytes = file.size();
    if (!cinfo.arith_code && fileBytes >= 0) {
        uint64_t blocks = 0;
        for (int c = 0; c < cinfo.num_components; ++c)
            blocks += uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
        if (blocks > uint64_t(fileBytes) * 8) {
            jpeg_destroy_decompress(&cinfo);
            if (error)
                *error = QStringLiteral("The JPEG file is truncated.");
            return false;
        }
    }

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    cinfo.dct_method = JDCT_ISLOW;
    if (coverSide > 0) {
        const JDIMENSION longer = std::max(cinfo.image_width, cinfo.image_height);
        for (unsigned int denom : {8u, 4u, 2u}) {
            if ((longer + denom - 1) / denom >= JDIMENSION(coverSide)) {
                cinfo.scale_num = 1;
                cinfo.scale_denom = denom;
                break;
            }
        }
    }
    // libjpeg sizes its own buffers by the claim as it starts: the claim is
    // held to our cap first.
    jpeg_calc_output_dimensions(&cinfo);
    if (!ImageBuffer::withinPixelCap(cinfo.output_width, cinfo.output_height, &failure)) {
        jpeg_destroy_decompress(&cinfo);
        if (error)
            *error = failure;
        return false;
    }
    jpeg_start_decompress(&cinfo);

    if (!out.pixels.allocateForWriting(cinfo.output_width, cinfo.output_height, 8, &failure)) {
        jpeg_destroy_decompress(&cinfo);
        if (error)
            *error = failure;
        return false;
    }
    // The decoder writes on this thread alone; others fault its pages in ahead of it.
    ahead = std::make_unique<ImageBuffer::PagesAhead>(out.pixels);

    // A CMYK profile describes the ink, and a grey one the single channel,
    // not the RGB pixels we make from them.
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    out.iccProfile = cmyk || grey ? QByteArray() : profile;
    if (cmyk) {
        converter.reset(new CmykConverter(profile, cinfo.saw_Adobe_marker));
        cmykRow.resize(size_t(cinfo.output_width) * 4);
        JSAMPROW row = cmykRow.data();
        while (cinfo.output_scanline < cinfo.output_height && !err.truncated) {
            const size_t y = cinfo.output_scanline;
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
                break;
            converter->convertRow(cmykRow.data(), out.pixels.row(y), cinfo.output_width);
            if (observer && !err.truncated)
                observer->rowsDecoded(out, y, y + 1);
        }
    } else {
        rows.resize(16);
        // Stopped at the first sign of the end: the rest would be grey padding.
        while (cinfo.output_scanline < cinfo.output_height && !err.truncated) {
            const size_t y = cinfo.output_scanline;
            const size_t batch = std::min<size_t>(rows.size(), cinfo.output_height - y);
            for (size_t i = 0; i < batch; ++i)
                rows[i] = out.pixels.row(y + i);
            const JDIMENSION read = jpeg_read_scanlines(&cinfo, rows.data(), JDIMENSION(batch));
            if (read == 0)
                break;
            if (observer && !err.truncated)
                observer->rowsDecoded(out, y, y + read);
        }
    }
    ahead.reset();
    const bool truncated = err.truncated || cinfo.output_scanline < cinfo.output_height;
    if (!truncated)
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (observer)
        observer->settle();
    if (truncated || err.truncated) {
        out.pixels.reset();
        out.iccProfile.clear();
        if (error)
            *error = QStringLiteral("The JPEG file is truncated.");
        return false;
    }
    return true;
}
