/*
 * Sends each modal dialog either to an installed std::function or to Qt's own dialog call. Each
 * kind of dialog has one process-wide slot, reached by reference through a function in the unnamed
 * namespace: the setter overwrites it and the matching call tests it every time, so a change
 * counts from the next dialog on. The slots are plain statics without a lock, so setters and
 * dialog calls belong on one thread.
 */
#include "tasks/modalseam.h"

#include <QDialog>
#include <QFileDialog>

namespace ModalSeam
{
namespace
{

// Built on first use, so a setter called during static initialization still finds a constructed,
// empty slot.
Runner &runner()
{
    static Runner instance;
    return instance;
}

FolderChooser &folderChooser()
{
    static FolderChooser instance;
    return instance;
}

FilesChooser &filesChooser()
{
    static FilesChooser instance;
    return instance;
}

SaveFileChooser &saveFileChooser()
{
    static SaveFileChooser instance;
    return instance;
}

} // namespace

int exec(QDialog *dialog)
{
    return runner() ? runner()(dialog) : dialog->exec();
}

void setRunner(Runner r)
{
    runner() = std::move(r);
}

QString chooseFolder(QWidget *parent, const QString &caption, const QString &start)
{
    if (folderChooser())
        return folderChooser()(parent, caption, start);
    return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

void setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

QStringList chooseFiles(QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    if (filesChooser())
        return filesChooser()(parent, caption, start, filter);
    return QFileDialog::getOpenFileNames(parent, caption, start, filter);
}

void setFilesChooser(FilesChooser chooser)
{
    filesChooser() = std::move(chooser);
}

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed,
                       const QString &filter)
{
    if (saveFileChooser())
        return saveFileChooser()(parent, caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

void setSaveFileChooser(SaveFileChooser chooser)
{
    saveFileChooser() = std::move(chooser);
}

} // namespace ModalSeam
