#pragma once

#include <QObject>

// Keeps the mouse wheel from changing a control the user has not focused: it
// consumes a wheel event on a widget exactly when that widget lacks keyboard
// focus. One filter serves every widget it is installed on.
class WheelEventFilter : public QObject
{
    Q_OBJECT

  public:
    explicit WheelEventFilter(QObject *parent = nullptr);

    // Installs this filter on every descendant of root (not on root itself).
    void installOnDescendants(QObject *root);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
