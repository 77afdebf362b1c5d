// Loading and unloading: the load and unload chains, the platform load task, the
// photo's connections and models, and the loader's bookkeeping.

#include "tasks/imageloader.h"

#include "base/environment.h"
#include "model/document/imagemodel.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekdetector.h"
#include "model/params/vekrawparams.h"
#include "model/presets/paramsgating.h"
#include "model/presets/preset.h"
#include "platform/apply/pluginfolder.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/platformtext.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"
#include "tasks/freedmemory.h"

#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QUuid>

using AsyncFuture::observe;

namespace
{

constexpr int kWorkingSize = 1200;
// After the last unload, before freed memory is given back: the platforms of
// the photos unloaded are deleted through the event loop first, and a burst
// of unloads (Close All) gives back once.
constexpr int kGiveBackDelayMs = 300;
const VekImage::ImageTypes kAllLevels = VekImage::UncorrectedLowRes | VekImage::UncorrectedFullRes |
                                        VekImage::CorrectedLowRes | VekImage::CorrectedFullRes;

bool isLoaded(const SharedVekImage &image)
{
    return image->loadStatus() == VekImage::Loaded || image->loadStatus() == VekImage::CorrectionsStarted;
}

// The develop wrote the temperature and tint of the white balance it used into
// its copy of the photo's RAW settings; the photo's record takes them, so the
// RAW panels show what the photo was developed with. Not when the user set
// those two himself, nor when the record changed meanwhile (its own develop
// follows). Tint and temperature count for no difference outside their own
// mode, so the record stays the same state of the photo.
void takeReportedWhiteBalance(const SharedVekImage &image, const VEKRAWParams *developed)
{
    const QSharedPointer<VEKRAWParams> record = image->rawParams();
    if (!developed || !record || record->whiteBalanceMode == VEKRAWParams::kTintAndTemperature ||
        !rawParamsEqual(*record, *developed))
        return;
    record->tint = developed->tint;
    record->temperature = developed->temperature;
}

} // namespace

ImageLoader::ImageLoader(bool lowResOnly, QObject *parent)
    : QObject(parent), m_lowResOnly(lowResOnly), m_giveBackTimer(new QTimer(this))
{
    m_giveBackTimer->setSingleShot(true);
    m_giveBackTimer->setInterval(kGiveBackDelayMs);
    connect(m_giveBackTimer, &QTimer::timeout, this, &ImageLoader::giveBackWhenIdle);
}

void ImageLoader::giveBackWhenIdle()
{
    // While photos load or unload (paging), what was freed is soon taken
    // again: wait until the loader rests.
    if (!m_pendingLoads.isEmpty() || !m_pendingUnloads.isEmpty() || !m_displayReloads.isEmpty() ||
        !m_upgrades.isEmpty()) {
        m_giveBackTimer->start();
        return;
    }
    // A few hundred milliseconds with many arenas: never on this thread. Its
    // end is watched here, so the task's last trace goes after it.
    observe(Executor::run(0, [] { FreedMemory::giveBack(); })).subscribe(this, [] {});
}

ImageLoader::~ImageLoader()
{
    // The detection records are the loader's: those of photos it still knows
    // go with it (a photo may live on without its loader).
    QSet<SharedVekImage> known = m_loadedImages;
    for (const QHash<SharedVekImage, QFuture<void>> *table :
         {&m_pendingLoads, &m_pendingUnloads, &m_displayReloads})
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            known.insert(it.key());
    for (const SharedVekImage &image : qAsConst(m_unloadQueue))
        known.insert(image);
    // Before the detection records go: a render writes into its own copy, but
    // the platform it runs on may be deleted by its owner right after this.
    for (const RenderTask &render : qAsConst(m_renderTasks))
        render.cancel->store(true);
    for (RenderTask &render : m_renderTasks)
        render.task.waitForFinished(); // a withdrawn task that is still queued ends at once
    for (const SharedVekImage &image : qAsConst(known)) {
        VEKDetector *detector = image->detector();
        image->setDetector(nullptr);
        delete detector;
    }
}

