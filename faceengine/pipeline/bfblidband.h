#pragma once
// The lid and lash band of an eye: where mascara and eyeliner may change the
// photo, and the lash line they darken past the middle of their slider.
//
// The lash and liner templates are painted as drawn; their change is kept to a
// band round the eye's contour, outside it (the eye's opening, iris and white,
// is never darkened; the records' meshes end in straight cuts and,
// on an eye wider or more open than the drawn one, reach well past the lids).
// Past the middle of the slider a lash line grows along the contour: darkest
// on the lid's rim, thinning outward, thinner under the eye (where only the
// lower lashes grow) than over it, and fading in from the inner corner. It
// follows the contour the face analysis gives whatever the eye's size or
// sharpness, where the thickened templates ended as a flat dark block.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbtemplate.h"

// The lash line's profile, in shares of the eye's width from its contour: whole
// within `core`, faded out by `reach`, and its strength (1/256) at the top of
// the slider, above and below the eye. Past the core only `tail` of it fades
// out so; the rest ends within `edge` (a liner's line with its smudge; a tail
// of 1 for lashes, which only thin out).
struct BFBLashLine {
    double coreAbove, reachAbove, coreBelow, reachBelow;
    int32_t peakAbove, peakBelow;
    double tail = 1, edge = 1;
};

// The box of a record's ring points on the landmarks L, kept inside a W x H
// image (a box reaching the far edge would be refused by the tone measurement).
BFBRect BFB_RecordRingBox(const BFBMakeupTemplate &record, const BFBPoint *L, int32_t W, int32_t H);

// Paints one eye's `records` with tone `tone` at `level` (0..255) on the face's
// landmarks L, keeping their change inside the eye's lid and lash band, and
// past the middle of the slider adds the lash line of `line` toward
// `lashTone` (in each pixel the larger of the two moves is kept). The eye is
// the one nearest the records. 0, or the first failure (-3 without memory).
// `found`, when given, holds the face's two eyes as its analysis found them in
// the image (irises and the lids over and under them, an upright face): where
// the lids found stand farther from the iris than the landmarks' contour, the
// contour is opened out to them, so the line sits on the real rim. Where the
// photo shows the upper lid's rim clearly over the contour (the white and the
// iris under the lashes' dark: a face kit sure of a wrong placing laid the
// outline low or small), the upper lid is taken out to it (see
// BFB_UpperRimLift); where the outline lies on the lashes over the rim, the
// lid is taken down to it (see BFB_UpperRimDrop); where it lies on a dark slit's lower part or the skin
// under it, up over the slit (see BFB_UpperSlitLift); else it stays. Where the photo shows the opening's
// white and iris ending against the lower lid's skin well under the outline, the lower lid is taken down to
// that rim (see BFB_LowerRimDrop). Each lid point still inside the opening
// the photo shows (its colour nearer the opening's than the lid's skin) is
// then moved out to the rim, a few pixels at most. Where the photo showed none of those rims and no eyeball
// inside the outline, the make-up under the eye near the outline also keeps off what is darker than the
// lid's skin (see BFBLidSkin::keepOffTheDark). Whatever the outline says, the eyeball the photo shows
// (see BFBEyeball: the white and the iris beside it) keeps its pixels, and so does what reads as the white
// beside the lid's skin (BFB_LooksWhite) where no iris joins it. What the make-up may touch (outside
// the contour, on what looks like the lid's skin) is feathered outward, so its edge toward the eye is soft.
// At every level, under the eye the make-up keeps off the contour by as much as the kit's contour may lie off
// the opening, more the wider the photo's edges are and the nearer the corners (a sure kit's outline lies
// turned a little off the eye's tilt); over a small eye by about as much as those edges are
// wider than sharp ones, and over an eye whose upper rim the photo did not show (no rim found over or under
// the outline, no eyeball) by as much as those edges are wider than sharp ones may put the contour off the
// opening (on a small eye as far as under it). Those edges, the rim and the eyeball are read once per eye,
// before the call's first make-up near it (see BFBCore::eyeSpreads), so the steps keep off by the same
// distance, lay their lines on the same rim and keep off the eyeball the photo showed, not one read again
// from what an earlier step painted. Round an eye the face kit was unsure of (L's entry SFB_EYE_SPREAD_ENTRY)
// nothing is made up within as far of the contour as the opening may lie off it; the band beyond is laid as
// it lies. So under an eye of which the photo confirmed nothing (no iris found, no lower rim, no eyeball,
// nothing as dark as an iris inside the outline: a soft smudge), by as far as a sure kit's lower lid may lie
// across such an opening (see BFB_BlindMargin).
SFBResult BFB_PaintInLidBand(BFBCore *core, std::initializer_list<const BFBMakeupTemplate *> records,
                             const BFBPoint *L, uint8_t tone, uint8_t lashTone, uint32_t level,
                             const BFBLashLine &line, const BFBEyeRecord *found = nullptr);

