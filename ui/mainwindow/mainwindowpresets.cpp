// What the preset browser and the preset dialog ask of the window: saving the
// current photo's correction as a preset, deleting presets and groups after a
// confirmation, and exporting the correction as parameter text or into the
// sibling editor's shared preset file.

#include "base/environment.h"
#include "model/presets/paramsexport.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "tasks/modalseam.h"
#include "ui/mainwindow/boxbuttonstyles.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/presets/dropnamecollisiondialog.h"
#include "ui/presets/newpresetdialog.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetgroupsaver.h"
#include "ui/presets/presetmanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>

namespace
{

// Each user action here runs to its end in one call: a modal question or dialog first, then the
// change, then where needed a message, so nothing is altered until the user has answered. The
// window's current photo supplies the correction being saved or exported, and the preset manager
// holds the groups that are changed. The two exports start from buttons of the open preset dialog
// and so run nested inside its modal loop, reading it before it is accepted. Saving edited groups
// to disk is left to a saver object that is set up once and reports back through signals.
const char kMessageTitle[] = "Lumetta Tessaro";

// Asks Yes or No in the confirmation style; true for Yes.
bool confirmDeletion(const QString &text, const QString &informative)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(text);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The buttons exist only after setStandardButtons, so styling them has to follow it.
    box.button(QMessageBox::No)->setStyleSheet(QLatin1String(BoxButtonStyles::kQuietAnswer));
    box.button(QMessageBox::Yes)->setStyleSheet(QLatin1String(BoxButtonStyles::kConfirmingAnswer));
    // Anything other than Yes, such as closing the box with Escape, counts as a refusal.
    return ModalSeam::exec(&box) == QMessageBox::Yes;
}

// Blocks until the user dismisses the box, which can therefore live on the stack. Pass the dialog
// that is open as parent so that the box belongs to it and not to the window beneath.
void tellUser(QWidget *parent, const QString &text, const QString &informative = QString())
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QLatin1String(kMessageTitle));
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(text);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Ok);
    ModalSeam::exec(&box);
}

void setBuiltInIcon(Preset &preset, const QString &iconName)
{
    // An empty name means no icon was chosen, and the preset keeps whatever icons it has.
    // Otherwise the chosen one replaces them all.
    if (iconName.isEmpty())
        return;
    preset.icons.clear();
    preset.clearIconCache();
    preset.icons << PresetIcon{QStringLiteral("builtIn"), iconName.toUtf8()};
}

} // namespace

// Besides returning a name, this fills in the dialog's icon, description and group when the latest
// preset can be edited. A read-only latest preset only lends its name, so "Warm" is proposed as
// "Warm - edited".
QString MainWindow::proposedPresetName(PresetGroup *group, NewPresetDialog *dialog) const
{
    const QSharedPointer<Preset> latest = m_latestPersistentPreset;
    if (latest && latest->readOnly)
        return latest->name() + QStringLiteral(" - edited");
    if (latest) {
        // Accepting these unchanged replaces that preset.
        const PresetIcon icon = latest->iconData(QStringLiteral("builtIn"));
        if (!icon.data.isEmpty())
            dialog->setIconName(QString::fromUtf8(icon.data));
        dialog->setDescription(latest->description());
        if (latest->group)
            dialog->setPresetGroup(latest->group);
        return latest->name();
    }
    QString name = QStringLiteral("New preset");
    if (group) {
        // Counts up to the first free name in this group. With "New preset" and "New preset(2)"
        // taken, n = 2 gives a name that exists, n = 3 gives "New preset(3)" and the loop ends.
        // Without a group the plain name is returned unchecked.
        for (int n = 2; group->findPreset(name); ++n)
            name = QStringLiteral("New preset(%1)").arg(n);
    }
    return name;
}

