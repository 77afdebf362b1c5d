// Opening and closing photos: the open dialog, handed-in and dropped paths,
// the unsupported-format box, Close, Close All and the unload at shutdown.

#include "base/environment.h"
#include "metrics/kvapp.h"
#include "model/params/vekrawparams.h"
#include "model/presets/presetgroup.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/combinator.h"
#include "tasks/imageloader.h"
#include "tasks/jobdialog.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/boxbuttonstyles.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/presets/presetmanager.h"
#include "ui/widgets/waitingspinnerwidget.h"

#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

namespace
{

// Collects photos into the open-file list along several routes that meet in openFiles(): picked
// files, folders or files that start a job, and a job manifest. The job routes share m_jobSettings
// and keep one order: get the user's consent, store the new settings and close the old photos,
// open the new ones, and only then put the job's preset on the list. After each opening the newly
// named RAW photos may go to the RAW editor through the launcher kept here. The window stays
// disabled from that launch until the editor's callback reaches applyRawEditorChanges().
RawEditorLauncher &rawEditorLauncher()
{
    // Built on first use and shared by every window; the reference returned lets
    // setRawEditorLauncher() assign to it.
    static RawEditorLauncher launcher;
    return launcher;
}

QString lastOpenPath()
{
    // The stored value can be a file, from openFileDialog(), or a folder, from startNewJob(). The
    // Pictures folder serves while nothing is stored.
    return QSettings()
        .value(QStringLiteral("LastOpenPath"),
               QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .toString();
}

} // namespace

// An empty launcher is accepted: openRawEditor() then logs a warning and returns with the window
// still enabled.
void MainWindow::setRawEditorLauncher(RawEditorLauncher launcher)
{
    rawEditorLauncher() = std::move(launcher);
}

void MainWindow::on_actionOpen_triggered()
{
    // An empty folder name is turned away at the top of startNewJob(), so no check is needed here.
    if (m_launchOptions->jobMode) {
        openJobFolder(ModalSeam::chooseFolder(this, tr("Select Source folder"), lastOpenPath()));
        return;
    }
    openFileDialog();
}

void MainWindow::openFileDialog()
{
    // The extensions "jpg" and "png" become the filter "Images (*.jpg *.png)".
    QStringList patterns;
    for (const QString &extension : Environment::fileDialogExtensions())
        patterns << QStringLiteral("*.") + extension;
    const QString filter = QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
    const QStringList chosen =
        ModalSeam::chooseFiles(this, tr("Select one or more files to open"), lastOpenPath(), filter);
    // An empty choice keeps the path remembered before; openFiles() then returns without a
    // message, as no file was dropped by the filter.
    if (!chosen.isEmpty())
        QSettings().setValue(QStringLiteral("LastOpenPath"), chosen.first());
    openFiles(chosen, true);
}

// Only a folder that comes alone is expanded, and only its own files, not those in subfolders. Two
// folders, or a folder among files, are returned unchanged.
QStringList MainWindow::expandFolder(const QStringList &paths)
{
    if (paths.size() != 1 || !QFileInfo(paths.first()).isDir())
        return paths;
    QDir folder(paths.first());
    QStringList files;
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        files << folder.absoluteFilePath(name);
    return files;
}

// Unsupported files do not stop the others: of five paths with three supported, the box is shown
// first and the three are opened after it. When none is left, nothing is counted or opened.
void MainWindow::openFiles(const QStringList &paths, bool select)
{
    const QStringList list = expandFolder(paths);
    const QStringList supported = OpenFileManager::filterSupportedFiles(list);
    if (supported.size() < list.size())
        showUnsupportedFormats(QString());
    if (supported.isEmpty())
        return;
    if (m_tracker)
        m_tracker->EventTrack("import", "image_opened", std::to_string(supported.size()));
    m_openFileManager->openFiles(supported, select);
    checkOpenedRawFiles(list);
}

// The open list may hold RAW photos from earlier openings, so only those named in this call are
// considered. Paths are compared as text with case, not resolved on disk.
void MainWindow::checkOpenedRawFiles(const QStringList &paths)
{
    QList<SharedVekImage> raws;
    for (const SharedVekImage &image : m_openFileManager->rawFiles()) {
        if (!paths.contains(image->filePath(), Qt::CaseSensitive))
            continue;
        // Only the call's result decides here; the lens data it fills in is not used.
        QByteArray lens;
        QByteArray secondLens;
        if (QVEKPlatform::readRawLensInfo(image->filePath(), &lens, &secondLens))
            raws << image;
    }
    promptRawDevelop(raws);
}

// The stored answer is 0 for the editor and 1 for default settings. Unset reads as 2, and that or
// another number leads to the question.
void MainWindow::promptRawDevelop(const QList<SharedVekImage> &raws)
{
    if (raws.isEmpty())
        return;
    QSettings settings;
    const int choice = settings.value(QStringLiteral("AlwaysOpenRawEditor"), 2).toInt();
    if (choice == 0) {
        openRawEditor(raws);
        return;
    }
    if (choice == 1)
        return;
    QMessageBox box(this);
    box.setIcon(QMessageBox::NoIcon);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setInformativeText(
        tr("You are opening RAW files. Would you like to develop them in the RAW Editor or "
           "open them with default settings?"));
    QPushButton *open = box.addButton(tr("Open"), QMessageBox::RejectRole);
    QPushButton *develop = box.addButton(tr("Develop"), QMessageBox::AcceptRole);
    box.setDefaultButton(open);
    auto *remember = new QCheckBox(tr("Remember this choice"));
    box.setCheckBox(remember);
    box.activateWindow();
    ModalSeam::exec(&box);
    // Anything but Develop counts as Open, closing the box included, and that is also what gets
    // remembered if the check box is ticked.
    const bool opened = box.clickedButton() != develop;
    if (remember->checkState() == Qt::Checked)
        settings.setValue(QStringLiteral("AlwaysOpenRawEditor"), opened ? 1 : 0);
    if (!opened)
        openRawEditor(raws);
}

void MainWindow::openRawEditor(const QList<SharedVekImage> &photos)
{
    openRawEditor(photos, photos.isEmpty() ? SharedVekImage() : photos.first());
}

void MainWindow::openRawEditor(const QList<SharedVekImage> &photos, const SharedVekImage &current)
{
    if (photos.isEmpty())
        return;
    appEventTriggered("actions", "develop");
    const RawEditorLauncher &launcher = rawEditorLauncher();
    if (!launcher) {
        qWarning() << "No RAW editor to open";
        return;
    }
    // Disabled only after the launcher is known to exist, since the callback is what enables the
    // window again.
    setEnabled(false);
    // The editor may answer after the window is gone; the guarded pointer is null by then and the
    // changes are dropped. The list is captured by value, so it does not depend on the caller's.
    QPointer<MainWindow> self(this);
    launcher(photos, current, [self, photos](const RawEditorChanges &changes) {
        if (self)
            self->applyRawEditorChanges(photos, changes);
    });
}

// Each listed photo gets a new record, changed or not. If the changes map photo A to photo B, A
// takes a copy of B's settings; a photo without an entry copies its own, and default values fill
// in where the chosen one has none.
void MainWindow::applyRawEditorChanges(const QList<SharedVekImage> &photos, const RawEditorChanges &changes)
{
    for (const SharedVekImage &photo : photos) {
        // A record per photo keeps two photos with the same source from sharing one, and lets the
        // preview flag be cleared without touching the source's record.
        QSharedPointer<VEKRAWParams> record(new VEKRAWParams);
        const SharedVekImage source = changes.value(photo);
        const QSharedPointer<VEKRAWParams> from = source ? source->rawParams() : photo->rawParams();
        if (from)
            *record = *from;
        else
            setDefaultRawParams(*record);
        record->previewDevelop = false;
        photo->setCorrectionParamsRaw(record);
    }
    setEnabled(true);
}

// 0 sends the current photo, 1 sends all RAW photos with the current one marked; other values do
// nothing.
void MainWindow::openRawEditorRequested(int which)
{
    if (which == 0) {
        if (const SharedVekImage current = m_openFileManager->currentFile())
            openRawEditor(QList<SharedVekImage>{current});
    } else if (which == 1) {
        const QList<SharedVekImage> raws = m_openFileManager->rawFiles();
        if (!raws.isEmpty())
            openRawEditor(raws, m_openFileManager->currentFile());
    }
}

void MainWindow::showUnsupportedFormats(const QString &text)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(text.isEmpty() ? tr("One or more files are in unsupported format") : text);
    box.setInformativeText(tr("Supported files formats are: ") +
                           Environment::supportedExtensions().join(QLatin1Char(' ')));
    box.setStandardButtons(QMessageBox::Ok);
    // The button exists only once the standard buttons are set, so this has to follow that call.
    box.button(QMessageBox::Ok)->setStyleSheet(QLatin1String(BoxButtonStyles::kQuietAnswer));
    ModalSeam::exec(&box);
}

