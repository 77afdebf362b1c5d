#pragma once

#include "ui/state/globaloperation.h"

#include <QObject>

#include <vector>

// The stack of modal tool operations in progress. The window's apply and
// cancel shortcuts act on the operation on top; a tool that starts while another
// is open suspends it, and the suspended one resumes when the newer one ends.
// Apply and cancel only call the callbacks: the tool removes its operation when
// it ends. Main thread only.
class GlobalOperationsManager : public QObject
{
    Q_OBJECT

  public:
    explicit GlobalOperationsManager(QObject *parent = nullptr);

    // Suspends the current operation, if any, and makes op current (its resume
    // is not called).
    void push(GlobalOperation *op);

    // Takes out the first entry equal to op. When that was the current one, the
    // operation below it, if any, resumes; an entry lower in the stack goes
    // silently. Nothing when op is not in the stack.
    void remove(GlobalOperation *op);

    // The current operation, or null.
    GlobalOperation *current() const;

  public slots:
    void applyCurrent();
    void cancelCurrent();

  private:
    std::vector<GlobalOperation *> m_operations;
};
