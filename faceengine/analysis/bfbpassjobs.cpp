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

// Columns of a row handled at once: their mask values are worked out first.
constexpr int32_t kChunk = 2048;

// The mask values of columns [x0, x0 + n) of image row y: the mask enlarged by
// bilinear interpolation over blocks of s x s pixels (s = 1 << shift).
void maskValues(const SFBImage &mask, int shift, int32_t y, int32_t x0, int32_t n, uint8_t *k)
{
    const int32_t last = mask.width - 1;
    const int32_t iy = std::min(y >> shift, mask.height - 1);
    const uint8_t *top = mask.planes[0].data + int64_t(iy) * mask.planes[0].stride;
    if (shift == 0) {
        for (int32_t i = 0; i < n; ++i)
            k[i] = top[std::min(x0 + i, last)];
        return;
    }
    const uint8_t *bottom =
        mask.planes[0].data + int64_t(std::min(iy + 1, mask.height - 1)) * mask.planes[0].stride;
    const int32_t s = 1 << shift, fy = y & (s - 1), gy = s - fy;
    int32_t i = 0;
    while (i < n) {
        const int32_t x = x0 + i;
        const int32_t ix = std::min(x >> shift, last), ix1 = std::min(ix + 1, last);
        // The column blend at both ends of the block, then along it.
        const int32_t a = top[ix] * gy + bottom[ix] * fy, b = top[ix1] * gy + bottom[ix1] * fy;
        const int32_t end = std::min(n, i + (s - (x & (s - 1))));
        for (int32_t fx = x & (s - 1); i < end; ++i, ++fx)
            k[i] = uint8_t((a * (s - fx) + b * fx) >> (2 * shift));
    }
}

// The chroma terms of the conversion to RGB, shared by the pixels of a sample.
struct Chroma {
    int32_t r, g, b;
    Chroma(int32_t Cb, int32_t Cr)
        : r(91881 * Cr - 11760768), g(-22554 * Cb - 46802 * Cr + 8877568), b(116130 * Cb - 14864640)
    {
    }
};

struct Model {
    const int32_t *D, *A;
    const int32_t *gain[3];
    int32_t o, t;
    int16_t away[256]; // the toned level where the mask is 0 (most of a photo)

    Model(const BFBPassJob &job)
        : D(job.difference), A(job.base), gain{job.gainR, job.gainG, job.gainB}, o(job.tone), t(job.colour)
    {
        for (int32_t X = 0; X < 256; ++X)
            away[X] = int16_t((X * 256 + o * ((A[X] >> 8) - X)) >> 8);
    }

    int32_t toned(int32_t X, int32_t K) const
    {
        if (K == 0)
            return away[X];
        const int32_t target = (K * D[X] + A[X]) >> 8;
        return (X * 256 + o * (target - X)) >> 8;
    }

    // Colour of a pixel and its tone (steps 1 to 3); returns the toned luminance.
    int32_t tone(int32_t Y, const Chroma &c, int32_t K, int32_t out[3]) const
    {
        const int32_t y16 = Y * 65536;
        out[0] = toned(clamp255(BFB_RoundShift(y16 + c.r, 16)), K);
        out[1] = toned(clamp255(BFB_RoundShift(y16 + c.g, 16)), K);
        out[2] = toned(clamp255(BFB_RoundShift(y16 + c.b, 16)), K);
        return lumaOf(out[0], out[1], out[2]);
    }

