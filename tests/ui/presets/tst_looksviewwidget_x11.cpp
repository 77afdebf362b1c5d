// The LOOKs side panel in its thumbnail view under a real X server, over a
// real photo, the shipped looks and the real platform: the Black and White
// tile must be grey while the photo is not.

#include "base/environment.h"
#include "resources/styleresources.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/lookslibrary.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/looksthumbnailcategoryview.h"
#include "ui/presets/looksviewwidget.h"
#include "ui/presets/shippedlooks.h"
#include "ui/presets/thumbnailprocessor.h"
#include "ui/presets/thumbnailwidget.h"

#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// The largest difference between the channels of a pixel, over a sampled area.
int colourfulness(const QImage &image, const QRect &area)
{
    // Grey gives 0, as all channels are equal; a pixel of (120, 100, 90) gives 30, from red and
    // blue. An empty area also gives 0. The area has to lie inside the image.
    int most = 0;
    // QRect's bottom and right are the last pixels inside, hence <=. Steps of two read about a
    // quarter of the pixels.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            most = std::max({most, std::abs(r - g), std::abs(g - b), std::abs(r - b)});
        }
    return most;
}
} // namespace

class TestLooksViewWidgetScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

  private slots:
    void initTestCase()
    {
        // The shared folder (and with it the looks folder) lies in a folder of the test's own.
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        // Both variables have to be set before the folders are first asked for. The check further
        // down makes sure that the looks are installed under the temporary folder and not in the
        // user's own.
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        registerStyleResources();
        qApp->setStyleSheet(readStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
        Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
        Environment::setAppNameUtf8("Lumetta");
        QVERIFY(Environment::looksFolder().startsWith(m_home.path()));
        QVERIFY(installShippedLooks(QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), Environment::looksFolder()));
        // QImage::save creates no folders, so the one for the screen picture is made here.
        QDir().mkpath(QStringLiteral(LUMETTA_GRAB_DIR));
    }

    void blackAndWhiteIsGrey()
    {
        LooksLibrary library(Environment::looksFolder() + QStringLiteral("/Output"));
        library.load(QString());
        const QList<LookGroup *> groups = library.allGroups();
        QVERIFY(!groups.isEmpty());
        Look *mono = nullptr;
        for (LookGroup *group : groups)
            for (Look *look : group->looks())
                if (look->name(QStringLiteral("en")) == QStringLiteral("Black and White"))
                    mono = look;
        QVERIFY(mono);
        {
            LooksViewWidget panel;
            panel.setLookGroups(groups);
            // Opened before the photo is given, so its looks are queued once the photo is loaded.
            mono->group()->expand();
            panel.resize(300, 560);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            panel.generateThumbnails(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"), nullptr);
            LooksModel *model = panel.looksModel();
            const QModelIndex row = model->indexOf(mono);
            ThumbnailWidget *tile = panel.thumbnailView()->tileWidget(row);
            QVERIFY(tile);
            // Both conditions count: a tile that gave up waiting is not loading either, but it has
            // no image. The limit is a minute because the real platform does the work.
            QTRY_VERIFY_WITH_TIMEOUT(!tile->isLoading() && !tile->image().isNull(), 60000);
            // The grab holds only what is on screen, so the tile is scrolled into view first.
            panel.thumbnailView()->ensureWidgetVisible(tile);
            model->setCurrentIndex(row); // marked as the chosen look
            // Gives the scrolling and the selection mark time to be painted before the grab.
            QTest::qWait(300);

            const QImage grab =
                panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            // Saved before the colours are checked, so a failed run leaves its picture behind.
            QVERIFY(grab.save(QStringLiteral(LUMETTA_GRAB_DIR "/looks-thumbnails.png")));
            // The tile gives its picture area in its own coordinates; the grab starts at the
            // panel's corner, so the area is moved there.
            const QRect picture(tile->mapTo(&panel, tile->pictureRect().topLeft()),
                                tile->pictureRect().size());
            QVERIFY(grab.rect().contains(picture));
            // Three pixels are left out on each side, which keeps the tile's edge and its
            // selection mark out of the measurement: 100 by 60 becomes 94 by 54.
            const int tileColour = colourfulness(grab, picture.adjusted(3, 3, -3, -3));
            const QImage source = model->thumbnailProcessor()->sourceImage();
            QVERIFY2(tileColour <= 2, qPrintable(QString::number(tileColour)));
            // The photo itself has to be colourful, or a grey tile would prove nothing about the
            // look.
            QVERIFY(colourfulness(source, source.rect()) > 40);
        }
        // The groups are freed only after the block has destroyed the panel that shows them.
        qDeleteAll(groups);
    }
};

QTEST_MAIN(TestLooksViewWidgetScreen)
#include "tst_looksviewwidget_x11.moc"
