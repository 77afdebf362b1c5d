#pragma once

#include <condition_variable>
#include <mutex>

// A one-way door between threads, built on the standard primitives so that the
// ThreadSanitizer build sees the ordering it creates (Qt's own semaphores sit
// inside the uninstrumented Qt library).
class Latch
{
  public:
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        condition.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return opened; });
    }

  private:
    std::mutex mutex;
    std::condition_variable condition;
    bool opened = false;
};
