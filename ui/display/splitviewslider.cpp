/*
 * Draws the splitter as a group of line and handle and turns mouse input into new model positions.
 * Dragging and the sweep animation write only the model's splitterPos; its signal then calls
 * updatePosition, which moves the whole group. Line and handle therefore stay at x = 0 inside the
 * group. The model must stay alive while the slider is in use, since nearly every step reads it.
 */
#include "ui/display/splitviewslider.h"

#include "ui/display/splitviewmodel.h"

#include <QCursor>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QSvgRenderer>
#include <QTimer>

#include <algorithm>

namespace
{

constexpr int kHandlePixels = 150;
// The handle is drawn 20 logical pixels wide: 150 / 7.5.
constexpr double kHandleScale = 7.5;
// Its centre sits 40 logical pixels above the bottom of the shown region.
constexpr double kHandleLift = 40.0;

QPixmap renderHandle()
{
    QPixmap pixmap(kHandlePixels, kHandlePixels);
    // A new pixmap has undefined contents, so it is cleared to transparent before the drawing goes
    // on top.
    pixmap.fill(QColor(0, 0, 0, 0));
    QSvgRenderer renderer(QStringLiteral(":/Style/Images/handle.svg"));
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

SplitViewSlider::SplitViewSlider(SplitViewModel *model, QGraphicsItem *parent)
    : QGraphicsItemGroup(parent), m_model(model), m_line(new QGraphicsLineItem(this)),
      m_handle(new QGraphicsPixmapItem(this)),
      m_animation(new QPropertyAnimation(model, QByteArrayLiteral("splitterPos"))), m_lifetime(new QObject)
{

    QPen pen(QColor(63, 169, 245, 255));
    pen.setWidth(0);
    pen.setCosmetic(true);
    m_line->setPen(pen);

    m_handle->setTransformationMode(Qt::SmoothTransformation);
    m_handle->setPixmap(renderHandle());
    // Shifting the pixmap by -75 puts its centre on the item's origin, so scaling keeps the handle
    // centred on the line.
    m_handle->setOffset(-kHandlePixels / 2.0, -kHandlePixels / 2.0);
    m_handle->setCursor(Qt::SizeHorCursor);

    // The signals connected below report only later changes, so the model's present state is taken
    // over by hand.
    updateZoom(m_model->zoom());
    const QRectF r = m_model->splitRect();
    m_line->setLine(0, r.top(), 0, r.bottom());
    updatePosition(m_model->splitterPos());
    setVisible(m_model->hasSplit());

    // The slider is not a QObject and cannot serve as context, so these connections would not end
    // with it. They are kept for the destructor to cut; otherwise the model would call into a
    // deleted slider.
    m_connections << QObject::connect(m_model, &SplitViewModel::requestPosChange, [this](double x) {
        updatePosition(x);
    }) << QObject::connect(m_model, &SplitViewModel::requestRectChange, [this](QRectF rect) {
        updateRect(rect);
    }) << QObject::connect(m_model, &SplitViewModel::requestHasSplitChange, [this](bool visible) {
        setVisible(visible);
    }) << QObject::connect(m_model, &SplitViewModel::requestZoomChange, [this](double zoom) {
        updateZoom(zoom);
    });
}

SplitViewSlider::~SplitViewSlider()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    delete m_animation;
    delete m_lifetime;
}

void SplitViewSlider::updatePosition(double x)
{
    // The model's position is not limited, only the drawing is. With a region from 0 to 100, a
    // drag to 500 hides the line and parks the group at 101.
    const QRectF r = m_model->splitRect();
    m_line->setVisible(r.left() <= x && x <= r.right());
    setPos(std::max(r.left() - 1.0, std::min(x, r.right() + 1.0)), 0.0);
}

void SplitViewSlider::updateRect(QRectF rect)
{
    prepareGeometryChange();
    m_line->setLine(0, rect.top(), 0, rect.bottom());
    m_handle->setPos(0, rect.bottom() - kHandleLift / m_model->zoom());
}

void SplitViewSlider::updateZoom(double zoom)
{
    // Dividing by the zoom cancels the view's scale, so zoom must not be zero. At zoom 2 the scale
    // is 1/15: 150 pixels become 10 scene units, or 20 on screen, and the lift of 40 becomes 20
    // units.
    m_handle->setScale(1.0 / (zoom * kHandleScale));
    m_handle->setPos(0, m_model->splitRect().bottom() - kHandleLift / zoom);
}

void SplitViewSlider::animateToStart()
{
    animateTo(m_model->splitRect().left() - 1.0);
}

void SplitViewSlider::animateToEnd()
{
    animateTo(m_model->splitRect().right() + 1.0);
}

// Starts from the current position, so a click during a sweep turns it round without a jump. The
// duration is fixed, so a shorter way is covered more slowly.
void SplitViewSlider::animateTo(double end)
{
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->stop();
    m_animation->setDuration(kSweepMs);
    m_animation->setStartValue(m_model->splitterPos());
    m_animation->setEndValue(end);
    m_animation->start();
}

void SplitViewSlider::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting makes the slider the mouse grabber for the move and release.
    event->accept();
}

void SplitViewSlider::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_dragging = true;
    // The model's x is used as the group's position, hence the mapping into the parent's
    // coordinates.
    const QPointF p = parentItem() ? mapToParent(mapFromScene(event->scenePos())) : event->scenePos();
    m_model->setSplitterPos(p.x());
}

void SplitViewSlider::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    // A release without any move counts as a click. The return timer starts together with the
    // outward sweep, so of its 2500 ms about 1500 are left for resting at the far edge.
    if (!m_dragging) {
        if (m_model->splitterPos() <= m_model->splitRect().left()) {
            animateToEnd();
            // A coarse timer may fire up to 5 % early; the hold is a promise to the eye.
            QTimer::singleShot(kReturnDelayMs, Qt::PreciseTimer, m_lifetime, [this] { animateToStart(); });
        } else {
            animateToStart();
        }
    }
    m_dragging = false;
}
