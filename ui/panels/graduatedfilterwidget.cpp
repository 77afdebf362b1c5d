/*
 * Edits two mask layers, 1 for inside or top and 2 for outside or bottom, of which the controls
 * show one at a time. Edits go into a working copy: controlsChanged writes the shown layer and
 * both masks there and emits changed, and fillParams copies the panel's fields on to the photo. In
 * the other direction setParams replaces the working copy and showWorkingCopy loads the controls
 * from it. m_currentLayer decides which layer the controls read and write. Signals are blocked
 * while loading, which also tells controlsChanged not to write.
 */
#include "ui/panels/graduatedfilterwidget.h"

#include "base/sharedconstants.h"
#include "model/params/qvekparams.h"
#include "model/params/staticdefaults.h"
#include "model/presets/vignettepreset.h"
#include "ui/display/imagepointselectionwidget.h"
#include "ui/panels/gradientpresetcombo.h"
#include "ui/panels/lutcombo.h"
#include "ui_graduatedfilterwidget.h"

#include <QAction>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace
{

Ui::GraduatedFilterWidget *buildForm(QWidget *panel)
{
    auto *form = new Ui::GraduatedFilterWidget;
    form->setupUi(panel);
    return form;
}

// Range before value, because Qt's sliders and spin boxes clamp a value to the range they have at
// that moment: 200 would be cut to 100 in a range ending at 100.
void setPair(SliderWrapper *slider, SpinBoxWrapper *spin, int low, int high, int value)
{
    slider->setRange(low, high);
    spin->setRange(low, high);
    slider->setValue(value);
    spin->setValue(value);
}

void showPair(SliderWrapper *slider, SpinBoxWrapper *spin, int value)
{
    slider->setValue(value);
    spin->setValue(value);
}

} // namespace

