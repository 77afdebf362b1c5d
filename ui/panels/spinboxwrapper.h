#pragma once

#include <QSpinBox>

// A spin box whose every change counts as moving (typing 45 passes through 4),
// and which can be set without echo. The quiet setValue keeps the name and
// argument of QSpinBox's slot, so a form's name-based link reaches it.
class SpinBoxWrapper : public QSpinBox
{
    Q_OBJECT

  public:
    explicit SpinBoxWrapper(QWidget *parent = nullptr);

  public slots:
    // Sets the value with every signal of the spin box blocked.
    void setValue(int value);

  signals:
    void valueChanged(int value, bool moving);
};
