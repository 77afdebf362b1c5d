/*
 * Mirrors a two-level item model as a scrolling column of sections, one for each group row, with
 * one tile for each child row. Model signals create and remove the widgets, which are found again
 * through maps keyed by persistent indexes, so that rows may shift without breaking the link.
 * Clicks on a section title and key presses only move the current index of the view's own
 * selection model; onSelectionChanged then does the highlighting, expanding and scrolling.
 * setModel must be called before the view can show or select anything.
 */
#include "ui/presets/thumbnailcategoryview.h"

#include "model/presets/expandablegroup.h"
#include "ui/presets/thumbnailgroup.h"
#include "ui/presets/thumbnailwidget.h"
#include "ui_thumbnailcategoryview.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>

// Gives null for an invalid row and for a row whose object is not an ExpandableGroup, so callers
// can use the result as a test for group rows.
ExpandableGroup *expandableGroupOf(const QModelIndex &row)
{
    if (!row.isValid())
        return nullptr;
    return qobject_cast<ExpandableGroup *>(row.data(ThumbnailCategoryView::kObjectRole).value<QObject *>());
}

ThumbnailCategoryView::ThumbnailCategoryView(QWidget *parent)
    : QScrollArea(parent), ui(new Ui::ThumbnailCategoryView)
{
    ui->setupUi(this);
}

ThumbnailCategoryView::~ThumbnailCategoryView() = default;

ThumbnailGroup *ThumbnailCategoryView::groupWidget(const QModelIndex &row) const
{
    return qobject_cast<ThumbnailGroup *>(groupWidgets.value(QPersistentModelIndex(row)));
}

ThumbnailWidget *ThumbnailCategoryView::tileWidget(const QModelIndex &row) const
{
    return tileWidgets.value(QPersistentModelIndex(row));
}

// Builds no sections itself: they come with the model's next reset or row insertion. The selection
// model belongs to one item model and is therefore replaced along with it.
void ThumbnailCategoryView::setModel(QAbstractItemModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft) { updateTile(topLeft); });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ThumbnailCategoryView::clearSections);
    connect(model, &QAbstractItemModel::modelReset, this, &ThumbnailCategoryView::rebuildSections);
    // Only the first row of a range is passed on, here and for removals, so the model has to
    // insert and remove rows one at a time.
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first) { onRowsInserted(parent, first); });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first) { onRowsAboutToBeRemoved(parent, first); });
    delete m_selectionModel;
    m_selectionModel = new QItemSelectionModel(model, this);
    connectSelectionModel();
}

void ThumbnailCategoryView::connectSelectionModel()
{
    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this,
            &ThumbnailCategoryView::onSelectionChanged);
}

// deleteLater keeps the widgets alive until control is back in the event loop, in case one of them
// is still handling an event. The maps are emptied at once, so no lookup finds them in the
// meantime.
void ThumbnailCategoryView::clearSections()
{
    for (ThumbnailWidget *tile : qAsConst(tileWidgets))
        tile->deleteLater();
    tileWidgets.clear();
    for (QWidget *section : qAsConst(groupWidgets))
        section->deleteLater();
    groupWidgets.clear();
}

void ThumbnailCategoryView::rebuildSections()
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        createGroupWidget(m_model->index(row, 0));
}

void ThumbnailCategoryView::onRowsInserted(const QModelIndex &parent, int first)
{
    const QModelIndex row = m_model->index(first, 0, parent);
    if (parent.isValid())
        createTileWidget(row);
    else
        createGroupWidget(row);
}

// Runs before the rows go, while their indexes can still be used as map keys.
void ThumbnailCategoryView::onRowsAboutToBeRemoved(const QModelIndex &parent, int first)
{
    const QPersistentModelIndex row(m_model->index(first, 0, parent));
    if (!row.isValid())
        return;
    if (parent.isValid()) {
        // The tile leaves the map before the row is deselected, because that calls
        // onSelectionChanged, which walks the map and would touch a deleted tile. It is deleted at
        // once so that the new layout no longer counts it.
        if (ThumbnailWidget *tile = tileWidgets.take(row))
            delete tile;
        if (m_selectionModel->currentIndex() == row)
            m_selectionModel->select(row, QItemSelectionModel::Deselect);
        if (ThumbnailGroup *section = groupWidget(parent))
            section->relayoutTiles();
        return;
    }
    if (QWidget *section = groupWidgets.take(row))
        section->deleteLater();
    // The section's tiles go with it: forget them now, so no later reset or
    // lookup reaches a deleted tile.
    for (auto it = tileWidgets.begin(); it != tileWidgets.end();) {
        if (!it.key().isValid() || it.key().parent() == row)
            it = tileWidgets.erase(it);
        else
            ++it;
    }
}

void ThumbnailCategoryView::createGroupWidget(const QModelIndex &row)
{
    ExpandableGroup *group = expandableGroupOf(row);
    if (!group)
        return;
    auto *section = new ThumbnailGroup;
    section->setTitle(group->name(QString()));
    section->setStyleSheet(QStringLiteral("font-size: 11px; padding-top: 2px;"));
    // Group and section pass their expanded state to each other, so both setters must stay silent
    // when the value is unchanged, or the exchange would not end.
    connect(group, &ExpandableGroup::statusChanged, section, &ThumbnailGroup::setExpanded);
    connect(section, &ThumbnailGroup::expandedChanged, group, &ExpandableGroup::setExpanded);
    // Captured in place of the plain index because the section may move when groups are added or
    // removed above it. The selection model is the connection's context, so the connection ends
    // when setModel replaces that model.
    const QPersistentModelIndex persistent(row);
    connect(section, &ThumbnailGroup::selected, m_selectionModel,
            [this, persistent] { makeCurrent(persistent); });
    ui->verticalLayout_2->insertWidget(row.row(), section);
    groupWidgets.insert(persistent, section);
    // A group can arrive with its children already in it, and no separate insertion is announced
    // for those.
    for (int child = 0; child < m_model->rowCount(row); ++child)
        createTileWidget(m_model->index(child, 0, row));
}

