/*
 * Paints the image, turned and cropped, as large as fits the page, centred and with its
 * proportions kept.
 */
#include "ui/mainwindow/printpage.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QTransform>

void paintPrintPage(QPainter *painter, const QImage &image, const QTransform &orientation, const QRectF &crop)
{
    if (!painter || image.isNull())
        return;
    const QRect bounds = orientation.mapRect(QRectF(image.rect())).toAlignedRect();
    const QRectF shown = crop.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(bounds.size())) : crop;
    const QSizeF page(painter->device()->width(), painter->device()->height());
    const QSizeF fit = shown.size().scaled(page, Qt::KeepAspectRatio);
    const qreal scale = fit.width() / shown.width();
    const QRectF target(shown.topLeft() * scale, shown.size() * scale);

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(page.width() * 0.5 - target.center().x(), page.height() * 0.5 - target.center().y());
    painter->scale(scale, scale);
    painter->setClipRect(shown, Qt::ReplaceClip);
    // Painter transforms reach the image in reverse order: orientation first, then this shift to
    // the origin. A 4000 by 3000 image under rotate(90) spans -3000 to 0 across, so it moves right
    // by 3000. The clip is set before the shift, so crop counts from the turned image's top left
    // corner.
    painter->translate(-bounds.left(), -bounds.top());
    painter->setTransform(orientation, true);
    painter->drawImage(QPointF(0, 0), image);
    painter->restore();
}
