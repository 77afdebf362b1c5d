/*
 * Runs an in-place filter over an image in horizontal bands, one thread per band. Each band is
 * copied with its overlap into its own slice of a scratch buffer, filtered there and written back
 * after all threads end. Rows covered by two bands are cross-faded; an image too low to split goes
 * straight to the filter.
 */
#include "platform/noisebands.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace NoiseBands {

// Images under 256 rows give no bands. For 1000 rows n is 7, so the band height is 1000 / 6 = 166,
// less 1 and cut to a multiple of 32: 160.
std::vector<Band> layout(int height)
{
    std::vector<Band> out;
    const int n = std::min(height / 128, 8);
    if (n < 2)
        return out;
    const int bandHeight = (height / (n - 1) - 1) / 32 * 32;
    if (bandHeight <= 0)
        return out;
    int first = 0;
    while (first < height) {
        const int left = height - first;
        // A remainder no longer than the overlap joins this last band. Otherwise more than
        // kOverlap rows follow, so the overlap cannot run past the image.
        if (left - bandHeight <= kOverlap) {
            out.push_back({first, left, 0});
            break;
        }
        out.push_back({first, bandHeight, kOverlap});
        first += bandHeight;
    }
    return out;
}

namespace {

template <typename Sample>
void crossFade(uint8_t *upperRow, const uint8_t *lowerRow, int samplesPerRow, int k)
{
    // The first shared row (k = 0) stays wholly the upper band's. With w = 51, samples 100 and 200
    // give (100 * 204 + 200 * 51) / 255 = 120.
    const int w = k * 255 / kOverlap;
    Sample *u = reinterpret_cast<Sample *>(upperRow);
    const Sample *l = reinterpret_cast<const Sample *>(lowerRow);
    for (int i = 0; i < samplesPerRow; ++i)
        u[i] = Sample((int64_t(u[i]) * (255 - w) + int64_t(l[i]) * w) / 255);
}

} // namespace

int run(const PixelView &image, const std::function<int(uint8_t *, int, size_t)> &filter)
{
    const std::vector<Band> bands = layout(image.height);
    if (bands.size() < 2)
        return filter(image.pixels, image.height, image.stride);
    const size_t rowBytes = image.stride;
    // Each band and its overlap lie one after another in the scratch buffer.
    std::vector<size_t> offsets;
    size_t total = 0;
    for (const Band &b : bands) {
        offsets.push_back(total);
        total += size_t(b.rows + b.overlap) * rowBytes;
    }
    std::vector<uint8_t> scratch(total);
    for (size_t i = 0; i < bands.size(); ++i)
        std::memcpy(scratch.data() + offsets[i], image.row(bands[i].first),
                    size_t(bands[i].rows + bands[i].overlap) * rowBytes);
    std::vector<std::thread> threads;
    // Each call gets its own slice, so no lock is taken here, but the filter must allow concurrent
    // calls.
    for (size_t i = 0; i < bands.size(); ++i)
        threads.emplace_back([&, i] {
            filter(scratch.data() + offsets[i], bands[i].rows + bands[i].overlap, rowBytes);
        });
    for (auto &t : threads)
        t.join();
    const int samplesPerRow = image.width * image.channels();
    for (size_t i = 0; i < bands.size(); ++i) {
        const Band &b = bands[i];
        const uint8_t *band = scratch.data() + offsets[i];
        // Rows shared with the band above fade from it into this one.
        const int shared = i > 0 ? bands[i - 1].overlap : 0;
        for (int r = 0; r < b.rows; ++r) {
            uint8_t *dst = image.row(b.first + r);
            const uint8_t *src = band + size_t(r) * rowBytes;
            if (r < shared) {
                const uint8_t *upper = scratch.data() + offsets[i - 1] + size_t(bands[i - 1].rows + r) * rowBytes;
                std::memcpy(dst, upper, rowBytes);
                if (image.sixteenBit)
                    crossFade<uint16_t>(dst, src, samplesPerRow, r);
                else
                    crossFade<uint8_t>(dst, src, samplesPerRow, r);
            } else {
                std::memcpy(dst, src, rowBytes);
            }
        }
    }
    return 0;
}

} // namespace NoiseBands
