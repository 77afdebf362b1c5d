/*
 * Hands an encoder the rows of a crop rectangle in batches, either as pointers into the photo
 * itself or, when a destination profile was given, from converted memory. start must succeed
 * first; it keeps a pointer to the photo, so the photo has to outlive the fetches. fetch works
 * with two windows, one being read and one filled by a job beside it, and waits for that job
 * before it looks at the second window. fetchOnThisThread bypasses both windows and converts into
 * a block kept for the calling thread, found through a list under a mutex.
 */
#include "platform/imaging/outputrows.h"

#include "base/rowbands.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagebuffer.h"

#include <lcms2.h>

#include <algorithm>
#include <new>

namespace
{
// Rows in a window once reading is under way; the last window of a rectangle may be shorter.
constexpr size_t kWindow = 256;
// The window converted while the encoder waits, before any was converted
// ahead: only what the encoder asks for, so that it starts at once.
constexpr size_t kFirstWindow = 32;
} // namespace

OutputRows::OutputRows() = default;

OutputRows::~OutputRows()
{
    // The job captures this and writes m_next, so it must end before the members are destroyed.
    finishAhead();
}

bool OutputRows::Window::reserve(size_t count, size_t rowBytes)
{
    if (capacity >= count)
        return true;
    // The new block replaces the old one without copying, so the rows held so far no longer count.
    rows = 0;
    bytes = lumetta::px::largeBytes(rowBytes * count);
    capacity = bytes ? count : 0;
    return bytes != nullptr;
}

bool OutputRows::start(const ImageBuffer &source, const CropRect &crop, const QByteArray &destinationIcc,
                       QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // A job still running reads m_source, m_crop and m_transform, which change below.
    finishAhead();
    // Set again only once every check has passed, so that fetch returns false after a failed
    // start.
    m_source = nullptr;
    m_transform.reset();
    m_current.rows = m_next.rows = 0;
    if (source.isNull() || source.channels() != 3 || source.bitsPerChannel() != 8)
        return fail(QStringLiteral("Only 8-bit three-channel images can be written row by row."));
    // Compared by subtraction, so that huge values cannot wrap round: in a photo 100 wide, x = 90
    // with width = 20 fails because 20 > 10.
    if (crop.width == 0 || crop.height == 0 || crop.x > source.width() || crop.y > source.height() ||
        crop.width > source.width() - crop.x || crop.height > source.height() - crop.y)
        return fail(QStringLiteral("The crop rectangle lies outside the image."));
    if (!destinationIcc.isEmpty()) {
        m_transform = ColorManager::fromSrgb(destinationIcc, TYPE_BGR_8, TYPE_BGR_8);
        if (!m_transform)
            return fail(
                QStringLiteral("The colour conversion into the output colour space could not be set up."));
    }
    m_source = &source;
    m_crop = crop;
    return true;
}

void OutputRows::convert(Window &window, size_t first, size_t rows) const
{
    const size_t offset = m_crop.x * 3;
    const size_t rowBytes = m_crop.width * 3;
    void *transform = m_transform.get();
    lumetta::px::forEachRowBand(
        rows,
        [&](size_t from, size_t end) {
            // Source lines lie a full photo stride apart while window lines are packed at the
            // crop's width. The band's rows count from the window's start, and the window's first
            // row counts from the crop's top.
            cmsDoTransformLineStride(transform, m_source->row(m_crop.y + first + from) + offset,
                                     window.bytes.get() + from * rowBytes, cmsUInt32Number(m_crop.width),
                                     cmsUInt32Number(end - from), cmsUInt32Number(m_source->stride()),
                                     cmsUInt32Number(rowBytes), 0, 0);
        },
        16);
    window.first = first;
    window.rows = rows;
}

void OutputRows::finishAhead()
{
    m_ahead.wait(); // the job keeps its failures to itself
}

