/*
 * Tells a popup's separator rows from ordinary ones and paints and sizes them itself, with one
 * shared test so that a row's height and its drawing agree.
 */
#include "ui/panels/separatorfixcomboboxdelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>

SeparatorFixComboBoxDelegate::SeparatorFixComboBoxDelegate(QObject *parent, QComboBox *combo)
    : QItemDelegate(parent), m_combo(combo)
{
}

bool SeparatorFixComboBoxDelegate::isSeparator(const QModelIndex &index)
{
    // QComboBox::insertSeparator marks its rows with this text under this role.
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

void SeparatorFixComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (!isSeparator(index)) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QRect rect = option.rect;
    // The item's rectangle can be narrower than the popup; when the option names no item view, the
    // line keeps the item's own width.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        rect.setWidth(view->viewport()->width());
    // The state stays without State_Horizontal, which would stand for a horizontal toolbar and its
    // upright separator.
    QStyleOption separator;
    separator.rect = rect;
    m_combo->style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &separator, painter, m_combo);
}

QSize SeparatorFixComboBoxDelegate::sizeHint(const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    if (isSeparator(index))
        return QSize(2, 2);
    return QItemDelegate::sizeHint(option, index);
}
