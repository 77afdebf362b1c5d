/*
 * Turns the caller's faces into face entries, has them analysed once and then runs the requested
 * retouching steps in table order. Faces are checked, filtered by size and copied into the core's
 * entries, and everything later reads those entries, not the caller's array. The analysis either
 * refreshes face data kept in the core or makes a set that lives for this run. Landmarks must be
 * checked before the inner-lip points are filled in, and both come before the first step. Failures
 * before the steps become the run's result, while a step's own code goes only into its status
 * slot.
 */
#include "faceengine/pipeline/bfbpipeline.h"

#include <algorithm>
#include <cstring>

#include "faceengine/pipeline/bfbblemish.h"
#include "faceengine/pipeline/bfbdeflash.h"
#include "faceengine/pipeline/bfbeyesteps.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbfaceslimming.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbmakeupsteps.h"
#include "faceengine/pipeline/bfbskinsmoothing.h"
#include "faceengine/pipeline/bfbskintoning.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Eye enhancement runs per eye of every entry with two eye boxes; an earlier
// success is kept when a later eye has nothing to do.
SFBResult eyeEnhancementLoop(BFBCore *core)
{
    // With no eye done, the answer is the code of the last eye tried, or 97 when no entry had two
    // usable boxes.
    SFBResult code = SFB_NOTHING_TO_DO;
    bool anyDone = false;
    auto usable = [](const BFBRect &b) { return b.width != 0 && b.height != 0; };
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (!e.valid || !usable(e.face.leftEyeBox) || !usable(e.face.rightEyeBox))
            continue;
        for (const BFBRect *eye : {&e.face.leftEyeBox, &e.face.rightEyeBox}) {
            const SFBResult r = BFB_EyeEnhancement(core, eye);
            // A real failure ends the loop at once and is returned even if an earlier eye
            // succeeded.
            if (r != SFB_OK && r != SFB_NOTHING_TO_DO)
                return r;
            anyDone |= r == SFB_OK;
            code = r;
        }
    }
    return anyDone ? SFB_OK : code;
}

// With the bool true the driver itself answers 97 in a run without entries; with false the step is
// called and has to cope with an entry count of 0.
const BFBPipelineStep steps[BFB_PIPELINE_STEP_COUNT] = {
    {BFB_FEATURE_CATCHLIGHT, false, BFB_Catchlight},
    {BFB_FEATURE_EYESHADOW, false, BFB_Eyeshadow},
    {BFB_FEATURE_LIPSTICK, true, BFB_Lipstick},
    {BFB_FEATURE_LIPLINER, false, BFB_Lipliner},
    {BFB_FEATURE_LIP_SHARPENING, true, BFB_LipSharpening},
    {BFB_FEATURE_EYELINER, true, BFB_Eyeliner},
    {BFB_FEATURE_MASCARA, false, BFB_Mascara},
    {BFB_FEATURE_EYE_CIRCLES, true, BFB_EyeCirclesStep},
    {BFB_FEATURE_EYE_ENLARGEMENT, true, BFB_EyeEnlargementStep},
    {BFB_FEATURE_TEETH_WHITENING, false, BFB_TeethWhitening},
    {BFB_FEATURE_DEFLASH, true, BFB_DeflashStep},
    {BFB_FEATURE_EYE_ENHANCEMENT, true, eyeEnhancementLoop},
    {BFB_FEATURE_BLEMISH_REMOVAL, false, BFB_BlemishRemoval},
    {BFB_FEATURE_SKIN_SMOOTHING, false, BFB_SkinSmoothing},
    {BFB_FEATURE_SKIN_TONING, false, BFB_SkinToning},
    {BFB_FEATURE_BLUSH, true, BFB_Blush},
    {BFB_FEATURE_FACE_SLIMMING, false, BFB_FaceSlimming},
};

// A box without extent means no eye and is not called too small; a shorter side of 15 is too
// small, 16 is not.
bool eyeBoxTooSmall(const BFBRect &b)
{
    return b.width != 0 && b.height != 0 && std::min(b.width, b.height) <= 15;
}

