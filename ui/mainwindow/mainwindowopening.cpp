// Opening and closing photos: the open dialog, handed-in and dropped paths,
// the unsupported-format box, Close, Close All and the unload at shutdown.

#include "base/environment.h"
#include "metrics/kvapp.h"
#include "tasks/asyncfuture.h"
#include "tasks/combinator.h"
#include "tasks/imageloader.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/widgets/waitingspinnerwidget.h"

#include "ui_mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>

void MainWindow::on_actionOpen_triggered()
{
    // Job mode opens a source folder through the batch jobs once they land.
    QStringList patterns;
    for (const QString &extension : Environment::fileDialogExtensions())
        patterns << QStringLiteral("*.") + extension;
    const QString filter = QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
    QSettings settings;
    const QString start = settings
                              .value(QStringLiteral("LastOpenPath"),
                                     QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                              .toString();
    const QStringList chosen =
        ModalSeam::chooseFiles(this, tr("Select one or more files to open"), start, filter);
    if (!chosen.isEmpty())
        settings.setValue(QStringLiteral("LastOpenPath"), chosen.first());
    openFiles(chosen, true);
}

void MainWindow::openFiles(const QStringList &paths, bool select)
{
    QStringList list = paths;
    if (list.size() == 1 && QFileInfo(list.first()).isDir()) {
        QDir folder(list.first());
        const QStringList names = folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        list.clear();
        for (const QString &name : names)
            list << folder.absoluteFilePath(name);
    }
    const QStringList supported = OpenFileManager::filterSupportedFiles(list);
    if (supported.size() < list.size())
        showUnsupportedFormats(QString());
    if (supported.isEmpty())
        return;
    if (m_tracker)
        m_tracker->EventTrack("import", "image_opened", std::to_string(supported.size()));
    m_openFileManager->openFiles(supported, select);
    // The RAW prompt joins with the RAW editor window.
}

void MainWindow::showUnsupportedFormats(const QString &text)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(text.isEmpty() ? tr("One or more files are in unsupported format") : text);
    box.setInformativeText(tr("Supported files formats are: ") +
                           Environment::supportedExtensions().join(QLatin1Char(' ')));
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)
        ->setStyleSheet(QStringLiteral("  QPushButton:hover {border-color: rgba(255,255,255,255);} "
                                       "QPushButton{border-color: rgba(66,128,146,255); background-color: "
                                       "rgba(66,128,146,255); color: rgba(61,61,61,255);}"));
    ModalSeam::exec(&box);
}

void MainWindow::on_actionClose_triggered()
{
    m_openFileManager->closeCurrentFile();
}

void MainWindow::on_actionCloseAll_triggered()
{
    m_openFileManager->closeAllFiles();
    for (const SharedVekImage &image : m_imageLoader->loadedImages())
        m_imageLoader->unload(image);
}

QFuture<void> MainWindow::unloadAllImages()
{
    AsyncFuture::Combinator all = AsyncFuture::combine();
    all << AsyncFuture::completed();
    for (const SharedVekImage &image : m_openFileManager->files())
        all << AsyncFuture::settled(m_imageLoader->unload(image));
    return all.future();
}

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

void MainWindow::openDroppedFiles(const QStringList &)
{
    // Dropped paths start a batch job once the batch jobs land.
}
