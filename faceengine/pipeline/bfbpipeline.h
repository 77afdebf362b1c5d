#pragma once
// The processing entry (core operation 1) and the pipeline driver that turns the
// caller's faces into face entries and runs the seventeen retouching steps in
// their fixed order, one status code per feature.

#include "faceengine/core/bfbcore.h"

SFBResult BFB_Process(BFBCore *core, void *reserved, const SFBImage *analysisImage, const SFBImage *image,
                      BFBFace *faces, int32_t count, BFBStatus **status, BFBProgress progress, intptr_t user);
// 0 once the steps ran; 97 no face kept (and no faceless run allowed); -4 a face
// outside the analysis image; -3 no memory for the entries.
SFBResult BFB_RunPipeline(BFBCore *core, BFBFace *faces, int32_t count);

// True when the box lies inside width x height and each eye box with an extent
// lies inside too and overlaps the box.
bool BFB_CheckRect(const BFBRect *box, const BFBRect *eyeA, const BFBRect *eyeB, int32_t width,
                   int32_t height);

// The per-face preparation and landmark checks arrive with face analysis for
// retouching; until then they prepare nothing and pass no face's landmarks.
int32_t BFB_CheckFaceLandmarks(BFBCore *core, int32_t width, int32_t height, const BFBFaceEntry *entry);
SFBResult BFB_PrepareFaces(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                           int32_t flags);
SFBResult BFB_PrepareAllFaces(BFBCore *core, BFBFaceEntry *entries, int32_t count, uint32_t scaleX,
                              uint32_t scaleY);
// Eye enhancement of one eye box; a stub answering 97 until its step is built.
SFBResult BFB_EyeEnhancement(BFBCore *core, const BFBRect *eyeBox);

// One step of the driver: its feature bit, whether it needs face entries, and
// the function (the core alone; steps that are not built yet answer 97).
struct BFBPipelineStep {
    uint32_t feature;
    bool needsEntries;
    SFBResult (*run)(BFBCore *core);
};
constexpr int BFB_PIPELINE_STEP_COUNT = 17;
// The steps in the order they run.
const BFBPipelineStep *BFB_PipelineSteps();
