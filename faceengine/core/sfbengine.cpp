/*
 * Creates and destroys the engine and handles its face lists, rotation angle and image.
 * SFB_CreateWithAllocator builds an engine and its core from one allocator and installs the
 * operation table through which the application calls the rest. Face lists are plain arrays from
 * the same allocator, and each record points to its own landmarks and analysis blocks.
 * SFB_AddFaces and SFB_ReplaceFace copy records without duplicating those blocks, while
 * SFB_FreeFaces releases blocks and list together. Several entry points also record their use in
 * usageBits.
 */
#include "faceengine/sfbengine.h"

#include <algorithm>
#include <cstring>

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/core/sfbfacelist.h"
#include "faceengine/pipeline/bfbfacedata.h"

namespace
{

// Module records: an opaque identifier and the version text, in constant data
// after each operation table. Nothing reads them.
struct ModuleRecord {
    uint8_t id[16];
    uint32_t idLength;
    const char *version;
};

const char engineVersion[] = "Lumetta Face Win32 generic v.2.4.21.0";
const char coreVersion[] = "Lumetta Face core v.2.4.21.0";
[[maybe_unused]] const ModuleRecord engineModule = {
    {0x4c, 0x75, 0x6d, 0x65, 0x74, 0x74, 0x61, 0x46, 0x61, 0x63, 0x65, 0x45, 0x6e, 0x67, 0x69, 0x6e},
    16,
    engineVersion};
[[maybe_unused]] const ModuleRecord coreModule = {
    {0x4c, 0x75, 0x6d, 0x65, 0x74, 0x74, 0x61, 0x46, 0x61, 0x63, 0x65, 0x43, 0x6f, 0x72, 0x65, 0x00},
    16,
    coreVersion};

// Filled by position, so the order must match SFBEngineOps: SFB_ProcessImageA is slot 3 and
// SFB_ApplyConfigurations slot 6, counting from 0.
const SFBEngineOps engineOps = {
    SFB_Destroy,
    SFB_FreeFaces,
    SFB_DetectFaces,
    SFB_ProcessImageA,
    SFB_AnalyseFaces,
    SFB_GetRecommendedConfigurations,
    SFB_ApplyConfigurations,
    SFB_SetRotationAngle,
    SFB_ProcessImageB,
    SFB_SetImage,
    SFB_GetFaceClassValue,
    SFB_ExportFaces,
    SFB_ImportFaces,
    SFB_ReplaceFace,
    SFB_AddFaces,
};

void freeBlock(SFBAllocator *a, void *block)
{
    a->ops->free(a, block);
}

} // namespace

bool SFB_ImageLargeEnough(const SFBImage *image)
{
    return image && image->width >= SFB_MIN_IMAGE_SIDE && image->height >= SFB_MIN_IMAGE_SIDE;
}

SFBResult SFB_CreateWithAllocator(SFBAllocator *allocator, SFBEngine **out)
{
    if (!out)
        return SFB_INVALID_ARGUMENT;
    *out = nullptr;
    // Remembers whether the allocator was made here. One supplied by the caller is left alone on
    // failure and in SFB_Destroy.
    int32_t ownsAllocator = 0;
    if (!allocator) {
        allocator = SFB_DefaultAllocator();
        ownsAllocator = 1;
    }

    auto *engine = static_cast<SFBEngine *>(allocator->ops->allocate(allocator, sizeof(SFBEngine)));
    if (!engine) {
        if (ownsAllocator)
            allocator->ops->destroy(allocator);
        return SFB_OUT_OF_MEMORY;
    }
    // Allocated memory is treated as raw, so fields not set below start as zero.
    std::memset(engine, 0, sizeof *engine);
    engine->ops = &engineOps;
    engine->allocator = allocator;
    engine->params = BFB_DefaultParamsRecord();
    engine->ownsAllocator = ownsAllocator;

    auto *core = static_cast<BFBCore *>(allocator->ops->allocate(allocator, sizeof(BFBCore)));
    SFBResult result = SFB_OUT_OF_MEMORY;
    if (core) {
        std::memset(core, 0, sizeof *core);
        core->allocator = allocator;
        result = BFB_SetParams(core, &engine->params);
        if (result != SFB_OK) {
            // The core has no operation table yet, so its block is freed directly instead of
            // through ops->destroy.
            freeBlock(allocator, core);
            core = nullptr;
        }
    }
    // Reached both when the core could not be allocated and when its parameters were refused;
    // result tells which. The engine goes before an owned allocator, which is still needed to free
    // it.
    if (!core) {
        freeBlock(allocator, engine);
        if (ownsAllocator)
            allocator->ops->destroy(allocator);
        return result;
    }
    core->tuning = BFB_DEFAULT_TUNING;
    core->ops = BFB_CoreOps();
    core->progress = BFB_DefaultProgress;
    engine->core = core;
    *out = engine;
    return SFB_OK;
}

SFBResult SFB_Create(SFBEngine **out)
{
    return SFB_CreateWithAllocator(nullptr, out);
}

const char *SFB_GetVersion()
{
    // Constant text that lives as long as the program; the caller must not free it.
    return engineVersion;
}

