/*
 * Fills a form from the stored settings, keeps its OK button in step with the input, and turns the
 * controls into one job record. The constructor builds the form, lists the preset groups, restores
 * the last choices and only then connects the validation, because restoring would otherwise set
 * off the checks and the server prompt. Choosing a group refills the preset list, so a group has
 * to be selected before a preset. On request the controls are read into a record, and the same
 * call writes the choices back to the settings. The server list has a fixed layout that several
 * methods rely on: entries 0 and 1 are the fixed hosts, entry 2 is the custom one.
 */
#include "tasks/jobdialog.h"

#include "base/environment.h"
#include "model/presets/presetgroup.h"
#include "tasks/helppage.h"
#include "tasks/modalseam.h"
#include "tasks/settingslist.h"
#include "ui_jobdialog.h"

#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

namespace
{
// Passed to both the reading and the writing of the two folder lists, so that they agree on the
// length.
constexpr int kFolderListBound = 10;
// Stands in entry 2 of the server list while no custom host is known. Selecting it prompts for a
// host. It is also what the settings hold in that case, so comparing with this text is the test
// for "none yet".
const QString kNoCustomServer = QStringLiteral("+");

// The photo lab's two fixed servers: settings, so a site can point them
// elsewhere; the defaults name no real host.
QString fixedServer(int which)
{
    // Any value other than 0 gives the regional host. The settings are read again on each call.
    return which == 0
               ? QSettings()
                     .value(QStringLiteral("quorlabServerHost"), QStringLiteral("quorlab.korvane.example"))
                     .toString()
               : QSettings()
                     .value(QStringLiteral("quorlabRegionalServerHost"),
                            QStringLiteral("eu.quorlab.korvane.example"))
                     .toString();
}

QString picturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}
} // namespace

// The group pointers are kept as given and not owned: the groups have to outlive the dialog, which
// goes back to them whenever the group selection changes and when the job is read out.
JobDialog::JobDialog(const QString &sourceFolder, const QList<PresetGroup *> &groups,
                     bool sourceFolderChangeable, QWidget *parent)
    : QDialog(parent), ui(new Ui::JobDialog), presetGroups(groups)
{
    ui->setupUi(this);
    ui->errorOutRelativePathLabel->hide();
    ui->errorOrigRelativePathLabel->hide();
    ui->errorQuorlabFormLabel->setText(QStringLiteral(" "));

    // The sheet comes from the compiled-in resources; if it can't be opened the dialog gets an
    // empty sheet and still works.
    QFile styles(QStringLiteral(":/Style/dialog-styles.css"));
    setStyleSheet(styles.open(QIODevice::ReadOnly) ? QString::fromUtf8(styles.readAll()) : QString());

    // The groups must be listed before the settings are loaded, since the stored group is found by
    // its text in this list.
    fillPresetGroups();
    loadSettings();
    // Has to follow loadSettings, which restores the stored sub-folder choice; a fixed source
    // folder always starts without sub-folders, and the user can't switch them on.
    if (!sourceFolderChangeable) {
        ui->sourceFolderLineEdit->setEnabled(false);
        ui->chooseSourceFolderButton->setEnabled(false);
        ui->includeSubfoldersCheckBox->setChecked(false);
        ui->includeSubfoldersCheckBox->setEnabled(false);
    }
    ui->sourceFolderLineEdit->setText(sourceFolder);
    // Connected last, so that restoring a stored selection of the "+" entry does not open the
    // server prompt while the dialog is still being built.
    connectValidation();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // With the application's fonts and sheets the rows need more than the
    // form's 650 pixels: grow rather than squeeze the originals rows.
    resize(size().expandedTo(minimumSizeHint()));
}

// Defined here and not in the header because the unique_ptr needs the complete Ui::JobDialog to
// delete it, and only this file includes the generated form.
JobDialog::~JobDialog() = default;

void JobDialog::fillPresetGroups()
{
    // A null group still gets an entry, with empty text, so that a position in the combo box is
    // also the position in presetGroups. Skipping it would shift all the later groups.
    for (PresetGroup *group : presetGroups)
        ui->presetGroupComboBox->addItem(group ? group->name(QString()) : QString());
}

