#pragma once
// What the photo shows round an eye before the make-up steps paint near it:
// how soft its edges are, where its upper rim lies against the outline, the
// eyeball it shows, and where each eye's outline lies against the other's.
// Read once per processing call and kept in the core, so every step lays
// its make-up by the same reading, not one read again from what an earlier
// step painted.

#include <cstdint>
#include <vector>

#include "faceengine/core/bfbcore.h"
#include "faceengine/pipeline/bfbeyeball.h"

// What the photo showed round eye `eye` of the landmarks L, whose outline
// of n points is given, before this processing call's first make-up near
// the eye: read then and kept, so every make-up step keeps off the outline
// by the same distance, and lays it on the same rim, whatever was painted
// before it (a liner's own sharp line read as a sharp eye, or as a rim).
struct BFBEyeReading {
    // How many pixels wider than a sharp edge's the photo's edges round the
    // eye are, read from the image's luma as it was.
    double spread = 0;
    // As `spread`, across the lower lid's rim alone (see BFB_LowerRimWidth).
    double lowerSpread = 0;
    // As BFB_UpperRimLift; where that finds nothing, less BFB_UpperRimDrop
    // (the outline lies on the lashes, over the rim); where neither finds
    // anything, as BFB_UpperSlitLift (the outline lies under a slit).
    int32_t lift = 0;
    // As BFB_LowerRimDrop: how far the lower lid lies over the rim the photo shows.
    int32_t drop = 0;
    // Whether a rim was read under the lower lid at all: one `drop` lays the
    // lid on, or one over the lid's own skin (see BFB_LowerRimOpens), which
    // leaves the lid where it lies (drop 0) but shows skin under it down to
    // the rim, so the lid lies across no opening there.
    bool lowerRimRead = false;
    // As BFB_UpperLineHold: how far over the upper lid a line keeps where
    // the photo confirmed no rim.
    int32_t lineHold = 0;
    // The eyeball round the outline lifted so, kept in the core (`kept`) or
    // here (`own`, rows kept.box.width apart) where the core keeps none.
    BFBEyeballMask kept;
    std::vector<uint8_t> own;

    // Lays the outline of n points the reading was made round on the rims it
    // found: the upper lid lifted, the lower dropped.
    void layOn(BFBPoint *contour, int32_t n) const;

    BFBEyeballMask eyeball() const { return own.empty() ? kept : BFBEyeballMask{kept.box, own.data()}; }
};

// The moves both eyes' outlines of the landmarks L take (see
// BFB_MirroredEyeMoves), read before this processing call's first make-up
// near either eye: kept with the first eye's reading, so the second, read
// after the first eye was painted, takes the same.
void BFB_KeptEyeMoves(BFBCore *core, const BFBPoint *L, BFBPoint moves[2]);

// What the photo shows round eye `eye` of the landmarks L, whose outline of n
// points is given, before this processing call's first make-up near the eye
// (see BFBEyeReading): read then and kept in the core, with the eyeball round
// the outline as the make-up lays it and the eyes' `moves` (see BFB_KeptEyeMoves),
// so no step reads it from what an earlier one painted.
BFBEyeReading BFB_ReadEye(BFBCore *core, const BFBPoint *L, int eye, const BFBPoint *contour, int32_t n,
                          const BFBPoint moves[2]);
