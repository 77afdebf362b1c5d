/*
 * Stars a look by adding a copy of it to the favourites group and recording both rows as a pair.
 * The copy's row appears through the group's lookAdded signal, so the group must already be in the
 * model when addFavorite runs.
 */
#include "ui/presets/looksfavoritesmanager.h"

#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksmodel.h"

LooksFavoritesManager::LooksFavoritesManager(QObject *parent) : FavoritesManager(parent) {}

void LooksFavoritesManager::setFavoritesGroup(LookGroup *group)
{
    m_favorites = group;
}

LookGroup *LooksFavoritesManager::favoritesGroup() const
{
    return qobject_cast<LookGroup *>(m_favorites.data());
}

const void *LooksFavoritesManager::itemAt(const QModelIndex &row) const
{
    return LooksModel::lookAt(row);
}

QModelIndex LooksFavoritesManager::addFavorite(const QModelIndex &index)
{
    Look *look = LooksModel::lookAt(index);
    auto *model = qobject_cast<const LooksModel *>(index.model());
    LookGroup *favorites = favoritesGroup();
    if (!look || !model || !favorites)
        return QModelIndex();
    // Persistent, because adding the copy changes the model before the pair is recorded.
    const QPersistentModelIndex source(index);
    auto *copy = new Look(*look);
    favorites->addLook(copy);
    const QModelIndex copyRow = model->indexInGroup(copy, model->groupIndex(favorites));
    if (copyRow.isValid())
        recordPair(source, copyRow);
    return copyRow;
}

// Going through the group removes list entry, row and look together.
void LooksFavoritesManager::removeFavorite(const QModelIndex &copy)
{
    if (Look *look = LooksModel::lookAt(copy))
        if (LookGroup *group = look->group())
            group->removeLook(copy);
}

QList<Look *> LooksFavoritesManager::favoriteLooks() const
{
    QList<Look *> looks;
    // A source whose row has gone yields an invalid index, hence no look, and is skipped.
    for (const Pair &pair : pairs)
        if (Look *look = LooksModel::lookAt(rowOf(pairedModel(), pair.source)))
            looks.append(look);
    return looks;
}
