#include "platform/imaging/imagebuffer.h"

#include "base/largeblock.h"
#include "base/rowbands.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include <sys/mman.h>

ImageBuffer::ImageBuffer(ImageBuffer &&other) noexcept
{
    *this = std::move(other);
}

ImageBuffer &ImageBuffer::operator=(ImageBuffer &&other) noexcept
{
    if (this != &other) {
        m_data = std::move(other.m_data);
        m_width = other.m_width;
        m_height = other.m_height;
        m_stride = other.m_stride;
        m_bytes = other.m_bytes;
        m_bits = other.m_bits;
        m_channels = other.m_channels;
        other.m_width = other.m_height = other.m_stride = other.m_bytes = 0;
        other.m_bits = 8;
        other.m_channels = 3;
    }
    return *this;
}

size_t ImageBuffer::strideFor(size_t width, size_t bytesPerPixel)
{
    if (width == 0 || width > kMaxPixels || bytesPerPixel > 16)
        return 0;
    return (width * bytesPerPixel + 3) & ~size_t(3);
}

bool ImageBuffer::withinPixelCap(uint64_t width, uint64_t height, QString *error)
{
    QString message;
    if (width == 0 || height == 0)
        message = QStringLiteral("The image has no pixels.");
    else if (width > kMaxPixels / height)
        message =
            QStringLiteral("The image is too large (%1 x %2 pixels; at most %3 megapixels are supported).")
                .arg(width)
                .arg(height)
                .arg(kMaxPixels / 1000000);
    if (message.isEmpty())
        return true;
    if (error)
        *error = message;
    return false;
}

namespace
{

using lumetta::px::kHugePage;

// Images from 2 MB on go into 2 MB-aligned blocks marked for huge pages: a
// 24-megapixel photo then costs a few dozen page faults instead of tens of
// thousands, and a 1200-pixel preview (2.9 MB) or its display copy (3.8 MB)
// two instead of a thousand (each a trap into the kernel, dear on a virtual
// machine). The rounding up to whole huge pages costs less than that.
uint8_t *allocateBlock(size_t bytes)
{
    return static_cast<uint8_t *>(lumetta::px::allocateLargeBlock(bytes));
}

} // namespace

void ImageBuffer::Release::operator()(uint8_t *p) const
{
    std::free(p);
}

bool ImageBuffer::allocate(size_t width, size_t height, int bitsPerChannel, QString *error, int channels)
{
    return allocateImpl(width, height, bitsPerChannel, 0, error, channels, true);
}

bool ImageBuffer::allocateWithRoom(size_t width, size_t height, int bitsPerChannel, size_t totalBytes,
                                   QString *error, int channels)
{
    return allocateImpl(width, height, bitsPerChannel, totalBytes, error, channels, true);
}

bool ImageBuffer::allocateForWriting(size_t width, size_t height, int bitsPerChannel, QString *error,
                                     int channels)
{
    return allocateImpl(width, height, bitsPerChannel, 0, error, channels, false);
}

bool ImageBuffer::allocateImpl(size_t width, size_t height, int bitsPerChannel, size_t totalBytes,
                               QString *error, int channels, bool zeroed)
{
    reset();
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (bitsPerChannel != 8 && bitsPerChannel != 16)
        return fail(QStringLiteral("Unsupported bit depth %1.").arg(bitsPerChannel));
    if (channels != 3 && channels != 4)
        return fail(QStringLiteral("Unsupported channel count %1.").arg(channels));
    if (!withinPixelCap(width, height, error))
        return false;
    const size_t stride = strideFor(width, size_t(channels) * (bitsPerChannel == 16 ? 2 : 1));
    if (stride == 0 || height > std::numeric_limits<size_t>::max() / stride)
        return fail(QStringLiteral("The image size overflows."));
    const size_t bytes = std::max(stride * height, totalBytes);
    uint8_t *p = allocateBlock(bytes);
    if (!p)
        return fail(QStringLiteral("Not enough memory for a %1 x %2 image.").arg(width).arg(height));
    const size_t used = width * size_t(channels) * (bitsPerChannel == 16 ? 2 : 1);
    if (zeroed) {
        std::memset(p, 0, bytes);
    } else {
        if (used < stride)
            for (size_t y = 0; y < height; ++y)
                std::memset(p + y * stride + used, 0, stride - used);
        std::memset(p + stride * height, 0, bytes - stride * height);
    }
    m_data.reset(p);
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_bytes = bytes;
    m_bits = bitsPerChannel;
    m_channels = channels;
    return true;
}

void ImageBuffer::reset()
{
    m_data.reset();
    m_width = m_height = m_stride = m_bytes = 0;
    m_bits = 8;
    m_channels = 3;
}

ImageBuffer ImageBuffer::clone(QString *error) const
{
    ImageBuffer copy;
    if (isNull())
        return copy;
    // Every byte is copied over, so the block need not be cleared first.
    if (!copy.allocateImpl(m_width, m_height, m_bits, m_bytes, error, m_channels, false))
        return copy;
    const size_t chunks = (m_bytes + kHugePage - 1) / kHugePage;
    lumetta::px::forEachRowBand(
        chunks,
        [&](size_t first, size_t end) {
            const size_t from = first * kHugePage, to = std::min(m_bytes, end * kHugePage);
            std::memcpy(copy.data() + from, data() + from, to - from);
        },
        1);
    return copy;
}

void ImageBuffer::prefault(size_t first, size_t end) const
{
    end = std::min(end, m_bytes);
    if (!m_data || first >= end)
        return;
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = 4096;
    const uintptr_t from = reinterpret_cast<uintptr_t>(m_data.get() + first) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(m_data.get() + end);
    // Fails harmlessly on a kernel without it (before Linux 5.14).
    madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_POPULATE_WRITE);
#endif
}

struct ImageBuffer::PagesAhead::Work {
    const ImageBuffer &buffer;
    std::atomic<bool> stop{false};
    std::function<void()> job;
    lumetta::px::Beside beside;
    explicit Work(const ImageBuffer &b) : buffer(b) {}
};

ImageBuffer::PagesAhead::PagesAhead(const ImageBuffer &buffer)
{
    // Small blocks fault in quickly enough on the writer's thread.
    if (buffer.byteCount() < 4 * kHugePage)
        return;
    m_work = std::make_unique<Work>(buffer);
    Work &w = *m_work;
    w.job = [&w]() {
        const size_t bytes = w.buffer.byteCount();
        const int chunks = int((bytes + kHugePage - 1) / kHugePage);
        // The caller's thread writes; the others fault in, in order, one huge page at a time.
        const int workers = std::max(1, lumetta::px::defaultThreadCount() - 1);
        lumetta::px::runRowChunks(chunks, workers, 1, [&](int, int begin, int end) {
            if (!w.stop.load(std::memory_order_relaxed))
                w.buffer.prefault(size_t(begin) * kHugePage, size_t(end) * kHugePage);
        });
    };
    w.beside.start(w.job);
}

ImageBuffer::PagesAhead::~PagesAhead()
{
    if (!m_work)
        return;
    m_work->stop = true;
    try {
        m_work->beside.wait();
    } catch (...) {
        // Faulting pages in can only fail to happen: the writer then takes the faults itself.
    }
}
