/*
 * Adds opening and saving to the main window. A save goes through saveFiles, which takes its
 * options from the dialog or the stored settings, then startSaveTask, whose signals drive the
 * progress dialog and end in closeProgress. When a close waits for the save, its callback moves
 * from m_closeAfterSave to m_runDone as the task starts; what is left in the first slot tells
 * saveBeforeClosing that no save began.
 */
#include "ui/mainwindow/vekmainwindow.h"

#include "base/environment.h"
#include "base/filenamecodec.h"
#include "base/settingsstore.h"
#include "model/presets/preset.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "tasks/veksavefilestask.h"

#include "ui_mainwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <utility>

VEKMainWindow::VEKMainWindow(QVEKPlatform *platform, QVEKParams *params, LaunchOptions *options,
                             QWidget *parent)
    : MainWindow(platform, params, options, parent)
{
    // In companion mode this window does not answer the save and apply signals; saveBeforeClosing
    // makes the same distinction.
    if (!launchOptions()->companionMode) {
        connect(this, &MainWindow::applyActivated, this, &VEKMainWindow::slotApplyActivated);
        connect(this, &MainWindow::requestSaveFiles, this,
                qOverload<QList<SharedVekImage>, bool>(&VEKMainWindow::saveFiles));
        connect(this, &MainWindow::cancelActivated, this, &VEKMainWindow::slotCancelActivated);
    }
    setAcceptDrops(true);
    setupSaveButtons();
}

VEKMainWindow::~VEKMainWindow() = default;

// The first path starts the timer and later ones only join the list without restarting it: paths
// at 0, 40 and 90 ms open together at about 100 ms.
void VEKMainWindow::openFile(const QString &fileName)
{
    if (!m_openTimerArmed) {
        m_openTimerArmed = true;
        QTimer::singleShot(100, this, [this] {
            const QStringList batch = m_pendingOpenPaths;
            openFiles(batch, true);
            m_openTimerArmed = false;
            m_pendingOpenPaths.clear();
        });
    }
    m_pendingOpenPaths << fileName;
}

// Saves the current photo only, and does nothing when no file is open.
void VEKMainWindow::slotApplyActivated()
{
    if (SharedVekImage current = openFileManager()->currentFile())
        saveFiles({current}, false);
}

void VEKMainWindow::slotCancelActivated() {}

void VEKMainWindow::saveFiles(QList<SharedVekImage> images)
{
    saveFiles(images, false);
}

// The dialog is skipped only if the user chose to keep the settings and forceDialog is false; an
// unset setting reads as false, so the dialog appears.
void VEKMainWindow::saveFiles(QList<SharedVekImage> images, bool forceDialog)
{
    if (images.isEmpty())
        return;
    const bool preserved = SettingsStore::read(QStringLiteral("bShouldUsePreservedSettings"), false).toBool();
    if (!preserved || forceDialog) {
        SaveFileDialog dialog(images, this);
        connect(&dialog, &SaveFileDialog::requestSaveImages, this, &VEKMainWindow::startSaveTask);
        // The dialog lives on the stack and exec blocks, so startSaveTask is called from within
        // it. saveBeforeClosing needs this: once saveFiles returns, it is known whether a save
        // started.
        ModalSeam::exec(&dialog);
        return;
    }
    startSaveTask(SaveFileDialog::loadPreservedOptions(), images);
}

void VEKMainWindow::saveBeforeClosing(const QList<SharedVekImage> &photos,
                                      const std::function<void(bool)> &done)
{
    if (launchOptions()->companionMode) { // the companion saves for it
        MainWindow::saveBeforeClosing(photos, done);
        return;
    }
    // Stored before saveFiles, because startSaveTask takes it from there. If the slot is still
    // full afterwards, no task took it.
    m_closeAfterSave = done;
    saveFiles(photos, false);
    // The save dialog was canceled: no save started, and nothing closes.
    if (const auto canceled = std::exchange(m_closeAfterSave, {}))
        canceled(false);
}

void VEKMainWindow::startSaveTask(SaveDialogOptions options, QList<SharedVekImage> images)
{
    // A save not made for a close finds the slot empty and so clears m_runDone. This comes before
    // start(), so the callback is in place whenever the run ends.
    m_runDone = std::exchange(m_closeAfterSave, {});
    m_saveTask = QSharedPointer<VekSaveFilesTask>(
        new VekSaveFilesTask(images, options, launchOptions()->partnerBranding, v3AdjustmentsDisabled()),
        &QObject::deleteLater);
    VekSaveFilesTask *task = m_saveTask.data();
    connect(task, &SaveFilesTask::saveStarted, this, &VEKMainWindow::showProgress);
    connect(task, &SaveFilesTask::fileProcessed, this, &VEKMainWindow::updateProgress);
    connect(task, &SaveFilesTask::presetGenerated, this, &VEKMainWindow::onPresetGenerated);
    connect(task, &SaveFilesTask::saveFinished, this, &VEKMainWindow::closeProgress);
    task->start();
}

