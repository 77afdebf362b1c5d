/*
 * Builds the final skin mask in scratch image 0 by learning the skin colour of each face.
 * BFB_SmoothingMask makes a first mask and sets the tuning; skinMapPhase turns that mask into E,
 * sorts the image by skin coverage and clears the mask. For each usable face the main loop then
 * measures colour statistics, marks matching pixels of the whole image with 254 and fills enclosed
 * holes from E. Last, skin that E has and no face claimed is marked 1, unless skin is plentiful.
 * The order matters, since the steps share the mask, core->tuning and core->imageState.
 */
#include "faceengine/analysis/bfbskinsmoothcore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/analysis/bfbcolorstats.h"
#include "faceengine/analysis/bfbmorph.h"
#include "faceengine/analysis/bfbregions.h"
#include "faceengine/analysis/bfbskinmask.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// The skin-map phase: E (the solid skin of the smoothing map), the coverage class
// and a cleared mask. Returns the phase status; E stays allocated unless -3.
SFBResult skinMapPhase(BFBCore *core, SFBImage *E)
{
    SFBAllocator *a = core->allocator;
    SFBImage &mask = core->scratch[0];
    const int32_t W = mask.width, H = mask.height;
    const SFBResult made = BFB_AllocGrayImage(a, E, W, H);
    if (made != SFB_OK)
        return made;
    SFBResult status =
        BFB_MorphGrow3x3(a, mask.planes[0].data, uint32_t(W), uint32_t(H), E->planes[0].data, 0, 254);
    if (status != SFB_OK) {
        BFB_FreeImage(a, E);
        return status;
    }
    BFBRegionList list;
    BFB_InitRegionList(&list);
    status = BFB_FindRegions(core, E, &list, nullptr, 254);
    if (status == SFB_OK)
        status = BFB_LimitRegions(&list, uint32_t(core->regionThreshold));
    // A failed region search does not end the phase: the coverage class is still worked out and
    // the mask still cleared, and the status is returned at the end.
    BFB_FreeRegionList(a, &list);

    uint32_t skinCount = 0;
    const uint8_t *e = E->planes[0].data;
    for (size_t i = 0, n = size_t(W) * size_t(H); i < n; ++i)
        skinCount += e[i] == 254;
    uint64_t faceArea = 0;
    for (int32_t i = 0; i < core->entryCount; ++i)
        faceArea += uint64_t(std::max(0, core->entries[i].smallBox.width)) *
                    uint64_t(std::max(0, core->entries[i].smallBox.height));
    // Limits scale with the map's area. A map of 160 x 120 has 19200 pixels, so state 0 needs the
    // smaller of the two areas below 125 and the larger below 1250. State 2 needs more than 5.5
    // times the face area in skin (5632 / 1024). In other cases imageState keeps the value it had.
    const uint64_t A = uint64_t(W) * uint64_t(H);
    const uint64_t least = std::min<uint64_t>(skinCount, faceArea),
                   most = std::max<uint64_t>(skinCount, faceArea);
    if (least < A * 500 / 76800 && most < A * 5000 / 76800)
        core->imageState = 0;
    else if (uint64_t(BFB_RoundShift64(int64_t(faceArea) * 5632, 10)) < skinCount)
        core->imageState = 2;
    // The faces paint into an empty mask; the first result lives on in E.
    std::memset(mask.planes[0].data, 0, size_t(mask.planes[0].stride) * size_t(H));
    if (status == SFB_OUT_OF_MEMORY)
        BFB_FreeImage(a, E);
    return status;
}

// Gives the columns of the two smaller eigenvalues and leaves out the largest, the direction in
// which skin varies most and which gets no limit. {40, 900, 7} gives smallest 2 and middle 0. With
// ties the two indices still differ.
void rankEigenvalues(const int64_t L[3], int *smallest, int *middle)
{
    if (L[0] > L[1]) {
        if (L[0] >= L[2]) {
            *smallest = L[1] < L[2] ? 1 : 2;
            *middle = L[1] < L[2] ? 2 : 1;
        } else {
            *smallest = 1;
            *middle = 0;
        }
    } else if (L[1] < L[2]) {
        *smallest = 0;
        *middle = 1;
    } else if (L[0] < L[2]) {
        *smallest = 0;
        *middle = 2;
    } else {
        *smallest = 2;
        *middle = 0;
    }
}

// Clearing the low bit rounds down for negative values too: -3 becomes -4.
BFBRect evenRect(BFBRect r)
{
    return {r.x & ~1, r.y & ~1, r.width & ~1, r.height & ~1};
}

