#include "platform/apply/noisebands.h"

#include "base/rowbands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using lumetta::px::PixelView;

namespace NoiseBands
{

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
        if (left - bandHeight <= kOverlap) {
            out.push_back({first, left, 0});
            break;
        }
        out.push_back({first, bandHeight, kOverlap});
        first += bandHeight;
    }
    return out;
}

namespace
{

template <typename Sample>
void crossFade(uint8_t *upperRow, const uint8_t *lowerRow, int samplesPerRow, int k)
{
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
        return filter(image.data, image.height, size_t(image.stride));
    const size_t rowBytes = size_t(image.stride);
    // Each band and its overlap get a buffer of their own. The buffers are not
    // cleared (the band's rows fill them), and each band's thread fills its own
    // and writes back the rows no other band filters, so the copying is spread
    // over the threads like the filtering.
    std::vector<std::unique_ptr<uint8_t[]>> buffers(bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
        buffers[i].reset(new (std::nothrow) uint8_t[size_t(bands[i].rows + bands[i].overlap) * rowBytes]);
        if (!buffers[i])
            return -1; // nothing touched yet
    }
    std::vector<int> results(bands.size(), 0);
    auto filterBand = [&](size_t i) {
        const Band &b = bands[i];
        uint8_t *band = buffers[i].get();
        // Reads rows up to the overlap of the band below, which that band's
        // thread does not write: it keeps its shared rows for the fade. So the
        // bands may run in any order, on any thread.
        std::memcpy(band, image.row(b.first), size_t(b.rows + b.overlap) * rowBytes);
        results[i] = filter(band, b.rows + b.overlap, rowBytes);
        const int shared = i > 0 ? bands[i - 1].overlap : 0;
        std::memcpy(image.row(b.first + shared), band + size_t(shared) * rowBytes,
                    size_t(b.rows - shared) * rowBytes);
    };
    lumetta::px::runBands(int(bands.size()), [&](int i) { filterBand(size_t(i)); });
    // Rows shared with the band above fade from it into this one.
    const int samplesPerRow = image.width * image.channels;
    for (size_t i = 1; i < bands.size(); ++i) {
        const Band &upper = bands[i - 1];
        for (int r = 0; r < upper.overlap; ++r) {
            uint8_t *dst = image.row(bands[i].first + r);
            std::memcpy(dst, buffers[i - 1].get() + size_t(upper.rows + r) * rowBytes, rowBytes);
            const uint8_t *src = buffers[i].get() + size_t(r) * rowBytes;
            if (image.sixteenBit)
                crossFade<uint16_t>(dst, src, samplesPerRow, r);
            else
                crossFade<uint8_t>(dst, src, samplesPerRow, r);
        }
    }
    for (int r : results)
        if (r != 0)
            return r;
    return 0;
}

} // namespace NoiseBands
