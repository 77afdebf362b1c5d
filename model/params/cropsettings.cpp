/*
 * Compares crop settings with a tolerance and converts them to the engine's crop record, which
 * describes the rectangle by centre and size in the photo before it was turned.
 */
#include "model/params/cropsettings.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

bool fuzzyEqual(double p, double q)
{
    return std::abs(p - q) * 1e12 <= std::min(std::abs(p), std::abs(q));
}

bool rectsFuzzyEqual(const QRectF &a, const QRectF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width()) &&
           fuzzyEqual(a.height(), b.height());
}

bool rectsDiffer(const QRectF &a, const QRectF &b)
{
    return !rectsFuzzyEqual(a, b);
}

bool CropSettings::operator==(const CropSettings &other) const
{
    return active == other.active && flipHorizontal == other.flipHorizontal &&
           flipVertical == other.flipVertical && fuzzyEqual(angle, other.angle) &&
           rectsFuzzyEqual(rect, other.rect);
}

VEKCropParams CropSettings::toCropParams() const
{
    VEKCropParams params;
    if (!active)
        return params;
    params.flipHorizontal = flipHorizontal;
    params.flipVertical = flipVertical;
    params.angle = static_cast<float>(angle);

    // QTransform applies the operation added last first: move the centre of the
    // unit square to the origin, turn back by the angle, move it back.
    QTransform back;
    back.translate(0.5, 0.5);
    back.rotate(-angle);
    back.translate(-0.5, -0.5);
    // With angle 90, the left half (0, 0, 0.5, 1) turns back into the bottom half (0, 0.5, 1,
    // 0.5), giving centre (0.5, 0.75). At other angles mapRect() returns the bounding box, which
    // can leave the photo: the full square at 45 degrees is about 1.41 wide and is clipped to 1.
    const QRectF bounded = back.mapRect(rect).intersected(QRectF(0.0, 0.0, 1.0, 1.0));
    params.centerX = static_cast<float>(bounded.center().x());
    params.centerY = static_cast<float>(bounded.center().y());
    params.width = static_cast<float>(bounded.width());
    params.height = static_cast<float>(bounded.height());
    return params;
}
