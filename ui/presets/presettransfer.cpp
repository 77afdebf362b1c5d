/*
 * Presets are exported to a file and imported from one, with every question and warning going
 * through PresetTransferDialogs. An export picks the selected group, the selected preset or an
 * edited copy of the current preset, asks for a path and writes. An import reads the file into a
 * PresetFileContents, makes its presets the user's own, settles name clashes with the manager's
 * presets, and then hands over what is left. The clash step may shrink the contents, so the choice
 * of where to add comes after it.
 */
#include "ui/presets/presettransfer.h"

#include "model/presets/presetgroup.h"
#include "model/presets/uilanguage.h"
#include "ui/presets/dropnamecollisiondialog.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetfolder.h"
#include "ui/presets/presetmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace
{

const QString kSuffix = QStringLiteral(".preset");

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Imported things belong to the user: writable, not built in, numbered anew,
// and a group never takes a name the manager or an earlier imported group has.
void makeOwn(PresetFileContents &contents, const PresetManager &manager)
{
    // The manager is asked once and the count goes on here, because the imported presets are not
    // in it yet. With 40 as the next uid, two loose presets get 40 and 41, and the first preset of
    // the first group gets 42.
    int uid = manager.nextPresetUid();
    auto own = [&uid](const QSharedPointer<Preset> &preset) {
        preset->readOnly = false;
        preset->isBuiltIn = false;
        preset->uid = uid++;
    };
    for (const QSharedPointer<Preset> &preset : contents.presets())
        own(preset);
    QSet<QString> taken;
    for (PresetGroup *group : contents.groups()) {
        group->setReadOnly(false);
        group->isBuiltIn = false;
        group->fileName.clear();
        const QString name = group->name(QString());
        QString unique = manager.uniqueGroupName(name);
        // The manager does not know the earlier imported groups, so their names are checked here
        // as well. If a file holds two groups named "Film" and the manager has none, the first
        // keeps "Film" and the second becomes "Film 1".
        for (int n = 1; taken.contains(unique); ++n)
            unique = manager.uniqueGroupName(QStringLiteral("%1 %2").arg(name).arg(n));
        if (unique != name)
            group->setName(unique, QStringLiteral("user"));
        taken.insert(unique);
        for (const QSharedPointer<Preset> &preset : group->presets())
            own(preset);
    }
}

void takeOut(PresetFileContents &contents, const QSharedPointer<Preset> &preset)
{
    QList<QSharedPointer<Preset>> loose = contents.presets();
    // Matches the preset object itself, not its name. The list is a local copy, so the shortened
    // one has to be set back.
    if (loose.removeOne(preset)) {
        contents.setPresets(loose);
        return;
    }
    for (PresetGroup *group : contents.groups())
        group->takePreset(preset);
}

// One clash: false abandons the import.
bool resolveNameCollision(const QSharedPointer<Preset> &imported, const QSharedPointer<Preset> &existing,
                          PresetFileContents &contents, const PresetManager &manager,
                          PresetTransferDialogs &dialogs)
{
    const QString original = imported->name();
    // Runs again when the answer cannot be carried out, until a choice works or the import is
    // given up.
    for (;;) {
        QString typed;
        const int answer = dialogs.resolveNameClash(original, &contents, &typed);
        if (answer == DropNameCollisionDialog::ChangeName) {
            // A blank answer falls back to the imported name, which is known to clash, so it gets
            // a number: "Soft" becomes "Soft 1", or "Soft 2" if the manager has "Soft 1" too.
            const QString base = typed.trimmed().isEmpty() ? original : typed;
            QString name = base;
            for (int n = 1; manager.findPreset(name); ++n)
                name = QStringLiteral("%1 %2").arg(base).arg(n);
            // The name the user typed is the name in every language they see.
            imported->names.insert(QStringLiteral("user"), name);
            imported->names.insert(presetUiLanguage(), name);
            imported->clearIconCache();
            return true;
        }
        if (answer == DropNameCollisionDialog::Overwrite) {
            // A read-only preset cannot be overwritten, so the question is put again.
            if (existing->readOnly)
                continue;
            // The existing preset keeps its identity, group, place and flags.
            existing->names = imported->names;
            existing->descriptions = imported->descriptions;
            existing->icons = imported->icons;
            existing->clearIconCache();
            existing->copyParamsFrom(imported);
            // Sent after all fields are copied, so that listeners see the finished preset.
            emit existing->changed();
            // The existing preset now carries the imported settings; left in the contents, the
            // imported one would be added as a second preset.
            takeOut(contents, imported);
            return true;
        }
        return false;
    }
}

bool resolveNameCollisions(PresetFileContents &contents, const PresetManager &manager,
                           PresetTransferDialogs &dialogs)
{
    // The presets are gathered into a separate list first, because an overwrite takes presets out
    // of the contents during the loop.
    QList<QSharedPointer<Preset>> all = contents.presets();
    for (const PresetGroup *group : contents.groups())
        all += group->presets();
    for (const QSharedPointer<Preset> &imported : qAsConst(all)) {
        const QSharedPointer<Preset> existing = manager.findPreset(imported->name());
        if (existing && !resolveNameCollision(imported, existing, contents, manager, dialogs))
            return false;
    }
    return true;
}

void addToImportedGroup(const PresetFileContents &contents, PresetManager &manager)
{
    const QString name = QCoreApplication::translate("PresetWidget", "Imported Presets");
    // A writable group from an earlier import is filled further. If the name belongs to a
    // read-only group, a new group with a unique name is made instead.
    PresetGroup *group = manager.findGroup(name);
    if (group && !group->isReadOnly()) {
        for (const QSharedPointer<Preset> &preset : contents.presets())
            group->addPreset(preset);
        return;
    }
    manager.appendGroup(makeUserPresetGroup(contents, manager.uniqueGroupName(name)));
}

} // namespace

