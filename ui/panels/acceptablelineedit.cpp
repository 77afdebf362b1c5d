/*
 * Turns the release of keypad Enter, not its press, into accepted; other releases reach QLineEdit
 * unchanged.
 */
#include "ui/panels/acceptablelineedit.h"

#include <QKeyEvent>

AcceptableLineEdit::AcceptableLineEdit(QWidget *parent) : QLineEdit(parent) {}

void AcceptableLineEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter) {
        event->accept();
        emit accepted();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}
