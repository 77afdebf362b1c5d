// bench_save: open + correct + save of a JPEG, against what libjpeg-turbo alone
// needs to decode and re-encode the same file in the same process.
//
//   bench_save [--photo PATH] [--rounds N]
//   bench_save [--plugins FOLDER] --whole [--without-face-kit] [--photo PATH] [--rounds N]
//
// Without a photo the bench makes one from tests/data at 6, 12, 24 and 48
// megapixels, each with an embedded Adobe RGB profile (a source that is not
// sRGB, so the colour management does its real work). With a photo, that
// photo is timed as it is, then resized to the same four sizes (keeping its
// own profile, or Adobe RGB when it has none).
//
// Each size runs in a process of its own, so each peak memory is that size's:
// - a timing process takes turns: A (libjpeg-turbo decode + encode, buffers
//   already touched), B (the whole application flow through QVEKPlatform:
//   create, open, wait for the analysis, correct the preview, save), A again,
//   C (saveImage alone on a platform that has not opened the photo, as a
//   batch save does), and prints the medians and ratios of the wall-clock
//   times and of the processor times (all threads of the process);
// - two memory processes run the flow once, resp. saveImage once, and print
//   the peak resident memory.
// Targets on 8 cores: the flow within 3.5 times A, saveImage within 2 times A,
// peak memory under 600 MB at 24 MP and under 1 GB at 48 MP, ratios flat from
// 6 to 48 MP. The machine's load average is printed next to each size: other
// work on the machine swings the absolute times, the in-turn ratios much less.
//
// --whole times whole processes instead, as a user meets them, in turns: A' =
// `djpeg | cjpeg -quality 92` of the photo (libjpeg-turbo's own programs, two
// processes in a pipe), B' = a fresh process of this program that creates the
// platform (plug-ins and all), opens, waits for the analysis, corrects the
// preview, saves and exits, C' = a fresh process that creates the platform and
// runs saveImage alone. The photo is the given one, else the real test photo
// enlarged to 24 MP. Targets on 8 cores: B' within 2.2 times A', C' within 2
// times A'. Beside the wall-clock medians it prints those of the processor
// time and of the page faults, which a busy machine does not swing.
// `--without-face-kit` (with --whole) runs B' and C' over a plug-in
// folder without the face kit (every other entry linked in), to tell what
// the kit costs from what the rest of the save does.
#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/jpegencoder.h"
#include "platform/imaging/saveimageoptions.h"
#include "tasks/freedmemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <time.h>

namespace
{

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the whole process (every thread), in ms: far steadier than
// the wall clock on a machine that other work keeps busy.
double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double peakMegabytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2])
                             : QStringLiteral("?");
}

// libjpeg-turbo alone, with its buffers kept from turn to turn so that the
// kernel's first touch of fresh pages is not counted against it.
class BareCodec
{
  public:
    bool run(const QString &in, const QString &out)
    {
        FILE *src = fopen(QFile::encodeName(in).constData(), "rb");
        if (!src)
            return false;
        FILE *dst = fopen(QFile::encodeName(out).constData(), "wb");
        if (!dst) {
            fclose(src);
            return false;
        }
        jpeg_decompress_struct d;
        jpeg_error_mgr derr;
        d.err = jpeg_std_error(&derr);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, src);
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&d);
        const size_t stride = size_t(d.output_width) * 3;
        const size_t bytes = stride * d.output_height;
        if (m_pixels.size() < bytes) {
            m_pixels.resize(bytes);
            std::memset(m_pixels.data(), 0, bytes);
        }
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = m_pixels.data() + size_t(d.output_scanline) * stride;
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
            JSAMPROW row = m_pixels.data() + size_t(c.next_scanline) * stride;
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        fclose(src);
        return fclose(dst) == 0;
    }

  private:
    std::vector<uint8_t> m_pixels;
};

// The plug-in folder the platforms are made over (--plugins in a child process).
QString g_plugins = QStringLiteral(LUMETTA_PLUGIN_DIR);

