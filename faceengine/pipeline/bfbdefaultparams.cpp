/*
 * Fills one parameter record per face with suggested levels. BFB_DefaultParams writes a neutral
 * record, lays the levels of the face's class over it, then refines some of them from
 * measurements: face shape and eye openness from the landmarks, smoothing from the skin texture.
 * The order matters, because each stage overwrites what the one before it set. If an analysis has
 * run, levels whose feature was not prepared for that face are finally set to 0.
 */
#include "faceengine/pipeline/bfbdefaultparams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbresample.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/util/bfbdefaultstables.h"
#include "faceengine/util/bfbmath.h"

namespace
{

constexpr uint8_t kToningRgb[3] = {254, 140, 107};
constexpr uint8_t kRoseRgb[3] = {254, 107, 140};

// Features whose analysis needs usable eyes, and those a small face loses.
constexpr uint32_t kEyeFeatures = 0x183D2;
constexpr uint32_t kSkinFeatures = BFB_FEATURE_SKIN_SMOOTHING | BFB_FEATURE_SKIN_TONING;

// The eye distance under which the face shape is not measured: q = 2^20 / d
// times a coordinate overflows 32 bits for small d.
constexpr int32_t kMinShapeEyeDistance = 8;

// Builds the neutral record: everything zero, then sizes, modes and colours. A level not set later
// therefore stays 0, which the eye enlargement code relies on.
BFBParams baseRecord()
{
    BFBParams p;
    std::memset(&p, 0, sizeof p);
    p.header = {BFB_PARAMS_FULL_SIZE, 3, 3};
// Expands once per feature in the list, so each sub-record carries its own byte size and a feature
// added to the list is covered without a change here.
#define BFB_DEFAULTS_OWN_SIZE(name, type, offset, bit) p.name.size = uint32_t(sizeof(type));
    BFB_PARAMS_FEATURES(BFB_DEFAULTS_OWN_SIZE)
#undef BFB_DEFAULTS_OWN_SIZE
    p.smoothing.type = 1;
    p.smoothing.smoothingMode = 1;
    p.toning.type = 1;
    p.toning.toningMode = 1;
    std::memcpy(p.toning.rgb, kToningRgb, 3);
    p.catchlight.mode = 1;
    std::memcpy(p.blush.rgb, kToningRgb, 3);
    for (auto &c : p.eyeshadow.rgb)
        std::memcpy(c, kRoseRgb, 3);
    std::memcpy(p.lipstick.rgb, kRoseRgb, 3);
    std::memcpy(p.lipliner.rgb, kToningRgb, 3);
    return p;
}

// The levels every face starts from, then those of its class.
void classLevels(BFBParams &p, int32_t cls)
{
    // These replace the values from baseRecord, including the toning mode, which goes from 1 to 2.
    // A class other than 1, 2 or 4 keeps exactly this set.
    p.smoothing.level = 56;
    p.smoothing.type = 1;
    p.eyeEnhancement.level = 100;
    p.eyeCircles.level = 120;
    p.blemishRemoval.level = 96;
    p.deflash.level = 0;
    p.toning.toningMode = 2;
    p.toning.level = 0;
    p.toning.type = 1;
    p.faceSlimming.level = 0;
    p.teethWhitening.level = 0;
    switch (cls) {
    case 1:
        p.eyeEnhancement.level = 150;
        p.toning.level = 36;
        p.faceSlimming.level = 35;
        break;
    case 2:
        p.smoothing.level = 90;
        p.smoothing.type = 3;
        p.blemishRemoval.level = 190;
        p.toning.level = 36;
        p.faceSlimming.level = 25;
        break;
    case 4:
        p.teethWhitening.level = 50;
        break;
    default:
        break;
    }
}

// Applies a 10-bit factor, with 1024 as 1.0. The product is formed in 32 bits, so v * s must stay
// below 2^31; at a factor of 1024 that means v below 2097152.
int32_t scaled(int32_t v, int32_t s)
{
    return BFB_RoundShift(v * s, 10);
}

// Position and size are rounded separately, so the far edge can land a pixel off: at factor 600, x
// = 1 and width = 1 both stay 1 and the edge is 2, while scaling the edge itself gives 1.
BFBRect scaledRect(const BFBRect &r, int32_t sx, int32_t sy)
{
    return {scaled(r.x, sx), scaled(r.y, sy), scaled(r.width, sx), scaled(r.height, sy)};
}

// Callers pass boxes at analysis size, so the minimum of 16 pixels applies there and not to the
// full image.
bool usableEyeBox(const BFBRect &r)
{
    return r.width != 0 && r.height != 0 && std::min(r.width, r.height) >= 16;
}

BFBPoint centre(const BFBRect &r)
{
    return {r.x + (r.width >> 1), r.y + (r.height >> 1)};
}

// The squared sum is built in 64 bits and capped, because BFB_ISqrt receives a 32-bit value; very
// distant points thus give the root of the cap instead of a wrapped result.
int32_t distance(const BFBPoint &a, const BFBPoint &b)
{
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return int32_t(BFB_ISqrt(uint32_t(std::min<int64_t>(dx * dx + dy * dy, 0xFFFFFFFF))));
}

bool describedEnough(const SFBImage *image)
{
    return image && image->width != 0 && image->height != 0 && image->format != 0 && BFB_ImageIsValid(image);
}

// Images of the texture measure, released on every path.
struct TextureImages {
    // Must remain the first member, since the struct is initialised with the allocator alone.
    SFBAllocator *allocator;
    SFBImage colour{}, grey{}, blurred{}, texture{};
    // Also visits images that were released early, so BFB_FreeImage has to leave an image in a
    // state in which it can be passed again.
    ~TextureImages()
    {
        for (SFBImage *img : {&colour, &grey, &blurred, &texture})
            BFB_FreeImage(allocator, img);
    }
};

// Copies row by row because the two strides may differ. The caller owns the new image.
SFBResult copyGrey(SFBAllocator *a, const SFBImage &from, SFBImage *to)
{
    const SFBResult r = BFB_AllocGrayImage(a, to, from.width, from.height);
    if (r != SFB_OK)
        return r;
    for (int32_t y = 0; y < from.height; ++y)
        std::memcpy(to->planes[0].data + size_t(y) * size_t(to->planes[0].stride),
                    from.planes[0].data + size_t(y) * size_t(from.planes[0].stride), size_t(from.width));
    return SFB_OK;
}

// Clearing the low bit rounds towards minus infinity, so -11 becomes -12 and a start coordinate
// moves outwards, not inwards.
int32_t even(int32_t v)
{
    return v & ~1;
}

int32_t evenUp(int32_t v)
{
    return (v + 1) & ~1;
}

} // namespace

