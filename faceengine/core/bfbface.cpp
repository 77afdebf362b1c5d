/*
 * Builds the core's face records, rescales them between image sizes and frees the per-face
 * analysis. A record starts in BFB_FaceFromRecord in image coordinates, and BFB_MakeCoreFace then
 * scales its boxes. Both pass on the landmark pointer without copying the points, so the landmark
 * block must outlive the faces made from it.
 */
#include "faceengine/core/bfbface.h"

#include <algorithm>
#include <cstring>

void BFB_FaceFromRecord(const SFBFaceRecord *r, int32_t width, int32_t height, BFBFace *out)
{
    std::memset(out, 0, sizeof *out);
    out->size = BFB_FACE_SIZE;
    out->id = r->id;
    out->rect = {r->x, r->y, r->width, r->height};
    out->angle = r->angle;
    out->landmarks = r->analysis;
    out->landmarkCount = r->landmarkCount;
    // The class entry follows the last landmark; a count beyond the block is not read.
    if (r->analysis && r->landmarkCount < uint32_t(SFB_ANALYSIS_ENTRY_COUNT)) {
        out->classValueA = r->analysis[r->landmarkCount].x;
        out->classValueB = r->analysis[r->landmarkCount].y;
    }

    const int64_t a = r->leftEyeX, b = r->leftEyeY, c = r->rightEyeX, d = r->rightEyeY;
    const int64_t dist2 = (a - c) * (a - c) + (b - d) * (b - d);
    // The squares are summed in 64 bits and capped to what the 32-bit root accepts. Coinciding
    // eyes give 0 and leave both eye boxes empty.
    const int64_t n = BFB_ISqrt(uint32_t(std::min<int64_t>(dist2, 0xFFFFFFFF)));
    if (n == 0)
        return;
    const int64_t W = width, H = height;
    const int64_t limit =
        std::min({2 * a, 2 * b, 2 * c, 2 * d, 2 * W - 2 * a, 2 * H - 2 * b, 2 * W - 2 * c, 2 * H - 2 * d});
    // Both squares share one side: half the eye distance, cut so that neither crosses the image
    // edge. Eyes at (10,50) and (90,50) in a 200 x 100 image give 40, cut to 20, so the left box
    // starts at (0,40).
    const int32_t side = int32_t(std::max<int64_t>(std::min(n / 2, limit), INT32_MIN));
    const int32_t half = side / 2;
    out->leftEyeBox = {int32_t(a) - half, int32_t(b) - half, side, side};
    out->rightEyeBox = {int32_t(c) - half, int32_t(d) - half, side, side};
}

static BFBRect scaleBox(const BFBRect &r, int32_t sx, int32_t sy)
{
    BFBRect out;
    BFB_ScaleRect(&r, &out, sx, sy);
    return out;
}

void BFB_MakeCoreFace(const BFBFace *src, BFBFace *dst, int32_t sx, int32_t sy)
{
    // Working from a copy lets src and dst be the same face. In a separate dst, classValueA keeps
    // its old value.
    const BFBFace s = *src;
    dst->size = BFB_FACE_SIZE;
    dst->id = s.id;
    dst->angle = s.angle;
    dst->secondAngle = s.secondAngle;
    dst->landmarks = s.landmarks;
    dst->landmarkCount = s.landmarkCount;
    dst->classValueB = s.classValueB;
    dst->rect = scaleBox(s.rect, sx, sy);
    dst->leftEyeBox = scaleBox(s.leftEyeBox, sx, sy);
    dst->rightEyeBox = scaleBox(s.rightEyeBox, sx, sy);
    dst->mouthBox = scaleBox(s.mouthBox, sx, sy);
}

int32_t BFB_Pow2Step(int32_t n)
{
    if (n <= 1)
        return 1;
    const int64_t p = int64_t(1) << BFB_Log2Floor(uint32_t(n));
    // For 12 the distances to 8 and 16 are both 4, so 8 is kept; 13 gives 16. The last test keeps
    // the result within int32_t.
    return int32_t(n - p > 2 * p - n && 2 * p <= INT32_MAX ? 2 * p : p);
}

void BFB_FreeFaceData(SFBAllocator *allocator, BFBFaceData *data, int32_t count)
{
    if (!allocator || !data)
        return;
    // The arrays hang off the entries, so they go before the block that holds their pointers.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t *&limits : data[i].lipTrace.limits) {
            allocator->ops->free(allocator, limits);
            limits = nullptr;
        }
    allocator->ops->free(allocator, data);
}
