/*
 * Passes each int change of the base spin box on as (value, true), except those made through
 * setValue.
 */
#include "ui/panels/spinboxwrapper.h"

#include <QSignalBlocker>

SpinBoxWrapper::SpinBoxWrapper(QWidget *parent) : QSpinBox(parent)
{
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { emit valueChanged(value, true); });
}

void SpinBoxWrapper::setValue(int value)
{
    const QSignalBlocker blocker(this);
    QSpinBox::setValue(value);
}
