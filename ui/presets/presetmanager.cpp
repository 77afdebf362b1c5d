/*
 * Holds the application's preset groups in one ordered list, owns them and passes on their preset
 * signals. Each way in connects a group through forward() before announcing it, so listeners can
 * rely on its signals from then on. Lookups walk the groups in list order and return the first
 * match, which makes the order matter when names repeat.
 */
#include "ui/presets/presetmanager.h"

#include "base/sharedconstants.h"
#include "model/params/qvekparams.h"
#include "model/presets/presetgroup.h"

#include <algorithm>

QString favoritesGroupName()
{
    return QString::fromLatin1(SharedConstants::kFavoritesGroupName);
}

PresetManager::PresetManager(QObject *parent) : QObject(parent)
{
    // Registered so that the shared pointer can be an argument of queued signal connections.
    qRegisterMetaType<QSharedPointer<Preset>>();
}

PresetManager::~PresetManager()
{
    // The member list is emptied before the groups are deleted, so code that runs during a
    // deletion finds no half-destroyed group here.
    const QList<PresetGroup *> groups = m_groups;
    m_groups.clear();
    qDeleteAll(groups);
}

// These connections are not unique. Calling this twice for one group without a disconnect between
// would deliver each of its signals twice.
void PresetManager::forward(PresetGroup *group)
{
    connect(group, &PresetGroup::presetAboutToBeRemoved, this, &PresetManager::presetAboutToBeRemoved);
    connect(group, &PresetGroup::presetRemoved, this, &PresetManager::presetRemoved);
    connect(group, &PresetGroup::presetAdded, this, &PresetManager::presetAdded);
    connect(group, &PresetGroup::presetChanged, this, &PresetManager::presetChanged);
}

void PresetManager::setPresetGroups(const QList<PresetGroup *> &presetGroups)
{
    const QList<PresetGroup *> old = m_groups;
    // A group that stays is disconnected here because forward() connects it again below. The
    // others are deleted before the new list is announced.
    for (PresetGroup *group : old) {
        if (!presetGroups.contains(group))
            delete group;
        else
            disconnect(group, nullptr, this, nullptr);
    }
    m_groups = presetGroups;
    m_groups.removeAll(nullptr);
    for (PresetGroup *group : qAsConst(m_groups))
        forward(group);
    emit presetGroupsChanged(m_groups);
}

void PresetManager::appendGroup(PresetGroup *group)
{
    insertGroup(group, m_groups.size());
}

void PresetManager::insertGroup(PresetGroup *group, int position)
{
    if (!group || m_groups.contains(group))
        return;
    // A position outside the list is clamped: with 3 groups, -1 becomes 0 and 9 becomes 3. The
    // signal carries the clamped value.
    const int at = qBound(0, position, m_groups.size());
    m_groups.insert(at, group);
    forward(group);
    emit presetGroupAdded(group, at);
}

void PresetManager::removeGroup(PresetGroup *group)
{
    if (!group || !m_groups.contains(group))
        return;
    // The signal comes first, while the group is still listed and alive, so that receivers can
    // read it. After this method returns, pointers to the group are dangling.
    emit presetGroupAboutToBeRemoved(group);
    m_groups.removeAll(group);
    delete group;
}

PresetGroup *PresetManager::findGroup(const QString &name) const
{
    for (PresetGroup *group : m_groups) {
        if (group->name(QString()) == name)
            return group;
    }
    return nullptr;
}

QSharedPointer<Preset> PresetManager::findPreset(const QString &name) const
{
    for (const PresetGroup *group : m_groups) {
        if (const QSharedPointer<Preset> preset = group->findPreset(name))
            return preset;
    }
    return QSharedPointer<Preset>();
}

QSharedPointer<Preset> PresetManager::findPresetInGroup(const QString &groupName,
                                                        const QString &presetName) const
{
    const PresetGroup *group = findGroup(groupName);
    return group ? group->findPreset(presetName) : QSharedPointer<Preset>();
}

QSharedPointer<Preset> PresetManager::findPresetByParams(const QVEKParams *params) const
{
    if (!params)
        return QSharedPointer<Preset>();
    for (const PresetGroup *group : m_groups) {
        for (const QSharedPointer<Preset> &preset : group->presets()) {
            // Parameters are compared by value, so the preset found need not be the one that
            // params came from.
            if (*preset->params() == *params)
                return preset;
        }
    }
    return QSharedPointer<Preset>();
}

int PresetManager::nextPresetUid() const
{
    // Without presets the result is 1; with identifiers 3 and 8 it is 9. Nothing is reserved, so
    // two calls with no preset added between them return the same number.
    int largest = 0;
    for (const PresetGroup *group : m_groups) {
        for (const QSharedPointer<Preset> &preset : group->presets())
            largest = std::max(largest, int(preset->uid));
    }
    return largest + 1;
}

QSharedPointer<Preset> PresetManager::firstPreset() const
{
    if (m_groups.isEmpty())
        return QSharedPointer<Preset>();
    const QList<QSharedPointer<Preset>> presets = m_groups.first()->presets();
    return presets.isEmpty() ? QSharedPointer<Preset>() : presets.first();
}

QSharedPointer<Preset> PresetManager::defaultPreset() const
{
    if (const PresetGroup *group = findGroup(QStringLiteral("Lumetta Ondrima"))) {
        if (const QSharedPointer<Preset> preset =
                group->findPreset(QStringLiteral("Aurelle"), QStringLiteral("en")))
            return preset;
    }
    return firstPreset();
}

bool PresetManager::isGroupNameFree(const QString &name) const
{
    const QString trimmed = name.trimmed();
    // findGroup() compares exactly, so both spellings are looked up: with a group "Soft" held, "
    // Soft " is refused through its trimmed form.
    return !trimmed.isEmpty() && trimmed != favoritesGroupName() && !findGroup(name) && !findGroup(trimmed);
}

QString PresetManager::uniqueGroupName(const QString &name) const
{
    if (isGroupNameFree(name))
        return name;
    // A blank name falls back to the translated default. With "Soft" and "Soft 1" held, asking for
    // "Soft" gives "Soft 2". The loop ends because the list of groups is finite.
    const QString base = name.trimmed().isEmpty() ? tr("My Presets") : name;
    if (isGroupNameFree(base))
        return base;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base).arg(n);
        if (isGroupNameFree(candidate))
            return candidate;
    }
}
