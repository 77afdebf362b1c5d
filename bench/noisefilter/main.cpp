// The noise filter alone: processor time of one preview band (what each of the
// apply pipeline's band threads pays), the preview and a 24-megapixel photo in
// eight concurrent bands, and how close the result comes to the clean scene the
// noise was added to (so a faster filter is not a worse one).
//   bench_noisefilter [repeats] [plain]
// With "plain" the filter keeps to its plain loops (no AVX2), for comparison.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "plugins/noise/noisedetect.h"
#include "plugins/noise/noisefilter.h"
#include "plugins/noise/noisepresets.h"
#include "tests/plugins/testimage.h"

using lumetta::test::TestImage;
namespace nz = lumetta::noise;

namespace
{

// Processor time of the calling thread alone: time spent waiting is left out, and so is work done
// on other threads. 2 s and 500,000,000 ns give 2500 ms.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Adds up all threads of the process, so eight threads busy for 10 ms count as about 80 ms.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The steady clock never jumps back, but its zero point is arbitrary, so only differences between
// two calls mean anything.
double wallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Box-Muller: two uniform numbers become one normally distributed value. The lower limit on u1
// keeps the logarithm finite and the result within about 5.3 either way.
float gauss(int x, int y, int seed)
{
    const float u1 = std::max(1e-6f, lumetta::test::hash01(x, y, seed));
    const float u2 = lumetta::test::hash01(x, y, seed + 101);
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

TestImage cleanScene(int w, int h)
{
    TestImage img(w, h);
    img.fill(
        [&](int x, int y, float &r, float &g, float &b) { lumetta::test::scene(x, y, w, h, 1.0f, r, g, b); });
    return img;
}

// Sigma is in 8-bit levels, hence the division by 255. All channels share n, which gives
// brightness noise; red and blue each get a further 0.6 sigma of their own, which gives colour
// noise. With sigma 6, green varies by about 6 levels and red and blue by about 7.
TestImage noisy(const TestImage &clean, float sigma)
{
    TestImage img = clean;
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        const float n = gauss(x, y, 1) * sigma;
        r = clean.get(x, y, 0) + (n + 0.6f * sigma * gauss(x, y, 2)) / 255.0f;
        g = clean.get(x, y, 1) + n / 255.0f;
        b = clean.get(x, y, 2) + (n + 0.6f * sigma * gauss(x, y, 3)) / 255.0f;
    });
    return img;
}

// In 8-bit levels over all three channels, so images that differ by one level everywhere give 1.
// The second image must be at least as large as the first.
double rmse(const TestImage &a, const TestImage &b)
{
    double s = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = (a.get(x, y, c) - b.get(x, y, c)) * 255.0;
                s += d * d;
            }
    return std::sqrt(s / (3.0 * a.width * a.height));
}

// Has to be set before settingsOf is called, which copies it into the settings; later changes do
// not reach settings already made.
bool g_plain = false;

nz::FilterSettings settingsOf(int preset)
{
    NoiseParams p{-1, 0, 0, 0, nullptr};
    nz::prefill(p, preset);
    nz::FilterSettings s;
    s.mode = p.mode;
    s.strength = p.strength;
    s.detail = p.detail;
    s.vectorUnits = !g_plain;
    return s;
}

// Copies no pixels: the filter writes straight into img, which must outlive the view. The caller
// keeps first + rows within the image height.
lumetta::px::PixelView viewOf(TestImage &img, int first, int rows)
{
    lumetta::px::PixelView v;
    v.data = img.data() + img.stride * first;
    v.width = img.width;
    v.height = rows;
    v.stride = img.stride;
    return v;
}

// Eight bands of 1/8 of the rows plus 16 overlap rows, each on its own thread.
void filterBands(TestImage &img, const nz::FilterSettings &s, const NoiseProfile &profile)
{
    // Rounded up so that no rows are left over: 800 rows give bands of 100, 4000 give 500.
    const int n = 8, band = (img.height + n - 1) / n;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        const int first = i * band, rows = std::min(img.height - first, band + 16);
        // first and rows are copied because they end with this pass of the loop; the rest can be
        // references since the threads are joined before the function returns.
        threads.emplace_back([&, first, rows] { nz::filterNoise(viewOf(img, first, rows), s, profile); });
    }
    for (auto &t : threads)
        t.join();
}

} // namespace

