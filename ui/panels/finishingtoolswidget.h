#pragma once

#include "ui/panels/finishingtonerows.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/vekparamsfill.h"

#include <memory>
#include <vector>

class QCheckBox;

namespace Ui
{
class FinishingToolsWidget;
}

// The FINISHING TOOLS panel: ten adjustments of -100..100, each with its own
// switch, in the finishing layer (layer 3), and Blend, the opacity of that
// layer's mask (mask 3). Works on the photo's whole parameter object, so the
// main window hands its result over as a whole.
class FinishingToolsWidget : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    static constexpr int kFinishingLayer = 3;

    explicit FinishingToolsWidget(QWidget *parent = nullptr);
    ~FinishingToolsWidget() override;

    // Writes the finishing fields, bGroupFinishing and mask 3 into layer 3;
    // every other field of the layer keeps the photo's value.
    void fillParams(QVEKParams *params) override;
    // Reloads the controls only where they would not already produce params.
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

    void applyAutoCollapse() override;

  private slots:
    void on_finishingToolsRadioButton_toggled(bool checked);
    void on_helpButton_clicked();

  private:
    std::unique_ptr<Ui::FinishingToolsWidget> ui;
    std::vector<FinishingToneRow> m_rows;
};
