// bench_apply: the default apply of one layer on a 24-megapixel photo and on its
// 1200-pixel preview, with the time of every step. The correction engine and the
// noise library are the real plug-ins of the plug-in folder.
//
// The default apply: layer 0 of the default correction, converted as the platform
// converts it (engine steps, noise filter, red-eye, skin smoothing), on a photo
// without faces or red eyes.
#include "model/params/vekparams.h"
#include "platform/apply/applypipeline.h"
#include "platform/apply/layerapplyset.h"
#include "platform/apply/layerengineparams.h"
#include "platform/apply/noisebands.h"
#include "plugins/engine/vekengineapi.h"
#include "plugins/noise/noiseapi.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using lumetta::px::PixelView;

namespace
{

// `view` points into `bytes`. A copy gets pixels of its own but a view that still points at the
// original's, so whoever copies must set view.data anew.
struct Photo {
    std::vector<uint8_t> bytes;
    PixelView view;
};

// A landscape-like picture: sky gradient, textured ground, a few shapes, grain.
Photo makePhoto(int w, int h)
{
    Photo p;
    // Rows are padded to a multiple of four bytes: 1001 pixels take 3003 bytes and get a stride of
    // 3004.
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    p.bytes.resize(stride * h);
    // A fixed seed gives the same picture in every run, so timings of different runs compare like
    // with like.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        uint8_t *row = p.bytes.data() + y * stride;
        const double fy = double(y) / h;
        for (int x = 0; x < w; ++x) {
            const double fx = double(x) / w;
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7.
            const int grain = int(seed >> 28) - 8;
            double r, g, b;
            if (fy < 0.45) {
                r = 90 + 80 * fy;
                g = 140 + 60 * fy;
                b = 200 - 20 * fy;
            } else {
                const double tex = 20 * std::sin(fx * 80) * std::cos(fy * 60);
                r = 70 + tex + 40 * fx;
                g = 90 + tex + 30 * (1 - fx);
                b = 40 + tex / 2;
            }
            // The distance is in fractions of width and height, so the shape is an ellipse: at
            // 6000 x 4000 it is centred on (4200, 2400) with half-axes of 480 and 320 pixels.
            if (std::hypot(fx - 0.7, fy - 0.6) < 0.08) {
                r = 180;
                g = 120;
                b = 90;
            }
            // Stored blue first, the order describe() announces to the engine. The clamp comes
            // before the cast, as grain can push a value out of the byte's range.
            row[x * 3 + 0] = uint8_t(std::clamp(b + grain, 0.0, 255.0));
            row[x * 3 + 1] = uint8_t(std::clamp(g + grain, 0.0, 255.0));
            row[x * 3 + 2] = uint8_t(std::clamp(r + grain, 0.0, 255.0));
        }
    }
    p.view = PixelView{p.bytes.data(), w, h, std::ptrdiff_t(stride), 3, false, false};
    return p;
}

struct Libraries {
    QLibrary engine{QStringLiteral(LUMETTA_PLUGIN_DIR "/LumettaPro64")};
    QLibrary noise{QStringLiteral(LUMETTA_PLUGIN_DIR "/VEKNoise18")};
    VEK_CreateEngineFn createEngine = nullptr;
    VEK_CalcFn calc = nullptr;
    VEK_ApplyFn apply = nullptr;
    PrefillParamsFn prefill = nullptr;
    NoiseDetectFn detect = nullptr;
    NoiseFilterFn filter = nullptr;
    ScaledownNoiseProfileFn scaledown = nullptr;

    // resolve() loads the library when needed and returns null if the library or the symbol is
    // missing, so the one check at the end covers both cases.
    bool load()
    {
        createEngine = reinterpret_cast<VEK_CreateEngineFn>(engine.resolve("VEK_CreateEngine"));
        calc = reinterpret_cast<VEK_CalcFn>(engine.resolve("VEK_Calc"));
        apply = reinterpret_cast<VEK_ApplyFn>(engine.resolve("VEK_Apply"));
        prefill = reinterpret_cast<PrefillParamsFn>(noise.resolve("PrefillParams"));
        detect = reinterpret_cast<NoiseDetectFn>(noise.resolve("NoiseDetect"));
        filter = reinterpret_cast<NoiseFilterFn>(noise.resolve("NoiseFilter"));
        scaledown = reinterpret_cast<ScaledownNoiseProfileFn>(noise.resolve("ScaledownNoiseProfile"));
        return createEngine && calc && apply && prefill && detect && filter && scaledown;
    }
};

// The description borrows the view's pixels, so they must stay alive while the engine uses it.
EngineImageDesc describe(const PixelView &v)
{
    return EngineImageDesc{v.width, v.height, int32_t(v.stride), 0 /* 8-bit, three channels, BGR */, v.data};
}

// The library steps over the analysis of the preview.
class PluginSteps : public ApplySteps
{
  public:
    // The noise profile and the block are copied, but the libraries are held by reference and the
    // engine's profile by pointer; both must outlive this object.
    PluginSteps(Libraries &libs, VEKEngineHandle engine, const VEKProfile *profile, const NoiseProfile &noise,
                int analysedWidth, const VEKApplyBlock &block)
        : m_libs(libs), m_engine(engine), m_profile(profile), m_noise(noise), m_analysedWidth(analysedWidth),
          m_block(block)
    {
    }

