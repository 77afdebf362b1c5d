// SFB_ApplyConfigurations on a 24 MP portrait made from the astronaut photo (a
// 2 x 2 tiling for four faces), faces analysed first, every feature at 128; the
// same for one face; the skin-smoothing step's time to its mask and after; and
// the teeth-whitening and lip-sharpening steps alone, and the six make-up steps alone.
// Also the whole-image tone and colour pass (engine operation 3) at tone 200 and
// colour 255 on 4 threads and on 1.
// platform: the platform's analysis and applies on a whole 24 MP RGB photo (see platformapply.h).
// Usage: bench_faceapply [repeats] [mouth|makeup|pass|all|platform]  (mouth: the two mouth steps alone;
// makeup: the six make-up steps alone; pass: the whole-image pass alone; all: every built
// feature at 200 together, one and four faces, and each step alone and what it adds
// to the run; a step that does nothing is named and its figure withheld, exit code 2)

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/faceapply/platformapply.h"
#include "faceengine/core/bfbparams.h"
#include "faceengine/core/bfbstatus.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbmakeupsteps.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/sfbengine.h"

namespace
{

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Planes {
    std::vector<uint8_t> bytes;
    SFBImage image{};
};

Planes toI420(const QImage &img)
{
    const int w = img.width(), h = img.height(), cw = (w + 1) / 2, ch = (h + 1) / 2;
    Planes p;
    p.bytes.resize(size_t(w) * size_t(h) + 2 * size_t(cw) * size_t(ch));
    uint8_t *Y = p.bytes.data(), *U = Y + size_t(w) * size_t(h), *V = U + size_t(cw) * size_t(ch);
    for (int y = 0; y < h; ++y) {
        const uchar *row = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar *px = row + 3 * x;
            Y[size_t(y) * size_t(w) + size_t(x)] = BFB_ColourY(px[0], px[1], px[2]);
            if (!(x & 1) && !(y & 1)) {
                U[size_t(y / 2) * size_t(cw) + size_t(x / 2)] = BFB_ColourCb(px[0], px[1], px[2]);
                V[size_t(y / 2) * size_t(cw) + size_t(x / 2)] = BFB_ColourCr(px[0], px[1], px[2]);
            }
        }
    }
    p.image.format = SFB_FORMAT_YCBCR420_PLANAR;
    p.image.width = w;
    p.image.height = h;
    p.image.planes[0] = {w, Y};
    p.image.planes[1] = {cw, U};
    p.image.planes[2] = {cw, V};
    return p;
}

SFBConfiguration everyFeatureAt(uint32_t level)
{
    SFBConfiguration c{};
    for (uint32_t *l :
         {&c.skinSmoothingLevel, &c.eyesEnhancementLevel, &c.teethWhiteningLevel, &c.skinToningLevel,
          &c.eyesEnlargementLevel, &c.deflashLevel, &c.faceSlimmingLevel, &c.catchlightLevel, &c.blushLevel,
          &c.mascaraLevel, &c.eyeshadowLevel, &c.lipstickLevel, &c.eyelinerLevel, &c.liplinerLevel,
          &c.lipSharpeningLevel, &c.eyeCirclesLevel, &c.blemishLevel})
        *l = level;
    c.skinSmoothingType = c.skinSmoothingMode = c.skinToningMode = c.skinToningType = c.catchlightMode = 1;
    c.mascaraOption1 = c.mascaraOption2 = c.eyeshadowStyle = c.eyelinerOption = c.lipSharpeningType = 1;
    return c;
}

// A run of the processing entry: its best time, its answer, each step's answer
// (by feature bit number) and how many bytes of the photo changed.
struct StepRun {
    double ms = 1e30;
    SFBResult result = SFB_ERROR;
    int32_t codes[BFB_FEATURE_COUNT] = {};
    size_t changed = 0;
};

const char *featureName(uint32_t feature)
{
#define BENCH_NAME(name, type, offset, bit)                                                                  \
    if (feature == (bit))                                                                                    \
        return #name;
    BFB_PARAMS_FEATURES(BENCH_NAME)
#undef BENCH_NAME
    return "?";
}