std::unique_ptr<QVEKPlatform> makePlatform(const QString &temp, const QString &looks)
{
    auto platform = std::make_unique<QVEKPlatform>("Lumetta", g_plugins, temp, looks, 0);
    if (!platform->isValid()) {
        std::fprintf(stderr, "bench_save: the platform could not be made\n");
        return nullptr;
    }
    return platform;
}

bool save(QVEKPlatform &platform, const QString &source, const QString &destination, QVEKParams &params)
{
    SaveImageOptions options;
    QString error;
    QFile::remove(destination);
    if (platform.saveImage(source, destination, &params, &options, nullptr,
                           QStringLiteral("Lumetta 3.6.1.1299"), nullptr, nullptr, {}, &error) != 0) {
        std::fprintf(stderr, "bench_save: the save failed: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The wall-clock ms of each step of one flow: create, open, analysis, correct, save.
struct FlowSteps {
    double ms[5] = {0, 0, 0, 0, 0};
};

// The application's flow: create, open, analysis, preview correction, save.
bool flow(const QString &source, const QString &destination, const QString &temp, const QString &looks,
          FlowSteps *steps = nullptr)
{
    FlowSteps unused;
    FlowSteps &took = steps ? *steps : unused;
    auto start = Clock::now();
    auto platform = makePlatform(temp, looks);
    took.ms[0] = msSince(start);
    start = Clock::now();
    float factor = 1.0f;
    if (!platform || platform->openImage(source, 1200, &factor, nullptr, nullptr, {}) != 0) {
        std::fprintf(stderr, "bench_save: the facade could not open the photo\n");
        return false;
    }
    took.ms[1] = msSince(start);
    start = Clock::now();
    auto *win = dynamic_cast<VEKPlatformWin *>(platform->platform());
    if (!win || !win->analysisSucceeded()) {
        std::fprintf(stderr, "bench_save: the analysis failed\n");
        return false;
    }
    took.ms[2] = msSince(start);
    start = Clock::now();
    QVEKParams params;
    VEKDetector detector;
    if (platform->process(&params, &detector, false) != 0 || !detector.processed) {
        std::fprintf(stderr, "bench_save: the preview correction failed\n");
        return false;
    }
    took.ms[3] = msSince(start);
    start = Clock::now();
    const bool saved = save(*platform, source, destination, params);
    took.ms[4] = msSince(start);
    return saved;
}

// One timing process: turns A B A C, medians, one line of figures on stdout.
int timeTurns(const QString &photo, int rounds)
{
    QTemporaryDir dir, looks;
    BareCodec bare;
    const QString bareOut = dir.filePath(QStringLiteral("bare.jpg"));
    const QString ourOut = dir.filePath(QStringLiteral("ours.jpg"));
    if (!bare.run(photo, bareOut) || !flow(photo, ourOut, dir.path(), looks.path()))
        return 1; // a warm-up of both, uncounted
    std::vector<double> a, b, c, aCpu, bCpu, cCpu;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        double cpu = cpuMs();
        if (!bare.run(photo, bareOut))
            return 1;
        a.push_back(msSince(start));
        aCpu.push_back(cpuMs() - cpu);
        start = Clock::now();
        cpu = cpuMs();
        if (!flow(photo, ourOut, dir.path(), looks.path()))
            return 1;
        b.push_back(msSince(start));
        bCpu.push_back(cpuMs() - cpu);
        start = Clock::now();
        cpu = cpuMs();
        if (!bare.run(photo, bareOut))
            return 1;
        a.push_back(msSince(start));
        aCpu.push_back(cpuMs() - cpu);
        auto platform = makePlatform(dir.path(), looks.path());
        QVEKParams params;
        start = Clock::now();
        cpu = cpuMs();
        if (!platform || !save(*platform, photo, ourOut, params))
            return 1;
        c.push_back(msSince(start));
        cCpu.push_back(cpuMs() - cpu);
    }
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f\n", median(a), median(b), median(c), median(aCpu),
                median(bCpu), median(cCpu));
    return 0;
}

// One memory process: the flow or saveImage once, then the peak.
int measureMemory(const QString &photo, bool wholeFlow)
{
    QTemporaryDir dir, looks;
    const QString out = dir.filePath(QStringLiteral("ours.jpg"));
    if (wholeFlow) {
        if (!flow(photo, out, dir.path(), looks.path()))
            return 1;
    } else {
        auto platform = makePlatform(dir.path(), looks.path());
        QVEKParams params;
        if (!platform || !save(*platform, photo, out, params))
            return 1;
    }
    std::printf("%.1f\n", peakMegabytes());
    return 0;
}

int repeat(const QString &photo, int times, bool wholeFlow)
{
    QTemporaryDir dir, looks;
    const QString out = dir.filePath(QStringLiteral("ours.jpg"));
    for (int i = 0; i <= times; ++i) {
        const auto start = Clock::now();
        const double cpu = cpuMs();
        if (wholeFlow) {
            FlowSteps steps;
            if (!flow(photo, out, dir.path(), looks.path(), &steps))
                return 1;
            std::printf("create %.1f, open %.1f, analysis %.1f, correct %.1f, save %.1f; ", steps.ms[0],
                        steps.ms[1], steps.ms[2], steps.ms[3], steps.ms[4]);
        } else {
            auto platform = makePlatform(dir.path(), looks.path());
            QVEKParams params;
            if (!platform || !save(*platform, photo, out, params))
                return 1;
        }
        std::printf("%s %.1f ms, cpu %.1f ms\n", i == 0 ? "uncounted" : "run", msSince(start), cpuMs() - cpu);
    }
    return 0;
}

// A photo-like JPEG of about `megapixels`, 3:2, from `picture`, with `icc` embedded.
bool makePhoto(const QImage &picture, double megapixels, const QByteArray &icc, const QString &path)
{
    const size_t h = size_t(std::sqrt(megapixels * 1e6 / 1.5)) & ~size_t(7);
    const size_t w = size_t(double(h) * 1.5) & ~size_t(7);
    const QImage scaled = picture.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    ImageBuffer rgb;
    if (!rgb.allocateForWriting(w, h, 8, nullptr))
        return false;
    uint32_t seed = 777;
    for (size_t y = 0; y < h; ++y) {
        const uchar *in = scaled.constScanLine(int(y));
        uint8_t *out = rgb.row(y);
        for (size_t i = 0; i < w * 3; ++i) {
            seed = seed * 1103515245u + 12345u; // sensor grain, so the file is not unnaturally smooth
            const int v = int(in[i]) + int(seed >> 29) - 4;
            out[i] = uint8_t(std::clamp(v, 0, 255));
        }
    }
    EncodeSettings settings;
    settings.jpegQuality = 92;
    settings.dpi = 300;
    settings.icc = icc;
    return JpegEncoder::write(rgb, path, settings, nullptr);
}

QString runChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QString();
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed();
}

