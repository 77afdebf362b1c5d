#pragma once

#include "tasks/executortaskbase.h"

#include <QFuture>
#include <QThreadPool>

#include <functional>
#include <type_traits>
#include <utility>

// A task running a function without arguments; a non-void result becomes the
// future's only result.
template <typename T> class ExecutorTask : public ExecutorTaskBase<T>
{
  public:
    explicit ExecutorTask(std::function<T()> fn) : function(std::move(fn)) {}

    // Hands the task to the pool and returns its future at once. The future is
    // already Started and Running when this returns, so a watcher never sees a
    // queued task as idle. Ownership passes to the pool.
    QFuture<T> start(QThreadPool *pool, int priority, CancelFlag flag)
    {
        this->cancelFlag = std::move(flag);
        this->setThreadPool(pool);
        this->pool = pool;
        this->setRunnable(this);
        QFuture<T> future = this->future();
        this->reportStarted();
        RaceDetector::handOver(this);
        pool->start(this, priority);
        return future;
    }

    void runFunctor() override
    {
        if constexpr (std::is_void_v<T>) {
            function();
        } else {
            // Qt drops a result reported after the future was canceled.
            this->reportResult(function(), 0);
        }
    }

  private:
    std::function<T()> function;
};
