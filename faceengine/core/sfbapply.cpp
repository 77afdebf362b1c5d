/*
 * Runs one retouch configuration over an image for up to 100 faces. SFB_ApplyConfigurations first
 * brings edited landmarks into the analysis blocks, then builds a temporary array of core faces
 * with clamped boxes and normalised angles. SFB_ParamsFromConfiguration turns the configuration
 * into the core's parameter record, which setParams must accept before process runs. The temporary
 * array comes from the engine's allocator and goes back to it when the core is done.
 */
#include <cstring>
#include <new>
#include <utility>

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbstephelpers.h"

namespace
{

// Brings an angle into -179..180: 270 gives -90, -190 gives 170 and -180 gives 180. In C++ the
// remainder keeps the sign of a, hence the added 360 and the second remainder.
int32_t normalisedAngle(int32_t a)
{
    int64_t v = (int64_t(a) % 360 + 360) % 360; // 0..359
    return int32_t(v > 180 ? v - 360 : v);
}

} // namespace

// The comparison has to come before the copy: afterwards both sets of points are equal and no edit
// can be seen. The result stays in the caller's analysis block, so a second call with unchanged
// landmarks alters nothing.
void SFB_CopyEditedPoints(SFBFaceRecord *f)
{
    if (!f || !f->landmarks || !f->analysis)
        return;
    // An eye whose outline was edited is where the editor put it: the kit's
    // doubt about its own placing no longer holds for it.
    BFBPoint &spread = f->analysis[SFB_EYE_SPREAD_ENTRY];
    // Six points from first on belong to one eye: 12 to 17 decide spread.x, 18 to 23 spread.y. One
    // differing coordinate is enough.
    auto edited = [f](int first) {
        for (int k = first; k < first + 6; ++k)
            if (f->analysis[k].x != f->landmarks[k].x || f->analysis[k].y != f->landmarks[k].y)
                return true;
        return false;
    };
    if (edited(12))
        spread.x = 0;
    if (edited(18))
        spread.y = 0;
    // The landmark ranges the application may edit: eye, mouth and inner-mouth points.
    for (const auto &range : {std::pair<int, int>{12, 23}, {32, 43}, {62, 67}})
        for (int k = range.first; k <= range.second; ++k)
            f->analysis[k] = f->landmarks[k];
}

BFBParams SFB_ParamsFromConfiguration(const SFBConfiguration *c)
{
    BFBParams p;
    // Fields that no line below sets must reach the core as zero.
    std::memset(&p, 0, sizeof p);
    p.header = {BFB_PARAMS_FULL_SIZE, 3, 3};
// Expands once per entry of the feature list and stores the size of that feature's own struct;
// offset and bit are not used here.
#define BFB_PARAMS_OWN_SIZE(name, type, offset, bit) p.name.size = uint32_t(sizeof(type));
    BFB_PARAMS_FEATURES(BFB_PARAMS_OWN_SIZE)
#undef BFB_PARAMS_OWN_SIZE
    auto low = [](uint32_t v) { return uint8_t(v & 0xFF); };
    auto rgb = [](uint8_t out[3], const SFBColor &col) {
        out[0] = col.r;
        out[1] = col.g;
        out[2] = col.b;
    };
    // Levels are cut to their lowest eight bits, not clamped: 100 stays 100, but 256 becomes 0 and
    // 300 becomes 44.
    p.smoothing.level = low(c->skinSmoothingLevel);
    p.smoothing.type = c->skinSmoothingType;
    p.smoothing.smoothingMode = c->skinSmoothingMode;
    p.toning.level = low(c->skinToningLevel);
    p.toning.type = c->skinToningType;
    p.toning.toningMode = c->skinToningMode;
    rgb(p.toning.rgb, c->skinToningColor);
    p.teethWhitening.level = low(c->teethWhiteningLevel);
    p.eyeEnhancement.level = low(c->eyesEnhancementLevel);
    p.eyeEnlargement.level = low(c->eyesEnlargementLevel);
    p.deflash.level = low(c->deflashLevel);
    p.faceSlimming.level = low(c->faceSlimmingLevel);
    p.catchlight.level = low(c->catchlightLevel);
    p.catchlight.mode = c->catchlightMode;
    p.blush.level = low(c->blushLevel);
    rgb(p.blush.rgb, c->blushColor);
    p.mascara.level = low(c->mascaraLevel);
    p.mascara.option1 = low(c->mascaraOption1);
    p.mascara.option2 = low(c->mascaraOption2);
    p.eyeshadow.level = low(c->eyeshadowLevel);
    p.eyeshadow.style = low(c->eyeshadowStyle);
    // The length is that of the destination, so eyeshadowColors must hold at least as many bytes
    // in the same layout.
    std::memcpy(p.eyeshadow.rgb, c->eyeshadowColors, sizeof p.eyeshadow.rgb);
    p.lipstick.level = low(c->lipstickLevel);
    rgb(p.lipstick.rgb, c->lipstickColor);
    p.eyeliner.level = low(c->eyelinerLevel);
    p.eyeliner.option = low(c->eyelinerOption);
    p.lipliner.level = low(c->liplinerLevel);
    rgb(p.lipliner.rgb, c->liplinerColor);
    p.lipSharpening.level = low(c->lipSharpeningLevel);
    p.lipSharpening.option = low(c->lipSharpeningType);
    p.eyeCircles.level = low(c->eyeCirclesLevel);
    p.blemishRemoval.level = low(c->blemishLevel);
    return p;
}

