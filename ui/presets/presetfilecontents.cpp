/*
 * Holds the groups and loose presets of one preset file and moves them between disk and memory.
 * Reading parses a document and wraps its two lists in a record; writing serializes a record to a
 * buffer, then replaces the target file. Groups travel as raw pointers and presets as shared ones,
 * so copying a record is cheap but leaves the question of who deletes the groups to the callers.
 */
#include "ui/presets/presetfilecontents.h"

#include "model/presets/presetdocument.h"
#include "model/presets/presetgroup.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <utility>

bool PresetFileContents::isEmpty() const
{
    // A record with one memberless group is not empty, although presetCount() gives 0 for it.
    return m_groups.isEmpty() && m_presets.isEmpty();
}

int PresetFileContents::presetCount() const
{
    int count = m_presets.size();
    for (const PresetGroup *group : m_groups)
        count += group->presets().size();
    return count;
}

QSharedPointer<Preset> PresetFileContents::findPreset(const QString &name) const
{
    for (const QSharedPointer<Preset> &preset : m_presets) {
        if (preset->name() == name)
            return preset;
    }
    for (const PresetGroup *group : m_groups) {
        if (const QSharedPointer<Preset> preset = group->findPreset(name))
            return preset;
    }
    return QSharedPointer<Preset>();
}

void PresetFileContents::removePreset(const QString &name)
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i)->name() == name) {
            m_presets.removeAt(i);
            // Stops at the first match, so grouped presets of the same name stay.
            return;
        }
    }
    for (PresetGroup *group : qAsConst(m_groups)) {
        if (const QSharedPointer<Preset> preset = group->findPreset(name))
            group->removePreset(preset);
    }
}

void PresetFileContents::removeUngroupedPreset(const QString &name)
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i)->name() == name) {
            m_presets.removeAt(i);
            return;
        }
    }
}

void PresetFileContents::deleteGroups()
{
    // Other copies of this record still hold the deleted pointers and must not use them. Clearing
    // the list makes a second call harmless.
    qDeleteAll(m_groups);
    m_groups.clear();
}

PresetFileContents readPresetFile(const QString &path, bool isBuiltIn, bool readIcons, QString *error)
{
    PresetFileContents contents;
    // Cleared up front so that text from an earlier call cannot pass for a fault in this file.
    if (error)
        error->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QCoreApplication::translate("PresetFile", "The file could not be opened: %1")
                         .arg(file.errorString());
        return contents;
    }
    return presetFileContents(readPresetDocument(file, isBuiltIn, readIcons, error));
}

PresetFileContents presetFileContents(const PresetDocument &document)
{
    PresetFileContents contents;
    contents.setGroups(document.groups);
    contents.setPresets(document.presets);
    return contents;
}

bool writePresetFile(const PresetFileContents &contents, const QString &path, QString *error,
                     PresetFileWrite *written)
{
    // The document is made in memory first, so the caller learns what the
    // file holds; the file itself gets it in one piece.
    PresetFileWrite made;
    {
        // The buffer writes straight into made.bytes; the block ends the writer and the buffer
        // before those bytes are used.
        QBuffer buffer(&made.bytes);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        writePresetDocument(writer, contents.groups(), contents.presets(), &made.spans);
    }
    // QSaveFile writes beside the target and renames over it on commit, so a
    // failure part-way (a full disk, a crash) never leaves a half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        // Set only on failure: after a successful write the caller's string keeps whatever it
        // held.
        if (error)
            *error = file.errorString();
        return false;
    }
    // A short count is treated like an error, since committing it would replace the target with a
    // truncated document.
    if (file.write(made.bytes) != made.bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Filled only after the commit, so a failed write leaves the caller's record untouched.
    if (written)
        *written = std::move(made);
    return true;
}

PresetGroup *makeUserPresetGroup(const PresetFileContents &contents, const QString &name)
{
    // The group is made without a name and then gets one under "user", the entry
    // PresetGroupItem::setData() requires before it renames a group.
    auto *group = new PresetGroup(QString());
    group->setName(name, QStringLiteral("user"));
    // The record itself is not changed and goes on listing these presets as ungrouped.
    group->setPresets(contents.presets());
    return group;
}
