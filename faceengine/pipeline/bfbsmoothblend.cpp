/*
 * Smooths the luma of one region at a time at a reduced processing size and blends the result back
 * into the full image. BFB_ChooseProcessingSize has to run first, since its size and the entries'
 * analysis coordinates fix all later scaling. BFB_SmoothEntry then takes an entry, measures its
 * brightness, sets the core's processedBox, fills a weight map and the smoothed luma in
 * scratch[1], conditions both and hands them to BFB_BlendSmoothedLuma. That function maps each
 * processing row and column to a run of image rows and columns and lets a kernel blend them. The
 * small image and the skin mask in scratch[0] must still be in place, as the brightness is read
 * from them.
 */
#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfbskinmask.h"
#include "faceengine/analysis/bfbsmoothregion.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/pipeline/bfbskinsmoothing.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

int32_t levelOf(const BFBCore *core)
{
    return std::clamp(core->smoothingLevel, 0, 255);
}

// Lref: the darker of the mean skin luma and seven eighths of the mean luma of
// the entry's box, on the small image.
int32_t brightnessRef(const BFBCore *core, const BFBRect &box)
{
    // The mask is read with the small image's coordinates, so both must have the same size.
    const SFBImage &small = core->small;
    const SFBImage &mask = core->scratch[0];
    const int32_t Ws = small.width, Hs = small.height;
    const uint32_t sx = uint32_t(uint64_t(Ws) * 1024 / std::max<uint32_t>(core->analysisWidth, 1));
    const uint32_t sy = uint32_t(uint64_t(Hs) * 1024 / std::max<uint32_t>(core->analysisHeight, 1));
    const int32_t x0 = std::clamp(int32_t(BFB_RoundShift64(int64_t(box.x) * sx, 10)), 0, Ws - 1);
    const int32_t y0 = std::clamp(int32_t(BFB_RoundShift64(int64_t(box.y) * sy, 10)), 0, Hs - 1);
    // Inclusive corners, clamped to be no less than x0 and y0: even an empty or outlying box
    // covers one pixel, and the area divided by below is at least 1.
    const int32_t x1 =
        std::clamp(int32_t(BFB_RoundShift64(int64_t(box.x + box.width - 1) * sx, 10)), x0, Ws - 1);
    const int32_t y1 =
        std::clamp(int32_t(BFB_RoundShift64(int64_t(box.y + box.height - 1) * sy, 10)), y0, Hs - 1);
    uint64_t all = 0, skin = 0, skinCount = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            uint8_t p[3];
            BFB_ReadPixel(&small, x, y, p);
            all += p[0];
            // From 2 up means the region cores (254); other marked skin, stored as 1, does not
            // count.
            if (mask.planes[0].data[size_t(y) * size_t(mask.planes[0].stride) + size_t(x)] >= 2) {
                skin += p[0];
                ++skinCount;
            }
        }
    }
    const uint64_t boxArea = uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1);
    const int32_t mAll = int32_t(std::min<uint64_t>(all / boxArea, 255));
    // Without a core pixel the reference becomes 0, which BFB_SmoothEntry treats as too dark for a
    // region tied to no face.
    const int32_t mSkin = skinCount ? int32_t(skin / skinCount) : 0;
    // A box mean of 160 gives 140, so a skin mean of 150 yields 140 and one of 120 yields 120.
    return std::min(mSkin, mAll - mAll / 8);
}

BFBRect toProcessing(const BFBRect &b, uint32_t px, uint32_t py)
{
    return {int32_t((int64_t(b.x) * px) >> 10), int32_t((int64_t(b.y) * py) >> 10),
            int32_t((int64_t(b.width) * px) >> 10), int32_t((int64_t(b.height) * py) >> 10)};
}

int32_t marginOf(int32_t small, int32_t work)
{
    // Two pixels of the small image measured in pixels of `work`, plus 8. For small 320 and work
    // 1280, q is 256, 2097152 / 256 = 8192, and the margin is 8 + 8 = 16. The lower bound of 1
    // keeps the division defined.
    const uint32_t q = std::max<uint32_t>(1, uint32_t(uint64_t(small) * 1024 / uint32_t(work)));
    return BFB_RoundShift(int32_t(2097152u / q), 10) + 8;
}

