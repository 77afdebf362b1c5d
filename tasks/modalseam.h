#pragma once

#include <functional>

class QDialog;

// Runs the modal dialogs the tasks show (the save collision dialog). Tests
// script them by installing a runner that answers in the dialog's place; the
// application leaves it empty and the dialog runs for real.
namespace ModalSeam
{

using Runner = std::function<int(QDialog *dialog)>;

// The dialog's modal run: QDialog::exec, or the installed runner.
int exec(QDialog *dialog);
// Installs a runner; an empty one restores real runs. Main thread only.
void setRunner(Runner runner);

} // namespace ModalSeam
