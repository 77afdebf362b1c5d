// Closing photos and the window: File > Close and Close All, and quitting. A
// photo the user changed and did not save is never dropped without a
// question: save it, discard the changes, or keep everything open.

#include "tasks/imageloader.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <memory>

namespace
{
// The names a question about several photos lists before it only counts.
constexpr int kNamesListed = 8;
} // namespace

void MainWindow::on_actionClose_triggered()
{
    const SharedVekImage current = m_openFileManager->currentFile();
    if (!current)
        return;
    closeAfterAsking({current}, false, [this, current] {
        // After a save the photo is closed by itself, whichever is current then.
        if (m_openFileManager->currentFile() == current)
            m_openFileManager->closeCurrentFile();
        else
            m_openFileManager->closeFiles({current});
    });
}

void MainWindow::on_actionCloseAll_triggered()
{
    closeAfterAsking(m_openFileManager->files(), false, [this] { closeAllPhotos(); });
}

void MainWindow::closeAllPhotos()
{
    m_openFileManager->closeAllFiles();
    for (const SharedVekImage &image : m_imageLoader->loadedImages())
        m_imageLoader->unload(image);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeConfirmed) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The question runs inside the event: an answer that closes at once lets
    // this event through; a save finishes later and closes the window again
    // once every photo it was asked for is written.
    auto asking = std::make_shared<bool>(true);
    auto closeNow = std::make_shared<bool>(false);
    const QPointer<MainWindow> self(this);
    closeAfterAsking(m_openFileManager->files(), true, [self, asking, closeNow] {
        if (*asking) {
            *closeNow = true;
            return;
        }
        if (!self)
            return;
        self->m_closeConfirmed = true;
        self->close();
        self->m_closeConfirmed = false;
    });
    *asking = false;
    if (*closeNow)
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void MainWindow::closeAfterAsking(const QList<SharedVekImage> &photos, bool quitting,
                                  const std::function<void()> &close)
{
    QList<SharedVekImage> edited;
    for (const SharedVekImage &photo : photos)
        if (photo && photo->hasUnsavedEdits())
            edited << photo;
    if (edited.isEmpty()) {
        close();
        return;
    }
    switch (askAboutUnsavedEdits(edited, quitting)) {
    case UnsavedChoice::Cancel:
        return;
    case UnsavedChoice::Discard:
        qDebug().noquote() << "Closing without saving the edits of" << edited.size() << "photo(s)";
        close();
        return;
    case UnsavedChoice::Save:
        break;
    }
    const QPointer<MainWindow> self(this);
    saveBeforeClosing(edited, [self, edited, close](bool written) {
        if (!self || !written)
            return;
        // A photo changed again while it was saved keeps the window's question.
        for (const SharedVekImage &photo : edited)
            if (photo->hasUnsavedEdits())
                return;
        close();
    });
}

MainWindow::UnsavedChoice MainWindow::askAboutUnsavedEdits(const QList<SharedVekImage> &edited, bool quitting)
{
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setIcon(QMessageBox::Warning);
    const int count = int(edited.size());
    if (count == 1)
        box.setText(tr("Do you want to save the changes to \"%1\"?")
                        .arg(QFileInfo(edited.first()->filePath()).fileName()));
    else
        box.setText(
            tr("%n photo(s) have changes that are not saved. Do you want to save them?", nullptr, count));
    QStringList lines;
    lines << (quitting ? tr("If you quit without saving, your corrections are lost.")
                       : tr("If you close without saving, your corrections are lost."));
    if (count > 1) {
        lines << QString();
        for (int i = 0; i < count && i < kNamesListed; ++i)
            lines << QDir::toNativeSeparators(edited.at(i)->filePath());
        if (count > kNamesListed)
            lines << tr("... and %n more.", nullptr, count - kNamesListed);
    }
    box.setInformativeText(lines.join(QLatin1Char('\n')));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    ModalSeam::exec(&box);
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Save:
        return UnsavedChoice::Save;
    case QMessageBox::Discard:
        return UnsavedChoice::Discard;
    default:
        return UnsavedChoice::Cancel;
    }
}

void MainWindow::saveBeforeClosing(const QList<SharedVekImage> &photos, const std::function<void(bool)> &done)
{
    // This window has no save flow of its own: whoever saves for it is asked,
    // and the photos stay open until the user closes them again.
    emit requestSaveFiles(photos, false);
    done(false);
}