// Selects the row and makes it current in one step, so a single row is selected at a time. Invalid
// rows are ignored, which lets callers pass the first child of an empty group.
void ThumbnailCategoryView::makeCurrent(const QModelIndex &row)
{
    if (m_selectionModel && row.isValid())
        m_selectionModel->setCurrentIndex(row,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
}

// sibling gives an invalid index beyond either end, so a step past the first or last row leaves
// the selection where it is.
void ThumbnailCategoryView::moveCurrent(const QModelIndex &row, int step)
{
    const QModelIndex target = row.sibling(row.row() + step, 0);
    if (target.isValid())
        makeCurrent(target);
}

void ThumbnailCategoryView::onSelectionChanged(const QItemSelection &selected,
                                               const QItemSelection &deselected)
{
    for (auto it = groupWidgets.cbegin(); it != groupWidgets.cend(); ++it) {
        auto *section = qobject_cast<ThumbnailGroup *>(it.value());
        if (!section)
            continue;
        if (selected.contains(it.key())) {
            section->select();
            // Scrolls to the section's top left corner and not to the whole section, which may be
            // taller than the view.
            const QPoint at = section->mapTo(widget(), QPoint(0, 0));
            ensureVisible(at.x(), at.y(), 20, 20);
        }
        if (deselected.contains(it.key()))
            section->deselect();
    }
    for (auto it = tileWidgets.cbegin(); it != tileWidgets.cend(); ++it) {
        ThumbnailWidget *tile = it.value();
        if (selected.contains(it.key())) {
            tile->select();
            // The group is expanded before scrolling, since a tile in a collapsed section has no
            // place to scroll to.
            if (ExpandableGroup *group = expandableGroupOf(it.key().parent()))
                group->expand();
            ensureWidgetVisible(tile, 50, 50);
        }
        if (deselected.contains(it.key()))
            tile->deselect();
    }
}

void ThumbnailCategoryView::keyPressEvent(QKeyEvent *event)
{
    // Every key that arrives is consumed and the base class is not called, so the arrows move the
    // selection and do not scroll the area.
    event->accept();
    if (!m_selectionModel)
        return;
    const QModelIndex current = m_selectionModel->currentIndex();
    if (!current.isValid())
        return;
    const int key = event->key();
    // Tiles are taken to lie two to a row, so Left and Right step by one and Up and Down by two.
    // Leaving the top row leads to the section's own title, leaving the bottom row to the next
    // section's title.
    if (current.parent().isValid()) {
        const int r = current.row();
        const int n = m_model->rowCount(current.parent());
        const QModelIndex section = current.parent();
        switch (key) {
        case Qt::Key_Left:
            r == 0 ? makeCurrent(section) : moveCurrent(current, -1);
            break;
        case Qt::Key_Right:
            r == n - 1 ? moveCurrent(section, 1) : moveCurrent(current, 1);
            break;
        case Qt::Key_Up:
            r <= 1 ? makeCurrent(section) : moveCurrent(current, -2);
            break;
        case Qt::Key_Down:
            // With 4 tiles the bottom row is 2 and 3, and both go on to the next section. With 5
            // tiles, 4 is alone in the bottom row: 2 reaches it by a step of two, while 3 has
            // nothing below and takes a step of one to it.
            if (r == n - 1 || (r == n - 2 && n % 2 == 0))
                moveCurrent(section, 1);
            else if (r == n - 2)
                moveCurrent(current, 1);
            else
                moveCurrent(current, 2);
            break;
        default:
            break;
        }
        return;
    }
    ExpandableGroup *group = expandableGroupOf(current);
    const bool expanded = group && group->isExpanded();
    switch (key) {
    case Qt::Key_Left:
        if (group)
            group->collapse();
        break;
    case Qt::Key_Right:
        // The first press opens the section and a second one enters its first tile.
        if (!expanded) {
            if (group)
                group->expand();
        } else {
            makeCurrent(m_model->index(0, 0, current));
        }
        break;
    case Qt::Key_Up: {
        const QModelIndex previous = current.sibling(current.row() - 1, 0);
        if (!previous.isValid())
            break;
        ExpandableGroup *previousGroup = expandableGroupOf(previous);
        const int count = m_model->rowCount(previous);
        // Moving up enters an open section from below, at its last tile: with 5 tiles that is row
        // 4. A closed or empty section is entered at its title.
        if (previousGroup && previousGroup->isExpanded() && count > 0)
            makeCurrent(m_model->index(count - 1, 0, previous));
        else
            makeCurrent(previous);
        break;
    }
    case Qt::Key_Down:
        if (expanded && m_model->rowCount(current) > 0)
            makeCurrent(m_model->index(0, 0, current));
        else
            moveCurrent(current, 1);
        break;
    default:
        break;
    }
}

// Tells listeners that the view is on screen; PresetWidget waits for this signal before it renders
// thumbnails put off while the view was hidden.
void ThumbnailCategoryView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    emit shown();
}
