#pragma once

#include "model/document/vekface.h"
#include "platform/faces/facezonemask.h"

class FaceImage;

// The mouth's zones weighed by the photo under them, so that a change held to
// them lands on what they are for: lip make-up on the lips alone, teeth
// whitening on every visible tooth.
namespace MouthWeights
{
// The lips' weights: the zone times how much each pixel looks like lip rather
// than teeth (pale, with little red) or the mouth's dark inside, judged
// against the zone's own reddest and typical pixels.
void lips(FaceZoneMask &mask, const FaceImage &image);

// The mouth's zone taken up over the teeth the kit's outer upper lip lies
// across (a small, soft mouth): in each column between the mouth's corners,
// the run of pixels lighter than the lips by a tenth (or, in the mouth's
// shade, than the lip right above them, and less red than the lips) going
// straight up from the lip's line (or, where that line lies low in the
// mouth's dark inside under the end teeth, from the teeth's lowest row above
// it, across no lip), at most a quarter of the lips' height, is
// taken into the zone, where the real upper lip (a pixel no lighter than
// the lips by a tenth) lies above it within half the lips' height of the line, and
// where the change in `changed` keeps three quarters of its strength on the
// teeth about the line (the engine followed the teeth up; its fade off their
// edge is no tooth). Beside a column whose run is found, a shaded tooth
// is judged by the red of the teeth found rather than the lips' alone (no
// redder than halfway from it to the lips'), column after column, so a
// blurred row's pinker end teeth go up with the front as far as the teeth
// go on. Only on a mouth of one colour. Pale skin above a lip
// laid where it is has no lip above it, and a lip under the line is not
// lighter than the lips: both keep their weights. The zone's feathered edge
// is moved up by each column's reach, kept within a pixel of its
// neighbours' and tapering off to the sides, so the teeth whiten to their
// top with no step between columns and no hard edge.
void teethOverUpperLip(FaceZoneMask &mask, const FaceImage &image, const FaceImage &changed,
                       const VEK_POINT *points);
} // namespace MouthWeights
