// Face detection benchmarks: the landmark model's load, the marked photos
// (dlib's annotated examples by default) and the 24 MP portrait.
//   bench_facedetect [--repeats N] [--shifts N] [--faceless PHOTO]... [annotations.xml ...]
//   bench_facedetect [--repeats N] --kernels (the search's arithmetic alone)
// Without annotation files it reads dlib's examples from libdlib19.1's
// documentation; fetch-dlib-examples.sh unpacks them where that package is
// not installed and prints the folder to pass.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>

#include <dlib/image_transforms/assign_image.h>

#include "annotatedbench.h"
#include "kernelsbench.h"
#include "plugins/facekit/landmarkmodel.h"
#include "portraitbench.h"
#include "tests/faceengine/annotatedfaces.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Every detection is timed: none is answered from the kit's memory of recent searches.
    qputenv("LUMETTA_FACEKIT_RECENT_SEARCHES", "0");
    AnnotatedBenchInput input;
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--repeats")) {
        input.repeats = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    // Each small-face canvas made this many times, the photo moved a pixel
    // further right and down each time: a face's score moves with where the
    // search copy's steps fall on it, which one placing alone leaves to chance.
    if (args.size() >= 2 && args[0] == QLatin1String("--shifts")) {
        input.shifts = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    // Photos without people besides the built-in ones (a landscape, an
    // animal, food), each given after --faceless: every face found is false.
    QStringList faceless;
    for (int i = args.indexOf(QLatin1String("--faceless")); i >= 0 && i + 1 < args.size();
         i = args.indexOf(QLatin1String("--faceless"))) {
        faceless << args[i + 1];
        args.erase(args.begin() + i, args.begin() + i + 2);
    }
    if (!args.isEmpty() && args[0] == QLatin1String("--kernels"))
        return runKernelsBench(input.repeats * 5);
    QString examples = QString::fromLatin1(dlibExampleFaces());
    if (args.isEmpty()) {
        for (const char *name : {"training_with_face_landmarks.xml", "testing_with_face_landmarks.xml"})
            args << examples + '/' + QLatin1String(name);
    } else {
        examples = QFileInfo(args[0]).absolutePath();
    }
    for (const QString &file : args)
        if (!QFileInfo::exists(file)) {
            std::fprintf(stderr,
                         "%s is missing: run bench/facedetect/fetch-dlib-examples.sh and pass the "
                         "annotation files it names\n",
                         qPrintable(file));
            return 1;
        }
    input.annotationFiles = args;
    input.facelessPhotos << QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png")
                         << QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/chelsea.png");
    if (QFileInfo::exists(examples + QStringLiteral("/dogs.jpg")))
        input.facelessPhotos << examples + QStringLiteral("/dogs.jpg");
    input.facelessPhotos << faceless;

    // The model as the kit reads it: the packed block the build writes beside
    // the plug-in, mapped; then its first use, which reads the pages it needs.
    const std::string packed = LUMETTA_PLUGIN_DIR "/facekit-data/landmarks68.bin";
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<facekit::LandmarkModel> model;
    try {
        model = facekit::LandmarkModel::open(packed);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double openMs = clock.nsecsElapsed() / 1e6;
    facekit::GreyImage grey;
    grey.set_size(400, 400);
    dlib::assign_all_pixels(grey, 128);
    clock.restart();
    (*model)(grey, dlib::rectangle(100, 100, 299, 299));
    std::printf("landmark model load (%s): %.1f ms, first face %.1f ms   target <= 100 ms\n", packed.c_str(),
                openMs, clock.nsecsElapsed() / 1e6);
    clock.restart();
    facekit::LandmarkModel::open("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
    std::printf("  for comparison, Debian's serialised model read and packed: %.1f ms\n",
                clock.nsecsElapsed() / 1e6);

    const int annotated = runAnnotatedBench(input);
    const int portrait = runPortraitBench(input.repeats * 3);
    const int kernels = runKernelsBench(input.repeats * 5);
    return annotated || portrait || kernels;
}
