/*
 * Fetches 1024 histogram values from the platform, stores them as bytes in m_bins and paints them
 * as four overlapping filled curves. updateHistogram() first maps a crop back to the unturned
 * preview with previewRect(), and asks for a repaint only once new values are stored. Painting
 * reads nothing but m_bins.
 */
#include "ui/display/histogram.h"

#include "model/params/vekcropparams.h"
#include "platform/facade/qvekplatform.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace
{

// The orientation of a crop record: its flips, then its turn.
QTransform orientationOf(const VEKCropParams &crop)
{
    QTransform t;
    if (crop.flipHorizontal)
        t.scale(-1, 1);
    if (crop.flipVertical)
        t.scale(1, -1);
    QTransform turn;
    turn.rotate(crop.angle);
    // In Qt the left factor of a product acts first, so the flips come before the turn.
    return t * turn;
}

} // namespace

Histogram::Histogram(QWidget *parent) : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Histogram"));
    resize(400, 300);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(QStringLiteral("Frame"));
    setAccessibleName(tr("histogram"));
}

QRect Histogram::previewRect(const VEKCropParams &crop, QSize preview)
{
    const QTransform orientation = orientationOf(crop);
    const QRectF oriented = orientation.mapRect(QRectF(QPointF(0, 0), QSizeF(preview)));
    // Turning about the origin can move the photo to negative coordinates, hence the added left
    // and top. With angle 90 and no flips, a 400x300 preview covers x -300 to 0 and y 0 to 400. A
    // crop of its left half (centre 0.25, 0.5, size 0.5 by 1) is x -300 to -150, which maps back
    // to the bottom half, x 0 to 400 and y 150 to 300.
    const QRectF cut((crop.centerX - crop.width / 2.0) * oriented.width() + oriented.left(),
                     (crop.centerY - crop.height / 2.0) * oriented.height() + oriented.top(),
                     crop.width * oriented.width(), crop.height * oriented.height());
    const QRectF unturned = orientation.inverted().mapRect(cut);
    // Rounding outwards can reach a pixel past the photo, so the result is cut to it; a crop
    // wholly outside comes out empty.
    return unturned.toAlignedRect().intersected(QRect(QPoint(0, 0), preview));
}

void Histogram::updateHistogram(QVEKPlatform *platform, bool before, VEKCropParams *crop)
{
    if (!platform)
        return;
    QRect rect;
    if (crop) {
        // As built, the facade's fullSize answers the preview's size and
        // previewSize the full image's.
        rect = previewRect(*crop, platform->fullSize());
        if (rect.isEmpty())
            return;
    }
    double values[1024];
    if (platform->histogram(values, crop ? &rect : nullptr, before) != 0)
        return;
    // Clamping comes before the cast, since a value such as 256 would wrap to 0 in a byte.
    for (int i = 0; i < 1024; ++i)
        m_bins[size_t(i)] = uint8_t(std::lround(std::clamp(values[i], 0.0, 255.0)));
    update();
}

void Histogram::clear()
{
    m_bins.fill(0);
    update();
}

void Histogram::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
    const int W = r.width(), H = r.height();
    painter.setBrush(QColor(61, 61, 61));
    painter.drawRect(L, T, R, B);
    // Below 256 pixels the bins would have less than one column each.
    if (W <= 255) {
        painter.setPen(QColor(117, 117, 117));
        painter.drawText(r, Qt::AlignCenter, tr("Invalid histogram data."));
        return;
    }
    static const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                      QColor(255, 255, 255)};
    // The factor is 1/256: a width of 400 gives 1.5625 pixels a bin, putting bin 255 at x 398.
    const float step = float(W) * 0.00390625f;
    const double rise = double(H) / 255.0;
    for (int c = 0; c < 4; ++c) {
        QPolygon curve;
        curve.reserve(259);
        curve << QPoint(R, B) << QPoint(L, B);
        for (int i = 0; i < 256; ++i) {
            const int x = int(float(i) * step + float(L));
            const int y = int((255 - m_bins[size_t(c * 256 + i)]) * rise + T);
            curve << QPoint(x, y);
        }
        curve << QPoint(R, B);
        QColor fill = colours[c];
        fill.setAlpha(127);
        painter.setPen(QPen(colours[c], 1));
        painter.setBrush(fill);
        painter.drawPolygon(curve, Qt::OddEvenFill);
    }
}
