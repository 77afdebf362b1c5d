// Eyeshadow, mascara and eyeliner: templates warped onto each eye through the
// ring meshes. Eyeshadow paints its layers into a reduced mask and blends its
// colours through it; mascara and eyeliner pull the luma toward a dark tone
// measured around the eye, inside the eye's lid and lash band (bfblidband.h).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/rowbands.h"
#include "faceengine/analysis/bfbeyerings.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbsplines.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbmeshrender.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/pipeline/bfblidband.h"
#include "faceengine/pipeline/bfblipmask.h"
#include "faceengine/pipeline/bfbmakeupcommon.h"
#include "faceengine/pipeline/bfbmakeuprecords.h"
#include "faceengine/pipeline/bfbmakeupsteps.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// Records released together at the end of a step.
template <int N> struct Records {
    BFBMakeupTemplate r[N]{};
    SFBAllocator *a;
    explicit Records(SFBAllocator *alloc) : a(alloc) {}
    ~Records()
    {
        for (BFBMakeupTemplate &t : r)
            BFB_FreeMakeupTemplate(&a, &t);
    }
    // -3 when a record could not be completed (our templates always decode).
    SFBResult state() const
    {
        for (const BFBMakeupTemplate &t : r)
            if (!BFB_MakeupRecordComplete(&t))
                return SFB_OUT_OF_MEMORY;
        return SFB_OK;
    }
};

// How far the strokes of the 150 x 102 eyeshadow templates (the eye about 80
// of their pixels wide) grow at the top of the slider, and their soft edge
// beyond that, in template pixels: the eyeshadow, a wide wash already, a little.
constexpr int32_t kShadowGrow = 5, kShadowSoft = 7;

// The lash lines at the top of the slider, in eye widths from the contour.
// Mascara darkens the rim of both lids and thins out along the lashes, the
// upper ones longer; eyeliner is a line kept whole a little way from the rim
// and smudged out over a shorter reach, thinner under the eye.
constexpr BFBLashLine kMascaraLine{0.03, 0.5, 0.02, 0.22, 230, 150};
constexpr BFBLashLine kLinerLine{0.045, 0.5, 0.025, 0.24, 245, 200, 0.55, 0.04};

// Spreads `count` records, those from `firstOfSecond` on of the second eye, the
// others of the first, every `period` records. A record that cannot be spread
// (no memory) is painted as drawn. The records are independent, each spread on
// a thread of its own.
void spread(SFBAllocator *a, BFBMakeupTemplate *records, int count, int period, int firstOfSecond,
            int32_t level, int32_t grow, int32_t soft)
{
    lumetta::px::runBands(count, [&](int i) {
        BFB_SpreadMakeupRecord(a, &records[i], i % period >= firstOfSecond, level, grow, soft);
    });
}

// The record's tone: the luma level below which `percent` of its ring box lies.
SFBResult toneOf(BFBCore *core, const BFBMakeupTemplate &r, const BFBPoint *L, uint32_t percent,
                 uint8_t *tone)
{
    if (!r.indices || r.indexCount == 0)
        return SFB_NOTHING_TO_DO;
    const BFBRect b = BFB_RecordRingBox(r, L, core->image.width, core->image.height);
    if (b.width <= 0 || b.height <= 0)
        return SFB_NOTHING_TO_DO;
    const SFBResult res = BFB_LumaPercentile(core->allocator, &core->image, &b, percent, tone);
    return res == SFB_INVALID_ARGUMENT ? SFB_NOTHING_TO_DO : res;
}

// The lash line's tone: the record's tone, and never lighter than half the
// median luma round the eye. On a soft or flat photo the darkest pixels round
// the eye are barely darker than its skin, and a line toward them did not show.
uint8_t lashToneOf(BFBCore *core, const BFBMakeupTemplate &r, const BFBPoint *L, uint8_t v)
{
    uint8_t median = 0;
    if (toneOf(core, r, L, 50, &median) != SFB_OK)
        return v;
    return std::min<uint8_t>(v, median / 2);
}

// The lid curves of both eyes on the face's landmarks: the outline every eye
// make-up step reads the eye's rims along (see BFB_EyeOutline).
void drawLidCurves(BFBCore *core, BFBPoint *L)
{
    SFBAllocator *a = core->allocator;
    BFB_BuildEyeCurve(&a, L, 15, 16, 17, 12, 100);
    BFB_BuildEyeCurve(&a, L, 15, 14, 13, 12, 106);
    BFB_BuildEyeCurve(&a, L, 18, 19, 20, 21, 150);
    BFB_BuildEyeCurve(&a, L, 18, 23, 22, 21, 156);
}

// Rings and lid curves of both eyes on the face's landmarks (mascara and eyeliner).
void placeRings(BFBCore *core, BFBPoint *L)
{
    BFB_SetupEyeLineGeometry(L);
    drawLidCurves(core, L);
}