void JobDialog::loadSettings()
{
    QSettings settings;
    for (const QVariant &folder : readSettingsList(kFolderListBound, QStringLiteral("lastOriginalFolders")))
        ui->lastOriginalFoldersComboBox->addItem(folder.toString());
    for (const QVariant &folder : readSettingsList(kFolderListBound, QStringLiteral("lastOutputFolders")))
        ui->lastOutputFoldersComboBox->addItem(folder.toString());
    // Selects by exact text. A stored text that is no longer in the list, such as a renamed
    // preset, leaves the current selection alone.
    const auto selectText = [](QComboBox *combo, const QString &text) {
        const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            combo->setCurrentIndex(index);
    };
    selectText(ui->lastOriginalFoldersComboBox,
               settings.value(QStringLiteral("lastChosenOriginalFolder")).toString());
    selectText(ui->lastOutputFoldersComboBox,
               settings.value(QStringLiteral("lastChosenOutputFolder")).toString());

    // The order of the buttons is that of JobConfiguration::OutputMode, so the stored number is
    // the index: 1 checks the relative folder. A number outside 0 to 2 is ignored and the form's
    // own choice stays.
    QRadioButton *outputs[] = {ui->outSpecifyFolderRadioButton, ui->outRelativeFolderRadioButton,
                               ui->outOverwriteRadioButton};
    const int outputMode = settings.value(QStringLiteral("outputMode"), 1).toInt();
    if (outputMode >= 0 && outputMode <= 2)
        outputs[outputMode]->setChecked(true);
    ui->outputFolderLineEdit->setText(
        settings.value(QStringLiteral("outputFolder"), tr("Corrected")).toString());
    // In the order of JobConfiguration::BackupMode. With nothing stored the dialog proposes 1,
    // moving the sources into a sub-folder, whereas a default JobConfiguration leaves them where
    // they are.
    QRadioButton *originals[] = {ui->origSpecifyFolderRadioButton, ui->origRelativeFolderRadioButton,
                                 ui->origDeleteRadioButton, ui->origLeaveRadioButton};
    const int backupMode = settings.value(QStringLiteral("backupMode"), 1).toInt();
    if (backupMode >= 0 && backupMode <= 3)
        originals[backupMode]->setChecked(true);
    ui->backupFolderLineEdit->setText(
        settings.value(QStringLiteral("backupFolder"), tr("Originals")).toString());
    ui->includeSubfoldersCheckBox->setChecked(
        settings.value(QStringLiteral("includeSubfolders"), false).toBool());
    // The group comes first: changing it clears and refills the preset list through
    // on_presetGroupComboBox_currentIndexChanged, which would undo a preset selected earlier.
    selectText(ui->presetGroupComboBox, settings.value(QStringLiteral("chosenPresetGroup")).toString());
    selectText(ui->presetComboBox, settings.value(QStringLiteral("chosenPreset")).toString());

    ui->bUploadQuorlab_CheckBox->setChecked(settings.value(QStringLiteral("bUploadQuorlab"), false).toBool());
    // The position in this list is the priority number stored in the job, so the order must match
    // the codes 0 to 3 of the upload record. The texts may be translated, as only the index is
    // saved.
    ui->uploadQuorlabPriorityComboBox->addItems({tr("REGULAR"), tr("REWORK"), tr("RUSH"), tr("DIY")});
    const int priority = settings.value(QStringLiteral("lastQuorlabPriority"), 0).toInt();
    // An index of -1 was saved when nothing was selected; skipping it keeps the first entry
    // instead of clearing the selection.
    if (priority != -1)
        ui->uploadQuorlabPriorityComboBox->setCurrentIndex(priority);
    ui->uploadQuorlabUserNameLineEdit->setText(
        settings.value(QStringLiteral("lastQuorlabUserName")).toString());
    // The password is never stored: every session types it anew.
    ui->uploadQuorlabOrderIDLineEdit->setText(
        settings.value(QStringLiteral("lastQuorlabOrderid")).toString());
    // The three entries are added in the order the rest of the class counts on: index 1 is the
    // fallback after a cancelled prompt and index 2 is the one that gets rewritten.
    ui->uploadQuorlabServerComboBox->addItem(fixedServer(0));
    ui->uploadQuorlabServerComboBox->addItem(fixedServer(1));
    ui->uploadQuorlabServerComboBox->addItem(
        settings.value(QStringLiteral("lastQuorlabCustomServer"), kNoCustomServer).toString());
    const int server = settings.value(QStringLiteral("lastQuorlabServer"), 0).toInt();
    if (server != -1)
        ui->uploadQuorlabServerComboBox->setCurrentIndex(server);
    // The button changes an existing custom host, so it stays hidden as long as entry 2 is the
    // placeholder.
    ui->uploadQuorlabServerButton->setVisible(ui->uploadQuorlabServerComboBox->itemText(2) !=
                                              kNoCustomServer);
}

