/*
 * Converts between the model's normalised point, whose v axis points up, and item coordinates,
 * whose y axis points down. Mouse events go through pick() into the model, and the model's signal
 * brings the repaint, so the layer keeps no point of its own.
 */
#include "ui/display/imagepointselectionlayer.h"

#include "ui/display/imagepointselectionmodel.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

ImagePointSelectionLayer::ImagePointSelectionLayer(QGraphicsItem *parent) : QGraphicsItem(parent) {}

ImagePointSelectionLayer::~ImagePointSelectionLayer() = default;

void ImagePointSelectionLayer::setModel(ImagePointSelectionModel *model)
{
    disconnect(m_repaint);
    m_model = model;
    if (model)
        m_repaint = connect(model, &ImagePointSelectionModel::pointSelected, this, [this] { update(); });
}

void ImagePointSelectionLayer::setImageSize(QSizeF size)
{
    if (qFuzzyCompare(size.width(), m_imageSize.width()) &&
        qFuzzyCompare(size.height(), m_imageSize.height()))
        return;
    prepareGeometryChange();
    m_imageSize = size;
}

QRectF ImagePointSelectionLayer::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_imageSize);
}

QPointF ImagePointSelectionLayer::dotCentre() const
{
    const QPointF p = m_model ? m_model->point() : QPointF();
    // Point (0.25, 0.75) on a 4000 x 2000 photo lands at (1000, 500); pick() is the exact inverse.
    return QPointF(m_imageSize.width() * p.x(), m_imageSize.height() * (1.0 - p.y()));
}

void ImagePointSelectionLayer::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_model)
        return;
    painter->save();
    painter->setBrush(QBrush(Qt::red, Qt::SolidPattern));
    painter->drawEllipse(dotCentre(), dotRadius(), dotRadius());
    painter->restore();
}

void ImagePointSelectionLayer::pick(QPointF itemPos, bool moving)
{
    // Guards the divisions below; the initial size of -1 x -1 is turned away here too.
    if (!m_model || !(m_imageSize.width() > 0.0) || !(m_imageSize.height() > 0.0))
        return;
    m_model->setPoint(QPointF(itemPos.x() / m_imageSize.width(), 1.0 - itemPos.y() / m_imageSize.height()),
                      moving);
}

void ImagePointSelectionLayer::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting makes this item the mouse grabber, so the moves and the release arrive here.
    event->accept();
    pick(event->pos(), true);
}

void ImagePointSelectionLayer::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    pick(event->pos(), true);
}

void ImagePointSelectionLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The final point can make the picking button remove the area's layers, so keep this call
    // last.
    pick(event->pos(), false);
}
