/*
 * Checks that the embedded preset files, icons, loading animation and thumbnail style sheet can be
 * found and used by Qt. Both resource sets are registered once, before the tests open paths that
 * start with a colon. Each test then goes through the real reader or Qt class instead of only
 * checking that a file exists.
 */
#include "model/presets/presetgroup.h"
#include "model/presets/preseticonresource.h"
#include "resources/presetresources.h"
#include "resources/styleresources.h"
#include "ui/presets/presetfilecontents.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QStyle>
#include <QtTest>

// Stands in for the browsers' tile, which the thumbnail style sheet selects by class.
class ThumbnailWidget : public QWidget
{
    Q_OBJECT

  public:
    using QWidget::QWidget;
};

// The embedded data the preset side uses is all there and usable.
class TestPresetResources : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        registerPresetResources();
        registerStyleResources();
    }

    void everyBuiltInIconResolves()
    {
        const QStringList files = QDir(":/presets").entryList(QDir::Files);
        // A missing resource folder lists as empty, and the loop below would then pass without
        // testing anything.
        QVERIFY(files.size() >= 8);
        int icons = 0;
        for (const QString &file : files) {
            PresetFileContents contents = readPresetFile(":/presets/" + file, true, true);
            for (const PresetGroup *group : contents.groups()) {
                for (const QSharedPointer<Preset> &preset : group->presets()) {
                    const PresetIcon record = preset->iconData("builtIn");
                    // Presets without a built-in icon are allowed; the count after the loop makes
                    // sure that not all were skipped.
                    if (record.format.isEmpty())
                        continue;
                    ++icons;
                    QByteArray svg;
                    QVERIFY2(readPresetIconResource(QString::fromUtf8(record.data), svg),
                             qPrintable(file + ": " + preset->name("en")));
                    QVERIFY(!preset->icon().isNull());
                }
            }
            // The contents object leaves its groups to the caller, so they are released once per
            // file.
            contents.deleteGroups();
        }
        QVERIFY(icons > 10);
    }

    void iconFolderHoldsExactlyTheListedIcons()
    {
        const QStringList files = QDir(presetIconResourceFolder()).entryList(QDir::Files);
        // An exact count: adding or removing an icon means changing this number too.
        QCOMPARE(files.size(), 46);
        QVERIFY(files.contains("692-phone.svg"));
        for (const QString &file : files)
            QVERIFY2(QRegularExpression("^\\d{3,4}-[a-z0-9-]+\\.svg$").match(file).hasMatch(),
                     qPrintable(file));
    }

    void loadingPictureRunsAsAMovie()
    {
        QMovie movie(":/Style/Images/loading.svg");
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() > 1);
        // Decodes the first frame, so that currentImage() has something to return without starting
        // the movie.
        QVERIFY(movie.jumpToFrame(0));
        const QImage frame = movie.currentImage();
        QVERIFY(!frame.isNull());
        QLabel label;
        label.setMovie(&movie);
        movie.start();
        QCOMPARE(movie.state(), QMovie::Running);
        movie.stop();
    }

    void thumbnailSheetStylesASelectedTile()
    {
        QWidget host;
        host.setStyleSheet(readStyleSheet(":/Style/thumbnail-view-styles.css"));
        ThumbnailWidget tile(&host);
        // A QWidget subclass paints a style sheet background only with this attribute set.
        tile.setAttribute(Qt::WA_StyledBackground);
        tile.resize(20, 20);
        host.resize(20, 20);
        const QColor selected("#4ED2F0");
        // Shows that the colour comes from the property and is not there from the start.
        QVERIFY(tile.grab().toImage().pixelColor(10, 10) != selected);
        tile.setProperty("itemSelected", true);
        // Property selectors are not evaluated again when a property changes, so the tile must be
        // polished anew.
        tile.style()->unpolish(&tile);
        tile.style()->polish(&tile);
        QCOMPARE(tile.grab().toImage().pixelColor(10, 10), selected);
    }
};

QTEST_MAIN(TestPresetResources)
#include "tst_presetresources.moc"
