/*
 * Drives the save dialog, the name collision dialog and the icon chooser as a user would: widgets
 * are found by object name, text is entered, buttons are clicked and keys are sent. Expected
 * results are button states, returned values, dialog results and signals. Each test builds its own
 * manager, group or widget, so only the locale and the resources set up in initTestCase are
 * shared. Two tests run once per row of a data table. Modal dialogs are answered from a zero
 * timer, which has to be started before exec() blocks.
 */
#include "resources/presetresources.h"
#include "tests/ui/presets/presetfixtures.h"
#include "ui/presets/dropnamecollisiondialog.h"
#include "ui/presets/newpresetdialog.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/preseticonchooserwidget.h"
#include "ui/presets/presetmanager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace
{

// A built-in group, two writable ones and the read-only favourites.
void fill(PresetManager &manager)
{
    // No preset name occurs in two groups, so each table row that reuses a name clashes with
    // exactly one group. A true third argument makes a group read-only.
    manager.setPresetGroups({namedGroup("Lumetta Ondrima", {"Aurelle"}, true), namedGroup("Mine", {"Warm"}),
                             namedGroup("Other", {"Cold"}), namedGroup(favoritesGroupName(), {}, true)});
}

// Searches the whole widget tree below parent by type and object name. A miss ends the run through
// qFatal, so callers use the result without a null check. Renaming a widget in a dialog therefore
// stops this program rather than failing a single test.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The group is typed as edit text instead of being picked from the list, so a group that does not
// exist yet can be entered as well.
void enter(NewPresetDialog &dialog, const QString &preset, const QString &group)
{
    dialog.setPresetName(preset);
    child<QComboBox>(&dialog, "newGroupComboBox")->setEditText(group);
}

// The order is by text, not by number: "1182-..." comes before "352-..." because '1' sorts before
// '3'. There are 46 names, and a new icon has to be added here at its place in text order.
const QStringList kIconOrder{"1086-basketball-selected.svg",
                             "1087-soccer-ball-selected.svg",
                             "1121-dress-shirt-selected.svg",
                             "1122-suit-selected.svg",
                             "1128-necklace-1-selected.svg",
                             "1142-basketball-net-selected.svg",
                             "1181-dog-selected.svg",
                             "1182-cat-selected.svg",
                             "352-jersey.svg",
                             "385-mountain.svg",
                             "420-pacifier.svg",
                             "507-church.svg",
                             "510-beverage.svg",
                             "515-film-roll.svg",
                             "527-car.svg",
                             "534-eye.svg",
                             "568-photo.svg",
                             "652-moon.svg",
                             "681-weather-sunny.svg",
                             "682-weather-partly-cloudy.svg",
                             "683-weather-cloudy.svg",
                             "684-weather-cloudy-rain.svg",
                             "692-phone.svg",
                             "706-cloud-selected.svg",
                             "714-camera-selected.svg",
                             "726-star-selected.svg",
                             "748-heart-selected.svg",
                             "751-eye-selected.svg",
                             "762-shopping-bag-selected.svg",
                             "768-female-selected.svg",
                             "769-male-selected.svg",
                             "822-photo-2-selected.svg",
                             "833-diamond-selected.svg",
                             "856-lightning-bolt-selected.svg",
                             "879-mountains-selected.svg",
                             "881-globe-selected.svg",
                             "895-user-group-selected.svg",
                             "908-target-selected.svg",
                             "926-photos-selected.svg",
                             "927-film-roll-selected.svg",
                             "936-tree-selected.svg",
                             "941-brightness-selected.svg",
                             "942-contrast-selected.svg",
                             "951-baby-selected.svg",
                             "959-thermometer-selected.svg",
                             "973-user-selected.svg"};

} // namespace

