/*
 * Fills the core with what a call needs to know about its image: the pixel operations for its
 * format, an analysis size, a small size and the fixed-point ratios between them. Both public
 * set-ups validate their arguments, write the ownership and progress fields, then run the shared
 * steps. An NV21 image is worked as NV12 by swapping chroma bytes in the caller's own buffer, with
 * a flag in the core to record it. BFB_SetImage undoes that swap before it returns;
 * BFB_SelectImageOps returns with the swap and its flag still in place.
 */
#include "faceengine/core/bfbimagesetup.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "faceengine/core/bfbcolourfilter.h"

namespace
{

bool bindOperations(BFBCore *core, SFBPixelFormat format)
{
    core->getPixel = BFB_PixelReader(format);
    // Cleared before the format test, so a refused format leaves no operation bound from an
    // earlier image.
    core->blendLighten = nullptr;
    core->mirrorSimilarity = nullptr;
    core->compareLuma = nullptr;
    if (!core->getPixel)
        return false;
    const bool packed = format == SFB_FORMAT_YUYV || format == SFB_FORMAT_UYVY;
    core->blendLighten = packed ? BFB_BlendLighten422 : BFB_BlendLighten;
    core->mirrorSimilarity = packed ? BFB_MirrorSimilarity422 : BFB_MirrorSimilarity;
    core->compareLuma = packed ? BFB_CompareLuma422 : BFB_CompareLuma;
    return true;
}

// The longer side limited, the other scaled with it (integer division).
std::pair<uint32_t, uint32_t> limited(int32_t W, int32_t H, int32_t limit)
{
    // For 4000 by 3000 and a limit of 1024 this gives 1024 and 3000 * 1024 / 4000 = 768. A longer
    // side already within the limit is kept, so nothing is enlarged.
    if (H < W) {
        const int64_t g = std::min<int64_t>(W, limit);
        return {uint32_t(g), uint32_t(int64_t(H) * g / W)};
    }
    const int64_t f = std::min<int64_t>(H, limit);
    return {uint32_t(int64_t(W) * f / H), uint32_t(f)};
}

// a / b in fixed point with 1024 standing for 1.0, rounded down: 4000 over 1024 gives 4000, 1024
// over 4000 gives 262.
uint32_t ratio(uint32_t a, uint32_t b)
{
    return b == 0 ? 0 : uint32_t((uint32_t(a * 2048u) >> 1) / b);
}

// Takes the image as NV12 when it is NV21; true when this call swapped it.
bool takeAsNV12(SFBImage &copy)
{
    if (copy.format != SFB_FORMAT_NV21)
        return false;
    // Only the copied descriptor changes format. The bytes swapped belong to the caller, as both
    // descriptors point at the same planes, so a true result needs a second swap later.
    copy.format = SFB_FORMAT_NV12;
    BFB_SwapChromaPairs(&copy);
    return true;
}

// Steps 1 to 8 of the set-up, shared by both operations.
SFBResult commonSetUp(BFBCore *core, const SFBImage *image, const SFBImage *secondImage)
{
    core->image = *image;
    // Must come before the operations are bound, which then see NV12, and before the first return,
    // so that a caller can undo the swap after a failure.
    core->imageConverted = takeAsNV12(core->image) ? 1 : 0;
    const int32_t W = image->width, H = image->height;
    core->width = W;
    core->height = H;
    if (!bindOperations(core, core->image.format))
        return SFB_UNSUPPORTED_FORMAT;
    uint32_t g, f;
    if (secondImage) {
        g = uint32_t(secondImage->width);
        f = uint32_t(secondImage->height);
    } else {
        std::tie(g, f) = limited(W, H, 1024);
    }
    uint32_t l, h;
    std::tie(l, h) = limited(W, H, 320);
    // Sizes are made even by dropping the lowest bit: 1000 by 667 limited to 320 gives a height of
    // 213, then 212.
    g &= ~1u;
    f &= ~1u;
    l &= ~1u;
    h &= ~1u;
    // Long, thin images can end here: 4000 by 10 limited to 320 has a small height of 0. So does a
    // second image larger than the image itself.
    if (W <= 0 || H <= 0 || g == 0 || f == 0 || l == 0 || h == 0 || g > uint32_t(W) || l > uint32_t(W) ||
        f > uint32_t(H) || h > uint32_t(H))
        return SFB_INVALID_ARGUMENT;
    core->analysisWidth = g;
    core->analysisHeight = f;
    core->imageWidth = W;
    core->imageHeight = H;
    core->smallWidth = int32_t(l);
    core->smallHeight = int32_t(h);
    core->scale[0] = ratio(uint32_t(W), g);
    core->scale[1] = ratio(uint32_t(H), f);
    core->scale[2] = ratio(uint32_t(W), l);
    core->scale[3] = ratio(uint32_t(H), h);
    core->scale[4] = ratio(g, uint32_t(W));
    core->scale[5] = ratio(f, uint32_t(H));
    // Grows with the small image's area: 320 by 240 gives 75, 320 by 160 gives 50.
    core->regionThreshold = int32_t(int64_t(l) * h * 75 / 76800);
    core->imageState = 1;
    return SFB_OK;
}

} // namespace

