/*
 * Keeps a list of swatches and one current colour in step. setColors builds a model whose items
 * carry their colour as a brush under Qt::BackgroundRole, and a click or setCurrentRow reads it
 * back from there. A new colour goes to the chip through updateColorLabel and into m_currentColor.
 * The selected row lives in the list view alone, so a colour set by value has no row.
 */
#include "ui/panels/colorsamplerwidget.h"

#include "ui/panels/colorsamplerdelegate.h"
#include "ui_colorsamplerwidget.h"

#include <QBrush>
#include <QStandardItemModel>

ColorSamplerWidget::ColorSamplerWidget(QWidget *parent) : QWidget(parent), ui(new Ui::ColorSamplerWidget)
{
    ui->setupUi(this);
    setAccessibleName(QStringLiteral("colorSamplerWidget"));
    for (QWidget *child : findChildren<QWidget *>())
        child->setAccessibleName(QStringLiteral("colorSamplerWidget/") + child->objectName());
    ui->showButton->setArrowType(Qt::LeftArrow);
    ui->colorList->hide();
    ui->colorList->setItemDelegate(new ColorSamplerDelegate(ui->colorList));
    ui->colorList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Hover outlines need the mouse tracked while no button is down.
    ui->colorList->setMouseTracking(true);
    // clicked carries the button's checked state, which showList takes as its shown argument.
    connect(ui->showButton, &QToolButton::clicked, this, &ColorSamplerWidget::showList);
    connect(ui->colorList, &QListView::clicked, this, &ColorSamplerWidget::swatchClicked);
}

ColorSamplerWidget::~ColorSamplerWidget() = default;

int ColorSamplerWidget::currentRow() const
{
    return ui->colorList->currentIndex().row();
}

QListView *ColorSamplerWidget::colorList() const
{
    return ui->colorList;
}

void ColorSamplerWidget::showList(bool shown)
{
    ui->colorList->setVisible(shown);
    ui->showButton->setArrowType(shown ? Qt::DownArrow : Qt::LeftArrow);
}

QColor ColorSamplerWidget::colorOfRow(int row) const
{
    QAbstractItemModel *model = ui->colorList->model();
    if (!model || row < 0 || row >= model->rowCount())
        return QColor();
    return model->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
}

void ColorSamplerWidget::swatchClicked(const QModelIndex &index)
{
    const QColor color = index.data(Qt::BackgroundRole).value<QBrush>().color();
    updateColorLabel(color);
    // Stored before the signal, so a listener that reads currentColor() gets the new colour, and
    // one that passes it back to setCurrentColor returns early and leaves the selection alone.
    m_currentColor = color;
    emit currentColorChanged(color);
    setCurrentRow(index.row());
}

void ColorSamplerWidget::setCurrentColor(QColor color)
{
    if (color == m_currentColor)
        return;
    // The colour may match no swatch or several, so the selection is cleared and currentRow()
    // gives -1.
    ui->colorList->setCurrentIndex(QModelIndex());
    updateColorLabel(color);
    m_currentColor = color;
}

void ColorSamplerWidget::setCurrentRow(int index)
{
    QAbstractItemModel *model = ui->colorList->model();
    ui->colorList->setCurrentIndex(model ? model->index(index, 0) : QModelIndex());
    const QColor color = colorOfRow(index);
    updateColorLabel(color);
    m_currentColor = color;
}

void ColorSamplerWidget::updateColorLabel(const QColor &color)
{
    // An invalid colour has all components 0: it shows as black.
    ui->currentColorLabel->setStyleSheet(
        QStringLiteral("background-color: rgb(%1, %2, %3); border-radius:4px")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue()));
    ui->currentColorLabel->update();
    ui->showButton->update();
}

void ColorSamplerWidget::setColors(const QList<QColor> &colors, const QList<QString> &names)
{
    auto *model = new QStandardItemModel(ui->colorList);
    for (int i = 0; i < colors.size(); ++i) {
        auto *item = new QStandardItem;
        item->setData(QBrush(colors.at(i)), Qt::BackgroundRole);
        item->setData(i < names.size() ? names.at(i) : QString(), Qt::DisplayRole);
        item->setData(QSize(38, 38), Qt::SizeHintRole);
        model->appendRow(item);
    }
    // The view gets the new model before the old one goes. Only a model owned by the list is
    // deleted, and deleteLater keeps it alive until control is back in the event loop. The new
    // model starts with no current row, while m_currentColor stays as it was.
    QAbstractItemModel *old = ui->colorList->model();
    ui->colorList->setModel(model);
    if (old && old->parent() == ui->colorList)
        old->deleteLater();
    m_colors = colors;
    m_names = names;
}