// The statistics rectangle of a face: the middle of its small box, widened toward
// the lower face by its roll unless skin is plentiful; even and inside the image.
BFBRect statsRect(const BFBCore *core, const BFBFaceEntry &f, int32_t W, int32_t H)
{
    // The start is the middle three fifths: a box 100 wide begins 20 in and is 60 wide. For the
    // four upright angles it becomes four fifths long toward the chin, which is down at 0, up at
    // 180, left at 90 and right at -90. Other angles keep the middle.
    const BFBRect b = f.smallBox;
    BFBRect r = {b.x + b.width / 5, b.y + b.height / 5, b.width - 2 * b.width / 5,
                 b.height - 2 * b.height / 5};
    if (core->imageState != 2) {
        switch (f.face.angle) {
        case 0:
            r.height = 4 * b.height / 5;
            break;
        case 180:
            r.y = b.y;
            r.height = 4 * b.height / 5;
            break;
        case 90:
            r.x = b.x;
            r.width = 4 * b.width / 5;
            break;
        case -90:
            r.width = 4 * b.width / 5;
            break;
        default:
            break;
        }
    }
    r = evenRect(r);
    // Clipping can leave a width or height of 0; the caller skips a face whose rectangle is under
    // 2 in either direction.
    r.x = std::clamp(r.x, 0, W & ~1);
    r.y = std::clamp(r.y, 0, H & ~1);
    r.width = std::max(0, std::min(r.width, (W - r.x) & ~1));
    r.height = std::max(0, std::min(r.height, (H - r.y) & ~1));
    return r;
}

// The right and bottom edges are outside, so an empty box contains no point.
bool inBox(const BFBRect &b, int32_t x, int32_t y)
{
    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

// Fills the enclosed holes of the face's search rectangle from E, except where
// they map into an eye or the mouth.
SFBResult fillHoles(BFBCore *core, const BFBFaceEntry &f, const SFBImage &E)
{
    SFBImage &mask = core->scratch[0];
    const int32_t W = mask.width, H = mask.height;
    const BFBRect b = f.smallBox;
    // These corners are inclusive. The box grows by half its size toward the chin and by a quarter
    // toward the forehead: at angle 0 a box at y = 100 with height 100 is searched from 75 to 249,
    // if the image reaches that far.
    int32_t x0 = b.x, y0 = b.y, x1 = b.x + b.width - 1, y1 = b.y + b.height - 1;
    switch (f.face.angle) {
    case 0:
        y0 = std::max(0, b.y - (b.height >> 2));
        y1 = std::min(y1 + (b.height >> 1), H - 1);
        break;
    case 180:
        y0 = std::max(0, b.y - (b.height >> 1));
        y1 = std::min(y1 + (b.height >> 2), H - 1);
        break;
    case 90:
        x0 = std::max(0, b.x - (b.width >> 1));
        x1 = std::min(x1 + (b.width >> 2), W - 1);
        break;
    case -90:
        x0 = std::max(0, b.x - (b.width >> 2));
        x1 = std::min(x1 + (b.width >> 1), W - 1);
        break;
    default:
        break;
    }
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, W - 1);
    y1 = std::min(y1, H - 1);
    if (x1 < x0 || y1 < y0)
        return SFB_OK;
    BFBRegionList list;
    BFB_InitRegionList(&list);
    const BFBPoint box[2] = {{x0, y0}, {x1, y1}};
    const SFBResult found = BFB_FindRegions(core, &mask, &list, box, 0);
    // Other results go on with the regions that the list holds.
    if (found == SFB_OUT_OF_MEMORY) {
        BFB_FreeRegionList(core->allocator, &list);
        return found;
    }
    // The eye and mouth boxes are in analysis coordinates, so map positions are scaled up with 10
    // fractional bits. An analysis width of 640 over a map of 320 gives 2048, which takes j = 50
    // to 100.
    const uint32_t sx = uint32_t(uint64_t(core->analysisWidth) * 1024 / uint32_t(W));
    const uint32_t sy = uint32_t(uint64_t(core->analysisHeight) * 1024 / uint32_t(H));
    uint8_t *m = mask.planes[0].data;
    const uint8_t *e = E.planes[0].data;
    for (BFBRegion *r = BFB_FirstRegion(&list); r; r = BFB_NextRegion(&list, r)) {
        if (r->minX == x0 || r->minY == y0 || r->maxX == x1 || r->maxY == y1)
            continue; // touches the search rectangle: not enclosed
        // Visits the region's whole bounding box, including pixels that are already marked; taking
        // the larger value keeps their marks.
        for (int32_t i = r->minY; i <= r->maxY; ++i) {
            for (int32_t j = r->minX; j <= r->maxX; ++j) {
                const int32_t px = int32_t(BFB_RoundShift64(int64_t(j) * sx, 10));
                const int32_t py = int32_t(BFB_RoundShift64(int64_t(i) * sy, 10));
                if (inBox(f.face.mouthBox, px, py) || inBox(f.face.leftEyeBox, px, py) ||
                    inBox(f.face.rightEyeBox, px, py))
                    continue;
                const size_t k = size_t(i) * size_t(W) + size_t(j);
                m[k] = std::max(m[k], e[k]);
            }
        }
    }
    BFB_FreeRegionList(core->allocator, &list);
    return SFB_OK;
}

} // namespace

