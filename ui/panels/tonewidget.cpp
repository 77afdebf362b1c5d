/*
 * Moves the tone settings of layer 0 between a parameter object and the form's controls.
 * fillParams reads the controls into the layer, setParams shows the layer in them, and
 * updateAnalysis shows an automatically found strength and keeps it for the next setParams. The
 * level buttons and the manual exposure controls exclude each other: pressing the slider or
 * finishing an edit in the spin box goes through doDisableBASS, which leaves no level checked, and
 * that in turn makes fillParams write ASSOn false. m_levelClicked carries a user's click on a
 * level to the next fill.
 */
#include "ui/panels/tonewidget.h"

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "ui_tonewidget.h"

#include <QSignalBlocker>

namespace
{
// The form is built before the bindings, which take its controls.
Ui::ToneWidget *buildForm(QWidget *panel)
{
    auto *form = new Ui::ToneWidget;
    form->setupUi(panel);
    return form;
}

// Yields null for a missing object as well as for one without layers, so callers need a single
// check before they touch any field.
VEKParams *layerZero(QVEKParams *params)
{
    return params && params->layerCount() > 0 ? &params->layerParams(0) : nullptr;
}
} // namespace

// Members are initialised in the order the class declares them: ui comes before the bindings,
// which already read the form's controls here. Moving ui below them in the header would hand them
// controls from a form not yet built.
ToneWidget::ToneWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(buildForm(this)),
      m_exposure("strength", ui->exposureToneSlider, ui->exposureSpinBox, ui->exposureCheckBox),
      m_blackPoint("iBlackEnhance", ui->blackPointSlider, ui->blackPointSpin, ui->blackPointLabel),
      m_depth("contrast", ui->depthSlider, ui->depthSpinBox, ui->depthCheckBox),
      m_skinDepth("skinDepth", ui->skinDepthBiasSlider, ui->skinDepthSpinBox, ui->skinDepthBiasCheckBox),
      m_lightDiffusion("iLightDiffusion", ui->lightDiffusionSlider, ui->lightDiffusionSpin,
                       ui->lightDiffusionCheckBox)
{
    setFixedWidth(305);
    protectFromWheel();
    setGroupButton(ui->toneRadioButton);
    addActivationGroup({ui->exposureCheckBox, ui->exposureToneSlider, ui->exposureSpinBox, ui->lowButton,
                        ui->medButton, ui->highButton, ui->blackPointSlider, ui->blackPointSpin, ui->FAEOff,
                        ui->FAEOn});
    addActivationGroup(
        {ui->depthCheckBox, ui->depthSlider, ui->depthSpinBox, ui->highContrastButton, ui->highDefButton});
    addActivationGroup({ui->skinDepthBiasCheckBox, ui->skinDepthBiasSlider, ui->skinDepthSpinBox,
                        ui->normalButton, ui->brightButton});
    addActivationGroup({ui->lightDiffusionCheckBox, ui->lightDiffusionSpin, ui->lightDiffusionSlider});
    setupExpansion(QStringLiteral("ShowToneTool"), QKeySequence(Qt::Key_T), ui->showButton);

    // clicked follows a user's click but not setChecked, so showing stored parameters in setParams
    // doesn't count as choosing a level.
    for (QRadioButton *level : {ui->lowButton, ui->medButton, ui->highButton})
        connect(level, &QAbstractButton::clicked, level, [this](bool checked) { m_levelClicked = checked; });
    // sliderPressed needs a press on the handle. A value set by code, such as the automatic
    // strength in updateAnalysis, therefore leaves the chosen level alone.
    connect(ui->exposureToneSlider, &QAbstractSlider::sliderPressed, this, &ToneWidget::doDisableBASS);
    // editingFinished comes with Return or the loss of focus, not with each typed digit.
    connect(ui->exposureSpinBox, &QAbstractSpinBox::editingFinished, this, &ToneWidget::doDisableBASS);
    connect(ui->toneRadioButton, &QAbstractButton::toggled, this, &ToneWidget::groupRadioButtonToggled);

    for (SliderWrapper *slider : {ui->exposureToneSlider, ui->blackPointSlider, ui->depthSlider,
                                  ui->skinDepthBiasSlider, ui->lightDiffusionSlider})
        emitChangedOnSlide(slider);
    for (SpinBoxWrapper *spin : {ui->exposureSpinBox, ui->blackPointSpin, ui->depthSpinBox,
                                 ui->skinDepthSpinBox, ui->lightDiffusionSpin})
        emitChangedOnSpin(spin);
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             ui->toneRadioButton, ui->exposureCheckBox, ui->depthCheckBox, ui->skinDepthBiasCheckBox,
             ui->lightDiffusionCheckBox})
        emitChangedOnToggle(button);
    for (QButtonGroup *group :
         {ui->exposureButtonGroup, ui->FAEButtonGroup, ui->depthButtonGroup, ui->skinDepthButtonGroup})
        emitChangedOnClick(group);

    connect(ui->helpButton, &QAbstractButton::clicked, this, &ToneWidget::helpButtonClicked);
}

