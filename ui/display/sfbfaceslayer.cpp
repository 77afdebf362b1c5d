/*
 * Keeps one face item per face of the model, keyed by face id, and lets the user place new eyes.
 * Model signals add, change, delete or rebuild items, while the items' drag signals go straight to
 * the model. A press that no face item takes reaches the layer, which offers it to the model as a
 * new eye; if one is placed, the same drag moves it and the release ends the edit.
 */
#include "ui/display/sfbfaceslayer.h"

#include "model/document/sfbfacesmodel.h"
#include "ui/display/sfbfaceitem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include <cmath>

namespace
{
VEK_POINT rounded(const QPointF &p)
{
    return VEK_POINT{qRound(p.x()), qRound(p.y())};
}

bool sameLength(qreal a, qreal b)
{
    // The tolerance is relative: about 4e-9 at a length of 4000. Two zeros count as equal.
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}
} // namespace

SFBFacesLayer::SFBFacesLayer(QGraphicsItem *parent) : QGraphicsItem(parent) {}

SFBFacesLayer::~SFBFacesLayer()
{
    // The model is the context of these connections, so they would outlive the layer and call
    // lambdas holding a dangling pointer to it.
    dropConnections();
}

void SFBFacesLayer::dropConnections()
{
    for (const QMetaObject::Connection &c : qAsConst(m_modelConnections))
        QObject::disconnect(c);
    m_modelConnections.clear();
}

void SFBFacesLayer::setBoundingRect(QSizeF size)
{
    if (sameLength(size.width(), m_boundingSize.width()) &&
        sameLength(size.height(), m_boundingSize.height()))
        return;
    prepareGeometryChange();
    m_boundingSize = size;
}

QRectF SFBFacesLayer::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_boundingSize);
}

void SFBFacesLayer::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) {}

void SFBFacesLayer::setZoom(double zoom)
{
    m_zoom = zoom;
    for (SFBFaceItem *item : qAsConst(m_faceItems))
        item->setZoom(zoom);
}

void SFBFacesLayer::setFacesModel(SFBFacesModel *model)
{
    // Only this model's signals reach the layer: a second model replaces the
    // first rather than both driving the same items.
    dropConnections();
    m_facesModel = model;
    // With a null model this just removes the old items.
    rebuild();
    if (!model)
        return;
    m_modelConnections << QObject::connect(model, &SFBFacesModel::requestFacelistChange, model, [this] {
        rebuild();
    }) << QObject::connect(model, &SFBFacesModel::requestFaceChange, model, [this](const SFBFace &face) {
        // An id without an item yields null, and the change is ignored.
        if (SFBFaceItem *item = m_faceItems.value(face.id))
            item->updateFace(face.currentFace);
    }) << QObject::connect(model, &SFBFacesModel::requestFaceAdd, model, [this](const SFBFace &face) {
        addFaceItem(face);
    }) << QObject::connect(model, &SFBFacesModel::requestFaceDelete, model, [this](int faceId) {
        deleteFaceItem(faceId);
    });
}

void SFBFacesLayer::rebuild()
{
    // The map is emptied first, so it holds no pointer to a deleted item while the loop runs.
    const QList<SFBFaceItem *> items = m_faceItems.values();
    m_faceItems.clear();
    for (SFBFaceItem *item : items) {
        // Removed while still whole: once destruction reaches the base class, the item's own
        // boundingRect() can no longer be called.
        if (item->scene())
            item->scene()->removeItem(item);
        delete item;
    }
    if (!m_facesModel)
        return;
    for (const SFBFace &face : m_facesModel->faces())
        addFaceItem(face);
}

void SFBFacesLayer::addFaceItem(const SFBFace &face)
{
    auto *item = new SFBFaceItem(face.id, face.currentFace, this);
    // A zoom of zero or less is ignored by the item, whose handles then stay at scale 1.
    item->setZoom(m_zoom);
    // Must come before the insert: afterwards it would take and delete the new item, and without
    // it the old one would stay in the layer, untracked.
    deleteFaceItem(face.id); // an item of an equal id is replaced
    m_faceItems.insert(face.id, item);
    SFBFacesModel *model = m_facesModel;
    if (!model)
        return;
    QObject::connect(item, &SFBFaceItem::requestEditStart, model, &SFBFacesModel::startFaceEdit);
    QObject::connect(item, &SFBFaceItem::requestEyeMove, model, &SFBFacesModel::moveEye);
    QObject::connect(item, &SFBFaceItem::requestEditEnd, model, &SFBFacesModel::endFaceEdit);
}

void SFBFacesLayer::deleteFaceItem(int faceId)
{
    SFBFaceItem *item = m_faceItems.take(faceId);
    if (!item)
        return;
    if (item->scene())
        item->scene()->removeItem(item);
    delete item;
}

void SFBFacesLayer::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_placing = false;
    if (m_facesModel) {
        const quint16 placed = m_facesModel->addEye(rounded(event->pos()));
        // 0 means the press became the left eye and 1 the right; with another value the press is
        // passed on to what lies beneath.
        if (placed == 0 || placed == 1) {
            m_placingLeftEye = placed == 0;
            m_placing = true;
            event->accept();
            return;
        }
    }
    QGraphicsItem::mousePressEvent(event);
    event->ignore();
}

void SFBFacesLayer::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_placing || !m_facesModel) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    // The eye placed by the press follows the pointer, with the face looked up anew on each move.
    m_facesModel->moveEye(m_facesModel->creatingFaceId(), m_placingLeftEye, rounded(event->pos()));
}

void SFBFacesLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_placing || !m_facesModel) {
        QGraphicsItem::mouseReleaseEvent(event);
        return;
    }
    // The flag is cleared first, so placing is over before the model ends the edit.
    m_placing = false;
    m_facesModel->endFaceEdit(m_facesModel->creatingFaceId());
}
