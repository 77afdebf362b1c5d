#include "tasks/savefilestask.h"

#include "base/environment.h"
#include "base/sharedconstants.h"
#include "model/params/cropsettings.h"
#include "model/params/vekcropparams.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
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
#include <memory>
#include <mutex>

// One photo's save, taken on the application thread when the run starts: later
// edits of the photo do not reach the file.
struct SaveFilesTask::FileWork {
    QWeakPointer<SaveFilesTask> task;
    SharedVekImage image;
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
    m_canceled.exchange(true);
}

void SaveFilesTask::start()
{
    const int count = m_images.size();
    if (count == 0)
        return;
    emit saveStarted(count);
    const QWeakPointer<SaveFilesTask> weak = sharedFromThis();

    // Every target first (the concrete task may ask the user), so no dialog's
    // event loop can see the run end early; then every save at once.
    QList<FileWork> works;
    for (int i = 0; i < count; ++i) {
        const SharedVekImage &image = m_images.at(i);
        const QString target = outputPath(image, i);
        if (target.isEmpty()) {
            ++m_failedCount;
            continue;
        }
        FileWork work;
        work.task = weak;
        work.image = image;
        work.lastOfRun = i == count - 1;
        work.source = image->filePath();
        work.target = target;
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
    const auto queue = QSharedPointer<Queue>::create();
    queue->works = works;
    const int lanes =
        std::min(int(works.size()), std::max(1, QThreadPool::globalInstance()->maxThreadCount() - 1));
    AsyncFuture::Combinator all = AsyncFuture::combine();
    all << AsyncFuture::completed(); // a run with nothing submitted ends too
    for (int lane = 0; lane < lanes; ++lane)
        all << Executor::run(m_priority, [queue] {
            for (;;) {
                FileWork work;
                {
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
        {
            QMutexLocker lock(&m_mutex);
            images = m_savedImages;
            paths = m_savedPaths;
        }
        const int priority = m_priority; // a receiver may delete the task
        emit saveFinished(images, paths, m_failedCount.load());
        // The run's decoded photos and working buffers are freed by now, but
        // the allocator keeps them: hand them back, off the interface thread.
        Executor::run(priority, [] { FreedMemory::giveBack(); });
    });
}

void SaveFilesTask::saveFile(const FileWork &work)
{
    SaveOutputSettings settings;
    {
        const QSharedPointer<SaveFilesTask> task = work.task.toStrongRef();
        if (!task || task->m_canceled.load()) {
            qDebug().noquote() << "Task interrupted for " + work.target;
            if (task)
                ++task->m_failedCount; // canceled: not written
            return;
        }
        settings = task->outputSettings();
    }
    if (!isOutputWritable(work.target)) {
        if (const QSharedPointer<SaveFilesTask> task = work.task.toStrongRef()) {
            ++task->m_failedCount;
            emit task->fileProcessed(-1, work.source, work.target);
        }
        return;
    }
    const VEKCropParams crop = work.crop.toCropParams();
    const QString software =
        Environment::displayName() + QLatin1Char(' ') + QLatin1String(SharedConstants::kVersion);
    {
        const QSharedPointer<SaveFilesTask> task = work.task.toStrongRef();
        if (!task || task->m_canceled.load()) {
            qDebug().noquote() << "Task interrupted for " + work.target;
            if (task)
                ++task->m_failedCount;
            return;
        }
    }

    const QString nativeTarget = QDir::toNativeSeparators(work.target);
    const QString written = QDir::fromNativeSeparators(QVEKPlatform::saveDestination(nativeTarget));
    std::unique_ptr<QVEKPlatform> platform(PlatformFactory::create(0));
    QString error;
    const int result = platform->saveImage(
        QDir::toNativeSeparators(work.source), nativeTarget, work.preset->params(), &settings, &crop,
        software, static_cast<QLibrary *>(Environment::rawEnginePath()), work.raw.data(), work.faces, &error);
    platform.reset();
    if (result != 0)
        qWarning().noquote() << "Saving" << work.source << "to" << written << "failed:" << error;
    if (const QSharedPointer<SaveFilesTask> task = work.task.toStrongRef())
        task->fileDone(work, result, written);
}

void SaveFilesTask::fileDone(const FileWork &work, int status, const QString &written)
{
    emit fileProcessed(status, work.source, written);
    if (status != 0) {
        ++m_failedCount;
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_savedImages << work.image;
        m_savedPaths << written;
    }
    emit presetGenerated(work.preset, work.crop.active);
    if (work.lastOfRun && m_rememberSaveFolder)
        Environment::setLastSaveFolder(QDir::toNativeSeparators(QFileInfo(written).absolutePath()));
}

bool SaveFilesTask::isOutputWritable(const QString &path)
{
    if (path.isEmpty()) {
        qDebug() << "Failed to save to empty path";
        return false;
    }
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || !folderInfo.isWritable()) {
        qDebug() << "Failed to save to unwritable folder" << folder;
        return false;
    }
    QTemporaryFile probe(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!probe.open()) {
        qDebug() << "Failed to save to unwritable" << folder;
        return false;
    }
    qDebug() << "OPENED" << probe.fileName();
    qDebug() << "saving" << path << "and" << folder;
    return true;
}
