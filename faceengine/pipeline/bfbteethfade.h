#pragma once
// The weights with which teeth whitening's curves go into the photo: whole on
// the marked teeth, fading past them as the photo's own edges do.

#include <cstdint>

#include "faceengine/core/bfbcore.h"
#include "faceengine/pipeline/bfbteethcanvas.h"

// The weights of every pixel under the canvas: whole on the teeth marked,
// fading out past their rim over the photo's own edge width
// (BFB_TeethEdgeWidth), none a width beyond it. The marked cells blurred twice
// over that width, doubled and held at 255, give the fade, so a soft mouth's
// whitened teeth pass into its lips as its teeth do in the photo and a sharp
// one keeps a crisp rim, where the cells' own rim laid a block with a hard
// edge over a soft mouth. Every marked tooth is whole, however small or
// narrow: a mark softened over a share of the mouth's size left a small tooth
// apart from the row, or the narrow end of it, at two thirds of the lift. With
// lightest over dark and a `follow` over 0 (in 256ths), that share of each
// weight is scaled by the share by which the pixel's luma stands above its
// column's dark of its column's light above that dark: the lightest marked
// pixel within the edge width across, and the tenth darkest of the marked
// pixels and their rim there (never above dark), so a side tooth in shade is
// measured against itself and the lips round it, not against the lit front
// teeth and the mouth's dark, which left it a fraction of their lift; a
// column whose light stands above that dark by under half the mark's
// contrast (lightest less dark) has its dark taken back toward dark, wholly
// at a quarter, so a dim corner's few levels are no span of teeth. Past
// the rim a pixel about as light as the teeth of its column (from three
// quarters of their light above dark up), joined to a marked pixel as light
// through such pixels and fallen from its light by under an eighth of the
// mark's contrast, takes the mark faded over three edge widths instead, in
// those shares: where the mark stops on a flat stretch of the photo (a lit
// lower lip, or the teeth past the inner lip the landmarks laid across
// them), no edge of the photo hides the lift's fall, and over the one edge
// width it read as a light patch with a hard rim; the edge width, read at
// the half-steepness points of the teeth's sharper edges, is about a third
// of the span over which their light rises. A cell the teeth are carried on
// into (kTeethCarried) takes its canvas weight, fading with the ridge it
// follows, and it and the fade round it are spared the `follow` share. Every
// weight is then scaled by `strength` (in 256ths).
// The curves are put in through those weights.
SFBResult BFB_ApplyTeethAlongEdges(BFBCore *core, const BFBTeethCanvas &marked, const SFBImage &held,
                                   int32_t mostWidth, const BFBTeethTables &t, int32_t dark, int32_t lightest,
                                   int32_t follow, int32_t strength);