// Takes the modes and check boxes from the job, but the texts from the controls. The job's folders
// depend on the mode: with overwriting, job.outputFolder is empty, and storing it would lose the
// folder name typed for the relative mode.
void JobDialog::saveSettings(const JobConfiguration &job)
{
    writeSettingsList(kFolderListBound, itemTexts(ui->lastOriginalFoldersComboBox),
                      QStringLiteral("lastOriginalFolders"));
    writeSettingsList(kFolderListBound, itemTexts(ui->lastOutputFoldersComboBox),
                      QStringLiteral("lastOutputFolders"));
    QSettings settings;
    settings.setValue(QStringLiteral("lastChosenOriginalFolder"),
                      ui->lastOriginalFoldersComboBox->currentText());
    settings.setValue(QStringLiteral("lastChosenOutputFolder"), ui->lastOutputFoldersComboBox->currentText());
    settings.setValue(QStringLiteral("outputMode"), job.outputMode);
    settings.setValue(QStringLiteral("outputFolder"), ui->outputFolderLineEdit->text());
    settings.setValue(QStringLiteral("backupMode"), job.backupMode);
    settings.setValue(QStringLiteral("backupFolder"), ui->backupFolderLineEdit->text());
    settings.setValue(QStringLiteral("includeSubfolders"), job.includeSubfolders);
    settings.setValue(QStringLiteral("chosenPresetGroup"), ui->presetGroupComboBox->currentText());
    settings.setValue(QStringLiteral("chosenPreset"), ui->presetComboBox->currentText());
    settings.setValue(QStringLiteral("bUploadQuorlab"), job.bUploadQuorlab);
    settings.setValue(QStringLiteral("lastQuorlabPriority"),
                      ui->uploadQuorlabPriorityComboBox->currentIndex());
    settings.setValue(QStringLiteral("lastQuorlabUserName"), ui->uploadQuorlabUserNameLineEdit->text());
    // A password kept by an older version goes; none is written.
    settings.remove(QStringLiteral("lastQuorlabPassword"));
    settings.setValue(QStringLiteral("lastQuorlabOrderid"), ui->uploadQuorlabOrderIDLineEdit->text());
    settings.setValue(QStringLiteral("lastQuorlabServer"), ui->uploadQuorlabServerComboBox->currentIndex());
    // Stored even when one of the fixed servers is selected, so a custom host typed once is
    // offered again next time.
    settings.setValue(QStringLiteral("lastQuorlabCustomServer"),
                      ui->uploadQuorlabServerComboBox->itemText(2));
}

// Wires the controls whose change can alter the verdict of checkInputValidity. A new input that
// the check looks at needs a connection here too, or the OK button goes stale.
void JobDialog::connectValidation()
{
    for (QLineEdit *edit :
         {ui->outputFolderLineEdit, ui->backupFolderLineEdit, ui->uploadQuorlabUserNameLineEdit,
          ui->uploadQuorlabPasswordLineEdit, ui->uploadQuorlabOrderIDLineEdit})
        connect(edit, &QLineEdit::textChanged, this, &JobDialog::checkInputValidity);
    // Overwrite, delete and leave need no connection of their own: choosing one unchecks the
    // folder option that was active, and that button's toggled signal runs the check.
    for (QRadioButton *button : {ui->outSpecifyFolderRadioButton, ui->outRelativeFolderRadioButton,
                                 ui->origSpecifyFolderRadioButton, ui->origRelativeFolderRadioButton})
        connect(button, &QAbstractButton::toggled, this, &JobDialog::checkInputValidity);
    for (QComboBox *combo : {ui->lastOutputFoldersComboBox, ui->lastOriginalFoldersComboBox})
        connect(combo, &QComboBox::currentTextChanged, this, &JobDialog::checkInputValidity);
    connect(ui->bUploadQuorlab_CheckBox, &QCheckBox::stateChanged, this, &JobDialog::checkInputValidity);
    connect(ui->uploadQuorlabServerComboBox, &QComboBox::currentTextChanged, this,
            &JobDialog::onServerTextChanged);
}

