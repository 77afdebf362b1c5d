#ifndef LUMETTA_PLUGINS_ENGINE_CASTVOTE_H
#define LUMETTA_PLUGINS_ENGINE_CASTVOTE_H

// The last check of a photo's cast: a vote of readings that fail in unlike
// ways. A cast of the light, or a shift added to every tone, moves every one
// of them alike; a scene's own colour moves only some (a sunset's glow the
// grey edges and the lit tones, a warm room's wood its pale surfaces, a
// dark blue dress the blacks). A cast stands only as far as most of the
// readings show it.

#include "plugins/engine/castestimate.h"
#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

// The photo's tones at either end as readings of the light: the mean a*b*
// (as they stand, not scaled to a mid grey) of the darkest twentieth of the
// pixels, and of the unclipped pixels among the brightest twentieth. A
// shift added to every tone shows at full size in both; a gain of the light
// shows at its full size in the whites.
struct ToneEnds {
    CastEstimate blacks;
    CastEstimate whites;
    // Share of the blacks with each channel (R, G, B) at the floor while
    // another channel is still lit.
    float floored[3] = {0.0f, 0.0f, 0.0f};
};

ToneEnds estimateToneEnds(const LinearImage &image);

// The cast as far as the readings confirm it. Each votes with its a*b*: the
// cast itself, the grey pixels, the ends' whites and, where the cast acts
// mostly as a shift of every tone (gainShare below a half), the blacks at
// two depths, the blackest fiftieth and twentieth (a shift shows in them at
// full size, a gain barely). A reading near grey votes for no cast; one
// missing, or larger than any light's, has no vote. With two votes besides the cast's,
// the median of all, in a* and in b* apart, is what most of them show, and
// the cast is kept up to a little more than that along it (none where the
// median points away). With no witness at all, the cast stands unless the
// whites show its colour at twice a light's most or more, which a light
// cannot give them: the cast is then the scene's (sunlit petals, a lit
// yellow band, sunlit leaves), and it fades out from one and a half
// times that. Before any of that, blacks the shadows' reading trusts as a
// shift that point against the cast deny it, whatever its kind (a cast of
// the light moves the blacks its way, never against it): from right angles
// on, until none of it stands at 120 degrees. Only ever less of the same
// cast: the vote holds a cast back, it never finds one.
CastEstimate confirmByVote(const CastEstimate &cast, float gainShare, const CastEstimate &greyPixels,
                           const ShadowShift &shadows, const ToneEnds &ends);

// The share of a cast that acts as the light's gain, once the blacks have
// been heard. A shift added to every tone moves the blacks at full size, a
// gain barely: blacks nearer grey than the cast's shift would leave them
// deny it, and the cast acts as a shift only as far as the blacks lie off
// grey (with the vote's slack; their own colour may have taken some of it
// back), the rest as a gain. A cast read from the pale surfaces alone, over
// grey blacks, is then removed as a white balance, which moves the darker
// tones (and a scene's colour read into the cast) far less than a shift of
// every tone. Missing blacks, or blacks more coloured than a light makes
// them, leave the share as it is. Where the blacks do show the shift, the
// shadows' reading has the last word: blacks it trusts as a shift that show
// the cast along it at its full size make it act as a shift (a gain moves
// them a little, a quarter of the way or less), in step between.
float gainShareShownByBlacks(const CastEstimate &cast, float gainShare, const CastEstimate &blacks,
                             const ShadowShift &shadows);

// The share of a cast that acts as the light's gain, once the blacks' floor
// has been heard. A shift of every tone lowers the channel it pulls down by
// the same amount in the shadows as anywhere, so in the blacks that channel
// runs out of range and stops at zero while the others are still lit; a
// gain of the light scales each channel, and no lit channel ever reaches
// zero by it. Blacks mostly at the floor in the channel the cast pulls
// down therefore show a shift, however little of it their mean colour
// still shows (the floor took it back) and however the lighter tones' fit
// reads it (a scene's colour that grows with lightness reads as a gain).
// A scene of dark saturated colour floors that channel in some of its
// blacks on its own, a warm brown's blue in half of them, so only blacks
// mostly at the floor say so (from three fifths of them, all of the shift
// from nine tenths).
float gainShareShownByFloor(const CastEstimate &cast, float gainShare, const ToneEnds &ends);

} // namespace lumetta::engine

#endif
