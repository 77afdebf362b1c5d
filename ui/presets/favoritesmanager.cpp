/*
 * Keeps pairs of source item and favourite copy, and undoes a favourite from either side.
 * Subclasses create the copy and call recordPair, which also starts watching the model;
 * toggleFavorite later finds the pair, drops it and has the subclass remove the copy. The model's
 * removal and reset signals prune pairs whose items are gone, so stored pointers are compared only
 * while their rows exist.
 */
#include "ui/presets/favoritesmanager.h"

#include <QAbstractItemModel>

FavoritesManager::FavoritesManager(QObject *parent) : QObject(parent) {}

QModelIndex FavoritesManager::rowOf(QAbstractItemModel *model, const void *item) const
{
    if (!model || !item)
        return QModelIndex();
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        if (itemAt(group) == item)
            return group;
        for (int r = 0; r < model->rowCount(group); ++r) {
            const QModelIndex row = model->index(r, 0, group);
            if (itemAt(row) == item)
                return row;
        }
    }
    return QModelIndex();
}

void FavoritesManager::recordPair(const QModelIndex &source, const QModelIndex &copy)
{
    const void *from = itemAt(source);
    const void *to = itemAt(copy);
    if (!from || !to)
        return;
    watch(const_cast<QAbstractItemModel *>(source.model()));
    for (Pair &pair : pairs)
        if (pair.source == from) {
            // Each source has one pair at most, so a repeated record changes the copy instead of
            // adding a second pair.
            pair.copy = to;
            return;
        }
    pairs.append(Pair{from, to});
}

QModelIndex FavoritesManager::toggleFavorite(const QModelIndex &index)
{
    const void *item = itemAt(index);
    if (!item)
        return QModelIndex();
    auto *model = const_cast<QAbstractItemModel *>(index.model());
    for (int i = 0; i < pairs.size(); ++i) {
        // Taken by value, because the entry is removed before its pointers are last used.
        const Pair pair = pairs[i];
        if (pair.source == item) {
            const QModelIndex copy = rowOf(model, pair.copy);
            if (!copy.isValid())
                continue;
            // Removing the copy's row can shift the source's row; a persistent index follows it.
            const QPersistentModelIndex source(index);
            // The pair goes first: removing the row triggers forgetRows, which would delete the
            // same entry and leave i pointing at another pair or past the end.
            pairs.removeAt(i);
            removeFavorite(copy);
            return source;
        }
        if (pair.copy == item) {
            pairs.removeAt(i);
            removeFavorite(index);
            return rowOf(model, pair.source);
        }
    }
    return QModelIndex();
}

void FavoritesManager::watch(QAbstractItemModel *model)
{
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &FavoritesManager::forgetRows);
    connect(model, &QAbstractItemModel::modelReset, this, &FavoritesManager::forgetMissing);
    connect(model, &QObject::destroyed, this, [this] {
        m_model = nullptr;
        pairs.clear();
    });
}

// Runs while the rows are still in the model, so their items can still be read. Children are
// included because removing a group takes its rows along.
void FavoritesManager::forgetRows(const QModelIndex &parent, int first, int last)
{
    QSet<const void *> going;
    for (int r = first; r <= last; ++r) {
        const QModelIndex row = m_model->index(r, 0, parent);
        going.insert(itemAt(row));
        for (int c = 0; c < m_model->rowCount(row); ++c)
            going.insert(itemAt(m_model->index(c, 0, row)));
    }
    // Runs backwards so that a removal doesn't shift entries still to be checked.
    for (int i = pairs.size() - 1; i >= 0; --i)
        if (going.contains(pairs[i].source) || going.contains(pairs[i].copy))
            pairs.removeAt(i);
}

// A reset doesn't name the rows it dropped, so each pair is looked up again and kept only if both
// items still have a row.
void FavoritesManager::forgetMissing()
{
    for (int i = pairs.size() - 1; i >= 0; --i)
        if (!rowOf(m_model, pairs[i].source).isValid() || !rowOf(m_model, pairs[i].copy).isValid())
            pairs.removeAt(i);
}
