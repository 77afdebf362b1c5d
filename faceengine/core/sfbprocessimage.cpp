// Engine operations 3 and 8: the whole-image passes for a caller's face list.
// Each face record becomes a core face (eye boxes around the eye points) and
// the core's pass runs on the image as given.

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"

namespace
{

// The caller's faces as core faces (null for a count of 0 or less, which the
// pass refuses). -3 when the array cannot be allocated.
SFBResult coreFaces(SFBEngine *engine, const SFBImage *image, const SFBFaceRecord *faces, int32_t count,
                    BFBFace **out)
{
    *out = nullptr;
    if (count <= 0)
        return SFB_OK;
    const uint64_t bytes = uint64_t(count) * sizeof(BFBFace);
    SFBAllocator *a = engine->allocator;
    auto *array =
        bytes <= UINT32_MAX ? static_cast<BFBFace *>(a->ops->allocate(a, uint32_t(bytes))) : nullptr;
    if (!array)
        return SFB_OUT_OF_MEMORY;
    for (int32_t i = 0; i < count; ++i) {
        BFBFace &f = array[i];
        BFB_FaceFromRecord(&faces[i], image->width, image->height, &f);
        // An eye point outside the photo gives a box of negative side, which
        // would have the pass refuse a face it measures without its eyes.
        if (f.leftEyeBox.width < 0)
            f.leftEyeBox = f.rightEyeBox = BFBRect{0, 0, 0, 0};
    }
    *out = array;
    return SFB_OK;
}

} // namespace

SFBResult SFB_ProcessImageA(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                            int32_t *options)
{
    if (!engine || !engine->core || !image || !faces || !options || !SFB_ImageLargeEnough(image))
        return SFB_INVALID_ARGUMENT;
    engine->usageBits |= SFB_USAGE_PROCESS_A;
    BFBFace *array = nullptr;
    SFBResult r = coreFaces(engine, image, faces, count, &array);
    if (r != SFB_OK)
        return r;
    BFBPassOptions record = {12, {options[0], options[1]}};
    BFBCore *core = engine->core;
    r = core->ops->imagePassA(core, image, array, count, &record);
    engine->allocator->ops->free(engine->allocator, array);
    return r;
}

SFBResult SFB_ProcessImageB(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                            int32_t *values)
{
    if (!engine || !engine->core || !image || !faces || !values || !SFB_ImageLargeEnough(image))
        return SFB_INVALID_ARGUMENT;
    engine->usageBits |= SFB_USAGE_PROCESS_B;
    BFBFace *array = nullptr;
    SFBResult r = coreFaces(engine, image, faces, count, &array);
    if (r != SFB_OK)
        return r;
    uint8_t scores[2] = {0, 0};
    BFBCore *core = engine->core;
    r = core->ops->imagePassB(core, image, array, count, scores);
    engine->allocator->ops->free(engine->allocator, array);
    if (r == SFB_OK) {
        values[0] = scores[0];
        values[1] = scores[1];
    }
    return r;
}
