#pragma once

#include <QGraphicsEllipseItem>

// One eye handle of a face on the photo: a yellow 20-pixel circle centred on
// the item's position. Its face item scales it by 1 / zoom, so it stays 20
// screen pixels across; the face item takes the presses on it.
class SFBEyeItem : public QGraphicsEllipseItem
{
  public:
    explicit SFBEyeItem(QGraphicsItem *parent = nullptr);
};