bool report(const QString &label, const QString &photo, int rounds)
{
    const QString load = loadAverage();
    const QStringList times = runChild({QStringLiteral("--turns"), photo, QString::number(rounds)})
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString flowPeak = runChild({QStringLiteral("--memory-flow"), photo});
    const QString savePeak = runChild({QStringLiteral("--memory-save"), photo});
    if (times.size() != 6 || flowPeak.isEmpty() || savePeak.isEmpty()) {
        std::fprintf(stderr, "bench_save: %s failed\n", qPrintable(label));
        return false;
    }
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = times[i].toDouble();
    std::printf("%-10s %7.0f %7.0f %6.2f %7.0f %6.2f | %7.0f %7.0f %6.2f %7.0f %6.2f | %7.0f %7.0f | %s\n",
                qPrintable(label), v[0], v[1], v[1] / v[0], v[2], v[2] / v[0], v[3], v[4], v[4] / v[3], v[5],
                v[5] / v[3], flowPeak.toDouble(), savePeak.toDouble(), qPrintable(load));
    std::fflush(stdout);
    return true;
}

// Decodes two files and prints how many samples differ and by how much at most
// (for comparing the saves of two builds).
int compareFiles(const QString &first, const QString &second)
{
    DecodedImage a, b;
    QString error;
    if (!ImageDecoder::decode(first, a, &error) || !ImageDecoder::decode(second, b, &error)) {
        std::fprintf(stderr, "bench_save: %s\n", qPrintable(error));
        return 1;
    }
    if (a.pixels.width() != b.pixels.width() || a.pixels.height() != b.pixels.height() ||
        a.pixels.bitsPerChannel() != b.pixels.bitsPerChannel()) {
        std::printf("sizes differ\n");
        return 2;
    }
    const size_t bytes = a.pixels.width() * a.pixels.bytesPerPixel();
    size_t differing = 0;
    int largest = 0;
    for (size_t y = 0; y < a.pixels.height(); ++y) {
        const uint8_t *p = a.pixels.row(y), *q = b.pixels.row(y);
        for (size_t i = 0; i < bytes; ++i) {
            const int d = std::abs(int(p[i]) - int(q[i]));
            differing += d != 0;
            largest = std::max(largest, d);
        }
    }
    std::printf("%zu samples differ, at most by %d; profiles %s\n", differing, largest,
                a.iccProfile == b.iccProfile ? "equal" : "differ");
    return 0;
}

