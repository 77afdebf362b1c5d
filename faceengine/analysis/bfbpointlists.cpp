/*
 * Resizes integer lists with 10-bit fixed-point index steps and rotates points with table sines
 * and cosines. The two functions are independent and keep no state.
 */
#include "faceengine/analysis/bfbpointlists.h"

#include <algorithm>
#include <cstring>

#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

void BFB_ResamplePoints(const int32_t *src, int32_t n, int32_t *dst, int32_t m)
{
    if (!src || !dst || n <= 0 || m <= 0)
        return;
    if (n == m) {
        std::memmove(dst, src, size_t(n) * sizeof(int32_t));
        return;
    }
    if (n == 1) {
        std::fill(dst, dst + m, src[0]);
        return;
    }
    const int64_t a = int64_t(n) * 1024 / m;
    if (m < n) {
        // Rounds i * n / m to the nearest index: 5 entries to 3 gives a = 1706 and picks entries
        // 0, 2 and 3.
        for (int32_t i = 0; i < m; ++i) {
            const int64_t v = int64_t(i) * a;
            dst[i] = src[std::min<int64_t>(n - 1, ((v >> 9) + 1) >> 1)];
        }
        return;
    }
    const int64_t b = int64_t(m) * 1024 / n;
    for (int32_t i = 0; i < m; ++i) {
        // The limit n - 2 keeps src[j + 1] inside the list.
        const int64_t j = std::min<int64_t>((1023 + int64_t(i) * a) >> 10, n - 2);
        const int64_t x0 = std::min<int64_t>((b * j + 1023) >> 10, m - 2);
        const int64_t x1 = std::min<int64_t>((b * (j + 1) + 1023) >> 10, m - 1);
        const int64_t d = x1 - x0;
        const int64_t step = int64_t(src[j + 1]) - src[j];
        dst[i] = int32_t(src[j] + (d != 0 ? step * (i - x0) / d : 0));
    }
}

void BFB_RotatePoints(const BFBPoint *src, int32_t count, BFBPoint centre, int32_t angle, BFBPoint *dst)
{
    if (!src || !dst)
        return;
    // Adding 2 before the division by 5 rounds to the nearest step: angle 28 gives 334 / 5 = 66,
    // or 330 degrees. The second + 360 handles negative remainders.
    const int k = int((((362 - int64_t(angle)) % 360) + 360) % 360 / 5);
    const int64_t c = BFB_CosTable5[k], s = BFB_SinTable5[k];
    for (int32_t i = 0; i < count; ++i) {
        const int64_t dx = int64_t(src[i].x) - centre.x, dy = int64_t(src[i].y) - centre.y;
        // Both results are computed before either is stored, which lets dst be src.
        const int64_t x = centre.x + BFB_RoundShift64(c * dx - s * dy, 16);
        const int64_t y = centre.y + BFB_RoundShift64(s * dx + c * dy, 16);
        dst[i].x = int32_t(x);
        dst[i].y = int32_t(y);
    }
}
