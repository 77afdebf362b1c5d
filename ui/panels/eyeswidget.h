#pragma once

#include "ui/panels/faceretouchpanel.h"

#include <memory>

namespace Ui
{
class EyesWidget;
}

// The EYES panel: automatic red-eye correction, eye enhancement and
// enlargement, dark-circle removal and catchlights with their shape.
class EyesWidget : public FaceRetouchPanel
{
    Q_OBJECT

  public:
    explicit EyesWidget(QWidget *parent = nullptr);
    ~EyesWidget() override;

  protected:
    void fillMore(VEKParams &block) override;
    void showMore(const VEKParams &block) override;

  private:
    std::unique_ptr<Ui::EyesWidget> ui;
};
