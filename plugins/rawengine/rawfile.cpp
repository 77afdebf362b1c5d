#include "plugins/rawengine/rawfile.h"

#include "base/exportguard.h"
#include "base/rowbands.h"
#include "plugins/rawengine/rawfinish.h"
#include "plugins/rawengine/rawkeeper.h"
#include "plugins/rawengine/whitebalance.h"

#include <QImage>

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace
{

// The largest photo the application opens (its pixel cap): 250 megapixels.
constexpr uint64_t kMaxPixels = 250'000'000;

// LibRaw's flip code as the EXIF orientation value.
int orientationFromFlip(int flip)
{
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

// Temperatures of the named white-balance modes, by the number the RAW panels
// write for each: 1 Incandescent (tungsten), 2 Fluorescent, 3 Sunny
// (daylight), 4 Cloudy, 5 Shady, 6 Flash. 0 (As Shot) and the custom modes
// have none. Used when the file holds no multipliers of the camera's own for
// the mode.
int presetKelvin(int mode)
{
    switch (mode) {
    case 1:
        return 2850;
    case 2:
        return 3800;
    case 3:
        return 5500;
    case 4:
        return 6500;
    case 5:
        return 7500;
    case 6:
        return 6000; // a flash tube is a little bluer than the sun
    default:
        return 0;
    }
}

// The camera's own multipliers for a named mode (numbered as presetKelvin's),
// as LibRaw reads them from the file's maker notes, green normalised to 1;
// false when the file holds none for it. The first table LibRaw filled wins.
bool cameraPresetGains(const libraw_colordata_t &color, int mode, double gains[3])
{
    static const std::initializer_list<int> kTables[] = {
        {},
        {LIBRAW_WBI_Tungsten, LIBRAW_WBI_Ill_A, LIBRAW_WBI_StudioTungsten},
        {LIBRAW_WBI_Fluorescent, LIBRAW_WBI_FL_W, LIBRAW_WBI_FL_N, LIBRAW_WBI_FL_D, LIBRAW_WBI_FL_WW},
        {LIBRAW_WBI_Daylight, LIBRAW_WBI_FineWeather, LIBRAW_WBI_D55},
        {LIBRAW_WBI_Cloudy},
        {LIBRAW_WBI_Shade},
        {LIBRAW_WBI_Flash},
    };
    if (mode < 1 || mode > 6)
        return false;
    for (const int table : kTables[mode]) {
        const int *c = color.WB_Coeffs[table];
        if (c[0] <= 0 || c[1] <= 0 || c[2] <= 0)
            continue;
        const double green = c[3] > 0 ? (c[1] + c[3]) / 2.0 : c[1];
        gains[0] = c[0] / green;
        gains[1] = 1.0;
        gains[2] = c[2] / green;
        return true;
    }
    return false;
}

} // namespace

RawFile::RawFile() = default;

RawFile::~RawFile()
{
    if (!m_raw || !m_unpacked || !m_keep || m_stamp.empty())
        return;
    try {
        // The sensor data waits, and after a half-size develop (the RAW editor's
        // steps) LibRaw's working image too: the next develop reuses its memory
        // instead of faulting in tens of megabytes again. A full-size one goes.
        if (!m_raw->imgdata.params.half_size)
            m_raw->free_image();
        RawKeeper::Kept kept;
        kept.raw = std::move(m_raw);
        kept.path = m_path;
        kept.stamp = m_stamp;
        kept.finalWidth = m_finalWidth;
        kept.finalHeight = m_finalHeight;
        kept.exif = std::move(m_exif);
        RawKeeper::keep(std::move(kept));
    } catch (...) {
        // Out of memory while handing over: the file is simply not kept.
    }
}

bool RawFile::open(const std::string &utf8Path)
{
    lumetta::px::kernelFaultPoint();
    m_path = utf8Path;
    m_stamp = RawKeeper::stampOf(utf8Path);
    RawKeeper::Kept kept = RawKeeper::take(utf8Path, m_stamp);
    if (kept.raw) {
        m_raw = std::move(kept.raw);
        m_unpacked = true;
        m_finalWidth = kept.finalWidth;
        m_finalHeight = kept.finalHeight;
        m_exif = std::move(kept.exif);
        return true;
    }
    m_raw.reset(new LibRaw(LIBRAW_OPTIONS_NONE));
    if (m_raw->open_file(utf8Path.c_str()) != LIBRAW_SUCCESS) {
        m_raw.reset();
        return false;
    }
    // The sizes the file claims, checked before anything is unpacked for them.
    const libraw_image_sizes_t &claimed = m_raw->imgdata.sizes;
    if (uint64_t(claimed.raw_width) * claimed.raw_height > kMaxPixels ||
        uint64_t(claimed.width) * claimed.height > kMaxPixels) {
        m_raw.reset();
        return false;
    }
    m_finalWidth = m_raw->imgdata.sizes.width;
    m_finalHeight = m_raw->imgdata.sizes.height;
    collectExif();
    return true;
}

void RawFile::resizeImage(size_t samples)
{
    if (samples != m_samples || !m_image) {
        m_image.reset();
        m_image.reset(new uint16_t[samples]);
        m_samples = samples;
    }
}

void RawFile::collectExif()
{
    const libraw_data_t &d = m_raw->imgdata;
    auto text = [this](const char *name, const char *value) {
        if (value && *value)
            m_exif.push_back({ZendleExifText, name, value, 0, 0.0f});
    };
    auto integer = [this](const char *name, int value) {
        m_exif.push_back({ZendleExifInteger, name, {}, value, 0.0f});
    };
    auto real = [this](const char *name, float value) {
        if (value > 0.0f)
            m_exif.push_back({ZendleExifFloat, name, {}, 0, value});
    };
    text("TIFFTAG_MAKE", d.idata.make);
    text("TIFFTAG_MODEL", d.idata.model);
    text("TIFFTAG_SOFTWARE", d.idata.software);
    text("TIFFTAG_IMAGEDESCRIPTION", d.other.desc);
    text("TIFFTAG_LENS", d.lens.Lens);
    integer("TIFFTAG_IMAGEWIDTH", d.sizes.width);
    integer("TIFFTAG_IMAGELENGTH", d.sizes.height);
    integer("TIFFTAG_ORIENTATION", orientationFromFlip(d.sizes.flip));
    if (d.other.iso_speed > 0)
        integer("TIFFTAG_ISO", int(std::lround(d.other.iso_speed)));
    real("TIFFTAG_EXPOSEURETIME", d.other.shutter);
    real("TIFFTAG_FNUMBER", d.other.aperture);
    real("TIFFTAG_FOCALLENGTH", d.other.focal_len);
    if (d.other.timestamp > 0) {
        const time_t t = d.other.timestamp;
        struct tm parts;
        if (gmtime_r(&t, &parts)) {
            char stamp[32];
            strftime(stamp, sizeof stamp, "%Y:%m:%d %H:%M:%S", &parts);
            text("TIFFTAG_ORIGINALDATETIME", stamp);
        }
    }
}

bool RawFile::lensTexts(std::string texts[3]) const
{
    if (!m_raw)
        return false;
    const libraw_data_t &d = m_raw->imgdata;
    texts[0] = d.idata.make;
    texts[1] = d.idata.model;
    texts[2] = d.lens.Lens;
    return !texts[0].empty() || !texts[1].empty() || !texts[2].empty();
}

void RawFile::xyzToCamera(float matrix[3][3]) const
{
    const libraw_data_t &d = m_raw->imgdata;
    bool any = false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            matrix[r][c] = d.color.cam_xyz[r][c];
            any = any || matrix[r][c] != 0.0f;
        }
    if (!any) {
        // No camera matrix: take the sensor as linear sRGB.
        static const float srgb[3][3] = {
            {3.2406f, -1.5372f, -0.4986f}, {-0.9689f, 1.8758f, 0.0415f}, {0.0557f, -0.2040f, 1.0570f}};
        std::memcpy(matrix, srgb, sizeof srgb);
    }
}

