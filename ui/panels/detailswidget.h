#pragma once

#include "ui/panels/fieldbinding.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/vekparamsfill.h"

#include <memory>

namespace Ui
{
class DetailsWidget;
}

// The DETAILS panel: Sharpening, Noise removal with its preset, and the noise
// Strength and Details offsets. Works on layer 0; the analysis says whether
// noise was detected, and so whether noise removal may be switched.
class DetailsWidget : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    explicit DetailsWidget(QWidget *parent = nullptr);
    ~DetailsWidget() override;

    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

    void applyAutoCollapse() override;

  private slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);

  private:
    // The Strength and Details rows are usable while the panel is on and
    // either noise removal is on or the last analysis found noise.
    void enableNoiseRows();

    std::unique_ptr<Ui::DetailsWidget> ui;
    bool m_noiseDetected = false;
    FieldBinding m_sharpening;
    FieldBinding m_noiseStrength;
    FieldBinding m_noiseDetail;
};