void OutputRows::convertNextAhead()
{
    const size_t first = m_current.first + m_current.rows;
    if (first >= m_crop.height)
        return;
    const size_t rows = std::min(kWindow, m_crop.height - first);
    if (!m_next.reserve(rows, m_crop.width * 3))
        return;
    // Stays 0 if the job never runs, which makes fetch convert these rows itself.
    m_next.rows = 0; // not yet converted
    m_aheadJob = [this, first, rows]() {
        try {
            convert(m_next, first, rows);
        } catch (...) {
            m_next.rows = 0; // converted on demand instead
        }
    };
    m_ahead.start(m_aheadJob);
}

bool OutputRows::fetch(size_t first, size_t count, uint8_t **rows)
{
    if (!m_source || count == 0 || first > m_crop.height || count > m_crop.height - first)
        return false;
    if (!m_transform) {
        const size_t offset = m_crop.x * 3;
        for (size_t i = 0; i < count; ++i)
            rows[i] = const_cast<uint8_t *>(m_source->row(m_crop.y + first + i)) + offset;
        return true;
    }
    // Converted a window of rows at a time, large enough to be worth the band
    // threads; the encoder's batches are served from it.
    const size_t rowBytes = m_crop.width * 3;
    if (!m_current.holds(first, count)) {
        // The job writes the range of m_next, so that range may be read only after the job has
        // ended.
        finishAhead();
        if (m_next.holds(first, count)) {
            // The window just used up becomes the buffer of the next job, which is why row
            // pointers from earlier calls end here.
            std::swap(m_current, m_next);
        } else {
            // With 1000 rows read 16 at a time, the first call converts rows 0 to 31 and starts 32
            // to 287 ahead; the call for row 32 swaps that window in and starts 288 to 543. A
            // batch that straddles two windows is converted afresh from its own first row.
            const size_t least = m_current.rows == 0 && m_next.rows == 0 ? kFirstWindow : kWindow;
            const size_t windowRows = std::min(std::max(count, least), m_crop.height - first);
            if (!m_current.reserve(windowRows, rowBytes))
                return false;
            convert(m_current, first, windowRows);
        }
        convertNextAhead();
    }
    for (size_t i = 0; i < count; ++i)
        rows[i] = m_current.bytes.get() + (first - m_current.first + i) * rowBytes;
    return true;
}

// The block is used after the lock is released; this works because only the thread with the same
// id looks it up and replaces it.
uint8_t *OutputRows::rowsOfThisThread(size_t bytes)
{
    const std::thread::id me = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(m_threadRowsMutex);
    auto own = std::find_if(m_threadRows.begin(), m_threadRows.end(),
                            [me](const std::unique_ptr<ThreadRows> &t) { return t->thread == me; });
    if (own == m_threadRows.end()) {
        try {
            m_threadRows.push_back(std::make_unique<ThreadRows>());
        } catch (...) {
            return nullptr; // no exception may reach the encoder's library frames
        }
        // push_back may have moved the vector's storage, so the old iterator cannot be used.
        own = m_threadRows.end() - 1;
        (*own)->thread = me;
    }
    ThreadRows &rows = **own;
    if (rows.capacity < bytes) {
        rows.bytes = lumetta::px::largeBytes(bytes);
        rows.capacity = rows.bytes ? bytes : 0;
    }
    return rows.bytes.get();
}

bool OutputRows::fetchOnThisThread(size_t first, size_t count, uint8_t **rows)
{
    // Without a transform, fetch only points into the photo, and a bad range is refused there
    // before the windows are touched, so no shared state changes.
    if (!m_transform || !m_source || count == 0 || first > m_crop.height || count > m_crop.height - first)
        return fetch(first, count, rows);
    const size_t rowBytes = m_crop.width * 3;
    uint8_t *bytes = rowsOfThisThread(rowBytes * count);
    if (!bytes)
        return false;
    // The caller is already one of several threads: its rows are converted
    // here, not split over the band pool.
    cmsDoTransformLineStride(m_transform.get(), m_source->row(m_crop.y + first) + m_crop.x * 3, bytes,
                             cmsUInt32Number(m_crop.width), cmsUInt32Number(count),
                             cmsUInt32Number(m_source->stride()), cmsUInt32Number(rowBytes), 0, 0);
    for (size_t i = 0; i < count; ++i)
        rows[i] = bytes + i * rowBytes;
    return true;
}
