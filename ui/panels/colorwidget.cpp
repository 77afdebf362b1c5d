/*
 * Moves the colour settings of one layer block between the parameters and the panel's controls.
 * setParams shows a block, a control changed by the user emits changed, and fillParams writes the
 * controls back into a block. The FieldBinding members carry the numeric strengths, while
 * switches, modes and LUT ids are copied here by hand. setParams blocks the panel's own signals,
 * so showing a block is not reported as an edit.
 */
#include "ui/panels/colorwidget.h"

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "ui/panels/lutcombo.h"
#include "ui_colorwidget.h"

#include <QSignalBlocker>

namespace
{
// Runs in the constructor's initialiser list, because the FieldBinding members take pointers to
// the form's widgets. For that reason ui must stay declared before them in the class.
Ui::ColorWidget *buildForm(QWidget *panel)
{
    auto *form = new Ui::ColorWidget;
    form->setupUi(panel);
    return form;
}

// The tint method entries in list order and the engine's tint modes they
// store; an entry for any other stored mode is "Default".
constexpr int kTintMethods[] = {2, 1, 0, 3};
constexpr int kDefaultTintIndex = 1;

// Entry 0 stores mode 2 and entry 2 stores mode 0. An index outside the list, such as the -1 of an
// empty combo box, stores mode 1, the one of "Default".
int tintMethodOfIndex(int index)
{
    return index >= 0 && index < 4 ? kTintMethods[index] : kTintMethods[kDefaultTintIndex];
}

// The inverse lookup: mode 0 is found at entry 2, while an unlisted mode such as 7 selects entry
// 1.
int tintIndexOfMethod(int method)
{
    for (int index = 0; index < 4; ++index) {
        if (kTintMethods[index] == method)
            return index;
    }
    return kDefaultTintIndex;
}
} // namespace

