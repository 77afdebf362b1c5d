/*
 * Edits the finishing adjustments and the blend of one layer through a panel whose controls hold
 * the state; it keeps no copy of the parameters. fillParams writes the controls into the photo's
 * block and mask. setParams runs that same path on a copy to find out whether the controls need
 * reloading at all.
 */
#include "ui/panels/finishingtoolswidget.h"

#include "base/sharedconstants.h"
#include "model/params/qvekparams.h"
#include "ui_finishingtoolswidget.h"

#include <QAction>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace
{
// Layers count from 0, so layer 3 needs a layerCount of at least 4; with fewer layers, or no
// params, the callers get null and do nothing.
VEKParams *finishingLayer(QVEKParams *params)
{
    return params && params->layerCount() > FinishingToolsWidget::kFinishingLayer
               ? &params->layerParams(FinishingToolsWidget::kFinishingLayer)
               : nullptr;
}

// Qt's fuzzy comparison of two floats.
bool fuzzyEqual(float a, float b)
{
    // The tolerance is relative to the smaller value: 0.5 and 0.500001 are equal (0.1 <= 0.5), 0.5
    // and 0.50001 are not (1 > 0.5), and 0 equals only 0.
    return std::abs(a - b) * 100000.f <= std::min(std::abs(a), std::abs(b));
}

constexpr int kMaskAll = 1;
constexpr int kMaskNone = 0;
} // namespace

FinishingToolsWidget::FinishingToolsWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(new Ui::FinishingToolsWidget)
{
    ui->setupUi(this);
    m_rows = finishingToneRows(this);
    setFixedWidth(305);
    ui->strengthSlider->setRange(0, 100);
    ui->strengthSpinBox->setRange(0, 100);
    ui->strengthSlider->setValue(100);
    ui->strengthSpinBox->setValue(100);
    // A default mask lets the layer act fully: Blend 100.
    ui->strengthSlider->setDefaultValue(100);

    protectFromWheel();
    setGroupButton(ui->finishingToolsRadioButton);
    for (const FinishingToneRow &row : m_rows) {
        // Cuts the 8 letters of "Checkbox" off, so colorTempCheckbox gives colorTemp and from it
        // colorTempSlider and colorTempSpinBox. The check box goes first in the list, as the first
        // widget is the switch that a click turns on.
        const QString stem = row.check->objectName().chopped(int(qstrlen("Checkbox")));
        addActivationGroup({row.check, findChild<QWidget *>(stem + QLatin1String("Slider")),
                            findChild<QWidget *>(stem + QLatin1String("SpinBox"))});
    }
    addActivationGroup({ui->strengthLabel, ui->strengthSlider, ui->strengthSpinBox});
    setupShowAction(QString::fromLatin1(SharedConstants::kShowFinishingToolsSetting), new QAction(this),
                    ui->showButton);

    connect(ui->finishingToolsRadioButton, &QAbstractButton::toggled, this, &GenericToolWidget::changed);
    for (const FinishingToneRow &row : m_rows)
        emitChangedOnToggle(row.check);
    for (SliderWrapper *slider : findChildren<SliderWrapper *>())
        emitChangedOnSlide(slider);
    for (SpinBoxWrapper *spin : findChildren<SpinBoxWrapper *>())
        emitChangedOnSpin(spin);
    ui->content->layout()->setContentsMargins(0, 0, 5, 0);
}

FinishingToolsWidget::~FinishingToolsWidget() = default;

void FinishingToolsWidget::applyAutoCollapse()
{
    collapseWithGroupSwitch();
}

void FinishingToolsWidget::on_finishingToolsRadioButton_toggled(bool checked)
{
    showHelpIcon(ui->helpButton, checked);
}

void FinishingToolsWidget::on_helpButton_clicked()
{
    openHelpPage(QStringLiteral("v3-help-graduatedgroup.html"));
}

void FinishingToolsWidget::fillParams(QVEKParams *params)
{
    VEKParams *block = finishingLayer(params);
    if (!block)
        return;
    block->bGroupFinishing = ui->finishingToolsRadioButton->isChecked();
    for (const FinishingToneRow &row : m_rows) {
        block->*row.onField = row.check->isChecked();
        row.value.write(*block);
    }
    VEKLayerMask &mask = params->layerMask(kFinishingLayer);
    mask.type = block->bGroupFinishing ? kMaskAll : kMaskNone;
    // Transparency runs against Blend: 80 is stored as 0.2, and setParams shows 0.2 as 80 again.
    mask.transparency = static_cast<float>(1.0 - ui->strengthSlider->value() / 100.0);
}

void FinishingToolsWidget::setParams(QVEKParams *params)
{
    const VEKParams *block = finishingLayer(params);
    if (!block)
        return;
    // Blocks this panel's signals, so check boxes that flip during loading, which are wired
    // directly, do not announce a user change.
    const QSignalBlocker blocker(this);
    // Starting from a copy of the photo makes the fields the panel does not write equal by
    // themselves, so the comparison is decided by the panel's own fields.
    QVEKParams produced = *params;
    fillParams(&produced);
    if (!paramsEqual(produced.layerParams(kFinishingLayer), *block)) {
        ui->finishingToolsRadioButton->setChecked(block->bGroupFinishing);
        for (const FinishingToneRow &row : m_rows) {
            row.check->setChecked(block->*row.onField);
            row.value.show(*block);
        }
    }
    // The mask lies outside the layer's block, so paramsEqual does not see it and Blend is
    // compared on its own.
    const float shown = produced.layerMask(kFinishingLayer).transparency;
    const float given = params->layerMask(kFinishingLayer).transparency;
    if (!fuzzyEqual(shown, given)) {
        const int blend = static_cast<int>(std::lround((1.0 - given) * 100.0));
        ui->strengthSlider->setValue(blend);
        ui->strengthSpinBox->setValue(blend);
    }
}

void FinishingToolsWidget::updateAnalysis(QVEKParams *, VEKDetector *) {}
