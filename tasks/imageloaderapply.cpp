// Correction renders: working resolution on the pool, full resolution on the
// platform's own worker, and the upgrade of a low-resolution-only photo to a
// full-resolution platform.

#include "tasks/imageloader.h"

#include "base/environment.h"
#include "model/document/vekdetector.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"

#include <QDebug>
#include <QDir>

#include <algorithm>

using AsyncFuture::observe;

namespace
{

constexpr int kWorkingSize = 1200;
constexpr int kVisiblePriority = 2000;

bool isLoaded(const SharedVekImage &image)
{
    return image->loadStatus() == VekImage::Loaded || image->loadStatus() == VekImage::CorrectionsStarted;
}

} // namespace

// What a render on a pool thread found, read on the main thread once its future
// has settled (the future's end hands it over).
struct ImageLoader::RenderOutcome {
    int result = 0;
    VEKDetector detector;
    QString reason;
};

// A full-resolution platform being opened for a photo.
struct ImageLoader::Upgrade {
    QVEKPlatform *platform = nullptr;
    std::shared_ptr<QVEKParams> params; // what the upgrade renders
    RenderOutcome outcome;
};

std::shared_ptr<QVEKParams> ImageLoader::paramCopy(const SharedVekImage &image) const
{
    const QSharedPointer<Preset> preset = image->preset();
    auto copy = preset && preset->params() ? std::make_shared<QVEKParams>(*preset->params())
                                           : std::make_shared<QVEKParams>();
    if (m_disableV3Adjustments)
        copy->disableV3Adjustments();
    return copy;
}

void ImageLoader::reportFailure(const SharedVekImage &image, const QString &reason)
{
    qWarning().noquote() << "ImageLoader: the correction of" << image->filePath() << "failed:" << reason;
    emit correctionFailed(image, reason);
}

QFuture<void> ImageLoader::applyLowResCorrections(SharedVekImage image)
{
    // The running render compares its parameters when it ends and renders again.
    if (m_pendingLowResApplies.contains(image))
        return AsyncFuture::completed();
    QVEKPlatform *platform = platformOf(image);
    if (!platform)
        return AsyncFuture::completed(); // nothing to render into

    PendingApply record;
    record.params = paramCopy(image);
    m_pendingLowResApplies.insert(image, record);
    if (image->detector())
        image->detector()->reset();
    const int priority =
        image->visibilityStatus() == VekImage::NotOnPage ? image->loadPriority() : kVisiblePriority;

    // The render gets copies of its own (the platform changes the parameters it
    // is handed) and reports into an outcome of its own, not into the photo.
    auto params = std::make_shared<QVEKParams>(*record.params);
    auto outcome = std::make_shared<RenderOutcome>();
    // The photo rides along: it owns the platform the render runs on (unless
    // the platform is its owner's, for whom the loader's end withdraws or
    // waits for the render).
    const CancelFlag cancel = makeCancelFlag();
    const QFuture<void> task = Executor::run(priority, cancel, [image, platform, params, outcome] {
        outcome->result = platform->process(params.get(), &outcome->detector, false);
        if (outcome->result != 0)
            outcome->reason = platform->lastError();
    });
    m_renderTasks.erase(std::remove_if(m_renderTasks.begin(), m_renderTasks.end(),
                                       [](const RenderTask &render) { return render.task.isFinished(); }),
                        m_renderTasks.end());
    m_renderTasks.append({cancel, task});
    const QFuture<void> chain =
        observe(task)
            .subscribe(this, [this, image, outcome] { return lowResRendered(image, outcome); })
            .future();
    m_pendingLowResApplies[image].future = chain;
    return chain;
}

QFuture<void> ImageLoader::lowResRendered(const SharedVekImage &image,
                                          const std::shared_ptr<RenderOutcome> &outcome)
{
    if (image->loadStatus() == VekImage::Unloaded) {
        qDebug() << "ImageLoader::applyLowResCorrections callback called with an unloaded image";
        // Dropped, so the next load renders again.
        m_pendingLowResApplies.remove(image);
        return AsyncFuture::completed();
    }
    if (image->detector())
        *image->detector() = outcome->detector; // processed stays false after a failure
    if (outcome->result != 0)
        reportFailure(image, outcome->reason.isEmpty()
                                 ? QStringLiteral("the platform gave code %1").arg(outcome->result)
                                 : outcome->reason);
    if (QVEKPlatform *platform = platformOf(image))
        platform->refreshAfterImage(false);
    image->setAvailableImages(image->availableImages() | VekImage::CorrectedLowRes);
    image->setImages(VekImage::CorrectedLowRes);

    const PendingApply record = m_pendingLowResApplies.take(image);
    const bool changed = !record.params || *record.params != *paramCopy(image);
    if (changed && isConnected(image))
        return applyLowResCorrections(image); // the first caller's future waits for it
    return AsyncFuture::completed();
}

