/*
 * Supplies the points and triangles for warping an eye template onto a face.
 * BFB_SetupEyeLineGeometry derives the outer points from the eye corners in the landmark array,
 * and the two makeup functions put the template's border into the same slots, so equal indices
 * correspond. The ring lists turn a ring position 0 .. 30 into a landmark index. The meshes are
 * written in ring positions, so a triangle corner must go through the list to reach its point.
 * Lists and meshes are handed out as fresh blocks that belong to the caller.
 */
#include "faceengine/analysis/bfbeyerings.h"

#include <cstring>

#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// The order is fixed by the meshes, which refer to positions: 0 .. 7 the line above, 8 the side
// point, 9 and 16 the corners, 23 .. 30 the line below. Moving an entry means renumbering the
// mesh.
const uint8_t kLeftRing[31] = {112, 113, 114, 115, 116, 117, 118, 119, 120, 15,  100, 101, 102, 103, 104, 105,
                               12,  106, 107, 108, 109, 110, 111, 121, 122, 123, 124, 125, 126, 127, 128};
const uint8_t kRightRing[31] = {162, 163, 164, 165, 166, 167, 168, 169, 170, 18,  150,
                                151, 152, 153, 154, 155, 21,  156, 157, 158, 159, 160,
                                161, 171, 172, 173, 174, 175, 176, 177, 178};

// Upper ring line against the outer point, corners and upper lid; the opening;
// the lower lid against the lower ring line.
const uint32_t kLeftMesh[42][3] = {
    {0, 8, 9},    {0, 9, 1},    {1, 9, 10},   {1, 10, 2},   {2, 10, 11},  {2, 11, 3},   {3, 11, 12},
    {3, 12, 4},   {4, 12, 13},  {4, 13, 5},   {5, 13, 14},  {5, 14, 6},   {6, 14, 15},  {6, 15, 7},
    {7, 15, 16},  {9, 10, 17},  {10, 17, 11}, {11, 17, 18}, {11, 18, 12}, {12, 18, 19}, {12, 19, 13},
    {13, 19, 20}, {13, 20, 14}, {14, 20, 21}, {14, 21, 15}, {15, 21, 22}, {15, 16, 22}, {8, 9, 23},
    {9, 23, 24},  {9, 17, 24},  {17, 24, 25}, {17, 18, 25}, {18, 25, 26}, {18, 19, 26}, {19, 26, 27},
    {19, 20, 27}, {20, 27, 28}, {20, 21, 28}, {21, 28, 29}, {21, 22, 29}, {22, 29, 16}, {16, 29, 30}};
// Not a copy of the left mesh: here the side point 8 lies next to the corner at position 16, not
// the one at position 9.
const uint32_t kRightMesh[42][3] = {
    {0, 9, 10},   {0, 10, 1},   {1, 10, 11},  {1, 11, 2},   {2, 11, 12},  {2, 12, 3},   {3, 12, 13},
    {3, 13, 4},   {4, 13, 14},  {4, 14, 5},   {5, 14, 15},  {5, 15, 6},   {6, 15, 16},  {6, 16, 7},
    {7, 8, 16},   {9, 10, 17},  {10, 17, 11}, {11, 17, 18}, {11, 18, 12}, {12, 18, 19}, {12, 19, 13},
    {13, 19, 20}, {13, 20, 14}, {14, 20, 21}, {14, 21, 15}, {15, 21, 22}, {15, 16, 22}, {9, 23, 24},
    {9, 24, 17},  {17, 24, 18}, {18, 24, 25}, {18, 25, 19}, {19, 25, 26}, {19, 26, 20}, {20, 26, 27},
    {20, 27, 21}, {21, 27, 28}, {21, 28, 22}, {22, 28, 29}, {22, 16, 29}, {16, 29, 30}, {16, 8, 30}};

// Brings a product with a 16-bit fraction back to whole pixels.
int32_t R(int64_t v)
{
    return int32_t(BFB_RoundShift64(v, 16));
}

// Points first + 1 .. first + 6 at sevenths between first and first + 7.
void fillLine(BFBPoint *L, int first)
{
    const BFBPoint a = L[first], b = L[first + 7];
    // 9362 is 65536 / 7 cut to an integer. Taking wa as the remainder keeps the weights adding up
    // to exactly 65536. From 0 to 70, j = 3 gives 28086 * 70 / 65536 = 29.9991 before R.
    for (int j = 1; j <= 6; ++j) {
        const int64_t wb = 9362 * j, wa = 65536 - wb;
        L[first + j] = {R(a.x * wa + b.x * wb), R(a.y * wa + b.y * wb)};
    }
}

int32_t eyeLength(BFBPoint a, BFBPoint b)
{
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    const int64_t d2 = dx * dx + dy * dy;
    // BFB_ISqrt is given 32 bits, so a larger squared distance is capped instead of wrapping to a
    // short length.
    return int32_t(BFB_ISqrt(uint32_t(d2 > 0xFFFFFFFFll ? 0xFFFFFFFFll : d2)));
}

// The frame of a template of w x h into slots: a line along the top, the side
// point, a line along the bottom.
void frame(BFBPoint *P, int top, int side, int bottom, int32_t w, int32_t h, int32_t sideX)
{
    for (int j = 0; j <= 7; ++j) {
        // The last point is set directly because 7 * 9362 is 65534, not 65536, and could miss the
        // right edge of a wide template.
        const int32_t x = j == 7 ? w - 1 : R(int64_t(w - 1) * 9362 * j);
        P[top + j] = {x, 0};
        P[bottom + j] = {x, h - 1};
    }
    P[side] = {sideX, h >> 1};
}

