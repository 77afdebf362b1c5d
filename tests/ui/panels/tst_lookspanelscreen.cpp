// The LOOK panel beside the LOOKs side panel under a real X server, with the
// shipped looks and the real platform: choosing "Black and White" in the
// panel's boxes lights its controls, marks the look in the side panel, whose
// tile is grey over a colourful photo.

#include "base/environment.h"
#include "tests/ui/panels/screentestsupport.h"
#include "ui/panels/lookswidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/lookslibrary.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/looksthumbnailcategoryview.h"
#include "ui/presets/looksviewwidget.h"
#include "ui/presets/shippedlooks.h"
#include "ui/presets/thumbnailprocessor.h"
#include "ui/presets/thumbnailwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// The largest difference between the channels of a pixel, over a sampled area.
int colourfulness(const QImage &image, const QRect &area)
{
    // Reads every second pixel in both directions. QRect's bottom() and right() are the last row
    // and column inside it, hence <=; an empty area is never entered and gives 0. The area has to
    // lie within the image, since pixel() needs valid coordinates.
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            // A pixel (200, 180, 90) has differences of 20, 90 and 110 and counts as 110; a pure
            // grey (120, 120, 120) counts as 0.
            most = std::max({most, std::abs(qRed(p) - qGreen(p)), std::abs(qGreen(p) - qBlue(p)),
                             std::abs(qRed(p) - qBlue(p))});
        }
    return most;
}

// Reads the window back from the screen instead of rendering the widget again, so the window must
// be exposed and painted first. One fixed format lets two grabs be compared directly.
QImage grabOf(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect areaOf(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}
} // namespace

class TestLooksPanelScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

  private slots:
    void initTestCase()
    {
        // Both paths are redirected before the looks folder is asked for below; the temporary
        // directory is removed with the test object.
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        if (!installApplicationLook())
            QSKIP("needs a real X server");
        Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
        Environment::setAppNameUtf8("Lumetta");
        QVERIFY(installShippedLooks(QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), Environment::looksFolder()));
    }

    void choosingBlackAndWhiteInThePanel()
    {
        LooksLibrary library(Environment::looksFolder() + QStringLiteral("/Output"));
        library.load(QString());
        const QList<LookGroup *> groups = library.allGroups();
        Look *mono = nullptr;
        // The search does not stop at a hit, so if several groups hold a look of this name, the
        // last one is taken.
        for (LookGroup *group : groups)
            for (Look *look : group->looks())
                if (look->name(QStringLiteral("en")) == QStringLiteral("Black and White"))
                    mono = look;
        QVERIFY(mono);
        {
            // This inner block destroys the window, and both panels with it, before the groups
            // they were given are deleted at the end.
            QWidget window;
            window.setStyleSheet(QStringLiteral("background-color: rgb(42, 42, 42);"));
            auto *layout = new QHBoxLayout(&window);
            auto *side = new LooksViewWidget;
            auto *panel = new LooksWidget;
            layout->addWidget(side);
            layout->addWidget(panel, 0, Qt::AlignTop);
            side->setLookGroups(groups);
            panel->setLooksModel(side->looksModel());
            mono->group()->expand();
            window.resize(660, 560);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            side->generateThumbnails(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"), nullptr);
            LooksModel *model = side->looksModel();
            ThumbnailWidget *tile = side->thumbnailView()->tileWidget(model->indexOf(mono));
            QVERIFY(tile);
            // The thumbnail may arrive after generateThumbnails has returned, so this keeps
            // processing events for up to a minute until the tile holds an image.
            QTRY_VERIFY_WITH_TIMEOUT(!tile->isLoading() && !tile->image().isNull(), 60000);
            // A tile scrolled out of view would not be in the grab, and its rectangle could fall
            // outside the window.
            side->thumbnailView()->ensureWidgetVisible(tile);
            QTest::qWait(200);
            auto *slider = panel->findChild<SliderWrapper *>("lookStrengthSliderOut");
            const QImage before = grabOf(&window);

            auto *groupBox = panel->findChild<QComboBox *>("groupLookComboBox");
            auto *lookBox = panel->findChild<QComboBox *>("lookComboBox");
            // The group comes first because choosing it refills the look box; findText on the look
            // box then searches the right group.
            groupBox->setCurrentIndex(groupBox->findText(mono->group()->name(QString())));
            lookBox->setCurrentIndex(lookBox->findText(mono->name()));
            QCOMPARE(LooksModel::lookAt(model->currentIndex()), mono);
            QVERIFY(slider->isEnabled());
            QTest::qWait(300);
            const QImage after = grabOf(&window);
            QVERIFY(after.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/looks-panel.png")));

            // The strength row is drawn lit once the look is on.
            const QRect sliderArea = areaOf(slider, &window);
            QVERIFY(before.copy(sliderArea) != after.copy(sliderArea));
            // The side panel marks the same look, whose tile is grey.
            QCOMPARE(side->thumbnailView()->selectionModel()->currentIndex(), model->currentIndex());
            const QRect picture(tile->mapTo(&window, tile->pictureRect().topLeft()),
                                tile->pictureRect().size());
            QVERIFY(after.rect().contains(picture));
            const int grey = colourfulness(after, picture.adjusted(3, 3, -3, -3));
            // Small rounding differences pass: (100, 101, 99) counts as 2, while (100, 103, 100)
            // counts as 3 and fails.
            QVERIFY2(grey <= 2, qPrintable(QString::number(grey)));
            // The source photo must itself be colourful, otherwise a grey tile would prove nothing
            // about the look.
            const QImage source = model->thumbnailProcessor()->sourceImage();
            QVERIFY(colourfulness(source, source.rect()) > 40);
        }
        qDeleteAll(groups);
    }
};

QTEST_MAIN(TestLooksPanelScreen)
#include "tst_lookspanelscreen.moc"
