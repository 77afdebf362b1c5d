#pragma once

#include <QModelIndex>
#include <QObject>
#include <QSet>
#include <QVector>

class QAbstractItemModel;

// Remembers which favourite copy belongs to which source item, and takes a
// favourite away again from either side. Subclasses make and remove the
// copies for their item type (presets, looks).
//
// Pairs are kept by item (the object a row shows), not by row, so they
// survive the model's resets; a pair is forgotten as soon as either item's
// row leaves the model, so a freed item is never matched again.
class FavoritesManager : public QObject
{
    Q_OBJECT

  public:
    explicit FavoritesManager(QObject *parent = nullptr);

    // Puts a copy of the row's item into the favourites group, records the
    // pair and returns the copy's row; invalid when the row shows no item.
    virtual QModelIndex addFavorite(const QModelIndex &item) = 0;
    // Takes the copy out of its group (its row leaves the model).
    virtual void removeFavorite(const QModelIndex &copy) = 0;

    // Removes the favourite `index` belongs to (the source's row or the copy's)
    // and returns the source's row, for its star to be cleared; invalid when
    // `index` belongs to no favourite.
    QModelIndex toggleFavorite(const QModelIndex &index);

    int pairCount() const { return pairs.size(); }

  protected:
    struct Pair {
        const void *source = nullptr;
        const void *copy = nullptr;
    };

    // The identity of the item a row shows; null for none.
    virtual const void *itemAt(const QModelIndex &row) const = 0;
    // The row of an item in the model, searched over both levels; invalid when gone.
    QModelIndex rowOf(QAbstractItemModel *model, const void *item) const;
    // Records source -> copy, replacing an earlier copy of the same source.
    void recordPair(const QModelIndex &source, const QModelIndex &copy);

    // The model of the recorded pairs; null before the first.
    QAbstractItemModel *pairedModel() const { return m_model; }

    QVector<Pair> pairs;

  private:
    void watch(QAbstractItemModel *model);
    void forgetRows(const QModelIndex &parent, int first, int last);
    void forgetMissing();

    QAbstractItemModel *m_model = nullptr;
};
