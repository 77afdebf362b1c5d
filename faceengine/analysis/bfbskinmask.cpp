/*
 * Measures how colourful the small image is, turns that into the tuning word of the fixed skin
 * test, and paints the skin mask with it. BFB_SmoothingMask drives the run: it allocates the mask,
 * lets BFB_ChromaSpread set the tuning, then tests one colour per pixel pair. The tuning word and
 * its two coefficients live in the core, so the spread has to be measured before the coefficients
 * are read. BFB_MouthRegionBox is plain geometry on the eye boxes and uses none of this state.
 */
#include "faceengine/analysis/bfbskinmask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

// A larger t raises both limits that BFB_SkinTest compares against, so fewer colours pass. The
// limits are on a scale of 65536 per Cr step: t = 21 gives 650412 and -1232139.
void BFB_SetSkinTuning(BFBCore *core, int32_t t)
{
    core->tuning = t;
    core->skinCoefficients[0] = t * 30972;
    core->skinCoefficients[1] = t * 46747 - 2213826;
}

static bool readable(const SFBImage &img)
{
    return img.width > 0 && img.height > 0 && img.planes[0].data && BFB_CoreFormat(img.format);
}

SFBResult BFB_ChromaSpread(BFBCore *core, BFBFaceEntry *face)
{
    const SFBImage &img = core->small;
    if (!readable(img) || !BFB_CoreFormat(core->image.format))
        return SFB_INVALID_ARGUMENT;
    int32_t x0 = 0, y0 = 0, x1 = img.width, y1 = img.height, step = 16;
    if (face) {
        const BFBRect &b = face->smallBox;
        if (b.height < 2) {
            face->chromaRms = 15;
            return SFB_OK;
        }
        x0 = std::max(b.x & ~1, 0);
        y0 = std::max(b.y & ~1, 0);
        x1 = std::min(x0 + (b.width & ~1), img.width);
        y1 = std::min(y0 + (b.height & ~1), img.height);
        step = 2;
    }
    uint64_t sum = 0, n = 0;
    for (int32_t y = y0; y < y1; y += step) {
        for (int32_t x = x0; x < x1; x += step) {
            uint8_t p[3];
            BFB_ReadPixel(&img, x, y, p);
            const int32_t u = p[1] - 128, v = p[2] - 128;
            sum += uint64_t(u * u + v * v);
            ++n;
        }
    }
    if (face) {
        face->chromaRms = n > 0 ? int32_t(BFB_ISqrt(uint32_t(sum / n))) : 15;
    } else {
        const uint32_t r = n > 0 ? BFB_ISqrt(uint32_t(sum / n)) : 0;
        // A spread of 20 gives (1060 + 345) / 100 = 14; from 41 on the result stays at 25.
        BFB_SetSkinTuning(core, n > 0 ? int32_t(std::min<uint32_t>((r * 53 + 345) / 100, 25)) : 21);
    }
    return SFB_OK;
}

SFBResult BFB_SmoothingMask(BFBCore *core)
{
    SFBImage &mask = core->scratch[0];
    BFB_FreeImage(core->allocator, &mask);
    const SFBResult made = BFB_AllocGrayImage(core->allocator, &mask, core->smallWidth, core->smallHeight);
    if (made != SFB_OK)
        return made;
    std::memset(mask.planes[0].data, 0, size_t(mask.width) * size_t(mask.height));
    // Sets the coefficients read below. When it fails, the mask stays allocated and all zero.
    const SFBResult spread = BFB_ChromaSpread(core, nullptr);
    if (spread != SFB_OK)
        return spread;
    const SFBImage &img = core->small;
    if (!readable(img))
        return SFB_UNSUPPORTED_FORMAT;
    const int32_t A = core->skinCoefficients[0], B = core->skinCoefficients[1];
    const int32_t w = std::min(mask.width, img.width), h = std::min(mask.height, img.height);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *m = mask.planes[0].data + size_t(y) * size_t(mask.width);
        // A pixel pair shares one chroma sample and one answer.
        for (int32_t x = 0; x < w; x += 2) {
            uint8_t p[3];
            BFB_ReadPixel(&img, x, y, p);
            const uint8_t v = BFB_SkinTest(p[0], p[1], p[2], A, B) ? 254 : 0;
            m[x] = v;
            if (x + 1 < w)
                m[x + 1] = v;
        }
    }
    return SFB_OK;
}

void BFB_MouthRegionBox(const int32_t *width, const int32_t *height, const BFBRect *eyeA, const BFBRect *eyeB,
                        int32_t a, BFBRect *out)
{
    const int32_t W = *width, H = *height;
    const int32_t ax = eyeA->x + (eyeA->width - 1) / 2, ay = eyeA->y + (eyeA->height - 1) / 2;
    const int32_t bx = eyeB->x + (eyeB->width - 1) / 2, by = eyeB->y + (eyeB->height - 1) / 2;
    const int32_t dx = bx - ax, dy = by - ay;
    const int64_t dd = int64_t(dx) * dx + int64_t(dy) * dy;
    int32_t L = 0, T = 0;
    // Coinciding eye centres leave L and T at zero, which ends in a box of zero width. Centres 100
    // apart give L = 110 and T = 60.
    if (dd >= 1) {
        const int32_t d = int32_t(BFB_ISqrt64(dd));
        L = d * 11 / 10;
        T = d * 60 / 100;
    }
    const int32_t hy = BFB_RoundShift(std::abs(dy) * 1132, 10), hx = BFB_RoundShift(std::abs(dx) * 1132, 10);
    int32_t x0 = 0, y0 = 0;
    // The centre of the box lies about 1.1 eye distances from the midpoint of the eyes, at right
    // angles to the line between them. The angle's range picks the side: downward for -90 to 89,
    // upward otherwise.
    if (a >= 0 && a <= 89) {
        x0 = (ax + bx + 1) / 2 - hy;
        y0 = (ay + by) / 2 + hx;
    } else if (a >= 90 && a <= 180) {
        x0 = (ax + bx + 1) / 2 - hy;
        y0 = (ay + by + 1) / 2 - hx;
    } else if (a >= -90 && a <= -1) {
        x0 = (ax + bx) / 2 + hy;
        y0 = (ay + by) / 2 + hx;
    } else if (a >= -180 && a <= -91) {
        x0 = (ax + bx) / 2 + hy;
        y0 = (ay + by + 1) / 2 - hx;
    }
    // Angles are brought to -180..180 by the caller; the table index stays inside.
    const int k = int(((362 - std::clamp(a, -180, 180)) % 360) / 5);
    // k counts steps of 5 degrees, and 362 instead of 360 rounds to the nearest one: angle 2 gives
    // 0, angle 3 gives 359 / 5 = 71.
    const int32_t c = std::abs(BFB_CosTable5Percent[std::max(k, 0)]);
    const int32_t s = std::abs(BFB_SinTable5Percent[std::max(k, 0)]);
    const int32_t EW = L * c + T * s, EH = L * s + T * c;
    // EW and EH still carry the tables' factor of 100, so dividing by 200 gives half the extent.
    out->x = std::max(0, x0 - EW / 200);
    out->y = std::max(0, y0 - EH / 200);
    out->width = std::max(0, std::min(out->x + EW / 100 - 1, W - 1) - out->x + 1) & ~1;
    out->height = std::max(0, std::min(out->y + EH / 100 - 1, H - 1) - out->y + 1) & ~1;
}
