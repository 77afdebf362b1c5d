/*
 * Merges three states of one preset group: the members in memory, the group as the file now holds
 * it, and the digests of their last common state. mergePresetGroup first gathers the identifiers
 * that occur more than once, then walks the file's presets to add or update, and last walks the
 * members to remove. Presets are compared with the common state through a digest of their source
 * element. The counts it gathers are turned into a sentence for the user by describe().
 */
#include "ui/presets/presetgroupmerge.h"

#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSet>
#include <QStringList>

namespace
{

// The member's content stands as this instance last read or wrote it.
bool unchangedSince(const Preset &preset, const PresetKey &key, const QHash<PresetKey, QByteArray> &base)
{
    // A key that base lacks counts as changed. A preset with no known earlier state is therefore
    // neither overwritten nor removed.
    const auto it = base.constFind(key);
    return it != base.constEnd() && presetElementDigest(preset.source) == it.value() &&
           !preset.differsFromSource();
}

// The group pointer is cleared because the original belongs to the group read from the file, while
// the copy is made to join another one.
QSharedPointer<Preset> copyOf(const QSharedPointer<Preset> &preset)
{
    QSharedPointer<Preset> copy(new Preset);
    copy->copyFrom(preset);
    copy->group = nullptr;
    return copy;
}

} // namespace

QByteArray presetElementDigest(const QByteArray &element)
{
    return QCryptographicHash::hash(element, QCryptographicHash::Sha1);
}

// The second number counts earlier presets with the same identifier: identifiers 4, 0, 0 give (4,
// 0), (0, 0), (0, 1). It depends on list order, so reordering presets that share an identifier
// exchanges their keys.
QVector<PresetKey> presetKeys(const QList<QSharedPointer<Preset>> &presets)
{
    QVector<PresetKey> keys;
    keys.reserve(presets.size());
    QHash<qint32, int> seen;
    for (const QSharedPointer<Preset> &preset : presets)
        keys.append({preset->uid, seen[preset->uid]++});
    return keys;
}

QHash<PresetKey, QByteArray> presetMemberDigests(const PresetGroup &group)
{
    const QList<QSharedPointer<Preset>> members = group.presets();
    const QVector<PresetKey> keys = presetKeys(members);
    QHash<PresetKey, QByteArray> digests;
    for (int i = 0; i < members.size(); ++i)
        digests.insert(keys.at(i), presetElementDigest(members.at(i)->source));
    return digests;
}

QString PresetGroupMerge::describe(const QString &groupName) const
{
    // changedAnything() leaves keptOurs out because such presets did not alter the group, yet the
    // user is still told of them.
    if (!changedAnything() && keptOurs == 0)
        return QString();
    QStringList parts;
    if (added > 0)
        parts << QCoreApplication::translate("PresetGroupMerge", "%n preset(s) added there kept", nullptr,
                                             added);
    if (updated > 0)
        parts << QCoreApplication::translate("PresetGroupMerge", "%n preset(s) changed there taken over",
                                             nullptr, updated);
    if (removed > 0)
        parts << QCoreApplication::translate("PresetGroupMerge",
                                             "%n preset(s) deleted there removed here too", nullptr, removed);
    if (keptOurs > 0)
        parts << QCoreApplication::translate("PresetGroupMerge",
                                             "%n preset(s) changed in both kept as this window has them",
                                             nullptr, keptOurs);
    // Both values go into one arg() call, so a "%2" inside the group name is not taken for a
    // placeholder.
    return QCoreApplication::translate("PresetGroupMerge",
                                       "The preset group “%1” was also saved by another Lumetta window; "
                                       "both are kept in its file: %2.")
        .arg(groupName, parts.join(QStringLiteral(", ")));
}

PresetGroupMerge mergePresetGroup(PresetGroup &group, const PresetGroup &disk,
                                  const QHash<PresetKey, QByteArray> &base, qint32 nextUid)
{
    PresetGroupMerge merge;
    const QList<QSharedPointer<Preset>> members = group.presets();
    const QVector<PresetKey> memberKeys = presetKeys(members);
    const QList<QSharedPointer<Preset>> others = disk.presets();
    const QVector<PresetKey> otherKeys = presetKeys(others);
    // With a repeated identifier the last member wins here. That is enough, because for shared
    // identifiers the entry only tells whether the identifier is taken.
    QHash<qint32, QSharedPointer<Preset>> ours;
    QSet<qint32> shared; // identifiers more than one preset has, here, there or before
    for (int i = 0; i < members.size(); ++i) {
        ours.insert(memberKeys.at(i).first, members.at(i));
        if (memberKeys.at(i).second > 0)
            shared.insert(memberKeys.at(i).first);
    }
    QSet<QByteArray> baseDigests;
    for (auto it = base.constBegin(); it != base.constEnd(); ++it) {
        baseDigests.insert(it.value());
        if (it.key().second > 0)
            shared.insert(it.key().first);
    }
    for (const PresetKey &key : otherKeys) {
        if (key.second > 0)
            shared.insert(key.first);
    }

    QSet<qint32> onDisk;
    for (const QSharedPointer<Preset> &theirs : others) {
        const qint32 uid = theirs->uid;
        onDisk.insert(uid);
        const QByteArray digest = presetElementDigest(theirs->source);
        const QSharedPointer<Preset> mine = ours.value(uid);
        if (shared.contains(uid)) {
            // Presets that share an identifier are told apart by content only:
            // one the other writer made or changed is taken in beside them.
            if (baseDigests.contains(digest))
                continue;
            // group.presets() is read afresh instead of using members, so presets added earlier in
            // this loop are compared too.
            bool present = false;
            for (const QSharedPointer<Preset> &member : group.presets())
                present = present || presetsEqual(*member, *theirs);
            if (present)
                continue;
        } else {
            const auto known = base.constFind({uid, 0});
            if (known != base.constEnd() && known.value() == digest)
                continue; // as this instance last saw it: this instance's say stands
            // Both sides know this preset and the file's version has changed. If this instance
            // removed it instead, mine is null and the code below adds the changed version back
            // under its old identifier.
            if (mine && known != base.constEnd()) {
                if (!unchangedSince(*mine, {uid, 0}, base)) {
                    ++merge.keptOurs;
                    continue;
                }
                // The preset is updated in place, so holders of the pointer see the new content.
                // Its group pointer is restored after the copy, since the source belongs to the
                // group read from the file.
                const QPointer<PresetGroup> memberOf = mine->group;
                mine->copyFrom(theirs);
                mine->group = memberOf;
                mine->clearIconCache();
                emit mine->changed();
                ++merge.updated;
                continue;
            }
            // Only the other writer has it, or both made one under the same
            // identifier (two windows count identifiers up alike).
            if (mine && presetsEqual(*mine, *theirs))
                continue;
        }
        const QSharedPointer<Preset> added = copyOf(theirs);
        // If identifier 7 is taken and nextUid is 12, the newcomer becomes 12 and the next such
        // one 13. Without a member of that identifier it keeps its own.
        if (mine)
            added->uid = nextUid++;
        group.addPreset(added);
        ++merge.added;
    }
    // members is the list from before the additions, so newcomers are not examined and removing
    // from the group does not disturb the loop. An identifier missing from the file means a
    // deletion there only if base knew it.
    for (const QSharedPointer<Preset> &member : members) {
        const qint32 uid = member->uid;
        if (!shared.contains(uid) && base.contains({uid, 0}) && !onDisk.contains(uid) &&
            unchangedSince(*member, {uid, 0}, base)) {
            group.removePreset(member);
            ++merge.removed;
        }
    }
    return merge;
}
