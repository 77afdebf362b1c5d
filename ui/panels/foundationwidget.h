#pragma once

#include "ui/panels/colorsamplerwidget.h"

// The foundation colour chooser: five named swatches in a column. The last,
// "Foundation", stands for a colour of the user's own.
class FoundationWidget : public ColorSamplerWidget
{
    Q_OBJECT

  public:
    explicit FoundationWidget(QWidget *parent = nullptr);

    // The row that stands for an own colour.
    static constexpr int OwnColorRow = 4;
};
