#pragma once
// The face-slimming step: a warp sized by the smallest face, one circular
// region per face with a valid slimming geometry, applied to the image in place.

#include <cstdint>

#include "faceengine/core/bfbcore.h"
#include "faceengine/util/bfbmath.h"

// Nodes along the longer side for the smallest active face side m (0: 50):
// 17 x the shorter work side / m, kept within 20..50.
int32_t BFB_SlimmingNodeCount(int32_t smallestFace, int32_t workWidth, int32_t workHeight);
// Radius of a face's region: half the largest distance between the four mapped
// geometry points, plus 1.
int32_t BFB_SlimmingRadius(const BFBFaceGeometry *geometry);
// 0 warp applied; 97 nothing to do or a format the warp cannot resample; -3 out of
// memory (the image may be slimmed for the faces before); -1 no warp could be made.
SFBResult BFB_FaceSlimming(BFBCore *core);
