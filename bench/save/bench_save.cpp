// bench_save: open + correct + save of a 24-megapixel JPEG, against what
// libjpeg-turbo alone needs to decode and re-encode the same file, in the same
// run. Two paths are timed:
// - through the platform facade, as the application does it: a QVEKPlatform is
//   made, opens the photo (analysed in the background), waits for the analysis,
//   applies the default correction to the preview, and saves the photo as JPEG
//   (which loads, analyses and corrects it at full size, then writes it);
// - directly: the default layer through the apply pipeline with the real engine
//   and noise plug-ins, analysed on a 1200-pixel preview, inside the save path
//   (metadata, colour, temporary file and rename).
// Target: at most 3.5 times the bare decode + encode, peak memory under 1 GB.
#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "model/params/vekparams.h"
#include "platform/apply/applypipeline.h"
#include "platform/apply/layerapplyset.h"
#include "platform/apply/layerengineparams.h"
#include "platform/apply/noisebands.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/jpegencoder.h"
#include "platform/imaging/resampler.h"
#include "platform/photoio/photosaver.h"
#include "plugins/engine/vekengineapi.h"
#include "plugins/noise/noiseapi.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <memory>
#include <sys/resource.h>

using lumetta::px::PixelView;

namespace
{

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A photo-like test picture in R, G, B order: sky, textured ground, grain.
ImageBuffer makePicture(size_t w, size_t h)
{
    ImageBuffer image;
    image.allocate(w, h, 8, nullptr);
    uint32_t seed = 777;
    for (size_t y = 0; y < h; ++y) {
        uint8_t *row = image.row(y);
        const double fy = double(y) / double(h);
        for (size_t x = 0; x < w; ++x) {
            const double fx = double(x) / double(w);
            seed = seed * 1103515245u + 12345u;
            const double grain = double(int(seed >> 27) - 16) * 0.5;
            const double tex = fy < 0.5 ? 0.0 : 25.0 * std::sin(fx * 90.0) * std::cos(fy * 70.0);
            const double r = (fy < 0.5 ? 100 + 60 * fy : 80 + 30 * fx) + tex + grain;
            const double g = (fy < 0.5 ? 150 + 40 * fy : 95 + 20 * fx) + tex + grain;
            const double b = (fy < 0.5 ? 210 - 30 * fy : 50) + tex * 0.5 + grain;
            row[x * 3 + 0] = uint8_t(std::clamp(r, 0.0, 255.0));
            row[x * 3 + 1] = uint8_t(std::clamp(g, 0.0, 255.0));
            row[x * 3 + 2] = uint8_t(std::clamp(b, 0.0, 255.0));
        }
    }
    return image;
}

// libjpeg-turbo alone: decode the file and encode the pixels again at quality 93.
bool decodeAndEncode(const QString &in, const QString &out)
{
    FILE *src = fopen(QFile::encodeName(in).constData(), "rb");
    FILE *dst = fopen(QFile::encodeName(out).constData(), "wb");
    if (!src || !dst)
        return false;
    jpeg_decompress_struct d;
    jpeg_error_mgr derr;
    d.err = jpeg_std_error(&derr);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, src);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    const size_t stride = size_t(d.output_width) * 3;
    std::vector<uint8_t> pixels(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels.data() + size_t(d.output_scanline) * stride;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_compress_struct c;
    jpeg_error_mgr cerr;
    c.err = jpeg_std_error(&cerr);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, dst);
    c.image_width = d.output_width;
    c.image_height = d.output_height;
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 93, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = pixels.data() + size_t(c.next_scanline) * stride;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    fclose(src);
    return fclose(dst) == 0;
}

struct Plugins {
    QLibrary engine{QStringLiteral(LUMETTA_PLUGIN_DIR "/LumettaPro64")};
    QLibrary noise{QStringLiteral(LUMETTA_PLUGIN_DIR "/VEKNoise18")};
    VEK_CreateEngineFn createEngine = nullptr;
    VEK_CalcFn calc = nullptr;
    VEK_ApplyFn apply = nullptr;
    VEK_ReleaseProfileFn release = nullptr;
    VEK_DestroyEngineFn destroy = nullptr;
    PrefillParamsFn prefill = nullptr;
    NoiseDetectFn detect = nullptr;
    NoiseFilterFn filter = nullptr;
    ScaledownNoiseProfileFn scaledown = nullptr;

    template <typename Fn> bool get(QLibrary &lib, const char *name, Fn &fn)
    {
        fn = reinterpret_cast<Fn>(lib.resolve(name));
        return fn != nullptr;
    }
    bool load()
    {
        return get(engine, "VEK_CreateEngine", createEngine) && get(engine, "VEK_Calc", calc) &&
               get(engine, "VEK_Apply", apply) && get(engine, "VEK_ReleaseProfile", release) &&
               get(engine, "VEK_DestroyEngine", destroy) && get(noise, "PrefillParams", prefill) &&
               get(noise, "NoiseDetect", detect) && get(noise, "NoiseFilter", filter) &&
               get(noise, "ScaledownNoiseProfile", scaledown);
    }
};

