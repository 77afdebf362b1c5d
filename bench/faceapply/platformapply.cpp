/*
 * Times face analysis and then retouching on one 6000 x 4000 photo enlarged from a small test
 * picture. The analysis runs first and fills a FaceEngineState, which every later apply reads, so
 * the two stages cannot be swapped. Each case builds its own parameters, retouches a new copy of
 * the photo on every repeat and reports its fastest time with a digest of the pixels. The targets
 * are only printed and do not affect the return value.
 */
#include "bench/faceapply/platformapply.h"
#include "bench/faceapply/rgbview.h"

#include "faceengine/kit/fkkit.h"
#include "model/params/vekparams.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/faceenginestate.h"
#include "platform/faces/faceretouching.h"
#include "platform/faces/pixelblock.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// The steady clock never goes backwards, so a change of the system time cannot distort an
// interval.
double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One apply as the pipeline runs it: each face region copied out, retouched
// and copied back with the pipeline's own copy; a region that is the whole
// photo retouched in place.
double applyOnce(QImage &photo, const VEKParams &params, FaceEngineState &state)
{
    // The clock starts before faceRegions is called, so working out the regions counts towards the
    // result.
    const auto start = Clock::now();
    // The view points into the caller's pixels, which must outlive it. Channels are interleaved:
    // channel c of pixel x in a row lies at channels[c] + 3 * x.
    auto viewOf = [](uint8_t *first, int width, int height, int stride) {
        PlatformImage view;
        view.width = width;
        view.height = height;
        view.stride = stride;
        view.bytesPerPixel = 3;
        for (int c = 0; c < 3; ++c)
            view.channels[c] = first + c;
        return view;
    };
    for (const FaceRegion &where : FaceRetouching::faceRegions(state, photo.width(), photo.height(),
                                                               FaceConfiguration::allSkin(params))) {
        const QRect &a = where.area;
        // Three bytes per pixel holds because the caller converts to Format_RGB888; a region
        // starting at x = 100 begins 300 bytes into its row.
        uint8_t *first = photo.scanLine(a.y()) + size_t(a.x()) * 3;
        if (a == photo.rect()) {
            FaceRetouching::retouchFaceRegion(
                params, viewOf(first, a.width(), a.height(), photo.bytesPerLine()), where, false, state);
            continue;
        }
        // The copied region has its own stride, so its view must use region.stride() and not the
        // photo's. If copyOut fails, that region stays unretouched and the loop goes on.
        FaceRegionPixels region;
        if (!region.copyOut(first, photo.bytesPerLine(), 3, a.width(), a.height()))
            continue;
        FaceRetouching::retouchFaceRegion(
            params, viewOf(region.data(), a.width(), a.height(), int(region.stride())), where, false, state);
        // Copying back before the next region is copied out means that an overlapping region
        // starts from pixels already retouched.
        region.copyBack(first, photo.bytesPerLine());
    }
    return msSince(start);
}

// A digest of the result's pixels (FNV-1a): two builds that give the same
// digest gave the same pixels.
uint64_t digestOf(const QImage &image)
{
    uint64_t h = 14695981039346656037ull;
    // QImage pads rows to a multiple of four bytes, and padding must stay out of the digest: a
    // width of 5 has 15 pixel bytes in a 16-byte row.
    const int bytes = image.width() * 3;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < bytes; ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

// Baseline for each case: the groups are on and smoothing is off until a case enables it. The
// smoothing cases set just switches and modes, so their strength comes from defaultParams.
VEKParams onlyGroups()
{
    VEKParams p = defaultParams();
    p.bGroupFace = p.bGroupEyes = p.bGroupSkin = p.bGroupMakeup = true;
    p.fbSmoothOn = false;
    return p;
}

} // namespace