class TestPresetDialogs : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs this once, before the first test.
    void initTestCase()
    {
        // A default locale only affects QLocale objects made later without arguments, so it is set
        // before any dialog or group exists.
        QLocale::setDefault(QLocale(QLocale::English));
        registerPresetResources();
    }
    // Qt Test pairs the two slots by name: the one ending in _data fills the table, then the test
    // runs once for each row. Rename both together.
    void saveIsEnabledForStorableInput_data();
    void saveIsEnabledForStorableInput();
    void onlyReadOnlyGroupsOfferMyPresets();
    void groupBoxRefillsWhenAGroupArrives();
    void valuesComeBackCollapsed();
    void returnInTheDescriptionDoesNotSave();
    void reusingANameAsksBeforeReplacing();
    void exportButtonsFollowTheOption();
    void collisionProposesTheFirstFreeNumber_data();
    void collisionProposesTheFirstFreeNumber();
    void collisionAcceptsOnlyAFreeName();
    void escapeCancelsTheCollision();
    void collisionButtonsGiveTheirResults();
    void iconsComeInNameOrder();
    void iconChoiceByPath();
};

// Together the rows fix the rule for the Save button: the preset name is not empty and is held by
// no group other than the target, and the group name is not blank, reserved or that of a read-only
// group.
void TestPresetDialogs::saveIsEnabledForStorableInput_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("enabled");
    // A name held by a read-only group is refused for a writable target too, not just inside its
    // own group.
    QTest::newRow("read-only preset name, writable group") << "Aurelle"
                                                           << "Mine" << false;
    QTest::newRow("read-only preset name, its group") << "Aurelle"
                                                      << "Lumetta Ondrima" << false;
    // Enabled because saving here means replacing the preset; the dialog asks about that on the
    // click, see reusingANameAsksBeforeReplacing().
    QTest::newRow("same name, same group") << "Warm"
                                           << "Mine" << true;
    // "Warm" is held by "Mine", so it is refused for any other group, whether that group exists or
    // would be created.
    QTest::newRow("same name, other group") << "Warm"
                                            << "Other" << false;
    QTest::newRow("same name, new group") << "Warm"
                                          << "Brand New" << false;
    QTest::newRow("new name, new group") << "Fresh"
                                         << "Brand New" << true;
    QTest::newRow("new name, read-only group") << "Fresh"
                                               << "Lumetta Ondrima" << false;
    // Three blanks collapse to an empty group name.
    QTest::newRow("blank group") << "Fresh"
                                 << "   " << false;
    // Preset names are not trimmed as group names are: three blanks are a name, the empty text two
    // rows below is not.
    QTest::newRow("blank preset name counts") << "   "
                                              << "Mine" << true;
    QTest::newRow("empty preset name") << ""
                                       << "Mine" << false;
    // "  Mine  " collapses to "Mine" and so means the existing writable group.
    QTest::newRow("group blanks collapsed") << "Fresh"
                                            << "  Mine  " << true;
    QTest::newRow("Favorites is reserved") << "Fresh"
                                           << "Favorites" << false;
}

void TestPresetDialogs::saveIsEnabledForStorableInput()
{
    QFETCH(QString, preset);
    QFETCH(QString, group);
    QFETCH(bool, enabled);
    PresetManager manager;
    fill(manager);
    NewPresetDialog dialog(&manager, false);
    enter(dialog, preset, group);
    QCOMPARE(child<QPushButton>(&dialog, "okButton")->isEnabled(), enabled);

    // "Favorites" stays reserved when no such group exists.
    if (group == "Favorites") {
        // The group is removed so that its mere presence cannot be what disables the button. The
        // new preset name clashes with nothing, which leaves the group name as the one reason for
        // refusal.
        manager.removeGroup(manager.findGroup("Favorites"));
        enter(dialog, "Other name", group);
        QVERIFY(!child<QPushButton>(&dialog, "okButton")->isEnabled());
    }
}

void TestPresetDialogs::onlyReadOnlyGroupsOfferMyPresets()
{
    PresetManager manager;
    manager.setPresetGroups({namedGroup("Lumetta Ondrima", {"Aurelle"}, true)});
    NewPresetDialog dialog(&manager, false);
    auto *box = child<QComboBox>(&dialog, "newGroupComboBox");
    // The read-only group is not listed. With no writable group to offer, the box holds one
    // suggested name instead of being empty.
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->currentText(), QString("My Presets"));
    // The preset name is still empty here; filling it in is all that is needed to enable the
    // button.
    QVERIFY(!child<QPushButton>(&dialog, "okButton")->isEnabled());
    dialog.setPresetName("First");
    QVERIFY(child<QPushButton>(&dialog, "okButton")->isEnabled());
    QCOMPARE(dialog.groupName(), QString("My Presets"));
}

