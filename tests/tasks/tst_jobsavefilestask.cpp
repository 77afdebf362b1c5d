// The batch-job save task against the fake platform on a temporary tree of
// real photo files: where each corrected photo goes by the output rule, what
// becomes of each source by the originals rule, and the cases in which a
// source must survive (a failed save, a failed backup, a target that is the
// source itself or was written under another name).

#include "model/presets/preset.h"
#include "resources/styleresources.h"
#include "tasks/freedmemory.h"
#include "tasks/jobsavefilestask.h"
#include "tests/fakes/fakevekplatform.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using JobSetup = std::function<void(JobConfiguration &job, const QString &root)>;

// Gives an empty array when the photo can't be opened, which initTestCase rules out up front:
// otherwise the sources would be written empty, and a comparison with an unreadable file would
// still come out equal.
QByteArray original()
{
    QFile photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/rocket.jpg"));
    return photo.open(QIODevice::ReadOnly) ? photo.readAll() : QByteArray();
}

// A missing or unreadable file reads as empty, the same as an empty one, so callers check for
// existence first.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed mkpath isn't looked at here because the open that follows then fails too. A short write
// also counts as failure.
bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// deleteLater as the deleter leaves the destruction to the event loop of the image's own thread,
// whichever thread drops the last reference.
SharedVekImage photoAt(const QString &path)
{
    SharedVekImage photo(new VekImage(path), &QObject::deleteLater);
    photo->setPreset(QSharedPointer<Preset>::create(), QString(), PushNoRecord);
    return photo;
}

// The run's reports ("source>written", relative to the root) and its end.
struct Run {
    QStringList reported;
    // -1 is no possible count, so a run that never reported its end can't pass for one without
    // failures.
    int failed = -1;
    bool ended = false;
};

// Starts the task and spins the event loop until saveFinished arrives. The receiver lives on the
// calling thread, so signals emitted by workers are queued to it and both lambdas fill `run`
// without a lock. It is declared after `run` and so destroyed before it, which cuts the
// connections while their target still exists.
Run runJob(const QString &root, const QStringList &sources, const JobConfiguration &job)
{
    QList<SharedVekImage> photos;
    for (const QString &source : sources)
        photos << photoAt(QDir(root).filePath(source));
    QSharedPointer<JobSaveFilesTask> task(new JobSaveFilesTask(photos, job, false, false),
                                          &QObject::deleteLater);
    Run run;
    QObject receiver;
    // Only successes are listed; a failed photo shows up solely in the count that saveFinished
    // brings.
    QObject::connect(task.data(), &SaveFilesTask::fileProcessed, &receiver,
                     [&run, root](int status, const QString &from, const QString &to) {
                         if (status == 0)
                             run.reported << QDir(root).relativeFilePath(from) + QLatin1Char('>') +
                                                 QDir(root).relativeFilePath(to);
                     });
    QObject::connect(task.data(), &SaveFilesTask::saveFinished, &receiver,
                     [&run](const QList<SharedVekImage> &, const QList<QString> &, int failed) {
                         run.failed = failed;
                         run.ended = true;
                     });
    task->start();
    // A timeout only warns and leaves `ended` false, so each caller has to check that before it
    // trusts the rest.
    if (!QTest::qWaitFor([&run] { return run.ended; }, 10000))
        qWarning("the job did not end within 10 s");
    // The removal steps queued behind the last report run now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The order of reports is not part of what is tested, so the expected lists in the rows have
    // to be written in sorted order.
    run.reported.sort();
    return run;
}

// Through volatile pointers, so the compiler cannot drop a buffer it sees freed unused.
void *(*volatile allocate)(size_t) = std::malloc;
void (*volatile release)(void *) = std::free;

// The share of the whole pages inside [begin, begin + size) that are in memory
// (0 where part of the range is no longer mapped at all).
double residentShare(const char *begin, size_t size)
{
    // Rounds the start up and the end down, since a page shared with a neighbouring allocation
    // says nothing about this buffer. With 4096-byte pages, begin 5000 and size 10000 give first
    // 8192 and last 12288: one whole page.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(begin) + page - 1) / page * page;
    const uintptr_t last = (uintptr_t(begin) + size) / page * page;
    // A range without a whole page would otherwise lead to a division by zero below.
    if (last <= first)
        return 0;
    std::vector<unsigned char> resident((last - first) / page);
    if (mincore(reinterpret_cast<void *>(first), last - first, resident.data()) != 0)
        return 0;
    size_t in = 0;
    // Only the lowest bit of each mincore byte tells whether the page is resident; the others are
    // reserved.
    for (unsigned char flags : resident)
        in += flags & 1;
    return double(in) / double(resident.size());
}
} // namespace
// Lets a std::function be a column of the test table. It specialises a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(JobSetup)

class JobSaveFilesTaskTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        FreedMemory::keepFewArenas(); // first, as the application does
        // Sends QStandardPaths to test locations, so that the run doesn't touch the user's own
        // settings and data.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("JobSaveFilesTaskTest"));
        registerStyleResources();
        registerJobConfigurationTypes();
        // A queued signal copies its arguments by registered type name; without this, saveFinished
        // could not be delivered from another thread.
        qRegisterMetaType<QList<SharedVekImage>>("QList<SharedVekImage>");
        QVERIFY(!original().isEmpty());
    }
    // Runs before every test function and every data row, so no row sees files another one left.
    void init()
    {
        m_hub = FakePlatformHub::install();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Pool work may still use the platform or the tree, so it has to finish, without a time
        // limit, before either goes.
        QThreadPool::globalInstance()->waitForDone(-1);
        m_hub.reset();
        m_dir.reset();
    }

    // Each row: the photos (under the root), the job, files there before,
    // whether the platform's save fails; then what is reported, which files
    // exist afterwards ("=original": the source's bytes, "=saved": the
    // corrected photo) and which do not.
    void placesAndOriginals_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<JobSetup>("setup");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Builds the step that fills a row's job. As the rows use them, output 0 writes to a given
        // folder, 1 to one relative to the job folder and 2 over the source; backup 0 moves the
        // source to a given folder, 1 to a relative one, 2 deletes it and 3 leaves it. The step is
        // deferred because the table is built before init makes the row's root: a leading '@'
        // stands for it, so "@/out" becomes root + "/out".
        const auto job = [](int output, const QString &outputFolder, int backup, const QString &backupFolder,
                            int external = 0) {
            // Captures by value, since the table keeps the step long after this function's locals
            // are gone.
            return JobSetup([=](JobConfiguration &j, const QString &root) {
                j.sourceFolder = QDir(root + QStringLiteral("/job"));
                j.outputMode = output;
                j.outputFolder = outputFolder.startsWith('@') ? root + outputFolder.mid(1) : outputFolder;
                j.backupMode = backup;
                j.backupFolder = backupFolder.startsWith('@') ? root + backupFolder.mid(1) : backupFolder;
                j.externalJob = external;
            });
        };
        const QStringList one{"job/a/p.jpg"};

        QTest::newRow("into a folder, sub-folders kept")
            << one << job(0, "@/out", 3, "") << QStringList() << false
            << QStringList{"job/a/p.jpg>out/a/p.jpg"}
            << QStringList{"out/a/p.jpg=saved", "job/a/p.jpg=original"} << QStringList();
        // Same as the row above but for the external flag, which drops the sub-folder "a" from the
        // target.
        QTest::newRow("into a folder, external job")
            << one << job(0, "@/out", 3, "", 1) << QStringList() << false
            << QStringList{"job/a/p.jpg>out/p.jpg"} << QStringList{"out/p.jpg=saved"}
            << QStringList{"out/a/p.jpg"};
        QTest::newRow("relative folder gathers every photo")
            << QStringList{"job/a/p.jpg", "job/b/q.jpg"} << job(1, "Corrected", 3, "") << QStringList()
            << false << QStringList{"job/a/p.jpg>job/Corrected/p.jpg", "job/b/q.jpg>job/Corrected/q.jpg"}
            << QStringList{"job/Corrected/p.jpg=saved", "job/Corrected/q.jpg=saved"} << QStringList();
        // The backup holds the original bytes although the source was overwritten, so it must be
        // taken before the save.
        QTest::newRow("overwrite with a relative backup")
            << one << job(2, "", 1, "Originals") << QStringList() << false
            << QStringList{"job/a/p.jpg>job/a/p.jpg"}
            << QStringList{"job/Originals/p.jpg=original", "job/a/p.jpg=saved"} << QStringList();
        // A backup never replaces a file already there: p.jpg is taken, so p_1.jpg is used. That
        // p_2.jpg is absent shows that the backup was made once only.
        QTest::newRow("moved, a copy of that name there")
            << one << job(1, "Corrected", 0, "@/keep") << QStringList{"keep/a/p.jpg"} << false
            << QStringList{"job/a/p.jpg>job/Corrected/p.jpg"} << QStringList{"keep/a/p_1.jpg=original"}
            << QStringList{"job/a/p.jpg", "keep/a/p_2.jpg"};
        QTest::newRow("moved, two copies of that name there")
            << one << job(1, "Corrected", 0, "@/keep") << QStringList{"keep/a/p.jpg", "keep/a/p_1.jpg"}
            << false << QStringList{"job/a/p.jpg>job/Corrected/p.jpg"}
            << QStringList{"keep/a/p_2.jpg=original"} << QStringList{"job/a/p.jpg"};
        QTest::newRow("deleted after its save")
            << one << job(0, "@/out", 2, "") << QStringList() << false
            << QStringList{"job/a/p.jpg>out/a/p.jpg"} << QStringList{"out/a/p.jpg=saved"}
            << QStringList{"job/a/p.jpg"};
        // The backup is already there when the save fails, so it has to start as a copy; the
        // source may go only after a good save.
        QTest::newRow("a failed save keeps the source and its backup")
            << one << job(0, "@/out", 0, "@/keep") << QStringList() << true << QStringList()
            << QStringList{"job/a/p.jpg=original", "keep/a/p.jpg=original"} << QStringList{"out/a/p.jpg"};
        QTest::newRow("overwrite that fails leaves the source as it was")
            << one << job(2, "", 3, "") << QStringList() << true << QStringList()
            << QStringList{"job/a/p.jpg=original"} << QStringList();
        // "plain" is put there as a file, so no folder can be made below it. The save still counts
        // as a success, but the source stays although the job asks for a move.
        QTest::newRow("a backup that cannot be made keeps the source")
            << one << job(0, "@/out", 0, "@/plain/below") << QStringList{"plain"} << false
            << QStringList{"job/a/p.jpg>out/a/p.jpg"}
            << QStringList{"job/a/p.jpg=original", "out/a/p.jpg=saved"} << QStringList();
        // The target is the source, so the delete rule must be skipped: it would remove the only
        // corrected photo.
        QTest::newRow("a relative output folder . is the source itself")
            << QStringList{"job/p.jpg"} << job(1, ".", 2, "") << QStringList() << false
            << QStringList{"job/p.jpg>job/p.jpg"} << QStringList{"job/p.jpg=saved"} << QStringList();
        QTest::newRow("an output folder that is the photo's own")
            << QStringList{"job/p.jpg"} << job(0, "@/job", 2, "") << QStringList() << false
            << QStringList{"job/p.jpg>job/p.jpg"} << QStringList{"job/p.jpg=saved"} << QStringList();
        // The second photo must not overwrite the first one's result, so it becomes p-1.jpg.
        // Outputs are numbered with '-', backups with '_'.
        QTest::newRow("one name in two sub-folders")
            << QStringList{"job/a/p.jpg", "job/b/p.jpg"} << job(1, "Corrected", 2, "") << QStringList()
            << false << QStringList{"job/a/p.jpg>job/Corrected/p.jpg", "job/b/p.jpg>job/Corrected/p-1.jpg"}
            << QStringList{"job/Corrected/p.jpg=saved", "job/Corrected/p-1.jpg=saved"}
            << QStringList{"job/a/p.jpg", "job/b/p.jpg"};
        // job/p.jpg would land on job/a/p.jpg, a source of the same run. It has to give way with
        // p-1.jpg even though it is first in the list.
        QTest::newRow("a target on another photo of the run")
            << QStringList{"job/p.jpg", "job/a/p.jpg"} << job(1, "a", 3, "") << QStringList() << false
            << QStringList{"job/a/p.jpg>job/a/p.jpg", "job/p.jpg>job/a/p-1.jpg"}
            << QStringList{"job/p.jpg=original", "job/a/p-1.jpg=saved"} << QStringList();
        // The original takes p.jpg in the shared folder, so the corrected photo has to avoid that
        // name as well.
        QTest::newRow("output and originals in one folder")
            << QStringList{"job/p.jpg"} << job(1, "Same", 1, "Same") << QStringList() << false
            << QStringList{"job/p.jpg>job/Same/p-1.jpg"}
            << QStringList{"job/Same/p.jpg=original", "job/Same/p-1.jpg=saved"} << QStringList{"job/p.jpg"};
        // The written file has another extension than the source, so the delete rule is not
        // applied and the RAW file survives.
        QTest::newRow("a RAW source written as .jpg stays")
            << QStringList{"job/a/p.cr2"} << job(0, "@/out", 2, "") << QStringList() << false
            << QStringList{"job/a/p.cr2>out/a/p.jpg"}
            << QStringList{"job/a/p.cr2=original", "out/a/p.jpg=saved"} << QStringList{"out/a/p.cr2"};
        // Nothing is written, so the source stays despite the delete rule, and the photo counts as
        // failed.
        QTest::newRow("an unknown output mode saves nothing")
            << one << job(5, "@/out", 2, "") << QStringList() << false << QStringList()
            << QStringList{"job/a/p.jpg=original"} << QStringList{"out"};
    }

    void placesAndOriginals()
    {
        QFETCH(QStringList, sources);
        QFETCH(JobSetup, setup);
        QFETCH(QStringList, existing);
        QFETCH(bool, saveFails);
        QFETCH(QStringList, reported);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Resolves symbolic links in the temporary path, so that the relative paths compared below
        // don't depend on how it is reached.
        const QString root = QDir(m_dir->path()).canonicalPath();
        for (const QString &source : sources)
            QVERIFY(put(QDir(root).filePath(source), original()));
        for (const QString &file : existing)
            QVERIFY(put(QDir(root).filePath(file), "there before"));
        if (saveFails)
            m_hub->failOn(FakeOp::ProcessFile, -7, QStringLiteral("disk full"));
        JobConfiguration job;
        setup(job, root);
        const Run run = runJob(root, sources, job);
        QVERIFY(run.ended);
        QCOMPARE(run.reported, reported);
        // Every source is either reported or counted as failed: one source with no report must
        // give 1.
        QCOMPARE(run.failed, sources.size() - reported.size());
        for (const QString &entry : present) {
            // Splits "out/a/p.jpg=saved" into path and kind. An entry without '=' would be checked
            // for existence only.
            const QString path = QDir(root).filePath(entry.section('=', 0, 0));
            QVERIFY2(QFileInfo::exists(path), qPrintable(entry));
            const QString kind = entry.section('=', 1);
            if (kind == QLatin1String("original"))
                QVERIFY2(contents(path) == original(), qPrintable(entry));
            else if (kind == QLatin1String("saved"))
                QVERIFY2(contents(path) == "fake", qPrintable(entry));
        }
        for (const QString &entry : absent)
            QVERIFY2(!QFileInfo::exists(QDir(root).filePath(entry)), qPrintable(entry));
    }

    // glibc serves image-sized buffers from its arenas once a first one was
    // freed, and keeps them resident after they are freed: without the run's
    // hand-back a job's decoded photos stay with the process after it.
    void theRunHandsBackTheMemoryFreedInIt()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizers replace the allocator");
