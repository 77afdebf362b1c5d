#pragma once

#include "ui/display/imagepointselectionmodel.h"

#include <QGraphicsItem>
#include <QObject>
#include <QPointer>
#include <QSizeF>

// Laid over an image item while a point is picked: draws the model's point as
// a red dot of 4 screen pixels and turns presses, drags and releases on the
// photo into new points (moving until the release). Item units are the photo's
// pixels; the area that adds the layer deletes it.
class ImagePointSelectionLayer : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

  public:
    explicit ImagePointSelectionLayer(QGraphicsItem *parent = nullptr);
    ~ImagePointSelectionLayer() override;

    void setModel(ImagePointSelectionModel *model);
    ImagePointSelectionModel *model() const { return m_model; }
    void setImageSize(QSizeF size);
    void setZoom(double zoom) { m_zoom = zoom; }
    double zoom() const { return m_zoom; }

    // Where the dot is drawn, in item coordinates, and its radius.
    QPointF dotCentre() const;
    double dotRadius() const { return m_zoom > 0.0 ? 4.0 / m_zoom : 0.0; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    void pick(QPointF itemPos, bool moving);

    QPointer<ImagePointSelectionModel> m_model;
    QSizeF m_imageSize{-1.0, -1.0};
    double m_zoom = 0.0;
    QMetaObject::Connection m_repaint;
};