    bool filterNoise(const PixelView &image, const LayerApplyBlock &) override
    {
        NoiseParams params{-1, 0, 0, 0, nullptr};
        m_libs.prefill(&params, 0);
        NoiseProfile scaled;
        // The noise was measured on the preview, so its profile is scaled to the image at hand:
        // 6000 / 1200 = 5 for the large photo, 1 for the preview itself.
        m_libs.scaledown(&scaled, &m_noise, double(image.width) / m_analysedWidth);
        const int w = image.width;
        // The filter is called with the full width and the band's own row count and stride. A
        // result of 0 means success.
        return NoiseBands::run(image, [&](uint8_t *pixels, int rows, size_t stride) {
                   return m_libs.filter(&params, 0, pixels, 0, w, rows, int(stride), 0.0, 0, nullptr,
                                        &scaled);
               }) == 0;
    }
    bool applyEngine(const PixelView &image, const LayerApplyBlock &, int *automaticStrength) override
    {
        // The library gets a copy because it takes the block by non-const pointer and the strength
        // is read back from it; m_block thus stays the same for each round.
        VEKApplyBlock block = m_block;
        EngineImageDesc desc = describe(image);
        const bool ok = m_libs.apply(&desc, m_engine, m_profile, &block, nullptr, 100) == 0;
        *automaticStrength = block.strength;
        return ok;
    }
    // The test picture has neither red eyes nor faces, so these steps do no work and add next to
    // nothing to the times.
    bool correctRedEye(const PixelView &) override { return true; }
    std::vector<FaceRegion> faceRegions(const PixelView &, const LayerApplyBlock &) override { return {}; }
    bool retouchFace(const PixelView &, const FaceRegion &, const LayerApplyBlock &) override { return true; }

  private:
    Libraries &m_libs;
    VEKEngineHandle m_engine;
    const VEKProfile *m_profile;
    NoiseProfile m_noise;
    int m_analysedWidth;
    VEKApplyBlock m_block;
};

// Applies the layer `rounds` times and prints medians; `rounds` must be at least 1, since the
// median of nothing would read past an empty vector.
void run(const char *label, const Photo &photo, ApplyPipeline &pipeline, const LayerApplyBlock &block,
         int rounds)
{
    std::map<std::string, std::vector<double>> steps;
    std::vector<double> totals;
    for (int i = 0; i < rounds; ++i) {
        // The pipeline gets a writable view, so each round starts from a fresh copy, made before
        // the clock starts.
        Photo work = photo;
        // Without this the copied view would still point at `photo`, which would then be changed
        // while it also serves as the source passed below.
        work.view.data = work.bytes.data();
        ApplyPipeline::Control control;
        std::vector<std::pair<const char *, double>> timings;
        control.timings = &timings;
        const auto start = std::chrono::steady_clock::now();
        pipeline.applyLayer(work.view, block, photo.view, control);
        totals.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        for (const auto &t : timings)
            steps[t.first].push_back(t.second);
    }
    // Takes the vector by value because it sorts it. Of 15 values it returns the eighth, of 3 the
    // second, and of an even number the upper of the middle two.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%s (%d x %d), median of %d:\n", label, photo.view.width, photo.view.height, rounds);
    // The map lists the steps by name, not in the order they ran. Each median is taken separately,
    // so they need not add up to the whole.
    for (const auto &s : steps)
        std::printf("  %-24s %8.2f ms\n", s.first.c_str(), median(s.second));
    std::printf("  %-24s %8.2f ms\n", "whole apply", median(totals));
    // Read once after the rounds, outside the timed part; a failure is printed but does not change
    // the exit code.
    const QStringList failures = pipeline.takeFailures();
    for (const QString &f : failures)
        std::printf("  failure: %s\n", qPrintable(f));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Libraries libs;
    if (!libs.load()) {
        std::fprintf(stderr, "bench_apply: the engine or noise plug-in is missing from %s\n",
                     LUMETTA_PLUGIN_DIR);
        return 1;
    }
    // Both sizes show the same scene, as its shapes are laid out in fractions of the picture. The
    // grain is drawn per pixel and so is not a scaled copy.
    const Photo full = makePhoto(6000, 4000);
    const Photo preview = makePhoto(1200, 800);

    VEKEngineHandle engine = libs.createEngine();
    EngineImageDesc desc = describe(preview.view);
    // The analysis and the noise detection run once, on the preview, before any timing. Both
    // photos are then corrected with their results.
    const VEKProfile *profile = libs.calc(&desc, nullptr, engine, 65, -1, nullptr, nullptr, nullptr, 0);
    NoiseParams params{-1, 0, 0, 0, nullptr};
    libs.prefill(&params, 0);
    NoiseProfile noise{};
    libs.detect(&params, preview.view.data, 0, preview.view.width, preview.view.height,
                int(preview.view.stride), nullptr, nullptr, &noise);
    if (!profile) {
        std::fprintf(stderr, "bench_apply: the analysis failed\n");
        return 1;
    }

    // An empty temporary folder as the second look folder keeps files on the machine from
    // affecting the run. It is declared before the library that is given its path, so it is
    // removed after that library is gone.
    QTemporaryDir looks;
    LutLibrary luts(QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), looks.path());
    luts.scanLuts(true);
    const LayerEngineParams defaults = LayerEngineParams::fromParams(defaultParams());
    // The preview's width goes along as the width the noise was measured at, the divisor in
    // filterNoise().
    PluginSteps steps(libs, engine, profile, noise, preview.view.width, defaults.applyBlock());
    ApplyPipeline pipeline(luts, steps);
    const LayerApplyBlock block = LayerApplyConversion::fromEngineParams(defaults);
    std::printf("default layer: engine %d, noise %d, red-eye %d, faces %d, output vibrancy %d\n",
                block.engineOn, block.noiseOn, block.redEyeOn, block.faceRetouchOn, block.outputVibrancyOn);

    // Both runs share the pipeline, the block and the analysis, so only the picture size and the
    // number of rounds differ. The large photo has 25 times the preview's pixels.
    run("preview", preview, pipeline, block, 15);
    run("24-megapixel photo", full, pipeline, block, 3);
    return 0;
}