// Acts on grey images only and ignores others. In the texture measure the zeros written here fall
// below the counted range, which takes the area out of the sum.
void BFB_ClearRect(SFBImage *image, const BFBRect *rect)
{
    if (image && image->format == SFB_FORMAT_GREY)
        BFB_FillImage(image, rect, 0);
}

// Adds the two lid gaps of each eye, divides by the eye's width and averages both eyes, with 1024
// as 1.0. Gaps of 10 and 10 over a width of 40 give 512. An eye without width gives 0 and avoids
// the division. The clamp matters to the caller, which uses the result as a table index.
int32_t BFB_EyeOpenness(const BFBPoint *P)
{
    const int32_t leftWidth = distance(P[15], P[12]), rightWidth = distance(P[18], P[21]);
    if (leftWidth == 0 || rightWidth == 0)
        return 0;
    const int64_t left = int64_t(distance(P[16], P[14]) + distance(P[17], P[13])) * 1024 / leftWidth;
    const int64_t right = int64_t(distance(P[19], P[23]) + distance(P[20], P[22])) * 1024 / rightWidth;
    return int32_t(std::clamp<int64_t>((left + right) / 2, 0, 1024));
}

// Runs the landmarks through a forest of decision trees and adds up the leaf values. P must hold
// 62 upright points and d is the eye distance; -1 means the eyes are too close together to
// measure.
int32_t BFB_FaceShapeSum(const BFBPoint *P, int32_t d)
{
    if (d < kMinShapeEyeDistance)
        return -1;
    const int32_t q = 1048576 / d;
    int32_t minX = 0x7FFFFFFF, minY = 0x7FFFFFFF;
    // Measuring from the smallest x and y makes the features independent of where the face lies in
    // the image.
    for (int i = 0; i < 62; ++i) {
        minX = std::min(minX, P[i].x);
        minY = std::min(minY, P[i].y);
    }
    int32_t feature[BFB_FACE_SHAPE_FEATURES];
    for (int k = 0; k < BFB_FACE_SHAPE_FEATURES; ++k) {
        const BFBPoint &p = P[BFB_FaceShapeFeatureIndex[k].point];
        // Unsigned products: a face larger than the eye distance allows wraps
        // as the 32-bit arithmetic does, without undefined behaviour.
        const uint32_t v =
            BFB_FaceShapeFeatureIndex[k].axis == 0 ? uint32_t(p.x - minX) : uint32_t(p.y - minY);
        // Expresses the offset in eye distances with 20 fractional bits: for d = 64, q is 16384,
        // and an offset of 128 becomes 2097152, which is 2.0.
        feature[k] = int32_t(v * uint32_t(q));
    }
    int32_t sum = 0;
    for (const BFBForestTree &tree : BFB_FaceShapeForest) {
        const BFBTreeNode *node = &tree.nodes[0];
        // A leaf has -1 for both children, so an inner node needs two valid ones. A feature equal
        // to the threshold goes right.
        while (node->left != -1 || node->right != -1)
            node = &tree.nodes[node->threshold <= feature[node->feature] ? node->right : node->left];
        sum += node->value;
    }
    return sum;
}

