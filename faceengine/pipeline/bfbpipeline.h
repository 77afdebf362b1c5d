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

// -4 when two faces share an id while not all ids are 0; sets the core's
// no-ids flag when they all are (the pipeline then numbers the faces).
SFBResult BFB_CheckFaceIds(BFBCore *core, const BFBFace *faces, int32_t count);
// True when the box lies inside width x height and each eye box with an extent
// lies inside too and overlaps the box.
bool BFB_CheckRect(const BFBRect *box, const BFBRect *eyeA, const BFBRect *eyeB, int32_t width,
                   int32_t height);

// 1 when the entry's landmarks lie in width x height and form upright eyes above
// the mouth once the eye line is levelled; 1 also when no levelled copy can be
// made; else 0.
int32_t BFB_CheckFaceLandmarks(BFBCore *core, int32_t width, int32_t height, const BFBFaceEntry *entry);
// Analyses every face once and keeps the results in the core's face data (the
// entries must exist): only the requested features' sections, or all of them
// with analyseAll. 0 something prepared; 97 nothing; -4; -3; a section's code.
SFBResult BFB_PrepareFaces(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                           int32_t analyseAll);
// Places the inner-lip landmarks 62..67 of every entry whose landmarks passed the
// check and has them all zero. 97 no face passed; 0; -3.
SFBResult BFB_PrepareAllFaces(BFBCore *core, BFBFaceEntry *entries, int32_t count, uint32_t scaleX,
                              uint32_t scaleY);
// The reduction at which the mouth opening is searched for an image: the power
// of two nearest its longer side in thousands of pixels (1 up to 1535, 2 from 1536).
int32_t BFB_MouthSearchFactor(int32_t width, int32_t height);
// Analyses faces on an image without changing a pixel (core operation 2); the
// ids in ranking order go into `order` when given.
SFBResult BFB_Analyse(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count, int32_t *order);
// The lip contour of one face (image pixels), cut upright along the eye line at
// the mouth search factor: 0 stored and valid; 97 nothing usable (a contour
// without ends is stored invalid, else the trace is untouched); -4 geometry;
// -3; a failure of the patch cut.
SFBResult BFB_AnalyseLips(BFBCore *core, const SFBImage *image, BFBFaceEntry *entry, BFBLipTrace *trace);
// The slimming geometry of every face (image pixels) into its kept analysis
// entry, found by id (a free entry is claimed and given the id); geometries that
// collide with another face are invalidated, the others mark the entry ready for
// slimming. 0 a face succeeded; 97 none; -4 a face outside the image; -3; -6.
SFBResult BFB_FaceRegions(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                          BFBFaceData *data);
// The mouth opening in an upright mouth patch (W x H, cut at the caller's scale,
// faceWidth the face box width at that scale) between the lip trace's ridges
// and mouth line: mask 1 between the upper lip's lower edge and the lower lip's
// upper edge (redder than the mouth line or dark pixels taken out), the edge
// rows per column when both arrays are given. 0 at least 9 pixels; 97 fewer or
// a trace without columns or width; -4 no mask (else it is always cleared) or
// no patch; -3.
SFBResult BFB_MouthContour(SFBAllocator *allocator, int32_t faceWidth, int32_t width, int32_t height,
                           const uint8_t *luma, const uint8_t *cr, const BFBLipTrace *trace, uint8_t *mask,
                           int32_t *topRows, int32_t *bottomRows);
// Eye enhancement of one eye box (analysis coordinates): brighter, more
// saturated and sharper inside a soft block around the eye. 0; 97 a box outside
// the analysis size or an eye too small to leave an inner block; -3, -4, -6.
SFBResult BFB_EyeEnhancement(BFBCore *core, const BFBRect *eyeBox);

// One step of the driver: its feature bit, whether it needs face entries, and
// the function (the core alone; a step with nothing to do for the photo answers 97).
struct BFBPipelineStep {
    uint32_t feature;
    bool needsEntries;
    SFBResult (*run)(BFBCore *core);
};
constexpr int BFB_PIPELINE_STEP_COUNT = 17;
// The steps in the order they run.
const BFBPipelineStep *BFB_PipelineSteps();
// False for a step without a routine (one the engine does not carry).
bool BFB_StepBuilt(const BFBPipelineStep &step);