EngineImageDesc engineImage(const ImageBuffer &image)
{
    return EngineImageDesc{int32_t(image.width()), int32_t(image.height()), int32_t(image.stride()), 0,
                           const_cast<uint8_t *>(image.data())};
}

// The default correction of a whole photo: analysed on its preview, applied at full size.
class DefaultCorrection : public ApplySteps
{
  public:
    DefaultCorrection(Plugins &plugins, const QString &lutFolder, const QString &looks)
        : m_plugins(plugins), m_luts(lutFolder, looks), m_pipeline(m_luts, *this),
          m_params(LayerEngineParams::fromParams(defaultParams())),
          m_block(LayerApplyConversion::fromEngineParams(m_params))
    {
        m_luts.scanLuts(true);
    }

    bool operator()(ImageBuffer &pixels, QString *error)
    {
        if (pixels.bitsPerChannel() != 8) {
            *error = QStringLiteral("the benchmark corrects 8-bit photos");
            return false;
        }
        size_t pw = 0, ph = 0;
        Resampler::fitPreview(pixels.width(), pixels.height(), 1200, &pw, &ph);
        ImageBuffer preview;
        if (!Resampler::resize(pixels, pw, ph, preview, error))
            return false;
        m_engine = m_plugins.createEngine();
        EngineImageDesc desc = engineImage(preview);
        m_profile = m_plugins.calc(&desc, nullptr, m_engine, 65, -1, nullptr, nullptr, nullptr, 0);
        NoiseParams params{-1, 0, 0, 0, nullptr};
        m_plugins.prefill(&params, 0);
        m_plugins.detect(&params, preview.data(), 0, int32_t(pw), int32_t(ph), int32_t(preview.stride()),
                         nullptr, nullptr, &m_noise);
        m_analysedWidth = int(pw);
        bool ok = m_profile != nullptr;
        if (ok) {
            ImageBuffer source = pixels.clone(error); // the opacity fades from the untouched photo
            const PixelView view{pixels.data(),
                                 int(pixels.width()),
                                 int(pixels.height()),
                                 std::ptrdiff_t(pixels.stride()),
                                 3,
                                 false,
                                 false};
            const PixelView from{source.data(),
                                 int(source.width()),
                                 int(source.height()),
                                 std::ptrdiff_t(source.stride()),
                                 3,
                                 false,
                                 false};
            ApplyPipeline::Control control;
            m_pipeline.applyLayer(view, m_block, from, control);
            ok = m_pipeline.takeFailures().isEmpty();
            m_plugins.release(m_profile);
        }
        m_plugins.destroy(m_engine);
        if (!ok)
            *error = QStringLiteral("the correction failed");
        return ok;
    }

    bool filterNoise(const PixelView &image, const LayerApplyBlock &) override
    {
        NoiseParams params{-1, 0, 0, 0, nullptr};
        m_plugins.prefill(&params, 0);
        NoiseProfile scaled;
        m_plugins.scaledown(&scaled, &m_noise, double(image.width) / m_analysedWidth);
        const int w = image.width;
        return NoiseBands::run(image, [&](uint8_t *pixels, int rows, size_t stride) {
                   return m_plugins.filter(&params, 0, pixels, 0, w, rows, int(stride), 0.0, 0, nullptr,
                                           &scaled);
               }) == 0;
    }
    bool applyEngine(const PixelView &image, const LayerApplyBlock &, int *automaticStrength) override
    {
        VEKApplyBlock block = m_params.applyBlock();
        EngineImageDesc desc{image.width, image.height, int32_t(image.stride), 0, image.data};
        const bool ok = m_plugins.apply(&desc, m_engine, m_profile, &block, nullptr, 100) == 0;
        *automaticStrength = block.strength;
        return ok;
    }
    bool correctRedEye(const PixelView &) override { return true; }
    std::vector<FaceRegion> faceRegions(const PixelView &, const LayerApplyBlock &) override { return {}; }
    bool retouchFace(const PixelView &, const FaceRegion &, const LayerApplyBlock &) override { return true; }

  private:
    Plugins &m_plugins;
    LutLibrary m_luts;
    ApplyPipeline m_pipeline;
    LayerEngineParams m_params;
    LayerApplyBlock m_block;
    VEKEngineHandle m_engine = nullptr;
    VEKProfile *m_profile = nullptr;
    NoiseProfile m_noise{};
    int m_analysedWidth = 1;
};

double peakMegabytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// One round through the facade; false when a step fails.
struct FacadeRound {
    double open = 0, analysis = 0, preview = 0, save = 0;
    double total() const { return open + analysis + preview + save; }
};

