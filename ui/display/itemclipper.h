#pragma once

#include <QGraphicsItem>
#include <QRectF>

// Draws nothing and clips its children to a rectangle: the part of the photo
// that is shown, so nothing outside the crop is ever painted.
class ItemClipper : public QGraphicsItem
{
  public:
    explicit ItemClipper(QGraphicsItem *parent = nullptr);
    ~ItemClipper() override;

    // Always announces the geometry change, even for the same rectangle.
    void setClipRect(QRectF rect);
    QRectF clipRect() const { return m_clipRect; }

    QRectF boundingRect() const override { return m_clipRect; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

  private:
    QRectF m_clipRect;
};
