/*
 * Draws one colour swatch with its outline and optional name, restoring the painter for the next
 * item.
 */
#include "ui/panels/colorsamplerdelegate.h"

#include <QPainter>
#include <QTextOption>

void ColorSamplerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    painter->save();
    const QBrush brush = index.data(Qt::BackgroundRole).value<QBrush>();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    painter->setBrush(brush);
    // The pen also draws the name, so hovering recolours both.
    painter->setPen(hovered ? QColor(70, 210, 242) : QColor(Qt::white));
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    const QString name = index.data(Qt::DisplayRole).toString();
    // An item without a display text gives a null string.
    if (!name.isNull())
        painter->drawText(QRectF(option.rect.translated(5, 20)), name, QTextOption());
    painter->restore();
}
