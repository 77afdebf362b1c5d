#pragma once

#include "model/document/pushoption.h"

#include <QObject>

class QUndoCommand;

// The object side of an undo target: announces each state replacement as a
// command, which the stack manager records (or discards for PushNoRecord).
// Whoever receives the command owns it.
class Undoable : public QObject
{
    Q_OBJECT

  public:
    explicit Undoable(QObject *parent = nullptr);

  signals:
    void stateChanged(QUndoCommand *cmd, PushOption opt);
};
