/*
 * Sends a mouse press out as the class's own clicked signal and builds the text from a format.
 */
#include "ui/panels/modifierbutton.h"

#include <QGuiApplication>
#include <QMouseEvent>

ModifierButton::ModifierButton(QWidget *parent) : QPushButton(parent) {}

void ModifierButton::setTextFormat(const QString &format)
{
    m_textFormat = format;
}

void ModifierButton::setValue(const QVariant &value)
{
    m_value = value;
    // An invalid value becomes an empty string.
    setText(m_textFormat.arg(value.toString()));
}

void ModifierButton::mousePressEvent(QMouseEvent *event)
{
    emit clicked(event->button(), QGuiApplication::keyboardModifiers());
}
