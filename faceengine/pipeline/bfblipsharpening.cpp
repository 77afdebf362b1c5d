/*
 * Sharpens lip luma in the working image, one face at a time. The step entry point prepares one
 * lip record, shares it across the faces, and folds their results into a single code. For each
 * face, the lip region sets the area, the blur window and the part cut from the lip mask. The mask
 * must exist before the cut, because its width gives the scale between image and mask.
 */
#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/pipeline/bfbeyeenhance.h"
#include "faceengine/pipeline/bfblipmask.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbstephelpers.h"

void BFB_LipRegion(const BFBCore *core, const BFBFaceEntry *entry, BFBRect *out)
{
    static const uint8_t ring[12] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};
    const int32_t W = core->width, H = core->height;
    BFBRect B{};
    BFB_IndexedPointsBox(&W, &H, ring, 12, entry->face.landmarks, &B);
    const int32_t mx = B.width / 5, my = B.height / 5;
    // Rounding down keeps the box inside the limits just applied: a box at x 101, 53 wide, gets a
    // margin of 10, so x 91 becomes 90 and width 73 becomes 72.
    const int32_t x = std::max(0, B.x - mx), y = std::max(0, B.y - my);
    *out = {x & ~1, y & ~1, std::min(B.width + 2 * mx, W - x) & ~1, std::min(B.height + 2 * my, H - y) & ~1};
}

int32_t BFB_LipSharpeningDivisor(int32_t type)
{
    const int32_t t = std::clamp(type, 1, 3);
    // A smaller divisor gives a wider blur window: a region 300 pixels across gets 3, 6 or 9 for
    // types 1, 2 and 3.
    return t == 1 ? 96 : t == 2 ? 48 : 32;
}

namespace
{

// One face: mask, blurred luma of the lip region, the mask's part over the
// region, and the sharpening through identity chroma tables.
SFBResult sharpenFace(BFBCore *core, const BFBFaceEntry &e, const BFBMakeupTemplate &context)
{
    SFBAllocator *alloc = core->allocator;
    BFBRect R{};
    BFB_LipRegion(core, &e, &R);
    if (R.width <= 0 || R.height <= 0)
        return SFB_NOTHING_TO_DO;
    SFBImage M{}, Q{}, P{};
    SFBResult r = BFB_LipMask(core, &e, &context, &M);
    if (r == SFB_OK) {
        const uint32_t window =
            uint32_t(std::max(R.width, R.height) / BFB_LipSharpeningDivisor(core->lipSharpeningType));
        r = BFB_RegionBlurDiffAlloc(core, &R, window, &Q);
    }
    if (r == SFB_OK) {
        // The region is in image pixels and the mask is smaller, so position and size are divided
        // by k: with an image 4000 wide and a mask 1000 wide, x 800 becomes 200.
        const int32_t k = std::max(1, core->width / M.width);
        const BFBRect part{(R.x / k) & ~1, (R.y / k) & ~1, (R.width / k) & ~1, (R.height / k) & ~1};
        r = BFB_CropImage(alloc, &part, &M, &P);
    }
    if (r == SFB_OK) {
        uint8_t identity[256];
        for (int i = 0; i < 256; ++i)
            identity[i] = uint8_t(i);
        // A higher level lowers d, from 209 at level 0 through 179 at 128 to 149 at 255.
        const int32_t d = 209 - core->lipSharpeningLevel * 60 / 255;
        r = BFB_SharpenRegion(&core->image, &Q, &R, identity, identity, identity, P.planes[0].data,
                              P.planes[0].stride, P.height, d);
    }
    // Reached after a failure too, when images not yet made are still zeroed.
    BFB_FreeImage(alloc, &M);
    BFB_FreeImage(alloc, &Q);
    BFB_FreeImage(alloc, &P);
    return r;
}

} // namespace

SFBResult BFB_LipSharpening(BFBCore *core)
{
    SFBAllocator *alloc = core->allocator;
    BFBMakeupTemplate context{};
    SFBResult code = BFB_InitLipRecord(&alloc, &context);
    if (code != SFB_OK) {
        BFB_FreeLipRecord(&alloc, &context);
        return code;
    }
    // Stays so unless a face is sharpened or fails.
    code = SFB_NOTHING_TO_DO;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (e.face.size == BFB_FACE_ENTRY_SIZE || !e.valid || !e.landmarksValid ||
            e.face.leftEyeBox.width == 0 || e.face.leftEyeBox.height == 0 || e.face.rightEyeBox.width == 0 ||
            e.face.rightEyeBox.height == 0 || e.face.landmarkCount == 0)
            continue;
        const SFBResult r = sharpenFace(core, e, context);
        // The first failure stands; a later face is still tried.
        if (r != SFB_OK && r != SFB_NOTHING_TO_DO && (code == SFB_OK || code == SFB_NOTHING_TO_DO))
            code = r;
        else if (r == SFB_OK && code == SFB_NOTHING_TO_DO)
            code = SFB_OK;
    }
    BFB_FreeLipRecord(&alloc, &context);
    return code;
}
