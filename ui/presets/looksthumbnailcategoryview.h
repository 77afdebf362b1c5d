#pragma once

#include "ui/presets/thumbnailcategoryview.h"

class Look;

// The thumbnail view of the LOOKs side panel over the shared LooksModel: a
// tile per look; a click on a tile toggles it as the current look, and the
// current row is the model's current look (a group row means none).
class LooksThumbnailCategoryView : public ThumbnailCategoryView
{
    Q_OBJECT

  public:
    explicit LooksThumbnailCategoryView(QWidget *parent = nullptr);

    static QString toolTipFor(const Look *look);

  signals:
    void lookFavorited(Look *look, bool favorite);

  protected:
    void createTileWidget(const QModelIndex &row) override;
    void updateTile(const QModelIndex &row) override;
    void connectSelectionModel() override;
};
