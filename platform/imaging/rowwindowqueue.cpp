#include "platform/imaging/rowwindowqueue.h"

#include "base/rowbands.h"

namespace
{

// A worker of its own (the row bands' threads are for short splits, and a
// worker here waits for the decoder most of its life); false when no thread
// can be had, as the test seam or the system says.
bool startWorker(std::vector<std::thread> &threads, const std::function<void()> &body)
{
    if (lumetta::px::RefuseThreadStarts::active()) {
        lumetta::px::RefuseThreadStarts::countRefusal();
        return false;
    }
    try {
        threads.emplace_back(body);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

RowWindowQueue::RowWindowQueue(Job job, int maxWorkers)
    : m_job(std::move(job)), m_body([this] { work(); }), m_maxWorkers(maxWorkers)
{
}

RowWindowQueue::~RowWindowQueue()
{
    try {
        finish();
    } catch (...) {
        // A job's failure nobody asked for: the windows are of no more use.
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void RowWindowQueue::post(size_t first, size_t end)
{
    if (first >= end)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_windows.emplace_back(first, end);
    if (m_free > 0) {
        lock.unlock();
        m_wake.notify_one();
        return;
    }
    if (int(m_threads.size()) < m_maxWorkers && startWorker(m_threads, m_body))
        return; // the new worker takes the window once the lock is let go
    if (!m_threads.empty())
        return; // every worker is busy: the next free one takes it
    // No thread to be had at all: the window runs here.
    m_windows.pop_back();
    run(lock, {first, end});
}

void RowWindowQueue::finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_windows.empty() && m_running == 0; });
    if (m_failure) {
        std::exception_ptr failure = m_failure;
        m_failure = nullptr;
        std::rethrow_exception(failure);
    }
}

void RowWindowQueue::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_free;
        m_wake.wait(lock, [this] { return m_closing || !m_windows.empty(); });
        --m_free;
        if (m_windows.empty())
            return; // closing
        const auto window = m_windows.front();
        m_windows.pop_front();
        run(lock, window);
    }
}

void RowWindowQueue::run(std::unique_lock<std::mutex> &lock, std::pair<size_t, size_t> window)
{
    ++m_running;
    lock.unlock();
    std::exception_ptr failure;
    try {
        m_job(window.first, window.second);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    --m_running;
    if (failure && !m_failure)
        m_failure = failure;
    if (m_windows.empty() && m_running == 0)
        m_idle.notify_all();
}