QString ImageLoader::loadFailureReason(QVEKPlatform *platform, int result, const QString &path)
{
    const QString folder = Environment::pluginPath();
    if (!platform || !platform->isValid())
        return (QStringList(tr("The correction libraries could not be loaded from %1.")
                                .arg(QDir::toNativeSeparators(folder)))
                << PluginFolder::correctionProblems(folder))
            .join(QLatin1Char('\n'));
    QString reason = platform->lastError();
    // The user knows which photo: the platform's "path: reason" is cut to the reason.
    const QString prefix = path + QStringLiteral(": ");
    if (reason.startsWith(prefix))
        reason.remove(0, prefix.size());
    if (reason.isEmpty())
        reason = tr("The file could not be read (code %1).").arg(result);
    // A RAW photo is developed by the RAW engine; without it only some open.
    if (!Environment::rawEnginePath() && PlatformText::isRawCandidate(path))
        reason = (QStringList(reason) << PluginFolder::rawEngineProblems(folder)).join(QLatin1Char('\n'));
    return reason;
}

QVEKPlatform *ImageLoader::platformOf(const SharedVekImage &image)
{
    return image ? dynamic_cast<QVEKPlatform *>(image->platform()) : nullptr;
}

void ImageLoader::forgetWhenCanceled(QHash<SharedVekImage, QFuture<void>> *table, const SharedVekImage &image,
                                     const QFuture<void> &chain)
{
    QPointer<ImageLoader> self(this);
    observe(chain).subscribe([] {},
                             [self, table, image, chain] {
                                 if (self && table->contains(image) && table->value(image) == chain)
                                     table->remove(image);
                             });
}

QFuture<void> ImageLoader::load(SharedVekImage image)
{
    m_unloadQueue.removeAll(image);
    if (m_pendingLoads.contains(image))
        return m_pendingLoads.value(image);
    // A load always waits for an unload of the same photo that is still running.
    const QFuture<void> start =
        m_pendingUnloads.contains(image) ? m_pendingUnloads.take(image) : AsyncFuture::completed();

    auto chainHolder = std::make_shared<QFuture<void>>();
    // With nothing to wait for the load task starts now, so the bookkeeping the
    // main window reads right after loading a page counts it.
    const QFuture<void> opened = start.isFinished()
                                     ? loadIntoPlatform(image)
                                     : observe(AsyncFuture::settled(start))
                                           .subscribe(this,
                                                      [this, image, chainHolder] {
                                                          // An unload that came meanwhile took this load
                                                          // back.
                                                          if (m_pendingLoads.value(image) != *chainHolder)
                                                              return QFuture<void>();
                                                          return loadIntoPlatform(image);
                                                      })
                                           .future();
    const QFuture<void> chain = observe(opened)
                                    .subscribe(this,
                                               [this, image] {
                                                   if (image->loadStatus() != VekImage::Loaded)
                                                       return AsyncFuture::completed();
                                                   watchRawChanges(image);
                                                   return connectImage(image);
                                               })
                                    .subscribe(this,
                                               [this, image] {
                                                   if (!isLoaded(image))
                                                       return;
                                                   ensureImageModel(image);
                                                   ensureFacesModel(image);
                                                   image->setImages(VekImage::CorrectedLowRes);
                                               })
                                    .subscribe(this,
                                               [this, image, chainHolder] {
                                                   if (m_pendingLoads.value(image) == *chainHolder)
                                                       m_pendingLoads.remove(image);
                                                   m_loadedImages.insert(image);
                                               })
                                    .future();
    *chainHolder = chain;
    if (!chain.isFinished()) {
        m_pendingLoads.insert(image, chain);
        forgetWhenCanceled(&m_pendingLoads, image, chain);
    }
    return chain;
}

QFuture<void> ImageLoader::loadIntoPlatform(const SharedVekImage &image)
{
    if (isLoaded(image))
        return AsyncFuture::completed();
    // A platform the photo still holds (after a reload) is reused.
    if (!image->platform())
        image->setPlatform(
            PlatformFactory::create(m_lowResOnly ? QVEKPlatform::LOWRES_ONLY : 0, image.data()));
    if (!image->detector())
        image->setDetector(new VEKDetector());

    // The body works on copies taken here: the photo is the main thread's.
    QVEKPlatform *platform = platformOf(image);
    const QString path = QDir::toNativeSeparators(image->filePath());
    const QSharedPointer<VEKRAWParams> rawParams = image->rawParams();
    auto raw = rawParams ? std::make_shared<VEKRAWParams>(*rawParams) : std::shared_ptr<VEKRAWParams>();
    const QList<VEK_FACE> faces = image->sfbFaces();
    auto *rawEngine = static_cast<QLibrary *>(Environment::rawEnginePath());
    const CancellableTask task =
        startCancellableTask(image->loadPriority(), [image, platform, path, raw, faces, rawEngine] {
            if (!platform)
                return -1;
            const int opened = platform->openImage(path, kWorkingSize, nullptr, rawEngine, raw.get(), faces);
            // The full-size image is shown as soon as the load ends: it is
            // made here, not on the interface thread that asks for it, and a
            // photo it cannot be made for fails to load with the reason.
            if (opened == 0 && platform->prepareFullSizeImage() != 0)
                return -1;
            return opened;
        });
    m_loadTaskIds.insert(image, task.taskId);

    AsyncFuture::Deferred<void> done;
    QPointer<ImageLoader> self(this);
    const QString taskId = task.taskId;
    observe(task.future)
        .subscribe(
            [self, image, taskId, path, done, raw](int result) mutable {
                if (result == 0)
                    takeReportedWhiteBalance(image, raw.get());
                if (self)
                    self->onLoadResult(image, taskId, path, result);
                done.complete();
            },
            [self, image, taskId, done]() mutable {
                if (self)
                    self->onLoadCanceled(image, taskId);
                done.cancel();
            });
    return done.future();
}

