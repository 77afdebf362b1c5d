/*
 * Helpers that turn landmarks, traced lines and stored face geometry into boxes, points and tables
 * for the lip and face steps. Most are pure calculations on the caller's buffers, and on missing
 * input they return without writing. The lip record is the exception: it owns allocator memory, so
 * an initialised record must be given back through BFB_FreeLipRecord with the same allocator.
 */
#include "faceengine/analysis/bfbliphelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

void BFB_IndexedPointsBox(const int32_t *width, const int32_t *height, const uint8_t *list, uint8_t count,
                          const BFBPoint *points, BFBRect *out)
{
    if (!width || !height || !list || !points || !out)
        return;
    // A count of 0 is treated as 1, so the list must hold at least one index.
    const int n = std::max<int>(count, 1);
    int32_t minX = points[list[0]].x, maxX = minX, minY = points[list[0]].y, maxY = minY;
    for (int k = 1; k < n; ++k) {
        const BFBPoint &p = points[list[k]];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    out->x = std::max(0, minX);
    out->y = std::max(0, minY);
    out->width = std::min(maxX, *width) - out->x + 1;
    out->height = std::min(maxY, *height) - out->y + 1;
}

// With a = 1024 and b = 200, entry 100 becomes (204800 + 307200) / 4096 = 125. An a of 0 gives the
// identity table, and 4096 gives b everywhere.
void BFB_ChromaBlendTable(int64_t a, uint8_t table[256], int32_t b)
{
    for (int64_t k = 0; k < 256; ++k)
        table[k] = uint8_t((a * b + k * (4096 - a)) / 4096);
}

SFBResult BFB_InitLipRecord(SFBAllocator **allocatorRef, BFBMakeupTemplate *ctx)
{
    if (!allocatorRef || !*allocatorRef || !ctx)
        return SFB_OUT_OF_MEMORY;
    SFBAllocator *a = *allocatorRef;
    // Clears the pointers first, so a failure further down leaves a record whose unset members are
    // null. Memory the record already owned would be lost here, so free it before initialising
    // again.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->points = static_cast<BFBPoint *>(a->ops->allocate(a, 2000));
    if (!ctx->points)
        return SFB_OUT_OF_MEMORY;
    std::memset(ctx->points, 0, 2000);
    // If this allocation fails, the points stay in the record, and BFB_FreeLipRecord can still
    // release them.
    ctx->indices = static_cast<uint8_t *>(a->ops->allocate(a, 20));
    if (!ctx->indices)
        return SFB_OUT_OF_MEMORY;
    std::memset(ctx->indices, 0, 20);
    for (uint8_t k = 0; k < 12; ++k)
        ctx->indices[k] = uint8_t(32 + k);
    ctx->indexCount = 12;
    return SFB_OK;
}

SFBResult BFB_FreeLipRecord(SFBAllocator **allocatorRef, BFBMakeupTemplate *ctx)
{
    if (!allocatorRef || !*allocatorRef || !ctx)
        return SFB_OK;
    SFBAllocator *a = *allocatorRef;
    for (SFBImage *image : {&ctx->image, &ctx->second}) {
        // Bits 20 and 21 of the format hold the plane count less one. They must be read before the
        // record is cleared; an unused, zeroed image counts as one plane with a null pointer.
        const int planes = int((image->format >> 20) & 3) + 1;
        for (int p = 0; p < planes; ++p) {
            a->ops->free(a, image->planes[p].data);
            image->planes[p].data = nullptr;
        }
        std::memset(image, 0, sizeof *image);
    }
    a->ops->free(a, ctx->points);
    a->ops->free(a, ctx->indices);
    a->ops->free(a, ctx->triangles);
    ctx->points = nullptr;
    ctx->indices = nullptr;
    ctx->triangles = nullptr;
    return SFB_OK;
}

// Looks for lip edges halfway between landmarks i and j. Each list is averaged over its points
// close to that middle, and the mean becomes an output point if it falls strictly between the two
// landmarks. Otherwise the output keeps its former value, so the caller should set it beforehand.
void BFB_FitFaceContour(const BFBPoint *L, uint32_t i, uint32_t j, int32_t n, const BFBPoint *A,
                        const BFBPoint *B, BFBPoint *outA, BFBPoint *outB)
{
    if (!L || L[i].x == 0 || L[i].y == 0 || L[j].x == 0 || L[j].y == 0)
        return;
    // Landmarks 32 and 38 give the mouth's direction; a mouth that runs more down than across
    // swaps the roles of x and y.
    const bool horizontal = std::abs(L[32].y - L[38].y) < std::abs(L[32].x - L[38].x);
    // Along the mouth: the axis the means are taken on and the axis they run along.
    auto along = [&](const BFBPoint &p) { return horizontal ? p.x : p.y; };
    auto across = [&](const BFBPoint &p) { return horizontal ? p.y : p.x; };
    int32_t tol = std::abs(across(L[i]) - across(L[j]));
    const int32_t mid = (along(L[i]) + along(L[j])) / 2;
    auto mean = [&](const BFBPoint *list) -> int32_t {
        if (n <= 0 || !list)
            return 0;
        int64_t sum = 0, count = 0;
        for (int32_t k = 0; k < n; ++k)
            if (std::abs(along(list[k]) - mid) < tol) {
                sum += across(list[k]);
                ++count;
            }
        return count ? int32_t(sum / count) : 0;
    };
    // Narrows the window to a tenth of the gap: landmarks 40 rows apart give 4, so points up to 3
    // columns from the middle count. A gap below 10 gives 0, and no point passes.
    if (n > 0)
        tol /= 10;
    const int32_t meanA = mean(A), meanB = mean(B);
    const int32_t lo = std::min(across(L[i]), across(L[j])), hi = std::max(across(L[i]), across(L[j]));
    // An empty window gives a mean of 0, which this range test rejects for landmarks with positive
    // coordinates.
    auto place = [&](int32_t m, BFBPoint *out) {
        if (out && m > lo && m < hi)
            *out = horizontal ? BFBPoint{mid, m} : BFBPoint{m, mid};
    };
    place(meanA, outA);
    place(meanB, outB);
}

// Follows a dark line outward from the start column, moving at most one row per column. The rows
// array needs one entry for each image column; columns after the last traced one repeat its row.
void BFB_TraceContour(const SFBImage *image, int32_t c0, int32_t r0, int32_t last, int32_t *rows)
{
    if (!image || !rows || !image->planes[0].data || image->width <= 0 || image->height <= 0)
        return;
    const int32_t W = image->width, H = image->height;
    if (c0 < 0 || c0 >= W || last < c0 || last >= W)
        return;
    const uint8_t *plane = image->planes[0].data;
    const int64_t stride = image->planes[0].stride;
    // Tests the row and its two neighbours inside the image. The strict comparison lets the upper
    // row win a tie.
    auto darkest = [&](int32_t x, int32_t r) {
        int32_t best = std::max(0, r - 1);
        for (int32_t y = best + 1; y <= std::min(r + 1, H - 1); ++y)
            if (plane[x + y * stride] < plane[x + best * stride])
                best = y;
        return best;
    };
    rows[c0] = std::clamp(r0, 0, H - 1);
    for (int32_t x = c0 - 1; x >= 0; --x)
        rows[x] = darkest(x, rows[x + 1]);
    for (int32_t x = c0 + 1; x <= last; ++x)
        rows[x] = darkest(x, rows[x - 1]);
    for (int32_t x = last + 1; x < W; ++x)
        rows[x] = rows[last];
}

void BFB_FindFaceData(const BFBCore *core, const BFBFace *face, int32_t width, int32_t height, BFBRect *out)
{
    if (!out)
        return;
    *out = {0, 0, 0, 0};
    if (!core || !face || !core->faceData || core->faceDataCount <= 0)
        return;
    const BFBFaceData *d = nullptr;
    for (int32_t i = 0; i < core->faceDataCount && !d; ++i)
        if (core->faceData[i].faceId == face->id)
            d = &core->faceData[i];
    if (!d || d->geometry.valid == 0)
        return;
    // The copy starts with the face's current box and centre as its target; BFB_ScaleGeometry must
    // run before the points are read.
    BFBFaceGeometry g{};
    g.boxWidth = face->rect.width;
    g.boxHeight = face->rect.height;
    g.centreX = face->rect.x + face->rect.width / 2;
    g.centreY = face->rect.y + face->rect.height / 2;
    BFB_ScaleGeometry(&d->geometry, &g);
    int32_t minX = g.points[0].x, maxX = minX, minY = g.points[0].y, maxY = minY;
    for (const BFBPoint &p : g.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    out->x = std::max(0, minX);
    out->y = std::max(0, minY);
    out->width = std::min(maxX, width - 1) - out->x + 1;
    out->height = std::min(maxY, height - 1) - out->y + 1;
}

void BFB_HighlightBox(const BFBFace *face, BFBRect *out, int32_t W, int32_t H)
{
    if (!face || !out)
        return;
    const int k = BFB_PercentTableIndex(face->angle) % 72;
    const int32_t cp = BFB_CosTable5Percent[k], sp = BFB_SinTable5Percent[k];
    const int32_t q = face->rect.height / 4;
    const int32_t t = int32_t(uint32_t(face->rect.height) / 13u);
    // For a height of 260, cosine 100 and sine 0, q is 65 and t is 20, so my = 45 and mx = -20:
    // the box gains 45 rows at each end and loses 20 columns at each side.
    const int32_t my = std::abs(cp * q / 100) - t, mx = std::abs(sp * q / 100) - t;
    const BFBRect &r = face->rect;
    const int32_t x = std::max(0, r.x - mx), y = std::max(0, r.y - my);
    const int32_t w = std::min(W - x, r.width + 2 * mx), h = std::min(H - y, r.height + 2 * my);
    *out = {x & ~1, y & ~1, w & ~1, h & ~1};
}

// Sample i lies at start + i * step, so a step equal to the row stride filters down a column. With
// c = 5, the first and last two entries of out keep their old contents.
void BFB_AccumulateColumns(const uint8_t *src, int32_t step, int32_t n, int32_t start, const int32_t *kernel,
                           int32_t c, int32_t *out)
{
    if (!src || !out)
        return;
    const int32_t half = c / 2;
    for (int32_t i = half; i < n - half; ++i) {
        int32_t sum = 0;
        for (int32_t k = 0; k < c; ++k)
            sum += (int32_t(src[start + int64_t(i - half + k) * step]) - 128) * kernel[k];
        out[i] = sum;
    }
}