void SFB_Destroy(SFBEngine *engine)
{
    if (!engine)
        return;
    // Both values live inside the engine and must be read before it is freed. The core goes first,
    // then the engine, and the allocator that holds them last.
    SFBAllocator *a = engine->allocator;
    const int32_t ownsAllocator = engine->ownsAllocator;
    if (engine->core)
        engine->core->ops->destroy(engine->core);
    freeBlock(a, engine);
    if (ownsAllocator)
        a->ops->destroy(a);
}

// The list must come from this engine's allocator, and count must cover the whole list, or the
// blocks of the remaining faces are lost. A record copied elsewhere shares these blocks and must
// not be used for them afterwards.
void SFB_FreeFaces(SFBEngine *engine, SFBFaceRecord *faces, int32_t count)
{
    if (!engine || !faces)
        return;
    SFBAllocator *a = engine->allocator;
    for (int32_t i = 0; i < count; ++i) {
        SFBFaceRecord &f = faces[i];
        freeBlock(a, f.analysis);
        f.analysis = nullptr;
        freeBlock(a, f.landmarks);
        f.landmarks = nullptr;
        f.landmarkCount = 0;
    }
    freeBlock(a, faces);
    engine->usageBits |= SFB_USAGE_FREE_FACES;
}

SFBResult SFB_SetRotationAngle(SFBEngine *engine, int32_t degrees)
{
    if (!engine)
        return SFB_INVALID_ARGUMENT;
    engine->usageBits |= SFB_USAGE_ROTATION;
    // -180 is refused because 180 already names that direction. A refused angle leaves the earlier
    // one in force, though the usage bit is set.
    if (degrees < -179 || degrees > 180)
        return SFB_INVALID_ARGUMENT;
    engine->angle = degrees;
    return SFB_OK;
}

SFBResult SFB_SetImage(SFBEngine *engine, const SFBImage *image, uint32_t mode)
{
    // Negative sizes are refused with the small ones.
    if (!engine || !engine->core || !SFB_ImageLargeEnough(image))
        return SFB_INVALID_ARGUMENT;
    engine->usageBits |= SFB_USAGE_SET_IMAGE;
    return engine->core->ops->setImage(engine->core, image, mode);
}

int32_t SFB_GetFaceClassValue(SFBEngine *, const SFBFaceRecord *face)
{
    // The class value sits in the analysis entry right after the landmarks, so landmarkCount
    // serves as its index and must stay inside the block. A missing analysis gives 0. The engine
    // is not used and may be null.
    if (!face || !face->analysis || face->landmarkCount >= uint32_t(SFB_ANALYSIS_ENTRY_COUNT))
        return 0;
    return face->analysis[face->landmarkCount].y;
}

SFBResult SFB_ReplaceFace(SFBEngine *engine, const SFBFaceRecord *face, SFBFaceRecord *faces, int32_t count)
{
    if (!faces || count == 0 || !face)
        return SFB_INVALID_ARGUMENT;
    if (count < 0)
        return SFB_FACE_NOT_FOUND;
    for (int32_t i = 0; i < count; ++i) {
        if (faces[i].id == face->id) {
            // memmove allows face to be the list's own element. The pointers are copied as they
            // are, so the list and the given record then share their blocks.
            std::memmove(&faces[i], face, sizeof *face);
            // What the core kept about the old face no longer describes it.
            if (engine)
                BFB_ForgetFace(engine->core, face->id);
            return SFB_OK;
        }
    }
    return SFB_FACE_NOT_FOUND;
}

SFBResult SFB_AddFaces(SFBEngine *engine, const SFBFaceRecord *newFaces, int32_t newCount,
                       SFBFaceRecord **faces, int32_t *count)
{
    if (!engine || !newFaces || newCount <= 0 || !faces || !count)
        return SFB_INVALID_ARGUMENT;
    const int32_t existing = *count > 0 ? *count : 0;
    if (existing > 0 && !*faces)
        return SFB_INVALID_ARGUMENT;
    // New ids continue from the largest existing one: a list with ids 1 and 4 gives two new faces
    // 5 and 6, whatever ids they came with. An empty list starts at 1.
    int64_t largest = 0;
    for (int32_t i = 0; i < existing; ++i)
        largest = std::max<int64_t>(largest, (*faces)[i].id);
    const uint64_t total = uint64_t(existing) + uint64_t(newCount);
    const uint64_t bytes = total * sizeof(SFBFaceRecord);
    // Checked in 64 bits before anything is allocated, so the casts below lose nothing and ids
    // cannot overflow.
    if (total > INT32_MAX || bytes > 0xFFFFFFFFu || largest + newCount > INT32_MAX)
        return SFB_INVALID_ARGUMENT;

    SFBAllocator *a = engine->allocator;
    auto *list = static_cast<SFBFaceRecord *>(a->ops->allocate(a, uint32_t(bytes)));
    if (!list)
        return SFB_OUT_OF_MEMORY;
    if (existing > 0)
        std::memcpy(list, *faces, size_t(existing) * sizeof(SFBFaceRecord));
    std::memcpy(list + existing, newFaces, size_t(newCount) * sizeof(SFBFaceRecord));
    for (int32_t i = 0; i < newCount; ++i)
        list[existing + i].id = int32_t(largest + 1 + i);
    // Frees just the old array, since the new list has taken over its landmarks and analysis
    // pointers. It comes after both copies, so newFaces may point into the old list. Even with
    // *count 0, *faces must be null or a block of this allocator.
    freeBlock(a, *faces);
    *faces = list;
    *count = int32_t(total);
    return SFB_OK;
}
