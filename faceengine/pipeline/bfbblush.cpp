// Blush: the cheek boxes the face analysis placed, painted into a soft mask,
// limited to skin by the largest face's skin map, and blended toward the blush
// colour one region per face (overlapping regions joined).

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbskinmodel.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbmakeupcommon.h"
#include "faceengine/pipeline/bfbmakeupsteps.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/pipeline/bfbstepimages.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// A face without both eye boxes gets no blush. An entry whose face.size equals BFB_FACE_ENTRY_SIZE
// is refused too, the same rule skinMap applies when it picks the largest face.
bool eligible(const BFBFaceEntry &e)
{
    return e.face.size != BFB_FACE_ENTRY_SIZE && e.valid && e.face.leftEyeBox.width != 0 &&
           e.face.leftEyeBox.height != 0 && e.face.rightEyeBox.width != 0 && e.face.rightEyeBox.height != 0;
}

// A blur whose window is kept within the mask (a window wider than a small
// mask would refuse the blur).
SFBResult blurWithin(BFBCore *core, SFBImage &m, uint32_t window)
{
    const uint32_t side = uint32_t(std::min(m.width, m.height));
    // Too wide a window is cut to the largest odd number that fits: 50 on a side of 40 becomes 39,
    // and on a side of 41 it becomes 41.
    if (window > side)
        window = (side & 1) ? side : side - 1;
    return BFB_RepeatBoxBlur(core, &m, window, 4);
}

// Grey images are packed (stride = width): the stretch runs over all of it.
void stretch(SFBImage &m)
{
    BFB_StretchContrast(m.planes[0].data, m.planes[0].stride * m.height);
}

// The face's cheek boxes in mask units (p image pixels a mask pixel), read for
// the face box as it lies in this image. False without kept cheeks.
bool cheeks(const BFBFaceData *d, const BFBFace &T, int32_t p, BFBRect *left, BFBRect *right)
{
    // The outputs are written only on success. Each value is divided on its own and rounded toward
    // zero: with p = 4, x = 10 and width 30 become 2 and 7, and a cheek narrower than p gets width
    // 0.
    BFBRect l{}, r{};
    if (!BFB_CheeksForFace(d, &T.rect, &l, &r))
        return false;
    *left = {l.x / p, l.y / p, l.width / p, l.height / p};
    *right = {r.x / p, r.y / p, r.width / p, r.height / p};
    return true;
}

// The working image's skin map at the small copy's size: the largest face's
// model (the core's small image and first scratch image lent for the call).
SFBResult skinMap(BFBCore *core, const BFBBlushSizes &z, SFBImage *map)
{
    // The map is the caller's to free, also after a failure; BFB_Blush releases it at its single
    // exit.
    SFBAllocator *a = core->allocator;
    SFBImage small{};
    SFBResult r = BFB_CopyImage(a, &core->image, z.skinWidth, z.skinHeight, &small);
    if (r != SFB_OK)
        return r;
    r = BFB_AllocGrayImage(a, map, small.width, small.height);
    if (r != SFB_OK) {
        BFB_FreeImage(a, &small);
        return r;
    }
    // Zero stands for no skin. If no face qualifies below, the map stays empty and limitToSkin
    // clears the mask with it.
    std::memset(map->planes[0].data, 0, size_t(map->planes[0].stride) * size_t(map->height));
    const BFBFaceEntry *largest = nullptr;
    int64_t area = 0;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        const int64_t s = int64_t(e.face.rect.width) * e.face.rect.height;
        // The strict comparison lets the first of equally large faces win.
        if (e.face.size != BFB_FACE_ENTRY_SIZE && e.valid && e.face.rect.width > 0 &&
            e.face.rect.height > 0 && s > area) {
            area = s;
            largest = &e;
        }
    }
    if (largest) {
        // The core's fields are saved and put back whether or not the model succeeds. That must
        // happen before small is freed, or the core would keep a view of released pixels.
        const SFBImage keptSmall = core->small, keptScratch = core->scratch[0];
        const int32_t keptW = core->smallWidth, keptH = core->smallHeight;
        BFB_SetScratchView(&small, &core->small);
        BFB_SetScratchView(map, &core->scratch[0]);
        // These two results are not used here; the call is made for the map it leaves in the lent
        // scratch image.
        int64_t luma = 0, chroma = 0;
        r = BFB_FaceSkinModel(core, &largest->face, &luma, &chroma);
        core->small = keptSmall;
        core->scratch[0] = keptScratch;
        core->smallWidth = keptW;
        core->smallHeight = keptH;
    }
    BFB_FreeImage(a, &small);
    return r;
}

