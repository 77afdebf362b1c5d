/*
 * Stores a retouching core's settings, looks up which features a face was prepared for, and
 * releases what the core holds. BFB_SetParams validates a parameter record and passes it on one
 * feature at a time to storeFeature, which turns each sub-record into a level, options and a bit
 * in core->features. BFB_FreeWorkImages releases the working state of one processing call,
 * including the kept eye readings. BFB_Destroy runs it first, then frees the face data, the status
 * and the core itself. The memory goes back through the core's allocator, which therefore has to
 * outlive the rest.
 */
#include "faceengine/core/bfbcore.h"

#include "faceengine/core/bfbimagesetup.h"

#include <algorithm>
#include <cstring>

#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbdefaultparams.h"
#include "faceengine/pipeline/bfbimagepass.h"
#include "faceengine/pipeline/bfbpipeline.h"

// Answers 0 to each phase, which means carry on, so a call that uses it is not cancelled through
// its progress reports.
int32_t BFB_DefaultProgress(intptr_t, int32_t, int32_t)
{
    return 0;
}

// The small and analysis images may be borrowed, so each is freed only when its owner flag is set.
// The entry pointer, entry count, row buffer and flags are reset along the way, so the core keeps
// no claim on memory it has given back.
void BFB_FreeWorkImages(BFBCore *core)
{
    SFBAllocator *a = core->allocator;
    for (SFBImage &img : core->scratch)
        BFB_FreeImage(a, &img);
    if (core->entries) {
        // Only the entries made from faces own a landmark block; the spare ones
        // that hold region entries may own images.
        const int32_t capacity = core->runFaceCount + BFB_SPARE_FACE_ENTRIES;
        // Walks the whole array and not just entryCount, so runFaceCount must still hold the value
        // the array was sized with. With 2 faces the loop visits 102 entries.
        for (int32_t i = 0; i < capacity; ++i) {
            BFBFaceEntry &e = core->entries[i];
            for (SFBImage &img : e.images)
                BFB_FreeImage(a, &img);
            // Both tests are needed: the index must lie among the counted entries, and the size
            // must read 104, since a region entry reads 520 there.
            if (i < core->entryCount && e.face.size == BFB_FACE_SIZE) {
                a->ops->free(a, e.face.landmarks);
                e.face.landmarks = nullptr;
            }
        }
        a->ops->free(a, core->entries);
        core->entries = nullptr;
    }
    core->entryCount = 0;
    BFB_ForgetEyeSpreads(core);
    if (core->ownsSmall)
        BFB_FreeImage(a, &core->small);
    core->ownsSmall = 0;
    if (core->ownsAnalysisImage)
        BFB_FreeImage(a, &core->analysisImage);
    core->ownsAnalysisImage = 0;
    a->ops->free(a, core->rowBuffer);
    core->rowBuffer = nullptr;
}

void BFB_ForgetEyeSpreads(BFBCore *core)
{
    // The clamp keeps the walk inside the 64 slots whatever the counter holds: 70 would visit 64
    // slots, and -1 none.
    const int32_t count = std::clamp(core->eyeSpreadCount, 0, BFB_KEPT_EYE_SPREADS);
    for (int32_t i = 0; i < count; ++i) {
        core->allocator->ops->free(core->allocator, core->eyeSpreads[i].ball);
        core->eyeSpreads[i].ball = nullptr;
    }
    // A count of 0 makes the slots free for the next call; their other fields are left as they
    // are.
    core->eyeSpreadCount = 0;
}

void BFB_Destroy(BFBCore *core)
{
    if (!core)
        return;
    // The allocator and its owner flag are copied out because both are needed after the core's own
    // memory has been freed.
    SFBAllocator *a = core->allocator;
    const int32_t ownsAllocator = core->ownsAllocator;
    BFB_FreeWorkImages(core);
    BFB_FreeFaceData(a, core->faceData, core->faceDataCount);
    core->faceData = nullptr;
    core->faceDataCount = 0;
    BFBStatus_Destroy(core->status);
    a->ops->free(a, core);
    // The allocator goes last, and only if the core owns it, because the releases above still work
    // through it.
    if (ownsAllocator)
        a->ops->destroy(a);
}

