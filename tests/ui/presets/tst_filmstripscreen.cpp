/*
 * Shows a film strip of the test photos in a real window, grabs it and compares the pixels of each
 * cell with the photo file scaled by Qt. The setup slot runs first, because the style sheet,
 * plugin path and settings location have to be in place before the widget exists. Thumbnails
 * arrive through the global QPixmapCache under the photo's native path, so the test polls that
 * cache to learn when loading has ended and later reads the thumbnail sizes from it.
 */
#include "base/environment.h"
#include "resources/styleresources.h"
#include "tasks/openfilemanager.h"
#include "ui/presets/filmstripwidget.h"

#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QListView>
#include <QPixmapCache>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

// The film strip under a real X server, with the application's style sheet and
// thumbnails rendered from the test photos by the real platform.
class FilmStripScreenTest : public QObject
{
    Q_OBJECT

  private:
    // Receives the user-scope settings of the run and is deleted with the test object.
    QTemporaryDir m_settings;

    // Averages each channel over the area. QRect's bottom() and right() are inclusive, hence the
    // <= in the loops; the area must be non-empty and lie within the image.
    static QColor meanColour(const QImage &source, QRect area)
    {
        const QImage image = source.convertToFormat(QImage::Format_RGB32);
        double r = 0, g = 0, b = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
            }
        const double n = double(area.width()) * area.height();
        return QColor(qRound(r / n), qRound(g / n), qRound(b / n));
    }

  private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test function as well.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        registerStyleResources();
        qApp->setStyleSheet(readStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
        Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTest"));
        QCoreApplication::setApplicationName(QStringLiteral("filmstripscreen"));
        // Both settings calls must come before the first QSettings object, since setPath does not
        // affect existing ones.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }

    void stripOfThePhotosWithTheSecondCurrent()
    {
        const QDir photos(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos"));
        QStringList paths;
        for (const QString &name :
             photos.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            paths << photos.filePath(name);
        QVERIFY(paths.size() >= 3);

        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        manager.openFiles(paths, false);
        manager.setCurrentFileIndex(1);
        strip.resize(622, 136);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        auto *list = strip.findChild<QListView *>(QStringLiteral("filmStrip"));
        // Waits up to 20 seconds per row while events are processed; the null pointer asks only
        // whether the key exists.
        for (int row = 0; row < paths.size(); ++row)
            QTRY_VERIFY_WITH_TIMEOUT(QPixmapCache::find(QDir::toNativeSeparators(paths.at(row)), nullptr),
                                     20000);
        QTest::qWait(100);

        const QImage grab = strip.grab().toImage();
        QVERIFY(QDir().mkpath(QStringLiteral(LUMETTA_SCREENSHOT_DIR)));
        QVERIFY(grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/filmstrip.png")));
        // visualRect answers in viewport coordinates and the grab is in strip coordinates; origin
        // carries one to the other.
        const QPoint origin = list->viewport()->mapTo(&strip, QPoint(0, 0));
        for (int row = 0; row < paths.size(); ++row) {
            const QRect cell = list->visualRect(list->model()->index(row, 0)).translated(origin);
            // The corner of the cell lies outside any thumbnail.
            const QColor background = grab.pixelColor(cell.left() + 1, cell.top() + 1);
            QCOMPARE(background, row == 1 ? QColor(0xD8, 0xD8, 0xD8) : QColor(0x3d, 0x3d, 0x3d));

            QPixmap thumb;
            QVERIFY(QPixmapCache::find(QDir::toNativeSeparators(paths.at(row)), &thumb));
            QVERIFY(thumb.width() <= 94 && thumb.height() <= 94);
            // The longer side fills the 94-pixel box: a 3:2 photo becomes about 94 by 63 pixels.
            QVERIFY(thumb.width() == 94 || thumb.height() == 94);
            // Centres the thumbnail in a 100 by 100 square: one of 94 by 62 pixels starts 3 right
            // of and 19 below the cell's corner.
            const QPoint at(cell.left() + (100 - thumb.width()) / 2, cell.top() + (100 - thumb.height()) / 2);
            // Below the warning mark, inside what the view shows of the cell.
            const int bottom = std::min(at.y() + thumb.height(), origin.y() + list->viewport()->height()) - 1;
            // Both corners are inclusive, so a width of 94 leaves columns 2 to 91, two pixels
            // clear of each edge.
            const QRect shown(QPoint(at.x() + 2, at.y() + 12), QPoint(at.x() + thumb.width() - 3, bottom));
            // The platform shows photos in sRGB; a photo with a profile of its own is compared converted.
            QImage source(paths.at(row));
            if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
                source.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
            const QImage scaled =
                source.scaled(thumb.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QRect sourceArea = shown.translated(-at);
            const QColor seen = meanColour(grab, shown);
            const QColor expected = meanColour(scaled, sourceArea);
            const QString message =
                QStringLiteral("row %1: %2 against %3").arg(row).arg(seen.name(), expected.name());
            // Allows a difference of 4 levels per channel, as the two images are scaled by
            // different code.
            QVERIFY2(qAbs(seen.red() - expected.red()) <= 4 && qAbs(seen.green() - expected.green()) <= 4 &&
                         qAbs(seen.blue() - expected.blue()) <= 4,
                     qPrintable(message));
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FilmStripScreenTest test;
    const int result = QTest::qExec(&test, argc, argv);
    // Pool tasks still running must end before the application object is destroyed.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}

#include "tst_filmstripscreen.moc"
