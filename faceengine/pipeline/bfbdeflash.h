#pragma once
// The deflash step: per face, a skin colour model learnt from the face finds the
// skin at one eighth of the image, pixels brighter than the face's own blurred
// skin become a feathered strength mask at a quarter size, and the shine is
// pulled toward a blurred, tone-compressed copy of the skin around it (luma only
// darkens, chroma moves halfway toward the face's mean skin colour).

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// Stage 4's fade: rises from 0 at 0 to 255 at 127, then 255.
extern const uint8_t BFB_ShineFadeTable[256];

// The whole step as the driver runs it. 0; 97 (no face with both eye boxes, or
// no face with skin); -3; -4; -6; -8. Faces whose central box holds no skin
// are left alone while the others are repaired.
SFBResult BFB_DeflashStep(BFBCore *core);

// Stage 2: the skin mask M8 (ceil(W / 8) x ceil(H / 8), allocated here) and the
// faces' mean skin colours. 0; 97 no face has skin; -3; -6; -8.
SFBResult BFB_Deflash(BFBCore *core, SFBImage *M8);
// The strength by feathered value at a level: at most 191 (level 255).
void BFB_DeflashLevelTable(int32_t level, uint8_t lut[256]);
// Stage 4: the highlight mask Q becomes the strength mask (at most LUT[255],
// 191 at level 255). 0; -3.
SFBResult BFB_DeflashStrengthMask(BFBCore *core, SFBImage *Q);
// Stage 5: every merged face area pulled toward its repair targets. 0; -3; -4; -6.
SFBResult BFB_DeflashRepair(BFBCore *core, const SFBImage *Q);
// The blend of one plane (0 luma, 1 Cb, 2 Cr) over the tight box T (quarter
// coordinates, T4 its image origin) from the work image P of the quarter box q.
// 0; -4 missing image, empty or oversized quarter box; -6 format or plane not handled.
SFBResult BFB_DeflashBlendPlane(int plane, SFBImage *image, const SFBImage *P, const SFBImage *Q, BFBPoint T4,
                                const BFBRect *q, const BFBRect *T, int32_t mean);