ColorWidget::ColorWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(buildForm(this)),
      m_restore("TCC", ui->vibrancySlider, ui->vibrancySpinBox, ui->vibrancyCheckBox, 1),
      m_vibrancy("iBuiltinOutLutVibrancy", ui->colorVibrancySlider, ui->colorVibrancySpinBox,
                 ui->colorVibrancyCheckBox),
      m_fidelity("iFidelity", ui->fidelitySlider, ui->fidelitySpinBox, ui->fidelityCheckBox),
      m_tint("tintScale", ui->tintCorrectionSlider, ui->tintCorrectionSpinBox, ui->tintCorrectionCheckBox),
      m_sky("iBuiltinInLutSky", ui->skyEnhancementSlider, ui->skyEnhancementSpinBox, ui->skyStrengthLabel),
      m_foliageGreen("iBuiltinInLutFoliageGreen", ui->foliageEnhancementSlider, ui->foliageEnhancementSpinBox,
                     ui->foliageStrengthLabel),
      m_foliageBrown("iBuiltinInLutFoliageBrown", ui->foliageEnhancementSliderBrown,
                     ui->foliageEnhancementSpinBoxBrown, ui->foliageStrengthLabelBrown)
{
    setFixedWidth(305);
    // The texts must stay in the order of kTintMethods, since only the index links the two. They
    // are added before the combo box is connected below, so filling it emits no change.
    ui->comboBoxTint->addItems({tr("Minimum"), tr("Default"), tr("Stronger"), tr("Maximum")});
    protectFromWheel();
    setGroupButton(ui->colorRadioButton);
    addActivationGroup({ui->vibrancyCheckBox, ui->vibrancySlider, ui->vibrancySpinBox});
    addActivationGroup({ui->fidelityCheckBox, ui->fidelityFrame, ui->standardButton, ui->vividButton,
                        ui->fidelitySlider, ui->fidelitySpinBox});
    addActivationGroup(
        {ui->tintCorrectionCheckBox, ui->tintCorrectionSlider, ui->tintCorrectionSpinBox, ui->comboBoxTint});
    addActivationGroup({ui->colorVibrancyCheckBox, ui->colorVibrancySlider, ui->colorVibrancySpinBox});
    addActivationGroup(
        {ui->skyEnhancementCheckBox, ui->skyEnhancementSpinBox, ui->skyEnhancementSlider, ui->comboBoxSky});
    addActivationGroup({ui->foliageEnhancementCheckBox, ui->foliageEnhancementSpinBox,
                        ui->foliageEnhancementSlider, ui->comboBoxFoliage, ui->foliageEnhancementSpinBoxBrown,
                        ui->foliageEnhancementSliderBrown, ui->comboBoxFoliageBrown});
    setupExpansion(QStringLiteral("ShowColorTool"), QKeySequence(Qt::Key_K), ui->showButton);

    for (SliderWrapper *slider :
         {ui->vibrancySlider, ui->colorVibrancySlider, ui->fidelitySlider, ui->tintCorrectionSlider,
          ui->skyEnhancementSlider, ui->foliageEnhancementSlider, ui->foliageEnhancementSliderBrown})
        emitChangedOnSlide(slider);
    for (SpinBoxWrapper *spin :
         {ui->vibrancySpinBox, ui->colorVibrancySpinBox, ui->fidelitySpinBox, ui->tintCorrectionSpinBox,
          ui->skyEnhancementSpinBox, ui->foliageEnhancementSpinBox, ui->foliageEnhancementSpinBoxBrown})
        emitChangedOnSpin(spin);
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             ui->colorRadioButton, ui->vibrancyCheckBox, ui->colorVibrancyCheckBox, ui->fidelityCheckBox,
             ui->tintCorrectionCheckBox, ui->skyEnhancementCheckBox, ui->foliageEnhancementCheckBox})
        emitChangedOnToggle(button);
    for (QComboBox *combo :
         {ui->comboBoxTint, ui->comboBoxSky, ui->comboBoxFoliage, ui->comboBoxFoliageBrown})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this] { emit changed(false); });
    // The two fidelity mode buttons report through their group's clicks, so the setChecked calls
    // in setParams do not count as a change.
    emitChangedOnClick(ui->fidelityButtonGroup);

    // Sky and foliage can be switched on only once looks are listed for them.
    setSkyCheckable(false);
    setFoliageCheckable(false);
    connect(ui->colorRadioButton, &QAbstractButton::toggled, this, &ColorWidget::groupRadioButtonToggled);
    connect(ui->helpButton, &QAbstractButton::clicked, this, &ColorWidget::helpButtonClicked);
}

ColorWidget::~ColorWidget() = default;

QComboBox *ColorWidget::skyCombo() const
{
    return ui->comboBoxSky;
}

QComboBox *ColorWidget::foliageGreenCombo() const
{
    return ui->comboBoxFoliage;
}

QComboBox *ColorWidget::foliageBrownCombo() const
{
    return ui->comboBoxFoliageBrown;
}

void ColorWidget::setSkyCheckable(bool checkable)
{
    // A button that is not checkable ignores setChecked and reads as unchecked. The looks must
    // therefore be listed before setParams, or a stored "on" is not shown and the next fillParams
    // stores "off".
    ui->skyEnhancementCheckBox->setCheckable(checkable);
}

void ColorWidget::setFoliageCheckable(bool checkable)
{
    ui->foliageEnhancementCheckBox->setCheckable(checkable);
}

void ColorWidget::applyAutoCollapse()
{
    collapseWithGroupSwitch();
}

void ColorWidget::helpButtonClicked()
{
    openHelpPage(QStringLiteral("v3-help-colorgroup.html"));
}

void ColorWidget::groupRadioButtonToggled(bool b)
{
    showHelpIcon(ui->helpButton, b);
}