int main(int argc, char **argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    g_plain = argc > 2 && std::string(argv[2]) == "plain";
    std::printf("cores: %u, %s loops\n", std::thread::hardware_concurrency(),
                g_plain ? "plain" : "vector (where available)");

    const TestImage clean = cleanScene(1200, 800);
    const TestImage source = noisy(clean, 6.0f);
    // A copy, because viewOf needs an image it may write to and source must stay as the untouched
    // input of every repeat.
    TestImage probe = source;
    NoiseProfile profile{};
    nz::detectNoise(viewOf(probe, 0, probe.height), NOISE_MODE_FINE, profile);
    NoiseProfile cleanProfile{};
    TestImage cleanProbe = clean;
    // The clean scene gets a profile of its own, so its later pass is not driven by the noise
    // measured in the noisy one.
    nz::detectNoise(viewOf(cleanProbe, 0, cleanProbe.height), NOISE_MODE_FINE, cleanProfile);

    for (int preset : {0, 5}) {
        const nz::FilterSettings s = settingsOf(preset);
        // One band as the preview apply cuts it: 1/8 of 800 rows plus the overlap.
        double bandCpu = 1e30;
        // The smallest time is kept, as other load on the machine can only add to it. Each repeat
        // filters a fresh copy, made before the clock starts, because the filter works in place.
        for (int r = 0; r < repeats; ++r) {
            TestImage img = source;
            const double t0 = threadCpuMs();
            nz::filterNoise(viewOf(img, 0, 116), s, profile);
            bandCpu = std::min(bandCpu, threadCpuMs() - t0);
        }
        double wholeCpu = 1e30, bandsWall = 1e30;
        TestImage out;
        for (int r = 0; r < repeats; ++r) {
            TestImage img = source;
            const double t0 = threadCpuMs();
            nz::filterNoise(viewOf(img, 0, img.height), s, profile);
            wholeCpu = std::min(wholeCpu, threadCpuMs() - t0);
            // Keeps the result of the single whole-image pass; the error printed below is measured
            // on this, not on the banded image.
            out = img;
            TestImage banded = source;
            const double w0 = wallMs();
            filterBands(banded, s, profile);
            bandsWall = std::min(bandsWall, wallMs() - w0);
        }
        // Shows what the filter does to detail where no noise was added: the closer to zero, the
        // less it alters.
        TestImage cleanOut = clean;
        nz::filterNoise(viewOf(cleanOut, 0, cleanOut.height), s, cleanProfile);
        std::printf("preset %d (mode %d, strength %d, detail %d), 1200x800:\n", preset, s.mode, s.strength,
                    s.detail);
        std::printf("  one band 1200x116: %.2f ms cpu\n", bandCpu);
        std::printf("  whole image, one thread: %.2f ms cpu (%.1f ns/pixel)\n", wholeCpu,
                    wholeCpu * 1e6 / (1200.0 * 800.0));
        std::printf("  8 bands on 8 threads: %.2f ms wall\n", bandsWall);
        std::printf(
            "  rmse to the clean scene: noisy %.3f, filtered %.3f; clean scene changed by rmse %.3f\n",
            rmse(source, clean), rmse(out, clean), rmse(cleanOut, clean));
    }

    // 24 megapixels in eight concurrent bands.
    TestImage big(6000, 4000);
    // Repeats the noisy source five times each way, so the noise is the same and the profile
    // measured on source still fits.
    big.fill([&](int x, int y, float &r, float &g, float &b) {
        r = source.get(x % 1200, y % 800, 0);
        g = source.get(x % 1200, y % 800, 1);
        b = source.get(x % 1200, y % 800, 2);
    });
    const nz::FilterSettings s = settingsOf(0);
    double bigWall = 1e30, bigCpu = 1e30;
    // Half the repeats, as each is far larger: 5 becomes 2, and 1 stays 1.
    for (int r = 0; r < std::max(1, repeats / 2); ++r) {
        TestImage img = big;
        const double w0 = wallMs(), c0 = processCpuMs();
        filterBands(img, s, profile);
        // Wall and processor minimum are kept separately and may come from different repeats.
        bigWall = std::min(bigWall, wallMs() - w0);
        bigCpu = std::min(bigCpu, processCpuMs() - c0);
    }
    std::printf("6000x4000, preset 0, 8 bands: %.1f ms wall, %.1f ms cpu\n", bigWall, bigCpu);
    return 0;
}
