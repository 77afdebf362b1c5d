/*
 * Collects changed groups in m_pending and writes them together in flush(). Group signals lead to
 * markChanged(), which restarts a single-shot timer; its timeout, the application's quitting and
 * the destructor all end in flush(). Groups are found through the manager's signals, so one added
 * later is watched as well.
 */
#include "ui/presets/presetgroupsaver.h"

#include "model/presets/presetgroup.h"
#include "ui/presets/presetfolder.h"
#include "ui/presets/presetmanager.h"

#include <QCoreApplication>

PresetGroupSaver::PresetGroupSaver(PresetManager *manager, const QString &folder, QObject *parent)
    : QObject(parent), m_manager(manager), m_folder(folder)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &PresetGroupSaver::flush);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PresetGroupSaver::flush);
    if (!manager)
        return;
    for (PresetGroup *group : manager->presetGroups())
        watch(group);
    connect(manager, &PresetManager::presetGroupsChanged, this, [this](const QList<PresetGroup *> &groups) {
        for (PresetGroup *group : groups)
            watch(group);
    });
    connect(manager, &PresetManager::presetGroupAdded, this, [this](PresetGroup *group, int) {
        watch(group);
        // A new group reaches the disk even before its first preset.
        markChanged(group);
    });
    connect(manager, &PresetManager::presetGroupAboutToBeRemoved, this,
            &PresetGroupSaver::groupAboutToBeRemoved);
}

PresetGroupSaver::~PresetGroupSaver()
{
    flush();
}

void PresetGroupSaver::watch(PresetGroup *group)
{
    if (!group)
        return;
    // One set of connections per group, however often it is announced.
    disconnect(group, nullptr, this, nullptr);
    auto changed = [this, group] { markChanged(group); };
    connect(group, &PresetGroup::presetAdded, this, changed);
    connect(group, &PresetGroup::presetRemoved, this, changed);
    connect(group, &PresetGroup::presetChanged, this, changed);
    connect(group, &PresetGroup::namesChanged, this, changed);
}

void PresetGroupSaver::markChanged(PresetGroup *group)
{
    if (!group || group->isReadOnly() || m_flushing)
        return;
    if (!m_pending.contains(group))
        m_pending.append(group);
    // Starting a running timer restarts it, so the delay counts from the latest change and a burst
    // of edits leads to one write.
    m_timer.start();
}

bool PresetGroupSaver::hasPending() const
{
    for (const QPointer<PresetGroup> &group : m_pending) {
        if (group)
            return true;
    }
    return false;
}

void PresetGroupSaver::groupAboutToBeRemoved(PresetGroup *group)
{
    // The manager sends this signal before it unlists and deletes the group, so the group can
    // still be used to find its file. Its pending entry goes first, so no later flush takes it up.
    m_pending.removeAll(group);
    disconnect(group, nullptr, this, nullptr);
    removePresetGroupFile(group, m_folder);
}

bool PresetGroupSaver::flush()
{
    m_timer.stop();
    // The loop runs over a copy, so a failed group can be put back into m_pending while it runs.
    const QList<QPointer<PresetGroup>> pending = m_pending;
    m_pending.clear();
    // Once the manager is gone this list is empty and the pending groups are skipped, so the saver
    // has to flush while the manager still exists.
    const QList<PresetGroup *> all = m_manager ? m_manager->presetGroups() : QList<PresetGroup *>();
    bool result = true;
    for (const QPointer<PresetGroup> &group : pending) {
        // Deleted meanwhile, or no longer the manager's: nothing to keep.
        if (!group || !all.contains(group.data()) || group->isReadOnly())
            continue;
        QString error;
        QString notice;
        m_flushing = true;
        const bool saved = savePresetGroup(group.data(), all, m_folder, &error, &notice);
        m_flushing = false;
        if (!notice.isEmpty())
            emit otherWriterMerged(notice);
        if (!saved) {
            result = false;
            // No timer is started for the retry: the group waits for its next change or the next
            // call of flush().
            m_pending.append(group);
            emit saveFailed(
                tr("The preset group “%1” could not be saved: %2").arg(group->name(QString()), error));
        }
    }
    return result;
}
