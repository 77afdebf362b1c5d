#pragma once

#include "model/params/veklayermask.h"
#include "model/params/vekparams.h"

// Default records that panels compare against and reset to. Built on first use
// (thread-safe) and never changed afterwards.

// A parameter block holding the defaults.
const VEKParams &defaultCorrectionParams();

// The default layer mask: type MASK_NONE, centre (0.5, 0.5), no size or radius,
// feather 0.5, no angle, no transparency, not inverted.
const VEKLayerMask &defaultLayerMask();
