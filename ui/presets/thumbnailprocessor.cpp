/*
 * Loads a source photo and renders queued jobs against it on pool tasks. start launches the load,
 * whose continuation reaches onSourceImageLoaded; that gathers jobs through imageLoaded and passes
 * them to enqueue, which starts renderQueue unless a task is already draining the queue. The tasks
 * hold the platform strongly and the processor weakly. m_mutex guards the queue and the flags
 * shared with the pool.
 */
#include "ui/presets/thumbnailprocessor.h"

#include "base/environment.h"
#include "base/handover.h"
#include "model/document/vekdetector.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"

#include <QDir>
#include <mutex>

namespace
{
void deleteLaterPlatform(QVEKPlatform *platform)
{
    if (!platform)
        return;
    // The last holder may be a pool thread that has just rendered with it;
    // the interface thread deletes it and reads what that thread left.
    RaceDetector::handOver(platform);
    platform->deleteLater();
}
} // namespace

QImage scaledThumbnail(const QImage &image)
{
    if (image.isNull())
        return QImage();
    const int size = ThumbnailProcessor::kThumbnailSize;
    // A small image is not enlarged; copy gives it pixels of its own. A larger one keeps its
    // aspect: 1200 by 800 becomes 240 by 160.
    if (image.width() <= size && image.height() <= size)
        return image.copy();
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

ThumbnailProcessor::ThumbnailProcessor(QVEKPlatform *mainPlatform) : m_mainPlatform(mainPlatform) {}

ThumbnailProcessor::~ThumbnailProcessor()
{
    // No wait: the tasks hold only a weak reference to the processor and their
    // own reference to the platform.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_cancelled = true;
}

void ThumbnailProcessor::start(const QString &path)
{
    m_sourcePath = path;
    m_sourceMissing = false;
    {
        // m_loading keeps enqueue from starting a render task before the load has ended.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_cancelled = false;
        m_loading = true;
    }
    const int modes = QVEKPlatform::LOWRES_ONLY | QVEKPlatform::LOWRES_PRECALC;
    // A clone carries the photo on screen, which loadSourceImage relies on when the path is empty,
    // as it then opens nothing. The factory serves when there is no main platform or the clone is
    // null.
    QVEKPlatform *platform = m_mainPlatform ? m_mainPlatform->clone(modes) : nullptr;
    if (!platform)
        platform = PlatformFactory::create(modes);
    m_thumbnailPlatform = PlatformPtr(platform, deleteLaterPlatform);

    // Raising the count disarms continuations of earlier loads: if start runs twice, the first
    // load carries 1, finds 2 and does nothing.
    const int generation = ++m_generation;
    // sharedFromThis needs the processor to be held by a QSharedPointer already, so start must not
    // be called on a bare object.
    QWeakPointer<ThumbnailProcessor> weak = sharedFromThis().toWeakRef();
    // The task's own reference keeps this platform alive until the load ends, even if another
    // start replaces the member meanwhile.
    PlatformPtr thumbnailPlatform = m_thumbnailPlatform;
    m_loadFuture = Executor::run(kPriority, makeCancelFlag(), [thumbnailPlatform, path] {
        return loadSourceImage(thumbnailPlatform, path);
    });
    AsyncFuture::observe(m_loadFuture).subscribe([weak, generation](Loaded loaded) {
        QSharedPointer<ThumbnailProcessor> self = weak.toStrongRef();
        if (self && self->m_generation == generation)
            self->onSourceImageLoaded(loaded);
    });
}

ThumbnailProcessor::Loaded ThumbnailProcessor::loadSourceImage(const PlatformPtr &platform,
                                                               const QString &path)
{
    Loaded loaded;
    // status begins at -1, so a null platform reports a failed load.
    if (!platform)
        return loaded;
    if (!path.isEmpty()) {
        loaded.status =
            platform->openImage(QDir::toNativeSeparators(path), kPreviewSize, nullptr,
                                static_cast<QLibrary *>(Environment::rawEnginePath()), nullptr, {});
        if (loaded.status != 0)
            return loaded;
    }
    QImage image;
    loaded.status = platform->image(image, false, false);
    if (loaded.status == 0)
        loaded.image = scaledThumbnail(image);
    return loaded;
}

void ThumbnailProcessor::onSourceImageLoaded(const Loaded &loaded)
{
    {
        // The lock ends with this block because enqueue below takes the same mutex, which is not
        // recursive; holding it on would deadlock. m_loading is cleared even after a cancel, so it
        // does not outlive the load.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loading = false;
        if (m_cancelled)
            return;
    }
    m_sourceImage = loaded.status == 0 ? loaded.image : QImage();
    QList<ThumbnailInfo> jobs;
    // With no receiver connected the signal returns an empty list, and enqueue then still starts
    // the jobs that were already waiting.
    if (!m_sourceImage.isNull())
        jobs = emit imageLoaded();
    else {
        m_sourceMissing = true;
        emit sourceUnavailable();
    }
    // Jobs queued while loading render now too; after a failed load they come
    // back as null images, so their tiles stop waiting.
    enqueue(jobs);
}

void ThumbnailProcessor::enqueue(const QList<ThumbnailInfo> &jobs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.append(jobs);
    // A running task needs no second one: it takes jobs until the queue is empty, and clears
    // m_running under the same lock as that last check, so a job appended here is not stranded.
    if (!m_running && !m_loading)
        startRenderingLocked();
}

void ThumbnailProcessor::startRenderingLocked()
{
    if (!m_thumbnailPlatform || m_cancelled) {
        m_running = false;
        return;
    }
    m_running = true;
    QWeakPointer<ThumbnailProcessor> weak = sharedFromThis().toWeakRef();
    if (!weak) {
        m_running = false;
        return;
    }
    PlatformPtr platform = m_thumbnailPlatform;
    const QString path = m_sourcePath;
    m_renderFuture = Executor::run(kPriority, makeCancelFlag(),
                                   [weak, platform, path] { renderQueue(weak, platform, path); });
}

void ThumbnailProcessor::renderQueue(QWeakPointer<ThumbnailProcessor> weak, PlatformPtr platform,
                                     QString path)
{
    for (;;) {
        ThumbnailInfo job;
        {
            // The strong reference lasts only for this block, so the processor can be released
            // while a job renders.
            QSharedPointer<ThumbnailProcessor> self = weak.toStrongRef();
            if (!self)
                return;
            std::lock_guard<std::mutex> lock(self->m_mutex);
            if (self->m_cancelled || self->m_queue.isEmpty()) {
                self->m_running = false;
                return;
            }
            job = self->m_queue.takeFirst();
        }
        QImage thumbnail;
        VEKDetector detector;
        // Missing params, a failed process or a failed read all leave the thumbnail null, and it
        // is still emitted so that the receiver hears about each finished job.
        if (job.params && platform->process(job.params.data(), &detector, false) == 0) {
            QImage image;
            if (platform->image(image, false, false) == 0)
                thumbnail = scaledThumbnail(image);
        }
        QSharedPointer<ThumbnailProcessor> self = weak.toStrongRef();
        if (!self)
            return;
        // Emitted without the lock, so a directly connected slot may call enqueue. A cancel during
        // the render does not hold this result back.
        emit self->setThumbnailAsync(job.uid, thumbnail, path, false);
    }
}

void ThumbnailProcessor::cancel(bool wait)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_cancelled = true;
    }
    // The wait is outside the lock because renderQueue needs the mutex to see m_cancelled and
    // finish.
    if (wait) {
        m_loadFuture.waitForFinished();
        m_renderFuture.waitForFinished();
    }
}