void ImageLoader::applyFullResCorrections(SharedVekImage image)
{
    if (!image->shouldComputeFullRes() || !image->availableImages().testFlag(VekImage::UncorrectedFullRes)) {
        image->setAvailableImages(image->availableImages() &
                                  ~VekImage::ImageTypes(VekImage::CorrectedFullRes));
        return;
    }
    if (m_pendingFullResApplies.contains(image))
        return; // the running render compares its parameters when it ends
    QVEKPlatform *platform = platformOf(image);
    if (!platform)
        return;

    PendingApply record;
    record.future = record.deferred.future();
    record.params = paramCopy(image);
    m_pendingFullResApplies.insert(image, record);
    if (!m_fullResProgressConnections.contains(image)) {
        const QWeakPointer<VekImage> weak = image;
        m_fullResProgressConnections.insert(image, connect(
                                                       platform, &QVEKPlatform::progress, this,
                                                       [this, weak, platform](int current, int total) {
                                                           const SharedVekImage photo = weak.toStrongRef();
                                                           // Reports of a platform the photo no longer holds
                                                           // are stale.
                                                           if (photo && platformOf(photo) == platform)
                                                               onFullResProgress(photo, current, total);
                                                       },
                                                       Qt::QueuedConnection));
    }
    QVEKParams copy(*record.params);
    const int result = platform->processAsync(&copy);
    if (result != 0) {
        // No report will come: settle now, or an unload would wait for ever.
        reportFailure(image, platform->lastError().isEmpty()
                                 ? QStringLiteral("the platform gave code %1").arg(result)
                                 : platform->lastError());
        finishFullRes(image);
    }
}

void ImageLoader::finishFullRes(const SharedVekImage &image)
{
    PendingApply record = m_pendingFullResApplies.take(image);
    if (m_fullResProgressConnections.contains(image))
        disconnect(m_fullResProgressConnections.take(image));
    record.deferred.complete();
}

void ImageLoader::onFullResProgress(SharedVekImage image, int current, int total)
{
    if (image->loadStatus() == VekImage::Unloaded) {
        qDebug() << "ImageLoader::onFullResProgress  called with an unloaded image";
        return;
    }
    if (current < total)
        return; // an intermediate report
    QVEKPlatform *platform = platformOf(image);
    // Above total the render changed nothing: the platform's image is as it was.
    if (current == total && platform)
        platform->refreshAfterImage(true);
    image->setAvailableImages(image->availableImages() | VekImage::CorrectedFullRes);
    image->setImages(VekImage::CorrectedFullRes);

    if (!m_pendingFullResApplies.contains(image))
        return;
    PendingApply record = m_pendingFullResApplies.take(image);
    const bool changed = !record.params || *record.params != *paramCopy(image);
    if (changed && isConnected(image)) {
        applyFullResCorrections(image);
    } else if (m_fullResProgressConnections.contains(image)) {
        disconnect(m_fullResProgressConnections.take(image));
    }
    record.deferred.complete();
}

void ImageLoader::requestFullRes(const SharedVekImage &image, bool shouldCompute)
{
    AsyncFuture::Combinator wait = AsyncFuture::combine();
    wait << AsyncFuture::settled(m_pendingLoads.value(image, AsyncFuture::completed()))
         << AsyncFuture::settled(m_displayReloads.value(image, AsyncFuture::completed()))
         << AsyncFuture::settled(m_pendingUnloads.value(image, AsyncFuture::completed()));
    // Full resolution is never taken away, and an unloading photo gets none.
    if (!shouldCompute || !m_lowResOnly || image->availableImages().testFlag(VekImage::UncorrectedFullRes) ||
        m_pendingUnloads.contains(image))
        return;

    const QFuture<void> chain =
        wait.subscribe(this,
                       [this, image] {
                           // Unloaded or failed meanwhile: nothing to upgrade.
                           return isLoaded(image) ? toFullRes(image) : QFuture<int>();
                       })
            .subscribe(this, [this, image](int result) { return upgraded(image, result); })
            .future();
    m_displayReloads.insert(image, chain);
    forgetWhenCanceled(&m_displayReloads, image, chain);
    qDebug().noquote() << "m_displayReloads.insert=\"" + image->filePath() + "\"";
}