// Each run gets a new dialog; the one from the run before was only hidden and is deleted here.
void VEKMainWindow::showProgress(int filesCount)
{
    delete m_progress;
    m_progress = new QProgressDialog(tr("Processing files..."), tr("Cancel"), 0, filesCount, this);
    // A guarded pointer, so pressing Cancel after the task is gone does nothing.
    QPointer<VekSaveFilesTask> task = m_saveTask.data();
    connect(m_progress, &QProgressDialog::canceled, this, [task] {
        if (task)
            task->cancel();
    });
    // Reaching the last file must not close the dialog; closeProgress hides it when the whole run
    // has finished.
    m_progress->setAutoClose(false);
    m_progress->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setValue(0);
    m_progress->setMinimumWidth(300);
    m_progress->setMinimumHeight(100);
    // Shown at once; left to itself, QProgressDialog waits to see whether the work takes long.
    m_progress->show();
}

// Counts processed files one by one: with three files the bar goes 0, 1, 2, 3. A hidden dialog, as
// after Cancel, is left alone.
void VEKMainWindow::updateProgress()
{
    if (m_progress && m_progress->isVisible())
        m_progress->setValue(m_progress->value() + 1);
}

void VEKMainWindow::onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn)
{
    appTxtEventTriggeredImageSaved(preset, cropOn);
}

void VEKMainWindow::closeProgress(QList<SharedVekImage> savedImages, QList<QString>, int failedCount)
{
    if (m_progress)
        m_progress->hide();
    const QList<SaveFilesTask::Failure> failures =
        m_saveTask ? m_saveTask->failures() : QList<SaveFilesTask::Failure>();
    // Taken out before it is called, so the callback runs once and the slot is free if it leads to
    // another save.
    const auto done = std::exchange(m_runDone, {});
    // A save for a close that wrote everything: the close goes on, and asking
    // whether to close the saved photos would ask twice.
    if (done && failedCount == 0) {
        done(true);
        return;
    }
    // The result box comes before done(false), so the user learns which photos failed before the
    // close is called off.
    showSaveResult(savedImages, failedCount, failures);
    if (done)
        done(false);
}

void VEKMainWindow::showSaveResult(const QList<SharedVekImage> &savedImages, int failedCount,
                                   const QList<SaveFilesTask::Failure> &failures)
{
    // The saved and failed counts are separate: with 3 saved and 1 failed, the text has one line
    // for each and the first button changes from Done to leaving photos open.
    const int n = savedImages.size();
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    QString text = tr("Corrections complete, %n photo(s) saved.", nullptr, n);
    if (failedCount >= 1)
        text += QLatin1Char('\n') + tr("%n photo(s) not saved.", nullptr, failedCount);
    box.setText(text);
    if (failedCount <= 0)
        box.setInformativeText(
            tr("Click below to close the photo(s) you just saved, or click 'Done' to leave them open in %1.",
               nullptr, n)
                .arg(Environment::displayName()));
    else if (failures.isEmpty())
        box.setInformativeText(
            tr("Warning: %n photo(s) was not saved.  Click 'Leave Photo(s) Open' and save again - "
               "and verify the folder where the images will be saved.",
               nullptr, failedCount));
    else
        // Which photos and why: a full disk, a read-only folder, a name too long.
        box.setInformativeText(SaveFilesTask::describe(failures) + QStringLiteral("\n\n") +
                               tr("Click 'Leave Photo(s) Open' to keep them open and save them again."));
    box.addButton(failedCount <= 0 ? tr("Done", nullptr, n) : tr("Leave photo(s) open", nullptr, n),
                  QMessageBox::RejectRole);
    QPushButton *close = box.addButton(tr("Close photo(s)", nullptr, n), QMessageBox::AcceptRole);
    // Return closes the saved photos; Escape picks the single button with the reject role and
    // leaves them open.
    box.setDefaultButton(close);
    ModalSeam::exec(&box);
    // Only the saved photos are closed, so those that failed stay open whichever button is
    // pressed.
    if (box.clickedButton() == close)
        openFileManager()->closeFiles(savedImages);
}

void VEKMainWindow::closeEvent(QCloseEvent *event)
{
    MainWindow::closeEvent(event);
}

// Qt delivers a drop only if the drag was accepted here, so dropEvent can count on URLs.
void VEKMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void VEKMainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths << FileNameCodec::localFile(url);
    // In job mode dropped files take their own route instead of the normal open.
    if (launchOptions()->jobMode)
        openDroppedFiles(paths);
    else
        openFiles(paths, true);
}
