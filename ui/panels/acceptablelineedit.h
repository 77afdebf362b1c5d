#pragma once

#include <QLineEdit>

// A line edit that reports the keypad Enter key: its release emits accepted.
// Return, like every other key, goes to QLineEdit's own handling.
class AcceptableLineEdit : public QLineEdit
{
    Q_OBJECT

  public:
    explicit AcceptableLineEdit(QWidget *parent = nullptr);

  signals:
    void accepted();

  protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};
