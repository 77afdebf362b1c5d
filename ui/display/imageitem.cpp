#include "ui/display/imageitem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace
{

// Draws the part of `image` that falls into `exposed` of `target`, where the
// whole image is stretched over `target`. The source rectangle is the exposed
// one in the image's own pixels, so a large image costs only what shows.
void drawExposed(QPainter *painter, const QImage &image, const QRectF &target, const QRectF &exposed)
{
    if (image.isNull() || target.isEmpty())
        return;
    const QRectF part = exposed.intersected(target);
    if (part.isEmpty())
        return;
    const qreal sx = image.width() / target.width();
    const qreal sy = image.height() / target.height();
    const QRectF source((part.left() - target.left()) * sx, (part.top() - target.top()) * sy,
                        part.width() * sx, part.height() * sy);
    painter->drawImage(part, image, source);
}

} // namespace

ImageItem::ImageItem(QGraphicsItem *parent) : QGraphicsItem(parent)
{
    // The exposed rectangle comes with the style option only with this flag.
    setFlag(ItemUsesExtendedStyleOption, true);
}

ImageItem::~ImageItem() = default;

void ImageItem::setImage(QImage image)
{
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = std::move(image);
    update();
}

void ImageItem::setOverlays(QList<QImage> overlays)
{
    m_overlays = std::move(overlays);
    update();
}

void ImageItem::setMaskImages(QList<QImage> maskImages)
{
    m_maskImages = std::move(maskImages);
    update();
}

void ImageItem::setSize(QSizeF size)
{
    if (qFuzzyCompare(size.width(), m_size.width()) && qFuzzyCompare(size.height(), m_size.height()))
        return;
    prepareGeometryChange();
    m_size = size;
}

QRectF ImageItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void ImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
    const QRectF target = boundingRect().toRect();
    const QRectF exposed = option ? option->exposedRect : target;
    drawExposed(painter, m_image, target, exposed);
    // The clipping warnings mark whole preview pixels: drawn without smoothing
    // they stay crisp and cost far less than a smoothed draw.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QImage &overlay : qAsConst(m_overlays))
        drawExposed(painter, overlay, target, exposed);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const QImage &mask : qAsConst(m_maskImages))
        drawExposed(painter, mask, target, exposed);
}
