#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class Preset;
class PresetGroup;

// The digest by which a save recognises a preset's element in its file.
QByteArray presetElementDigest(const QByteArray &element);

// A member's key in its group: its identifier, and which member of that
// identifier it is in list order (0 for the first), so presets that share an
// identifier (0 for none) are still told apart.
using PresetKey = QPair<qint32, int>;
QVector<PresetKey> presetKeys(const QList<QSharedPointer<Preset>> &presets);

// The digest of each member's source by its key.
QHash<PresetKey, QByteArray> presetMemberDigests(const PresetGroup &group);

// What merging another writer's version of a group's file did to the group.
struct PresetGroupMerge {
    int added = 0;    // presets only the other writer had, taken in
    int updated = 0;  // presets the other changed and this instance did not, taken over
    int removed = 0;  // presets the other removed and this instance left unchanged, gone
    int keptOurs = 0; // presets both changed: this instance's version stays

    bool changedAnything() const { return added + updated + removed > 0; }
    // A sentence for the user, naming the group; empty when nothing was merged.
    QString describe(const QString &groupName) const;
};

// Merges into group the other writer's version of its file (disk), preset by
// preset key (identifier), against base: the digests by key of the members as
// this instance last read or wrote that file. The rule loses no one's preset:
// - a preset only the other writer has is added (with nextUid, counting up,
//   when a different member of the group already has its identifier);
// - a preset the other changed is taken over unless this instance changed it
//   too, when this instance's version stays;
// - a preset the other removed goes when this instance did not change it, and
//   one this instance removed stays out unless the other changed it since.
// Presets that share an identifier (0 for none, say) are told apart by content
// alone: one of them that the other writer made or changed is added beside
// them (with a new identifier), and none of them is removed.
PresetGroupMerge mergePresetGroup(PresetGroup &group, const PresetGroup &disk,
                                  const QHash<PresetKey, QByteArray> &base, qint32 nextUid);