// Each flag reads "this option is not in use, or its field is filled". Example: with the relative
// output folder checked and its name empty, outputRelativeValid is false, OK is disabled and the
// label beside it appears; switching to overwrite makes the flag true although the name is still
// empty. Only emptiness is tested here; whether a folder can be written to is tested when it is
// picked.
void JobDialog::checkInputValidity()
{
    outputFolderValid = !ui->outSpecifyFolderRadioButton->isChecked() ||
                        !ui->lastOutputFoldersComboBox->currentText().isEmpty();
    outputRelativeValid =
        !ui->outRelativeFolderRadioButton->isChecked() || !ui->outputFolderLineEdit->text().isEmpty();
    backupFolderValid = !ui->origSpecifyFolderRadioButton->isChecked() ||
                        !ui->lastOriginalFoldersComboBox->currentText().isEmpty();
    backupRelativeValid =
        !ui->origRelativeFolderRadioButton->isChecked() || !ui->backupFolderLineEdit->text().isEmpty();
    uploadFormValid =
        !ui->bUploadQuorlab_CheckBox->isChecked() || (!ui->uploadQuorlabUserNameLineEdit->text().isEmpty() &&
                                                      !ui->uploadQuorlabPasswordLineEdit->text().isEmpty() &&
                                                      !ui->uploadQuorlabOrderIDLineEdit->text().isEmpty());
    ui->okButton->setEnabled(outputFolderValid && outputRelativeValid && backupFolderValid &&
                             backupRelativeValid && uploadFormValid);
    ui->errorOutRelativePathLabel->setVisible(!outputRelativeValid);
    ui->errorOrigRelativePathLabel->setVisible(!backupRelativeValid);
    ui->errorQuorlabFormLabel->setText(
        uploadFormValid ? QStringLiteral(" ") : tr("Please enter your Quorlab account info and Order ID"));
}

void JobDialog::on_chooseSourceFolderButton_clicked()
{
    // An empty field starts the chooser in the pictures folder. Cancelling returns an empty path
    // and leaves field and folder as they were.
    const QString current = ui->sourceFolderLineEdit->text();
    const QString chosen = ModalSeam::chooseFolder(this, tr("Select Source folder"),
                                                   current.isEmpty() ? picturesFolder() : current);
    if (chosen.isEmpty())
        return;
    sourceDir = QDir(chosen);
    ui->sourceFolderLineEdit->setText(sourceDir.absolutePath());
}

void JobDialog::on_chooseOutputFolderButton_clicked()
{
    const QString chosen = selectWritableFolder(ui->lastOutputFoldersComboBox->currentText());
    if (chosen.isEmpty())
        return;
    outputDir = QDir(chosen);
    // The selected entry carries the choice: jobSettings reads the combo box's text, not
    // outputDir. A folder already in the list is selected again instead of being added twice.
    ui->lastOutputFoldersComboBox->setCurrentIndex(
        findOrAddItem(ui->lastOutputFoldersComboBox, outputDir.absolutePath()));
}

void JobDialog::on_chooseOriginalFolderButton_clicked()
{
    const QString chosen = selectWritableFolder(ui->lastOriginalFoldersComboBox->currentText());
    if (chosen.isEmpty())
        return;
    backupDir = QDir(chosen);
    // As for the output folder, the combo box's text is what ends up in the job.
    ui->lastOriginalFoldersComboBox->setCurrentIndex(
        findOrAddItem(ui->lastOriginalFoldersComboBox, backupDir.absolutePath()));
}

// Asks until the user picks a folder that passes the write test or cancels; an empty result means
// cancelled. Each round starts from the same folder, not from the rejected one.
QString JobDialog::selectWritableFolder(const QString &start)
{
    const QString from = start.isEmpty() ? picturesFolder() : start;
    for (;;) {
        const QString chosen = ModalSeam::chooseFolder(this, tr("Select folder"), from);
        if (chosen.isEmpty())
            return QString();
        if (isFolderWritable(QFileInfo(chosen).absoluteFilePath()))
            return chosen;
        showNotWritableMessage();
    }
}