void TestPresetDialogs::groupBoxRefillsWhenAGroupArrives()
{
    PresetManager manager;
    fill(manager);
    NewPresetDialog dialog(&manager, false);
    auto *box = child<QComboBox>(&dialog, "newGroupComboBox");
    // Two of the four groups are writable, and just those are listed.
    QCOMPARE(box->count(), 2);
    dialog.setPresetGroup(manager.findGroup("Other"));
    QCOMPARE(box->currentText(), QString("Other"));
    dialog.setPresetGroup(manager.findGroup("Lumetta Ondrima")); // not listed: stays
    QCOMPARE(box->currentText(), QString("Other"));
    // The manager changes while the dialog exists, and the box has to follow: three entries, with
    // the new group at row 0 selected although "Other" was chosen before.
    manager.insertGroup(namedGroup("Arrived"), 0);
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentText(), QString("Arrived"));
    dialog.setPresetName("Fresh");
    QVERIFY(child<QPushButton>(&dialog, "okButton")->isEnabled());
}

void TestPresetDialogs::valuesComeBackCollapsed()
{
    PresetManager manager;
    fill(manager);
    NewPresetDialog dialog(&manager, false);
    // The three texts are treated differently. The preset name comes back with all its blanks, the
    // group name loses its outer blanks and has inner runs cut to one, and in the description a
    // line break also turns into a single blank.
    enter(dialog, " Spaced  name ", "  New   group ");
    dialog.setDescription("Line one\nline   two");
    dialog.setIconName(":/Style/preset_icons/527-car.svg");
    QCOMPARE(dialog.presetName(), QString(" Spaced  name "));
    QCOMPARE(dialog.groupName(), QString("New group"));
    QCOMPARE(dialog.description(), QString("Line one line two"));
    QCOMPARE(dialog.iconName(), QString(":/Style/preset_icons/527-car.svg"));
}

