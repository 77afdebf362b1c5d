/*
 * Paints the item's decoration icon across the cell without calling the base class, which would
 * add background and text; selection only switches the icon's state.
 */
#include "ui/presets/preseticonchooserdelegate.h"

#include <QIcon>
#include <QPainter>

void PresetIconChooserDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    icon.paint(painter, option.rect, Qt::AlignCenter, QIcon::Normal, selected ? QIcon::On : QIcon::Off);
}
