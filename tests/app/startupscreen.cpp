// Under a real X server: the application starts exactly as main starts it,
// with two real photos and one cut short on its command line, and the window
// must show the first corrected in the image area: not the home screen, not an
// empty cell, not the uncorrected photo; after Next Image, the second the same
// way; after that, the one cut short names itself and the reason on its page. The grabs is written under the
// build folder for a person to look at. Runs as its own program because start-up makes the application object
// itself; it prints one "N passed, N failed" line.
//
// The program lives beside the plug-in folder, as an installed copy does.

#include "app/startup.h"
#include "model/document/vekimage.h"
#include "tasks/openfilemanager.h"
#include "ui/display/imagearea.h"
#include "ui/display/singleimagearea.h"
#include "ui/mainwindow/vekmainwindow.h"
#include "ui/widgets/waitingspinnerwidget.h"

#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{

int distance(QRgb a, QRgb b)
{
    return qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

struct Verdict {
    QStringList failures;
    void check(bool ok, const QString &what)
    {
        if (!ok)
            failures << what;
    }
};

// A copy of a test photo 1.5 EV darker, as PNG in `folder`; empty on failure.
QByteArray darkCopy(const QString &name, const QString &folder)
{
    QImage photo = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + name)
                       .convertToFormat(QImage::Format_RGB888);
    if (photo.isNull())
        return {};
    uchar table[256];
    for (int v = 0; v < 256; ++v) {
        const double e = v / 255.0;
        const double linear = e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
        const double dark = linear * std::exp2(-1.5);
        const double out = dark <= 0.0031308 ? 12.92 * dark : 1.055 * std::pow(dark, 1.0 / 2.4) - 0.055;
        table[v] = uchar(std::lround(out * 255.0));
    }
    for (int y = 0; y < photo.height(); ++y) {
        uchar *row = photo.scanLine(y);
        for (int x = 0; x < photo.width() * 3; ++x)
            row[x] = table[row[x]];
    }
    const QString path = folder + QLatin1Char('/') + QFileInfo(name).baseName() + QStringLiteral("-dark.png");
    return photo.save(path) ? path.toLocal8Bit() : QByteArray();
}

// Compares the grab of the image area with the photo's corrected and
// uncorrected working images at points where the two differ clearly.
void checkArea(Verdict &verdict, const QImage &grab, QPoint areaOrigin, SingleImageArea *view,
               const SharedVekImage &photo)
{
    const QImage corrected = photo->image(VekImage::CorrectedLowRes).convertToFormat(QImage::Format_RGB32);
    const QImage uncorrected =
        photo->image(VekImage::UncorrectedLowRes).convertToFormat(QImage::Format_RGB32);
    verdict.check(!corrected.isNull() && !uncorrected.isNull(),
                  QStringLiteral("the photo has no working images"));
    if (corrected.isNull() || uncorrected.isNull())
        return;
    const double sx = double(corrected.width()) / photo->fullResSize().width();
    const double sy = double(corrected.height()) / photo->fullResSize().height();
    // The correction of this photo is moderate: a point counts where the two
    // images differ by a clear step, and the grab must lie nearer the corrected.
    int inside = 0, nearAll = 0, differing = 0, closerToCorrected = 0;
    for (int y = 10; y < view->height() - 10; y += 7) {
        for (int x = 10; x < view->width() - 10; x += 7) {
            const QPointF scene = view->mapToScene(QPoint(x, y));
            const QPoint p(int(scene.x() * sx), int(scene.y() * sy));
            if (!corrected.rect().adjusted(2, 2, -2, -2).contains(p))
                continue;
            ++inside;
            const QRgb want = corrected.pixel(p);
            const QRgb before = uncorrected.pixel(p);
            const QRgb shown = grab.pixel(areaOrigin + view->mapTo(view->window(), QPoint(x, y)));
            if (distance(shown, want) <= 24)
                ++nearAll;
            if (distance(want, before) < 12)
                continue;
            ++differing;
            if (distance(shown, want) < distance(shown, before))
                ++closerToCorrected;
        }
    }
    std::fprintf(stderr, "sampled %d, near the corrected %d, differing %d, closer to the corrected %d\n",
                 inside, nearAll, differing, closerToCorrected);
    verdict.check(inside > 1000,
                  QStringLiteral("the photo covers too little of the image area: %1").arg(inside));
    verdict.check(
        nearAll > inside * 0.85,
        QStringLiteral("the area does not show the corrected photo: %1 of %2").arg(nearAll).arg(inside));
    verdict.check(differing > 100,
                  QStringLiteral("too few points where the correction shows: %1").arg(differing));
    verdict.check(closerToCorrected > differing * 0.8,
                  QStringLiteral("the area shows the uncorrected photo: %1 of %2")
                      .arg(closerToCorrected)
                      .arg(differing));
}

