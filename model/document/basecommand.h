#pragma once

#include "model/document/pushoption.h"
#include "model/document/undoclock.h"
#include "model/document/undocommandid.h"
#include "model/document/undostate.h"

#include <QSharedPointer>
#include <QString>
#include <QUndoCommand>

// One undo step: the state an edit made current and the state it replaced. The
// step is pushed after its new state is already current, so the first redo (the
// one the undo stack runs on push) does nothing. Undo and redo hand the states
// back to the target with an empty name and PushNoRecord, so they record nothing
// themselves.
//
// Two steps of the same name merge when both were pushed as mergeable and the
// later one came at most kMergeWindowMs after the earlier; the merged step keeps
// its old state and takes the later step's new state and time, so a continuous
// drag slides the window on and stays one step.
template <typename State> class BaseCommand : public QUndoCommand
{
  public:
    using SharedState = QSharedPointer<State>;

    static constexpr qint64 kMergeWindowMs = 700;

    BaseCommand(UndoState<State> *target, SharedState newState, SharedState oldState, const QString &name,
                PushOption option, QUndoCommand *parent = nullptr)
        : QUndoCommand(parent), m_name(name), m_option(option), m_timestamp(UndoClock::now()),
          m_id(undoCommandId(name)), m_target(target), m_newState(std::move(newState)),
          m_oldState(std::move(oldState))
    {
    }

    void undo() override { m_target->setState(m_oldState, QString(), PushNoRecord); }

    void redo() override
    {
        if (m_skipNextRedo) {
            m_skipNextRedo = false;
            return;
        }
        m_target->setState(m_newState, QString(), PushNoRecord);
    }

    int id() const override { return m_id; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *later = dynamic_cast<const BaseCommand *>(other);
        if (!later || m_option == PushRecord || later->m_option == PushRecord)
            return false;
        if (later->m_timestamp - m_timestamp > kMergeWindowMs)
            return false;
        m_timestamp = later->m_timestamp;
        m_newState = later->m_newState;
        return true;
    }

    QString name() const { return m_name; }
    PushOption option() const { return m_option; }
    qint64 timestamp() const { return m_timestamp; }
    SharedState newState() const { return m_newState; }
    SharedState oldState() const { return m_oldState; }

  private:
    QString m_name;
    bool m_skipNextRedo = true;
    PushOption m_option;
    qint64 m_timestamp;
    int m_id;
    UndoState<State> *m_target;
    SharedState m_newState;
    SharedState m_oldState;
};
