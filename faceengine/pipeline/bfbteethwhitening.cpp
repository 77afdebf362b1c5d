// Teeth whitening: per face the mouth is cut upright along the eye line at the
// mouth search factor, the open part of the mouth found between the lips
// traced for the face, and that mark turned back, joined by the teeth between
// the landmarks' inner lips and grown into the lighter-than-lips pixels next
// to them and along their row, whole on the teeth marked and faded out past
// them over the photo's own edge width: the weight with which the mouth's Y, Cb and Cr move toward three
// whitening curves blended by the level (the luma's even across the teeth and sized to the mouth's light
// against its face's, the chroma's toward the white of the face's light as its eyes show it).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/core/sfbdetect.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbteethlift.h"
#include "faceengine/pipeline/bfbteethmark.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

const uint8_t BFB_TeethCurveY[256] = {
    0,   0,   0,   1,   1,   1,   2,   2,   2,   3,   3,   3,   4,   4,   5,   6,   6,   7,   8,   8,
    9,   10,  11,  12,  13,  14,  15,  16,  17,  19,  20,  21,  22,  24,  25,  26,  28,  29,  30,  32,
    33,  35,  37,  38,  40,  41,  43,  45,  46,  48,  50,  51,  53,  55,  56,  58,  60,  62,  64,  65,
    67,  69,  71,  73,  75,  76,  78,  80,  82,  84,  86,  88,  90,  92,  93,  95,  97,  99,  101, 103,
    105, 107, 109, 111, 113, 114, 116, 118, 120, 122, 124, 126, 128, 130, 132, 133, 135, 137, 139, 141,
    143, 145, 146, 148, 150, 152, 154, 155, 157, 159, 161, 162, 164, 166, 167, 169, 171, 172, 174, 175,
    177, 179, 180, 182, 183, 185, 186, 188, 189, 190, 192, 193, 194, 196, 197, 198, 200, 201, 202, 203,
    204, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 223,
    224, 225, 226, 227, 227, 228, 229, 230, 230, 231, 232, 232, 233, 234, 234, 235, 235, 236, 237, 237,
    238, 238, 239, 239, 240, 240, 241, 241, 242, 242, 242, 243, 243, 244, 244, 244, 245, 245, 246, 246,
    246, 247, 247, 247, 247, 248, 248, 248, 249, 249, 249, 249, 250, 250, 250, 250, 250, 251, 251, 251,
    251, 251, 251, 252, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 253, 253, 253, 253, 254, 254,
    254, 254, 254, 254, 254, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255,
};

const uint8_t BFB_TeethCurveCb[256] = {
    0,   1,   2,   3,   5,   6,   7,   8,   9,   10,  12,  13,  14,  15,  16,  17,  19,  20,  21,  22,
    23,  25,  26,  27,  28,  29,  30,  32,  33,  34,  35,  36,  37,  39,  40,  41,  42,  43,  44,  46,
    47,  48,  49,  50,  52,  53,  54,  55,  56,  58,  59,  60,  61,  62,  64,  65,  66,  67,  68,  70,
    71,  72,  73,  74,  76,  77,  78,  79,  80,  82,  83,  84,  85,  87,  88,  89,  90,  92,  93,  94,
    95,  96,  98,  99,  100, 101, 103, 104, 105, 107, 108, 109, 110, 111, 113, 114, 115, 116, 117, 118,
    120, 121, 122, 123, 123, 124, 125, 126, 127, 127, 128, 129, 129, 129, 130, 130, 130, 131, 131, 131,
    131, 131, 132, 132, 132, 132, 132, 133, 133, 133, 134, 134, 135, 135, 136, 137, 137, 138, 139, 140,
    140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180,
    181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200,
    201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220,
    221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,
};