bool RawFile::develop(bool halfSize, bool fastInterpolation, int longSide)
{
    lumetta::px::kernelFaultPoint();
    if (!m_raw)
        return false;
    if (!m_unpacked) {
        // Another file is developed: the kept one goes before this one takes its room.
        RawKeeper::forget();
        if (m_raw->unpack() != LIBRAW_SUCCESS)
            return false;
        m_unpacked = true;
    }
    libraw_output_params_t &p = m_raw->imgdata.params;
    p.half_size = halfSize ? 1 : 0;
    p.user_qual = fastInterpolation ? 0 : 3;
    p.output_bps = 16;
    p.output_color = (settings.profile == 2 || settings.profile == 4) ? settings.profile : 1;
    p.user_flip = 0; // the caller turns the photo by the reported orientation
    // The sRGB curve and no automatic brightening: exposure is the photographer's
    // setting, and a scene value comes out where the camera put it.
    p.gamm[0] = 1.0 / 2.4;
    p.gamm[1] = 12.92;
    p.no_auto_bright = 1;
    p.use_camera_wb = 0;
    p.use_auto_wb = 0;
    for (float &m : p.user_mul)
        m = 0.0f;
    p.exp_correc = settings.exposure != 0.0f ? 1 : 0;
    p.exp_shift = std::clamp(std::exp2(settings.exposure), 0.25f, 8.0f);
    p.exp_preser = 0.0f;
    p.highlight = std::clamp(settings.highlights, 0, 9);
    const unsigned black = m_raw->imgdata.color.black, maximum = m_raw->imgdata.color.maximum;
    p.user_black = -1;
    if (settings.blacks > 0.0 && maximum > black)
        p.user_black = int(black + std::min(settings.blacks, 100.0) / 100.0 * 0.05 * (maximum - black));

    float matrix[3][3];
    xyzToCamera(matrix);
    int mode = settings.wbMode;
    double gains[3] = {1, 1, 1};
    bool ownGains = false;
    if (mode == 128 && settings.customRed > 0 && settings.customBlue > 0) {
        gains[0] = settings.customRed / 1000.0;
        gains[2] = settings.customBlue / 1000.0;
        ownGains = true;
    } else if (mode == 129) {
        WhiteBalance::gainsFor(settings.temperature, settings.tint, matrix, gains);
        ownGains = true;
    } else if (presetKelvin(mode) > 0) {
        // The camera's own light, where the file says what it is; our
        // temperature for the name otherwise.
        if (!cameraPresetGains(m_raw->imgdata.color, mode, gains))
            WhiteBalance::gainsFor(presetKelvin(mode), 0, matrix, gains);
        ownGains = true;
    } else {
        mode = 0;
        p.use_camera_wb = 1;
    }
    if (ownGains) {
        p.user_mul[0] = float(gains[0]);
        p.user_mul[1] = float(gains[1]);
        p.user_mul[2] = float(gains[2]);
        p.user_mul[3] = float(gains[1]);
    }

    if (m_raw->dcraw_process() != LIBRAW_SUCCESS)
        return false;
    if (longSide > 0) {
        const libraw_image_sizes_t &z = m_raw->imgdata.sizes;
        const int factor = std::max<int>(z.width, z.height) / longSide;
        if (factor >= 2 && m_raw->imgdata.image && z.width == z.iwidth && z.height == z.iheight)
            shrinkDeveloped(factor);
    }
    // Straight into our buffer: the same pixels LibRaw's memory image would hold,
    // without its extra copy.
    int width = 0, height = 0, colors = 0, bits = 0;
    m_raw->get_mem_image_format(&width, &height, &colors, &bits);
    if (colors != 3 || bits != 16 || width <= 0 || height <= 0)
        return false;
    resizeImage(size_t(width) * size_t(height) * 3);
    if (m_raw->copy_mem_image(m_image.get(), width * 6, 0) != LIBRAW_SUCCESS) {
        // Nothing half-made may be delivered.
        m_image.reset();
        m_samples = 0;
        m_width = m_height = 0;
        return false;
    }
    m_width = width;
    m_height = height;
    // The gains really used, for reporting the white balance back.
    const float *used = m_raw->imgdata.color.pre_mul;
    if (used[0] > 0 && used[1] > 0 && used[2] > 0) {
        m_gains[0] = used[0] / used[1];
        m_gains[1] = 1.0;
        m_gains[2] = used[2] / used[1];
    }
    m_developedMode = mode;
    m_developed = true;
    finish();
    return true;
}

