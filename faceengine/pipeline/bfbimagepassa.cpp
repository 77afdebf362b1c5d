// Pass A: tone and colour of the whole photo, weighted toward its faces.
// Measures a face sample and a whole-image sample, builds a whole-image and a
// face tone table and three colour gain curves, draws a soft mask around the
// first face at a reduced size, then runs the row jobs on a pool of threads.

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfbpassjobs.h"
#include "faceengine/analysis/bfbpassmeasure.h"
#include "faceengine/analysis/bfbpasssamples.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/bfbimagesetup.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbimagepass.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbworker.h"

namespace
{

// Everything the pass allocates, released in one place whatever the outcome.
struct PassWork {
    SFBAllocator *allocator;
    SFBImage whole{}, face{}, mask{};
    uint8_t *wholeTable = nullptr, *faceTable = nullptr;
    int32_t *tables = nullptr; // D, A (256 each), CR, CG, CB (768 each)

    explicit PassWork(SFBAllocator *a) : allocator(a) {}
    ~PassWork()
    {
        BFB_FreeImage(allocator, &whole);
        BFB_FreeImage(allocator, &face);
        BFB_FreeImage(allocator, &mask);
        allocator->ops->free(allocator, wholeTable);
        allocator->ops->free(allocator, faceTable);
        allocator->ops->free(allocator, tables);
    }
    PassWork(const PassWork &) = delete;
    PassWork &operator=(const PassWork &) = delete;
};

SFBResult checkFaces(const SFBImage *image, const BFBFace *faces, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (!BFB_CheckRect(&faces[i].rect, &faces[i].leftEyeBox, &faces[i].rightEyeBox, image->width,
                           image->height))
            return SFB_INVALID_ARGUMENT;
    return SFB_OK;
}

// The tone tables (step 7): the identity without tone, else both level maps
// stretched between their levels.
SFBResult toneTables(PassWork &w, int32_t tone)
{
    SFBAllocator *a = w.allocator;
    if (tone == 0) {
        w.wholeTable = static_cast<uint8_t *>(a->ops->allocate(a, 256));
        w.faceTable = static_cast<uint8_t *>(a->ops->allocate(a, 256));
        if (!w.wholeTable || !w.faceTable)
            return SFB_OUT_OF_MEMORY;
        for (int k = 0; k < 256; ++k)
            w.wholeTable[k] = w.faceTable[k] = uint8_t(k);
        return SFB_OK;
    }
    BFBPassLevels levels;
    SFBResult r = BFB_ImagePlanes(a, &w.whole, &w.face, &levels);
    if (r == SFB_OK)
        r = BFB_ChannelTables(a, levels.wholeMap, levels.low, levels.high, levels.gamma, &w.wholeTable);
    if (r == SFB_OK)
        r = BFB_ChannelTables(a, levels.faceMap, levels.faceLow, levels.faceHigh, levels.gamma, &w.faceTable);
    return r;
}

// The colour curves (step 8) from the face sample, toned first when the tone acts.
SFBResult colourCurves(BFBCore *core, PassWork &w, int32_t tone, int32_t curves[3][256], int32_t *factor)
{
    if (tone != 0) {
        SFBImage &s = w.face;
        for (int32_t y = 0; y < s.height; ++y) {
            uint8_t *p = s.planes[0].data + int64_t(y) * s.planes[0].stride;
            for (int32_t i = 0; i < 3 * s.width; ++i)
                p[i] = uint8_t(((255 - tone) * p[i] + tone * w.faceTable[p[i]]) / 255);
        }
    }
    const SFBResult r = BFB_ChannelCurves(core, &w.face, curves, factor);
    return r == SFB_NOTHING_TO_DO ? SFB_OK : r;
}

void fillTables(PassWork &w, const int32_t curves[3][256])
{
    int32_t *D = w.tables, *A = D + 256;
    for (int k = 0; k < 256; ++k) {
        D[k] = int32_t(w.faceTable[k]) - int32_t(w.wholeTable[k]);
        A[k] = int32_t(w.wholeTable[k]) * 256;
    }
    for (int c = 0; c < 3; ++c) {
        int32_t *C = A + 256 + 768 * c;
        for (int i = 0; i < 256; ++i)
            C[3 * i] = C[3 * i + 1] = C[3 * i + 2] = curves[c][i];
    }
}

// Queues every row job before any runs, so that a job that cannot be queued
// leaves the whole image as it was.
SFBResult runJobs(BFBCore *core, const SFBImage &image, const BFBPassJob &model)
{
    const bool packed = image.format == SFB_FORMAT_YUYV || image.format == SFB_FORMAT_UYVY;
    const BFBJobRoutine routine =
        packed ? BFBJobRoutine([](void *j) { BFB_ToneColorJobPacked(static_cast<BFBPassJob *>(j)); })
               : BFBJobRoutine([](void *j) { BFB_ToneColorJobPlanar(static_cast<BFBPassJob *>(j)); });
    const int threads =
        core->workerThreads > 0 ? std::min<int>(core->workerThreads, BFB_POOL_THREADS) : BFB_POOL_THREADS;
    BFBWorkerPool *pool = nullptr;
    SFBResult r = BFB_PoolCreate(core->allocator, &pool, core->threadStarter, threads);
    if (r != SFB_OK)
        return r;
    const BFBPassRows rows(image.width, image.height, model.mask->width, SFB_FormatFamily(image.format) == 3);
    for (int32_t j = 0; j < rows.count() && r == SFB_OK; ++j) {
        BFBPassJob job = model;
        rows.job(j, &job.first, &job.end);
        r = BFB_QueueJobCopy(pool, routine, &job, sizeof job);
    }
    if (r == SFB_OK) {
        BFB_PoolStart(pool);
        BFB_PoolWait(pool);
    }
    BFB_PoolDestroy(pool); // drops whatever was queued when a job could not be
    return r;
}

SFBResult correct(BFBCore *core, const SFBImage &image, const BFBFace *faces, int32_t count, int32_t tone,
                  uint32_t colour)
{
    const int32_t largest = BFB_PassLargestFace(faces, count);
    if (largest < 0)
        return SFB_NOTHING_TO_DO;
    const BFBRect central = BFB_PassCentralBox(faces[largest].rect, image.format);
    if (central.width <= 0 || central.height <= 0)
        return SFB_NOTHING_TO_DO; // nothing to measure
    PassWork w(core->allocator);
    SFBResult r = BFB_TakePassSamples(core, &image, &central, &w.whole, &w.face);
    if (r == SFB_INVALID_ARGUMENT)
        return SFB_NOTHING_TO_DO; // a face sample too thin to hold a pixel
    if (r != SFB_OK)
        return r;
    int32_t curves[3][256];
    int32_t factor = 1024;
    r = toneTables(w, tone);
    if (r == SFB_OK && colour != 0)
        r = colourCurves(core, w, tone, curves, &factor);
    BFB_FreeImage(w.allocator, &w.whole);
    BFB_FreeImage(w.allocator, &w.face);
    if (r != SFB_OK)
        return r;
    if (colour == 0)
        for (auto &curve : curves)
            std::fill(curve, curve + 256, 1024);

    r = BFB_PassFaceMask(core, &image, &faces[0].rect, &w.mask);
    if (r != SFB_OK)
        return r;
    SFBAllocator *a = core->allocator;
    w.tables = static_cast<int32_t *>(a->ops->allocate(a, (2 * 256 + 3 * 768) * sizeof(int32_t)));
    if (!w.tables)
        return SFB_OUT_OF_MEMORY;
    fillTables(w, curves);

    BFBPassJob model{};
    model.image = &image;
    model.difference = w.tables;
    model.base = w.tables + 256;
    model.mask = &w.mask;
    model.gainR = w.tables + 512;
    model.gainG = w.tables + 512 + 768;
    model.gainB = w.tables + 512 + 2 * 768;
    model.tone = uint8_t(tone);
    model.colour =
        colour == 0 ? 0 : uint8_t(std::min<int64_t>(255, ((int64_t(colour) * 180 / 255) * factor) >> 10));
    return runJobs(core, image, model);
}

} // namespace

