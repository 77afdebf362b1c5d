#pragma once

#include "model/presets/presetgroup.h"

#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

#include <memory>
#include <string>

class Preset;
class PresetDelegate;
class PresetGroup;
class PresetManager;
class PresetModel;
class PresetsFavoritesManager;
class PresetThumbnailCategoryView;
class QVEKPlatform;
class QTreeView;

namespace Ui
{
class PresetWidget;
}

// The PRESETS side panel: every preset group of the PresetManager in a text
// tree and as thumbnails, picking (a request to the main window), following
// the current photo's preset, a favourites group of starred presets kept in
// the settings, an inline editor for new groups, delete requests from the
// rows, and the gear menu. Thumbnails render only while the thumbnail view
// shows; a photo that becomes current while it is hidden is rendered when it
// is next shown, the latest photo only.
class PresetWidget : public QWidget
{
    Q_OBJECT

  public:
    static const char *const kFavoritesKey; // "favorite-presets"

    explicit PresetWidget(QWidget *parent = nullptr);
    ~PresetWidget() override;

    void loadFavorites();
    void saveFavorites();
    void generateThumbnails(const QString &imagePath, QVEKPlatform *platform);
    void updateSizePolicy();
    void hidePresetMenuButton();

    PresetModel *model() const { return m_model; }
    PresetGroup *favoritesGroup() const { return m_favoritesGroup; }
    PresetThumbnailCategoryView *thumbnailView() const;
    QTreeView *textView() const;

  signals:
    void requestActivatePreset(QSharedPointer<Preset> preset);
    void requestAppendPresetGroup(PresetGroup *group);
    void requestCreateNewPreset(PresetGroup *group, QString presetName);
    void requestDeletePreset(QSharedPointer<Preset> preset);
    void requestDeleteGroup(PresetGroup *group);
    void appEventGenerated(std::string category, std::string name);
    void appNumEventGenerated(std::string category, std::string name, double value);
    void appTxtEventGenerated(std::string category, std::string name, std::string text);
    // The favourites group was made or removed (null): the carousel knows it by this object.
    void favoritesGroupChanged(PresetGroup *group);

  public slots:
    void setPresetGroups(const QList<PresetGroup *> &groups);
    void appendPresetGroup(PresetGroup *group);
    void insertPresetGroup(PresetGroup *group, int position);
    void setCurrentPreset(QSharedPointer<Preset> preset);
    void presetGroupAboutToBeRemoved(PresetGroup *group);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void setPresetManager(PresetManager *manager);
    void addPresetToFavorites(QSharedPointer<Preset> preset, bool checked);
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void on_thumbnailViewButton_clicked();
    void on_listViewButton_clicked();
    void on_showButton_toggled(bool on);
    void addPresetGroup();
    void exportPreset();
    void importPreset();
    void addEditPreset();

  private:
    void addGroup(const QString &name);
    bool isGroupNameFree(const QString &name) const;
    PresetGroup *createFavoritesGroup();
    void addToFavorites(const QSharedPointer<Preset> &preset);
    void removeFromFavorites(const QSharedPointer<Preset> &preset);
    void buildPresetMenu();
    void pickFromTextView(const QModelIndex &current);
    void forwardPick(const QSharedPointer<Preset> &preset);

    std::unique_ptr<Ui::PresetWidget> ui;
    PresetModel *m_model = nullptr;
    PresetManager *m_manager = nullptr;
    QSharedPointer<Preset> m_currentPreset;
    // The selection is moving to the photo's preset: no pick.
    bool m_followingPhoto = false;
    PresetsFavoritesManager *m_favorites = nullptr;
    PresetDelegate *m_delegate = nullptr;
    QPointer<PresetGroup> m_favoritesGroup;
    QMetaObject::Connection m_pendingThumbnails;
};
