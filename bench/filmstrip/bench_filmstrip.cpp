// Fills a film strip of 100 open photos (copies of one 24-megapixel JPEG, first
// without and then with an EXIF thumbnail, and RAW files' embedded previews when
// a sample is installed) with thumbnails rendered by the real platform, on a
// pool of 4 threads, and measures how long the whole strip takes and the longest
// time the main thread went without turning its event loop meanwhile.
// Usage: bench_filmstrip [copies]
// Targets: the strip of 100 filled within 2 s on 4 cores; no stall over 16 ms.

#include "base/environment.h"
#include "platform/facade/ivekplatform.h"
#include "resources/styleresources.h"
#include "tasks/openfilemanager.h"
#include "tests/platform/fixturewriter.h"
#include "ui/presets/filmstripwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListView>
#include <QPixmapCache>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace
{

bool embedExifThumbnail(const QString &photo, const QString &thumbnail)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(photo).toStdString());
        image->readMetadata();
        Exiv2::ExifThumb thumb(image->exifData());
        thumb.setJpegThumbnail(QFile::encodeName(thumbnail).toStdString());
        image->writeMetadata();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "exif thumbnail: %s\n", e.what());
        return false;
    }
}

// The calling thread's CPU time: a stall in wall time with little CPU time is
// the machine's other work, not ours.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Times every paint of the strip's cells (each paint asks for the missing thumbnails).
class PaintTimer : public QObject
{
  public:
    double longestMs = 0;
    int paints = 0;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        QElapsedTimer timer;
        timer.start();
        // The view's own paint, timed: the other filters (the view's own first) run inside.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        watched->installEventFilter(this);
        longestMs = std::max(longestMs, timer.nsecsElapsed() / 1e6);
        ++paints;
        return true;
    }
};

struct Figures {
    double fillMs = -1;
    double longestStallMs = 0;
    double stallAtMs = 0;     // when the longest stall began
    double longestBusyMs = 0; // the main thread's own CPU time between two turns
    double longestPaintMs = 0;
    double showMs = 0;
    int paints = 0;
    int filled = 0;
};

Figures fillStrip(const QStringList &paths)
{
    QPixmapCache::clear();
    OpenFileManager manager;
    FilmStripWidget strip;
    strip.setOpenFileManager(&manager);
    // Wide enough that every cell is in view and asks for its thumbnail.
    strip.resize(paths.size() * 100 + 80, 136);
    manager.openFiles(paths, false);
    PaintTimer paintTimer;
    strip.findChild<QListView *>(QStringLiteral("filmStrip"))->viewport()->installEventFilter(&paintTimer);

    Figures figures;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    double cpuAtTick = threadCpuMs();
    bool firstTick = true;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double stall = sinceTick.nsecsElapsed() / 1e6;
        const double cpuNow = threadCpuMs();
        if (firstTick) {
            // Showing the window and its first paint, which asks for every thumbnail.
            firstTick = false;
            figures.showMs = stall;
            sinceTick.start();
            cpuAtTick = cpuNow;
            return;
        }
        if (stall > figures.longestStallMs) {
            figures.longestStallMs = stall;
            figures.stallAtMs = clock.nsecsElapsed() / 1e6 - stall;
        }
        figures.longestBusyMs = std::max(figures.longestBusyMs, cpuNow - cpuAtTick);
        cpuAtTick = cpuNow;
        sinceTick.start();
        int filled = 0;
        for (const QString &path : paths)
            filled += QPixmapCache::find(QDir::toNativeSeparators(path), nullptr) ? 1 : 0;
        figures.filled = filled;
        if (filled == paths.size() || clock.elapsed() > 60000) {
            figures.fillMs = clock.nsecsElapsed() / 1e6;
            ticker.stop();
            QCoreApplication::exit(0);
        }
    });
    clock.start();
    sinceTick.start();
    strip.show();
    ticker.start();
    QCoreApplication::exec();
    QThreadPool::globalInstance()->waitForDone();
    figures.longestPaintMs = paintTimer.longestMs;
    figures.paints = paintTimer.paints;
    return figures;
}

void report(const char *what, const Figures &f, int count)
{
    std::printf(
        "%s:\n  %d/%d thumbnails in %.0f ms (%.1f per second)\n"
        "  showing the strip (first paint, all requests): %.1f ms\n"
        "  then the longest main-thread stall %.1f ms (at %.0f ms), the main thread working %.1f ms of it\n"
        "  longest of %d paints %.1f ms\n",
        what, f.filled, count, f.fillMs, f.filled * 1000.0 / std::max(1.0, f.fillMs), f.showMs,
        f.longestStallMs, f.stallAtMs, f.longestBusyMs, f.paints, f.longestPaintMs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int copies = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    registerStyleResources();
    Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    // RAW files' previews come through the RAW engine, loaded once as at start-up.
    QLibrary *rawEngine = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
    Environment::setRawEnginePath(rawEngine);
    QTemporaryDir dir;
    QCoreApplication::setOrganizationName(QStringLiteral("LumettaBench"));
    QCoreApplication::setApplicationName(QStringLiteral("filmstrip"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    QThreadPool::globalInstance()->setMaxThreadCount(4);

    const QString master = dir.filePath(QStringLiteral("master.jpg"));
    const QString small = dir.filePath(QStringLiteral("small.jpg"));
    if (!FixtureWriter::writeJpeg(master, 6000, 4000, FixtureWriter::gradient(6000, 4000),
                                  FixtureWriter::JpegKind::Rgb, 90) ||
        !FixtureWriter::writeJpeg(small, 160, 120, FixtureWriter::gradient(160, 120))) {
        std::fprintf(stderr, "cannot write the sample photos\n");
        return 1;
    }
    const QString withThumb = dir.filePath(QStringLiteral("master-thumb.jpg"));
    QFile::copy(master, withThumb);
    const bool thumbEmbedded = embedExifThumbnail(withThumb, small);

    auto copiesOf = [&](const QString &source, const QString &stem) {
        QStringList paths;
        for (int i = 0; i < copies; ++i) {
            const QString path =
                dir.filePath(QStringLiteral("%1-%2.jpg").arg(stem).arg(i, 3, 10, QLatin1Char('0')));
            QFile::copy(source, path);
            paths << path;
        }
        return paths;
    };
    std::printf("pool threads: %d, photos: %d of 6000 x 4000\n",
                QThreadPool::globalInstance()->maxThreadCount(), copies);
    const QStringList plain = copiesOf(master, QStringLiteral("plain"));
    report("24 MP JPEG, no EXIF thumbnail", fillStrip(plain), copies);
    if (thumbEmbedded) {
        const QStringList thumbed = copiesOf(withThumb, QStringLiteral("thumbed"));
        report("24 MP JPEG, 160 x 120 EXIF thumbnail", fillStrip(thumbed), copies);
    }
    const QString raw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");
    if (QFile::exists(raw)) {
        QStringList raws;
        for (int i = 0; i < copies; ++i) {
            const QString path = dir.filePath(QStringLiteral("raw-%1.cr2").arg(i, 3, 10, QLatin1Char('0')));
            QFile::copy(raw, path);
            raws << path;
        }
        report("Canon CR2, embedded preview", fillStrip(raws), copies);
    } else {
        std::printf("no RAW sample installed (%s): RAW previews not measured\n", qPrintable(raw));
    }
    VEKPlatformUnloadRawLibrary(rawEngine);
    return 0;
}
