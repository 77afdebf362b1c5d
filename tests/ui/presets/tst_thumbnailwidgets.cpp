/*
 * Tests the thumbnail browser from the inside out: a single tile, then a section of tiles, then
 * the view that lays out sections over a preset model. Tiles and sections merely report what the
 * user does; the view turns that into a current index, opens or folds the group, and passes picks
 * and stars on. Changes in the model travel the other way, adding, removing and repainting
 * widgets. Most view tests share a small fixture with three groups of known size, and the expected
 * positions follow from a grid two tiles wide.
 */
#include "model/presets/presetgroup.h"
#include "presetfixtures.h"
#include "resources/styleresources.h"
#include "ui/presets/presetmodel.h"
#include "ui/presets/presetthumbnailcategoryview.h"
#include "ui/presets/thumbnailgroup.h"
#include "ui/presets/thumbnailwidget.h"

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace
{
// Each call makes an image with its own cacheKey(), even for the same size and colour. The test
// about setting the same image again depends on that.
QImage plain(QSize size, QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Grid (row, column) of each tile of a section, in layout order.
QList<QPair<int, int>> cells(ThumbnailGroup &section)
{
    auto *grid = section.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QList<QPair<int, int>> out;
    // Reads the grid in the order the items were added, not by position, so a tile in the wrong
    // cell shows up at its place in the list. The spans are fetched because the call demands them,
    // and are ignored.
    for (int i = 0; i < grid->count(); ++i) {
        int r, c, rs, cs;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        out.append({r, c});
    }
    return out;
}

// A model of groups A (5 presets), B (4 presets) and C (1 preset), shown in a view.
struct Browser {
    // Sizes 5, 4 and 1 cover an odd last grid row, a full one and a single tile. The total is 10
    // tiles, from which the counts in the tests are derived.
    QList<PresetGroup *> groups{namedGroup("A", {"a0", "a1", "a2", "a3", "a4"}),
                                namedGroup("B", {"b0", "b1", "b2", "b3"}), namedGroup("C", {"c0"})};
    PresetModel model;
    PresetThumbnailCategoryView view;
    Browser()
    {
        // The view is attached while the model is still empty, so its sections are built by the
        // reset that the next line causes.
        view.setModel(&model);
        model.setPresetGroups(groups);
        view.resize(300, 400);
    }
    // The groups belong to this struct. The model merely shows them, so one that a test has taken
    // out of the model is still deleted here.
    ~Browser() { qDeleteAll(groups); }
    // Leaving out the row, or passing -1, gives the group row itself: at(0, 4) is the last tile of
    // A and at(2) is the row of C. The key test uses the same convention in its data.
    QModelIndex at(int group, int row = -1) const
    {
        const QModelIndex g = model.index(group, 0);
        return row < 0 ? g : model.index(row, 0, g);
    }
    void press(int key) { QTest::keyClick(&view, Qt::Key(key)); }
};
} // namespace

class TestThumbnailWidgets : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        registerStyleResources();
        qRegisterMetaType<QSharedPointer<Preset>>();
    }

    void placeholderTakesTheImageAspect_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("height");
        // The picture is 120 wide and its height follows the image: 120 * 800 / 1200 = 80, and for
        // the portrait 120 * 1200 / 800 = 180.
        QTest::newRow("landscape") << QSize(1200, 800) << 80;
        QTest::newRow("portrait") << QSize(800, 1200) << 180;
        QTest::newRow("square") << QSize(240, 240) << 120;
    }
    void placeholderTakesTheImageAspect()
    {
        QFETCH(QSize, size);
        QFETCH(int, height);
        ThumbnailWidget tile(QStringLiteral("Warm"));
        tile.setImage(plain(size));
        QCOMPARE(tile.pictureRect().size(), QSize(120, height));
        // A null image keeps the height and draws nothing.
        tile.setImage(QImage());
        QCOMPARE(tile.pictureRect().height(), height);
        QVERIFY(tile.image().isNull());
    }

    void theSameImageAgainDoesNothing()
    {
        ThumbnailWidget tile(QStringLiteral("Warm"));
        const QImage image = plain(QSize(1200, 800));
        tile.setImage(image);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QImage grab = tile.grab().toImage();
        const QPoint centre = tile.pictureRect().center();
        QCOMPARE(QColor(grab.pixel(centre)), QColor(Qt::red));
        // QImage shares its data between copies, so this copy has the same cache key and the tile
        // can tell that nothing has changed without comparing pixels.
        QImage changed = image; // same cache key until written
        tile.setImage(changed);
        QCOMPARE(tile.image().cacheKey(), image.cacheKey());
        // Same size but a new key: the tile must take it and repaint, so the centre turns from red
        // to blue.
        tile.setImage(plain(QSize(1200, 800), Qt::blue));
        grab = tile.grab().toImage();
        QCOMPARE(QColor(grab.pixel(centre)), QColor(Qt::blue));
    }

    void loadingStartsTheMovieOnce()
    {
        ThumbnailWidget tile(QStringLiteral("Warm"));
        tile.show();
        QSignalSpy started(tile.loadingMovie(), &QMovie::started);
        tile.setLoading(true);
        // A repeated call must not start the movie again, which would make the animation jump
        // back; one started signal for two calls shows that.
        tile.setLoading(true);
        QCOMPARE(started.count(), 1);
        QCOMPARE(tile.loadingMovie()->state(), QMovie::Running);
        tile.setLoading(false);
        QCOMPARE(tile.loadingMovie()->state(), QMovie::NotRunning);
    }

    void theStarEmitsOnlyForTheUser()
    {
        ThumbnailWidget tile(QStringLiteral("Warm"));
        QSignalSpy favorite(&tile, &ThumbnailWidget::favorite);
        QSignalSpy selected(&tile, &ThumbnailWidget::selected);
        // Set from code, the star changes without a signal. Otherwise a tile brought up to date
        // from the model would send the change back as if the user had made it.
        tile.setFavorite(true);
        QCOMPARE(favorite.count(), 0);
        QVERIFY(tile.isFavorite());
        auto *star = tile.findChild<QPushButton *>(QStringLiteral("starButton"));
        star->click();
        QCOMPARE(favorite.count(), 1);
        // The tile was starred by the code above, so the click takes the star away and the signal
        // carries the new state, false.
        QCOMPARE(favorite.at(0).at(0).toBool(), false);
        QCOMPARE(selected.count(), 0); // the star is not the tile
        // A press with the right button selects the tile too, unlike on a section header, where
        // the test further down expects nothing.
        QTest::mousePress(&tile, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(selected.count(), 1);
    }

    void longNamesAreElided()
    {
        ThumbnailWidget tile(QStringLiteral("A very long preset name that never fits a tile"));
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        tile.select();
        // 0x2026 is the ellipsis character. The shortened text is for display only; name() must
        // keep the full one.
        QVERIFY(tile.shownCaption().endsWith(QChar(0x2026)));
        QCOMPARE(tile.name(), QStringLiteral("A very long preset name that never fits a tile"));
        QCOMPARE(tile.property("itemSelected").toBool(), true);
    }

    void tilesCloseTheirGaps()
    {
        ThumbnailGroup section;
        QWidget *tiles[3];
        for (QWidget *&tile : tiles) {
            tile = new QWidget;
            section.addTile(tile);
        }
        QCOMPARE(cells(section), (QList<QPair<int, int>>{{0, 0}, {0, 1}, {1, 0}}));
        // A deleted widget leaves its layout by itself, but the others stay where they were, with
        // cell (0, 1) empty. relayoutTiles() then moves the third tile from (1, 0) to (0, 1).
        delete tiles[1];
        section.relayoutTiles();
        QCOMPARE(cells(section), (QList<QPair<int, int>>{{0, 0}, {0, 1}}));
    }

    void sectionsAskAndNeverToggleThemselves()
    {
        ThumbnailGroup section;
        section.setTitle(QStringLiteral("Portraits"));
        section.resize(300, 100);
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        QVERIFY(!section.isChecked());
        QSignalSpy asked(&section, &ThumbnailGroup::expandedChanged);
        QSignalSpy selected(&section, &ThumbnailGroup::selected);
        // The right button on a section neither selects it nor asks for a change; the two counts
        // are added so that one check covers both.
        QTest::mousePress(&section, Qt::RightButton, {}, QPoint(150, 8));
        QCOMPARE(asked.count() + selected.count(), 0);
        QTest::mouseDClick(&section, Qt::LeftButton, {}, QPoint(150, 8));
        QCOMPARE(asked.count(), 1);
        // The signal carries the state wanted, the opposite of the current one. The section itself
        // stays closed until its owner answers with setExpanded(), so the model's group remains
        // the one place that decides.
        QCOMPARE(asked.at(0).at(0).toBool(), true);
        QVERIFY(!section.isChecked()); // waits for setExpanded
        section.setExpanded(true);
        QVERIFY(section.isChecked());
    }

    void arrowKeysMoveAsTheGridLies_data()
    {
        // Each row gives a start, whether the groups are open, a key and the expected target; a
        // row of -1 means the group itself. With two tiles to a grid row, Left and Right move by
        // 1, Up and Down by 2.
        QTest::addColumn<int>("fromGroup");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("toGroup");
        QTest::addColumn<int>("toRow");
        // Tiles: group A has 5, B 4, C 1.
        QTest::newRow("left from tile 0 to its group") << 0 << 0 << true << int(Qt::Key_Left) << 0 << -1;
        QTest::newRow("left from tile 2") << 0 << 2 << true << int(Qt::Key_Left) << 0 << 1;
        QTest::newRow("right from the last tile to the next group")
            << 0 << 4 << true << int(Qt::Key_Right) << 1 << -1;
        QTest::newRow("right from tile 1") << 0 << 1 << true << int(Qt::Key_Right) << 0 << 2;
        // 1 - 2 falls before the first tile, so Up from the top grid row lands on the group.
        QTest::newRow("up from tile 1 to its group") << 0 << 1 << true << int(Qt::Key_Up) << 0 << -1;
        QTest::newRow("up from tile 3") << 0 << 3 << true << int(Qt::Key_Up) << 0 << 1;
        // 3 + 2 = 5 lies past the last tile, 4, but there is still a grid row below, so the move
        // ends on its lone tile rather than leaving the group.
        QTest::newRow("down from tile 3 of 5 to the lone last")
            << 0 << 3 << true << int(Qt::Key_Down) << 0 << 4;
        // Tiles 2 and 3 form the last grid row of B, so nothing lies below and Down goes on to
        // group C.
        QTest::newRow("down from tile 2 of 4 to the next group")
            << 1 << 2 << true << int(Qt::Key_Down) << 2 << -1;
        QTest::newRow("down from tile 0") << 0 << 0 << true << int(Qt::Key_Down) << 0 << 2;
        QTest::newRow("down from an open group to its first tile")
            << 0 << -1 << true << int(Qt::Key_Down) << 0 << 0;
        QTest::newRow("down from a closed group to the next")
            << 0 << -1 << false << int(Qt::Key_Down) << 1 << -1;
        // From the row of B, Up enters A from below and takes its last tile, 4. When A is closed
        // its tiles are skipped, as the next row shows.
        QTest::newRow("up into an open group's last tile") << 1 << -1 << true << int(Qt::Key_Up) << 0 << 4;
        QTest::newRow("up into a closed group") << 1 << -1 << false << int(Qt::Key_Up) << 0 << -1;
        QTest::newRow("up from the first group stays") << 0 << -1 << false << int(Qt::Key_Up) << 0 << -1;
        QTest::newRow("right on an open group enters it") << 0 << -1 << true << int(Qt::Key_Right) << 0 << 0;
        QTest::newRow("down from the very last tile stays") << 2 << 0 << true << int(Qt::Key_Down) << 2 << 0;
    }
    void arrowKeysMoveAsTheGridLies()
    {
        QFETCH(int, fromGroup);
        QFETCH(int, fromRow);
        QFETCH(bool, expanded);
        QFETCH(int, key);
        QFETCH(int, toGroup);
        QFETCH(int, toRow);
        Browser b;
        // The rows with closed groups start on a group row, never on a tile, because making a tile
        // current opens its group and would undo this.
        for (PresetGroup *g : b.groups)
            g->setExpanded(expanded);
        b.view.selectionModel()->setCurrentIndex(b.at(fromGroup, fromRow),
                                                 QItemSelectionModel::ClearAndSelect);
        b.press(key);
        QCOMPARE(b.view.selectionModel()->currentIndex(), QModelIndex(b.at(toGroup, toRow)));
    }

    void leftAndRightFoldWithoutMoving()
    {
        Browser b;
        b.view.selectionModel()->setCurrentIndex(b.at(1), QItemSelectionModel::ClearAndSelect);
        // On a closed group Right opens it and stays; on an open one, as in the key test above, it
        // would enter the first tile. Left is the reverse here and closes the group.
        b.press(Qt::Key_Right);
        QVERIFY(b.groups[1]->isExpanded());
        QVERIFY(b.view.groupWidget(b.at(1))->isChecked()); // the section follows its group
        QCOMPARE(b.view.selectionModel()->currentIndex(), b.at(1));
        b.press(Qt::Key_Left);
        QVERIFY(!b.groups[1]->isExpanded());
        QCOMPARE(b.view.selectionModel()->currentIndex(), b.at(1));
    }

    void selectingATileOpensItsGroup()
    {
        Browser b;
        b.view.show();
        QVERIFY(!b.groups[2]->isExpanded());
        // Making a tile current from outside, as when the panel follows a photo, must open its
        // closed group, or the marked tile would be out of sight.
        b.view.selectionModel()->setCurrentIndex(b.at(2, 0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(b.groups[2]->isExpanded());
        QCOMPARE(b.view.tileWidget(b.at(2, 0))->property("itemSelected").toBool(), true);
        b.view.selectionModel()->setCurrentIndex(b.at(0), QItemSelectionModel::ClearAndSelect);
        // The mark has to leave the old tile as the current index moves on to a group row.
        QCOMPARE(b.view.tileWidget(b.at(2, 0))->property("itemSelected").toBool(), false);
        QCOMPARE(b.view.groupWidget(b.at(0))->property("itemSelected").toBool(), true);
    }

    void aResetRebuildsCollapsedSectionsInOrder()
    {
        Browser b;
        b.groups[0]->setExpanded(true);
        // Sets groups C and A in this new order, which resets the model. The view must then hold 1
        // + 5 = 6 tiles and nothing of B.
        b.model.setPresetGroups({b.groups[2], b.groups[0]});
        QCOMPARE(b.view.sectionCount(), 2);
        QCOMPARE(b.view.tileCount(), 6);
        QCOMPARE(b.view.groupWidget(b.at(0))->title(), QStringLiteral("C"));
        // A was expanded before the reset, yet its rebuilt section is closed: the open state does
        // not carry over.
        QVERIFY(!b.view.groupWidget(b.at(1))->isChecked());
    }

    void shownOnEveryShow()
    {
        Browser b;
        QSignalSpy shown(&b.view, &ThumbnailCategoryView::shown);
        b.view.show();
        // Hiding must not be reported, so two shows with a hide between them give two signals.
        b.view.hide();
        b.view.show();
        QCOMPARE(shown.count(), 2);
    }

    void removingASectionForgetsItsTiles()
    {
        Browser b;
        b.view.selectionModel()->setCurrentIndex(b.at(0, 1), QItemSelectionModel::ClearAndSelect);
        b.model.removePreset(b.groups[0]->presets().at(1)); // the current tile: deselected, no gap
        // 10 - 1 = 9, and taking out B with its 4 tiles leaves 5. Since the removed tile was the
        // current one, the selection is cleared instead of passing to a neighbour.
        QCOMPARE(b.view.tileCount(), 9);
        QVERIFY(!b.view.selectionModel()->hasSelection());
        b.model.removeGroup(b.groups[1]);
        QCOMPARE(b.view.tileCount(), 5);
        // Carries out the pending deleteLater() calls now, so the removed widgets are really gone.
        // A pointer to one left behind in the view would be hit by the reset that follows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A reset after the section went touches no deleted tile.
        b.model.setPresetGroups({b.groups[0]});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The count is 5 and not 4, because removePreset() took the row out of the model while
        // group A kept the preset; the reset shows it again.
        QCOMPARE(b.view.tileCount(), 5);
    }

    void tilesShowTheirPresets()
    {
        Browser b;
        QSharedPointer<Preset> described = b.groups[1]->presets().at(0);
        described->descriptions.insert(QStringLiteral("user"), QStringLiteral("Soft light"));
        // With a description the name is set in bold above it; without one it is a plain
        // paragraph. A null preset gives an empty text, so no tooltip appears.
        QCOMPARE(PresetThumbnailCategoryView::toolTipFor(described),
                 QStringLiteral("<p><b>b0</b></p><p>Soft light</p>"));
        QCOMPARE(PresetThumbnailCategoryView::toolTipFor(b.groups[1]->presets().at(1)),
                 QStringLiteral("<p>b1</p>"));
        QCOMPARE(PresetThumbnailCategoryView::toolTipFor({}), QString());
        // A thumbnail arriving replaces the image and ends the loading state.
        b.model.setThumbnail(described, plain(QSize(240, 160)), true);
        ThumbnailWidget *tile = b.view.tileWidget(b.at(1, 0));
        // The last argument above says that more is to come: the tile takes the red image but goes
        // on showing that it is loading. The same call with false then brings the final picture.
        QVERIFY(tile->isLoading());
        b.model.setThumbnail(described, plain(QSize(240, 160), Qt::green), false);
        QVERIFY(!tile->isLoading());
        QCOMPARE(QColor(tile->image().pixel(0, 0)), QColor(Qt::green));
    }

    void picksAndStarsReachThePanel()
    {
        Browser b;
        // The group is opened so that its tiles are laid out and on screen for the mouse.
        b.groups[0]->expand();
        b.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.view));
        QSignalSpy picked(&b.view, &PresetThumbnailCategoryView::presetSelected);
        QSignalSpy starred(&b.view, &PresetThumbnailCategoryView::presetFavorited);
        ThumbnailWidget *tile = b.view.tileWidget(b.at(0, 2));
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).value<QSharedPointer<Preset>>(), b.groups[0]->presets().at(2));
        // The tile is already current, so the second press changes nothing and must not apply the
        // preset again.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10)); // already current
        QCOMPARE(picked.count(), 1);
        tile->findChild<QPushButton *>(QStringLiteral("starButton"))->click();
        QCOMPARE(starred.count(), 1);
        QCOMPARE(starred.at(0).at(1).toBool(), true);
        // The star was clicked on the current tile, and the selection must still be there
        // afterwards.
        QCOMPARE(b.view.selectionModel()->currentIndex(), b.at(0, 2));
        // Keys onto a preset emit the preset; onto a group, nothing.
        b.press(Qt::Key_Up);
        QCOMPARE(picked.count(), 2);
        // Up from tile 2 gives 2 - 2 = 0, the first tile, and that counts as a pick. One more Up
        // reaches the group row, which has no preset, so the count stays at 2.
        QCOMPARE(picked.at(1).at(0).value<QSharedPointer<Preset>>(), b.groups[0]->presets().at(0));
        b.press(Qt::Key_Up);
        QCOMPARE(b.view.selectionModel()->currentIndex(), b.at(0));
        QCOMPARE(picked.count(), 2);
    }
};

QTEST_MAIN(TestThumbnailWidgets)
#include "tst_thumbnailwidgets.moc"
