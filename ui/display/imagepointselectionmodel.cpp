/*
 * Stores the clamped point before announcing it, so slots already read the new state.
 */
#include "ui/display/imagepointselectionmodel.h"

#include <algorithm>
#include <cmath>

namespace
{

double clampUnit(double value)
{
    value = std::min(value, 1.0);
    return value <= 0.0 ? 0.0 : value;
}

} // namespace

ImagePointSelectionModel::ImagePointSelectionModel(QObject *parent) : QObject(parent) {}

void ImagePointSelectionModel::setPoint(QPointF point, bool moving)
{
    const QPointF clamped(clampUnit(point.x()), clampUnit(point.y()));
    // Clamped values are compared: dragging from 1.2 to 1.3 stays silent at 1.0.
    if (std::abs(clamped.x() - m_point.x()) <= 1e-12 && std::abs(clamped.y() - m_point.y()) <= 1e-12 &&
        moving == m_moving)
        return;
    m_point = clamped;
    m_moving = moving;
    emit pointSelected(clamped, moving);
}
