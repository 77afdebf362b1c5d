#include "ui/panels/wheeleventfilter.h"

#include <QEvent>
#include <QWidget>

WheelEventFilter::WheelEventFilter(QObject *parent) : QObject(parent) {}

void WheelEventFilter::installOnDescendants(QObject *root)
{
    for (QObject *child : root->findChildren<QObject *>()) {
        if (child != this)
            child->installEventFilter(this);
    }
}

bool WheelEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    return !static_cast<QWidget *>(watched)->hasFocus();
}
