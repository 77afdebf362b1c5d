#pragma once
// The two samples the whole-image passes measure: a face's central box
// resampled to at most 100 pixels on its longer side, and the whole photo
// reduced to at most 640, both packed RGB24, made at the same time on two
// single-job workers.

#include <cstdint>

#include "faceengine/sfbengine.h"

struct BFBCore;

// One sample job: the image, the box (null: the whole image) and the sample,
// which the job allocates and the caller frees with BFB_FreeImage.
struct BFBSampleJob {
    SFBResult result;
    int32_t number;
    SFBAllocator *allocator;
    const SFBImage *image;
    const BFBRect *box;
    SFBImage *sample;
};
// The box at longer side min(100, box's) with the other side in proportion
// (even where the format shares chroma). -4 an empty sample or a box outside
// the image; the allocation's or resampling's code.
void BFB_FaceSampleJob(BFBSampleJob *job);
// The whole image with its longer side at most 640.
void BFB_ImageSampleJob(BFBSampleJob *job);

// Both samples of the image on two workers (the core's thread starter); both
// are empty on failure. 0; a worker's start failure; the first job's failure.
SFBResult BFB_TakePassSamples(BFBCore *core, const SFBImage *image, const BFBRect *faceBox, SFBImage *whole,
                              SFBImage *face);
