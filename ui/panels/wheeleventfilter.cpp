#include "ui/panels/wheeleventfilter.h"

#include <QEvent>
#include <QScrollBar>
#include <QWidget>

WheelEventFilter::WheelEventFilter(QObject *parent) : QObject(parent) {}

void WheelEventFilter::installOnDescendants(QObject *root)
{
    for (QObject *child : root->findChildren<QObject *>()) {
        if (child == this || qobject_cast<QScrollBar *>(child))
            continue;
        child->installEventFilter(this);
        // Qt gives the focus to a widget that takes wheel focus (combo and
        // spin boxes do) before any filter sees the turn, and the control then
        // takes it; a click or Tab still focuses them.
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
        }
    }
}

bool WheelEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->hasFocus())
        return false;
    // Left unaccepted, the turn goes on to the parents: the panel column
    // scrolls under the pointer instead.
    event->ignore();
    return true;
}