// Starts an unload for every open photo and hands back one future for them all. The list itself is
// left as it is, and with no photo open only the completed entry remains.
QFuture<void> MainWindow::unloadAllImages()
{
    AsyncFuture::Combinator all = AsyncFuture::combine();
    all << AsyncFuture::completed();
    for (const SharedVekImage &image : m_openFileManager->files())
        all << AsyncFuture::settled(m_imageLoader->unload(image));
    return all.future();
}

// A press on the empty home screen works like Open, except while its spinner turns. The event is
// then consumed; all others go on to the base class.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->homeScreen || watched == ui->homeScreen->viewport()) &&
        event->type() == QEvent::MouseButtonPress &&
        !(homeScreenSpinner && homeScreenSpinner->isSpinning())) {
        on_actionOpen_triggered();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// A lone folder starts a job whose folder can be edited in the dialog; files, or several items
// together, start one whose folder is fixed.
void MainWindow::openDroppedFiles(const QStringList &paths)
{
    if (paths.size() == 1 && QFileInfo(paths.first()).isDir())
        openJobFolder(paths.first());
    else
        openJobFiles(paths);
}

// True means that the old photos are closed and m_jobSettings is replaced. On each refusal both
// stay as they were, so callers must stop there.
bool MainWindow::startNewJob(const QString &folder, bool folderEditable)
{
    if (folder.isEmpty())
        return false;
    if (!m_openFileManager->files().isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Orvento"),
                        tr("This will terminate your current session.\nAny unsaved changes will be lost."),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("smallMessageBox"));
        if (ModalSeam::exec(&box) != QMessageBox::Ok)
            return false;
    }
    // Stored before the dialog is answered, so the folder is remembered even when the job is
    // cancelled.
    QSettings().setValue(QStringLiteral("LastOpenPath"), folder);
    JobDialog dialog(folder, m_presetManager->presetGroups(), folderEditable);
    if (ModalSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    m_jobSettings = dialog.jobSettings();
    m_openFileManager->closeAllFiles();
    return true;
}

void MainWindow::openJobFolder(const QString &folder)
{
    if (!startNewJob(folder, true))
        return;
    QStringList files = OpenFileManager::listFolder(folder);
    // The direct subfolders follow the folder's own files, in name order without regard to case.
    if (m_jobSettings.includeSubfolders) {
        QDir root(folder);
        const QStringList subfolders =
            root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        for (const QString &name : subfolders)
            files += OpenFileManager::listFolder(root.absoluteFilePath(name));
    }
    openFiles(files, true);
    applyJobPreset();
}

void MainWindow::openJobFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // The first path decides the job folder: "/a/b.jpg" gives "/a", and so does a dropped folder
    // "/a/b".
    const QString folder = QFileInfo(paths.first()).absolutePath();
    if (!startNewJob(folder, false))
        return;
    QStringList files;
    // Folders among the paths are replaced by their listing; a path that is neither file nor
    // folder is skipped.
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            files += OpenFileManager::listFolder(path);
        else if (info.isFile())
            files << path;
    }
    openFiles(files, true);
    applyJobPreset();
}