void MainWindow::createPreset(PresetGroup *group, QString defaultName)
{
    if (!m_currentImage || !m_currentImage->preset())
        return;
    NewPresetDialog dialog(m_presetManager, m_launchOptions->exportToApiAction, this);
    // Set before the name is proposed, because the proposal may replace this group with that of
    // the latest preset.
    if (group)
        dialog.setPresetGroup(group);
    dialog.setWindowIcon(windowIcon());
    // Only a null default name asks for a proposal; an empty but non-null string is used as it is.
    // With a name given, the dialog's icon, description and group are not prefilled from the
    // latest preset.
    dialog.setPresetName(defaultName.isNull() ? proposedPresetName(group, &dialog) : defaultName);
    connect(&dialog, &NewPresetDialog::requestExportToAPI, this, &MainWindow::onExportToAPI);
    connect(&dialog, &NewPresetDialog::requestExportToQuarn, this, &MainWindow::onExportToQuarn);
    if (ModalSeam::exec(&dialog) != QDialog::Accepted)
        return;

    // The group is looked up by the name in the dialog, not taken from the argument, since the
    // user may have picked or typed another. An unknown name creates the group.
    PresetGroup *target = m_presetManager->findGroup(dialog.groupName());
    if (!target) {
        target = new PresetGroup(dialog.groupName());
        m_presetManager->appendGroup(target);
    }
    const QString name = dialog.presetName();
    const QSharedPointer<Preset> source = m_currentImage->preset();
    // A name already in the group means overwrite: the existing object is updated in place, so
    // whoever holds it sees the new values, and changed() is emitted once all of them are set. The
    // photo's own preset is not switched on this path.
    if (const QSharedPointer<Preset> existing = target->findPreset(name)) {
        existing->names.insert(QStringLiteral("user"), name);
        existing->descriptions.insert(QStringLiteral("user"), dialog.description());
        existing->copyParamsFrom(source);
        setBuiltInIcon(*existing, dialog.iconName());
        emit existing->changed();
        return;
    }
    auto preset = QSharedPointer<Preset>::create();
    preset->copyParamsFrom(source);
    preset->uid = m_presetManager->nextPresetUid();
    preset->names.insert(QStringLiteral("user"), name);
    preset->descriptions.insert(QStringLiteral("user"), dialog.description());
    preset->readOnly = false;
    setBuiltInIcon(*preset, dialog.iconName());
    target->addPreset(preset);
    // The photo moves to the new preset only after that has its uid, names and group.
    m_currentImage->setPreset(preset, QStringLiteral("createPreset"), PushRecord);
}

void MainWindow::tellPresetFolderProblems(const QStringList &problems)
{
    // The file names and reasons as the informative text, which the box wraps
    // within its width; the box's main text is not wrapped.
    tellUser(this, tr("Some of your preset files could not be taken as they are:"),
             problems.join(QStringLiteral("\n\n")));
}

// The pointer is taken by value, which keeps the preset alive while the question is open and
// during its removal from the group.
void MainWindow::deletePreset(QSharedPointer<Preset> preset)
{
    if (!preset)
        return;
    if (!confirmDeletion(tr("Are you sure you want to delete the preset:\n'%1'?").arg(preset->name()),
                         tr("This operation cannot be undone.")))
        return;
    if (PresetGroup *group = preset->group)
        group->removePreset(preset);
}

void MainWindow::deleteGroup(PresetGroup *group)
{
    if (!group)
        return;
    const int count = group->presets().size();
    // The count goes to tr() as its number argument, which fills in %n and lets a translation
    // choose the plural form. An empty group gets the shorter warning.
    const QString informative =
        count > 0 ? tr("There are %n preset(s) in this group that will also be deleted.  This operation "
                       "cannot be undone.",
                       nullptr, count)
                  : tr("This operation cannot be undone.");
    if (confirmDeletion(tr("Are you sure you want to delete the group:\n'%1'?").arg(group->name(QString())),
                        informative))
        m_presetManager->removeGroup(group);
}

void MainWindow::onExportToAPI(QWidget *parent)
{
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) +
                             QStringLiteral("/LX_API_param.txt");
    QString path =
        ModalSeam::chooseSaveFile(this, tr("Export API Parameters To"), proposed, QStringLiteral("*.txt"));
    if (path.isEmpty())
        return;
    // A name typed as "look" becomes "look.txt".
    if (!path.endsWith(QLatin1String(".txt"))) {
        path += QLatin1String(".txt");
        // The file dialog asked about the name typed, not this one.
        if (QFileInfo::exists(path)) {
            QMessageBox ask(parent);
            ask.setObjectName(QStringLiteral("largeMessageBox"));
            ask.setWindowTitle(QLatin1String(kMessageTitle));
            ask.setText(tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()));
            ask.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Pressing Enter without reading must not replace a file.
            ask.setDefaultButton(QMessageBox::No);
            if (ModalSeam::exec(&ask) != QMessageBox::Yes)
                return;
        }
    }
    const QString fileName = QFileInfo(path).fileName();
    bool written = false;
    // With no photo or no preset, written stays false and the user gets the failure message.
    if (m_currentImage && m_currentImage->preset()) {
        // Replaces an existing file only once the whole text is written.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(parameterExportFileContent(*m_currentImage->preset()));
            // An earlier write error makes commit() return false too, so this one result covers
            // both steps.
            written = file.commit();
        }
    }
    tellUser(parent, written ? tr("API parameters successfully exported to:\n%1").arg(fileName)
                             : tr("Failed to export API to:\n%1").arg(fileName));
}

