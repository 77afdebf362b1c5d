/*
 * Produces the two small RGB24 images that the whole-image passes measure. BFB_TakePassSamples
 * creates two workers, gives each one job record, waits for both and merges their results into one
 * code. One job cuts and shrinks the face box in the photo's own pixel format and converts the
 * small result; the other hands the whole photo to BFB_RgbCopyJob. The jobs share the source image
 * and the allocator but write to separate samples.
 */
#include "faceengine/analysis/bfbpasssamples.h"

#include <algorithm>

#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/image/bfbresample.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/util/bfbworker.h"

void BFB_FaceSampleJob(BFBSampleJob *job)
{
    job->result = SFB_INVALID_ARGUMENT;
    const SFBImage *image = job->image;
    const BFBRect *box = job->box;
    if (!image || !box || !BFB_ImageIsValid(image) || box->x < 0 || box->y < 0 || box->width <= 0 ||
        box->height <= 0 || int64_t(box->x) + box->width > image->width ||
        int64_t(box->y) + box->height > image->height)
        return;
    const int32_t longer = std::max(box->width, box->height);
    const int32_t side = std::min(100, longer);
    // A 300x220 box gets side 100, so w is 100 and h is 22000 / 300 = 73; a 60x40 box keeps its
    // size.
    int32_t w = int32_t(int64_t(box->width) * side / longer);
    int32_t h = int32_t(int64_t(box->height) * side / longer);
    const uint32_t family = SFB_FormatFamily(image->format);
    // Family 2 rounds the width down to even and family 3 both sides, so 73 becomes 72. A very
    // thin box can end at 0 and leaves with the code set at the top.
    if (family == 2 || family == 3)
        w &= ~1;
    if (family == 3)
        h &= ~1;
    if (w <= 0 || h <= 0)
        return;
    SFBImage resampled{};
    SFBResult r = BFB_AllocImage(job->allocator, &resampled, w, h, image->format);
    if (r == SFB_OK) {
        BFBPlacedImage placed{};
        placed.image = *image;
        r = BFB_ResampleRegion(&placed, box, &resampled);
    }
    if (r == SFB_OK)
        r = BFB_AllocImage(job->allocator, job->sample, w, h, SFB_FORMAT_RGB24);
    if (r == SFB_OK) {
        r = BFB_ConvertToRGB(&resampled, job->sample);
        if (r != SFB_OK)
            BFB_FreeImage(job->allocator, job->sample);
    }
    BFB_FreeImage(job->allocator, &resampled);
    job->result = r;
}

void BFB_ImageSampleJob(BFBSampleJob *job)
{
    BFBRgbCopyJob copy{SFB_OK, job->allocator, job->image, nullptr, job->sample};
    BFB_RgbCopyJob(&copy);
    job->result = copy.result;
    if (copy.result != SFB_OK)
        BFB_FreeImage(job->allocator, job->sample);
}

SFBResult BFB_TakePassSamples(BFBCore *core, const SFBImage *image, const BFBRect *faceBox, SFBImage *whole,
                              SFBImage *face)
{
    *whole = SFBImage{};
    *face = SFBImage{};
    SFBAllocator *a = core->allocator;
    BFBWorker *workers[2] = {nullptr, nullptr};
    SFBResult r = BFB_WorkerCreate(a, &workers[0], core->threadStarter);
    if (r != SFB_OK)
        return r;
    r = BFB_WorkerCreate(a, &workers[1], core->threadStarter);
    if (r != SFB_OK) {
        BFB_WorkerStop(workers[0]);
        return r;
    }
    // The job records live in this stack frame, so both workers must be waited for before
    // returning.
    BFBSampleJob jobs[2] = {{SFB_OK, 0, a, image, faceBox, face}, {SFB_OK, 1, a, image, nullptr, whole}};
    const BFBJobRoutine routines[2] = {[](void *j) { BFB_FaceSampleJob(static_cast<BFBSampleJob *>(j)); },
                                       [](void *j) { BFB_ImageSampleJob(static_cast<BFBSampleJob *>(j)); }};
    for (int i = 0; i < 2; ++i)
        if (BFB_WorkerPost(workers[i], routines[i], &jobs[i]) != SFB_OK)
            routines[i](&jobs[i]); // a fresh worker always takes its job; run it here otherwise
    for (BFBWorker *w : workers) {
        BFB_WorkerWait(w);
        BFB_WorkerStop(w);
    }
    // When both jobs fail, the face job's code is the one reported.
    r = jobs[0].result != SFB_OK ? jobs[0].result : jobs[1].result;
    // One failure empties both samples, even the one whose job succeeded.
    if (r != SFB_OK) {
        BFB_FreeImage(a, whole);
        BFB_FreeImage(a, face);
    }
    return r;
}
