// Presets and exports from the main window, offscreen with the fake platform:
// the name a new preset is offered under, replacing a user preset in place, a
// new group, the deletion questions, the parameter text export and the export
// into the sibling editor's shared preset file.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "model/presets/paramsexport.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/presets/dropnamecollisiondialog.h"
#include "ui/presets/newpresetdialog.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetwidget.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

namespace
{

// Files the name under the "user" language key and puts the strength into layer 0. The strength
// also works as a marker: the export test gives two presets the same name and tells them apart by
// 11 and 22.
QSharedPointer<Preset> userPreset(const QString &name, int strength = 70)
{
    auto preset = QSharedPointer<Preset>::create();
    preset->names.insert(QStringLiteral("user"), name);
    preset->layerParams(0)->strength = strength;
    return preset;
}

// absolutePath() drops the last path component, so the shared folder is a sibling of the
// application's own data folder: /x/App gives /x/Lumetta Shared/UserPresets.xml. Nothing is
// created here; a test that writes the file has to make the folder first.
QString sharedPresetFile()
{
    return QFileInfo(Environment::appDataPath()).absolutePath() +
           QStringLiteral("/Lumetta Shared/UserPresets.xml");
}

// A file that cannot be opened reads as empty bytes, just like an empty one, so comparing it with
// non-empty expected content fails the test without a separate check.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Tests drive the window by emitting the request signals of its preset widget, triggering an
// action or calling the export slot, and answer the dialogs through ModalSeam. The runner has to
// be installed before the request: results are checked straight after the emit, so the dialogs
// must be run and answered within it. Runners mostly capture a test's locals by reference, which
// is why cleanup() takes them out again.
class TestMainWindowPresets : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    // Each window gets a pointer to this object, so it has to outlive them all; as a member it
    // does.
    QVEKParams m_defaults{4};
    // Holds the photo that openWindow() opens. It lasts as long as the test object, so the file
    // does not vanish under a window that is still using it.
    QTemporaryDir m_folder;

