#pragma once

#include "model/presets/preset.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class PresetGroup;
class QVEKParams;

// The one registry of the running application's preset groups, in order. It
// owns every group it holds, forwards the four preset signals of each, and
// answers the lookups the windows need. Main thread only.
class PresetManager : public QObject
{
    Q_OBJECT

  public:
    explicit PresetManager(QObject *parent = nullptr);
    // Deletes every group, emitting nothing.
    ~PresetManager() override;

    QList<PresetGroup *> presetGroups() const { return m_groups; }

    // The first group whose name asked with no language ("user", else "en")
    // is exactly name.
    PresetGroup *findGroup(const QString &name) const;
    // The first preset of that name (asked with no language), groups in order.
    QSharedPointer<Preset> findPreset(const QString &name) const;
    QSharedPointer<Preset> findPresetInGroup(const QString &groupName, const QString &presetName) const;
    // The first preset, groups in order, whose parameters equal params.
    QSharedPointer<Preset> findPresetByParams(const QVEKParams *params) const;
    // One more than the largest identifier held, counting from 0.
    int nextPresetUid() const;
    // The first preset of the first group; null when that group is empty.
    QSharedPointer<Preset> firstPreset() const;
    // "Aurelle" (its English name) of "Lumetta Ondrima", else firstPreset().
    QSharedPointer<Preset> defaultPreset() const;

    // A group name a user may give: not empty after trimming, not the reserved
    // "Favorites", and held by no group.
    bool isGroupNameFree(const QString &name) const;
    // name itself when it is free, else the first free of "name 1", "name 2"...
    QString uniqueGroupName(const QString &name) const;

  public slots:
    // Deletes the held groups and takes the list; a group that stands in the
    // new list is kept, never deleted.
    void setPresetGroups(const QList<PresetGroup *> &presetGroups);
    void appendGroup(PresetGroup *group);
    // position 0 to the count.
    void insertGroup(PresetGroup *group, int position);
    // Announces, unlists and deletes a held group; anything else is ignored.
    void removeGroup(PresetGroup *group);

  signals:
    void activePresetChanged(Preset *preset);
    void presetGroupsChanged(const QList<PresetGroup *> &presetGroups);
    void presetAdded(QSharedPointer<Preset> preset);
    void presetChanged(QSharedPointer<Preset> preset);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void presetRemoved(QSharedPointer<Preset> preset);
    void presetGroupAdded(PresetGroup *group, int position);
    void presetGroupAboutToBeRemoved(PresetGroup *presetGroup);

  private:
    void forward(PresetGroup *group);

    QList<PresetGroup *> m_groups;
};

// The fixed, untranslated name of the read-only group of starred presets.
QString favoritesGroupName();
