// The photo's preview images, their cached copies, the thumbnail and the small
// loading and display state the loader and the main window drive.

#include "model/document/documentplatform.h"
#include "model/document/imagemodel.h"
#include "model/document/vekimage.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace
{

// Fetch and caching order of the images.
const VekImage::ImageType kImageOrder[] = {VekImage::UncorrectedFullRes, VekImage::UncorrectedLowRes,
                                           VekImage::CorrectedFullRes, VekImage::CorrectedLowRes};

// Key of the QImage text entry that says who owns the pixels: cacheImages() copies only images
// marked "platform" and marks its copies "app".
const char kOwnedKey[] = "owned";

constexpr int kThumbnailBox = 200;
constexpr int kThumbnailWidthPer200 = 94;

} // namespace

// Maps exactly one type flag to its index in m_images and m_cachedImages. An empty or combined
// flag value matches no case and gives -1, so a caller that may hold such a value has to check
// before indexing, as image() does.
int VekImage::slotOf(ImageType type)
{
    switch (type) {
    case UncorrectedLowRes:
        return 0;
    case UncorrectedFullRes:
        return 1;
    case CorrectedLowRes:
        return 2;
    case CorrectedFullRes:
        return 3;
    }
    return -1;
}

QImage VekImage::image(ImageTypes type) const
{
    const int slot = slotOf(ImageType(int(type)));
    if (slot < 0)
        return QImage();
    // A cached copy takes precedence over the fetched image. That is why setImages() must drop the
    // copies of the types it refetches: otherwise this would go on returning the old picture.
    return m_cachedImages[slot] ? *m_cachedImages[slot] : m_images[slot];
}

void VekImage::setImages(ImageTypes changedImages)
{
    for (ImageType type : kImageOrder) {
        if (!changedImages.testFlag(type))
            continue;
        QImage &target = m_images[slotOf(type)];
        // Without a platform the changed images become null rather than keeping old pixels, and
        // the change is still announced below.
        if (!m_platform) {
            target = QImage();
            continue;
        }
        const bool uncorrected = type == UncorrectedLowRes || type == UncorrectedFullRes;
        const bool fullSize = type == UncorrectedFullRes || type == CorrectedFullRes;
        m_platform->image(target, uncorrected, fullSize);
        // The thumbnail is drawn from m_images, so it can be rebuilt as soon as this image has
        // arrived, before the cached copies are dropped.
        if (type == CorrectedLowRes)
            createAndCacheThumbnail();
    }
    // Must come before the signal, so that a receiver calling image() in response gets the new
    // picture and not the old copy.
    deleteCachedImages(changedImages);
    emit requestImageChange(changedImages);
}

void VekImage::cacheImages()
{
    // Start from nothing: a copy left from an earlier call would otherwise survive for a source
    // that no longer qualifies.
    deleteCachedImages(UncorrectedLowRes | UncorrectedFullRes | CorrectedLowRes | CorrectedFullRes);
    bool copied = false;
    for (ImageType type : kImageOrder) {
        const QImage &source = m_images[slotOf(type)];
        if (source.text(QLatin1String(kOwnedKey)) != QLatin1String("platform"))
            continue;
        // QImage::copy() duplicates the pixels, so the cached image does not depend on the memory
        // behind the source. The source itself stays in m_images.
        auto copy = std::make_unique<QImage>(source.copy());
        copy->setText(QLatin1String(kOwnedKey), QStringLiteral("app"));
        m_cachedImages[slotOf(type)] = std::move(copy);
        copied = true;
    }
    if (copied)
        emit requestImageChange(UncorrectedLowRes | UncorrectedFullRes | CorrectedLowRes | CorrectedFullRes);
}

void VekImage::deleteCachedImages(ImageTypes imageTypes)
{
    for (ImageType type : kImageOrder)
        if (imageTypes.testFlag(type))
            m_cachedImages[slotOf(type)].reset();
}