    // A window with one photo current and a user group "Mine" holding New
    // preset, New preset(2) and Warm.
    std::unique_ptr<MainWindow> openWindow()
    {
        auto window = std::make_unique<MainWindow>(nullptr, &m_defaults,
                                                   ordinaryOptions(makePhotos(m_folder.path(), 1)));
        // QTRY_VERIFY leaves its function with a plain return, which would not compile in one that
        // returns a pointer, so it sits in a void lambda. A timeout is recorded as a failure but
        // ends just the lambda; openWindow() still goes on and returns the window.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(window->currentImage() &&
                                         window->currentImage()->loadStatus() == VekImage::CorrectionsStarted,
                                     20000);
        }();
        settleWork();
        // The group is filled before the manager gets it. Its first two names are taken on
        // purpose: the next free one is New preset(3), which theOfferedNameFollowsTheLatestPreset
        // expects.
        auto *mine = new PresetGroup(QStringLiteral("Mine"));
        for (const char *name : {"New preset", "New preset(2)", "Warm"})
            mine->addPreset(userPreset(QString::fromLatin1(name)));
        window->presetManager()->appendGroup(mine);
        return window;
    }

    // Looks the group up afresh at each call. Callers use the result without a null check, so this
    // is for windows from openWindow(), which adds the group.
    static PresetGroup *mine(MainWindow *window)
    {
        return window->presetManager()->findGroup(QStringLiteral("Mine"));
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
    }

    // Runs before each test and each data row, so settings saved by one window do not reach the
    // next.
    void init() { QSettings().clear(); }

    // Runs after each row, also after a failed one. Empty functions replace the runner and the
    // file chooser, whose captured locals are gone by now, and the shared file goes so that the
    // next export starts without leftover presets. Removing a file that is not there merely
    // returns false.
    void cleanup()
    {
        ModalSeam::setRunner({});
        ModalSeam::setSaveFileChooser({});
        QFile::remove(sharedPresetFile());
    }

    // With a group and no latest preset the name is numbered past those the group holds: New
    // preset and New preset(2) lead to New preset(3). Without a group the plain name is offered
    // although Mine has one. A built-in preset gets a suffix, while a user preset keeps its own
    // name, so that accepting it means replacing it.
    void theOfferedNameFollowsTheLatestPreset_data()
    {
        QTest::addColumn<QString>("latest"); // "", "built-in" or "user"
        QTest::addColumn<bool>("fromGroup");
        QTest::addColumn<QString>("offered");
        QTest::newRow("none, from a group") << "" << true << "New preset(3)";
        QTest::newRow("none") << "" << false << "New preset";
        QTest::newRow("built-in") << "built-in" << false << "Aurelle - edited";
        QTest::newRow("user") << "user" << false << "Warm";
    }

    void theOfferedNameFollowsTheLatestPreset()
    {
        QFETCH(QString, latest);
        QFETCH(bool, fromGroup);
        QFETCH(QString, offered);
        auto window = openWindow();
        // Stays null in the rows without a latest preset, and that null is announced as well.
        QSharedPointer<Preset> announced;
        if (latest == QLatin1String("built-in"))
            announced = window->presetManager()->findPreset(QStringLiteral("Aurelle"));
        else if (latest == QLatin1String("user"))
            announced = mine(window.get())->findPreset(QStringLiteral("Warm"));
        emit window->currentImage()->requestLatestPersistentPresetChange(announced);
        QStringList names;
        // Notes the offered name and rejects the dialog, so no preset is made. The list must end
        // up with exactly one entry, which also shows that the dialog came up once.
        ModalSeam::setRunner([&](QDialog *dialog) {
            if (auto *d = qobject_cast<NewPresetDialog *>(dialog))
                names << d->presetName();
            return int(QDialog::Rejected);
        });
        emit window->form()->presetWidget->requestCreateNewPreset(fromGroup ? mine(window.get()) : nullptr,
                                                                  QString());
        QCOMPARE(names, QStringList{offered});
        closeWindow(window);
    }

    // Accepting a user preset's own name replaces it in place: no new preset,
    // no new step, the photo keeps its preset.
    void aUserPresetIsReplacedInPlace()
    {
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        // Held as a shared pointer, so that the later lookup can be compared with this very object
        // and not just by name.
        const QSharedPointer<Preset> warm = mine(window.get())->findPreset(QStringLiteral("Warm"));
        emit photo->requestLatestPersistentPresetChange(warm);
        const QSharedPointer<Preset> before = photo->preset();
        const int steps = photo->undoStack()->count();
        // Accepts without touching the dialog, so the offered name, Warm, goes through unchanged.
        ModalSeam::setRunner([](QDialog *) { return int(QDialog::Accepted); });
        emit window->form()->presetWidget->requestCreateNewPreset(nullptr, QString());
        QCOMPARE(mine(window.get())->presets().size(), 3);
        QCOMPARE(mine(window.get())->findPreset(QStringLiteral("Warm")), warm);
        // Warm began with strength 70; afterwards it carries the photo's value. This is where the
        // replacement shows, since object, group size and step count all stay the same.
        QCOMPARE(warm->layerParams(0)->strength, before->layerParams(0)->strength);
        QCOMPARE(photo->preset(), before);
        QCOMPARE(photo->undoStack()->count(), steps);
        closeWindow(window);
    }

    // Typing an unknown group name is enough to create the group. The new preset goes into it,
    // becomes the photo's preset and adds exactly one undo step, unlike the replacement in place.
    void aNewGroupNameMakesTheGroup()
    {
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        const int steps = photo->undoStack()->count();
        ModalSeam::setRunner([](QDialog *dialog) {
            auto *d = qobject_cast<NewPresetDialog *>(dialog);
            d->setPresetName(QStringLiteral("Evening"));
            auto *groups = d->findChild<QComboBox *>(QStringLiteral("newGroupComboBox"));
            // setEditText() has no effect on a combo box without a line edit, so the box is made
            // editable first.
            groups->setEditable(true);
            groups->setEditText(QStringLiteral("Portraits"));
            return int(QDialog::Accepted);
        });
        emit window->form()->presetWidget->requestCreateNewPreset(nullptr, QString());
        PresetGroup *portraits = window->presetManager()->findGroup(QStringLiteral("Portraits"));
        QVERIFY(portraits);
        QCOMPARE(window->presetManager()->presetGroups().last(), portraits);
        const QSharedPointer<Preset> evening = portraits->findPreset(QStringLiteral("Evening"));
        QVERIFY(evening && !evening->readOnly);
        QCOMPARE(photo->preset()->name(), QStringLiteral("Evening"));
        QCOMPARE(photo->preset()->group.data(), portraits);
        QCOMPARE(photo->undoStack()->count(), steps + 1);
        closeWindow(window);
    }

    // The third column is just the beginning of the informative text, compared with startsWith().
    // An empty group goes straight to the warning; one with three presets has its count put first.
    void deletingAGroupAsksWithItsCount_data()
    {
        QTest::addColumn<int>("presets");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("informative");
        QTest::newRow("empty, yes") << 0 << true << "This operation cannot be undone.";
        QTest::newRow("three, yes") << 3 << true << "There are 3 preset";
        QTest::newRow("three, no") << 3 << false << "There are 3 preset";
    }

    void deletingAGroupAsksWithItsCount()
    {
        QFETCH(int, presets);
        QFETCH(bool, yes);
        QFETCH(QString, informative);
        auto window = openWindow();
        auto *group = new PresetGroup(QStringLiteral("Doomed"));
        for (int i = 0; i < presets; ++i)
            group->addPreset(userPreset(QStringLiteral("p%1").arg(i)));
        window->presetManager()->appendGroup(group);
        QStringList asked;
        ModalSeam::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            // Adds two strings per box, so the size of 2 checked below means one question was
            // asked.
            asked << box->text() << box->informativeText();
            return int(yes ? QMessageBox::Yes : QMessageBox::No);
        });
        emit window->form()->presetWidget->requestDeleteGroup(group);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0), QStringLiteral("Are you sure you want to delete the group:\n'Doomed'?"));
        QVERIFY2(asked.at(1).startsWith(informative), qPrintable(asked.at(1)));
        // Searches by name instead of using the group pointer, which may no longer be valid once
        // the deletion was confirmed. The result must match the answer: gone after Yes, still
        // there after No.
        QCOMPARE(window->presetManager()->findGroup(QStringLiteral("Doomed")) == nullptr, yes);
        closeWindow(window);
    }

    void deletingAPresetAsksFirst()
    {
        auto window = openWindow();
        // This reference keeps the preset alive after its deletion, so the group can still be
        // asked whether it contains it.
        const QSharedPointer<Preset> warm = mine(window.get())->findPreset(QStringLiteral("Warm"));
        // No comes first: the refusal has to leave the preset in place for the second round, which
        // then deletes it from the same window.
        for (const bool yes : {false, true}) {
            ModalSeam::setRunner([yes](QDialog *) { return int(yes ? QMessageBox::Yes : QMessageBox::No); });
            emit window->form()->presetWidget->requestDeletePreset(warm);
            QCOMPARE(mine(window.get())->presets().contains(warm), !yes);
        }
        closeWindow(window);
    }

    // typed: the name as the file dialog hands it; existing: a file already
    // holds the final name; answer: the replace question's answer.
    void parameterTextGoesToATxtFile_data()
    {
        // The ending is matched by case, so p.TXT becomes p.TXT.txt. The window asks about
        // replacing only where it appended the ending itself: a file dialog that was given "r"
        // could not have asked about r.txt, whereas q.txt was chosen as it stands. An answer of 0
        // marks rows in which no question is expected.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("params") << "params"
                                << "params.txt" << false << 0 << true;
        QTest::newRow(".TXT") << "p.TXT"
                              << "p.TXT.txt" << false << 0 << true;
        QTest::newRow("ends .txt, exists") << "q.txt"
                                           << "q.txt" << true << 0 << true;
        QTest::newRow("appended, exists, keep") << "r"
                                                << "r.txt" << true << int(QMessageBox::No) << false;
        QTest::newRow("appended, exists, replace") << "s"
                                                   << "s.txt" << true << int(QMessageBox::Yes) << true;
    }

    void parameterTextGoesToATxtFile()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(bool, existing);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QTemporaryDir folder;
        auto window = openWindow();
        const QString target = folder.filePath(written);
        // The known content "mine" shows later whether the file was kept or overwritten. The inner
        // scope closes the file, and so flushes it, before the export runs.
        if (existing) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
        ModalSeam::setSaveFileChooser(
            [&](QWidget *, const QString &, const QString &proposed, const QString &filter) {
                // The checks sit in a void lambda because the chooser itself must return a path,
                // and QVERIFY and QCOMPARE leave with a plain return.
                [&] {
                    QVERIFY(proposed.endsWith(QLatin1String("/LX_API_param.txt")));
                    QCOMPARE(filter, QStringLiteral("*.txt"));
                }();
                return folder.filePath(typed);
            });
        QStringList questions;
        QStringList messages;
        ModalSeam::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            // Sorts the boxes by their buttons: one with a No button is the replace question and
            // gets the row's answer, any other is a report and gets Ok.
            if (box->standardButtons().testFlag(QMessageBox::No)) {
                questions << box->text();
                return answer;
            }
            messages << box->text();
            return int(QMessageBox::Ok);
        });
        window->form()->actionExport_To_API->trigger();
        // Gives 1 just for the rows "r" and "s": q.txt exists but was typed in full, and the first
        // two targets do not exist yet.
        QCOMPARE(questions.size(), existing && typed != written ? 1 : 0);
        const QByteArray content = contentOf(target);
        if (replaced) {
            QCOMPARE(content, parameterExportFileContent(*window->currentImage()->preset()));
            // The report gives the final file name with its appended ending, without the folder.
            QCOMPARE(messages,
                     QStringList{QStringLiteral("API parameters successfully exported to:\n") + written});
        } else {
            QCOMPARE(content, QByteArray("mine"));
            QVERIFY(messages.isEmpty());
        }
        closeWindow(window);
    }

    // The shared file holds an ungrouped Warm and a Warm in a group.
    void quarnExportOfATakenName_data()
    {
        // One ungrouped Warm remains whatever the answer: cancelling keeps the old one,
        // overwriting puts the new one in its place, and a new name adds Warm 1 beside it.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("ungroupedWarm");
        QTest::addColumn<QString>("added");
        QTest::newRow("cancel") << int(DropNameCollisionDialog::Cancel) << 1 << QString();
        QTest::newRow("overwrite") << int(DropNameCollisionDialog::Overwrite) << 1 << "Warm";
        QTest::newRow("new name") << int(DropNameCollisionDialog::ChangeName) << 1 << "Warm 1";
    }

    void quarnExportOfATakenName()
    {
        QFETCH(int, answer);
        QFETCH(int, ungroupedWarm);
        QFETCH(QString, added);
        auto window = openWindow();
        const QString path = sharedPresetFile();
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            // Strength 11 marks the ungrouped Warm and 22 the grouped one. The groups are raw
            // pointers that deleteGroups() frees, so it is called after the file has been written.
            PresetFileContents stored;
            stored.appendPreset(userPreset(QStringLiteral("Warm"), 11));
            auto *group = new PresetGroup(QStringLiteral("G"));
            group->addPreset(userPreset(QStringLiteral("Warm"), 22));
            stored.setGroups({group});
            QVERIFY(writePresetFile(stored, path));
            stored.deleteGroups();
        }
        const QByteArray original = contentOf(path);
        // The dialog is never shown; it just carries the name and description into the export.
        NewPresetDialog dialog(window->presetManager(), true);
        dialog.setPresetName(QStringLiteral("Warm"));
        dialog.setDescription(QStringLiteral("golden hour"));
        QStringList messages;
        bool askedBeforeWriting = false;
        ModalSeam::setRunner([&](QDialog *d) {
            if (auto *collision = qobject_cast<DropNameCollisionDialog *>(d)) {
                // Compares the file while the question is still open, which proves that nothing
                // was written before the answer.
                askedBeforeWriting = contentOf(path) == original;
                // The unique name is filled in whatever the answer. In the overwrite row the
                // preset must still be stored as Warm, so the text counts only when a new name was
                // chosen.
                collision->findChild<QLineEdit *>()->setText(collision->uniqueName());
                return answer;
            }
            messages << qobject_cast<QMessageBox *>(d)->text();
            return int(QMessageBox::Ok);
        });
        // The values are copied out because the pointer refers to the photo's live preset: a
        // change made in place during the export would show through it and could not be noticed by
        // comparing pointers.
        const QSharedPointer<Preset> live = window->currentImage()->preset();
        const QString liveName = live->name();
        const bool liveReadOnly = live->readOnly;
        const int liveVersion = live->version;
        window->onExportToQuarn(&dialog);
        QVERIFY(askedBeforeWriting);
        PresetFileContents after = readPresetFile(path, false, false);
        // The Warm inside the group must survive every answer with its strength of 22: a name is
        // taken only among the ungrouped presets.
        QCOMPARE(after.groups().size(), 1);
        QCOMPARE(after.groups().first()->presets().size(), 1);
        QCOMPARE(after.groups().first()->presets().first()->layerParams(0)->strength, 22);
        int warm = 0;
        QStringList ungrouped;
        for (const QSharedPointer<Preset> &p : after.presets()) {
            ungrouped << p->name();
            warm += p->name() == QLatin1String("Warm");
        }
        QCOMPARE(warm, ungroupedWarm);
        if (added.isEmpty()) {
            // After cancelling, the file has to match byte for byte, not merely hold the same
            // presets.
            QCOMPARE(contentOf(path), original);
            QVERIFY(messages.isEmpty());
        } else {
            QCOMPARE(ungrouped.size(), answer == DropNameCollisionDialog::Overwrite ? 1 : 2);
            QVERIFY(ungrouped.contains(added));
            QCOMPARE(messages, QStringList{QStringLiteral("Preset successfully exported to Quarn")});
        }
        after.deleteGroups();
        // The photo's own preset is untouched.
        QCOMPARE(live->name(), liveName);
        QCOMPARE(live->readOnly, liveReadOnly);
        QCOMPARE(live->version, liveVersion);
        closeWindow(window);
    }

    void aSharedFileThatDoesNotParseIsLeftAlone()
    {
        auto window = openWindow();
        const QString path = sharedPresetFile();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Breaks off inside the closing profile tag, so an XML parser cannot read it to the end.
        // Adding a preset would mean rewriting the file and losing what it holds, hence the byte
        // comparison below.
        const QByteArray broken = "<?xml version=\"1.0\"?><profiles><profile><name>A</name></prof";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(broken);
        }
        NewPresetDialog dialog(window->presetManager(), true);
        dialog.setPresetName(QStringLiteral("Fresh"));
        QStringList messages;
        ModalSeam::setRunner([&](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d))
                messages << box->text();
            return int(QDialog::Accepted);
        });
        // Must be announced before the export. It keeps the warning out of the log and also makes
        // the test fail if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Shared preset file left alone")));
        window->onExportToQuarn(&dialog);
        QCOMPARE(contentOf(path), broken);
        QCOMPARE(messages, QStringList{QStringLiteral("failed exporting preset")});
        closeWindow(window);
    }

    // Preset files of the user's folder that could not be taken as they stand
    // are named once, when the window is up, and left exactly as they are.
    void skippedUserPresetFilesAreNamedOnceAtStart()
    {
        // File names are appended to this string directly, so it has to end with a separator.
        const QString folder = Environment::presetsFolder();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray group =
            "<group><names><name lang=\"user\">%1</name></names><readonly>false</readonly>"
            "<profile><names><name lang=\"user\">%1 1</name></names><LXVersion>3</LXVersion>"
            "</profile></group>";
        // replace() changes the array it is called on, so it works on a copy of the template. It
        // fills in both places: "Half" gives a group Half with one preset, Half 1.
        const auto groupNamed = [&](const char *name) { return QByteArray(group).replace("%1", name); };
        // Cut ends within its first group, Half has a whole group before the broken one, and Two
        // is well-formed but holds two groups. All three must be reported, even where a part could
        // be read; Good, with its single group, must not.
        const QMap<QString, QByteArray> files = {
            {QStringLiteral("Cut.preset"),
             "<?xml version=\"1.0\"?><profiles><group><names><name lang=\"user\">Cu"},
            {QStringLiteral("Half.preset"),
             "<?xml version=\"1.0\"?><profiles>" + groupNamed("Half") + "<group><names><name>"},
            {QStringLiteral("Two.preset"),
             "<?xml version=\"1.0\"?><profiles>" + groupNamed("One") + groupNamed("Other") + "</profiles>"},
            {QStringLiteral("Good.preset"),
             "<?xml version=\"1.0\"?><profiles>" + groupNamed("Good") + "</profiles>"},
        };
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            QFile file(folder + it.key());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        // The box's heading and the named files below it.
        struct {
            QStringList texts;
        } boxes;
        // Installed before the first window is built, since the report comes up unasked at start.
        // Both windows add to the same list.
        ModalSeam::setRunner([&boxes](QDialog *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                boxes.texts << box->text() + QLatin1Char('\n') + box->informativeText();
            return int(QDialog::Accepted);
        });
        {
            auto window = std::make_unique<MainWindow>(nullptr, &m_defaults, ordinaryOptions());
            QTRY_COMPARE(boxes.texts.size(), 1);
            const QString told = boxes.texts.first();
            for (const char *name : {"Cut.preset", "Half.preset", "Two.preset"})
                QVERIFY2(told.contains(QLatin1String(name)), qPrintable(told));
            QVERIFY2(!told.contains(QLatin1String("Good.preset")), qPrintable(told));
            // Gives a second box time to appear before the count is checked again.
            settleWork();
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY(window->presetManager()->findGroup(QStringLiteral("Good")));
            closeWindow(window);
        }
        // The skipped files are left as they were (a whole one is saved anew).
        for (const char *name : {"Cut.preset", "Half.preset", "Two.preset"})
            QCOMPARE(contentOf(folder + QLatin1String(name)), files.value(QLatin1String(name)));
        // A folder whose files are all whole says nothing.
        for (const char *name : {"Cut.preset", "Half.preset", "Two.preset"})
            QVERIFY(QFile::remove(folder + QLatin1String(name)));
        {
            auto window = std::make_unique<MainWindow>(nullptr, &m_defaults, ordinaryOptions());
            settleWork();
            QCoreApplication::processEvents();
            // Still the one entry from the first window, so this window reported nothing.
            QCOMPARE(boxes.texts.size(), 1);
            closeWindow(window);
        }
        ModalSeam::setRunner({});
        // Removed by hand because cleanup() does not touch the presets folder, and a later window
        // would load the group.
        QFile::remove(folder + QStringLiteral("Good.preset"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it,
// at the end.
LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowPresets)
#include "tst_mainwindowpresets.moc"