// Processor ms of every thread of the children ended so far: beside the
// wall-clock time, what a busy machine does not swing.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
// Page faults of every thread of the children ended so far: where fresh
// memory is first touched, which a virtual machine makes dear, counted
// whatever else runs on the machine.
double childrenFaults()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}
// The processor ms and page faults of the last process, or pipe of processes, timed.
double g_lastCpuMs = 0;
double g_lastFaults = 0;

// The wall-clock ms of one child process run to its end, -1 when it failed.
double timeProcess(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpuStart = childrenCpuMs(), faultsStart = childrenFaults();
    const auto start = Clock::now();
    child.start(program, arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    g_lastCpuMs = childrenCpuMs() - cpuStart;
    g_lastFaults = childrenFaults() - faultsStart;
    return msSince(start);
}

// `djpeg photo | cjpeg -quality 92 > out` as two processes in a pipe, -1 when it failed.
double timeDjpegCjpeg(const QString &photo, const QString &out)
{
    QProcess decode, encode;
    decode.setStandardOutputProcess(&encode);
    decode.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    encode.setStandardOutputFile(out);
    const double cpuStart = childrenCpuMs(), faultsStart = childrenFaults();
    const auto start = Clock::now();
    decode.start(QStringLiteral("djpeg"), {photo});
    encode.start(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("92")});
    const bool ok = decode.waitForFinished(-1) && encode.waitForFinished(-1) &&
                    decode.exitStatus() == QProcess::NormalExit && decode.exitCode() == 0 &&
                    encode.exitStatus() == QProcess::NormalExit && encode.exitCode() == 0;
    g_lastCpuMs = childrenCpuMs() - cpuStart;
    g_lastFaults = childrenFaults() - faultsStart;
    return ok ? msSince(start) : -1;
}

// One whole flow in this process, for --whole's B' turns.
int flowOnce(const QString &photo, const QString &out)
{
    QTemporaryDir dir, looks;
    return flow(photo, out, dir.path(), looks.path()) ? 0 : 1;
}

