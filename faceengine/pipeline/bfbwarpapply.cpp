// The warp's apply operation: every slimmed face's rectangle resampled in place,
// band by band. The band image keeps an untouched copy of the rows a band reads
// (the band's rows and the warp reach above and below it); bands move down the
// rectangle keeping the rows they share, because the image rows above the
// current band have already been rewritten.

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbwarp.h"
#include "faceengine/analysis/bfbwarpjobs.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbwarpfield.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbworker.h"

namespace
{

// Columns of real or repeated edge pixels the band keeps on each side of the
// rectangle, so that the clamping rules of the jobs never act on a written
// pixel's own position (a source on the band's last column would take its
// left neighbour by the pair rule).
constexpr int32_t kBandPad = 2;

constexpr int32_t kPoolJobRows = 75;

// Copies `count` samples of `bytes` bytes from srcRow into dst, sample i from
// column clamp(first + i, 0, limit - 1) of the source.
void copyClamped(uint8_t *dst, const uint8_t *srcRow, int64_t first, int64_t count, int64_t limit, int bytes)
{
    const int64_t lo = std::clamp<int64_t>(-first, 0, count);
    const int64_t hi = std::clamp<int64_t>(limit - first, lo, count);
    for (int64_t i = 0; i < lo; ++i)
        std::memcpy(dst + i * bytes, srcRow, size_t(bytes));
    if (hi > lo)
        std::memcpy(dst + lo * bytes, srcRow + (first + lo) * bytes, size_t((hi - lo) * bytes));
    for (int64_t i = hi; i < count; ++i)
        std::memcpy(dst + i * bytes, srcRow + (limit - 1) * bytes, size_t(bytes));
}

// Rows [imageRow, imageRow + rows) of the image into band rows from bandRow,
// over the band's columns from column bandX (which may lie outside the image:
// the edge pixels are repeated there). bandX and, for 4:2:0, the row numbers are even.
void copyRows(const SFBImage &img, SFBImage &band, int32_t bandX, int32_t imageRow, int32_t bandRow,
              int32_t rows)
{
    if (rows <= 0)
        return;
    const int32_t W = img.width, bw = band.width;
    auto plane = [](const SFBPlane &p, int64_t r) { return p.data + r * p.stride; };
    switch (img.format) {
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY: {
        const int lumaOffset = img.format == SFB_FORMAT_YUYV ? 0 : 1;
        for (int32_t i = 0; i < rows; ++i) {
            const uint8_t *s = plane(img.planes[0], imageRow + i);
            uint8_t *d = plane(band.planes[0], bandRow + i);
            copyClamped(d, s, bandX / 2, bw / 2, (W + 1) / 2, 4);
            // Pixels outside the image repeat the edge pixel's luma, not the edge pair.
            for (int32_t x = 0; x < bw; ++x) {
                const int64_t sx = int64_t(bandX) + x;
                if (sx < 0 || sx >= W)
                    d[2 * x + lumaOffset] = s[2 * std::clamp<int64_t>(sx, 0, W - 1) + lumaOffset];
            }
        }
        break;
    }
    case SFB_FORMAT_YCBCR422_PLANAR:
        for (int32_t i = 0; i < rows; ++i) {
            copyClamped(plane(band.planes[0], bandRow + i), plane(img.planes[0], imageRow + i), bandX, bw, W,
                        1);
            for (int p = 1; p <= 2; ++p)
                copyClamped(plane(band.planes[p], bandRow + i), plane(img.planes[p], imageRow + i), bandX / 2,
                            bw / 2, (W + 1) / 2, 1);
        }
        break;
    case SFB_FORMAT_YCBCR420_PLANAR:
    case SFB_FORMAT_NV12: {
        for (int32_t i = 0; i < rows; ++i)
            copyClamped(plane(band.planes[0], bandRow + i), plane(img.planes[0], imageRow + i), bandX, bw, W,
                        1);
        const int32_t c0 = imageRow / 2, c1 = (imageRow + rows + 1) / 2, cb = bandRow / 2;
        const int32_t imageChromaRows = (img.height + 1) / 2;
        for (int32_t r = c0; r < std::min(c1, imageChromaRows); ++r) {
            if (img.format == SFB_FORMAT_NV12) {
                copyClamped(plane(band.planes[1], cb + r - c0), plane(img.planes[1], r), bandX / 2, bw / 2,
                            (W + 1) / 2, 2);
            } else {
                for (int p = 1; p <= 2; ++p)
                    copyClamped(plane(band.planes[p], cb + r - c0), plane(img.planes[p], r), bandX / 2,
                                bw / 2, (W + 1) / 2, 1);
            }
        }
        break;
    }
    default:
        break;
    }
}

// Moves band rows [shift, shift + keep) to the top (chroma of 4:2:0 by half).
void slideRows(SFBImage &band, int32_t shift, int32_t keep)
{
    const bool half = SFB_FormatFamily(band.format) == 3;
    for (int p = 0; p < SFB_FormatPlaneCount(band.format) && p < 4; ++p) {
        SFBPlane &pl = band.planes[p];
        const int32_t s = p > 0 && half ? shift / 2 : shift, k = p > 0 && half ? (keep + 1) / 2 : keep;
        if (s > 0 && k > 0)
            std::memmove(pl.data, pl.data + int64_t(s) * pl.stride, size_t(int64_t(k) * pl.stride));
    }
}

// The rows of one band split into jobs and run on the engine's workers; a band
// whose workers cannot start runs on the calling thread (left alone it would
// stay unwarped: a torn face).
void runBand(BFBCore *core, BFBWarpJobRoutine routine, const BFBWarpJob &base, int32_t b, int32_t n)
{
    const int threads = core->workerThreads >= 1 && core->workerThreads <= 4 ? core->workerThreads : 4;
    SFBAllocator *a = core->allocator;
    auto call = [](void *arg) {
        auto *job = static_cast<BFBWarpJob *>(arg);
        BFB_WarpJobFor(job->target->format)(job);
    };
    const bool evenRows = SFB_FormatFamily(base.target->format) == 3;
    if (base.target->format == SFB_FORMAT_NV12) {
        BFBWorkerPool *pool = nullptr;
        const bool pooled = BFB_PoolCreate(a, &pool, core->threadStarter, threads) == SFB_OK;
        for (int32_t first = b, k = 0; first < b + n; ++k) {
            int32_t end = std::min(b + n, first + kPoolJobRows);
            if (end < b + n && ((end - b) & 1))
                --end;
            BFBWarpJob job = base;
            job.jobNumber = 0;
            job.bandNumber = k;
            job.firstRow = first;
            job.endRow = end;
            if (!pooled || BFB_QueueJobCopy(pool, call, &job, sizeof job) != SFB_OK)
                routine(&job);
            first = end;
        }
        if (pooled) {
            BFB_PoolStart(pool);
            BFB_PoolWait(pool);
            BFB_PoolDestroy(pool);
        }
        return;
    }
    BFBWarpJob jobs[4];
    int32_t bounds[5];
    bounds[0] = b;
    for (int k = 1; k < threads; ++k) {
        bounds[k] = b + int32_t((int64_t(k) * n) / threads);
        if (evenRows)
            bounds[k] &= ~1; // every job of a 4:2:0 image starts on a chroma row
    }
    bounds[threads] = b + n;
    for (int k = 0; k < threads; ++k) {
        jobs[k] = base;
        jobs[k].jobNumber = k;
        jobs[k].firstRow = bounds[k];
        jobs[k].endRow = bounds[k + 1];
    }
    BFBWorker *workers[4] = {nullptr, nullptr, nullptr, nullptr};
    bool started = true;
    for (int k = 0; k < threads && started; ++k)
        started = BFB_WorkerCreate(a, &workers[k], core->threadStarter) == SFB_OK;
    if (!started) {
        for (BFBWorker *w : workers)
            if (w)
                BFB_WorkerStop(w);
        for (int k = 0; k < threads; ++k)
            routine(&jobs[k]);
        return;
    }
    for (int k = 0; k < threads; ++k)
        if (BFB_WorkerPost(workers[k], call, &jobs[k]) != SFB_OK)
            routine(&jobs[k]);
    for (int k = 0; k < threads; ++k)
        BFB_WorkerStop(workers[k]);
}

// The face's rectangle in image pixels (x, y, width and height even), or false.
bool faceRectangle(BFBCore *core, const BFBWarp *w, const BFBFaceEntry &e, const SFBImage &img, BFBRect &out)
{
    const BFBFaceData *d = BFB_FindFaceEntry(core, e.face.id);
    if (!d || d->geometry.valid == 0)
        return false;
    const int32_t kx = int32_t(uint32_t(core->width) * 1024u / std::max(core->analysisWidth, 1u));
    const int32_t ky = int32_t(uint32_t(core->height) * 1024u / std::max(core->analysisHeight, 1u));
    BFBFace f;
    BFB_MakeCoreFace(&e.face, &f, kx, ky);
    BFBFaceGeometry g{};
    g.boxWidth = f.rect.width;
    g.boxHeight = f.rect.height;
    g.centreX = f.rect.x + f.rect.width / 2;
    g.centreY = f.rect.y + f.rect.height / 2;
    BFB_ScaleGeometry(&d->geometry, &g);
    int64_t left = g.points[0].x, right = left, top = g.points[0].y, bottom = top;
    for (const BFBPoint &p : g.points) {
        left = std::min<int64_t>(left, p.x);
        right = std::max<int64_t>(right, p.x);
        top = std::min<int64_t>(top, p.y);
        bottom = std::max<int64_t>(bottom, p.y);
    }
    // Out to whole grid cells.
    const int64_t sx = BFB_WarpSpacingX(w), sy = BFB_WarpSpacingY(w);
    if (sx > 0) {
        left = BFB_RoundShift64(sx * ((left * 256) / sx), 8);
        right = BFB_RoundShift64(sx * ((right * 256) / sx + 1), 8);
    }
    if (sy > 0) {
        top = BFB_RoundShift64(sy * ((top * 256) / sy), 8);
        bottom = BFB_RoundShift64(sy * ((bottom * 256) / sy + 1), 8);
    }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, core->width - 1);
    bottom = std::min<int64_t>(bottom, core->height - 1);
    const int64_t rw = right - left + 1, rh = bottom - top + 1;
    if (rw <= 0 || rh <= 0)
        return false;
    const int64_t ax = int64_t(w->gridWidth) * 256 / std::max(w->baseWidth, 1);
    const int64_t ay = int64_t(w->gridHeight) * 256 / std::max(w->baseHeight, 1);
    const int64_t x0 = std::max<int64_t>((left * ax) >> 8, 0), y0 = std::max<int64_t>((top * ay) >> 8, 0);
    const int64_t x1 = std::min<int64_t>(((left * ax) >> 8) + ((rw * ax) >> 8), img.width);
    const int64_t y1 = std::min<int64_t>(((top * ay) >> 8) + ((rh * ay) >> 8), img.height);
    if (x1 - x0 <= 1 || y1 - y0 <= 1)
        return false;
    out = {int32_t(x0 & ~1), int32_t(y0 & ~1), int32_t((x1 - x0) & ~1), int32_t((y1 - y0) & ~1)};
    return out.width > 0 && out.height > 0;
}

