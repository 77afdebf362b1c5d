#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// Runs `work(firstRow, endRow)` over [0, rows) split into bands, one short-lived
// thread per band beyond the first (which runs on the caller). Small jobs stay on
// the caller: below `minRowsPerBand` rows a thread costs more than it saves.
template <typename Work>
void parallelRows(size_t rows, Work &&work, size_t minRowsPerBand = 64, size_t maxBands = 8)
{
    if (rows == 0)
        return;
    size_t hw = std::max<size_t>(1, std::thread::hardware_concurrency());
    size_t bands = std::min({maxBands, hw, std::max<size_t>(1, rows / std::max<size_t>(1, minRowsPerBand))});
    if (bands <= 1) {
        work(size_t(0), rows);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(bands - 1);
    const size_t per = (rows + bands - 1) / bands;
    for (size_t b = 1; b < bands; ++b) {
        const size_t first = b * per;
        const size_t end = std::min(rows, first + per);
        if (first >= end)
            break;
        threads.emplace_back([&work, first, end] { work(first, end); });
    }
    work(size_t(0), std::min(rows, per));
    for (auto &t : threads)
        t.join();
}
