/*
 * Moves the preprocessing fields between the first layer's block and the controls, translating the
 * exposure shift between its stored form and EV. The EV slider and spin box drive each other
 * through two handlers, and the slider's handler blocks the spin box to end the loop. setParams
 * blocks the panel's own signals while it shows a block, so showing values does not announce a
 * change. The corrective filter depends on the look list: until setLutEntries has supplied a
 * group, its check box cannot be checked.
 */
#include "ui/panels/preprocesswidget.h"

#include "model/params/qvekparams.h"
#include "ui/panels/lutcombo.h"
#include "ui_preprocesswidget.h"

#include <QSignalBlocker>
#include <QStandardItemModel>

#include <cmath>

namespace
{
// Runs inside the constructor's initializer list, because the two field bindings are built right
// after ui and take pointers to the form's widgets. The bindings must therefore stay declared
// after ui in the class.
Ui::PreprocessWidget *buildForm(QWidget *panel)
{
    auto *form = new Ui::PreprocessWidget;
    form->setupUi(panel);
    return form;
}

// The EV slider counts twentieths of an EV.
constexpr double kSliderStepsPerEv = 20.0;
} // namespace

PreprocessWidget::PreprocessWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(buildForm(this)),
      m_neutralDensity("iNeutralDensity", ui->ndStrengthSlider, ui->ndStrengthSpinBox, ui->ndCheckBox),
      m_lutStrength("iInLUTstrength", ui->lutStrengthSlider, ui->lutStrengthSpinBox, ui->lutStrengthLabel)
{
    setFixedWidth(305);
    // 100 steps at 20 steps per EV make 5 EV, the limit of the spin box; one step is its 0.05. The
    // ranges have to change together.
    ui->evSlider->setRange(-100, 100);
    ui->evSlider->setSingleStep(1);
    ui->evSlider->setPageStep(2);
    ui->evSlider->setDefaultValue(0);
    ui->evDoubleSpinBox->setRange(-5.0, 5.0);
    ui->evDoubleSpinBox->setSingleStep(0.05);
    ui->evDoubleSpinBox->setDecimals(2);
    if (const VekFieldInfo *ev = vekParamsField("iPreprocessEV"); ev && ev->label)
        ui->evLabel->setText(QCoreApplication::translate("VEKParams", ev->label));
    m_neutralDensity.show(100);
    m_lutStrength.show(100);

    // Panels of the column share the wheel rule: a control changes under the
    // wheel only once it has the focus.
    protectFromWheel();
    setGroupButton(ui->preprocessRadioButton);
    addActivationGroup({ui->evCheckBox, ui->evSlider, ui->evDoubleSpinBox, ui->evLabel});
    addActivationGroup({ui->ndCheckBox, ui->ndStrengthSlider, ui->ndStrengthSpinBox});
    addActivationGroup({ui->lutCheckBox, ui->lutComboBox, ui->lutStrengthSlider, ui->lutStrengthSpinBox,
                        ui->lutStrengthLabel});
    setupExpansion(QStringLiteral("ShowPreprocessTool"), QKeySequence(Qt::Key_P), ui->showButton);
    connect(ui->preprocessRadioButton, &QAbstractButton::toggled, this,
            &PreprocessWidget::preprocessRadioButtonToggled);

    // The slider sets the spin box quietly and at once, so the spin box holds
    // the new EV when the slider's queued change arrives, and one step is one
    // change.
    connect(ui->evSlider, &SliderWrapper::valueChanged, this, [this](int value) {
        const QSignalBlocker blocker(ui->evDoubleSpinBox);
        ui->evDoubleSpinBox->setValue(value / kSliderStepsPerEv);
    });
    connect(ui->evDoubleSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PreprocessWidget::evSpinboxChanged);

    emitChangedOnToggle(ui->preprocessRadioButton);
    for (QAbstractButton *button :
         std::initializer_list<QAbstractButton *>{ui->evCheckBox, ui->lutCheckBox, ui->ndCheckBox})
        emitChangedOnToggle(button);
    connect(ui->lutComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { emit changed(false); });
    for (SliderWrapper *slider : {ui->evSlider, ui->ndStrengthSlider, ui->lutStrengthSlider})
        emitChangedOnSlide(slider);
    for (SpinBoxWrapper *spin : {ui->ndStrengthSpinBox, ui->lutStrengthSpinBox})
        emitChangedOnSpin(spin);
    connect(ui->evDoubleSpinBox, &DoubleSpinBoxWrapper::valueChanged, this, [this] { emit changed(true); });
    connect(ui->helpButton, &QAbstractButton::clicked, this, &PreprocessWidget::helpButtonClicked);
    // Stays this way until setLutEntries brings a group.
    ui->lutCheckBox->setCheckable(false);
}

