// The presets panel in its thumbnail view under a real X server, over a real
// photo and the real platform: two presets of opposite exposure must render
// tiles that differ from each other and from the photo as it loaded.

#include "base/environment.h"
#include "presetfixtures.h"
#include "resources/styleresources.h"
#include "ui/panels/preprocesswidget.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetmodel.h"
#include "ui/presets/presetthumbnailcategoryview.h"
#include "ui/presets/presetwidget.h"
#include "ui/presets/thumbnailprocessor.h"
#include "ui/presets/thumbnailwidget.h"

#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Builds a preset that differs from a plain named one in its exposure alone. The value goes
// through storedEv(), since the parameter block keeps exposure in the form the preprocessing panel
// stores, not as the plain number passed in.
QSharedPointer<Preset> exposurePreset(const QString &name, int uid, double ev)
{
    QSharedPointer<Preset> preset = namedPreset(name, uid);
    VEKParams *block = preset->layerParams(0);
    block->bGroupPreprocess = true;
    block->bPreprocessEV = true;
    block->iPreprocessEV = PreprocessWidget::storedEv(ev);
    return preset;
}

// Mean grey level from every third pixel in both directions: a 30 by 30 area gives 10 by 10
// samples. QRect's bottom() and right() are the last pixels inside, hence the <=. An empty area
// takes no samples and gives 0. The area must lie within the image.
int brightness(const QImage &image, const QRect &area)
{
    qint64 sum = 0, count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    return count ? int(sum / count) : 0;
}
} // namespace

class TestPresetWidgetScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase()
    {
        registerStyleResources();
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
        Environment::setAppNameUtf8("Lumetta");
        // QImage::save() does not create directories, so the target is made here; otherwise the
        // grab could not be written.
        QDir().mkpath(QStringLiteral(LUMETTA_GRAB_DIR));
        qApp->setStyleSheet(
            readStyleSheet(QStringLiteral(":/Style/stylesheet.css"))); // as the application does
    }

    void thumbnailsShowThePresetsOverThePhoto()
    {
        // Declared before the panel and so destroyed after it, as the panel holds a pointer to the
        // manager.
        PresetManager manager;
        PresetWidget panel;
        panel.setPresetManager(&manager);
        // Connected before the groups are set below, because this signal is what carries them to
        // the panel.
        connect(&manager, &PresetManager::presetGroupsChanged, &panel, &PresetWidget::setPresetGroups);
        auto *group = new PresetGroup(QStringLiteral("Exposure"));
        group->addPreset(exposurePreset(QStringLiteral("Darker"), 1, -1.5));
        group->addPreset(exposurePreset(QStringLiteral("Brighter"), 2, 1.5));
        manager.setPresetGroups({group});
        // Tiles of a folded group are not on screen, and the test reads its pixels from the
        // screen.
        group->expand();
        panel.resize(300, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.generateThumbnails(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"), nullptr);

        PresetModel *model = panel.model();
        const QModelIndex groupRow = model->index(0, 0);
        ThumbnailWidget *tiles[2] = {panel.thumbnailView()->tileWidget(model->index(0, 0, groupRow)),
                                     panel.thumbnailView()->tileWidget(model->index(1, 0, groupRow))};
        QVERIFY(tiles[0] && tiles[1]);
        // Both conditions are needed: a tile can be idle before its work has begun, and an image
        // alone does not say that loading has ended. The long limit leaves room for real
        // rendering.
        QTRY_VERIFY_WITH_TIMEOUT(!tiles[0]->isLoading() && !tiles[1]->isLoading() &&
                                     !tiles[0]->image().isNull() && !tiles[1]->image().isNull(),
                                 60000);
        const QImage source = model->thumbnailProcessor()->sourceImage();
        QVERIFY(!source.isNull());
        panel.setCurrentPreset(group->presets().at(1)); // the photo carries "Brighter": its tile is marked
        // Gives the last repaint time to reach the X server, since the grab reads what the server
        // shows.
        QTest::qWait(200);

        const QImage grab =
            panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(grab.save(QStringLiteral(LUMETTA_GRAB_DIR "/presets-thumbnails.png")));
        int shown[2];
        for (int i = 0; i < 2; ++i) {
            // pictureRect() is in the tile's own coordinates, while the grab starts at the panel's
            // corner, so the corner is mapped first. The 4 pixel inset below keeps the edge of the
            // picture out of the mean: 120 by 80 becomes 112 by 72.
            const QRect picture(tiles[i]->mapTo(&panel, tiles[i]->pictureRect().topLeft()),
                                tiles[i]->pictureRect().size());
            shown[i] = brightness(grab, picture.adjusted(4, 4, -4, -4));
        }
        const int photo = brightness(source, source.rect());
        QVERIFY2(shown[1] > shown[0] + 30, qPrintable(QStringLiteral("%1 %2").arg(shown[0]).arg(shown[1])));
        // Index 0 is the darker preset. With a photo mean of 120 the darker tile must be below 110
        // and the brighter one above 130, so a tile showing the unchanged photo fails on either
        // side.
        QVERIFY2(shown[0] < photo - 10 && shown[1] > photo + 10,
                 qPrintable(QStringLiteral("%1 %2 photo %3").arg(shown[0]).arg(shown[1]).arg(photo)));
        panel.close();
    }
};

QTEST_MAIN(TestPresetWidgetScreen)
#include "tst_presetwidget_x11.moc"
