/*
 * Starring a preset adds a read-only copy to the favourites group and records source and copy rows
 * as a pair. Unstarring starts from the copy's row and removes that preset from its own group. The
 * list of starred presets is rebuilt from the source side of the recorded pairs.
 */
#include "ui/presets/presetsfavoritesmanager.h"

#include "ui/presets/presetmodel.h"

PresetsFavoritesManager::PresetsFavoritesManager(QObject *parent) : FavoritesManager(parent) {}

const void *PresetsFavoritesManager::itemAt(const QModelIndex &row) const
{
    auto *item = dynamic_cast<PresetItem *>(PresetModel::nodeOf(row));
    return item ? item->preset.data() : nullptr;
}

QModelIndex PresetsFavoritesManager::addFavorite(const QModelIndex &index)
{
    auto *item = dynamic_cast<PresetItem *>(PresetModel::nodeOf(index));
    auto *model = qobject_cast<const PresetModel *>(index.model());
    if (!item || !item->preset || !model || !m_favorites)
        return QModelIndex();
    // The copy becomes a row of the same model, so the source index is kept persistent to follow
    // any shift of rows.
    const QPersistentModelIndex source(index);
    QSharedPointer<Preset> copy(new Preset);
    copy->copyFrom(item->preset);
    copy->group = nullptr;
    copy->readOnly = true;
    m_favorites->addPreset(copy);
    const QModelIndex copyRow = model->indexOf(copy);
    // If the model shows no row for the copy, no pair is recorded and the caller gets an invalid
    // index.
    if (copyRow.isValid())
        recordPair(source, copyRow);
    return copyRow;
}

void PresetsFavoritesManager::removeFavorite(const QModelIndex &copy)
{
    auto *item = dynamic_cast<PresetItem *>(PresetModel::nodeOf(copy));
    if (!item || !item->preset)
        return;
    if (PresetGroup *group = item->preset->group.data())
        group->removePreset(item->preset);
}

QList<QSharedPointer<Preset>> PresetsFavoritesManager::favoritePresets() const
{
    QList<QSharedPointer<Preset>> presets;
    for (const Pair &pair : pairs) {
        auto *item = dynamic_cast<PresetItem *>(PresetModel::nodeOf(rowOf(pairedModel(), pair.source)));
        if (item && item->preset)
            presets.append(item->preset);
    }
    return presets;
}