QFuture<int> ImageLoader::toFullRes(SharedVekImage image)
{
    auto upgrade = std::make_shared<Upgrade>();
    upgrade->platform = PlatformFactory::create(0, image.data());
    upgrade->params = paramCopy(image);
    m_upgrades.insert(image, upgrade);

    QVEKPlatform *platform = upgrade->platform;
    const QString path = QDir::toNativeSeparators(image->filePath());
    const QSharedPointer<VEKRAWParams> rawParams = image->rawParams();
    auto raw = rawParams ? std::make_shared<VEKRAWParams>(*rawParams) : std::shared_ptr<VEKRAWParams>();
    const QList<VEK_FACE> faces = image->sfbFaces();
    auto *rawEngine = static_cast<QLibrary *>(Environment::rawEnginePath());
    const auto params = upgrade->params;
    RenderOutcome *outcome = &upgrade->outcome;
    // The upgrade holds its outcome until its result step has run.
    return Executor::run(
        0, makeCancelFlag(), [image, platform, path, raw, faces, rawEngine, params, outcome, upgrade] {
            qDebug().noquote() << "toFullRes=\"" + path + "\"";
            const int opened = platform->openImage(path, kWorkingSize, nullptr, rawEngine, raw.get(), faces);
            if (opened != 0)
                return opened;
            QVEKParams working(*params);
            outcome->result = platform->process(&working, &outcome->detector, false);
            QVEKParams full(*params);
            if (outcome->result == 0)
                outcome->result = platform->process(&full, &outcome->detector, true);
            if (outcome->result != 0)
                outcome->reason = platform->lastError();
            // The interface thread shows the full-size before image once the
            // upgrade is swapped in: it is made here, and without it the
            // upgrade is dropped as one whose photo could not be opened.
            return platform->prepareFullSizeImage() == 0 ? 0 : -1;
        });
}

QFuture<void> ImageLoader::upgraded(const SharedVekImage &image, int result)
{
    const std::shared_ptr<Upgrade> upgrade = m_upgrades.take(image);
    if (!upgrade)
        return QFuture<void>();
    if (result != 0 || !isLoaded(image)) {
        qDebug().noquote() << "Could not upgrade platform to full res. Image=\"" + image->filePath() + "\"";
        // The photo keeps its working platform; the new one goes.
        delete upgrade->platform;
        return QFuture<void>();
    }
    return swapWhenSettled(image, upgrade);
}

QFuture<void> ImageLoader::swapWhenSettled(const SharedVekImage &image,
                                           const std::shared_ptr<Upgrade> &upgrade)
{
    // A working-resolution render on the old platform ends before it goes.
    if (m_pendingLowResApplies.contains(image))
        return observe(AsyncFuture::settled(m_pendingLowResApplies.value(image).future))
            .subscribe(this, [this, image, upgrade] { return swapWhenSettled(image, upgrade); })
            .future();
    if (!isLoaded(image)) {
        delete upgrade->platform;
        return QFuture<void>();
    }
    QVEKPlatform *old = platformOf(image);
    if (m_fullResProgressConnections.contains(image))
        disconnect(m_fullResProgressConnections.take(image));
    image->setPlatform(upgrade->platform);
    if (old)
        old->deleteLater();
    if (image->detector())
        *image->detector() = upgrade->outcome.detector;
    if (upgrade->outcome.result != 0)
        reportFailure(image, upgrade->outcome.reason);
    image->setAvailableImages(image->availableImages() | VekImage::UncorrectedFullRes |
                              VekImage::CorrectedFullRes);
    image->setImages(VekImage::UncorrectedFullRes | VekImage::CorrectedLowRes | VekImage::CorrectedFullRes);
    // Edits made while the upgrade ran reached only the old platform: render them.
    if (isConnected(image) && *upgrade->params != *paramCopy(image)) {
        applyLowResCorrections(image);
        applyFullResCorrections(image);
    }
    return AsyncFuture::completed();
}
