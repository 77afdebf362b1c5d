#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Runs a job on windows of rows on worker threads while the caller goes on
// making further rows (a decoder, say). Workers start as windows wait and no
// worker is free, up to the given count; a window for which no thread can be
// had runs on the caller's thread. Windows must not overlap; they may be done
// in any order.
class RowWindowQueue
{
  public:
    using Job = std::function<void(size_t first, size_t end)>;

    RowWindowQueue(Job job, int maxWorkers);
    // Waits for the windows still queued or running.
    ~RowWindowQueue();
    RowWindowQueue(const RowWindowQueue &) = delete;
    RowWindowQueue &operator=(const RowWindowQueue &) = delete;

    void post(size_t first, size_t end);
    // Returns once every posted window has been done; the first exception of
    // a job is then passed on.
    void finish();

  private:
    void work();
    // Runs one window taken off the queue; called and returns with the lock held.
    void run(std::unique_lock<std::mutex> &lock, std::pair<size_t, size_t> window);

    Job m_job;
    std::function<void()> m_body; // what each worker thread runs
    int m_maxWorkers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<size_t, size_t>> m_windows;
    std::vector<std::thread> m_threads;
    int m_free = 0;    // workers waiting for a window
    int m_running = 0; // windows being worked on
    bool m_closing = false;
    std::exception_ptr m_failure;
};