// ---- Parameters ------------------------------------------------------------------

static bool subRecordSizeOk(uint32_t size, uint32_t own)
{
    // Size 0 marks a sub-record as absent and passes; any other size must match the type exactly.
    return size == 0 || size == own;
}

static uint8_t clampOption(uint8_t v, uint8_t top)
{
    // Zero becomes 1, the lowest option, and larger values stop at top: with top 6, 0 gives 1, 4
    // stays 4 and 9 gives 6.
    return v == 0 ? 1 : std::min(v, top);
}

static void storeColour(uint8_t out[3], const uint8_t rgb[3])
{
    out[0] = BFB_ColourY(rgb[0], rgb[1], rgb[2]);
    out[1] = BFB_ColourCb(rgb[0], rgb[1], rgb[2]);
    out[2] = BFB_ColourCr(rgb[0], rgb[1], rgb[2]);
}

// Stores one feature's level and options. Returns false on an option out of range.
static bool storeFeature(BFBCore *c, const BFBParams *p, int index)
{
    // A feature counts as requested only if its sub-record is present and its level is not 0. An
    // absent sub-record therefore switches the feature off, just as level 0 does.
    auto on = [](const auto &rec) { return rec.size != 0 && rec.level != 0; };
    auto setBit = [c](uint32_t bit, bool set) {
        c->features = set ? (c->features | bit) : (c->features & ~bit);
    };
    switch (index) {
    case 0: {
        const BFBSmoothingRecord &r = p->smoothing;
        if (!on(r)) {
            c->smoothingLevel = 0;
            setBit(BFB_FEATURE_SKIN_SMOOTHING, false);
            return true;
        }
        c->smoothingLevel = r.level;
        if ((r.type & 0xFF) < 1 || (r.type & 0xFF) > 3)
            return false;
        c->smoothingType = int32_t(r.type);
        if (r.smoothingMode != 1 && r.smoothingMode != 2)
            return false;
        c->smoothingMode = int32_t(r.smoothingMode);
        setBit(BFB_FEATURE_SKIN_SMOOTHING, true);
        return true;
    }
    case 1: {
        const BFBToningRecord &r = p->toning;
        if (!on(r)) {
            c->toningLevel = 0;
            setBit(BFB_FEATURE_SKIN_TONING, false);
            return true;
        }
        // Mode and type are checked before any toning field is written, so a refused record leaves
        // the earlier toning settings in place.
        if (r.toningMode < 1 || r.toningMode > 2 || r.type < 1 || r.type > 5)
            return false;
        c->toningLevel = r.level;
        c->toningType = int32_t(r.type);
        c->toningMode = int32_t(r.toningMode);
        // Only the chroma of the toning colour is kept; its luma is dropped.
        c->toningColour[0] = BFB_ColourCb(r.rgb[0], r.rgb[1], r.rgb[2]);
        c->toningColour[1] = BFB_ColourCr(r.rgb[0], r.rgb[1], r.rgb[2]);
        setBit(BFB_FEATURE_SKIN_TONING, true);
        return true;
    }
    case 7: {
        const BFBCatchlightRecord &r = p->catchlight;
        if (!on(r)) {
            c->catchlightLevel = 0;
            setBit(BFB_FEATURE_CATCHLIGHT, false);
            return true;
        }
        // Checked before the mode and level are stored, so a refusal leaves the previous
        // catchlight settings unchanged.
        if (r.mode < 1 || r.mode > 5)
            return false;
        c->catchlightMode = int32_t(r.mode);
        c->catchlightLevel = r.level;
        setBit(BFB_FEATURE_CATCHLIGHT, true);
        return true;
    }
    default:
        break;
    }

    // The remaining features store a level and options that are clamped, never refused.
    int32_t *level = nullptr;
    // The first switch only picks the level field, the feature bit and the on state. Switching off
    // is then handled in one place, and the second switch reads levels and options for active
    // features alone. A new feature needs a case in both.
    uint32_t bit = 0;
    bool active = false;
    switch (index) {
    case 2:
        level = &c->teethLevel;
        bit = BFB_FEATURE_TEETH_WHITENING;
        active = on(p->teethWhitening);
        break;
    case 3:
        level = &c->eyeEnhancementLevel;
        bit = BFB_FEATURE_EYE_ENHANCEMENT;
        active = on(p->eyeEnhancement);
        break;
    case 4:
        level = &c->enlargementLevel;
        bit = BFB_FEATURE_EYE_ENLARGEMENT;
        active = on(p->eyeEnlargement);
        break;
    case 5:
        level = &c->deflashLevel;
        bit = BFB_FEATURE_DEFLASH;
        active = on(p->deflash);
        break;
    case 6:
        level = &c->slimmingLevel;
        bit = BFB_FEATURE_FACE_SLIMMING;
        active = on(p->faceSlimming);
        break;
    case 8:
        level = &c->blushLevel;
        bit = BFB_FEATURE_BLUSH;
        active = on(p->blush);
        break;
    case 9:
        level = &c->mascaraLevel;
        bit = BFB_FEATURE_MASCARA;
        active = on(p->mascara);
        break;
    case 10:
        level = &c->eyeshadowLevel;
        bit = BFB_FEATURE_EYESHADOW;
        active = on(p->eyeshadow);
        break;
    case 11:
        level = &c->lipstickLevel;
        bit = BFB_FEATURE_LIPSTICK;
        active = on(p->lipstick);
        break;
    case 12:
        level = &c->eyelinerLevel;
        bit = BFB_FEATURE_EYELINER;
        active = on(p->eyeliner);
        break;
    case 13:
        level = &c->liplinerLevel;
        bit = BFB_FEATURE_LIPLINER;
        active = on(p->lipliner);
        break;
    case 14:
        level = &c->lipSharpeningLevel;
        bit = BFB_FEATURE_LIP_SHARPENING;
        active = on(p->lipSharpening);
        break;
    case 15:
        level = &c->eyeCirclesLevel;
        bit = BFB_FEATURE_EYE_CIRCLES;
        active = on(p->eyeCircles);
        break;
    case 16:
        level = &c->blemishLevel;
        bit = BFB_FEATURE_BLEMISH_REMOVAL;
        active = on(p->blemishRemoval);
        break;
    default:
        // An index without a case is accepted and changes nothing.
        return true;
    }
    setBit(bit, active);
    // An inactive feature gets level 0 but keeps its old colours and options, so readers must go
    // by the level or the feature bit.
    if (!active) {
        *level = 0;
        return true;
    }
    switch (index) {
    case 2:
        *level = p->teethWhitening.level;
        break;
    case 3:
        *level = p->eyeEnhancement.level;
        break;
    case 4:
        *level = p->eyeEnlargement.level;
        break;
    case 5:
        *level = p->deflash.level;
        break;
    case 6:
        *level = p->faceSlimming.level;
        break;
    case 8:
        *level = p->blush.level;
        storeColour(c->blushColour, p->blush.rgb);
        break;
    case 9:
        *level = p->mascara.level;
        c->mascaraOptions[0] = clampOption(p->mascara.option1, 6);
        c->mascaraOptions[1] = clampOption(p->mascara.option2, 6);
        break;
    case 10:
        *level = p->eyeshadow.level;
        c->eyeshadowStyle = clampOption(p->eyeshadow.style, 4);
        for (int k = 0; k < 3; ++k)
            storeColour(c->eyeshadowColours[k], p->eyeshadow.rgb[k]);
        break;
    case 11:
        *level = p->lipstick.level;
        // Stored as given, without the limits clampOption sets for other options.
        c->lipstickOption = p->lipstick.option;
        storeColour(c->lipstickColour, p->lipstick.rgb);
        break;
    case 12:
        *level = p->eyeliner.level;
        c->eyelinerOption = clampOption(p->eyeliner.option, 6);
        break;
    case 13:
        *level = p->lipliner.level;
        c->liplinerOption = p->lipliner.option;
        storeColour(c->liplinerColour, p->lipliner.rgb);
        break;
    case 14:
        *level = p->lipSharpening.level;
        c->lipSharpeningType = clampOption(p->lipSharpening.option, 3);
        break;
    case 15:
        *level = p->eyeCircles.level;
        break;
    case 16:
        *level = p->blemishRemoval.level;
        break;
    default:
        break;
    }
    return true;
}