void ImageLoader::onLoadResult(const SharedVekImage &image, const QString &taskId, const QString &path,
                               int result)
{
    if (m_loadTaskIds.value(image) == taskId)
        m_loadTaskIds.remove(image);
    m_taskCancelFlags.remove(taskId);
    m_taskFutures.remove(taskId);
    QVEKPlatform *platform = platformOf(image);
    if (result != 0 || !platform) {
        qWarning().noquote() << "vekplatform can't load image from " << path << " with ret code " << result;
        const QString reason = loadFailureReason(platform, result, path);
        releasePlatform(image);
        image->setLoadFailed(reason);
        return;
    }
    bool lensFound = false;
    QByteArray lens, secondLens;
    int width = 0, height = 0;
    platform->rawInfo(&lensFound, &lens, &secondLens, &width, &height);
    // The facade's size names are swapped: its fullSize is the working image's.
    image->setImageSizes(QSize(width, height), platform->fullSize());
    image->setLoadStatus(VekImage::Loaded);
    const VekImage::ImageTypes levels = m_lowResOnly
                                            ? VekImage::UncorrectedLowRes
                                            : VekImage::UncorrectedLowRes | VekImage::UncorrectedFullRes;
    image->setAvailableImages(levels);
    image->setImages(levels);
}

void ImageLoader::onLoadCanceled(const SharedVekImage &image, const QString &taskId)
{
    if (m_loadTaskIds.value(image) == taskId)
        m_loadTaskIds.remove(image);
    m_taskCancelFlags.remove(taskId);
    m_taskFutures.remove(taskId);
    releasePlatform(image);
    image->setLoadFailed(tr("Opening the photo was stopped."));
}

void ImageLoader::releasePlatform(const SharedVekImage &image)
{
    QVEKPlatform *platform = platformOf(image);
    image->setPlatform(nullptr);
    // With no platform the photo clears its four images and announces it.
    image->setImages(kAllLevels);
    if (platform)
        platform->deleteLater();
    if (m_fullResProgressConnections.contains(image))
        disconnect(m_fullResProgressConnections.take(image));
    VEKDetector *detector = image->detector();
    image->setDetector(nullptr);
    delete detector;
}

QFuture<void> ImageLoader::connectImage(const SharedVekImage &image)
{
    // The handlers hold the photo weakly: the connections live in the photo.
    const QWeakPointer<VekImage> weak = image;
    m_imageConnections.insert(
        image, connect(
                   image.data(), &VekImage::requestStateChange, this,
                   [this, weak](SharedVekImageState, VekImage::StateProperties properties) {
                       const SharedVekImage photo = weak.toStrongRef();
                       // A queued call may arrive after the unload began.
                       if (!photo || !isConnected(photo) || !properties.testFlag(VekImage::CORRECTIONS))
                           return;
                       applyLowResCorrections(photo);
                       applyFullResCorrections(photo);
                   },
                   Qt::QueuedConnection));
    m_imageConnections.insert(image, connect(
                                         image.data(), &VekImage::requestSfbFacesChange, this,
                                         [this, weak](QList<VEK_FACE>) {
                                             const SharedVekImage photo = weak.toStrongRef();
                                             if (!photo || !isConnected(photo))
                                                 return;
                                             const QSharedPointer<Preset> preset = photo->preset();
                                             if (!preset || !usesFaceBeautification(*preset->layerParams(0)))
                                                 return;
                                             applyLowResCorrections(photo);
                                             applyFullResCorrections(photo);
                                         },
                                         Qt::QueuedConnection));
    m_imageConnections.insert(image, connect(
                                         image.data(), &VekImage::requestShouldComputeFullResChange, this,
                                         [this, weak](bool shouldCompute) {
                                             if (const SharedVekImage photo = weak.toStrongRef())
                                                 requestFullRes(photo, shouldCompute);
                                         },
                                         Qt::QueuedConnection));

    applyFullResCorrections(image);
    const QFuture<void> rendered = applyLowResCorrections(image);
    return observe(rendered)
        .subscribe(this, [image] { image->setLoadStatus(VekImage::CorrectionsStarted); })
        .future();
}

