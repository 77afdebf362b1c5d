#pragma once

#include "ui/panels/faceretouchpanel.h"

#include <memory>

namespace Ui
{
class SkinWidget;
}

// The SKIN panel: skin smoothing with its area and kind, blemish removal,
// infrared removal and shine removal.
class SkinWidget : public FaceRetouchPanel
{
    Q_OBJECT

  public:
    explicit SkinWidget(QWidget *parent = nullptr);
    ~SkinWidget() override;

  private:
    std::unique_ptr<Ui::SkinWidget> ui;
};
