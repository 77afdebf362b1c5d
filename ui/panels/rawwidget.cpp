#include "ui/panels/rawwidget.h"

#include "ui_rawwidget.h"

#include <QApplication>
#include <QSignalBlocker>

namespace
{
// What a cleared panel shows for the temperature, and what the form starts with.
constexpr int kClearedTemperature = 5000;

// The form is built before the bindings, which take its controls.
Ui::RAWWidget *buildForm(QWidget *panel)
{
    auto *form = new Ui::RAWWidget;
    form->setupUi(panel);
    return form;
}

// The list entry of a stored white balance: a preset shows itself; the custom
// pair and tint and temperature both show as Custom; anything below 0 selects
// nothing.
int whiteBalanceItemOf(int mode)
{
    if (mode < 0)
        return -1;
    return mode >= RAWWidget::Custom ? int(RAWWidget::Custom) : mode;
}
} // namespace

RAWWidget::RAWWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(buildForm(this)),
      m_exposure("exposure", ui->RawExposureSlider, ui->RawExposureDoubleSpinBox),
      m_highlights("highlights", ui->RawHighlightsSlider, ui->RawHighlightSpinBox),
      m_fillLight("fillLight", ui->RawFillSlider, ui->RawFillDoubleSpinBox),
      m_tint("tint", ui->RawTintSlider, ui->RawTintSpinBox),
      m_temperature("temperature", ui->RawTempSlider, ui->RawTempSpinBox)
{
    m_temperature.show(kClearedTemperature);
    protectFromWheel();

    ui->RawWBComboBox->addItems({tr("As Shot"), tr("Incandescent"), tr("Fluorescent"), tr("Sunny"),
                                 tr("Cloudy"), tr("Shady"), tr("Flash"), tr("Custom")});
    ui->RawWBComboBox->setCurrentIndex(-1);

    setGroupButton(ui->RawRadioButton);
    addActivationGroup({ui->resetRawButton});
    addActivationGroup({ui->RawExposureCheckBox, ui->RawExposureSlider, ui->RawExposureDoubleSpinBox});
    addActivationGroup({ui->RawHighlightsCheckBox, ui->RawHighlightsSlider, ui->RawHighlightSpinBox});
    addActivationGroup({ui->RawFillCheckBox, ui->RawFillSlider, ui->RawFillDoubleSpinBox});
    addActivationGroup({ui->RawWBCheckBox, ui->RawWBComboBox, ui->RawTintSlider, ui->RawTintSpinBox,
                        ui->RawTempSlider, ui->RawTempSpinBox});
    // Lens correction stays off-limits (see the form's tool tip); its record
    // value is kept and written back as it came.

    // A slider steps its spin box, which tells everyone; a spin box moves its
    // slider quietly. The highlight, tint and temperature pairs mirror each
    // other in the form.
    const auto sliderMoved = qOverload<int>(&QAbstractSlider::valueChanged);
    const auto decimalChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);
    const auto wholeChanged = qOverload<int>(&QSpinBox::valueChanged);
    connect(ui->RawExposureSlider, sliderMoved, this,
            [this](int v) { ui->RawExposureDoubleSpinBox->setValue(m_exposure.valueAt(v)); });
    connect(ui->RawExposureDoubleSpinBox, decimalChanged, this, [this] { m_exposure.followSpin(); });
    connect(ui->RawFillSlider, sliderMoved, this,
            [this](int v) { ui->RawFillDoubleSpinBox->setValue(m_fillLight.valueAt(v)); });
    connect(ui->RawFillDoubleSpinBox, decimalChanged, this, [this] { m_fillLight.followSpin(); });
    connect(ui->RawHighlightsSlider, sliderMoved, this, [this] { emit changed(); });
    connect(ui->RawTintSlider, sliderMoved, this, &RAWWidget::onTintTemperatureChanged);
    connect(ui->RawTempSlider, sliderMoved, this, &RAWWidget::onTintTemperatureChanged);
    connect(ui->resetRawButton, &QAbstractButton::clicked, this, &RAWWidget::resetCorrections);

    // The editor always opens expanded; folding it still tells the main
    // window's RAW panel how to start.
    setupExpansionStartingExpanded(QStringLiteral("ShowRawTool"), QKeySequence(Qt::Key_R), ui->showButton);

    connect(ui->RawRadioButton, &QAbstractButton::toggled, this, &RAWWidget::groupSwitchToggled);
    connect(ui->helpButton, &QAbstractButton::clicked, this, &RAWWidget::helpButtonClicked);
    for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{
             ui->RawExposureCheckBox, ui->RawHighlightsCheckBox, ui->RawFillCheckBox, ui->RawWBCheckBox,
             ui->RawLensCheckBox})
        connect(box, &QAbstractButton::toggled, this, [this] { emit changed(); });
    connect(ui->RawExposureDoubleSpinBox, decimalChanged, this, [this] { emit changed(); });
    connect(ui->RawFillDoubleSpinBox, decimalChanged, this, [this] { emit changed(); });
    connect(ui->RawHighlightSpinBox, wholeChanged, this, [this] { emit changed(); });
    connect(ui->RawTintSpinBox, wholeChanged, this, &RAWWidget::onTintTemperatureChanged);
    connect(ui->RawTempSpinBox, wholeChanged, this, &RAWWidget::onTintTemperatureChanged);
    connect(ui->RawWBComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RAWWidget::onComboWBChanged);

    const auto defaults = makeDefaultRawParams();
    m_savedTint = defaults->tint;
    m_savedTemperature = defaults->temperature;
}

