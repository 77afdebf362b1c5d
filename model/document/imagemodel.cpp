/*
 * Turns a photo's sizes, orientation and normalised crop into pixel rectangles for the preview and
 * the full image. A setter given an unchanged value returns at once; otherwise it stores the
 * value, recomputes what depends on it and signals listeners. Crop settings pass through the same
 * setters, orientation before crop, so applying them can emit several signals.
 */
#include "model/document/imagemodel.h"

#include "model/params/cropsettings.h"
#include "model/params/imageorientation.h"

ImageModel::ImageModel(QObject *parent) : QObject(parent) {}

void ImageModel::setSize(QSize lowRes, QSize fullRes)
{
    if (lowRes == m_lowResSize && fullRes == m_fullResSize)
        return;
    m_lowResSize = lowRes;
    m_fullResSize = fullRes;
    transformChanged();
    cropChanged();
}

void ImageModel::setTransform(QTransform transform)
{
    if (transform == m_transform)
        return;
    m_transform = transform;
    transformChanged();
    cropChanged();
}

void ImageModel::setCrop(QRectF cropRect)
{
    if (rectsFuzzyEqual(cropRect, m_cropRect))
        return;
    m_cropRect = cropRect;
    cropChanged();
}

void ImageModel::applyCropSettings(const CropSettings &settings)
{
    if (settings.active) {
        setTransform(ImageOrientation::fromCropSettings(settings).transform());
        setCrop(settings.rect);
    } else {
        setTransform(QTransform());
        setCrop(QRectF());
    }
}

void ImageModel::transformChanged()
{
    const QRectF oriented = m_transform.mapRect(QRectF(QPointF(0, 0), QSizeF(m_fullResSize)));
    // Turning a 4000 by 3000 image by 90 degrees maps x to -3000..0; the added shift of 3000
    // brings it back to 0..3000.
    m_normalisingTransform = m_transform * QTransform::fromTranslate(-oriented.left(), -oriented.top());
    emit requestTransformChange();
}

void ImageModel::cropChanged()
{
    // Until both sizes are known the rectangles keep their earlier values, but the signal below
    // still goes out.
    if (!m_fullResSize.isEmpty() && !m_lowResSize.isEmpty()) {
        const auto pixels = [this](QSize loaded) {
            const QSizeF oriented = m_transform.mapRect(QRect(QPoint(0, 0), loaded)).size();
            if (!m_cropRect.isValid())
                return QRectF(QPointF(0, 0), oriented);
            // A crop with x 0.25 and width 0.5 on an oriented width of 4000 starts at 1000 and is
            // 2000 wide.
            return QRectF(m_cropRect.x() * oriented.width(), m_cropRect.y() * oriented.height(),
                          m_cropRect.width() * oriented.width(), m_cropRect.height() * oriented.height());
        };
        m_fullResCropRect = pixels(m_fullResSize);
        m_lowResCropRect = pixels(m_lowResSize);
    }
    emit requestCropChange();
}