// Every mask pixel weighed by the skin map sample it lies in.
void limitToSkin(SFBImage &M, const SFBImage &S)
{
    if (S.height == 0 || S.width == 0)
        return;
    // Mask pixels per map sample, normally 2, since the mask is sized by p and the map by 2 * p. A
    // map larger than the mask gives 0 and leaves the mask as it is.
    const int32_t kx = M.width / S.width, ky = M.height / S.height;
    if (ky == 0 || kx == 0)
        return;
    for (int32_t v = 0; v < S.height; ++v)
        for (int32_t u = 0; u < S.width; ++u) {
            // The sample acts as a weight out of 256: 255 on a full mask pixel gives 65025 >> 8 =
            // 254, and 0 removes the pixel.
            const int32_t s = S.planes[0].data[int64_t(v) * S.planes[0].stride + u];
            for (int32_t y = v * ky; y < (v + 1) * ky && y < M.height; ++y) {
                uint8_t *m = M.planes[0].data + int64_t(y) * M.planes[0].stride;
                for (int32_t x = u * kx; x < (u + 1) * kx && x < M.width; ++x)
                    m[x] = uint8_t((m[x] * s) >> 8);
            }
        }
}

} // namespace

BFBBlushSizes BFB_BlushSizesFor(int32_t W, int32_t H, SFBPixelFormat format)
{
    // The floor of 640 keeps the argument of BFB_Pow2Step at 1 or more: 640 gives (2 + 1) / 2 = 1
    // and 1280 gives (4 + 1) / 2 = 2. With p = 2, a 1280 x 720 image has a 640 x 360 mask and a
    // 320 x 180 skin map.
    const int32_t m = std::max({W, H, 640});
    BFBBlushSizes z{};
    z.p = BFB_Pow2Step((m / 320 + 1) / 2);
    const uint32_t family = format >> 28;
    z.skinWidth = W / (2 * z.p);
    z.skinHeight = H / (2 * z.p);
    if (family == 2 || family == 3)
        z.skinWidth &= ~1;
    if (family == 3)
        z.skinHeight &= ~1;
    z.maskWidth = W / z.p;
    z.maskHeight = H / z.p;
    return z;
}

// Pixels shared by two regions would be blended twice, so touching regions become one bounding
// box. It goes into the slot of the larger, or the later on a tie, and the other slot is only
// switched off, so callers must check active. Boxes {0, 0, 10, 10} and {8, 0, 10, 10} leave {0, 0,
// 18, 10} in the second slot.
void BFB_MergeBlushRegions(BFBRect *b, int32_t *active, int32_t count)
{
    // A joined box can reach one that was already compared, so the search starts again after each
    // join. It ends because each join switches one box off.
    for (bool merged = true; merged;) {
        merged = false;
        for (int32_t i = 0; i < count && !merged; ++i)
            for (int32_t j = i + 1; j < count && !merged; ++j) {
                if (!active[i] || !active[j])
                    continue;
                const BFBRect &p = b[i], &q = b[j];
                // Equality counts, so boxes that merely share an edge are joined, such as x = 0
                // with width 10 and x = 10.
                const bool touch = std::max(p.x, q.x) <= std::min(p.x + p.width, q.x + q.width) &&
                                   std::max(p.y, q.y) <= std::min(p.y + p.height, q.y + q.height);
                if (!touch)
                    continue;
                const int64_t ap = int64_t(p.width) * p.height, aq = int64_t(q.width) * q.height;
                const int32_t keep = ap > aq ? i : j, drop = keep == i ? j : i;
                // p and q refer to the array itself, so all bounds are worked out before b[keep]
                // is overwritten.
                const int32_t x0 = std::min(p.x, q.x), y0 = std::min(p.y, q.y);
                const int32_t x1 = std::max(p.x + p.width - 1, q.x + q.width - 1);
                const int32_t y1 = std::max(p.y + p.height - 1, q.y + q.height - 1);
                b[keep] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
                active[drop] = 0;
                merged = true;
            }
    }
}