#else
        // Stays below 32 MiB, the limit up to which 64-bit glibc raises its mapping threshold. A
        // larger buffer would be mapped on its own each time and go back to the system when freed.
        const size_t size = 24u << 20;
        void *mapped = allocate(size); // mapped on its own; freeing it raises glibc's threshold
        std::memset(mapped, 1, size);
        release(mapped);
        char *decoded = static_cast<char *>(allocate(size)); // now from the arena, like a decoded photo
        // Pages never written to are not resident, so without this there would be nothing to
        // measure.
        std::memset(decoded, 7, size);
        void *guard = allocate(4096); // keeps the freed buffer off the arena's top
        release(decoded);
        // Makes sure the final check can fail at all. The freed buffer is from here on only an
        // address range for mincore; its contents must not be read.
        QVERIFY2(residentShare(decoded, size) > 0.9, "the allocator handed the buffer back by itself");

        const QString root = QDir(m_dir->path()).canonicalPath();
        QVERIFY(put(root + QStringLiteral("/job/p.jpg"), original()));
        JobConfiguration job;
        job.sourceFolder = QDir(root + QStringLiteral("/job"));
        job.outputMode = JobConfiguration::OutputToFolder;
        job.outputFolder = root + QStringLiteral("/out");
        const Run run = runJob(root, {QStringLiteral("job/p.jpg")}, job);
        QVERIFY(run.ended);
        QCOMPARE(run.failed, 0);
        QThreadPool::globalInstance()->waitForDone(-1);
        // Measured before the guard is released, as freeing that could let the allocator trim the
        // heap and hide what the run left behind.
        const double kept = residentShare(decoded, size);
        release(guard);
        QVERIFY2(kept < 0.1, qPrintable(QStringLiteral("%1 % still resident").arg(kept * 100)));
