#pragma once

#include "ui/presets/thumbnailinfo.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

class Look;
class LookGroup;
class QVEKPlatform;
class ThumbnailProcessor;

// The one model of all looks: group rows with their look rows, the current
// look every look view shares, and the look thumbnails (a ThumbnailProcessor
// renders each look's LUT alone over the source photo). Thumbnail, loading and
// favourite flags live in the Look records; changes are announced with
// dataChanged. The model never owns a group or a look.
class LooksModel : public QStandardItemModel
{
    Q_OBJECT

  public:
    enum Role { NameRole = 256, ObjectRole = 257 };

    explicit LooksModel(QObject *parent = nullptr);
    ~LooksModel() override;

    // Replaces every row and the group list.
    void setLookGroups(const QList<LookGroup *> &groups);
    void insertGroup(LookGroup *group, int position);
    void removeGroup(LookGroup *group);
    QList<LookGroup *> lookGroups() const { return m_groups; }

    QModelIndex groupIndex(const QString &name) const;
    QModelIndex groupIndex(const LookGroup *group) const;
    QModelIndex indexInGroup(Look *look, const QModelIndex &group) const;
    QModelIndex indexOf(const Look *look) const;
    QList<QModelIndex> findLookIndexes(const QString &id) const;

    QModelIndex currentIndex() const { return m_currentLook; }
    // Always announces currentLookChanged, even for the index already current.
    void setCurrentIndex(const QModelIndex &index);
    void setFavorite(const QModelIndex &index, bool favorite);
    void setThumbnail(const QModelIndex &index, const QImage &image, bool loading);
    void generateThumbnails(const QString &imagePath, QVEKPlatform *platform);
    QSharedPointer<ThumbnailProcessor> thumbnailProcessor() const { return m_processor; }

    // The job of one look: its LUT at full strength and nothing else.
    static ThumbnailInfo jobFor(const Look *look);
    static Look *lookAt(const QModelIndex &index);
    static LookGroup *groupAt(const QModelIndex &index);

  signals:
    void currentLookChanged();

  public slots:
    void groupStatusChanged(const QModelIndex &groupIndex, bool open);
    void setThumbnailAsync(const QVariant &uid, const QImage &thumbnail, const QString &filePath,
                           bool loadingIndicator);
    QList<ThumbnailInfo> imageLoaded();
    // Every tile stops waiting for a picture: the source photo could not be had.
    void stopWaiting();

  private slots:
    void removeLook(const QModelIndex &index);
    QModelIndex addLook(Look *look);

  private:
    QStandardItem *makeGroupRow(LookGroup *group) const;
    QStandardItem *makeLookRow(Look *look) const;
    void createThumbnailProcessor(QVEKPlatform *platform);
    QList<ThumbnailInfo> thumbnailJobs(const QList<QModelIndex> &groups) const;
    void showPlaceholders(const QModelIndex &group);

    QList<LookGroup *> m_groups;
    QSharedPointer<ThumbnailProcessor> m_processor;
    QSet<QPersistentModelIndex> m_queuedGroups;
    QPersistentModelIndex m_currentLook;
};

// Draws the rows of the look lists; the standard painting.
class LookItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

  public:
    explicit LookItemDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
};