// Type 3: a zero border, blurred weights and luma, and a fade toward the box edge.
SFBResult conditionType3(BFBCore *core, SFBImage &weights, SFBImage &smoothed)
{
    const int32_t w = weights.width, h = weights.height;
    // The zeroed border is half the blur window used next, so the weights run out softly at the
    // box edge instead of being cut.
    const int32_t b = std::min(w, h) <= 220 ? 3 : 6;
    uint8_t *p = weights.planes[0].data;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *row = p + size_t(y) * size_t(w);
        if (y < b || y >= h - b) {
            std::memset(row, 0, size_t(w));
        } else {
            std::memset(row, 0, size_t(std::min(b, w)));
            std::memset(row + std::max(0, w - b), 0, size_t(std::min(b, w)));
        }
    }
    SFBResult r = BFB_BoxBlur(core, &weights, nullptr, uint32_t(2 * b));
    if (r == SFB_OK)
        r = BFB_BoxBlur(core, &smoothed, nullptr, std::min(smoothed.width, smoothed.height) <= 220 ? 6 : 12);
    // The fade needs a rim of 25 on each side; at 50 or less nothing would remain inside it.
    if (r != SFB_OK || smoothed.width <= 50 || smoothed.height <= 50)
        return r;
    SFBImage F;
    if (BFB_AllocGrayImage(core->allocator, &F, w, h) != SFB_OK)
        return SFB_OK; // the fade is left out
    std::memset(F.planes[0].data, 0, size_t(w) * size_t(h));
    const BFBRect inner = {25, 25, w - 50, h - 50};
    BFB_FillRect(&inner, &F, 255);
    // Two passes of window 25 reach 12 pixels each, 24 in all, one less than the rim, so the fade
    // is down to 0 at the edge of the box.
    r = BFB_RepeatBoxBlur(core, &F, 25, 2);
    if (r == SFB_OK) {
        const uint8_t *f = F.planes[0].data;
        for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
            p[i] = uint8_t((p[i] * f[i]) >> 8);
    }
    BFB_FreeImage(core->allocator, &F);
    return r;
}

} // namespace

int32_t BFB_SmoothingStrength(int32_t level, int32_t type)
{
    // With a table value of 100, k 9 gives isqrt(115200) = 339 and k 3 gives isqrt(38400) = 195.
    const int32_t k = type == 3 ? 3 : 9;
    return int32_t(BFB_ISqrt(uint32_t(BFB_SmoothLevelTable[std::clamp(level, 0, 255)] * k * 128)));
}

int32_t BFB_DarknessOffset(int32_t level)
{
    // The 640 is the base of 5 in 7-bit fixed point. A halved table value of 512 gives (2560 +
    // 640) / 128 = 25.
    return BFB_RoundShift((BFB_SmoothLevelTable[std::clamp(level, 0, 255)] >> 1) * 5 + 640, 7);
}

void BFB_BuildSmoothLimits(int32_t level, int32_t brightnessRef, BFBBlendBounds *bounds)
{
    const int32_t o = BFB_DarknessOffset(level);
    // The same clamp is applied in BFB_BlendSmoothedLuma for the value it hands to the kernels;
    // the two must stay alike.
    const int32_t L = std::clamp(brightnessRef, 60, 200);
    for (int32_t t = 255; t >= 0; --t) {
        const int32_t a = (t + L) >> 1;
        // For t 140, L 120 and o 5: a is 130, the near limit is 104 - 5 = 99 and the far limit 91
        // - 5 = 86. The floor of 60 stays above the largest offset, 45, so the subtraction cannot
        // wrap in the byte.
        bounds->mid[t] = uint8_t(std::max(60, BFB_RoundShift(a * 102, 7)) - o);
        bounds->low[t] = uint8_t(std::max(60, BFB_RoundShift(a * 90, 7)) - o);
    }
}

