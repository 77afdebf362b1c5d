#pragma once
// How far the eye make-up keeps off an eye's outline: by as much as the face
// kit's outline may lie off the opening the photo shows, which grows with the
// width over which the photo's edges change round the eye, and with the kit's
// own doubt about the eye.

#include "faceengine/sfbengine.h"

// On a soft photo the lower lid is found no closer than the photo's edges
// are wide: its rim is a faint change (the upper one, the lash line, the
// strongest edge of the eye, holds the landmarks), and on small faces
// enlarged the landmarks' lower lid was seen up to a tenth of the eye's
// width inside the opening, with nothing in the photo to tell. The line under
// the eye keeps off the contour by as much as the kit's contour may lie off
// the opening (see BFB_KitError), which grows with the width over which the
// photo's edges change: a sharp edge's this many pixels and the excess.
constexpr double BFB_SHARP_EDGE = 1.5;

// How far (in eye widths) the kit's contour of an eye `width` pixels wide,
// whose edges are `spread` pixels wider than sharp ones, may lie off its
// opening: a share of the width over which those edges change, whatever the
// kit's sureness.
double BFB_KitError(double width, double spread);

// How far (in eye widths) the make-up keeps off the outline of an eye `width`
// pixels wide whose edges are `spread` pixels wider than sharp ones: under the
// eye (see BFB_KitError) and over it, on a small eye, by as many pixels as
// those edges are wider than a sharp one's. Where the photo showed
// nothing of the upper rim (`rimRead` false: no rim found over or under the
// outline, no eyeball), the line over the eye keeps off the outline by the
// share of the kit's error that the photo's softness adds: on a soft eye the
// lashes, the iris and the pupil blur into one dark run, and a lid the kit
// laid a little inside the opening took the line across the iris, with
// nothing in the photo to tell. On a sharp eye the rim's own edge keeps the
// line off the opening (see BFBLidSkin); on a small one, a few pixels high, the
// pixel or so a sharp photo's outline lies off is too much of its height,
// and the line keeps off by the whole error.
void BFB_BlurMargins(double width, double spread, bool rimRead, double *below, double *above);

// How far (in eye widths) the make-up keeps off eye `eye`'s contour (0 its
// points 12..17, 1 its 18..23) for the kit's doubt about it in L: nothing
// while the kit's placings scatter little, more the more they scatter.
double BFB_UnsureMargin(const BFBPoint *L, int eye);

// How far (in eye widths) the make-up keeps off the lower lid of the outline
// of an eye `width` pixels wide whose edges are `spread` pixels wider than
// sharp ones, where the photo confirmed nothing of it (`seen` false: the
// face's analysis found no iris, no rim was read under the outline, no
// eyeball inside it): a kit sure of a wrong placing may have laid that lid
// across the opening, and a soft eye (a smudge with no edge) gives nothing to
// find the rim by. The farther the softer the eye; nothing where the photo
// confirmed the lid.
double BFB_BlindMargin(double width, double spread, bool seen);
