// Times the application's start as a user sees it, each run a fresh process
// with a fresh home:
//  - launched without a photo: from the process start to the main window shown,
//    and to the end of its first paint;
//  - launched with a 24-megapixel JPEG on the command line: from the process
//    start to the first paint of the photo's view once its corrected preview
//    is there, i.e. the corrected photo on screen.
// The photo is a real one (tests/data/photos/coffee.png) enlarged to 6000 x
// 4000 with sensor grain, so decoding and correcting cost what a photo costs.
// Also prints what checking the plug-ins against their recorded digests costs.
// Usage: bench_startup [runs]   (targets on 8 cores: 800 ms and 1500 ms)

#include "app/startup.h"
#include "base/libraryfile.h"
#include "tests/app/probeenvironment.h"
#include "tests/platform/fixturewriter.h"
#include "ui/display/singleimagearea.h"
#include "ui/mainwindow/vekmainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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

bool corrected(const SharedVekImage &photo)
{
    return photo && photo->loadStatus() == VekImage::CorrectionsStarted &&
           (photo->availableImages() & VekImage::CorrectedLowRes);
}

// Notes the end of the window's first paint, and closes the window after it
// when the launch had no photo.
class FirstPaintWatch : public QObject
{
  public:
    FirstPaintWatch(QWidget *window, QElapsedTimer *sinceMain, bool closeAfter)
        : QObject(window), m_window(window), m_sinceMain(sinceMain), m_closeAfter(closeAfter)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == m_window && !m_done) {
            m_done = true;
            QTimer::singleShot(0, m_window, [this] {
                std::printf("PAINTED %lld\n", m_sinceMain->elapsed());
                std::fflush(stdout);
                if (m_closeAfter)
                    m_window->close();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget *m_window;
    QElapsedTimer *m_sinceMain;
    bool m_closeAfter;
    bool m_done = false;
};

// Notes the first paint of a photo view after the shown photo's corrected
// preview arrived, and closes the window once that paint is done.
class PaintWatch : public QObject
{
  public:
    PaintWatch(VEKMainWindow *window, QElapsedTimer *sinceMain)
        : QObject(window), m_window(window), m_sinceMain(sinceMain)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done && corrected(m_window->currentImage())) {
            m_done = true;
            // Queued behind the paint under way, so the paint is counted whole.
            QTimer::singleShot(0, m_window, [this] {
                std::printf("CORRECTED %lld\n", m_sinceMain->elapsed());
                std::fflush(stdout);
                m_window->close();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    VEKMainWindow *m_window;
    QElapsedTimer *m_sinceMain;
    bool m_done = false;
};

// The child: start-up as main runs it; prints the moments on standard output.
int child(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    const bool withPhoto = argc > 2;
    StartupHooks hooks;
    hooks.windowShown = [&sinceMain, withPhoto](VEKMainWindow *window) {
        std::printf("SHOWN %lld\n", sinceMain.elapsed());
        std::fflush(stdout);
        window->installEventFilter(new FirstPaintWatch(window, &sinceMain, !withPhoto));
        if (!withPhoto) {
            QTimer::singleShot(60000, window, &QWidget::close);
            return;
        }
        auto *watch = new PaintWatch(window, &sinceMain);
        const auto views = window->findChildren<SingleImageArea *>();
        for (SingleImageArea *view : views)
            view->viewport()->installEventFilter(watch);
        QTimer::singleShot(60000, window, &QWidget::close);
    };
    // Drop "--child" so start-up sees the photo path only.
    std::vector<char *> args = {argv[0]};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    int count = int(args.size());
    return runLumetta(count, args.data(), hooks);
}

// A real photo enlarged to 6000 x 4000, with a little grain so the file is not
// unnaturally smooth.
bool writePhoto(const QString &path)
{
    const QImage picture = QImage(QStringLiteral(LUMETTA_PHOTO_DIR "/coffee.png"))
                               .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB888);
    if (picture.isNull())
        return false;
    return FixtureWriter::writeJpeg(
        path, picture.width(), picture.height(),
        [&picture](int x, int y, uint8_t rgb[3]) {
            const uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
            const int grain = int((h >> 13) & 7) - 4;
            const uchar *p = picture.constScanLine(y) + 3 * x;
            for (int c = 0; c < 3; ++c)
                rgb[c] = uint8_t(qBound(0, int(p[c]) + grain, 255));
        },
        FixtureWriter::JpegKind::Rgb, 92);
}

// One fresh process with a fresh home; the moments it printed, -1 when missing.
bool launch(const QStringList &photo, double *shownAt, double *paintedAt, double *correctedAt, QString *error)
{
    QTemporaryDir home;
    const QProcessEnvironment env = probeEnvironment(home.path());
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    *shownAt = *paintedAt = *correctedAt = -1;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("SHOWN"))
                *shownAt = clock.nsecsElapsed() / 1e6;
            else if (line.startsWith("PAINTED"))
                *paintedAt = clock.nsecsElapsed() / 1e6;
            else if (line.startsWith("CORRECTED"))
                *correctedAt = clock.nsecsElapsed() / 1e6;
        }
    });
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + photo);
    process.waitForFinished(120000);
    *error = QString::fromLocal8Bit(process.readAllStandardError());
    return *shownAt >= 0 && *paintedAt >= 0 && (photo.isEmpty() || *correctedAt >= 0);
}