SFBResult BFB_PassFaceMask(BFBCore *core, const SFBImage *image, const BFBRect *first, SFBImage *mask)
{
    const int32_t W = image->width, H = image->height;
    const int32_t r = BFB_RoundShift(int32_t((int64_t(std::max(W, H)) * 1024) / 640), 10);
    const int32_t s = r < 1 ? 1 : BFB_Pow2Step(r);
    const uint32_t family = SFB_FormatFamily(image->format);
    const bool shared = family == 2 || family == 3;
    int32_t mw = W / s, mh = H / s;
    if (shared && (mw & 1))
        ++mw;
    if (family == 3 && (mh & 1))
        ++mh;
    const int32_t bw = first->width / s, bh = first->height / s;
    const int32_t m = std::max(bw, bh);
    BFBRect box = {first->x / s - m / 8, first->y / s - m / 8, bw + m / 4, bh + m / 4};
    if (shared) {
        box.x &= ~1;
        box.width += box.width & 1;
    }
    if (family == 3) {
        box.y &= ~1;
        box.height += box.height & 1;
    }
    box.x = std::clamp(box.x, 0, mw - 1);
    box.y = std::clamp(box.y, 0, mh - 1);
    box.width = std::clamp(box.width, 0, mw - box.x);
    box.height = std::clamp(box.height, 0, mh - box.y);
    SFBResult result = BFB_AllocGrayImage(core->allocator, mask, mw, mh);
    if (result != SFB_OK)
        return result;
    for (int32_t y = 0; y < mh; ++y)
        std::memset(mask->planes[0].data + int64_t(y) * mask->planes[0].stride, 0, size_t(mw));
    BFB_FillRect(&box, mask, 255);
    // A window is held to the mask's shorter side: a face box as wide as a
    // panorama would otherwise ask for a window the blur refuses.
    const int32_t shorter = std::min(mw, mh);
    const int32_t window = std::min(m / 4, (shorter & 1) ? shorter : shorter - 1);
    if (m / 4 >= 2 && window >= 2)
        for (int i = 0; i < 3 && result == SFB_OK; ++i)
            result = BFB_BoxBlur(core, mask, nullptr, uint32_t(window));
    if (result != SFB_OK)
        BFB_FreeImage(core->allocator, mask);
    return result;
}

SFBResult BFB_ImagePassA(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                         BFBPassOptions *options)
{
    if (!core || !image || !faces || !options || count < 1 || !BFB_PassImageUsable(image))
        return SFB_INVALID_ARGUMENT;
    const int32_t tone = std::clamp(options->values[0], 0, 255);
    // Halved for use only: the caller's record keeps what it gave. Colour 1
    // halves to 0: with no tone either there is nothing to do (running the
    // model would only round every pixel through RGB and back).
    const uint32_t colour = uint32_t(options->values[1]) >> 1;
    if (tone == 0 && colour == 0)
        return SFB_NOTHING_TO_DO;
    core->usageBits |= BFB_USAGE_PASS_A;
    if (BFB_CheckFaceIds(core, faces, count) != SFB_OK || checkFaces(image, faces, count) != SFB_OK)
        return SFB_INVALID_ARGUMENT;
    SFBResult r = BFB_SelectImageOps(core, nullptr, nullptr, image, nullptr, 0);
    if (r == SFB_OK)
        r = correct(core, core->image, faces, count, tone, colour);
    if (core->imageConverted) {
        BFB_SwapChromaPairs(image); // NV21 again, whatever the outcome
        core->imageConverted = 0;
    }
    return r;
}
