#pragma once
// Which pixels of the small image are skin: the smoothing map, then each face's
// own colour model (mean and two weakest principal directions), enclosed holes
// filled, and weak skin marked.

#include "faceengine/core/bfbcore.h"

// Leaves the skin mask (254 skin, 1 weak skin, 0 not skin), the skin state word
// and the tuning word. 0; -3; -6; a code of the statistics; the status of the
// smoothing map or region phase when no face was processed.
SFBResult BFB_SkinSmoothCore(BFBCore *core);