// The asked steps that did not answer 0, each with its answer (99: nothing to do).
std::string stepsNotDone(uint32_t features, const StepRun &run)
{
    std::string out;
    for (int k = 0; k < BFB_FEATURE_COUNT; ++k)
        if ((features >> k & 1u) && run.codes[k] != SFB_OK)
            out += std::string(" ") + featureName(1u << k) + " answered " + std::to_string(run.codes[k]);
    return out;
}

// The machine's load over the last minute, as uptime shows it.
std::string loadAverage()
{
    std::string load = "?";
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        char text[16] = {};
        if (std::fscanf(f, "%15s", text) == 1)
            load = text;
        std::fclose(f);
    }
    return load;
}

// Progress of the smoothing step: its first phase-1 call (amount 10) marks the mask done.
struct StepClock {
    Clock::time_point start;
    double toMask = -1;
    static int32_t cb(intptr_t u, int32_t phase, int32_t amount)
    {
        auto *s = reinterpret_cast<StepClock *>(u);
        if (phase == 0)
            s->start = Clock::now();
        if (phase == 1 && amount == 10 && s->toMask < 0)
            s->toMask = msSince(s->start);
        return 0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (argc > 2 && std::strcmp(argv[2], "platform") == 0)
        return runPlatformApply(repeats);
    const QImage tile = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                            .convertToFormat(QImage::Format_RGB888);
    if (tile.isNull()) {
        std::fprintf(stderr, "bench_faceapply: astronaut.png not found\n");
        return 1;
    }
    QImage tiled(tile.width() * 2, tile.height() * 2, QImage::Format_RGB888);
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
            for (int y = 0; y < tile.height(); ++y)
                std::memcpy(tiled.scanLine(ty * tile.height() + y) + size_t(tx) * size_t(tile.width()) * 3,
                            tile.constScanLine(y), size_t(tile.width()) * 3);
    const int side = 4898; // 24 MP
    // Smooth scaling hands back 32-bit pixels; toI420 reads 3 bytes a pixel.
    const QImage portrait = tiled.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB888);
    const double s = double(side) / tiled.width();
    // Each face given by its box and eyes, without a mouth, as the application
    // hands over a face placed by its eyes: the analysis estimates the mouth.
    std::vector<SFBFaceRecord> faces;
    for (int i = 0; i < 4; ++i) {
        const int ox = (i % 2) * tile.width(), oy = (i / 2) * tile.height();
        SFBFaceRecord f{};
        f.id = i + 1;
        f.x = int((172 + ox) * s);
        f.y = int((68 + oy) * s);
        f.width = int(106 * s);
        f.height = int(118 * s);
        f.leftEyeX = int((203 + ox) * s);
        f.leftEyeY = int((102 + oy) * s);
        f.rightEyeX = int((247 + ox) * s);
        f.rightEyeY = int((102 + oy) * s);
        faces.push_back(f);
    }
    // One step alone on a core left as the driver leaves it for its steps (the
    // face analysed on the whole photo with the step's levels set, its entry
    // made), one face, best of the repeats; whether the lips were traced and the
    // cheeks prepared.
    struct Alone {
        double ms = 1e30;
        SFBResult result = SFB_ERROR;
        bool traced = false, cheeks = false;
    };
    auto stepAlone = [&](SFBResult (*step)(BFBCore *), void (*levels)(BFBCore *)) {
        Alone out;
        for (int r = 0; r < repeats; ++r) {
            Planes p = toI420(portrait);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            std::vector<SFBFaceRecord> list(faces.begin(), faces.begin() + 1);
            e->ops->analyseFaces(e, &p.image, list.data(), 1);
            BFBFace face{};
            BFB_FaceFromRecord(&list[0], p.image.width, p.image.height, &face);
            BFBCore *c = e->core;
            levels(c); // the analysis prepares the cheeks of a face wanting blush
            BFB_Analyse(c, &p.image, &face, 1, nullptr);
            const BFBFaceData *kept = BFB_FindFaceEntry(c, face.id);
            out.traced = kept && kept->lipTrace.contourValid == 1;
            out.cheeks = kept && kept->blushReady;
            c->image = p.image;
            c->width = c->imageWidth = p.image.width;
            c->height = c->imageHeight = p.image.height;
            c->analysisWidth = uint32_t(p.image.width);
            c->analysisHeight = uint32_t(p.image.height);
            c->scale[0] = c->scale[1] = 1024;
            c->noAnalysisImage = 1;
            BFBFaceEntry entry{};
            entry.face = face;
            entry.valid = 1;
            entry.landmarksValid = 1;
            c->entries = &entry;
            c->entryCount = 1;
            levels(c);
            const auto t0 = Clock::now();
            out.result = step(c);
            out.ms = std::min(out.ms, msSince(t0));
            c->entries = nullptr;
            c->entryCount = 0;
            SFBAllocator *a = e->allocator;
            a->ops->free(a, list[0].analysis);
            a->ops->free(a, list[0].landmarks);
            e->ops->destroy(e);
        }
        return out;
    };
    // Teeth whitening and lip sharpening, each step alone.
    auto mouthStep = [&](bool teeth) {
        const Alone t = teeth ? stepAlone(BFB_TeethWhitening, [](BFBCore *c) { c->teethLevel = 128; })
                              : stepAlone(BFB_LipSharpening, [](BFBCore *c) {
                                    c->lipSharpeningLevel = 128;
                                    c->lipSharpeningType = 1;
                                });
        if (t.result != SFB_OK)
            std::printf("  %s alone, one face:       no figure: answered %d (lips %s)\n",
                        teeth ? "teeth whitening" : "lip sharpening ", t.result,
                        t.traced ? "traced" : "not traced");
        else
            std::printf("  %s alone, one face:       %8.1f ms  (lips %s; target under 20 ms)\n",
                        teeth ? "teeth whitening" : "lip sharpening ", t.ms,
                        t.traced ? "traced" : "not traced");
    };
    // The whole-image tone and colour pass, the four faces given, best of the repeats.
    auto wholeImagePass = [&](int threads) {
        double fastest = 1e30;
        SFBResult res = SFB_ERROR;
        for (int r = 0; r < repeats; ++r) {
            Planes p = toI420(portrait);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            e->core->workerThreads = threads;
            std::vector<SFBFaceRecord> list(faces);
            int32_t options[2] = {200, 255};
            const auto t0 = Clock::now();
            res = e->ops->processImageA(e, &p.image, list.data(), int32_t(list.size()), options);
            fastest = std::min(fastest, msSince(t0));
            e->ops->destroy(e);
        }
        std::printf("  whole-image pass, %d thread(s):          %8.1f ms  (result %d%s)\n", threads, fastest,
                    res, threads == 4 ? "; target under 150 ms" : "");
    };
    if (argc > 2 && std::strcmp(argv[2], "pass") == 0) {
        wholeImagePass(4);
        wholeImagePass(1);
        return 0;
    }
    // The six make-up steps, each alone on a core set up the same way.
    auto makeupStep = [&](const char *name, SFBResult (*step)(BFBCore *), void (*levels)(BFBCore *)) {
        const Alone t = stepAlone(step, levels);
        const char *cheeks =
            std::strcmp(name, "blush") == 0 ? (t.cheeks ? ", cheeks ready" : ", no cheeks") : "";
        if (t.result != SFB_OK)
            std::printf("  %-10s alone, one face:            no figure: answered %d%s\n", name, t.result,
                        cheeks);
        else
            std::printf("  %-10s alone, one face:            %8.1f ms  (target under 40 ms%s)\n", name, t.ms,
                        cheeks);
    };
    auto makeupSteps = [&] {
        makeupStep("eyeshadow", BFB_Eyeshadow, [](BFBCore *c) {
            c->eyeshadowLevel = 128;
            c->eyeshadowStyle = 3;
        });
        makeupStep("mascara", BFB_Mascara, [](BFBCore *c) {
            c->mascaraLevel = 128;
            c->mascaraOptions[0] = c->mascaraOptions[1] = 6;
        });
        makeupStep("eyeliner", BFB_Eyeliner, [](BFBCore *c) {
            c->eyelinerLevel = 128;
            c->eyelinerOption = 6;
        });
        makeupStep("lipstick", BFB_Lipstick, [](BFBCore *c) { c->lipstickLevel = 128; });
        makeupStep("lipliner", BFB_Lipliner, [](BFBCore *c) { c->liplinerLevel = 128; });
        makeupStep("blush", BFB_Blush, [](BFBCore *c) { c->blushLevel = 128; });
    };
    if (argc > 2 && std::strcmp(argv[2], "makeup") == 0) {
        makeupSteps();
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[2], "mouth") == 0) {
        mouthStep(true);
        mouthStep(false);
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[2], "all") == 0) {
        // The processing entry after the analysis, best of the repeats, with the
        // given features at 200; each step's own answer and, when asked, how many
        // bytes of the photo changed (from the first repeat, outside the clock).
        auto applyOnly = [&](uint32_t features, int count, bool countChanges) {
            SFBConfiguration c = everyFeatureAt(0);
            const SFBConfiguration on = everyFeatureAt(200);
            const BFBParams pOn = SFB_ParamsFromConfiguration(&on);
            BFBParams pc = SFB_ParamsFromConfiguration(&c);
#define BENCH_LEVEL(name, type, offset, bit)                                                                 \
    if (features & (bit))                                                                                    \
        pc.name.level = pOn.name.level;
            BFB_PARAMS_FEATURES(BENCH_LEVEL)
#undef BENCH_LEVEL
            StepRun run;
            for (int r = 0; r < repeats; ++r) {
                Planes p = toI420(portrait);
                SFBEngine *e = nullptr;
                SFB_Create(&e);
                std::vector<SFBFaceRecord> list(faces.begin(), faces.begin() + count);
                e->ops->analyseFaces(e, &p.image, list.data(), count);
                BFB_SetParams(e->core, &pc);
                std::vector<BFBFace> coreFaces(static_cast<size_t>(count));
                for (int i = 0; i < count; ++i)
                    BFB_FaceFromRecord(&list[size_t(i)], p.image.width, p.image.height,
                                       &coreFaces[size_t(i)]);
                std::vector<uint8_t> before;
                if (countChanges && r == 0)
                    before = p.bytes;
                BFBStatus *status = nullptr;
                const auto t0 = Clock::now();
                run.result = BFB_Process(e->core, nullptr, nullptr, &p.image, coreFaces.data(), count,
                                         &status, nullptr, 0);
                run.ms = std::min(run.ms, msSince(t0));
                for (int k = 0; k < BFB_FEATURE_COUNT; ++k)
                    run.codes[k] = status ? status->codes[k] : SFB_ERROR;
                BFBStatus_Destroy(status);
                if (!before.empty()) {
                    run.changed = 0;
                    for (size_t i = 0; i < before.size(); ++i)
                        run.changed += before[i] != p.bytes[i];
                }
                e->ops->destroy(e);
            }
            return run;
        };
        uint32_t built = 0;
        const BFBPipelineStep *steps = BFB_PipelineSteps();
        for (int i = 0; i < BFB_PIPELINE_STEP_COUNT; ++i)
            built |= BFB_StepBuilt(steps[i]) ? steps[i].feature : 0;
        std::printf("bench_faceapply all: %d x %d, %d repeats (best of), built features 0x%x, load %s\n",
                    side, side, repeats, built, loadAverage().c_str());
        // A figure counts only when every step asked did its work: a step that
        // answers anything but 0, or changes no byte when run alone, is named
        // and its figure withheld.
        bool complete = true;
        auto report = [&](const char *what, uint32_t features, const StepRun &run, const char *target) {
            const std::string missing = stepsNotDone(features, run);
            if (!missing.empty()) {
                complete = false;
                std::printf("  %-36s  no figure:%s\n", what, missing.c_str());
            } else {
                std::printf("  %-36s %8.1f ms%s\n", what, run.ms, target);
            }
        };
        const StepRun one = applyOnly(built, 1, false), four = applyOnly(built, 4, false);
        report("every feature at 200, one face:", built, one, "  (target under 300 ms)");
        report("every feature at 200, four faces:", built, four, "");
        // Each step alone, and what it adds in the table's order: the run with
        // every step up to it, less the run up to the one before (so a step's
        // share of the whole apply, with what the steps before it left).
        std::printf("  per step, one face:                 alone   added   bytes changed alone\n");
        uint32_t sofar = 0;
        double previous = 0, added = 0;
        for (int i = 0; i < BFB_PIPELINE_STEP_COUNT; ++i) {
            if (!BFB_StepBuilt(steps[i]))
                continue;
            const uint32_t bit = steps[i].feature;
            sofar |= bit;
            const StepRun alone = applyOnly(bit, 1, true), upTo = applyOnly(sofar, 1, false);
            std::string missing = stepsNotDone(bit, alone);
            if (missing.empty() && alone.changed == 0)
                missing = std::string(" ") + featureName(bit) + " changed nothing";
            if (missing.empty())
                missing = stepsNotDone(sofar, upTo);
            if (!missing.empty()) {
                complete = false;
                std::printf("    %-30s  no figure:%s\n", featureName(bit), missing.c_str());
                previous = upTo.ms;
                continue;
            }
            const double step = previous > 0 ? upTo.ms - previous : upTo.ms;
            added += step;
            std::printf("    %-30s %7.1f %7.1f   %zu\n", featureName(bit), alone.ms, step, alone.changed);
            previous = upTo.ms;
        }
        std::printf("  added times together:              %8.1f ms; load %s\n", added, loadAverage().c_str());
        if (!complete)
            std::printf("bench_faceapply all: some steps did not run; their figures are withheld\n");
        return complete ? 0 : 2;
    }
    const SFBConfiguration all = everyFeatureAt(128);
    std::printf("bench_faceapply: %d x %d, %d repeats (best of)\n", side, side, repeats);
    // The analysis entry as the platform calls it (the kit's landmarks, then the
    // core's analysis), one face; the first call also reads the landmark model.
    double entryOne = 1e30;
    auto best = [&](int count, bool stepOnly, double *toMask) {
        double fastest = 1e30;
        for (int r = 0; r < repeats; ++r) {
            Planes p = toI420(portrait);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            std::vector<SFBFaceRecord> list(faces.begin(), faces.begin() + count);
            const auto entry = Clock::now();
            e->ops->analyseFaces(e, &p.image, list.data(), count);
            if (count == 1)
                entryOne = std::min(entryOne, msSince(entry));
            const auto t = Clock::now();
            if (stepOnly) {
                // The processing entry with a clock on its progress: the same run as the apply.
                const BFBParams params = SFB_ParamsFromConfiguration(&all);
                BFB_SetParams(e->core, &params);
                std::vector<BFBFace> coreFaces;
                coreFaces.resize(size_t(count));
                for (int i = 0; i < count; ++i)
                    BFB_FaceFromRecord(&list[size_t(i)], p.image.width, p.image.height,
                                       &coreFaces[size_t(i)]);
                StepClock clock;
                BFB_Process(e->core, nullptr, nullptr, &p.image, coreFaces.data(), count, nullptr,
                            StepClock::cb, intptr_t(&clock));
                *toMask = clock.toMask;
            } else {
                const std::vector<uint8_t> before(p.bytes.begin(),
                                                  p.bytes.begin() + p.image.width * p.image.height);
                const auto t0 = Clock::now();
                const SFBResult r = e->ops->applyConfigurations(e, &p.image, list.data(), count, &all);
                fastest = std::min(fastest, msSince(t0));
                size_t changed = 0;
                for (size_t i = 0; i < before.size(); ++i)
                    changed += before[i] != p.bytes[i];
                if (r == 0 || r == 99)
                    std::printf("  (%d face(s): result %d, %.1f MP of luma changed)\n", count, r,
                                changed / 1e6);
                else
                    std::printf("  (%d face(s): result %d)\n", count, r);
                e->ops->destroy(e);
                continue;
            }
            fastest = std::min(fastest, msSince(t));
            e->ops->destroy(e);
        }
        return fastest;
    };
    // The core's analysis of faces (eyes on two workers, catchlight, cheeks), on
    // a fresh engine each time so that nothing is reused.
    auto analysis = [&](int count) {
        double fastest = 1e30;
        Planes p = toI420(portrait);
        // The faces with the kit's landmarks, as the platform hands them over:
        // without landmarks the analysis has nothing to work on.
        SFBEngine *kit = nullptr;
        SFB_Create(&kit);
        std::vector<SFBFaceRecord> marked(faces.begin(), faces.begin() + count);
        kit->ops->analyseFaces(kit, &p.image, marked.data(), count);
        for (int r = 0; r < repeats; ++r) {
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            std::vector<BFBFace> coreFaces(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                BFB_FaceFromRecord(&marked[size_t(i)], p.image.width, p.image.height, &coreFaces[size_t(i)]);
            const auto t0 = Clock::now();
            const SFBResult res = BFB_Analyse(e->core, &p.image, coreFaces.data(), count, nullptr);
            fastest = std::min(fastest, msSince(t0));
            if (r == 0)
                std::printf("  (analysis of %d face(s): result %d, %u landmarks)\n", count, res,
                            marked[0].landmarkCount);
            e->ops->destroy(e);
        }
        kit->ops->destroy(kit);
        return fastest;
    };
    // The processing entry alone (faces analysed before), best of the repeats,
    // with the four eye features at 128 and with none.
    auto process = [&](const SFBConfiguration &config, int count) {
        double fastest = 1e30;
        for (int r = 0; r < repeats; ++r) {
            Planes p = toI420(portrait);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            std::vector<SFBFaceRecord> list(faces.begin(), faces.begin() + count);
            e->ops->analyseFaces(e, &p.image, list.data(), count);
            const BFBParams params = SFB_ParamsFromConfiguration(&config);
            BFB_SetParams(e->core, &params);
            std::vector<BFBFace> coreFaces(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                BFB_FaceFromRecord(&list[size_t(i)], p.image.width, p.image.height, &coreFaces[size_t(i)]);
            const std::vector<uint8_t> before(p.bytes.begin(),
                                              p.bytes.begin() + p.image.width * p.image.height);
            BFBStatus *status = nullptr;
            const auto t0 = Clock::now();
            const SFBResult res = BFB_Process(e->core, nullptr, nullptr, &p.image, coreFaces.data(), count,
                                              &status, nullptr, 0);
            fastest = std::min(fastest, msSince(t0));
            if (r == 0) {
                size_t changed = 0;
                for (size_t i = 0; i < before.size(); ++i)
                    changed += before[i] != p.bytes[i];
                std::printf(
                    "  (process of %d face(s): result %d, eye steps %d %d %d %d, %zu luma bytes changed)\n",
                    count, res, status ? status->codes[0x1] : -1000, status ? status->codes[4] : -1000,
                    status ? status->codes[7] : -1000, status ? status->codes[15] : -1000, changed);
            }
            BFBStatus_Destroy(status);
            e->ops->destroy(e);
        }
        return fastest;
    };
    SFBConfiguration eyes = everyFeatureAt(0), none = everyFeatureAt(0);
    eyes.eyesEnhancementLevel = eyes.eyeCirclesLevel = eyes.catchlightLevel = eyes.eyesEnlargementLevel = 128;
    const double eyesOne = process(eyes, 1), noneOne = process(none, 1);
    const double eyesFour = process(eyes, 4), noneFour = process(none, 4);
    const double analysisOne = analysis(1);
    const double analysisFour = analysis(4);
    double toMask = 0;
    const double four = best(4, false, &toMask);
    const double one = best(1, false, &toMask);
    const double oneSteps = best(1, true, &toMask);
    std::printf("  analysis, one face:                      %8.1f ms  (target under 30 ms a face)\n",
                analysisOne);
    std::printf("  analysis entry with landmarks, one face: %8.1f ms\n", entryOne);
    std::printf("  analysis, four faces:                    %8.1f ms  (%.1f ms a face)\n", analysisFour,
                analysisFour / 4);
    std::printf("  apply, four faces, every feature at 128: %8.1f ms\n", four);
    std::printf("  apply, one face, every feature at 128:   %8.1f ms  (target under 300 ms)\n", one);
    std::printf("  of which skin smoothing, one face:       %8.1f ms  (target under 100 ms)\n", oneSteps);
    std::printf("    image set-up and skin mask:            %8.1f ms\n", toMask);
    std::printf("    regions, smoothing and blend:          %8.1f ms\n", oneSteps - toMask);

    // Skin toning, deflash and blemish removal alone, after the analysis.
    auto onlySkinSteps = [&](int count, uint32_t toning, uint32_t deflash, uint32_t blemish) {
        SFBConfiguration c{};
        c.skinSmoothingType = c.skinSmoothingMode = c.skinToningMode = c.skinToningType = c.catchlightMode =
            1;
        c.skinToningLevel = toning;
        c.deflashLevel = deflash;
        c.blemishLevel = blemish;
        double fastest = 1e30;
        for (int r = 0; r < repeats; ++r) {
            Planes p = toI420(portrait);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            std::vector<SFBFaceRecord> list(faces.begin(), faces.begin() + count);
            e->ops->analyseFaces(e, &p.image, list.data(), count);
            const auto t0 = Clock::now();
            e->ops->applyConfigurations(e, &p.image, list.data(), count, &c);
            fastest = std::min(fastest, msSince(t0));
            e->ops->destroy(e);
        }
        return fastest;
    };
    std::printf("  toning + deflash + blemish, one face:    %8.1f ms  (target under 60 ms)\n",
                onlySkinSteps(1, 128, 128, 128));
    std::printf("    skin toning alone:                     %8.1f ms\n", onlySkinSteps(1, 128, 0, 0));
    std::printf("    deflash alone:                         %8.1f ms\n", onlySkinSteps(1, 0, 128, 0));
    std::printf("    blemish removal alone:                 %8.1f ms\n", onlySkinSteps(1, 0, 0, 128));
    std::printf("  toning + deflash + blemish, four faces:  %8.1f ms\n", onlySkinSteps(4, 128, 128, 128));
    // Face slimming alone, after the analysis, on 1 and 4 worker threads.
    auto onlySlimming = [&](int count, int threads) {
        SFBConfiguration c{};
        c.skinSmoothingType = c.skinSmoothingMode = c.skinToningMode = c.skinToningType = c.catchlightMode =
            1;
        c.faceSlimmingLevel = 128;
        double fastest = 1e30;
        for (int r = 0; r < repeats; ++r) {
            Planes p = toI420(portrait);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            e->core->workerThreads = threads;
            std::vector<SFBFaceRecord> list(faces.begin(), faces.begin() + count);
            e->ops->analyseFaces(e, &p.image, list.data(), count);
            const auto t0 = Clock::now();
            e->ops->applyConfigurations(e, &p.image, list.data(), count, &c);
            fastest = std::min(fastest, msSince(t0));
            e->ops->destroy(e);
        }
        return fastest;
    };
    std::printf("  face slimming, one face, 4 threads:      %8.1f ms  (target under 40 ms)\n",
                onlySlimming(1, 4));
    std::printf("    one face, 1 thread:                    %8.1f ms\n", onlySlimming(1, 1));
    std::printf("    four faces, 4 threads:                 %8.1f ms\n", onlySlimming(4, 4));
    // With nothing requested the processing entry returns before the image set-up.
    std::printf("  processing, the four eye steps at 128 (set-up included):\n");
    std::printf("    one face:                              %8.1f ms  (target under 30 ms; nothing requested "
                "%.1f ms)\n",
                eyesOne, noneOne);
    std::printf("    four faces:                            %8.1f ms  (nothing requested %.1f ms)\n",
                eyesFour, noneFour);

    mouthStep(true);
    mouthStep(false);
    makeupSteps();
    wholeImagePass(4);
    return 0;
}
