// Saving and printing: the save commands (the concrete window saves outside
// job mode), job mode's Save All with its progress dialog and its Close and
// Save runs in the background, the status label, and printing the current photo.

#include "base/environment.h"
#include "model/document/imagemodel.h"
#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"
#include "tasks/imageloader.h"
#include "tasks/jobsavefilestask.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/printpage.h"

#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>
#include <memory>

namespace
{

// The run's photos that its save did not write, in the run's order.
QList<SharedVekImage> notSaved(const QList<SharedVekImage> &photos, const QList<SharedVekImage> &saved)
{
    QList<SharedVekImage> left;
    for (const SharedVekImage &photo : photos)
        if (!saved.contains(photo))
            left << photo;
    return left;
}

// The size the photo is opened at before its full-resolution render, as the
// loader opens it.
constexpr int kWorkingSize = 1200;

// What a print needs of the photo, copied on the application thread so the
// render depends on nothing the user may change or close meanwhile.
struct PrintJob {
    QString path;
    QVEKParams params;
    std::shared_ptr<VEKRAWParams> raw;
    QList<VEK_FACE> faces;
    QTransform orientation;
    QRectF crop;
    QImage image; // the render, filled on the pool
    QString error;
};

// Renders the photo at full resolution from its file on a platform of its own,
// as a save does. Pool thread.
int renderForPrint(PrintJob *job)
{
    std::unique_ptr<QVEKPlatform> platform(PlatformFactory::create(0));
    if (!platform) {
        job->error = QStringLiteral("no platform");
        return -1;
    }
    auto *rawEngine = static_cast<QLibrary *>(Environment::rawEnginePath());
    int result = platform->openImage(QDir::toNativeSeparators(job->path), kWorkingSize, nullptr, rawEngine,
                                     job->raw.get(), job->faces);
    VEKDetector detector;
    if (result == 0) {
        QVEKParams working(job->params);
        result = platform->process(&working, &detector, false);
    }
    if (result == 0)
        result = platform->process(&job->params, &detector, true);
    QImage out;
    if (result == 0)
        result = platform->image(out, false, true);
    if (result != 0) {
        job->error = platform->lastError();
        return result;
    }
    // The view belongs to the platform, which goes now.
    job->image = out.copy();
    return job->image.isNull() ? -1 : 0;
}

} // namespace

void MainWindow::setupSaveButtons()
{
    ui->cancelButton->hide();
    ui->saveAllButton->show();
    ui->applyButton->setText(tr("Save"));
    ui->cropWidget->show();
}

void MainWindow::updateCloseAndSaveText(int pageSize)
{
    ui->closeAndSaveButton->setText(pageSize > 1 ? tr("Save/Next Page") : tr("Close and Save"));
}

void MainWindow::on_actionSave_triggered()
{
    if (m_currentImage)
        emit requestSaveFiles({m_currentImage}, false);
}

void MainWindow::on_actionSaveAs_triggered()
{
    if (m_currentImage)
        emit requestSaveFiles({m_currentImage}, true);
}

void MainWindow::on_actionSaveAll_triggered()
{
    if (m_launchOptions->jobMode)
        saveAllForJob(m_openFileManager->files(), m_jobSettings);
    else
        emit requestSaveFiles(m_openFileManager->files(), false);
}

QSharedPointer<JobSaveFilesTask> MainWindow::makeJobSaveTask(const QList<SharedVekImage> &photos,
                                                             const JobConfiguration &job)
{
    QSharedPointer<JobSaveFilesTask> task(
        new JobSaveFilesTask(photos, job, m_launchOptions->partnerBranding, m_disableV3Adjustments),
        &QObject::deleteLater);
    task->setPriority(100);
    return task;
}

