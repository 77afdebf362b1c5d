#pragma once

#include "tasks/executortask.h"

#include <QFuture>
#include <QThreadPool>

#include <type_traits>
#include <utility>

// Starts background work on a thread pool and hands back its future without
// waiting. Queued work is taken highest priority first, equal priorities in the
// order they were started. Only a caller that keeps the cancel flag it passed in
// can withdraw a task through it; every task can be withdrawn through its future.
class Executor
{
  public:
    template <typename F, typename T = std::invoke_result_t<F>>
    static QFuture<T> run(QThreadPool *pool, int priority, CancelFlag cancelFlag, F fn)
    {
        auto *task = new ExecutorTask<T>(std::function<T()>(std::move(fn)));
        return task->start(pool, priority, std::move(cancelFlag));
    }

    template <typename F, typename T = std::invoke_result_t<F>>
    static QFuture<T> run(int priority, CancelFlag cancelFlag, F fn)
    {
        return run(QThreadPool::globalInstance(), priority, std::move(cancelFlag), std::move(fn));
    }

    template <typename F, typename T = std::invoke_result_t<F>> static QFuture<T> run(int priority, F fn)
    {
        return run(QThreadPool::globalInstance(), priority, makeCancelFlag(), std::move(fn));
    }

    template <typename F, typename T = std::invoke_result_t<F>> static QFuture<T> run(F fn)
    {
        return run(QThreadPool::globalInstance(), 0, makeCancelFlag(), std::move(fn));
    }

    // Returns once every task of the pool has ended; what they wrote is then
    // the caller's to read or free.
    static void waitForAll(QThreadPool *pool = QThreadPool::globalInstance())
    {
        pool->waitForDone(-1);
        RaceDetector::takeOver(pool);
    }
};