void RawFile::shrinkDeveloped(int factor)
{
    // LibRaw's image is linear light, four channels; averaging there keeps
    // colours and edges as a larger develop scaled down would show them. LibRaw
    // turns its image into output values by its own sizes, so they shrink too;
    // its next develop restores them from the file's.
    libraw_image_sizes_t &z = m_raw->imgdata.sizes;
    const size_t inWidth = z.width, outWidth = size_t(z.width / factor),
                 outHeight = size_t(z.height / factor);
    const size_t k = size_t(factor), area = k * k;
    ushort(*image)[4] = m_raw->imgdata.image;
    std::unique_ptr<ushort[][4]> small(new ushort[outWidth * outHeight][4]);
    lumetta::px::forEachRowBand(outHeight, [&](size_t first, size_t end) {
        std::vector<uint32_t> sums(outWidth * 4);
        for (size_t y = first; y < end; ++y) {
            std::fill(sums.begin(), sums.end(), 0u);
            for (size_t dy = 0; dy < k; ++dy) {
                const ushort(*in)[4] = image + (y * k + dy) * inWidth;
                for (size_t x = 0; x < outWidth; ++x)
                    for (size_t dx = 0; dx < k; ++dx)
                        for (int c = 0; c < 4; ++c)
                            sums[x * 4 + size_t(c)] += in[x * k + dx][c];
            }
            ushort(*out)[4] = small.get() + y * outWidth;
            for (size_t x = 0; x < outWidth; ++x)
                for (int c = 0; c < 4; ++c)
                    out[x][c] = ushort((sums[x * 4 + size_t(c)] + area / 2) / area);
        }
    });
    std::memcpy(image, small.get(), outWidth * outHeight * sizeof(ushort[4]));
    z.width = z.iwidth = ushort(outWidth);
    z.height = z.iheight = ushort(outHeight);
}

