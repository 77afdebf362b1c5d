#pragma once

#include "ui/presets/presetfilecontents.h"

#include <QList>
#include <QString>
#include <QStringList>

class PresetGroup;

// The per-user folder of the user's presets, one preset file per writable
// group. Start-up reads it once and hands its groups to the preset manager.
class PresetFolder
{
  public:
    // An empty folder means Environment::presetsFolder(). Reads nothing.
    explicit PresetFolder(const QString &folder = QString());

    // Reads every file of the folder (hidden files and sub-folders aside), in
    // name order. The first group of a file that holds exactly one group and
    // was read whole keeps that file as its own. Groups of any other file (a
    // damaged one, or one holding several groups, loose presets or other
    // elements) are shown read-only, so the file is never rewritten with part
    // of its content; each such file adds a sentence to problems(). A file
    // over 32 MB is not read at all, and one of more than 5,000 presets not
    // taken (a sentence each): neither is ever written.
    void load();

    // The groups of all files, file by file; the caller takes them over.
    QList<PresetGroup *> groups() const;
    // Sentences for the user about files that were not taken as they stand.
    QStringList problems() const { return m_problems; }

    QString folder;
    QList<PresetFileContents> files;

  private:
    QStringList m_problems;
};

// Collapses white space, then removes ' ! * , ? | ¡ ¿ < > \ / : ; ^.
QString sanitizePresetName(const QString &name);

// The file name a group's name asks for in the folder: the sanitised name, with
// what could hide it or climb out (leading full stops, control characters)
// removed and its length capped, "Presets" when nothing is left, then ".preset".
QString presetFileBaseName(const QString &groupName);

// Writes a writable group to its own file of the folder (empty: the presets
// folder). A group without a file, or whose file was made for an earlier name,
// gets a free name that no other group of all and no other file uses; the file
// of its earlier name is removed once the new one is written. Read-only groups
// are never written (false). error receives the reason of a failure.
//
// Two windows may save the same group: when its file changed since this
// instance read or wrote it, the other writer's version is merged into the
// group first (mergePresetGroup: nobody's preset is dropped), or, when it
// cannot be merged, left as it is while the group is saved to a new file.
// notice then receives a sentence for the user. Saves of the folder take turns
// through a lock file in it.
bool savePresetGroup(PresetGroup *group, const QList<PresetGroup *> &all, const QString &folder,
                     QString *error = nullptr, QString *notice = nullptr);

// savePresetGroup for every writable group of the list; true when every write
// succeeded (also when there was nothing to write). A failure does not stop
// the others.
bool savePresetGroups(const QList<PresetGroup *> &groups, const QString &folder);

// Deletes the file written for a writable group; true when one was deleted.
// Read-only groups and groups that have no file of their own delete nothing.
bool removePresetGroupFile(PresetGroup *group, const QString &folder);
