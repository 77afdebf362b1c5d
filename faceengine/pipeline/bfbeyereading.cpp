/*
 * Measures how soft an eye's edges are, where its lid rims lie and what eyeball shows, and stores
 * the result in the core's eyeSpreads table. A record is found again by landmark pointer, luma
 * plane pointer and eye index, so a later request with the same three gets the stored values
 * without reading pixels. BFB_ReadEye appends the records, while BFB_KeptEyeMoves just searches
 * them and computes the moves itself when none matches. The order inside a reading matters: the
 * softness sets the edge width the rim reads take, the rims move the outline, and skin and eyeball
 * are read round the moved outline.
 */
#include "faceengine/pipeline/bfbeyereading.h"

#include <algorithm>

#include "faceengine/image/bfbmeshrender.h"
#include "faceengine/pipeline/bfbedgewidth.h"
#include "faceengine/pipeline/bfbeyemirror.h"
#include "faceengine/pipeline/bfblidgeometry.h"
#include "faceengine/pipeline/bfblidmargins.h"
#include "faceengine/pipeline/bfblidoutline.h"
#include "faceengine/pipeline/bfblidrim.h"
#include "faceengine/pipeline/bfblidskin.h"

namespace
{

// The box the photo's softness is read from round the eye whose outline of n
// points is given: the outline's, grown by a tenth of its width, inside
// `within`; empty when too small to tell.
BFBRect softnessBox(const BFBPoint *contour, int32_t n, const BFBRect &within)
{
    const double width = BFB_OutlineWidth(contour, n);
    int32_t x0 = contour[0].x, x1 = x0, y0 = contour[0].y, y1 = y0;
    for (int32_t i = 0; i < n; ++i) {
        x0 = std::min(x0, contour[i].x), x1 = std::max(x1, contour[i].x);
        y0 = std::min(y0, contour[i].y), y1 = std::max(y1, contour[i].y);
    }
    // The added 1 keeps a margin even round a tiny outline: a width of 40 grows by 5, a width of 6
    // by 1.
    const int32_t grow = int32_t(width / 10) + 1;
    x0 = std::max(within.x, x0 - grow), y0 = std::max(within.y, y0 - grow);
    // x1 and y1 are the last column and row inside, hence the minus 1 here and the plus 1 in the
    // returned size.
    x1 = std::min(within.x + within.width - 1, x1 + grow);
    y1 = std::min(within.y + within.height - 1, y1 + grow);
    // Also catches an outline lying wholly outside `within`: the clamped corners then cross and
    // the differences turn negative.
    if (width <= 0 || x1 - x0 < 2 || y1 - y0 < 2)
        return BFBRect{};
    return BFBRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// How many pixels wider than a sharp edge's the edges round the eye whose
// outline of n points is given are, read from `luma` (rows `stride` apart)
// where its softness box lies inside `within`.
double blurSpread(const BFBPoint *contour, int32_t n, const uint8_t *luma, int32_t stride,
                  const BFBRect &within)
{
    if (n < 4 || !luma)
        return 0;
    const BFBRect b = softnessBox(contour, n, within);
    if (b.width <= 0)
        return 0;
    // The first byte of `luma` is the pixel at within's corner, so the box is moved by that corner
    // before it is addressed.
    const double edge =
        BFB_EdgeWidth(luma + int64_t(b.y - within.y) * stride + (b.x - within.x), stride, b.width, b.height);
    return std::max(0.0, edge - BFB_SHARP_EDGE);
}

// As blurSpread, read from the image's luma as it is.
double imageBlurSpread(const SFBImage &img, const BFBPoint *contour, int32_t n)
{
    int32_t step = 1, offset = 0;
    // The point count is tested before softnessBox runs, because that reads contour[0]
    // unconditionally.
    if (n < 4 || !img.planes[0].data || !BFB_MakeupLumaLayout(img.format, &step, &offset))
        return 0;
    const BFBRect b = softnessBox(contour, n, BFBRect{0, 0, img.width, img.height});
    if (b.width <= 0)
        return 0;
    // The box is copied out one byte per pixel, which removes the format's step and offset and
    // leaves rows exactly b.width apart.
    std::vector<uint8_t> luma(size_t(b.width) * size_t(b.height));
    for (int32_t y = 0; y < b.height; ++y) {
        const uint8_t *row = img.planes[0].data + int64_t(b.y + y) * img.planes[0].stride + offset;
        for (int32_t x = 0; x < b.width; ++x)
            luma[size_t(y) * size_t(b.width) + size_t(x)] = row[int64_t(b.x + x) * step];
    }
    // Passing b as `within` makes blurSpread arrive at the same box again, since growing and
    // clamping to b gives b, so it reads the copy from its first byte.
    return blurSpread(contour, n, luma.data(), b.width, b);
}

} // namespace

void BFB_KeptEyeMoves(BFBCore *core, const BFBPoint *L, BFBPoint moves[2])
{
    const uint8_t *image = core->image.planes[0].data;
    const int32_t count = std::clamp(core->eyeSpreadCount, 0, BFB_KEPT_EYE_SPREADS);
    for (int32_t i = 0; i < count; ++i) {
        const BFBEyeSpread &kept = core->eyeSpreads[i];
        // The eye index is left out on purpose: the moves cover both eyes, so a record of either
        // one answers.
        if (kept.landmarks == L && kept.image == image) {
            std::copy(kept.moves, kept.moves + 2, moves);
            return;
        }
    }
    BFBPoint first[BFB_MOST_OUTLINE], second[BFB_MOST_OUTLINE];
    const int32_t n0 = BFB_EyeOutline(L, 0, first), n1 = BFB_EyeOutline(L, 1, second);
    BFB_MirroredEyeMoves(core->image, first, n0, second, n1, moves);
}

BFBEyeReading BFB_ReadEye(BFBCore *core, const BFBPoint *L, int eye, const BFBPoint *contour, int32_t n,
                          const BFBPoint moves[2])
{
    const uint8_t *image = core->image.planes[0].data;
    const int32_t count = std::clamp(core->eyeSpreadCount, 0, BFB_KEPT_EYE_SPREADS);
    for (int32_t i = 0; i < count; ++i) {
        const BFBEyeSpread &kept = core->eyeSpreads[i];
        if (kept.landmarks == L && kept.image == image && kept.eye == eye) {
            BFBEyeReading r;
            r.spread = kept.spread, r.lift = kept.lift, r.lowerSpread = kept.lowerSpread;
            r.drop = kept.lowerDrop, r.lineHold = kept.lineHold, r.lowerRimRead = kept.lowerRimRead != 0;
            // `own` stays empty here, so eyeball() hands out the mask in the core's memory; the
            // reading doesn't own it.
            r.kept = BFBEyeballMask{kept.ballBox, kept.ball};
            return r;
        }
    }
    BFBEyeReading r;
    r.spread = imageBlurSpread(core->image, contour, n);
    r.lowerSpread = std::max(0.0, BFB_LowerRimWidth(core->image, contour, n) - BFB_SHARP_EDGE);
    r.lift = BFB_UpperRimLift(core->image, contour, n, r.spread + BFB_SHARP_EDGE);
    // A drop is stored as a negative lift, so 3 pixels down becomes -3. Zero means nothing was
    // found and lets the slit be tried next.
    if (r.lift == 0)
        r.lift = -BFB_UpperRimDrop(core->image, contour, n);
    if (r.lift == 0)
        r.lift = BFB_UpperSlitLift(core->image, contour, n, r.spread + BFB_SHARP_EDGE);
    r.drop = BFB_LowerRimDrop(core->image, contour, n);
    // Set before the skin test below, which may put drop back to 0 while this must still say that
    // a rim was read.
    r.lowerRimRead = r.drop != 0;
    r.lineHold = BFB_UpperLineHold(core->image, contour, n, r.spread + BFB_SHARP_EDGE);
    // The rims are laid on a copy, so the caller's outline stays as given. The copy holds
    // BFB_MOST_OUTLINE points, which n must not exceed.
    BFBPoint laid[BFB_MOST_OUTLINE];
    std::copy(contour, contour + n, laid);
    r.layOn(laid, n);
    // Read as far round the outline as the make-up's band reaches over the eye.
    BFBRect around = BFB_GrownOutlineBox(laid, n, BFBLidGeometry::kAboveEye.end, core->image);
    const BFBLashLine none{0, 0, 0, 0, 0, 0};
    // A lower rim read where what it leaves inside the opening is the lid's
    // own skin is no rim: the outline lies on a shaded under-eye.
    if (r.drop != 0 &&
        !BFB_LowerRimOpens(
            core->image, laid, n, r.drop,
            BFBLidSkin(core->image, BFBLidGeometry(laid, n, none), around, nullptr, nullptr).colour())) {
        // The copy has already been moved by the refused drop, so it is started again from the
        // caller's outline and gets the lift alone; the box round it has to follow.
        r.drop = 0;
        std::copy(contour, contour + n, laid);
        r.layOn(laid, n);
        around = BFB_GrownOutlineBox(laid, n, BFBLidGeometry::kAboveEye.end, core->image);
    }
    const BFBLidSkin skin(core->image, BFBLidGeometry(laid, n, none), around, nullptr, nullptr);
    const BFBEyeball eyeball(core->image, laid, n, skin.colour(), around);
    const BFBEyeballMask read = eyeball.mask();
    const size_t bytes = read.mask ? size_t(read.box.width) * size_t(read.box.height) : 0;
    SFBAllocator *a = core->allocator;
    uint8_t *ball = bytes ? static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(bytes))) : nullptr;
    // An eye without an eyeball mask (bytes 0) is still worth a record. A failed allocation for a
    // real mask is not, as the record would claim there is none.
    if (count < BFB_KEPT_EYE_SPREADS && (ball || !bytes)) {
        if (ball)
            std::copy(read.mask, read.mask + bytes, ball);
        core->eyeSpreads[count] = BFBEyeSpread{L,
                                               image,
                                               eye,
                                               float(r.spread),
                                               r.lift,
                                               read.box,
                                               ball,
                                               {},
                                               float(r.lowerSpread),
                                               r.drop,
                                               r.lineHold,
                                               int32_t(r.lowerRimRead)};
        std::copy(moves, moves + 2, core->eyeSpreads[count].moves);
        // Raised last, once the record and its moves are complete, because the searches trust
        // every record below the count.
        core->eyeSpreadCount = count + 1;
        r.kept = BFBEyeballMask{read.box, ball};
        return r;
    }
    // Not kept (the core's table full, or no memory for it): this step's own.
    a->ops->free(a, ball);
    // The box still travels in `kept`; eyeball() pairs it with `own` when that holds pixels.
    r.kept = BFBEyeballMask{read.box, nullptr};
    if (read.mask)
        r.own.assign(read.mask, read.mask + bytes);
    return r;
}

void BFBEyeReading::layOn(BFBPoint *contour, int32_t n) const
{
    BFB_LiftUpperLid(contour, n, lift);
    BFB_DropLowerLid(contour, n, drop);
}
