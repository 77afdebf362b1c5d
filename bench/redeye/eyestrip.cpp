/*
 * Frames both eyes from their landmarks, cuts the same box from the painted and unpainted photos,
 * and moves the pupils by the same offset and scale, so all three stay aligned.
 */
#include "bench/redeye/eyestrip.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

EyeStrip eyeStrip(const QImage &photo, const QImage &unpainted, const FacePoints &f, const FlashPupil &first,
                  const FlashPupil &second, int width)
{
    EyeStrip strip;
    QRectF eyes;
    // The tiny size matters: QRectF treats a zero-sized rectangle as null and united() would skip
    // it.
    for (int i = 36; i < 48; ++i)
        eyes =
            eyes.isNull() ? QRectF(f[i], QSizeF(0.01, 0.01)) : eyes.united(QRectF(f[i], QSizeF(0.01, 0.01)));
    // A quarter of the eyes' span beside them, and a height of 0.44 of the
    // strip's width about their middle, a little raised toward the brows.
    const double across = eyes.width() * 1.5, down = across * 0.44;
    // Eyes spanning 100 pixels give a frame 150 by 66, with 36.3 above their middle and 29.7
    // below.
    const QRectF frame(eyes.center().x() - across / 2, eyes.center().y() - 0.55 * down, across, down);
    const QRect box = frame.toAlignedRect();
    if (!photo.rect().contains(box) || box.width() < 8)
        return strip;
    // Never below 1, so a box already wider than the asked width keeps its size.
    const double scale = std::max(1.0, double(width) / box.width());
    auto cut = [&](const QImage &from) {
        return from.copy(box)
            .scaled(int(std::lround(box.width() * scale)), int(std::lround(box.height() * scale)),
                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    };
    strip.image = cut(photo);
    strip.unpainted = cut(unpainted);
    for (const FlashPupil *p : {&first, &second}) {
        FlashPupil moved = *p;
        moved.centre = (p->centre - QPointF(box.topLeft())) * scale;
        moved.radius = p->radius * scale;
        moved.iris = p->iris * scale;
        strip.pupils << moved;
    }
    return strip;
}
