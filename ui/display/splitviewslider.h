#pragma once

#include <QGraphicsItemGroup>
#include <QList>
#include <QMetaObject>
#include <QRectF>

class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QPropertyAnimation;
class SplitViewModel;

// The splitter line with its handle. It keeps the same screen size at any zoom,
// follows the model, moves the splitter while dragged, and on a click sweeps:
// from the left edge over the whole region and back after 2.5 s, or from inside
// the region back to the left edge.
class SplitViewSlider : public QGraphicsItemGroup
{
  public:
    static constexpr int kSweepMs = 1000;
    static constexpr int kReturnDelayMs = 2500;

    SplitViewSlider(SplitViewModel *model, QGraphicsItem *parent = nullptr);
    ~SplitViewSlider() override;

    void updatePosition(double x);
    void updateRect(QRectF rect);
    void updateZoom(double zoom);
    void animateToStart();
    void animateToEnd();

    bool isDragging() const { return m_dragging; }
    QGraphicsLineItem *line() const { return m_line; }
    QGraphicsPixmapItem *handle() const { return m_handle; }
    QPropertyAnimation *animation() const { return m_animation; }

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    void animateTo(double end);

    SplitViewModel *m_model;
    QGraphicsLineItem *m_line;
    QGraphicsPixmapItem *m_handle;
    QPropertyAnimation *m_animation;
    bool m_dragging = false;
    QList<QMetaObject::Connection> m_connections;
    // The delayed return of a click sweep must not outlive the slider, which is
    // not a QObject; its timer hangs off this guard.
    QObject *m_lifetime;
};
