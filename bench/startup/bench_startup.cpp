// Times the application's start as a user sees it: from the process start to
// the main window shown, and to the corrected preview of a 24-megapixel photo
// given on the command line. Each run is a fresh process with a fresh home.
// Usage: bench_startup [runs]   (targets on 8 cores: 1 s and 2.5 s)

#include "app/startup.h"
#include "tests/app/probeenvironment.h"
#include "tests/platform/fixturewriter.h"
#include "ui/mainwindow/vekmainwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// The child: start-up as main runs it; prints the moments on standard output.
int child(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    StartupHooks hooks;
    hooks.windowShown = [&sinceMain](VEKMainWindow *window) {
        std::printf("SHOWN %lld\n", sinceMain.elapsed());
        std::fflush(stdout);
        auto *poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [window, poll, &sinceMain] {
            const SharedVekImage photo = window->currentImage();
            if (!photo || photo->loadStatus() != VekImage::CorrectionsStarted ||
                !(photo->availableImages() & VekImage::CorrectedLowRes)) {
                if (sinceMain.elapsed() > 60000)
                    window->close();
                return;
            }
            poll->stop();
            std::printf("CORRECTED %lld\n", sinceMain.elapsed());
            std::fflush(stdout);
            window->close();
        });
        poll->start(5);
    };
    // Drop "--child" so start-up sees the photo path only.
    std::vector<char *> args = {argv[0]};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    int count = int(args.size());
    return runLumetta(count, args.data(), hooks);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("24mp.jpg"));
    // A dim scene with fine texture, so decoding and correcting cost what a photo costs.
    FixtureWriter::writeJpeg(
        photo, 6000, 4000,
        [](int x, int y, uint8_t rgb[3]) {
            const uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
            const int grain = int((h >> 13) & 31) - 16;
            rgb[0] = uint8_t(qBound(0, 40 + x / 100 + grain, 255));
            rgb[1] = uint8_t(qBound(0, 50 + y / 60 + grain, 255));
            rgb[2] = uint8_t(qBound(0, 70 + (x + y) / 150 + grain, 255));
        },
        FixtureWriter::JpegKind::Rgb, 90);
    std::vector<double> shown, corrected;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        const QProcessEnvironment env = probeEnvironment(home.path());
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        double shownAt = -1, correctedAt = -1;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith("SHOWN"))
                    shownAt = clock.nsecsElapsed() / 1e6;
                else if (line.startsWith("CORRECTED"))
                    correctedAt = clock.nsecsElapsed() / 1e6;
            }
        });
        clock.start();
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), photo});
        process.waitForFinished(120000);
        if (shownAt < 0 || correctedAt < 0) {
            std::printf("run %d failed: %s\n", run, process.readAllStandardError().constData());
            return 1;
        }
        shown.push_back(shownAt);
        corrected.push_back(correctedAt);
    }
    std::sort(shown.begin(), shown.end());
    std::sort(corrected.begin(), corrected.end());
    std::printf("photo: 6000 x 4000 JPEG; %d runs, each a fresh process with a fresh home\n", runs);
    std::printf("process start -> window shown:        median %7.1f ms  best %7.1f ms  (target 1000 ms)\n",
                shown[shown.size() / 2], shown.front());
    std::printf("process start -> corrected preview:   median %7.1f ms  best %7.1f ms  (target 2500 ms)\n",
                corrected[corrected.size() / 2], corrected.front());
    return 0;
}
