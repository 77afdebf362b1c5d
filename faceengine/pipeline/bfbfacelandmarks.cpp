// Before a landmark-based step trusts a face's landmarks they are checked
// (inside the image, upright eyes above the mouth once the eye line is level),
// and the six inner-lip points 62..67 are placed: on the edges of the mouth
// opening when it can be found, else on a spline through the mouth corners.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbpointlists.h"
#include "faceengine/analysis/bfbsplines.h"
#include "faceengine/core/sfbdetect.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Inner-lip pairs: point 62 + k lies between mouth points kPairs[k][0] and
// kPairs[k][1] on the upper edge, 65 + k on the lower.
constexpr uint32_t kPairs[3][2] = {{33, 42}, {35, 41}, {37, 40}};

// The mouth opening's upper and lower edge as two point lists (image pixels),
// from the lip contour kept for the face. False when it cannot be searched.
bool mouthEdges(BFBCore *core, const BFBFaceEntry &entry, uint32_t sx, uint32_t sy)
{
    BFBFace copy = entry.face;
    BFB_MakeCoreFace(&entry.face, &copy, int32_t(sx), int32_t(sy));
    const SFBImage &image = core->image;
    if (!BFB_CheckRect(&copy.rect, &copy.leftEyeBox, &copy.rightEyeBox, core->width, core->height))
        return false;
    if (image.width == 0 || image.height == 0 || image.format == 0 || !image.planes[0].data)
        return false;
    const BFBFaceData *d = BFB_FindFaceEntry(core, entry.face.id);
    if (!d || d->lipTrace.contourValid != 1 || !d->lipTrace.limits[0] || !d->lipTrace.limits[1] ||
        !d->lipTrace.limits[2] || d->lipTrace.columnEnd <= d->lipTrace.columnStart)
        return false;
    if (!entry.active || !copy.leftEyeBox.width || !copy.leftEyeBox.height || !copy.rightEyeBox.width ||
        !copy.rightEyeBox.height)
        return false;
    const int32_t f = BFB_MouthSearchFactor(core->width, core->height);
    int32_t a = 0;
    BFB_EyeLineAngle(&copy.leftEyeBox, &copy.rightEyeBox, copy.angle, &a, nullptr);
    if (a >= -7 && a <= 7)
        a = 0;
    int32_t centre[2], size[2];
    if (!BFB_MouthBoxFromEyes(&copy.rect, &copy.leftEyeBox, &copy.rightEyeBox, a, centre, size))
        return false;
    auto reduce = [f](int32_t v) { return BFB_RoundShift(int32_t(int64_t(v) * 1024 / f), 10); };
    const BFBPoint M{centre[0], centre[1]};
    const int32_t mw = size[0], mh = size[1];
    const BFBPoint rm{reduce(M.x), reduce(M.y)}, rsize{reduce(mw), reduce(mh)};
    const int32_t pw = rsize.x, ph = rsize.y;
    if (pw <= 0 || ph <= 0 || mw <= 0)
        return false;
    SFBAllocator *al = core->allocator;
    uint8_t *luma = nullptr, *cr = nullptr;
    if (BFB_CropRegionYUV(&al, &image, &rm, &rsize, a, f, &luma, &cr) != SFB_OK)
        return false;
    auto *A = static_cast<int32_t *>(al->ops->allocate(al, uint32_t(std::max(pw, mw)) * 4u));
    auto *B = static_cast<int32_t *>(al->ops->allocate(al, uint32_t(std::max(pw, mw)) * 4u));
    auto *mask = static_cast<uint8_t *>(al->ops->allocate(al, uint32_t(pw) * uint32_t(ph)));
    auto *points = static_cast<BFBPoint *>(al->ops->allocate(al, uint32_t(mw) * 16u));
    auto *source = static_cast<int32_t *>(al->ops->allocate(al, uint32_t(pw) * 4u));
    bool found = false;
    if (A && B && mask && points && source &&
        BFB_MouthContour(al, reduce(copy.rect.width), pw, ph, luma, cr, &d->lipTrace, mask, A, B) == SFB_OK) {
        for (int32_t i = 0; i < pw; ++i) {
            A[i] *= f;
            B[i] *= f;
        }
        // Stretched from a copy: a list stretched in place reads entries it already wrote.
        std::memcpy(source, A, size_t(pw) * 4u);
        BFB_ResamplePoints(source, pw, A, mw);
        std::memcpy(source, B, size_t(pw) * 4u);
        BFB_ResamplePoints(source, pw, B, mw);
        BFBPoint *upper = points, *lower = points + mw;
        for (int32_t i = 0; i < mw; ++i) {
            upper[i] = {M.x - mw / 2 + i, M.y - mh / 2 + A[i]};
            lower[i] = {M.x - mw / 2 + i, M.y - mh / 2 + B[i]};
        }
        // The patch was sampled turned by a; the points turn back by minus a.
        BFB_RotatePoints(upper, mw, M, -a, upper);
        BFB_RotatePoints(lower, mw, M, -a, lower);
        BFBPoint *L = entry.face.landmarks;
        for (int k = 0; k < 3; ++k)
            BFB_FitFaceContour(L, kPairs[k][0], kPairs[k][1], mw, upper, lower, &L[62 + k], &L[65 + k]);
        found = true;
    }
    al->ops->free(al, luma);
    al->ops->free(al, cr);
    al->ops->free(al, A);
    al->ops->free(al, B);
    al->ops->free(al, mask);
    al->ops->free(al, points);
    al->ops->free(al, source);
    return found;
}

