// The exported C functions of the correction engine: argument checks and
// record conversion only; the work is in the kernels.

#include <cstdint>
#include <new>

#include "base/exportguard.h"
#include "base/rowbands.h"
#include "plugins/engine/applykernel.h"
#include "plugins/engine/applyplan.h"
#include "plugins/engine/engineprofile.h"
#include "plugins/engine/lowresfields.h"
#include "plugins/engine/photoanalysis.h"
#include "plugins/engine/vekengineapi.h"

// Holds no photo or profile state, so a profile from VEK_Calc can be applied through another
// engine. The exports take only the thread count from it and pass that to the kernels.
struct VEKEngine {
    std::uint32_t magic;
    int threads;
};

using lumetta::px::guardExport;

namespace
{

constexpr std::uint32_t kEngineMagic = 0x474e4556u; // "VENG"

bool isEngine(const VEKEngine *e)
{
    return e && e->magic == kEngineMagic;
}

// Fills v with a view straight onto the caller's pixels, with no copy, which is how VEK_Apply
// changes the image in place. The fields are set before isUsable judges them, so v must not be
// used when this returns false.
bool toView(const EngineImageDesc *d, lumetta::px::PixelView &v)
{
    if (!d)
        return false;
    struct Layout {
        int channels;
        bool sixteen;
        bool rgb;
    };
    // Indexed by the format code, so the rows must stay in the order of the VEK_FORMAT_* values.
    // Code 4, for example, picks {4, true, false}: four 16-bit channels, blue first.
    static constexpr Layout kLayouts[8] = {
        {3, false, false}, // VEK_FORMAT_BGR24
        {3, false, true},  // VEK_FORMAT_RGB24
        {4, false, true},  // VEK_FORMAT_RGBA32
        {3, true, false},  // VEK_FORMAT_BGR48
        {4, true, false},  // VEK_FORMAT_BGRA64
        {4, false, false}, // VEK_FORMAT_BGRA32
        {3, true, true},   // VEK_FORMAT_RGB48
        {4, true, true},   // VEK_FORMAT_RGBA64
    };
    // The code comes from the caller as a signed number, so both ends are checked before it
    // indexes the table.
    if (d->format < 0 || d->format > 7)
        return false;
    const Layout &l = kLayouts[d->format];
    v.data = static_cast<std::uint8_t *>(d->pixels);
    v.width = d->width;
    v.height = d->height;
    v.stride = d->stride;
    v.channels = l.channels;
    v.sixteenBit = l.sixteen;
    v.rgbOrder = l.rgb;
    return lumetta::px::isUsable(v, VEK_MAX_SIDE, VEK_MAX_PIXELS);
}

// Without a progress record or callback the answer is false, so such a call runs to its end.
bool stopRequested(const VEKProgress *progress, int done, int total)
{
    return progress && progress->callback && progress->callback(done, total, progress->context) != 0;
}

} // namespace

