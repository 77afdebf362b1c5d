/*
 * Repeats the standard value signal as the two-argument valueChanged, with moving set to true.
 */
#include "ui/panels/doublespinboxwrapper.h"

DoubleSpinBoxWrapper::DoubleSpinBoxWrapper(QWidget *parent) : QDoubleSpinBox(parent)
{
    connect(this, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { emit valueChanged(value, true); });
}
