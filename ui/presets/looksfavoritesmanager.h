#pragma once

#include "ui/presets/favoritesmanager.h"

#include <QList>
#include <QPointer>

class Look;
class LookGroup;

// Favourite looks: a starred look gets a copy (same id, so the same thumbnails
// and LUT) in the favourites group of the same LooksModel. The group is given
// by pointer: a look folder that happens to be called "Favorites" is an
// ordinary group.
class LooksFavoritesManager : public FavoritesManager
{
    Q_OBJECT

  public:
    explicit LooksFavoritesManager(QObject *parent = nullptr);

    void setFavoritesGroup(LookGroup *group);
    LookGroup *favoritesGroup() const;

    QModelIndex addFavorite(const QModelIndex &item) override;
    void removeFavorite(const QModelIndex &copy) override;
    // The starred looks whose rows are still there, in the order they were starred.
    QList<Look *> favoriteLooks() const;

  protected:
    const void *itemAt(const QModelIndex &row) const override;

  private:
    QPointer<QObject> m_favorites;
};
