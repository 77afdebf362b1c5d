/*
 * Starts from the marked faces and appends those the detector finds in a grey copy of the photo,
 * skipping a find centred close to a marked face. If detection throws, the marked faces alone are
 * returned.
 */
#include "bench/redeye/truthfaces.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "plugins/facekit/facefinder.h"

namespace
{

QPointF centreOf(const FacePoints &f)
{
    QPointF sum;
    for (const QPointF &p : f)
        sum += p;
    return sum / double(f.size());
}

// Spans landmarks 0 to 16, so a face needs at least 17 points.
double widthOf(const FacePoints &f)
{
    return std::hypot(f[16].x() - f[0].x(), f[16].y() - f[0].y());
}

} // namespace

QVector<FacePoints> truthFaces(const QImage &photo, const QVector<FacePoints> &marked)
{
    QVector<FacePoints> out = marked;
    const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
    facekit::GreyImage grey;
    grey.set_size(rgb.height(), rgb.width());
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *p = rgb.constScanLine(y);
        // The weights sum to 1000 and the 500 rounds to nearest: white gives 255500 / 1000 = 255,
        // which still fits the byte.
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            grey[y][x] = static_cast<unsigned char>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
    }
    std::vector<facekit::FoundFace> found;
    try {
        found = facekit::findFaces(grey, {0, 90, -90, 180});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "truth faces: %s\n", e.what());
        return out;
    }
    for (const facekit::FoundFace &f : found) {
        FacePoints points;
        for (const FKPoint &p : f.points)
            points << QPointF(p.x, p.y);
        bool known = false;
        // Beside a marked face 200 pixels wide, a find centred under 100 pixels away is dropped;
        // finds are not compared with one another.
        for (const FacePoints &m : marked)
            known = known || QLineF(centreOf(m), centreOf(points)).length() < 0.5 * widthOf(m);
        if (!known)
            out << points;
    }
    return out;
}
