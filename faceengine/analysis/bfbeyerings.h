#pragma once
// The ring of 31 points around each eye that eye make-up is warped through, and
// the 42-triangle meshes over it. On the image side the ring holds the eye
// corners, the lid curves and 17 points placed from the corners (a line above
// the eye, one beyond the outer corner, a line below); on the template side the
// same slots hold the template's frame.

#include <cstdint>

#include "faceengine/image/bfbimage.h"

// Writes landmarks 112..128 around the first eye (corners 15 and 12) and
// 162..178 around the second (corners 18 and 21), both along the first eye's line.
void BFB_SetupEyeLineGeometry(BFBPoint *landmarks);
// The template frame of a first-eye (slots 112..128) or second-eye (162..178)
// record, from its image's size; nothing without points.
void BFB_SetupLeftEyeMakeup(BFBMakeupTemplate *record);
void BFB_SetupRightEyeMakeup(BFBMakeupTemplate *record);
// The ring lists (31 landmark indices in a 32-byte block) and meshes (42
// triangles of ring positions) of the two eyes. 0; -3 with the list null and the
// count untouched.
SFBResult BFB_LeftEyeRingIndices(SFBAllocator *allocator, uint8_t **list, uint8_t *count);
SFBResult BFB_RightEyeRingIndices(SFBAllocator *allocator, uint8_t **list, uint8_t *count);
SFBResult BFB_LeftEyeMesh(SFBAllocator *allocator, uint32_t **triangles, uint8_t *count);
SFBResult BFB_RightEyeMesh(SFBAllocator *allocator, uint32_t **triangles, uint8_t *count);
