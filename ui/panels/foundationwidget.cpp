/*
 * Sets up a colour list as one narrow column of swatches; colours and names run in the same order,
 * and the own-colour entry must stay last to match OwnColorRow.
 */
#include "ui/panels/foundationwidget.h"

#include <QListView>

FoundationWidget::FoundationWidget(QWidget *parent) : ColorSamplerWidget(parent)
{
    QListView *list = colorList();
    list->setResizeMode(QListView::Adjust);
    list->setWrapping(false);
    list->setSpacing(0);
    list->setFixedWidth(153);
    setColors({QColor(246, 213, 211), QColor(214, 155, 146), QColor(252, 136, 110), QColor(176, 84, 73),
               QColor(228, 144, 112)},
              {tr("White"), tr("Pale"), tr("Warm"), tr("Tan"), tr("Foundation")});
}