int wholeProcesses(const QString &given, int rounds, bool withoutFaceKit)
{
    QTemporaryDir dir;
    // The children use this process's plug-in folder (a copy of an older
    // build, given --plugins, is timed with its own plug-ins).
    QStringList plugins{QStringLiteral("--plugins"), g_plugins};
    if (withoutFaceKit) {
        const QString folder = dir.filePath(QStringLiteral("nokit"));
        QDir().mkpath(folder);
        for (const QFileInfo &entry : QDir(g_plugins).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (!entry.fileName().contains(QLatin1String("facekit")))
                QFile::link(entry.absoluteFilePath(), folder + '/' + entry.fileName());
        plugins = QStringList{QStringLiteral("--plugins"), folder};
    }
    QString photo = given;
    if (photo.isEmpty()) {
        photo = dir.filePath(QStringLiteral("photo-24mp.jpg"));
        const QImage picture(QStringLiteral(LUMETTA_PHOTO_DIR "/coffee.png"));
        if (!makePhoto(picture, 24.0, ColorManager::profileBytes(ColorManager::Space::AdobeRgb), photo)) {
            std::fprintf(stderr, "bench_save: the 24 MP photo could not be written\n");
            return 1;
        }
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString bareOut = dir.filePath(QStringLiteral("bare.jpg"));
    const QString ourOut = dir.filePath(QStringLiteral("ours.jpg"));
    const QString load = loadAverage();
    // One uncounted turn of each: the files and programs come into the page cache.
    if (timeDjpegCjpeg(photo, bareOut) < 0) {
        std::fprintf(stderr, "bench_save: djpeg | cjpeg failed (package libjpeg-turbo-progs)\n");
        return 1;
    }
    const QStringList flowArgs = plugins + QStringList{QStringLiteral("--flow-once"), photo, ourOut};
    const QStringList saveArgs =
        plugins + QStringList{QStringLiteral("--save-once"), photo, ourOut, QStringLiteral("0")};
    if (timeProcess(self, flowArgs) < 0 || timeProcess(self, saveArgs) < 0)
        return 1;
    std::vector<double> a, b, c, aCpu, bCpu, cCpu, aFaults, bFaults, cFaults;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(timeDjpegCjpeg(photo, bareOut));
        aCpu.push_back(g_lastCpuMs);
        aFaults.push_back(g_lastFaults);
        b.push_back(timeProcess(self, flowArgs));
        bCpu.push_back(g_lastCpuMs);
        bFaults.push_back(g_lastFaults);
        a.push_back(timeDjpegCjpeg(photo, bareOut));
        aCpu.push_back(g_lastCpuMs);
        aFaults.push_back(g_lastFaults);
        c.push_back(timeProcess(self, saveArgs));
        cCpu.push_back(g_lastCpuMs);
        cFaults.push_back(g_lastFaults);
        if (a.back() < 0 || b.back() < 0 || c.back() < 0)
            return 1;
    }
    const QImage size(photo);
    std::printf("cores: %d; whole processes, median of %d turns each, wall-clock ms; %s%s\n",
                QThread::idealThreadCount(), rounds, qPrintable(QFileInfo(photo).fileName()),
                withoutFaceKit ? "; plug-ins without the face kit" : "");
    std::printf("A' djpeg | cjpeg -quality 92:                    %7.0f\n", median(a));
    std::printf("B' open + correct + save, the whole process:     %7.0f  B'/A' %5.2f  (target <= 2.2)\n",
                median(b), median(b) / median(a));
    std::printf("C' saveImage alone, the whole process:           %7.0f  C'/A' %5.2f  (target <= 2)\n",
                median(c), median(c) / median(a));
    std::printf("processor time of all threads, medians: A' %.0f ms, B' %.0f ms (B'/A' %.2f), C' %.0f ms "
                "(C'/A' %.2f)\n",
                median(aCpu), median(bCpu), median(bCpu) / median(aCpu), median(cCpu),
                median(cCpu) / median(aCpu));
    std::printf("page faults of all threads, medians: A' %.0f, B' %.0f, C' %.0f\n", median(aFaults),
                median(bFaults), median(cFaults));
    std::printf("load average at the start: %s, at the end: %s\n", qPrintable(load),
                qPrintable(loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Every process of the bench (the timed children too) sets up its
    // allocator as the application does first: the analysis's pool threads
    // then share a few arenas and take the memory one of them freed instead
    // of fresh pages of an arena of their own.
    FreedMemory::keepFewArenas();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--plugins")) {
        g_plugins = args[2];
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() >= 4 && args[1] == QLatin1String("--turns"))
        return timeTurns(args[2], std::max(1, args[3].toInt()));
    if (args.size() >= 3 && args[1] == QLatin1String("--memory-flow"))
        return measureMemory(args[2], true);
    if (args.size() >= 3 && args[1] == QLatin1String("--memory-save"))
        return measureMemory(args[2], false);
    // Tools for comparing two builds: a test photo of a size with a profile, one
    // save of a photo into a colour space, and the difference of two files.
    if (args.size() >= 4 && args[1] == QLatin1String("--make-photo")) {
        QImage picture(QStringLiteral(LUMETTA_PHOTO_DIR "/coffee.png"));
        return makePhoto(picture, args[2].toDouble(),
                         ColorManager::profileBytes(ColorManager::Space::AdobeRgb), args[3])
                   ? 0
                   : 1;
    }
    if (args.size() >= 5 && args[1] == QLatin1String("--save-once")) {
        QTemporaryDir dir, looks;
        auto platform = makePlatform(dir.path(), looks.path());
        QVEKParams params;
        SaveImageOptions options;
        options.colourSpaceCode = args[4].toInt();
        QString error;
        QFile::remove(args[3]);
        if (!platform ||
            platform->saveImage(args[2], args[3], &params, &options, nullptr,
                                QStringLiteral("Lumetta 3.6.1.1299"), nullptr, nullptr, {}, &error) != 0) {
            std::fprintf(stderr, "bench_save: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (args.size() >= 4 && args[1] == QLatin1String("--flow-once"))
        return flowOnce(args[2], args[3]);
    if (args.size() >= 4 && args[1] == QLatin1String("--compare"))
        return compareFiles(args[2], args[3]);
    // For a profiler: the flow or saveImage alone, N times after one uncounted
    // run (which loads the face kit's models, as the application's first photo does);
    // the flow's lines give each step's wall-clock time.
    if (args.size() >= 4 &&
        (args[1] == QLatin1String("--repeat-flow") || args[1] == QLatin1String("--repeat-save")))
        return repeat(args[2], std::max(1, args[3].toInt()), args[1] == QLatin1String("--repeat-flow"));

    QString given;
    int rounds = 3;
    bool whole = false, withoutFaceKit = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--whole"))
            whole = true;
        else if (args[i] == QLatin1String("--without-face-kit"))
            withoutFaceKit = true;
        else if (args[i] == QLatin1String("--photo") && i + 1 < args.size())
            given = args[++i];
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
    }
    if (whole)
        return wholeProcesses(given, rounds, withoutFaceKit);
    QImage picture;
    QByteArray icc = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    if (!given.isEmpty()) {
        DecodedImage decoded;
        QString error;
        if (!picture.load(given) || !ImageDecoder::decode(given, decoded, &error)) {
            std::fprintf(stderr, "bench_save: %s cannot be read\n", qPrintable(given));
            return 1;
        }
        if (ColorManager::isRgbProfile(decoded.iccProfile))
            icc = decoded.iccProfile;
    } else if (!picture.load(QStringLiteral(LUMETTA_PHOTO_DIR "/coffee.png"))) {
        std::fprintf(stderr, "bench_save: the test photo is missing from %s\n", LUMETTA_PHOTO_DIR);
        return 1;
    }

    std::printf(
        "cores: %d, median of %d turns each; A = libjpeg-turbo decode + encode (quality 93),\n"
        "B = open + correct + save through the facade, C = saveImage alone; wall-clock ms, then\n"
        "processor ms of all threads, then peak resident MB of B and C each in a process of its own\n",
        QThread::idealThreadCount(), rounds);
    std::printf("%-10s %7s %7s %6s %7s %6s | %7s %7s %6s %7s %6s | %7s %7s | %s\n", "photo", "A ms", "B ms",
                "B/A", "C ms", "C/A", "A cpu", "B cpu", "B/A", "C cpu", "C/A", "B MB", "C MB",
                "load average");
    std::fflush(stdout);
    QTemporaryDir dir;
    if (!given.isEmpty() && !report(QFileInfo(given).fileName().left(10), given, rounds))
        return 1;
    for (const double megapixels : {6.0, 12.0, 24.0, 48.0}) {
        const QString path = dir.filePath(QStringLiteral("photo-%1mp.jpg").arg(megapixels));
        if (!makePhoto(picture, megapixels, icc, path)) {
            std::fprintf(stderr, "bench_save: the %g MP photo could not be written\n", megapixels);
            return 1;
        }
        if (!report(QStringLiteral("%1 MP").arg(megapixels), path, rounds))
            return 1;
        QFile::remove(path);
    }
    std::printf("targets: B/A <= 3.5, C/A <= 2, peak < 600 MB at 24 MP and < 1024 MB at 48 MP\n");
    return 0;
}
