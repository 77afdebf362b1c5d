#ifndef LUMETTA_PLUGINS_REDEYE_PUPILKINDS_H
#define LUMETTA_PLUGINS_REDEYE_PUPILKINDS_H

// The fixed colour classes of a flash-red pupil and of its rim, for the
// correction of regions a caller places itself.

namespace lumetta::redeye
{

// How much a pixel has the colour of a flash-red pupil, 0..1: a pure red
// standing near 2.5 times above both green and blue; a crimson with green
// under a third of red; an orange red only when bright and nearly without
// blue; a pink only when bright. Skin, the whites,
// lids' shadows and brown, hazel or amber irises (an orange-tinged or dull red,
// red barely twice green) have none.
float pupilRedness(float r, float g, float b);

// The same for a pixel beside a pupil's red, 0..1: the pupil's soft edge, its
// red blended with the iris around it, is a duller red than the pupil, so red
// standing 1.7 times above green and blue counts here, in the pupil's hue (or,
// for an orange-red pupil, nearly without blue), never a warm brown iris's.
float pupilRimRedness(float r, float g, float b);

// Looser still, for what joins a pupil's red through more red: its dark rim
// in a compressed photo and its blend with a catchlight, red standing 1.4
// times above green and blue, in the pupil's hue.
float pupilEdgeRedness(float r, float g, float b);

} // namespace lumetta::redeye

#endif