// Covers the whole open list, which is right only because the job routes close the earlier photos
// first. It must run after openFiles(), or there is nothing to set.
void MainWindow::applyJobPreset()
{
    for (const SharedVekImage &image : m_openFileManager->files())
        image->setPreset(m_jobSettings.presetToApply, QString(), PushNoRecord);
}

namespace
{

// The manifest's first failing check, empty when all pass.
QString checkManifest(const JobConfiguration &job, PresetManager *presets, QSharedPointer<Preset> *preset)
{
    PresetGroup *group = presets->findGroup(job.presetGroupName);
    if (!group)
        return MainWindow::tr("Preset group requested in job manifest does not exist. ");
    *preset = group->findPreset(job.presetName);
    if (!*preset)
        return MainWindow::tr("Preset requested in job manifest does not exist. ");
    // The parent is tested, so the folder itself need not exist yet: for "/out/job1" it is "/out"
    // that must be writable.
    auto parentWritable = [](const QString &folder) {
        QDir dir(folder);
        dir.cdUp();
        return JobDialog::isFolderWritable(dir.absolutePath());
    };
    if (job.outputMode == JobConfiguration::OutputToFolder && !parentWritable(job.outputFolder))
        return MainWindow::tr("Output folder requested in job manifest is not writable. ");
    if (job.backupMode == JobConfiguration::BackupToFolder && !parentWritable(job.backupFolder))
        return MainWindow::tr("Backup folder requested in job manifest is not writable. ");
    return QString();
}

// The marker an outside job asks us to delete when it starts: only a regular
// file that is none of the job's photos; anything else stays and is logged.
void removeCompletionMarker(const JobConfiguration &job)
{
    if (job.completionMarker.isEmpty())
        return;
    const QFileInfo marker(job.completionMarker);
    // exists() follows links and is false for a dangling one, so the link test keeps such a marker
    // from passing as absent.
    if (!marker.exists() && !marker.isSymLink())
        return;
    bool isPhoto = false;
    const QString markerPath = marker.absoluteFilePath();
    for (const QString &photo : job.filesToOpen) {
        const QFileInfo info(photo);
        // The second comparison finds a photo reached through another path. A missing file has an
        // empty canonical path, so exists() keeps two missing files from counting as the same.
        if (info.absoluteFilePath() == markerPath ||
            (info.exists() && info.canonicalFilePath() == marker.canonicalFilePath()))
            isPhoto = true;
    }
    if (marker.isSymLink() || !marker.isFile() || isPhoto) {
        qWarning().noquote() << "Completion marker left alone (not a plain file of its own):" << markerPath;
        return;
    }
    if (!QFile::remove(markerPath))
        qWarning().noquote() << "Completion marker could not be deleted:" << markerPath;
}

} // namespace