#endif
    }

    // Row bands start threads of their own, and every thread that allocates
    // takes an arena, each keeping what it last used: however many threads
    // allocate at once, there are no more arenas than cores.
    void threadsAllocatingAtOnceShareFewArenas()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizers replace the allocator");
#else
        // hardware_concurrency may return 0 when the count is unknown, hence the floor of 2.
        const int cores = int(std::max(2u, std::thread::hardware_concurrency()));
        const int threadCount = 4 * cores;
        // `holding` drives two phases. Each thread takes a buffer and raises it; at threadCount
        // the main thread counts the arenas, then adds one more to let all of them go. With 8
        // cores, 32 threads hold buffers during the count, and 33 releases them.
        std::mutex mutex;
        std::condition_variable allIn;
        int holding = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([&] {
                void *scratch = allocate(256 << 10);
                std::unique_lock<std::mutex> lock(mutex);
                ++holding;
                // Wakes all waiters, because the main thread and the workers wait on the same
                // condition variable for different counts.
                allIn.notify_all();
                allIn.wait(lock, [&] { return holding == threadCount + 1; });
                lock.unlock();
                release(scratch);
            });
        {
            std::unique_lock<std::mutex> lock(mutex);
            allIn.wait(lock, [&] { return holding == threadCount; });
        }
        char *report = nullptr;
        size_t reportSize = 0;
        FILE *stream = open_memstream(&report, &reportSize);
        // The report is XML with one heap element per arena, which is what gets counted below.
        malloc_info(0, stream);
        // The buffer and its size are only settled once the stream is flushed or closed, so this
        // comes before the reading. The buffer then belongs to the caller, who frees it.
        std::fclose(stream);
        const int arenas = QByteArray(report, int(reportSize)).count("<heap nr=");
        std::free(report);
        {
            // Raised under the lock, so that no worker can check the count and then miss the
            // wake-up.
            std::lock_guard<std::mutex> lock(mutex);
            ++holding;
        }
        allIn.notify_all();
        for (std::thread &thread : threads)
            thread.join();
        // Comes after the joins because a failed check returns at once, and destroying a joinable
        // std::thread ends the process. The lower bound catches a report in which no heap element
        // was found.
        QVERIFY2(arenas >= 1 && arenas <= cores, qPrintable(QStringLiteral("%1 arenas").arg(arenas)));
