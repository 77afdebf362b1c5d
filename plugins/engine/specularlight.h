#ifndef LUMETTA_PLUGINS_ENGINE_SPECULARLIGHT_H
#define LUMETTA_PLUGINS_ENGINE_SPECULARLIGHT_H

// The light as glossy surfaces show it. A glossy surface reflects part of
// the light off its skin unchanged (the highlight carries the light's colour)
// and the rest from within, tinted by its own colour. Within a small patch of
// one surface the tinted part barely varies, so as the highlight grows the
// pixels' chromaticity (each channel over their sum) moves along a straight
// line in the inverse of their brightness, and that line meets the light's
// chromaticity where the inverse is 0 (infinitely bright): whatever the
// surface's own colour. Each patch whose chromaticity follows its brightness
// so casts a vote; plain shading (chromaticity flat in brightness) and
// patches where it varies otherwise cast none.

#include <vector>

#include "plugins/engine/castestimate.h"
#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

// One patch's reading: where its line meets the light, as a cast on a mid
// grey, and how many pixels it rests on.
struct SpecularVote {
    float a = 0.0f;
    float b = 0.0f;
    float weight = 0.0f;
};

// Every patch's vote, within a light's plausible reach.
std::vector<SpecularVote> specularVotes(const LinearImage &image);

// The light the votes agree on; zero where too few patches vote. support is
// the share of the photo's pixels in the patches that agree.
CastEstimate estimateSpecularLight(const LinearImage &image);

// Where no cast was judged, the glossy surfaces' light taken as the cast
// when it is plainly a light's (well beyond what a balanced photo's
// highlights show) and a reading that does not rest on the glossy surfaces
// (the grey edges, the white patch, the grey pixels) agrees with it: filled
// tells the caller so. A judged cast stands as it is: the highlights of a
// warm scene read its pale surfaces too, and raising a cast they agree with
// recolours photos that need nothing.
CastEstimate fillBySpecularLight(const CastEstimate &cast, const CastEstimate &specular,
                                 const CastEstimate &greyEdge, const CastEstimate &whitePatch,
                                 const CastEstimate &greyPixels, bool &filled);

} // namespace lumetta::engine

#endif
