#pragma once

#include <QStyledItemDelegate>

// Paints a cell of the icon chooser as its icon alone, centred: the chosen one
// in its on state (the accent colour), the others in their off state (white).
// No selection background and no focus frame.
class PresetIconChooserDelegate : public QStyledItemDelegate
{
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
