/*
 * The selection is read before the base class handles the press, because that normally selects the
 * item and would hide its earlier state.
 */
#include "ui/presets/deselectabletreeview.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

void DeselectableTreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex item = indexAt(event->pos());
    const bool wasSelected = item.isValid() && selectionModel() && selectionModel()->isSelected(item);
    QTreeView::mousePressEvent(event);
    if (wasSelected)
        selectionModel()->select(item, QItemSelectionModel::Deselect);
}