void JobDialog::showNotWritableMessage()
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(tr("You don't have write permissions for this folder."));
    box.setInformativeText(tr("Please select a different one."));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    ModalSeam::exec(&box);
}

bool JobDialog::isFolderWritable(const QString &path)
{
    // The empty path is refused first; with it the probe below would be aimed at the root of the
    // file system.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    // Creates a real file, since permission flags don't tell the whole story, for instance with
    // access lists on Windows or read-only mounts. QTemporaryFile adds a random part to the name,
    // so no existing file is touched, and deletes the probe when it goes out of scope.
    QTemporaryFile probe(QDir::toNativeSeparators(path + QDir::separator() + QStringLiteral("test-file")));
    return probe.open();
}

// Runs by Qt's name-based connection, also when the first group is added to the empty combo box.
// An index of -1 or a null group leaves the preset list empty.
void JobDialog::on_presetGroupComboBox_currentIndexChanged(int index)
{
    ui->presetComboBox->clear();
    if (index < 0 || index >= presetGroups.size() || !presetGroups.at(index))
        return;
    for (const QSharedPointer<Preset> &preset : presetGroups.at(index)->presets()) {
        // Null presets are left out, so positions in this list may differ from those in the group.
        // That is why jobSettings looks the preset up by name.
        if (preset)
            ui->presetComboBox->addItem(preset->name());
    }
}

// Overwriting the photos while leaving the originals alone would keep no copy of them, so the two
// can't be combined. Disabling a radio button does not uncheck it, hence the switch to the
// relative backup folder. Turning overwrite off enables the option again but does not select it.
void JobDialog::on_outOverwriteRadioButton_toggled(bool checked)
{
    ui->origLeaveRadioButton->setEnabled(!checked);
    if (checked && ui->origLeaveRadioButton->isChecked())
        ui->origRelativeFolderRadioButton->setChecked(true);
}

// Sets a fixed combination in one click: the corrected photos replace the sources, whose copies go
// into "original-backup" inside the source folder. The name is not translated, and it replaces
// whatever was typed in the backup field.
void JobDialog::on_roesButton_clicked()
{
    ui->outOverwriteRadioButton->setChecked(true);
    ui->origRelativeFolderRadioButton->setChecked(true);
    ui->backupFolderLineEdit->setText(QStringLiteral("original-backup"));
}

void JobDialog::on_helpQuorlabButton_clicked()
{
    const QString page = QStringLiteral("v3-help-quorlab.html");
    HelpPage::open(this, Environment::panelHelpUrl(page), HelpPage::guidePageFor(page));
}

// confirmed must not be null. It can be true while the result is empty, when the user accepted
// text without a usable host, so callers check both.
QString JobDialog::askCustomServer(bool *confirmed)
{
    QInputDialog input(this);
    input.setInputMode(QInputDialog::TextInput);
    input.setWindowTitle(tr("Quorlab server"));
    input.setLabelText(tr("Enter custom Quorlab server"));
    input.setTextEchoMode(QLineEdit::Normal);
    input.setTextValue(QString());
    *confirmed = ModalSeam::exec(&input) == QDialog::Accepted;
    return *confirmed ? hostFromUserInput(input.textValue()) : QString();
}

// Reacts only to the placeholder becoming current. Both outcomes change the current text and may
// bring the slot in again, but with a host name, which ends at the first test. Cancelling or
// unusable input falls back to entry 1, so the placeholder does not stay selected.
void JobDialog::onServerTextChanged(const QString &text)
{
    if (text != kNoCustomServer)
        return;
    bool confirmed = false;
    const QString host = askCustomServer(&confirmed);
    if (confirmed && !host.isEmpty() && ui->uploadQuorlabServerComboBox->currentIndex() == 2) {
        ui->uploadQuorlabServerComboBox->setItemText(2, host);
        ui->uploadQuorlabServerButton->show();
    } else {
        ui->uploadQuorlabServerComboBox->setCurrentIndex(1);
    }
}

