// Times two views of the main window as a user meets them, in the real
// application (start-up, real platform, a fresh home, offscreen):
//  - single view to six-up with six photos already loaded, until all six cells
//    show their corrected photos (target 300 ms);
//  - printing a 24 MP photo to PDF: how long the window is blocked at most
//    (target 3 s), and the time until the PDF is written;
//  - undo and redo of a slider edit on a 24 MP photo: from the click on the
//    undo (redo) button to the new corrected preview painted (target 100 ms).
// The photos are generated JPEGs kept in a cache folder between runs.
// Usage: bench_views [rounds] [undo]   (default 5 rounds; "undo" times undo and redo only)

#include "app/startup.h"
#include "tasks/imageloader.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "tests/platform/fixturewriter.h"
#include "ui/display/singleimagearea.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/mainwindow/vekmainwindow.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/tonewidget.h"

#include "ui_mainwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

// Sorts its own copy, so the caller keeps its samples in round order. An even count gives the
// upper of the two middle values: 10, 20, 30, 40 gives 30.
double median(std::vector<double> v)
{
    // Empty when no round produced a sample; -1 then appears in the report in place of a time.
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Polls `done` between turns of the event loop, so it must be called on the thread whose events
// bring the condition about. The limit is checked between turns, so one long handler can overrun
// it.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            std::fprintf(stderr, "bench_views: a wait timed out\n");
            return false;
        }
        // Returns once nothing is pending, so the loop polls without sleeping and sees a change
        // soon after the event that caused it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Run between measurements, so that work left over from one step is not counted in the next.
