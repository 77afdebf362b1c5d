/*
 * Turns the engine's face records into outline rectangles grouped in one scene item, which owns
 * them.
 */
#include "ui/display/fdfaceslayer.h"

#include "platform/facade/qvekplatform.h"

#include <QGraphicsRectItem>
#include <QPen>

namespace
{
QRectF rectOf(const int32_t r[4])
{
    return QRectF(r[0], r[1], r[2], r[3]);
}
} // namespace

FDFacesLayer::FDFacesLayer(const QList<FAEFaceRect> &faces, QGraphicsItem *parent)
    : QGraphicsItemGroup(parent)
{
    // Read-only: presses go on to the photo beneath.
    setAcceptedMouseButtons(Qt::NoButton);
    // Cosmetic pens keep their width on screen whatever the zoom.
    QPen red(Qt::red);
    red.setCosmetic(true);
    QPen green(Qt::green);
    green.setCosmetic(true);
    for (const FAEFaceRect &f : faces) {
        auto *face = new QGraphicsRectItem(rectOf(f.face));
        face->setPen(f.faceFlag ? green : red);
        addToGroup(face);
        // The two flags colour in opposite senses: a set faceFlag gives green, a set eyeFlag gives
        // red on both eyes.
        for (const int32_t *eye : {f.eye1, f.eye2}) {
            auto *item = new QGraphicsRectItem(rectOf(eye));
            item->setPen(f.eyeFlag ? red : green);
            addToGroup(item);
        }
    }
}

QList<FAEFaceRect> FDFacesLayer::engineFaces(QVEKPlatform *platform)
{
    QList<FAEFaceRect> faces;
    // A failed call may have filled part of the list, so it is emptied.
    if (!platform || platform->getEngineFaces(&faces) != 0)
        faces.clear();
    return faces;
}
