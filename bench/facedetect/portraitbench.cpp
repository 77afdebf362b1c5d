/*
 * Builds a 24 MP portrait and times the face work on it step by step: the kit's detection alone,
 * the engine's detection with analysis, the landmarks and the classifier. The order matters,
 * because the engine's run leaves its last records behind, and the later steps take their first
 * face and scale it to their own smaller copies. Times are processor time of the calling thread,
 * so work done on other threads is not in them.
 */
#include "portraitbench.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "base/facesearchcopy.h"
#include "faceengine/core/sfbdetect.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/kit/fkkit.h"
#include "plugins/facekit/ageclassifier.h"
#include "plugins/facekit/facecrop.h"
#include "tests/faceengine/ownedimage.h"

namespace
{

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the work once more than repeats, so it must be able to start over each time. At least one
// repeat is needed, or there is no time to pick; of an even number the upper middle one is taken,
// the third of four.
double medianMs(int repeats, const std::function<void()> &work)
{
    work(); // warm-up
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const double start = threadCpuMs();
        work();
        times.push_back(threadCpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int runPortraitBench(int repeats)
{
    const QImage astronaut(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    if (astronaut.isNull()) {
        std::fprintf(stderr, "astronaut.png not found\n");
        return 1;
    }
    QImage portrait(6000, 4000, QImage::Format_RGB888);
    portrait.fill(QColor(200, 200, 195));
    {
        // The painter lives in a scope of its own, so that it has finished before the portrait is
        // read.
        QPainter p(&portrait);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A 320-pixel square enlarged 12.5 times to the full height, with 1000 pixels of plain
        // background left on either side.
        p.drawImage(QRect(1000, 0, 4000, 4000), astronaut, QRect(72, 0, 320, 320)); // head and shoulders
    }
    OwnedImage photo;
    OwnedImage::fromPhoto(portrait, photo);

    SFBEngine *engine = nullptr;
    SFB_Create(&engine);
    SFBAllocator *a = engine->allocator;
    const FKKit kit = FK_Kit();
    // Only these two are required. The classifier is tested where it is used, so a kit without it
    // still gives the other figures.
    if (!kit.detectorCreate || !kit.landmarksEntry) {
        std::fprintf(stderr, "face kit not loaded\n");
        return 1;
    }

    // The kit's detection alone, on the engine's copy.
    SFBImage reduced{};
    BFB_ScaleImageMax(a, &photo.image, lumetta::px::kFaceSearchSide, &reduced);
    FKDetectorSettings settings{};
    settings.size = sizeof settings;
    settings.flags = 0x822;
    settings.angles = BFB_DetectionAngles;
    FKDetectorImage described{};
    described.size = sizeof described;
    described.width = reduced.width;
    described.height = reduced.height;
    described.stride = reduced.planes[0].stride;
    described.format = 9;
    // The descriptor points at this array, which must therefore outlive every detect call below.
    void *planes[3] = {reduced.planes[0].data, reduced.planes[1].data, reduced.planes[2].data};
    described.pixels = planes;
    for (int i = 0; i < 3; ++i)
        described.planes[i] = {reduced.planes[i].stride, 0, reduced.planes[i].data};
    int found = 0;
    // The detector is created and destroyed inside the timed work, so its setting up is part of
    // the figure.
    const double detectMs = medianMs(repeats, [&] {
        FKDetector *d = nullptr;
        kit.detectorCreate(a, &settings, &d);
        d->ops->detect(d, &described, nullptr, nullptr);
        // Reset in each run, or the warm-up and the repeats would add up.
        found = 0;
        // Null asks for the first face, and each face handed back asks for the one after it, until
        // null comes back.
        for (const FKDetectedFace *f = d->ops->next(d, nullptr); f; f = d->ops->next(d, f))
            ++found;
        d->ops->destroy(d);
    });

    // The whole entry points.
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    // Each run frees the records of the run before instead of its own, so the last run's stay for
    // the landmarks and the classifier and are freed at the end.
    const double wholeMs = medianMs(repeats, [&] {
        if (faces)
            SFB_FreeFaces(engine, faces, count);
        faces = nullptr;
        count = 0;
        engine->ops->detectFaces(engine, &photo.image, &faces, &count);
        if (count > 0)
            engine->ops->analyseFaces(engine, &photo.image, faces, count);
    });

    // The landmark run alone, on the 1280-pixel grey copy, for the face found.
    SFBImage copy{}, grey{};
    BFB_ScaleImageMax(a, &photo.image, 1280, &copy);
    BFB_AllocGrayImage(a, &grey, copy.width, copy.height);
    BFB_ExtractRegionPlanes(&copy, 0, nullptr, &grey);
    // The scale from the portrait to this copy in 1024ths: 1280 * 1024 / 6000 gives 218. The 6000
    // is the portrait's long side and has to change with it.
    const int32_t r = int32_t(int64_t(std::max(copy.width, copy.height)) * 1024 / 6000);
    // Adding 512 before the shift rounds to the nearest pixel: 3000 becomes 654512 >> 10 = 639.
    // The product is taken in 64 bits so that it cannot overflow.
    auto s = [r](int32_t v) { return int32_t((int64_t(v) * r + 512) >> 10); };
    const double landmarkMs = medianMs(repeats, [&] {
        // Without a face the runs do nothing, and the time printed is close to zero.
        if (count < 1)
            return;
        const SFBFaceRecord &f = faces[0];
        const FKLandmarkFace record = {60,   s(f.x),        s(f.y),        s(f.width),     s(f.height),
                                       0,    s(f.leftEyeX), s(f.leftEyeY), s(f.rightEyeX), s(f.rightEyeY),
                                       f.id, s(f.mouthX),   s(f.mouthY),   f.score,        0};
        const int32_t config[3] = {12, 0, 0};
        FKLandmarks *l = nullptr;
        kit.landmarksEntry()->create(a, config, &l);
        l->ops->addFace(l, &record);
        // The engine's image is read as the kit's type, so the two descriptors must keep the same
        // layout; the static_assert further down compares their sizes.
        l->ops->run(l, reinterpret_cast<const FKImage *>(&grey));
        l->ops->destroy(l);
    });

    // The classifier per face, on the 640-pixel grey copy, through the kit's table.
    SFBImage small{}, smallGrey{};
    BFB_ScaleImageMax(a, &photo.image, 640, &small);
    BFB_AllocGrayImage(a, &smallGrey, small.width, small.height);
    BFB_ExtractRegionPlanes(&small, 0, nullptr, &smallGrey);
    // The same scale for the 640-pixel copy: 640 * 1024 / 6000 gives 109, which takes 3000 to 319.
    const int32_t rs = int32_t(int64_t(std::max(small.width, small.height)) * 1024 / 6000);
    auto ss = [rs](int32_t v) { return int32_t((int64_t(v) * rs + 512) >> 10); };
    FKClassifierFace classified{};
    if (count > 0) {
        const SFBFaceRecord &f = faces[0];
        classified = {44,
                      ss(f.x),
                      ss(f.y),
                      ss(f.width),
                      ss(f.height),
                      ss(f.leftEyeX),
                      ss(f.leftEyeY),
                      ss(f.rightEyeX),
                      ss(f.rightEyeY),
                      f.id,
                      0};
    }
    // Stays -1 in the printout when there is no face or no classifier.
    int32_t classValue = -1;
    const double classifierMs = medianMs(repeats, [&] {
        if (count < 1 || !kit.classifierEntry)
            return;
        const int32_t config[3] = {12, 100, 1};
        FKClassifierInstance *c = nullptr;
        kit.classifierEntry()->create(a, &c);
        c->ops->configure(c, config);
        c->ops->classify(c, 1, &classified, 1, reinterpret_cast<const FKImage *>(&smallGrey));
        c->ops->fetch(c, 0, &classValue, nullptr);
        c->ops->destroy(c);
    });
    // The estimate behind the class, from the same weights and crop.
    double age = -1, male = -1;
    // A failure here is only reported: age and male stay -1 and the times measured above are still
    // printed.
    try {
        const auto network = facekit::readClassifierNetwork(LUMETTA_PLUGIN_DIR "/facekit-data");
        facekit::GreyImage g;
        FKImage kitGrey{};
        static_assert(sizeof kitGrey == sizeof smallGrey, "the kit reads the engine's image descriptor");
        // Copies the descriptor and not the pixels, so smallGrey must not be freed before the grey
        // image has been made from it.
        std::memcpy(&kitGrey, &smallGrey, sizeof kitGrey);
        facekit::greyFromKitImage(kitGrey, g);
        facekit::Tensor crop;
        if (facekit::cropFace(g, classified.firstEyeX, classified.firstEyeY, classified.secondEyeX,
                              classified.secondEyeY, crop)) {
            const facekit::AgeGender estimate = network->estimate(crop);
            age = estimate.age;
            male = estimate.male;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }

    std::printf("24 MP portrait (6000 x 4000), %d repeats, processor time on one thread:\n", repeats);
    std::printf("  detection on the %d x %d copy: %.1f ms (%d face)   target < 30 ms\n", reduced.width,
                reduced.height, detectMs, found);
    std::printf("  landmarks on the %d x %d grey copy: %.1f ms\n", grey.width, grey.height, landmarkMs);
    std::printf("  age and gender classifier on the %d x %d grey copy: %.1f ms per face   target < 20 ms\n"
                "    class %d (1 man, 2 woman, 4 child), estimated age %.1f, probability of a man %.2f\n",
                smallGrey.width, smallGrey.height, classifierMs, classValue, age, male);
    std::printf("  SFB_DetectFaces + SFB_AnalyseFaces: %.1f ms (%d face)   target < 150 ms\n", wholeMs,
                count);

    // The records and images go back before the engine, because its allocator made the images and
    // it frees the records.
    SFB_FreeFaces(engine, faces, count);
    BFB_FreeImage(a, &reduced);
    BFB_FreeImage(a, &copy);
    BFB_FreeImage(a, &grey);
    BFB_FreeImage(a, &small);
    BFB_FreeImage(a, &smallGrey);
    SFB_Destroy(engine);
    return 0;
}