void MainWindow::startJobFromManifest(JobConfiguration job)
{
    if (!m_openFileManager->files().isEmpty()) {
        QMessageBox ask;
        ask.setObjectName(QStringLiteral("largeMessageBox"));
        ask.setText(tr("%1 was asked to start a new job.").arg(Environment::displayName()));
        ask.setInformativeText(
            tr("Should %1 close the current job and open the new job?").arg(Environment::displayName()));
        ask.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        if (ModalSeam::exec(&ask) != QMessageBox::Yes)
            return;
    }
    QSharedPointer<Preset> preset;
    // Checked before anything is closed: a manifest that fails leaves the current photos and
    // settings in place.
    const QString error = checkManifest(job, m_presetManager, &preset);
    if (!error.isEmpty()) {
        QMessageBox box;
        box.setObjectName(QStringLiteral("largeMessageBox"));
        box.setText(tr("Failed to load job manifest:"));
        box.setInformativeText(error);
        ModalSeam::exec(&box);
        return;
    }
    // Unsaved edits of the current job are asked about first; the new job
    // starts once they are saved or discarded.
    closeAfterAsking(m_openFileManager->files(), false, [this, job, preset] {
        closeAllPhotos();
        m_jobSettings = job;
        // The manifest only names its preset. The one found by checkManifest() is set after the
        // copy, which would otherwise overwrite it.
        m_jobSettings.presetToApply = preset;
        // Reached only once the old job is closed, so a declined or failing manifest keeps its
        // marker.
        removeCompletionMarker(job);
        openFiles(job.filesToOpen, true);
        applyJobPreset();
    });
}