void BFB_SwapChromaPairs(const SFBImage *image)
{
    const SFBPlane &p = image->planes[1];
    if (!p.data || p.stride == 0 || (p.stride & 1) || image->height < 2)
        return;
    // Swaps across the whole stride, padding included, in half as many rows as the luma has. A
    // second run restores the bytes.
    for (int32_t r = 0; r < image->height / 2; ++r) {
        uint8_t *row = p.data + int64_t(r) * p.stride;
        for (int32_t i = 0; i + 1 < p.stride; i += 2)
            std::swap(row[i], row[i + 1]);
    }
}

SFBResult BFB_SelectImageOps(BFBCore *core, void *flag, const SFBImage *secondImage, const SFBImage *image,
                             BFBProgress progress, intptr_t user)
{
    if (!core || !image)
        return SFB_INVALID_ARGUMENT;
    core->analysisImageConverted = 0;
    if (secondImage) {
        core->analysisImage = *secondImage;
        core->analysisImageConverted = takeAsNV12(core->analysisImage) ? 1 : 0;
    } else {
        core->analysisImage = SFBImage{}; // no stale descriptor of an earlier call
    }
    core->noAnalysisImage = secondImage ? 0 : 1;
    core->ownsAnalysisImage = secondImage ? 0 : 1;
    core->ownsSmall = flag ? 0 : 1;
    core->progress = progress ? progress : BFB_DefaultProgress;
    core->progressUser = user;
    return commonSetUp(core, image, secondImage);
}

SFBResult BFB_SetImage(BFBCore *core, const SFBImage *image, uint32_t mode)
{
    if (!core || mode > 11)
        return SFB_INVALID_ARGUMENT;
    // Returns before the core is touched, so mode 1 leaves an earlier set-up as it was.
    if (mode == 1)
        return SFB_NOTHING_TO_DO;
    core->usageBits |= BFB_USAGE_SET_IMAGE;
    if (!image)
        return SFB_INVALID_ARGUMENT;
    core->noAnalysisImage = 1;
    core->ownsAnalysisImage = 1;
    core->ownsSmall = 1;
    core->analysisImageConverted = 0;
    core->progress = BFB_DefaultProgress;
    core->progressUser = 0;
    SFBResult result = commonSetUp(core, image, nullptr);
    const bool converted = core->imageConverted != 0;
    if (result == SFB_OK) {
        // The filter needs a descriptor that matches the bytes as they now lie; the caller's still
        // says NV21 after the swap.
        SFBImage filtered = *image;
        if (converted)
            filtered.format = SFB_FORMAT_NV12;
        result = BFB_ColourFilter(core, &filtered, mode);
    }
    if (converted) {
        BFB_SwapChromaPairs(image); // back in the caller's order, whatever the result
        core->imageConverted = 0;
    }
    return result;
}
