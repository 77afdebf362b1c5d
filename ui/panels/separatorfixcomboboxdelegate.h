#pragma once

#include <QItemDelegate>

class QComboBox;

// Draws a combo box's separator rows (QComboBox::insertSeparator) as a line
// across the popup's width, 2 pixels high; every other row as QItemDelegate.
class SeparatorFixComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT

  public:
    SeparatorFixComboBoxDelegate(QObject *parent, QComboBox *combo);

    static bool isSeparator(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  private:
    QComboBox *m_combo;
};
