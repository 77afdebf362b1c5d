// Recommended configurations: the core's default parameters for each face,
// after the edited landmark points are taken back and faces never analysed
// got a class value, converted into the application's configurations.

#include <cstring>
#include <utility>

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/image/bfbimage.h"

namespace
{

constexpr uint32_t kAnalysisBytes = SFB_ANALYSIS_ENTRY_COUNT * sizeof(BFBPoint);
constexpr uint32_t kLandmarkBytes = SFB_LANDMARK_COUNT * sizeof(BFBPoint);

// The clearing matters to hasLandmarkPoints, which takes a block of zeros as one without points.
// Returns null when the allocation fails.
void *zeroed(SFBAllocator *a, uint32_t bytes)
{
    void *block = a->ops->allocate(a, bytes);
    if (block)
        std::memset(block, 0, bytes);
    return block;
}

// A face never analysed gets its blocks and a class value of its own. The class
// pair goes after the 250 landmark entries, as analysis puts it, so that a
// later analysis finds its count and keeps landmark 0.
void classifyUnanalysed(SFBAllocator *a, const SFBImage &image, SFBFaceRecord &f)
{
    // Blocks made here stay in the caller's record after the call. A block the record already has
    // is kept with its contents.
    if (!f.analysis)
        f.analysis = static_cast<BFBPoint *>(zeroed(a, kAnalysisBytes));
    // The count stays 0 here, so the face goes on to the defaults as one without landmarks and the
    // call does not fail for it.
    if (!f.analysis)
        return;
    if (!f.landmarks)
        f.landmarks = static_cast<BFBPoint *>(zeroed(a, kLandmarkBytes));
    f.landmarkCount = SFB_LANDMARK_COUNT;
    if (BFB_ImageIsValid(&image))
        SFB_ClassifyFaces(a, &image, &f, 1);
}

// The count alone cannot tell, because classifyUnanalysed sets it to 250 on blocks of zeros. One
// non-zero coordinate in the first 62 entries is enough, and the class pair after entry 249 is out
// of this range.
bool hasLandmarkPoints(const SFBFaceRecord &f)
{
    if (!f.analysis || f.landmarkCount == 0)
        return false;
    for (int i = 0; i < 62; ++i)
        if (f.analysis[i].x != 0 || f.analysis[i].y != 0)
            return true;
    return false;
}

} // namespace

SFBConfiguration SFB_ConfigurationFromParams(const BFBParams *p)
{
    SFBConfiguration c;
    // Any field not assigned below therefore reads as zero, and no stack contents reach the
    // caller.
    std::memset(&c, 0, sizeof c);
    auto colour = [](SFBColor &out, const uint8_t rgb[3]) {
        out.r = rgb[0];
        out.g = rgb[1];
        out.b = rgb[2];
    };
    c.skinSmoothingLevel = p->smoothing.level;
    c.skinSmoothingMode = p->smoothing.smoothingMode;
    c.skinSmoothingType = p->smoothing.type;
    c.eyesEnhancementLevel = p->eyeEnhancement.level;
    c.teethWhiteningLevel = p->teethWhitening.level;
    c.skinToningLevel = p->toning.level;
    c.skinToningMode = p->toning.toningMode;
    c.skinToningType = p->toning.type;
    colour(c.skinToningColor, p->toning.rgb);
    c.eyesEnlargementLevel = p->eyeEnlargement.level;
    c.deflashLevel = p->deflash.level;
    c.faceSlimmingLevel = p->faceSlimming.level;
    c.catchlightLevel = p->catchlight.level;
    c.catchlightMode = p->catchlight.mode;
    c.blushLevel = p->blush.level;
    colour(c.blushColor, p->blush.rgb);
    c.mascaraLevel = p->mascara.level;
    c.mascaraOption1 = p->mascara.option1;
    c.mascaraOption2 = p->mascara.option2;
    c.eyeshadowLevel = p->eyeshadow.level;
    c.eyeshadowStyle = p->eyeshadow.style;
    // The size is that of the destination, so both colour arrays must keep the same layout and the
    // source must not be the smaller one.
    std::memcpy(c.eyeshadowColors, p->eyeshadow.rgb, sizeof c.eyeshadowColors);
    c.lipstickLevel = p->lipstick.level;
    colour(c.lipstickColor, p->lipstick.rgb);
    c.eyelinerLevel = p->eyeliner.level;
    c.eyelinerOption = p->eyeliner.option;
    c.liplinerLevel = p->lipliner.level;
    colour(c.liplinerColor, p->lipliner.rgb);
    c.lipSharpeningLevel = p->lipSharpening.level;
    c.lipSharpeningType = p->lipSharpening.option;
    c.eyeCirclesLevel = p->eyeCircles.level;
    c.blemishLevel = p->blemishRemoval.level;
    return c;
}

// Works on the caller's records in place: edited points are copied and unanalysed faces gain
// blocks and a count, and these changes remain even when the call fails later. The core then gets
// temporary copies of all the faces in a single call.
SFBResult SFB_GetRecommendedConfigurations(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces,
                                           int32_t count, SFBConfiguration *configurations)
{
    if (!engine || !engine->core || !faces || !configurations || count < 0 || !SFB_ImageLargeEnough(image))
        return SFB_INVALID_ARGUMENT;
    engine->usageBits |= SFB_USAGE_RECOMMEND;
    if (count == 0)
        return SFB_OK;
    // Must run before the records are converted below, or the core would work from the points as
    // they were before editing.
    for (int32_t i = 0; i < count; ++i)
        SFB_CopyEditedPoints(&faces[i]);

    SFBAllocator *a = engine->allocator;
    const uint64_t faceBytes = uint64_t(count) * sizeof(BFBFace),
                   paramBytes = uint64_t(count) * sizeof(BFBParams);
    // The allocator takes 32-bit sizes, so the products are formed in 64 bits and refused here
    // instead of being cut short.
    if (faceBytes > 0xFFFFFFFFu || paramBytes > 0xFFFFFFFFu)
        return SFB_INVALID_ARGUMENT;
    auto *coreFaces = static_cast<BFBFace *>(a->ops->allocate(a, uint32_t(faceBytes)));
    auto *params = static_cast<BFBParams *>(a->ops->allocate(a, uint32_t(paramBytes)));
    if (!coreFaces || !params) {
        a->ops->free(a, coreFaces);
        a->ops->free(a, params);
        return SFB_OUT_OF_MEMORY;
    }
    for (int32_t i = 0; i < count; ++i) {
        SFBFaceRecord &f = faces[i];
        if (f.landmarkCount == 0)
            classifyUnanalysed(a, *image, f);
        // Follows the classification so that the conversion sees the new blocks and the count that
        // goes with them.
        BFB_FaceFromRecord(&f, image->width, image->height, &coreFaces[i]);
        // Blocks without points (kept for the class value) are no landmarks.
        if (!hasLandmarkPoints(f))
            coreFaces[i].landmarkCount = 0;
    }
    BFBCore *core = engine->core;
    const SFBResult result = core->ops->defaultParams(core, image, coreFaces, count, params);
    // On failure the caller's configurations are left as they were.
    if (result == SFB_OK)
        for (int32_t i = 0; i < count; ++i)
            configurations[i] = SFB_ConfigurationFromParams(&params[i]);
    a->ops->free(a, coreFaces);
    a->ops->free(a, params);
    return result;
}
