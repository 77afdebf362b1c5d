// Core operation 2: analyses faces on an image without changing a pixel, so
// that the retouching steps find them prepared. Kept analyses are reused until
// the face's landmarks are edited.

#include <cstring>
#include <utility>

#include "faceengine/core/bfbimagesetup.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"

namespace
{

bool hasEyes(const BFBFace &f)
{
    return int64_t(f.leftEyeBox.width) * f.leftEyeBox.height * f.rightEyeBox.width * f.rightEyeBox.height !=
           0;
}

// Faces with both eye boxes first, then the larger box.
bool ranksAbove(const BFBFace &a, const BFBFace &b)
{
    if (hasEyes(a) != hasEyes(b))
        return hasEyes(a);
    return uint32_t(a.rect.width * a.rect.height) > uint32_t(b.rect.width * b.rect.height);
}

} // namespace

SFBResult BFB_Analyse(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count, int32_t *order)
{
    if (!core || !image || !faces || count <= 0)
        return SFB_INVALID_ARGUMENT;
    core->usageBits |= BFB_USAGE_ANALYSE;
    core->facesWithoutIds = 0;
    bool allZero = true;
    for (int32_t i = 0; i < count; ++i)
        allZero &= faces[i].id == 0;
    if (allZero) {
        core->facesWithoutIds = 1;
    } else {
        for (int32_t i = 0; i < count; ++i)
            for (int32_t j = i + 1; j < count; ++j)
                if (faces[i].id == faces[j].id)
                    return SFB_INVALID_ARGUMENT;
    }
    // A face reaching past the image is analysed on its visible part (the
    // preparation cuts its boxes to the image), so one face never refuses the others.
    SFBResult R = BFB_SelectImageOps(core, nullptr, nullptr, image, nullptr, 0);
    if (R == SFB_OK)
        R = BFB_RefreshFaceData(core, faces, count);
    if (R == SFB_OK) {
        R = BFB_PrepareFaces(core, &core->image, faces, count, 1);
        for (int32_t i = 0; i < count; ++i) {
            BFBFaceEntry entry;
            std::memset(&entry, 0, sizeof entry);
            entry.face = faces[i];
            entry.valid = 1;
            entry.landmarksValid = BFB_CheckFaceLandmarks(core, image->width, image->height, &entry);
            // Inner-lip points left unplaced for want of memory are reported (the
            // next analysis places them: they are still all zero).
            if (entry.landmarksValid && BFB_PrepareAllFaces(core, &entry, 1, 1024, 1024) == SFB_OUT_OF_MEMORY)
                R = SFB_OUT_OF_MEMORY;
        }
        if (order) {
            // Ranked as face indices: ids need not be distinct (all 0).
            int32_t *rank = order;
            for (int32_t i = 0; i < count; ++i)
                rank[i] = i;
            for (int32_t j = 1; j < count; ++j)
                for (int32_t i = 0; i < j; ++i)
                    if (ranksAbove(faces[rank[j]], faces[rank[i]]))
                        std::swap(rank[i], rank[j]);
            for (int32_t i = 0; i < count; ++i)
                order[i] = faces[rank[i]].id;
        }
    }
    BFB_FreeWorkImages(core);
    if (core->imageConverted)
        BFB_SwapChromaPairs(&core->image);
    core->imageConverted = 0;
    return R;
}