// The stages run only while code is OK, and the releases at the end run in any case. The mask is
// painted, softened, limited to skin and softened again before any blending, so image pixels
// change only in the last stage.
SFBResult BFB_Blush(BFBCore *core)
{
    SFBAllocator *a = core->allocator;
    SFBImage &img = core->image;
    const int32_t W = img.width, H = img.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    const BFBBlushSizes z = BFB_BlushSizesFor(W, H, img.format);
    SFBImage S{}, M{};
    SFBResult code = skinMap(core, z, &S);
    auto passes = [&](const BFBFaceEntry &e, BFBFace *T, int32_t w, int32_t h) {
        BFB_MakeCoreFace(&e.face, T, int32_t(core->scale[0]), int32_t(core->scale[1]));
        return eligible(e) && BFB_CheckRect(&e.face.rect, &e.face.leftEyeBox, &e.face.rightEyeBox, w, h);
    };
    bool any = false;
    for (int32_t i = 0; code == SFB_OK && i < core->entryCount; ++i) {
        BFBFace T{};
        any |= passes(core->entries[i], &T, W, H);
    }
    if (code == SFB_OK && !any)
        code = SFB_NOTHING_TO_DO;
    if (code == SFB_OK)
        code = BFB_AllocGrayImage(a, &M, z.maskWidth, z.maskHeight);
    // The largest cheek side over the accepted faces, in mask pixels. It sets both blur windows
    // and the margin of the regions, so the largest cheek decides the softness for every face.
    int32_t s = 0;
    if (code == SFB_OK) {
        std::memset(M.planes[0].data, 0, size_t(M.planes[0].stride) * size_t(M.height));
        for (int32_t i = 0; i < core->entryCount; ++i) {
            const BFBFaceEntry &e = core->entries[i];
            BFBFace T{};
            BFBRect boxes[2];
            if (!passes(e, &T, W, H) ||
                !cheeks(BFB_FindFaceEntry(core, e.face.id), T, z.p, &boxes[0], &boxes[1]))
                continue;
            for (BFBRect &c : boxes) {
                // Measured before the box is cut to the mask, so a cheek partly outside the image
                // keeps its full softness.
                s = std::max({s, c.width, c.height});
                BFB_ClampRectToImage(&c, M.width, M.height);
                BFB_FillRect(&c, &M, 255);
            }
        }
        // With s = 44 this window is 440 / 22 = 20 and the later one 44 / 9 = 4.
        code = blurWithin(core, M, uint32_t(std::max(5, 10 * s / 22)));
    }
    if (code == SFB_OK) {
        // Blurring lowers the mask's peak, so a stretch follows each blur. The second, narrower
        // blur softens the edges that limitToSkin cut.
        stretch(M);
        limitToSkin(M, S);
        code = blurWithin(core, M, uint32_t(std::max(3, s / 9)));
    }
    // The region list: one box and active flag per face.
    BFBRect *regions = nullptr;
    int32_t *active = nullptr, count = 0;
    if (code == SFB_OK) {
        stretch(M);
        // One block holds the rectangles followed by the flags, so freeing regions releases both
        // and active must not be freed.
        const uint32_t bytes = uint32_t(core->entryCount) * uint32_t(sizeof(BFBRect) + sizeof(int32_t));
        regions = static_cast<BFBRect *>(a->ops->allocate(a, std::max(bytes, 1u)));
        if (!regions)
            code = SFB_OUT_OF_MEMORY;
        else
            active = reinterpret_cast<int32_t *>(regions + core->entryCount);
    }
    if (code == SFB_OK) {
        for (int32_t i = 0; i < core->entryCount; ++i) {
            const BFBFaceEntry &e = core->entries[i];
            BFBFace T{};
            BFBRect c[2];
            // A face whose cheeks were not prepared paints nothing and has no region.
            if (!passes(e, &T, Wa, Ha) || !cheeks(BFB_FindFaceEntry(core, e.face.id), T, z.p, &c[0], &c[1]))
                continue;
            const int32_t x0 = std::min(c[0].x, c[1].x), y0 = std::min(c[0].y, c[1].y);
            const int32_t x1 = std::max(c[0].x + c[0].width - 1, c[1].x + c[1].width - 1);
            const int32_t y1 = std::max(c[0].y + c[0].height - 1, c[1].y + c[1].height - 1);
            // The margin of s / 2 on each side takes in the blurred rim of the cheeks. With s = 40
            // and cheeks covering x 100 to 139 and 200 to 239, the region starts at 80 and is 180
            // wide.
            const BFBRect u{x0 - s / 2, y0 - s / 2, x1 - x0 + 1 + s, y1 - y0 + 1 + s};
            BFBRect r{};
            // Goes from mask pixels back to image pixels in 1024ths. The margin can push the box
            // past the image, so it is cut before it is aligned.
            BFB_ScaleRect(&u, &r, W * 1024 / M.width, H * 1024 / M.height);
            BFB_ClampRectToImage(&r, W, H);
            BFB_AlignRectToFormat(&r, img.format);
            regions[count] = r;
            active[count++] = 1;
        }
        if (count == 0)
            code = SFB_NOTHING_TO_DO;
    }
    if (code == SFB_OK) {
        BFB_MergeBlushRegions(regions, active, count);
        auto *tables = static_cast<uint8_t *>(a->ops->allocate(a, 3 * 256));
        if (!tables) {
            code = SFB_OUT_OF_MEMORY;
        } else {
            // The highest level gives 255 * 4096 / 380 = 2748, about two thirds of 4096.
            const int64_t t = int64_t(std::clamp(core->blushLevel, 0, 255)) * 4096 / 380;
            // The luma target is held at 50 or more, so a very dark blush colour does not pull the
            // cheeks toward black.
            BFB_LumaBlendTable(int32_t(t), tables, std::max<uint32_t>(core->blushColour[0], 50));
            BFB_ChromaBlendTable(t, tables + 256, core->blushColour[1]);
            BFB_ChromaBlendTable(t, tables + 512, core->blushColour[2]);
            for (int32_t i = 0; i < count; ++i) {
                if (!active[i] || regions[i].width <= 0 || regions[i].height <= 0)
                    continue;
                const SFBResult r = BFB_PutPatch(&img, &regions[i], tables, tables + 256, tables + 512,
                                                 M.planes[0].data, M.planes[0].stride);
                // A region with nothing to blend is no failure. Another code stops the loop, and
                // regions painted before it stay painted.
                if (r != SFB_OK && r != SFB_NOTHING_TO_DO) {
                    code = r;
                    break;
                }
            }
            a->ops->free(a, tables);
        }
    }
    // The pointer is still null when a stage up to its allocation failed, so the allocator's free
    // has to accept null.
    a->ops->free(a, regions);
    BFB_FreeImage(a, &M);
    BFB_FreeImage(a, &S);
    return code;
}
