/*
 * Fits rectangles to an image and its chroma grid, repeats box blurs and remaps bytes for the
 * steps that call it. The functions do not call one another. A rectangle that needs both
 * treatments has to be clamped before it is aligned: aligning only rounds down, so it cannot push
 * a clamped rectangle back out, while clamping can leave odd values.
 */
#include "faceengine/pipeline/bfbstephelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/pipeline/bfbeyeenhance.h"
#include "faceengine/util/bfbtables.h"

void BFB_ClampRectToImage(BFBRect *r, int32_t W, int32_t H)
{
    r->x = r->x > W - 1 ? W - 1 : std::max(r->x, 0);
    r->y = r->y > H - 1 ? H - 1 : std::max(r->y, 0);
    // The size is limited from the corner already clamped above: with W = 100, x = 120 and width =
    // 50 become 99 and 1.
    r->width = r->width > W - r->x ? W - r->x : std::max(r->width, 0);
    r->height = r->height > H - r->y ? H - r->y : std::max(r->height, 0);
}

void BFB_AlignRectToFormat(BFBRect *r, SFBPixelFormat code)
{
    const uint32_t family = code >> 28;
    if (family == 2) {
        r->x &= ~1;
        r->width &= ~1;
    } else if (family == 3) {
        r->x &= ~1;
        r->y &= ~1;
        r->width &= ~1;
        r->height &= ~1;
    }
}

SFBResult BFB_RepeatBoxBlur(BFBCore *core, SFBImage *image, uint32_t window, int32_t count)
{
    if (window <= 1)
        return SFB_OK;
    for (int32_t i = 0; i < count; ++i) {
        // Each pass works on the result of the last, so a failure part way leaves the earlier
        // blurs in the image.
        const SFBResult r = BFB_BoxBlur(core, image, nullptr, window);
        if (r != SFB_OK)
            return r;
    }
    return SFB_OK;
}

void BFB_GrowBoxByAngle(const BFBFace *face, BFBRect *out, int32_t W, int32_t H)
{
    const BFBRect box = face->rect;
    const int32_t a = std::clamp(face->angle, -180, 180);
    const int i = BFB_PercentTableIndex(a);
    const int32_t q = box.height / 4;
    // For a height of 180, a table entry of 100 widens each side by 45 - 20 = 25 and an entry of 0
    // narrows it by 20.
    const int32_t mx = std::abs(q * BFB_SinTable5Percent[i] / 100) - box.height / 9;
    const int32_t my = std::abs(q * BFB_CosTable5Percent[i] / 100) - box.height / 9;
    const int32_t x = std::max(box.x - mx, 0), y = std::max(box.y - my, 0);
    const int32_t w = std::min(box.width + 2 * mx, W - x), h = std::min(box.height + 2 * my, H - y);
    *out = {x & ~1, y & ~1, w & ~1, h & ~1};
}

void BFB_StretchContrast(uint8_t *bytes, int32_t n)
{
    if (!bytes || n < 1)
        return;
    const auto [lo, hi] = std::minmax_element(bytes, bytes + n);
    const int32_t l = *lo, h = *hi;
    // A flat run stays as it is; the division below would be by zero.
    if (l == h)
        return;
    for (int32_t i = 0; i < n; ++i)
        bytes[i] = uint8_t((bytes[i] - l) * 255 / (h - l));
}

int32_t BFB_EyeCircleInside(int32_t cx, int32_t cy, int32_t radius, int32_t W, int32_t H, int32_t level)
{
    const uint32_t f = uint32_t(BFB_EnlargeFactorTable[std::clamp(level, 1, 256) - 1]);
    // Divides radius * f by 40960, rounding to nearest; the next line rounds up to even, so a
    // result of 21 is tested as 22.
    uint32_t R = ((((uint32_t(radius) * f) / 10) >> 11) + 1) >> 1;
    R = (R + 1) & ~1u;
    const int64_t X = int64_t(cx + 1) & ~int64_t(3), Y = int64_t(cy) & ~int64_t(1);
    return X - R >= 0 && Y - R >= 0 && X + R < W && Y + R < H ? 0 : -1;
}

SFBResult BFB_LumaBlendTable(int32_t s, uint8_t table[256], uint32_t t)
{
    if (!table)
        return SFB_INVALID_ARGUMENT;
    // With s = 4096 and t = 200, entry 100 becomes (200 * 2048 + 100 * 2048) / 4096 = 150.
    const int64_t h = s / 2;
    for (int i = 0; i < 256; ++i)
        table[i] = t > 255 ? uint8_t(i) : uint8_t((int64_t(t) * h + int64_t(i) * (4096 - h)) / 4096);
    return SFB_OK;
}

SFBResult BFB_RegionBlurDiffAlloc(BFBCore *core, const BFBRect *rect, uint32_t window, SFBImage *out)
{
    if (!core || !rect || !out || rect->width <= 0 || rect->height <= 0)
        return SFB_INVALID_ARGUMENT;
    // Cleared first, so the freeing below finds no stale pointers if the allocation fails.
    std::memset(out, 0, sizeof *out);
    SFBResult r = BFB_AllocGrayImage(core->allocator, out, rect->width, rect->height);
    if (r == SFB_OK)
        r = BFB_RegionBlurredLuma(core, rect, window, out);
    if (r != SFB_OK)
        BFB_FreeImage(core->allocator, out);
    return r;
}
