#pragma once

#include "model/document/pushoption.h"

#include <QSharedPointer>
#include <QString>

// The target of undo commands: something whose whole state can be replaced by
// another state object, recorded under a command name (the merge key) with an
// option that says how the step is recorded.
template <typename State> class UndoState
{
  public:
    virtual ~UndoState() = default;
    virtual void setState(QSharedPointer<State> state, QString name, PushOption opt) = 0;
};