ToneWidget::~ToneWidget()
{
    // QWidget's destructor hides the panel after this object is gone; a spin
    // box losing the focus then finishes its edit, which must not reach us.
    disconnect(ui->exposureSpinBox, &QAbstractSpinBox::editingFinished, this, &ToneWidget::doDisableBASS);
}

void ToneWidget::applyAutoCollapse()
{
    collapseWithGroupSwitch();
}

void ToneWidget::doDisableBASS()
{
    for (QButtonGroup *group : {ui->exposureButtonGroup, ui->FAEButtonGroup}) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // the buttons are cleared and restored afterwards.
        group->setExclusive(false);
        for (QAbstractButton *button : group->buttons()) {
            if (button->isChecked())
                button->setChecked(false);
        }
        group->setExclusive(true);
    }
}

void ToneWidget::helpButtonClicked()
{
    openHelpPage(QStringLiteral("v3-help-tonegroup.html"));
}

void ToneWidget::groupRadioButtonToggled(bool b)
{
    showHelpIcon(ui->helpButton, b);
}

// Fields behind a switched-off exposure, depth or skin depth switch are not written, so their
// former values survive and return when the switch goes on again.
void ToneWidget::fillParams(QVEKParams *params)
{
    VEKParams *block = layerZero(params);
    if (!block)
        return;
    block->bGroupTone = ui->toneRadioButton->isChecked();
    block->exposureOn = ui->exposureCheckBox->isChecked();
    if (block->exposureOn) {
        m_exposure.write(*block);
        // High, Med, Low: the first checked gives the level; the governor
        // follows only a level the user has just chosen.
        const QAbstractButton *levels[] = {ui->highButton, ui->medButton, ui->lowButton};
        static const int aggressiveness[] = {2, 1, 0};
        static const int governors[] = {150, 100, 50};
        // Starts from manual exposure; only a checked level turns ASSOn back on. With none
        // checked, aggressive and governor keep their values.
        block->ASSOn = false;
        for (int i = 0; i < 3; ++i) {
            if (levels[i]->isChecked()) {
                block->aggressive = aggressiveness[i];
                block->ASSOn = true;
                // With Med checked, aggressive becomes 1 on every fill, but governor becomes 100
                // only on the first fill after the click. A stored governor of 120 thus outlives
                // fills caused by other controls.
                if (m_levelClicked)
                    block->governor = governors[i];
                break;
            }
        }
        // Used up by this fill. While exposure is off the click stays pending until a fill with
        // exposure on.
        m_levelClicked = false;
    }
    // Written even while exposure is off, unlike the level fields.
    block->bFAE = ui->FAEOn->isChecked();
    block->contrastOn = ui->depthCheckBox->isChecked();
    if (block->contrastOn) {
        m_depth.write(*block);
        // With neither button checked the stored mode stays, so a value other than 0 or 1 isn't
        // lost by a fill.
        if (ui->highContrastButton->isChecked())
            block->contrastMode = 0;
        else if (ui->highDefButton->isChecked())
            block->contrastMode = 1;
    }
    block->skinDepthOn = ui->skinDepthBiasCheckBox->isChecked();
    if (block->skinDepthOn) {
        m_skinDepth.write(*block);
        if (ui->normalButton->isChecked())
            block->skinDepthBias = 2;
        else if (ui->brightButton->isChecked())
            block->skinDepthBias = 3;
    }
    block->lightDiffusionOn = ui->lightDiffusionCheckBox->isChecked();
    // Light diffusion and black point are written whatever the check boxes say; for diffusion,
    // lightDiffusionOn alone records the switch.
    m_lightDiffusion.write(*block);
    m_blackPoint.write(*block);
}