SFBResult BFB_SetParams(BFBCore *core, const BFBParams *p)
{
    if (!core || !p)
        return SFB_INVALID_ARGUMENT;
    core->usageBits |= BFB_USAGE_SET_PARAMS;
    // The header size decides how many leading features the record carries; a negative count
    // refuses it with only the usage bit changed.
    const int carried = BFB_ParamsCarriedCount(p->header.size);
    if (carried < 0)
        return SFB_INVALID_ARGUMENT;

    // Every carried size is checked before anything is stored.
    const uint32_t sizes[BFB_PARAMS_FEATURE_COUNT] = {
#define BFB_PARAMS_SIZE(name, type, offset, bit) p->name.size,
        BFB_PARAMS_FEATURES(BFB_PARAMS_SIZE)
#undef BFB_PARAMS_SIZE
    };
    // Both arrays expand the same feature list, so index i names the same feature in each. The
    // case numbers in storeFeature must follow that order too.
    const uint32_t own[BFB_PARAMS_FEATURE_COUNT] = {
#define BFB_PARAMS_OWN(name, type, offset, bit) uint32_t(sizeof(type)),
        BFB_PARAMS_FEATURES(BFB_PARAMS_OWN)
#undef BFB_PARAMS_OWN
    };
    for (int i = 0; i < carried; ++i)
        if (!subRecordSizeOk(sizes[i], own[i]))
            return SFB_INVALID_ARGUMENT;

    // Defaults come first: a header mode outside 1 to 3, such as 0 or 7, leaves mode 3, and the
    // smoothing type stays 1 unless an active smoothing record sets it.
    core->mode = 3;
    core->smoothingType = 1;
    if (p->header.mode >= 1 && p->header.mode <= 3)
        core->mode = int32_t(p->header.mode);
    core->flags = p->header.flags;
    // Only a full-size record has this tail; after a shorter one the core keeps its earlier value.
    if (p->header.size == BFB_PARAMS_FULL_SIZE)
        core->paramsExtra = p->extra;

    // Features beyond the carried count are not visited, so a shorter record leaves their earlier
    // settings standing. A refusal ends the loop at once, and features already stored by this call
    // stay stored.
    for (int i = 0; i < carried; ++i)
        if (!storeFeature(core, p, i))
            return SFB_INVALID_ARGUMENT;
    return SFB_OK;
}

SFBResult BFB_GetFaceValue(BFBCore *core, int32_t faceId, int32_t *value)
{
    // Cleared before the checks, so an id that is not found in the face data leaves 0.
    if (value)
        *value = 0;
    if (!core || !value)
        return SFB_INVALID_ARGUMENT;
    core->usageBits |= BFB_USAGE_GET_FACE_VALUE;
    if (!core->faceData) {
        *value = int32_t(core->features);
        return SFB_INVALID_ARGUMENT;
    }
    for (int32_t i = 0; i < core->faceDataCount; ++i) {
        if (core->faceData[i].faceId == faceId) {
            *value = int32_t(core->faceData[i].preparedFeatures);
            return SFB_OK;
        }
    }
    return SFB_INVALID_ARGUMENT;
}

// The entries are matched to BFBCoreOps by position, so their order must follow the struct's
// fields.
static const BFBCoreOps coreOps = {
    BFB_Destroy,       BFB_Process,    BFB_Analyse,    BFB_SetParams, BFB_GetFaceValue,
    BFB_DefaultParams, BFB_ImagePassA, BFB_ImagePassB, BFB_SetImage,
};

const BFBCoreOps *BFB_CoreOps()
{
    return &coreOps;
}