void RawFile::finish()
{
    const size_t width = size_t(m_width), height = size_t(m_height), stride = width * 6;
    uint16_t *pixels = m_image.get();
    const bool fill = settings.fillLight > 0.0;
    const bool contrast = settings.contrast != 0;
    std::vector<uint16_t> table;
    if (contrast) {
        table.resize(65536);
        RawFinish::contrastCurve(settings.contrast, table.data());
    }
    if (fill || contrast)
        lumetta::px::forEachRowBand(height, [&](size_t first, size_t end) {
            if (fill)
                RawFinish::fillLight(pixels, width, stride, first, end, settings.fillLight,
                                     settings.fillRange);
            if (contrast)
                RawFinish::applyCurve(pixels, width, stride, first, end, table.data());
        });
    if (settings.sharpen > 0) {
        // Every sample of the copy is written, so it is not cleared first.
        std::unique_ptr<uint16_t[]> sharp(new uint16_t[m_samples]);
        lumetta::px::forEachRowBand(height, [&](size_t first, size_t end) {
            RawFinish::sharpen(pixels, sharp.get(), width, height, stride, first, end, settings.sharpen);
        });
        m_image.swap(sharp);
    }
}

bool RawFile::prepareFinal()
{
    return develop(false, false);
}

bool RawFile::preparePreview(bool halfSize)
{
    // A preview shown at most previewLongSide wide needs no more than half the
    // sensor when half still covers it: a quarter of the pixels, no demosaicing.
    const int longSide = std::max(m_finalWidth, m_finalHeight);
    if (!halfSize && settings.previewLongSide > 0 && longSide / 2 >= settings.previewLongSide)
        halfSize = true;
    return develop(halfSize, true, settings.previewLongSide);
}

