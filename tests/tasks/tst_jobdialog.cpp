// The batch job dialog: what it opens with, what it restores and stores, the
// validation of relative folders and of the upload account, the overwrite
// rule and the ROES set-up, the folder choosers with their write test, the
// custom server, the record it returns, and the password that is never stored.

#include "base/environment.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "resources/styleresources.h"
#include "tasks/jobdialog.h"
#include "tasks/modalseam.h"
#include "tests/fakes/urlcatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
// A control found as a person's tools find it: by its accessible name, and
// checked against its object name.
template <typename T> T *control(QDialog &dialog, const char *name)
{
    // For "okButton" the accessible name has to be "jobDialog/okButton".
    const QString accessible = QStringLiteral("jobDialog/") + QLatin1String(name);
    for (T *candidate : dialog.findChildren<T *>()) {
        // Both names must match, so a widget that lost or changed either of them is not found, and
        // the test stops.
        if (candidate->accessibleName() == accessible && candidate->objectName() == QLatin1String(name))
            return candidate;
    }
    // qFatal ends the program, so callers use the result without a null check; the return after it
    // is never reached.
    qFatal("no control %s", name);
    return nullptr;
}

// Finds a widget by its object name alone, at any depth. It serves the labels and buttons whose
// accessible name is not under test, and like control() it never returns null.
template <typename T> T *child(QDialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Gives the texts in list order, so a comparison checks the order as well as the content.
QStringList entries(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Two groups of named presets; the test owns them.
struct Groups {
    // Owned here while list() hands out plain pointers, so a Groups object has to be declared
    // before the dialog that uses it and so outlive it.
    std::unique_ptr<PresetGroup> portraits{new PresetGroup(QStringLiteral("Portraits"))};
    std::unique_ptr<PresetGroup> landscapes{new PresetGroup(QStringLiteral("Landscapes"))};
    Groups()
    {
        // These two get their name both through setName and as the "user" entry of the names map.
        for (const char *name : {"Soft", "Bright"}) {
            auto preset = QSharedPointer<Preset>::create();
            preset->setName(QLatin1String(name), QStringLiteral("user"));
            preset->names.insert(QStringLiteral("user"), QLatin1String(name));
            portraits->addPreset(preset);
        }
        auto vivid = QSharedPointer<Preset>::create();
        // Has only the map entry and no setName call; the dialog still lists it as "Vivid".
        vivid->names.insert(QStringLiteral("user"), QStringLiteral("Vivid"));
        landscapes->addPreset(vivid);
    }
    // The order matters: the dialog opens on the first group, so Portraits decides which presets
    // are offered by default.
    QList<PresetGroup *> list() const { return {portraits.get(), landscapes.get()}; }
};

// Seeds the store that the dialog reads, so it has to be called before the dialog is built. The
// default QSettings finds its place by the organization and application names set in
// initTestCase().
void setStored(const QVariantMap &values)
{
    QSettings settings;
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
}
} // namespace

// Drives JobDialog as a user would and checks what it shows, returns and stores. A test may seed
// the store with setStored(), then builds the dialog over Groups, changes controls found by name,
// and reads jobSettings() or the labels. Where storing is checked, the first dialog lives in an
// inner scope, so it is gone before the store is read or a second dialog opens. Message boxes,
// input dialogs and folder choosers go through ModalSeam, whose handlers answer at once, so no
// test waits for a person.
class JobDialogTest : public QObject
{
    Q_OBJECT

  private slots:
    // Runs once, before init(). The names must be set before the first QSettings is made, since
    // init() clears the store they select and must not touch that of another application.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("JobDialogTest"));
        registerStyleResources();
        registerJobConfigurationTypes();
    }
    void init()
    {
        // Settings last beyond a single test, so without this a mode or folder stored by one test
        // would change the defaults the next one expects.
        QSettings().clear();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // The handlers capture local variables of the test by reference. Those are gone once the
        // test returns, so the handlers must be dropped before another dialog could call them.
        ModalSeam::setRunner({});
        ModalSeam::setFolderChooser({});
        m_dir.reset();
    }

    // With nothing stored, both the output and the backup are relative folders, "Corrected" and
    // "Originals", and the upload is off.
    void opensWithTheDefaultsOnAnEmptyStore()
    {
        Groups groups;
        JobDialog dialog(QStringLiteral("/photos/job"), groups.list(), true);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Session Configuration"));
        QCOMPARE(dialog.accessibleName(), QStringLiteral("jobDialog"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(control<QRadioButton>(dialog, "outRelativeFolderRadioButton")->isChecked());
        QCOMPARE(control<QLineEdit>(dialog, "outputFolderLineEdit")->text(), QStringLiteral("Corrected"));
        QVERIFY(control<QLineEdit>(dialog, "outputFolderLineEdit")->isEnabled());
        // Only the field of the chosen mode can be edited: the relative name is open, while the
        // list of chosen folders is closed.
        QVERIFY(!control<QComboBox>(dialog, "lastOutputFoldersComboBox")->isEnabled());
        QVERIFY(control<QRadioButton>(dialog, "origRelativeFolderRadioButton")->isChecked());
        QCOMPARE(control<QLineEdit>(dialog, "backupFolderLineEdit")->text(), QStringLiteral("Originals"));
        QVERIFY(!control<QCheckBox>(dialog, "includeSubfoldersCheckBox")->isChecked());
        QVERIFY(!control<QCheckBox>(dialog, "bUploadQuorlab_CheckBox")->isChecked());
        QCOMPARE(control<QComboBox>(dialog, "uploadQuorlabPriorityComboBox")->currentText(),
                 QStringLiteral("REGULAR"));
        auto *servers = control<QComboBox>(dialog, "uploadQuorlabServerComboBox");
        // Two fixed servers and, at index 2, "+" as the place for a custom one.
        QCOMPARE(servers->count(), 3);
        QCOMPARE(servers->currentIndex(), 0);
        QCOMPARE(servers->itemText(2), QStringLiteral("+"));
        QVERIFY(servers->itemText(0).endsWith(QStringLiteral(".korvane.example")));
        // The dialog is never shown here, so isVisible() would be false for all its children.
        // isHidden() tells whether the widget itself was hidden.
        QVERIFY(child<QPushButton>(dialog, "uploadQuorlabServerButton")->isHidden());
        QCOMPARE(control<QLineEdit>(dialog, "sourceFolderLineEdit")->text(), QStringLiteral("/photos/job"));
        QCOMPARE(entries(control<QComboBox>(dialog, "presetGroupComboBox")),
                 (QStringList{"Portraits", "Landscapes"}));
        QCOMPARE(entries(control<QComboBox>(dialog, "presetComboBox")), (QStringList{"Soft", "Bright"}));
        QVERIFY(control<QPushButton>(dialog, "okButton")->isEnabled());
        QVERIFY(control<QPushButton>(dialog, "okButton")->isDefault());
        QVERIFY(child<QLabel>(dialog, "errorOutRelativePathLabel")->isHidden());
        // Without an error this label holds a single space, not an empty text, and it is not
        // hidden as the path error labels are.
        QCOMPARE(child<QLabel>(dialog, "errorQuorlabFormLabel")->text(), QStringLiteral(" "));
        QCOMPARE(child<QLineEdit>(dialog, "uploadQuorlabPasswordLineEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.minimumSize(), QSize(650, 650));
    }

    void aFixedSourceFolderForcesSubfoldersOff()
    {
        // Stored as true so that the forced false can be told apart from the plain default.
        setStored({{"includeSubfolders", true}});
        Groups groups;
        {
            // The last argument says whether the source folder may be changed; false locks the
            // field, its button and the subfolder box.
            JobDialog dialog(QStringLiteral("/photos/job"), groups.list(), false);
            auto *subfolders = control<QCheckBox>(dialog, "includeSubfoldersCheckBox");
            QVERIFY(!subfolders->isChecked());
            QVERIFY(!subfolders->isEnabled());
            QVERIFY(!control<QLineEdit>(dialog, "sourceFolderLineEdit")->isEnabled());
            QVERIFY(!control<QPushButton>(dialog, "chooseSourceFolderButton")->isEnabled());
            QCOMPARE(dialog.jobSettings().includeSubfolders, false);
        }
        // The source can be changed again, yet the box is still unchecked: the forced false has
        // replaced the stored true.
        JobDialog changeable(QStringLiteral("/photos/job"), groups.list(), true);
        QVERIFY(!control<QCheckBox>(changeable, "includeSubfoldersCheckBox")->isChecked());
    }

    // The stored numbers are 0 folder, 1 relative and 2 overwrite for the output, and 0 folder, 1
    // relative, 2 delete and 3 leave for the backup.
    void storedModesRestore_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("backup");
        QTest::addColumn<QString>("outputButton");
        QTest::addColumn<QString>("backupButton");
        QTest::newRow("folder, folder") << 0 << 0 << "outSpecifyFolderRadioButton"
                                        << "origSpecifyFolderRadioButton";
        QTest::newRow("relative, delete") << 1 << 2 << "outRelativeFolderRadioButton"
                                          << "origDeleteRadioButton";
        // Overwrite first moves "Leave" away, then the stored mode applies.
        QTest::newRow("overwrite, leave") << 2 << 3 << "outOverwriteRadioButton"
                                          << "origLeaveRadioButton";
        // Numbers outside the range do not fall back to the relative modes of an empty store: the
        // output becomes a chosen folder and the backup becomes "Leave". The next row shows the
        // same for -1.
        QTest::newRow("out of range") << 3 << 4 << "outSpecifyFolderRadioButton"
                                      << "origLeaveRadioButton";
        QTest::newRow("negative") << -1 << -1 << "outSpecifyFolderRadioButton"
                                  << "origLeaveRadioButton";
    }

    void storedModesRestore()
    {
        QFETCH(int, output);
        QFETCH(int, backup);
        QFETCH(QString, outputButton);
        QFETCH(QString, backupButton);
        setStored({{"outputMode", output}, {"backupMode", backup}});
        Groups groups;
        JobDialog dialog(QString(), groups.list(), true);
        QVERIFY(dialog.findChild<QRadioButton *>(outputButton)->isChecked());
        QVERIFY(dialog.findChild<QRadioButton *>(backupButton)->isChecked());
    }

    // Fills in the form, reads the record, then checks the store and a second dialog. The password
    // has to reach the record but neither the store nor the next dialog.
    void settingsRoundTripWithoutThePassword()
    {
        Groups groups;
        // Plants a password as if stored earlier, so the test also shows that the dialog removes
        // it and not merely that it writes none.
        setStored(
            {{"chosenPresetGroup", "Landscapes"}, {"chosenPreset", "Vivid"}, {"lastQuorlabPassword", "old"}});
        {
            JobDialog dialog(QStringLiteral("/photos/job"), groups.list(), true);
            QCOMPARE(control<QComboBox>(dialog, "presetComboBox")->currentText(), QStringLiteral("Vivid"));
            // An old stored password is not shown.
            QCOMPARE(control<QLineEdit>(dialog, "uploadQuorlabPasswordLineEdit")->text(), QString());
            control<QCheckBox>(dialog, "bUploadQuorlab_CheckBox")->setChecked(true);
            control<QLineEdit>(dialog, "uploadQuorlabUserNameLineEdit")->setText(QStringLiteral("ann"));
            control<QLineEdit>(dialog, "uploadQuorlabPasswordLineEdit")->setText(QStringLiteral("s3cret!"));
            control<QLineEdit>(dialog, "uploadQuorlabOrderIDLineEdit")->setText(QStringLiteral("A-17"));
            control<QComboBox>(dialog, "uploadQuorlabPriorityComboBox")->setCurrentIndex(2);
            control<QRadioButton>(dialog, "origDeleteRadioButton")->setChecked(true);
            const JobConfiguration job = dialog.jobSettings();
            QCOMPARE(job.uploadConfiguration.password, QStringLiteral("s3cret!"));
            QCOMPARE(job.uploadConfiguration.userName, QStringLiteral("ann"));
            QCOMPARE(job.uploadConfiguration.priority, 2);
            QCOMPARE(job.uploadConfiguration.orderId, QStringLiteral("A-17"));
            QVERIFY(job.bUploadQuorlab);
            // Compares pointers: the record refers to the very preset in the group, not to a copy
            // with the same name.
            QVERIFY(job.presetToApply == groups.landscapes->presets().first());
            QCOMPARE(job.backupMode, 2);
            // Deleting needs no folder, so the field stays empty even though the form still has a
            // relative name.
            QCOMPARE(job.backupFolder, QString());
            QCOMPARE(job.outputMode, 1);
            QCOMPARE(job.outputFolder, QStringLiteral("Corrected"));
            QCOMPARE(job.externalJob, 0);
        }
        QSettings settings;
        // Writes out what is pending and reads what other QSettings objects changed, so the file
        // read below is up to date.
        settings.sync();
        QVERIFY(!settings.contains(QStringLiteral("lastQuorlabPassword")));
        QFile store(settings.fileName());
        QVERIFY(store.open(QIODevice::ReadOnly));
        // Searching the raw file finds the password under whichever key it might be stored. The
        // "!" is left out, so the result does not depend on how the format writes that character.
        QVERIFY(!store.readAll().contains("s3cret"));
        QCOMPARE(settings.value(QStringLiteral("backupMode")).toInt(), 2);
        QCOMPARE(settings.value(QStringLiteral("lastQuorlabPriority")).toInt(), 2);

        // Opens on the same store: the user name, the upload choice and the group come back, and
        // the password field is empty.
        JobDialog again(QStringLiteral("/photos/job"), groups.list(), true);
        QVERIFY(control<QCheckBox>(again, "bUploadQuorlab_CheckBox")->isChecked());
        QCOMPARE(control<QLineEdit>(again, "uploadQuorlabUserNameLineEdit")->text(), QStringLiteral("ann"));
        QCOMPARE(control<QLineEdit>(again, "uploadQuorlabPasswordLineEdit")->text(), QString());
        QVERIFY(control<QRadioButton>(again, "origDeleteRadioButton")->isChecked());
        QCOMPARE(control<QComboBox>(again, "presetGroupComboBox")->currentText(),
                 QStringLiteral("Landscapes"));
    }

    // Covers two ways to have no match: no groups at all, and a text that no group contains. Both
    // give a null preset, so whoever uses the record has to expect one.
    void aPresetNameNoGroupHoldsGivesNone()
    {
        setStored({{"chosenPreset", "Vivid"}});
        {
            QList<PresetGroup *> none;
            JobDialog dialog(QString(), none, true);
            QVERIFY(dialog.jobSettings().presetToApply.isNull());
        }
        Groups groups;
        JobDialog dialog(QString(), groups.list(), true);
        // Made editable only so that a text outside the list can be entered.
        control<QComboBox>(dialog, "presetComboBox")->setEditable(true);
        control<QComboBox>(dialog, "presetComboBox")->setEditText(QStringLiteral("Gone"));
        QVERIFY(dialog.jobSettings().presetToApply.isNull());
    }

    // Opens with two stored faults, an empty output folder and an upload without an account. They
    // are reported only after the first edit, and then both at once.
    void validationWaitsForTheFirstChange()
    {
        setStored({{"outputFolder", ""}, {"bUploadQuorlab", true}});
        Groups groups;
        JobDialog dialog(QString(), groups.list(), true);
        auto *ok = control<QPushButton>(dialog, "okButton");
        // OK is enabled although the stored values would not pass, because nothing has been
        // changed yet.
        QVERIFY(ok->isEnabled());
        auto *username = control<QLineEdit>(dialog, "uploadQuorlabUserNameLineEdit");
        // An edit in the upload part also checks the output folder, so a single change runs the
        // whole validation.
        username->setText(QStringLiteral("ann"));
        QVERIFY(!ok->isEnabled());
        QVERIFY(!child<QLabel>(dialog, "errorOutRelativePathLabel")->isHidden());
        QCOMPARE(child<QLabel>(dialog, "errorOutRelativePathLabel")->text(),
                 QStringLiteral("Relative path cannot be empty!"));
        QCOMPARE(child<QLabel>(dialog, "errorQuorlabFormLabel")->text(),
                 QStringLiteral("Please enter your Quorlab account info and Order ID"));
        control<QLineEdit>(dialog, "backupFolderLineEdit")->clear();
        QVERIFY(!child<QLabel>(dialog, "errorOrigRelativePathLabel")->isHidden());

        control<QLineEdit>(dialog, "outputFolderLineEdit")->setText(QStringLiteral("Out"));
        control<QLineEdit>(dialog, "backupFolderLineEdit")->setText(QStringLiteral("Keep"));
        control<QLineEdit>(dialog, "uploadQuorlabPasswordLineEdit")->setText(QStringLiteral("pw"));
        // The folders, the user name and the password are in place, but a missing order ID alone
        // still blocks OK.
        QVERIFY(!ok->isEnabled());
        control<QLineEdit>(dialog, "uploadQuorlabOrderIDLineEdit")->setText(QStringLiteral("7"));
        QVERIFY(ok->isEnabled());
        QCOMPARE(child<QLabel>(dialog, "errorQuorlabFormLabel")->text(), QStringLiteral(" "));
        QVERIFY(child<QLabel>(dialog, "errorOutRelativePathLabel")->isHidden());
        // A chosen-folder mode without a folder fails too.
        control<QRadioButton>(dialog, "outSpecifyFolderRadioButton")->setChecked(true);
        // On an empty store the list of chosen folders is empty, so switching to this mode makes
        // the form invalid again.
        QVERIFY(!ok->isEnabled());
    }

    // Overwriting the photos while leaving the originals alone contradict each other, so choosing
    // overwrite disables "Leave" and moves the choice to the relative backup folder.
    void overwriteMovesLeaveAway()
    {
        Groups groups;
        setStored({{"backupMode", 3}});
        JobDialog dialog(QString(), groups.list(), true);
        auto *leave = control<QRadioButton>(dialog, "origLeaveRadioButton");
        QVERIFY(leave->isChecked());
        control<QRadioButton>(dialog, "outOverwriteRadioButton")->setChecked(true);
        QVERIFY(!leave->isEnabled());
        QVERIFY(control<QRadioButton>(dialog, "origRelativeFolderRadioButton")->isChecked());
        control<QRadioButton>(dialog, "outSpecifyFolderRadioButton")->setChecked(true);
        QVERIFY(leave->isEnabled());
        // Going back makes "Leave" available again but does not choose it; the earlier choice is
        // not remembered.
        QVERIFY(control<QRadioButton>(dialog, "origRelativeFolderRadioButton")->isChecked());
    }

    // One click sets several controls: overwrite as the output, and a relative backup folder with
    // the name the tooltip gives.
    void roesSetsUpOverwriteWithABackupFolder()
    {
        Groups groups;
        JobDialog dialog(QString(), groups.list(), true);
        auto *roes = child<QPushButton>(dialog, "roesButton");
        QVERIFY(roes->toolTip().startsWith(
            QStringLiteral("<p>Click to setup Orvento for a ROES-based workflow.  ")));
        QVERIFY(roes->toolTip().endsWith(QStringLiteral("\"original-backup\"</p>")));
        QCOMPARE(roes->iconSize(), QSize(70, 36));
        QVERIFY(!roes->icon().isNull());
        QTest::mouseClick(roes, Qt::LeftButton);
        const JobConfiguration job = dialog.jobSettings();
        QCOMPARE(job.outputMode, 2);
        QCOMPARE(job.backupMode, 1);
        QCOMPARE(job.backupFolder, QStringLiteral("original-backup"));
        // The button's set-up follows the same rule as choosing overwrite by hand.
        QVERIFY(!control<QRadioButton>(dialog, "origLeaveRadioButton")->isEnabled());
    }

    // Twelve different folders are chosen in 13 clicks. The open dialog lists all twelve, and the
    // limit of ten applies to what the next dialog gets.
    void chosenFoldersAreListedOnceAndTheLastTenKept()
    {
        Groups groups;
        QStringList folders;
        for (int i = 0; i < 12; ++i) {
            folders << m_dir->filePath(QStringLiteral("out%1").arg(i));
            // The folders have to exist, since a choice is accepted only if it can be written to.
            QVERIFY(QDir().mkpath(folders.last()));
        }
        QStringList answers = folders;
        // The answers become out0, out0, out1 and so on up to out11, 13 in all.
        answers.insert(1, folders.first()); // the first folder chosen twice
        ModalSeam::setFolderChooser([&answers](QWidget *, const QString &caption, const QString &) {
            // An empty answer means a cancel. A different caption would therefore add no folders,
            // and the count below would fail.
            return caption == QStringLiteral("Select folder") && !answers.isEmpty() ? answers.takeFirst()
                                                                                    : QString();
        });
        {
            JobDialog dialog(QString(), groups.list(), true);
            control<QRadioButton>(dialog, "outSpecifyFolderRadioButton")->setChecked(true);
            auto *recent = control<QComboBox>(dialog, "lastOutputFoldersComboBox");
            for (int i = 0; i < 13; ++i)
                QTest::mouseClick(control<QPushButton>(dialog, "chooseOutputFolderButton"), Qt::LeftButton);
            // 13 choices give 12 entries, because out0 is listed once.
            QCOMPARE(recent->count(), 12);
            QCOMPARE(recent->currentText(), folders.last());
            const JobConfiguration job = dialog.jobSettings();
            QCOMPARE(job.outputMode, 0);
            QCOMPARE(job.outputFolder, folders.last());
        }
        JobDialog again(QString(), groups.list(), true);
        // mid(2) drops out0 and out1, the two oldest, and leaves the ten from out2 to out11.
        QCOMPARE(entries(control<QComboBox>(again, "lastOutputFoldersComboBox")), folders.mid(2));
        QCOMPARE(control<QComboBox>(again, "lastOutputFoldersComboBox")->currentText(), folders.last());
        QVERIFY(control<QRadioButton>(again, "outSpecifyFolderRadioButton")->isChecked());
    }

    // A folder that fails the write test brings a message and then the chooser again, until a
    // usable folder comes or the user cancels.
    void aFolderThatCannotBeWrittenIsAskedAgain()
    {
        Groups groups;
        const QString file = m_dir->filePath(QStringLiteral("plain-file"));
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString good = m_dir->filePath(QStringLiteral("good"));
        QVERIFY(QDir().mkpath(good));
        // Two answers that must be refused, then one that is accepted: a folder that does not
        // exist, a path below a plain file, and a real folder.
        QStringList answers{m_dir->filePath(QStringLiteral("missing")), file + QStringLiteral("/below"),
                            good};
        QStringList starts;
        ModalSeam::setFolderChooser([&](QWidget *, const QString &, const QString &start) {
            starts << start;
            // The list holds one answer for each expected call, so the chooser may be asked three
            // times and no more.
            return answers.takeFirst();
        });
        QStringList messages;
        // Takes the place of showing the dialog: it notes the text of the expected message box and
        // answers OK, so the test does not block.
        ModalSeam::setRunner([&messages](QDialog *shown) {
            auto *box = qobject_cast<QMessageBox *>(shown);
            if (box && box->objectName() == QLatin1String("largeMessageBox"))
                messages << box->text() + QLatin1Char('|') + box->informativeText();
            return int(QMessageBox::Ok);
        });
        JobDialog dialog(QString(), groups.list(), true);
        control<QRadioButton>(dialog, "origSpecifyFolderRadioButton")->setChecked(true);
        QTest::mouseClick(control<QPushButton>(dialog, "chooseOriginalFolderButton"), Qt::LeftButton);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.first(),
                 QStringLiteral(
                     "You don't have write permissions for this folder.|Please select a different one."));
        QCOMPARE(starts.size(), 3);
        // After a refusal the chooser starts where it did before; the refused path does not become
        // the new start.
        QCOMPARE(starts.at(1), starts.at(0));
        QCOMPARE(control<QComboBox>(dialog, "lastOriginalFoldersComboBox")->currentText(),
                 QDir(good).absolutePath());
        // A cancel leaves the list as it was.
        ModalSeam::setFolderChooser([](QWidget *, const QString &, const QString &) { return QString(); });
        QTest::mouseClick(control<QPushButton>(dialog, "chooseOriginalFolderButton"), Qt::LeftButton);
        // One entry, the good folder: neither the refused paths nor the cancel added another.
        QCOMPARE(control<QComboBox>(dialog, "lastOriginalFoldersComboBox")->count(), 1);
    }

    // Only an existing folder counts as writable. A file, a missing path, a path below a file and
    // an empty path all have to give false.
    void folderWritability_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("writable");
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("file") << "file" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("under a file") << "under a file" << false;
        QTest::newRow("empty") << "" << false;
    }

    void folderWritability()
    {
        QFETCH(QString, kind);
        QFETCH(bool, writable);
        const QString file = m_dir->filePath(QStringLiteral("f.txt"));
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // Stays null for the "empty" row, since no branch below matches it.
        QString path;
        if (kind == QLatin1String("folder"))
            path = m_dir->path();
        else if (kind == QLatin1String("file"))
            path = file;
        else if (kind == QLatin1String("missing"))
            path = m_dir->filePath(QStringLiteral("nope"));
        else if (kind == QLatin1String("under a file"))
            path = file + QStringLiteral("/sub");
        // In the "folder" row the probe runs inside m_dir itself, so the listing below would show
        // any file it left there.
        QCOMPARE(JobDialog::isFolderWritable(path), writable);
        // The probe leaves nothing behind.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"f.txt"});
    }

    // "current" is the server index after the prompt and "third" the text at index 2, which stays
    // "+" if no server was accepted.
    void customServerKeepsOnlyItsHost_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("third");
        // The scheme, the port 8443, the path and the query are dropped, and only the host
        // remains.
        QTest::newRow("full address")
            << "https://lab.example.org:8443/upload?x=1" << true << 2 << "lab.example.org";
        QTest::newRow("bare host") << "print.example.net" << true << 2 << "print.example.net";
        QTest::newRow("cancelled") << "lab.example.org" << false << 1 << "+";
        // Confirming an empty text has the same result as a cancel: the second server is chosen
        // and "+" stays.
        QTest::newRow("empty") << "" << true << 1 << "+";
    }

    void customServerKeepsOnlyItsHost()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirmed);
        QFETCH(int, current);
        QFETCH(QString, third);
        Groups groups;
        QStringList prompts;
        ModalSeam::setRunner([&](QDialog *shown) {
            auto *input = qobject_cast<QInputDialog *>(shown);
            if (!input)
                return int(QDialog::Rejected);
            prompts << input->windowTitle() + QLatin1Char('|') + input->labelText();
            // Sets the text as if typed, even in the cancelled row, so that row shows that typed
            // text is ignored without a confirmation.
            input->setTextValue(typed);
            return int(confirmed ? QDialog::Accepted : QDialog::Rejected);
        });
        {
            JobDialog dialog(QString(), groups.list(), true);
            auto *servers = control<QComboBox>(dialog, "uploadQuorlabServerComboBox");
            // Selecting the third entry from code is enough to open the prompt; no click is
            // needed.
            servers->setCurrentIndex(2);
            // Exactly one prompt: replacing the entry's text or moving the index afterwards must
            // not ask again.
            QCOMPARE(prompts, QStringList{"Quorlab server|Enter custom Quorlab server"});
            QCOMPARE(servers->currentIndex(), current);
            QCOMPARE(servers->itemText(2), third);
            // The edit button appears only once a custom server exists, that is, when the entry is
            // no longer "+".
            QCOMPARE(child<QPushButton>(dialog, "uploadQuorlabServerButton")->isHidden(), third == "+");
            QCOMPARE(dialog.jobSettings().uploadConfiguration.server, servers->currentText());
        }
        // The third entry is stored as it stands, so a cancelled prompt stores "+" as well.
        QCOMPARE(QSettings().value(QStringLiteral("lastQuorlabCustomServer")).toString(), third);
    }

    void editingTheCustomServerAndCancellingTakesTheSecond()
    {
        // The custom server exists, but the first server is selected, so the test can tell a move
        // to the second from an unchanged choice.
        setStored({{"lastQuorlabCustomServer", "lab.example.org"}, {"lastQuorlabServer", 0}});
        Groups groups;
        ModalSeam::setRunner([](QDialog *) { return int(QDialog::Rejected); });
        JobDialog dialog(QString(), groups.list(), true);
        auto *edit = child<QPushButton>(dialog, "uploadQuorlabServerButton");
        // Shown although the custom server is not the selected one: what counts is that it exists.
        QVERIFY(!edit->isHidden());
        QTest::mouseClick(edit, Qt::LeftButton);
        auto *servers = control<QComboBox>(dialog, "uploadQuorlabServerComboBox");
        // The cancel does not return to the first server but goes to the second, and the custom
        // name is kept for later.
        QCOMPARE(servers->currentIndex(), 1);
        QCOMPARE(servers->itemText(2), QStringLiteral("lab.example.org"));
    }

    void helpOpensTheUploadPage()
    {
        UrlCatcher catcher;
        // Sends https addresses opened through QDesktopServices to the catcher, so no browser
        // starts.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
        QSettings().setValue(QLatin1String(Environment::kHelpAddressKey),
                             QStringLiteral("https://help.lumetta.test"));
        Groups groups;
        JobDialog dialog(QString(), groups.list(), true);
        QTest::mouseClick(child<QPushButton>(dialog, "helpQuorlabButton"), Qt::LeftButton);
        // Removed before the checks, because a failing one returns at once and would leave a
        // handler pointing at a destroyed local object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first().path(), QStringLiteral("/assets/redirect/v3-help-quorlab.html"));
    }

    // Follows the focus chain from the first field and compares each stop with the list, so a new
    // control in the form also needs its place in this list.
    void tabOrderFollowsTheForm()
    {
        Groups groups;
        JobDialog dialog(QString(), groups.list(), true);
        // Disabled and hidden widgets are part of the chain too, which is why
        // uploadQuorlabServerButton is listed although it is hidden by default.
        const QStringList order{"sourceFolderLineEdit",
                                "chooseSourceFolderButton",
                                "includeSubfoldersCheckBox",
                                "presetGroupComboBox",
                                "presetComboBox",
                                "outSpecifyFolderRadioButton",
                                "chooseOutputFolderButton",
                                "lastOutputFoldersComboBox",
                                "outRelativeFolderRadioButton",
                                "outputFolderLineEdit",
                                "outOverwriteRadioButton",
                                "origSpecifyFolderRadioButton",
                                "origRelativeFolderRadioButton",
                                "origDeleteRadioButton",
                                "chooseOriginalFolderButton",
                                "lastOriginalFoldersComboBox",
                                "backupFolderLineEdit",
                                "origLeaveRadioButton",
                                "bUploadQuorlab_CheckBox",
                                "uploadQuorlabUserNameLineEdit",
                                "uploadQuorlabPasswordLineEdit",
                                "uploadQuorlabOrderIDLineEdit",
                                "uploadQuorlabPriorityComboBox",
                                "uploadQuorlabServerComboBox",
                                "uploadQuorlabServerButton",
                                "okButton",
                                "cancelButton"};
        QWidget *widget = dialog.findChild<QWidget *>(order.first());
        for (int i = 1; i < order.size(); ++i) {
            widget = widget->nextInFocusChain();
            // Labels and containers in between take no focus.
            while (widget->focusPolicy() == Qt::NoFocus && widget != &dialog)
                widget = widget->nextInFocusChain();
            QCOMPARE(widget->objectName(), order.at(i));
        }
    }

    // Under a real X server (the same program run by xvfb-run): the dialog
    // drawn with the application's look, grabbed for a person to look at.
    void grabUnderX()
    {
        // Grabbing from the screen needs a window that is really drawn, so other platforms, such
        // as offscreen, skip the test.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (xvfb-run)");
        // The font and the style sheet apply to the whole application and are not reset. This is
        // the last test slot and Qt Test runs slots in the order of declaration, so no other test
        // sees them.
        qApp->setFont(QFont(QStringLiteral("Open Sans"), 12));
        qApp->setStyleSheet(readStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
        Groups groups;
        JobDialog dialog(QStringLiteral("/photos/wedding"), groups.list(), true);
        // Turns the upload on with an empty account, which brings up the red error line that is
        // checked below.
        control<QCheckBox>(dialog, "bUploadQuorlab_CheckBox")->setChecked(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // An exposed window may not be fully painted yet, so the grab waits a little longer.
        QTest::qWait(200);
        // Reads the pixels from the screen and not from the widgets, so the picture shows what the
        // X server displays.
        const QImage grab = dialog.windowHandle()->screen()->grabWindow(dialog.winId()).toImage();
        const QString out = QStringLiteral(LUMETTA_BIN_DIR "/grabs/jobdialog.png");
        // QImage::save does not create folders, so the target folder has to exist first.
        QDir().mkpath(QFileInfo(out).path());
        QVERIFY(grab.save(out));
        // The drawn() helper uses widget coordinates as pixel positions, which is right only if
        // the grab has the same size as the dialog.
        QCOMPARE(grab.size(), dialog.size());
        // Text of the labels and the upload error line is drawn.
        const auto drawn = [&grab, &dialog](QWidget *widget, int threshold, bool brighter) {
            // Mapped to the dialog, because the widget may lie inside nested containers while the
            // grab starts at the dialog's corner.
            const QRect area(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = grab.pixelColor(x, y);
                    count += brighter ? qGray(c.rgb()) > threshold : (c.red() > 180 && c.green() < 90);
                }
            return count;
        };
        // The minimum counts are low on purpose of the check: they show that something is drawn,
        // without fixing the exact shape of the text.
        QVERIFY(drawn(child<QLabel>(dialog, "sourceFolderLabel"), 150, true) > 20);
        QVERIFY(drawn(child<QLabel>(dialog, "errorQuorlabFormLabel"), 0, false) > 20);
        // The two placeholder logos are drawn.
        QVERIFY(drawn(child<QPushButton>(dialog, "roesButton"), 140, true) > 40);
        QVERIFY(drawn(child<QLabel>(dialog, "LogoQuorlablabel"), 100, true) > 40);
    }

  private:
    // Made anew in init(); the reset in cleanup() deletes the folder with all the files a test put
    // in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Supplies a main() that creates the application object, without which no widget could be built.
// The moc output below is needed because the class is declared in a .cpp file.
QTEST_MAIN(JobDialogTest)
#include "tst_jobdialog.moc"
