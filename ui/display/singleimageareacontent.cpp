// The content side of SingleImageArea: which of the photo's images each item
// shows and at which resolution, the clipping masks, and the mask overlays that
// the graduated filter shows while its mask is edited.

#include "model/document/imagemodel.h"
#include "model/presets/preset.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"
#include "ui/display/clippingmasks.h"
#include "ui/display/imageitem.h"
#include "ui/display/singleimagearea.h"

#include <QTimer>

#include <mutex>

// The platform object the mask jobs draw on, shared by the area and its jobs so
// that whichever ends last releases it.
struct SingleImageArea::MaskPlatform {
    std::mutex mutex; // guards platform and made: a cancelled job may still run beside a new one
    MaskPlatformFactory factory;
    std::unique_ptr<QVEKPlatform> platform;
    bool made = false;

    void draw(QImage &first, QImage &second, QSize size, QVEKParams *params)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!made) {
            made = true;
            platform.reset(factory ? factory() : new QVEKPlatform(0));
        }
        if (platform)
            platform->maskOverlays(first, second, 1, 2, size, params);
    }
};

namespace
{

constexpr int kMaskJobPriority = 0;

} // namespace

// --- Which image each item shows ----------------------------------------------

bool SingleImageArea::needsFullResolution() const
{
    if (!m_imageModel)
        return false;
    const int full = m_imageModel->fullResCropRect().toRect().width();
    const int preview = m_imageModel->lowResCropRect().toRect().width();
    if (preview <= 0)
        return false;
    return float(double(full) / double(preview)) * m_zoom > 1.0f;
}

void SingleImageArea::updateOriginalImage(VekImage::ImageTypes changes)
{
    if (!m_document)
        return;
    const VekImage::ImageTypes available = m_document->availableImages();
    if (m_overlayTarget == OverlayOnOriginal && available.testFlag(VekImage::UncorrectedLowRes))
        updateClippingMasks();
    const VekImage::ImageType kind =
        m_document->shouldComputeFullRes() && available.testFlag(VekImage::UncorrectedFullRes)
            ? VekImage::UncorrectedFullRes
            : VekImage::UncorrectedLowRes;
    if (changes.testFlag(kind))
        m_originalItem->setImage(m_document->image(kind));
}

void SingleImageArea::updateCorrectedImage(VekImage::ImageTypes changes)
{
    if (m_overlayTarget == OverlayOnCorrected)
        updateClippingMasks();
    if (!m_document || !m_imageModel)
        return;
    const VekImage::ImageType kind =
        m_document->shouldComputeFullRes() &&
                m_document->availableImages().testFlag(VekImage::CorrectedFullRes)
            ? VekImage::CorrectedFullRes
            : VekImage::CorrectedLowRes;
    if (changes.testFlag(kind))
        m_correctedItem->setImage(m_document->image(kind));
    emit editedLowResUpdated(m_document);
}

void SingleImageArea::updateImages(VekImage::ImageTypes changes)
{
    if (changes & (VekImage::UncorrectedLowRes | VekImage::UncorrectedFullRes))
        updateOriginalImage(changes);
    if (changes & (VekImage::CorrectedLowRes | VekImage::CorrectedFullRes))
        updateCorrectedImage(changes);
}

// --- Clipping masks ---------------------------------------------------------------

void SingleImageArea::updateClippingMasks()
{
    const VekImage::ImageType source =
        m_overlayTarget == OverlayOnOriginal ? VekImage::UncorrectedLowRes : VekImage::CorrectedLowRes;
    if (!m_document || !m_document->availableImages().testFlag(source)) {
        m_masks = ClippingMasks();
        m_maskSourceKey = 0;
        applyOverlayTarget();
        return;
    }
    const QImage src = m_document->image(source);
    if (src.isNull() || src.cacheKey() != m_maskSourceKey || m_masks.whites.size() != src.size()) {
        // The items let go of the masks first, so they are refilled in place
        // instead of copied: a new allocation of this size costs more than the scan.
        m_originalItem->setOverlays({});
        m_correctedItem->setOverlays({});
        m_masks.rebuild(src);
        m_maskSourceKey = src.cacheKey();
    }
    applyOverlayTarget();
}

