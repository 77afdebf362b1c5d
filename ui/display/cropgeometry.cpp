/*
 * Fits a photo frame into a host area and edits a crop rectangle on it in overlay pixels. A press
 * picks one gesture from the 20-pixel zones around the edges and stores what stays fixed: the
 * rectangle at the press, or an anchor opposite the dragged side. Moves compute the rectangle from
 * that stored state, and release ends the gesture. With the ratio locked, corners and edges are
 * dragged along paths that keep the ratio; otherwise the sides move freely. Layout carries the
 * rectangle across host sizes through its normalised form.
 */
#include "ui/display/cropgeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace
{

// The tolerance is relative to the smaller magnitude, so a zero matches only another exact zero.
bool fuzzySame(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// Where a line through p at right angles to the line through anchor along dir
// meets that line.
QPointF footOn(QPointF anchor, QPointF dir, QPointF p)
{
    // dir must have length 1, since the dot product is then the signed distance along the line.
    // From anchor (0,0) with dir (0.6,0.8), the point (10,0) gives t = 6 and the foot (3.6,4.8).
    const QPointF d = p - anchor;
    const double t = d.x() * dir.x() + d.y() * dir.y();
    return anchor + dir * t;
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

QRectF CropGeometry::toNormalizedRect(const QRectF &r, const QRectF &frame)
{
    if (frame.isEmpty())
        return QRectF();
    return QRectF((r.left() - frame.left()) / frame.width(), (r.top() - frame.top()) / frame.height(),
                  r.width() / frame.width(), r.height() / frame.height());
}

QRectF CropGeometry::fromNormalizedRect(const QRectF &n, const QRectF &frame)
{
    if (frame.isEmpty())
        return QRectF();
    return QRectF(frame.left() + n.left() * frame.width(), frame.top() + n.top() * frame.height(),
                  n.width() * frame.width(), n.height() * frame.height());
}

double CropGeometry::aspectOf(const QRectF &r)
{
    return r.height() == 0.0 ? 0.0 : r.width() / r.height();
}

QPointF CropGeometry::clampPoint(QPointF p, const QRectF &into)
{
    // The outer max decides last: if the bounds are inverted, the left or top bound wins.
    return QPointF(std::max(into.left(), std::min(into.right(), p.x())),
                   std::max(into.top(), std::min(into.bottom(), p.y())));
}

QRectF CropGeometry::clampRect(const QRectF &r, const QRectF &into)
{
    return QRectF(clampPoint(r.topLeft(), into), clampPoint(r.bottomRight(), into));
}

CropGeometry::CropGeometry()
{
    fitToAspect();
}

void CropGeometry::layout(QSizeF hostSize)
{
    // Compares the new photo shape with the old frame, so it must run before the frame is
    // replaced. A frame that was empty has aspect 0, and a photo arriving after it therefore
    // counts as a new shape.
    const bool shapeChanged =
        !m_maxCropSize.isEmpty() &&
        std::abs(m_maxCropSize.width() / m_maxCropSize.height() - aspectOf(m_imageFrame)) > 1e-12;
    // Taken against the old frame; once the frame is overwritten, the rectangle's relative place
    // could not be recovered.
    const QRectF normalized = toNormalizedRect(m_cropArea, m_imageFrame);
    m_widgetRect = QRectF(QPointF(0.0, 0.0), hostSize);
    QSizeF frameSize(0.0, 0.0);
    // A 200x100 photo in a 405x305 host is scaled into 400x300, giving a 400x200 frame. Centring
    // then puts its top left at (2.5, 52.5).
    if (!m_maxCropSize.isEmpty())
        frameSize = m_maxCropSize.scaled(hostSize - QSizeF(kAllowance, kAllowance), Qt::KeepAspectRatio);
    m_imageFrame = QRectF(QPointF(0.0, 0.0), frameSize);
    m_imageFrame.moveCenter(m_widgetRect.center());
    if (shapeChanged)
        fitToAspect();
    else
        m_cropArea = fromNormalizedRect(normalized, m_imageFrame);
}

bool CropGeometry::setMaxCropSize(QSizeF size, QSizeF hostSize)
{
    if (fuzzySame(size.width(), m_maxCropSize.width()) && fuzzySame(size.height(), m_maxCropSize.height()))
        return false;
    m_maxCropSize = size;
    layout(hostSize);
    return true;
}

void CropGeometry::setCropRect(const QRectF &normalized)
{
    // The rectangle is not clamped to the frame here. While locked, its shape becomes the new
    // ratio, so later drags keep what was set instead of the former ratio.
    m_cropArea = fromNormalizedRect(normalized, m_imageFrame);
    if (m_aspectLocked)
        m_aspectRatio = aspectOf(m_cropArea);
}

void CropGeometry::resetCrop()
{
    // Locking to the frame's own ratio makes the fit below cover the whole frame.
    m_aspectLocked = true;
    m_aspectRatio = aspectOf(m_imageFrame);
    fitToAspect();
}

bool CropGeometry::setAspectRatio(double ratio)
{
    // Ratio and lock are stored before the early return, so a false result still means the lock is
    // on. A 160x90 rectangle given 16/9 stays where it is.
    m_aspectRatio = ratio;
    m_aspectLocked = true;
    if (fuzzySame(m_cropArea.width(), m_cropArea.height() * ratio))
        return false;
    fitToAspect();
    return true;
}

// press() sets one of these flags and release() clears the one reported, so the order of the tests
// does not matter between them.
CropGeometry::Gesture CropGeometry::gesture() const
{
    if (m_moving)
        return Gesture::Moving;
    if (m_resizing)
        return Gesture::Resizing;
    if (m_cornerDragging)
        return Gesture::CornerDragging;
    if (m_edgeDragging)
        return Gesture::EdgeDragging;
    return Gesture::None;
}

void CropGeometry::fitToAspect()
{
    // Locked, this is the largest rectangle of the ratio: ratio 1 in a 400x200 frame gives a
    // centred 200x200. Unlocked, the ratio is ignored and the frame is filled.
    const QSizeF size =
        QSizeF(m_aspectRatio, 1.0)
            .scaled(m_imageFrame.size(), m_aspectLocked ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    m_cropArea = QRectF(QPointF(0.0, 0.0), size);
    m_cropArea.moveCenter(m_imageFrame.center());
}

void CropGeometry::keepInsideFrame()
{
    const QRectF &f = m_imageFrame;
    // Moves without resizing. A rectangle larger than the frame ends up at its left or top edge,
    // because the outer max wins.
    m_cropArea.moveTo(std::max(f.left(), std::min(f.right() - m_cropArea.width(), m_cropArea.left())),
                      std::max(f.top(), std::min(f.bottom() - m_cropArea.height(), m_cropArea.top())));
}

void CropGeometry::ensureMinimumSize(double m)
{
    const QSizeF size = m_cropArea.size();
    // QSizeF::scaled leaves a zero size as it is for the aspect-keeping modes.
    const QSizeF target = size.expandedTo(QSizeF(m, m));
    // Locked, both sides grow together until each reaches m: 2x0.05 with m = 0.1 becomes 4x0.1.
    // Unlocked, just the short side grows.
    QSizeF grown =
        size.scaled(target, m_aspectLocked ? Qt::KeepAspectRatioByExpanding : Qt::IgnoreAspectRatio);
    if (size.width() <= 0.0 || size.height() <= 0.0)
        grown = QSizeF(m, m);
    m_cropArea.setSize(grown);
    keepInsideFrame();
}

void CropGeometry::shrinkToAspect()
{
    // Shrinks one side and keeps the top left corner. At ratio 2, 300x100 becomes 200x100, and
    // 100x100 becomes 100x50.
    const QSizeF size = QSizeF(m_cropArea.height() * m_aspectRatio, m_cropArea.height())
                            .scaled(m_cropArea.size(), Qt::KeepAspectRatio);
    m_cropArea.setSize(size);
}

QRectF CropGeometry::nearZone() const
{
    return m_cropArea.adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

QRectF CropGeometry::edgeZone(QPointF a, QPointF b) const
{
    // The zone also reaches 20 pixels past both ends of the edge, so the zones of adjoining edges
    // overlap around their shared corner. press() recognises corners by that overlap.
    return QRectF(a, b).normalized().adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

bool CropGeometry::inLeftZone(QPointF c) const
{
    return edgeZone(m_cropArea.topLeft(), m_cropArea.bottomLeft()).contains(c);
}

bool CropGeometry::inRightZone(QPointF c) const
{
    return edgeZone(m_cropArea.topRight(), m_cropArea.bottomRight()).contains(c);
}

bool CropGeometry::inTopZone(QPointF c) const
{
    return edgeZone(m_cropArea.topLeft(), m_cropArea.topRight()).contains(c);
}

bool CropGeometry::inBottomZone(QPointF c) const
{
    return edgeZone(m_cropArea.bottomLeft(), m_cropArea.bottomRight()).contains(c);
}

void CropGeometry::press(QPointF pos)
{
    m_pressed = true;
    // A press outside the frame counts as one on its border.
    const QPointF c = clampPoint(pos, m_imageFrame);
    const bool inAnyEdge = inLeftZone(c) || inRightZone(c) || inTopZone(c) || inBottomZone(c);
    const bool near = nearZone().contains(c);
    // Moving needs a point more than 20 pixels inside every edge, so a rectangle 40 pixels or less
    // in width or height cannot be grabbed this way.
    if (near && !inAnyEdge) {
        m_moving = true;
        m_pressPos = c;
        m_rectAtPress = m_cropArea;
        // The cursor positions that keep the rectangle inside the frame. With a frame from 0 to
        // 400, a rectangle from 100 to 200 and a press at 150, x may run from 50 to 350.
        m_moveBounds = QRectF(m_imageFrame.topLeft() - m_cropArea.topLeft() + c,
                              m_imageFrame.bottomRight() - m_cropArea.bottomRight() + c);
        return;
    }
    // A press away from the rectangle starts a new one of zero size there, and the zone tests
    // below then work on that one.
    if (!near)
        m_cropArea = QRectF(c, QSizeF(0.0, 0.0));

    if (!m_aspectLocked) {
        m_resizing = true;
        m_pressPos = c;
        m_rectAtPress = m_cropArea;
        // An empty or narrow rectangle can have the point in both opposite zones; right and bottom
        // then take precedence so that one side moves per axis.
        m_dragRight = inRightZone(c);
        m_dragLeft = !m_dragRight && inLeftZone(c);
        m_dragBottom = inBottomZone(c);
        m_dragTop = !m_dragBottom && inTopZone(c);
        return;
    }

    // The zones are read before the rectangle may be grown. A new empty one matches all four
    // corners, so the first branch below makes its bottom right the anchor.
    const bool topLeft = inTopZone(c) && inLeftZone(c);
    const bool topRight = inTopZone(c) && inRightZone(c);
    const bool bottomLeft = inBottomZone(c) && inLeftZone(c);
    const bool bottomRight = inBottomZone(c) && inRightZone(c);
    const bool left = inLeftZone(c), right = inRightZone(c), top = inTopZone(c);
    if (m_cropArea.isEmpty())
        ensureMinimumSize(0.1);
    const QRectF &r = m_cropArea;
    if (topLeft || topRight || bottomLeft || bottomRight) {
        m_cornerDragging = true;
        if (topLeft)
            m_anchor = r.bottomRight();
        else if (bottomRight)
            m_anchor = r.topLeft();
        else if (topRight)
            m_anchor = r.bottomLeft();
        else
            m_anchor = r.topRight();
        return;
    }
    m_edgeDragging = true;
    m_pressPos = c;
    m_rectAtPress = r;
    m_horizontalEdge = left || right;
    // The anchor is the middle of the opposite edge, so the rectangle grows evenly to both sides
    // of that centre line.
    if (left)
        m_anchor = QPointF(r.right(), r.center().y());
    else if (right)
        m_anchor = QPointF(r.left(), r.center().y());
    else if (top)
        m_anchor = QPointF(r.center().x(), r.bottom());
    else
        m_anchor = QPointF(r.center().x(), r.top());
}

void CropGeometry::move(QPointF pos)
{
    if (!m_pressed)
        return;
    switch (gesture()) {
    case Gesture::Moving:
        // The offset is applied to the rectangle at the press, not to the last one, so rounding
        // does not build up during a drag.
        m_cropArea = m_rectAtPress.translated(clampPoint(pos, m_moveBounds) - m_pressPos);
        break;
    case Gesture::Resizing: {
        const QPointF d = pos - m_pressPos;
        QRectF r = m_rectAtPress;
        if (m_dragLeft)
            r.setLeft(r.left() + d.x());
        else if (m_dragRight)
            r.setRight(r.right() + d.x());
        // A side dragged past its opposite swaps with it: with sides at 100 and 200, moving the
        // left one by 150 gives 200 to 250.
        r = r.normalized();
        if (m_dragTop)
            r.setTop(r.top() + d.y());
        else if (m_dragBottom)
            r.setBottom(r.bottom() + d.y());
        m_cropArea = clampRect(r.normalized(), m_imageFrame);
        break;
    }
    case Gesture::CornerDragging:
        moveCorner(pos);
        break;
    case Gesture::EdgeDragging:
        moveEdge(pos);
        break;
    case Gesture::None:
        break;
    }
}

void CropGeometry::moveCorner(QPointF p)
{
    // The two diagonals of the locked ratio through the anchor; the corner
    // follows the mouse along the nearer one.
    const double angle = std::atan(1.0 / m_aspectRatio);
    const QPointF dir1(std::cos(angle), -std::sin(angle));
    const QPointF dir2(-std::cos(angle), -std::sin(angle));
    const QPointF foot1 = footOn(m_anchor, dir1, p);
    const QPointF foot2 = footOn(m_anchor, dir2, p);
    const QPointF foot = distance(foot1, p) < distance(foot2, p) ? foot1 : foot2;

    QPointF corner = m_anchor;
    if (m_imageFrame.contains(foot)) {
        corner = foot;
    } else {
        const QRectF &f = m_imageFrame;
        const QLineF edges[] = {QLineF(f.topLeft(), f.topRight()), QLineF(f.topRight(), f.bottomRight()),
                                QLineF(f.bottomRight(), f.bottomLeft()), QLineF(f.bottomLeft(), f.topLeft())};
        const QLineF towards(m_anchor, foot);
        // The corner stops where the path crosses the frame. An anchor on the border is itself a
        // crossing and is skipped; with no other hit, the corner stays at the anchor and the
        // rectangle is empty.
        for (const QLineF &edge : edges) {
            QPointF hit;
            if (towards.intersects(edge, &hit) == QLineF::BoundedIntersection &&
                (std::abs(hit.x() - m_anchor.x()) > 1e-12 || std::abs(hit.y() - m_anchor.y()) > 1e-12)) {
                corner = hit;
                break;
            }
        }
    }
    m_cropArea = QRectF(m_anchor, corner).normalized();
}

void CropGeometry::moveEdge(QPointF pos)
{
    const QPointF p = clampPoint(pos, m_imageFrame);
    const double r = m_aspectRatio;
    const double ax = m_anchor.x(), ay = m_anchor.y();
    QRectF rect;
    if (m_horizontalEdge) {
        // The cursor sets one side and the ratio gives the other: at ratio 2, a cursor 200 pixels
        // from the anchor gives a height of 100.
        const double h = std::abs((p.x() - ax) / r);
        rect = QRectF(ax, ay - h / 2.0, p.x() - ax, h).normalized();
    } else {
        const double w = std::abs((p.y() - ay) * r);
        rect = QRectF(ax - w / 2.0, ay, w, p.y() - ay).normalized();
    }
    if (!rect.isEmpty() && !m_imageFrame.contains(rect)) {
        // The largest rectangle of the ratio that keeps the anchored edge and
        // its centre line inside the frame.
        const QRectF i = m_imageFrame.intersected(rect);
        if (m_horizontalEdge) {
            // The side nearer the centre line limits the height. At ratio 2 with the anchor 40
            // below the frame's top, the height is at most 80 and the width at most 160.
            const double width = std::min(i.width(), 2.0 * std::min(i.bottom() - ay, ay - i.top()) * r);
            const double height = width / r;
            // Starts at the anchor when the cursor is right of it, otherwise ends there.
            rect = QRectF(std::max(ax - width, std::min(p.x(), ax)), ay - height / 2.0, width, height);
        } else {
            const double width = std::min(2.0 * std::min(i.right() - ax, ax - i.left()), r * i.height());
            const double height = width / r;
            rect = QRectF(ax - width / 2.0, std::max(ay - height, std::min(p.y(), ay)), width, height);
        }
    }
    m_cropArea = rect;
}

void CropGeometry::release()
{
    m_pressed = false;
    // gesture() reads the flags, so each is cleared inside its own case.
    switch (gesture()) {
    case Gesture::Moving:
        m_moving = false;
        break;
    case Gesture::Resizing:
        m_resizing = m_dragLeft = m_dragRight = m_dragTop = m_dragBottom = false;
        break;
    case Gesture::CornerDragging:
        // Clamping can cut one side alone, so the ratio is restored afterwards.
        m_cropArea = clampRect(m_cropArea, m_imageFrame);
        m_cornerDragging = false;
        shrinkToAspect();
        break;
    case Gesture::EdgeDragging:
        m_edgeDragging = false;
        break;
    case Gesture::None:
        break;
    }
}

bool CropGeometry::wheel(QPointF p, int angleDeltaY)
{
    if (!m_cropArea.contains(p))
        return false;
    // Scales about the cursor, which keeps its relative place. A delta of 120 gives about 1.077,
    // and -120 about 0.923. A step that would cross the frame is refused whole, not clipped.
    const double f = angleDeltaY / 1553.28 + 1.0;
    const QRectF scaled(p + f * (m_cropArea.topLeft() - p), p + f * (m_cropArea.bottomRight() - p));
    if (!m_imageFrame.contains(scaled))
        return false;
    m_cropArea = scaled;
    if (m_aspectLocked)
        shrinkToAspect();
    return true;
}
