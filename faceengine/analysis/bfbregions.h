#pragma once
// Connected regions of one value in a one-byte mask, and the region-size filter.

#include <cstdint>

#include "faceengine/sfbengine.h"

struct BFBCore;
struct BFBFaceEntry;

// One 8-connected region. Records come zeroed from the core's allocator; the
// caller's list owns them with their mask and points (BFB_FreeRegionList).
struct BFBRegion {
    int32_t pixelCount;
    uint32_t faceOverlap;           // skin smoothing: most region pixels inside one face's grown box
    int32_t minX, minY, maxX, maxY; // inclusive bounding box, image coordinates
    uint8_t *mask;    // bounding-box map: 3 region, 2 touching neighbour, 1 other region's value, 0 else
    BFBPoint *points; // pixelCount entries, breadth first from the seed
    int32_t lastX, lastY;
    BFBRegion *next, *prev;
    BFBRegion *parent;        // the tag that absorbed this one
    int32_t live;             // users clear it to drop a region
    int32_t kept;             // set by BFB_LimitRegions
    BFBFaceEntry *linkedFace; // skin smoothing: the face the region belongs to
};

// A circular list head: an empty list links to itself both ways.
struct BFBRegionList {
    BFBRegion *next;
    BFBRegion *prev;
};
void BFB_InitRegionList(BFBRegionList *list);
void BFB_FreeRegionList(SFBAllocator *allocator, BFBRegionList *list);
// The first record and the one after `r`, null at the end of the list.
BFBRegion *BFB_FirstRegion(BFBRegionList *list);
BFBRegion *BFB_NextRegion(BFBRegionList *list, BFBRegion *r);

// Appends every region of `value` (low byte) inside the inclusive box (two points,
// or the whole image when null). 0 when at least one was appended; 97 none; -4
// for x1 < x0; -3 out of memory (regions already appended stay the caller's).
SFBResult BFB_FindRegions(BFBCore *core, const SFBImage *image, BFBRegionList *list, const BFBPoint *box,
                          uint32_t value);

// Keeps the live regions larger than `limit` (kept flag set) and drops the others
// (live flag cleared); 97 and nothing changed when not even the largest is larger.
SFBResult BFB_LimitRegions(BFBRegionList *list, uint32_t limit);
