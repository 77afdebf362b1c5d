#ifndef LUMETTA_PLUGINS_ENGINE_CASTESTIMATE_H
#define LUMETTA_PLUGINS_ENGINE_CASTESTIMATE_H

// Estimates the colour cast of the light from a linear-light copy of a photo.
// A cast shows on the surfaces that should be neutral (greys, whites, pale
// walls, clouds), so the estimate seeks the densest cluster of near-neutral
// colours closest to neutral (a mean shift in a*b* that starts at neutral),
// ignoring clearly coloured pixels: a brown table, an orange cat or a blue sky
// is not taken for the light. The grey edges must agree with it, the
// brightest surfaces of the cluster limit it, and how it grows with lightness
// tells the light's gain from a shift of every tone.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

// Largest cast (a*b* on a mid grey) taken for the light's: a strong white
// balance error; a larger estimate is mostly the scene's own colour.
constexpr float kPlausibleCast = 12.0f;
// The support a cast confirmed by readings of the light counts as having:
// that of a cast resting on most of a photo's surfaces.
constexpr float kConfirmedSupport = 0.6f;
// A cast (a*b* on a mid grey) this small is none.
constexpr float kNoCast = 1.5f;

// 0 at or below lo, 1 at or above hi, linear between.
inline float ramp(float x, float lo, float hi)
{
    return std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
}

struct CastEstimate {
    float a = 0.0f; // the cast as it shows on a mid grey, in L*a*b*
    float b = 0.0f;
    float u = 0.0f; // the same as ln(R/G), ln(B/G) of that grey
    float v = 0.0f;
    float support = 0.0f; // share of the pixels the estimate rests on
};

// Cosine of the angle between two casts in the a*b* plane; 0 when either is
// none, so a missing reading neither agrees nor disagrees.
inline float cosine(const CastEstimate &x, const CastEstimate &y)
{
    const float mx = std::hypot(x.a, x.b), my = std::hypot(y.a, y.b);
    return mx > 0.0f && my > 0.0f ? (x.a * y.a + x.b * y.b) / (mx * my) : 0.0f;
}

CastEstimate estimateCast(const LinearImage &image);

// The cast as local differences see it: across many edges between surfaces
// the differences average to neutral, so their mean colour is the light's.
// Fails in other ways than the neutral cluster (on textured coloured
// surfaces, not on pale coloured ones); support is the share of pixel pairs
// used.
CastEstimate estimateEdgeCast(const LinearImage &image);

// The cast as the brightest surfaces of the neutral cluster show it: the
// mean colour of the brightest twentieth of the unclipped pixels near the
// cluster. White and pale surfaces carry the light's colour most plainly,
// so a cast shows there in full, while a scene's own colour (a brown table,
// an orange cat) that drew the cluster mostly sits in its mid tones.
CastEstimate estimateBrightCast(const LinearImage &image, const CastEstimate &cluster);

// The judged cast limited by what the brightest surfaces show: only about
// as much as they carry too, and nothing when they point elsewhere. A shift
// added to every tone shows on bright surfaces at about 0.6 of its size
// (they are judged as a gain), which gainShare allows for.
CastEstimate limitByBrightCast(const CastEstimate &judged, const CastEstimate &bright, float gainShare);

// How much of a cast acts as a gain of the light rather than a shift added
// to every tone (0..1). A gain tints a neutral surface in proportion to its
// lightness, a shift tints dark and light alike, so the near-neutral
// surfaces around the cluster are fitted as a*b* = shift + gain x lightness
// and the two parts compared along the judged cast. Photos whose neutrals
// span too little lightness to tell get an even split.
float castGainShare(const LinearImage &image, const CastEstimate &cluster, const CastEstimate &judged);

// What the blackest pixels of a photo say about a shift added to every
// tone. In a natural photo the deepest shadows are close to neutral, and a
// cast of the light barely tints them (a gain scales near-black to almost
// nothing), but a shift moves them as much as any tone: their mean a*b* is a
// reading of such a shift independent of the scene's pale surfaces. Blacks
// show some colour of their own (noise, a dark coloured object), so only a
// reading well beyond that counts, and only where the darkest pixels are
// near black at all (a photo without real shadows says nothing here).
struct ShadowShift {
    float a = 0.0f; // mean a*b* of the blackest pixels (not scaled to a mid grey)
    float b = 0.0f;
    float trust = 0.0f; // 0..1: how plainly they show a shift
};

ShadowShift estimateShadowShift(const LinearImage &image);

