#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

namespace Ui
{
class HsbColorWidget;
}

// A free colour chooser by hue, saturation and brightness, each a slider with
// a number beside it. Only slider changes make a colour (with the slider's
// moving flag); setCurrentColor shows one quietly and paints the hue and
// saturation grooves as gradients of it.
class HsbColorWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit HsbColorWidget(QWidget *parent = nullptr);
    ~HsbColorWidget() override;

    QColor currentColor() const { return m_currentColor; }

  public slots:
    // Nothing when red, green and blue equal the current colour's (alpha is
    // ignored; before any colour the current one counts as black).
    void setCurrentColor(QColor color);

  signals:
    void currentColorChanged(QColor color, bool moving);

  private:
    void sliderChanged(int value, bool moving);

    std::unique_ptr<Ui::HsbColorWidget> ui;
    QColor m_currentColor;
};
