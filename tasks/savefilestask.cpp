/*
 * Saves a list of photos on pool threads and gathers what was written and what failed. start()
 * snapshots each photo with its target, then a few lanes take the snapshots from a shared queue;
 * saveFile() checks the target, has the platform render and write it, and reports through
 * fileDone() or fail(). The result lists are shared by all lanes and guarded by m_resultsMutex.
 * When every lane has ended, the written photos are marked as saved and saveFinished is sent.
 */
#include "tasks/savefilestask.h"

#include "base/environment.h"
#include "base/sharedconstants.h"
#include "model/params/cropsettings.h"
#include "model/params/vekcropparams.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "platform/imaging/replacingfile.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"
#include "tasks/freedmemory.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <unistd.h>

// One photo's save, taken on the application thread when the run starts: later
// edits of the photo do not reach the file.
struct SaveFilesTask::FileWork {
    // Weak, so that waiting saves do not keep the task alive; each use must take a strong pointer
    // and cope with null.
    QWeakPointer<SaveFilesTask> task;
    SharedVekImage image;
    quint64 editMark = 0; // the photo's edit the file is saved at
    int index = 0;
    bool lastOfRun = false;
    QString source;
    QString target;
    QSharedPointer<Preset> preset;
    CropSettings crop;
    QSharedPointer<VEKRAWParams> raw;
    QList<VEK_FACE> faces;
};

SaveFilesTask::SaveFilesTask(const QList<SharedVekImage> &images, bool rememberSaveFolder, bool disableV3)
    : m_images(images), m_disableV3(disableV3), m_rememberSaveFolder(rememberSaveFolder)
{
}

SaveFilesTask::~SaveFilesTask()
{
    // Saves that check the flag from now on stop before they write.
    m_canceled.exchange(true);
}

void SaveFilesTask::start()
{
    const int count = m_images.size();
    // An empty run sends neither saveStarted nor saveFinished.
    if (count == 0)
        return;
    emit saveStarted(count);
    // Needs the task to be owned by a QSharedPointer already.
    const QWeakPointer<SaveFilesTask> weak = sharedFromThis();

    // Every target first (the concrete task may ask the user), so no dialog's
    // event loop can see the run end early; then every save at once.
    QList<FileWork> works;
    for (int i = 0; i < count; ++i) {
        const SharedVekImage &image = m_images.at(i);
        QString whyNot;
        const QString target = outputPath(image, i, &whyNot);
        // A photo without a target counts as failed, and the run goes on with the others.
        if (target.isEmpty()) {
            fail(i, image->filePath(), QString(),
                 whyNot.isEmpty() ? tr("No file name could be chosen for it.") : whyNot);
            continue;
        }
        FileWork work;
        work.task = weak;
        work.image = image;
        work.index = i;
        work.editMark = image->editMark();
        // The last place in the list; with several lanes another photo may finish later.
        work.lastOfRun = i == count - 1;
        work.source = image->filePath();
        work.target = target;
        // A copy of its own, so switching off the V3 adjustments below leaves the photo's preset
        // as it is.
        work.preset = QSharedPointer<Preset>::create();
        if (image->preset())
            work.preset->copyFrom(image->preset());
        if (m_disableV3 && work.preset->params())
            work.preset->params()->disableV3Adjustments();
        work.crop = image->cropSettings();
        work.raw = rawParamsFor(image);
        work.faces = image->sfbFaces();
        works << work;
    }

    // Saves leave a pool thread to the interface's renders: at most one fewer
    // save than the pool has threads runs at once, each lane taking the next
    // photo when its last one is written.
    // A standard mutex: QMutex locks inline in uninstrumented Qt code, where
    // the thread checker cannot see the lanes hand the queue over.
    struct Queue {
        std::mutex mutex;
        QList<FileWork> works;
        int next = 0;
    };
    // Shared by the lanes, which may outlive the task; the last holder frees it.
    const auto queue = QSharedPointer<Queue>::create();
    queue->works = works;
    // A pool of 8 threads with 20 photos gives 7 lanes, and with 3 photos 3. A pool of one thread
    // still gets one lane, and an empty queue none.
    const int lanes =
        std::min(int(works.size()), std::max(1, QThreadPool::globalInstance()->maxThreadCount() - 1));
    AsyncFuture::Combinator all = AsyncFuture::combine();
    all << AsyncFuture::completed(); // a run with nothing submitted ends too
    for (int lane = 0; lane < lanes; ++lane)
        all << Executor::run(m_priority, [queue] {
            for (;;) {
                FileWork work;
                {
                    // Held just to take one entry, not during the save, or the lanes would run one
                    // after another.
                    std::lock_guard<std::mutex> lock(queue->mutex);
                    if (queue->next >= queue->works.size())
                        return;
                    work = queue->works.at(queue->next++);
                }
                saveFile(work);
            }
        });
    all.subscribe(this, [this] {
        QList<SharedVekImage> images;
        QList<QString> paths;
        QList<quint64> marks;
        {
            // Copied under the lock and used after it: a receiver of saveFinished may call
            // failures(), which locks the same mutex.
            std::lock_guard<std::mutex> lock(m_resultsMutex);
            images = m_savedImages;
            paths = m_savedPaths;
            marks = m_savedMarks;
        }
        // Written photos count as saved, at the edit they were saved at.
        for (int i = 0; i < images.size(); ++i)
            images.at(i)->markSaved(marks.at(i));
        const int priority = m_priority; // a receiver may delete the task
        emit saveFinished(images, paths, m_failedCount.load());
        // The run's decoded photos and working buffers are freed by now, but
        // the allocator keeps them: hand them back, off the interface thread.
        Executor::run(priority, [] { FreedMemory::giveBack(); });
    });
}

