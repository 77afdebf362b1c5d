#pragma once

#include "model/document/vekface.h"

#include <QGraphicsRectItem>
#include <QObject>

class SFBEyeItem;

// One face on the photo: its box as a blue rectangle and two eye handles the
// user drags. Item units are the photo's pixels. A drag only reports: the
// model answers with the face's new geometry, which comes back through
// updateFace.
class SFBFaceItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

  public:
    SFBFaceItem(int faceId, VEK_FACE face, QGraphicsItem *parent = nullptr);

    int faceId() const { return m_faceId; }
    SFBEyeItem *leftEye() const { return m_leftEye; }
    SFBEyeItem *rightEye() const { return m_rightEye; }

    // The box with the handles, which may reach past it.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;

  public slots:
    void updateFace(VEK_FACE face);
    // Handles keep 20 screen pixels across at every zoom.
    void setZoom(double zoom);

  signals:
    void requestEditStart(int faceId);
    void requestEyeMove(int faceId, bool isLeft, VEK_POINT newPos);
    void requestEditEnd(int faceId);

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    bool handleContains(SFBEyeItem *eye, const QPointF &itemPos) const;

    int m_faceId;
    SFBEyeItem *m_leftEye;
    SFBEyeItem *m_rightEye;
    QGraphicsItem *m_draggedEye = nullptr;
};
