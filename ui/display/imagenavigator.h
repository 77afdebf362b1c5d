#pragma once

#include "model/document/vekimage.h"

#include <QRectF>
#include <QTransform>
#include <QWidget>

class ImageArea;
class ImageModel;

// The overview picture: the whole (cropped) corrected preview fitted into the
// widget, with the part the followed image area shows outlined in red. A left
// press or drag centres the area on the photo point under the pointer.
class ImageNavigator : public QWidget
{
    Q_OBJECT

  public:
    explicit ImageNavigator(QWidget *parent = nullptr);
    ~ImageNavigator() override;

    void setImageArea(ImageArea *area, bool disconnectOld);
    void setImage(SharedVekImage image);

    // Navigator pixels to image coordinates, as of the last paint.
    QTransform viewToImage() const { return m_viewToImage; }
    QRectF shownRegion() const { return m_shownRegion; }

  public slots:
    void update() { QWidget::update(); }
    void activeImageAreaChanged(ImageArea *newArea, ImageArea *oldArea);

  private slots:
    void regionShownChanged(QRectF region);
    void setImageModel(ImageModel *model);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void centreAreaOn(QPoint position);

    ImageArea *m_area = nullptr;
    SharedVekImage m_image;
    ImageModel *m_model = nullptr;
    QTransform m_viewToImage;
    QRectF m_shownRegion;
    bool m_dragging = false;
    QList<QMetaObject::Connection> m_imageConnections;
    QList<QMetaObject::Connection> m_modelConnections;
};
