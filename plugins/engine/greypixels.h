#ifndef LUMETTA_PLUGINS_ENGINE_GREYPIXELS_H
#define LUMETTA_PLUGINS_ENGINE_GREYPIXELS_H

// The light as the photo's grey pixels show it. In log terms a pixel is the
// light plus its surface (ln R = ln light_R + ln surface_R), so the light
// cancels in local differences: on a grey surface the three channels differ
// from their neighbourhood by the same amount whatever the light's colour,
// while at the edge of a coloured surface they differ unequally. Pixels
// whose three local log contrasts agree most closely are taken for grey, and
// their colour is the light's. Flat surfaces, however large and coloured,
// show no contrast and have no say, which is where this reading differs from
// the neutral cluster, which the pale surfaces of a warm scene draw.

#include "plugins/engine/castestimate.h"
#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

// The mean colour of the greyest pixels, as a cast on a mid grey; zero where
// too few pixels can be measured. support is the share of the photo's pixels
// it rests on.
CastEstimate estimateGreyPixels(const LinearImage &image);

// The judged cast weighed against the grey pixels' reading. Grey pixels
// pointing the cast's way make it as sure as a cast resting on many neutral
// surfaces and let it grow toward what they show (the cluster, sought from
// neutral outward, under-reads a cast). Where no cast was judged but the
// grey pixels and one of the readings that do not rest on the pale surfaces
// (the grey edges, the white patch) agree on a light, the grey pixels' light
// is taken: filled tells the caller so.
CastEstimate confirmByGreyPixels(const CastEstimate &cast, const CastEstimate &grey,
                                 const CastEstimate &greyEdge, const CastEstimate &whitePatch, bool &filled);

} // namespace lumetta::engine

#endif