// The cast to act on, from the neutral-cluster estimate confirmed by the
// edges or by the blacks: only what the cluster and one of them agree on (a
// confidence from the angle between them scales it), and never more than a
// light's plausible cast: beyond that the excess is the scene's own colour
// (an orange cat, a brown table, a dusk sky). The edges see the light's
// gain but hardly a shift added to every tone (differences cancel it); the
// blacks see such a shift at full size and hardly a gain, so between them
// either kind of cast can be confirmed. Blacks plainly along the cluster
// also make the cast as sure as one resting on many neutral surfaces (its
// support rises): a shift of every tone is no colour of the scene.
CastEstimate judgeCast(const CastEstimate &neutral, const CastEstimate &edge, const ShadowShift &shadows);

// The cast to act on once the blacks have their vote: where they show a
// plain shift that the cast from the pale surfaces does not point to (the
// cluster was drawn to a large coloured region such as a dusk sky), the
// shift the blacks read replaces it, acted on as a shift of every tone
// (gainShare falls with it). Where the two agree, the cast stands, unless
// the blacks show more of it: the pale surfaces under-read a shift, so the
// cast grows toward the blacks' size and the excess is a shift.
CastEstimate voteWithShadows(const CastEstimate &cast, const ShadowShift &shadows, float &gainShare);

// The light as the strongest edges show it (grey edge with a high Minkowski
// norm): the few largest differences, between the brightest surfaces and
// their surroundings, lead, so it is a reading of its own beside the mean
// differences of estimateEdgeCast.
CastEstimate estimateGreyEdge(const LinearImage &image);

// The light as the photo's brightest levels of each channel show it (their
// 99th percentiles in linear light): white surfaces and highlights take the
// light's colour.
CastEstimate estimateWhitePatch(const float (&whitePatch)[3]);

// The cast left alone where two readings of the light that do not rest on
// the neutral surfaces both contradict it: the grey edges point away from
// it and the white patch does not point its way. A warm scene (a ginger
// cat, coffee beans) under a cool error reads warm on its pale surfaces,
// but its edges and highlights see the cool light; removing the scene's
// warmth there would add to the error. Either reading agreeing lets the
// cast stand. Both agreeing, each of a size a light can have, make the cast
// as sure as one resting on many neutral surfaces (its support rises), and
// its size the middle of what they and the neutral cluster show along it:
// the cluster, sought from neutral outward, under-reads a cast.
CastEstimate vetoByReadings(const CastEstimate &cast, const CastEstimate &greyEdge,
                            const CastEstimate &whitePatch, const CastEstimate &cluster);

// The judged cast as the readings that see it most plainly confirm it: the
// grey edges (which follow a gain of the light) and the blacks (which
// follow a shift of every tone, where the shadows' reading trusts them).
// Each of them pointing the cast's way, each of a size a light's cast can
// have, joins it: the group's mean direction, as large as the largest of
// them shows along it (each under-reads the kind of cast it hardly sees).
// The largest such group wins, of groups as large the one with the smaller
// mean. Only where that is more than the judged cast does it replace it:
// the judged cast often keeps only part of a cast that readings failing in
// unlike ways both show (a cluster drawn to a warm scene, blacks a gain
// barely moves). Readings that agree with each other but not with the
// judged cast, or where none was judged, read a colour the scene gives
// them alike and make no cast.
CastEstimate agreeWithReadings(const CastEstimate &cast, const CastEstimate &greyEdge,
                               const ShadowShift &shadows);

// Where no cast was judged, a reading of the light taken as the cast as far as
// the witness agreeing best with it (a reading resting on other surfaces)
// points the same way: strictly, since with no cast judged the two alone
// decide; a light's plausible cast at most. Without an agreeing witness the
// cast stands; filled tells which.
CastEstimate fillByWitnesses(const CastEstimate &cast, const CastEstimate &reading,
                             std::initializer_list<CastEstimate> witnesses, bool &filled);

// The cast as far as the photo holds near-neutral surfaces to show it. Every
// reading above confirms a cast along a colour the scene gives all of them
// alike (the grey edges, the white patch and the glossy highlights of a
// garden all see its greens), so a photo without any near-neutral surface
// (a garden, a field of flowers) says nothing of its light: its cast fades
// out and its colour is left. cluster is the neutral cluster's estimate.
CastEstimate restOnNeutralSurfaces(const CastEstimate &cast, const CastEstimate &cluster);

// ln(R/G), ln(B/G) of a mid grey showing the a*b* cast.
void castToLogChroma(float a, float b, float &u, float &v);

} // namespace lumetta::engine

#endif
