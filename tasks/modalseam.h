#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// Runs the modal dialogs the tasks show (the save collision dialog, the folder
// chooser of the save dialog). Tests
// script them by installing a runner that answers in the dialog's place; the
// application leaves it empty and the dialog runs for real.
namespace ModalSeam
{

using Runner = std::function<int(QDialog *dialog)>;

// The dialog's modal run: QDialog::exec, or the installed runner.
int exec(QDialog *dialog);
// Installs a runner; an empty one restores real runs. Main thread only.
void setRunner(Runner runner);

using FolderChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;

// A folder chosen by the user (folders only shown), empty when cancelled:
// QFileDialog::getExistingDirectory, or the installed chooser.
QString chooseFolder(QWidget *parent, const QString &caption, const QString &start);
void setFolderChooser(FolderChooser chooser);

using FilesChooser = std::function<QStringList(QWidget *parent, const QString &caption, const QString &start,
                                               const QString &filter)>;

// Files chosen by the user, empty when cancelled: QFileDialog::getOpenFileNames,
// or the installed chooser.
QStringList chooseFiles(QWidget *parent, const QString &caption, const QString &start, const QString &filter);
void setFilesChooser(FilesChooser chooser);

using SaveFileChooser = std::function<QString(QWidget *parent, const QString &caption,
                                              const QString &proposed, const QString &filter)>;

// A file name to write, empty when cancelled: QFileDialog::getSaveFileName, or
// the installed chooser.
QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed,
                       const QString &filter);
void setSaveFileChooser(SaveFileChooser chooser);

} // namespace ModalSeam
