#include "faceengine/pipeline/bfbmakeuprecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/boxblur.h"
#include "faceengine/analysis/bfbeyerings.h"
#include "faceengine/analysis/bfbsplines.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Template eye points, slots 12..17 (first eye) and 18..23 (second eye).
const BFBPoint kLashFirst[6] = {{414, 215}, {289, 215}, {165, 213}, {71, 192}, {161, 149}, {300, 151}};
const BFBPoint kLashSecond[6] = {{0, 215}, {115, 151}, {253, 149}, {343, 192}, {249, 213}, {125, 215}};
const BFBPoint kShadowFirst[6] = {{131, 68}, {104, 76}, {77, 80}, {52, 67}, {71, 51}, {108, 49}};
const BFBPoint kShadowSecond[6] = {{19, 68}, {42, 49}, {79, 51}, {98, 67}, {73, 80}, {46, 76}};

const uint8_t kShadowRingFirst[19] = {106, 107, 108, 109, 110, 111, 15,  100, 101, 102,
                                      12,  103, 104, 105, 112, 113, 114, 115, 116};
const uint8_t kShadowRingSecond[19] = {156, 157, 158, 159, 160, 161, 18,  150, 151, 152,
                                       21,  153, 154, 155, 162, 163, 164, 165, 166};
const uint32_t kShadowMeshFirst[25][3] = {
    {0, 5, 6},    {0, 6, 1},    {1, 6, 7},    {1, 7, 2},   {2, 7, 8},    {2, 8, 3},    {3, 8, 9},
    {3, 9, 4},    {4, 9, 10},   {6, 7, 11},   {7, 11, 8},  {8, 11, 12},  {8, 12, 9},   {9, 12, 13},
    {9, 10, 13},  {5, 6, 14},   {6, 14, 15},  {6, 11, 15}, {11, 15, 16}, {11, 12, 16}, {12, 16, 17},
    {12, 13, 17}, {13, 17, 10}, {10, 17, 18}, {4, 10, 18}};
const uint32_t kShadowMeshSecond[25][3] = {
    {0, 6, 7},    {0, 7, 1},    {1, 7, 8},    {1, 8, 2},   {2, 8, 9},    {2, 9, 3},    {3, 9, 10},
    {3, 10, 4},   {4, 5, 10},   {0, 6, 14},   {6, 7, 11},  {7, 11, 8},   {8, 11, 12},  {8, 12, 9},
    {9, 12, 13},  {9, 10, 13},  {6, 14, 15},  {6, 15, 11}, {11, 15, 12}, {12, 15, 16}, {12, 16, 13},
    {13, 16, 17}, {13, 10, 17}, {10, 17, 18}, {10, 5, 18}};

void mirrorRows(SFBImage *img)
{
    if (img->format != SFB_FORMAT_GREY)
        return;
    for (int32_t y = 0; y < img->height; ++y) {
        uint8_t *row = img->planes[0].data + int64_t(y) * img->planes[0].stride;
        std::reverse(row, row + img->width);
    }
}

// Steps common to both kinds: image (mirrored for the second eye), points and
// eye points. False when the record stays without points.
bool begin(BFBCore *core, const BFBTemplateSet *set, uint32_t index, bool second, const BFBPoint eye[6],
           BFBMakeupTemplate *r)
{
    std::memset(r, 0, sizeof *r);
    SFBAllocator *a = core->allocator;
    if (BFB_TemplateImage(a, set, index, &r->image) != SFB_OK || !BFB_ImageIsValid(&r->image))
        return false;
    if (second)
        mirrorRows(&r->image);
    r->points = static_cast<BFBPoint *>(a->ops->allocate(a, 250 * sizeof(BFBPoint)));
    if (!r->points)
        return false;
    std::memset(r->points, 0, 250 * sizeof(BFBPoint));
    const int first = second ? 18 : 12;
    for (int k = 0; k < 6; ++k)
        r->points[first + k] = eye[k];
    return true;
}

void curve(BFBCore *core, BFBPoint *P, int i0, int i1, int i2, int i3, int out, int count)
{
    SFBAllocator *a = core->allocator;
    BFB_MakeCurve4(&a, P[i0], P[i1], P[i2], P[i3], P + out, count);
}

