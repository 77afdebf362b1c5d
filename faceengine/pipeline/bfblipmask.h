#pragma once
// The lip mask of one face for the lip steps: a grey image at a reduced scale of
// the working image (at most 4,194,304 pixels, and a mouth at most about 100
// pixels across) that is 255 between the outer and inner lip outlines (the whole
// mouth when it is closed, or where the inner outlines meet or cross; inner
// outlines beyond the outer ones are held on them) and 0 elsewhere, its edge softened by two box blurs
// over the mouth's surroundings. The outlines are splines through the lip
// landmarks, run along the mouth's longer extent. The opening reaches past the
// inner outlines (or opens where they meet) over pixels the photo shows as
// teeth or as the mouth's dark inside, judged against the lips' own colour, up
// to half of each lip.

#include <cstdint>

#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbimage.h"

// The scale s (a power of two) of the mask of a mouth of extent xr x yr on an
// image of width x height.
int32_t BFB_LipMaskScale(int32_t width, int32_t height, int32_t xr, int32_t yr);
// 0 the mask made (the caller frees it whatever the result); 97 no usable lip
// landmarks (nothing made); the allocation's -3 or -4; -3 a spline that cannot be
// set up (the mask stays all 0); a blur's failure.
SFBResult BFB_LipMask(BFBCore *core, const BFBFaceEntry *entry, const BFBMakeupTemplate *context,
                      SFBImage *mask);
// Clears the mouth's opening, as the lip mask leaves it (widened over what the
// photo shows as teeth or the mouth's dark inside), on a mask of the working
// image at scale s: paint drawn along the outlines (the lip liner) stays off
// the teeth where the outlines cross them. 0; 97 no usable lip landmarks; -6;
// -3 a spline that cannot be set up.
SFBResult BFB_ClearLipOpening(BFBCore *core, const BFBPoint *landmarks, int32_t s, SFBImage *mask);
// The lip tables (Y, Cb, Cr, 256 bytes each, one after another) put into
// rect through a lip mask of the working image at the lip mask's scale (BFB_PutPatch),
// the photo's pixels coloured as teeth in and round the mouth's opening (as
// BFB_LipMask leaves it, or up to the outer outlines, `whole`) left as they
// were: the mask, enlarged from its reduced scale, reaches into the opening
// by up to one of its own pixels, and a pixel of it on the opening's rim can
// cover lip and tooth both. The put-back's result; -3; -4.
SFBResult BFB_PutLipPatch(BFBCore *core, const BFBPoint *landmarks, bool whole, const BFBRect *rect,
                          const uint8_t *tables, const SFBImage *mask);
