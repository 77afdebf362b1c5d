#pragma once

#include "model/presets/preset.h"

#include <QSharedPointer>
#include <QString>

class PresetFileContents;
class PresetGroup;
class PresetManager;
class QWidget;

// The first selected row of the presets panel's text view: a group row, a
// preset row, or nothing.
struct PresetSelection {
    PresetGroup *group = nullptr;
    QSharedPointer<Preset> preset;

    bool isEmpty() const { return !group && !preset; }
};

// What export and import ask the user. The panel passes PresetTransferQtDialogs;
// tests script the answers.
class PresetTransferDialogs
{
  public:
    virtual ~PresetTransferDialogs() = default;
    // The file to export to, proposed as given; empty when cancelled.
    virtual QString exportFileName(const QString &proposedPath) = 0;
    // The file to import, the dialog starting at startPath; empty when cancelled.
    virtual QString importFileName(const QString &startPath) = 0;
    // The "Duplicated preset" dialog for a preset of the record being imported:
    // 0 cancel, 1 overwrite, 2 change name, with the typed name in newName.
    virtual int resolveNameClash(const QString &presetName, PresetFileContents *contents,
                                 QString *newName) = 0;
    // A warning: a short text and the detail below it.
    virtual void showWarning(const QString &text, const QString &detail) = 0;
};

// The application's own dialogs, parented to the panel.
class PresetTransferQtDialogs : public PresetTransferDialogs
{
  public:
    explicit PresetTransferQtDialogs(QWidget *parent) : m_parent(parent) {}

    QString exportFileName(const QString &proposedPath) override;
    QString importFileName(const QString &startPath) override;
    int resolveNameClash(const QString &presetName, PresetFileContents *contents, QString *newName) override;
    void showWarning(const QString &text, const QString &detail) override;

  private:
    QWidget *m_parent;
};

// Writes the selected group or preset, or with nothing selected an edited,
// writable copy of the current preset (" - edited" after every name), to a
// file the user names in the desktop folder or elsewhere (".preset" appended
// when missing). True when a file was written, which the panel reports as the
// usage event ("presets", "export"). Nothing to export does nothing; a failed
// write shows a message.
bool exportPresets(const PresetSelection &selection, const QSharedPointer<Preset> &currentPreset,
                   PresetTransferDialogs &dialogs);

// Reads a preset file the user picks (starting at the setting "presetSavePath",
// which then holds the choice) and adds it to the manager: its groups at the
// end, else its loose presets to the selected writable group or to "Imported
// Presets". Everything arrives writable and not built in, with new
// identifiers; a group name that is taken or reserved gets " 1", " 2"...; a
// preset name the manager holds is settled with the "Duplicated preset"
// dialog, and cancelling it abandons the whole import. True when something was
// added, which the panel reports as ("presets", "import").
bool importPresets(PresetManager &manager, const PresetSelection &selection, PresetTransferDialogs &dialogs);