// Replaces the host in entry 2 without selecting that entry. On cancel or unusable input the old
// host stays in the list, but entry 1 becomes the selected server.
void JobDialog::on_uploadQuorlabServerButton_clicked()
{
    bool confirmed = false;
    const QString host = askCustomServer(&confirmed);
    if (confirmed && !host.isEmpty())
        ui->uploadQuorlabServerComboBox->setItemText(2, host);
    else
        ui->uploadQuorlabServerComboBox->setCurrentIndex(1);
}

QString JobDialog::hostFromUserInput(const QString &text)
{
    // fromUserInput supplies a scheme for a bare name, without which the name would parse as a
    // path and have no host. From a full address only the host survives; scheme, port and path are
    // dropped. An absolute file path gives a valid URL without a host, so the result is empty then
    // too.
    const QUrl url = QUrl::fromUserInput(text);
    return url.isValid() ? url.host(QUrl::FullyDecoded) : QString();
}

// Returns the index of the first entry with exactly this text, case included, or appends one. The
// data is used only for a new entry; an existing one keeps its own.
int JobDialog::findOrAddItem(QComboBox *combo, const QString &text, const QVariant &data)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text)
            return i;
    }
    combo->addItem(text, data);
    return combo->count() - 1;
}

QList<QVariant> JobDialog::itemTexts(const QComboBox *combo)
{
    QList<QVariant> texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

JobConfiguration JobDialog::jobSettings()
{
    // Fields without a control, such as filesToOpen, completionMarker and the preset names, keep
    // the defaults of the record.
    JobConfiguration job;
    job.sourceFolder = QDir(ui->sourceFolderLineEdit->text());
    job.includeSubfolders = ui->includeSubfoldersCheckBox->isChecked();
    const int group = ui->presetGroupComboBox->currentIndex();
    // The preset stays null if no group is selected or no name matches. Of two presets with the
    // same name in a group the first one is taken.
    if (group >= 0 && group < presetGroups.size() && presetGroups.at(group)) {
        const QString wanted = ui->presetComboBox->currentText();
        for (const QSharedPointer<Preset> &preset : presetGroups.at(group)->presets()) {
            if (preset && preset->name() == wanted) {
                job.presetToApply = preset;
                break;
            }
        }
    }
    // outputFolder means different things by mode: a full path from the list, a name inside the
    // source folder, or nothing when overwriting. Set it together with outputMode.
    if (ui->outSpecifyFolderRadioButton->isChecked()) {
        job.outputMode = JobConfiguration::OutputToFolder;
        job.outputFolder = ui->lastOutputFoldersComboBox->currentText();
    } else if (ui->outRelativeFolderRadioButton->isChecked()) {
        job.outputMode = JobConfiguration::OutputRelative;
        job.outputFolder = ui->outputFolderLineEdit->text();
    } else {
        job.outputMode = JobConfiguration::OutputOverwrite;
        job.outputFolder.clear();
    }
    if (ui->origSpecifyFolderRadioButton->isChecked()) {
        job.backupMode = JobConfiguration::BackupToFolder;
        job.backupFolder = ui->lastOriginalFoldersComboBox->currentText();
    } else if (ui->origRelativeFolderRadioButton->isChecked()) {
        job.backupMode = JobConfiguration::BackupRelative;
        job.backupFolder = ui->backupFolderLineEdit->text();
    } else {
        // What is neither a folder nor an explicit delete ends up as leave, so photos are deleted
        // only when that button is checked.
        job.backupMode = ui->origDeleteRadioButton->isChecked() ? JobConfiguration::BackupDelete
                                                                : JobConfiguration::BackupLeave;
        job.backupFolder.clear();
    }
    job.externalJob = 0;
    job.bUploadQuorlab = ui->bUploadQuorlab_CheckBox->isChecked();
    // Filled even when the upload is switched off; bUploadQuorlab tells whether it counts.
    JobConfigurationUploadQuorlab &upload = job.uploadConfiguration;
    upload.userName = ui->uploadQuorlabUserNameLineEdit->text();
    upload.password = ui->uploadQuorlabPasswordLineEdit->text();
    // A combo box without a selection reports -1, which becomes 0, the regular priority.
    upload.priority = qMax(0, ui->uploadQuorlabPriorityComboBox->currentIndex());
    upload.orderId = ui->uploadQuorlabOrderIDLineEdit->text();
    upload.server = ui->uploadQuorlabServerComboBox->currentText();
    saveSettings(job);
    return job;
}