int32_t rnd16(int64_t v)
{
    return int32_t(BFB_RoundShift64(v, 16));
}

int32_t half(int64_t v)
{
    return int32_t(v >= 0 ? (v + 1) / 2 : (v - 1) / 2);
}

int32_t quarter(int64_t v)
{
    return int32_t(v >= 0 ? (v + 2) / 4 : (v - 2) / 4);
}

// Eyeshadow's points around both eyes on the reduced landmarks.
void shadowPoints(BFBCore *core, BFBPoint *P)
{
    int32_t angle = 0;
    BFB_VectorAngle(P[15], P[12], &angle);
    const int k = (((362 - angle) % 360) + 360) % 360 / 5;
    const int64_t c = BFB_CosTable5[k], s = BFB_SinTable5[k];
    auto offset = [&](BFBPoint p, int64_t u, int64_t v) {
        return BFBPoint{p.x + rnd16(u * c) + rnd16(v * s), p.y + rnd16(v * c) - rnd16(u * s)};
    };
    auto between = [&](int from, int to, int first) {
        const BFBPoint a = P[from], b = P[to];
        P[first] = {quarter(3 * int64_t(a.x) + b.x), quarter(3 * int64_t(a.y) + b.y)};
        P[first + 1] = {half(int64_t(a.x) + b.x), half(int64_t(a.y) + b.y)};
        P[first + 2] = {quarter(int64_t(a.x) + 3 * int64_t(b.x)), quarter(int64_t(a.y) + 3 * int64_t(b.y))};
    };
    auto length = [](BFBPoint a, BFBPoint b) {
        const int64_t dx = a.x - b.x, dy = a.y - b.y;
        return int64_t(BFB_ISqrt(uint32_t(std::min<int64_t>(dx * dx + dy * dy, 0xFFFFFFFFll))));
    };
    const int64_t L = length(P[15], P[12]);
    const int64_t a1 = -200 * L / 313, b1 = -280 * L / 313, c1 = 80 * L / 313, d1 = 140 * L / 313;
    P[106] = offset(P[15], a1, b1);
    P[110] = offset(P[12], c1, b1);
    P[111] = offset(P[15], a1, 0);
    P[112] = offset(P[15], a1, d1);
    P[116] = offset(P[12], c1, d1);
    between(106, 110, 107);
    between(112, 116, 113);
    const int64_t R = length(P[18], P[21]);
    const int64_t a2 = 200 * R / 313, b2 = -280 * R / 313, c2 = -80 * R / 313, d2 = 140 * R / 313;
    P[160] = offset(P[21], a2, b2);
    P[156] = offset(P[18], c2, b2);
    P[161] = offset(P[21], a2, 0);
    P[166] = offset(P[21], a2, d2);
    P[162] = offset(P[18], c2, d2);
    between(156, 160, 157);
    between(162, 166, 163);
    BFB_BuildEyeCurve3(core, P, 15, 16, 17, 12, 100);
    BFB_BuildEyeCurve3(core, P, 15, 14, 13, 12, 103);
    BFB_BuildEyeCurve3(core, P, 18, 19, 20, 21, 150);
    BFB_BuildEyeCurve3(core, P, 18, 23, 22, 21, 153);
}

// Fades a layer drawn into the mask (within box, on the reduced points P) past
// the outer corner of the first eye or the second: the templates' wing,
// reaching far out along the eye's line, ended on the temple below the brow.
void keepWingOffTheTemple(SFBImage &mask, const BFBRect &box, const BFBPoint *P, bool secondEye)
{
    const BFBPoint outer = P[secondEye ? 21 : 15], inner = P[secondEye ? 18 : 12];
    const BFBPoint lid = P[secondEye ? 20 : 16];
    for (int32_t y = box.y; y < box.y + box.height; ++y) {
        uint8_t *row = mask.planes[0].data + int64_t(y) * mask.planes[0].stride;
        for (int32_t x = box.x; x < box.x + box.width; ++x)
            if (row[x] != 0)
                row[x] = uint8_t((row[x] * BFB_ShadowWingWeight(outer, inner, lid, x, y) + 128) >> 8);
    }
}

