#ifndef LUMETTA_PLUGINS_SHARED_ROWBANDS_H
#define LUMETTA_PLUGINS_SHARED_ROWBANDS_H

// Splits rows into consecutive bands and runs one job per band, each on its
// own thread (the first on the caller's). Bands depend only on the row count
// and the thread count, so a result never depends on timing.

#include <algorithm>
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
    auto bandBegin = [rows, bands](int b) { return static_cast<int>(static_cast<long long>(rows) * b / bands); };
    for (int b = 1; b < bands; ++b) {
        try {
            threads.emplace_back([&job, b, &bandBegin] { job(b, bandBegin(b), bandBegin(b + 1)); });
        } catch (const std::system_error&) {
            // No thread to be had: this band runs here instead.
            job(b, bandBegin(b), bandBegin(b + 1));
        }
    }
    job(0, 0, bandBegin(1));
    for (auto& t : threads)
        t.join();
}

} // namespace lumetta::px

#endif
