#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QScrollArea>

#include <memory>

class QAbstractItemModel;
class QItemSelection;
class QItemSelectionModel;
class ThumbnailGroup;
class ThumbnailWidget;

namespace Ui
{
class ThumbnailCategoryView;
}

// The base of the thumbnail browsers: shows a two-level item model as a column
// of collapsible sections (one ThumbnailGroup per top-level row, whose role 257
// holds an ExpandableGroup) with a tile per child row, two to a grid row. It
// follows the model's resets, insertions and removals, mirrors its own
// selection model onto sections and tiles, and moves the current row with the
// arrow keys. Subclasses make and refresh the tiles.
class ThumbnailCategoryView : public QScrollArea
{
    Q_OBJECT

  public:
    static constexpr int kObjectRole = 257;

    explicit ThumbnailCategoryView(QWidget *parent = nullptr);
    ~ThumbnailCategoryView() override;

    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_model; }
    QItemSelectionModel *selectionModel() const { return m_selectionModel; }

    // The section of a top-level row and the tile of a child row; null when none.
    ThumbnailGroup *groupWidget(const QModelIndex &row) const;
    ThumbnailWidget *tileWidget(const QModelIndex &row) const;
    int tileCount() const { return tileWidgets.size(); }
    int sectionCount() const { return groupWidgets.size(); }

  signals:
    // Every time the view is shown.
    void shown();

  protected slots:
    virtual void createGroupWidget(const QModelIndex &row);
    virtual void createTileWidget(const QModelIndex &row) = 0;
    virtual void updateTile(const QModelIndex &row) = 0;
    virtual void connectSelectionModel();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Makes the sibling `step` rows from `row` current (ClearAndSelect | Current).
    void moveCurrent(const QModelIndex &row, int step);
    void makeCurrent(const QModelIndex &row);

    QHash<QPersistentModelIndex, QWidget *> groupWidgets;
    QHash<QPersistentModelIndex, ThumbnailWidget *> tileWidgets;

  private slots:
    void clearSections();
    void rebuildSections();
    void onRowsInserted(const QModelIndex &parent, int first);
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first);
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

  private:
    std::unique_ptr<Ui::ThumbnailCategoryView> ui;
    QAbstractItemModel *m_model = nullptr;
    QItemSelectionModel *m_selectionModel = nullptr;
};

class ExpandableGroup;
// The group object of a top-level row (role 257), or null.
ExpandableGroup *expandableGroupOf(const QModelIndex &row);