// The six layer passes of one face. 0, or the first failure.
SFBResult shadowFace(BFBCore *core, const BFBFaceEntry &e, const BFBMakeupTemplate *records,
                     const uint8_t tables[9][256])
{
    SFBAllocator *a = core->allocator;
    const int32_t W = core->image.width, H = core->image.height;
    const BFBPoint *F = e.face.landmarks;
    const int32_t extent = std::max(std::abs(F[15].x - F[12].x), std::abs(F[15].y - F[12].y));
    // The eye's mask scale follows the rule of the lip mask's.
    const int32_t k = BFB_LipMaskScale(W, H, extent, 0);
    SFBImage mask{};
    SFBResult r = BFB_AllocGrayImage(a, &mask, W / k, H / k);
    if (r != SFB_OK)
        return r;
    // The reduced points, and the landmarks with the lid curves the lash steps draw.
    auto *P = static_cast<BFBPoint *>(a->ops->allocate(a, 2 * 250 * sizeof(BFBPoint)));
    if (!P) {
        BFB_FreeImage(a, &mask);
        return SFB_OUT_OF_MEMORY;
    }
    BFBPoint *lids = P + 250;
    for (int i = 0; i < 250; ++i) {
        P[i] = {F[i].x / k, F[i].y / k};
        lids[i] = F[i];
    }
    shadowPoints(core, P);
    // The shadow keeps off the eye's outline along the lid curves the lash
    // steps lay their line on, and reads the rims along it as they do. Along
    // the face's own curves, where an outline lay off a slit the lash steps
    // found the slit over it and the shadow, finding none, washed over the
    // opening.
    drawLidCurves(core, lids);
    BFBEyeRecord found[2];
    const bool analysed = BFB_FoundEyes(core, e, found);
    std::vector<BFBColourByte> opening;
    const int32_t MW = mask.width, MH = mask.height, stride = mask.planes[0].stride;
    for (int pass = 0; pass < 6 && r == SFB_OK; ++pass) {
        const BFBMakeupTemplate &rec = records[pass];
        if (!BFB_MakeupRecordComplete(&rec))
            continue;
        std::memset(mask.planes[0].data, 0, size_t(stride) * size_t(MH));
        BFBRect box{};
        BFB_IndexedPointsBox(&MW, &MH, rec.indices, rec.indexCount, P, &box);
        box.width = std::min(box.width, MW - box.x);
        box.height = std::min(box.height, MH - box.y);
        if (box.width <= 0 || box.height <= 0)
            continue;
        r = BFB_RenderMeshChecked(&a, &mask, &rec, P, 255, 256);
        if (r == SFB_NOTHING_TO_DO) {
            r = SFB_OK;
            continue;
        }
        if (r != SFB_OK)
            break;
        keepWingOffTheTemple(mask, box, P, pass >= 3);
        BFB_KeepOffTheOpening(core, F, lids, analysed ? found : nullptr, mask, box, k, &opening);
        BFBRect full{(box.x * k) & ~1, (box.y * k) & ~1, (box.width * k) & ~1, (box.height * k) & ~1};
        full.width = std::min(full.width, W - full.x) & ~1;
        full.height = std::min(full.height, H - full.y) & ~1;
        if (full.width <= 0 || full.height <= 0)
            continue;
        const int layer = pass % 3;
        r = BFB_PutPatch(&core->image, &full, tables[3 * layer], tables[3 * layer + 1], tables[3 * layer + 2],
                         mask.planes[0].data, stride);
        // The opening keeps its colour (see BFB_KeepOffTheOpening).
        for (const BFBColourByte &c : opening)
            *c.at = c.value;
    }
    a->ops->free(a, P);
    BFB_FreeImage(a, &mask);
    return r;
}

} // namespace

void BFB_BuildEyeCurve3(BFBCore *core, BFBPoint *P, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3,
                        uint32_t out)
{
    SFBAllocator *a = core->allocator;
    BFB_MakeCurve4(&a, P[i0], P[i1], P[i2], P[i3], P + out, 3);
}

void BFB_EyeshadowTables(int32_t level, int32_t style, const uint8_t colours[3][3], uint8_t tables[9][256])
{
    const int64_t d = int64_t(std::min(level, 255)) * 4096 / 255;
    for (int layer = 0; layer < 3; ++layer) {
        const uint8_t *c = colours[style == 4 ? 0 : layer];
        static const int32_t graded[3] = {250, 175, 125};
        const int32_t src[3] = {style == 4 ? graded[layer] : c[0], c[1], c[2]};
        for (int comp = 0; comp < 3; ++comp)
            for (int64_t i = 0; i < 256; ++i)
                tables[3 * layer + comp][i] = uint8_t((src[comp] * d + i * (4096 - d)) / 4096);
    }
}