void ImageLoader::watchRawChanges(const SharedVekImage &image)
{
    if (m_rawChangeConnections.contains(image))
        return;
    const QWeakPointer<VekImage> weak = image;
    m_rawChangeConnections.insert(image, connect(
                                             image.data(), &VekImage::requestStateChange, this,
                                             [this, weak](SharedVekImageState, VekImage::StateProperties p) {
                                                 const SharedVekImage photo = weak.toStrongRef();
                                                 if (photo && p.testFlag(VekImage::RAW) &&
                                                     m_rawChangeConnections.contains(photo))
                                                     reload(photo);
                                             },
                                             Qt::QueuedConnection));
}

void ImageLoader::ensureImageModel(const SharedVekImage &image)
{
    if (image->imageModel())
        return;
    auto *model = new ImageModel(image.data());
    model->setSize(image->lowResSize(), image->fullResSize());
    image->setImageModel(model);
    watchCropSettings(image);
}

void ImageLoader::watchCropSettings(const SharedVekImage &image)
{
    const QWeakPointer<VekImage> weak = image;
    if (m_cropWatchConnections.contains(image))
        disconnect(m_cropWatchConnections.take(image));
    m_cropWatchConnections.insert(
        image, connect(image.data(), &VekImage::requestStateChange, this,
                       [weak](SharedVekImageState, VekImage::StateProperties p) {
                           const SharedVekImage photo = weak.toStrongRef();
                           if (photo && p.testFlag(VekImage::CROP) && photo->imageModel())
                               photo->imageModel()->applyCropSettings(photo->cropSettings());
                       }));
    image->imageModel()->applyCropSettings(image->cropSettings());
}

void ImageLoader::ensureFacesModel(const SharedVekImage &image)
{
    if (image->sfbFacesModel())
        return;
    auto *model = new SFBFacesModel(image, image.data());
    model->setImageModel(image->imageModel());
    image->setSFBFacesModel(model);
    connect(model, &SFBFacesModel::facesUpdated, image.data(), &VekImage::setSFBFaces);
}

QFuture<void> ImageLoader::unload(SharedVekImage image)
{
    m_unloadQueue.removeAll(image);
    if (m_loadTaskIds.contains(image))
        cancelTask(m_loadTaskIds.take(image));
    if (m_rawChangeConnections.contains(image))
        disconnect(m_rawChangeConnections.take(image));
    if (m_pendingUnloads.contains(image))
        return m_pendingUnloads.value(image);

    // A load or reload under way is never cut off; one withdrawn before it began
    // ends canceled, and the unload goes on all the same.
    const QFuture<void> reload =
        m_displayReloads.contains(image) ? m_displayReloads.take(image) : AsyncFuture::completed();
    const QFuture<void> load =
        m_pendingLoads.contains(image) ? m_pendingLoads.take(image) : AsyncFuture::completed();
    AsyncFuture::Combinator both = AsyncFuture::combine();
    both << AsyncFuture::settled(load) << AsyncFuture::settled(reload);

    auto chainHolder = std::make_shared<QFuture<void>>();
    const QFuture<void> chain = both.subscribe(this,
                                               [this, image] {
                                                   releaseModels(image);
                                                   return unloadFromPlatform(image, true);
                                               })
                                    .subscribe(this,
                                               [this, image, chainHolder] {
                                                   if (m_pendingUnloads.value(image) == *chainHolder)
                                                       m_pendingUnloads.remove(image);
                                                   m_loadedImages.remove(image);
                                                   // Its platform and pictures go with the
                                                   // events now queued; then the memory can.
                                                   m_giveBackTimer->start();
                                               })
                                    .future();
    *chainHolder = chain;
    if (!chain.isFinished()) {
        m_pendingUnloads.insert(image, chain);
        forgetWhenCanceled(&m_pendingUnloads, image, chain);
    }
    return chain;
}