void TestPresetDialogs::returnInTheDescriptionDoesNotSave()
{
    PresetManager manager;
    fill(manager);
    NewPresetDialog dialog(&manager, false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *name = child<QLineEdit>(&dialog, "nameLineEdit");
    // Focus arrives through the event loop some time after the window is exposed, so this retries
    // instead of checking once. It also shows that the name field has the focus without being
    // clicked.
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClicks(name, "Fresh");
    auto *description = child<QPlainTextEdit>(&dialog, "descriptionPlainTextEdit");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // 0 is also the result of a rejected dialog, so only together with isVisible() does it show
    // that the dialog is still open and undecided.
    QCOMPARE(dialog.result(), 0);
    // The key went into the text as a line break instead of reaching the default button.
    QCOMPARE(description->toPlainText(), QString("\n"));

    name->setFocus();
    // The same key in the one-line name field does accept the dialog. "Fresh" is held by no group,
    // so no question comes in between.
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestPresetDialogs::reusingANameAsksBeforeReplacing()
{
    PresetManager manager;
    fill(manager);
    NewPresetDialog dialog(&manager, false);
    QStringList asked;
    bool answer = false;
    // Stands in for the real question, which would otherwise wait for a user. It captures answer
    // by reference, so changing the variable changes the reply to the next click.
    dialog.setReplaceQuestion([&](QWidget *, const QString &preset, const QString &group) {
        asked << preset + "/" + group;
        return answer;
    });
    dialog.show();
    enter(dialog, "Warm", "Mine");
    child<QPushButton>(&dialog, "okButton")->click();
    // The answer was no: the question came once and the dialog stays open for another try.
    QCOMPARE(asked, QStringList{"Warm/Mine"});
    QVERIFY(dialog.isVisible());
    answer = true;
    child<QPushButton>(&dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // A new name asks nothing.
    NewPresetDialog second(&manager, false);
    second.setReplaceQuestion([&](QWidget *, const QString &, const QString &) {
        // This entry would raise the count checked at the end from 2 to 3.
        asked << "unexpected";
        return false;
    });
    second.show();
    enter(second, "Fresh", "Mine");
    child<QPushButton>(&second, "okButton")->click();
    QCOMPARE(second.result(), int(QDialog::Accepted));
    // The two entries come from the two clicks in the first dialog, the refused one and the
    // confirmed one.
    QCOMPARE(asked.size(), 2);
}

void TestPresetDialogs::exportButtonsFollowTheOption()
{
    PresetManager manager;
    NewPresetDialog hidden(&manager, false);
    // A child of a window that is not shown is never visible, so without show() the two checks
    // below would pass whatever the option says.
    hidden.show();
    QVERIFY(!child<QPushButton>(&hidden, "exportToAPIButton")->isVisible());
    QVERIFY(!child<QPushButton>(&hidden, "exportToQuarnButton")->isVisible());
    NewPresetDialog shown(&manager, true);
    shown.show();
    // The spies have to be connected before the clicks, since they record only what is emitted
    // afterwards. Nothing has been entered in the dialog, and the export buttons work all the
    // same.
    QSignalSpy api(&shown, &NewPresetDialog::requestExportToAPI);
    QSignalSpy quarn(&shown, &NewPresetDialog::requestExportToQuarn);
    child<QPushButton>(&shown, "exportToAPIButton")->click();
    child<QPushButton>(&shown, "exportToQuarnButton")->click();
    QCOMPARE(api.count(), 1);
    QCOMPARE(quarn.count(), 1);
    // The signal carries the dialog itself as a plain QWidget pointer.
    QCOMPARE(api.first().first().value<QWidget *>(), &shown);
    QCOMPARE(shown.windowTitle(), QString("Save preset"));
    QCOMPARE(shown.accessibleName(), QString("newPresetDialog"));
    QVERIFY(!shown.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
}

void TestPresetDialogs::collisionProposesTheFirstFreeNumber_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("proposed");
    // Numbers are tried upwards from 1 and the first free one wins, not the one after the highest:
    // with only "Portrait 2" held next to "Portrait", the proposal is "Portrait 1".
    QTest::newRow("Portrait and Portrait 1 held") << QStringList{"Portrait", "Portrait 1"} << "Portrait 2";
    QTest::newRow("only Portrait 2 held") << QStringList{"Portrait", "Portrait 2"} << "Portrait 1";
}

void TestPresetDialogs::collisionProposesTheFirstFreeNumber()
{
    QFETCH(QStringList, held);
    QFETCH(QString, proposed);
    // namedGroup() returns a raw pointer; where no manager or record takes the group, the test has
    // to free it.
    std::unique_ptr<PresetGroup> group(namedGroup("G", held));
    DropNameCollisionDialog byGroup(namedPreset("Portrait"), group.get());
    QCOMPARE(byGroup.uniqueName(), proposed);
    QCOMPARE(byGroup.newName(), proposed);

    // The same names held as loose presets of a file record must lead to the same proposal as a
    // group does.
    PresetFileContents contents;
    for (const QString &name : held)
        contents.appendPreset(namedPreset(name));
    DropNameCollisionDialog byRecord("Portrait", &contents);
    QCOMPARE(byRecord.uniqueName(), proposed);

    // The cast gives the null pointer a type and so selects the constructor that takes a file
    // record. Without a record there is nothing to compare with, and the proposal stays empty.
    DropNameCollisionDialog none("Portrait", static_cast<PresetFileContents *>(nullptr));
    QCOMPARE(none.uniqueName(), QString());
}

void TestPresetDialogs::collisionAcceptsOnlyAFreeName()
{
    std::unique_ptr<PresetGroup> group(namedGroup("G", {"Portrait", "Portrait 1"}));
    DropNameCollisionDialog dialog(namedPreset("Portrait"), group.get());
    auto *field = child<QLineEdit>(&dialog, "newNameLineEdit");
    auto *saveAs = child<QPushButton>(&dialog, "saveAsButton");
    QVERIFY(saveAs->isEnabled());
    field->setText("Portrait 1");
    QVERIFY(!saveAs->isEnabled());
    // Whole names are compared: "Portrait 11" merely begins with the held name "Portrait 1" and is
    // free.
    field->setText("Portrait 11");
    QVERIFY(saveAs->isEnabled());
    field->setText("");
    QVERIFY(saveAs->isEnabled());
    field->setText(" Portrait"); // not trimmed: a different, free name
    QVERIFY(saveAs->isEnabled());
    QCOMPARE(dialog.newName(), QString(" Portrait"));
    QVERIFY(child<QPushButton>(&dialog, "overwriteButton")->isEnabled());
}

void TestPresetDialogs::escapeCancelsTheCollision()
{
    std::unique_ptr<PresetGroup> group(namedGroup("G", {"Portrait"}));
    DropNameCollisionDialog dialog(namedPreset("Portrait"), group.get());
    // exec() blocks in an event loop of its own, so the key press is queued first and delivered
    // once that loop runs. With the dialog as context object, the call is dropped if the dialog is
    // gone.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QCOMPARE(dialog.exec(), 0);
}

void TestPresetDialogs::collisionButtonsGiveTheirResults()
{
    std::unique_ptr<PresetGroup> group(namedGroup("G", {"Portrait"}));
    // The numbers are the values exec() returns, by which a caller tells the three choices apart:
    // 0 keeps things as they are, as Escape does, 1 is overwrite and 2 is save under the new name.
    const QList<QPair<const char *, int>> buttons{
        {"cancelButton", 0}, {"overwriteButton", 1}, {"saveAsButton", 2}};
    for (const auto &button : buttons) {
        // A new dialog for each button, so no result is left over from the round before.
        DropNameCollisionDialog dialog(namedPreset("Portrait"), group.get());
        QTimer::singleShot(0, &dialog, [&] { child<QPushButton>(&dialog, button.first)->click(); });
        QCOMPARE(dialog.exec(), button.second);
    }
}

void TestPresetDialogs::iconsComeInNameOrder()
{
    PresetIconChooserWidget chooser;
    auto *list = child<QListView>(&chooser, "iconList");
    QAbstractItemModel *model = list->model();
    // Row 0 is the choice of no icon, which makes 47 rows for 46 files. It has no path under
    // Qt::UserRole but still has a picture to show.
    QCOMPARE(model->rowCount(), kIconOrder.size() + 1);
    QVERIFY(!model->index(0, 0).data(Qt::UserRole).isValid());
    QVERIFY(!qvariant_cast<QIcon>(model->index(0, 0).data(Qt::DecorationRole)).isNull());
    QStringList order;
    for (int row = 1; row < model->rowCount(); ++row) {
        // Keeps what follows the last slash, so ":/Style/preset_icons/527-car.svg" becomes
        // "527-car.svg".
        order << model->index(row, 0).data(Qt::UserRole).toString().section('/', -1);
        QVERIFY(!qvariant_cast<QIcon>(model->index(row, 0).data(Qt::DecorationRole)).isNull());
    }
    QCOMPARE(order, kIconOrder);
}

void TestPresetDialogs::iconChoiceByPath()
{
    PresetIconChooserWidget chooser;
    QCOMPARE(chooser.iconName(), QString(""));
    // Needed besides the comparison above, because Qt treats a null string and an empty one as
    // equal. With no icon chosen the name must be empty but not null.
    QVERIFY(!chooser.iconName().isNull());
    const QString car = ":/Style/preset_icons/527-car.svg";
    chooser.setIconName(car);
    QCOMPARE(chooser.iconName(), car);
    // A path that is not in the list leaves the earlier choice in place, whereas the null string
    // below clears it.
    chooser.setIconName(":/Style/preset_icons/not-listed.svg");
    QCOMPARE(chooser.iconName(), car);
    chooser.setIconName(QString());
    QCOMPARE(chooser.iconName(), QString(""));
}

// Widgets need a QApplication, which this macro creates. The moc output is included because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPresetDialogs)
#include "tst_presetdialogs.moc"
