/*
 * Averages pixels over a box around each one, in place, with summed rows that make the cost per
 * pixel independent of the box size. BFB_BoxBlur and BFB_GridBoxMean keep a ring of recent
 * integral rows instead of a full table, and sum a source row into the ring before output
 * overwrites it; that order lets them work without a second image. A box sum is then a difference
 * of four entries in unsigned arithmetic, so totals that wrap still subtract correctly.
 * BFB_IntegralImage fills a full table for one rectangle.
 */
#include "faceengine/analysis/bfbboxblur.h"

#include <algorithm>
#include <cstring>

#include "faceengine/core/bfbcore.h"

// Entry (i + 1, j + 1) becomes the sum of rows 0 .. i and columns 0 .. j of the rectangle. The
// rectangle is not checked here, so it must already lie inside the plane.
void BFB_IntegralImage(uint32_t rowPitch, const uint8_t *plane, const BFBRect *rect, uint32_t *out)
{
    const int32_t w = rect->width, h = rect->height;
    const size_t cols = size_t(w) + 1;
    std::memset(out, 0, cols * sizeof *out);
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t *src = plane + size_t(rect->y + i) * rowPitch + size_t(rect->x);
        const uint32_t *above = out + size_t(i) * cols;
        uint32_t *row = out + size_t(i + 1) * cols;
        row[0] = 0;
        uint32_t s = 0;
        for (int32_t j = 0; j < w; ++j) {
            s += src[j];
            // s covers the current row alone and the entry above adds the earlier rows: pixels 1 2
            // over 3 4 give 1 3, then 4 10.
            row[j + 1] = above[j + 1] + s;
        }
    }
}

SFBResult BFB_BoxBlur(BFBCore *core, SFBImage *image, const BFBRect *rect, uint32_t t)
{
    if (t < 2)
        return SFB_OK;
    if (!core || !image || !image->planes[0].data || image->width <= 0 || image->height <= 0)
        return SFB_INVALID_ARGUMENT;
    const int32_t W = image->width, H = image->height;
    BFBRect r = {0, 0, W, H};
    if (rect) {
        if (rect->x < 0 || rect->y < 0 || rect->width <= 0 || rect->height <= 0 ||
            int64_t(rect->x) + rect->width > W || int64_t(rect->y) + rect->height > H)
            return SFB_INVALID_ARGUMENT;
        r = *rect;
    }
    // An odd side centres the window on its pixel: t = 4 gives N = 5 and v = 2.
    const int32_t N = int32_t(t | 1u);
    // A window wider or taller than the image has no rule of its own.
    if (N > W || N > H)
        return SFB_INVALID_ARGUMENT;
    const int32_t v = N / 2;

    // Working columns and rows: every sample a rectangle pixel's window reaches.
    const int32_t wc0 = std::max(0, r.x - v), wc1 = std::min(W - 1, r.x + r.width - 1 + v);
    const int32_t wr0 = std::max(0, r.y - v);
    const size_t cols = size_t(wc1 - wc0 + 2);
    // A window of N rows needs the integral rows at both of its edges, which lie N apart, so N + 1
    // slots keep the top one intact when the bottom one is written.
    const size_t ringRows = size_t(N) + 1;
    SFBAllocator *a = core->allocator;
    auto *ring = static_cast<uint32_t *>(a->ops->allocate(a, uint32_t(ringRows * cols * sizeof(uint32_t))));
    if (!ring)
        return SFB_OUT_OF_MEMORY;

    uint8_t *plane = image->planes[0].data;
    const size_t pitch = size_t(W);
    // Integral row i (sum of working rows wr0 .. wr0 + i - 1) lives in slot i mod (N + 1).
    auto slot = [&](int32_t i) { return ring + size_t(i % int32_t(ringRows)) * cols; };
    std::memset(slot(0), 0, cols * sizeof(uint32_t));
    int32_t built = 0; // integral rows 0 .. built exist
    auto buildTo = [&](int32_t i) {
        while (built < i) {
            const uint32_t *above = slot(built);
            uint32_t *row = slot(built + 1);
            const uint8_t *src = plane + size_t(wr0 + built) * pitch + size_t(wc0);
            row[0] = 0;
            uint32_t s = 0;
            for (size_t j = 0; j + 1 < cols; ++j) {
                s += src[j];
                row[j + 1] = above[j + 1] + s;
            }
            ++built;
        }
    };

    // 2^20 / N^2 rounded to nearest. For N = 3, 2^21 / 9 is 233016, and (233016 + 1) >> 1 gives
    // 116508.
    const uint32_t R = ((uint32_t(1) << 21) / uint32_t(N * N) + 1) >> 1;
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        const int32_t r0 = std::max(0, y - v), r1 = std::min(H - 1, y + v);
        const int32_t nr = r1 - r0 + 1;
        // Has to come before row y is written: it sums the source down to r1, which is never above
        // y, so blurred pixels do not feed back into later sums.
        buildTo(r1 + 1 - wr0);
        const uint32_t *top = slot(r0 - wr0), *bottom = slot(r1 + 1 - wr0);
        const uint32_t Q = nr == N ? R : (uint32_t(1) << 20) / uint32_t(nr * N);
        uint8_t *out = plane + size_t(y) * pitch;
        for (int32_t x = r.x; x < r.x + r.width; ++x) {
            const int32_t c0 = std::max(0, x - v), c1 = std::min(W - 1, x + v);
            const int32_t nc = c1 - c0 + 1;
            const size_t j0 = size_t(c0 - wc0), j1 = size_t(c1 + 1 - wc0);
            const uint32_t S = bottom[j1] - top[j1] - bottom[j0] + top[j0];
            // Windows cut at the left or right divide exactly; the others use the reciprocal. S is
            // at most 255 * nr * N, so S * Q stays near 255 * 2^20 and fits in 32 bits.
            const uint32_t value = nc < N ? S / uint32_t(nr * nc) : (S * Q) >> 20;
            // A rounded reciprocal can lift a white window to 256.
            out[x] = uint8_t(std::min<uint32_t>(value, 255));
        }
    }
    a->ops->free(a, ring);
    return SFB_OK;
}