extern "C" {

VEK_API VEKEngineHandle VEK_CreateEngine(void)
{
    // If new throws, guardExport turns the exception into the null handle given as its first
    // argument.
    return guardExport<VEKEngineHandle>(nullptr, [] {
        auto *e = new VEKEngine;
        e->magic = kEngineMagic;
        e->threads = lumetta::px::defaultThreadCount();
        return e;
    });
}

VEK_API void VEK_DestroyEngine(VEKEngineHandle engine)
{
    guardExport([engine] {
        if (!isEngine(engine))
            return;
        engine->magic = 0;
        delete engine;
    });
}

VEK_API VEKProfile *VEK_Calc(const EngineImageDesc *image, const VEKProgress *progress,
                             VEKEngineHandle engine, int32_t options, int32_t maxSide, void *, void *, void *,
                             int32_t)
{
    // The unnamed parameters are ignored. options and maxSide go on to analysePhoto unchecked,
    // while the engine and image are checked first.
    return guardExport<VEKProfile *>(nullptr, [&]() -> VEKProfile * {
        lumetta::px::PixelView view;
        if (!isEngine(engine) || !toView(image, view))
            return nullptr;
        return lumetta::engine::analysePhoto(view, options, maxSide, engine->threads, progress);
    });
}

VEK_API int32_t VEK_Apply(const EngineImageDesc *image, VEKEngineHandle engine, const VEKProfile *profile,
                          VEKApplyBlock *block, const VEKProgress *progress, int32_t amount)
{
    // Out of working memory is what a kernel's exception means here.
    return guardExport<int32_t>(VEK_ERR_MEMORY, [&]() -> int32_t {
        lumetta::px::PixelView view;
        // The order matters: block is tested for null before its version is read, and the profile
        // is known to be valid before its status is read below.
        if (!isEngine(engine) || !toView(image, view) || !block || block->version != 1 || amount < 0 ||
            amount > 100 || !lumetta::engine::isProfile(profile))
            return VEK_ERR_ARGUMENT;
        // Only the lowest bit refuses the profile: status 6 (two warnings) goes on, status 7 stops
        // here.
        if (profile->status & VEK_STATUS_FAILED)
            return VEK_ERR_PROFILE;
        // The percentage becomes a share, so amount 25 gives 0.25.
        const lumetta::engine::ApplyPlan plan = lumetta::engine::planApply(
            *block, profile->stats, static_cast<float>(amount) / 100.0f, profile->faces, profile->faceCount);
        // Written before the early returns below, so the caller gets the chosen strength even when
        // nothing needs changing or the work is cancelled.
        if (block->autoStrength)
            block->strength = plan.strength;
        if (!plan.any)
            return VEK_OK;
        // The kernels get no progress record, so a stop is noticed only here and after
        // buildFields, not while either kernel runs.
        if (stopRequested(progress, 0, 2))
            return VEK_ERR_CANCELLED;
        const lumetta::engine::LowResFields fields =
            lumetta::engine::buildFields(view, plan, engine->threads);
        if (stopRequested(progress, 1, 2))
            return VEK_ERR_CANCELLED;
        lumetta::engine::applyPlanToImage(view, plan, fields, engine->threads);
        // The image is already corrected, so a request to stop is ignored and the result stays
        // VEK_OK.
        stopRequested(progress, 2, 2);
        return VEK_OK;
    });
}

// Records handed out by VEK_EnumFAEFaceRect point into the profile's faces and must not be used
// after this call.
VEK_API void VEK_ReleaseProfile(VEKProfile *profile)
{
    guardExport([profile] {
        if (!lumetta::engine::isProfile(profile))
            return;
        profile->magic = 0;
        delete profile;
    });
}

VEK_API int32_t VEK_AbnormalTintDetected(const VEKProfile *profile, int32_t tintMode)
{
    return guardExport<int32_t>(0, [&]() -> int32_t {
        if (!lumetta::engine::isProfile(profile) || (profile->status & VEK_STATUS_FAILED))
            return 0;
        return lumetta::engine::castIsAbnormal(profile->stats, tintMode) ? 1 : 0;
    });
}

// Unlike VEK_AbnormalTintDetected, this does not look at the status, so a failed profile still
// reports its stored count.
VEK_API int32_t VEK_FAEFaceCount(const VEKProfile *profile)
{
    return guardExport<int32_t>(0, [&]() -> int32_t {
        if (!lumetta::engine::isProfile(profile))
            return 0;
        return profile->faceCount;
    });
}

// With three faces, null gives faces[0], each returned record gives the next one, and faces[2]
// gives null.
VEK_API const VEKFaeFace *VEK_EnumFAEFaceRect(const VEKProfile *profile, const VEKFaeFace *previous)
{
    return guardExport<const VEKFaeFace *>(nullptr, [&]() -> const VEKFaeFace * {
        if (!lumetta::engine::isProfile(profile) || profile->faceCount <= 0)
            return nullptr;
        if (!previous)
            return &profile->faces[0];
        // Only records of this profile are followed.
        const VEKFaeFace *first = &profile->faces[0];
        // An inclusive end. The test for faceCount <= 0 above keeps it from falling before first.
        const VEKFaeFace *last = first + profile->faceCount - 1;
        if (previous < first || previous > last)
            return nullptr;
        return previous == last ? nullptr : previous + 1;
    });
}

} // extern "C"

// Each export has the type the application calls it through.
LUMETTA_EXPORT_CALLED_AS_DECLARED(VEK_CreateEngine);
LUMETTA_EXPORT_CALLED_AS_DECLARED(VEK_Calc);
LUMETTA_EXPORT_CALLED_AS_DECLARED(VEK_Apply);
LUMETTA_EXPORT_CALLED_AS_DECLARED(VEK_ReleaseProfile);
LUMETTA_EXPORT_CALLED_AS_DECLARED(VEK_AbnormalTintDetected);
LUMETTA_EXPORT_CALLED_AS_DECLARED(VEK_FAEFaceCount);
LUMETTA_EXPORT_CALLED_AS_DECLARED(VEK_EnumFAEFaceRect);
LUMETTA_EXPORT_CALLED_AS_DECLARED(VEK_DestroyEngine);
