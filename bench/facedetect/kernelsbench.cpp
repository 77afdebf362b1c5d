/*
 * Times the face search with its portable arithmetic and, where it can be loaded, with the AVX2
 * build, and prints the best time of each. One photo is enlarged once, and both builds search that
 * same scan in turn, so a change in the machine's load falls on both. The detector's path is put
 * in the environment before the first search, which reads it.
 */
#include "kernelsbench.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <dlib/image_transforms/interpolation.h>

#include "plugins/facekit/pyramidsearch.h"

namespace
{

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

int runKernelsBench(int repeats)
{
    // coffee.png's grey copy at the engine's 320 pixels, enlarged to the 1120
    // pixels the kit searches upright.
    const QImage photo = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"))
                             .scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    facekit::GreyImage copy, scan;
    copy.set_size(photo.height(), photo.width());
    // Copied row by row, because QImage pads each row to a multiple of 4 bytes.
    for (long y = 0; y < copy.nr(); ++y)
        std::memcpy(&copy[y][0], photo.constScanLine(int(y)), size_t(copy.nc()));
    scan.set_size(long(copy.nr() * 3.5), long(copy.nc() * 3.5));
    dlib::resize_image(copy, scan, dlib::interpolate_bilinear());

    // Stands when the processor lacks AVX2; otherwise the loader is handed the string for its own
    // reason. Either way a null fast leaves only the portable build timed.
    std::string reason = "the processor has no AVX2";
    const facekit::SearchKernels *fast =
        facekit::processorHasAvx2()
            ? facekit::avx2KernelsFrom(LUMETTA_PLUGIN_DIR "/facekit-data/libfacekit-avx2.so", &reason)
            : nullptr;
    qputenv("LUMETTA_FACE_DETECTOR", LUMETTA_PLUGIN_DIR "/facekit-data/frontal_face_detector.dat");
    double portableMs = 1e9, fastMs = 1e9;
    try {
        // Not timed, so that reading the detector does not count against the first portable run.
        facekit::pyramidSearch(scan, 0.25, facekit::portableKernels()); // reads the detector
        for (int i = 0; i < repeats; ++i) {
            double start = processCpuMs();
            facekit::pyramidSearch(scan, 0.25, facekit::portableKernels());
            // The smallest time is kept, since other work on the machine mostly adds to it.
            portableMs = std::min(portableMs, processCpuMs() - start);
            if (fast) {
                start = processCpuMs();
                facekit::pyramidSearch(scan, 0.25, *fast);
                fastMs = std::min(fastMs, processCpuMs() - start);
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("the search's arithmetic on coffee.png's %ld x %ld scan, processor time of all threads, best "
                "of %d:\n",
                scan.nc(), scan.nr(), repeats);
    std::printf("  built for every processor: %.1f ms\n", portableMs);
    if (fast)
        std::printf("  built for AVX2: %.1f ms (%.2f of it)\n", fastMs, fastMs / portableMs);
    else
        std::printf("  built for AVX2: not used (%s)\n", reason.c_str());
    return 0;
}
