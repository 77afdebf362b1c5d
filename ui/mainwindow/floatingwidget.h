#pragma once

#include <QWidget>

#include <memory>

namespace Ui
{
class FloatingWidget;
}

// The small overlay that keeps the strengths at hand while the main window's
// right tool bar is collapsed: the overall strength and, when the main window
// asks for it, the look's strength ("LOOKs"). It forwards the boxes' changes
// unchanged and lets the main window set their values without echo.
class FloatingWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit FloatingWidget(QWidget *parent = nullptr);
    ~FloatingWidget() override;

    void setUberValue(int value);
    void setLooksValue(int value);
    void setLooksDefaultValue(int value);
    // Shows or hides the LOOKs row; the height follows (88 with it, 44
    // without), the width stays.
    void showLooks(bool show);

  signals:
    void uberChanged(int value, bool moving);
    void looksChanged(int value, bool moving);

  private:
    std::unique_ptr<Ui::FloatingWidget> ui;
};
