#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QList>
#include <QSizeF>

// One image of the photo in the scene, drawn scaled into the photo's
// full-resolution rectangle so that a preview and a full-size image cover the
// same place, with the clipping masks and then the mask overlays above it.
// Only the exposed part is drawn, straight from the image's own pixels.
class ImageItem : public QGraphicsItem
{
  public:
    explicit ImageItem(QGraphicsItem *parent = nullptr);
    ~ImageItem() override;

    // Takes the image unless it shares the current one's data (same cacheKey).
    void setImage(QImage image);
    void setOverlays(QList<QImage> overlays);
    void setMaskImages(QList<QImage> maskImages);
    // The extent in item coordinates: the photo's full-resolution size.
    void setSize(QSizeF size);

    QImage image() const { return m_image; }
    QList<QImage> overlays() const { return m_overlays; }
    QList<QImage> maskImages() const { return m_maskImages; }
    QSizeF size() const { return m_size; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  private:
    QImage m_image;
    QSizeF m_size{-1.0, -1.0};
    QList<QImage> m_overlays;
    QList<QImage> m_maskImages;
};