GraduatedFilterWidget::GraduatedFilterWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(buildForm(this)),
      m_working(std::make_unique<QVEKParams>(QVEKParams::kLayerCount))
{
    m_rows = finishingToneRows(this);
    // The form decides which side is shown first; from here on the slots of the two side buttons
    // keep this in step.
    m_currentLayer = ui->insideButton->isChecked() ? 1 : 2;

    const VEKLayerMask &defaultMask = defaultLayerMask();
    const VEKParams &defaults = defaultCorrectionParams();
    // Set before the connections below, so filling in these start values does not run
    // controlsChanged.
    setPair(ui->strengthSlider, ui->strengthSpinBox, 0, 100, 100);
    setPair(ui->shapeSlider, ui->shapeSpinBox, -100, 100, 0);
    setPair(ui->sizeSlider, ui->sizeSpinBox, 0, 200, 100);
    setPair(ui->featherSlider, ui->featherSpinBox, 0, 100, 50);
    setPair(ui->rotationSlider, ui->rotationSpinBox, -90, 90, 0);
    setPair(ui->skyEnhancementStrengthSlider, ui->skyEnhancementStrengthSpinBox, 0, 200, 100);
    setPair(ui->foliageEnhancement1StrengthSlider, ui->foliageEnhancement1StrengthSpinBox, 0, 200, 100);
    setPair(ui->foliageEnhancement2StrengthSlider, ui->foliageEnhancement2StrengthSpinBox, 0, 200, 100);

    protectFromWheel();
    setGroupButton(ui->graduatedFilterRadioButton);
    addActivationGroup({ui->radialGradientButton});
    addActivationGroup({ui->linearGradientButton});
    addActivationGroup({ui->centerButton});
    addActivationGroup({ui->insideButton});
    addActivationGroup({ui->outsideButton});
    addActivationGroup({ui->presetComboBox});
    addActivationGroup({ui->strengthSlider, ui->strengthSpinBox});
    addActivationGroup({ui->shapeSlider, ui->shapeSpinBox});
    addActivationGroup({ui->sizeSlider, ui->sizeSpinBox});
    addActivationGroup({ui->featherSlider, ui->featherSpinBox});
    addActivationGroup({ui->rotationSlider, ui->rotationSpinBox});
    for (const FinishingToneRow &row : m_rows) {
        const QString stem = row.check->objectName().chopped(int(qstrlen("Checkbox")));
        addActivationGroup({row.check, findChild<QWidget *>(stem + QLatin1String("Slider")),
                            findChild<QWidget *>(stem + QLatin1String("SpinBox"))});
    }
    addActivationGroup({ui->skyEnhancementCheckbox, ui->skyEnhancementStrengthSlider,
                        ui->skyEnhancementStrengthSpinBox, ui->skyEnhancementComboBox});
    // Two looks share one switch, so both strengths and both lists stand behind the same check
    // box.
    addActivationGroup({ui->foliageEnhancementCheckBox, ui->foliageEnhancement1StrengthSlider,
                        ui->foliageEnhancement1StrengthSpinBox, ui->foliageEnhancement1ComboBox,
                        ui->foliageEnhancement2StrengthSlider, ui->foliageEnhancement2StrengthSpinBox,
                        ui->foliageEnhancement2ComboBox});
    setupShowAction(QString::fromLatin1(SharedConstants::kShowGraduatedFilterSetting), new QAction(this),
                    ui->showButton);
    // The order of the two calls matters: the first button becomes the panel's own, which
    // auto-collapse folds, and this one keeps its arrow and setting to itself.
    setupShowAction(QString::fromLatin1(SharedConstants::kShowGraduatedFilterFinishingSetting),
                    new QAction(this), ui->finishingToolsShowButton);

    // Toggles, combo boxes and clicks reach the handler at once; slider and
    // spin box steps queued, when both halves of a pair agree.
    std::vector<QAbstractButton *> toggles = {ui->graduatedFilterRadioButton, ui->skyEnhancementCheckbox,
                                              ui->foliageEnhancementCheckBox};
    for (const FinishingToneRow &row : m_rows)
        toggles.push_back(row.check);
    for (QAbstractButton *button : toggles)
        connect(button, &QAbstractButton::toggled, this, [this] { controlsChanged(false, false); });
    // Only these four sliders announce maskChanging while they move; the spin boxes and the
    // strength slider change the masks too but pass false.
    SliderWrapper *const geometrySliders[] = {ui->shapeSlider, ui->sizeSlider, ui->featherSlider,
                                              ui->rotationSlider};
    for (SliderWrapper *slider : findChildren<SliderWrapper *>()) {
        const bool geometry = std::find(std::begin(geometrySliders), std::end(geometrySliders), slider) !=
                              std::end(geometrySliders);
        connect(
            slider, &SliderWrapper::valueChanged, this,
            [this, geometry](int, bool moving) { controlsChanged(moving, geometry); }, Qt::QueuedConnection);
    }
    for (SpinBoxWrapper *spin : findChildren<SpinBoxWrapper *>())
        connect(
            spin, &SpinBoxWrapper::valueChanged, this,
            [this](int, bool moving) { controlsChanged(moving, false); }, Qt::QueuedConnection);
    for (QComboBox *combo :
         {ui->skyEnhancementComboBox, ui->foliageEnhancement1ComboBox, ui->foliageEnhancement2ComboBox})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this] { controlsChanged(false, false); });
    // Uses clicked, not toggled, so that showMaskGeometry can check a gradient button without
    // running this. The slots connected by name in setupUi come first, so after Invert the layers
    // are already swapped and the other side is shown when controlsChanged reads the controls.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->radialGradientButton),
                                    static_cast<QAbstractButton *>(ui->linearGradientButton),
                                    static_cast<QAbstractButton *>(ui->invertButton)})
        connect(button, &QAbstractButton::clicked, this, [this] { controlsChanged(false, false); });
    connect(ui->centerButton, &ImagePointSelectionWidget::selectedPointChanged, this,
            [this](QPointF, bool moving) { controlsChanged(moving, false); });
    for (SliderWrapper *slider : geometrySliders)
        connect(slider, &SliderWrapper::slidingStopped, this, &GraduatedFilterWidget::maskChangeFinished);

    for (const FinishingToneRow &row : m_rows)
        row.value.show(0);
    for (SliderWrapper *slider : {ui->shapeSlider, ui->rotationSlider})
        slider->setDefaultValue(0);
    // Slider defaults are in shown units: a feather of 0.5 is 50, and strength is the reverse of
    // transparency, so 0.0 is 100.
    ui->featherSlider->setDefaultValue(double(defaultMask.feather) * 100.0);
    ui->strengthSlider->setDefaultValue((1.0 - double(defaultMask.transparency)) * 100.0);
    ui->sizeSlider->setDefaultValue(100);
    ui->skyEnhancementStrengthSlider->setDefaultValue(defaults.iBuiltinInLutSky);
    ui->foliageEnhancement1StrengthSlider->setDefaultValue(defaults.iBuiltinInLutFoliageGreen);
    ui->foliageEnhancement2StrengthSlider->setDefaultValue(defaults.iBuiltinInLutFoliageBrown);

    fillGradientPresetCombo(ui->presetComboBox, this);
    setSkyCheckable(false);
    setFoliageCheckable(false);
    ui->content->layout()->setContentsMargins(0, 0, 7, 6);
}

