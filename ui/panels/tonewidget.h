#pragma once

#include "ui/panels/fieldbinding.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/vekparamsfill.h"

#include <memory>

namespace Ui
{
class ToneWidget;
}

// The TONE panel: exposure with automatic strength selection and its level,
// face-aware exposure, black point, depth with its mode, skin and depth bias,
// light diffusion. Works on layer 0.
class ToneWidget : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    explicit ToneWidget(QWidget *parent = nullptr);
    ~ToneWidget() override;

    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

    void applyAutoCollapse() override;

  private slots:
    // Manual exposure: no level and no face-aware choice stays checked, so the
    // next fill writes ASSOn and bFAE false.
    void doDisableBASS();
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);

  private:
    std::unique_ptr<Ui::ToneWidget> ui;
    FieldBinding m_exposure;
    FieldBinding m_blackPoint;
    FieldBinding m_depth;
    FieldBinding m_skinDepth;
    FieldBinding m_lightDiffusion;
    bool m_levelClicked = false;
    bool m_autoExposureValid = false;
    int m_autoExposureStrength = 0;
};
