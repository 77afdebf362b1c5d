#pragma once

#include "model/presets/preset.h"
#include "model/presets/presetdocument.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class PresetGroup;

// What one preset file holds: its groups and its ungrouped presets, in file
// order. The record never deletes its groups: whoever takes them owns them (the
// preset manager, normally), and a caller that takes nothing deletes them.
// Copies share the same groups and presets.
class PresetFileContents
{
  public:
    QList<PresetGroup *> groups() const { return m_groups; }
    QList<QSharedPointer<Preset>> presets() const { return m_presets; }
    void setGroups(const QList<PresetGroup *> &groups) { m_groups = groups; }
    void setPresets(const QList<QSharedPointer<Preset>> &presets) { m_presets = presets; }
    void appendPreset(const QSharedPointer<Preset> &preset) { m_presets.append(preset); }

    bool isEmpty() const;
    // Ungrouped and grouped presets together.
    int presetCount() const;

    // The first ungrouped preset of that name (asked with no language), else
    // the first grouped one, groups in order; null when none.
    QSharedPointer<Preset> findPreset(const QString &name) const;
    // The first ungrouped preset of that name; when there is none, the preset
    // of that name in every group (with the group's removal signals).
    void removePreset(const QString &name);
    // The first ungrouped preset of that name only.
    void removeUngroupedPreset(const QString &name);

    // Deletes the groups, for a caller that takes none of them.
    void deleteGroups();

  private:
    QList<PresetGroup *> m_groups;
    QList<QSharedPointer<Preset>> m_presets;
};

// Reads a preset file: root "profiles" (its children), or a lone "group" or
// "profile". A file that cannot be opened gives an empty record; the first XML
// error ends the reading, keeping what was complete before it and dropping the
// element it struck. When error is given it receives a sentence for the user
// naming the fault (empty when the file was read whole).
PresetFileContents readPresetFile(const QString &path, bool isBuiltIn, bool readIcons,
                                  QString *error = nullptr);

// The record of a document read (its groups and ungrouped presets).
PresetFileContents presetFileContents(const PresetDocument &document);

// What a write left in the file: its bytes, and where each preset's element
// stands in them, in document order (the groups' members first).
struct PresetFileWrite {
    QByteArray bytes;
    QVector<QPair<qint64, qint64>> spans;
};

// Writes the declaration and "profiles" with every group, then every ungrouped
// preset, on one line. The file is replaced only once the whole content is
// written: any failure returns false and leaves an existing file as it was.
bool writePresetFile(const PresetFileContents &contents, const QString &path, QString *error = nullptr,
                     PresetFileWrite *written = nullptr);

// A new writable group named name (under "user") that holds the record's
// ungrouped presets and becomes their group; the caller owns it.
PresetGroup *makeUserPresetGroup(const PresetFileContents &contents, const QString &name);