// The face's two eyes as its kept analysis found them, in the working image's
// pixels, for an upright face; false otherwise (no analysis, eyes not found, a
// face turned a quarter or more).
bool BFB_FoundEyes(BFBCore *core, const BFBFaceEntry &entry, BFBEyeRecord eyes[2]);

// The weights (1/256) at pixel (x, y) round the eye whose outline is the n
// (4 to 14) points of `contour` (the outer corner first, the upper lid, the
// inner corner at n / 2, the lower lid back): `keep`, how much of the
// templates' change stays (whole within the band's first reach outside the
// contour, nothing beyond its end nor inside the contour), and `lash`, the
// lash line's share at the top of the slider (none inside the contour).
void BFB_LidBandWeights(const BFBPoint *contour, int32_t n, const BFBLashLine &line, double x, double y,
                        int32_t *keep, int32_t *lash);

// Eyeshadow's weight (1/256) at (x, y) beyond an eye's outer corner: whole up to
// a tenth of the eye's width (from `outer` to `inner`) past the corner, and
// further the higher the point stands over the corners' line (on the side of
// `lid`, a point of the upper lid), as the brow's end does; nothing a sixth of
// the width beyond that. The wing's tip stays off the temple.
int32_t BFB_ShadowWingWeight(BFBPoint outer, BFBPoint inner, BFBPoint lid, double x, double y);

// One colour byte of the image (a Cb or Cr sample) and its value.
struct BFBColourByte {
    uint8_t *at;
    uint8_t value;
};

// Eyeshadow's mask (of the image reduced by k, the layer drawn within `box` of
// it) kept off the eye's opening and off what does not look like the lid's
// skin (the white, the iris) and off the eyeball the photo shows (see
// BFBEyeball) and off what reads as the white (BFB_LooksWhite): the eye is the one of the landmarks L nearest
// the box, opened out to the lids `found` (or null) and to the upper rim the
// photo shows as the lash line is, and
// kept off it as far as the lash line is where the face kit was unsure of it,
// and everywhere by as far as a sure kit's outline may lie off a soft eye's
// opening (a good part of the width over which the photo's edges change,
// read as BFB_PaintInLidBand reads it), under the eye by as far again as the
// lower rim itself is soft, as the line under it keeps off. It keeps off what
// the photo did not confirm as far as the lash lines do (see
// BFB_PaintInLidBand: the corners under a tilted outline, the lower lid over a
// smudge), and where the photo showed no rim near the outline, off what is
// darker than the lid's skin near it, over the eye as under it (see
// BFBLidSkin::keepOffTheDark), as far as that dark reaches out of the outline
// evened out along the eye, so the shadow's edge follows the opening and not
// each lash.
// The eye's outline is that of `lids` (L with the lid curves the lash steps
// draw, so the shadow keeps off the opening they find; L's own when null), L
// keying what the photo showed round it (see BFB_ReadEye).
// `opening`, when given, gets the colour bytes of the pixels inside the
// opening as they are, to be put back once the layer is laid: a colour
// sample is shared by neighbouring pixels and takes the mask's weight at
// one of them, so the block over the rim took the lid's and coloured the
// white and the iris beside it.
void BFB_KeepOffTheOpening(BFBCore *core, const BFBPoint *L, const BFBPoint *lids, const BFBEyeRecord *found,
                           SFBImage &mask, const BFBRect &box, int32_t k,
                           std::vector<BFBColourByte> *opening = nullptr);
