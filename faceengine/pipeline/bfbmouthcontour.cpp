// The open part of the mouth (where the teeth show) in an upright mouth patch:
// per column between the mouth corners, the row where the upper lip ends (the
// strongest fall of redness between the upper ridge and the mouth line) and the
// row where the lower lip begins (the strongest rise between the mouth line and
// the lower ridge), then the band between them less what is redder than the
// mouth line or too dark to be teeth.

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbpointlists.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfblipanalysis.h"
#include "faceengine/pipeline/bfbpipeline.h"

SFBResult BFB_MouthContour(SFBAllocator *al, int32_t faceWidth, int32_t W, int32_t H, const uint8_t *luma,
                           const uint8_t *cr, const BFBLipTrace *trace, uint8_t *mask, int32_t *topRows,
                           int32_t *bottomRows)
{
    if (!mask)
        return SFB_INVALID_ARGUMENT;
    if (W <= 0 || H <= 0 || !al || !luma || !cr || !trace)
        return SFB_INVALID_ARGUMENT;
    std::memset(mask, 0, size_t(W) * size_t(H));
    const int32_t n = trace->length, unit = trace->widthUnit;
    // A trace without columns or without its face width cannot be placed.
    if (n < 1 || unit <= 0 || !trace->limits[0] || !trace->limits[1] || !trace->limits[2])
        return SFB_NOTHING_TO_DO;
    SFBImage S{};
    SFBResult r = BFB_AllocGrayImage(al, &S, W, H);
    if (r != SFB_OK)
        return r;
    const int32_t k = (H + 11) / 20;
    const size_t words = size_t(W) * 3 + size_t(H) + size_t(2 * k + 1);
    auto *block = static_cast<int32_t *>(al->ops->allocate(al, uint32_t(words * 4)));
    if (!block) {
        BFB_FreeImage(al, &S);
        return SFB_OUT_OF_MEMORY;
    }
    int32_t *mouth = block, *upper = block + W, *lower = upper + W, *prof = lower + W, *kernel = prof + H;
    uint8_t *s = S.planes[0].data;
    std::memset(s, 128, size_t(W) * size_t(H));
    BFB_VerticalMean5(cr, s, W, H);

    // The trace's rows at this patch's scale.
    auto rescale = [&](int64_t v) { return int32_t(int64_t(faceWidth) * v / unit); };
    int32_t *tables[3] = {upper, lower, mouth};
    for (int i = 0; i < 3; ++i) {
        BFB_ResamplePoints(trace->limits[i], n, tables[i], W);
        for (int32_t x = 0; x < W; ++x)
            tables[i][x] = std::clamp(rescale(tables[i][x]), 0, H - 1);
    }
    for (int32_t i = 0; i < 2 * k + 1; ++i)
        kernel[i] = i < k ? -1 : i == k ? 0 : 1;
    const int32_t start = std::clamp(rescale(trace->columnStart), 0, W - 1);
    const int32_t end = std::clamp(rescale(trace->columnEnd), 0, W - 1);
    const bool rowsWanted = topRows && bottomRows;
    for (int32_t x = start; x <= end; ++x) {
        for (int32_t y = 0; y < H; ++y)
            prof[y] = int32_t(cr[int64_t(y) * W + x]) - 128;
        BFB_AccumulateColumns(s, W, H, x, kernel, 2 * k + 1, prof);
        const int32_t u = upper[x], c = mouth[x], l = lower[x];
        int32_t top = std::max(u, c), held = prof[top];
        for (int32_t y = u; y <= c; ++y)
            if (prof[y] <= held) {
                top = y;
                held = prof[y];
            }
        int32_t bottom = std::min(c, l);
        held = prof[top];
        for (int32_t y = c; y <= l; ++y)
            if (prof[y] > held) {
                bottom = y;
                held = prof[y];
            }
        if (rowsWanted) {
            topRows[x] = top;
            bottomRows[x] = bottom;
        }
        for (int32_t y = top; y <= bottom; ++y)
            mask[int64_t(y) * W + x] = 1;
    }
    if (rowsWanted && start <= end) {
        std::fill(topRows, topRows + start, topRows[start]);
        std::fill(bottomRows, bottomRows + start, bottomRows[start]);
        std::fill(topRows + end + 1, topRows + W, topRows[end]);
        std::fill(bottomRows + end + 1, bottomRows + W, bottomRows[end]);
    }

    // Clean-up: what is redder than the reddest point of the mouth line is lip,
    // what is darker than the limit is the inside of the mouth, not teeth.
    int32_t t = -1;
    int64_t L = 0;
    for (int32_t x = start; x <= end; ++x) {
        t = std::max(t, int32_t(cr[int64_t(mouth[x]) * W + x]));
        L += luma[int64_t(mouth[x]) * W + x];
    }
    const int32_t dark = L >= int64_t(end - start + 1) * 80 ? 60 : 50;
    int32_t count = 0;
    for (int64_t i = 0, all = int64_t(W) * H; i < all; ++i)
        if (mask[i]) {
            if (cr[i] > t || luma[i] < dark)
                mask[i] = 0;
            else
                ++count;
        }
    al->ops->free(al, block);
    BFB_FreeImage(al, &S);
    return count >= 9 ? SFB_OK : SFB_NOTHING_TO_DO;
}