SFBResult BFB_SkinSmoothCore(BFBCore *core)
{
    if (!core)
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *a = core->allocator;
    // Only running out of memory ends the work here. After another failure the loop can still
    // paint faces, as long as the mask exists.
    SFBResult status = BFB_SmoothingMask(core);
    if (status == SFB_OUT_OF_MEMORY)
        return status;
    SFBImage E;
    // Zeroed because done hands E to BFB_FreeImage on every later exit, even when it was never
    // allocated.
    std::memset(&E, 0, sizeof E);
    if (status == SFB_OK) {
        status = skinMapPhase(core, &E);
        if (status == SFB_OUT_OF_MEMORY)
            return status;
        if (status != SFB_OK)
            BFB_FreeImage(a, &E);
    }
    const bool haveE = status == SFB_OK && E.planes[0].data;
    auto done = [&](SFBResult r) {
        BFB_FreeImage(a, &E);
        return r;
    };

    SFBImage &mask = core->scratch[0];
    if (!mask.planes[0].data)
        return done(status != SFB_OK ? status : SFB_OUT_OF_MEMORY);
    const SFBImage &img = core->small;
    const int32_t W = mask.width, H = mask.height;
    // BFB_SetSkinTuning overwrites core->tuning for each face. Starting from this saved value
    // stops one face's lower tuning from carrying over to the next.
    const int32_t t0 = core->tuning;
    const int32_t workW = int32_t(core->analysisWidth), workH = int32_t(core->analysisHeight);
    bool processed = false;
    for (int32_t fi = 0; fi < core->entryCount; ++fi) {
        BFBFaceEntry &f = core->entries[fi];
        if (int64_t(f.face.rect.width) * f.face.rect.height <= 0)
            continue;
        processed = true;
        // Has to come before fillHoles, which spares the mouth box. The box is in analysis
        // coordinates.
        BFB_MouthRegionBox(&workW, &workH, &f.face.leftEyeBox, &f.face.rightEyeBox, f.face.angle,
                           &f.face.mouthBox);
        BFBRect &mb = f.face.mouthBox;
        if (mb.width != 0) {
            // Takes a sixteenth off each side: a width of 64 becomes 56 and x moves by 4.
            const int32_t w = mb.width, h = mb.height;
            mb.x += w >> 4;
            mb.width = w - (w >> 3);
            mb.y += h >> 4;
            mb.height = h - (h >> 3);
        }
        // Same formula as for the whole image, so a face can lower the tuning but not raise it
        // above t0. The fallback spread of 15 gives (795 + 345) / 100 = 11.
        const int32_t cap =
            BFB_ChromaSpread(core, &f) == SFB_OK ? std::min((f.chromaRms * 53 + 345) / 100, 25) : 15;
        const int32_t t = std::min(cap, t0);
        BFB_SetSkinTuning(core, t);
        if (!BFB_CoreFormat(img.format))
            return done(SFB_UNSUPPORTED_FORMAT);

        const BFBRect rect = statsRect(core, f, W, H);
        if (rect.width < 2 || rect.height < 2)
            continue;
        int32_t cov[9], mean[3];
        // Covariance comes before the mean here, the reverse of BFB_RegionColorStats, and this
        // mean has 7 fractional bits.
        SFBResult r = BFB_SmallImageColorStats(core, &rect, cov, mean);
        if (r != SFB_OK)
            return done(r);
        int64_t A[9], V[9], L[3];
        for (int i = 0; i < 9; ++i)
            A[i] = int64_t(cov[i]) * 512;
        // The vectors have 16 fractional bits; shifting by 9 leaves the 7 that project expects.
        BFB_Eigen3x3(A, V, L, 16);
        int32_t M[9];
        for (int i = 0; i < 9; ++i)
            M[i] = int32_t(V[i] >> 9);
        for (int64_t &l : L)
            l >>= 9;

        const int32_t mY = mean[0], mCb = mean[1], mCr = mean[2];
        // T is the luma a pixel must exceed. The mean limits stand for 100 and 55 at 128 per step.
        // In between, a face whose shorter side is within 9 of a third of the map's shorter side
        // gets 20: for 320 x 240 that is 71 to 89.
        int32_t T;
        if (mY > 12799)
            T = 60;
        else if (std::abs(std::min(W, H) / 3 - std::min(f.smallBox.width, f.smallBox.height)) <= 9)
            T = 20;
        else if (mY > 7039 || core->imageState == 2)
            T = 60;
        else
            T = 20;
        int smallest, middle;
        rankEigenvalues(L, &smallest, &middle);
        int32_t limMin = 0, limMid = 0;
        const bool nv12 = img.format == SFB_FORMAT_NV12;
        auto limitOf = [&](int column, int32_t *out) {
            return nv12 ? BFB_ProjectionLimitNV12(core, &rect, out, M, mean, uint8_t(column))
                        : BFB_ProjectionLimit(core, &rect, out, M, mean, uint8_t(column));
        };
        r = limitOf(smallest, &limMin);
        if (r == SFB_OK)
            r = limitOf(middle, &limMid);
        if (r != SFB_OK)
            return done(r);
        // A pixel with both chroma values strictly between these bounds is too grey to be skin.
        // Type 3 narrows the band by 10 / 11, so t = 22 gives 108 and 148 instead of 106 and 150.
        int32_t lower = 128 - t, upper = 128 + t;
        if (core->smoothingType == 3) {
            lower = 128 + (-10 * t) / 11;
            upper = 128 + (10 * t) / 11;
        }
        // Offsets and axes both have 7 fractional bits, and the shift after each product returns
        // the sum to that scale.
        auto project = [&](int column, int32_t dy, int32_t dcb, int32_t dcr) {
            return ((dy * M[column]) >> 7) + ((dcb * M[3 + column]) >> 7) + ((dcr * M[6 + column]) >> 7);
        };
        uint8_t *m = mask.planes[0].data;
        // The whole map is scanned, not just the face box, so neck or hands of the same colour are
        // marked too. Pixels are never cleared here, so the marks of several faces add up.
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; x += 2) {
                uint8_t p[3];
                BFB_ReadPixel(&img, x, y, p);
                const int32_t cb = p[1], cr = p[2];
                if (lower < cb && cb < upper && lower < cr && cr < upper)
                    continue;
                const int32_t dcb = cb * 128 - mCb, dcr = cr * 128 - mCr;
                // The pair shares its chroma, but each pixel is judged by its own luma, unlike in
                // BFB_SmoothingMask.
                for (int32_t k = 0; k < 2 && x + k < W; ++k) {
                    int32_t Y = p[0];
                    if (k == 1) {
                        uint8_t q[3];
                        BFB_ReadPixel(&img, x + 1, y, q);
                        Y = q[0];
                    }
                    if (!(T < Y && Y <= 239))
                        continue;
                    const int32_t dy = Y * 128 - mY;
                    if (std::abs(project(smallest, dy, dcb, dcr)) > limMin)
                        continue;
                    if (std::abs(project(middle, dy, dcb, dcr)) > limMid)
                        continue;
                    m[size_t(y) * size_t(W) + size_t(x + k)] = 254;
                }
            }
        }
        // Runs after painting, because a hole is a zero area enclosed by the marks just made.
        if (haveE) {
            r = fillHoles(core, f, E);
            if (r != SFB_OK)
                return done(r);
        }
    }
    // The value 1 keeps this unclaimed skin apart from the 254 of a face's colour model.
    if (haveE && core->imageState != 2) {
        uint8_t *m = mask.planes[0].data;
        const uint8_t *e = E.planes[0].data;
        for (size_t i = 0, n = size_t(W) * size_t(H); i < n; ++i)
            if (m[i] == 0 && e[i] == 254)
                m[i] = 1;
    }
    // An earlier failure is reported only if no face was processed.
    return done(status != SFB_OK && !processed ? status : SFB_OK);
}
