#pragma once

#include <QDoubleSpinBox>

// A double spin box whose every change counts as moving. It has no quiet
// setter: its panel sets it under a signal blocker.
class DoubleSpinBoxWrapper : public QDoubleSpinBox
{
    Q_OBJECT

  public:
    explicit DoubleSpinBoxWrapper(QWidget *parent = nullptr);

  signals:
    void valueChanged(double value, bool moving);
};