SFBResult SFB_ApplyConfigurations(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces,
                                  int32_t count, const SFBConfiguration *configuration)
{
    // As unsigned, a negative count is huge, so one comparison refuses both -1 and 101. A null
    // face list is accepted when count is 0.
    if (!engine || !engine->core || !image || !configuration ||
        uint32_t(count) > uint32_t(SFB_MAX_APPLY_FACES) || uint32_t(image->width) <= 63 ||
        uint32_t(image->height) <= 63 || (count != 0 && !faces))
        return SFB_INVALID_ARGUMENT;
    engine->usageBits |= SFB_USAGE_APPLY;
    SFBAllocator *a = engine->allocator;
    BFBFace *coreFaces = nullptr;
    if (count != 0) {
        for (int32_t i = 0; i < count; ++i)
            SFB_CopyEditedPoints(&faces[i]);
        coreFaces = static_cast<BFBFace *>(a->ops->allocate(a, uint32_t(size_t(count) * sizeof(BFBFace))));
        // Leaving here keeps the core's parameters as they were, since setParams has not run yet.
        if (!coreFaces)
            return SFB_OUT_OF_MEMORY;
        for (int32_t i = 0; i < count; ++i) {
            // A box reaching past the image would make the driver refuse every face.
            SFBFaceRecord r = faces[i];
            // Clamping and angle changes go into the copy r; the caller's record keeps its own box
            // and angle.
            BFBRect box = {r.x, r.y, r.width, r.height};
            BFB_ClampRectToImage(&box, image->width, image->height);
            r.x = box.x;
            r.y = box.y;
            r.width = box.width;
            r.height = box.height;
            r.angle = normalisedAngle(r.angle);
            BFBFace &f = coreFaces[i];
            BFB_FaceFromRecord(&r, image->width, image->height, &f);
            // An eye outside the photo (or off the clamped box) gives no usable eye
            // box; the face keeps its box and the eye-based steps pass it over.
            if (!BFB_CheckRect(&f.rect, &f.leftEyeBox, &f.rightEyeBox, image->width, image->height))
                f.leftEyeBox = f.rightEyeBox = BFBRect{0, 0, 0, 0};
        }
    }
    const BFBParams params = SFB_ParamsFromConfiguration(configuration);
    BFBCore *core = engine->core;
    SFBResult result = core->ops->setParams(core, &params);
    // With count 0 the core still processes the image, with a null face array. A refused parameter
    // record skips processing but still reaches the free below.
    if (result == SFB_OK)
        result = core->ops->process(core, nullptr, nullptr, image, coreFaces, count, nullptr, nullptr, 0);
    a->ops->free(a, coreFaces);
    return result;
}
