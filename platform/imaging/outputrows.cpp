#include "platform/imaging/outputrows.h"

#include "base/rowbands.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagebuffer.h"

#include <lcms2.h>

#include <algorithm>
#include <new>

namespace
{
constexpr size_t kWindow = 256;
}

OutputRows::OutputRows() = default;
OutputRows::~OutputRows() = default;

bool OutputRows::start(const ImageBuffer &source, const CropRect &crop, const QByteArray &destinationIcc,
                       QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    m_source = nullptr;
    m_transform.reset();
    if (source.isNull() || source.channels() != 3 || source.bitsPerChannel() != 8)
        return fail(QStringLiteral("Only 8-bit three-channel images can be written row by row."));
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
    m_windowFirst = m_windowRows = 0;
    return true;
}

bool OutputRows::fetch(size_t first, size_t count, uint8_t **rows)
{
    if (!m_source || count == 0 || first > m_crop.height || count > m_crop.height - first)
        return false;
    const size_t offset = m_crop.x * 3;
    if (!m_transform) {
        for (size_t i = 0; i < count; ++i)
            rows[i] = const_cast<uint8_t *>(m_source->row(m_crop.y + first + i)) + offset;
        return true;
    }
    // Converted a window of rows at a time, large enough to be worth the band
    // threads; the encoder's batches are served from it.
    const size_t rowBytes = m_crop.width * 3;
    if (first < m_windowFirst || first + count > m_windowFirst + m_windowRows) {
        const size_t rows = std::min(std::max(count, kWindow), m_crop.height - first);
        if (m_capacity < rows) {
            m_batch.reset(new (std::nothrow) uint8_t[rowBytes * rows]);
            m_capacity = m_batch ? rows : 0;
            m_windowRows = 0;
            if (!m_batch)
                return false;
        }
        void *transform = m_transform.get();
        lumetta::px::forEachRowBand(
            rows,
            [&](size_t from, size_t end) {
                cmsDoTransformLineStride(transform, m_source->row(m_crop.y + first + from) + offset,
                                         m_batch.get() + from * rowBytes, cmsUInt32Number(m_crop.width),
                                         cmsUInt32Number(end - from), cmsUInt32Number(m_source->stride()),
                                         cmsUInt32Number(rowBytes), 0, 0);
            },
            16);
        m_windowFirst = first;
        m_windowRows = rows;
    }
    for (size_t i = 0; i < count; ++i)
        rows[i] = m_batch.get() + (first - m_windowFirst + i) * rowBytes;
    return true;
}
