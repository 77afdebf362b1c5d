/*
 * Shows the crop rectangle over its host and feeds mouse and wheel input to the geometry object,
 * which holds the rectangle, the frame and the gesture state. Handlers pass widget positions on
 * unchanged, because the geometry's widget area starts at (0,0), and then request a repaint.
 * Painting first catches up with the parent's size, then draws shade, guide, outline and handles
 * in that order, so the handles lie on top.
 */
#include "ui/display/cropoverlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace
{

// The spiral guide is parsed once for every overlay of the session.
QSvgRenderer &spiralRenderer()
{
    // Built on the first call, so no parsing happens until a spiral is drawn.
    static QSvgRenderer renderer(QStringLiteral("://Style/Images/golden-ratio-spiral-outlined.svg"));
    return renderer;
}

QPen guidePen(const QColor &color, int width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Cosmetic pens keep their width in pixels under a scaled painter. unitLines depends on this,
    // since its scale would otherwise widen the lines by the size of the area.
    pen.setCosmetic(true);
    return pen;
}

QPen handlePen(const QColor &color, int width)
{
    return QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// Draws the lines with the wide white pen, then again with the thin black one.
template <class Draw> void outlined(QPainter &painter, Draw draw)
{
    // Widths 3 and 1 leave one white pixel on each side of the black line, which keeps it visible
    // on dark and bright photos.
    painter.setPen(guidePen(Qt::white, 3));
    draw();
    painter.setPen(guidePen(Qt::black, 1));
    draw();
}

void unitLines(QPainter &painter, const QRectF &area, double a, double b)
{
    painter.save();
    painter.translate(area.topLeft());
    // Maps the unit square onto the area, so a and b are fractions of its sides: 0.33333 on a
    // width of 300 falls at about 100.
    painter.scale(area.width(), area.height());
    const QLineF lines[] = {QLineF(0, a, 1, a), QLineF(0, b, 1, b), QLineF(a, 0, a, 1), QLineF(b, 0, b, 1)};
    outlined(painter, [&] { painter.drawLines(lines, 4); });
    painter.restore();
}

} // namespace

CropOverlay::CropOverlay(QWidget *parent) : QWidget(parent)
{
    m_geometry.fitToAspect();
}

CropOverlay::~CropOverlay() = default;

QSizeF CropOverlay::hostSize() const
{
    return parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF(size());
}

void CropOverlay::updateLayout()
{
    // The layout comes first, as the widget takes its size from the result.
    m_geometry.layout(hostSize());
    resize(m_geometry.widgetRect().size().toSize());
}

void CropOverlay::resetCrop()
{
    m_geometry.resetCrop();
    update();
}

void CropOverlay::setMaxCropSize(QSizeF maxSize)
{
    // A true result means the geometry has already been laid out for the host, so just the
    // widget's size has to follow.
    if (m_geometry.setMaxCropSize(maxSize, hostSize())) {
        resize(m_geometry.widgetRect().size().toSize());
        update();
    }
}

void CropOverlay::setCropRect(RectFrame newCropRect)
{
    m_geometry.setCropRect(newCropRect);
    update();
}

void CropOverlay::setAspectRatio(double ratio)
{
    // An unchanged rectangle needs no repaint, though the ratio and the lock have been taken over.
    if (m_geometry.setAspectRatio(ratio))
        update();
}

void CropOverlay::setOverlayStyle(int style)
{
    m_overlayStyle = style;
    update();
}

void CropOverlay::mousePressEvent(QMouseEvent *event)
{
    m_geometry.press(QPointF(event->pos()));
    // A press can replace the old rectangle by an empty one elsewhere, so everything is repainted.
    update();
    event->accept();
}

void CropOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (m_geometry.isPressed() && m_geometry.gesture() != CropGeometry::Gesture::None) {
        const QRectF before = m_geometry.cropArea();
        m_geometry.move(QPointF(event->pos()));
        updateAround(before);
    }
    event->accept();
}

void CropOverlay::updateAround(const QRectF &before)
{
    // Only the old and the new rectangle change, with their handles and frame
    // lines; the shade elsewhere stays as it was.
    const double reach = 14.0;
    update(before.united(m_geometry.cropArea()).adjusted(-reach, -reach, reach, reach).toAlignedRect());
}

void CropOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    m_geometry.release();
    // Release may still trim a corner drag to the ratio.
    update();
    event->accept();
}

void CropOverlay::wheelEvent(QWheelEvent *event)
{
    // Taken even when refused: the display beneath must not zoom while cropping.
    const QRectF before = m_geometry.cropArea();
    if (m_geometry.wheel(event->position(), event->angleDelta().y()))
        updateAround(before);
    event->accept();
}

void CropOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateLayout();
}