void BFB_ChooseProcessingSize(BFBCore *core)
{
    const int32_t W = core->width, H = core->height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    int32_t M = 0;
    for (int32_t i = 0; i < core->entryCount; ++i)
        if (core->entries[i].valid)
            M = std::max({M, core->entries[i].face.rect.width, core->entries[i].face.rect.height});
    // The largest face's longer side in image pixels; 0 means that no valid face was found.
    const int64_t s = int64_t(M) * W / std::max(Wa, 1);
    int64_t Wp, Hp;
    if (s == 0) {
        // Without a face the longer side is capped at 1024 and the other follows in proportion.
        if (H < W) {
            Wp = std::min(W, 1024);
            Hp = int64_t(H) * Wp / W;
        } else {
            Hp = std::min(H, 1024);
            Wp = int64_t(W) * Hp / H;
        }
    } else {
        // 909312 is 222 x 4096, so f is the reduction in 12-bit fixed point. A face 444 across
        // gives 2048, one half, and an image 1920 by 1080 becomes 960 by 540 if the limits allow.
        // The floor of 819, about one fifth, takes hold for faces over 1110 pixels.
        const int64_t f = std::max<int64_t>(909312 / s, 819);
        if (H < W) {
            Wp = BFB_RoundShift64(f * W, 12);
            // The analysis size is applied last and so wins over the small size. The other side is
            // derived after the clamping, which keeps the proportions.
            Wp = std::min<int64_t>(std::max<int64_t>(Wp, core->smallWidth), Wa);
            Hp = int64_t(H) * Wp / W;
        } else {
            Hp = BFB_RoundShift64(f * H, 12);
            Hp = std::min<int64_t>(std::max<int64_t>(Hp, core->smallHeight), Ha);
            Wp = int64_t(W) * Hp / H;
        }
    }
    // Both sizes are made even before the scales are computed, so the scales belong to the size
    // really used.
    core->processWidth = std::max<int32_t>(int32_t(Wp) & ~1, 2);
    core->processHeight = std::max<int32_t>(int32_t(Hp) & ~1, 2);
    core->processScaleX = uint32_t(int64_t(W) * 1024 / core->processWidth);
    core->processScaleY = uint32_t(int64_t(H) * 1024 / core->processHeight);
}

