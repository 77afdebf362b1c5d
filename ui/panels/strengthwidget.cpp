#include "ui/panels/strengthwidget.h"

#include "ui_strengthwidget.h"

#include <QSignalBlocker>

#include <algorithm>

namespace
{
// The form's layout at its full width: the slider's width and the spin box's
// place, which a narrower box moves left by what it lacks.
constexpr int kFullWidth = 312;
constexpr int kSliderWidth = 134;
constexpr int kSpinBoxX = 261;
} // namespace

StrengthWidget::StrengthWidget(QWidget *parent) : QWidget(parent), ui(new Ui::StrengthWidget)
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("background-color: rgba(42,42,42,255);"));
    connect(ui->strengthSlider, &SliderWrapper::valueChanged, this, &StrengthWidget::valueChanged,
            Qt::QueuedConnection);
    connect(ui->strengthSpinBox, &SpinBoxWrapper::valueChanged, this, &StrengthWidget::valueChanged,
            Qt::QueuedConnection);
    // The spin box's own setter, not the quiet one: the box follows the slider
    // and reports the value as well.
    connect(ui->strengthSlider, qOverload<int>(&QAbstractSlider::valueChanged), ui->strengthSpinBox,
            static_cast<void (QSpinBox::*)(int)>(&QSpinBox::setValue));
    connect(ui->strengthSlider, &SliderWrapper::sliderDoubleClicked, this, &StrengthWidget::strengthReset);
}

StrengthWidget::~StrengthWidget() = default;

QSize StrengthWidget::sizeHint() const
{
    return {kFullWidth, 44};
}

void StrengthWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int lack = std::max(0, kFullWidth - width());
    ui->strengthSlider->setFixedWidth(kSliderWidth - lack);
    ui->strengthSpinBox->move(kSpinBoxX - lack, ui->strengthSpinBox->y());
}

int StrengthWidget::value() const
{
    return ui->strengthSlider->value();
}

void StrengthWidget::setDefaultValue(int value)
{
    ui->strengthSlider->setDefaultValue(value);
}

void StrengthWidget::setCaptionText(const QString &text)
{
    ui->strengthLabel->setText(text);
}

void StrengthWidget::setValue(int value)
{
    const QSignalBlocker blocker(this);
    ui->strengthSlider->setValue(value);
    ui->strengthSpinBox->setValue(value);
}
