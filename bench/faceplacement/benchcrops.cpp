/*
 * Builds comparison pictures from a before and an after image of equal size and writes them as
 * PNG. saveCrop clips the area to the photo, lays the panels out with 4-pixel white gaps and,
 * given zones, colours a third one from changedAt and the zone masks. saveEnlarged cuts and scales
 * first, then passes its results through saveCrop.
 */
#include "bench/faceplacement/benchcrops.h"

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QPen>

#include <cstdlib>

bool changedAt(const QImage &a, const QImage &b, int x, int y)
{
    // Both images must have 3 bytes a pixel and contain the point.
    const uchar *p = a.constScanLine(y) + 3 * x, *q = b.constScanLine(y) + 3 * x;
    return std::abs(p[0] - q[0]) >= 3 || std::abs(p[1] - q[1]) >= 3 || std::abs(p[2] - q[2]) >= 3;
}

void saveCrop(const QString &folder, const QString &name, const QImage &before, const QImage &after,
              const QRect &area, const FaceZones *zones, FaceZones::Zone zone, const QVector<QPointF> *points)
{
    if (folder.isEmpty() || folder == QLatin1String("-"))
        return;
    const QRect r = area.intersected(before.rect());
    const QImage a = before.copy(r), b = after.copy(r);
    const int panels = zones ? 3 : 2;
    // With zones, a crop 100 pixels wide gives 3 * 100 + 4 * 2 = 308 pixels.
    QImage all(a.width() * panels + 4 * (panels - 1), a.height(), QImage::Format_RGB888);
    all.fill(Qt::white);
    QPainter painter(&all);
    painter.drawImage(0, 0, a);
    painter.drawImage(a.width() + 4, 0, b);
    if (zones) {
        QImage map(a.size(), QImage::Format_RGB888);
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x) {
                // The map counts from the crop's corner, while the zones and both images use photo
                // coordinates.
                const int px = x + r.x(), py = y + r.y();
                const bool in = zones->holds(zone, px, py);
                QColor c = in ? QColor(90, 90, 90) : QColor(20, 20, 20);
                if (zone == FaceZones::Eyes && zones->holds(FaceZones::LidBands, px, py))
                    c = QColor(150, 150, 150);
                // Tested last, so that a change covers either grey.
                if (changedAt(before, after, px, py))
                    c = in ? QColor(60, 220, 60) : QColor(240, 40, 40);
                map.setPixelColor(x, y, c);
            }
        QPainter m(&map);
        m.setPen(QPen(QColor(80, 140, 255), 3));
        // Zones require points: the pointer is used here without a test.
        for (const QPointF &q : *points)
            m.drawPoint(q - r.topLeft());
        m.end();
        painter.drawImage(2 * (a.width() + 4), 0, map);
    }
    painter.end();
    all.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

void saveEnlarged(const QString &folder, const QString &name, const QImage &before, const QImage &after,
                  const QRect &area)
{
    const QRect r = area.intersected(before.rect());
    // Scaling without a mode takes the nearest pixel, so a photo pixel becomes a 4 x 4 block. The
    // area restarts at 0,0 because both images are already cut.
    saveCrop(folder, name, before.copy(r).scaled(r.size() * 4), after.copy(r).scaled(r.size() * 4),
             QRect(QPoint(), r.size() * 4));
}
