/*
 * Decides whether a face's landmarks are usable and lays them out level. One test checks the order
 * of an eye's lid points, another the image limits. The levelled copy takes its turning angle from
 * the centres of the two eye boxes and falls back to the face's own angle when they give none.
 */
#include "faceengine/analysis/bfblandmarkgeometry.h"

#include "faceengine/core/bfbface.h"
#include "faceengine/util/bfbmath.h"

const uint8_t BFB_LeftEyeContour[6] = {12, 17, 16, 15, 14, 13};
const uint8_t BFB_RightEyeContour[6] = {21, 20, 19, 18, 23, 22};

int32_t BFB_CheckPointOrder(const BFBPoint *P, const uint8_t L[6])
{
    if (!P || !L)
        return 0;
    const BFBPoint &p0 = P[L[0]], &p1 = P[L[1]], &p2 = P[L[2]], &p3 = P[L[3]], &p4 = P[L[4]], &p5 = P[L[5]];
    // The comparisons are strict, so lid points sharing a column fail, and so does an all-zero
    // set.
    const bool upper = p3.x < p2.x && p2.x < p1.x && p1.x < p0.x;
    const bool lower = p3.x < p4.x && p4.x < p5.x && p5.x < p0.x;
    // With y growing downward, both upper lid points must lie above both lower ones.
    const bool open = p2.y < p4.y && p2.y < p5.y && p1.y < p4.y && p1.y < p5.y;
    return upper && lower && open ? 1 : 0;
}

int32_t BFB_LandmarksInside(const BFBPoint *P, int32_t width, int32_t height)
{
    if (!P)
        return 0;
    auto inside = [&](int first, int last) {
        for (int i = first; i <= last; ++i)
            if (P[i].x < 0 || P[i].x >= width || P[i].y < 0 || P[i].y >= height)
                return false;
        return true;
    };
    // Reads up to index 67, so the array needs at least 68 points.
    if (!inside(12, 23) || !inside(32, 43) || !inside(62, 67))
        return 0;
    // One point with both coordinates nonzero is enough to accept the set.
    for (int i = 0; i <= 61; ++i)
        if (P[i].x != 0 && P[i].y != 0)
            return 1;
    return 0;
}

void BFB_EyeLineAngle(const BFBRect *r1, const BFBRect *r2, int32_t defaultAngle, int32_t *outAngle,
                      int32_t *outDistance)
{
    int32_t angle = defaultAngle, distance = 0;
    if (r1 && r2 && r1->width != 0 && r2->width != 0) {
        const BFBPoint c1{r1->x + r1->width / 2, r1->y + r1->height / 2};
        const BFBPoint c2{r2->x + r2->width / 2, r2->y + r2->height / 2};
        const int64_t dx = int64_t(c1.x) - c2.x, dy = int64_t(c1.y) - c2.y;
        const uint32_t d2 = uint32_t(dx * dx + dy * dy);
        if (d2 != 0) {
            distance = int32_t(BFB_ISqrt(d2));
            BFB_VectorAngle(c1, c2, &angle);
        }
    }
    if (outAngle)
        *outAngle = angle;
    if (outDistance)
        *outDistance = distance;
}

SFBResult BFB_UprightLandmarksInto(int32_t ref, const BFBFace *face, BFBPoint P[62])
{
    if (!face || !face->landmarks || !P || face->landmarkCount == 0 || ref == 0)
        return SFB_INVALID_ARGUMENT;
    int32_t angle = 0;
    BFB_EyeLineAngle(&face->leftEyeBox, &face->rightEyeBox, face->angle, &angle, nullptr);
    // Fixed point with 10 fraction bits: a face width of 300 over a ref of 200 gives 1536, which
    // takes x = 100 to 150. At least 62 landmarks must be present.
    const int64_t s = int64_t(face->rect.width) * 1024 / ref;
    const BFBPoint centre{face->rect.x + face->rect.width / 2, face->rect.y + face->rect.height / 2};
    for (int i = 0; i < 62; ++i) {
        BFBPoint p = face->landmarks[i];
        if (ref != face->rect.width) {
            p.x = int32_t(BFB_RoundShift64(p.x * s, 10));
            p.y = int32_t(BFB_RoundShift64(p.y * s, 10));
        }
        BFB_RotatePoint(p, centre, &P[i], angle);
    }
    return SFB_OK;
}

SFBResult BFB_UprightLandmarks(SFBAllocator **allocatorRef, int32_t ref, const BFBFace *face, BFBPoint **out)
{
    // Repeats the checks of BFB_UprightLandmarksInto before allocating, so the call below cannot
    // fail and its result needs no test.
    if (!allocatorRef || !*allocatorRef || !face || !face->landmarks || !out || face->landmarkCount == 0 ||
        ref == 0)
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *a = *allocatorRef;
    auto *P = static_cast<BFBPoint *>(a->ops->allocate(a, 62 * sizeof(BFBPoint)));
    if (!P)
        return SFB_OUT_OF_MEMORY;
    BFB_UprightLandmarksInto(ref, face, P);
    *out = P;
    return SFB_OK;
}
