#pragma once
// The per-face analysis the core keeps between calls: finding a face's entry,
// the landmark key that tells an edited face from the one analysed, growing the
// entry array for new faces, and reading the kept eyes and cheeks for the face
// as it lies in another copy of the photo (shifted, scaled).

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// The first entry of the face id, or null.
BFBFaceData *BFB_FindFaceEntry(BFBCore *core, int32_t faceId);
// Stores the face's eye and mouth landmarks relative to its box in the entry.
void BFB_SetLandmarkKey(BFBFaceData *entry, const BFBFace *face);
// True when the face's eye or mouth landmarks, relative to its box, moved by more
// than two pixels (at the smaller of the two scales) since the entry was claimed.
bool BFB_LandmarksChanged(const BFBFaceData *entry, const BFBFace *face);
// Frees the entry's arrays and zeroes it: the face will be analysed afresh.
void BFB_ClearFaceEntry(SFBAllocator *allocator, BFBFaceData *entry);
// Clears the entries of faces whose landmarks changed; then grows the array by
// one free entry per face without an entry. 0; -3 (array unchanged).
SFBResult BFB_RefreshFaceData(BFBCore *core, const BFBFace *faces, int32_t count);
// Drops the kept analysis of one face id (a face replaced by the caller).
void BFB_ForgetFace(BFBCore *core, int32_t faceId);

// The kept eye records of an entry for the face box given (image coordinates of
// that copy), scaled by its width over the width the eyes were measured at. False
// when the eyes were not found.
bool BFB_EyesForFace(const BFBFaceData *entry, const BFBRect *faceBox, BFBEyeRecord *left,
                     BFBEyeRecord *right);
// The kept cheek boxes for the face box given. False when none are kept.
bool BFB_CheeksForFace(const BFBFaceData *entry, const BFBRect *faceBox, BFBRect *left, BFBRect *right);

// An existing specular highlight in an eye region (image coordinates, luma plane
// rows `stride` apart): 0 and its centre, -1 none, -3 or the mask's code.
SFBResult BFB_FindFaceRegions(BFBCore *core, const int32_t *stride, const uint8_t *plane,
                              const BFBEyeRecord *eye, BFBPoint *out);