template <size_t N, size_t M>
void lists(SFBAllocator *a, const uint8_t (&ring)[N], const uint32_t (&mesh)[M][3], BFBMakeupTemplate *r)
{
    r->indices = static_cast<uint8_t *>(a->ops->allocate(a, 20));
    if (r->indices) {
        std::memset(r->indices, 0, 20);
        std::memcpy(r->indices, ring, N);
        r->indexCount = uint8_t(N);
    }
    r->triangles = static_cast<uint32_t *>(a->ops->allocate(a, 300));
    if (r->triangles) {
        std::memcpy(r->triangles, mesh, sizeof mesh);
        r->triangleCount = uint8_t(M);
    }
}

SFBResult shadowRecord(BFBCore *core, BFBMakeupTemplate *r, uint32_t index, bool second)
{
    if (!core || !r)
        return SFB_OK;
    if (!begin(core, &BFB_EyeshadowTemplates, index, second, second ? kShadowSecond : kShadowFirst, r))
        return SFB_OK;
    BFBPoint *P = r->points;
    const int32_t W = r->image.width, H = r->image.height;
    const int32_t q1 = BFB_RoundShift(int32_t(int64_t(W - 1) * 0x4000), 16);
    const int32_t q2 = BFB_RoundShift(int32_t(int64_t(W - 1) * 0x8000), 16);
    const int32_t q3 = BFB_RoundShift(int32_t(int64_t(W - 1) * 0xC000), 16);
    const int32_t xs[5] = {0, q1, q2, q3, W - 1};
    const int base = second ? 156 : 106, side = second ? 161 : 111, low = second ? 162 : 112;
    for (int j = 0; j < 5; ++j) {
        P[base + j] = {xs[j], 0};
        P[low + j] = {xs[j], H - 1};
    }
    P[side] = {second ? W - 1 : 0, H >> 1};
    if (second) {
        curve(core, P, 18, 19, 20, 21, 150, 3);
        curve(core, P, 18, 23, 22, 21, 153, 3);
        lists(core->allocator, kShadowRingSecond, kShadowMeshSecond, r);
    } else {
        curve(core, P, 15, 16, 17, 12, 100, 3);
        curve(core, P, 15, 14, 13, 12, 103, 3);
        lists(core->allocator, kShadowRingFirst, kShadowMeshFirst, r);
    }
    return SFB_OK;
}

} // namespace

SFBResult BFB_LashRecord(BFBCore *core, const BFBTemplateSet *set, uint32_t index, bool second,
                         BFBMakeupTemplate *r)
{
    if (!core || !r)
        return SFB_OK;
    if (!begin(core, set, index, second, second ? kLashSecond : kLashFirst, r))
        return SFB_OK;
    SFBAllocator *a = core->allocator;
    BFBPoint *P = r->points;
    if (second) {
        curve(core, P, 18, 19, 20, 21, 150, 6);
        curve(core, P, 18, 23, 22, 21, 156, 6);
        BFB_SetupRightEyeMakeup(r);
        BFB_RightEyeRingIndices(a, &r->indices, &r->indexCount);
        BFB_RightEyeMesh(a, &r->triangles, &r->triangleCount);
    } else {
        curve(core, P, 15, 16, 17, 12, 100, 6);
        curve(core, P, 15, 14, 13, 12, 106, 6);
        BFB_SetupLeftEyeMakeup(r);
        BFB_LeftEyeRingIndices(a, &r->indices, &r->indexCount);
        BFB_LeftEyeMesh(a, &r->triangles, &r->triangleCount);
    }
    return SFB_OK;
}

SFBResult BFB_LoadTemplate(BFBCore *core, BFBMakeupTemplate *record, uint32_t index)
{
    return BFB_LashRecord(core, &BFB_MascaraTemplates, std::min(index, 11u), false, record);
}

SFBResult BFB_MascaraTemplate(BFBCore *core, BFBMakeupTemplate *record, uint32_t index)
{
    return BFB_LashRecord(core, &BFB_MascaraTemplates, std::min(index, 11u), true, record);
}

