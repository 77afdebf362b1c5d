/*
 * Each setter returns early on an unchanged value and otherwise stores it before emitting, so a
 * receiver can read the new state back. The early return also stops a receiver that writes the
 * same value again from looping. A new rectangle can cause two signals, as setSplitRect ends in
 * setSplitterPos.
 */
#include "ui/display/splitviewmodel.h"

namespace
{

bool sameRect(const QRectF &a, const QRectF &b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y()) &&
           qFuzzyCompare(a.width(), b.width()) && qFuzzyCompare(a.height(), b.height());
}

} // namespace

SplitViewModel::SplitViewModel(QObject *parent) : QObject(parent) {}

void SplitViewModel::setSplitterPos(double newPos)
{
    if (qFuzzyCompare(newPos, m_splitterPos))
        return;
    m_splitterPos = newPos;
    emit requestPosChange(newPos);
}

void SplitViewModel::setSplitRect(QRectF rect)
{
    if (sameRect(rect, m_splitRect))
        return;
    // Receivers of the rectangle signal still see the old position. For example, a splitter at 25
    // in 0 to 100 moves, for a new range of 200 to 600, to 200 + 400 / 100 * 25 = 300.
    const QRectF old = m_splitRect;
    m_splitRect = rect;
    emit requestRectChange(rect);
    // An empty old rectangle has no relative place to keep.
    const double offset = old.isValid() ? rect.width() / old.width() * (m_splitterPos - old.left()) : -1.0;
    setSplitterPos(rect.left() + offset);
}

void SplitViewModel::setHasSplit(bool hasSplit)
{
    if (hasSplit == m_hasSplit)
        return;
    m_hasSplit = hasSplit;
    emit requestHasSplitChange(hasSplit);
}

void SplitViewModel::setZoom(double zoom)
{
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    emit requestZoomChange(zoom);
}
