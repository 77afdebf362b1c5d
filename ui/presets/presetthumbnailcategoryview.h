#pragma once

#include "ui/presets/thumbnailcategoryview.h"

#include <QSharedPointer>

class Preset;

// The thumbnail view of the PRESETS panel: a tile per preset with its
// thumbnail, name, tool tip and star, over PresetModel.
class PresetThumbnailCategoryView : public ThumbnailCategoryView
{
    Q_OBJECT

  public:
    explicit PresetThumbnailCategoryView(QWidget *parent = nullptr);

    static QString toolTipFor(const QSharedPointer<Preset> &preset);

  signals:
    void presetSelected(QSharedPointer<Preset> preset);
    void presetFavorited(QSharedPointer<Preset> preset, bool checked);

  protected:
    void createTileWidget(const QModelIndex &row) override;
    void updateTile(const QModelIndex &row) override;
    void connectSelectionModel() override;
};
