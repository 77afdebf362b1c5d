/*
 * Measures how the colours in a rectangle of the core's small image are spread.
 * BFB_SmallImageColorStats makes two passes, first for the mean, then for the covariance around
 * it. The projection functions take a mean and a 3 x 3 matrix, project each pixel's deviation on
 * one column and read a limit from a histogram of the absolute results. Both rely on forEachUnit,
 * which hands out luma samples together with the chroma they share. Samples are multiplied by 128
 * to match means that carry 7 fractional bits.
 */
#include "faceengine/analysis/bfbcolorstats.h"

#include <algorithm>
#include <cstdlib>

#include "faceengine/image/bfbpixel.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Multiplies two values scaled by 128 and returns to that scale: 448 * 448 >> 7 = 1568, which is
// 3.5 squared = 12.25 times 128.
inline int64_t p7(int64_t a, int64_t b)
{
    return (a * b) >> 7;
}

// Calls f(luma values, count, Cb, Cr) for every unit sharing one chroma sample:
// pixel pairs, or 2 x 2 blocks for NV12 (luma upper left, upper right, lower
// left, lower right).
template <typename F> bool forEachUnit(const SFBImage &img, const BFBRect &r, F f)
{
    if (!BFB_CoreFormat(img.format))
        return false;
    const bool blocks = img.format == SFB_FORMAT_NV12;
    // The rectangle is clipped to the image, and a unit at an odd right or bottom edge simply
    // reports fewer luma samples through n.
    const int32_t x1 = std::min(r.x + r.width, img.width), y1 = std::min(r.y + r.height, img.height);
    for (int32_t y = std::max(r.y, 0); y < y1; y += blocks ? 2 : 1) {
        for (int32_t x = std::max(r.x, 0); x + 1 < x1 + 1; x += 2) {
            uint8_t p[3], q[3];
            uint8_t luma[4];
            BFB_ReadPixel(&img, x, y, p);
            luma[0] = p[0];
            int n = 1;
            if (x + 1 < x1) {
                BFB_ReadPixel(&img, x + 1, y, q);
                luma[n++] = q[0];
            }
            if (blocks && y + 1 < y1) {
                BFB_ReadPixel(&img, x, y + 1, q);
                luma[n++] = q[0];
                if (x + 1 < x1) {
                    BFB_ReadPixel(&img, x + 1, y + 1, q);
                    luma[n++] = q[0];
                }
            }
            f(luma, n, p[1], p[2]);
        }
    }
    return true;
}

// The share of pixels to keep below the limit, in 1024ths: about 97.5 %, 90 % and 92.5 %.
// BFB_SelectImageOps sets state 1, which selects 947.
int32_t shareOf(const BFBCore *core)
{
    return core->imageState == 0 ? 998 : core->imageState == 2 ? 922 : 947;
}

} // namespace

SFBResult BFB_SmallImageColorStats(BFBCore *core, const BFBRect *rect, int32_t cov[9], int32_t mean[3])
{
    if (!core || !rect || !cov || !mean)
        return SFB_INVALID_ARGUMENT;
    const SFBImage &img = core->small;
    const int64_t N = int64_t(rect->width) * rect->height;
    if (N <= 0 || !img.planes[0].data)
        return SFB_INVALID_ARGUMENT;
    const bool blocks = img.format == SFB_FORMAT_NV12;
    // Sums are 64-bit: a face of a large small image overflows 32 bits.
    int64_t sy = 0, scb = 0, scr = 0;
    if (!forEachUnit(img, *rect, [&](const uint8_t *l, int n, int cb, int cr) {
            for (int i = 0; i < n; ++i)
                sy += l[i];
            scb += cb;
            scr += cr;
        }))
        return SFB_UNSUPPORTED_FORMAT;
    // Chroma is summed once per unit, so its mean divides by the number of units, not pixels. This
    // matches the visits of forEachUnit when the rectangle has even sides and lies inside the
    // image.
    const int64_t units = blocks ? std::max<int64_t>(N >> 2, 1) : std::max<int64_t>(N >> 1, 1);
    const int64_t mY = (sy << 7) / N, mCb = (scb << 7) / units, mCr = (scr << 7) / units;
    int64_t yy = 0, ycb = 0, ycr = 0, cbcb = 0, cbcr = 0, crcr = 0;
    // The format was accepted in the first pass, so the result needs no second check.
    forEachUnit(img, *rect, [&](const uint8_t *l, int n, int cbv, int crv) {
        const int64_t cb = cbv * 128 - mCb, cr = crv * 128 - mCr;
        for (int i = 0; i < n; ++i) {
            const int64_t y = l[i] * 128 - mY;
            yy += p7(y, y);
            ycb += p7(y, cb);
            ycr += p7(y, cr);
        }
        // Weights a chroma product by the pixels that share it, 2 for a pair and 4 for a block
        // (the factor 4 follows after the loop), so that the covariance terms can share the
        // divisor N.
        const int64_t k = blocks ? 1 : 2;
        cbcb += k * p7(cb, cb);
        cbcr += k * p7(cb, cr);
        crcr += k * p7(cr, cr);
    });
    if (blocks) {
        cbcb *= 4;
        cbcr *= 4;
        crcr *= 4;
    }
    mean[0] = int32_t(mY);
    mean[1] = int32_t(mCb);
    mean[2] = int32_t(mCr);
    cov[0] = int32_t(yy / N);
    cov[1] = cov[3] = int32_t(ycb / N);
    cov[2] = cov[6] = int32_t(ycr / N);
    cov[4] = int32_t(cbcb / N);
    cov[5] = cov[7] = int32_t(cbcr / N);
    cov[8] = int32_t(crcr / N);
    return SFB_OK;
}

