#pragma once

#include "tasks/savefiledialog.h"
#include "tasks/savefilestask.h"
#include "ui/mainwindow/mainwindow.h"

#include <QSharedPointer>
#include <QStringList>

#include <functional>

class QProgressDialog;
class VekSaveFilesTask;

// The main window start-up builds: MainWindow with the queue of paths the
// desktop hands in, dropped files, the whole save flow (dialog or remembered
// options, background task, progress, result box) and the apply button, which
// here saves the current photo. Main thread only.
class VEKMainWindow : public MainWindow
{
    Q_OBJECT

  public:
    VEKMainWindow(QVEKPlatform *platform, QVEKParams *params, LaunchOptions *options,
                  QWidget *parent = nullptr);
    ~VEKMainWindow() override;

    QProgressDialog *progressDialog() const { return m_progress; }

  public slots:
    // Paths arriving within 100 ms of the first open as one batch, in order.
    void openFile(const QString &fileName);
    void slotApplyActivated();
    void slotCancelActivated();
    void saveFiles(QList<SharedVekImage> images, bool forceDialog);
    void saveFiles(QList<SharedVekImage> images);
    void showProgress(int filesCount);
    void updateProgress();
    void onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn);
    void closeProgress(QList<SharedVekImage> savedImages, QList<QString> savedPaths, int failedCount);

  public:
    void startSaveTask(SaveDialogOptions options, QList<SharedVekImage> images);

  protected:
    void closeEvent(QCloseEvent *event) override;
    // Through the save dialog (or the remembered options) and the save task;
    // done(true) once every photo was written, without the result box.
    void saveBeforeClosing(const QList<SharedVekImage> &photos,
                           const std::function<void(bool)> &done) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    // The run's summary; failures name each photo not written and why.
    void showSaveResult(const QList<SharedVekImage> &savedImages, int failedCount,
                        const QList<SaveFilesTask::Failure> &failures);

    QProgressDialog *m_progress = nullptr;
    QSharedPointer<VekSaveFilesTask> m_saveTask;
    QStringList m_pendingOpenPaths;
    bool m_openTimerArmed = false;
    // A close waiting for the save about to start, then for the running one.
    std::function<void(bool)> m_closeAfterSave;
    std::function<void(bool)> m_runDone;
};
