#ifndef LUMETTA_BASE_ROWBANDS_H
#define LUMETTA_BASE_ROWBANDS_H

// The one way image code splits work over threads. Bands are fixed: they
// depend only on the row count and the band count, never on timing, so a
// result is the same however the threads are scheduled. The first band runs on
// the caller's thread, the others on a pool of threads started once; a band no
// thread has taken when the caller is done with its own runs on the caller's
// thread too; an exception in a band is passed on to the caller once every
// band has ended. Nothing here ends the program.
//
// Header-only so the plug-ins may use it without linking the application.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace lumetta::px
{

inline int defaultThreadCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n == 0 ? 1u : n, 1u, 8u));
}

// Test seam: while an instance lives, the splitters are refused every thread
// they ask for, as on a system that has none to give, and count the refusals.
// Tests use it to show that a caller's work still gets done, on the caller's
// thread. It is process-wide; only one instance should live at a time.
class RefuseThreadStarts
{
  public:
    RefuseThreadStarts()
    {
        s_refusals.store(0);
        s_active.store(true);
    }
    ~RefuseThreadStarts() { s_active.store(false); }
    RefuseThreadStarts(const RefuseThreadStarts &) = delete;
    RefuseThreadStarts &operator=(const RefuseThreadStarts &) = delete;

    // Thread starts refused since this instance was made.
    static int refusals() { return s_refusals.load(); }
    static bool active() { return s_active.load(std::memory_order_relaxed); }
    static void countRefusal() { s_refusals.fetch_add(1); }

  private:
    static inline std::atomic<bool> s_active{false};
    static inline std::atomic<int> s_refusals{0};
};

// One call's bands, shared by its caller and the workers that take some of
// them. It lives on the caller's stack: a worker takes a band only under the
// pool's lock while the batch is queued, and touches it no more once its band
// has ended.
struct BandBatch {
    void (*call)(void *job, int band) = nullptr; // the job, without its type
    void *job = nullptr;
    int bands = 0;
    std::atomic<int> next{0};     // the next band to hand out
    std::atomic<int> pending{0};  // bands not yet ended
    std::exception_ptr *failures; // one per band

    // Runs one band; a failure is kept for the caller.
    void run(int band) noexcept
    {
        try {
            call(job, band);
        } catch (...) {
            failures[band] = std::current_exception();
        }
    }
};

// Threads started once per process (per plug-in, as each has its own copy of
// this header) that take bands from every caller, so that image steps do not
// pay a thread start, a stack and its unmapping for every band of every call.
// A caller never waits for a band nobody has started: it runs every band of its
// own the workers have not taken, so a band may itself split its work (nested
// calls) and many threads may call at once without a deadlock. Threads start
// when first needed, up to one fewer than the cores (the caller is the last);
// those the system refuses are done without.
class BandPool
{
  public:
    static BandPool &shared()
    {
        static BandPool pool;
        return pool;
    }

    // False once the pool of this library or program has been taken down
    // (at exit, or as a plug-in is unloaded): calls then run on their caller.
    static bool available() { return !s_gone.load(std::memory_order_acquire); }

