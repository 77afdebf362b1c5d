// Times the main window's paging and editing as a user meets them, in the real
// application (start-up, real platform, a fresh home):
//  - paging to a photo the window has preloaded, until that photo is current
//    and its page loaded (target 150 ms);
//  - a slider edit of the tone panel, until the corrected preview of the edit
//    reaches the photo (target 50 ms), and the main thread's share (target 5 ms);
//  - memory through a pass over every photo (should stay bounded), and after
//    Close All (the freed memory goes back to the system);
//  - opening 2,000 paths (target 2 s) and closing one photo of 1,000 (50 ms).
// The photos are generated 12 MP JPEGs kept in a cache folder between runs.
// Usage: bench_paging [photos]   (default 200)

#include "app/startup.h"
#include "tasks/imageloader.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "tests/platform/fixturewriter.h"
#include "ui/mainwindow/vekmainwindow.h"
#include "ui/panels/tonewidget.h"

#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Runs events until done() holds or the time runs out; false on time-out.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            std::fprintf(stderr, "bench_paging: a wait timed out\n");
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

bool attached(MainWindow *window, const SharedVekImage &photo)
{
    return photo && window->currentImage() == photo && photo->loadStatus() == VekImage::CorrectionsStarted &&
           (photo->availableImages() & VekImage::CorrectedLowRes);
}