const uint8_t BFB_TeethCurveCr[256] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
    20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,
    40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  55,  56,  57,  58,  59,  60,
    61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,
    81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100,
    101, 102, 103, 104, 105, 106, 107, 108, 108, 109, 110, 111, 112, 113, 114, 114, 115, 116, 117, 117,
    118, 119, 120, 120, 121, 122, 122, 123, 123, 124, 125, 125, 126, 126, 127, 127, 128, 128, 129, 129,
    130, 130, 131, 131, 132, 133, 133, 134, 135, 135, 136, 137, 138, 139, 139, 140, 141, 142, 143, 144,
    145, 146, 147, 148, 149, 150, 151, 152, 153, 155, 156, 157, 158, 159, 160, 162, 163, 164, 165, 166,
    168, 169, 170, 171, 173, 174, 175, 176, 178, 179, 180, 181, 183, 184, 185, 186, 188, 189, 190, 191,
    192, 194, 195, 196, 197, 199, 200, 201, 202, 203, 204, 206, 207, 208, 209, 210, 211, 213, 214, 215,
    216, 217, 218, 220, 221, 222, 223, 224, 225, 226, 227, 229, 230, 231, 232, 233, 234, 235, 236, 237,
    239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 250, 251, 252, 253, 254, 255,
};

void BFB_TeethLevelTable(const uint8_t curve[256], int32_t level, uint8_t lut[256])
{
    const int32_t a = 16 * level;
    for (int32_t i = 0; i < 256; ++i)
        lut[i] = uint8_t((curve[i] * a + i * (4096 - a)) / 4096);
}

void BFB_TeethChromaTable(const uint8_t curve[256], int32_t level, uint8_t lut[256])
{
    BFB_TeethLevelTable(curve, level, lut);
    // The curves lift neutral chroma to a blue-green (Cb up, Cr down by about
    // five) and carry yellow teeth past grey: white teeth took a cold cast.
    // Each sample only goes toward neutral, never past it.
    for (int32_t i = 0; i < 256; ++i)
        lut[i] = uint8_t(i < 128 ? std::clamp<int32_t>(lut[i], i, 128) : std::clamp<int32_t>(lut[i], 128, i));
}

namespace
{

// The landmarks' mouth when the lip trace found none (a trace needs a lip gap
// its search can tell; on many open mouths it finds none and the teeth were
// left as they were): the landmarks' teeth marked on a canvas reduced by b,
// then softened and applied as the traced mark is. 97 without usable points or
// without a tooth-coloured pixel.
SFBResult whitenByLandmarks(BFBCore *core, const BFBFaceEntry &e, const BFBTeethTables &t,
                            const BFBTeethFaceLight &faceLight)
{
    SFBImage *image = &core->image;
    BFBLandmarkTeeth teeth;
    if (!teeth.learn(image, e.face.landmarks, e.face.landmarkCount))
        return SFB_NOTHING_TO_DO;
    const int32_t Ws = image->width, Hs = image->height;
    const int32_t b = BFB_MouthSearchFactor(Ws, Hs);
    const int32_t rw = (teeth.x1 - teeth.x0) / b + 1, rh = (teeth.y1 - teeth.y0) / b + 1;
    const int32_t R = std::max(5, BFB_RoundShift(int32_t(int64_t(std::max(rw, rh)) * 1024 / 18), 10)) | 1;
    BFBTeethCanvas canvas{};
    canvas.b = b;
    canvas.log2b = BFB_Log2Floor(uint32_t(b));
    canvas.ox = std::max(0, teeth.x0 / b - 2 * R);
    canvas.oy = std::max(0, teeth.y0 / b - 2 * R);
    const int32_t cw = std::min(Ws / b - canvas.ox, rw + 4 * R),
                  ch = std::min(Hs / b - canvas.oy, rh + 4 * R);
    if (cw < 2 || ch < 2)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *al = core->allocator;
    SFBImage held{};
    SFBResult r = BFB_AllocGrayImage(al, &canvas.image, cw, ch);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &held, cw, ch);
    if (r == SFB_OK) {
        std::memset(canvas.image.planes[0].data, 0, size_t(cw) * size_t(ch));
        std::memset(held.planes[0].data, 0, size_t(cw) * size_t(ch));
        if (teeth.mark(canvas, held, Ws, Hs)) {
            teeth.grow(canvas, held, Ws, Hs);
            teeth.spread(canvas, held, Ws, Hs);
            r = BFB_LiftAndApplyTeeth(core, canvas, held, R, t, faceLight);
        } else {
            r = SFB_NOTHING_TO_DO;
        }
    }
    BFB_FreeImage(al, &canvas.image);
    BFB_FreeImage(al, &held);
    return r;
}

