#pragma once

#include "ui/display/cropgeometry.h"

#include <QRectF>
#include <QWidget>

#include <memory>

class QSvgRenderer;

// The crop rectangle normalised to the displayed photo (0..1 on both axes).
typedef QRectF RectFrame;

// Covers the widget that hosts the photo while crop mode is on: dims the photo
// outside the crop rectangle, draws the rectangle, its handles and a
// composition guide, and lets the user draw, move, resize and wheel-scale it.
// It knows only the displayed photo's size, and lays a frame of that shape
// into itself as the host lays the photo out at fit. The owner reads the
// result with cropRect(); mouse and wheel never reach the host beneath.
class CropOverlay : public QWidget
{
    Q_OBJECT

  public:
    enum OverlayStyle { Grid = 0, Thirds = 1, GoldenRatio = 2, GoldenSpiral = 3 };
    Q_ENUM(OverlayStyle)

    explicit CropOverlay(QWidget *parent = nullptr);
    ~CropOverlay() override;

    RectFrame cropRect() const { return m_geometry.cropRect(); }
    void setAspectRatio(double ratio);
    void clearAspectRatio() { m_geometry.clearAspectRatio(); }
    void setOverlayStyle(int style);
    int overlayStyle() const { return m_overlayStyle; }

    const CropGeometry &geometryModel() const { return m_geometry; }

  public slots:
    void resetCrop();
    void setMaxCropSize(QSizeF maxSize);
    void setCropRect(RectFrame newCropRect);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void updateLayout();
    void updateAround(const QRectF &before);
    QSizeF hostSize() const;
    void paintGuide(QPainter &painter);
    void paintHandles(QPainter &painter);

    CropGeometry m_geometry;
    int m_overlayStyle = Thirds;
};
