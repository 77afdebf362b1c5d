/*
 * Renders the grid with real photos, saves a screenshot and checks its pixels. Each photo's centre
 * colour is compared with the same spot of the source file scaled to the cell, then the empty
 * cells and the outline of the current cell are checked. The style sheet is set once before the
 * tests, and the run is skipped on platforms other than xcb. The test data rows pick the grid's
 * dimensions.
 */
#include "../testphoto.h"
#include "resources/styleresources.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/mainwindow/pageitemwidget.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <memory>
#include <vector>

// The page grid under a real X server with the application's style sheet: a
// 3 x 2 grid showing four of the test photos.
class PageGridScreenTest : public QObject
{
    Q_OBJECT

  private:
    // Keeps the photos alive while the grid shows their documents.
    std::vector<std::unique_ptr<TestPhoto>> m_photos;

    // Averages a square of 2 * radius + 1 pixels a side, so radius 6 covers 13 x 13 = 169 pixels.
    // This evens out small scaling differences. The centre must lie at least radius pixels inside
    // the image.
    static QColor patchMean(const QImage &image, QPoint centre, int radius)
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

    // Compares channel by channel with the limit included: at a tolerance of 14, a difference of
    // 14 passes and 15 fails.
    static bool near(const QColor &a, const QColor &b, int tolerance)
    {
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
               qAbs(a.blue() - b.blue()) <= tolerance;
    }

  private slots:
    void initTestCase()
    {
        // A skip in initTestCase passes over the test functions as well.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        // Must come before the style sheet is read, since its path points into the resources.
        registerStyleResources();
        qApp->setStyleSheet(readStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
    }

    void gridOfFourPhotos_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("3 x 2") << 3 << 2;
        QTest::newRow("1 x 1") << 1 << 1;
    }

    void gridOfFourPhotos()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        const QDir dir(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos"));
        const QStringList names =
            dir.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
        QVERIFY(names.size() >= 4);
        QList<SharedVekImage> shown;
        QList<QImage> sources;
        // 3 x 2 takes min(4, 6) = 4 photos and leaves two cells empty; 1 x 1 takes one.
        for (int i = 0; i < std::min(4, columns * rows); ++i) {
            const QImage photo =
                QImage(dir.filePath(names.at(i))).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            QVERIFY(!photo.isNull());
            auto test = std::make_unique<TestPhoto>();
            // The same picture is passed for both image arguments, so the source file can serve as
            // the expected result below.
            test->load(photo.size(), photo.size(), photo, photo);
            shown << test->document;
            sources << photo;
            m_photos.push_back(std::move(test));
        }

        PageGridView grid;
        grid.resize(1200, 700);
        grid.displayImages(shown, columns, rows);
        for (PageItemWidget *cell : grid.cells())
            cell->imageArea()->setDisplayMode(AbstractImageArea::ShowCorrected);
        grid.setCurrentImage(shown.at(0));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTest::qWait(300);
        // The spinners are hidden so that they do not cover the middle of the cells, where the
        // colours are sampled. The short wait after it lets the grid repaint.
        for (PageItemWidget *cell : grid.cells())
            cell->imageArea()->hideSpinner();
        QTest::qWait(100);

        const QImage grab = grid.grab().toImage();
        // The screenshot is saved before the colour checks, so a failed comparison still leaves a
        // picture to look at.
        QVERIFY(QDir().mkpath(QStringLiteral(LUMETTA_SCREENSHOT_DIR)));
        QVERIFY(
            grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/pagegrid-%1x%2.png").arg(columns).arg(rows)));

        for (int i = 0; i < shown.size(); ++i) {
            ImageArea *area = grid.cells().at(i)->imageArea();
            const QPoint centre = area->mapTo(&grid, area->rect().center());
            // Scaling with the aspect ratio kept makes the patch cover the same part of the photo
            // as on screen.
            const QImage fitted =
                sources.at(i).scaled(area->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const QColor expected = patchMean(fitted, fitted.rect().center(), 6);
            const QColor seen = patchMean(grab, centre, 6);
            QVERIFY2(near(seen, expected, 14),
                     qPrintable(
                         QStringLiteral("cell %1: %2 against %3").arg(i).arg(seen.name(), expected.name())));
        }
        if (columns * rows == 6) {
            // The cells without a photo show the grid's background, alike.
            const QRect fourth = grid.cells().at(4)->geometry();
            const QRect fifth = grid.cells().at(5)->geometry();
            QVERIFY(!grid.cells().at(4)->isVisible());
            const QColor background = grab.pixelColor(fourth.center());
            QCOMPARE(grab.pixelColor(fifth.center()), background);
            // A photo that was not painted would show the background, so each patch must differ
            // from it by more than 3 in at least one channel.
            for (int i = 0; i < shown.size(); ++i)
                QVERIFY(!near(patchMean(grab,
                                        grid.cells().at(i)->imageArea()->mapTo(
                                            &grid, grid.cells().at(i)->imageArea()->rect().center()),
                                        6),
                              background, 3));
        }
        ImageArea *current = grid.currentCell()->imageArea();
        // One pixel left of the current image area is where its outline runs, which is expected
        // just with more than one cell.
        const QPoint justOutside = current->mapTo(&grid, QPoint(0, current->height() / 2)) - QPoint(1, 0);
        QCOMPARE(grab.pixelColor(justOutside) == QColor(69, 197, 227), columns * rows > 1);
        m_photos.clear();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PageGridScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagegridscreen.moc"
