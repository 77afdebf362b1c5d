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
bool unchangedSince(const Preset &preset, const QHash<qint32, QByteArray> &base)
{
    const auto it = base.constFind(preset.uid);
    return it != base.constEnd() && presetElementDigest(preset.source) == it.value() &&
           !preset.differsFromSource();
}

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

QHash<qint32, QByteArray> presetMemberDigests(const PresetGroup &group)
{
    QHash<qint32, QByteArray> digests;
    for (const QSharedPointer<Preset> &preset : group.presets()) {
        if (!digests.contains(preset->uid))
            digests.insert(preset->uid, presetElementDigest(preset->source));
    }
    return digests;
}

QString PresetGroupMerge::describe(const QString &groupName) const
{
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
    return QCoreApplication::translate("PresetGroupMerge",
                                       "The preset group “%1” was also saved by another Lumetta window; "
                                       "both are kept in its file: %2.")
        .arg(groupName, parts.join(QStringLiteral(", ")));
}

PresetGroupMerge mergePresetGroup(PresetGroup &group, const PresetGroup &disk,
                                  const QHash<qint32, QByteArray> &base, qint32 nextUid)
{
    PresetGroupMerge merge;
    QHash<qint32, QSharedPointer<Preset>> ours;
    const QList<QSharedPointer<Preset>> members = group.presets();
    for (const QSharedPointer<Preset> &preset : members) {
        if (!ours.contains(preset->uid))
            ours.insert(preset->uid, preset);
    }
    QSet<qint32> onDisk;
    for (const QSharedPointer<Preset> &theirs : disk.presets()) {
        const qint32 uid = theirs->uid;
        onDisk.insert(uid);
        const auto known = base.constFind(uid);
        const bool otherChanged =
            known == base.constEnd() || presetElementDigest(theirs->source) != known.value();
        const QSharedPointer<Preset> mine = ours.value(uid);
        if (!otherChanged)
            continue; // as this instance last saw it: this instance's say stands
        if (mine && known != base.constEnd()) {
            if (!unchangedSince(*mine, base)) {
                ++merge.keptOurs;
                continue;
            }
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
        const QSharedPointer<Preset> added = copyOf(theirs);
        if (mine)
            added->uid = nextUid++;
        group.addPreset(added);
        ++merge.added;
    }
    for (const QSharedPointer<Preset> &preset : members) {
        if (base.contains(preset->uid) && !onDisk.contains(preset->uid) && unchangedSince(*preset, base)) {
            group.removePreset(preset);
            ++merge.removed;
        }
    }
    return merge;
}
