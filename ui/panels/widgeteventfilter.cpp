/*
 * Hands an event to the handler if its type was chosen and its receiver was added through
 * addWidgets; other events, and all events before a handler is set, pass on.
 */
#include "ui/panels/widgeteventfilter.h"

#include <QWidget>

WidgetEventFilter::WidgetEventFilter(const QSet<QEvent::Type> &eventTypes, QObject *parent)
    : QObject(parent), m_eventTypes(eventTypes)
{
}

void WidgetEventFilter::addWidgets(const QVector<QWidget *> &widgets)
{
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        m_widgets.append(widget);
        widget->installEventFilter(this);
    }
}

void WidgetEventFilter::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

bool WidgetEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched || !watched->isWidgetType() || !m_eventTypes.contains(event->type()) || !m_handler)
        return false;
    if (!m_widgets.contains(static_cast<QWidget *>(watched)))
        return false;
    // The list can't be empty here, since it contains watched.
    return m_handler(m_widgets.first());
}