RAWWidget::~RAWWidget() = default;

void RAWWidget::fillRawParams(QSharedPointer<VEKRAWParams> params)
{
    if (!params)
        return;
    VEKRAWParams &p = *params;
    p.valid = ui->RawRadioButton->isChecked();
    p.lensCorrection = ui->RawLensCheckBox->isChecked();
    p.exposureOn = ui->RawExposureCheckBox->isChecked();
    m_exposure.write(p);
    p.highlightsOn = ui->RawHighlightsCheckBox->isChecked();
    m_highlights.write(p);
    p.fillLightOn = ui->RawFillCheckBox->isChecked();
    m_fillLight.write(p);
    p.whiteBalanceOn = ui->RawWBCheckBox->isChecked();
    // With no entry selected (a record the list has no entry for) the record
    // keeps its own white balance.
    const int item = ui->RawWBComboBox->currentIndex();
    if (item == Custom)
        p.whiteBalanceMode = VEKRAWParams::kTintAndTemperature;
    else if (item >= 0)
        p.whiteBalanceMode = item;
    m_tint.write(p);
    m_temperature.write(p);
}

void RAWWidget::clearControls()
{
    ui->RawRadioButton->setChecked(false);
    ui->RawExposureCheckBox->setChecked(false);
    m_exposure.show(0);
    ui->RawHighlightsCheckBox->setChecked(false);
    m_highlights.show(0);
    ui->RawFillCheckBox->setChecked(false);
    m_fillLight.show(0);
    ui->RawWBCheckBox->setChecked(false);
    selectWhiteBalance(-1);
    m_tint.show(0);
    m_temperature.show(kClearedTemperature);
    ui->RawLensCheckBox->setChecked(false);
}