SFBResult BFB_EyeshadowTemplateLeft(BFBCore *core, BFBMakeupTemplate *record, uint32_t index)
{
    return shadowRecord(core, record, index, false);
}

SFBResult BFB_EyeshadowTemplateRight(BFBCore *core, BFBMakeupTemplate *record, uint32_t index)
{
    return shadowRecord(core, record, index, true);
}

namespace
{

// Largest value over a window of 2 r + 1 samples `step` apart (n samples), ends
// repeated: the running maxima of fixed blocks from both sides, so the cost does
// not grow with r. `scratch` holds 3 (n + 2 r) bytes.
void widenLine(uint8_t *line, int32_t n, ptrdiff_t step, int32_t r, uint8_t *scratch)
{
    const int32_t m = n + 2 * r, w = 2 * r + 1;
    uint8_t *pad = scratch, *fromLeft = scratch + m, *fromRight = scratch + 2 * m;
    const uint8_t first = line[0], last = line[(n - 1) * step];
    std::memset(pad, first, size_t(r));
    for (int32_t i = 0; i < n; ++i)
        pad[r + i] = line[i * step];
    std::memset(pad + r + n, last, size_t(r));
    // Blocks of w samples start at 0, w, 2 w, ...; the last may be shorter.
    for (int32_t b = 0; b < m; b += w) {
        const int32_t e = std::min(m, b + w);
        uint8_t high = pad[b];
        fromLeft[b] = high;
        for (int32_t j = b + 1; j < e; ++j)
            fromLeft[j] = high = std::max(high, pad[j]);
        high = pad[e - 1];
        fromRight[e - 1] = high;
        for (int32_t j = e - 2; j >= b; --j)
            fromRight[j] = high = std::max(high, pad[j]);
    }
    for (int32_t i = 0; i < n; ++i)
        line[i * step] = std::max(fromRight[i], fromLeft[i + 2 * r]);
}

// The eye opening of a record: a corner, the upper lid curve, the other corner
// and the lower lid curve back, in template pixels. Lash records hold six curve
// points a lid, eyeshadow records three.
int32_t openingOf(const BFBMakeupTemplate &r, bool second, BFBPoint out[14])
{
    const BFBPoint *P = r.points;
    const bool lash = r.image.width > 200;
    const int32_t n = lash ? 6 : 3;
    const int32_t cornerA = second ? 18 : 15, cornerB = second ? 21 : 12;
    const int32_t upper = second ? 150 : 100, lower = upper + n;
    int32_t k = 0;
    out[k++] = P[cornerA];
    for (int32_t i = 0; i < n; ++i)
        out[k++] = P[upper + i];
    out[k++] = P[cornerB];
    for (int32_t i = n - 1; i >= 0; --i)
        out[k++] = P[lower + i];
    return k;
}

// Where the outline of an opening crosses the line at height y, left to right.
// A point (x, y) lies inside when an odd number of the crossings lie right of
// it: the even-odd rule, taken once for a whole line instead of per point.
struct Crossings {
    double at[14];
    int32_t count = 0;
    Crossings(const BFBPoint *poly, int32_t n, double y)
    {
        for (int32_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
            if ((yi > y) != (yj > y))
                at[count++] = (xj - xi) * (y - yi) / (yj - yi) + xi;
        }
        std::sort(at, at + count);
    }
    // Marks with 1 the pixels x in [0, W) whose point x + 0.5 + shift lies inside.
    void mark(uint8_t *near, int32_t W, double shift) const
    {
        int32_t right = 0; // crossings at or left of the point
        for (int32_t x = 0; x < W && count > 0; ++x) {
            const double px = (x + 0.5) + shift;
            while (right < count && !(px < at[right]))
                ++right;
            if (right == count)
                break;
            near[x] |= uint8_t((count - right) & 1);
        }
    }
};

// The pixels of row y (centres at x + 0.5, y + 0.5) inside the opening or on
// its rim, marked 1 in `near`: the mesh that carries the record onto the face
// bends the opening's outline by a pixel or so, so the spread keeps that much
// away from it. False when the row holds none.
bool nearOpening(const BFBPoint *poly, int32_t n, int32_t y, int32_t W, uint8_t *near)
{
    constexpr double kRim = 1.5;
    const double cy = y + 0.5;
    const Crossings on(poly, n, cy), above(poly, n, cy - kRim), below(poly, n, cy + kRim);
    if (on.count == 0 && above.count == 0 && below.count == 0)
        return false;
    std::memset(near, 0, size_t(W));
    on.mark(near, W, 0);
    on.mark(near, W, -kRim);
    on.mark(near, W, kRim);
    above.mark(near, W, 0);
    below.mark(near, W, 0);
    return true;
}

} // namespace