void MainWindow::onExportToQuarn(QWidget *parent)
{
    // The sender must be the preset dialog itself, as the name and description are read from its
    // fields.
    auto *dialog = qobject_cast<NewPresetDialog *>(parent);
    if (!dialog || !m_currentImage || !m_currentImage->preset())
        return;
    // The shared folder lies beside the application's own data folder: for "/data/App" the file is
    // "/data/Lumetta Shared/UserPresets.xml".
    const QString path = QFileInfo(Environment::appDataPath()).absolutePath() +
                         QStringLiteral("/Lumetta Shared/UserPresets.xml");
    QString error;
    PresetFileContents contents = readPresetFile(path, false, true, &error);
    // An error counts only when the file exists. If there is none yet, the export carries on and
    // writes the first one.
    if (QFileInfo::exists(path) && !error.isEmpty()) {
        // Writing back what could be read would lose the rest of the user's presets.
        contents.deleteGroups();
        qWarning().noquote() << "Shared preset file left alone:" << path << error;
        tellUser(dialog, tr("failed exporting preset"), error);
        return;
    }
    QString name = dialog->presetName();
    if (contents.findPreset(name)) {
        DropNameCollisionDialog collision(name, &contents);
        collision.setMessage(
            tr("There's a preset with the same name in the shared presets file. Overwrite the "
               "existing preset, or save this preset with a new name?"));
        const int result = ModalSeam::exec(&collision);
        if (result == DropNameCollisionDialog::Overwrite) {
            contents.removeUngroupedPreset(name);
        } else if (result == DropNameCollisionDialog::ChangeName) {
            // The new name goes only into the exported copy; the dialog keeps what was typed.
            name = collision.newName();
        } else {
            // Any other answer cancels and leaves the file untouched. Every way out after the read
            // has to call deleteGroups().
            contents.deleteGroups();
            return;
        }
    }
    // A copy goes out: the photo's preset keeps its name, flags and version.
    auto exported = QSharedPointer<Preset>::create();
    // The full copy comes first so that the assignments below override what it brought along.
    // Assigning the names and descriptions whole, instead of inserting, drops entries under keys
    // other than "user".
    exported->copyFrom(m_currentImage->preset());
    exported->group = nullptr;
    exported->isBuiltIn = false;
    exported->names = {{QStringLiteral("user"), name}};
    exported->descriptions = {{QStringLiteral("user"), dialog->description()}};
    exported->readOnly = false;
    exported->version = 2;
    contents.appendPreset(exported);
    // On a first export the folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool written = writePresetFile(contents, path);
    // The result is already held in written, so the groups can go before the message box blocks.
    contents.deleteGroups();
    if (written) {
        qDebug() << "Preset successfully exported to Quarn";
        tellUser(dialog, tr("Preset successfully exported to Quarn"),
                 tr("The preset was exported to:\n%1\n\nPlease launch Lumetta Quarn and you'll find your new "
                    "preset there.")
                     .arg(path));
    } else {
        qDebug() << "failed exporting preset";
        tellUser(dialog, tr("failed exporting preset"));
    }
}

void MainWindow::keepUserPresetsSaved()
{
    // Parented to the window, the saver lives as long as it does.
    auto *saver = new PresetGroupSaver(m_presetManager, QString(), this);
    const auto tell = [this](const QString &message) {
        qWarning().noquote() << message;
        auto *box = new QMessageBox(QMessageBox::Warning, QLatin1String(kMessageTitle), message,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the box must be on the heap and delete itself when closed.
        // The saver's signal is thus not held up until the user answers.
        box->open();
    };
    connect(saver, &PresetGroupSaver::saveFailed, this, tell);
    connect(saver, &PresetGroupSaver::otherWriterMerged, this, tell);
}
