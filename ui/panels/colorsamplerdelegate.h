#pragma once

#include <QStyledItemDelegate>

// Paints a colour swatch: its colour inside a white outline (the highlight
// colour while the mouse is over it) and its name, when it has one, near the
// top left corner.
class ColorSamplerDelegate : public QStyledItemDelegate
{
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
