/*
 * Slims faces by warping the core's image in place. The smallest active face sets the warp's node
 * count; each active face with sized eye boxes and valid stored geometry is then scaled from
 * analysis size to image size and asks for one region. The warp is applied once, after the regions
 * are in, and destroyed whatever apply returned.
 */
#include "faceengine/pipeline/bfbfaceslimming.h"

#include <algorithm>
#include <climits>

#include "faceengine/analysis/bfbwarp.h"
#include "faceengine/pipeline/bfbfacedata.h"

int32_t BFB_SlimmingNodeCount(int32_t m, int32_t workWidth, int32_t workHeight)
{
    if (m == 0)
        return 50;
    // With a 640x480 work size, a face side of 200 gives 17 * 480 / 200 = 40 nodes; a side of 100
    // gives 81, held to 50.
    const uint32_t l = 17u * uint32_t(std::min(workWidth, workHeight)) / uint32_t(m);
    return int32_t(std::clamp<uint32_t>(l, 20, 50));
}

int32_t BFB_SlimmingRadius(const BFBFaceGeometry *g)
{
    uint32_t largest = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const int64_t dx = g->points[i].x - g->points[j].x, dy = g->points[i].y - g->points[j].y;
            // Squares are summed in 64 bits and capped to fit the 32-bit maximum. A farthest pair
            // 30 by 40 apart gives 2500, root 50, radius 26.
            largest = std::max(largest, uint32_t(std::min<int64_t>(dx * dx + dy * dy, UINT32_MAX)));
        }
    return int32_t(BFB_ISqrt(largest)) / 2 + 1;
}

SFBResult BFB_FaceSlimming(BFBCore *core)
{
    if (!core->entries || core->entryCount <= 0)
        return SFB_NOTHING_TO_DO;
    // With no active entry m keeps this value, the node count falls to its minimum of 20 and the
    // region loop adds nothing.
    int32_t m = INT32_MAX;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (e.active)
            m = std::min(m, std::min(e.face.rect.width, e.face.rect.height));
    }
    const int32_t Ww = int32_t(core->analysisWidth), Wh = int32_t(core->analysisHeight);
    const int32_t l = BFB_SlimmingNodeCount(m, Ww, Wh);
    BFBWarp *warp = nullptr;
    if (BFBWarp_Create(core->allocator, core->image.width, core->image.height, l, &warp) != SFB_OK)
        return SFB_ERROR;
    // Scales carry 10 fraction bits: 2048 image pixels over 512 analysis pixels give 4096, which
    // is 4.0.
    const int32_t sx = int32_t(uint32_t(core->image.width) * 1024u / uint32_t(std::max(Ww, 1)));
    const int32_t sy = int32_t(uint32_t(core->image.height) * 1024u / uint32_t(std::max(Wh, 1)));
    bool added = false;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        const BFBRect &le = e.face.leftEyeBox, &re = e.face.rightEyeBox;
        if (!e.active || !le.width || !le.height || !re.width || !re.height || !core->faceData ||
            core->faceDataCount <= 0)
            continue;
        const BFBFaceData *d = BFB_FindFaceEntry(core, e.face.id);
        if (!d || !d->geometry.valid)
            continue;
        BFBFace f;
        BFB_MakeCoreFace(&e.face, &f, sx, sy);
        const int32_t x = f.rect.x, y = f.rect.y, w = f.rect.width, h = f.rect.height;
        BFBFaceGeometry mapped = d->geometry;
        mapped.boxWidth = w;
        mapped.boxHeight = h;
        mapped.centreX = x + w / 2;
        mapped.centreY = y + h / 2;
        // Needs the target box set above; the radius below is taken from the scaled points.
        BFB_ScaleGeometry(&d->geometry, &mapped);
        const BFBWarpRegionDesc region = {3, x + w / 2, y + h / 2, BFB_SlimmingRadius(&mapped), 0, 0, 0, -45};
        // The call runs even when added is already true, so later faces still get their region.
        added |= warp->ops->addRegion(warp, &region, nullptr) == SFB_OK;
    }
    SFBResult r = SFB_NOTHING_TO_DO;
    if (added) {
        // A format without a resampling job (-4) has nothing to slim; any other
        // failure (out of memory) is reported rather than passed off as nothing to do.
        r = warp->ops->apply(core, warp, &core->image, &core->image, 0, 0);
        if (r == SFB_INVALID_ARGUMENT)
            r = SFB_NOTHING_TO_DO;
    }
    warp->ops->destroy(warp);
    return r;
}