// One block of `bytes` from the allocator holding src (the rest zero).
void *copyBlock(SFBAllocator *a, const void *src, size_t srcBytes, uint32_t bytes)
{
    // A null allocator ends up like a failed allocation: the block is null and handOut reports out
    // of memory.
    void *block = a ? a->ops->allocate(a, bytes) : nullptr;
    if (block) {
        std::memset(block, 0, bytes);
        std::memcpy(block, src, srcBytes);
    }
    return block;
}

template <typename T> SFBResult handOut(void *block, T **out, uint8_t *count, uint8_t n)
{
    *out = static_cast<T *>(block);
    if (!block)
        return SFB_OUT_OF_MEMORY;
    *count = n;
    return SFB_OK;
}

} // namespace

void BFB_SetupEyeLineGeometry(BFBPoint *L)
{
    if (!L)
        return;
    int32_t angle = 0;
    BFB_VectorAngle(L[15], L[12], &angle);
    // Index of the negated angle in tables with 5 degree steps. The extra 2 in 362 rounds to the
    // nearest step: angle 357 gives 5 / 5 = 1, angle 358 gives 4 / 5 = 0. The second remainder
    // handles angles above 362.
    const int k = (((362 - angle) % 360) + 360) % 360 / 5;
    const int64_t c = BFB_CosTable5[k], s = BFB_SinTable5[k];

    const int32_t len = eyeLength(L[15], L[12]);
    // Offsets scale with the eye, and y grows downwards, so up is negative. A length of 100 gives
    // 58 above, 23 outwards and 35 below, turned by c and s when they are added to a corner.
    const int64_t up = len * -58 / 100, out = len * -23 / 100, down = len * 35 / 100;
    L[119] = {L[12].x + R(s * up), L[12].y + R(c * up)};
    L[112] = {L[15].x + R(s * up) + R(c * out), L[15].y + R(c * up) - R(s * out)};
    L[120] = {L[15].x + R(c * out), L[15].y - R(s * out)};
    L[121] = {L[15].x + R(s * down) + R(c * out), L[15].y + R(c * down) - R(s * out)};
    L[128] = {L[12].x + R(s * down), L[12].y + R(c * down)};
    // Fills 113 .. 118 from the two ends, so 112 and 119 must already be set; the same holds for
    // 121 and 128.
    fillLine(L, 112);
    fillLine(L, 121);

    // The second eye has its own length but reuses c and s from the first, which keeps both frames
    // parallel. Its outward offset is positive because its outer corner 21 lies on the other side.
    const int32_t len2 = eyeLength(L[18], L[21]);
    const int64_t up2 = len2 * -58 / 100, out2 = len2 * 23 / 100, down2 = len2 * 35 / 100;
    L[162] = {L[18].x + R(s * up2), L[18].y + R(c * up2)};
    L[169] = {L[21].x + R(s * up2) + R(c * out2), L[21].y + R(c * up2) - R(s * out2)};
    L[170] = {L[21].x + R(c * out2), L[21].y - R(s * out2)};
    L[171] = {L[18].x + R(s * down2), L[18].y + R(c * down2)};
    L[178] = {L[21].x + R(s * down2) + R(c * out2), L[21].y + R(c * down2) - R(s * out2)};
    fillLine(L, 162);
    fillLine(L, 171);
}

// Fills the 17 border slots only; the corner and lid slots of the record are left as they are. The
// side point sits at x = 0 here and on the last column for the right eye.
void BFB_SetupLeftEyeMakeup(BFBMakeupTemplate *T)
{
    if (T && T->points)
        frame(T->points, 112, 120, 121, T->image.width, T->image.height, 0);
}

void BFB_SetupRightEyeMakeup(BFBMakeupTemplate *T)
{
    if (T && T->points)
        frame(T->points, 162, 170, 171, T->image.width, T->image.height, T->image.width - 1);
}

SFBResult BFB_LeftEyeRingIndices(SFBAllocator *a, uint8_t **list, uint8_t *count)
{
    if (!list || !count)
        return SFB_INVALID_ARGUMENT;
    return handOut(copyBlock(a, kLeftRing, sizeof kLeftRing, 32), list, count, 31);
}

SFBResult BFB_RightEyeRingIndices(SFBAllocator *a, uint8_t **list, uint8_t *count)
{
    if (!list || !count)
        return SFB_INVALID_ARGUMENT;
    return handOut(copyBlock(a, kRightRing, sizeof kRightRing, 32), list, count, 31);
}

SFBResult BFB_LeftEyeMesh(SFBAllocator *a, uint32_t **triangles, uint8_t *count)
{
    if (!triangles || !count)
        return SFB_INVALID_ARGUMENT;
    // 504 bytes are 42 triangles of three 4-byte indices. The count handed out is in triangles,
    // not indices.
    return handOut(copyBlock(a, kLeftMesh, sizeof kLeftMesh, 504), triangles, count, 42);
}

SFBResult BFB_RightEyeMesh(SFBAllocator *a, uint32_t **triangles, uint8_t *count)
{
    if (!triangles || !count)
        return SFB_INVALID_ARGUMENT;
    return handOut(copyBlock(a, kRightMesh, sizeof kRightMesh, 504), triangles, count, 42);
}
