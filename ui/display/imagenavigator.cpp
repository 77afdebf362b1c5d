/*
 * Draws the corrected low-resolution preview and, in the same pass, works out how widget pixels
 * relate to full-resolution image coordinates. Changes of image, model, area or shown region store
 * the new state and ask for a repaint. paintEvent builds the transform, outlines the shown region
 * with it and leaves its inverse in m_viewToImage, which presses and drags then use to centre the
 * area. Until a paint has run to its end that inverse is the identity.
 */
#include "ui/display/imagenavigator.h"

#include "model/document/imagemodel.h"
#include "ui/display/imagearea.h"

#include <QMouseEvent>
#include <QPainter>

ImageNavigator::ImageNavigator(QWidget *parent) : QWidget(parent) {}

ImageNavigator::~ImageNavigator() = default;

void ImageNavigator::setImageArea(ImageArea *area, bool disconnectOld)
{
    // This dereferences m_area, so disconnectOld may be true only while the previous area still
    // exists.
    if (disconnectOld && m_area)
        disconnect(m_area, &ImageArea::shownRegionChanged, this, &ImageNavigator::regionShownChanged);
    m_area = area;
    // A new area reports only later changes, so its current region is fetched once here.
    if (area) {
        connect(area, &ImageArea::shownRegionChanged, this, &ImageNavigator::regionShownChanged);
        m_shownRegion = area->shownRegion();
    }
    update();
}

void ImageNavigator::activeImageAreaChanged(ImageArea *newArea, ImageArea *oldArea)
{
    setImageArea(newArea, oldArea != nullptr);
    setImageModel(newArea ? newArea->imageModel() : nullptr);
}

void ImageNavigator::setImage(SharedVekImage image)
{
    // Lambda connections can't be dropped by naming the slot, so their handles are kept and cut
    // before another image is followed.
    for (const QMetaObject::Connection &connection : qAsConst(m_imageConnections))
        disconnect(connection);
    m_imageConnections.clear();
    m_image = image;
    if (!image)
        return;
    m_imageConnections << connect(image.data(), &VekImage::requestImageChange, this,
                                  [this](VekImage::ImageTypes changes) {
                                      if (changes.testFlag(VekImage::CorrectedLowRes))
                                          update();
                                  });
    m_imageConnections << connect(image.data(), &VekImage::requestImageModelChange, this,
                                  &ImageNavigator::setImageModel);
    setImageModel(image->imageModel());
}

void ImageNavigator::regionShownChanged(QRectF region)
{
    m_shownRegion = region;
    update();
}

void ImageNavigator::setImageModel(ImageModel *model)
{
    for (const QMetaObject::Connection &connection : qAsConst(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        // The handle is in the list too, so a replaced model that dies later can't null the
        // pointer to its successor.
        m_modelConnections << connect(model, &QObject::destroyed, this, [this] { m_model = nullptr; });
        m_modelConnections << connect(model, &ImageModel::requestCropChange, this, &ImageNavigator::update);
        m_modelConnections << connect(model, &ImageModel::requestTransformChange, this,
                                      &ImageNavigator::update);
    }
    update();
}

void ImageNavigator::paintEvent(QPaintEvent *)
{
    if (!m_image || !m_model)
        return;
    const QImage preview = m_image->image(VekImage::CorrectedLowRes);
    const QRectF lowCrop = m_model->lowResCropRect();
    const QRectF fullCrop = m_model->fullResCropRect();
    if (preview.isNull() || !lowCrop.isValid() || !fullCrop.isValid())
        return;
    const QTransform orientation = m_model->transform();
    const QRectF oriented = orientation.mapRect(QRectF(preview.rect()));

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.save();
    // The largest scale at which the crop fits the widget: a 400 x 400 crop in a 200 x 100 widget
    // becomes 100 x 100, so s is 0.25.
    const double s = lowCrop.size().scaled(QSizeF(size()), Qt::KeepAspectRatio).width() / lowCrop.width();
    painter.translate(QPointF(rect().center()) - lowCrop.center() * s);
    painter.scale(s, s);
    painter.setClipRect(lowCrop, Qt::ReplaceClip);
    // Rotating or mirroring can move the preview to negative coordinates; this brings its oriented
    // top left corner back to (0, 0).
    painter.translate(-oriented.topLeft());
    painter.setTransform(orientation, true);
    painter.drawImage(QPointF(0, 0), preview);
    // From here painter units are full-resolution pixels before orientation. With crops 500 and
    // 5000 wide the factor is 0.1, so image pixel 1000 falls on preview pixel 100.
    painter.scale(lowCrop.width() / fullCrop.width(), lowCrop.width() / fullCrop.width());
    // Must be read before restore() discards it; the outline is then drawn in plain widget pixels,
    // unclipped and with an unscaled pen.
    const QTransform toView = painter.worldTransform();
    painter.restore();

    const QRectF outline = toView.mapRect(m_shownRegion).intersected(QRectF(rect()));
    if (!outline.isEmpty()) {
        painter.setPen(Qt::red);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline);
    }
    m_viewToImage = toView.inverted();
}

void ImageNavigator::centreAreaOn(QPoint position)
{
    // Mapping a QPoint gives a QPoint, so the target is rounded to whole image pixels.
    if (m_area)
        m_area->centerOnImagePoint(m_viewToImage.map(position));
}

void ImageNavigator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    centreAreaOn(event->pos());
}

void ImageNavigator::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        centreAreaOn(event->pos());
}

void ImageNavigator::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void ImageNavigator::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_dragging = false;
}

void ImageNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}
