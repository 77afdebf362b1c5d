// Pass B: measures the photo as pass A does and scores it from 1 to 5 twice:
// its tone (how far the levels span and how little lifting the face needs) and
// its colour (how little the colour curves fitted to it have to correct).

#include <algorithm>
#include <cstdlib>

#include "faceengine/analysis/bfbpassmeasure.h"
#include "faceengine/analysis/bfbpasssamples.h"
#include "faceengine/core/bfbimagesetup.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbimagepass.h"
#include "faceengine/pipeline/bfbpipeline.h"

namespace
{

SFBResult checkFaces(const SFBImage *image, const BFBFace *faces, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j)
            if (faces[i].id == faces[j].id)
                return SFB_INVALID_ARGUMENT;
        // An eye box without an extent passes: a face whose eyes were not found
        // (or one of area 0) is still measured or reported as nothing to measure.
        if (!BFB_CheckRect(&faces[i].rect, &faces[i].leftEyeBox, &faces[i].rightEyeBox, image->width,
                           image->height))
            return SFB_INVALID_ARGUMENT;
    }
    return SFB_OK;
}

uint8_t toneScore(const BFBPassLevels &v)
{
    const int32_t a = v.low, b = v.high, c = v.faceLow, d = v.faceHigh;
    const int32_t t = (((3 * d + b) >> 2) - ((3 * c + a) >> 2) + 255) >> 1;
    int32_t l = 0;
    for (int i = 0; i < 256; ++i)
        l += (3 * std::abs(v.wholeMap[i] - i) + std::abs(v.faceMap[i] - i)) / 4;
    const int32_t s = ((std::max(0, t - 220) * 5 / 35) - std::min(l * 5 / 4500, 5) * 2 + 10) / 3;
    return uint8_t(s < 5 ? s + 1 : 5);
}

uint8_t colourScore(const int32_t curves[3][256])
{
    int32_t sums[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int l = 50; l < 220; ++l)
            sums[c] += std::abs(curves[c][l] - 1024);
    const int32_t n = ((sums[0] / 170 + sums[1] / 170 + sums[2] / 170) / 3) * 5 / 80;
    return uint8_t(std::min(5 - std::min(n, 5) + 1, 5));
}

SFBResult measure(BFBCore *core, const SFBImage &image, const BFBFace *faces, int32_t count, uint8_t *values)
{
    const int32_t largest = BFB_PassLargestFace(faces, count);
    if (largest < 0)
        return SFB_NOTHING_TO_DO;
    const BFBRect box = BFB_PassMeasureBox(faces[largest].rect, image.format, true);
    if (box.width <= 0 || box.height <= 0)
        return SFB_NOTHING_TO_DO;
    SFBImage whole{}, face{};
    SFBResult r = BFB_TakePassSamples(core, &image, &box, &whole, &face);
    if (r == SFB_INVALID_ARGUMENT)
        return SFB_NOTHING_TO_DO; // a face sample too thin to hold a pixel
    if (r != SFB_OK)
        return r;
    BFBPassLevels levels;
    int32_t curves[3][256];
    int32_t factor = 1024;
    r = BFB_ImagePlanes(core->allocator, &whole, &face, &levels);
    if (r == SFB_OK) {
        r = BFB_ChannelCurves(core, &whole, curves, &factor);
        if (r == SFB_NOTHING_TO_DO)
            r = SFB_OK; // no near-neutral pixel: the curves stay at 1024
    }
    BFB_FreeImage(core->allocator, &whole);
    BFB_FreeImage(core->allocator, &face);
    if (r != SFB_OK)
        return r;
    values[0] = toneScore(levels);
    values[1] = colourScore(curves);
    return SFB_OK;
}

} // namespace

SFBResult BFB_ImagePassB(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count, uint8_t *values)
{
    if (!core || !image || !faces || !values || count < 1 || !BFB_PassImageUsable(image))
        return SFB_INVALID_ARGUMENT;
    core->usageBits |= BFB_USAGE_PASS_B;
    if (checkFaces(image, faces, count) != SFB_OK)
        return SFB_INVALID_ARGUMENT;
    SFBResult r = BFB_SelectImageOps(core, nullptr, nullptr, image, nullptr, 0);
    if (r == SFB_OK)
        r = measure(core, core->image, faces, count, values);
    if (core->imageConverted) {
        BFB_SwapChromaPairs(image);
        core->imageConverted = 0;
    }
    return r;
}
