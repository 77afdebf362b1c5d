#include "plugins/engine/photoanalysis.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/exportguard.h"
#include "plugins/engine/facesearch.h"
#include "plugins/engine/linearimage.h"
#include "plugins/engine/photostats.h"

namespace lumetta::engine
{

namespace
{
bool stopRequested(const VEKProgress *progress, int done, int total)
{
    return progress && progress->callback && progress->callback(done, total, progress->context) != 0;
}
} // namespace

VEKProfile *analysePhoto(const px::PixelView &view, int options, int maxSide, int threads,
                         const VEKProgress *progress)
{
    px::kernelFaultPoint();
    // Owned here until it is handed out, so a failure part way (out of
    // memory while measuring) does not leak it.
    std::unique_ptr<VEKProfile> profile(new (std::nothrow) VEKProfile);
    if (!profile)
        return nullptr;
    std::memset(profile.get(), 0, sizeof *profile);
    profile->magic = kProfileMagic;
    profile->version = 1;
    profile->sourceWidth = view.width;
    profile->sourceHeight = view.height;
    profile->options = options;
    // Until the face kit has searched, the photo counts as not searched.
    profile->status = VEK_STATUS_NO_FACE_SEARCH;

    constexpr int kSteps = 2;
    if (stopRequested(progress, 0, kSteps)) {
        profile->status |= VEK_STATUS_FAILED;
        return profile.release();
    }
    const int factor = maxSide > 0 ? reductionFactor(view.width, view.height, 0, maxSide)
                                   : reductionFactor(view.width, view.height, kAnalysisPixels, 0);
    // Large reductions read every other row and column of each block.
    const LinearImage small = downsampleLinear(view, factor, threads, factor >= 4 ? 2 : 1);
    profile->analysedWidth = small.width;
    profile->analysedHeight = small.height;
    if (stopRequested(progress, 1, kSteps)) {
        profile->status |= VEK_STATUS_FAILED;
        return profile.release();
    }
    measurePhoto(small, profile->stats);
    const int faces = searchFaces(view, profile->faces, kMaxFaces);
    if (faces >= 0) {
        profile->status &= ~VEK_STATUS_NO_FACE_SEARCH;
        profile->faceCount = faces;
        measureFaces(small, profile->faces, faces, profile->stats);
    }
    if (static_cast<long long>(small.width) * small.height < 64 * 64)
        profile->status |= VEK_STATUS_FEW_PIXELS;
    if (stopRequested(progress, kSteps, kSteps))
        profile->status |= VEK_STATUS_FAILED;
    return profile.release();
}

} // namespace lumetta::engine
