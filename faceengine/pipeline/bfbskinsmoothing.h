#pragma once
// Skin smoothing, step 14 of the pipeline: a skin mask at the small size, skin
// regions tied to faces and appended as region entries, each qualifying region
// smoothed at a processing resolution chosen from the face size, and the
// smoothed luma blended back into the working image. Only luma changes.

#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbblendrows.h"

// 0 a region was blended; 97 nothing to smooth; 98 stopped; -1 a blend region
// left its processed box; -3; -4; codes of the called functions.
SFBResult BFB_SkinSmoothing(BFBCore *core);

// Phase 2: cleans and cuts the skin mask into regions, ties them to faces,
// redraws the mask (254 cores, 1 other marked skin, 0 never skin) and appends one
// region entry per kept region. 0, 97, -3 or a code of a called function.
SFBResult BFB_SkinRegions(BFBCore *core);

// Phase 3's processing size: the largest face about 222 processing pixels across,
// between the small and the analysis size; stored in the core with its scales.
void BFB_ChooseProcessingSize(BFBCore *core);
// Phases 3 and 4 for one region entry. `blended` is set when it reached the image.
SFBResult BFB_SmoothEntry(BFBCore *core, const BFBFaceEntry &entry, bool *blended);

// Filter strength S of a level and smoothing type: isqrt(T[level] x k x 128),
// k = 3 for type 3 and 9 otherwise.
int32_t BFB_SmoothingStrength(int32_t level, int32_t type);
// Darkness offset o of the blend limits: 5 (levels 0..4) to 45 (level 255).
int32_t BFB_DarknessOffset(int32_t level);
// The blend limit tables of one region: low = far limit, mid = near limit.
void BFB_BuildSmoothLimits(int32_t level, int32_t brightnessRef, BFBBlendBounds *bounds);

// Phase 4 for one region entry: blends the smoothed luma (core's second scratch
// image) into the working image through the weight map. 0, 97, 98, -1 or -4.
SFBResult BFB_BlendSmoothedLuma(BFBCore *core, const BFBFaceEntry &copy, const SFBImage &weights,
                                BFBBlendBounds *bounds);