SFBResult BFB_SmoothEntry(BFBCore *core, const BFBFaceEntry &entry, bool *blended)
{
    *blended = false;
    const bool allSkin = core->smoothingMode == 2;
    // Mode 2 takes the entries whose valid flag is unset; the other modes take those tied to a
    // face. A skipped entry is a success with `blended` left false.
    if (allSkin ? entry.valid != 0 : entry.faceLinked != 1)
        return SFB_OK;
    // The brightness, the eye order and the enlarged box below are set on a copy, so the core's
    // entry keeps its values.
    BFBFaceEntry copy = entry;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    copy.brightnessRef = brightnessRef(core, copy.face.rect);
    if (!copy.valid && !copy.faceLinked && copy.brightnessRef < (core->pipelineRunning ? 70 : 60))
        return SFB_OK; // too dark to be skin worth smoothing
    BFBFace &f = copy.face;
    // Puts the box with the smaller x on the left. A box of width 0 is no eye, so nothing is
    // swapped then.
    if (f.rightEyeBox.x < f.leftEyeBox.x && f.leftEyeBox.width != 0 && f.rightEyeBox.width != 0)
        std::swap(f.leftEyeBox, f.rightEyeBox);
    if (core->smoothingType == 3) {
        // Grows the box by 8 to the left and top and 9 to the right and bottom, within the
        // analysis image. This follows the brightness measurement, which thus covers the box as
        // found.
        f.rect.x = std::clamp(f.rect.x - 8, 0, Wa - 1);
        f.rect.y = std::clamp(f.rect.y - 8, 0, Ha - 1);
        f.rect.width = std::clamp(f.rect.width + 17, 0, Wa - f.rect.x);
        f.rect.height = std::clamp(f.rect.height + 17, 0, Ha - f.rect.y);
    }
    const int32_t Wp = core->processWidth, Hp = core->processHeight;
    // Measured against the full image width, this margin exceeds the one the blend uses as long as
    // the processing size is smaller. With small 240, image 1920 and processing 960 it is 16 + 8 +
    // 2 = 26 against 16, so the processed box encloses the blended one.
    const int32_t m =
        std::max(marginOf(core->smallWidth, core->width), marginOf(core->smallHeight, core->height)) + 2;
    const uint32_t px = uint32_t(int64_t(Wp) * 1024 / Wa), py = uint32_t(int64_t(Hp) * 1024 / Ha);
    BFBRect box;
    // x, width and height are made even, while y is kept as it falls.
    box.x = std::max<int32_t>(0, int32_t((int64_t(f.rect.x) * px) >> 10) - m) & ~1;
    box.width =
        std::min<int32_t>(int32_t((int64_t(f.rect.x + f.rect.width) * px) >> 10) - box.x + m, Wp - box.x) &
        ~1;
    box.y = std::max<int32_t>(0, int32_t((int64_t(f.rect.y) * py) >> 10) - m);
    box.height = std::min<int32_t>(int32_t((int64_t(f.rect.y + f.rect.height) * py) >> 10) - 1 - box.y + m,
                                   Hp - box.y) &
                 ~1;
    // BFB_BlendSmoothedLuma reads this to find its place in the two maps, which are exactly this
    // size.
    core->processedBox = box;

    const int32_t S = BFB_SmoothingStrength(levelOf(core), core->smoothingType);
    core->smoothingStrength[0] = core->smoothingStrength[1] = S;
    BFB_SetSkinTuning(core, core->tuning);
    int64_t A = core->largestFaceArea;
    if (A == 0)
        for (int32_t i = 0; i < core->entryCount; ++i)
            A = std::max<int64_t>(A, int64_t(core->entries[i].face.rect.width) *
                                         core->entries[i].face.rect.height);
    const int64_t analysisArea = std::max<int64_t>(int64_t(Wa) * Ha, 1);
    // The face area carried over to the processing size and compared with a sixteenth of the
    // analysis area. For analysis 640 by 480, processing 480 by 360 and a face of 200 by 200: 576
    // x 40000 / 1024 = 22500, above 19200, so the face is large.
    const int64_t scaled = ((int64_t(Wp) * Hp * 1024 / analysisArea) * A) / 1024;
    const int32_t largeFace = scaled > analysisArea / 16 ? 1 : 0;

    if (box.width <= 0 || box.height <= 0)
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *a = core->allocator;
    SFBImage weights;
    SFBResult r = BFB_AllocGrayImage(a, &weights, box.width, box.height);
    if (r != SFB_OK)
        return r;
    std::memset(weights.planes[0].data, 0, size_t(box.width) * size_t(box.height));
    // Box sizes differ between entries, so the buffer is made anew for each.
    BFB_FreeImage(a, &core->scratch[1]);
    r = BFB_AllocGrayImage(a, &core->scratch[1], box.width, box.height);
    if (r != SFB_OK) {
        BFB_FreeImage(a, &weights);
        return r;
    }
    std::memset(core->scratch[1].planes[0].data, 0, size_t(box.width) * size_t(box.height));

    // The smoothing kernel trims strength near eyes and mouth in processing units.
    BFBFaceEntry inProcessing = copy;
    // Just the eye and mouth boxes are converted; the face box in this copy stays in analysis
    // units.
    inProcessing.face.leftEyeBox = toProcessing(f.leftEyeBox, px, py);
    inProcessing.face.rightEyeBox = toProcessing(f.rightEyeBox, px, py);
    inProcessing.face.mouthBox = toProcessing(f.mouthBox, px, py);
    r = BFB_SmoothRegion(core, &weights, &box, &inProcessing, largeFace);
    if (r == SFB_OK) {
        if (core->smoothingType == 3) {
            r = conditionType3(core, weights, core->scratch[1]);
        } else {
            // The weights are averaged when the processing width is more than two fifths of the
            // analysis width and the map is over 64 on its shorter side; the smoothed luma is
            // averaged regardless.
            if ((2 * uint32_t(Wa)) / uint32_t(Wp) <= 4 && std::min(weights.width, weights.height) > 64)
                r = BFB_GridBoxMean(core, &weights);
            if (r == SFB_OK)
                r = BFB_GridBoxMean(core, &core->scratch[1]);
        }
    }
    if (r == SFB_OK) {
        BFBBlendBounds bounds;
        r = BFB_BlendSmoothedLuma(core, copy, weights, &bounds);
        // A region that reached the image counts even when it stopped at the bottom edge.
        *blended = r == SFB_OK || r == SFB_CANCELLED;
        // A region too small or outside the image is no failure, so it is reported as success
        // without a blend.
        if (r == SFB_NOTHING_TO_DO) {
            *blended = false;
            r = SFB_OK;
        }
    }
    BFB_FreeImage(a, &weights);
    BFB_FreeImage(a, &core->scratch[1]);
    return r;
}