// The loader and the pool have nothing left to do.
void settle(MainWindow *window)
{
    waitFor([window] { return window->imageLoader()->activeLoadCount() == 0; });
    for (int i = 0; i < 5; ++i) {
        QThreadPool::globalInstance()->waitForDone(-1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

QStringList makePhotos(int count)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/lumetta-bench-paging-12mp");
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << folder + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    QtConcurrent::blockingMap(paths, [](const QString &path) {
        if (QFileInfo(path).size() > 0)
            return;
        const uint32_t seed = uint32_t(qHash(path));
        FixtureWriter::writeJpeg(
            path, 4000, 3000,
            [seed](int x, int y, uint8_t rgb[3]) {
                const uint32_t h = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ seed;
                const int grain = int((h >> 13) & 15) - 8;
                rgb[0] = uint8_t(qBound(0, int(seed % 90) + x / 60 + grain, 255));
                rgb[1] = uint8_t(qBound(0, 60 + y / 40 + grain, 255));
                rgb[2] = uint8_t(qBound(0, 40 + (x + y) / 90 + grain, 255));
            },
            FixtureWriter::JpegKind::Rgb, 88);
    });
    return paths;
}

// Small files under many names for the open and close figures.
QStringList makeNames(const QString &folder, int count)
{
    const QString first = folder + QStringLiteral("/small0000.jpg");
    FixtureWriter::writeJpeg(first, 64, 48, FixtureWriter::solid(90, 90, 90));
    QStringList paths{first};
    for (int i = 1; i < count; ++i) {
        paths << folder + QStringLiteral("/small%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(first, paths.last());
    }
    return paths;
}

void run(VEKMainWindow *window, const QStringList &photos)
{
    Ui::MainWindow *ui = window->form();
    OpenFileManager *files = window->openFileManager();
    const double rssStart = rssMb();

    window->openFiles(photos, true);
    if (!waitFor([&] { return attached(window, files->files().value(0)); })) {
        std::printf("first photo never showed\n");
        return;
    }
    settle(window);

    std::fprintf(stderr, "bench_paging: first photo shown\n");
    // Paging to a preloaded photo (the preload keeps the next ones loaded).
    std::vector<double> paging;
    for (int i = 1; i <= std::min(8, photos.size() - 1); ++i) {
        const SharedVekImage next = files->files().at(i);
        const bool preloaded = next->loadStatus() == VekImage::CorrectionsStarted;
        bool pageShown = false;
        const QMetaObject::Connection c =
            QObject::connect(window, &MainWindow::pageLoaded, window,
                             [&](QList<SharedVekImage> page) { pageShown = page.contains(next); });
        QElapsedTimer clock;
        clock.start();
        ui->actionNextPage->trigger();
        waitFor([&] { return pageShown && attached(window, next); });
        QCoreApplication::processEvents();
        const double ms = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(c);
        if (preloaded)
            paging.push_back(ms);
        settle(window);
    }

    std::fprintf(stderr, "bench_paging: paging done\n");
    // Slider edits of the tone panel on the current photo.
    std::vector<double> endToEnd, mainThread;
    // The depth slider with its switch on, so every step changes the correction.
    auto *slider = ui->toneWidget->findChild<QSlider *>(QStringLiteral("depthSlider"));
    if (auto *on = ui->toneWidget->findChild<QAbstractButton *>(QStringLiteral("depthCheckBox")))
        on->setChecked(true);
    settle(window);
    const SharedVekImage current = window->currentImage();
    for (int i = 0; slider && current && i < 10; ++i) {
        bool corrected = false;
        const QMetaObject::Connection c = QObject::connect(
            current.data(), &VekImage::requestImageChange, window, [&](VekImage::ImageTypes types) {
                corrected = corrected || (types & VekImage::CorrectedLowRes);
            });
        QElapsedTimer clock;
        clock.start();
        const int value = slider->value() == slider->maximum() ? slider->value() - 3 : slider->value() + 1;
        slider->setValue(value);
        mainThread.push_back(clock.nsecsElapsed() / 1e6);
        waitFor([&] { return corrected; });
        QCoreApplication::processEvents();
        endToEnd.push_back(clock.nsecsElapsed() / 1e6);
        QObject::disconnect(c);
        settle(window);
    }

    std::fprintf(stderr, "bench_paging: edits done\n");
    // A pass over every photo, one after the other.
    double rssPeak = rssMb();
    double rssAfterTen = -1;
    const int passStart = files->currentFileIndex();
    for (int i = passStart + 1; i < photos.size(); ++i) {
        // The next page only once this one has loaded, as a user sees it: a
        // request while a page loads is dropped, and the pass would then wait
        // out every photo one page behind.
        const SharedVekImage photo = files->files().at(i);
        bool pageShown = false;
        const QMetaObject::Connection c =
            QObject::connect(window, &MainWindow::pageLoaded, window,
                             [&](QList<SharedVekImage> page) { pageShown = page.contains(photo); });
        ui->actionNextPage->trigger();
        const bool shown = waitFor([&] { return pageShown && attached(window, photo); });
        QObject::disconnect(c);
        if (!shown) {
            std::fprintf(stderr, "bench_paging: photo %d never showed; the pass stops\n", i);
            break;
        }
        rssPeak = std::max(rssPeak, rssMb());
        if (i == passStart + 10)
            rssAfterTen = rssMb();
    }
    settle(window);
    const double rssEnd = rssMb();

    std::fprintf(stderr, "bench_paging: pass done\n");
    // Close All, its question about the edited photo answered with Discard;
    // memory a moment later, once the unloads and their clean-up have run.
    ModalSeam::setRunner([](QDialog *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            if (QAbstractButton *discard = box->button(QMessageBox::Discard))
                discard->click();
        return 0;
    });
    ui->actionCloseAll->trigger();
    settle(window);
    const double rssClosedAtOnce = rssMb();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle(window);
    const double rssClosed = rssMb();
    const int stillOpen = files->files().size();

    // Opening 2,000 paths, closing one photo of 1,000.
    QTemporaryDir names;
    const QStringList many = makeNames(names.path(), 2000);
    QElapsedTimer clock;
    clock.start();
    window->openFiles(many, true);
    QCoreApplication::processEvents();
    const double openMs = clock.nsecsElapsed() / 1e6;
    settle(window);
    ui->actionCloseAll->trigger();
    settle(window);
    window->openFiles(many.mid(0, 1000), true);
    settle(window);
    files->setCurrentFileIndex(500);
    settle(window);
    clock.restart();
    ui->actionClose->trigger();
    QCoreApplication::processEvents();
    const double closeMs = clock.nsecsElapsed() / 1e6;
    const int left = files->files().size();
    ui->actionCloseAll->trigger();
    settle(window);

    std::printf(
        "photos: %d generated 12 MP JPEGs (4000 x 3000), real platform, offscreen window 1288 x 761\n",
        int(photos.size()));
    std::printf("paging to a preloaded photo:        median %7.1f ms over %d pages   (target 150 ms)\n",
                median(paging), int(paging.size()));
    std::printf("slider edit to corrected preview:   median %7.1f ms over %d edits   (target 50 ms)\n",
                median(endToEnd), int(endToEnd.size()));
    std::printf("slider edit, main-thread part:      median %7.2f ms                 (target 5 ms)\n",
                median(mainThread));
    std::printf("memory: start %.0f MB, after 10 photos %.0f MB, peak %.0f MB, end of the pass %.0f MB\n",
                rssStart, rssAfterTen, rssPeak, rssEnd);
    std::printf("memory after Close All (%d left open): %.0f MB when the unloads end, %.0f MB 2 s later\n",
                stillOpen, rssClosedAtOnce, rssClosed);
    std::printf("opening 2000 paths:                  %7.1f ms                         (target 2000 ms)\n",
                openMs);
    std::printf("closing one photo of 1000:           %7.1f ms (%d left)                (target 50 ms)\n",
                closeMs, left);
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(20, std::atoi(argv[1])) : 200;
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList photos;
    {
        QElapsedTimer clock;
        clock.start();
        std::printf("preparing %d photos...\n", count);
        std::fflush(stdout);
        photos = makePhotos(count);
        std::printf("photos ready in %.1f s\n", clock.elapsed() / 1000.0);
    }
    StartupHooks hooks;
    hooks.windowShown = [&photos](VEKMainWindow *window) {
        QTimer::singleShot(0, window, [window, &photos] {
            run(window, photos);
            window->close();
        });
    };
    char *args[] = {argv[0], nullptr};
    int one = 1;
    return runLumetta(one, args, hooks);
}
