#include "model/document/stackmanager.h"

#include "model/document/undoable.h"

#include <QUndoStack>

StackManager::StackManager(Undoable *photo) : QObject(photo), m_stack(new QUndoStack(photo))
{
    m_stack->setUndoLimit(kUndoLimit);
    connect(photo, &Undoable::stateChanged, this, &StackManager::record);
}

void StackManager::record(QUndoCommand *cmd, PushOption opt)
{
    if (opt == PushNoRecord) {
        delete cmd;
        return;
    }
    m_stack->push(cmd); // may merge cmd into the previous step and delete it
}
