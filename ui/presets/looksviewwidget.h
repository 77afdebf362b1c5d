#pragma once

#include "ui/panels/vekparamsfill.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class Look;
class LookGroup;
class LooksFavoritesManager;
class LooksModel;
class LooksThumbnailCategoryView;
class QItemSelection;
class QTreeView;
class QVEKPlatform;

namespace Ui
{
class LooksViewWidget;
}

// The LOOKs side panel: owns the one LooksModel, shows it as a list and as
// thumbnails, keeps a favourites group of starred looks (stored in the
// settings as group name and look id), passes its strength on, and renders
// thumbnails only while the thumbnail view shows.
class LooksViewWidget : public QWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    static const char *const kFavoritesKey; // "favorite-looks"

    explicit LooksViewWidget(QWidget *parent = nullptr);
    ~LooksViewWidget() override;

    void setLookGroups(const QList<LookGroup *> &groups);
    void loadFavorites();
    void saveFavorites();
    void generateThumbnails(const QString &imagePath, QVEKPlatform *platform);
    void updateSizePolicy();
    LooksModel *looksModel() const { return m_model; }
    LookGroup *favoritesGroup() const { return m_favoritesGroup.get(); }
    QTreeView *textView() const;
    LooksThumbnailCategoryView *thumbnailView() const;

    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *, VEKDetector *) override {}

  signals:
    void appEventGenerated(std::string category, std::string name);
    void strengthChanged(int value, bool moving);

  public slots:
    void changeCurrentLook();
    void helpButtonClicked();
    void groupRadioButtonToggled(bool toggle);
    void addLookToFavorites(Look *look, bool checked);
    void on_thumbnailViewButton_clicked();
    void on_listViewButton_clicked();
    void on_showButton_toggled(bool on);

  private:
    LookGroup *createFavoritesGroup();
    void addToFavorites(Look *look);
    void removeFromFavorites(Look *look);
    void onTextCurrentChanged(const QModelIndex &current);
    void onTextSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

    std::unique_ptr<Ui::LooksViewWidget> ui;
    LooksFavoritesManager *m_favorites = nullptr;
    LooksModel *m_model = nullptr;
    std::unique_ptr<LookGroup> m_favoritesGroup;
    QMetaObject::Connection m_pendingThumbnails;
    bool m_following = false; // the views are being moved to the model's current look
};
