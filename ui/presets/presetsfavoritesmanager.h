#pragma once

#include "ui/presets/favoritesmanager.h"

#include <QPointer>
#include <QSharedPointer>

class Preset;
class PresetGroup;

// Favourite presets: a starred preset gets a read-only copy in the favourites
// group of the same PresetModel. The group is given by pointer, so a user
// group that happens to carry the same name is never mistaken for it.
class PresetsFavoritesManager : public FavoritesManager
{
    Q_OBJECT

  public:
    explicit PresetsFavoritesManager(QObject *parent = nullptr);

    void setFavoritesGroup(PresetGroup *group) { m_favorites = group; }
    PresetGroup *favoritesGroup() const { return m_favorites; }

    QModelIndex addFavorite(const QModelIndex &item) override;
    void removeFavorite(const QModelIndex &copy) override;
    // The starred sources whose rows are still there, in the order they were starred.
    QList<QSharedPointer<Preset>> favoritePresets() const;

  protected:
    const void *itemAt(const QModelIndex &row) const override;

  private:
    QPointer<PresetGroup> m_favorites;
};
