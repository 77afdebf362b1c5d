/*
 * Keeps one record per face between calls and maps what it holds onto the face's current box.
 * BFB_RefreshFaceData clears records whose landmarks moved and adds zeroed ones for faces without
 * a record; it may replace the array, so entry pointers taken before it must be looked up again.
 * Eyes and cheeks are stored relative to the face box, with the box width they were measured at,
 * and are scaled by the ratio of widths when read. BFB_FindFaceRegions stands apart: it searches
 * the pixels of one eye box for a small bright spot.
 */
#include "faceengine/pipeline/bfbfacedata.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/analysis/bfbregions.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Two inclusive ranges of 12 landmarks fill the 24 key points; the highest index, 43, is why keyOf
// asks for at least 44 landmarks.
constexpr int kKeyGroups[2][2] = {{12, 23}, {32, 43}};

bool keyOf(const BFBFace *face, BFBPoint key[24])
{
    if (!face || !face->landmarks || face->landmarkCount < 44 || face->rect.width <= 0)
        return false;
    bool any = false;
    int k = 0;
    for (const auto &g : kKeyGroups)
        for (int i = g[0]; i <= g[1]; ++i, ++k) {
            const BFBPoint p = face->landmarks[i];
            // Landmarks that are all (0, 0) count as absent, and the key is then reported as
            // unusable.
            any |= p.x != 0 || p.y != 0;
            // Both axes are divided by the box width, so 1024 is one width in either direction. A
            // point at x 150 in a box starting at 100 and 200 wide gives 50 * 1024 / 200 = 256.
            key[k].x = int32_t((int64_t(p.x) - face->rect.x) * 1024 / face->rect.width);
            key[k].y = int32_t((int64_t(p.y) - face->rect.y) * 1024 / face->rect.width);
        }
    return any;
}

// v measured at width `from`, brought to width `to`, rounded.
int32_t rescale(int32_t v, int32_t to, int32_t from)
{
    if (from <= 0 || to == from)
        return v;
    // The value is doubled before the division so that one bit is left to round with: 5 brought
    // from width 4 to 3 gives 30 / 4 = 7, then 7 / 2 rounds to 4.
    return int32_t(BFB_RoundShift64(int64_t(v) * to * 2 / from, 1));
}

} // namespace

BFBFaceData *BFB_FindFaceEntry(BFBCore *core, int32_t faceId)
{
    if (!core || !core->faceData)
        return nullptr;
    for (int32_t i = 0; i < core->faceDataCount; ++i)
        if (core->faceData[i].faceId == faceId)
            return &core->faceData[i];
    return nullptr;
}

void BFB_SetLandmarkKey(BFBFaceData *entry, const BFBFace *face)
{
    entry->landmarkWidth = face->rect.width;
    entry->hasLandmarkKey = keyOf(face, entry->landmarkKey) ? 1 : 0;
}

bool BFB_LandmarksChanged(const BFBFaceData *entry, const BFBFace *face)
{
    BFBPoint key[24];
    if (!entry->hasLandmarkKey || !keyOf(face, key))
        return false; // without landmarks on either side there is nothing to compare
    const int64_t smaller = std::max(1, std::min(entry->landmarkWidth, face->rect.width));
    for (int k = 0; k < 24; ++k) {
        const int64_t dx = std::llabs(int64_t(key[k].x) - entry->landmarkKey[k].x);
        const int64_t dy = std::llabs(int64_t(key[k].y) - entry->landmarkKey[k].y);
        // A key difference times the width, over 1024, is a distance in pixels. At width 200 a
        // difference of 10 gives 2000 and passes, 11 gives 2200 and exceeds 2048.
        if (std::max(dx, dy) * smaller > 2 * 1024)
            return true;
    }
    return false;
}

void BFB_ClearFaceEntry(SFBAllocator *a, BFBFaceData *entry)
{
    for (int32_t *&limits : entry->lipTrace.limits) {
        // Freed before the memset below wipes the pointers. The zeroed entry is also what marks a
        // slot as free to claim.
        a->ops->free(a, limits);
        limits = nullptr;
    }
    std::memset(entry, 0, sizeof *entry);
}

SFBResult BFB_RefreshFaceData(BFBCore *core, const BFBFace *faces, int32_t count)
{
    SFBAllocator *a = core->allocator;
    int32_t missing = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Without usable ids no face can be matched to a record, so each one counts as missing.
        BFBFaceData *d = core->facesWithoutIds ? nullptr : BFB_FindFaceEntry(core, faces[i].id);
        if (d && BFB_LandmarksChanged(d, &faces[i]))
            BFB_ClearFaceEntry(a, d); // the face claims a free entry again below
        // An entry cleared just above now has id 0, so its face is counted as missing too.
        if (!d || d->faceId == 0)
            ++missing;
    }
    if (missing == 0)
        return SFB_OK;
    const int64_t total = int64_t(core->faceDataCount) + missing;
    // Computed in 64 bits because the allocator takes a 32-bit size; a larger total is treated
    // like a failed allocation.
    const uint64_t bytes = uint64_t(total) * sizeof(BFBFaceData);
    auto *grown =
        bytes <= 0xFFFFFFFFu ? static_cast<BFBFaceData *>(a->ops->allocate(a, uint32_t(bytes))) : nullptr;
    // The old array stays in use on this path, though entries cleared in the loop above remain
    // cleared.
    if (!grown)
        return SFB_OUT_OF_MEMORY;
    std::memset(grown, 0, size_t(bytes));
    if (core->faceData && core->faceDataCount > 0)
        std::memcpy(grown, core->faceData, size_t(core->faceDataCount) * sizeof(BFBFaceData));
    a->ops->free(a, core->faceData); // the arrays of the entries moved with them
    core->faceData = grown;
    core->faceDataCount = int32_t(total);
    return SFB_OK;
}

