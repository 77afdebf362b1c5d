#pragma once

#include "model/document/sfbface.h"

#include <QGraphicsItem>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSizeF>

class SFBFaceItem;
class SFBFacesModel;

// The faces face retouching works on, over a displayed photo: one face item
// per face of the photo's face list model, following the model's changes and
// passing the user's eye drags back to it. While the model creates a face,
// clicks on the photo that no face takes become the new face's eyes. Item
// units are the photo's pixels; the layer paints nothing itself.
class SFBFacesLayer : public QGraphicsItem
{
  public:
    explicit SFBFacesLayer(QGraphicsItem *parent = nullptr);
    ~SFBFacesLayer() override;

    void setBoundingRect(QSizeF size);
    void setZoom(double zoom);
    // Follows a model (null: none) and rebuilds the face items from it.
    void setFacesModel(SFBFacesModel *model);
    SFBFacesModel *facesModel() const { return m_facesModel; }
    double zoom() const { return m_zoom; }

    // The item of a face, or null.
    SFBFaceItem *faceItem(int faceId) const { return m_faceItems.value(faceId); }
    QList<int> faceIds() const { return m_faceItems.keys(); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    void dropConnections();
    void rebuild();
    void addFaceItem(const SFBFace &face);
    void deleteFaceItem(int faceId);

    QPointer<SFBFacesModel> m_facesModel;
    QHash<int, SFBFaceItem *> m_faceItems;
    QList<QMetaObject::Connection> m_modelConnections;
    double m_zoom = 1.0;
    bool m_placingLeftEye = true;
    bool m_placing = false;
    QSizeF m_boundingSize;
};