void MainWindow::saveAllForJob(const QList<SharedVekImage> &photos, const JobConfiguration &job)
{
    if (photos.isEmpty())
        return;
    // The run's end lets go of the task.
    auto task = std::make_shared<QSharedPointer<JobSaveFilesTask>>(makeJobSaveTask(photos, job));
    JobSaveFilesTask *raw = task->data();
    const QWeakPointer<JobSaveFilesTask> weak = *task;
    connect(raw, &SaveFilesTask::saveStarted, this, [this, weak](int count) {
        delete m_saveProgress;
        m_saveProgress = new QProgressDialog(tr("Saving images..."), tr("Cancel"), 0, count, this);
        connect(m_saveProgress, &QProgressDialog::canceled, this, [weak] {
            if (const QSharedPointer<JobSaveFilesTask> t = weak.toStrongRef())
                t->cancel();
        });
        m_saveProgress->setAutoClose(false);
        m_saveProgress->setAutoReset(false);
        m_saveProgress->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint);
        m_saveProgress->setWindowModality(Qt::WindowModal);
        m_saveProgress->setValue(0);
        m_saveProgress->setMinimumSize(300, 100);
        m_saveProgress->show();
    });
    connect(raw, &SaveFilesTask::fileProcessed, this, [this] {
        if (m_saveProgress && m_saveProgress->isVisible())
            m_saveProgress->setValue(m_saveProgress->value() + 1);
    });
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, job, task, photos](QList<SharedVekImage> saved, QList<QString> paths, int) {
                if (m_saveProgress)
                    m_saveProgress->hide();
                m_openFileManager->closeFiles(saved);
                // Photos not written stay open; while any is open the job is not done.
                reportUnsavedPhotos(notSaved(photos, saved), (*task)->failures());
                createCompletionMarker(job);
                for (const SharedVekImage &photo : qAsConst(saved)) {
                    appTxtEventTriggeredImageSaved(photo->preset(), false);
                    m_imageLoader->unload(photo);
                }
                if (job.bUploadQuorlab)
                    emit requestUploadQuorlab(paths, job.uploadConfiguration, true);
                task->clear();
            });
    raw->start();
}

void MainWindow::on_closeAndSaveButton_clicked()
{
    const QList<SharedVekImage> photos = m_openFileManager->currentPageFiles();
    // Closing moves to the next page; once it has loaded the closed photos are
    // saved in the background while the user works on.
    auto *context = new QObject(this);
    const JobConfiguration job = m_jobSettings;
    if (!photos.isEmpty())
        ++m_savesAwaitingPage;
    connect(
        this, &MainWindow::pageLoaded, context,
        [this, context, photos, job] {
            if (!context->property("done").toBool()) {
                context->setProperty("done", true);
                if (!photos.isEmpty())
                    --m_savesAwaitingPage;
                runJobSave(photos, job);
                context->deleteLater();
            }
        },
        Qt::QueuedConnection);
    m_openFileManager->closeFiles(photos);
}

void MainWindow::runJobSave(const QList<SharedVekImage> &photos, const JobConfiguration &job)
{
    if (photos.isEmpty())
        return;
    auto task = std::make_shared<QSharedPointer<JobSaveFilesTask>>(makeJobSaveTask(photos, job));
    JobSaveFilesTask *raw = task->data();
    m_pendingSaves.fetchAndAddOrdered(photos.size());
    // This run's photos not yet reported: whatever is left at the end (photos
    // the run dropped without a report) comes off the count then.
    auto unreported = std::make_shared<int>(photos.size());
    connect(raw, &SaveFilesTask::saveStarted, this, [this] { refreshSaveProgress(); });
    connect(raw, &SaveFilesTask::fileProcessed, this, [this, unreported] {
        if (*unreported > 0) {
            --*unreported;
            m_pendingSaves.fetchAndSubOrdered(1);
        }
        refreshSaveProgress();
    });
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, job, task, unreported, photos](QList<SharedVekImage> saved, QList<QString> paths, int) {
                m_pendingSaves.fetchAndSubOrdered(*unreported);
                *unreported = 0;
                refreshSaveProgress();
                for (const SharedVekImage &photo : qAsConst(saved))
                    appTxtEventTriggeredImageSaved(photo->preset(), false);
                // The photos were closed before their save: those not written come
                // back, edits and all, so the user can try again; while they are
                // open the job is not done and gets no completion marker.
                const QList<SharedVekImage> unsaved = notSaved(photos, saved);
                // Made current when nothing else is (the job's last page was closed).
                if (!unsaved.isEmpty())
                    m_openFileManager->addFiles(unsaved, !m_openFileManager->currentFile());
                reportUnsavedPhotos(unsaved, (*task)->failures());
                createCompletionMarker(job);
                if (job.bUploadQuorlab)
                    emit requestUploadQuorlab(paths, job.uploadConfiguration, false);
                task->clear();
            });
    raw->start();
}