// Maps the texture sum S over n pixels to a level from 50 to 150. An allowance of 0.73 per pixel
// is taken off first, and the rest is scaled by 150 and cut to a whole number per pixel. With n =
// 40000 and S = 69200, 40000 remains, Z is 150 per pixel and the level is 116.
int32_t BFB_TextureSmoothingLevel(int64_t S, int64_t n)
{
    if (n <= 0)
        return 50;
    const int64_t X = std::max<int64_t>(S + (-73 * n) / 100, 0);
    int64_t Z = (150 * X / n) * n;
    Z = std::min(Z, 255 * n);
    if (Z <= 50 * n)
        return 50;
    if (Z > 200 * n)
        return 150;
    return int32_t((Z - 50 * n) * 100 / (150 * n) + 50);
}

// Measures how much fine texture the middle of the face shows, on a copy whose longer side is 200
// pixels. The level is written only on success. The face box must lie inside the image.
SFBResult BFB_SkinTextureLevel(BFBCore *core, const SFBImage *image, const BFBFace *face, int32_t *level)
{
    if (!core || !face || !level || !describedEnough(image))
        return SFB_INVALID_ARGUMENT;
    const BFBRect &box = face->rect;
    if (box.x < 0 || box.y < 0 || box.width < 1 || box.height < 1 ||
        int64_t(box.x) + box.width > image->width || int64_t(box.y) + box.height > image->height)
        return SFB_INVALID_ARGUMENT;
    const uint32_t family = SFB_FormatFamily(image->format);

    // The centre of the face: half its longer side in from each edge.
    const int32_t h = std::max(box.width, box.height) / 2;
    BFBRect crop = {box.x + h / 2, box.y + h / 2, box.width - h, box.height - h};
    // Keeps the crop on the chroma grid: family 2 shares colour between columns, family 3 between
    // columns and rows.
    if (family == 2) {
        crop.x = even(crop.x);
        crop.width = evenUp(crop.width);
    } else if (family == 3) {
        crop = {even(crop.x), even(crop.y), evenUp(crop.width), evenUp(crop.height)};
    }
    // Needed after the rounding, which can push the crop past the right or bottom edge.
    crop.x = std::clamp(crop.x, 0, image->width - 1);
    crop.y = std::clamp(crop.y, 0, image->height - 1);
    crop.width = std::clamp(crop.width, 0, image->width - crop.x);
    crop.height = std::clamp(crop.height, 0, image->height - crop.y);
    // A box much longer one way than the other leaves no centre to measure.
    if (crop.width <= 0 || crop.height <= 0)
        return SFB_INVALID_ARGUMENT;

    // The other side follows in proportion and is made even where the format needs it: 80 by 120
    // gives a width of 133, raised to 134 for families 2 and 3.
    int32_t tw = 200, th = 200;
    if (crop.width < crop.height) {
        tw = crop.width * 200 / crop.height;
        if ((tw & 1) && (family == 2 || family == 3))
            ++tw;
    } else {
        th = crop.height * 200 / crop.width;
        if ((th & 1) && family == 3)
            ++th;
    }
    SFBAllocator *a = core->allocator;
    TextureImages img{a};
    SFBResult r = BFB_AllocImage(a, &img.colour, tw, th, image->format);
    if (r != SFB_OK)
        return r;
    BFBPlacedImage source{};
    source.image = *image;
    r = BFB_ResampleRegion(&source, &crop, &img.colour);
    if (r != SFB_OK)
        return r;
    r = BFB_AllocGrayImage(a, &img.grey, tw, th);
    if (r != SFB_OK)
        return r;
    BFB_ExtractRegionPlanes(&img.colour, 0, nullptr, &img.grey);
    // Each image is dropped as soon as the next step no longer reads it, so at most two are held
    // at a time.
    BFB_FreeImage(a, &img.colour);
    if (img.grey.format != SFB_FORMAT_GREY)
        return SFB_INVALID_ARGUMENT;

    // Fine texture: the luma's distance from its 21-pixel mean, smoothed over 7.
    if ((r = copyGrey(a, img.grey, &img.blurred)) != SFB_OK ||
        (r = BFB_BoxBlur(core, &img.blurred, nullptr, 21)) != SFB_OK)
        return r;
    for (int32_t y = 0; y < th; ++y) {
        uint8_t *b = img.blurred.planes[0].data + size_t(y) * size_t(img.blurred.planes[0].stride);
        const uint8_t *g = img.grey.planes[0].data + size_t(y) * size_t(img.grey.planes[0].stride);
        // Overwrites the mean in place. Flat skin gives values near 0, whatever its brightness.
        for (int32_t x = 0; x < tw; ++x)
            b[x] = uint8_t(std::abs(int(b[x]) - int(g[x])));
    }
    BFB_FreeImage(a, &img.grey);
    if ((r = copyGrey(a, img.blurred, &img.texture)) != SFB_OK ||
        (r = BFB_BoxBlur(core, &img.texture, nullptr, 7)) != SFB_OK)
        return r;
    BFB_FreeImage(a, &img.blurred);

    // The eyes are not skin.
    const int32_t fx = int32_t(int64_t(tw) * 1024 / crop.width),
                  fy = int32_t(int64_t(th) * 1024 / crop.height);
    for (const BFBRect *eye : {&face->leftEyeBox, &face->rightEyeBox}) {
        // Moves the eye box into the measured copy and widens it by 11 pixels on each side. With a
        // factor of 1715, an eye at 10 in the crop and 20 wide starts at 17 - 11 = 6 and is 33 +
        // 22 = 55 wide.
        BFBRect e = {scaled(eye->x - crop.x, fx) - 11, scaled(eye->y - crop.y, fy) - 11,
                     scaled(eye->width, fx) + 22, scaled(eye->height, fy) + 22};
        if (family == 2) {
            e.x = even(e.x);
            e.width = even(e.width);
        } else if (family == 3) {
            e = {even(e.x), even(e.y), even(e.width), even(e.height)};
        }
        e.x = std::clamp(e.x, 0, tw - 1);
        e.y = std::clamp(e.y, 0, th - 1);
        e.width = std::clamp(e.width, 0, tw - e.x);
        e.height = std::clamp(e.height, 0, th - e.y);
        BFB_ClearRect(&img.texture, &e);
    }

    int64_t S = 0;
    for (int32_t y = 0; y < th; ++y) {
        const uint8_t *t = img.texture.planes[0].data + size_t(y) * size_t(img.texture.planes[0].stride);
        // Counts only the excess over 3, up to 14 per pixel. Values above 17, as at strong edges,
        // add nothing, though those pixels and the cleared eyes still count in the total passed
        // on.
        for (int32_t x = 0; x < tw; ++x)
            S += t[x] >= 3 && t[x] <= 17 ? t[x] - 3 : 0;
    }
    *level = BFB_TextureSmoothingLevel(S, int64_t(tw) * th);
    return SFB_OK;
}