// Copies the controls into the block. For restore, vibrancy, fidelity and tint the details are
// written only while the switch is on, so switching one off keeps the values the block already
// had. Without a block nothing is written.
void ColorWidget::fillParams(QVEKParams *params)
{
    VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    block->bGroupColor = ui->colorRadioButton->isChecked();
    block->TCCOn = ui->vibrancyCheckBox->isChecked();
    if (block->TCCOn)
        m_restore.write(*block);
    block->bBuiltinOutLutVibrancy = ui->colorVibrancyCheckBox->isChecked();
    if (block->bBuiltinOutLutVibrancy)
        m_vibrancy.write(*block);
    block->DCFOn = ui->fidelityCheckBox->isChecked();
    if (block->DCFOn) {
        // With neither button checked, DCF keeps its stored value.
        if (ui->standardButton->isChecked())
            block->DCF = 0;
        else if (ui->vividButton->isChecked())
            block->DCF = 1;
        m_fidelity.write(*block);
    }
    block->tintOn = ui->tintCorrectionCheckBox->isChecked();
    if (block->tintOn) {
        m_tint.write(*block);
        block->tintMethod = tintMethodOfIndex(ui->comboBoxTint->currentIndex());
    }
    block->bBuiltinInLutSky = ui->skyEnhancementCheckBox->isChecked();
    // The look's id is written only while the switch is on, so an empty list cannot replace the
    // stored id. The strength below is written either way.
    if (block->bBuiltinInLutSky)
        block->guidBuiltinInlutSky = currentLutId(ui->comboBoxSky);
    m_sky.write(*block);
    block->bBuiltinInLutFoliage = ui->foliageEnhancementCheckBox->isChecked();
    if (block->bBuiltinInLutFoliage) {
        block->guidBuiltinInlutFoliageGreen = currentLutId(ui->comboBoxFoliage);
        block->guidBuiltinInlutFoliageBrown = currentLutId(ui->comboBoxFoliageBrown);
    }
    // Like the sky strength, both foliage strengths are stored even while the switch is off.
    m_foliageGreen.write(*block);
    m_foliageBrown.write(*block);
}

// The counterpart of fillParams. It shows the details whether or not their switch is on, so a
// value kept while a feature was off is there again when it is switched on.
void ColorWidget::setParams(QVEKParams *params)
{
    const VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    // Blocks only signals sent by the panel itself. The child controls still emit theirs, so
    // groupRadioButtonToggled keeps updating the help icon while changed stays silent.
    const QSignalBlocker blocker(this);
    ui->colorRadioButton->setChecked(block->bGroupColor);
    ui->vibrancyCheckBox->setChecked(block->TCCOn);
    m_restore.show(*block);
    ui->colorVibrancyCheckBox->setChecked(block->bBuiltinOutLutVibrancy);
    m_vibrancy.show(*block);
    ui->fidelityCheckBox->setChecked(block->DCFOn);
    // Any value other than 0 or 1 leaves the two buttons as they were.
    if (block->DCF == 0)
        ui->standardButton->setChecked(true);
    else if (block->DCF == 1)
        ui->vividButton->setChecked(true);
    m_fidelity.show(*block);
    ui->tintCorrectionCheckBox->setChecked(block->tintOn);
    m_tint.show(*block);
    // An unlisted mode appears as "Default", and a later fillParams with tint on replaces it: a
    // stored 7 shows entry 1 and is written back as 1.
    ui->comboBoxTint->setCurrentIndex(tintIndexOfMethod(block->tintMethod));
    ui->skyEnhancementCheckBox->setChecked(block->bBuiltinInLutSky);
    m_sky.show(*block);
    showLutId(ui->comboBoxSky, block->guidBuiltinInlutSky);
    ui->foliageEnhancementCheckBox->setChecked(block->bBuiltinInLutFoliage);
    m_foliageGreen.show(*block);
    m_foliageBrown.show(*block);
    showLutId(ui->comboBoxFoliage, block->guidBuiltinInlutFoliageGreen);
    showLutId(ui->comboBoxFoliageBrown, block->guidBuiltinInlutFoliageBrown);
}

void ColorWidget::updateAnalysis(QVEKParams *, VEKDetector *analysis)
{
    // Without an analysis the label keeps its last text.
    if (!analysis)
        return;
    const QSignalBlocker blocker(this);
    // Only the label follows the analysis: the photo's tintOn stays as stored,
    // whether the panel is expanded or not.
    ui->tintDetectionLabel->setText(analysis->abnormalTintDetected ? tr("Tint has been detected")
                                                                   : tr("No tint detected."));
}