// Draws the cropped, oriented photo into a small pixmap and puts it into the global pixmap cache
// under the file path. Returns false when the image, the model, the path or the crop is missing;
// true means the thumbnail was drawn, even if the cache did not take it.
bool VekImage::createAndCacheThumbnail()
{
    const QImage &corrected = m_images[slotOf(CorrectedLowRes)];
    if (corrected.isNull() || !m_imageModel || m_filePath.isEmpty())
        return false;
    // Bounding box of the oriented image. A turn or mirror about the origin can push it to
    // negative coordinates: a 300x200 image turned by 90 degrees spans x from -200 to 0.
    const QRect mapped = m_imageModel->transform().mapRect(corrected.rect());
    const QRectF crop = m_imageModel->lowResCropRect();
    if (crop.isEmpty())
        return false;

    // Fit the longer side to the box and shorten the other: a 300x200 crop has aspect 1.5 and
    // gives 200x133, a 200x300 crop gives 133x200.
    const float aspect = float(crop.width() / crop.height());
    QSize target(kThumbnailBox, kThumbnailBox);
    if (aspect < 1.0f)
        target.setWidth(int(kThumbnailBox * aspect));
    else
        target.setHeight(int(kThumbnailBox / aspect));

    QPixmap pixmap(target);
    pixmap.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the pixmap is read for scaling.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Largest scale at which the whole crop fits the target. For a 300x200 crop in 200x133 the
        // height limits it: 199.5 / 300 = 0.665.
        const qreal f = crop.size().scaled(QSizeF(target), Qt::KeepAspectRatio).width() / crop.width();
        // Painter operations added later act on the image first, so read these upwards: orient the
        // image, shift its bounding box to the origin, scale, then put the crop centre on the
        // target centre.
        painter.translate(QPointF(target.width() * 0.5, target.height() * 0.5) - crop.center() * f);
        painter.scale(f, f);
        // The clip has to be set here, while painter coordinates are still those of the crop
        // rectangle; the transforms added below do not move it.
        painter.setClipRect(crop, Qt::ReplaceClip);
        painter.translate(-QPointF(mapped.topLeft()));
        painter.setTransform(m_imageModel->transform(), true);
        painter.drawImage(0, 0, corrected);
    }
    // Integer arithmetic: a width of 200 becomes 94, and 133 becomes 62. The height follows in
    // proportion.
    const QPixmap thumbnail = pixmap.scaledToWidth(target.width() * kThumbnailWidthPer200 / kThumbnailBox,
                                                   Qt::SmoothTransformation);
    const QString key = QDir::toNativeSeparators(m_filePath);
    // The signal carries the cache key and is sent only once the pixmap can be looked up under it.
    if (QPixmapCache::insert(key, thumbnail))
        emit requestThumbChanged(key);
    return true;
}

void VekImage::setIndex(int index)
{
    assignAndAnnounce(m_index, index, &VekImage::requestIndexChange);
}

void VekImage::setImageSizes(QSize fullRes, QSize lowRes)
{
    if (fullRes == m_fullResSize && lowRes == m_lowResSize)
        return;
    // Both sizes are stored before the single signal, so a receiver never sees a new size paired
    // with an old one.
    m_fullResSize = fullRes;
    m_lowResSize = lowRes;
    emit requestImageSizeChange();
}

void VekImage::setLoadStatus(LoadStatus status)
{
    assignAndAnnounce(m_loadStatus, status, &VekImage::requestLoadStatusChange);
}

void VekImage::setLoadFailed(const QString &reason)
{
    // The reason is in place before the status is announced.
    m_loadFailure = reason;
    setLoadStatus(LoadFailed);
}

void VekImage::setImageModel(ImageModel *model)
{
    if (model == m_imageModel)
        return;
    // Removes every connection from the old model to this object, including any made elsewhere.
    // Without it, edits to the old model would still trigger thumbnail rebuilds here.
    if (m_imageModel)
        disconnect(m_imageModel, nullptr, this, nullptr);
    m_imageModel = model;
    // A null model is allowed and simply leaves nothing connected. Setting a model does not redraw
    // the thumbnail; that waits for a crop or transform change, or a new corrected low-resolution
    // image.
    if (model) {
        connect(model, &ImageModel::requestCropChange, this, &VekImage::createAndCacheThumbnail);
        connect(model, &ImageModel::requestTransformChange, this, &VekImage::createAndCacheThumbnail);
    }
    emit requestImageModelChange(model);
}

void VekImage::setSFBFacesModel(SFBFacesModel *model)
{
    assignAndAnnounce(m_sfbFacesModel, model, &VekImage::requestSFBFacesModelChange);
}

void VekImage::setShouldComputeFullRes(bool shouldCompute)
{
    assignAndAnnounce(m_shouldComputeFullRes, shouldCompute, &VekImage::requestShouldComputeFullResChange);
}

void VekImage::setAvailableImages(ImageTypes availableImages)
{
    assignAndAnnounce(m_availableImages, availableImages, &VekImage::requestAvailableImagesChange);
}

void VekImage::setVisibilityStatus(VisibilityStatus status)
{
    assignAndAnnounce(m_visibilityStatus, status, &VekImage::requestVisibilityStatusChange);
}

void VekImage::setSFBFaces(QList<VEK_FACE> sfbFaces)
{
    // The list is not compared with the old one, so an equal list is announced too.
    m_faces = sfbFaces;
    emit requestSfbFacesChange(m_faces);
}
