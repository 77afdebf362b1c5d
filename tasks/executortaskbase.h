#pragma once

#include "tasks/cancelflag.h"
#include "tasks/racedetector.h"

#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

// One unit of background work that is at once the shared state of its QFuture
// and the runnable the thread pool executes. The pool deletes it once run()
// returns; the future's state outlives it for as long as anyone holds the future.
template <typename T> class ExecutorTaskBase : public QFutureInterface<T>, public QRunnable
{
  public:
    ExecutorTaskBase() : cancelFlag(makeCancelFlag()) {}
    // The pool deletes the task after run(); when it holds the state's last
    // reference, it frees the result that a watcher of the future has read.
    ~ExecutorTaskBase() override { RaceDetector::takeOver(RaceDetector::keyOf(*this)); }

    ExecutorTaskBase(const ExecutorTaskBase &) = delete;
    ExecutorTaskBase &operator=(const ExecutorTaskBase &) = delete;

    // Calls the task's function and reports its result, if it has one.
    virtual void runFunctor() = 0;

    // A task withdrawn before a pool thread reaches it (through its flag or its
    // future) ends canceled without calling its function; either way the future
    // is finished exactly once, last.
    void run() override
    {
        RaceDetector::takeOver(this);
        if (cancelFlag && cancelFlag->load()) {
            RaceDetector::handOver(RaceDetector::keyOf(*this));
            this->reportCanceled();
        } else if (!this->isCanceled()) {
            runFunctor();
        }
        // Whoever sees the future settle sees the function's writes and result;
        // so does whoever waits for the whole pool to run dry.
        RaceDetector::handOver(RaceDetector::keyOf(*this));
        RaceDetector::handOver(pool);
        this->reportFinished();
    }

  protected:
    CancelFlag cancelFlag;
    // The pool that runs the task; its key stands for having waited for it.
    const QThreadPool *pool = nullptr;
};
