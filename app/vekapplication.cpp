/*
 * Turns the desktop's file-open events into requestOpenFile, and still hands each event on to
 * SingleApplication::event.
 */
#include "app/vekapplication.h"

#include <QFileOpenEvent>

VEKApplication::VEKApplication(int &argc, char **argv) : SingleApplication(argc, argv, true, User, 1000) {}

bool VEKApplication::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen)
        emit requestOpenFile(static_cast<QFileOpenEvent *>(event)->file());
    return SingleApplication::event(event);
}