void ToneWidget::setParams(QVEKParams *params)
{
    const VEKParams *block = layerZero(params);
    if (!block)
        return;
    // Blocks only what the panel itself emits. The controls still signal, so slots such as
    // groupRadioButtonToggled run and keep the help icon in step.
    const QSignalBlocker blocker(this);
    ui->toneRadioButton->setChecked(block->bGroupTone);
    ui->exposureCheckBox->setChecked(block->exposureOn);
    // With ASSOn set, a strength kept by updateAnalysis wins over the stored one: if the analysis
    // gave 63 and the layer holds 50, the controls show 63.
    m_exposure.show(block->ASSOn && m_autoExposureValid ? m_autoExposureStrength
                                                        : m_exposure.shownValue(*block));
    ui->FAEOn->setChecked(block->bFAE);
    ui->FAEOff->setChecked(!block->bFAE);
    if (block->ASSOn) {
        // Indexed by aggressive, so the order must mirror the numbers in fillParams: 0 low, 1
        // medium, 2 high. A value outside 0 to 2 leaves the buttons as they are.
        QAbstractButton *levels[] = {ui->lowButton, ui->medButton, ui->highButton};
        if (block->aggressive >= 0 && block->aggressive <= 2)
            levels[block->aggressive]->setChecked(true);
    } else {
        // Has to come after the face-aware buttons are set above, because it clears that group
        // too.
        doDisableBASS();
    }
    ui->depthCheckBox->setChecked(block->contrastOn);
    m_depth.show(*block);
    // Uses the same codes as fillParams; any other mode leaves the previous choice checked.
    if (block->contrastMode == 0)
        ui->highContrastButton->setChecked(true);
    else if (block->contrastMode == 1)
        ui->highDefButton->setChecked(true);
    ui->skinDepthBiasCheckBox->setChecked(block->skinDepthOn);
    m_skinDepth.show(*block);
    if (block->skinDepthBias == 2)
        ui->normalButton->setChecked(true);
    else if (block->skinDepthBias == 3)
        ui->brightButton->setChecked(true);
    m_blackPoint.show(*block);
    ui->lightDiffusionCheckBox->setChecked(block->lightDiffusionOn);
    m_lightDiffusion.show(*block);
}

// The strength is kept as well as shown, since a later setParams would otherwise put the stored
// value back. When ASSOn is off or no strength is available, the kept one is dropped and the
// controls stay untouched.
void ToneWidget::updateAnalysis(QVEKParams *params, VEKDetector *analysis)
{
    const QSignalBlocker blocker(this);
    const VEKParams *block = layerZero(params);
    if (block && block->ASSOn && analysis && analysis->autoStrengthAvailable) {
        m_exposure.show(analysis->autoStrength);
        m_autoExposureStrength = analysis->autoStrength;
        m_autoExposureValid = true;
    } else {
        m_autoExposureValid = false;
    }
}
