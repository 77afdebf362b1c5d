#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbmorph.h"
#include "faceengine/analysis/bfbregions.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbskinsmoothing.h"
#include "faceengine/util/bfbmath.h"

namespace
{

bool sideways(int32_t angle)
{
    const int32_t a = std::abs(angle);
    return a >= 46 && a <= 134;
}

// Grows each face entry's small box toward where its skin continues.
void growSmallBoxes(BFBCore *core, int32_t faces, int32_t Ws, int32_t Hs)
{
    for (int32_t i = 0; i < faces; ++i) {
        BFBRect &b = core->entries[i].smallBox;
        if (sideways(core->entries[i].face.angle)) {
            b.y = std::max(0, b.y - (b.height >> 2));
            b.height = std::min(b.height + (b.height >> 1), Hs - 1 - b.y);
            b.x = std::max(0, b.x - (b.width >> 1));
            b.width = std::min(2 * b.width, Ws - 1 - b.x);
        } else {
            b.y = std::max(0, b.y - (b.height >> 1));
            b.height = std::min(2 * b.height, Hs - 1 - b.y);
            b.x = std::max(0, b.x - (b.width >> 2));
            b.width = std::min(b.width + (b.width >> 1), Ws - 1 - b.x);
        }
    }
}

bool boxesOverlap(const BFBRegion &a, const BFBRegion &b)
{
    return std::max(a.minX, b.minX) <= std::min(a.maxX, b.maxX) &&
           std::max(a.minY, b.minY) <= std::min(a.maxY, b.maxY);
}

// Ties every region to the face entry holding most of its pixels.
void tieToFaces(BFBCore *core, BFBRegionList *list, int32_t faces)
{
    for (BFBRegion *r = BFB_FirstRegion(list); r; r = BFB_NextRegion(list, r)) {
        if (!r->live)
            continue;
        for (int32_t i = 0; i < faces; ++i) {
            const BFBRect &b = core->entries[i].smallBox;
            uint32_t count = 0;
            for (int32_t k = 0; k < r->pixelCount; ++k) {
                const BFBPoint p = r->points[k];
                count += p.x >= b.x && p.x < b.x + b.width && p.y >= b.y && p.y < b.y + b.height;
            }
            if (count > r->faceOverlap) {
                r->faceOverlap = count;
                r->linkedFace = &core->entries[i];
            }
        }
    }
}

void mergeOverlapping(BFBRegionList *list)
{
    for (BFBRegion *A = BFB_FirstRegion(list); A; A = BFB_NextRegion(list, A)) {
        if (!A->live)
            continue;
        for (BFBRegion *B = BFB_FirstRegion(list); B; B = BFB_NextRegion(list, B)) {
            if (B == A || !B->live || !boxesOverlap(*A, *B))
                continue;
            A->minX = std::min(A->minX, B->minX);
            A->minY = std::min(A->minY, B->minY);
            A->maxX = std::max(A->maxX, B->maxX);
            A->maxY = std::max(A->maxY, B->maxY);
            if (B->faceOverlap != 0) {
                if (B->linkedFace == A->linkedFace) {
                    A->faceOverlap += B->faceOverlap;
                } else if (A->faceOverlap < B->faceOverlap) {
                    A->faceOverlap = B->faceOverlap;
                    A->linkedFace = B->linkedFace;
                }
            }
            B->live = 0;
        }
    }
}

} // namespace

