#pragma once
// The engine's image-deformation object: a list of deformation regions and a
// coarse grid of nodes laid over the image, each node holding the source
// position (8.8) its output place is taken from. The face-slimming step makes
// one per run, adds a region per face, applies it and destroys it.

#include <cstdint>

#include "faceengine/sfbengine.h"

// The caller's description of a region. Kind 1 can widen each side on its
// own; any other kind is a plain circle. Centre and radius in base pixels.
struct BFBWarpRegionDesc {
    int32_t kind;
    int32_t centreX, centreY;
    int32_t radius;
    int32_t shiftX, shiftY; // kind 1 only
    int32_t strength;       // stored and handed back
    int32_t parameter;      // stored and handed back
};

struct BFBWarpRegion {
    BFBWarpRegionDesc desc;
    int32_t radiusSquared;
    int32_t left, right, up, down;                        // extents, 8.8
    int32_t upperLeft, upperRight, lowerRight, lowerLeft; // quadrant limits, squared 8.8 >> 8
    int32_t id;
    BFBWarpRegion *next, *prev;
};

struct BFBWarp;
struct BFBCore;
struct BFBWarpOps {
    void (*destroy)(BFBWarp *warp);
    SFBResult (*addRegion)(BFBWarp *warp, const BFBWarpRegionDesc *desc, int32_t *id);
    SFBResult (*updateRegion)(BFBWarp *warp, int32_t id, const BFBWarpRegionDesc *desc);
    SFBResult (*removeRegion)(BFBWarp *warp, int32_t id, BFBWarpRegionDesc *desc);
    void (*clear)(BFBWarp *warp);
    SFBResult (*evalDisplacement)(BFBCore *core, BFBWarp *warp, const int32_t size[2], const BFBRect *in,
                                  BFBRect *out);
    SFBResult (*apply)(BFBCore *core, BFBWarp *warp, SFBImage *image, SFBImage *second, intptr_t reserved1,
                       intptr_t reserved2);
};

struct BFBWarp {
    const BFBWarpOps *ops;
    SFBAllocator *allocator;
    uint32_t tableShift; // 8; optional tables have 2^shift entries
    int32_t baseWidth, baseHeight;
    int32_t columns, rows;
    uint32_t evaluated;
    int32_t gridWidth, gridHeight;
    int32_t *xNodes, *yNodes; // columns x rows, 8.8, row by row
    int32_t xCellFactor, yCellFactor;
    int32_t T1[256], T2[256], T3[256];
    int32_t *optionalT[3];
    BFBWarpRegion *regions;
    uint32_t interpolation; // 1 bilinear, 2 cubic
    int32_t nextId;
    SFBImage band;
    int32_t bandX, bandY;
    int32_t bandBytes; // the band image's budget; 0 for 4 MiB
};

// A warp over a width x height image with `longer` nodes along its longer side
// (each side gets at least four: a very elongated image would otherwise have a
// node spacing divided by zero). 0; -4; -3.
SFBResult BFBWarp_Create(SFBAllocator *allocator, int32_t width, int32_t height, int32_t longer,
                         BFBWarp **out);

void BFBWarp_Destroy(BFBWarp *warp);
// -4 null warp or description; -3 (list unchanged); 0 with the new id.
SFBResult BFBWarp_AddRegion(BFBWarp *warp, const BFBWarpRegionDesc *desc, int32_t *id);
// Id -1 the first region, -2 the last, else the first with that id (the last
// when none has it). -4; 97 empty list; 0.
SFBResult BFBWarp_UpdateRegion(BFBWarp *warp, int32_t id, const BFBWarpRegionDesc *desc);
SFBResult BFBWarp_RemoveRegion(BFBWarp *warp, int32_t id, BFBWarpRegionDesc *desc);
void BFBWarp_Clear(BFBWarp *warp);

// Node spacing (8.8) of the base size across and down.
int32_t BFB_WarpSpacingX(const BFBWarp *warp);
int32_t BFB_WarpSpacingY(const BFBWarp *warp);
// Widens the extents of kind-1 regions by their shifts and recomputes their
// quadrant limits; run after every rebuild of the grid.
void BFB_WarpRefreshExtents(BFBWarp *warp);
// 1 when the row segment x0..x1 on row y (resp. the column segment y0..y1 in
// column x), in grid-image pixels, touches a region.
int32_t BFB_WarpInsideRegions(const BFBWarp *warp, int32_t x0, int32_t x1, int32_t y);
int32_t BFB_WarpInsideRegionsB(const BFBWarp *warp, int32_t x, int32_t y0, int32_t y1);
// The horizontal displacement profile of a face side: n entries rising from 0
// to the amplitude min(s, n x 1024 / 3) and falling back. Null out of memory;
// the caller frees the table through the allocator.
int32_t *BFB_BuildWeightTable(SFBAllocator *allocator, int32_t n, int32_t s);

// Operation 5: the source rectangle the output rectangle `in` reads through the
// warp on an image of size[0] x size[1]; sides no region touches stay where they
// are, the others are widened by a margin (12 cubic, 2 bilinear); clipped to the
// image. The grid is rebuilt first when out of date. 0; -4; -3 (grid not built).
SFBResult BFBWarp_EvalDisplacement(BFBCore *core, BFBWarp *warp, const int32_t size[2], const BFBRect *in,
                                   BFBRect *out);
// Operation 6: resamples every slimmed face of the core in `image` in place,
// band by band on the engine's workers. 0 (also with no face); -4 missing image
// or warp, or a format without a resampling job; -3 out of memory.
SFBResult BFBWarp_Apply(BFBCore *core, BFBWarp *warp, SFBImage *image, SFBImage *second, intptr_t reserved1,
                        intptr_t reserved2);