    ~BandPool()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_stopping = true;
            workers.swap(m_workers);
        }
        s_gone.store(true, std::memory_order_release);
        m_work.notify_all();
        for (std::thread &t : workers) {
            // A worker that ends the program (exit() from a job) cannot join itself.
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else
                t.join();
        }
    }
    BandPool(const BandPool &) = delete;
    BandPool &operator=(const BandPool &) = delete;

    // Offers the batch's bands from batch.next on to the workers.
    void offer(BandBatch &batch)
    {
        int wake = 0;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_stopping)
                return; // the caller runs every band
            startWorkers();
            m_queue.push_back(&batch);
            wake = std::min<int>(batch.bands - batch.next.load(), int(m_workers.size()));
        }
        for (int i = 0; i < wake; ++i)
            m_work.notify_one();
    }

    // Runs, on the calling thread, every band of the batch no worker has
    // taken, then waits for those the workers run.
    void finish(BandBatch &batch)
    {
        for (int b = batch.next.fetch_add(1); b < batch.bands; b = batch.next.fetch_add(1)) {
            batch.run(b);
            batch.pending.fetch_sub(1);
        }
        std::unique_lock<std::mutex> g(m_lock);
        withdraw(batch);
        m_ended.wait(g, [&batch] { return batch.pending.load() == 0; });
    }

    // Workers started so far (for tests).
    int workerCount()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return int(m_workers.size());
    }

  private:
    BandPool() = default;

    void startWorkers()
    {
        const int wanted = defaultThreadCount() - 1;
        while (!m_refused && int(m_workers.size()) < wanted) {
            try {
                m_workers.emplace_back([this] { work(); });
            } catch (...) {
                m_refused = true; // no more threads to be had: the callers do the rest
            }
        }
    }

    void withdraw(BandBatch &batch)
    {
        const auto it = std::find(m_queue.begin(), m_queue.end(), &batch);
        if (it != m_queue.end())
            m_queue.erase(it);
    }

    void work()
    {
        std::unique_lock<std::mutex> g(m_lock);
        for (;;) {
            m_work.wait(g, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            BandBatch *batch = m_queue.front();
            const int band = batch->next.fetch_add(1);
            if (band + 1 >= batch->bands)
                m_queue.erase(m_queue.begin()); // nothing more to hand out
            if (band >= batch->bands)
                continue;
            g.unlock();
            batch->run(band);
            // The batch may be gone as soon as its last band is counted.
            const bool last = batch->pending.fetch_sub(1) == 1;
            g.lock();
            if (last)
                m_ended.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_work;  // a batch to take bands from, or the end
    std::condition_variable m_ended; // a batch's last band has ended
    std::vector<BandBatch *> m_queue;
    std::vector<std::thread> m_workers;
    bool m_stopping = false;
    bool m_refused = false;
    static inline std::atomic<bool> s_gone{false};
};

// Calls job(band) for every band in [0, bands): band 0 on the caller's thread,
// the others on the pool's threads or, where none is free, on the caller's
// too. Returns once every band has ended; the lowest-numbered band's
// exception, if any, is then passed on.
template <typename Job> void runBands(int bands, Job &&job)
{
    if (bands <= 0)
        return;
    if (bands == 1) {
        job(0);
        return;
    }
    // A job that throws (out of memory) must not end the process from a
    // worker thread: the first failure is passed on after every band ended.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(bands));
    using JobType = std::remove_reference_t<Job>;
    BandBatch batch;
    batch.call = [](void *j, int b) { (*static_cast<JobType *>(j))(b); };
    batch.job = const_cast<void *>(static_cast<const void *>(std::addressof(job)));
    batch.bands = bands;
    batch.failures = failures.data();
    batch.pending.store(bands);
    batch.next.store(1); // band 0 is the caller's
    if (RefuseThreadStarts::active()) {
        for (int b = 1; b < bands; ++b)
            RefuseThreadStarts::countRefusal(); // no thread to be had: every band runs here
        for (int b = 0; b < bands; ++b)
            batch.run(b);
    } else if (!BandPool::available()) {
        for (int b = 0; b < bands; ++b)
            batch.run(b);
    } else {
        BandPool &pool = BandPool::shared();
        pool.offer(batch);
        batch.run(0);
        batch.pending.fetch_sub(1);
        pool.finish(batch);
    }
    for (const auto &f : failures)
        if (f)
            std::rethrow_exception(f);
}

// One job run beside the caller's own work: on a pool thread when one is
// free, else on the caller's thread once it waits for the job (a job nobody
// took is never waited for). With thread starts refused it runs in wait().
// The job must outlive the wait; at most one job at a time.
class Beside
{
  public:
    Beside() = default;
    ~Beside() { settle(); }
    Beside(const Beside &) = delete;
    Beside &operator=(const Beside &) = delete;

    template <typename Job> void start(Job &job)
    {
        wait();
        m_batch.call = [](void *j, int) { (*static_cast<Job *>(j))(); };
        m_batch.job = static_cast<void *>(std::addressof(job));
        m_batch.bands = 1;
        m_batch.failures = &m_failure;
        m_batch.next.store(0);
        m_batch.pending.store(1);
        m_failure = nullptr;
        m_started = true;
        if (RefuseThreadStarts::active())
            RefuseThreadStarts::countRefusal();
        else if (BandPool::available())
            (m_pool = &BandPool::shared())->offer(m_batch);
    }

    // Returns once the job has ended (run here if no thread took it), and
    // passes on its exception.
    void wait()
    {
        settle();
        if (m_failure) {
            std::exception_ptr failure = m_failure;
            m_failure = nullptr;
            std::rethrow_exception(failure);
        }
    }

  private:
    void settle() noexcept
    {
        if (!m_started)
            return;
        m_started = false;
        if (m_pool) {
            m_pool->finish(m_batch);
            m_pool = nullptr;
        } else {
            m_batch.run(0);
        }
    }

    BandBatch m_batch;
    std::exception_ptr m_failure;
    BandPool *m_pool = nullptr;
    bool m_started = false;
};

// Calls job(band, begin, end) for up to maxBands bands of at least minRows
// rows; bands differ in height by one row at most.
template <typename Job> void runRowBands(int rows, int maxBands, int minRows, Job &&job)
{
    if (rows <= 0)
        return;
    const int bands = std::max(1, std::min(maxBands, rows / std::max(1, minRows)));
    auto bandBegin = [rows, bands](int b) {
        return static_cast<int>(static_cast<long long>(rows) * b / bands);
    };
    runBands(bands, [&job, &bandBegin](int b) { job(b, bandBegin(b), bandBegin(b + 1)); });
}

// The common case of image code: work(begin, end) over bands of at least
// minRows rows, as many as the default thread count allows.
template <typename Work> void forEachRowBand(std::size_t rows, Work &&work, int minRows = 64)
{
    const int count = static_cast<int>(std::min<std::size_t>(rows, std::numeric_limits<int>::max()));
    runRowBands(count, defaultThreadCount(), minRows, [&work](int, int begin, int end) {
        work(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
    });
}

// Calls job(worker, begin, end) for consecutive chunks of chunkRows rows (the
// last may be shorter), handed out in order to up to maxWorkers threads as
// each finishes its previous chunk: a thread on a busy core takes fewer
// chunks instead of holding up the others. worker (0 .. maxWorkers - 1) tells
// a job whose scratch memory it may use; one worker runs one chunk at a time.
// Chunks depend only on the row count and chunkRows.
template <typename Job> void runRowChunks(int rows, int maxWorkers, int chunkRows, Job &&job)
{
    if (rows <= 0)
        return;
    chunkRows = std::max(1, chunkRows);
    const int chunks = static_cast<int>((static_cast<long long>(rows) + chunkRows - 1) / chunkRows);
    const int workers = std::clamp(maxWorkers, 1, chunks);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> failures(static_cast<size_t>(workers));
    auto run = [&](int worker) {
        try {
            for (int c = next.fetch_add(1); c < chunks && !failed.load(); c = next.fetch_add(1)) {
                const int begin = static_cast<int>(static_cast<long long>(c) * chunkRows);
                job(worker, begin, std::min(rows, begin + chunkRows));
            }
        } catch (...) {
            failures[static_cast<size_t>(worker)] = std::current_exception();
            failed = true;
        }
    };
    runBands(workers, run);
    for (const auto &f : failures)
        if (f)
            std::rethrow_exception(f);
}

} // namespace lumetta::px

#endif
