#pragma once
// An eye's outline from the face's landmarks, as the lid and lash band lays
// its make-up along it: the points round the eye (the outer corner first,
// the upper lid, the inner corner at n / 2, the lower lid back), their box,
// width and lids, and the lids the face's analysis found over and under the
// iris.

#include <cstdint>

#include "faceengine/core/bfbface.h"
#include "faceengine/sfbengine.h"

// The most points an eye's outline has.
constexpr int32_t BFB_MOST_OUTLINE = 14;

// The eye's outline along its lid curves into out (14 points), or its six
// contour points where a curve strays from them (not drawn). The point count.
int32_t BFB_EyeOutline(const BFBPoint *L, int eye, BFBPoint *out);

// The eye (0 or 1) whose contour's centre lies nearest the box's centre.
int BFB_EyeNearest(const BFBPoint *L, const BFBRect &box);

// The eye's width along its outline of n points.
double BFB_OutlineWidth(const BFBPoint *contour, int32_t n);

// The box of the outline of n points grown by `share` of the eye's width
// (and a pixel), inside the image; empty off it.
BFBRect BFB_GrownOutlineBox(const BFBPoint *contour, int32_t n, double share, const SFBImage &img);

// The outline of n points moved by `move`.
void BFB_MoveOutline(BFBPoint *contour, int32_t n, BFBPoint move);

// The lid's height at column x along the outline's points first..last (one
// lid, the corners included), by straight pieces; false past its ends.
bool BFB_LidAt(const BFBPoint *contour, int32_t n, int32_t first, int32_t last, double x, double *y);

// Of the two eyes found, the one whose iris lies nearest the outline's middle.
const BFBEyeRecord &BFB_NearestFoundEye(const BFBPoint *contour, int32_t n, const BFBEyeRecord *found);

// Opens the eye's outline of n points (as BFB_LidBandWeights takes it) out to
// the lids `found` over and under the iris: each lid moved away from the eye's
// middle by what it lacks at the iris's column, less toward the corners, and
// never by more than a sixth (over) or a tenth (under) of the eye's width.
void BFB_OpenToFoundLids(BFBPoint *contour, int32_t n, const BFBEyeRecord &found);
