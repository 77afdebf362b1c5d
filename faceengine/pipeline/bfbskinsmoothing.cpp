#include "faceengine/pipeline/bfbskinsmoothing.h"

#include <algorithm>

#include "faceengine/analysis/bfbskinmask.h"
#include "faceengine/analysis/bfbskinsmoothcore.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbscale.h"

SFBResult BFB_SkinSmoothing(BFBCore *core)
{
    SFBAllocator *a = core->allocator;
    SFBResult result = SFB_OK;
    bool blendedAny = false;
    // The face entries come first; region entries are appended behind them.
    const bool hadFaces = core->entryCount > 0;

    BFB_FreeImage(a, &core->small);
    result = BFB_CopyImage(a, &core->image, core->smallWidth, core->smallHeight, &core->small);
    if (result == SFB_OK) {
        core->smallWidth = core->small.width;
        core->smallHeight = core->small.height;
        core->ownsSmall = 1;
        result = hadFaces ? BFB_SkinSmoothCore(core) : BFB_SmoothingMask(core);
    }
    if (result == SFB_OK && core->progress(core->progressUser, 1, 10) != 0)
        result = SFB_CANCELLED;
    if (result == SFB_OK) {
        int32_t largest = 0;
        for (int32_t i = 0; i < core->entryCount; ++i)
            largest = std::max(largest, core->entries[i].face.rect.width * core->entries[i].face.rect.height);
        core->largestFaceArea = largest;
        result = BFB_SkinRegions(core);
    }
    if (result == SFB_OK) {
        if (core->entryCount == 0) {
            result = SFB_NOTHING_TO_DO;
        } else {
            BFB_ChooseProcessingSize(core);
            for (int32_t i = 0; i < core->entryCount && result == SFB_OK; ++i) {
                bool blended = false;
                result = BFB_SmoothEntry(core, core->entries[i], &blended);
                blendedAny |= blended;
            }
        }
    }
    if (result == SFB_OK && !blendedAny)
        result = SFB_NOTHING_TO_DO;
    BFB_FreeImage(a, &core->scratch[0]);
    BFB_FreeImage(a, &core->scratch[1]);
    BFB_FreeImage(a, &core->small);
    return result;
}