GraduatedFilterWidget::~GraduatedFilterWidget() = default;

void GraduatedFilterWidget::applyAutoCollapse()
{
    collapseWithGroupSwitch();
}

QComboBox *GraduatedFilterWidget::skyCombo() const
{
    return ui->skyEnhancementComboBox;
}

QComboBox *GraduatedFilterWidget::foliageGreenCombo() const
{
    return ui->foliageEnhancement1ComboBox;
}

QComboBox *GraduatedFilterWidget::foliageBrownCombo() const
{
    return ui->foliageEnhancement2ComboBox;
}

// A box that is not checkable ignores setChecked, so it cannot show the stored state, and
// controlsChanged then leaves that state alone. Making it checkable does not load the state;
// showWorkingCopy does.
void GraduatedFilterWidget::setSkyCheckable(bool checkable)
{
    ui->skyEnhancementCheckbox->setCheckable(checkable);
}

void GraduatedFilterWidget::setFoliageCheckable(bool checkable)
{
    ui->foliageEnhancementCheckBox->setCheckable(checkable);
}

void GraduatedFilterWidget::setGlobalOperationsManager(GlobalOperationsManager *manager)
{
    ui->centerButton->setGlobalOperationsManager(manager);
}

void GraduatedFilterWidget::activeImageAreaChanged(int, ImageArea *newArea)
{
    ui->centerButton->setImageArea(newArea);
}

void GraduatedFilterWidget::on_graduatedFilterRadioButton_toggled(bool checked)
{
    showHelpIcon(ui->helpButton, checked);
}

void GraduatedFilterWidget::on_helpButton_clicked()
{
    openHelpPage(QStringLiteral("v3-help-graduatedgroup.html"));
}

void GraduatedFilterWidget::on_radialGradientButton_clicked()
{
    setRadialMode(true);
}

void GraduatedFilterWidget::on_linearGradientButton_clicked()
{
    setRadialMode(false);
}

// Changes texts and visibility only; the masks are written by writeMasks. Shape is hidden for a
// linear gradient, where showMaskGeometry also sets it to 0.
void GraduatedFilterWidget::setRadialMode(bool radial)
{
    ui->insideButton->setText(radial ? tr("INSIDE") : tr("TOP"));
    ui->outsideButton->setText(radial ? tr("OUTSIDE") : tr("BOTTOM"));
    ui->labelShape->setVisible(radial);
    ui->shapeSlider->setVisible(radial);
    ui->shapeSpinBox->setVisible(radial);
}

// Emits no changed, as switching sides only shows other values. The side left behind needs no
// saving here, because controlsChanged stores edits as they are made.
void GraduatedFilterWidget::on_insideButton_clicked()
{
    m_currentLayer = 1;
    showWorkingCopy();
}

void GraduatedFilterWidget::on_outsideButton_clicked()
{
    m_currentLayer = 2;
    showWorkingCopy();
}

void GraduatedFilterWidget::on_invertButton_clicked()
{
    // Swaps the layers and then clicks the button of the other side, so the controls follow the
    // shown adjustments to their new layer. With side 1 shown and an exposure of 20, the 20 moves
    // to layer 2 and is shown there.
    m_working->swapLayers(1, 2);
    (m_currentLayer == 1 ? ui->outsideButton : ui->insideButton)->click();
    emit changed(false);
}

void GraduatedFilterWidget::on_presetComboBox_activated(const QString &presetName)
{
    // With an unknown name the working copy stays as it was and the controls are merely reloaded.
    applyGradientPreset(*m_working, presetName);
    showWorkingCopy();
    emit changed(false);
}

void GraduatedFilterWidget::writeMasks()
{
    // Both masks come from the same controls and differ only by the layer number passed on, which
    // is why showWorkingCopy reads the geometry back from mask 1 alone.
    const QPointF centre = ui->centerButton->point();
    for (int layer = 1; layer <= 2; ++layer)
        setMaskGeometry(m_working->layerMask(layer), layer, ui->radialGradientButton->isChecked(),
                        ui->shapeSlider->value(), ui->sizeSlider->value(), ui->featherSlider->value(),
                        ui->rotationSlider->value(), float(centre.x()), float(centre.y()),
                        ui->strengthSlider->value());
}

