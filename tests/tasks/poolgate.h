#pragma once

#include "tasks/executor.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

// Keeps the only thread of a one-thread pool busy until opened, so that the
// tasks started meanwhile wait in the pool's queue in the order the pool chooses.
class PoolGate
{
public:
    explicit PoolGate(QThreadPool &pool)
    {
        auto entered = std::make_shared<QSemaphore>();
        Executor::run(&pool, 0, makeCancelFlag(), [entered, gate = open] {
            entered->release();
            gate->acquire();
        });
        entered->acquire();
    }

    ~PoolGate() { release(); }

    void release()
    {
        if (!released) {
            released = true;
            open->release();
        }
    }

private:
    // Shared with the holding task, which may still be waking up when the gate goes.
    std::shared_ptr<QSemaphore> open = std::make_shared<QSemaphore>();
    bool released = false;
};