// Returns 0 after the cases, 1 if the picture cannot be loaded and 2 if no face is found. repeats
// must be at least 1, since the analysis loop is what fills the state.
int runPlatformApply(int repeats)
{
    FK_SetKitFolder(LUMETTA_PLUGIN_DIR);
    // The 360 x 240 crop taken from this has the same 3:2 shape as 6000 x 4000, so ignoring the
    // aspect ratio does not stretch the face.
    const QImage tile = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    if (tile.isNull()) {
        std::fprintf(stderr, "bench_faceapply: astronaut.png not found\n");
        return 1;
    }
    // 6000 x 4000: the astronaut's head and shoulders, the face a third of the width.
    const QImage photo = tile.copy(80, 0, 360, 240)
                             .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB888);
    // Starts far above any real time so that the first run replaces it; the minimum is kept
    // because other load on the machine can only add time.
    double analysis = 1e30;
    FaceEngineState state;
    state.create = &SFB_Create;
    state.faceRetouchingEnabled = true;
    for (int r = 0; r < repeats; ++r) {
        QImage copy = photo.copy();
        const auto start = Clock::now();
        FaceRetouching::runFaceAnalysis(rgbViewOf(copy), false, state);
        analysis = std::min(analysis, msSince(start));
    }
    std::printf("24 MP photo, %d face(s) found\n", int(state.faceCount));
    std::printf("  analysis at open:                 %8.1f ms  (target under 500 ms)\n", analysis);
    if (state.faceCount <= 0)
        return 2;

    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*set)(VEKParams &);
        double target;
    };
    const Case cases[] = {
        {"lipstick at 100, face only", [](VEKParams &p) { p.bLipstick = true, p.iLipstick = 100; }, 150},
        {"eyeliner at 100", [](VEKParams &p) { p.bEyeliner = true, p.iEyeliner = 100; }, 150},
        {"mascara at 100", [](VEKParams &p) { p.bMascara = true, p.iMascara = 100; }, 150},
        {"eyeshadow at 100", [](VEKParams &p) { p.bEyeshadow = true, p.iEyeshadow = 100; }, 150},
        {"eyeliner, mascara, eyeshadow",
         [](VEKParams &p) {
             p.bEyeliner = p.bMascara = p.bEyeshadow = true;
             p.iEyeliner = p.iMascara = p.iEyeshadow = 100;
         },
         150},
        {"smoothing 50, face only", [](VEKParams &p) { p.fbSmoothOn = true, p.fbSmoothMode = 0; }, 150},
        {"smoothing 50, Full Body", [](VEKParams &p) { p.fbSmoothOn = true, p.fbSmoothMode = 1; }, 300},
        {"smoothing and toning, Full Body",
         [](VEKParams &p) {
             p.fbSmoothOn = p.fbSkinToningOn = true;
             p.fbSmoothMode = p.fbSkinToningMode = 1;
         },
         300},
    };
    // ONLY=text in the environment measures only the cases whose name holds it.
    const QByteArray only = qgetenv("ONLY");
    for (const Case &c : cases) {
        // The match is case-sensitive and may hit several cases: "eyeliner" selects both the
        // single case and the combined one. An unset or empty ONLY runs them all.
        if (!only.isEmpty() && !QByteArray(c.name).contains(only))
            continue;
        VEKParams params = onlyGroups();
        c.set(params);
        double best = 1e30;
        uint64_t digest = 0;
        for (int r = 0; r < repeats; ++r) {
            // Retouching changes the pixels in place, so reusing a copy would stack one result on
            // another. The copy is made outside the timed part.
            QImage copy = photo.copy();
            best = std::min(best, applyOnce(copy, params, state));
            // Hashed after the timing ends. Each repeat overwrites the digest, so the printed one
            // belongs to the last run, not necessarily the fastest.
            digest = digestOf(copy);
        }
        std::printf("  %-32s  %8.1f ms  (target under %.0f ms)  digest %016llx\n", c.name, best, c.target,
                    static_cast<unsigned long long>(digest));
    }
    return 0;
}