// Runs on a pool thread and holds the task only for short stretches, so the task can go away
// during the slow steps. Cancellation is looked at before and after the target check; once
// saveImage() has begun, nothing here stops it.
void SaveFilesTask::saveFile(const FileWork &work)
{
    SaveOutputSettings settings;
    {
        const QSharedPointer<SaveFilesTask> task = work.task.toStrongRef();
        if (!task || task->m_canceled.load()) {
            qDebug().noquote() << "Task interrupted for " + work.target;
            if (task)
                task->fail(work.index, work.source, work.target, canceledReason());
            return;
        }
        settings = task->outputSettings();
    }
    QString refused;
    if (!isOutputWritable(work.target, &refused)) {
        // Refused before rendering, and reported with status -1 under the wanted target, since
        // nothing was written.
        if (const QSharedPointer<SaveFilesTask> task = work.task.toStrongRef()) {
            task->fail(work.index, work.source, work.target, refused);
            emit task->fileProcessed(-1, work.source, work.target, refused);
        }
        return;
    }
    const VEKCropParams crop = work.crop.toCropParams();
    const QString software =
        Environment::displayName() + QLatin1Char(' ') + QLatin1String(SharedConstants::kVersion);
    {
        const QSharedPointer<SaveFilesTask> task = work.task.toStrongRef();
        // The last point at which a cancel still saves the cost of the render.
        if (!task || task->m_canceled.load()) {
            qDebug().noquote() << "Task interrupted for " + work.target;
            if (task)
                task->fail(work.index, work.source, work.target, canceledReason());
            return;
        }
    }

    const QString nativeTarget = QDir::toNativeSeparators(work.target);
    // Later reports carry the path the platform names here, not work.target.
    const QString written = QDir::fromNativeSeparators(QVEKPlatform::saveDestination(nativeTarget));
    // One platform object for each save, so the lanes do not share one.
    std::unique_ptr<QVEKPlatform> platform(PlatformFactory::create(0));
    QString error;
    const int result = platform->saveImage(
        QDir::toNativeSeparators(work.source), nativeTarget, work.preset->params(), &settings, &crop,
        software, static_cast<QLibrary *>(Environment::rawEnginePath()), work.raw.data(), work.faces, &error);
    // Freed before the result is reported, so receivers do not run while it is still held.
    platform.reset();
    if (result != 0) {
        qWarning().noquote() << "Saving" << work.source << "to" << written << "failed:" << error;
        if (error.isEmpty())
            error = tr("The photo could not be saved.");
    }
    // If the task is gone, the result is reported to nobody.
    if (const QSharedPointer<SaveFilesTask> task = work.task.toStrongRef())
        task->fileDone(work, result, written, result != 0 ? error : QString());
}

