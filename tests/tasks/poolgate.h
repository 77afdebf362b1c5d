#pragma once

#include "latch.h"
#include "tasks/executor.h"
#include "tasks/racedetector.h"

#include <QThreadPool>

#include <memory>

// Keeps the only thread of a one-thread pool busy until opened, so that the
// tasks started meanwhile wait in the pool's queue in the order the pool chooses.
class PoolGate
{
  public:
    explicit PoolGate(QThreadPool &pool)
    {
        auto entered = std::make_shared<Latch>();
        Executor::run(&pool, 0, makeCancelFlag(), [entered, gate = gate] {
            entered->open();
            gate->wait();
        });
        entered->wait();
    }

    ~PoolGate() { release(); }

    void release()
    {
        if (!released) {
            released = true;
            gate->open();
        }
    }

  private:
    // Shared with the holding task, which may still be waking up when the gate goes.
    std::shared_ptr<Latch> gate = std::make_shared<Latch>();
    bool released = false;
};

// A pool of one thread, so that everything started while it is held queues.
inline std::unique_ptr<QThreadPool> makeOneThreadPool()
{
    auto pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(1);
    return pool;
}

// Drains the pool and then reads the future as a continuation would: after the
// hand-over that the pool's drain performs inside Qt.
template <typename T> void drain(QThreadPool &pool, const QFuture<T> &future)
{
    pool.waitForDone(-1);
    RaceDetector::takeOver(RaceDetector::keyOf(future));
}
