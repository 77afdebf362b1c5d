#pragma once

#include <QFuture>
#include <QFutureInterface>

// Tells whether anything besides the given future still holds its shared state:
// a watcher, a deferred object, a pending continuation. The typed reference count
// of the state is protected, so a probe handle borrows it briefly and restores it.
template <typename T> class FutureHolders : private QFutureInterface<T>
{
  public:
    static bool onlyTheCaller(const QFuture<T> &future)
    {
        FutureHolders probe(future);
        const bool othersAfterProbe = probe.derefT();  // drops the probe's own handle
        const bool othersAfterCaller = probe.derefT(); // and the caller's
        probe.refT();
        probe.refT();
        return othersAfterProbe && !othersAfterCaller;
    }

  private:
    explicit FutureHolders(const QFuture<T> &future) : QFutureInterface<T>(future.d) {}
};