SFBResult BFB_BlendSmoothedLuma(BFBCore *core, const BFBFaceEntry &copy, const SFBImage &weights,
                                BFBBlendBounds *bounds)
{
    const SFBImage &img = core->image;
    const int32_t W = core->width, H = core->height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    const int32_t Wp = core->processWidth, Hp = core->processHeight;
    const BFBRect &box = core->processedBox;
    const BFBRect &f = copy.face.rect;
    const uint32_t sx = uint32_t(int64_t(Wp) * 1024 / Wa), sy = uint32_t(int64_t(Hp) * 1024 / Ha);
    // marginOf without its 8, which is added back as 8 at the start and 7 at the end.
    const int32_t mx = marginOf(core->smallWidth, Wp) - 8, my = marginOf(core->smallHeight, Hp) - 8;
    const int32_t x0 = std::max<int32_t>(0, int32_t((int64_t(sx) * f.x) >> 10) - (mx + 8)) & ~1;
    const int32_t y0 = std::max<int32_t>(0, int32_t((int64_t(sy) * f.y) >> 10) - (my + 8));
    // Stays one short of the processing size, and even.
    const int32_t w =
        std::min<int32_t>(Wp - x0 - 1, mx + 7 + int32_t((int64_t(f.x + f.width) * sx) >> 10) - x0) & ~1;
    const int32_t h =
        std::min<int32_t>(Hp - y0 - 1, my + 7 + int32_t((int64_t(f.y + f.height) * sy) >> 10) - y0) & ~1;
    // The map pointers below are offsets from the processed box, so a region reaching outside it
    // would read beyond both maps.
    if (x0 < box.x || x0 + w > box.x + box.width || y0 < box.y || y0 + h > box.y + box.height)
        return SFB_ERROR;

    const int32_t level = levelOf(core);
    BFB_BuildSmoothLimits(level, copy.brightnessRef, bounds);
    // Between 60 - 45 = 15 and 200 - 5 = 195.
    const int32_t b = std::clamp(copy.brightnessRef, 60, 200) - BFB_DarknessOffset(level);

    const SFBPixelFormat fmt = img.format;
    const bool packed = fmt == SFB_FORMAT_YUYV || fmt == SFB_FORMAT_UYVY;
    const bool planar = fmt == SFB_FORMAT_YCBCR444_PLANAR || fmt == SFB_FORMAT_YCBCR422_PLANAR ||
                        fmt == SFB_FORMAT_NV12 || fmt == SFB_FORMAT_YCBCR420_PLANAR;
    const int32_t type = core->smoothingType, mode = core->mode;
    // Keeps the type and mode within the kernel tables indexed below.
    if ((!packed && !planar) || type < 1 || type > 3 || mode < 1 || mode > 3)
        return SFB_INVALID_ARGUMENT;
    static const BFBBlendRowsFn kernels[2][2][3] = {{{BFB_BlendRowsC64, BFB_BlendRowsC45, BFB_BlendRowsC3},
                                                     {BFB_BlendRows64, BFB_BlendRows45, BFB_BlendRows3}},
                                                    {{BFB_BlendRowsD64, BFB_BlendRowsD45, BFB_BlendRowsD3},
                                                     {BFB_BlendRowsB64, BFB_BlendRowsB45, BFB_BlendRowsB3}}};
    static const BFBBlendRowsFn lastKernels[2][2] = {{BFB_BlendRowsCFlat, BFB_BlendRowsFlat},
                                                     {BFB_BlendRowsDFlat, BFB_BlendRowsBFlat}};
    const BFBBlendRowsFn mainKernel = kernels[packed][type != 1][mode - 1];
    const BFBBlendRowsFn lastKernel = lastKernels[packed][type != 1];

    const int64_t fy = int64_t(H) * 1024 / Hp, fx = int64_t(W) * 1024 / Wp;
    // The centre of a processing row in image rows, with 10 fractional bits. For a factor of 2.5
    // (fy 2560) rows 0, 1 and 2 lie at 1.25, 3.75 and 6.25 and start at image rows 1, 4 and 6.
    auto rowCentre = [&](int32_t r) { return ((int64_t(r) * 128 + 64) * fy) >> 7; };
    auto firstRow = [&](int32_t r) { return int32_t(BFB_RoundShift64(rowCentre(r), 10)); };
    auto rowCount = [&](int32_t r) {
        // The centre plus fy is exactly the next row's centre, so each run ends where the next
        // begins: 3 and 2 rows in that example, with neither gap nor overlap.
        return int32_t(BFB_RoundShift64(rowCentre(r) + fy, 10) - BFB_RoundShift64(rowCentre(r), 10));
    };
    if (firstRow(y0) >= H || h <= 0)
        return SFB_NOTHING_TO_DO;
    auto colCentre = [&](int32_t i) { return ((int64_t(i) * 128 + 64) * fx) >> 7; };
    const int32_t X0 = int32_t(BFB_RoundShift64(colCentre(x0), 10));
    if (X0 >= W || w <= 0)
        return SFB_NOTHING_TO_DO;
    // The core's row buffer is borrowed for the column runs, one int32 each and at most W of them,
    // so it must not be used for anything else while blending.
    auto *spans = reinterpret_cast<int32_t *>(core->rowBuffer);
    if (!spans)
        return SFB_OUT_OF_MEMORY;
    int32_t spanCount = 0, used = X0;
    for (int32_t i = x0; i < x0 + w && spanCount < W; ++i) {
        const int32_t span =
            int32_t(BFB_RoundShift64(colCentre(i) + fx, 10) - BFB_RoundShift64(colCentre(i), 10));
        // The last run is shortened to the image's edge: with W 100, used 98 and a span of 3, 2
        // columns are stored.
        if (used + span > W) {
            if (W - used >= 1 && span >= 2)
                spans[spanCount++] = W - used;
            break;
        }
        spans[spanCount++] = span;
        used += span;
    }
    if (spanCount == 0)
        return SFB_NOTHING_TO_DO;

    const int32_t bpp = packed ? 2 : 1;
    const size_t pitch = size_t(img.planes[0].stride);
    // Luma is the first byte of a YUYV pair and the second of a UYVY pair; planar formats have it
    // alone in plane 0.
    uint8_t *plane = img.planes[0].data + size_t(X0) * size_t(bpp) + (fmt == SFB_FORMAT_UYVY ? 1 : 0);
    const int32_t gridStride = weights.width;
    const uint8_t *weightBase =
        weights.planes[0].data + size_t(y0 - box.y) * size_t(gridStride) + (x0 - box.x);
    const uint8_t *targetBase =
        core->scratch[1].planes[0].data + size_t(y0 - box.y) * size_t(gridStride) + (x0 - box.x);
    // Progress is divided among the entries. With h 100 and 2 entries, row 48 reports (180 + 4320)
    // / 200 = 22.
    const uint32_t E = uint32_t(std::max(1, core->entryCount));
    auto progress = [&](uint32_t amount) {
        return core->progress(core->progressUser, 1, int32_t(amount)) != 0;
    };
    // Stops before the last grid row, which has no further row of the region below it and gets its
    // own kernel.
    for (int32_t k = 0; k <= h - 2; ++k) {
        const int32_t first = firstRow(y0 + k), n = rowCount(y0 + k);
        if (first + n >= H) {
            // At the image's bottom the run is cut to the rows left: H 1080, first 1078 and n 3
            // give 2. The blend then ends here, whatever grid rows remain.
            const int32_t rows = first + n == H ? n : (n >= 2 ? H - first : 0);
            if (rows >= 1) {
                mainKernel(weightBase + size_t(k) * size_t(gridStride),
                           targetBase + size_t(k) * size_t(gridStride), plane + size_t(first) * pitch, X0,
                           spanCount, rows, spans, int32_t(pitch), gridStride, b, bounds);
                if (progress(uint32_t(90 * (h - 1)) / (uint32_t(h) * E)))
                    return SFB_CANCELLED;
            }
            return SFB_OK;
        }
        mainKernel(weightBase + size_t(k) * size_t(gridStride), targetBase + size_t(k) * size_t(gridStride),
                   plane + size_t(first) * pitch, X0, spanCount, n, spans, int32_t(pitch), gridStride, b,
                   bounds);
        // A nonzero answer from the callback stops the blend; the rows done so far stay changed in
        // the image.
        if (progress(uint32_t(180 + 90 * k) / (E * uint32_t(h))))
            return SFB_CANCELLED;
    }
    const int32_t k = h - 1;
    const int32_t first = firstRow(y0 + k), n = rowCount(y0 + k);
    const uint8_t *wr = weightBase + size_t(k) * size_t(gridStride),
                  *tr = targetBase + size_t(k) * size_t(gridStride);
    bool called = false;
    // A last run that fits, even one ending exactly at the bottom, uses the flat kernel; one that
    // would pass the bottom is cut short and given to the main kernel.
    if (first + n <= H) {
        lastKernel(wr, tr, plane + size_t(first) * pitch, X0, spanCount, n, spans, int32_t(pitch), gridStride,
                   b, bounds);
        called = true;
    } else if (n >= 2 && H - first >= 1) {
        mainKernel(wr, tr, plane + size_t(first) * pitch, X0, spanCount, H - first, spans, int32_t(pitch),
                   gridStride, b, bounds);
        called = true;
    }
    if (called && progress(uint32_t(90 * (h - 1)) / (uint32_t(h) * E)))
        return SFB_CANCELLED;
    return SFB_OK;
}
