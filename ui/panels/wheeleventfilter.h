#pragma once

#include <QObject>

// Keeps the mouse wheel from changing a control the user has not focused: a
// wheel event on a widget without keyboard focus is kept from the widget and
// passed on to its parents, so the scroll area around it scrolls. Scroll bars
// are left to scroll. One filter serves every widget it is installed on.
class WheelEventFilter : public QObject
{
    Q_OBJECT

  public:
    explicit WheelEventFilter(QObject *parent = nullptr);

    // Installs this filter on every descendant of root (not on root itself),
    // and takes the wheel focus from those that have it (focus by click or Tab
    // stays).
    void installOnDescendants(QObject *root);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