    // The whole model for a pixel owning its chroma sample.
    void full(int32_t Y, const Chroma &chroma, int32_t K, int32_t &outY, int32_t &outCb, int32_t &outCr) const
    {
        int32_t v[3];
        const int32_t Lt = tone(Y, chroma, K, v);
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

    int32_t toneOnly(int32_t Y, const Chroma &c, int32_t K) const
    {
        int32_t v[3];
        return tone(Y, c, K, v);
    }
};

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

// A span of a row: columns [x0, x1), their mask values k (k[0] is column x0).
struct Span {
    int32_t y, x0, x1;
    const uint8_t *k;
    int mask(int32_t x) const { return k[x - x0]; }
};

// Planar 4:4:4 (HS 0) and 4:2:2 (HS 1): the even column of a pair owns the chroma.
template <int HS> void planarSpan(const Model &m, const SFBImage &img, const Span &sp)
{
    uint8_t *ly = row(img, 0, sp.y);
    uint8_t *cb = row(img, 1, sp.y);
    uint8_t *cr = row(img, 2, sp.y);
    const int32_t W = img.width;
    for (int32_t x = sp.x0; x < sp.x1; x += HS + 1) {
        const int32_t k = x >> HS;
        const Chroma c(cb[k], cr[k]);
        if (HS == 1 && x + 1 < W)
            ly[x + 1] = uint8_t(m.toneOnly(ly[x + 1], c, sp.mask(x + 1)));
        int32_t Y, Cb, Cr;
        m.full(ly[x], c, sp.mask(x), Y, Cb, Cr);
        ly[x] = uint8_t(Y);
        cb[k] = uint8_t(Cb);
        cr[k] = uint8_t(Cr);
    }
}

// 4:2:0: chroma of row pair y / 2 at cb[step * k], cr[step * k] (planar: step 1,
// NV12: step 2 in one interleaved row). Even rows keep the chroma and take their
// toned luminance; on odd rows the even column writes the chroma.
template <int STEP> void span420(const Model &m, const SFBImage &img, const Span &sp)
{
    uint8_t *ly = row(img, 0, sp.y);
    uint8_t *cb = row(img, 1, sp.y >> 1);
    uint8_t *cr = STEP == 1 ? row(img, 2, sp.y >> 1) : cb + 1;
    const int32_t W = img.width;
    const bool owner = (sp.y & 1) != 0;
    for (int32_t x = sp.x0; x < sp.x1; x += 2) {
        const int32_t k = STEP * (x >> 1);
        const Chroma c(cb[k], cr[k]);
        if (x + 1 < W)
            ly[x + 1] = uint8_t(m.toneOnly(ly[x + 1], c, sp.mask(x + 1)));
        if (!owner) {
            ly[x] = uint8_t(m.toneOnly(ly[x], c, sp.mask(x)));
            continue;
        }
        int32_t Y, Cb, Cr;
        m.full(ly[x], c, sp.mask(x), Y, Cb, Cr);
        ly[x] = uint8_t(Y);
        cb[k] = uint8_t(Cb);
        cr[k] = uint8_t(Cr);
    }
}

// Packed 4:2:2: byte offsets of Y0, Cb, Y1, Cr in a four-byte group.
template <int Y0, int CB, int Y1, int CR> void packedSpan(const Model &m, const SFBImage &img, const Span &sp)
{
    uint8_t *p = row(img, 0, sp.y) + 2 * int64_t(sp.x0);
    const int32_t W = img.width;
    for (int32_t x = sp.x0; x < sp.x1; x += 2, p += 4) {
        const Chroma c(p[CB], p[CR]);
        if (x + 1 < W)
            p[Y1] = uint8_t(m.toneOnly(p[Y1], c, sp.mask(x + 1)));
        int32_t Yo, Cb, Cr;
        m.full(p[Y0], c, sp.mask(x), Yo, Cb, Cr);
        p[Y0] = uint8_t(Yo);
        p[CB] = uint8_t(Cb);
        p[CR] = uint8_t(Cr);
    }
}

template <typename SpanFn> void runRows(const BFBPassJob &job, SpanFn spanFn)
{
    const Model m(job);
    const SFBImage &img = *job.image;
    const int shift = maskShift(img, *job.mask);
    uint8_t k[kChunk];
    for (int32_t y = job.first; y < job.end; ++y)
        for (int32_t x0 = 0; x0 < img.width; x0 += kChunk) {
            const int32_t x1 = std::min(img.width, x0 + kChunk);
            maskValues(*job.mask, shift, y, x0, x1 - x0, k);
            spanFn(m, img, Span{y, x0, x1, k});
        }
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
        runRows(*job, packedSpan<0, 1, 2, 3>);
    else
        runRows(*job, packedSpan<1, 0, 3, 2>);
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
        runRows(*job, planarSpan<0>);
        break;
    case SFB_FORMAT_YCBCR422_PLANAR:
        runRows(*job, planarSpan<1>);
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
        runRows(*job, span420<1>);
        break;
    default:
        runRows(*job, span420<2>);
        break;
    }
    job->result = SFB_OK;
}