// Places the inner-lip points still at x = 0 on splines through the mouth
// corners and the points already placed. 0; 97 this face left unfinished; -3.
SFBResult splinePoints(SFBAllocator *al, BFBPoint *L)
{
    const bool alongX = std::abs(L[32].y - L[38].y) < std::abs(L[32].x - L[38].x);
    BFBPoint lists[2][5];
    uint32_t counts[2];
    int64_t xs[2][6], ys[2][6], y2[2][6];
    for (int l = 0; l < 2; ++l) {
        uint32_t n = 0;
        lists[l][n++] = L[32];
        for (int k = 0; k < 3; ++k)
            if (L[62 + 3 * l + k].x != 0 && L[62 + 3 * l + k].y != 0)
                lists[l][n++] = L[62 + 3 * l + k];
        lists[l][n++] = L[38];
        counts[l] = alongX ? BFB_SplitPointsXY(lists[l], xs[l], ys[l], n)
                           : BFB_SplitPointsYX(lists[l], xs[l], ys[l], n);
        const SFBResult r = alongX ? BFB_SplineInit(&al, xs[l], ys[l], int32_t(n), y2[l])
                                   : BFB_SplineInit(&al, ys[l], xs[l], int32_t(n), y2[l]);
        if (r != SFB_OK)
            return r;
    }
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 3; ++k) {
            BFBPoint &p = L[62 + 3 * l + k];
            if (p.x != 0)
                continue;
            const BFBPoint &a = L[kPairs[k][0]], &b = L[kPairs[k][1]];
            const int32_t n = int32_t(counts[l]);
            int64_t value = 0;
            if (alongX) {
                p.x = (a.x + b.x) / 2;
                BFB_SplineEval(xs[l], ys[l], y2[l], n, p.x, &value);
                p.y = int32_t(value);
            } else {
                p.y = (a.y + b.y) / 2;
                BFB_SplineEval(ys[l], xs[l], y2[l], n, p.y, &value);
                p.x = int32_t(value);
            }
        }
    return SFB_OK;
}

} // namespace

int32_t BFB_MouthSearchFactor(int32_t width, int32_t height)
{
    const int64_t m = std::max({int64_t(width), int64_t(height), int64_t(1024)});
    return BFB_Pow2Step(int32_t((((m * 256) >> 17) + 1) >> 1));
}

int32_t BFB_CheckFaceLandmarks(BFBCore *core, int32_t width, int32_t height, const BFBFaceEntry *entry)
{
    if (!entry || !BFB_LandmarksInside(entry->face.landmarks, width, height))
        return 0;
    const BFBFaceData *d = BFB_FindFaceEntry(core, entry->face.id);
    const int32_t ref = d && d->landmarkWidth ? d->landmarkWidth : entry->face.rect.width;
    // The levelled copy lives on the stack: the check never depends on memory.
    BFBPoint P[62];
    if (BFB_UprightLandmarksInto(ref, &entry->face, P) != SFB_OK)
        return 1;
    bool ok = BFB_CheckPointOrder(P, BFB_LeftEyeContour) && BFB_CheckPointOrder(P, BFB_RightEyeContour);
    for (int i = 13; ok && i <= 17; ++i)
        ok = P[i].x < P[18].x;
    ok = ok && P[12].x < P[18].x;
    for (int i = 19; ok && i <= 23; ++i)
        ok = P[12].x < P[i].x;
    int32_t lowestEye = P[12].y;
    for (int i = 13; i <= 23; ++i)
        lowestEye = std::max(lowestEye, P[i].y);
    for (int i = 32; ok && i <= 43; ++i)
        ok = lowestEye < P[i].y;
    return ok ? 1 : 0;
}

SFBResult BFB_PrepareAllFaces(BFBCore *core, BFBFaceEntry *entries, int32_t count, uint32_t sx, uint32_t sy)
{
    if (!core || !entries || count <= 0)
        return SFB_NOTHING_TO_DO;
    SFBResult result = SFB_NOTHING_TO_DO;
    for (int32_t i = 0; i < count; ++i) {
        BFBFaceEntry &e = entries[i];
        BFBPoint *L = e.face.landmarks;
        if (!e.landmarksValid || !L)
            continue;
        bool prepared = false;
        for (int k = 62; k <= 67 && !prepared; ++k)
            prepared = L[k].x != 0 || L[k].y != 0;
        if (!prepared) {
            mouthEdges(core, e, sx, sy);
            const SFBResult r = splinePoints(core->allocator, L);
            if (r != SFB_OK && r != SFB_NOTHING_TO_DO)
                return r;
            if (r != SFB_OK)
                continue;
        }
        result = SFB_OK;
    }
    return result;
}
