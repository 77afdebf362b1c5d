/*
 * Paints a face's landmarks as polygons into one 8-bit mask per zone, then answers questions from
 * those masks. The constructor first measures the face and fixes the bounds, because margins and
 * mask sizes depend on them. Masks start at the bounds' corner while callers use photo
 * coordinates, so painting and lookup both shift by that corner.
 */
#include "bench/faceplacement/facezones.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{

QPolygonF polygonOf(const QVector<QPointF> &p, std::initializer_list<int> order)
{
    QPolygonF out;
    for (int k : order)
        out << p[k];
    return out;
}

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

FaceZones::FaceZones(const QVector<QPointF> &p, const QSize &photoSize)
{
    m_faceWidth = distance(p[0], p[16]);
    // A face 200 pixels wide gets a margin of 8; below 50 pixels the floor of 2 applies.
    const double margin = std::max(2.0, 0.04 * m_faceWidth);
    QRectF box = polygonOf(p, {0, 8, 16, 19, 24}).boundingRect();
    // The 0.8 upward leaves room for the forehead, which rises 0.33 of the width above the brows,
    // plus its margin.
    box.adjust(-0.5 * m_faceWidth, -0.8 * m_faceWidth, 0.5 * m_faceWidth, 0.5 * m_faceWidth);
    m_bounds = box.toAlignedRect().intersected(QRect(QPoint(0, 0), photoSize));
    // For a mouth 100 pixels wide, a gap of 10 still counts as closed.
    m_mouthOpen = distance(p[62], p[66]) > 0.1 * distance(p[48], p[54]);

    const QPolygonF outerLips = polygonOf(p, {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59});
    const QPolygonF opening = polygonOf(p, {60, 61, 62, 63, 64, 65, 66, 67});
    // Runs along the brow, then back from the inner corner along the lower lid, so the outline
    // does not cross itself.
    const QPolygonF leftEye = polygonOf(p, {17, 18, 19, 20, 21, 39, 40, 41, 36});
    const QPolygonF rightEye = polygonOf(p, {22, 23, 24, 25, 26, 45, 46, 47, 42});
    const QPolygonF leftContour = polygonOf(p, {36, 37, 38, 39, 40, 41});
    const QPolygonF rightContour = polygonOf(p, {42, 43, 44, 45, 46, 47});
    const QPolygonF leftCheek = polygonOf(p, {1, 2, 3, 4, 5, 48, 31, 40, 41, 36});
    const QPolygonF rightCheek = polygonOf(p, {15, 14, 13, 12, 11, 54, 35, 47, 46, 45});
    // The jaw ends at point 16, so the brows are appended from 26 back to 17 to close the outline
    // without a crossing.
    QPolygonF face = polygonOf(p, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // The forehead: the brows lifted by a third of the face's width.
    for (int k = 26; k >= 17; --k)
        face << p[k] - QPointF(0, 0.33 * m_faceWidth);

    auto draw = [&](Zone zone, auto &&paint) {
        // With empty bounds the mask stays a null image: holds then answers false and area counts
        // 0.
        QImage &m = m_masks[zone];
        if (m_bounds.isEmpty()) // a face outside the photo (another face's portrait)
            return;
        m = QImage(m_bounds.size(), QImage::Format_Grayscale8);
        m.fill(0);
        QPainter painter(&m);
        painter.translate(-m_bounds.topLeft());
        paint(painter);
    };
    auto fill = [](QPainter &painter, const QPolygonF &poly, double grow, const QColor &c) {
        painter.setBrush(c);
        // The pen is centred on the outline, so a width of 2 * grow reaches grow pixels outward.
        if (grow > 0)
            painter.setPen(QPen(c, 2 * grow, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            painter.setPen(Qt::NoPen);
        painter.drawPolygon(poly);
    };
    draw(Lips, [&](QPainter &g) {
        fill(g, outerLips, margin, Qt::white);
        // Painted after the lips to cut the opening out of them, including the part their margin
        // would cover. A closed mouth keeps it as lips.
        if (m_mouthOpen)
            fill(g, opening, 0, Qt::black);
    });
    draw(Teeth, [&](QPainter &g) { fill(g, opening, margin, Qt::white); });
    draw(Eyes, [&](QPainter &g) {
        fill(g, leftEye, margin, Qt::white);
        fill(g, rightEye, margin, Qt::white);
    });
    // Lid and lash bands: a fifth of the eye's width round its contour, the eye itself left out.
    draw(LidBands, [&](QPainter &g) {
        fill(g, leftContour, 0.2 * distance(p[36], p[39]), Qt::white);
        fill(g, rightContour, 0.2 * distance(p[42], p[45]), Qt::white);
        // Black has to follow white to leave a ring: an eye 40 pixels wide gets a band of 8 pixels
        // round it.
        fill(g, leftContour, 0, Qt::black);
        fill(g, rightContour, 0, Qt::black);
    });
    draw(Cheeks, [&](QPainter &g) {
        fill(g, leftCheek, margin, Qt::white);
        fill(g, rightCheek, margin, Qt::white);
    });
    draw(Face, [&](QPainter &g) { fill(g, face, margin, Qt::white); });
}

bool FaceZones::holds(Zone zone, int x, int y) const
{
    // Keeps the mask lookup in range, since the mask is exactly as large as the bounds.
    if (!m_bounds.contains(x, y))
        return false;
    return m_masks[zone].constScanLine(y - m_bounds.y())[x - m_bounds.x()] > 127;
}

int FaceZones::area(Zone zone) const
{
    int n = 0;
    const QImage &m = m_masks[zone];
    for (int y = 0; y < m.height(); ++y) {
        // Rows are fetched one by one because an image may pad them beyond its width.
        const uchar *row = m.constScanLine(y);
        for (int x = 0; x < m.width(); ++x)
            n += row[x] > 127;
    }
    return n;
}