// Polls until `ready` holds (a minute at most, else the verdict notes
// `late`), lets the display paint, grabs the window (under the build folder,
// named grabName) and hands the grab to `check`.
void grabWhenReady(VEKMainWindow *window, Verdict &verdict, std::function<bool()> ready, const QString &late,
                   const QString &grabName, std::function<void(const QImage &)> check)
{
    auto *timer = new QTimer(window);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, window,
                     [&verdict, window, timer, clock, ready, late, grabName, check] {
                         const bool done = ready();
                         if (!done && clock->elapsed() < 60000)
                             return;
                         timer->stop();
                         timer->deleteLater();
                         verdict.check(done, late);
                         // Let the display paint the last image.
                         QTimer::singleShot(800, window, [window, grabName, check] {
                             const QImage grab = window->screen()
                                                     ->grabWindow(window->winId())
                                                     .toImage()
                                                     .convertToFormat(QImage::Format_RGB32);
                             QDir().mkpath(QStringLiteral(LUMETTA_GRAB_DIR));
                             grab.save(QStringLiteral(LUMETTA_GRAB_DIR "/%1.png").arg(grabName));
                             check(grab);
                         });
                     });
    timer->start(100);
}

// Waits until the photo at `index` is current, loaded, corrected and on its
// shown page, grabs the window, checks the image area, then runs `then`.
void checkWhenShown(VEKMainWindow *window, Verdict &verdict, int index, const QString &grabName,
                    std::function<void()> then)
{
    auto ready = [window, index] {
        const SharedVekImage photo = window->currentImage();
        return photo && window->openFileManager()->currentFileIndex() == index &&
               photo->visibilityStatus() == VekImage::PageLoadEnded &&
               photo->loadStatus() == VekImage::CorrectionsStarted &&
               (photo->availableImages() & VekImage::CorrectedLowRes);
    };
    grabWhenReady(
        window, verdict, ready, QStringLiteral("photo %1 was not shown corrected within a minute").arg(index),
        grabName, [&verdict, window, grabName, then](const QImage &grab) {
            const SharedVekImage photo = window->currentImage();
            Ui::MainWindow *ui = window->form();
            verdict.check(!ui->homeScreen->isVisible(),
                          grabName + QStringLiteral(": the home screen is shown"));
            verdict.check(ui->pageGridView->isVisible(),
                          grabName + QStringLiteral(": the image area is hidden"));
            auto *view = qobject_cast<SingleImageArea *>(window->currentImageArea()->areaWidget());
            verdict.check(view, grabName + QStringLiteral(": the image area hosts no single view"));
            if (view && photo)
                checkArea(verdict, grab, QPoint(), view, photo);
            // The LOOKS panel's strength box is narrower there than its
            // form: its number must still be shown whole.
            auto *looksNumber = ui->looksViewWidget->findChild<QSpinBox *>(QStringLiteral("strengthSpinBox"));
            verdict.check(looksNumber && looksNumber->visibleRegion().boundingRect() == looksNumber->rect(),
                          grabName + QStringLiteral(": the LOOKs strength number is cut off"));
            then();
        });
}

