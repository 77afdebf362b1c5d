#pragma once

#include <QGraphicsObject>
#include <QRectF>

class ItemClipper;
class SplitViewModel;
class SplitViewSlider;

// The before/after view: the original image item left of the splitter line,
// the corrected one right of it, each clipped to its side of the split
// rectangle, with the slider drawn above both. It has no transform of its own,
// so its coordinates are scene coordinates. It owns its model and children, but
// not the image items: they are taken out of the scene when it goes.
class SplitView : public QGraphicsObject
{
    Q_OBJECT

  public:
    explicit SplitView(QGraphicsItem *parent = nullptr);
    ~SplitView() override;

    // The split view must be in a scene already.
    void setItems(QGraphicsItem *original, QGraphicsItem *corrected);
    void setSplitRect(QRectF rect);
    void setZoom(double zoom);
    void setHasSplit(bool hasSplit);
    void centerSplitter();
    void resetSplitter();
    void updateClipRects(double x);
    bool isDragging() const;

    SplitViewModel *model() const { return m_model; }
    ItemClipper *leftClipper() const { return m_leftClipper; }
    ItemClipper *rightClipper() const { return m_rightClipper; }
    SplitViewSlider *slider() const { return m_slider; }

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

  signals:
    void splitterPositionChanged(double pos);

  private:
    static void takeChildrenOut(ItemClipper *clipper);

    SplitViewModel *m_model;
    ItemClipper *m_leftClipper;
    ItemClipper *m_rightClipper;
    SplitViewSlider *m_slider;
};