bool facadeRound(const QString &source, const QString &destination, const QString &temp, const QString &looks,
                 FacadeRound &round)
{
    auto start = Clock::now();
    auto platform =
        std::make_unique<QVEKPlatform>("Lumetta", QStringLiteral(LUMETTA_PLUGIN_DIR), temp, looks, 0);
    float factor = 1.0f;
    if (!platform->isValid() || platform->openImage(source, 1200, &factor, nullptr, nullptr, {}) != 0) {
        std::fprintf(stderr, "bench_save: the facade could not open the photo\n");
        return false;
    }
    round.open = msSince(start);
    start = Clock::now();
    auto *win = dynamic_cast<VEKPlatformWin *>(platform->platform());
    if (!win || !win->analysisSucceeded()) {
        std::fprintf(stderr, "bench_save: the analysis failed\n");
        return false;
    }
    round.analysis = msSince(start);
    start = Clock::now();
    QVEKParams params;
    VEKDetector detector;
    if (platform->process(&params, &detector, false) != 0 || !detector.processed) {
        std::fprintf(stderr, "bench_save: the preview correction failed\n");
        return false;
    }
    round.preview = msSince(start);
    start = Clock::now();
    SaveImageOptions options;
    QString error;
    QFile::remove(destination);
    if (platform->saveImage(source, destination, &params, &options, nullptr,
                            QStringLiteral("Lumetta 3.6.1.1299"), nullptr, nullptr, {}, &error) != 0) {
        std::fprintf(stderr, "bench_save: the facade save failed: %s\n", qPrintable(error));
        return false;
    }
    round.save = msSince(start);
    start = Clock::now();
    platform.reset();
    round.save += msSince(start); // the platform's release belongs to the save task
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Plugins plugins;
    if (!plugins.load()) {
        std::fprintf(stderr, "bench_save: the engine or noise plug-in is missing from %s\n",
                     LUMETTA_PLUGIN_DIR);
        return 1;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("photo-24mp.jpg"));
    {
        ImageBuffer picture = makePicture(6000, 4000);
        EncodeSettings settings;
        settings.jpegQuality = 92;
        if (!JpegEncoder::write(picture, source, settings, nullptr)) {
            std::fprintf(stderr, "bench_save: the test photo could not be written\n");
            return 1;
        }
    }
    const int rounds = 3;
    std::vector<double> bare, ours, corrections;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        if (!decodeAndEncode(source, dir.filePath(QStringLiteral("bare.jpg"))))
            return 1;
        bare.push_back(msSince(start));
    }
    QTemporaryDir looks;
    // Through the facade first, so that its peak memory is its own.
    std::vector<FacadeRound> facade;
    for (int i = 0; i < rounds; ++i) {
        FacadeRound round;
        if (!facadeRound(source, dir.filePath(QStringLiteral("facade.jpg")), dir.path(), looks.path(), round))
            return 1;
        facade.push_back(round);
    }
    const double facadePeak = peakMegabytes();
    std::sort(facade.begin(), facade.end(),
              [](const FacadeRound &a, const FacadeRound &b) { return a.total() < b.total(); });
    const FacadeRound &mid = facade[facade.size() / 2];

    DefaultCorrection correction(plugins, QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), looks.path());
    for (int i = 0; i < rounds; ++i) {
        PhotoSaver::Job job;
        job.source = source;
        job.destination = dir.filePath(QStringLiteral("saved.jpg"));
        job.software = "Lumetta 3.6.1.1299";
        QString error;
        const auto start = Clock::now();
        double correcting = 0.0;
        const auto timedCorrection = [&](ImageBuffer &px, QString *e) {
            const auto begin = Clock::now();
            const bool ok = correction(px, e);
            correcting = msSince(begin);
            return ok;
        };
        if (!PhotoSaver::save(job, timedCorrection, &error)) {
            std::fprintf(stderr, "bench_save: %s\n", qPrintable(error));
            return 1;
        }
        ours.push_back(msSince(start));
        corrections.push_back(correcting);
    }
    const double bareMs = median(bare), oursMs = median(ours);
    std::printf("24-megapixel JPEG, median of %d\n", rounds);
    std::printf("  libjpeg-turbo decode + encode   %8.1f ms\n", bareMs);
    std::printf("through the platform facade\n");
    std::printf("  open + correct + save           %8.1f ms\n", mid.total());
    std::printf("    create and open               %8.1f ms\n", mid.open);
    std::printf("    wait for the analysis         %8.1f ms\n", mid.analysis);
    std::printf("    correct the preview           %8.1f ms\n", mid.preview);
    std::printf("    save (load, correct, write)   %8.1f ms\n", mid.save);
    std::printf("  ratio                           %8.2f (target <= 3.5)\n", mid.total() / bareMs);
    std::printf("  peak memory of the process      %8.1f MB (target < 1024)\n", facadePeak);
    std::printf("directly through the apply pipeline and the save path\n");
    std::printf("  open + correct + save           %8.1f ms\n", oursMs);
    std::printf("    of which the correction       %8.1f ms (analysis, noise filter, engine)\n",
                median(corrections));
    std::printf("    of which open and save        %8.1f ms\n", oursMs - median(corrections));
    std::printf("  ratio                           %8.2f (target <= 3.5)\n", oursMs / bareMs);
    std::printf("  peak memory of the process      %8.1f MB (both paths)\n", peakMegabytes());
    return 0;
}