#endif
    }

    void theJobsOutputSettingsAndRawRecord()
    {
        // Makes the two methods callable from the test. The task is never started, so the photo's
        // path need not exist.
        struct Probe : JobSaveFilesTask {
            using JobSaveFilesTask::JobSaveFilesTask;
            using JobSaveFilesTask::outputSettings;
            using JobSaveFilesTask::rawParamsFor;
        };
        const SharedVekImage photo = photoAt(QStringLiteral("/nowhere/p.cr2"));
        auto raw = QSharedPointer<VEKRAWParams>::create();
        raw->exposure = 1.25f;
        photo->setCorrectionParamsRaw(raw);
        Probe task({photo}, JobConfiguration(), false, false);
        const SaveOutputSettings settings = task.outputSettings();
        QCOMPARE(int(settings.resize), 0);
        QCOMPARE(settings.resizeMode, 0);
        QCOMPARE(settings.jpegQuality, 0.93f);
        QCOMPARE(settings.colourSpaceCode, 3);
        const QSharedPointer<VEKRAWParams> given = task.rawParamsFor(photo);
        QVERIFY(given);
        QCOMPARE(given->exposure, 1.25f);
        // A copy: the save's develop must not write into the photo's history.
        QVERIFY(given.data() != photo->rawParams().data());
    }

    // A job nobody has filled in must neither move nor delete originals, nor write over them.
    void aDefaultRecordLosesNoPhoto()
    {
        const JobConfiguration job;
        QCOMPARE(job.backupMode, int(JobConfiguration::BackupLeave));
        QCOMPARE(job.outputMode, int(JobConfiguration::OutputRelative));
        QVERIFY(!job.outputFolder.isEmpty());
        QVERIFY(job.presetToApply.isNull());
        QVERIFY(job.filesToOpen.isEmpty());
        QCOMPARE(job.externalJob, 0);
        // The round trip through QVariant needs the type to be known to Qt's meta-type system and
        // must keep the fields.
        QVariant carried = QVariant::fromValue(job);
        QCOMPARE(carried.value<JobConfiguration>().outputFolder, job.outputFolder);
    }

  private:
    std::shared_ptr<FakePlatformHub> m_hub;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Supplies main with an application object, which the waiting, the queued signals and deleteLater
// in the tests rely on.
QTEST_MAIN(JobSaveFilesTaskTest)
#include "tst_jobsavefilestask.moc"