void RAWWidget::setRawParams(QSharedPointer<VEKRAWParams> params)
{
    const QSignalBlocker blocker(this);
    QWidget *focused = QApplication::focusWidget();
    if (!isAncestorOf(focused))
        focused = nullptr;
    // Every switch goes off first, so each row's controls end up enabled
    // exactly as its switch says.
    clearControls();
    if (!params)
        return;
    ui->RawRadioButton->setChecked(m_supported);
    ui->RawExposureCheckBox->setChecked(params->exposureOn);
    m_exposure.show(*params);
    ui->RawHighlightsCheckBox->setChecked(params->highlightsOn);
    m_highlights.show(*params);
    ui->RawFillCheckBox->setChecked(params->fillLightOn);
    m_fillLight.show(*params);
    m_tint.show(*params);
    m_temperature.show(*params);
    ui->RawWBCheckBox->setChecked(params->whiteBalanceOn);
    // Quietly: showing Custom keeps the record's pair, not the saved one.
    selectWhiteBalance(whiteBalanceItemOf(params->whiteBalanceMode));
    ui->RawLensCheckBox->setChecked(params->lensCorrection);
    if (focused)
        focused->setFocus();
    applyAutoCollapse();
}

void RAWWidget::selectWhiteBalance(int index)
{
    const QSignalBlocker blocker(ui->RawWBComboBox);
    ui->RawWBComboBox->setCurrentIndex(index);
}

void RAWWidget::setRawInfo(bool supported, const QString &camera, const QString &lens)
{
    const QSignalBlocker blocker(this);
    m_supported = supported;
    ui->RawNotSupportedLabel->setVisible(!supported);
    ui->RawCameraLabel->setText(supported ? camera : QString());
    ui->RawLensLabel->setText(supported ? lens : QString());
    setActivationEnabled(supported);
    ui->groupBox->setEnabled(supported && ui->RawRadioButton->isChecked());
    ui->resetRawButton->setVisible(supported);
    if (supported)
        ui->RawRadioButton->setChecked(true);
}

void RAWWidget::applyRawTintTemperature(QSharedPointer<VEKRAWParams> params)
{
    if (!params || params->whiteBalanceMode == VEKRAWParams::kTintAndTemperature)
        return;
    updateTintTemperatureControls(params->tint, params->temperature);
}

void RAWWidget::groupSwitchToggled(bool checked)
{
    if (!m_supported)
        return;
    ui->groupBox->setEnabled(checked);
    groupRadioButtonToggled(checked);
    emit changed();
}

void RAWWidget::resetCorrections()
{
    ui->RawExposureDoubleSpinBox->setValue(0.0);
    ui->RawExposureSlider->setValue(0);
    ui->RawExposureCheckBox->setChecked(true);

    ui->RawFillSlider->setValue(0);
    ui->RawFillDoubleSpinBox->setValue(0.0);
    ui->RawFillCheckBox->setChecked(true);

    ui->RawHighlightSpinBox->setValue(0);
    ui->RawHighlightsSlider->setValue(0);
    ui->RawHighlightsCheckBox->setChecked(true);

    ui->RawLensCheckBox->setChecked(true);

    // As Shot needs no pair: the pair's controls rest until a record shows
    // again, their numbers kept.
    for (QWidget *control : std::initializer_list<QWidget *>{ui->RawTintSlider, ui->RawTintSpinBox,
                                                             ui->RawTempSlider, ui->RawTempSpinBox})
        control->setEnabled(false);
    ui->RawWBComboBox->setCurrentIndex(AsShot);
    emit changed();
}

void RAWWidget::helpButtonClicked()
{
    openHelpPage(QStringLiteral("v3-help-rawgroup.html"));
}

void RAWWidget::groupRadioButtonToggled(bool b)
{
    showHelpIcon(ui->helpButton, b);
}

void RAWWidget::onComboWBChanged(int index)
{
    if (index == Custom)
        updateTintTemperatureControls(m_savedTint, m_savedTemperature);
    emit changed();
}

void RAWWidget::onTintTemperatureChanged(int)
{
    {
        const QSignalBlocker blocker(this);
        m_savedTint = ui->RawTintSpinBox->value();
        m_savedTemperature = ui->RawTempSpinBox->value();
        ui->RawWBComboBox->setCurrentIndex(Custom);
    }
    emit changed();
}

void RAWWidget::updateTintTemperatureControls(int iTint, int iTemperature)
{
    const QSignalBlocker blocker(this);
    m_temperature.show(iTemperature);
    m_tint.show(iTint);
}
