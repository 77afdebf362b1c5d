#ifndef LUMETTA_PLUGINS_SHARED_ROWBANDS_H
#define LUMETTA_PLUGINS_SHARED_ROWBANDS_H

// Splits rows into consecutive bands and runs one job per band, each on its
// own thread (the first on the caller's). Bands depend only on the row count
// and the thread count, so a result never depends on timing.

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace lumetta::px
{

inline int defaultThreadCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n == 0 ? 1u : n, 1u, 8u));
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

// Calls job(band, begin, end) for up to maxBands bands of at least minRows rows.
template <typename Job> void runRowBands(int rows, int maxBands, int minRows, Job &&job)
{
    if (rows <= 0)
        return;
    int bands = std::max(1, std::min(maxBands, rows / std::max(1, minRows)));
    if (bands == 1) {
        job(0, 0, rows);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(bands - 1));
    // A job that throws (out of memory) must not end the process from a
    // worker thread: the first failure is passed on after every band ended.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(bands));
    auto bandBegin = [rows, bands](int b) {
        return static_cast<int>(static_cast<long long>(rows) * b / bands);
    };
    auto run = [&job, &bandBegin, &failures](int b) {
        try {
            job(b, bandBegin(b), bandBegin(b + 1));
        } catch (...) {
            failures[static_cast<size_t>(b)] = std::current_exception();
        }
    };
    for (int b = 1; b < bands; ++b) {
        try {
            threads.emplace_back(run, b);
        } catch (const std::system_error &) {
            // No thread to be had: this band runs here instead.
            run(b);
        }
    }
    run(0);
    joinAndRethrow(threads, failures);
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
    for (int w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(run, w);
        } catch (const std::system_error &) {
            // No thread to be had: the others share the chunks.
            break;
        }
    }
    run(0);
    joinAndRethrow(threads, failures);
}

} // namespace lumetta::px

#endif
