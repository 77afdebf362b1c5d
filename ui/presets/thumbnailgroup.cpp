/*
 * Lays tiles out in a grid two to a row and turns left mouse events into signals. setExpanded
 * changes the layout's top margin, the frame's visibility and the check mark together, so the
 * three cannot disagree. The mouse handlers never pass an event to QGroupBox, so a click shows no
 * effect until a listener answers by calling setExpanded or setSelected.
 */
#include "ui/presets/thumbnailgroup.h"

#include "ui_thumbnailgroup.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>

ThumbnailGroup::ThumbnailGroup(QWidget *parent) : QGroupBox(parent), ui(new Ui::ThumbnailGroup)
{
    ui->setupUi(this);
    collapse();
}

ThumbnailGroup::~ThumbnailGroup() = default;

void ThumbnailGroup::setExpanded(bool expanded)
{
    ui->verticalLayout->setContentsMargins(0, expanded ? 15 : 1, 0, 0);
    ui->contentsFrame->setVisible(expanded);
    setChecked(expanded);
}

void ThumbnailGroup::setSelected(bool selected)
{
    setProperty("itemSelected", selected);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void ThumbnailGroup::addTile(QWidget *tile)
{
    // The count before adding is the new tile's index: with three tiles present, the fourth goes
    // to row 1, column 1.
    const int n = ui->gridLayout->count();
    ui->gridLayout->addWidget(tile, n / 2, n % 2);
}

void ThumbnailGroup::relayoutTiles()
{
    QList<QWidget *> tiles;
    // takeAt hands over the layout item but not the widget, so deleting the item leaves the tile
    // alive to be added again. The grid must be empty before addTile runs, since its count sets
    // the position.
    while (QLayoutItem *item = ui->gridLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            tiles.append(w);
        delete item;
    }
    for (QWidget *tile : tiles)
        addTile(tile);
}

void ThumbnailGroup::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QStyle::SubControl hit =
        style()->hitTestComplexControl(QStyle::CC_GroupBox, &option, event->pos(), this);
    if (hit == QStyle::SC_GroupBoxCheckBox)
        emit expandedChanged(!isChecked());
    else
        emit selected();
    event->accept();
}

void ThumbnailGroup::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept(); // the group box never toggles itself
}

void ThumbnailGroup::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    emit expandedChanged(!isChecked());
    event->accept();
}