void SaveFilesTask::fileDone(const FileWork &work, int status, const QString &written, const QString &reason)
{
    emit fileProcessed(status, work.source, written, reason);
    if (status != 0) {
        fail(work.index, work.source, written, reason);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_resultsMutex);
        // The three lists grow together under one lock, so that one index means the same photo in
        // each; start() relies on this when it pairs photos with edit marks.
        m_savedImages << work.image;
        m_savedPaths << written;
        m_savedMarks << work.editMark;
    }
    emit presetGenerated(work.preset, work.crop.active);
    if (work.lastOfRun && m_rememberSaveFolder)
        Environment::setLastSaveFolder(QDir::toNativeSeparators(QFileInfo(written).absolutePath()));
}

// Called from start() as well as from the lanes. The index is kept because failures arrive in any
// order.
void SaveFilesTask::fail(int index, const QString &source, const QString &target, const QString &reason)
{
    ++m_failedCount;
    std::lock_guard<std::mutex> lock(m_resultsMutex);
    m_failures.append({index, Failure{source, target, reason}});
}

// Sorts a copy outside the lock: failures recorded for photos 4, 1 and 2 come back as 1, 2, 4.
QList<SaveFilesTask::Failure> SaveFilesTask::failures() const
{
    QList<QPair<int, Failure>> ordered;
    {
        std::lock_guard<std::mutex> lock(m_resultsMutex);
        ordered = m_failures;
    }
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const QPair<int, Failure> &a, const QPair<int, Failure> &b) { return a.first < b.first; });
    QList<Failure> out;
    for (const QPair<int, Failure> &entry : qAsConst(ordered))
        out << entry.second;
    return out;
}

// With 12 failures and shown 10, ten lines are followed by one that counts the other 2.
QString SaveFilesTask::describe(const QList<Failure> &failures, int shown)
{
    QStringList lines;
    for (int i = 0; i < failures.size() && i < shown; ++i) {
        const Failure &f = failures.at(i);
        lines << QDir::toNativeSeparators(f.source) + QStringLiteral(": ") + f.reason;
    }
    if (failures.size() > shown)
        lines << tr("... and %n more (the log names every one).", nullptr, int(failures.size() - shown));
    return lines.join(QLatin1Char('\n'));
}

QString SaveFilesTask::canceledReason()
{
    return tr("The save was canceled before this photo was written.");
}

// Tests run from cheap to costly, and the first that fails decides the reason. whyNot may be null;
// the reason is then only logged.
bool SaveFilesTask::isOutputWritable(const QString &path, QString *whyNot)
{
    const auto refuse = [whyNot](const QString &reason) {
        qDebug().noquote() << "Failed to save:" << reason;
        if (whyNot)
            *whyNot = reason;
        return false;
    };
    if (path.isEmpty())
        return refuse(tr("No file name was given."));
    const QFileInfo target(path);
    const QString folder = QDir::toNativeSeparators(target.absolutePath());
    const QFileInfo folderInfo(target.absolutePath());
    if (!folderInfo.isDir())
        return refuse(tr("The folder \"%1\" does not exist.").arg(folder));
    const QByteArray folderBytes = QFile::encodeName(target.absolutePath());
    errno = 0;
    // Making a file in a folder takes the right to write to it and to enter it.
    if (::access(folderBytes.constData(), W_OK | X_OK) != 0)
        return refuse(tr("The folder \"%1\" cannot be written to: %2")
                          .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    const QString protectedTarget = ReplacingFile::whyNotReplaceable(target.absoluteFilePath());
    if (!protectedTarget.isEmpty())
        return refuse(protectedTarget);
    // A name longer than the folder's file system takes fails only when the
    // file is made, after the whole render: say so now.
    const long nameMax = ::pathconf(folderBytes.constData(), _PC_NAME_MAX);
    // The limit counts bytes of the encoded name, not characters: with a limit of 255, 200 letters
    // of two bytes each are too long. A result of 0 or less gives no limit to test against.
    if (nameMax > 0 && QFile::encodeName(target.fileName()).size() > nameMax)
        return refuse(tr("\"%1\" cannot be written: %2")
                          .arg(QDir::toNativeSeparators(target.absoluteFilePath()),
                               QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))));
    // Permissions are not all: a read-only file system, a full inode table.
    QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.lumetta-probe-XXXXXX"));
    errno = 0;
    if (!probe.open()) {
        const QString reason = probe.errorString();
        return refuse(
            tr("The folder \"%1\" cannot be written to: %2")
                .arg(folder, reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : reason));
    }
    // The probe file is deleted when probe goes out of scope.
    return true;
}
