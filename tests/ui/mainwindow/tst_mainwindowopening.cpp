// The roads by which photos open in the main window, offscreen with the fake
// platform (and the real RAW engine to tell RAW files it can develop): a
// folder, unsupported paths, the RAW question and the RAW editor hand-over,
// Close All during loads, the home screen's click, and the batch-job roads
// (dropped folders and files, a job handed in and its completion marker).

#include "../../fakes/fakevekplatform.h"
#include "../../platform/fixturewriter.h"
#include "mainwindowtestsupport.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "platform/facade/ivekplatform.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/presets/presetmanager.h"
#include "ui/widgets/waitingspinnerwidget.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QUndoStack>

#include <memory>

namespace
{

// Runs ten rounds of waiting for the thread pool and then running the event loop for 10 ms. A
// finished task can queue a call to the main thread, and that call can start new pool work, so one
// round could return too early. The pool wait has no time limit: whatever holds a task back must
// be released before this is called.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QThreadPool::globalInstance()->waitForDone(-1);
        QTest::qWait(10);
    }
}

// Creates an empty file, or empties one that is already there. QVERIFY returns only from this
// helper, so after a failure the test is marked failed but its caller runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Writes a real 64 x 48 DNG, as the empty files from touch() hold nothing a RAW engine could read.
// Returns the path, or an empty string on failure, which callers check before they open it.
QString writeRaw(const QString &path)
{
    if (!FixtureWriter::writeDng(path, 64, 48, FixtureWriter::solid(120, 100, 80), "Lumetta", "Test Body"))
        return QString();
    return path;
}

// Answers the RAW question (Develop or Open, the check box as given) and
// records each question's text; every other box is accepted.
struct RawAnswers {
    // The answers are read when the question appears, not when the runner is installed, so a test
    // may set them after construction.
    bool develop = false;
    bool remember = false;
    int questions = 0;
    RawAnswers()
    {
        // The runner keeps this object's address, so the object must stay where it was built while
        // the runner is installed.
        ModalSeam::setRunner([this](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            // The RAW question is told from other boxes by the start of its informative text;
            // other dialogs are accepted and not counted.
            if (!box || !box->informativeText().startsWith(QLatin1String("You are opening RAW files")))
                return int(QDialog::Accepted);
            ++questions;
            // Set before the click, so the check box already holds its answer when the button's
            // handlers run.
            box->checkBox()->setChecked(remember);
            // The choice is made by clicking the button with the matching text. The value returned
            // afterwards is 0 for Develop and Open alike.
            for (QAbstractButton *button : box->buttons())
                if (button->text() == (develop ? QLatin1String("Develop") : QLatin1String("Open")))
                    button->click();
            return 0;
        });
    }
    // The runner points at this object, so it must go before the object does.
    ~RawAnswers() { ModalSeam::setRunner({}); }
};

// Stands in for the RAW editor: records what it was given and keeps the
// close hand-back for the test to call.
struct EditorStandIn {
    // One entry per launch, holding that launch's photos, so the size counts how often the editor
    // was started.
    QList<QList<SharedVekImage>> openings;
    std::function<void(const RawEditorChanges &)> close;
    EditorStandIn()
    {
        // Returns at once without calling the hand-back, so the window stays in its "editor is
        // open" state until the test calls close. Each launch overwrites close; only the latest
        // one can be called.
        MainWindow::setRawEditorLauncher([this](const QList<SharedVekImage> &photos, const SharedVekImage &,
                                                std::function<void(const RawEditorChanges &)> closed) {
            openings << photos;
            close = std::move(closed);
        });
    }
    ~EditorStandIn() { MainWindow::setRawEditorLauncher({}); }
};

// Gives bare file names in list order, so comparisons check the order too and don't depend on the
// temporary folder's path.
QStringList pathsOf(const QList<SharedVekImage> &images)
{
    QStringList out;
    for (const SharedVekImage &image : images)
        out << QFileInfo(image->filePath()).fileName();
    return out;
}

} // namespace

