/*
 * Keeps one colour and three HSV sliders in step, both ways. A slider change runs sliderChanged,
 * which builds the colour from all three sliders, stores and announces it; a colour from outside
 * enters by setCurrentColor, which stores it, then sets sliders, number boxes and two grooves.
 * Both share m_currentColor, so a colour handed straight back by a listener is dropped as equal.
 */
#include "ui/panels/hsbcolorwidget.h"

#include "ui_hsbcolorwidget.h"

HsbColorWidget::HsbColorWidget(QWidget *parent) : QWidget(parent), ui(new Ui::HsbColorWidget)
{
    ui->setupUi(this);
    setAccessibleName(QStringLiteral("hsbColorWidget"));
    for (QWidget *child : findChildren<QWidget *>())
        child->setAccessibleName(QStringLiteral("hsbColorWidget/") + child->objectName());
    for (SliderWrapper *slider : {ui->hSlider, ui->sSlider, ui->bSlider})
        connect(slider, &SliderWrapper::valueChanged, this, &HsbColorWidget::sliderChanged);
}

HsbColorWidget::~HsbColorWidget() = default;

void HsbColorWidget::sliderChanged(int, bool moving)
{
    const QColor color =
        QColor::fromHsv(ui->hSlider->value(), ui->sSlider->value(), ui->bSlider->value(), 255);
    // Stored before the signal, so a slot reading currentColor() already gets the new colour.
    m_currentColor = color;
    emit currentColorChanged(color, moving);
}

void HsbColorWidget::setCurrentColor(QColor color)
{
    // QColor() reads as 0, 0, 0: black before any colour changes nothing.
    if (color.red() == m_currentColor.red() && color.green() == m_currentColor.green() &&
        color.blue() == m_currentColor.blue())
        return;
    m_currentColor = color;
    const int hue = color.hsvHue();
    const int saturation = color.hsvSaturation();
    const int value = color.value();
    ui->hSlider->setValue(hue);
    ui->hSpinBox->setValue(hue);
    ui->sSlider->setValue(saturation);
    ui->sSpinBox->setValue(saturation);
    ui->bSlider->setValue(value);
    ui->bSpinBox->setValue(value);
    // Pure green gives hue 120 and saturation 255: this groove runs through the hues at full
    // saturation, the next from grey to green.
    ui->hSlider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal {background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 hsv(0, %1, 178), stop:0.5 hsv(180, %1, 178), stop:1 hsv(359, %1, 178));}")
            .arg(saturation));
    ui->sSlider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal {background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 hsv(%1, 0, 178), stop:1 hsv(%1, 255, 178));}")
            .arg(hue));
}