QFuture<void> ImageLoader::unloadFromPlatform(const SharedVekImage &image, bool release)
{
    qDebug().noquote() << "Unloading: " + image->filePath();
    if (image->loadStatus() == VekImage::CorrectionsStarted) {
        for (const QMetaObject::Connection &c : m_imageConnections.values(image))
            disconnect(c);
        m_imageConnections.remove(image);
        image->setLoadStatus(VekImage::Loaded);
    }
    if (image->loadStatus() != VekImage::Loaded)
        return AsyncFuture::completed();

    // Renders under way end before the platform goes.
    AsyncFuture::Combinator renders = AsyncFuture::combine();
    renders << AsyncFuture::completed();
    if (m_pendingLowResApplies.contains(image))
        renders << AsyncFuture::settled(m_pendingLowResApplies.value(image).future);
    if (m_pendingFullResApplies.contains(image))
        renders << AsyncFuture::settled(m_pendingFullResApplies.value(image).future);
    return renders
        .subscribe(this,
                   [this, image, release] {
                       image->setAvailableImages({});
                       image->setLoadStatus(VekImage::Unloaded);
                       if (release)
                           releasePlatform(image);
                       else
                           image->cacheImages(); // shown while the platform is reloaded
                       qDebug().noquote() << "Unloading: " + image->filePath() + " complete";
                   })
        .future();
}

void ImageLoader::releaseModels(const SharedVekImage &image)
{
    if (SFBFacesModel *faces = image->sfbFacesModel()) {
        disconnect(faces, &SFBFacesModel::facesUpdated, image.data(), &VekImage::setSFBFaces);
        faces->deleteLater();
        image->setSFBFacesModel(nullptr);
    }
    if (m_cropWatchConnections.contains(image))
        disconnect(m_cropWatchConnections.take(image));
    if (ImageModel *model = image->imageModel()) {
        model->deleteLater();
        image->setImageModel(nullptr);
    }
}

void ImageLoader::reload(const SharedVekImage &image)
{
    const QFuture<void> start = m_displayReloads.value(image, AsyncFuture::completed());
    const QFuture<void> chain =
        observe(AsyncFuture::settled(start))
            .subscribe(this, [this, image] { return unloadFromPlatform(image, false); })
            .subscribe(this, [this, image] { return load(image); })
            .future();
    m_displayReloads.insert(image, chain);
    forgetWhenCanceled(&m_displayReloads, image, chain);
}

void ImageLoader::queueUnload(SharedVekImage image)
{
    qDebug().noquote() << "Queued for unload: " + image->filePath();
    m_unloadQueue.append(image);
    while (m_unloadQueue.size() > std::max(0, m_maxQueuedUnloads))
        unload(m_unloadQueue.first());
}

QList<SharedVekImage> ImageLoader::loadedImages() const
{
    QSet<SharedVekImage> all = m_loadedImages;
    for (auto it = m_pendingLoads.cbegin(); it != m_pendingLoads.cend(); ++it)
        all.insert(it.key());
    for (auto it = m_displayReloads.cbegin(); it != m_displayReloads.cend(); ++it)
        all.insert(it.key());
    for (const SharedVekImage &queued : m_unloadQueue)
        all.remove(queued);
    return all.values();
}

int ImageLoader::maxLoadPriority() const
{
    int highest = 0;
    for (auto it = m_loadTaskIds.cbegin(); it != m_loadTaskIds.cend(); ++it)
        highest = std::max(highest, it.key()->loadPriority());
    return highest;
}

CancellableTask ImageLoader::startCancellableTask(int priority, std::function<int()> fn)
{
    CancellableTask task;
    task.taskId = QUuid::createUuid().toString();
    CancelFlag flag = makeCancelFlag();
    // The body claims the flag as it begins: whoever sets it first decides
    // whether the function runs, so a withdrawal either stops it for certain or
    // finds it begun.
    task.future = Executor::run(priority, flag, [flag, fn = std::move(fn)] {
        if (flag->exchange(true))
            return -1; // withdrawn; the future was canceled already
        return fn();
    });
    m_taskCancelFlags.insert(task.taskId, flag);
    m_taskFutures.insert(task.taskId, task.future);
    return task;
}

bool ImageLoader::cancelTask(const QString &taskId)
{
    if (!m_taskCancelFlags.contains(taskId))
        return false;
    QFuture<int> future = m_taskFutures.take(taskId);
    // Not begun: it never will, and its future ends canceled now rather than
    // once a busy pool reaches it.
    if (!m_taskCancelFlags.take(taskId)->exchange(true))
        future.cancel();
    return true;
}
