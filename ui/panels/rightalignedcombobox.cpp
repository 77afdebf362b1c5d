/*
 * Paints the combo box in two passes: the style draws frame and arrow, then the current text goes
 * separately into the edit field's rectangle.
 */
#include "ui/panels/rightalignedcombobox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

RightAlignedComboBox::RightAlignedComboBox(QWidget *parent) : QComboBox(parent) {}

void RightAlignedComboBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setClipRect(field);
    // An editable box shows its text in its own line edit, so drawing it here too would paint it
    // twice.
    if (!option.currentText.isEmpty() && !isEditable()) {
        const Qt::Alignment alignment =
            QStyle::visualAlignment(layoutDirection(), Qt::AlignRight | Qt::AlignVCenter);
        style()->drawItemText(&painter, field.adjusted(1, 0, -1, 0), static_cast<int>(alignment),
                              option.palette, option.state & QStyle::State_Enabled, option.currentText);
    }
}