void GraduatedFilterWidget::controlsChanged(bool moving, bool geometry)
{
    // Blocked signals mean that the controls are being loaded: a write now would overwrite the
    // working copy with half-loaded controls. The emits below are silent then as well.
    if (!signalsBlocked()) {
        VEKParams &block = m_working->layerParams(m_currentLayer);
        const bool on = ui->graduatedFilterRadioButton->isChecked();
        block.bGroupFinishing = on;
        for (const FinishingToneRow &row : m_rows) {
            block.*row.onField = row.check->isChecked();
            row.value.write(block);
        }
        // A row without listed looks cannot show its switch: the stored one stays.
        if (ui->skyEnhancementCheckbox->isCheckable()) {
            // The chosen look is stored only with the switch on, so switching it off keeps the
            // last one. The strength is stored either way.
            block.bBuiltinInLutSky = ui->skyEnhancementCheckbox->isChecked();
            if (block.bBuiltinInLutSky)
                block.guidBuiltinInlutSky = currentLutId(ui->skyEnhancementComboBox);
        }
        block.iBuiltinInLutSky = ui->skyEnhancementStrengthSlider->value();
        if (ui->foliageEnhancementCheckBox->isCheckable()) {
            block.bBuiltinInLutFoliage = ui->foliageEnhancementCheckBox->isChecked();
            if (block.bBuiltinInLutFoliage) {
                block.guidBuiltinInlutFoliageGreen = currentLutId(ui->foliageEnhancement1ComboBox);
                block.guidBuiltinInlutFoliageBrown = currentLutId(ui->foliageEnhancement2ComboBox);
            }
        }
        block.iBuiltinInLutFoliageGreen = ui->foliageEnhancement1StrengthSlider->value();
        block.iBuiltinInLutFoliageBrown = ui->foliageEnhancement2StrengthSlider->value();
        // The colour group has no control here; it is on when sky or foliage is.
        block.bGroupColor = block.bBuiltinInLutSky || block.bBuiltinInLutFoliage;
        writeMasks();
        m_working->setLayersEnabled(on);
    }
    // Comes before changed, and only while a geometry slider moves; slidingStopped later ends it
    // with maskChangeFinished.
    if (moving && geometry)
        emit maskChanging();
    emit changed(moving);
}

void GraduatedFilterWidget::fillParams(QVEKParams *params)
{
    // Indexes 1 and 2 need at least three layers on both sides; otherwise the photo is left as it
    // is.
    if (!params || params->layerCount() < 3 || m_working->layerCount() < 3)
        return;
    // Copies field by field, so whatever else the photo keeps in these layers survives. Values
    // come from the working copy, not the controls, which show only one of the two layers.
    for (int layer = 1; layer <= 2; ++layer) {
        VEKParams &block = params->layerParams(layer);
        const VEKParams &from = m_working->layerParams(layer);
        params->layerMask(layer) = m_working->layerMask(layer);
        // Taken from the button for both layers, since controlsChanged sets the flag only in the
        // shown one.
        block.bGroupFinishing = ui->graduatedFilterRadioButton->isChecked();
        for (const FinishingToneRow &row : m_rows) {
            block.*row.onField = from.*row.onField;
            // Moves the stored number itself, without the rounding to whole steps that a trip
            // through the controls brings.
            setVekFieldNumber(block, row.value.field(), vekFieldNumber(from, row.value.field()));
        }
        block.bBuiltinInLutSky = from.bBuiltinInLutSky;
        block.guidBuiltinInlutSky = from.guidBuiltinInlutSky;
        block.iBuiltinInLutSky = from.iBuiltinInLutSky;
        block.bBuiltinInLutFoliage = from.bBuiltinInLutFoliage;
        block.guidBuiltinInlutFoliageGreen = from.guidBuiltinInlutFoliageGreen;
        block.iBuiltinInLutFoliageGreen = from.iBuiltinInLutFoliageGreen;
        block.guidBuiltinInlutFoliageBrown = from.guidBuiltinInlutFoliageBrown;
        block.iBuiltinInLutFoliageBrown = from.iBuiltinInLutFoliageBrown;
        block.bGroupColor = block.bBuiltinInLutSky || block.bBuiltinInLutFoliage;
    }
    params->setLayersEnabled(m_working->layersEnabled());
}

