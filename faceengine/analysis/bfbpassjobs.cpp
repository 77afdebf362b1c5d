#include "faceengine/analysis/bfbpassjobs.h"

#include <algorithm>

#include "faceengine/util/bfbmath.h"

namespace
{

inline int clamp255(int32_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline int32_t lumaOf(int32_t r, int32_t g, int32_t b)
{
    return clamp255(BFB_RoundShift(19654 * r + 38470 * g + 7471 * b, 16));
}

// The mask value of image pixel x on one image row: the mask enlarged by
// bilinear interpolation over blocks of s x s pixels (s = 1 << shift).
class MaskRow
{
  public:
    MaskRow(const SFBImage &mask, int shift, int32_t y) : m_shift(shift), m_last(mask.width - 1)
    {
        const int32_t iy = std::min(y >> shift, mask.height - 1);
        const int32_t iy1 = std::min(iy + 1, mask.height - 1);
        m_top = mask.planes[0].data + int64_t(iy) * mask.planes[0].stride;
        m_bottom = mask.planes[0].data + int64_t(iy1) * mask.planes[0].stride;
        const int32_t s = 1 << shift;
        m_fy = y & (s - 1);
        m_gy = s - m_fy;
    }
    int at(int32_t x) const
    {
        if (m_shift == 0)
            return m_top[std::min(x, m_last)];
        const int32_t s = 1 << m_shift;
        const int32_t ix = std::min(x >> m_shift, m_last), ix1 = std::min(ix + 1, m_last);
        const int32_t fx = x & (s - 1), gx = s - fx;
        const int32_t top = m_top[ix] * gx + m_top[ix1] * fx;
        const int32_t bottom = m_bottom[ix] * gx + m_bottom[ix1] * fx;
        return (top * m_gy + bottom * m_fy) >> (2 * m_shift);
    }

  private:
    int m_shift;
    int32_t m_last;
    const uint8_t *m_top;
    const uint8_t *m_bottom;
    int32_t m_fy, m_gy;
};

struct Model {
    const int32_t *D, *A;
    const int32_t *gain[3];
    int32_t o, t;

    // Colour of a pixel and its tone (steps 1 to 3); returns the toned luminance.
    int32_t tone(int32_t Y, int32_t Cb, int32_t Cr, int32_t K, int32_t out[3]) const
    {
        const int32_t y16 = Y * 65536;
        const int32_t rgb[3] = {clamp255(BFB_RoundShift(y16 + 91881 * Cr - 11760768, 16)),
                                clamp255(BFB_RoundShift(y16 - 22554 * Cb - 46802 * Cr + 8877568, 16)),
                                clamp255(BFB_RoundShift(y16 + 116130 * Cb - 14864640, 16))};
        for (int c = 0; c < 3; ++c) {
            const int32_t X = rgb[c];
            const int32_t target = (K * D[X] + A[X]) >> 8;
            out[c] = (X * 256 + o * (target - X)) >> 8;
        }
        return lumaOf(out[0], out[1], out[2]);
    }

    // The whole model for a pixel owning its chroma sample.
    void full(int32_t Y, int32_t Cb, int32_t Cr, int32_t K, int32_t &outY, int32_t &outCb,
              int32_t &outCr) const
    {
        int32_t v[3];
        const int32_t Lt = tone(Y, Cb, Cr, K, v);
        const int32_t i = v[0] + v[1] + v[2];
        int32_t g[3];
        for (int c = 0; c < 3; ++c)
            g[c] = (v[c] * 256 + (BFB_RoundShift(v[c] * gain[c][i], 10) - v[c]) * t) >> 8;
        const int32_t Lg = lumaOf(g[0], g[1], g[2]);
        if (Lg != 0) {
            const int32_t q = Lt * 1024 / Lg;
            for (int c = 0; c < 3; ++c)
                g[c] = BFB_RoundShift(g[c] * q, 10);
        }
        const int32_t R = g[0], G = g[1], B = g[2];
        outY = lumaOf(R, G, B);
        outCb = clamp255(BFB_RoundShift(32768 * B - 11059 * R - 21709 * G, 16) + 128);
        outCr = clamp255(BFB_RoundShift(32768 * R - 27439 * G - 5329 * B, 16) + 128);
    }

    int32_t toneOnly(int32_t Y, int32_t Cb, int32_t Cr, int32_t K) const
    {
        int32_t v[3];
        return tone(Y, Cb, Cr, K, v);
    }
};

Model modelOf(const BFBPassJob &job)
{
    return Model{job.difference, job.base, {job.gainR, job.gainG, job.gainB}, job.tone, job.colour};
}

// The mask's reduction as a shift: the image width over the mask width, rounded,
// taken down to a power of two.
int maskShift(const SFBImage &image, const SFBImage &mask)
{
    const int32_t s = BFB_RoundShift(int32_t((int64_t(image.width) * 1024) / mask.width), 10);
    return s <= 1 ? 0 : BFB_Log2Floor(uint32_t(s));
}

bool validJob(const BFBPassJob &job)
{
    return job.image && job.difference && job.base && job.mask && job.mask->planes[0].data &&
           job.mask->width > 0 && job.mask->height > 0 && job.gainR && job.gainG && job.gainB &&
           job.first >= 0 && job.end <= job.image->height && job.first <= job.end;
}

inline uint8_t *row(const SFBImage &image, int plane, int32_t y)
{
    return image.planes[plane].data + int64_t(y) * image.planes[plane].stride;
}

// Planar 4:4:4 (HS 0) and 4:2:2 (HS 1): the even column of a pair owns the chroma.
template <int HS> void planarRow(const Model &m, const SFBImage &img, const MaskRow &mask, int32_t y)
{
    uint8_t *ly = row(img, 0, y);
    uint8_t *cb = row(img, 1, y);
    uint8_t *cr = row(img, 2, y);
    const int32_t W = img.width;
    if (HS == 0) {
        for (int32_t x = 0; x < W; ++x) {
            int32_t Y, Cb, Cr;
            m.full(ly[x], cb[x], cr[x], mask.at(x), Y, Cb, Cr);
            ly[x] = uint8_t(Y);
            cb[x] = uint8_t(Cb);
            cr[x] = uint8_t(Cr);
        }
        return;
    }
    for (int32_t x = 0; x < W; x += 2) {
        const int32_t k = x >> 1, Cb0 = cb[k], Cr0 = cr[k];
        if (x + 1 < W)
            ly[x + 1] = uint8_t(m.toneOnly(ly[x + 1], Cb0, Cr0, mask.at(x + 1)));
        int32_t Y, Cb, Cr;
        m.full(ly[x], Cb0, Cr0, mask.at(x), Y, Cb, Cr);
        ly[x] = uint8_t(Y);
        cb[k] = uint8_t(Cb);
        cr[k] = uint8_t(Cr);
    }
}

// 4:2:0: chroma of row pair y / 2 at cb[step * k], cr[step * k] (planar: step 1,
// NV12: step 2 in one interleaved row). Even rows keep the chroma and take their
// toned luminance; on odd rows the even column writes the chroma.
template <int STEP> void row420(const Model &m, const SFBImage &img, const MaskRow &mask, int32_t y)
{
    uint8_t *ly = row(img, 0, y);
    uint8_t *cb = row(img, 1, y >> 1);
    uint8_t *cr = STEP == 1 ? row(img, 2, y >> 1) : cb + 1;
    const int32_t W = img.width;
    const bool owner = (y & 1) != 0;
    for (int32_t x = 0; x < W; x += 2) {
        const int32_t k = STEP * (x >> 1), Cb0 = cb[k], Cr0 = cr[k];
        if (x + 1 < W)
            ly[x + 1] = uint8_t(m.toneOnly(ly[x + 1], Cb0, Cr0, mask.at(x + 1)));
        if (!owner) {
            ly[x] = uint8_t(m.toneOnly(ly[x], Cb0, Cr0, mask.at(x)));
            continue;
        }
        int32_t Y, Cb, Cr;
        m.full(ly[x], Cb0, Cr0, mask.at(x), Y, Cb, Cr);
        ly[x] = uint8_t(Y);
        cb[k] = uint8_t(Cb);
        cr[k] = uint8_t(Cr);
    }
}

// Packed 4:2:2: byte offsets of Y0, Cb, Y1, Cr in a four-byte group.
template <int Y0, int CB, int Y1, int CR>
void packedRow(const Model &m, const SFBImage &img, const MaskRow &mask, int32_t y)
{
    uint8_t *p = row(img, 0, y);
    const int32_t W = img.width;
    for (int32_t x = 0; x < W; x += 2, p += 4) {
        const int32_t Cb0 = p[CB], Cr0 = p[CR];
        if (x + 1 < W)
            p[Y1] = uint8_t(m.toneOnly(p[Y1], Cb0, Cr0, mask.at(x + 1)));
        int32_t Yo, Cb, Cr;
        m.full(p[Y0], Cb0, Cr0, mask.at(x), Yo, Cb, Cr);
        p[Y0] = uint8_t(Yo);
        p[CB] = uint8_t(Cb);
        p[CR] = uint8_t(Cr);
    }
}

template <typename RowFn> void runRows(const BFBPassJob &job, RowFn rowFn)
{
    const Model m = modelOf(job);
    const int shift = maskShift(*job.image, *job.mask);
    for (int32_t y = job.first; y < job.end; ++y)
        rowFn(m, *job.image, MaskRow(*job.mask, shift, y), y);
}

} // namespace

void BFB_ToneColorJobPacked(BFBPassJob *job)
{
    if (!job)
        return;
    const SFBPixelFormat f = job->image ? job->image->format : 0;
    if (f != SFB_FORMAT_YUYV && f != SFB_FORMAT_UYVY) {
        job->result = SFB_INVALID_ARGUMENT;
        return;
    }
    if (!validJob(*job)) {
        job->result = SFB_INVALID_ARGUMENT;
        return;
    }
    if (f == SFB_FORMAT_YUYV)
        runRows(*job, packedRow<0, 1, 2, 3>);
    else
        runRows(*job, packedRow<1, 0, 3, 2>);
    job->result = SFB_OK;
}

void BFB_ToneColorJobPlanar(BFBPassJob *job)
{
    if (!job)
        return;
    const SFBPixelFormat f = job->image ? job->image->format : 0;
    if (f != SFB_FORMAT_YCBCR444_PLANAR && f != SFB_FORMAT_YCBCR422_PLANAR && f != SFB_FORMAT_NV12 &&
        f != SFB_FORMAT_YCBCR420_PLANAR) {
        job->result = SFB_UNSUPPORTED_FORMAT;
        return;
    }
    if (!validJob(*job)) {
        job->result = SFB_INVALID_ARGUMENT;
        return;
    }
    switch (f) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        runRows(*job, planarRow<0>);
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        runRows(*job, planarRow<1>);
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
        runRows(*job, row420<1>);
        break;
    default:
        runRows(*job, row420<2>);
        break;
    }
    job->result = SFB_OK;
}