void CropOverlay::paintEvent(QPaintEvent *)
{
    // A parent resized while the overlay is visible is noticed here. This must precede reading the
    // frame and area, or they would belong to the old size.
    if (parentWidget() && parentWidget()->size() != size())
        updateLayout();
    const QRectF frame = m_geometry.imageFrame();
    const QRectF area = m_geometry.cropArea();
    {
        // The frame minus the rectangle (which edits keep inside the frame), as
        // four bands: cheaper than a path difference on every frame of a drag.
        QPainter painter(this);
        const QRectF in = area.intersected(frame);
        const QColor shade(0, 0, 0, 127);
        if (in.isEmpty()) {
            painter.fillRect(frame, shade);
        } else {
            // The top and bottom bands span the full width and the side bands just the rectangle's
            // height. They must not overlap, because half-transparent black laid twice would show
            // darker.
            painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), in.top() - frame.top()), shade);
            painter.fillRect(QRectF(frame.left(), in.bottom(), frame.width(), frame.bottom() - in.bottom()),
                             shade);
            painter.fillRect(QRectF(frame.left(), in.top(), in.left() - frame.left(), in.height()), shade);
            painter.fillRect(QRectF(in.right(), in.top(), frame.right() - in.right(), in.height()), shade);
        }
    }
    {
        // The guide can leave its translation, scale or rotation on the painter, so it gets one of
        // its own and the outline starts untransformed.
        QPainter painter(this);
        paintGuide(painter);
    }
    {
        QPainter painter(this);
        painter.setPen(QPen(QColor(240, 240, 240), 1));
        painter.drawRect(area);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(area.adjusted(-1, -1, 1, 1));
    }
    {
        QPainter painter(this);
        paintHandles(painter);
    }
}

void CropOverlay::paintGuide(QPainter &painter)
{
    const QRectF area = m_geometry.cropArea();
    switch (m_overlayStyle) {
    case Grid: {
        painter.translate(area.center());
        // Half an inch on the screen, 48 pixels at 96 dpi. The loops below step by this value and
        // would not end at zero.
        const int spacing = physicalDpiX() / 2;
        if (spacing <= 0)
            return;
        const double halfW = area.width() / 2.0, halfH = area.height() / 2.0;
        QVector<QLineF> lines;
        lines.append(QLineF(0, -halfH, 0, halfH));
        // Lines go outwards from the centre in mirrored pairs and stop short of the border. A
        // width of 300 with spacing 48 gives pairs at 48, 96 and 144.
        for (int x = spacing; x < halfW; x += spacing) {
            lines.append(QLineF(x, -halfH, x, halfH));
            lines.append(QLineF(-x, -halfH, -x, halfH));
        }
        lines.append(QLineF(-halfW, 0, halfW, 0));
        for (int y = spacing; y < halfH; y += spacing) {
            lines.append(QLineF(-halfW, y, halfW, y));
            lines.append(QLineF(-halfW, -y, halfW, -y));
        }
        outlined(painter, [&] { painter.drawLines(lines); });
        break;
    }
    case Thirds:
        unitLines(painter, area, 0.33333, 0.66667);
        break;
    case GoldenRatio:
        // The golden section from either side: 0.381966 is 1 - 0.618034.
        unitLines(painter, area, 0.381966, 0.618034);
        break;
    case GoldenSpiral:
        // A zero width or height would make the scale below degenerate.
        if (area.isEmpty())
            return;
        painter.translate(area.center());
        painter.scale(area.width(), area.height());
        // Turning after the scale happens in the unit square, which a quarter turn maps onto
        // itself. The drawing therefore still fills a tall area, with its horizontal axis along
        // the height.
        if (area.width() < area.height())
            painter.rotate(-90);
        spiralRenderer().render(&painter, QRectF(-0.5, -0.5, 1, 1));
        break;
    default:
        break;
    }
}

void CropOverlay::paintHandles(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    // One pixel outwards, onto the black outline.
    const QRectF r = m_geometry.cropArea().adjusted(-1, -1, 1, 1);
    auto tick = [&](QPointF at, double rotation) {
        painter.save();
        painter.translate(at);
        painter.rotate(rotation);
        // The black stroke is 18 long and the white one 16; with flat caps, a black pixel remains
        // at each end.
        painter.setPen(handlePen(Qt::black, 3));
        painter.drawLine(QLineF(-9, 0, 9, 0));
        painter.setPen(handlePen(Qt::white, 2));
        painter.drawLine(QLineF(-8, 0, 8, 0));
        painter.restore();
    };
    tick(QPointF(r.center().x(), r.top()), 0);
    tick(QPointF(r.right(), r.center().y()), 90);
    tick(QPointF(r.center().x(), r.bottom()), 180);
    tick(QPointF(r.left(), r.center().y()), -90);

    // One L shape with arms to the right and down fits the top left corner. Quarter turns point
    // the arms inwards at the others: at 90 degrees they run down and left.
    QPainterPath outer;
    outer.moveTo(0, 11);
    outer.lineTo(0, 0);
    outer.lineTo(11, 0);
    QPainterPath inner;
    inner.moveTo(0, 10);
    inner.lineTo(0, 0);
    inner.lineTo(10, 0);
    auto corner = [&](QPointF at, double rotation) {
        painter.save();
        painter.translate(at);
        painter.rotate(rotation);
        painter.strokePath(outer, handlePen(Qt::black, 3));
        painter.strokePath(inner, handlePen(Qt::white, 2));
        painter.restore();
    };
    corner(r.topLeft(), 0);
    corner(r.topRight(), 90);
    corner(r.bottomRight(), 180);
    corner(r.bottomLeft(), -90);
}
