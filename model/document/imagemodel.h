#pragma once

#include <QObject>
#include <QRectF>
#include <QSize>
#include <QTransform>

struct CropSettings;

// The geometry of one photo: how it is oriented and where it is cut, with the
// cut mapped onto the preview and the full image. The display, navigator,
// histogram, printing and thumbnail read it and recompute on its signals.
//
// Order of updates: a change of the sizes or the orientation first recomputes
// the normalising transform and emits requestTransformChange; then (after any
// change, the crop's too) the pixel rectangles are recomputed while both sizes
// are non-empty, and requestCropChange is emitted.
class ImageModel : public QObject
{
    Q_OBJECT

  public:
    explicit ImageModel(QObject *parent = nullptr);

    // Orientation and crop from a photo's crop settings; inactive settings mean
    // no orientation and the whole photo.
    void applyCropSettings(const CropSettings &settings);

    QTransform transform() const { return m_transform; }
    // The orientation followed by the shift that moves the oriented full image
    // to the origin.
    QTransform normalisingTransform() const { return m_normalisingTransform; }
    QRectF lowResCropRect() const { return m_lowResCropRect; }
    QRectF fullResCropRect() const { return m_fullResCropRect; }
    bool hasCrop() const { return m_cropRect.isValid(); }

  public slots:
    // Sizes as loaded, before orientation.
    void setSize(QSize lowRes, QSize fullRes);
    void setTransform(QTransform transform);
    // Normalised to the oriented image; a null or invalid rectangle is the whole image.
    void setCrop(QRectF cropRect);

  signals:
    void requestTransformChange();
    void requestCropChange();

  private:
    void transformChanged();
    void cropChanged();

    QTransform m_transform;
    QTransform m_normalisingTransform;
    QRectF m_cropRect;
    QRectF m_lowResCropRect;
    QRectF m_fullResCropRect;
    QSize m_lowResSize;
    QSize m_fullResSize;
};
