#pragma once

#include "ui/panels/fieldbinding.h"

#include <vector>

class QCheckBox;
class QWidget;

// One of the ten finishing adjustments of a layer (Color Temp to Saturation):
// its switch, and its value bound to the field table.
struct FinishingToneRow {
    QCheckBox *check;
    FieldBinding value;
    bool VEKParams::*onField;
};

// The ten rows of a form that names them "<stem>Checkbox", "<stem>Slider" and
// "<stem>SpinBox" (colorTemp, tint, exposure, contrast, highlights, shadows,
// whites, blacks, colorVibrance, saturation), in that order.
std::vector<FinishingToneRow> finishingToneRows(QWidget *form);
