// Times opening a 24-megapixel JPEG to full-size and preview pixels against
// libjpeg-turbo alone decoding the same file on one core.
// Usage: bench_open [runs]   (target: opening at most 1.5 x the bare decode)

#include "platform/facade/vekplatformwin.h"
#include "platform/photoio/photoloader.h"
#include "tests/platform/fixturewriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// `pixels` empty: a fresh buffer as a simple program would take; otherwise the
// same, already touched buffer every run (pure decoding, no page faults).
double bareDecode(const QString &path, std::vector<uint8_t> &pixels)
{
    // The clock starts before the file is opened and is read after it is closed, so reading from
    // disk and the library's set-up and tear-down count towards the decode.
    QElapsedTimer timer;
    timer.start();
    FILE *f = fopen(QFile::encodeName(path).constData(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // The header read sets the default output colours, so this choice has to come after it and
    // before the decoder starts. JCS_EXT_BGR is a libjpeg-turbo extension giving three bytes per
    // pixel, blue first.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // The output width is final only once decompression has started. Rows are rounded up to a
    // multiple of four bytes: 5 pixels take 15 bytes and get 16, while 6000 pixels take 18000 and
    // need no padding.
    const size_t stride = (size_t(cinfo.output_width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> fresh;
    std::vector<uint8_t> &target = pixels.empty() ? fresh : pixels;
    // A fresh buffer is allocated and zeroed here, inside the timed span. A caller's buffer that
    // already has this size is left as it is.
    target.resize(stride * cinfo.output_height);
    // The library advances output_scanline with the rows it delivers, so it serves as both loop
    // counter and row offset. All rows must be read before jpeg_finish_decompress.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = target.data() + size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    return timer.nsecsElapsed() / 1e6;
}

double loaderOpen(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    PhotoLoader::Request request;
    request.path = path;
    // The result is still alive when the clock is read at the return, so releasing its pixels is
    // not part of the time.
    PhotoLoader::Result result;
    if (!PhotoLoader::load(request, result))
        std::fprintf(stderr, "open failed: %s\n", qPrintable(result.error));
    return timer.nsecsElapsed() / 1e6;
}

double platformOpen(IVEKPlatform *platform, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const float factor = 1.0f;
    if (platform->openImage(path.toUtf8().constData(), nullptr, 1200, &factor, nullptr, nullptr) != 0)
        std::fprintf(stderr, "platform open failed\n");
    return timer.nsecsElapsed() / 1e6;
}

// Keeps the shortest of the runs, since other work on the machine can only lengthen one: 12.1,
// 11.4 and 13.0 ms give 11.4. The start value only has to exceed any real time.
template <typename F> double best(int runs, F f)
{
    double b = 1e30;
    for (int i = 0; i < runs; ++i)
        b = std::min(b, f());
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString path = dir.filePath("24mp.jpg");
    // A gradient with texture, so the file has the entropy of a real photo.
    uint32_t seed = 12345;
    FixtureWriter::writeJpeg(
        path, 6000, 4000,
        [&seed](int x, int y, uint8_t rgb[3]) {
            // The top five bits of the generator give 0 to 31, so the noise runs from -16 to 15.
            // The clamps below keep the sum within a byte at the ends of the gradients.
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27) - 16;
            rgb[0] = uint8_t(std::clamp(x * 255 / 5999 + noise, 0, 255));
            rgb[1] = uint8_t(std::clamp(y * 255 / 3999 + noise, 0, 255));
            rgb[2] = uint8_t(std::clamp(((x ^ y) & 255) + noise, 0, 255));
        },
        FixtureWriter::JpegKind::Rgb, 90);
    std::printf("file: 6000 x 4000 JPEG, %.1f MB; best of %d runs\n", QFile(path).size() / 1e6, runs);

    // bareDecode never fills `none`, so it stays empty and each of its runs allocates anew. `warm`
    // has exactly the decoded size, 18000 x 4000 = 72,000,000 bytes, so its runs never resize it.
    std::vector<uint8_t> none, warm(size_t(6000 * 3) * 4000);
    std::fill(warm.begin(), warm.end(), uint8_t(1));
    const double bareFresh = best(runs, [&] { return bareDecode(path, none); });
    const double bare = best(runs, [&] { return bareDecode(path, warm); });
    const double open = best(runs, [&] { return loaderOpen(path); });
    std::printf("libjpeg-turbo decode alone, one core, fresh buffer:   %8.1f ms\n", bareFresh);
    std::printf("libjpeg-turbo decode alone, one core, touched buffer: %8.1f ms  (the yardstick)\n", bare);
    std::printf("open to full and preview pixels:                      %8.1f ms  (%.2f x)\n", open,
                open / bare);

    IVEKPlatform *platform = VEKPlatformCreate("bench", LUMETTA_PLUGIN_DIR, "/tmp", "", 0, 0);
    if (platform) {
        const double withDisplay = best(runs, [&] { return platformOpen(platform, path); });
        std::printf("platform openImage (also the four display copies):    %8.1f ms  (%.2f x)\n", withDisplay,
                    withDisplay / bare);
        platform->destroy();
    } else {
        std::printf("platform openImage: skipped (no engine library in %s)\n", LUMETTA_PLUGIN_DIR);
    }
    // The verdict compares the loader with the touched-buffer decode; the platform's time is only
    // reported. A missed target does not change the exit status.
    std::printf("target: opening at most 1.5 x the bare decode: %s\n",
                open <= 1.5 * bare ? "met" : "NOT met");
    return 0;
}
