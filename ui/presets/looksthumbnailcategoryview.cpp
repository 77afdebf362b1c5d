/*
 * Makes a tile for each look row and links the tiles to the selection and to the model's current
 * look. A click on a tile changes only the view's selection; the handler from
 * connectSelectionModel passes that on to the LooksModel. Stars leave as a signal, and updateTile
 * copies a look's state back into its tile.
 */
#include "ui/presets/looksthumbnailcategoryview.h"

#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/thumbnailgroup.h"
#include "ui/presets/thumbnailwidget.h"

#include <QItemSelectionModel>

LooksThumbnailCategoryView::LooksThumbnailCategoryView(QWidget *parent) : ThumbnailCategoryView(parent) {}

QString LooksThumbnailCategoryView::toolTipFor(const Look *look)
{
    // Rich text makes Qt wrap a long name instead of showing one wide line.
    return look ? QStringLiteral("<p>%1</p>").arg(look->name()) : QString();
}

void LooksThumbnailCategoryView::createTileWidget(const QModelIndex &row)
{
    Look *look = LooksModel::lookAt(row);
    if (!look || !LooksModel::groupAt(row.parent()))
        return;
    // The group's section must exist before its tiles, as it is their parent; without one no tile
    // is made.
    auto *section = qobject_cast<ThumbnailGroup *>(groupWidgets.value(QPersistentModelIndex(row.parent())));
    if (!section)
        return;
    auto *tile = new ThumbnailWidget(look->name(), section);
    tile->setImage(look->thumbnail());
    tile->setLoading(look->isLoading());
    tile->setFavorite(look->isFavorite());
    tile->setToolTip(toolTipFor(look));
    section->addTile(tile);
    // The handlers below outlive this call, and rows shift when the favourites group is inserted
    // at the top. A persistent index follows its look.
    const QPersistentModelIndex persistent(row);
    tileWidgets.insert(persistent, tile);
    connect(tile, &ThumbnailWidget::selected, this, [this, persistent] {
        QItemSelectionModel *selection = selectionModel();
        if (!selection)
            return;
        const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current;
        if (selection->currentIndex() == persistent)
            selection->setCurrentIndex(QModelIndex(), flags); // a second click lets go of the look
        else
            selection->setCurrentIndex(persistent, flags);
    });
    connect(tile, &ThumbnailWidget::favorite, this, [this, persistent](bool starred) {
        // The look is fetched at the time of the click and is null if the row has gone.
        if (Look *current = LooksModel::lookAt(persistent))
            emit lookFavorited(current, starred);
    });
}

void LooksThumbnailCategoryView::updateTile(const QModelIndex &row)
{
    // Group rows have no parent and no tile, so a change to them ends here.
    if (!row.isValid() || !row.parent().isValid())
        return;
    ThumbnailWidget *tile = tileWidgets.value(QPersistentModelIndex(row));
    Look *look = LooksModel::lookAt(row);
    if (!tile || !look)
        return;
    tile->setImage(look->thumbnail());
    tile->setLoading(look->isLoading());
    tile->setFavorite(look->isFavorite());
}

void LooksThumbnailCategoryView::connectSelectionModel()
{
    ThumbnailCategoryView::connectSelectionModel();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        auto *looks = qobject_cast<LooksModel *>(model());
        // A group row is turned into an invalid index, so moving to one clears the current look.
        const QModelIndex look = current.parent().isValid() ? current : QModelIndex();
        // Following the model's own change is no new choice: announcing it
        // again would make every look view (and the photo) react twice.
        if (looks && looks->currentIndex() != look)
            looks->setCurrentIndex(look);
    });
}
