#include "faceengine/core/bfbimagesetup.h"
#include "faceengine/pipeline/bfbpipeline.h"

#include <algorithm>

// Every id of a positive count must be unique unless all are 0 (the pipeline
// then numbers its entries itself).
SFBResult BFB_CheckFaceIds(BFBCore *core, const BFBFace *faces, int32_t count)
{
    core->facesWithoutIds = 0;
    bool allZero = true;
    for (int32_t i = 0; i < count; ++i)
        allZero &= faces[i].id == 0;
    if (allZero) {
        core->facesWithoutIds = 1;
        return SFB_OK;
    }
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j)
            if (faces[i].id == faces[j].id)
                return SFB_INVALID_ARGUMENT;
    return SFB_OK;
}

SFBResult BFB_Process(BFBCore *core, void *reserved, const SFBImage *analysisImage, const SFBImage *image,
                      BFBFace *faces, int32_t count, BFBStatus **statusOut, BFBProgress progress,
                      intptr_t user)
{
    if (statusOut)
        *statusOut = nullptr;
    if (!core)
        return SFB_INVALID_ARGUMENT;
    core->usageBits |= BFB_USAGE_PROCESS;
    BFBStatus *status = nullptr;
    if (BFBStatus_Create(core->allocator, &status) != SFB_OK)
        return SFB_OUT_OF_MEMORY;
    core->status = status;

    SFBResult result = SFB_OK;
    bool begun = false;
    if (count > 0 && !faces)
        result = SFB_INVALID_ARGUMENT;
    else if (count > 0)
        result = BFB_CheckFaceIds(core, faces, count);
    if (result == SFB_OK)
        result = BFB_SelectImageOps(core, reserved, analysisImage, image, progress, user);
    if (result == SFB_OK) {
        const int64_t total = int64_t(std::max(count, 1)) * core->analysisHeight + 100;
        begun = true;
        if (core->progress(core->progressUser, 0, int32_t(std::min<int64_t>(total, INT32_MAX))) != 0)
            result = SFB_CANCELLED;
    }
    if (result == SFB_OK && count == 0 && !(core->flags & 1)) {
        // Nothing may run without faces: the faceless features say why.
        if (core->features & BFB_FEATURE_SKIN_SMOOTHING)
            status->codes[0] = SFB_NOTHING_TO_DO;
        if (core->features & BFB_FEATURE_SKIN_TONING)
            status->codes[3] = SFB_NOTHING_TO_DO;
        result = SFB_PARTLY_DONE;
    } else if (result == SFB_OK) {
        SFBAllocator *a = core->allocator;
        core->rowBuffer = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(core->width) * 4u));
        if (!core->rowBuffer)
            result = SFB_OUT_OF_MEMORY;
        if (result == SFB_OK)
            result = BFB_RunPipeline(core, faces, count);
        if (result == SFB_OK)
            result = BFBStatus_Overall(status);
    }

    if (begun && core->progress(core->progressUser, 2, 0) != 0)
        result = SFB_CANCELLED;
    core->allocator->ops->free(core->allocator, core->rowBuffer);
    core->rowBuffer = nullptr;
    if (statusOut)
        *statusOut = status;
    else
        BFBStatus_Destroy(status);
    core->status = nullptr;
    BFB_FreeWorkImages(core);
    // The caller's chroma leaves in the order it came.
    if (core->imageConverted)
        BFB_SwapChromaPairs(&core->image);
    if (core->analysisImageConverted)
        BFB_SwapChromaPairs(&core->analysisImage);
    core->imageConverted = core->analysisImageConverted = 0;
    return result;
}
