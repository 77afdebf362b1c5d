#pragma once

#include "ui/panels/faceretouchpanel.h"

#include <memory>

namespace Ui
{
class FaceWidget;
}

// The FACE panel: face contouring, teeth whitening and lip sharpening with
// its grain.
class FaceWidget : public FaceRetouchPanel
{
    Q_OBJECT

  public:
    explicit FaceWidget(QWidget *parent = nullptr);
    ~FaceWidget() override;

  private:
    std::unique_ptr<Ui::FaceWidget> ui;
};