bool RawFile::prepareThumbnail(bool useEmbedded, int size)
{
    if (!m_raw || size <= 0)
        return false;
    QImage picture;
    if (useEmbedded) {
        if (m_raw->unpack_thumb() != LIBRAW_SUCCESS)
            return false;
        int rc = 0;
        libraw_processed_image_t *thumb = m_raw->dcraw_make_mem_thumb(&rc);
        if (!thumb)
            return false;
        if (thumb->type == LIBRAW_IMAGE_JPEG)
            picture.loadFromData(thumb->data, int(thumb->data_size), "JPEG");
        else if (thumb->type == LIBRAW_IMAGE_BITMAP && thumb->colors == 3 && thumb->bits == 8)
            picture =
                QImage(thumb->data, thumb->width, thumb->height, thumb->width * 3, QImage::Format_RGB888)
                    .copy();
        LibRaw::dcraw_clear_mem(thumb);
    } else if (develop(true, true)) {
        picture = QImage(m_width, m_height, QImage::Format_RGB888);
        for (int y = 0; y < m_height; ++y) {
            uchar *out = picture.scanLine(y);
            const uint16_t *in = m_image.get() + size_t(y) * size_t(m_width) * 3;
            for (int i = 0; i < m_width * 3; ++i)
                out[i] = uchar(in[i] >> 8);
        }
    }
    if (picture.isNull())
        return false;
    if (picture.width() > size || picture.height() > size)
        picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Scaling may hand back another pixel format; the copy below reads R, G, B bytes.
    picture = picture.convertToFormat(QImage::Format_RGB888);
    m_width = picture.width();
    m_height = picture.height();
    resizeImage(size_t(m_width) * size_t(m_height) * 3);
    for (int y = 0; y < m_height; ++y) {
        const uchar *in = picture.constScanLine(y);
        uint16_t *out = m_image.get() + size_t(y) * size_t(m_width) * 3;
        for (int i = 0; i < m_width * 3; ++i)
            out[i] = uint16_t(in[i] * 257);
    }
    return true;
}

bool RawFile::deliver(const ZendleDelivery &d) const
{
    if (!m_image || !d.red || !d.green || !d.blue || d.rows != m_height)
        return false;
    if (d.bitsPerSample != 8 && d.bitsPerSample != 16)
        return false;
    const int sample = d.bitsPerSample / 8;
    if (d.pixelBytes < 3 * sample || d.rowBytes < 0 || int64_t(d.rowBytes) < int64_t(m_width) * d.pixelBytes)
        return false;
    uint8_t *channels[3] = {d.red, d.green, d.blue};
    const size_t width = size_t(m_width);
    // Our own layout asked for: whole rows copy as they are.
    const bool packed = sample == 2 && d.pixelBytes == 6 && d.green == d.red + 2 && d.blue == d.red + 4;
    lumetta::px::forEachRowBand(size_t(m_height), [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const uint16_t *in = m_image.get() + y * width * 3;
            if (packed) {
                std::memcpy(d.red + y * size_t(d.rowBytes), in, width * 6);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                uint8_t *out = channels[c] + y * size_t(d.rowBytes);
                for (size_t x = 0; x < width; ++x, out += d.pixelBytes) {
                    const uint16_t v = in[x * 3 + size_t(c)];
                    if (sample == 2)
                        std::memcpy(out, &v, 2);
                    else
                        *out = uint8_t((v + 128 - (v >> 8)) >> 8); // rounds v / 257
                }
            }
        }
    });
    return true;
}

bool RawFile::developedWhiteBalance(int *mode, int *tint, int *temperature) const
{
    if (!m_developed)
        return false;
    float matrix[3][3];
    xyzToCamera(matrix);
    WhiteBalance::estimate(m_gains, matrix, temperature, tint);
    *mode = m_developedMode;
    return true;
}
