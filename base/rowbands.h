#ifndef LUMETTA_BASE_ROWBANDS_H
#define LUMETTA_BASE_ROWBANDS_H

// The one way image code splits work over threads. Bands are fixed: they
// depend only on the row count and the band count, never on timing, so a
// result is the same however the threads are scheduled. The first band runs on
// the caller's thread; a band whose thread cannot start runs there too, after
// the others have started; an exception in a band is passed on to the caller
// once every band has ended. Nothing here ends the program.
//
// Header-only so the plug-ins may use it without linking the application.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <limits>
#include <thread>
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

// Starts a thread running f(arg) and appends it; false when no thread can be
// had (the system refuses, or memory for it runs out), and then nothing runs.
template <typename F, typename Arg> bool tryStartThread(std::vector<std::thread> &threads, F &f, Arg arg)
{
    if (RefuseThreadStarts::active()) {
        RefuseThreadStarts::countRefusal();
        return false;
    }
    try {
        threads.emplace_back(std::ref(f), arg);
        return true;
    } catch (...) {
        return false;
    }
}

// Waits for every thread, then passes on the first failure of a job.
inline void joinAndRethrow(std::vector<std::thread> &threads, const std::vector<std::exception_ptr> &failures)
{
    for (auto &t : threads)
        t.join();
    for (const auto &f : failures)
        if (f)
            std::rethrow_exception(f);
}

// Calls job(band) for every band in [0, bands): band 0 on the caller's thread,
// every other on a thread of its own. Returns once every band has ended; the
// lowest-numbered band's exception, if any, is then passed on.
template <typename Job> void runBands(int bands, Job &&job)
{
    if (bands <= 0)
        return;
    if (bands == 1) {
        job(0);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(bands - 1));
    // A job that throws (out of memory) must not end the process from a
    // worker thread: the first failure is passed on after every band ended.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(bands));
    std::vector<int> onCaller;
    onCaller.reserve(static_cast<size_t>(bands - 1));
    auto run = [&job, &failures](int b) {
        try {
            job(b);
        } catch (...) {
            failures[static_cast<size_t>(b)] = std::current_exception();
        }
    };
    for (int b = 1; b < bands; ++b)
        if (!tryStartThread(threads, run, b))
            onCaller.push_back(b); // no thread to be had: this band runs here
    run(0);
    for (int b : onCaller)
        run(b);
    joinAndRethrow(threads, failures);
}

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
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(workers - 1));
    for (int w = 1; w < workers; ++w)
        if (!tryStartThread(threads, run, w))
            break; // no thread to be had: the others share the chunks
    run(0);
    joinAndRethrow(threads, failures);
}

} // namespace lumetta::px

#endif