PreprocessWidget::~PreprocessWidget() = default;

// Moves the value one EV away from zero, then scales and flips it: EV 1.5 gives (1.5 + 1) x -20 =
// -50, EV -1.5 gives 50. EV 0 counts as positive and gives -20.
int PreprocessWidget::storedEv(double ev)
{
    const double sign = ev >= 0.0 ? 1.0 : -1.0;
    // Rounded, not truncated: EV 0.15 is 1.1499999... in binary and must
    // still store -23.
    return static_cast<int>(std::lround((ev + sign) * -kSliderStepsPerEv));
}

// Undoes storedEv: -50 / -20 is 2.5, less 1 is EV 1.5; 50 gives -2.5, plus 1 is EV -1.5. A stored
// 10 gives -0.5, which lies between the two branches and shows as 0.
double PreprocessWidget::shownEv(int stored)
{
    const double x = stored / -kSliderStepsPerEv;
    if (x >= 1.0)
        return x - 1.0;
    if (x <= -1.0)
        return x + 1.0;
    return 0.0;
}

// Rounds to the nearest slider step: 1.25 EV is step 25, while 0.07 EV comes to 1.4 and goes to
// step 1.
void PreprocessWidget::evSpinboxChanged(double value)
{
    ui->evSlider->setValue(static_cast<int>(std::lround(value * kSliderStepsPerEv)));
}

void PreprocessWidget::helpButtonClicked()
{
    openHelpPage(QStringLiteral("v3-help-preprocessgroup.html"));
}

void PreprocessWidget::preprocessRadioButtonToggled(bool b)
{
    showHelpIcon(ui->helpButton, b);
}

void PreprocessWidget::setLutEntries(const QVector<LutGroupEntries> &groups)
{
    ui->lutComboBox->clear();
    auto *model = new QStandardItemModel(ui->lutComboBox);
    for (const LutGroupEntries &group : groups) {
        auto *header = new QStandardItem(group.name);
        // Enabled without being selectable. The header gets no identifier either, so currentLutId
        // reads the zero identifier from it.
        header->setFlags(Qt::ItemIsEnabled);
        for (const LutEntry &look : group.looks) {
            auto *item = new QStandardItem(look.name);
            item->setData(look.id, Qt::UserRole);
            item->setToolTip(look.name);
            header->appendRow(item);
        }
        model->appendRow(header);
    }
    ui->lutComboBox->setModel(model);
    m_lutGroupCount = groups.size();
    // An uncheckable button ignores setChecked and reports itself unchecked, so with an empty list
    // fillParams writes binLUT as false and leaves inLUT alone.
    ui->lutCheckBox->setCheckable(m_lutGroupCount > 0);
}

void PreprocessWidget::fillParams(QVEKParams *params)
{
    VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    block->bGroupPreprocess = ui->preprocessRadioButton->isChecked();
    block->bPreprocessEV = ui->evCheckBox->isChecked();
    // With the switch off the stored shift stays as it was, so it is still there when the switch
    // comes back on. inLUT below follows the same rule.
    if (block->bPreprocessEV)
        block->iPreprocessEV = storedEv(ui->evDoubleSpinBox->value());
    block->bNeutralDensity = ui->ndCheckBox->isChecked();
    m_neutralDensity.write(*block);
    block->binLUT = ui->lutCheckBox->isChecked();
    if (block->binLUT)
        block->inLUT = currentLutId(ui->lutComboBox);
    m_lutStrength.write(*block);
}

void PreprocessWidget::setParams(QVEKParams *params)
{
    const VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    const QSignalBlocker blocker(this);
    ui->preprocessRadioButton->setChecked(block->bGroupPreprocess);
    ui->evCheckBox->setChecked(block->bPreprocessEV);
    const double ev = shownEv(block->iPreprocessEV);
    {
        // Without this the spin box would move the slider through evSpinboxChanged; the slider is
        // set explicitly below from the same EV.
        const QSignalBlocker spinBlocker(ui->evDoubleSpinBox);
        ui->evDoubleSpinBox->setValue(ev);
    }
    ui->evSlider->setValue(static_cast<int>(std::lround(ev * kSliderStepsPerEv)));
    ui->ndCheckBox->setChecked(block->bNeutralDensity);
    m_neutralDensity.show(*block);
    ui->lutCheckBox->setChecked(block->binLUT);
    m_lutStrength.show(*block);
    showLutId(ui->lutComboBox, block->inLUT);
}

// No control of this panel depends on the analysis.
void PreprocessWidget::updateAnalysis(QVEKParams *, VEKDetector *) {}