// Makes the entries of the kept faces; -4 for a face outside the analysis image.
SFBResult buildEntries(BFBCore *core, BFBFace *faces, int32_t count)
{
    SFBAllocator *a = core->allocator;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    const int32_t longer = std::max(Wa, Ha);
    // Ratios in 1/1024 from analysis size to small size: 160 against 640 gives 256. The max guards
    // the division against a zero size.
    const int32_t sx = int32_t(core->smallWidth * 1024 / std::max(Wa, 1));
    const int32_t sy = int32_t(core->smallHeight * 1024 / std::max(Ha, 1));
    int32_t made = 0;
    for (int32_t i = 0; i < count; ++i) {
        BFBFace f = faces[i];
        // Without an analysis image the box and eyes are first brought to analysis size; otherwise
        // they are used as given.
        if (core->noAnalysisImage) {
            BFB_MakeCoreFace(&faces[i], &f, int32_t(core->scale[4]), int32_t(core->scale[5]));
            // Rounding may carry a box touching the right or bottom edge one past it.
            f.rect.width = std::min(f.rect.width, Wa - f.rect.x);
            f.rect.height = std::min(f.rect.height, Ha - f.rect.y);
        }
        // One bad face rejects the whole run, not just itself.
        if (!BFB_CheckRect(&f.rect, &f.leftEyeBox, &f.rightEyeBox, Wa, Ha))
            return SFB_INVALID_ARGUMENT;
        // The shorter side must reach a sixteenth of the longer image side: at 640 a face 39 wide
        // is dropped and one 40 wide stays.
        if (std::min(f.rect.width, f.rect.height) < longer / 16)
            continue;
        // The left box decides for both eyes; the right one is judged only when the left has no
        // extent. Both are cleared together, so no entry is left with half a pair by this test.
        if (eyeBoxTooSmall(f.leftEyeBox) ||
            (!(f.leftEyeBox.width && f.leftEyeBox.height) && eyeBoxTooSmall(f.rightEyeBox))) {
            f.leftEyeBox = {0, 0, 0, 0};
            f.rightEyeBox = {0, 0, 0, 0};
        }
        // Unless flag 2 is set, the longer side must also reach a fifth of the image: at 640, 127
        // is dropped and 128 kept.
        if (!(core->flags & 2) && 5 * std::max(f.rect.width, f.rect.height) < longer)
            continue;
        // The index is made, not i, so kept faces stay packed at the front.
        BFBFaceEntry &e = core->entries[made];
        e.face = f;
        // Landmarks come from the caller's face rather than from f, so they keep the caller's
        // coordinates even when the boxes were converted.
        const BFBPoint *points = faces[i].landmarks;
        const uint32_t pointCount = faces[i].landmarkCount;
        // Room for 250 points of 8 bytes. Zeroing makes points the caller did not give read as (0,
        // 0), and longer lists are cut at 250.
        auto *block = static_cast<BFBPoint *>(a->ops->allocate(a, 2000));
        e.face.landmarks = block;
        if (block) {
            std::memset(block, 0, 2000);
            e.face.landmarkCount = 250;
            if (points)
                std::memcpy(block, points, size_t(std::min<uint32_t>(pointCount, 250)) * sizeof(BFBPoint));
        }
        e.valid = 1;
        // Numbers run from 0 over the kept faces only; a dropped face uses none.
        if (core->facesWithoutIds)
            e.face.id = made;
        e.faceBoxCopy = e.face.rect;
        BFB_ScaleRect(&e.face.rect, &e.smallBox, sx, sy);
        core->entryCount = ++made;
    }
    return SFB_OK;
}

// Analyses the faces of this run once before the steps. Faces analysed earlier
// (by the analysis entry) keep their entries unless their landmarks were
// edited; a run without kept entries makes its own for the run.
void prepareFaces(BFBCore *core)
{
    SFBAllocator *a = core->allocator;
    const int32_t n = core->entryCount;
    if (n <= 0)
        return;
    auto *temp = static_cast<BFBFace *>(a->ops->allocate(a, uint32_t(size_t(n) * sizeof(BFBFace))));
    if (!temp)
        return;
    int32_t made = 0;
    // The entries hold analysis coordinates, while the analysis below works on the full image,
    // hence the conversion by the first two scales.
    for (int32_t i = 0; i < n; ++i)
        if (core->entries[i].valid)
            BFB_MakeCoreFace(&core->entries[i].face, &temp[made++], int32_t(core->scale[0]),
                             int32_t(core->scale[1]));
    const bool kept = core->faceData != nullptr;
    SFBResult r = SFB_OK;
    if (kept) {
        r = BFB_RefreshFaceData(core, temp, made);
    } else {
        auto *data =
            static_cast<BFBFaceData *>(a->ops->allocate(a, uint32_t(size_t(n) * sizeof(BFBFaceData))));
        if (!data)
            r = SFB_OUT_OF_MEMORY;
        else {
            // Zeroing matters: BFB_PrepareFaces recognises a free entry by its bytes all being
            // zero.
            std::memset(data, 0, size_t(n) * sizeof(BFBFaceData));
            core->faceData = data;
            core->faceDataCount = n;
            // Tells BFB_RunPipeline to free this data once the steps are through.
            core->faceDataMadeByRun = 1;
        }
    }
    if (r == SFB_OK)
        r = BFB_PrepareFaces(core, &core->image, temp, made, 0);
    // Any code but 0 leaves the data marked not valid, 97 included.
    core->faceDataValid = r == SFB_OK;
    a->ops->free(a, temp);
}

} // namespace

