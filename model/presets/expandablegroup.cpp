/*
 * Funnels expand and collapse through setExpanded, which stores a changed state before emitting,
 * so slots read the new value.
 */
#include "model/presets/expandablegroup.h"

ExpandableGroup::ExpandableGroup(QObject *parent) : QObject(parent) {}

void ExpandableGroup::expand()
{
    setExpanded(true);
}

void ExpandableGroup::collapse()
{
    setExpanded(false);
}

void ExpandableGroup::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    emit statusChanged(expanded);
}
