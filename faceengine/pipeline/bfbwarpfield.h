#pragma once
// The warp's displacement field for face slimming: the node grid laid over the
// working image, every eligible face's cheeks and jaw drawn toward its centre
// line, the outer ring of nodes extrapolated, and the rows a band must keep
// above and below it (the core's warp reach).

#include <cstdint>

#include "faceengine/analysis/bfbwarp.h"
#include "faceengine/core/bfbcore.h"

// Rebuilds the node grid for a width x height image: identity, the slimming
// displacement, then the border ring; marks the warp evaluated. 0; -3 when a
// face's profile could not be allocated (the grid is left unevaluated).
SFBResult BFBWarp_BuildField(BFBCore *core, BFBWarp *warp, int32_t width, int32_t height);
// Moves the nodes of every active face with a valid slimming geometry and sets
// the core's warp reach (the largest of every face's own). 0; -3.
SFBResult BFB_SlimmingDisplacement(BFBCore *core, int32_t *xNodes, int32_t *yNodes, int32_t columns,
                                   int32_t rows);
// The vertical ease of the slimming profile for v in 0..1024 (entry index of
// the 256-entry table).
int32_t BFB_SlimmingEase(int32_t index);
