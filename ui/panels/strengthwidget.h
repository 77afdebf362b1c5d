#pragma once

#include <QWidget>

#include <memory>

namespace Ui
{
class StrengthWidget;
}

// The small strength box: a caption, a slider and a spin box from 0 to 200.
// Its owner decides what the value means (the overall strength, a look's
// strength). A slider step makes the spin box follow and speak too, so each
// step yields (v, moving) from the slider, then (v, true) from the spin box; a
// value typed into the spin box leaves the slider until the owner sets it.
class StrengthWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit StrengthWidget(QWidget *parent = nullptr);
    ~StrengthWidget() override;

    // The form's width; a narrower column (the LOOKS panel in the left tool
    // bar) gets a shorter slider and keeps the spin box in view.
    QSize sizeHint() const override;
    int value() const;
    // The value a double click on the slider restores.
    void setDefaultValue(int value);
    void setCaptionText(const QString &text);

  public slots:
    // Shows the value on both controls, clamped to 0..200; emits nothing.
    void setValue(int value);

  signals:
    void valueChanged(int value, bool moving);
    void strengthReset();

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    std::unique_ptr<Ui::StrengthWidget> ui;
};
