/*
 * Sets the handle up once: centred on its own origin, translucent and accepting no mouse button.
 */
#include "ui/display/sfbeyeitem.h"

#include <QBrush>
#include <QPen>

SFBEyeItem::SFBEyeItem(QGraphicsItem *parent) : QGraphicsEllipseItem(-10, -10, 20, 20, parent)
{
    QPen pen(Qt::yellow);
    pen.setWidth(1);
    setPen(pen);
    setBrush(QBrush(Qt::yellow));
    setOpacity(0.8);
    setAcceptedMouseButtons(Qt::NoButton);
}
