#pragma once
// The upper lid's rim as the photo shows it near the outline the face kit
// gave: where the opening (its white, its iris) meets the dark of the lash
// line over it. A kit sure of a wrong placing lays an eye's outline low or
// small, inside the opening, and a lash line drawn along it darkened the iris
// and the white; found in the photo, the rim takes the line back to the lid.

#include <cstdint>

#include "faceengine/pipeline/bfbeyeball.h"
#include "faceengine/sfbengine.h"

// How many pixels the upper lid of the eye's outline of n points (the outer
// corner first, the upper lid, the inner corner at n / 2, the lower lid
// back) lies under the rim the photo shows (edges `edgeWidth` pixels wide):
// the lift, up to about a fifth of the eye's width, that lays the lid's middle
// on the first clear edge dark over light, with the lashes over it darker than
// what lies on the outline and no skin like that under the eye between. 0
// where no such edge stands out from the one on the outline as given: an
// outline already on the rim or on the lid over it (a wide-open eye's), a soft
// or closed eye whose rim the photo does not show.
int32_t BFB_UpperRimLift(const SFBImage &img, const BFBPoint *contour, int32_t n, double edgeWidth);

// How many pixels the upper lid of the eye's outline of n points lies over
// the rim the photo shows, on the lashes' top (dark, the lid's skin over
// it): the drop, up to a tenth of the eye's width, that lays the lid's middle on the
// opening's first row under the lashes' dark, where the white (or the lid's
// wet edge over the iris) rises lighter than the lashes. Read along the
// lid's middle, column by column, where the lashes end in a clear rise (over
// the iris they often end in no edge at all); 0 where a third of the columns
// show none, or where the outline lies on the rim already.
int32_t BFB_UpperRimDrop(const SFBImage &img, const BFBPoint *contour, int32_t n);

// How many pixels the upper lid of the eye's outline of n points lies under
// the top of an opening the photo shows only as a dark slit (a squint, a
// laugh, a soft dim eye: no white for BFB_UpperRimLift to read), the outline
// laid on the slit's lower part or on the skin under it: the lift, up to
// about a third of the eye's width, that lays the lid's middle where the
// slit's dark has come halfway back to the lid's skin over it. Read column
// by column along the lid's middle: a dark band near the outline, not lower
// than a twelfth of the width (the lash line alone) nor higher than nearly half
// of it, its bottom not far under the outline (an open eye's iris reaches
// farther), with skin under it much like the lid over it (the white under the
// lashes is lighter, the iris darker) unless it ends a tenth of the width or
// more over the outline, where no white or iris under the lashes lies between
// (a squint's cheek may be lit brighter than the lid or lie in deep shade);
// 0 unless three columns in four show it. A kit sure of a wrong placing laid
// the outline low on such an eye, and the line drawn over the outline crossed
// the slit.
int32_t BFB_UpperSlitLift(const SFBImage &img, const BFBPoint *contour, int32_t n, double edgeWidth);

// How many pixels over the upper lid of the eye's outline of n points a
// line over it keeps, where the outline lies on something well darker or
// lighter than the lid's skin over it (a soft eye's iris, lashes and shaded
// white blurred into one), read column by column along the lid's middle: the
// dark's deepest row where it lies over the outline (the lashes at the rim),
// else the first row out whose luma has come halfway back to the lid's, less
// the lashes' depth. 0 unless half the columns show such a dark.
int32_t BFB_UpperLineHold(const SFBImage &img, const BFBPoint *contour, int32_t n, double edgeWidth);

// Moves the upper lid's points of the outline of n points (not its corners)
// `lift` pixels away from the opening, across the corners' line (toward it
// when negative).
void BFB_LiftUpperLid(BFBPoint *contour, int32_t n, int32_t lift);

// The width in pixels over which the photo changes from the opening to the
// lower lid's skin across the lower lid of the eye's outline of n points:
// along its middle, column by column, the change across the outline (a tenth
// of the eye's width each side) over its steepest step; the width within
// which three columns in four that change do so (the iris's columns are the
// softest, and a quarter of the lid or more lies over it). 0 where none
// changes. An iris blurred into the lid under it spreads over several pixels
// past the rim, however sharp the rest of the eye (a glasses frame, the
// lashes over it) reads.
double BFB_LowerRimWidth(const SFBImage &img, const BFBPoint *contour, int32_t n);

// How many pixels the lower lid of the eye's outline of n points lies inside
// the opening the photo shows, over its lower rim: the drop, up to a fifth of
// the eye's width, that lays the lid's middle where the opening (the white,
// the iris) ends against the lower lid's skin (read under the farthest rim).
// Read along the lid's middle, column by column: where the outline lies on
// the opening (its colour well off the skin's), the first pixel out from
// which the colour lies nearer the skin's than the outline's; where it lies
// on the skin, none. The drop is the nearer quarter's of the columns that
// agree with their median (the lower lashes and the lid's shade under the rim
// read past it; a shaded white by a corner reads as skin and is left out);
// 0 unless three columns in four read, half of them agree, and the drop is more than an
// outline on the rim is off it (about a sixteenth of the width). Where a third
// of the columns or more find the rim further out than the lower rim's own
// blur reaches, those alone are read (a third agreeing): a white in shade
// beside the iris reads as the skin, the outline on it already. A kit sure
// of a wrong placing laid the outline high, and the line under the eye
// crossed the opening's lower part.
int32_t BFB_LowerRimDrop(const SFBImage &img, const BFBPoint *contour, int32_t n);

// Whether the band `drop` pixels deep just inside the lower lid of the eye's
// outline of n points (the lid already dropped onto the rim found, see
// BFB_LowerRimDrop) reads as the opening over that rim: along the lid's
// middle, a tenth of its pixels at least lighter than the lid's skin `skin`
// (its light parts: the white), darker than its shade (an iris, a pupil) or
// nearer grey than skin is. A shaded under-eye, between an outline laid low
// and the cheek, is as far from the cheek's colour as an opening and read as
// a rim under it; it is the lid's own skin, and confirms nothing of the eye.
bool BFB_LowerRimOpens(const SFBImage &img, const BFBPoint *contour, int32_t n, int32_t drop,
                       const BFBLidSkinColour &skin);

// Moves the lower lid's points of the outline of n points (not its corners)
// `drop` pixels away from the upper lid, across the corners' line.
void BFB_DropLowerLid(BFBPoint *contour, int32_t n, int32_t drop);
