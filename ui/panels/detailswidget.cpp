/*
 * Carries the sharpening and noise settings between the form's controls and layer 0's parameter
 * block. The constructor builds the form, attaches three field bindings to its slider rows and
 * wires the controls so that a user's edit makes the panel emit changed. fillParams then copies
 * the controls into the block, and setParams copies a block back with the panel's own signals
 * blocked. updateAnalysis adds a second input, the noise verdict, which is kept in m_noiseDetected
 * and combined with the switches in enableNoiseRows.
 */
#include "ui/panels/detailswidget.h"

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "ui_detailswidget.h"

#include <QSignalBlocker>

namespace
{
// Runs inside the constructor's initializer list. The bindings declared after ui take pointers to
// the form's widgets, so setupUi must have finished before they are initialised; ui has to stay
// ahead of them in the class.
Ui::DetailsWidget *buildForm(QWidget *panel)
{
    auto *form = new Ui::DetailsWidget;
    form->setupUi(panel);
    return form;
}

} // namespace

DetailsWidget::DetailsWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(buildForm(this)),
      m_sharpening("shrp_scal_1", ui->sharpeningSlider, ui->sharpeningSpinBox, ui->sharpeningCheckBox),
      m_noiseStrength("noiseStrength", ui->strengthSlider2, ui->strengthSpinBox, ui->strengthLabel),
      m_noiseDetail("noiseDetail", ui->detailsSlider, ui->detailsSpinBox, ui->detailsLabel)
{
    setFixedWidth(305);
    protectFromWheel();
    ui->noiseComboBox->addItems(
        {tr("Default"), tr("Portrait"), tr("Night"), tr("Camera Phone"), tr("Strongest")});
    setGroupButton(ui->detailsRadioButton);
    addActivationGroup({ui->sharpeningCheckBox, ui->sharpeningSlider, ui->sharpeningSpinBox});
    addActivationGroup({ui->noiseCheckBox, ui->noiseComboBox, ui->strengthSlider2, ui->strengthSpinBox,
                        ui->detailsSlider, ui->detailsSpinBox});
    setupExpansion(QStringLiteral("ShowDetailsTool"), QKeySequence(Qt::Key_D), ui->showButton);
    connect(ui->detailsRadioButton, &QAbstractButton::toggled, this, &DetailsWidget::groupRadioButtonToggled);

    for (SliderWrapper *slider : {ui->sharpeningSlider, ui->strengthSlider2, ui->detailsSlider})
        emitChangedOnSlide(slider);
    for (SpinBoxWrapper *spin : {ui->sharpeningSpinBox, ui->strengthSpinBox, ui->detailsSpinBox})
        emitChangedOnSpin(spin);
    // The list type is spelled out because radio button and check box pointers differ in type, and
    // a plain braced list could not deduce a common one.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             ui->detailsRadioButton, ui->sharpeningCheckBox, ui->noiseCheckBox})
        emitChangedOnToggle(button);
    connect(ui->noiseComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { emit changed(false); });
    connect(ui->helpButton, &QAbstractButton::clicked, this, &DetailsWidget::helpButtonClicked);
    // Qt calls slots in the order of their connection, so enableNoiseRows runs after whatever was
    // connected to these toggles above.
    for (QAbstractButton *button :
         std::initializer_list<QAbstractButton *>{ui->detailsRadioButton, ui->noiseCheckBox})
        connect(button, &QAbstractButton::toggled, this, &DetailsWidget::enableNoiseRows);
}

// With the panel on and noise removal off, the box is enabled if noise was found and disabled if
// not. With the panel off it is disabled in both cases.
void DetailsWidget::enableNoiseRows()
{
    ui->groupBox->setEnabled(ui->detailsRadioButton->isChecked() &&
                             (ui->noiseCheckBox->isChecked() || m_noiseDetected));
}

// Defaulted here and not in the header, because unique_ptr needs the complete Ui::DetailsWidget to
// delete it.
DetailsWidget::~DetailsWidget() = default;

void DetailsWidget::applyAutoCollapse()
{
    collapseWithGroupSwitch();
}

void DetailsWidget::helpButtonClicked()
{
    openHelpPage(QStringLiteral("v3-help-detailsgroup.html"));
}

void DetailsWidget::groupRadioButtonToggled(bool b)
{
    showHelpIcon(ui->helpButton, b);
}

void DetailsWidget::fillParams(QVEKParams *params)
{
    VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    block->bGroupDetails = ui->detailsRadioButton->isChecked();
    block->sharpenOn = ui->sharpeningCheckBox->isChecked();
    // While sharpening is off its level is not written, so the block keeps the value it had. The
    // noise preset below follows the same rule.
    if (block->sharpenOn)
        m_sharpening.write(*block);
    block->noiseRemovalOn = ui->noiseCheckBox->isChecked();
    if (block->noiseRemovalOn)
        block->presetNumber = ui->noiseComboBox->currentIndex();
    // Written even with noise removal off, since enableNoiseRows lets the user move these two rows
    // whenever noise was detected.
    m_noiseStrength.write(*block);
    m_noiseDetail.write(*block);
}

void DetailsWidget::setParams(QVEKParams *params)
{
    const VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    // This blocks the panel's signals, not those of its children: the switches still reach
    // enableNoiseRows and the help icon, but the panel announces no change while it merely shows a
    // block.
    const QSignalBlocker blocker(this);
    ui->detailsRadioButton->setChecked(block->bGroupDetails);
    ui->sharpeningCheckBox->setChecked(block->sharpenOn);
    m_sharpening.show(*block);
    ui->noiseCheckBox->setChecked(block->noiseRemovalOn);
    // Five presets give the range 0 to 4, so a stored 7 shows as 4 and a stored -1 as 0. The next
    // fill with noise removal on writes the clamped index.
    ui->noiseComboBox->setCurrentIndex(qBound(0, block->presetNumber, ui->noiseComboBox->count() - 1));
    m_noiseStrength.show(*block);
    m_noiseDetail.show(*block);
}

// Without an analysis the previous label, switch state and m_noiseDetected stay as they were.
void DetailsWidget::updateAnalysis(QVEKParams *, VEKDetector *analysis)
{
    if (!analysis)
        return;
    const QSignalBlocker blocker(this);
    const bool noise = analysis->noiseDetected;
    ui->noiseDetectedLabel->setText(noise ? tr("Noise has been detected.")
                                          : tr("No noise has been detected."));
    // Without detected noise the switch cannot be changed, but it keeps and
    // shows the photo's own noiseRemovalOn: the analysis never rewrites it.
    ui->noiseCheckBox->setEnabled(noise);
    if (!noise)
        ui->noiseComboBox->setEnabled(true);
    // Must be set before the call below, which reads it.
    m_noiseDetected = noise;
    enableNoiseRows();
}
