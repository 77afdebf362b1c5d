#ifndef LUMETTA_PLUGINS_REDEYE_PUPILCORRECTOR_H
#define LUMETTA_PLUGINS_REDEYE_PUPILCORRECTOR_H

// Corrects one red pupil: inside a soft-edged disc, pupil-red pixels, and
// beside them the pupil's soft edge blended into the iris, become a dark grey
// in proportion to how red they are, so the iris and skin around stay as they
// were.

#include "base/pixelview.h"
#include "plugins/redeye/eyepupil.h"

namespace lumetta::redeye
{

// Disc centre and radius in pixels of the view. With an eye's opening given
// (in pixels of the view), nothing beyond it changes.
void correctPupil(const px::PixelView &view, float centreX, float centreY, float radius,
                  const EyeOpening *opening = nullptr);

// Corrects a pupil found in its eye by the eye's own colours (findPupilInEye):
// within the disc and a pixel beyond it, then in a soft edge reaching two
// fifths of its radius further (two pixels at least), pixels of a pupil's hue
// whose red stands above floorLead, at least half as light and half as red as
// the pupil's core (past a pixel beyond the pupil's reach, as its reddest
// half), become a dark grey in proportion to how far it does (a
// lid's darker red touching a raised pupil stays), and pixels that blend the pupil's red with the iris or the
// white around it (its soft rim) lose the pupil's share of their colour to
// that grey. Nothing beyond that edge changes. An arc disc's (a crescent
// under the lid found by the disc its rim implies) glow round the catchlight,
// the pupil's red lifted toward white, is pupil anywhere in that disc where
// it touches the red. With the opening the pupil was found in given (in
// pixels of the view), nothing beyond that opening changes: a lid's margin
// inside the disc may pass every test above, but it lies outside the eye.
void correctPupilInEye(const px::PixelView &view, float centreX, float centreY, float radius, float floorLead,
                       bool arcDisc = false, const EyeOpening *opening = nullptr);

} // namespace lumetta::redeye

#endif
