#pragma once

#include "ui/panels/faceretouchpanel.h"

#include <QColor>

#include <memory>

namespace Ui
{
class MakeupWidget;
}

// The MAKEUP panel: skin toning with its area and foundation colour, and
// blush with its colour; colours come from swatches or from a hue, saturation
// and brightness picker. Unlike the other face panels it writes every field it
// owns, whatever the switches.
class MakeupWidget : public FaceRetouchPanel
{
    Q_OBJECT

  public:
    explicit MakeupWidget(QWidget *parent = nullptr);
    ~MakeupWidget() override;

  protected:
    void fillMore(VEKParams &block) override;
    void showMore(const VEKParams &block) override;

  private:
    std::unique_ptr<Ui::MakeupWidget> ui;
    // Both start as the default block's, so a fill before any show writes
    // valid colours.
    QColor m_foundationColor;
    QColor m_blushColor;
};