// Waits until the photo at `index` is current, has failed to open and its
// page has loaded, grabs the window and checks that the page names the photo
// and the reason over a calm background (no earlier photo left on it) and the
// spinner has stopped; then runs `then`.
void checkFailedWhenShown(VEKMainWindow *window, Verdict &verdict, int index, const QString &grabName,
                          std::function<void()> then)
{
    auto ready = [window, index] {
        const SharedVekImage photo = window->currentImage();
        return photo && window->openFileManager()->currentFileIndex() == index &&
               photo->visibilityStatus() == VekImage::PageLoadEnded &&
               photo->loadStatus() == VekImage::LoadFailed;
    };
    grabWhenReady(
        window, verdict, ready, QStringLiteral("photo %1 did not end failed within a minute").arg(index),
        grabName, [&verdict, window, grabName, then](const QImage &grab) {
            ImageArea *area = window->currentImageArea();
            QLabel *notice = area ? area->loadFailureNotice() : nullptr;
            verdict.check(notice && notice->isVisible(),
                          grabName + QStringLiteral(": no notice on the page"));
            if (!notice || !area)
                return then();
            verdict.check(notice->text().contains(QLatin1String("could not be opened")),
                          grabName + QStringLiteral(": the notice reads ") + notice->text());
            verdict.check(!area->spinner()->isSpinning(),
                          grabName + QStringLiteral(": the spinner still turns"));
            // The page: mostly one dark background, with some light text pixels.
            const QRect page(area->mapTo(window, QPoint()), area->size());
            int light = 0, dark = 0, all = 0;
            for (int y = page.top() + 2; y < page.bottom() - 2; y += 2)
                for (int x = page.left() + 2; x < page.right() - 2; x += 2) {
                    const int grey = qGray(grab.pixel(x, y));
                    ++all;
                    if (grey > 180)
                        ++light;
                    else if (grey < 90)
                        ++dark;
                }
            std::fprintf(stderr, "%s: %d sampled, %d light, %d dark\n", qPrintable(grabName), all, light,
                         dark);
            verdict.check(light > 20, grabName + QStringLiteral(": no text can be seen on the page"));
            verdict.check(dark > all * 0.9, grabName + QStringLiteral(": the page is not a calm background"));
            then();
        });
}

} // namespace

int main(int argc, char **argv)
{
    // A settings store and data folders of the test's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));

    // Photos shot too dark, so that the automatic correction plainly shows
    // (it leaves a well-exposed photo nearly as it is).
    const QByteArray rocket = darkCopy(QStringLiteral("rocket.jpg"), home.path());
    const QByteArray chelsea = darkCopy(QStringLiteral("chelsea.png"), home.path());
    if (rocket.isEmpty() || chelsea.isEmpty()) {
        std::fprintf(stderr, "FAIL: the test photos could not be prepared\n");
        return 1;
    }
    // A photo cut short after its first bytes, which cannot be opened.
    const QByteArray broken = (home.path() + QStringLiteral("/cut-short.jpg")).toLocal8Bit();
    {
        QFile whole(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/rocket.jpg"));
        QFile cut(QString::fromLocal8Bit(broken));
        if (!whole.open(QIODevice::ReadOnly) || !cut.open(QIODevice::WriteOnly) ||
            cut.write(whole.read(600)) != 600) {
            std::fprintf(stderr, "FAIL: the broken photo could not be prepared\n");
            return 1;
        }
    }
    std::vector<char *> args = {argv[0], const_cast<char *>(rocket.constData()),
                                const_cast<char *>(chelsea.constData()),
                                const_cast<char *>(broken.constData())};
    int count = int(args.size());
    Verdict verdict;
    bool reachedLoop = false;

    StartupHooks hooks;
    hooks.windowShown = [&](VEKMainWindow *window) {
        reachedLoop = true;
        window->resize(1400, 900);
        checkWhenShown(window, verdict, 0, QStringLiteral("mainwindow-startup"), [&verdict, window] {
            verdict.check(window->windowTitle() == QStringLiteral("Lumetta Tessaro v3"),
                          QStringLiteral("window title ") + window->windowTitle());
            // Ctrl+Right: the next photo, shown corrected in its turn.
            window->form()->actionNextPage->trigger();
            checkWhenShown(window, verdict, 1, QStringLiteral("mainwindow-next-photo"), [&verdict, window] {
                // The photo cut short: its page says so; closing it leaves two photos.
                window->form()->actionNextPage->trigger();
                checkFailedWhenShown(window, verdict, 2, QStringLiteral("mainwindow-failed-photo"),
                                     [&verdict, window] {
                                         window->form()->actionClose->trigger();
                                         verdict.check(window->openFileManager()->files().size() == 2,
                                                       QStringLiteral("the failed photo did not close"));
                                         window->close();
                                     });
            });
        });
    };

    const int code = runLumetta(count, args.data(), hooks);
    verdict.check(reachedLoop, QStringLiteral("the window was never shown"));
    verdict.check(code == 0, QStringLiteral("exit code %1").arg(code));
    for (const QString &failure : verdict.failures)
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(failure));
    std::printf("%d passed, %d failed\n", verdict.failures.isEmpty() ? 1 : 0,
                verdict.failures.isEmpty() ? 0 : 1);
    return verdict.failures.isEmpty() ? 0 : 1;
}
