#pragma once

#include <QComboBox>

// A combo box that draws its current text right-aligned (mirrored for
// right-to-left layouts), without the item's icon.
class RightAlignedComboBox : public QComboBox
{
  public:
    explicit RightAlignedComboBox(QWidget *parent = nullptr);

  protected:
    void paintEvent(QPaintEvent *event) override;
};