// One face: 0 whitened; 97 nothing to whiten; else a failure that ends the step.
SFBResult whitenFace(BFBCore *core, const BFBFaceEntry &e, const BFBTeethTables &t)
{
    SFBImage *image = &core->image;
    const int32_t Ws = image->width, Hs = image->height;
    const BFBFaceData *d = BFB_FindFaceEntry(core, e.face.id);
    BFBFace f = e.face;
    const int32_t sx = int32_t(uint32_t(Ws) * 1024u / std::max(1u, core->analysisWidth));
    const int32_t sy = int32_t(uint32_t(Hs) * 1024u / std::max(1u, core->analysisHeight));
    BFB_MakeCoreFace(&e.face, &f, sx, sy);
    if (!BFB_CheckRect(&f.rect, &f.leftEyeBox, &f.rightEyeBox, Ws, Hs))
        return SFB_INVALID_ARGUMENT;
    const BFBTeethFaceLight faceLight{
        BFB_FaceLight(image, f.rect),
        BFB_EyeWhiteColour(image, f.rect, e.face.landmarks, e.face.landmarkCount)};
    const BFBLipTrace *trace = d ? &d->lipTrace : nullptr;
    if (!trace || trace->contourValid != 1 || !trace->limits[0] || !trace->limits[1] || !trace->limits[2] ||
        trace->columnStart >= trace->columnEnd)
        return whitenByLandmarks(core, e, t, faceLight);
    auto empty = [](const BFBRect &r) { return r.width == 0 || r.height == 0; };
    if (!e.active || empty(f.leftEyeBox) || empty(f.rightEyeBox))
        return SFB_INVALID_ARGUMENT;
    if (image->format != SFB_FORMAT_YCBCR444_PLANAR && image->format != SFB_FORMAT_YCBCR422_PLANAR &&
        image->format != SFB_FORMAT_YCBCR420_PLANAR && image->format != SFB_FORMAT_NV12 &&
        image->format != SFB_FORMAT_YUYV && image->format != SFB_FORMAT_UYVY)
        return SFB_UNSUPPORTED_FORMAT;

    const int32_t b = BFB_MouthSearchFactor(Ws, Hs);
    int32_t A = 0;
    BFB_EyeLineAngle(&f.leftEyeBox, &f.rightEyeBox, f.angle, &A, nullptr);
    if (A >= -7 && A <= 7)
        A = 0;
    int32_t centre[2], size[2];
    if (!BFB_MouthBoxFromEyes(&f.rect, &f.leftEyeBox, &f.rightEyeBox, A, centre, size))
        return SFB_NOTHING_TO_DO;
    auto reduce = [b](int32_t v) { return BFB_RoundShift(int32_t(int64_t(v) * 1024 / b), 10); };
    const int32_t cx = reduce(centre[0]), cy = reduce(centre[1]), mw = reduce(size[0]), mh = reduce(size[1]);
    const int32_t faceWidth = reduce(f.rect.width);
    if (mw <= 0 || mh <= 0)
        return SFB_NOTHING_TO_DO;
    // The turned mouth must lie in the image.
    const int k = ((362 - A) % 360 + 360) % 360 / 5;
    const int32_t c = std::abs(BFB_CosTable5Percent[k]), s = std::abs(BFB_SinTable5Percent[k]);
    const int32_t ew = (mw * c + mh * s) / 100, eh = (mw * s + mh * c) / 100;
    const int32_t left = cx - (mw * c + mh * s) / 200, top = cy - (mw * s + mh * c) / 200;
    if (left < 0 || top < 0 || int64_t(ew - 1 + left) * b >= Ws || int64_t(eh - 1 + top) * b >= Hs)
        return SFB_NOTHING_TO_DO;

    SFBAllocator *al = core->allocator;
    auto *mark = static_cast<uint8_t *>(al->ops->allocate(al, uint32_t(mw) * uint32_t(mh)));
    if (!mark)
        return SFB_OUT_OF_MEMORY;
    uint8_t *luma = nullptr, *cr = nullptr;
    const BFBPoint pc{cx, cy}, ps{mw, mh};
    SFBResult r = BFB_CropRegionYUV(&al, image, &pc, &ps, A, b, &luma, &cr);
    if (r == SFB_OK)
        r = BFB_MouthContour(al, faceWidth, mw, mh, luma, cr, trace, mark, nullptr, nullptr);
    al->ops->free(al, luma);
    al->ops->free(al, cr);
    uint8_t *turned = nullptr;
    int32_t rw = 0, rh = 0;
    if (r == SFB_OK)
        r = BFB_RotateGray(al, mark, mw, mh, -A, &turned, &rw, &rh);
    al->ops->free(al, mark);
    if (r != SFB_OK) {
        al->ops->free(al, turned);
        return r;
    }
    const int32_t rx = cx - rw / 2, ry = cy - rh / 2;
    const int32_t R = std::max(5, BFB_RoundShift(int32_t(int64_t(std::max(rw, rh)) * 1024 / 18), 10)) | 1;
    BFBTeethCanvas canvas{};
    canvas.b = b;
    canvas.log2b = BFB_Log2Floor(uint32_t(b));
    canvas.ox = std::max(0, rx - 2 * R);
    canvas.oy = std::max(0, ry - 2 * R);
    const int32_t cw = std::min(Ws / b - canvas.ox, rw + 4 * R),
                  ch = std::min(Hs / b - canvas.oy, rh + 4 * R);
    SFBImage held{};
    r = BFB_AllocGrayImage(al, &canvas.image, cw, ch);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &held, cw, ch);
    if (r == SFB_OK) {
        uint8_t *g = canvas.image.planes[0].data, *h = held.planes[0].data;
        std::memset(g, 0, size_t(cw) * size_t(ch));
        std::memset(h, 0, size_t(cw) * size_t(ch));
        for (int32_t j = 0; j < rh; ++j)
            for (int32_t i = 0; i < rw; ++i)
                if (turned[int64_t(j) * rw + i])
                    BFB_MarkTeethCell(canvas, held, rx - canvas.ox + i, ry - canvas.oy + j);
        // The trace marks the opening it found, which often stops short of the
        // side teeth: the landmarks' teeth join it, so every visible tooth is
        // whitened alike.
        BFBLandmarkTeeth teeth;
        if (teeth.learn(image, e.face.landmarks, e.face.landmarkCount)) {
            teeth.mark(canvas, held, Ws, Hs);
            teeth.grow(canvas, held, Ws, Hs);
            teeth.spread(canvas, held, Ws, Hs);
        }
    }
    al->ops->free(al, turned);
    if (r == SFB_OK)
        r = BFB_LiftAndApplyTeeth(core, canvas, held, R, t, faceLight);
    BFB_FreeImage(al, &canvas.image);
    BFB_FreeImage(al, &held);
    return r;
}

} // namespace

SFBResult BFB_TeethWhitening(BFBCore *core)
{
    const int32_t L = core->teethLevel;
    if (L == 0 || core->entryCount <= 0 || !core->entries)
        return SFB_NOTHING_TO_DO;
    BFBTeethTables t;
    BFB_TeethLevelTable(BFB_TeethCurveY, L, t.y);
    BFB_TeethChromaTable(BFB_TeethCurveCb, L, t.cb);
    BFB_TeethChromaTable(BFB_TeethCurveCr, L, t.cr);
    SFBResult result = SFB_NOTHING_TO_DO;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (e.face.size == BFB_FACE_ENTRY_SIZE)
            continue; // a region entry of skin smoothing, not a face
        const SFBResult r = whitenFace(core, e, t);
        if (r == SFB_OK)
            result = SFB_OK;
        else if (r != SFB_NOTHING_TO_DO)
            return r;
    }
    return result;
}