static SFBResult projectionLimit(BFBCore *core, const BFBRect *rect, int32_t *limit, const int32_t M[9],
                                 const int32_t mean[3], uint8_t a)
{
    if (!core || !rect || !limit || !M || !mean || a > 2)
        return SFB_INVALID_ARGUMENT;
    const SFBImage &img = core->small;
    const int64_t N = int64_t(rect->width) * rect->height;
    // The upper bound keeps the N * 4 bytes of the work buffer within 32 bits.
    if (N <= 0 || N > 0x3FFFFFFF || !img.planes[0].data)
        return SFB_INVALID_ARGUMENT;
    if (!BFB_CoreFormat(img.format))
        return SFB_UNSUPPORTED_FORMAT;
    SFBAllocator *al = core->allocator;
    auto *work = static_cast<int32_t *>(al->ops->allocate(al, uint32_t(N * 4)));
    if (!work)
        return SFB_OUT_OF_MEMORY;
    // M is stored row by row, so column a is found at a, 3 + a and 6 + a.
    const int32_t vY = M[a], vCb = M[3 + a], vCr = M[6 + a];
    int64_t count = 0;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    // The projections are stored because the histogram needs their smallest and largest value
    // before it can place the first one. The chroma part c is computed once per unit.
    forEachUnit(img, *rect, [&](const uint8_t *l, int n, int cb, int cr) {
        const int64_t c = p7(cb * 128 - mean[1], vCb) + p7(cr * 128 - mean[2], vCr);
        for (int i = 0; i < n && count < N; ++i) {
            const int32_t d = int32_t(std::llabs(p7(l[i] * 128 - mean[0], vY) + c));
            work[count++] = d;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    });
    // Equal projections have no range to divide into bins and would make r zero below.
    if (count == 0 || lo == hi) {
        *limit = 0;
        al->ops->free(al, work);
        return SFB_OK;
    }
    const int64_t r = int64_t(hi) - lo;
    int64_t bins[101] = {};
    for (int64_t i = 0; i < count; ++i) {
        // 12800 is 100 * 128, so the shift by 7 leaves a percentage of the range: 30 above lo with
        // r = 200 gives 1920 and then bin 15.
        const int64_t b = std::max<int64_t>(0, BFB_RoundShift64((int64_t(work[i]) - lo) * 12800 / r, 7));
        ++bins[std::min<int64_t>(b, 100)];
    }
    // With 1000 pixels and a share of 947 the target is 947000 >> 10 = 924, and the loop stops at
    // the first bin where the running count reaches it.
    const int64_t target = (count * shareOf(core)) >> 10;
    int64_t running = 0;
    int k = 0;
    for (; k <= 100; ++k) {
        running += bins[k];
        if (target == 0 ? running > 0 : running >= target)
            break;
    }
    // The limit is taken one step below the bin found: lo = 10, r = 200 and k = 90 give 10 + 200 *
    // 89 / 100 = 188.
    k = std::min(k, 100);
    *limit = k <= 1 ? lo : int32_t(lo + r * (k - 1) / 100);
    al->ops->free(al, work);
    return SFB_OK;
}

SFBResult BFB_ProjectionLimit(BFBCore *core, const BFBRect *rect, int32_t *limit, const int32_t M[9],
                              const int32_t mean[3], uint8_t column)
{
    return projectionLimit(core, rect, limit, M, mean, column);
}

// Same path as BFB_ProjectionLimit: the block layout follows from the format of the small image,
// not from the function called.
SFBResult BFB_ProjectionLimitNV12(BFBCore *core, const BFBRect *rect, int32_t *limit, const int32_t M[9],
                                  const int32_t mean[3], uint8_t column)
{
    return projectionLimit(core, rect, limit, M, mean, column);
}
