/*
 * Sets up the inherited colour list as a fixed grid and fills it with blush colours, passing no
 * names.
 */
#include "ui/panels/blushwidget.h"

#include <QListView>

BlushWidget::BlushWidget(QWidget *parent) : ColorSamplerWidget(parent)
{
    QListView *list = colorList();
    list->setFlow(QListView::LeftToRight);
    list->setResizeMode(QListView::Adjust);
    list->setWrapping(true);
    list->setSpacing(0);
    // 38-pixel swatches, four to a row in three rows.
    list->setFixedHeight(115);
    // Four swatches take 4 x 38 = 152 pixels plus one; the height is 3 x 38 = 114 plus one.
    list->setFixedWidth(153);
    setColors({QColor(227, 129, 92), QColor(223, 143, 118), QColor(232, 135, 116), QColor(203, 136, 120),
               QColor(189, 105, 102), QColor(209, 126, 118), QColor(207, 127, 131), QColor(229, 126, 189),
               QColor(153, 105, 85), QColor(172, 56, 105), QColor(249, 119, 131), QColor(228, 120, 154)},
              {});
}
