/*
 * Each preset row becomes a tile inside the section of its parent group, filled from the model's
 * node. A click on a tile goes through the selection model: it moves the current index, and the
 * resulting currentChanged signal is what emits presetSelected. The star bypasses the selection
 * and emits presetFavorited directly.
 */
#include "ui/presets/presetthumbnailcategoryview.h"

#include "ui/presets/presetmodel.h"
#include "ui/presets/thumbnailgroup.h"
#include "ui/presets/thumbnailwidget.h"

#include <QItemSelectionModel>

PresetThumbnailCategoryView::PresetThumbnailCategoryView(QWidget *parent) : ThumbnailCategoryView(parent) {}

QString PresetThumbnailCategoryView::toolTipFor(const QSharedPointer<Preset> &preset)
{
    if (!preset)
        return QString();
    const QString description = preset->description();
    // Name and description go into one arg call, so a "%2" inside a name is not taken for the
    // description's place.
    if (!description.isEmpty())
        return QStringLiteral("<p><b>%1</b></p><p>%2</p>").arg(preset->name(), description);
    return QStringLiteral("<p>%1</p>").arg(preset->name());
}

void PresetThumbnailCategoryView::createTileWidget(const QModelIndex &row)
{
    auto *item = dynamic_cast<PresetItem *>(PresetModel::nodeOf(row));
    if (!item || !PresetModel::nodeOf(row.parent()))
        return;
    // The group's section has to exist before its presets are given tiles; without one the row
    // gets no tile.
    auto *section = qobject_cast<ThumbnailGroup *>(groupWidgets.value(QPersistentModelIndex(row.parent())));
    if (!section)
        return;
    const QSharedPointer<Preset> preset = item->preset;
    auto *tile = new ThumbnailWidget(preset ? preset->name() : QString(), section);
    tile->setImage(item->thumbnail);
    tile->setLoading(item->loading);
    tile->setToolTip(toolTipFor(preset));
    tile->setFavorite(item->favorite);
    section->addTile(tile);
    // The click handler outlives this call, so it holds a persistent index, which turns invalid
    // once the row is gone.
    const QPersistentModelIndex persistent(row);
    tileWidgets.insert(persistent, tile);
    connect(tile, &ThumbnailWidget::selected, this, [this, persistent, preset] {
        QItemSelectionModel *selection = selectionModel();
        // A click on the tile that is already current changes nothing.
        if (!selection || !persistent.isValid() || selection->currentIndex() == persistent)
            return;
        selection->setCurrentIndex(persistent,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
    });
    connect(tile, &ThumbnailWidget::favorite, this,
            [this, preset](bool checked) { emit presetFavorited(preset, checked); });
}

void PresetThumbnailCategoryView::updateTile(const QModelIndex &row)
{
    if (!row.isValid() || !row.parent().isValid())
        return;
    ThumbnailWidget *tile = tileWidgets.value(QPersistentModelIndex(row));
    auto *item = dynamic_cast<PresetItem *>(PresetModel::nodeOf(row));
    if (!tile || !item)
        return;
    tile->setImage(item->thumbnail);
    tile->setLoading(item->loading);
    tile->setFavorite(item->favorite);
}

void PresetThumbnailCategoryView::connectSelectionModel()
{
    ThumbnailCategoryView::connectSelectionModel();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // Group rows and a cleared selection have no valid parent, so they emit nothing.
        if (!current.parent().isValid())
            return;
        if (auto *item = dynamic_cast<PresetItem *>(PresetModel::nodeOf(current)))
            emit presetSelected(item->preset);
    });
}