void SingleImageArea::applyOverlayTarget()
{
    QList<QImage> list;
    if (m_whitesClipping && !m_masks.whites.isNull())
        list << m_masks.whites;
    if (m_blacksClipping && !m_masks.blacks.isNull())
        list << m_masks.blacks;
    if (m_overlayTarget == OverlayOnOriginal) {
        m_originalItem->setOverlays(list);
        m_correctedItem->setOverlays({});
    } else if (m_overlayTarget == OverlayOnCorrected) {
        m_originalItem->setOverlays({});
        m_correctedItem->setOverlays(list);
    }
}

void SingleImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget)
{
    if (overlayTarget == m_overlayTarget)
        return;
    m_overlayTarget = overlayTarget;
    applyOverlayTarget();
}

void SingleImageArea::setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping)
{
    if (bShowWhitesClipping == m_whitesClipping && bShowBlacksClipping == m_blacksClipping)
        return;
    m_whitesClipping = bShowWhitesClipping;
    m_blacksClipping = bShowBlacksClipping;
    applyOverlayTarget();
}

// --- Mask overlays -------------------------------------------------------------------

void SingleImageArea::setMaskPlatformFactory(MaskPlatformFactory factory)
{
    m_maskPlatform = std::make_shared<MaskPlatform>();
    m_maskPlatform->factory = std::move(factory);
}

void SingleImageArea::showImageMask()
{
    // A hidden mask leaves its job cancelled; the next request starts afresh.
    if (m_maskJob.isCanceled())
        m_maskJob = AsyncFuture::completed();
    if (m_maskJob.isFinished())
        startMaskJob();
    else
        m_maskRequestPending = true;
}

void SingleImageArea::startMaskJob()
{
    // Everything the job needs is copied here, on the GUI thread: the document
    // may get another preset or lose its platform while the job runs.
    const bool hasPlatform = m_document && m_document->platform();
    const QSize size = m_document ? m_document->fullResSize() : QSize();
    QVEKParams params;
    if (m_document)
        if (const QSharedPointer<Preset> preset = m_document->preset())
            if (const QVEKParams *own = preset->params())
                params = *own;
    if (!m_maskPlatform)
        setMaskPlatformFactory({});
    auto compute = [platform = m_maskPlatform, hasPlatform, size, params]() mutable {
        QImage first, second;
        if (hasPlatform)
            platform->draw(first, second, size, &params);
        return QVector<QImage>{first, second};
    };
    const QFuture<void> previous = m_maskJob;
    m_maskJob =
        AsyncFuture::observe(previous)
            .subscribe(this,
                       [compute]() mutable {
                           return Executor::run(kMaskJobPriority, makeCancelFlag(), std::move(compute));
                       })
            .subscribe(this, [this](const QVector<QImage> &images) { applyMaskOverlays(images); })
            .future();
}

void SingleImageArea::applyMaskOverlays(const QVector<QImage> &images)
{
    if (m_maskJob.isCanceled() || m_maskJob.isFinished())
        return;
    const QList<QImage> list = images.toList();
    m_correctedItem->setMaskImages(list);
    m_originalItem->setMaskImages(list);
    if (m_maskRequestPending) {
        m_maskRequestPending = false;
        QTimer::singleShot(0, this, &SingleImageArea::showImageMask);
    }
}

void SingleImageArea::hideImageMask()
{
    QTimer::singleShot(0, this, [this] {
        m_maskJob.cancel();
        // Requests folded into the cancelled job go with it.
        m_maskRequestPending = false;
        m_correctedItem->setMaskImages({});
        m_originalItem->setMaskImages({});
    });
}
