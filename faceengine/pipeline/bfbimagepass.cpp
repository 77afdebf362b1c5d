/*
 * Checks images, picks the face that steers the measuring, cuts sample boxes from it and splits
 * the rows into jobs. A sample box can come out without area, so the caller has to test it. The
 * row split is settled in the constructor; count and job only read it, so jobs can be asked for in
 * any order.
 */
#include "faceengine/pipeline/bfbimagepass.h"

#include <algorithm>

#include "faceengine/util/bfbmath.h"

bool BFB_PassImageUsable(const SFBImage *image)
{
    if (!image || image->width <= 0 || image->height <= 0 || image->format == 0)
        return false;
    for (const SFBPlane &p : image->planes)
        if (p.data && p.stride != 0)
            return true;
    return false;
}

int32_t BFB_PassLargestFace(const BFBFace *faces, int32_t count)
{
    int32_t best = -1;
    int64_t bestArea = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Widened first, since 50000 x 50000 already exceeds 32 bits.
        const int64_t area = int64_t(faces[i].rect.width) * faces[i].rect.height;
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

void BFB_PassEvenBox(BFBRect *box, SFBPixelFormat format)
{
    const uint32_t family = SFB_FormatFamily(format);
    if (family == 2 || family == 3) {
        // Both values round down, so the right edge never moves outward: x 5, width 7 becomes 4
        // and 6.
        box->x &= ~1;
        box->width &= ~1;
    }
    if (family == 3) {
        box->y &= ~1;
        box->height &= ~1;
    }
}

BFBRect BFB_PassCentralBox(const BFBRect &f, SFBPixelFormat format)
{
    const int32_t q = std::max(f.width, f.height) / 4;
    // A 200x160 face loses 50 from each dimension, leaving 150x110; a 40x200 face ends with width
    // -10.
    BFBRect box = {f.x + q / 2, f.y + q / 2, f.width - q, f.height - q};
    BFB_PassEvenBox(&box, format);
    return box;
}

BFBRect BFB_PassMeasureBox(const BFBRect &f, SFBPixelFormat format, bool even)
{
    const int32_t half = std::max(f.width, f.height) / 2, quarter = half / 2;
    BFBRect box = {f.x + quarter, f.y + quarter, f.width - half, f.height - half};
    if (even)
        BFB_PassEvenBox(&box, format);
    return box;
}

BFBPassRows::BFBPassRows(int32_t width, int32_t height, int32_t maskWidth, bool evenRows) : m_height(height)
{
    // s: the mask's reduction; jobs start on its blocks so that no block is
    // shared between two jobs' interpolation rows more than it must.
    const int32_t s =
        std::max(1, BFB_RoundShift(int32_t((int64_t(width) * 1024) / std::max(1, maskWidth)), 10));
    m_shift = BFB_Log2Floor(uint32_t(s));
    // Rows that share a chroma row stay in one job.
    if (evenRows)
        m_shift = std::max(m_shift, 1);
    int32_t q = s * ((s + 99) / s);
    // A remainder of at most two blocks, zero included, makes the jobs one block taller, up to
    // about a quarter of the height. With s 4 and 3000 rows, 100 becomes 104: 28 full jobs and a
    // last one of 88 rows.
    while (height % q <= 2 * s && q <= height / 4)
        q += s;
    m_rows = q;
    m_full = height / q;
}

int32_t BFBPassRows::align(int64_t v) const
{
    if (v >= m_height)
        return m_height;
    // Rounds down to a multiple of 2^m_shift. One job's end and the next one's start pass through
    // the same rounding, so no row is skipped or done twice.
    return int32_t((v >> m_shift) << m_shift);
}

int32_t BFBPassRows::count() const
{
    return m_full + (int64_t(m_full) * m_rows < m_height ? 1 : 0);
}

void BFBPassRows::job(int32_t j, int32_t *first, int32_t *end) const
{
    *first = align(int64_t(j) * m_rows);
    *end = j < m_full ? align(int64_t(j + 1) * m_rows) : m_height;
}
