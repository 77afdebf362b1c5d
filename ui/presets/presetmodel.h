#pragma once

#include "ui/presets/presetcatalogitem.h"
#include "ui/presets/thumbnailinfo.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>

#include <functional>
#include <memory>

class ThumbnailProcessor;
class QVEKPlatform;

// The preset tree behind the PRESETS panel: group rows with their preset rows,
// one column, a thumbnail per preset. Writable presets move between writable
// groups by drag and drop (with a question on a name clash); writable groups
// are renamed through the edit role. Thumbnails come from a ThumbnailProcessor
// per source photo, keyed by the preset's uid, so a favourite copy shares its
// source's picture.
class PresetModel : public QAbstractItemModel
{
    Q_OBJECT

  public:
    enum Role { NodeRole = 256, ObjectRole = 257 };
    static const char *const kMimeType; // "VEKPresetModel"

    // Answers a name clash of a drop: 0 cancel, 1 overwrite, 2 save under
    // `newName` (set by the asker). The default asks with DropNameCollisionDialog.
    using ClashAsker =
        std::function<int(const QSharedPointer<Preset> &dragged, PresetGroup *target, QString *newName)>;

    explicit PresetModel(QObject *parent = nullptr);
    ~PresetModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    void setPresetGroups(const QList<PresetGroup *> &groups);
    void appendGroup(PresetGroup *group);
    // A position outside 0..count is clamped.
    void insertGroup(PresetGroup *group, int position);
    void removeGroup(PresetGroup *group);
    // Called while the preset is still in its group.
    void removePreset(const QSharedPointer<Preset> &preset);
    QList<PresetGroup *> presetGroups() const { return m_groups; }
    // The preset's row; a copy not held by any group (a photo's own) finds the
    // row of the member of its group with its identifier and name.
    QModelIndex indexOf(const QSharedPointer<Preset> &preset) const;
    QModelIndex indexOfGroup(PresetGroup *group) const;
    // The first group row whose name (asked with no language) is `name`.
    QModelIndex groupIndex(const QString &name) const;
    QList<QSharedPointer<Preset>> findPresets(const QString &name) const;
    void setFavorite(const QModelIndex &index, bool favorite);
    void setThumbnail(const QSharedPointer<Preset> &preset, const QImage &image, bool loading);
    void generateThumbnails(const QString &imagePath, QVEKPlatform *platform);

    // The group whose name no rename may take ("Favorites" is reserved anyway).
    void setFavoritesGroup(PresetGroup *group) { m_favoritesGroup = group; }
    PresetGroup *favoritesGroup() const { return m_favoritesGroup; }
    void setClashAsker(ClashAsker asker) { m_askClash = std::move(asker); }
    QSharedPointer<ThumbnailProcessor> thumbnailProcessor() const { return m_processor; }
    // The node of an index (its internal pointer); null for an invalid one.
    static PresetCatalogItem *nodeOf(const QModelIndex &index);

  public slots:
    void setThumbnailAsync(const QVariant &uid, const QImage &thumbnail, const QString &filePath,
                           bool loadingIndicator);
    void groupStatusChanged(PresetGroup *group, bool open);
    QList<ThumbnailInfo> imageLoaded();
    // Every tile stops waiting for a picture: the source photo could not be had.
    void stopWaiting();
    void presetAdded(QSharedPointer<Preset> preset);

  private:
    PresetCatalogItem *nodeFor(const QModelIndex &index) const;
    void connectGroup(PresetGroup *group);
    PresetGroupItem *makeGroupNode(PresetGroup *group) const;
    void createThumbnailProcessor(QVEKPlatform *platform);
    static ThumbnailInfo jobFor(const QSharedPointer<Preset> &preset);
    QList<ThumbnailInfo> thumbnailJobs(const QList<PresetGroup *> &groups) const;
    void showPlaceholders(PresetGroup *group);
    void queueThumbnail(const QSharedPointer<Preset> &preset);
    // Takes a preset row out of its source group (no signals from the group).
    void takeRow(PresetItem *node);
    bool renameGroup(PresetGroupItem *node, const QString &name);

    std::unique_ptr<PresetRootItem> m_root;
    QList<PresetGroup *> m_groups;
    QSharedPointer<ThumbnailProcessor> m_processor;
    QSet<PresetGroup *> m_queuedGroups;
    QPointer<PresetGroup> m_favoritesGroup;
    ClashAsker m_askClash;
    // The drag in progress: its token and the row it names.
    mutable QByteArray m_dragToken;
    mutable QPersistentModelIndex m_dragRow;
};
