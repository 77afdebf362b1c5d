#pragma once

#include "model/document/pushoption.h"

#include <QObject>

class QUndoCommand;
class QUndoStack;
class Undoable;

// Owns one photo's undo history: records every command the photo announces,
// except those announced with PushNoRecord, which are discarded. Keeps at most
// kUndoLimit steps; the oldest goes first.
class StackManager : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kUndoLimit = 99;

    // A child of the photo; the undo stack is the photo's child too.
    explicit StackManager(Undoable *photo);

    QUndoStack *undoStack() const { return m_stack; }

  private slots:
    void record(QUndoCommand *cmd, PushOption opt);

  private:
    QUndoStack *m_stack;
};
