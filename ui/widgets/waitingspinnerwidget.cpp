/*
 * Paints a ring of bars around m_currentLine, which rotate() advances on each timer tick before
 * asking for a repaint. Setters that affect geometry recompute the fixed size, and the speed
 * setter recomputes the timer interval. start() and stop() switch visibility, the timer and, if
 * requested, the parent's enabled state together.
 */
#include "ui/widgets/waitingspinnerwidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

WaitingSpinnerWidget::WaitingSpinnerWidget(QWidget *parent, bool centerOnParent,
                                           bool disableParentWhenSpinning)
    : QWidget(parent), m_timer(new QTimer(this)), m_centerOnParent(centerOnParent),
      m_disableParentWhenSpinning(disableParentWhenSpinning)
{
    connect(m_timer, &QTimer::timeout, this, &WaitingSpinnerWidget::rotate);
    updateSize();
    updateTimer();
    // An explicit hide() keeps the spinner from appearing along with its parent when the parent is
    // shown.
    hide();
}

WaitingSpinnerWidget::~WaitingSpinnerWidget() = default;

int WaitingSpinnerWidget::interval() const
{
    return m_timer->interval();
}

void WaitingSpinnerWidget::setRevolutionsPerSecond(double revolutionsPerSecond)
{
    m_revolutionsPerSecond = revolutionsPerSecond;
    updateTimer();
}

void WaitingSpinnerWidget::setInnerRadius(int radius)
{
    m_innerRadius = radius;
    updateSize();
}

void WaitingSpinnerWidget::setLineLength(int length)
{
    m_lineLength = length;
    updateSize();
}

void WaitingSpinnerWidget::setLineWidth(int width)
{
    m_lineWidth = width;
    updateSize();
}

void WaitingSpinnerWidget::setText(QString text)
{
    m_text = std::move(text);
    updateSize();
}

void WaitingSpinnerWidget::setTextFont(QFont font)
{
    m_textFont = std::move(font);
    updateSize();
}

void WaitingSpinnerWidget::updateTimer()
{
    // Truncated, not rounded: 20 lines at 0.75 revolutions a second give 66 ms.
    const double perLine = 1000.0 / (m_numberOfLines * m_revolutionsPerSecond);
    // Zero revolutions make perLine infinite, and converting infinity to int is undefined, so the
    // interval becomes 0 instead.
    m_timer->setInterval(std::isfinite(perLine) ? int(perLine) : 0);
}

void WaitingSpinnerWidget::updateSize()
{
    const int ring = 2 * (m_innerRadius + m_lineLength);
    const QRect text = QFontMetrics(m_textFont).boundingRect(m_text);
    setFixedSize(std::max(ring, text.width()), ring + text.height());
}

void WaitingSpinnerWidget::updatePosition()
{
    if (parentWidget() && m_centerOnParent)
        move(parentWidget()->width() / 2 - width() / 2, parentWidget()->height() / 2 - height() / 2);
}

void WaitingSpinnerWidget::start()
{
    updatePosition();
    m_spinning = true;
    show();
    if (parentWidget() && m_disableParentWhenSpinning)
        parentWidget()->setEnabled(false);
    // A repeated start() leaves a running timer and its current bar alone, so the animation does
    // not jump back.
    if (!m_timer->isActive()) {
        m_timer->start();
        m_currentLine = 0;
    }
}

void WaitingSpinnerWidget::stop()
{
    m_spinning = false;
    hide();
    if (parentWidget() && m_disableParentWhenSpinning)
        parentWidget()->setEnabled(true);
    if (m_timer->isActive()) {
        m_timer->stop();
        m_currentLine = 0;
    }
}

void WaitingSpinnerWidget::rotate()
{
    if (++m_currentLine >= m_numberOfLines)
        m_currentLine = 0;
    update();
}

QColor WaitingSpinnerWidget::lineColor(int distance, int lineCount, double trailFadePercentage,
                                       double minOpacity, QColor color)
{
    if (distance == 0)
        return color;
    const double minAlpha = minOpacity / 100.0;
    // Number of bars that fade: 20 lines at 80 percent give ceil(15.2) = 16, so distances 17 to 19
    // get the minimum opacity.
    const int trail = int(std::ceil((lineCount - 1) * trailFadePercentage / 100.0));
    if (distance > trail) {
        color.setAlphaF(minAlpha);
        return color;
    }
    const double alpha = color.alphaF();
    // Dividing by trail + 1 keeps the last fading bar above the minimum. From alpha 1 to 0.03 with
    // trail 16, each step is about 0.057, leaving about 0.09 at distance 16.
    color.setAlphaF(std::clamp(alpha - ((alpha - minAlpha) / (trail + 1)) * distance, 0.0, 1.0));
    return color;
}

void WaitingSpinnerWidget::paintEvent(QPaintEvent *)
{
    // Centring again here lets the spinner follow a parent that was resized while it spins.
    updatePosition();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_currentLine >= m_numberOfLines)
        m_currentLine = 0;

    const int centreY = m_innerRadius + m_lineLength;
    painter.save();
    painter.setPen(m_textColor);
    painter.setFont(m_textFont);
    // Moves the centred text down by half the ring, into the strip updateSize() reserved. With
    // ring 40 and text height 16, the centre goes from 28 to 48, the middle of 40 to 56.
    painter.translate(0, centreY);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
    painter.restore();

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_numberOfLines; ++i) {
        painter.save();
        // The order matters: move to the ring's centre, turn, then step out along the turned axis
        // by the inner radius.
        painter.translate(width() * 0.5, centreY);
        painter.rotate(i * 360.0 / m_numberOfLines);
        painter.translate(m_innerRadius, 0);
        // Bars after the current one wrap round to the trail's far end: with current 2, bar 5
        // gives -3 + 20 = 17.
        int distance = m_currentLine - i;
        if (distance < 0)
            distance += m_numberOfLines;
        painter.setBrush(
            lineColor(distance, m_numberOfLines, m_trailFadePercentage, m_minimumTrailOpacity, m_color));
        painter.drawRoundedRect(QRectF(0, m_lineWidth / -2, m_lineLength, m_lineWidth), m_roundness,
                                m_roundness, Qt::RelativeSize);
        painter.restore();
    }
}
