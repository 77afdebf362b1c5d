// The main window built as start-up builds it (offscreen, fake platform):
// what its construction shows and hides, the start routing and its two
// failures, the usage session, opening through the Open action, and what the
// window leaves behind when it goes.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/presets/presetcarousel.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetmodel.h"
#include "ui/presets/presetwidget.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QUndoGroup>
#include <QUndoStack>

#include <sqlite3.h>

#include <memory>

namespace
{

// Ends in a slash because the tests append bare file names with a plus sign.
const QString kPhotos = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/");

// Lists the object names of the widgets in the right toolbar's layout, from first to last. Items
// that hold no widget, such as spacers, are skipped. A layout keeps the items of hidden widgets,
// so a name that is absent here was taken out of the layout, not merely hidden.
QStringList panelOrder(Ui::MainWindow *ui)
{
    QStringList names;
    QLayout *stack = ui->rightToolbarScrollAreaContents->layout();
    for (int i = 0; i < stack->count(); ++i)
        if (QWidget *w = stack->itemAt(i)->widget())
            names << w->objectName();
    return names;
}

} // namespace

// Each test builds a real MainWindow from a set of LaunchOptions and reads the outcome from its
// form, its open-file manager and its preset manager. The fake platform hub is installed once,
// before the first window. Settings are cleared before every test, but files and tracked events
// outlast a test, so tests delete the preset files they leave and count events as differences.
// Destroying the window is a tested step in itself: that is when settings, user groups and the
// session are written.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    QVEKParams m_defaults{4};

    // Passes no platform, so the start files come from the options alone. The caller owns the
    // window, and resetting the pointer or leaving the scope closes it.
    std::unique_ptr<MainWindow> build(LaunchOptions *options)
    {
        return std::make_unique<MainWindow>(nullptr, &m_defaults, options);
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
    }

    // Qt Test runs this before each data row too, so a view mode stored by one row cannot reach
    // the next.
    void init() { QSettings().clear(); }

    void ordinaryStartShowsBrowsingAndBothBars()
    {
        auto window = build(ordinaryOptions());
        Ui::MainWindow *ui = window->form();
        QVERIFY(window->isReady());
        // The window is not shown by these tests, so isVisible() would be false for its child
        // widgets. isVisibleTo(w) tells whether a widget would appear once the window does.
        QWidget *w = window.get();
        QVERIFY(ui->openFileBrowser->isVisibleTo(w));
        QVERIFY(ui->filmStripWidget->isVisibleTo(w));
        QVERIFY(ui->menubar->isVisibleTo(w));
        QVERIFY(ui->left_toolbar->isVisibleTo(w));
        QVERIFY(ui->right_toolbar->isVisibleTo(w));
        QVERIFY(!ui->closeAndSaveButton->isVisibleTo(w));
        QVERIFY(!ui->nUpViewButton->isVisibleTo(w));
        QVERIFY(!ui->actionHelpVantrel->isVisible());
        QCOMPARE(ui->cancelButton->text(), QStringLiteral("Close"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumetta Tessaro v3"));
        QCOMPARE(ui->aboutButton->text(), QStringLiteral("About v:3.6.1.1299"));
        QCOMPARE(ui->progressLabel->text(), QString());
        // The home screen stands in while nothing is open.
        QVERIFY(ui->homeScreen->isVisibleTo(w));
        QVERIFY(!ui->pageGridView->isVisibleTo(w));
        // The standard configuration drops the six-up entry and Save and Close.
        QVERIFY(!ui->menuView->actions().contains(ui->actionSixUpView));
        QVERIFY(!ui->menuFile->actions().contains(ui->actionSaveAndClose));
        QVERIFY(!ui->quickCorrectWidget->isEnabled());
    }

    void applyButtonReadsSaveAllFromTwoStartFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList() << "Save";
        QTest::newRow("one") << QStringList{kPhotos + "coffee.png"} << "Save";
        QTest::newRow("two") << QStringList{kPhotos + "coffee.png", kPhotos + "chelsea.png"} << "Save All";
    }

    void applyButtonReadsSaveAllFromTwoStartFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        auto window = build(ordinaryOptions(files));
        QCOMPARE(window->form()->applyButton->text(), text);
        QCOMPARE(window->openFileManager()->files().size(), files.size());
        // Sync needs at least one open photo: it is disabled for the row without files and enabled
        // for one or two.
        QCOMPARE(window->form()->actionSync->isEnabled(), !files.isEmpty());
    }

    void editMenuStartsWithUndoAndRedo()
    {
        auto window = build(ordinaryOptions());
        Ui::MainWindow *ui = window->form();
        const QList<QAction *> actions = ui->menuEdit->actions();
        // Guards the fixed positions 0 to 4 read below, since at() must not be given an index past
        // the end.
        QVERIFY(actions.size() >= 5);
        QCOMPARE(actions.at(0)->shortcut(), QKeySequence(QKeySequence::Undo));
        QCOMPARE(actions.at(1)->shortcut(), QKeySequence(QKeySequence::Redo));
        QVERIFY(actions.at(2)->isSeparator());
        QCOMPARE(actions.at(3), ui->actionCopySettings);
        QCOMPARE(actions.at(4), ui->actionPasteSettings);
        QCOMPARE(ui->undoButton->defaultAction(), actions.at(0));
        QVERIFY(!ui->undoButton->isEnabled());
    }

    void eachHideOptionRemovesItsPanel_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("panel");
        QTest::newRow("eyes") << 0 << "eyesWidget";
        QTest::newRow("face") << 1 << "faceWidget";
        QTest::newRow("face selection") << 2 << "faceSelectionWidget";
        QTest::newRow("makeup") << 3 << "makeupWidget";
        QTest::newRow("skin") << 4 << "skinWidget";
        QTest::newRow("raw") << 5 << "RawAdjustmentsWidget";
    }

    void eachHideOptionRemovesItsPanel()
    {
        QFETCH(int, option);
        QFETCH(QString, panel);
        QStringList all;
        {
            // Takes the full panel order from an ordinary window, which is gone again before the
            // second one is built. Expecting that list minus one name also proves that the
            // remaining panels keep their order.
            auto window = build(ordinaryOptions());
            all = panelOrder(window->form());
        }
        LaunchOptions *options = ordinaryOptions();
        // The option column indexes this array, so its order has to follow the data rows: row
        // "makeup" carries 3, which picks hideMakeupPanel and expects makeupWidget to go.
        bool *flags[] = {&options->hideEyesPanel,   &options->hideFacePanel, &options->hideFaceSelectionPanel,
                         &options->hideMakeupPanel, &options->hideSkinPanel, &options->hideRawPanel};
        *flags[option] = true;
        auto window = build(options);
        QStringList expected = all;
        QVERIFY(expected.removeOne(panel));
        QCOMPARE(panelOrder(window->form()), expected);
        // The panel must still exist as a child of the window, because the result of findChild is
        // used directly. Hiding takes it out of the layout without deleting it.
        QVERIFY(!window->findChild<QWidget *>(panel)->isVisibleTo(window.get()));
    }

    void withoutBrowsingTheBrowserAndStripAreHidden()
    {
        LaunchOptions *options = ordinaryOptions();
        // This flag also governs browsing: with it off, the file browser, film strip and sync
        // controls disappear and the cancel button reads "Cancel" instead of "Close".
        options->useStartPreset = false;
        auto window = build(options);
        Ui::MainWindow *ui = window->form();
        QVERIFY(!ui->openFileBrowser->isVisibleTo(window.get()));
        QVERIFY(!ui->filmStripWidget->isVisibleTo(window.get()));
        QVERIFY(!ui->syncButton->isVisibleTo(window.get()));
        QVERIFY(!ui->actionSync->isVisible());
        QCOMPARE(ui->cancelButton->text(), QStringLiteral("Cancel"));
    }

    void startPresetIsChosen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("by name") << "Aurelle" << true;
        QTest::newRow("unknown name") << "No Such Preset" << false;
    }

    void startPresetIsChosen()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        LaunchOptions *options = ordinaryOptions();
        options->startPresetName = name;
        // Has to be registered before the window is built, as the message is logged during
        // construction. Qt Test fails the test if an announced message never comes, so this also
        // checks that the fallback is reported.
        if (!found)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Chosen preset not found: ") + name));
        auto window = build(options);
        QVERIFY(window->isReady());
        const QSharedPointer<Preset> preset = window->openFileManager()->preset();
        QVERIFY(preset);
        if (found)
            QCOMPARE(preset->name(), name);
        else
            QCOMPARE(preset, window->presetManager()->firstPreset());
    }

    void startPresetFromTheLastUsedFile()
    {
        // A profile equal to a shipped preset's parameters stands for that preset.
        QSharedPointer<Preset> shipped;
        {
            auto window = build(ordinaryOptions());
            shipped = window->presetManager()->findPreset(QStringLiteral("Aurelle"));
            QVERIFY(shipped);
            auto copy = QSharedPointer<Preset>::create();
            copy->copyFrom(shipped);
            // The new name rules out a match by name. The file holds "Renamed" with Aurelle's
            // parameters, and the next start must still choose "Aurelle".
            copy->setName(QStringLiteral("Renamed"));
            PresetFileContents contents;
            contents.appendPreset(copy);
            QVERIFY(writePresetFile(contents, Environment::lastUsedPresetPath()));
        }
        LaunchOptions *options = ordinaryOptions();
        // With no preset asked for by name, the start turns to the last used file.
        options->startPresetName.clear();
        auto window = build(options);
        QCOMPARE(window->openFileManager()->preset()->name(), QStringLiteral("Aurelle"));
        // Removed so that a later start without a preset name does not pick it up.
        QFile::remove(Environment::lastUsedPresetPath());
    }

    void noPresetAtAllEndsTheStartWithCodeTwo()
    {
        // Unregisters the compiled-in presets, so the start finds none to choose from.
        Q_CLEANUP_RESOURCE(presets);
        LaunchOptions *options = ordinaryOptions({kPhotos + "coffee.png"});
        options->startPresetName.clear();
        QTest::ignoreMessage(QtDebugMsg, "No presets loaded");
        auto window = build(options);
        // Comes before the first check because a failing QVERIFY returns at once, which would
        // leave the following tests without presets.
        registerPresetResources();
        QVERIFY(!window->isReady());
        QCOMPARE(window->exitCode(), 2);
        QVERIFY(window->openFileManager()->files().isEmpty());
    }

    void unsupportedStartFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("one of two") << QStringList{kPhotos + "coffee.png", kPhotos + "README.md"}
                                    << "One or more files are in unsupported format" << 1 << 0;
        QTest::newRow("all") << QStringList{kPhotos + "README.md"}
                             << "Files are in unsupported format, the application will close" << 0 << 2;
    }

    // A start file that cannot be opened raises one box, and the wording depends on what is left.
    // With coffee.png and README.md one photo opens and the exit code stays 0; with README.md
    // alone nothing opens and the code is 2.
    void unsupportedStartFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, box);
        QFETCH(int, opened);
        QFETCH(int, exitCode);
        const int eventsBefore = eventsNamed(QStringLiteral("image_opened")).size();
        // Must exist before the window, since the boxes come up while it is being constructed.
        BoxRecorder boxes;
        auto window = build(ordinaryOptions(files));
        QCOMPARE(boxes.texts, QStringList{box});
        QCOMPARE(window->exitCode(), exitCode);
        QCOMPARE(window->openFileManager()->files().size(), opened);
        const QStringList events = eventsNamed(QStringLiteral("image_opened"));
        // One event covers the whole start and carries the number of photos opened, here "1"
        // although two files were given. When nothing opens, no event is added.
        QCOMPARE(events.size(), eventsBefore + (opened ? 1 : 0));
        if (opened)
            QVERIFY2(events.last().contains(QStringLiteral("\"text\" : \"1\"")), qPrintable(events.last()));
    }

    void jobModeIgnoresStartFiles()
    {
        LaunchOptions *options = ordinaryOptions({kPhotos + "coffee.png", kPhotos + "README.md"});
        options->jobMode = true;
        // README.md raises a box in an ordinary start, so an empty record shows that job mode did
        // not handle the list.
        BoxRecorder boxes;
        auto window = build(options);
        QVERIFY(window->isReady());
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(window->openFileManager()->files().isEmpty());
    }

    void sessionStartsWithTheWindowAndIsWrittenAtTheEnd()
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/korvane/apptrack/";
        // Emptied first, so that a file found at the end must come from this session.
        QDir(folder).removeRecursively();
        const int before = eventsNamed(QStringLiteral("session_start")).size();
        auto window = build(ordinaryOptions());
        QCOMPARE(eventsNamed(QStringLiteral("session_start")).size(), before + 1);
        // The session's start is already tracked when the window is built; its file is looked for
        // only after the window is destroyed.
        window.reset();
        QVERIFY(!QDir(folder).entryList(QDir::Files).isEmpty());
    }

    void closingWritesStateGroupsAndRestoresTheCursor()
    {
        auto window = build(ordinaryOptions());
        auto *group = new PresetGroup(QStringLiteral("Mine"));
        auto preset = QSharedPointer<Preset>::create();
        preset->copyFrom(window->presetManager()->firstPreset());
        preset->setName(QStringLiteral("Mine 1"));
        group->addPreset(preset);
        window->presetManager()->appendGroup(group);
        // Left set on purpose: the closing window has to take the override cursor away.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        window.reset();
        QVERIFY(!QGuiApplication::overrideCursor());
        QSettings settings;
        // The key must match the stored one letter for letter, or the value comes back empty.
        QVERIFY(!settings.value(QStringLiteral("WindowGemetry")).toByteArray().isEmpty());
        QVERIFY(!settings.value(QStringLiteral("WindowState")).toByteArray().isEmpty());
        QVERIFY(QFile::exists(Environment::presetsFolder() + QStringLiteral("Mine.preset")));
        // The next start finds the group among the user's.
        auto next = build(ordinaryOptions());
        QVERIFY(next->presetManager()->findGroup(QStringLiteral("Mine")));
        QFile::remove(Environment::presetsFolder() + QStringLiteral("Mine.preset"));
    }

    // A user group is removed: the carousel lets go of it first, then its file
    // goes, and the preset panel follows last. Seen from the panel's model at
    // the moment it drops the group's row.
    void removingAGroupUpdatesCarouselFileThenPanel()
    {
        {
            // This first window only creates the file: the group is written to Gone.preset when
            // the window goes at the end of the scope. The second window then loads it as a user's
            // group.
            auto first = build(ordinaryOptions());
            auto *group = new PresetGroup(QStringLiteral("Gone"));
            auto preset = QSharedPointer<Preset>::create();
            preset->copyFrom(first->presetManager()->firstPreset());
            preset->setName(QStringLiteral("Gone 1"));
            group->addPreset(preset);
            first->presetManager()->appendGroup(group);
        }
        const QString file = Environment::presetsFolder() + QStringLiteral("Gone.preset");
        QVERIFY(QFile::exists(file));
        auto window = build(ordinaryOptions());
        PresetGroup *group = window->presetManager()->findGroup(QStringLiteral("Gone"));
        QVERIFY(group);
        PresetCarousel *carousel = window->form()->presetCarousel;
        // Makes the doomed group the current one, otherwise the carousel would have nothing to let
        // go of.
        carousel->setCurrentPresetGroup(group, true);
        QCOMPARE(carousel->currentGroup(), group);
        bool seen = false;
        bool carouselLetGo = false;
        bool fileGone = false;
        // The signal fires just before the row leaves the model, so the lambda records what has
        // happened by then. Checks made after removeGroup returns would see only the end state and
        // could not tell the order.
        connect(window->form()->presetWidget->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [&] {
            seen = true;
            carouselLetGo = carousel->currentGroup() != group;
            fileGone = !QFile::exists(file);
        });
        window->presetManager()->removeGroup(group);
        // Without this, a signal that never came would look like a wrong order in the two checks
        // below.
        QVERIFY(seen);
        QVERIFY(carouselLetGo);
        QVERIFY(fileGone);
        QVERIFY(!window->presetManager()->findGroup(QStringLiteral("Gone")));
    }

    void restoredSwitches_data()
    {
        QTest::addColumn<QVariant>("viewMode");
        QTest::addColumn<bool>("dual");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("dual") << QVariant(1) << true;
        QTest::newRow("unknown") << QVariant(7) << false;
    }

    void restoredSwitches()
    {
        QFETCH(QVariant, viewMode);
        QFETCH(bool, dual);
        // The "absent" row holds an invalid QVariant and writes nothing, so the window meets a
        // missing key. The stored 1 selects the dual view, while the unknown 7 falls back to
        // single.
        if (viewMode.isValid())
            QSettings().setValue(QStringLiteral("ViewMode"), viewMode);
        auto window = build(ordinaryOptions());
        Ui::MainWindow *ui = window->form();
        QCOMPARE(ui->doubleViewButton->isChecked(), dual);
        QCOMPARE(ui->singleViewButton->isChecked(), !dual);
        // Without a stored choice the panels collapse automatically.
        QVERIFY(ui->autoCollapseButton->isChecked());
        QVERIFY(!ui->uniqueV3Button->isChecked());
    }

    void singlePhotoWithUnsetParametersTakesTheDefaultPreset()
    {
        LaunchOptions *options = ordinaryOptions();
        options->useStartPreset = false;
        QVEKParams unset(4);
        // An opacity of -1 in layer 0 marks the parameters as unset, which makes the window give
        // the photo the default preset.
        unset.layerParams(0).lxOpacity = -1;
        QVEKPlatform *platform = PlatformFactory::create(0);
        // Built directly because build() passes no platform, and here the single photo comes from
        // the platform, not from the options.
        auto window = std::make_unique<MainWindow>(platform, &unset, options);
        const QList<SharedVekImage> files = window->openFileManager()->files();
        QCOMPARE(files.size(), 1);
        const SharedVekImage photo = files.first();
        QCOMPARE(photo->preset()->name(), window->presetManager()->defaultPreset()->name());
        // Taking the default preset is part of opening, so it must not appear as a step the user
        // could undo.
        QCOMPARE(photo->undoStack()->count(), 0);
        QCOMPARE(photo->loadStatus(), VekImage::Loaded);
        // The window goes first because it was given a plain pointer to the platform, which is
        // deleted next.
        window.reset();
        delete platform;
    }

    void openActionOpensTheChosenPhotos()
    {
        auto window = build(ordinaryOptions());
        QString offeredFilter;
        // Stands in for the file dialog: it records the filter offered and answers with two
        // photos.
        ModalSeam::setFilesChooser([&](QWidget *, const QString &, const QString &, const QString &filter) {
            offeredFilter = filter;
            return QStringList{kPhotos + "rocket.jpg", kPhotos + "chelsea.png"};
        });
        window->form()->actionOpen->trigger();
        // Cleared before the checks, so a failing one cannot leave this chooser, with its
        // references to local variables, installed for later tests.
        ModalSeam::setFilesChooser({});
        QVERIFY(offeredFilter.startsWith(QLatin1String("Images (*.jpg *.jpeg *.tif *.tiff")));
        QCOMPARE(window->openFileManager()->filePaths(),
                 (QStringList{kPhotos + "rocket.jpg", kPhotos + "chelsea.png"}));
        // The full path of the first chosen file is remembered, not its folder.
        QCOMPARE(QSettings().value(QStringLiteral("LastOpenPath")).toString(), kPhotos + "rocket.jpg");
        // Each open photo brings its own undo stack, so two photos make two.
        QCOMPARE(window->undoGroup()->stacks().size(), 2);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
