#pragma once
// The make-up steps of the pipeline: eyeshadow, mascara and eyeliner painted
// through templates warped onto each eye, lipstick through the lip mask, a
// lipliner band along the lip outline, and blush on the cheeks limited to skin.
// Each walks the face entries itself and answers 0 when a face was made up, 97
// when none qualified, and otherwise the first failure over its faces (a later
// success does not hide it).

#include <cstdint>

#include "faceengine/core/bfbcore.h"

SFBResult BFB_Eyeshadow(BFBCore *core);
SFBResult BFB_Mascara(BFBCore *core);
SFBResult BFB_Eyeliner(BFBCore *core);
SFBResult BFB_Lipstick(BFBCore *core);
SFBResult BFB_Lipliner(BFBCore *core);
SFBResult BFB_Blush(BFBCore *core);

// The lipliner's line of one face into a cleared one-plane mask 1/k of the
// image's size: a band t thick inside each lip outline, never thicker than half
// the opening between the two outlines. 0; -3.
SFBResult BFB_LiplinerLine(BFBCore *core, const BFBPoint *landmarks, int32_t k, int32_t t, SFBImage *mask);
// Three lid points through points i0..i3 of the block, written from index out.
void BFB_BuildEyeCurve3(BFBCore *core, BFBPoint *block, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3,
                        uint32_t out);
// The eyeshadow's nine tables (Y, Cb, Cr of layers 1..3) for a level, a style
// (1..4) and its three colours (Y, Cb, Cr).
void BFB_EyeshadowTables(int32_t level, int32_t style, const uint8_t colours[3][3], uint8_t tables[9][256]);
// Blush's sizes for an image: the scale p, its skin map (W / 2p x H / 2p, evened
// as the format needs) and its cheek mask (W / p x H / p).
struct BFBBlushSizes {
    int32_t p;
    int32_t skinWidth, skinHeight;
    int32_t maskWidth, maskHeight;
};
BFBBlushSizes BFB_BlushSizesFor(int32_t width, int32_t height, SFBPixelFormat format);
// Merges the active boxes that overlap or touch until none do: the larger (the
// later on equal areas) takes the union, the other is made inactive.
void BFB_MergeBlushRegions(BFBRect *boxes, int32_t *active, int32_t count);