SFBResult BFB_DefaultParams(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                            BFBParams *params)
{
    if (!core)
        return SFB_INVALID_ARGUMENT;
    // Recorded before the remaining arguments are checked, so a refused call leaves the bit set as
    // well.
    core->usageBits |= BFB_USAGE_DEFAULT_PARAMS;
    if (!faces || count <= 0 || !params || !image)
        return SFB_INVALID_ARGUMENT;
    for (int32_t i = 0; i < count; ++i)
        params[i] = baseRecord();

    // The analysis size: longer side at most 1024, both sides even.
    const uint32_t W = uint32_t(std::max(image->width, 0)), H = uint32_t(std::max(image->height, 0));
    // Small images are not enlarged. For 4000 by 3000 the analysis size is 1024 by 768, and both
    // factors come out as 262.
    const uint32_t L = std::min<uint32_t>(std::max(W, H), 1024);
    uint32_t bw = L, bh = L;
    if (H < W)
        bh = W ? uint32_t(uint64_t(H) * L / W) : 0;
    else
        bw = H ? uint32_t(uint64_t(W) * L / H) : 0;
    bw &= ~1u;
    bh &= ~1u;
    const int32_t big = int32_t(std::max(bw, bh));
    const int32_t sx = W ? int32_t(uint64_t(bw) * 1024 / W) : 0,
                  sy = H ? int32_t(uint64_t(bh) * 1024 / H) : 0;
    // Decides whether the feature mask is applied at the end. Without an analysis the suggested
    // levels stand.
    const bool analysed = (core->usageBits & BFB_USAGE_ANALYSE) != 0;

    SFBResult result = SFB_OK;
    for (int32_t i = 0; i < count; ++i) {
        BFBFace &f = faces[i];
        BFBParams &p = params[i];
        const int32_t cls = f.classValueB;
        const BFBFaceData *entry = BFB_FindFaceEntry(core, f.id);
        // A face without an entry has nothing prepared, so after an analysis every level checked
        // below becomes 0.
        uint32_t mask = entry ? entry->preparedFeatures : 0;

        const BFBRect box = scaledRect(f.rect, sx, sy), left = scaledRect(f.leftEyeBox, sx, sy),
                      right = scaledRect(f.rightEyeBox, sx, sy);
        // The limit is a sixteenth of the longer analysis side: 64 pixels at 1024. Flag 0x2 lifts
        // this limit, but not the rectangle check.
        const bool small = std::max(box.width, box.height) < ((big * 64) >> 10);
        const bool drop =
            (small && !(core->flags & 0x2)) || !BFB_CheckRect(&box, &left, &right, int32_t(bw), int32_t(bh));
        if (drop)
            mask &= ~kSkinFeatures;
        if (drop || !usableEyeBox(left) || !usableEyeBox(right))
            mask &= ~kEyeFeatures;

        classLevels(p, cls);

        // Face shape: the forest decides the stronger slimming.
        if (f.landmarkCount != 0 && (cls == 1 || cls == 2) && f.leftEyeBox.width != 0 &&
            f.rightEyeBox.width != 0 && f.landmarks) {
            const int32_t ref = entry && entry->landmarkWidth ? entry->landmarkWidth : f.rect.width;
            BFBPoint P[62];
            // The order of the tests matters: P is filled only when the upright step succeeds. If
            // the sum does not exceed the threshold, the class's own slimming level stays.
            if (BFB_UprightLandmarksInto(ref, &f, P) == SFB_OK &&
                BFB_FaceShapeSum(P, distance(centre(f.leftEyeBox), centre(f.rightEyeBox))) >
                    BFB_FACE_SHAPE_THRESHOLD)
                p.faceSlimming.level = 68;
        }

        // Eye openness: eye enlargement by how open the eyes are.
        const bool eyeTest =
            BFB_CheckRect(&f.rect, &f.leftEyeBox, &f.rightEyeBox, image->width, image->height);
        if (eyeTest) {
            BFBPoint P[62];
            // Without upright landmarks the openness cannot be measured, so a fixed level is used
            // for every class.
            if (BFB_UprightLandmarksInto(f.rect.width, &f, P) != SFB_OK) {
                p.eyeEnlargement.level = 30;
            } else {
                // The landmarks must form a plausible face before they are trusted for the
                // measure. If a test fails, the enlargement level keeps the 0 from baseRecord.
                bool ok = BFB_LandmarksInside(f.landmarks, image->width, image->height) &&
                          BFB_CheckPointOrder(P, BFB_LeftEyeContour) &&
                          BFB_CheckPointOrder(P, BFB_RightEyeContour);
                // Together these loops demand that the two eyes do not cross: points 18 to 23 lie
                // right of point 12, and points 12 to 17 lie left of point 18.
                for (int k = 18; ok && k <= 23; ++k)
                    ok = P[12].x < P[k].x;
                for (int k = 12; ok && k <= 17; ++k)
                    ok = P[k].x < P[18].x;
                int32_t lowestEye = P[12].y;
                for (int k = 13; k <= 23; ++k)
                    lowestEye = std::max(lowestEye, P[k].y);
                // Points 32 to 43 must lie below the lowest eye point, as y grows downwards.
                for (int k = 32; ok && k <= 43; ++k)
                    ok = lowestEye < P[k].y;
                if (ok) {
                    const int32_t J = BFB_EyeOpenness(P);
                    // J runs from 0 to 1024, so each curve needs 1025 entries. Classes other than
                    // 1 and 2 have no curve and keep 0.
                    const int32_t v = cls == 2   ? BFB_EnlargeCurve2[J]
                                      : cls == 1 ? BFB_EnlargeCurve1[J]
                                                 : p.eyeEnlargement.level;
                    p.eyeEnlargement.level = uint8_t(v >> 1);
                }
            }
        }

        // Skin texture: the smoothing level by how much fine texture the skin shows.
        int32_t level = 0;
        const SFBResult texture = BFB_SkinTextureLevel(core, image, &f, &level);
        if (texture == SFB_OK) {
            // Class 2 takes the measured level whole, classes 1 and 4 half of it, so 116 becomes
            // 58. Other classes, and faces whose measure failed, keep the level from classLevels.
            if (cls == 2)
                p.smoothing.level = uint8_t(level);
            else if (cls == 1 || cls == 4)
                p.smoothing.level = uint8_t(level >> 1);
        }
        // Overwritten on each turn, so the caller receives the outcome of the last face.
        result = texture == SFB_NOTHING_TO_DO && eyeTest ? SFB_OK : texture;

        if (analysed) {
            // Sets a level to 0 when its feature bit is missing from the mask; modes and colours
            // are left alone.
            auto keep = [mask](uint32_t bit, uint8_t &level) {
                if (!(mask & bit))
                    level = 0;
            };
            keep(BFB_FEATURE_SKIN_SMOOTHING, p.smoothing.level);
            keep(BFB_FEATURE_EYE_ENHANCEMENT, p.eyeEnhancement.level);
            keep(BFB_FEATURE_TEETH_WHITENING, p.teethWhitening.level);
            keep(BFB_FEATURE_SKIN_TONING, p.toning.level);
            keep(BFB_FEATURE_EYE_ENLARGEMENT, p.eyeEnlargement.level);
            keep(BFB_FEATURE_DEFLASH, p.deflash.level);
            keep(BFB_FEATURE_FACE_SLIMMING, p.faceSlimming.level);
            keep(BFB_FEATURE_EYE_CIRCLES, p.eyeCircles.level);
            keep(BFB_FEATURE_BLEMISH_REMOVAL, p.blemishRemoval.level);
        }
    }
    return result;
}