bool exportPresets(const PresetSelection &selection, const QSharedPointer<Preset> &currentPreset,
                   PresetTransferDialogs &dialogs)
{
    PresetFileContents contents;
    QString base;
    // A selected group wins over a selected preset; the current preset is used when neither is
    // selected.
    if (selection.group) {
        contents.setGroups({selection.group});
        base = selection.group->name(QString());
    } else if (selection.preset) {
        contents.setPresets({selection.preset});
        base = selection.preset->name();
    } else {
        if (!currentPreset)
            return false;
        // The name is changed on a copy, so the current preset stays as it is. Each language's
        // name gets the ending, for example "Soft - edited" where the word is untranslated.
        QSharedPointer<Preset> copy(new Preset);
        copy->copyFrom(currentPreset);
        copy->readOnly = false;
        copy->isBuiltIn = false;
        copy->group = nullptr;
        const QString edited = QStringLiteral(" - ") + QCoreApplication::translate("PresetWidget", "edited");
        for (auto it = copy->names.begin(); it != copy->names.end(); ++it)
            it.value() += edited;
        contents.setPresets({copy});
        base = copy->name();
    }
    const QString proposed = desktopFolder() + QLatin1Char('/') + presetFileBaseName(base);
    QString path = dialogs.exportFileName(proposed);
    // An empty path means the dialog was cancelled, which ends the export without a warning.
    if (path.isEmpty())
        return false;
    // A typed name such as "look" is written as "look.preset".
    if (!path.endsWith(kSuffix))
        path += kSuffix;
    QString error;
    if (!writePresetFile(contents, path, &error)) {
        dialogs.showWarning(QCoreApplication::translate("PresetWidget", "The presets could not be exported."),
                            QCoreApplication::translate("PresetWidget", "“%1” could not be written: %2")
                                .arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    return true;
}

bool importPresets(PresetManager &manager, const PresetSelection &selection, PresetTransferDialogs &dialogs)
{
    QSettings settings;
    const QString start = settings.value(QStringLiteral("presetSavePath"), desktopFolder()).toString();
    const QString path = dialogs.importFileName(start);
    settings.setValue(QStringLiteral("presetSavePath"), QDir(path).canonicalPath());
    if (path.isEmpty())
        return false;

    QString error;
    PresetFileContents contents = readPresetFile(path, false, true, &error);
    // Nothing was handed to the manager, so the groups read so far are deleted here, as they are
    // after an abandoned clash. The reader's error text, if there is one, goes below the path.
    if (contents.presetCount() == 0) {
        contents.deleteGroups();
        dialogs.showWarning(QCoreApplication::translate("PresetWidget", "No presets found"),
                            error.isEmpty()
                                ? QDir::toNativeSeparators(path)
                                : QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    makeOwn(contents, manager);
    // Clashes are settled before anything is added; otherwise the manager's search by name could
    // find the imported presets themselves.
    if (!resolveNameCollisions(contents, manager, dialogs)) {
        contents.deleteGroups();
        return false;
    }

    if (!contents.groups().isEmpty()) {
        for (PresetGroup *group : contents.groups())
            manager.appendGroup(group);
    } else if (!contents.presets().isEmpty()) {
        // Loose presets that all overwrote existing ones leave nothing to add: no empty group.
        if (selection.group && !selection.group->isReadOnly()) {
            for (const QSharedPointer<Preset> &preset : contents.presets())
                selection.group->addPreset(preset);
        } else {
            addToImportedGroup(contents, manager);
        }
    }
    // Here presets were read although the reader also reported an error. They stay imported, the
    // user is told, and the result is still true.
    if (!error.isEmpty()) {
        dialogs.showWarning(
            QCoreApplication::translate("PresetWidget", "Only part of the file could be imported."),
            QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), error));
    }
    return true;
}

QString PresetTransferQtDialogs::exportFileName(const QString &proposedPath)
{
    return QFileDialog::getSaveFileName(m_parent,
                                        QCoreApplication::translate("PresetWidget", "Export to file…"),
                                        proposedPath, QStringLiteral("*.preset"));
}

QString PresetTransferQtDialogs::importFileName(const QString &startPath)
{
    return QFileDialog::getOpenFileName(nullptr,
                                        QCoreApplication::translate("PresetWidget", "Import presets"),
                                        startPath, QStringLiteral("*.preset *.xml"));
}

int PresetTransferQtDialogs::resolveNameClash(const QString &presetName, PresetFileContents *contents,
                                              QString *newName)
{
    DropNameCollisionDialog dialog(presetName, contents, m_parent);
    const int answer = dialog.exec();
    // Filled in whatever the answer is; the caller reads it just for a change of name.
    if (newName)
        *newName = dialog.newName();
    return answer;
}

void PresetTransferQtDialogs::showWarning(const QString &text, const QString &detail)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    m_parent);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    box.setInformativeText(detail);
    // Blocks until the user closes the box, so the transfer goes on only after the warning was
    // seen.
    box.exec();
}
