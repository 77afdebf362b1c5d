#pragma once
// Geometry of a face's landmarks before any landmark-based step trusts them:
// the order of an eye contour, the inside-the-image test, the eye-line angle of
// two eye boxes and an upright copy of the landmarks.

#include <cstdint>

#include "faceengine/sfbengine.h"

struct BFBFace;

// Eye contour index lists: corners i3 (left) and i0 (right), upper lid i2, i1,
// lower lid i4, i5, both from left to right.
extern const uint8_t BFB_LeftEyeContour[6];
extern const uint8_t BFB_RightEyeContour[6];

// 1 when the six listed points form an upright eye contour, else 0.
int32_t BFB_CheckPointOrder(const BFBPoint *points, const uint8_t list[6]);
// 1 when the eye, mouth and inner-lip points lie inside width x height and the
// landmark set is not all zero; 0 for null points.
int32_t BFB_LandmarksInside(const BFBPoint *points, int32_t width, int32_t height);
// Direction (degrees, positive when the second box lies lower) and distance of
// the centres of two boxes; the default angle and 0 when a box has no width or
// the centres coincide.
void BFB_EyeLineAngle(const BFBRect *first, const BFBRect *second, int32_t defaultAngle, int32_t *outAngle,
                      int32_t *outDistance);
// A levelled copy of landmarks 0..61 (62 points from the allocator, the caller's
// to free): scaled by the face width over ref, turned about the face box centre
// so that the eye line is level. 0; -4 for missing input; -3.
SFBResult BFB_UprightLandmarks(SFBAllocator **allocatorRef, int32_t ref, const BFBFace *face, BFBPoint **out);
// The same into the caller's 62 points; -4 for missing input.
SFBResult BFB_UprightLandmarksInto(int32_t ref, const BFBFace *face, BFBPoint out[62]);