bool BFB_CheckRect(const BFBRect *box, const BFBRect *eyeA, const BFBRect *eyeB, int32_t width,
                   int32_t height)
{
    if (!box || !eyeA || !eyeB)
        return false;
    const BFBRect &b = *box;
    // The position is checked first, so the size can be compared with what is left of the image
    // without adding, which could overflow.
    if (b.x < 0 || b.x > width - 1 || b.y < 0 || b.y > height - 1 || b.width < 0 || b.width > width - b.x ||
        b.height < 0 || b.height > height - b.y)
        return false;
    for (const BFBRect *e : {eyeA, eyeB}) {
        if (e->width == 0 || e->height == 0)
            continue;
        if (e->x < 0 || e->y < 0 || e->width < 1 || e->height < 1 || int64_t(e->x) + e->width > width ||
            int64_t(e->y) + e->height > height)
            return false;
        // Edges count as overlap: with a face box at x 100 and width 50, an eye box starting at x
        // 150 still passes.
        const bool overlaps = e->x <= b.x + b.width && b.x <= e->x + e->width && e->y <= b.y + b.height &&
                              b.y <= e->y + e->height;
        if (!overlaps)
            return false;
    }
    return true;
}

const BFBPipelineStep *BFB_PipelineSteps()
{
    return steps;
}

bool BFB_StepBuilt(const BFBPipelineStep &step)
{
    return step.run != nullptr;
}

SFBResult BFB_RunPipeline(BFBCore *core, BFBFace *faces, int32_t count)
{
    SFBAllocator *a = core->allocator;
    core->runFaceCount = count;
    core->runFaces = faces;
    core->entryCount = 0;
    BFB_ForgetEyeSpreads(core);
    SFBResult result = SFB_OK;
    // Flag 1 allows a run without faces; it then goes on with no entries.
    if (count == 0 && !(core->flags & 1))
        return SFB_NOTHING_TO_DO;
    if (count != 0) {
        // Added in 64 bits so that a huge count cannot wrap.
        const int64_t capacity = int64_t(count) + BFB_SPARE_FACE_ENTRIES;
        if (capacity <= 0)
            return SFB_OUT_OF_MEMORY;
        core->entries = static_cast<BFBFaceEntry *>(
            a->ops->allocate(a, uint32_t(size_t(capacity) * sizeof(BFBFaceEntry))));
        if (!core->entries)
            return SFB_OUT_OF_MEMORY;
        std::memset(core->entries, 0, size_t(capacity) * sizeof(BFBFaceEntry));
        if (count > 0)
            result = buildEntries(core, faces, count);
        // Flag 1 does not help here: faces that were given but all dropped end the run with 97.
        if (result == SFB_OK && core->entryCount == 0)
            result = SFB_NOTHING_TO_DO;
    }
    if (result == SFB_OK) {
        prepareFaces(core);
        // BFB_PrepareAllFaces fills in points only for entries that passed this check, so the
        // check has to come first.
        for (int32_t i = 0; i < core->entryCount; ++i)
            core->entries[i].landmarksValid =
                BFB_CheckFaceLandmarks(core, core->width, core->height, &core->entries[i]);
        BFB_PrepareAllFaces(core, core->entries, core->entryCount, core->scale[0], core->scale[1]);
        core->pipelineRunning = 1;
        for (const BFBPipelineStep &step : steps) {
            // The slot is the position of the feature's bit: 0x20 goes to slot 5. A feature not
            // requested leaves its slot untouched.
            const int slot = BFB_Log2Floor(step.feature);
            if (!(core->features & step.feature))
                continue;
            const SFBResult code =
                step.needsEntries && core->entryCount == 0 ? SFB_NOTHING_TO_DO : step.run(core);
            core->status->codes[slot] = code;
            // A stop request ends the run: no later step starts.
            if (code == SFB_CANCELLED)
                break;
        }
    }
    core->runFaces = nullptr;
    // Reached after failures in building entries too. Data kept from an earlier analysis has the
    // flag clear and survives the run.
    if (core->faceDataMadeByRun) {
        BFB_FreeFaceData(a, core->faceData, core->faceDataCount);
        core->faceData = nullptr;
        core->faceDataCount = 0;
        core->faceDataMadeByRun = 0;
        core->faceDataValid = 0;
    }
    return result;
}
