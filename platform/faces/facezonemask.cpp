#include "platform/faces/facezonemask.h"

#include "base/boxblur.h"
#include "base/rowbands.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{

// The kit's points of the 68-point landmark scheme: jaw (0-11 and 24-28, from
// the image-left temple to the image-right one), eyes (12-17 image-left: inner
// corner, lower lid inner and outer, outer corner, upper lid outer and inner;
// 18-23 image-right: inner corner, upper lid inner and outer, outer corner,
// lower lid outer and inner), brows (29-31 and 44-50, image-left to right),
// outer lip contour (32-43) and nose (51-59, bridge then nostrils).
constexpr uint32_t kSlots = 60;

QPolygonF polygonOf(const VEK_POINT *p, std::initializer_list<int> points)
{
    QPolygonF out;
    for (int k : points)
        out << QPointF(p[k].x, p[k].y);
    return out;
}

double distance(const VEK_POINT &a, const VEK_POINT &b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// The polygon of a brow and an eye (the eye's corners at `first` - 1 and
// last, its lower lid between them) with the lower lid, and a point under
// each corner, kLashDrop of the eye's width farther from the brow.
QPolygonF lowered(const QPolygonF &shape, int first)
{
    constexpr double kLashDrop = 0.5;
    const QPointF a = shape[first - 1], b = shape.back(), along = b - a;
    const double width = std::hypot(along.x(), along.y());
    if (width <= 0)
        return shape;
    QPointF down(-along.y() / width, along.x() / width);
    if (QPointF::dotProduct(down, shape[0] - a) > 0)
        down = -down;
    QPolygonF out = shape.mid(0, first);
    for (int i = first - 1; i < shape.size(); ++i)
        out << shape[i] + kLashDrop * width * down;
    out << b;
    return out;
}

} // namespace

bool FaceZoneMask::usable(const VEK_POINT *p, uint32_t count)
{
    if (!p || count < kSlots)
        return false;
    for (int k : {0, 8, 12, 15, 18, 21, 28, 32, 38})
        if (p[k].x == 0 && p[k].y == 0)
            return false;
    return faceWidth(p) >= 8;
}

double FaceZoneMask::faceWidth(const VEK_POINT *p)
{
    return distance(p[0], p[28]);
}

FaceZoneMask FaceZoneMask::blank(const QRect &bounds)
{
    FaceZoneMask m;
    if (bounds.isEmpty())
        return m;
    const size_t bytes = size_t(bounds.width()) * size_t(bounds.height());
    m.m_weights = PixelBlock(bytes);
    if (!m.m_weights)
        return m;
    std::memset(m.m_weights.get(), 0, bytes);
    m.m_bounds = bounds;
    return m;
}

FaceZoneMask FaceZoneMask::of(Zone zone, const VEK_POINT *p, uint32_t count, int width, int height)
{
    if (!usable(p, count) || width <= 0 || height <= 0)
        return {};
    const double fw = faceWidth(p);
    std::vector<QPolygonF> shapes;
    double grow = 0, soft = 0;
    switch (zone) {
    case Zone::Lips:
        shapes.push_back(polygonOf(p, {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}));
        grow = 0.015 * fw;
        soft = 0.012 * fw;
        break;
    case Zone::Mouth:
        shapes.push_back(polygonOf(p, {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}));
        soft = 0.008 * fw;
        break;
    case Zone::Eyes:
        // The lower lash line lies under the lower lid, and reaches farther
        // from it on a soft photo: the lid's points are taken down by a share
        // of the eye's width, so the line is kept whole.
        shapes.push_back(lowered(polygonOf(p, {29, 30, 31, 44, 45, 12, 13, 14, 15}), 6));
        shapes.push_back(lowered(polygonOf(p, {46, 47, 48, 49, 50, 21, 22, 23, 18}), 6));
        grow = 0.035 * fw;
        soft = 0.02 * fw;
        break;
    case Zone::Cheeks:
        shapes.push_back(polygonOf(p, {1, 2, 3, 4, 5, 32, 55, 13, 14, 15}));
        shapes.push_back(polygonOf(p, {27, 26, 25, 24, 11, 38, 59, 23, 22, 21}));
        grow = 0.02 * fw;
        soft = 0.04 * fw;
        break;
    case Zone::Face: {
        QPolygonF face = polygonOf(p, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 24, 25, 26, 27, 28});
        // The forehead: the brows lifted by a third of the face's width.
        for (int k : {50, 49, 48, 47, 46, 45, 44, 31, 30, 29})
            face << QPointF(p[k].x, p[k].y - 0.33 * fw);
        shapes.push_back(face);
        grow = 0.06 * fw;
        soft = 0.04 * fw;
        break;
    }
    }
    const int radius = std::max(1, int(std::lround(soft)));
    QRectF box;
    for (const QPolygonF &s : shapes)
        box |= s.boundingRect();
    // Room above the mouth for the teeth its upper lip can be laid across
    // (MouthWeights::teethOverUpperLip).
    if (zone == Zone::Mouth)
        box.setTop(box.top() - box.height() / 4);
    const double reach = grow + 3 * radius + 2;
    const QRect bounds =
        box.adjusted(-reach, -reach, reach, reach).toAlignedRect().intersected(QRect(0, 0, width, height));
    FaceZoneMask m = blank(bounds);
    if (m.isNull())
        return m;
    // Drawn through a QImage on the mask's own bytes (its rows are the mask's width).
    QImage canvas(m.m_weights.get(), bounds.width(), bounds.height(), bounds.width(),
                  QImage::Format_Grayscale8);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-bounds.x(), -bounds.y());
    painter.setBrush(Qt::white);
    if (grow > 0)
        painter.setPen(QPen(Qt::white, 2 * grow, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        painter.setPen(Qt::NoPen);
    for (const QPolygonF &s : shapes)
        painter.drawPolygon(s);
    painter.end();
    m.feather(radius);
    return m;
}

void FaceZoneMask::feather(int radius)
{
    if (isNull() || radius <= 0)
        return;
    const int w = m_bounds.width(), h = m_bounds.height();
    // Box blurs commute: three along the rows, then three along the columns.
    lumetta::px::forEachRowBand(size_t(h), [&](size_t first, size_t end) {
        std::vector<int> scratch;
        for (size_t y = first; y < end; ++y)
            blurLine(m_weights.get() + y * size_t(w), w, 1, radius, 3, scratch);
    });
    blurColumns(m_weights.get(), w, h, w, radius, 3);
}

void FaceZoneMask::blurColumns(uint8_t *first, int columns, int rows, ptrdiff_t stride, int radius,
                               int passes)
{
    using lumetta::px::kBlurStrip;
    if (columns <= 0 || rows <= 0)
        return;
    // Each band takes whole strips of columns.
    const size_t strips = size_t((columns + kBlurStrip - 1) / kBlurStrip);
    lumetta::px::forEachRowBand(
        strips,
        [&](size_t begin, size_t end) {
            std::vector<int> scratch(2 * size_t(rows) * kBlurStrip);
            const int x0 = int(begin) * kBlurStrip, x1 = std::min(columns, int(end) * kBlurStrip);
            lumetta::px::boxBlurColumns(first + x0, x1 - x0, rows, stride, radius, passes, scratch.data());
        },
        1);
}

void FaceZoneMask::blurLine(uint8_t *line, int n, ptrdiff_t step, int radius, int passes,
                            std::vector<int> &scratch)
{
    scratch.resize(2 * size_t(n));
    lumetta::px::boxBlurLine(line, n, step, radius, passes, scratch.data());
}