void print(const char *what, std::vector<double> times, int target)
{
    std::sort(times.begin(), times.end());
    std::printf("%-46s median %7.1f ms  best %7.1f ms  worst %7.1f ms  (target %d ms)\n", what,
                times[times.size() / 2], times.front(), times.back(), target);
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
               : QStringLiteral("?");
}

} // namespace

// What checking the plug-ins against their recorded digests adds to a start:
// every library of the folder hashed once, as the loaders do before each
// first load (a fresh process has no verdicts yet; the files are in the page
// cache, as they are for the loader right after).
void printDigestCost()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/LXPlugin");
    QStringList libraries;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files))
        libraries << folder + QLatin1Char('/') + name;
    for (const QString &name :
         QDir(folder + QStringLiteral("/facekit-data")).entryList({QStringLiteral("*.so")}))
        libraries << folder + QStringLiteral("/facekit-data/") + name;
    qint64 bytes = 0;
    QElapsedTimer timer;
    timer.start();
    bool all = true;
    for (const QString &library : libraries) {
        bytes += QFileInfo(library).size();
        all = lumetta::library::matchesRecordedDigest(QFile::encodeName(library).toStdString()) && all;
    }
    std::printf("digest check of the %d plug-in libraries (%.1f MB): %.1f ms%s\n", int(libraries.size()),
                double(bytes) / 1e6, timer.nsecsElapsed() / 1e6, all ? "" : " (SOME DO NOT MATCH)");
}

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("24mp.jpg"));
    if (!writePhoto(photo)) {
        std::fprintf(stderr, "bench_startup: the photo could not be written\n");
        return 1;
    }
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    std::vector<double> empty, emptyPainted, shown, corrected;
    for (int run = 0; run < runs; ++run) {
        double shownAt, paintedAt, correctedAt;
        QString error;
        if (!launch({}, &shownAt, &paintedAt, &correctedAt, &error)) {
            std::printf("run %d without a photo failed: %s\n", run, qPrintable(error));
            return 1;
        }
        empty.push_back(shownAt);
        emptyPainted.push_back(paintedAt);
        if (!launch({photo}, &shownAt, &paintedAt, &correctedAt, &error)) {
            std::printf("run %d with the photo failed: %s\n", run, qPrintable(error));
            return 1;
        }
        shown.push_back(shownAt);
        corrected.push_back(correctedAt);
    }
    std::printf("%d runs of each, every one a fresh process with a fresh home\n", runs);
    print("launch -> window shown:", empty, 800);
    print("launch -> window's first paint done:", emptyPainted, 800);
    print("launch with a 6000 x 4000 JPEG -> window shown:", shown, 800);
    print("launch with a 6000 x 4000 JPEG -> corrected on screen:", corrected, 1500);
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    printDigestCost();
    return 0;
}