void GraduatedFilterWidget::setParams(QVEKParams *params)
{
    if (!params || params->layerCount() < 3)
        return;
    // Outlasts the nested blocker in showWorkingCopy, which on ending restores this blocked state
    // instead of unblocking.
    const QSignalBlocker blocker(this);
    *m_working = *params;
    showWorkingCopy();
}

void GraduatedFilterWidget::updateAnalysis(QVEKParams *, VEKDetector *) {}

void GraduatedFilterWidget::showWorkingCopy()
{
    // Check boxes and combo boxes report directly while they are set below; with the panel
    // blocked, controlsChanged stores nothing. The help icon still follows the group switch, since
    // only the panel's own signals are held back.
    const QSignalBlocker blocker(this);
    ui->graduatedFilterRadioButton->setChecked(m_working->layersEnabled());
    selectMatchingGradientPreset(ui->presetComboBox, *m_working);
    showMaskGeometry(m_working->layerMask(1));

    const VEKParams &block = m_working->layerParams(m_currentLayer);
    for (const FinishingToneRow &row : m_rows) {
        row.check->setChecked(block.*row.onField);
        row.value.show(block);
    }
    ui->skyEnhancementCheckbox->setChecked(block.bBuiltinInLutSky);
    showPair(ui->skyEnhancementStrengthSlider, ui->skyEnhancementStrengthSpinBox, block.iBuiltinInLutSky);
    showLutId(ui->skyEnhancementComboBox, block.guidBuiltinInlutSky);
    ui->foliageEnhancementCheckBox->setChecked(block.bBuiltinInLutFoliage);
    showPair(ui->foliageEnhancement1StrengthSlider, ui->foliageEnhancement1StrengthSpinBox,
             block.iBuiltinInLutFoliageGreen);
    showPair(ui->foliageEnhancement2StrengthSlider, ui->foliageEnhancement2StrengthSpinBox,
             block.iBuiltinInLutFoliageBrown);
    showLutId(ui->foliageEnhancement1ComboBox, block.guidBuiltinInlutFoliageGreen);
    showLutId(ui->foliageEnhancement2ComboBox, block.guidBuiltinInlutFoliageBrown);
}

void GraduatedFilterWidget::showMaskGeometry(const VEKLayerMask &mask)
{
    const bool radial = mask.type == MASK_RADIAL;
    (radial ? ui->radialGradientButton : ui->linearGradientButton)->setChecked(true);
    setRadialMode(radial);
    showPair(ui->featherSlider, ui->featherSpinBox, qRound(mask.feather * 100.0f));
    // Cut toward zero, not rounded: 12.9 shows as 12 and -12.9 as -12.
    showPair(ui->rotationSlider, ui->rotationSpinBox, int(std::trunc(mask.angle)));
    showPair(ui->strengthSlider, ui->strengthSpinBox, qRound((1.0f - mask.transparency) * 100.0f));
    ui->centerButton->setPoint(QPointF(mask.centerX, mask.centerY));

    int size = 100;
    // Stays 0 for linear masks and for a radial one without width or height, where no ratio can be
    // formed.
    int shape = 0;
    if (radial) {
        const double w = mask.width, h = mask.height;
        // The diagonal of width and height from 0.1 to 2.0 maps to 0 to 200: 1.05 gives 0.95 * 200
        // / 1.9 = 100.
        size = qRound((std::sqrt(w * w + h * h) - 0.1) * 200.0 / 1.9);
        if (h > 0.0 && w > 0.0) {
            const double r = w / h;
            // Two straight parts meet at 0 for equal sides: a ratio of 10 gives 100 and 5.5 gives
            // 50, while 0.1 gives -100 and 0.55 gives -50.
            shape = r > 1.0 ? qRound((r - 1.0) * 100.0 / 9.0) : qRound((r - 0.1) * 100.0 / 0.9 - 100.0);
        }
    } else {
        const bool top = mask.type == MASK_TOP;
        // For a top mask with centerY 0.5 and height 0.25, o is 0.5 and the size 200 - 0.25 * 200
        // / 0.5 = 100.
        const double o = top ? 1.0 - double(mask.centerY) : double(mask.centerY);
        const double divisor = top ? o : 1.0;
        // A top mask centred on the top edge has no distance to divide by.
        if (divisor != 0.0)
            size = qRound(200.0 - (o - double(mask.height)) * 200.0 / divisor);
    }
    showPair(ui->sizeSlider, ui->sizeSpinBox, size);
    showPair(ui->shapeSlider, ui->shapeSpinBox, shape);
}
