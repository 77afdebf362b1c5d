/*
 * Drives the presets panel through its public calls and its named child widgets, then reads the
 * outcome from the model, the two views, the preset manager and signal spies. Each test builds its
 * own fixture, which supplies a panel, a manager and some preset groups. What has to outlive a
 * panel is kept in QSettings, so tests about a restart build a second fixture over the same
 * settings. The settings are sent to a temporary directory once and emptied before each test,
 * which keeps the tests independent of their order.
 */
#include "panelfixture.h"
#include "resources/styleresources.h"
#include "tests/fakes/fakevekplatform.h"
#include "ui/presets/presetmodel.h"
#include "ui/presets/presetthumbnailcategoryview.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace
{
// Looks through the whole widget tree by object name and gives null when nothing of that type has
// the name. Callers use the result unchecked, so renaming a widget of the panel makes these tests
// crash rather than fail with a message.
template <typename T> T *child(QWidget *panel, const char *name)
{
    return panel->findChild<T *>(QLatin1String(name));
}

// Display texts of the root rows from top to bottom, which are the group names; presets sit one
// level below and are left out.
QStringList topRows(const PresetModel *model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0).data().toString();
    return rows;
}
} // namespace

class TestPresetWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase()
    {
        registerStyleResources();
        // Signal spies keep arguments as QVariant, and the tests read preset and group pointers
        // back out with value<>(), so both types are made known to the meta-type system first.
        qRegisterMetaType<QSharedPointer<Preset>>();
        qRegisterMetaType<PresetGroup *>();
        // A QSettings built without arguments follows the default format, while setPath()
        // redirects one format at a time. The two lines must name the same format, and must come
        // before a settings object is created, or the tests would touch the user's own settings.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }
    // QTest calls this before each test function and again before each data row, so a view or fold
    // stored by one row does not leak into the next.
    void init() { QSettings().clear(); }

    void firstStartShowsThumbnailsExpanded()
    {
        PanelFixture f;
        // isVisible() is false for a child as long as its window is hidden, so the panel has to be
        // shown before the visibility checks mean anything.
        f.panel->show();
        QVERIFY(child<QPushButton>(f.panel.get(), "thumbnailViewButton")->isChecked());
        QVERIFY(f.panel->thumbnailView()->isVisible());
        QVERIFY(!f.panel->textView()->isVisible());
        QVERIFY(child<QToolButton>(f.panel.get(), "showButton")->isChecked());
        QVERIFY(!child<QWidget>(f.panel.get(), "addGroupGroup")->isVisible());
    }

    void theStoredViewComesBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("list");
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("1") << QVariant(1) << true;
        // 7 is neither of the two values above it; it is expected to open the list just as 1 does.
        QTest::newRow("7") << QVariant(7) << true;
    }
    void theStoredViewComesBack()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, list);
        // Stored before the fixture exists, so the panel finds it while it sets itself up.
        QSettings().setValue("PresetPanelView", stored);
        PanelFixture f;
        f.panel->show();
        QCOMPARE(f.panel->textView()->isVisible(), list);
        QCOMPARE(child<QPushButton>(f.panel.get(), "listViewButton")->isChecked(), list);
    }

    void switchingToTheListIsStored()
    {
        {
            // The inner scope destroys the first panel before the second is built, so the list
            // view can come back through the settings alone.
            PanelFixture f;
            // click() works on a hidden button as long as it is enabled, so the panel need not be
            // shown here. The value is checked while the panel still lives: it is written on the
            // switch, not on destruction.
            child<QPushButton>(f.panel.get(), "listViewButton")->click();
            QCOMPARE(QSettings().value("PresetPanelView").toInt(), 1);
        }
        PanelFixture again;
        again.panel->show();
        QVERIFY(again.panel->textView()->isVisible());
    }

    void foldingHidesAndFixesTheHeight()
    {
        PanelFixture f;
        f.panel->show();
        // Opens the group editor so that the fold has something to hide. The editor is hidden on a
        // fresh panel, and without this call the later check on it would pass whatever the fold
        // did.
        f.panel->addPresetGroup();
        auto *show = child<QToolButton>(f.panel.get(), "showButton");
        show->click();
        QCOMPARE(QSettings().value("ShowPresetsPanel").toBool(), false);
        QCOMPARE(show->arrowType(), Qt::RightArrow);
        QVERIFY(!child<QWidget>(f.panel.get(), "groupBox1")->isVisible());
        QVERIFY(!child<QWidget>(f.panel.get(), "addGroupGroup")->isVisible());
        // A fixed vertical policy keeps a surrounding layout from stretching the folded panel into
        // empty space.
        QCOMPARE(f.panel->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        PanelFixture again; // a stored fold is applied at construction
        QVERIFY(!child<QToolButton>(again.panel.get(), "showButton")->isChecked());
    }

    void theGroupEditorRefusesTakenNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("taken") << "Portraits" << false;
        // No group of this name has to exist: the name is refused because the panel uses it for
        // its own group.
        QTest::newRow("reserved") << "Favorites" << false;
        QTest::newRow("free") << "Travel" << true;
        // The empty name leaves the button enabled, yet the test below expects no group from it.
        // This row is the reason why "enabled" and "added" are worked out separately.
        QTest::newRow("empty") << "" << true;
    }
    void theGroupEditorRefusesTakenNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, okEnabled);
        PanelFixture f;
        f.panel->show();
        f.panel->addPresetGroup();
        auto *edit = child<QLineEdit>(f.panel.get(), "groupNameEdit");
        auto *ok = child<QPushButton>(f.panel.get(), "okAddGroupButton");
        // QLineEdit signals a change when the text really differs. Going through "x" makes the
        // empty name a change as well, so the panel checks it like the others.
        edit->setText(QStringLiteral("x"));
        edit->setText(name);
        QCOMPARE(ok->isEnabled(), okEnabled);
        const int before = f.manager.presetGroups().size();
        // Tries both ways of confirming, one after the other. A refused name must get through
        // neither, and a free name must give one group from the pair, not two.
        QTest::keyClick(edit, Qt::Key_Return);
        ok->click();
        // "Travel" gives true and true, so one more group and a closed editor. The empty name
        // gives true and false, so the count stays and the editor remains open, as it does for the
        // two refused names.
        const bool added = okEnabled && !name.isEmpty();
        QCOMPARE(f.manager.presetGroups().size(), before + (added ? 1 : 0));
        QCOMPARE(child<QWidget>(f.panel.get(), "addGroupGroup")->isVisible(), !added);
        if (added) {
            PresetGroup *group = f.manager.presetGroups().last(); // appended
            QCOMPARE(group->name(QString()), name);
            QVERIFY(!group->isReadOnly());
            QCOMPARE(topRows(f.panel->model()).last(), name);
        }
    }

    void starringMakesAndUnstarringRemovesFavorites()
    {
        PanelFixture f;
        // Watches the announcement of the favourites group: the group itself when it comes into
        // being, a null pointer when it goes.
        QSignalSpy announced(f.panel.get(), &PresetWidget::favoritesGroupChanged);
        QSharedPointer<Preset> warm = f.preset("Portraits", 0);
        f.panel->addPresetToFavorites(warm, true);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).value<PresetGroup *>(), f.panel->favoritesGroup());
        QCOMPARE(topRows(f.panel->model()).first(), QStringLiteral("Favorites"));
        // The group goes to the front of the manager's list as well as to the top of the model, so
        // the two orders agree.
        QCOMPARE(f.manager.presetGroups().first(), f.panel->favoritesGroup());
        // The thumbnail view must have built a section for the inserted row, not just the model a
        // row.
        QVERIFY(f.panel->thumbnailView()->groupWidget(f.panel->model()->index(0, 0)));
        // Row 0 inside row 0 is the copy held by the favourites group, while indexOf(warm) finds
        // the row of the source preset. Both rows have to carry the star, since either can be used
        // to take it away.
        const QModelIndex copy = f.panel->model()->index(0, 0, f.panel->model()->index(0, 0));
        QVERIFY(static_cast<PresetItem *>(PresetModel::nodeOf(copy))->favorite);
        QVERIFY(static_cast<PresetItem *>(PresetModel::nodeOf(f.panel->model()->indexOf(warm)))->favorite);
        // Unstar on the copy: the group goes with its last favourite.
        f.panel->addPresetToFavorites(f.panel->favoritesGroup()->presets().first(), false);
        QVERIFY(!f.panel->favoritesGroup());
        // The second announcement comes from unstarring, and its argument is null so that
        // listeners drop the group they hold.
        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.at(1).at(0).value<PresetGroup *>(), nullptr);
        QVERIFY(!topRows(f.panel->model()).contains(QStringLiteral("Favorites")));
        QVERIFY(!static_cast<PresetItem *>(PresetModel::nodeOf(f.panel->model()->indexOf(warm)))->favorite);
        // Star and unstar on the source.
        f.panel->addPresetToFavorites(warm, true);
        f.panel->addPresetToFavorites(warm, false);
        QVERIFY(!f.panel->favoritesGroup());
        // Three are the groups the fixture started with; a favourites group left behind would make
        // it four.
        QCOMPARE(f.manager.presetGroups().size(), 3);
    }

    void favouritesSurviveARestart()
    {
        {
            PanelFixture f;
            // Names with "-", two presets named Soft, and a "user" group named Favorites-like.
            f.panel->addPresetToFavorites(f.preset("Portraits", 1), true);   // Soft-Light
            f.panel->addPresetToFavorites(f.preset("Black-White", 0), true); // Soft
            f.panel->addPresetToFavorites(f.preset("Built in", 0), true);    // Soft (built in)
            // Saving is an explicit call here, and so is loading below; the test does not rely on
            // the panel doing either by itself.
            f.panel->saveFavorites();
        }
        PanelFixture f;
        f.panel->loadFavorites();
        QVERIFY(f.panel->favoritesGroup());
        QStringList restored;
        for (const QSharedPointer<Preset> &copy : f.panel->favoritesGroup()->presets())
            restored << QString::number(copy->uid);
        // Compared by uid, since two of the starred presets share the name Soft and names could
        // not tell which one was restored. The list also fixes the order.
        QCOMPARE(restored, (QStringList{"2", "4", "6"}));
        // A missing group or preset is skipped and makes no empty group.
        QSettings().remove(PresetWidget::kFavoritesKey);
        QSettings s;
        // Writes the stored form by hand: an array whose entries hold a group name and a uid.
        // Entry 0 names a group that does not exist, entry 1 an existing group with a uid that is
        // not in it, so each half of the lookup fails once.
        s.beginWriteArray(PresetWidget::kFavoritesKey, 2);
        s.setArrayIndex(0);
        s.setValue("group", "Gone");
        s.setValue("uid", 1);
        s.setArrayIndex(1);
        s.setValue("group", "Portraits");
        s.setValue("uid", 99);
        s.endArray();
        // The settings object above is still open here. QSettings objects of one process on the
        // same file share their data, so the new panel sees the array without a sync().
        PanelFixture other;
        other.panel->loadFavorites();
        QVERIFY(!other.panel->favoritesGroup());
    }

    void aUserGroupNamedFavoritesIsOrdinary()
    {
        PanelFixture f;
        // A group made outside the panel that merely has the same name. The panel must know its
        // favourites by the group object it made, not by the text.
        auto *impostor = new PresetGroup(QStringLiteral("Favorites"));
        impostor->addPreset(namedPreset("Mine", 50));
        f.manager.appendGroup(impostor);
        f.panel->addPresetToFavorites(f.preset("Portraits", 0), true);
        QVERIFY(f.panel->favoritesGroup() != impostor);
        // One preset in each group: the starred preset went to the panel's own group and left
        // "Mine" alone in the other.
        QCOMPARE(impostor->presets().size(), 1);
        QCOMPARE(f.panel->favoritesGroup()->presets().size(), 1);
    }

    void thumbnailsWaitForTheViewAndTakeTheLatestPhoto()
    {
        // Replaces the platform with a fake whose hub records the calls made to it, so the test
        // can count how often a photo is opened.
        auto hub = FakePlatformHub::install();
        QSettings().setValue("PresetPanelView", 1); // the list shows
        {
            PanelFixture f;
            f.panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
            // Both requests arrive while the list is showing. The panel must hold them back and
            // keep just the later path.
            f.panel->generateThumbnails(QStringLiteral("/first.jpg"), nullptr);
            f.panel->generateThumbnails(QStringLiteral("/second.jpg"), nullptr);
            // That nothing happens can be checked only by giving it time to happen; 50 ms of event
            // loop would let a premature open show up in the count.
            QTest::qWait(50);
            QCOMPARE(hub->count(FakeOp::Open), 0);
            child<QPushButton>(f.panel.get(), "thumbnailViewButton")->click();
            // The open follows the click asynchronously, so it is waited for. The path then proves
            // that the first photo was replaced, not queued.
            QTRY_COMPARE(hub->count(FakeOp::Open), 1);
            QCOMPARE(hub->calls(FakeOp::Open).front().path, QStringLiteral("/second.jpg"));
            child<QPushButton>(f.panel.get(), "listViewButton")->click();
            child<QPushButton>(f.panel.get(), "thumbnailViewButton")->click(); // nothing pending
            QTest::qWait(50);
            // The request was used up by the first switch, so coming back to the thumbnails opens
            // nothing and the count stays at 1.
            QCOMPARE(hub->count(FakeOp::Open), 1);
        }
        // The fixture is gone by now, but a platform may be released a little later, so the count
        // is polled rather than read once.
        QTRY_COMPARE(hub->alive(), 0);
    }

    void followingThePhotoPicksNothing()
    {
        PanelFixture f;
        f.panel->show();
        QSignalSpy picks(f.panel.get(), &PresetWidget::requestActivatePreset);
        QSharedPointer<Preset> soft = f.preset("Black-White", 0);
        // Tells the panel which preset the photo has. Both views must move to its row, but without
        // asking for the preset to be applied, since the photo already has it.
        f.panel->setCurrentPreset(soft);
        QCOMPARE(picks.count(), 0);
        QCOMPARE(f.panel->textView()->selectionModel()->currentIndex(), f.panel->model()->indexOf(soft));
        QCOMPARE(f.panel->thumbnailView()->selectionModel()->currentIndex(), f.panel->model()->indexOf(soft));
        // Makes the row current that is current already; nothing changes, so no request may
        // follow.
        f.panel->textView()->selectionModel()->setCurrentIndex(f.panel->model()->indexOf(soft),
                                                               QItemSelectionModel::ClearAndSelect);
        QCOMPARE(picks.count(), 0);
        const QModelIndex grain = f.panel->model()->indexOf(f.preset("Black-White", 1));
        // A move inside the view itself, as a click or key would make it, does count as a pick and
        // is reported once.
        f.panel->textView()->selectionModel()->setCurrentIndex(grain, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(0).value<QSharedPointer<Preset>>(), f.preset("Black-White", 1));
    }

    // A photo holds its own copy of the preset it was given; the browser marks
    // the row that copy came from, and picks nothing by doing so.
    void thePhotosCopyMarksItsPresetsRow()
    {
        PanelFixture f;
        f.panel->show();
        QSignalSpy picks(f.panel.get(), &PresetWidget::requestActivatePreset);
        const QSharedPointer<Preset> member = f.preset("Black-White", 1);
        auto photosCopy = QSharedPointer<Preset>::create();
        photosCopy->copyFrom(member);
        const QModelIndex row = f.panel->model()->indexOf(member);
        // Without this check a failed lookup would go unnoticed: an invalid index equals another
        // invalid index, and the comparisons below would pass.
        QVERIFY(row.isValid());
        f.panel->setCurrentPreset(photosCopy);
        QCOMPARE(f.panel->textView()->selectionModel()->currentIndex(), row);
        QVERIFY(f.panel->textView()->selectionModel()->isSelected(row));
        QCOMPARE(f.panel->thumbnailView()->selectionModel()->currentIndex(), row);
        QCOMPARE(picks.count(), 0);

        // A copy whose strength the photo wrote back after a render (it keeps its
        // group) still marks the row, and the move there gives the photo nothing
        // back.
        f.panel->setCurrentPreset(f.preset("Black-White", 0));
        // The line above moved the selection to the other preset, so finding the old row current
        // again shows that the edited copy moved it.
        auto edited = QSharedPointer<Preset>::create();
        edited->copyFrom(member);
        // Makes the copy differ from its source, so a match that compared parameters would miss
        // the row.
        edited->layerParams(0)->strength += 7;
        f.panel->setCurrentPreset(edited);
        QCOMPARE(f.panel->thumbnailView()->selectionModel()->currentIndex(), row);
        QCOMPARE(picks.count(), 0);
    }

    void addOrEditPassesTheSelectedGroup_data()
    {
        QTest::addColumn<int>("row"); // -1: the group row
        QTest::addColumn<bool>("withGroup");
        QTest::newRow("group row") << -1 << true;
        QTest::newRow("preset row") << 0 << false;
    }
    void addOrEditPassesTheSelectedGroup()
    {
        QFETCH(int, row);
        QFETCH(bool, withGroup);
        PanelFixture f;
        QSignalSpy create(f.panel.get(), &PresetWidget::requestCreateNewPreset);
        int events = 0;
        connect(f.panel.get(), &PresetWidget::appEventGenerated, this,
                [&](std::string category, std::string name) {
                    // The comparison yields 0 or 1, so the counter grows just for the event with
                    // this category and this name.
                    events += category == "presets" && name == "created";
                });
        const QModelIndex group = f.panel->model()->index(1, 0);
        // Row -1 selects the group row itself, row 0 the first preset inside that group.
        const QModelIndex target = row < 0 ? group : f.panel->model()->index(row, 0, group);
        f.panel->textView()->selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
        f.panel->addEditPreset();
        QCOMPARE(create.count(), 1);
        // With a preset selected the request carries null, not the group the preset lies in.
        QCOMPARE(create.at(0).at(0).value<PresetGroup *>(), withGroup ? f.group("Black-White") : nullptr);
        QCOMPARE(events, 1);
    }
};

QTEST_MAIN(TestPresetWidget)
#include "tst_presetwidget.moc"