// Rows of one band: about 4 MiB of band image for the rectangle's width.
int32_t bandRows(SFBPixelFormat format, int32_t width, int32_t reach, int32_t budget)
{
    int64_t S = (budget > 0 ? budget : 4194304) / std::max(width, 1);
    if (format == SFB_FORMAT_YCBCR422_PLANAR || format == SFB_FORMAT_YUYV || format == SFB_FORMAT_UYVY)
        S /= 2;
    else if (SFB_FormatFamily(format) == 3)
        S = 2 * S / 3;
    if (S <= 2 * int64_t(reach))
        return 10;
    return int32_t(std::max<int64_t>(10, (S - 2 * int64_t(reach)) & ~int64_t(1)));
}

SFBResult warpFace(BFBCore *core, BFBWarp *w, SFBImage &img, const BFBRect &rect, BFBWarpJobRoutine routine)
{
    SFBAllocator *a = core->allocator;
    const int32_t H = img.height;
    const int32_t R = std::max(core->warpReach, 0) & ~1;
    const int32_t B = bandRows(img.format, rect.width, R, w->bandBytes);
    const int32_t bandX = rect.x - kBandPad, bandWidth = rect.width + 2 * kBandPad;
    const int32_t capacity = int32_t(std::min<int64_t>(int64_t(B) + 2 * R, H));
    const SFBResult made = BFB_AllocImage(a, &w->band, bandWidth, capacity, img.format);
    if (made != SFB_OK)
        return made;
    w->bandX = bandX;
    int32_t validRows = 0;
    BFBWarpJob base{};
    base.warp = w;
    base.band = &w->band;
    base.target = &img;
    base.firstColumn = rect.x;
    base.endColumn = rect.x + rect.width;
    for (int32_t b = rect.y; b < rect.y + rect.height;) {
        const int32_t n = std::min(B, rect.y + rect.height - b);
        const int32_t lo = std::max(b - R, 0), hi = std::min(b + n + R, H);
        if (validRows == 0) {
            w->bandY = lo;
            copyRows(img, w->band, bandX, lo, 0, hi - lo);
            validRows = hi - lo;
        } else {
            // Keep the untouched rows the last band read; take the rest from the image,
            // all of it below every row written so far.
            const int32_t keep = w->bandY + validRows - lo;
            slideRows(w->band, lo - w->bandY, keep);
            copyRows(img, w->band, bandX, w->bandY + validRows, keep, hi - (w->bandY + validRows));
            w->bandY = lo;
            validRows = hi - lo;
        }
        w->band.height = validRows;
        runBand(core, routine, base, b, n);
        b += n;
    }
    w->band.height = capacity;
    BFB_FreeImage(a, &w->band);
    std::memset(&w->band, 0, sizeof w->band);
    return SFB_OK;
}

} // namespace

SFBResult BFBWarp_Apply(BFBCore *core, BFBWarp *w, SFBImage *image, SFBImage *second, intptr_t, intptr_t)
{
    if (!core || !w || !image || !second)
        return SFB_INVALID_ARGUMENT;
    if (image->width != w->gridWidth || image->height != w->gridHeight)
        w->evaluated = 0;
    if (!w->evaluated) {
        const SFBResult r = BFBWarp_BuildField(core, w, image->width, image->height);
        if (r != SFB_OK)
            return r;
        BFB_WarpRefreshExtents(w);
    }
    for (int32_t i = 0; i < core->entryCount && core->entries; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        BFBRect rect;
        if (!e.valid || !faceRectangle(core, w, e, *image, rect))
            continue;
        const BFBWarpJobRoutine routine = BFB_WarpJobFor(image->format);
        if (!routine)
            return SFB_INVALID_ARGUMENT;
        const SFBResult r = warpFace(core, w, *image, rect, routine);
        if (r != SFB_OK)
            return r;
    }
    return SFB_OK;
}