SFBResult BFB_GridBoxMean(BFBCore *core, SFBImage *image)
{
    if (!core || !image || !image->planes[0].data || image->width <= 0 || image->height <= 0)
        return SFB_INVALID_ARGUMENT;
    const int32_t W = image->width, H = image->height;
    const size_t S = size_t(image->planes[0].stride);
    SFBAllocator *a = core->allocator;
    auto *ring = static_cast<uint32_t *>(a->ops->allocate(a, uint32_t(size_t(W) * 64 * sizeof(uint32_t))));
    if (!ring)
        return SFB_OUT_OF_MEMORY;
    uint8_t *plane = image->planes[0].data;
    // Slots hold integral rows without a leading zero column: entry c already includes column c.
    auto row = [&](int32_t r) { return ring + size_t(r & 63) * size_t(W); };
    auto enter = [&](int32_t r) {
        uint32_t *dst = row(r);
        const uint8_t *src = plane + size_t(r) * S;
        uint32_t s = 0;
        if (r == 0) {
            for (int32_t c = 0; c < W; ++c)
                dst[c] = s += src[c];
        } else {
            const uint32_t *above = row(r - 1);
            for (int32_t c = 0; c < W; ++c) {
                s += src[c];
                dst[c] = above[c] + s;
            }
        }
    };
    const int32_t n = std::min(H, 32);
    for (int32_t r = 0; r < n; ++r)
        enter(r);
    const int32_t faces = std::max(1, core->entryCount);
    for (int32_t i = 0; i < H; ++i) {
        // Keeps the sums 32 rows ahead of the output, so row i is summed before it changes. A slot
        // is reused after 64 rows, which leaves row i - 3 still readable.
        if (i < H - n - 1)
            enter(n + i);
        if (i >= 9 && i <= H - 9 && W >= 19) {
            // The differences leave rows i - 2 .. i + 1 and columns x - 2 .. x + 1, 16 pixels,
            // hence the shift by 4.
            const uint32_t *lo = row(i - 3), *hi = row(i + 1);
            uint8_t *out = plane + size_t(i) * S;
            for (int32_t x = 9; x <= W - 10; ++x) {
                const uint32_t whole = hi[x + 1];
                if (whole == 0)
                    continue;
                out[x] = uint8_t((whole - hi[x - 3] - lo[x + 1] + lo[x - 3]) >> 4);
            }
        }
        // Runs from 0 to below 90, shared among the faces: row 50 of 100 with two faces reports
        // 4500 / 200 = 22. Cancelling frees the ring but leaves the rows done so far smoothed.
        const uint32_t amount = uint32_t(i) * 90u / (uint32_t(H) * uint32_t(faces));
        if (core->progress(core->progressUser, 1, int32_t(amount)) != 0) {
            a->ops->free(a, ring);
            return SFB_CANCELLED;
        }
    }
    a->ops->free(a, ring);
    return SFB_OK;
}
