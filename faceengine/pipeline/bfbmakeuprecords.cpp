#include "faceengine/pipeline/bfbmakeuprecords.h"

#include <algorithm>
#include <cstring>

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

bool BFB_MakeupRecordComplete(const BFBMakeupTemplate *r)
{
    return r && BFB_ImageIsValid(&r->image) && r->points && r->indices && r->triangles && r->indexCount > 0 &&
           r->triangleCount > 0;
}
