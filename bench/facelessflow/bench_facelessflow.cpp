// bench_facelessflow: what the face kit costs a photo without a face. Each run
// is a process of its own that makes the platform, opens the photo, waits for
// its analysis, corrects the preview and saves it; runs take turns with the
// plug-in folder as built, with the same folder but the kit's detector left
// unread (the kit loaded and prepared, no face searched: what the kit costs
// beside the search), and with a copy of the folder that lacks the face kit.
//
//   bench_facelessflow [--rounds N]
//
// Photos: a 64 x 64 JPEG and coffee.png (tests/data), neither with a face.
// Target: the process with the kit no slower than without it (medians of the
// wall-clock times; the machine's load swings all alike).

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/imaging/saveimageoptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace
{

// The child: the application's flow on one photo with the given plug-in folder.
int child(const QString &plugins, const QString &photo, const QString &out, const QString &temp)
{
    auto platform = std::make_unique<QVEKPlatform>("Lumetta", plugins, temp, temp, 0);
    float factor = 1.0f;
    if (!platform->isValid() || platform->openImage(photo, 1200, &factor, nullptr, nullptr, {}) != 0)
        return 1;
    auto *win = dynamic_cast<VEKPlatformWin *>(platform->platform());
    if (!win || !win->analysisSucceeded())
        return 1;
    QVEKParams params;
    VEKDetector detector;
    if (platform->process(&params, &detector, false) != 0)
        return 1;
    SaveImageOptions options;
    QString error;
    if (platform->saveImage(photo, out, &params, &options, nullptr, QStringLiteral("Lumetta 3.6.1.1299"),
                            nullptr, nullptr, {}, &error) != 0) {
        std::fprintf(stderr, "bench_facelessflow: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// One child process: wall-clock and processor ms; wall -1 when it failed.
struct Run {
    double wall = -1, processor = 0;
};

// The processor ms the reaped children used so far.
double childrenProcessorMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// `detector`, when given, stands for the kit's detector file.
Run runChild(const QStringList &arguments, const QString &detector = QString())
{
    const double before = childrenProcessorMs();
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    if (!detector.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMETTA_FACE_DETECTOR"), detector);
        process.setProcessEnvironment(environment);
    }
    // The kit says on standard error, once per process, that it cannot search
    // or is missing; that is shown only when a run fails.
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    Run run;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
        return run;
    }
    run.wall = clock.nsecsElapsed() / 1e6;
    run.processor = childrenProcessorMs() - before;
    return run;
}

double median(std::vector<Run> runs, double Run::*field)
{
    std::vector<double> v;
    for (const Run &r : runs)
        v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && QByteArray(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc == 3 && QByteArray(argv[1]) == "--rounds" ? std::max(1, atoi(argv[2])) : 7;
    QTemporaryDir dir;
    // The plug-in folder without the face kit: every other entry linked in.
    const QString withKit = QStringLiteral(LUMETTA_PLUGIN_DIR),
                  withoutKit = dir.filePath(QStringLiteral("nokit"));
    QDir().mkpath(withoutKit);
    for (const QFileInfo &entry : QDir(withKit).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (!entry.fileName().contains(QLatin1String("facekit")))
            QFile::link(entry.absoluteFilePath(), withoutKit + '/' + entry.fileName());
    const QString small = dir.filePath(QStringLiteral("small.jpg"));
    QImage(QStringLiteral(LUMETTA_PHOTO_DIR "/coffee.png"))
        .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(small, "JPEG", 92);
    const QString temp = dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(temp);
    // A detector file that does not exist: the kit says once that it cannot
    // search and finds no face.
    const QString noDetector = dir.filePath(QStringLiteral("no-detector.dat"));
    std::printf("whole process: platform, open, analysis, preview, save; median of %d runs each\n", rounds);
    int failed = 0;
    for (const QString &photo : {small, QStringLiteral(LUMETTA_PHOTO_DIR "/coffee.png")}) {
        std::vector<Run> with, unsearched, without;
        const QString out = dir.filePath(QStringLiteral("out.jpg"));
        for (int r = 0; r < rounds; ++r) {
            with.push_back(runChild({QStringLiteral("--child"), withKit, photo, out, temp}));
            unsearched.push_back(
                runChild({QStringLiteral("--child"), withKit, photo, out, temp}, noDetector));
            without.push_back(runChild({QStringLiteral("--child"), withoutKit, photo, out, temp}));
        }
        auto didFail = [](const Run &r) { return r.wall < 0; };
        auto anyFailed = [&](const std::vector<Run> &runs) {
            return std::any_of(runs.begin(), runs.end(), didFail);
        };
        if (anyFailed(with) || anyFailed(unsearched) || anyFailed(without)) {
            std::fprintf(stderr, "bench_facelessflow: a run on %s failed\n", qPrintable(photo));
            ++failed;
            continue;
        }
        std::printf("  %-12s with the face kit %.1f ms, without it %.1f ms   target: with <= without\n",
                    qPrintable(QFileInfo(photo).fileName()), median(with, &Run::wall),
                    median(without, &Run::wall));
        std::printf("  %-12s the kit without its search (detector unread) %.1f ms\n", "",
                    median(unsearched, &Run::wall));
        // The machine's load moves the wall clock; the processor time of a
        // process shows what the kit adds whatever the load.
        std::printf(
            "  %-12s processor time of the process: with the kit %.0f ms, without its search %.0f ms, "
            "without it %.0f ms\n",
            "", median(with, &Run::processor), median(unsearched, &Run::processor),
            median(without, &Run::processor));
    }
    return failed ? 1 : 0;
}
