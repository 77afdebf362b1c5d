/*
 * Shows a face and reports eye drags without moving anything itself. A press on a handle sets
 * m_draggedEye, moves are reported while it is set, and the release clears it; the handle follows
 * only once updateFace brings the new geometry.
 */
#include "ui/display/sfbfaceitem.h"

#include "ui/display/sfbeyeitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainterPath>
#include <QPen>

namespace
{
VEK_POINT rounded(const QPointF &p)
{
    return VEK_POINT{qRound(p.x()), qRound(p.y())};
}

void placeEye(SFBEyeItem *eye, const VEK_POINT &at)
{
    // (0, 0) is an eye not set: no handle for it.
    eye->setPos(at.x, at.y);
    eye->setVisible(at.x != 0 || at.y != 0);
}
} // namespace

SFBFaceItem::SFBFaceItem(int faceId, VEK_FACE face, QGraphicsItem *parent)
    : QGraphicsRectItem(parent), m_faceId(faceId), m_leftEye(new SFBEyeItem(this)),
      m_rightEye(new SFBEyeItem(this))
{
    QPen pen(QColor(63, 169, 245));
    // A cosmetic pen keeps its width on screen whatever the view's scale.
    pen.setCosmetic(true);
    setPen(pen);
    setBrush(Qt::NoBrush);
    updateFace(face);
}

void SFBFaceItem::updateFace(VEK_FACE face)
{
    // Needed besides setRect's own notice, because the eyes moved below also count in
    // boundingRect().
    prepareGeometryChange();
    setRect(face.x, face.y, face.width, face.height);
    placeEye(m_leftEye, face.leftEye);
    placeEye(m_rightEye, face.rightEye);
}

void SFBFaceItem::setZoom(double zoom)
{
    if (zoom <= 0.0)
        return;
    prepareGeometryChange();
    // At zoom 0.5 the scale is 2: the 20-unit handle covers 40 photo pixels, again 20 on screen.
    m_leftEye->setScale(1.0 / zoom);
    m_rightEye->setScale(1.0 / zoom);
}

QRectF SFBFaceItem::boundingRect() const
{
    return QGraphicsRectItem::boundingRect().united(childrenBoundingRect());
}

QPainterPath SFBFaceItem::shape() const
{
    // The press that starts a drag may land on the part of a handle outside
    // the box: the face takes it there too.
    QPainterPath path = QGraphicsRectItem::shape();
    for (SFBEyeItem *eye : {m_leftEye, m_rightEye})
        if (eye->isVisible())
            path.addPath(eye->mapToParent(eye->shape()));
    return path;
}

bool SFBFaceItem::handleContains(SFBEyeItem *eye, const QPointF &itemPos) const
{
    // Mapping into the handle undoes its scale: at zoom 0.5, a press 15 photo pixels from the
    // centre is 7.5 units away, inside the radius of 10.
    return eye->isVisible() && eye->contains(eye->mapFromParent(itemPos));
}

void SFBFaceItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Where the handles overlap, the left eye wins.
    if (handleContains(m_leftEye, event->pos()))
        m_draggedEye = m_leftEye;
    else if (handleContains(m_rightEye, event->pos()))
        m_draggedEye = m_rightEye;
    if (!m_draggedEye) {
        // Not taken: the layer beneath may take it.
        QGraphicsRectItem::mousePressEvent(event);
        event->ignore();
        return;
    }
    event->accept();
    emit requestEditStart(m_faceId);
}

void SFBFaceItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_draggedEye) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    emit requestEyeMove(m_faceId, m_draggedEye == m_leftEye, rounded(event->pos()));
}

void SFBFaceItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_draggedEye) {
        QGraphicsRectItem::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the signal, so the drag is already over when the model reacts.
    m_draggedEye = nullptr;
    emit requestEditEnd(m_faceId);
}
