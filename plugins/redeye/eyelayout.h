#ifndef LUMETTA_PLUGINS_REDEYE_EYELAYOUT_H
#define LUMETTA_PLUGINS_REDEYE_EYELAYOUT_H

// What lies around a candidate pupil as around an eye's: the white beside
// it along the line of the eyes, lit skin across that line, and the eye
// opening the eyes' distance gives.

#include "base/pixelview.h"
#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/pupilcandidate.h"

namespace lumetta::redeye::finder
{

// Whether an eye's white lies beside a candidate pupil, (ux, uy) pointing
// along the line of the eyes and `distance` the eyes' distance: along that
// line, on at least one side, lighter than the iris ring by 25 levels and
// nearly without colour, for three samples or more within a third of that
// distance.
bool whiteBeside(const px::PixelView &v, const Candidate &c, float ux, float uy, float distance);

// Whether warm skin or lid (red above blue and at least green, skin's
// colour, not a pupil's red) lies across the line of the eyes from a candidate pupil,
// above or below it, a fifth of the eyes' distance away, and is lit
// (kLitSkin). A red light on dark, however warm the dark, or a berry among
// leaves has none.
bool skinAcross(const px::PixelView &v, const Candidate &c, float ux, float uy, float distance);

// Whether the skin of one face lies around a pair of candidate pupils: over
// the face about them (from a third of their distance beyond each to two
// fifths of it above and below the line of the eyes, the eyes' openings
// left out) a fifth of the pixels or more share the hue of its skin, lit
// or shaded. Brows, lashes and a shaded side take the rest; red marks on a
// painted machine or a toy lie among paint, metal and labels of many
// colours, however warm some of them are.
bool oneSkinAround(const px::PixelView &v, const Candidate &a, const Candidate &b);

// The eye's opening a pupil found without a face is judged in, by the eyes'
// distance (an eye is near half that wide and a fifth of it high) and at
// least a little larger than an iris about the pupil.
EyeOpening openingAround(const Candidate &c, float distance);

} // namespace lumetta::redeye::finder

#endif
