#ifndef LUMETTA_PLUGINS_SHARED_ROWBANDS_H
#define LUMETTA_PLUGINS_SHARED_ROWBANDS_H

// Splits rows into consecutive bands and runs one job per band, each on its
// own thread (the first on the caller's). Bands depend only on the row count
// and the thread count, so a result never depends on timing.

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace lumetta::px {

inline int defaultThreadCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n == 0 ? 1u : n, 1u, 8u));
}

// Calls job(band, begin, end) for up to maxBands bands of at least minRows rows.
template <typename Job>
void runRowBands(int rows, int maxBands, int minRows, Job&& job)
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
    auto bandBegin = [rows, bands](int b) { return static_cast<int>(static_cast<long long>(rows) * b / bands); };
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
        } catch (const std::system_error&) {
            // No thread to be had: this band runs here instead.
            run(b);
        }
    }
    run(0);
    for (auto& t : threads)
        t.join();
    for (const auto& f : failures)
        if (f)
            std::rethrow_exception(f);
}

} // namespace lumetta::px

#endif
