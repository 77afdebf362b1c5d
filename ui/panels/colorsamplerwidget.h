#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QListView;
class QModelIndex;

namespace Ui
{
class ColorSamplerWidget;
}

// A compact colour chooser: a rounded chip shows the current colour, the arrow
// beside it (or the chip) opens a list of swatches, and a click on a swatch
// picks its colour. Only a swatch click announces a colour; the setters show
// one quietly. Knows nothing of parameters: its host reads and sets it.
class ColorSamplerWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit ColorSamplerWidget(QWidget *parent = nullptr);
    ~ColorSamplerWidget() override;

    QColor currentColor() const { return m_currentColor; }
    // The selected swatch's row; -1 while none is selected.
    int currentRow() const;

  public slots:
    // Shows a colour with no swatch selected; the colour already shown changes nothing.
    void setCurrentColor(QColor color);
    // Selects a swatch and takes its colour (a row outside the list: an
    // invalid colour, shown as black).
    void setCurrentRow(int index);

  signals:
    void currentColorChanged(QColor color);

  protected:
    // One swatch per colour; names may be fewer than colours.
    void setColors(const QList<QColor> &colors, const QList<QString> &names);
    QListView *colorList() const;

  private:
    void showList(bool shown);
    void swatchClicked(const QModelIndex &index);
    void updateColorLabel(const QColor &color);
    QColor colorOfRow(int row) const;

    std::unique_ptr<Ui::ColorSamplerWidget> ui;
    QList<QColor> m_colors;
    QList<QString> m_names;
    QColor m_currentColor;
};
