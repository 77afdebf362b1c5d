#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The crop rectangle's geometry without a widget: where the photo lies in the
// overlay (the frame), the rectangle drawn on it, and the mouse gestures that
// edit it (draw, move, free resize, locked corner and edge drags, wheel). All
// values are overlay pixels except the normalised rectangle (0..1 on the frame).
// Every edit leaves the rectangle in order (no negative width or height).
class CropGeometry
{
  public:
    static constexpr double kMargin = 20.0;   // reach of the hit zones
    static constexpr double kAllowance = 5.0; // the frame's room inside the host

    // Against frame; the null rectangle when frame is empty.
    static QRectF toNormalizedRect(const QRectF &r, const QRectF &frame);
    static QRectF fromNormalizedRect(const QRectF &n, const QRectF &frame);
    // Width over height, 0 when the height is exactly 0.
    static double aspectOf(const QRectF &r);
    static QPointF clampPoint(QPointF p, const QRectF &into);
    static QRectF clampRect(const QRectF &r, const QRectF &into);

    CropGeometry();

    // Lays the frame into a host of that size; the rectangle keeps its
    // normalised place unless the photo's shape changed, which refits it.
    void layout(QSizeF hostSize);
    // False (and nothing done) when the size equals the one held.
    bool setMaxCropSize(QSizeF size, QSizeF hostSize);
    QSizeF maxCropSize() const { return m_maxCropSize; }

    QRectF cropRect() const { return toNormalizedRect(m_cropArea, m_imageFrame); }
    void setCropRect(const QRectF &normalized);
    void resetCrop();
    // False when the rectangle already has the ratio (it then stays).
    bool setAspectRatio(double ratio);
    void clearAspectRatio() { m_aspectLocked = false; }
    bool aspectLocked() const { return m_aspectLocked; }
    double aspectRatio() const { return m_aspectRatio; }

    void press(QPointF pos);
    void move(QPointF pos);
    void release();
    // False when the wheel step was not taken (off the rectangle or it would
    // leave the frame).
    bool wheel(QPointF pos, int angleDeltaY);

    QRectF imageFrame() const { return m_imageFrame; }
    QRectF cropArea() const { return m_cropArea; }
    QRectF widgetRect() const { return m_widgetRect; }
    bool isPressed() const { return m_pressed; }

    enum class Gesture { None, Moving, Resizing, CornerDragging, EdgeDragging };
    Gesture gesture() const;

    // Helpers of the gestures, public for the overlay's owner and the tests.
    void fitToAspect();
    void keepInsideFrame();
    void ensureMinimumSize(double m);
    void shrinkToAspect();

  private:
    QRectF nearZone() const;
    QRectF edgeZone(QPointF a, QPointF b) const;
    bool inLeftZone(QPointF c) const;
    bool inRightZone(QPointF c) const;
    bool inTopZone(QPointF c) const;
    bool inBottomZone(QPointF c) const;
    void moveCorner(QPointF p);
    void moveEdge(QPointF p);

    QSizeF m_maxCropSize{1.0, 1.0};
    QRectF m_widgetRect{0.0, 0.0, 1.0, 1.0};
    QRectF m_imageFrame{0.0, 0.0, 1.0, 1.0};
    QRectF m_cropArea{0.0, 0.0, 1.0, 1.0};
    bool m_aspectLocked = false;
    double m_aspectRatio = 1.0;

    bool m_pressed = false;
    bool m_moving = false;
    bool m_resizing = false;
    bool m_dragLeft = false;
    bool m_dragRight = false;
    bool m_dragTop = false;
    bool m_dragBottom = false;
    bool m_cornerDragging = false;
    bool m_edgeDragging = false;
    bool m_horizontalEdge = false;
    QPointF m_pressPos;
    QRectF m_rectAtPress;
    QRectF m_moveBounds;
    QPointF m_anchor;
};