void BFB_ForgetFace(BFBCore *core, int32_t faceId)
{
    if (!core || !core->faceData)
        return;
    // Goes through the whole array, so duplicates of an id are cleared as well; the slots stay in
    // place for reuse.
    for (int32_t i = 0; i < core->faceDataCount; ++i)
        if (core->faceData[i].faceId == faceId)
            BFB_ClearFaceEntry(core->allocator, &core->faceData[i]);
}

bool BFB_EyesForFace(const BFBFaceData *d, const BFBRect *box, BFBEyeRecord *left, BFBEyeRecord *right)
{
    if (!d || !box || !d->eyesFound)
        return false;
    const int32_t to = box->width, from = d->eyeFaceWidth;
    const bool turned = d->eyeQuadrant == 90 || d->eyeQuadrant == -90;
    auto place = [&](const BFBEyeRecord &e, BFBEyeRecord *out) {
        if (!out)
            return;
        *out = e;
        // Positions are scaled and then offset by the box, sizes only scaled. An eye at x 20
        // measured at face width 100 lands at 40 + 30 = 70 in a box at x 40, 150 wide.
        out->x = box->x + rescale(e.x, to, from);
        out->y = box->y + rescale(e.y, to, from);
        out->width = rescale(e.width, to, from);
        out->height = rescale(e.height, to, from);
        out->spare = box->y + rescale(e.spare, to, from);
        out->centreX = box->x + rescale(e.centreX, to, from);
        out->centreY = box->y + rescale(e.centreY, to, from);
        out->radius = rescale(e.radius, to, from);
        // Lid limits are columns for a face turned a quarter.
        const int32_t origin = turned ? box->x : box->y;
        out->upperLimit = origin + rescale(e.upperLimit, to, from);
        out->lowerLimit = origin + rescale(e.lowerLimit, to, from);
    };
    place(d->leftEye, left);
    place(d->rightEye, right);
    return true;
}

bool BFB_CheeksForFace(const BFBFaceData *d, const BFBRect *box, BFBRect *left, BFBRect *right)
{
    if (!d || !box || !d->blushReady)
        return false;
    const int32_t to = box->width, from = d->blushFaceWidth;
    auto place = [&](const BFBRect &r, BFBRect *out) {
        if (out)
            *out = {box->x + rescale(r.x, to, from), box->y + rescale(r.y, to, from),
                    rescale(r.width, to, from), rescale(r.height, to, from)};
    };
    place(d->leftCheekBox, left);
    place(d->rightCheekBox, right);
    return true;
}

SFBResult BFB_FindFaceRegions(BFBCore *core, const int32_t *stride, const uint8_t *plane,
                              const BFBEyeRecord *eye, BFBPoint *out)
{
    if (!core || !stride || !plane || !eye || !out || eye->width <= 0 || eye->height <= 0 || eye->x < 0 ||
        eye->y < 0)
        return -1;
    uint32_t hist[256] = {};
    for (int32_t y = 0; y < eye->height; ++y) {
        const uint8_t *p = plane + int64_t(eye->y + y) * *stride + eye->x;
        for (int32_t x = 0; x < eye->width; ++x)
            ++hist[p[x]];
    }
    // Finds the brightest value present in the eye box; the mask below marks only pixels of
    // exactly that value.
    int32_t L = 255;
    while (L > 0 && hist[L] == 0)
        --L;
    if (L < 241)
        return -1;
    SFBImage mask{};
    SFBResult r = BFB_AllocGrayImage(core->allocator, &mask, eye->width, eye->height);
    if (r != SFB_OK)
        return r;
    mask.format = SFB_FORMAT_GREY;
    for (int32_t y = 0; y < eye->height; ++y) {
        const uint8_t *p = plane + int64_t(eye->y + y) * *stride + eye->x;
        uint8_t *m = mask.planes[0].data + int64_t(y) * mask.planes[0].stride;
        for (int32_t x = 0; x < eye->width; ++x)
            m[x] = p[x] == L ? 1 : 0;
    }
    BFBRegionList list;
    BFB_InitRegionList(&list);
    r = BFB_FindRegions(core, &mask, &list, nullptr, 1);
    int64_t A = 0;
    const BFBRegion *largest = nullptr;
    for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g)) {
        const int64_t area = int64_t(g->maxX - g->minX + 1) * (g->maxY - g->minY + 1);
        if (area > A) {
            A = area;
            largest = g;
        }
    }
    SFBResult result = -1;
    // `largest` is tested first because A is 0 without a region. A is a bounding-box area: in a 40
    // by 20 eye a spot box of 80 pixels gives 10 and is accepted, one of 81 gives 9 and is
    // refused.
    if (r == SFB_OK && largest && int64_t(eye->width) * eye->height / A > 9) {
        // The region is in mask coordinates, so the eye's corner is added. For columns 4 to 7 the
        // centre is 4 + 5 / 2 = 6 before that.
        out->x = largest->minX + (largest->maxX - largest->minX + 2) / 2 + eye->x;
        out->y = largest->minY + (largest->maxY - largest->minY + 2) / 2 + eye->y;
        // Running out of memory is passed on; other failures of the search are reported as no
        // highlight.
        result = SFB_OK;
    } else if (r == SFB_OUT_OF_MEMORY) {
        result = r;
    }
    BFB_FreeRegionList(core->allocator, &list);
    BFB_FreeImage(core->allocator, &mask);
    return result;
}