// Each test builds its own window, while the fake hub, the default parameters and the RAW engine
// are shared by them all. Dialogs, the file chooser and the RAW editor are replaced through static
// setters, so a replacement outlives the test that set it unless it is cleared; those that capture
// locals or a helper object must be cleared before these go.
class TestMainWindowOpening : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    // Windows get a pointer to this object, so it must outlive them; as a member of the test class
    // it does.
    QVEKParams m_defaults{4};
    QLibrary *m_rawEngine = nullptr;

    // The window is built but not shown. A test that needs real mouse clicks has to show it and
    // wait for it to be exposed.
    std::unique_ptr<MainWindow> build(LaunchOptions *options = ordinaryOptions())
    {
        return std::make_unique<MainWindow>(nullptr, &m_defaults, options);
    }

    // Unloads first, then lets pool tasks and queued calls finish while the window still exists,
    // and only then destroys it. The pointer is null afterwards and can take a new window.
    void close(std::unique_ptr<MainWindow> &window)
    {
        window->unloadAllImages();
        settle();
        window.reset();
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
        // The wide strings are kept in locals because the loader gets raw pointers into them.
        const std::wstring support =
            (Environment::pluginPath() + QStringLiteral("/supportfiles")).toStdWString();
        const std::wstring engine = Environment::rawEngineFolder().toStdWString();
        m_rawEngine = VEKPlatformLoadRawLibrary(
            (Environment::pluginPath() + QStringLiteral("/zendlesdk")).toUtf8().constData(), support.c_str(),
            engine.c_str(), nullptr);
        // A failure here makes Qt Test skip all the tests of the class, so none runs without the
        // engine.
        QVERIFY(m_rawEngine);
        Environment::setRawEnginePath(m_rawEngine);
    }

    // Runs before each test and each data row. Without it, a remembered "AlwaysOpenRawEditor" from
    // one row would answer the question in the next.
    void init() { QSettings().clear(); }

    // The files are made in the order b, A and expected as A, b, so creation order can't pass for
    // sorting. The upper-case extension of b.JPG must be accepted too.
    void aFolderOpensItsFilesByNameWithoutSubfolders()
    {
        QTemporaryDir folder;
        touch(folder.filePath("b.JPG"));
        touch(folder.filePath("A.jpg"));
        QDir(folder.path()).mkdir(QStringLiteral("sub"));
        touch(folder.filePath("sub/c.jpg"));
        auto window = build();
        window->openFiles({folder.path()}, true);
        QCOMPARE(pathsOf(window->openFileManager()->files()), (QStringList{"A.jpg", "b.JPG"}));
        close(window);
    }

    // The unsupported path stands between two good ones, so it must be skipped without ending the
    // opening or disturbing the order of the rest.
    void unsupportedPathsGiveOneBoxAndTheOthersOpen()
    {
        QTemporaryDir folder;
        touch(folder.filePath("one.jpg"));
        touch(folder.filePath("two.png"));
        touch(folder.filePath("three.xyz"));
        auto window = build();
        BoxRecorder boxes;
        window->openFiles(
            {folder.filePath("one.jpg"), folder.filePath("three.xyz"), folder.filePath("two.png")}, true);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("One or more files are in unsupported format")});
        QCOMPARE(pathsOf(window->openFileManager()->files()), (QStringList{"one.jpg", "two.png"}));
        // The newest event must carry the count of photos that opened, 2, not the 3 paths given.
        // The quotes in the pattern keep it from matching a number such as 12.
        const QStringList opened = eventsNamed(QStringLiteral("image_opened"));
        QVERIFY2(!opened.isEmpty() && opened.last().contains(QLatin1String("\"2\"")),
                 qPrintable(opened.join('\n')));
        close(window);
    }

    void rawPhotosAreOfferedToTheEditor_data()
    {
        QTest::addColumn<QVariant>("stored"); // "AlwaysOpenRawEditor" before, invalid: absent
        QTest::addColumn<bool>("develop");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("editorOpenings");
        QTest::addColumn<QVariant>("storedAfter");
        // Stored 0 means develop, 1 means open, and an absent key means ask. The choice is stored
        // only when the box is ticked: this row goes from absent to 0, while "ask, open" stays
        // absent.
        QTest::newRow("ask, develop, remember") << QVariant() << true << true << 1 << 1 << QVariant(0);
        QTest::newRow("ask, open") << QVariant() << false << false << 1 << 0 << QVariant();
        QTest::newRow("ask, open, remember") << QVariant() << false << true << 1 << 0 << QVariant(1);
        // In the two "always" rows the prepared answer is the opposite of the stored choice, so a
        // question asked by mistake would change the outcome as well as the count.
        QTest::newRow("always develop") << QVariant(0) << false << false << 0 << 1 << QVariant(0);
        QTest::newRow("always open") << QVariant(1) << true << false << 0 << 0 << QVariant(1);
    }

    // Two RAW photos and a JPEG: one question, for the two RAW photos only.
    void rawPhotosAreOfferedToTheEditor()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, develop);
        QFETCH(bool, remember);
        QFETCH(int, questions);
        QFETCH(int, editorOpenings);
        QFETCH(QVariant, storedAfter);
        // An invalid value must leave the key absent, since absent is what brings up the question.
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), stored);
        QTemporaryDir folder;
        const QString a = writeRaw(folder.filePath("a.dng"));
        const QString b = writeRaw(folder.filePath("b.dng"));
        touch(folder.filePath("c.jpg"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        auto window = build();
        RawAnswers answers;
        answers.develop = develop;
        answers.remember = remember;
        EditorStandIn editor;
        // The JPEG lies between the two RAW photos, so the editor's list of a.dng and b.dng shows
        // that it was filtered out and the order kept.
        window->openFiles({a, folder.filePath("c.jpg"), b}, true);
        QCOMPARE(answers.questions, questions);
        QCOMPARE(editor.openings.size(), editorOpenings);
        if (editorOpenings) {
            QCOMPARE(pathsOf(editor.openings.first()), (QStringList{"a.dng", "b.dng"}));
            QVERIFY(!window->isEnabled());
        }
        // Reading an absent key gives an invalid QVariant, which is what the rows that store
        // nothing expect.
        QCOMPARE(QSettings().value(QStringLiteral("AlwaysOpenRawEditor")), storedAfter);
        // Empty when the editor was never launched, and calling an empty std::function throws.
        if (editor.close)
            editor.close({});
        QVERIFY(window->isEnabled());
        close(window);
    }

    // A folder given at start opens its photos, as one handed over later does,
    // and its RAW photo is offered for developing once the window runs; an
    // empty folder ends the start with the message.
    void aFolderGivenAtStartOpensItsPhotos()
    {
        QTemporaryDir folder;
        const QString raw = writeRaw(folder.filePath("b.dng"));
        QVERIFY(!raw.isEmpty());
        touch(folder.filePath("a.jpg"));
        touch(folder.filePath("C.png"));
        RawAnswers answers;
        EditorStandIn editor;
        auto window = build(ordinaryOptions({folder.path()}));
        QCOMPARE(window->exitCode(), 0);
        // The order ignores case: comparing character codes would put C.png first.
        QCOMPARE(pathsOf(window->openFileManager()->files()), (QStringList{"a.jpg", "b.dng", "C.png"}));
        // The question comes from the event loop after construction, so it has to be waited for.
        QTRY_COMPARE(answers.questions, 1);
        QCOMPARE(editor.openings.size(), 0);
        close(window);

        QTemporaryDir empty;
        BoxRecorder boxes;
        window = build(ordinaryOptions({empty.path()}));
        // With nothing to open, the constructor still returns a window; the failed start shows in
        // its exit code, 2 instead of 0.
        QCOMPARE(window->exitCode(), 2);
        QCOMPARE(boxes.texts, QStringList{"Files are in unsupported format, the application will close"});
        close(window);
    }

    // After "Develop, remember", the next RAW opening goes straight to the
    // editor; re-opening the folder offers its open RAW photos again.
    void rememberedDevelopAndReopenedFolder()
    {
        QTemporaryDir folder;
        const QString a = writeRaw(folder.filePath("a.dng"));
        QVERIFY(!a.isEmpty());
        auto window = build();
        RawAnswers answers;
        answers.develop = true;
        answers.remember = true;
        EditorStandIn editor;
        window->openFiles({folder.path()}, true);
        // The window is disabled while the editor is open, so the first editing round is ended
        // before the folder is opened again.
        editor.close({});
        window->openFiles({folder.path()}, true);
        // The second opening adds an editor launch but no question, which gives 1 and 2. The file
        // count of 1 below shows that a.dng was not added twice.
        QCOMPARE(answers.questions, 1);
        QCOMPARE(editor.openings.size(), 2);
        QCOMPARE(pathsOf(editor.openings.last()), QStringList{"a.dng"});
        QCOMPARE(window->openFileManager()->files().size(), 1);
        editor.close({});
        close(window);
    }

    // The editor's close hands each changed photo its developed settings and
    // every other photo its own; the window takes input again.
    void editorChangesReachThePhotos()
    {
        QTemporaryDir folder;
        const QString a = writeRaw(folder.filePath("a.dng"));
        const QString b = writeRaw(folder.filePath("b.dng"));
        // The stored 0 sends the photos straight to the editor, so no question needs answering
        // here.
        QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 0);
        auto window = build();
        EditorStandIn editor;
        window->openFiles({a, b}, true);
        QCOMPARE(editor.openings.size(), 1);
        const QList<SharedVekImage> photos = editor.openings.first();
        // A separate image for the same file plays the editor's copy; the photo the window holds
        // is changed only through the hand-back.
        SharedVekImage developed(new VekImage(a), &QObject::deleteLater);
        QSharedPointer<VEKRAWParams> changed = makeDefaultRawParams();
        changed->exposure = 1.5f;
        // Set so the test can see that this flag is not carried over to the photo with the
        // exposure.
        changed->previewDevelop = true;
        developed->setCorrectionParamsRaw(changed);
        const float exposureB = photos.at(1)->rawParams()->exposure;
        QVERIFY(!window->isEnabled());
        // Each change pairs the photo that was handed out with its developed copy. Only the first
        // photo is listed, so the second must keep the exposure read above.
        editor.close({{photos.at(0), developed}});
        QVERIFY(window->isEnabled());
        QCOMPARE(photos.at(0)->rawParams()->exposure, 1.5f);
        QVERIFY(!photos.at(0)->rawParams()->previewDevelop);
        QCOMPARE(photos.at(1)->rawParams()->exposure, exposureB);
        close(window);
    }

    void closeAllWhilePhotosLoadUnloadsThem()
    {
        QTemporaryDir folder;
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths << folder.filePath(QStringLiteral("%1.jpg").arg(i));
            touch(paths.last());
        }
        auto window = build();
        // Closed before the files are opened, so the loads can't finish before Close All is
        // triggered.
        m_hub->gate(FakeOp::Open).close();
        window->openFiles(paths, true);
        QTRY_VERIFY(window->imageLoader()->activeLoadCount() > 0);
        window->form()->actionCloseAll->trigger();
        // Opened only after Close All, so the held loads complete for photos that are already
        // closed. It must come before settle(), which waits for the pool without limit.
        m_hub->gate(FakeOp::Open).open();
        settle();
        QVERIFY(window->openFileManager()->files().isEmpty());
        QTRY_VERIFY(window->imageLoader()->loadedImages().isEmpty());
        window.reset();
    }

    void homeScreenClickOpensTheDialogOnlyWhileTheSpinnerIsStill()
    {
        auto window = build();
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        int dialogs = 0;
        // Counts the requests and returns an empty list, so a click opens no files.
        ModalSeam::setFilesChooser([&](QWidget *, const QString &, const QString &, const QString &) {
            ++dialogs;
            return QStringList();
        });
        // Clicks go to the viewport, the child widget that receives mouse events in a scroll area.
        QWidget *home = window->form()->homeScreen->viewport();
        auto *spinner = window->findChild<WaitingSpinnerWidget *>();
        QVERIFY(spinner);
        spinner->start();
        QTest::mouseClick(home, Qt::LeftButton, {}, home->rect().center());
        QCOMPARE(dialogs, 0);
        spinner->stop();
        QTest::mouseClick(home, Qt::LeftButton, {}, home->rect().center());
        QCOMPARE(dialogs, 1);
        // The chooser holds a reference to the local counter, so it is removed before the test
        // returns.
        ModalSeam::setFilesChooser({});
        window.reset();
    }

    // A dropped folder leaves the source field editable; dropped files fix it to the folder they
    // lie in.
    void droppedFolderOrFilesStartAJob_data()
    {
        QTest::addColumn<bool>("dropFolder");
        QTest::addColumn<bool>("sourceEditable");
        QTest::newRow("folder") << true << true;
        QTest::newRow("files") << false << false;
    }

    void droppedFolderOrFilesStartAJob()
    {
        QFETCH(bool, dropFolder);
        QFETCH(bool, sourceEditable);
        QTemporaryDir folder;
        touch(folder.filePath("a.jpg"));
        touch(folder.filePath("b.jpg"));
        LaunchOptions *options = ordinaryOptions();
        // Set before the window is built, since the constructor receives the options.
        options->jobMode = true;
        auto window = build(options);
        int dialogs = 0;
        // Starts as the opposite of the expected value, so the comparison fails if the dialog
        // never sets it.
        bool editable = !sourceEditable;
        QString source;
        ModalSeam::setRunner([&](QDialog *dialog) {
            // The job dialog is recognised by its source folder field; any other dialog is
            // accepted without being counted.
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("sourceFolderLineEdit"))) {
                ++dialogs;
                editable = edit->isEnabled();
                source = edit->text();
            }
            return int(QDialog::Accepted);
        });
        window->openDroppedFiles(dropFolder
                                     ? QStringList{folder.path()}
                                     : QStringList{folder.filePath("b.jpg"), folder.filePath("a.jpg")});
        ModalSeam::setRunner({});
        QCOMPARE(dialogs, 1);
        QCOMPARE(editable, sourceEditable);
        // Both sides go through QDir, so a trailing slash makes no difference.
        QCOMPARE(QDir(source).absolutePath(), QDir(folder.path()).absolutePath());
        QCOMPARE(window->openFileManager()->files().size(), 2);
        QVERIFY(window->jobSettings().presetToApply);
        for (const SharedVekImage &image : window->openFileManager()->files()) {
            QCOMPARE(image->preset()->name(), window->jobSettings().presetToApply->name());
            // The job's preset is on the photo, yet there is no undo step for it.
            QCOMPARE(image->undoStack()->count(), 0);
        }
        close(window);
    }

    // Only the first failing check is reported: a missing group, even when
    // the output folder cannot be written either.
    void manifestReportsOnlyItsFirstError()
    {
        // The job has two faults, an unknown group and an output folder under /proc that can't be
        // created. Comparing the whole list of boxes shows that only the group is reported.
        auto window = build();
        JobConfiguration job;
        job.externalJob = 1;
        job.presetGroupName = QStringLiteral("No Such Group");
        job.presetName = QStringLiteral("Aurelle");
        job.outputMode = JobConfiguration::OutputToFolder;
        job.outputFolder = QStringLiteral("/proc/nowhere/out");
        QStringList informative;
        ModalSeam::setRunner([&](QDialog *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                informative << box->text() + QLatin1Char('|') + box->informativeText();
            return int(QDialog::Accepted);
        });
        window->startJobFromManifest(job);
        ModalSeam::setRunner({});
        QCOMPARE(informative,
                 QStringList{QStringLiteral("Failed to load job manifest:|Preset group requested in "
                                            "job manifest does not exist. ")});
        QVERIFY(window->openFileManager()->files().isEmpty());
        close(window);
    }

    void completionMarkerIsDeletedOnlyWhenAPlainFileOfItsOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("plain file") << "file" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link") << "link" << false;
        QTest::newRow("one of the photos") << "photo" << false;
    }

    // Each row puts something different at the marker path, and in the last row the marker is the
    // photo itself. The job must run in all four cases, with a.jpg open at the end.
    void completionMarkerIsDeletedOnlyWhenAPlainFileOfItsOwn()
    {
        QFETCH(QString, kind);
        QFETCH(bool, deleted);
        QTemporaryDir folder;
        const QString photo = folder.filePath("a.jpg");
        touch(photo);
        touch(folder.filePath("target"));
        QString marker = folder.filePath("done.marker");
        if (kind == QLatin1String("file"))
            touch(marker);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("done.marker")));
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(folder.filePath("target"), marker));
        else
            marker = photo;
        auto window = build();
        JobConfiguration job;
        job.externalJob = 1;
        // Takes a group and preset that exist, so the manifest passes those checks and the job
        // gets as far as the marker.
        job.presetGroupName = window->presetManager()->presetGroups().first()->name(QString());
        job.presetName = window->presetManager()->presetGroups().first()->presets().first()->name();
        job.filesToOpen = QStringList{photo};
        job.completionMarker = marker;
        // Also a check: Qt Test fails the test if the announced warning never comes.
        if (!deleted)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Completion marker left alone")));
        window->startJobFromManifest(job);
        // exists() follows links, so a link whose target had vanished would look deleted;
        // isSymLink() looks at the link itself. The next check makes sure the target was not
        // removed through the link.
        QCOMPARE(!QFileInfo(marker).exists() && !QFileInfo(marker).isSymLink(), deleted);
        QVERIFY(QFile::exists(folder.filePath("target")));
        QCOMPARE(pathsOf(window->openFileManager()->files()), QStringList{"a.jpg"});
        close(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowOpening)
#include "tst_mainwindowopening.moc"
