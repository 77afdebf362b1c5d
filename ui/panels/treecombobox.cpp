/*
 * Shows a tree in the popup of a combo box, which by itself handles one flat level at a time.
 * While the popup is open the root is the whole tree; once an item is chosen, the root becomes
 * that item's parent, so its row can serve as the current index. The event filter marks presses
 * that miss an item, and hidePopup then ignores the one close request that follows.
 */
#include "ui/panels/treecombobox.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>

TreeComboBox::TreeComboBox(QWidget *parent) : QComboBox(parent), m_view(new QTreeView(this))
{
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(true);
    m_view->header()->setVisible(false);
    m_view->setAllColumnsShowFocus(true);
    setView(m_view);
    // Mouse events of an item view arrive at its viewport, not at the view.
    m_view->viewport()->installEventFilter(this);
}

QModelIndex TreeComboBox::findIndex(const QVariant &value, int role, Qt::MatchFlags flags) const
{
    QAbstractItemModel *itemModel = model();
    if (!itemModel || itemModel->rowCount() == 0)
        return {};
    // Starts at the top level; deeper items are found only if flags contain Qt::MatchRecursive.
    const QModelIndexList hits = itemModel->match(itemModel->index(0, modelColumn()), role, value, 1, flags);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

void TreeComboBox::setCurrentModelIndex(const QModelIndex &index)
{
    // The root must be set first, because setCurrentIndex counts rows below it: row 2 of a group
    // would otherwise pick the third top-level item.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
}

bool TreeComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
        // An item's rectangle excludes the indentation holding its arrow, and beside the items the
        // rectangle is empty, so both presses set the flag. A press on an item clears it.
        m_skipNextHide = !m_view->visualRect(m_view->indexAt(pos)).contains(pos);
    }
    return QComboBox::eventFilter(watched, event);
}

void TreeComboBox::showPopup()
{
    setRootModelIndex(QModelIndex());
    QAbstractItemModel *itemModel = model();
    if (itemModel && itemModel->rowCount() > 0) {
        bool anyExpanded = false;
        for (int row = 0; row < itemModel->rowCount() && !anyExpanded; ++row)
            anyExpanded = m_view->isExpanded(itemModel->index(row, 0));
        if (!anyExpanded)
            m_view->expand(itemModel->index(0, 0));
    }
    QComboBox::showPopup();
}

void TreeComboBox::hidePopup()
{
    if (!m_view->isVisible())
        return;
    if (m_skipNextHide) {
        // The press opened or closed a group: the popup stays open and keeps
        // showing the whole tree.
        m_skipNextHide = false;
        return;
    }
    QComboBox::hidePopup();
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        setCurrentModelIndex(current);
}