SFBResult BFB_SkinRegions(BFBCore *core)
{
    SFBAllocator *a = core->allocator;
    SFBImage &M = core->scratch[0];
    const int32_t Ws = M.width, Hs = M.height;
    const size_t area = size_t(Ws) * size_t(Hs);
    uint8_t *m = M.planes[0].data;
    SFBImage Mc;
    SFBResult r = BFB_AllocGrayImage(a, &Mc, Ws, Hs);
    if (r != SFB_OK)
        return r;
    std::memcpy(Mc.planes[0].data, m, area);
    BFBRegionList list;
    BFB_InitRegionList(&list);
    auto finish = [&](SFBResult code) {
        BFB_FreeImage(a, &Mc);
        BFB_FreeRegionList(a, &list);
        return code;
    };

    uint32_t N = 0;
    for (size_t i = 0; i < area; ++i) {
        if (m[i] == 1)
            m[i] = 0;
        N += m[i] != 0;
    }
    if (N < 5)
        return finish(SFB_NOTHING_TO_DO);

    const int32_t faces = core->entryCount;
    growSmallBoxes(core, faces, Ws, Hs);
    const BFBFaceEntry *best = nullptr;
    int64_t bestArea = 0, largestArea = 0;
    for (int32_t i = 0; i < faces; ++i) {
        const BFBRect &f = core->entries[i].face.rect;
        const int64_t fa = int64_t(f.width) * f.height;
        largestArea = std::max(largestArea, fa);
        if (core->entries[i].valid && fa > bestArea) {
            bestArea = fa;
            best = &core->entries[i];
        }
    }
    if (faces > 0 && !best)
        return finish(SFB_NOTHING_TO_DO);

    const int64_t K = core->imageState == 0 ? 2048 : 205;
    const int64_t analysisArea = int64_t(core->analysisWidth) * int64_t(core->analysisHeight);
    if (core->smoothingType == 3) {
        r = BFB_MorphGrow3x3(a, m, uint32_t(Ws), uint32_t(Hs), m, 0, 254);
        if (r == SFB_OK)
            r = BFB_MorphGrow3x3(a, m, uint32_t(Ws), uint32_t(Hs), m, 254, 0);
    } else if (faces > 0 &&
               int64_t(N) < BFB_RoundShift64(K * best->smallBox.width * best->smallBox.height, 10)) {
        r = BFB_MorphGrow3x3(a, m, uint32_t(Ws), uint32_t(Hs), m, 254, 0);
    } else if (faces == 0 || analysisArea / 8 < largestArea) {
        r = BFB_MorphGrow3x3(a, m, uint32_t(Ws), uint32_t(Hs), m, 0, 254);
    }
    if (r != SFB_OK)
        return finish(r);

    r = BFB_FindRegions(core, &M, &list, nullptr, 254);
    if (r == SFB_OK)
        r = BFB_LimitRegions(&list, uint32_t(core->regionThreshold));
    if (r != SFB_OK)
        return finish(r);

    if (faces > 0) {
        tieToFaces(core, &list, faces);
        if (core->smoothingMode != 2) {
            bool any = false;
            for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g)) {
                if (g->live && g->faceOverlap == 0)
                    g->live = 0;
                any |= g->live != 0;
            }
            if (!any)
                return finish(SFB_NOTHING_TO_DO);
        }
    }

    std::memset(m, 0, area);
    for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g)) {
        if (!g->live)
            continue;
        const int32_t bw = g->maxX - g->minX + 1;
        for (int32_t y = g->minY; y <= g->maxY; ++y)
            for (int32_t x = g->minX; x <= g->maxX; ++x)
                if (g->mask[size_t(y - g->minY) * size_t(bw) + size_t(x - g->minX)] == 3)
                    m[size_t(y) * size_t(Ws) + size_t(x)] = 2;
    }
    mergeOverlapping(&list);
    r = BFB_MorphGrowRadius(a, m, uint32_t(Ws), uint32_t(Hs), m, 2, 0, 254);
    if (r != SFB_OK)
        return finish(r);
    const uint8_t *mc = Mc.planes[0].data;
    for (size_t i = 0; i < area; ++i)
        if (m[i] == 0 && mc[i] != 0)
            m[i] = 1;
    BFB_FreeImage(a, &Mc);

    if (faces == 0 && !(core->flags & 1))
        return finish(SFB_OK);
    int32_t capacity = std::max(core->runFaceCount, 0) + BFB_SPARE_FACE_ENTRIES;
    if (!core->entries) {
        capacity = BFB_SPARE_FACE_ENTRIES;
        core->entries =
            static_cast<BFBFaceEntry *>(a->ops->allocate(a, capacity * uint32_t(sizeof(BFBFaceEntry))));
        if (!core->entries)
            return finish(SFB_OUT_OF_MEMORY);
        std::memset(core->entries, 0, size_t(capacity) * sizeof(BFBFaceEntry));
    }
    const uint32_t fx = uint32_t(uint64_t(core->analysisWidth) * 1024 / uint32_t(Ws));
    const uint32_t fy = uint32_t(uint64_t(core->analysisHeight) * 1024 / uint32_t(Hs));
    auto up = [](int64_t v, uint32_t f) { return int32_t(BFB_RoundShift64(v * f, 10)); };
    int32_t appended = 0;
    for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g)) {
        // Region entries never pass the array, whatever the face count.
        if (!g->live || appended >= BFB_SPARE_FACE_ENTRIES || core->entryCount >= capacity)
            continue;
        BFBFaceEntry &e = core->entries[core->entryCount];
        std::memset(&e, 0, sizeof e);
        e.face.size = BFB_FACE_ENTRY_SIZE;
        const int32_t w = g->maxX - g->minX + 1, h = g->maxY - g->minY + 1;
        e.smallBox = {g->minX, g->minY, w, h};
        e.face.rect = {up(g->minX, fx), up(g->minY, fy), up(w, fx), up(h, fy)};
        e.faceLinked = (g->faceOverlap > uint32_t(g->pixelCount) / 16 ||
                        (core->smoothingMode == 1 && faces == 0 && (core->flags & 1)))
                           ? 1
                           : 0;
        if (e.faceLinked && g->linkedFace) {
            e.face.leftEyeBox = g->linkedFace->face.leftEyeBox;
            e.face.rightEyeBox = g->linkedFace->face.rightEyeBox;
            e.face.mouthBox = g->linkedFace->face.mouthBox;
        }
        ++core->entryCount;
        ++appended;
    }
    return finish(SFB_OK);
}
