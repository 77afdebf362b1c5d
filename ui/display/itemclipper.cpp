/*
 * Clips through the default shape(), which Qt derives from boundingRect(), here the clip
 * rectangle.
 */
#include "ui/display/itemclipper.h"

ItemClipper::ItemClipper(QGraphicsItem *parent) : QGraphicsItem(parent)
{
    setFlag(ItemHasNoContents, true);
    setFlag(ItemClipsChildrenToShape, true);
}

ItemClipper::~ItemClipper() = default;

void ItemClipper::setClipRect(QRectF rect)
{
    prepareGeometryChange();
    m_clipRect = rect;
}
