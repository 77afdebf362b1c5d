/*
 * Enlarges both eyes of the faces listed in the core, straight in its image. For each face the
 * step converts the detected boxes to the core's coordinates, builds two eye records from the
 * stored face data, aligns their boxes to the pixel format and passes them to the lens kernel for
 * that format. The result stays "nothing to do" until an eye has been enlarged.
 */
#include <algorithm>

#include "faceengine/pipeline/bfbeyelens.h"
#include "faceengine/pipeline/bfbeyesteps.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbstephelpers.h"

namespace
{

using LensKernel = SFBResult (*)(SFBAllocator *, SFBImage *, const BFBEyeRecord *, int32_t);

LensKernel kernelFor(SFBPixelFormat f)
{
    switch (f) {
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
        return BFB_EnlargeEye_Packed422;
    case SFB_FORMAT_NV12:
        return BFB_EnlargeEye_NV12;
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_YCBCR420_PLANAR:
        return BFB_EnlargeEye_Planar;
    default:
        return nullptr;
    }
}

bool hasExtent(const BFBRect &r)
{
    return r.width != 0 && r.height != 0;
}

} // namespace

SFBResult BFB_EyeEnlargementStep(BFBCore *core)
{
    SFBResult code = SFB_NOTHING_TO_DO;
    const int32_t level = core->enlargementLevel;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (e.face.size == BFB_FACE_ENTRY_SIZE)
            continue; // a region entry, not a face
        const BFBFaceData *data = BFB_FindFaceEntry(core, e.face.id);
        BFBFace T{};
        BFB_MakeCoreFace(&e.face, &T, int32_t(core->scale[0]), int32_t(core->scale[1]));
        // A bad rectangle ends the whole step with an error, whereas missing eye data below skips
        // just this face. Faces handled earlier stay changed.
        if (!BFB_CheckRect(&T.rect, &T.leftEyeBox, &T.rightEyeBox, core->width, core->height))
            return SFB_INVALID_ARGUMENT;
        if (!data || data->eyesFound != 1 || !e.valid || !hasExtent(T.leftEyeBox) ||
            !hasExtent(T.rightEyeBox) || !data->leftEye.found || !data->rightEye.found ||
            data->eyeFaceWidth <= 0)
            continue;
        BFBEyeRecord eyes[2];
        if (!BFB_EyesForFace(data, &T.rect, &eyes[0], &eyes[1]))
            continue;
        // Looked up once a face is ready, so an unsupported format without a usable face returns
        // "nothing to do" instead.
        const LensKernel kernel = kernelFor(core->image.format);
        if (!kernel)
            return SFB_UNSUPPORTED_FORMAT;
        bool enlarged = false;
        for (BFBEyeRecord &eye : eyes) {
            // The aligned box is copied back because the kernel receives the record; centre and
            // radius stay as measured.
            BFBRect box{eye.x, eye.y, eye.width, eye.height};
            BFB_AlignRectToFormat(&box, core->image.format);
            eye.x = box.x;
            eye.y = box.y;
            eye.width = box.width;
            eye.height = box.height;
            // An eye whose disc would leave the image is left as it is; its
            // partner and the other faces are still enlarged.
            if (BFB_EyeCircleInside(eye.centreX, eye.centreY, eye.radius, core->width, core->height, level) !=
                0)
                continue;
            const SFBResult r = kernel(core->allocator, &core->image, &eye, level);
            // A kernel with nothing to do is no failure: the other eye still gets its turn.
            if (r != SFB_OK && r != SFB_NOTHING_TO_DO)
                return r;
            enlarged |= r == SFB_OK;
        }
        if (enlarged)
            code = SFB_OK;
    }
    return code;
}