void MainWindow::createCompletionMarker(const JobConfiguration &job)
{
    if (!m_openFileManager->files().isEmpty() || job.externalJob != 1 || job.completionMarker.isEmpty())
        return;
    // Every photo closed must be saved, not only this run's: an earlier Close
    // and Save may still be saving (or waiting for its page) when the last
    // page's run ends, and the last run may end before an earlier one.
    if (m_pendingSaves.loadAcquire() > 0 || m_savesAwaitingPage > 0)
        return;
    QFile marker(job.completionMarker);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qWarning().noquote() << "Could not create the completion marker" << job.completionMarker;
}

void MainWindow::reportUnsavedPhotos(const QList<SharedVekImage> &photos,
                                     const QList<SaveFilesTask::Failure> &failures)
{
    if (photos.isEmpty())
        return;
    QStringList names;
    QList<SaveFilesTask::Failure> reasons;
    for (const SharedVekImage &photo : photos) {
        names << QDir::toNativeSeparators(photo->filePath());
        const auto failure =
            std::find_if(failures.cbegin(), failures.cend(),
                         [&photo](const SaveFilesTask::Failure &f) { return f.source == photo->filePath(); });
        reasons << (failure != failures.cend() ? *failure
                                               : SaveFilesTask::Failure{photo->filePath(), QString(),
                                                                        tr("The save gave no reason.")});
    }
    qWarning().noquote() << "Job save: not written, kept open:" << names.join(QStringLiteral(", "));
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("unsavedPhotosMessage"));
    box->setIcon(QMessageBox::Warning);
    box->setText(tr("%n photo(s) could not be saved. They stay open, so you can save them again.", nullptr,
                    int(photos.size())));
    box->setInformativeText(SaveFilesTask::describe(reasons));
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void MainWindow::refreshSaveProgress()
{
    const int pending = m_pendingSaves.loadAcquire();
    ui->progressLabel->setText(pending < 1 ? QString() : tr("Saving: %1").arg(pending));
}

void MainWindow::updateProgressIndicator(int iCur, int iTotal)
{
    if (iCur >= iTotal)
        refreshSaveProgress();
    else
        ui->progressLabel->setText(tr("loading..."));
}

void MainWindow::on_applyProgress(int current, int total)
{
    updateProgressIndicator(current, total);
}

void MainWindow::on_actionPrint_triggered()
{
    const SharedVekImage image = m_currentImage;
    if (!image ||
        (image->loadStatus() != VekImage::Loaded && image->loadStatus() != VekImage::CorrectionsStarted))
        return;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    {
        QPrintDialog dialog(printer.get(), this);
        if (ModalSeam::exec(&dialog) != QDialog::Accepted)
            return;
    }
    auto job = std::make_shared<PrintJob>();
    job->path = image->filePath();
    job->params = *image->preset()->params();
    if (m_disableV3Adjustments)
        job->params.disableV3Adjustments();
    if (const QSharedPointer<VEKRAWParams> raw = image->rawParams())
        job->raw = std::make_shared<VEKRAWParams>(*raw);
    job->faces = image->sfbFaces();
    if (ImageModel *model = image->imageModel()) {
        job->orientation = model->transform();
        job->crop = model->fullResCropRect();
    }
    AsyncFuture::observe(Executor::run(0, [job] {
        return renderForPrint(job.get());
    })).subscribe(this, [this, job, printer](int result) {
        if (result != 0) {
            // Nothing was begun on the printer: the job ends without a page.
            printer->abort();
            qWarning().noquote() << "Printing" << job->path << "failed:" << job->error;
            QMessageBox box(this);
            box.setObjectName(QStringLiteral("largeMessageBox"));
            box.setIcon(QMessageBox::NoIcon);
            box.setText(tr("The photo could not be printed."));
            box.setInformativeText(QDir::toNativeSeparators(job->path));
            ModalSeam::exec(&box);
            return;
        }
        QPainter painter;
        if (!painter.begin(printer.get())) {
            qWarning() << "The printer could not be started";
            return;
        }
        paintPrintPage(&painter, job->image, job->orientation, job->crop);
        painter.end();
    });
}

void MainWindow::printImage(QPainter *painter, const QImage &image)
{
    ImageArea *area = currentImageArea();
    ImageModel *model = area ? area->imageModel() : nullptr;
    if (!model)
        return;
    paintPrintPage(painter, image, model->transform(), model->fullResCropRect());
}