SFBResult BFB_SpreadMakeupRecord(SFBAllocator *a, BFBMakeupTemplate *r, bool second, int32_t level,
                                 int32_t grow, int32_t soft)
{
    if (!a || !r || !r->points || !BFB_ImageIsValid(&r->image) || r->image.format != SFB_FORMAT_GREY)
        return SFB_OK;
    const int32_t past = std::clamp(level - 128, 0, 127);
    const int32_t g = (grow * past + 63) / 127, s = (soft * past + 63) / 127;
    if (g <= 0 && s <= 0)
        return SFB_OK;
    const int32_t W = r->image.width, H = r->image.height, stride = r->image.planes[0].stride;
    const size_t bytes = size_t(W) * size_t(H);
    const size_t longer = size_t(std::max(W, H));
    auto *spread = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(bytes)));
    // The column blur takes kBlurStrip columns at a time, so its reads walk
    // memory in order.
    const size_t scratchBytes = std::max({2 * longer * sizeof(int32_t), 3 * (longer + 2 * size_t(g)),
                                          2 * size_t(H) * lumetta::px::kBlurStrip * sizeof(int32_t)});
    auto *scratch = static_cast<int32_t *>(a->ops->allocate(a, uint32_t(scratchBytes)));
    if (!spread || !scratch) {
        a->ops->free(a, spread);
        a->ops->free(a, scratch);
        return SFB_OUT_OF_MEMORY;
    }
    uint8_t *mask = r->image.planes[0].data;
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(spread + size_t(y) * size_t(W), mask + int64_t(y) * stride, size_t(W));
    BFBPoint opening[14];
    const int32_t n = openingOf(*r, second, opening);
    auto *bytesScratch = reinterpret_cast<uint8_t *>(scratch);
    if (g > 0) {
        for (int32_t y = 0; y < H; ++y)
            widenLine(spread + size_t(y) * size_t(W), W, 1, g, bytesScratch);
        for (int32_t x = 0; x < W; ++x)
            widenLine(spread + x, H, W, g, bytesScratch);
    }
    if (s > 0) {
        for (int32_t y = 0; y < H; ++y)
            lumetta::px::boxBlurLine(spread + size_t(y) * size_t(W), W, 1, s, 3, scratch);
        lumetta::px::boxBlurColumns(spread, W, H, W, s, 3, scratch);
    }
    // What was added fades out toward the template's border (the lash
    // templates end at the inner corner): the mesh paints nothing past it, and
    // a spread cut there would show as a straight edge. Half the spread's reach
    // is soft enough; the whole reach left the inner third of the lid bare.
    const int32_t fade = std::max(1, (g + s) / 2);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t *row = mask + int64_t(y) * stride;
        const uint8_t *wide = spread + size_t(y) * size_t(W);
        const bool opens = nearOpening(opening, n, y, W, bytesScratch);
        for (int32_t x = 0; x < W; ++x) {
            if (wide[x] <= row[x] || (opens && bytesScratch[x]))
                continue;
            const int32_t edge = std::min({x, W - 1 - x, y, H - 1 - y});
            row[x] = uint8_t(row[x] + (wide[x] - row[x]) * std::min(edge, fade) / fade);
        }
    }
    a->ops->free(a, spread);
    a->ops->free(a, scratch);
    return SFB_OK;
}

bool BFB_MakeupRecordComplete(const BFBMakeupTemplate *r)
{
    return r && BFB_ImageIsValid(&r->image) && r->points && r->indices && r->triangles && r->indexCount > 0 &&
           r->triangleCount > 0;
}
