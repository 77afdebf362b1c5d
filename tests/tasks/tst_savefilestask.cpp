// The save task framework and the photo save task against the fake platform:
// target names and collisions in a temporary folder, refusals, cancellation and
// the run's summary.

#include "base/environment.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "resources/styleresources.h"
#include "tasks/executor.h"
#include "tasks/modalseam.h"
#include "tasks/savefilecollisiondialog.h"
#include "tasks/veksavefilestask.h"
#include "tests/fakes/fakevekplatform.h"

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

#include <unistd.h>

namespace
{

// Makes a photo with an empty preset. The file does not have to exist, because the platform is a
// fake, and many tests below pass paths they never create.
SharedVekImage photoAt(const QString &path)
{
    SharedVekImage photo(new VekImage(path), &QObject::deleteLater);
    photo->setPreset(QSharedPointer<Preset>::create(), QString(), PushNoRecord);
    return photo;
}

// Wraps a task so that it is deleted through the event loop. The remember flag is off unless a
// test asks for it, and only the test of the last save folder does.
QSharedPointer<VekSaveFilesTask> makeTask(const QList<SharedVekImage> &photos,
                                          const SaveDialogOptions &options, bool remember = false)
{
    return QSharedPointer<VekSaveFilesTask>(new VekSaveFilesTask(photos, options, remember, false),
                                            &QObject::deleteLater);
}

// A run's signals, gathered on this thread (file signals come from pool threads
// and arrive queued) until saveFinished.
struct Run {
    // Build this before start(), or the first signals are lost. The receiver lives on the test's
    // thread, so signals from pool threads are queued to it and the lists need no lock. The
    // lambdas hold this object's address, so it must stay where it was made.
    explicit Run(SaveFilesTask *task)
    {
        QObject::connect(task, &SaveFilesTask::saveStarted, &receiver,
                         [this](int n) { started << QVariantList{n}; });
        QObject::connect(task, &SaveFilesTask::fileProcessed, &receiver,
                         [this](int status, const QString &from, const QString &to, const QString &why) {
                             processed << QVariantList{status, from, to, why};
                         });
        QObject::connect(
            task, &SaveFilesTask::saveFinished, &receiver,
            [this](const QList<SharedVekImage> &images, const QList<QString> &paths, int failed) {
                finished << QVariantList{QVariant::fromValue(images), QStringList(paths), failed};
            });
    }
    // Runs the event loop, which is what delivers the queued signals, and gives false after ten
    // seconds without a saveFinished.
    bool waitFinished()
    {
        return QTest::qWaitFor([this] { return !finished.isEmpty(); }, 10000);
    }
    // source file name -> written file, relative to `root`
    QMap<QString, QString> written(const QString &root) const
    {
        // Only entries with status 0, the files written, are taken. For example, root/in/IMG_1.CR2
        // gives the key IMG_1.CR2 and the value in/IMG_1_Lumetta.tif. The key has no folder, so
        // sources of one run need different file names.
        QMap<QString, QString> map;
        for (const QVariantList &args : processed)
            if (args.at(0).toInt() == 0)
                map.insert(QFileInfo(args.at(1).toString()).fileName(),
                           QDir(root).relativeFilePath(args.at(2).toString()));
        return map;
    }
    // This and savedPaths() read the first saveFinished, so they may be called only after
    // waitFinished() returned true.
    int failed() const { return finished.at(0).at(2).toInt(); }
    QStringList savedPaths() const { return finished.at(0).at(1).toStringList(); }

    // The context of the connections: its thread decides where the lambdas run, and its
    // destruction disconnects them.
    QObject receiver;
    QList<QVariantList> started;
    // Each entry holds status, source, target and reason, in that order. The tests read them by
    // position.
    QList<QVariantList> processed;
    // Each entry holds the saved images, their paths and the number that failed. Images and paths
    // run in parallel.
    QList<QVariantList> finished;
};

} // namespace

class SaveFilesTaskTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("SaveFilesTaskTest"));
        registerStyleResources();
        qRegisterMetaType<QList<SharedVekImage>>("QList<SharedVekImage>");
    }
    // Each test and each data row gets its own fake platform and its own folder, so call counts
    // start at zero and no file is left from the row before.
    void init()
    {
        m_hub = FakePlatformHub::install();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    // The order matters. The runner goes first because it captures locals of the finished test.
    // The pool is then drained with no time limit, since a worker could still be using the fake
    // platform or writing into the folder, and only after that are these two released.
    void cleanup()
    {
        ModalSeam::setRunner({});
        QThreadPool::globalInstance()->waitForDone(-1);
        m_hub.reset();
        m_dir.reset();
    }

    // The numbers in a row are naming, then after the custom name the type, the overwrite mode and
    // the location. Naming 0 adds _Lumetta, 1 is the custom name with a counter, and 2 is the
    // source's base name followed by the custom name. Overwrite 0 replaces and 1 keeps both.
    void targetNames_data()
    {
        QTest::addColumn<QStringList>("sources");  // created under the temporary folder
        QTest::addColumn<QStringList>("existing"); // files, or folders when ending with "/"
        QTest::addColumn<int>("naming");
        QTest::addColumn<QString>("customName");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("overwrite");
        QTest::addColumn<int>("location");
        QTest::addColumn<QStringList>("targets"); // one per source, in order

        const QStringList none;
        QTest::newRow("RAW, type 3: TIFF") << QStringList{"in/IMG_1.CR2"} << none << 0 << "" << 3 << 0 << 0
                                           << QStringList{"in/IMG_1_Lumetta.tif"};
        QTest::newRow("RAW, type 0: JPEG") << QStringList{"in/IMG_1.CR2"} << none << 0 << "" << 0 << 0 << 0
                                           << QStringList{"in/IMG_1_Lumetta.jpg"};
        // Type 3 gives TIFF for a PNG as well as for a RAW photo, while type 4 in the next row
        // leaves a JPEG source a JPEG and writes the suffix in lower case.
        QTest::newRow("PNG, type 3: TIFF")
            << QStringList{"photo.png"} << none << 0 << "" << 3 << 0 << 0 << QStringList{"photo_Lumetta.tif"};
        QTest::newRow("JPEG, type 4: JPEG") << QStringList{"photo.JPEG"} << none << 0 << "" << 4 << 0 << 0
                                            << QStringList{"photo_Lumetta.jpg"};
        QTest::newRow("custom name and counter")
            << QStringList{"a.jpg", "b.jpg", "c.jpg"} << none << 1 << "Trip" << 0 << 0 << 0
            << QStringList{"Trip1.jpg", "Trip2.jpg", "Trip3.jpg"};
        QTest::newRow("base and custom name")
            << QStringList{"photo.jpg"} << none << 2 << "_v2" << 0 << 0 << 0 << QStringList{"photo_v2.jpg"};
        // Both photo_Lumetta.jpg and photo_Lumetta-1.jpg are taken, so the counter goes on to -2.
        QTest::newRow("keep both past -1")
            << QStringList{"photo.jpg"} << QStringList{"photo_Lumetta.jpg", "photo_Lumetta-1.jpg"} << 0 << ""
            << 0 << 1 << 0 << QStringList{"photo_Lumetta-2.jpg"};
        QTest::newRow("a folder is a collision")
            << QStringList{"photo.jpg"} << QStringList{"photo_Lumetta.jpg/"} << 0 << "" << 0 << 1 << 0
            << QStringList{"photo_Lumetta-1.jpg"};
        QTest::newRow("replace overwrites") << QStringList{"photo.jpg"} << QStringList{"photo_Lumetta.jpg"}
                                            << 0 << "" << 0 << 0 << 0 << QStringList{"photo_Lumetta.jpg"};
        // Targets of one run never collide, whatever the policy.
        QTest::newRow("in-run collision, replace")
            << QStringList{"photo.jpg", "photo.png"} << none << 0 << "" << 0 << 0 << 0
            << QStringList{"photo_Lumetta.jpg", "photo_Lumetta-1.jpg"};
        // The file on disk pushes photo.jpg to -1. photo.png wants the same base name, finds -1
        // claimed by this run even if it is not written yet, and gets -2.
        QTest::newRow("in-run collision, keep both past an existing file")
            << QStringList{"photo.jpg", "photo.png"} << QStringList{"photo_Lumetta.jpg"} << 0 << "" << 0 << 1
            << 0 << QStringList{"photo_Lumetta-1.jpg", "photo_Lumetta-2.jpg"};
        // The original is never written over.
        QTest::newRow("target equal to the source")
            << QStringList{"photo.jpg"} << none << 2 << "" << 0 << 0 << 0 << QStringList{"photo-1.jpg"};
        // A location the dialog never gives counts as the source's folder.
        QTest::newRow("unknown location") << QStringList{"in/photo.jpg"} << none << 0 << "" << 0 << 0 << 7
                                          << QStringList{"in/photo_Lumetta.jpg"};
    }
    // Builds the folder a row describes, runs one save and compares each source with its target.
    // The sources hold the word "source", which is checked again at the end to show that no save
    // wrote over an original.
    void targetNames()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, existing);
        QFETCH(int, naming);
        QFETCH(QString, customName);
        QFETCH(int, type);
        QFETCH(int, overwrite);
        QFETCH(int, location);
        QFETCH(QStringList, targets);
        const QString root = m_dir->path();
        QList<SharedVekImage> photos;
        for (const QString &s : sources) {
            // The path part is "in" for in/photo.jpg and "." for a bare name, and mkpath() accepts
            // both.
            QVERIFY(QDir(root).mkpath(QFileInfo(s).path()));
            QVERIFY(writeFile(root + '/' + s, "source"));
            photos << photoAt(root + '/' + s);
        }
        for (const QString &e : existing)
            QVERIFY(e.endsWith('/') ? QDir(root).mkpath(e) : writeFile(root + '/' + e, "there before"));
        SaveDialogOptions options;
        options.presetFileNameOption = naming;
        options.customName = customName;
        options.saveTypeOption = type;
        options.overwriteMode = overwrite;
        options.saveLocationOption = location;

        auto task = makeTask(photos, options);
        Run run(task.data());
        task->start();
        QVERIFY(run.waitFinished());

        const QMap<QString, QString> written = run.written(root);
        // The size is compared first, so a source that was not written is noticed by itself and
        // not only as an empty target name.
        QCOMPARE(written.size(), sources.size());
        for (int i = 0; i < sources.size(); ++i)
            QCOMPARE(written.value(QFileInfo(sources[i]).fileName()), targets[i]);
        QCOMPARE(run.failed(), 0);
        for (const QString &s : sources)
            QCOMPARE(readFile(root + '/' + s), QByteArray("source"));
    }

    // With overwrite mode 2 the task asks once for each photo whose target exists. The answers are
    // Replace, Cancel, Replace, so a and c are written, b keeps its old file, and the run goes on
    // after the refusal and counts one failure.
    void stopAsksPerPhotoAndCancelSkipsOnlyThatOne()
    {
        const QString root = m_dir->path();
        QList<SharedVekImage> photos;
        for (const char *name : {"a", "b", "c"}) {
            QVERIFY(writeFile(root + QStringLiteral("/%1.jpg").arg(name), "source"));
            QVERIFY(writeFile(root + QStringLiteral("/%1_Lumetta.jpg").arg(name), "old"));
            photos << photoAt(root + QStringLiteral("/%1.jpg").arg(name));
        }
        int asked = 0;
        QStringList shown;
        // The runner stands in for the modal exec(), so no window opens. It notes the file name
        // the dialog shows and answers in the dialog's place.
        ModalSeam::setRunner([&](QDialog *dialog) {
            shown << dialog->findChild<QLabel *>(QStringLiteral("conflictingFileName"))->text();
            return ++asked == 2 ? SaveFileCollisionDialog::Cancel : SaveFileCollisionDialog::Replace;
        });
        SaveDialogOptions options;
        options.overwriteMode = 2;
        auto task = makeTask(photos, options);
        Run run(task.data());
        task->start();
        QVERIFY(run.waitFinished());
        QCOMPARE(shown, (QStringList{"a_Lumetta.jpg", "b_Lumetta.jpg", "c_Lumetta.jpg"}));
        // A QMap gives its keys sorted, so this comparison does not depend on which save finished
        // first.
        QCOMPARE(run.written(root).keys(), (QStringList{"a.jpg", "c.jpg"}));
        QCOMPARE(run.failed(), 1);
        QCOMPARE(readFile(root + "/b_Lumetta.jpg"), QByteArray("old"));
        // The fake platform writes "fake" as the content, which tells a replaced file from the old
        // one.
        QCOMPARE(readFile(root + "/a_Lumetta.jpg"), QByteArray("fake"));
    }

    void changedNameFromTheDialogIsWritten()
    {
        const QString root = m_dir->path();
        QVERIFY(writeFile(root + "/a_Lumetta.jpg", "old"));
        ModalSeam::setRunner([&](QDialog *dialog) {
            // The new path travels by signal and the return value says only that the name was
            // changed, so the signal has to be sent before the runner returns. The cast holds
            // because the collision dialog is the one this run opens.
            emit static_cast<SaveFileCollisionDialog *>(dialog)->requestChangeName(root + "/renamed.jpg");
            return int(SaveFileCollisionDialog::ChangeName);
        });
        SaveDialogOptions options;
        options.overwriteMode = 2;
        auto task = makeTask({photoAt(root + "/a.jpg")}, options);
        Run run(task.data());
        task->start();
        QVERIFY(run.waitFinished());
        QCOMPARE(run.savedPaths(), QStringList{root + "/renamed.jpg"});
    }

    void emptyListEmitsNothing()
    {
        auto task = makeTask({}, SaveDialogOptions());
        Run run(task.data());
        task->start();
        // There is no finish to wait for, so the event loop runs for a moment to let any queued
        // signal arrive before the counts are checked.
        QTest::qWait(50);
        QCOMPARE(run.started.count(), 0);
        QCOMPARE(run.finished.count(), 0);
    }

    // A run with nothing submitted still ends, and counts every photo.
    void runWithNothingSubmittedStillFinishes()
    {
        // Nothing can be created beneath a regular file, so the target folder fails for any user,
        // even for root, who is not stopped by permissions.
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QVERIFY(writeFile(blocker, "a regular file"));
        SaveDialogOptions options;
        options.saveLocationOption = 1;
        options.customSaveLocation = blocker + QStringLiteral("/out"); // cannot be made
        auto task = makeTask({photoAt(m_dir->filePath("a.jpg")), photoAt(m_dir->filePath("b.jpg"))}, options);
        Run run(task.data());
        task->start();
        QVERIFY(run.waitFinished());
        // saveStarted still announces both photos and saveFinished counts both as failed, but no
        // fileProcessed is sent, since the run stops before it reaches a single file.
        QCOMPARE(run.started.at(0).at(0).toInt(), 2);
        QCOMPARE(run.processed.count(), 0);
        QCOMPARE(run.failed(), 2);
        QCOMPARE(m_hub->count(FakeOp::ProcessFile), 0);
    }

    // Unlike the custom folder above, the subfolder belongs to each photo's own folder. The
    // refusal therefore comes for each file, as a fileProcessed with status -1, and the platform
    // is never called.
    void unwritableTargetIsRefusedWithoutPlatformCall()
    {
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("blocker")), "a regular file"));
        SaveDialogOptions options;
        options.subFolder = true;
        options.subfolderName = QStringLiteral("blocker/out"); // under a regular file
        auto task = makeTask({photoAt(m_dir->filePath("a.jpg"))}, options);
        Run run(task.data());
        task->start();
        QVERIFY(run.waitFinished());
        QCOMPARE(run.processed.count(), 1);
        QCOMPARE(run.processed.at(0).at(0).toInt(), -1);
        QCOMPARE(run.failed(), 1);
        QCOMPARE(m_hub->count(FakeOp::ProcessFile), 0);
    }

    // Each photo the run does not write is named with the reason, in words a
    // user can act on, whatever stopped it.
    void everyPhotoNotWrittenKeepsItsReason_data()
    {
        // The situation picks the branch that sets up the obstacle in the test. The reason needs
        // only to be contained in the text given, so the wording around it can change.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason"); // a part of the reason given
        QTest::newRow("name too long") << "long"
                                       << "File name too long";
        QTest::newRow("read-only folder") << "read-only"
                                          << "Permission denied";
        QTest::newRow("write-protected target") << "protected"
                                                << "write-protected";
        QTest::newRow("folder cannot be made") << "no folder"
                                               << "could not be created";
        QTest::newRow("platform's reason") << "platform"
                                           << "Read-only file system";
        QTest::newRow("replace question canceled") << "declined"
                                                   << "you chose not to replace it";
    }
    // Puts one obstacle in the way of a single save, then checks that the same reason appears in
    // the task's failures, in the file's signal if one was sent, and in the text made for the
    // user.
    void everyPhotoNotWrittenKeepsItsReason()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        const QString root = m_dir->path();
        const QString source = root + QStringLiteral("/in/photo.jpg");
        QVERIFY(QDir(root).mkpath(QStringLiteral("in")));
        QVERIFY(writeFile(source, "source"));
        SaveDialogOptions options;
        const QString out = root + QStringLiteral("/out");
        QVERIFY(QDir(root).mkpath(QStringLiteral("out")));
        options.saveLocationOption = 1;
        options.customSaveLocation = out;
        if (situation == QLatin1String("long")) {
            options.presetFileNameOption = 2;
            // The file name becomes "photo", 260 letters and ".jpg", which is 269 characters and
            // beyond the 255 bytes that common file systems allow for a name.
            options.customName = QString(260, QLatin1Char('x'));
        } else if (situation == QLatin1String("read-only")) {
            // Root is not held back by permission bits, so for root the save would succeed and the
            // row would prove nothing.
            if (::geteuid() == 0)
                QSKIP("root writes into a folder without write permission");
            // The folder can still be entered and listed, but no file can be created in it.
            QVERIFY(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else if (situation == QLatin1String("protected")) {
            QVERIFY(writeFile(out + QStringLiteral("/photo_Lumetta.jpg"), "kept"));
            // Only the file loses its write permission and the folder stays writable, so the
            // refusal has to come from a look at the target itself.
            QVERIFY(QFile::setPermissions(out + QStringLiteral("/photo_Lumetta.jpg"),
                                          QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther));
        } else if (situation == QLatin1String("no folder")) {
            QVERIFY(writeFile(root + QStringLiteral("/blocker"), "a regular file"));
            options.customSaveLocation = root + QStringLiteral("/blocker/out");
        } else if (situation == QLatin1String("platform")) {
            // Here the checks before the call pass and the platform itself fails, so its message
            // must reach the user instead of a general one.
            m_hub->failOn(
                FakeOp::ProcessFile, -5,
                QStringLiteral("The folder \"/media/card\" cannot be written to: Read-only file system"));
        } else if (situation == QLatin1String("declined")) {
            QVERIFY(writeFile(out + QStringLiteral("/photo_Lumetta.jpg"), "kept"));
            // Mode 2 makes the existing target lead to the question, which the runner below
            // answers with Cancel.
            options.overwriteMode = 2;
            ModalSeam::setRunner([](QDialog *) { return int(SaveFileCollisionDialog::Cancel); });
        }
        auto task = makeTask({photoAt(source)}, options);
        Run run(task.data());
        task->start();
        QVERIFY(run.waitFinished());
        // Gives the folder its write permission back before any check can end the test, so that
        // the temporary folder can be removed in cleanup().
        QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_hub->failOn(FakeOp::ProcessFile, 0);
        QCOMPARE(run.failed(), 1);
        // Taken from the task and not from the signals, because a folder that cannot be made fails
        // the photo without a fileProcessed. In that case the loop over the processed files has
        // nothing to check.
        const QList<SaveFilesTask::Failure> failures = task->failures();
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.at(0).source, source);
        QVERIFY2(failures.at(0).reason.contains(reason), qPrintable(failures.at(0).reason));
        // A file the run reached reports its reason with it.
        for (const QVariantList &args : qAsConst(run.processed))
            QCOMPARE(args.at(3).toString(), failures.at(0).reason);
        const QString told = SaveFilesTask::describe(failures);
        QVERIFY2(told.startsWith(QDir::toNativeSeparators(source) + QStringLiteral(": ")) &&
                     told.contains(reason),
                 qPrintable(told));
        // These are the two situations with a file already at the target, and a refused save must
        // leave its content alone.
        if (situation == QLatin1String("protected") || situation == QLatin1String("declined"))
            QCOMPARE(readFile(out + QStringLiteral("/photo_Lumetta.jpg")), QByteArray("kept"));
    }

    // Twelve failures with a limit of 8 give eight lines, one for each photo, and a ninth that
    // stands for the remaining 12 - 8 = 4.
    void longListsOfFailuresAreCut()
    {
        QList<SaveFilesTask::Failure> failures;
        for (int i = 0; i < 12; ++i)
            failures << SaveFilesTask::Failure{QStringLiteral("/p/%1.jpg").arg(i), QString(),
                                               QStringLiteral("full")};
        const QStringList lines = SaveFilesTask::describe(failures, 8).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.first(), QStringLiteral("/p/0.jpg: full"));
        QVERIFY2(lines.last().contains(QLatin1String("4")), qPrintable(lines.last()));
    }

    // One pool thread and a closed gate hold the first photo inside the platform while three wait.
    // Cancelling then lets the held one finish and drops the others: one call, one saved path,
    // three failures.
    void cancelMidRunStopsTheRest()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        // The global pool is shared with the tests that follow, so its size is noted here and put
        // back at the end.
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QList<SharedVekImage> photos;
        for (int i = 0; i < 4; ++i)
            photos << photoAt(m_dir->filePath(QStringLiteral("p%1.jpg").arg(i)));
        FakeGate &gate = m_hub->gate(FakeOp::ProcessFile);
        // Closed before start(), or the first save could pass through before the test gets to
        // cancel.
        gate.close();
        auto task = makeTask(photos, SaveDialogOptions());
        Run run(task.data());
        task->start();
        // Waits until a save is really inside the platform. A cancel before that could stop all
        // four and leave no call to count.
        QVERIFY(gate.waitForArrivals(1));
        task->cancel();
        gate.open();
        QVERIFY(run.waitFinished());
        // The pool is drained before its size changes and before the calls are counted, so a late
        // worker cannot alter the number.
        pool->waitForDone(-1);
        pool->setMaxThreadCount(threads);
        QCOMPARE(m_hub->count(FakeOp::ProcessFile), 1); // the one inside the platform ran to its end
        QCOMPARE(run.processed.count(), 1);
        QCOMPARE(run.savedPaths().size(), 1);
        QCOMPARE(run.failed(), 3); // the canceled ones were not written
    }

    // The saves at once are one fewer than the threads, at most the number of photos and at least
    // one. Three threads and five photos give 2, four threads and two photos give 2, and one
    // thread gives 1.
    void batchLeavesAPoolThreadForOtherWork_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("photoCount");
        QTest::addColumn<int>("savesAtOnce");
        QTest::newRow("three threads, five photos") << 3 << 5 << 2;
        QTest::newRow("four threads, two photos") << 4 << 2 << 2;
        QTest::newRow("one thread still saves") << 1 << 3 << 1;
    }

    void batchLeavesAPoolThreadForOtherWork()
    {
        // A render queued behind a batch of saves waited for seconds: the saves
        // must leave a pool thread free, and still all be written.
        QFETCH(int, threads);
        QFETCH(int, photoCount);
        QFETCH(int, savesAtOnce);
        QThreadPool *pool = QThreadPool::globalInstance();
        const int before = pool->maxThreadCount();
        pool->setMaxThreadCount(threads);
        QList<SharedVekImage> photos;
        for (int i = 0; i < photoCount; ++i)
            photos << photoAt(m_dir->filePath(QStringLiteral("lane%1.jpg").arg(i)));
        FakeGate &gate = m_hub->gate(FakeOp::ProcessFile);
        gate.close();
        auto task = makeTask(photos, SaveDialogOptions());
        Run run(task.data());
        task->start();
        // This proves that at least the expected number of saves run side by side. The exact
        // number is checked further down, after a pause.
        QVERIFY(gate.waitForArrivals(savesAtOnce));
        // A single thread is taken by the held save, so no other work could run and the check
        // would only time out.
        if (threads > 1) {
            // Other work gets a thread while the saves are held.
            const auto ran = std::make_shared<std::atomic<bool>>(false);
            // The flag is shared by value, because the work may run after a failed check has
            // already left this function.
            Executor::run(0, [ran] { *ran = true; });
            const bool gotAThread = QTest::qWaitFor([&] { return ran->load(); }, 10000);
            // A failed QVERIFY returns at once, and cleanup() then waits for the pool with no time
            // limit. With the gate still closed it would wait forever.
            if (!gotAThread)
                gate.open(); // let the run end before failing
            QVERIFY(gotAThread);
        }
        // Gives a surplus save time to reach the gate, so that the comparison below can notice one
        // too many.
        QTest::qWait(50);
        QCOMPARE(gate.arrivals(), savesAtOnce);
        gate.open();
        QVERIFY(run.waitFinished());
        pool->waitForDone(-1);
        pool->setMaxThreadCount(before);
        QCOMPARE(m_hub->count(FakeOp::ProcessFile), photoCount);
        QCOMPARE(run.savedPaths().size(), photoCount);
        QCOMPARE(run.failed(), 0);
    }

    // The first photo is held at its own gate until the second is reported, then let go. Both
    // lists must come out as second, first, which is the order of finishing and not of the
    // request. This needs a pool in which two saves can run at once.
    void savedListsFollowCompletionOrder()
    {
        QList<SharedVekImage> photos{photoAt(m_dir->filePath("first.jpg")),
                                     photoAt(m_dir->filePath("second.jpg"))};
        FakeGate &first = m_hub->fileGate(QStringLiteral("first_Lumetta.jpg"));
        first.close();
        auto task = makeTask(photos, SaveDialogOptions());
        Run run(task.data());
        task->start();
        // One processed file can only be the second photo, as the first is still held at its gate.
        QVERIFY(QTest::qWaitFor([&] { return run.processed.count() == 1; }, 10000));
        first.open();
        QVERIFY(run.waitFinished());
        const QList<SharedVekImage> saved = run.finished.at(0).at(0).value<QList<SharedVekImage>>();
        // Compares the shared pointers, so the very same image objects must come back, each at the
        // position of its path.
        QCOMPARE(saved, (QList<SharedVekImage>{photos[1], photos[0]}));
        QCOMPARE(run.savedPaths(),
                 (QStringList{m_dir->filePath("second_Lumetta.jpg"), m_dir->filePath("first_Lumetta.jpg")}));
    }

    // The folder remembered is that of the last photo in the list, and only if that photo was
    // saved. The first run ends with two/b.jpg and stores /two. In the second c.jpg is saved but
    // d.jpg, the last, is not, so neither /three nor /blocker replaces it.
    void lastSaveFolderFollowsOnlyTheLastPhoto()
    {
        const QString root = m_dir->path();
        QVERIFY(writeFile(root + "/blocker", "a regular file"));
        // Nothing else in this class clears the settings, and they outlive the program, so a value
        // from an earlier run could make the first check pass.
        QSettings().remove(QStringLiteral("sLastSaveFolder"));
        auto run1 =
            makeTask({photoAt(root + "/one/a.jpg"), photoAt(root + "/two/b.jpg")}, SaveDialogOptions(), true);
        Run r1(run1.data());
        run1->start();
        QVERIFY(r1.waitFinished());
        QCOMPARE(Environment::lastSaveFolder(), root + "/two");
        // The last photo of the next run is not saved: the folder stays.
        auto run2 = makeTask({photoAt(root + "/three/c.jpg"), photoAt(root + "/blocker/d.jpg")},
                             SaveDialogOptions(), true);
        Run r2(run2.data());
        run2->start();
        QVERIFY(r2.waitFinished());
        QCOMPARE(r2.savedPaths().size(), 1);
        QCOMPARE(Environment::lastSaveFolder(), root + "/two");
    }

    // The 16-bit development goes into the save's own copy of the RAW settings.
    void sixteenBitRawSettingsAreTheSavesOwn()
    {
        // The fake platform records the depth it was given. The call must show 1 while the photo's
        // own settings still say 0, or saving would change how the open photo is developed
        // afterwards.
        SharedVekImage photo = photoAt(m_dir->filePath("IMG_2.CR2"));
        auto raw = QSharedPointer<VEKRAWParams>::create();
        raw->exposure = 0.5f;
        photo->setCorrectionParamsRaw(raw);
        SaveDialogOptions options;
        options.saveTypeOption = 2;
        auto task = makeTask({photo}, options);
        Run run(task.data());
        task->start();
        QVERIFY(run.waitFinished());
        QCOMPARE(m_hub->calls(FakeOp::ProcessFile).at(0).rawOutputDepth, 1);
        QCOMPARE(photo->rawParams()->outputDepth, 0);
    }

  private:
    // True only if the whole content was written. An existing file is emptied first, and the
    // folder must already be there. The file is closed on return, so a reader sees all of it.
    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }
    // A file that cannot be opened gives an empty array, so comparing with a text that is not
    // empty also proves that the file exists.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::shared_ptr<FakePlatformHub> m_hub;
    // Held by pointer so that each test can have a new folder. Resetting it deletes the folder
    // with its content.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(SaveFilesTaskTest)
#include "tst_savefilestask.moc"