void settle(MainWindow *window)
{
    waitFor([window] { return window->imageLoader()->activeLoadCount() == 0; });
    // A finished task can post events whose handlers start further tasks, hence several passes.
    // The wait for the pool has no limit and runs no events, so a pool task that waits for this
    // thread would hang here.
    for (int i = 0; i < 5; ++i) {
        QThreadPool::globalInstance()->waitForDone(-1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Dereferences the photo unchecked, so it must not be null. The low-resolution corrected preview
// is asked for separately because the load status alone does not tell that it is there.
bool shown(const SharedVekImage &photo)
{
    return photo->loadStatus() == VekImage::CorrectionsStarted &&
           (photo->availableImages() & VekImage::CorrectedLowRes) &&
           photo->visibilityStatus() == VekImage::PageLoadEnded;
}

// The cache goes by name alone: a file left by an earlier run is returned whatever size is asked
// for. After changing the size or the pattern, use a new name or empty the folder.
QString makePhoto(const QString &name, int width, int height)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/lumetta-bench-views");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    // The size is 0 for a missing file as well as for an empty one, so both are written anew.
    if (QFileInfo(path).size() > 0)
        return path;
    const uint32_t seed = uint32_t(qHash(path));
    FixtureWriter::writeJpeg(
        path, width, height,
        [seed, width, height](int x, int y, uint8_t rgb[3]) {
            const uint32_t h = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ seed;
            // Four bits of the hash give 0 to 15, so the grain runs from -8 to 7.
            const int grain = int((h >> 13) & 15) - 8;
            // The base is 0 to 89 and the ramp 0 to 119 (x = 3000 of 4000 gives 90), so red spans
            // -8 to 215. Without the bound, -8 would wrap to 248.
            rgb[0] = uint8_t(qBound(0, int(seed % 90) + x * 120 / width + grain, 255));
            rgb[1] = uint8_t(qBound(0, 60 + y * 120 / height + grain, 255));
            rgb[2] = uint8_t(qBound(0, 40 + (x + y) * 60 / (width + height) + grain, 255));
        },
        FixtureWriter::JpegKind::Rgb, 88);
    return path;
}

void sixUp(VEKMainWindow *window, int rounds)
{
    Ui::MainWindow *ui = window->form();
    OpenFileManager *files = window->openFileManager();
    QStringList photos;
    for (int i = 0; i < 6; ++i)
        photos << makePhoto(QStringLiteral("photo%1.jpg").arg(i), 4000, 3000);
    window->openFiles(photos, true);
    waitFor([&] { return window->currentImage() && shown(window->currentImage()); });
    // Every photo loaded once, then back to the first.
    for (int i = 1; i < 6; ++i) {
        ui->actionNextPage->trigger();
        // The index is checked too, because the photo being left is already shown and would end
        // the wait at once.
        waitFor([&] { return files->currentFileIndex() == i && shown(window->currentImage()); });
        settle(window);
    }
    ui->actionFirstImage->trigger();
    waitFor([&] { return files->currentFileIndex() == 0 && shown(window->currentImage()); });
    settle(window);

    std::vector<double> times;
    int loaded = 0;
    for (int round = 0; round < rounds; ++round) {
        // Counted before the clock starts. With 5 rounds, 30 of 30 means that each switch began
        // with all six loaded.
        for (const SharedVekImage &photo : files->files())
            loaded += photo->loadStatus() == VekImage::CorrectionsStarted;
        QElapsedTimer clock;
        clock.start();
        ui->nUpViewButton->click();
        // The size tests come first: `all_of` holds for an empty page, and the single page being
        // left would pass it too.
        const bool ok = waitFor([&] {
            const QList<SharedVekImage> page = files->currentPageFiles();
            if (page.size() != 6 || ui->pageGridView->cells().size() != 6)
                return false;
            return std::all_of(page.begin(), page.end(), shown);
        });
        // Runs what the last status change queued, so that it falls within the measured time.
        QCoreApplication::processEvents();
        if (ok)
            times.push_back(clock.nsecsElapsed() / 1e6);
        settle(window);
        ui->singleViewButton->click();
        waitFor([&] { return files->currentPageFiles().size() == 1 && shown(window->currentImage()); });
        settle(window);
    }
    std::printf("single to six-up, six loaded (%d of %d loaded at the switches): median %7.1f ms over %d "
                "(target 300 ms)\n",
                loaded, 6 * rounds, median(times), int(times.size()));
    ui->actionCloseAll->trigger();
    settle(window);
}

void print(VEKMainWindow *window)
{
    const QString photo = makePhoto(QStringLiteral("photo24mp.jpg"), 6000, 4000);
    window->openFiles({photo}, true);
    waitFor([&] { return window->currentImage() && shown(window->currentImage()); });
    settle(window);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    // Accepts whatever dialog it is handed, but redirects the output of a print dialog only.
    ModalSeam::setRunner([&](QDialog *dialog) {
        if (auto *printDialog = qobject_cast<QPrintDialog *>(dialog)) {
            printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            printDialog->printer()->setOutputFileName(pdf);
        }
        return int(QDialog::Accepted);
    });
    // The longest the event loop went without a turn: how long the window was blocked.
    QElapsedTimer tick;
    double longest = 0;
    QTimer beat;
    // The gaps include this interval, so even an idle loop reads about 2 ms rather than 0.
    beat.setInterval(2);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    tick.start();
    beat.start();
    window->form()->actionPrint->trigger();
    // The timer cannot fire while the print action holds the thread, so that gap is read here
    // directly. The restart keeps it from being counted again in the next one.
    longest = std::max(longest, tick.nsecsElapsed() / 1e6);
    tick.restart();
    const bool ok = waitFor([&] { return QFileInfo(pdf).size() > 0; }, 120000);
    beat.stop();
    // The runner refers to the local `pdf`, so it must be gone before this function returns.
    ModalSeam::setRunner({});
    std::printf(
        "printing a 24 MP photo (6000 x 4000) to PDF: window blocked at most %7.1f ms (target 3000 ms), "
        "PDF written after %7.1f ms%s, %.1f MB\n",
        longest, clock.nsecsElapsed() / 1e6, ok ? "" : " (never)", QFileInfo(pdf).size() / (1024.0 * 1024.0));
    window->form()->actionCloseAll->trigger();
    settle(window);
}

// Runs `step` (a click) and waits for the corrected preview it brings, painted.
double timeStep(VEKMainWindow *window, const std::function<void()> &step)
{
    const SharedVekImage photo = window->currentImage();
    bool arrived = false;
    // Connected before the step, since the preview could be announced while the click is still
    // being handled.
    const QMetaObject::Connection c =
        QObject::connect(photo.data(), &VekImage::requestImageChange, [&](VekImage::ImageTypes types) {
            // Accumulates, so a later signal for other image types does not clear the flag.
            arrived |= bool(types & VekImage::CorrectedLowRes);
        });
    QElapsedTimer clock;
    clock.start();
    step();
    const bool ok = waitFor([&] { return arrived; });
    // The slot writes to a local variable and must not outlive this call.
    QObject::disconnect(c);
    // The paint of the new preview.
    for (SingleImageArea *view : window->findChildren<SingleImageArea *>())
        view->viewport()->repaint();
    // `repaint` paints before it returns, so the paint is included, while the settling below is
    // not.
    const double ms = clock.nsecsElapsed() / 1e6;
    settle(window);
    return ok ? ms : -1;
}

// The order within a round matters: undo needs the edit, and redo needs the undo. The redo leaves
// the slider at the edited value, from which the next round starts.
void undoRedo(VEKMainWindow *window, int rounds)
{
    Ui::MainWindow *ui = window->form();
    const QString photo = makePhoto(QStringLiteral("photo24mp.jpg"), 6000, 4000);
    window->openFiles({photo}, true);
    waitFor([&] { return window->currentImage() && shown(window->currentImage()); });
    settle(window);
    auto *slider = ui->toneWidget->findChild<SliderWrapper *>(QStringLiteral("lightDiffusionSlider"));
    if (!slider) {
        std::printf("undo and redo: no slider to edit with\n");
        return;
    }
    std::vector<double> edits, undos, redos;
    for (int round = 0; round < rounds; ++round) {
        // A slider edit, as a user makes it, then its undo and redo.
        auto *bar = static_cast<QAbstractSlider *>(slider);
        edits.push_back(timeStep(window, [bar] {
            // Goes to whichever end the slider is not at, because setting an unchanged value would
            // signal nothing. On a range of 0 to 100, 30 goes to 100, and the next round goes to
            // 0.
            bar->setValue(bar->value() == bar->maximum() ? bar->minimum() : bar->maximum());
        }));
        undos.push_back(timeStep(window, [ui] { ui->undoButton->click(); }));
        redos.push_back(timeStep(window, [ui] { ui->redoButton->click(); }));
    }
    std::printf("the slider edit itself, to the corrected preview painted: median %7.1f ms\n", median(edits));
    std::printf(
        "undo of a slider edit on a 24 MP photo (6000 x 4000), to the corrected preview painted: median "
        "%7.1f ms (target 100 ms)\n",
        median(undos));
    std::printf(
        "redo of a slider edit on a 24 MP photo (6000 x 4000), to the corrected preview painted: median "
        "%7.1f ms (target 100 ms)\n",
        median(redos));
    ui->actionCloseAll->trigger();
    settle(window);
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number counts as 0 and is raised to 1 round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Recognised as the second argument only, so a round count has to come before it.
    const bool undoOnly = argc > 2 && QByteArray(argv[2]) == "undo";
    // Deleted with its contents when `main` returns, so it outlasts the application run below.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    // Set before start-up, and besides HOME, because inherited XDG values would take precedence
    // over it.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        // The runtime folder has to be accessible to its owner alone; the others simply get the
        // same.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    StartupHooks hooks;
    hooks.windowShown = [rounds, undoOnly](VEKMainWindow *window) {
        // Deferred so that the hook returns first and the measurements run from the event loop.
        // The values are captured by copy because the hook's own are not guaranteed to last until
        // then.
        QTimer::singleShot(0, window, [window, rounds, undoOnly] {
            if (!undoOnly) {
                // The six-up pages of the companion product.
                window->launchOptions()->sixUpPages = true;
                sixUp(window, rounds);
                print(window);
            }
            undoRedo(window, rounds);
            window->close();
        });
    };
    // Passes on the program name alone, so start-up does not see the round count or "undo".
    char *args[] = {argv[0], nullptr};
    int one = 1;
    return runLumetta(one, args, hooks);
}
