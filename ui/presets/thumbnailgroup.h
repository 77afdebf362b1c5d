#pragma once

#include <QGroupBox>

#include <memory>

namespace Ui
{
class ThumbnailGroup;
}

// One collapsible section of a thumbnail browser: a flat, checkable group box
// whose checked state is the expanded state and whose grid holds the tiles, two
// to a row. A click never changes the state by itself: the indicator and a
// double click ask through expandedChanged, and the view answers with
// setExpanded once the group object has changed. A new section is collapsed.
class ThumbnailGroup : public QGroupBox
{
    Q_OBJECT

  public:
    explicit ThumbnailGroup(QWidget *parent = nullptr);
    ~ThumbnailGroup() override;

    // Adds the tile after the others: with n tiles, at grid row n / 2, column n % 2.
    void addTile(QWidget *tile);
    // Lays the remaining tiles out again in their order, closing gaps.
    void relayoutTiles();

  public slots:
    void setExpanded(bool expanded);
    void expand() { setExpanded(true); }
    void collapse() { setExpanded(false); }
    // Sets the "itemSelected" property and re-polishes, so the style sheet applies.
    void setSelected(bool selected);
    void select() { setSelected(true); }
    void deselect() { setSelected(false); }

  signals:
    // A left press on the section outside its indicator.
    void selected();
    // The user asks for the opposite of the current state.
    void expandedChanged(bool expanded);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    std::unique_ptr<Ui::ThumbnailGroup> ui;
};
