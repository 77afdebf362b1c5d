#pragma once

#include "ui/panels/colorsamplerwidget.h"

// The blush colour chooser: twelve unnamed swatches, four to a row.
class BlushWidget : public ColorSamplerWidget
{
    Q_OBJECT

  public:
    explicit BlushWidget(QWidget *parent = nullptr);
};
