#include "platform/faces/pixelblock.h"

#include "base/largeblock.h"
#include "base/rowbands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace
{

constexpr size_t kHuge = lumetta::px::kHugePage;
// Blocks from this size on are large: huge pages, kept for reuse. A face's
// mask and the skin gate's weights at 24 MP are 3 to 6 MB.
constexpr size_t kLarge = kHuge;
// How many released large blocks are kept, and how many bytes at most: an
// all-skin apply at 24 MP releases two copies of the photo, a face's copy, two
// masks and the gate's weights (about 130 MB); a face's apply its RGB copy and
// three face copies (about 190 MB).
constexpr size_t kKept = 8;
constexpr size_t kKeptBytes = size_t(256) << 20;

struct Kept {
    uint8_t *data;
    size_t bytes;
};

struct Cache {
    std::mutex mutex;
    Kept blocks[kKept] = {};
    size_t count = 0, bytes = 0;
    ~Cache()
    {
        for (size_t i = 0; i < count; ++i)
            std::free(blocks[i].data);
    }
};

Cache &cache()
{
    static Cache c;
    return c;
}

size_t roundedUp(size_t bytes)
{
    return (bytes + kHuge - 1) / kHuge * kHuge;
}

} // namespace

PixelBlock::PixelBlock(size_t bytes)
{
    if (bytes < kLarge) {
        m_data = static_cast<uint8_t *>(std::malloc(std::max<size_t>(bytes, 1)));
        m_bytes = m_data ? bytes : 0;
        return;
    }
    const size_t rounded = roundedUp(bytes);
    {
        Cache &c = cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        for (size_t i = 0; i < c.count; ++i)
            if (c.blocks[i].bytes == rounded) {
                m_data = c.blocks[i].data;
                c.bytes -= rounded;
                c.blocks[i] = c.blocks[--c.count];
                break;
            }
    }
    if (!m_data) {
        m_data = static_cast<uint8_t *>(lumetta::px::allocateLargeBlock(rounded));
    }
    m_bytes = m_data ? bytes : 0;
    m_large = m_data != nullptr;
}

PixelBlock::PixelBlock(PixelBlock &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)),
      m_large(std::exchange(other.m_large, false))
{
}

PixelBlock &PixelBlock::operator=(PixelBlock &&other) noexcept
{
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
        m_large = std::exchange(other.m_large, false);
    }
    return *this;
}

void PixelBlock::reset()
{
    if (!m_data)
        return;
    uint8_t *data = std::exchange(m_data, nullptr);
    const size_t rounded = roundedUp(std::exchange(m_bytes, 0));
    if (std::exchange(m_large, false)) {
        Cache &c = cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        if (rounded > kKeptBytes) {
            std::free(data);
            return;
        }
        // The oldest kept blocks make room for this one.
        while (c.count == kKept || c.bytes + rounded > kKeptBytes) {
            c.bytes -= c.blocks[0].bytes;
            std::free(c.blocks[0].data);
            std::move(c.blocks + 1, c.blocks + c.count, c.blocks);
            --c.count;
        }
        c.blocks[c.count++] = {data, rounded};
        c.bytes += rounded;
        return;
    }
    std::free(data);
}

void PixelBlock::copyRows(uint8_t *to, ptrdiff_t toStride, const uint8_t *from, ptrdiff_t fromStride,
                          size_t rows, size_t bytes)
{
    lumetta::px::forEachRowBand(rows, [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y)
            std::memcpy(to + ptrdiff_t(y) * toStride, from + ptrdiff_t(y) * fromStride, bytes);
    });
}

bool FaceRegionPixels::copyOut(const uint8_t *first, ptrdiff_t stride, size_t pixelBytes, int width,
                               int height)
{
    m_rowBytes = size_t(std::max(width, 0)) * pixelBytes;
    m_rows = size_t(std::max(height, 0));
    m_block = PixelBlock(m_rowBytes * m_rows);
    if (!m_block)
        return false;
    PixelBlock::copyRows(m_block.get(), ptrdiff_t(m_rowBytes), first, stride, m_rows, m_rowBytes);
    return true;
}

void FaceRegionPixels::copyBack(uint8_t *first, ptrdiff_t stride) const
{
    if (!m_block)
        return;
    PixelBlock::copyRows(first, stride, m_block.get(), ptrdiff_t(m_rowBytes), m_rows, m_rowBytes);
}
