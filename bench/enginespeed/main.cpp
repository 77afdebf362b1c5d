// Speed of the engine against libjpeg-turbo decoding the same 24-megapixel
// photo on one core: the analysis (VEK_Calc on the full image, as the
// application calls it) should take at most half the decode, the default
// apply at most twice it.
//
// Usage: enginespeed [--engine library] [photo.jpg]
//   photo: default a 6000 x 4000 JPEG made from the photos in tests/data/photos,
//   with fine grain so it compresses like a photo; --engine: another build of
//   the engine library to time (default the one built beside this program).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <cmath>
#include <sys/resource.h>

#include <jpeglib.h>

#include "plugins/engine/applykernel.h"
#include "plugins/engine/applyplan.h"
#include "plugins/engine/engineprofile.h"
#include "plugins/engine/lowresfields.h"
#include "plugins/engine/vekengineapi.h"
#include "tests/plugins/engine/defaultblock.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Fractional milliseconds from a to b, so the earlier point goes first; the clock is steady, so a
// change of the system time can't disturb a figure.
double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Processor time of the whole process (all threads), in ms: what a run costs
// whatever else the machine is doing.
double cpuMs()
{
    // User and system time are added, each held as whole seconds plus microseconds: 1 s and 500000
    // us give 1000 + 500 = 1500 ms.
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Processor time of the calling thread alone, in ms.
double threadCpuMs()
{
    // Work handed to other threads doesn't show on this clock, so code timed with it has to run
    // with a thread count of 1, as timeSteps does.
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Where an apply's time goes: its two steps run on the calling thread alone
// (the kernels the library runs), best of three, in processor ms.
struct Steps {
    // The start value is larger than any real time, so the first std::min always replaces it.
    double fields = 1e30, pass = 1e30;
};

// work made a copy of the 24-bit B G R pixels px again, as a view.
lumetta::px::PixelView freshCopy(const std::vector<unsigned char> &px, std::vector<unsigned char> &work,
                                 int w, int h, int stride)
{
    // work must already have the size of px. The view only points into it, so work has to outlive
    // the view and must not be resized meanwhile.
    std::memcpy(work.data(), px.data(), px.size());
    lumetta::px::PixelView view;
    view.data = work.data();
    view.width = w;
    view.height = h;
    view.stride = stride;
    return view;
}

// Each round starts from fresh pixels because the pass writes into the view; a second round on
// corrected pixels would measure other input. The profile is only read and must still be held by
// the caller.
Steps timeSteps(const std::vector<unsigned char> &px, int w, int h, int stride, const VEKProfile *profile)
{
    Steps s;
    std::vector<unsigned char> work(px.size());
    for (int i = 0; i < 3; ++i) {
        const lumetta::px::PixelView view = freshCopy(px, work, w, h, stride);
        const lumetta::engine::ApplyPlan plan =
            lumetta::engine::planApply(lumetta::test::defaultApplyBlock(), profile->stats, 1.0f);
        // The clock starts after the copy and the planning, so neither counts towards the fields.
        double c = threadCpuMs();
        const lumetta::engine::LowResFields fields = lumetta::engine::buildFields(view, plan, 1);
        s.fields = std::min(s.fields, threadCpuMs() - c);
        // Restarted so that the pass is timed without the fields. The two minimums are kept
        // separately and may come from different rounds.
        c = threadCpuMs();
        lumetta::engine::applyPlanToImage(view, plan, fields, 1);
        s.pass = std::min(s.pass, threadCpuMs() - c);
    }
    return s;
}

// The default apply with a cast shift of a*b* (5, 5) to remove as well (the
// table over the colour cube and the per-pixel route it needs), straight on
// the kernels with up to 8 threads: best of five, wall ms.
double timeCastShift(const std::vector<unsigned char> &px, int w, int h, int stride,
                     const VEKProfile *profile)
{
    double best = 1e30;
    std::vector<unsigned char> work(px.size());
    for (int i = 0; i < 5; ++i) {
        const lumetta::px::PixelView view = freshCopy(px, work, w, h, stride);
        lumetta::engine::ApplyPlan plan =
            lumetta::engine::planApply(lumetta::test::defaultApplyBlock(), profile->stats, 1.0f);
        // The shift is set by hand after planning, on a plan made anew each round from the same
        // default block and statistics.
        plan.castShift[0] = 5.0f;
        plan.castShift[1] = 5.0f;
        plan.any = true;
        // Wall time here covers fields and pass together; the copy and the plan stay outside it.
        const auto a = Clock::now();
        const lumetta::engine::LowResFields fields = lumetta::engine::buildFields(view, plan, 8);
        lumetta::engine::applyPlanToImage(view, plan, fields, 8);
        best = std::min(best, ms(a, Clock::now()));
    }
    return best;
}

// Expects three bytes a pixel in R G B order, as makePhoto returns; another QImage format would be
// misread.
std::vector<unsigned char> encodeJpeg(const QImage &rgb, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler has to be in place before the compressor is created, since creation can
    // already report errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and enlarges it as
    // needed; the caller then owns it and frees it with free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(rgb.width());
    c.image_height = static_cast<JDIMENSION>(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // afterwards because the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. Asking the image for each
    // row lets its rows carry padding, and the library only reads through the cast pointer.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // out and size are final only once compression has finished; the bytes are copied before the
    // library's buffer is freed.
    std::vector<unsigned char> data(out, out + size);
    free(out);
    return data;
}

// Decodes to 24-bit B G R rows padded to 4 bytes, as the platform holds them.
bool decodeJpeg(const std::vector<unsigned char> &data, std::vector<unsigned char> &pixels, int &w, int &h,
                int &stride)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    // The decoder reads straight from data without copying it, so data must stay unchanged until
    // decoding ends.
    jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    // Reading the header picks a default output colour space, so this comes after it, and before
    // the start, which fixes the output format. The B G R order is a libjpeg-turbo extension and
    // saves a separate swap.
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    w = static_cast<int>(d.output_width);
    h = static_cast<int>(d.output_height);
    // Rounds the row up to a multiple of 4: 5 pixels take 15 bytes, and (15 + 3) & ~3 = 16; 6000
    // pixels take 18000, which stays as it is.
    stride = (w * 3 + 3) & ~3;
    // Only the first decode into an empty vector allocates; later runs of the same photo reuse the
    // memory, so the best time leaves that cost out.
    pixels.resize(static_cast<size_t>(stride) * static_cast<size_t>(h));
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels.data() + static_cast<size_t>(d.output_scanline) * static_cast<size_t>(stride);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

QImage makePhoto()
{
    QImage canvas(6000, 4000, QImage::Format_RGB888);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QDir dir(QStringLiteral(LUMETTA_PHOTO_DIR));
    // Sorted by name, so the same folder gives the same picture on each run.
    const QStringList files = dir.entryList({"*.png", "*.jpg"}, QDir::Files, QDir::Name);
    // Fills the four quarters, left to right and then down: i = 3 lands at (3000, 2000). The
    // modulo repeats photos when there are fewer than four.
    for (int i = 0; i < 4 && !files.isEmpty(); ++i) {
        const QImage photo(dir.filePath(files[i % files.size()]));
        painter.drawImage(QRect((i % 2) * 3000, (i / 2) * 2000, 3000, 2000), photo);
    }
    // Painting has to be finished before the rows are written directly below.
    painter.end();
    // Fine grain, as a real sensor leaves it.
    unsigned state = 12345;
    for (int y = 0; y < canvas.height(); ++y) {
        unsigned char *p = canvas.scanLine(y);
        for (int x = 0; x < canvas.width() * 3; ++x) {
            // Unsigned arithmetic wraps by definition, and the fixed seed makes the grain the same
            // on each run.
            state = state * 1664525u + 1013904223u;
            // Takes the top byte, as the low bits of such a generator repeat quickly. The
            // remainder 0 to 6 less 3 gives grain from -3 to 3, drawn separately for each channel.
            const int n = static_cast<int>((state >> 24) % 7) - 3;
            p[x] = static_cast<unsigned char>(std::clamp(p[x] + n, 0, 255));
        }
    }
    return canvas;
}

} // namespace

// Gets a JPEG into memory, times its decode, then passes the decoded pixels through the engine as
// they are and darkened, and prints each time against the decode. Reading or making the photo is
// never timed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<unsigned char> jpeg;
    QString enginePath = QStringLiteral(LUMETTA_PLUGIN_DIR "/LumettaPro64");
    QString photoPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc)
            enginePath = QString::fromLocal8Bit(argv[++i]);
        else
            photoPath = QString::fromLocal8Bit(argv[i]);
    }
    if (!photoPath.isEmpty()) {
        QFile f(photoPath);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = f.readAll();
        jpeg.assign(bytes.begin(), bytes.end());
    } else {
        jpeg = encodeJpeg(makePhoto(), 92);
    }

    // QLibrary adds the platform's own suffix, so the path can be given without one.
    QLibrary lib(enginePath);
    if (!lib.load()) {
        std::fprintf(stderr, "%s\n", qPrintable(lib.errorString()));
        return 1;
    }
    auto create = reinterpret_cast<VEK_CreateEngineFn>(lib.resolve("VEK_CreateEngine"));
    auto calc = reinterpret_cast<VEK_CalcFn>(lib.resolve("VEK_Calc"));
    auto apply = reinterpret_cast<VEK_ApplyFn>(lib.resolve("VEK_Apply"));
    auto release = reinterpret_cast<VEK_ReleaseProfileFn>(lib.resolve("VEK_ReleaseProfile"));
    auto destroy = reinterpret_cast<VEK_DestroyEngineFn>(lib.resolve("VEK_DestroyEngine"));
    // One engine serves all the runs; its handle goes into each analysis and apply, and it is
    // destroyed last.
    VEKEngineHandle engine = create();

    constexpr int kRuns = 5;
    std::vector<unsigned char> pixels;
    int w = 0, h = 0, stride = 0;
    double decode = 1e30, decodeCpu = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        const double c = cpuMs();
        const auto a = Clock::now();
        // Each run decodes the same bytes into the same buffer, and what the last one leaves is
        // the input of all the measurements below.
        decodeJpeg(jpeg, pixels, w, h, stride);
        decode = std::min(decode, ms(a, Clock::now()));
        decodeCpu = std::min(decodeCpu, cpuMs() - c);
    }
    struct Timing {
        double wall = 1e30, cpu = 1e30;
        int strength = 0;
    };
    // Leaves the profile of the last run in the caller's pointer, which must start null or hold a
    // profile that may be released; the caller releases the final one.
    auto analyse = [&](std::vector<unsigned char> &px, VEKProfile *&profile) {
        Timing t;
        EngineImageDesc d{w, h, stride, VEK_FORMAT_BGR24, px.data()};
        for (int i = 0; i < kRuns; ++i) {
            // The earlier profile is freed before the clocks start, so its release isn't counted
            // as analysis.
            if (profile)
                release(profile);
            const double c = cpuMs();
            const auto a = Clock::now();
            profile = calc(&d, nullptr, engine, 65, -1, nullptr, nullptr, nullptr, 0);
            t.wall = std::min(t.wall, ms(a, Clock::now()));
            t.cpu = std::min(t.cpu, cpuMs() - c);
        }
        return t;
    };
    // The apply works in place, so each run gets a new copy of the pixels and a new block, both
    // made outside the clocks.
    auto correct = [&](const std::vector<unsigned char> &px, const VEKProfile *profile) {
        Timing t;
        std::vector<unsigned char> work(px.size());
        for (int i = 0; i < kRuns; ++i) {
            std::memcpy(work.data(), px.data(), px.size());
            EngineImageDesc wd{w, h, stride, VEK_FORMAT_BGR24, work.data()};
            VEKApplyBlock b = lumetta::test::defaultApplyBlock();
            const double c = cpuMs();
            const auto a = Clock::now();
            apply(&wd, engine, profile, &b, nullptr, 100);
            t.wall = std::min(t.wall, ms(a, Clock::now()));
            t.cpu = std::min(t.cpu, cpuMs() - c);
            // Read back from the block after the call, so the report shows the strength that stood
            // there after the last run.
            t.strength = b.strength;
        }
        return t;
    };
    VEKProfile *profile = nullptr;
    const Timing analysis = analyse(pixels, profile);
    const Timing applied = correct(pixels, profile);
    // The same photo 1.5 EV darker, so that the exposure correction works too.
    std::vector<unsigned char> dark = pixels;
    // Each byte value is converted once here, which spares two powers for each of the photo's many
    // bytes.
    unsigned char table[256];
    for (int v = 0; v < 256; ++v) {
        const double lin =
            v / 255.0 <= 0.04045 ? v / 255.0 / 12.92 : std::pow((v / 255.0 + 0.055) / 1.055, 2.4);
        // Exposure is a factor on linear light, so the sRGB curve is undone first and put back
        // after: 255 becomes 1.0, then 0.354, and ends as 160.
        const double l2 = lin * std::exp2(-1.5);
        table[v] = static_cast<unsigned char>(
            std::lround(255.0 * (l2 <= 0.0031308 ? 12.92 * l2 : 1.055 * std::pow(l2, 1 / 2.4) - 0.055)));
    }
    for (auto &v : dark)
        v = table[v];
    VEKProfile *darkProfile = nullptr;
    // Only the profile is wanted here; the time is dropped. The dark photo needs its own analysis,
    // as its statistics differ.
    analyse(dark, darkProfile);
    const Timing appliedDark = correct(dark, darkProfile);
    const Steps steps = timeSteps(pixels, w, h, stride, profile);
    const Steps darkSteps = timeSteps(dark, w, h, stride, darkProfile);
    const double castShift = timeCastShift(pixels, w, h, stride, profile);
    // Both profiles are released only now because the step timings above still read their
    // statistics, and before the engine that made them is destroyed.
    release(darkProfile);
    release(profile);
    destroy(engine);
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    double load[1] = {0};
    // getloadavg returns how many samples it filled in; -1 in the report means there was none.
    // Taken after the runs, the load includes this program's own work.
    if (getloadavg(load, 1) < 1)
        load[0] = -1;

    std::printf("photo %d x %d (%.1f MP), JPEG %zu bytes; %u hardware threads (engine uses up to 8), load "
                "average %.1f\n",
                w, h, w * static_cast<double>(h) / 1e6, jpeg.size(), std::thread::hardware_concurrency(),
                load[0]);
    // Processor time can exceed wall time where several threads share the work. The last column
    // divides wall time by the best decode, so the decode's own row is 1.00 by definition.
    std::printf("%-34s %9s %9s %12s\n", "", "wall ms", "cpu ms", "wall/decode");
    std::printf("%-34s %9.1f %9.1f %12s\n", "libjpeg-turbo decode, one core", decode, decodeCpu, "1.00");
    std::printf("%-34s %9.1f %9.1f %12.2f  (target <= 0.5)\n", "analysis (VEK_Calc)", analysis.wall,
                analysis.cpu, analysis.wall / decode);
    std::printf("%-34s %9.1f %9.1f %12.2f  (target <= 2.0), strength %d\n", "default apply (VEK_Apply)",
                applied.wall, applied.cpu, applied.wall / decode, applied.strength);
    std::printf("%-34s %9.1f %9.1f %12.2f  strength %d\n", "default apply, photo 1.5 EV darker",
                appliedDark.wall, appliedDark.cpu, appliedDark.wall / decode, appliedDark.strength);
    // timeCastShift measures wall time alone, hence the dash in the processor column.
    std::printf("%-34s %9.1f %9s %12.2f  (kernels, 8 threads)\n", "default apply, a*b* shift removed",
                castShift, "-", castShift / decode);
    // Milliseconds per megapixel equal nanoseconds per pixel, so dividing by mp needs no other
    // factor: 48 ms over 24 MP is 2.00 ns a pixel.
    const double mp = w * static_cast<double>(h) / 1e6;
    std::printf("steps of the apply on one thread     fields ms   pass ms   pass ns/pixel\n");
    std::printf("%-34s %11.1f %9.1f %15.2f\n", "  default apply", steps.fields, steps.pass, steps.pass / mp);
    std::printf("%-34s %11.1f %9.1f %15.2f\n", "  photo 1.5 EV darker", darkSteps.fields, darkSteps.pass,
                darkSteps.pass / mp);
    return 0;
}
