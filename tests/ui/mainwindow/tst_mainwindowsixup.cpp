// The main window's six-up view under a real X server with the real platform:
// four test photos and two generated ones open on one page, each cell shows
// its own corrected photo; the grab is written under the build folder.

#include "mainwindowtestsupport.h"
#include "model/document/vekimage.h"
#include "resources/styleresources.h"
#include "tasks/openfilemanager.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/mainwindow/pageitemwidget.h"
#include "ui/presets/presetcarousel.h"
#include "ui_mainwindow.h"

#include <QLinearGradient>
#include <QPainter>

namespace
{

// Averages the square of side 2 * radius + 1 around the centre, channel by channel; radius 25
// takes 51 x 51 = 2601 pixels. The whole square must lie inside the image: a pixel outside it
// would come back as an invalid colour, read as black, and still count in n, darkening the mean.
QColor patchMean(const QImage &image, QPoint centre, int radius)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return QColor(qRound(r / n), qRound(g / n), qRound(b / n));
}

// The largest difference in one channel, not a sum, so a limit holds for red, green and blue
// separately: (200, 40, 30) against (240, 210, 60) gives 170.
int distance(const QColor &a, const QColor &b)
{
    return std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())});
}

} // namespace

// A single long test that needs real painting. The generated photos live in m_folder, which goes
// only with the test object, so they stay on disk for as long as the window may read them.
class TestMainWindowSixUp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

  private slots:
    void initTestCase()
    {
        // A skip here, in initTestCase, skips the whole suite, since Qt Test then runs none of the
        // test functions.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        prepareEnvironment();
        // Set before a window is built: the preset button checks at the end measure heights and
        // texts under this style.
        qApp->setStyleSheet(readStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
    }

    void sixCellsShowTheirCorrectedPhotos()
    {
        const QString photos = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/");
        QStringList files;
        for (const char *name : {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"})
            files << photos + QLatin1String(name);
        QImage gradient(900, 600, QImage::Format_RGB32);
        {
            // The inner scope ends the painter before the image is saved below.
            QPainter painter(&gradient);
            QLinearGradient ramp(0, 0, 900, 0);
            ramp.setColorAt(0, QColor(200, 40, 30));
            ramp.setColorAt(1, QColor(240, 210, 60));
            painter.fillRect(gradient.rect(), ramp);
        }
        QImage blocks(800, 600, QImage::Format_RGB32);
        blocks.fill(QColor(30, 90, 200));
        // The temporary painter ends with this statement. The green rectangle spans the middle
        // half of each side, so a patch at the photo's centre sees green and none of the blue
        // border.
        QPainter(&blocks).fillRect(200, 150, 400, 300, QColor(40, 170, 90));
        QVERIFY(gradient.save(m_folder.filePath("gradient.png")));
        QVERIFY(blocks.save(m_folder.filePath("blocks.jpg"), nullptr, 95));
        files << m_folder.filePath("gradient.png") << m_folder.filePath("blocks.jpg");

        LaunchOptions *options = ordinaryOptions(files);
        options->companionMode = true; // six-up by default
        options->sixUpPages = true;
        // Declared before the window, which holds its address, so that it is destroyed after it.
        QVEKParams defaults(4);
        auto window = std::make_unique<MainWindow>(nullptr, &defaults, options);
        window->resize(1500, 950);
        window->setWindowState(Qt::WindowNoState);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // With six files this puts all of them on one page.
        QCOMPARE(window->openFileManager()->pageSize(), 6);
        PageGridView *grid = window->form()->pageGridView;
        // Loading runs in the event loop, so the state is polled for up to two minutes.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<SharedVekImage> page = window->openFileManager()->currentPageFiles();
                // Both lists must be full before their photos are examined; the comparison below
                // indexes 0 to 5 in each without a further check.
                if (page.size() != 6 || grid->cells().size() != 6)
                    return false;
                for (const SharedVekImage &photo : page)
                    if (!(photo->availableImages() & VekImage::CorrectedLowRes) ||
                        photo->visibilityStatus() != VekImage::PageLoadEnded)
                        return false;
                return true;
            },
            120000));
        // Another display mode or a spinner over the photo would put foreign pixels in the sampled
        // centre.
        for (PageItemWidget *cell : grid->cells()) {
            cell->imageArea()->setDisplayMode(AbstractImageArea::ShowCorrected);
            cell->imageArea()->hideSpinner();
        }
        // Gives the cells time to repaint before the grab.
        QTest::qWait(500);

        const QImage grab = window->grab().toImage();
        QVERIFY(QDir().mkpath(QStringLiteral(LUMETTA_SCREENSHOT_DIR)));
        QVERIFY(grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/mainwindow-sixup.png")));

        const QList<SharedVekImage> page = window->openFileManager()->currentPageFiles();
        const qreal ratio = grab.devicePixelRatio();
        QList<QColor> seen;
        for (int i = 0; i < 6; ++i) {
            // Cell i is held against photo i of the page, so two swapped photos fail as well as a
            // wrong one.
            ImageArea *area = grid->cells().at(i)->imageArea();
            const QImage corrected = page.at(i)->image(VekImage::CorrectedLowRes);
            QVERIFY(!corrected.isNull());
            // Scaled to the cell as the cell is expected to fit it, so both patches cover about
            // the same part of the photo.
            const QImage fitted =
                corrected.scaled(area->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const QColor expected = patchMean(fitted, fitted.rect().center(), 25);
            // Widget coordinates are logical and the grab's are device pixels: at ratio 2 a centre
            // of (300, 200) becomes (600, 400) and the radius 25 becomes 50.
            const QPoint centre = area->mapTo(window.get(), area->rect().center()) * ratio;
            seen << patchMean(grab, centre, int(25 * ratio));
            QVERIFY2(distance(seen.last(), expected) <= 16,
                     qPrintable(QStringLiteral("cell %1 (%2): %3 against %4")
                                    .arg(i)
                                    .arg(QFileInfo(page.at(i)->filePath()).fileName(), seen.last().name(),
                                         expected.name())));
        }
        // Six photos, six different cells.
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j)
                QVERIFY2(distance(seen.at(i), seen.at(j)) > 8,
                         qPrintable(QStringLiteral("%1 ~ %2").arg(i).arg(j)));

        // Under the style sheet the top bar shows each preset button whole, its name's
        // bottom rows included, and a name that fits the button in its font is not cut.
        const PresetCarousel *carousel = window->form()->presetCarousel;
        // Buttons and presets are matched by index, so the group needs a preset for each visible
        // button.
        const QList<QSharedPointer<Preset>> presets = carousel->currentGroup()->presets();
        int shown = 0;
        for (int i = 0; i < carousel->buttons().size(); ++i) {
            QToolButton *button = carousel->buttons().at(i);
            // The visible region leaves out what parent widgets clip, so a button cut off at the
            // bottom is less high here than its own height. Buttons wholly out of view are passed
            // over.
            const QRect visible = button->visibleRegion().boundingRect();
            if (visible.isEmpty())
                continue;
            ++shown;
            QCOMPARE(visible.height(), button->height());
            const QString name = presets.at(i)->name();
            // Only names up to 100 pixels wide must appear in full; a longer one may be shortened.
            if (button->fontMetrics().horizontalAdvance(name) <= 100)
                QCOMPARE(button->text(), name);
        }
        // Without this the loop would pass even if no button were visible.
        QVERIFY(shown >= 3);
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowSixUp)
#include "tst_mainwindowsixup.moc"
