#include "tasks/modalseam.h"

#include <QDialog>

namespace ModalSeam
{
namespace
{

Runner &runner()
{
    static Runner instance;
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

} // namespace ModalSeam
