/*
 * Keeps operation pointers in a vector whose last element is the current one, and passes suspend,
 * resume, apply and cancel to that element through call().
 */
#include "ui/state/globaloperationsmanager.h"

#include <algorithm>

namespace
{
// An operation missing a callback simply has nothing to do for that event.
void call(const std::function<void()> &callback)
{
    if (callback)
        callback();
}
} // namespace

GlobalOperationsManager::GlobalOperationsManager(QObject *parent) : QObject(parent) {}

void GlobalOperationsManager::push(GlobalOperation *op)
{
    if (!op)
        return;
    // The old top is suspended before op is stored, so inside that callback current() still
    // returns the old top.
    if (GlobalOperation *top = current())
        call(top->suspend);
    m_operations.push_back(op);
}

void GlobalOperationsManager::remove(GlobalOperation *op)
{
    const auto it = std::find(m_operations.begin(), m_operations.end(), op);
    if (it == m_operations.end())
        return;
    // Must be worked out before erase() invalidates the iterator. With A, B, C stacked, removing C
    // resumes B, while removing A calls nothing.
    const bool wasCurrent = it + 1 == m_operations.end();
    m_operations.erase(it);
    if (wasCurrent) {
        if (GlobalOperation *top = current())
            call(top->resume);
    }
}

GlobalOperation *GlobalOperationsManager::current() const
{
    return m_operations.empty() ? nullptr : m_operations.back();
}

void GlobalOperationsManager::applyCurrent()
{
    if (GlobalOperation *top = current())
        call(top->apply);
}

void GlobalOperationsManager::cancelCurrent()
{
    if (GlobalOperation *top = current())
        call(top->cancel);
}
