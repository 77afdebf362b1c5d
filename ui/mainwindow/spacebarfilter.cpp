#include "ui/mainwindow/spacebarfilter.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace
{

bool keepsSpaceForItself(QObject *widget)
{
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget) ||
           qobject_cast<QComboBox *>(widget) || qobject_cast<QPushButton *>(widget) ||
           qobject_cast<QRadioButton *>(widget) || qobject_cast<QPlainTextEdit *>(widget);
}

} // namespace

SpaceBarFilter::SpaceBarFilter(QObject *parent) : QObject(parent) {}

SpaceBarFilter::~SpaceBarFilter() = default;

bool SpaceBarFilter::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::KeyRelease)
        return false;
    if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Space)
        return false;
    if (!watched || !watched->isWidgetType() || keepsSpaceForItself(watched))
        return false;
    // A key a text field ignores (its release) travels on to the field's
    // parents: it still belongs to the field, not to the hold key.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != watched && keepsSpaceForItself(focus))
        return false;
    if (press)
        emit spacePressed();
    else
        emit spaceReleased();
    return true;
}