SFBResult BFB_Eyeshadow(BFBCore *core)
{
    if (core->entryCount == 0 || !core->entries)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *a = core->allocator;
    auto *tables = static_cast<uint8_t(*)[256]>(a->ops->allocate(a, 9 * 256));
    if (!tables)
        return SFB_OUT_OF_MEMORY;
    core->eyeshadowStyle = std::clamp(core->eyeshadowStyle, 1, 4);
    const int32_t style = core->eyeshadowStyle;
    BFB_EyeshadowTables(core->eyeshadowLevel, style, core->eyeshadowColours, tables);
    Records<6> rec(a);
    for (uint32_t layer = 0; layer < 3; ++layer) {
        const uint32_t index = 3 * uint32_t(style - 1) + layer;
        BFB_EyeshadowTemplateLeft(core, &rec.r[layer], index);
        BFB_EyeshadowTemplateRight(core, &rec.r[3 + layer], index);
    }
    spread(a, rec.r, 6, 6, 3, core->eyeshadowLevel, kShadowGrow, kShadowSoft);
    SFBResult code = SFB_NOTHING_TO_DO;
    if (rec.state() != SFB_OK)
        code = rec.state();
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (!makeup::qualifies(e, true))
            continue;
        makeup::join(code, shadowFace(core, e, rec.r, tables));
    }
    a->ops->free(a, tables);
    return code;
}

SFBResult BFB_Mascara(BFBCore *core)
{
    if (core->entryCount == 0 || !core->entries)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *a = core->allocator;
    const uint32_t upper = uint32_t(std::clamp<int32_t>(core->mascaraOptions[0], 1, 6) - 1);
    const uint32_t lower = uint32_t(std::clamp<int32_t>(core->mascaraOptions[1], 1, 6) + 5);
    Records<4> rec(a); // left upper, right upper, left lower, right lower
    BFB_LoadTemplate(core, &rec.r[0], upper);
    BFB_MascaraTemplate(core, &rec.r[1], upper);
    BFB_LoadTemplate(core, &rec.r[2], lower);
    BFB_MascaraTemplate(core, &rec.r[3], lower);
    SFBResult code = SFB_NOTHING_TO_DO;
    if (rec.state() != SFB_OK)
        code = rec.state();
    const uint32_t level = uint32_t(std::clamp(core->mascaraLevel, 0, 255));
    for (int32_t i = 0; i < core->entryCount; ++i) {
        BFBFaceEntry &e = core->entries[i];
        if (!makeup::qualifies(e, true))
            continue;
        BFBPoint *L = e.face.landmarks;
        placeRings(core, L);
        BFBEyeRecord found[2];
        const bool analysed = BFB_FoundEyes(core, e, found);
        SFBResult face = SFB_OK;
        for (int eye = 0; eye < 2; ++eye) {
            // Both layers of an eye take one tone, measured over the upper record's
            // box; an eye without a measurable tone is left alone.
            uint8_t v = 0;
            const SFBResult t = toneOf(core, rec.r[eye], L, 1, &v);
            if (t != SFB_OK) {
                makeup::join(face, t == SFB_NOTHING_TO_DO ? SFB_OK : t);
                continue;
            }
            makeup::join(face, BFB_PaintInLidBand(core, {&rec.r[eye], &rec.r[eye + 2]}, L, v,
                                                  lashToneOf(core, rec.r[eye], L, v), level, kMascaraLine,
                                                  analysed ? found : nullptr));
        }
        makeup::join(code, face);
    }
    return code;
}

SFBResult BFB_Eyeliner(BFBCore *core)
{
    if (core->entryCount == 0 || !core->entries)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *a = core->allocator;
    const uint32_t t = uint32_t(std::clamp<int32_t>(int32_t(core->eyelinerOption) - 1, 0, 5));
    Records<2> rec(a);
    BFB_LashRecord(core, &BFB_EyelinerTemplates, t, false, &rec.r[0]);
    BFB_LashRecord(core, &BFB_EyelinerTemplates, t, true, &rec.r[1]);
    SFBResult code = SFB_NOTHING_TO_DO;
    if (rec.state() != SFB_OK)
        code = rec.state();
    const uint32_t level = uint32_t(std::clamp(core->eyelinerLevel, 0, 255));
    for (int32_t i = 0; i < core->entryCount; ++i) {
        BFBFaceEntry &e = core->entries[i];
        if (!makeup::qualifies(e, true))
            continue;
        BFBPoint *L = e.face.landmarks;
        placeRings(core, L);
        // One liner tone for both eyes, half the darkest 4 % around the first eye;
        // a face without it is not lined.
        uint8_t v = 0;
        const SFBResult tone = toneOf(core, rec.r[0], L, 4, &v);
        if (tone != SFB_OK) {
            makeup::join(code, tone == SFB_NOTHING_TO_DO ? SFB_OK : tone);
            continue;
        }
        v >>= 1;
        const uint8_t lashTone = lashToneOf(core, rec.r[0], L, v);
        BFBEyeRecord found[2];
        const bool analysed = BFB_FoundEyes(core, e, found);
        SFBResult face = SFB_OK;
        for (const BFBMakeupTemplate &r : rec.r)
            makeup::join(face, BFB_PaintInLidBand(core, {&r}, L, v, lashTone, level, kLinerLine,
                                                  analysed ? found : nullptr));
        makeup::join(code, face);
    }
    return code;
}
