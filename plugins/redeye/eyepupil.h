#ifndef LUMETTA_PLUGINS_REDEYE_EYEPUPIL_H
#define LUMETTA_PLUGINS_REDEYE_EYEPUPIL_H

// Finds the red pupil of one eye whose opening the face's landmarks give, by
// the eye's own colours rather than fixed levels: a flash lights a pupil a
// pure, pink or crimson red (or an orange red nearly without blue) standing
// well above the red of the same eye's white and iris, while a brown or hazel
// iris, the lids, lashes and skin are of other hues or no redder than the
// eye itself. Only a round blob well inside the opening and no larger than an
// iris counts, and the pupil it gives never reaches past the iris.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/pixelview.h"
#include "plugins/redeye/pupilfinder.h"

namespace lumetta::redeye
{

// An eye's opening in pixels of the searched view: its middle, half its width
// from corner to corner and half its height from lid to lid, and how far the
// landmarks may be off (the opening is searched that much wider).
struct EyeOpening {
    float centreX = 0, centreY = 0;
    float halfWidth = 0, halfHeight = 0;
    float slack = 0;
};

// The least red of an orange flash pupil's pixel, wherever its red is judged
// without the pupil it belongs to: a dimmer orange is a brown iris's or lid's.
constexpr float kLitOrange = 150.0f;

// The least red level a pixel shows a red at: a pixel nearer black (a dark
// iris or lash line as a compressed photo keeps it, what little colour it
// has a red) is no pupil's and no blend of one, however far its red leads in
// proportion.
constexpr float kLeastShownRed = 32.0f;

// Whether (r, g, b) is in the orange hue of a flash's red rather than the
// pure or pink one. (Here and below inline: the search of a whole photo asks
// it of every warm pixel.)
inline bool orangeHue(float r, float g, float b)
{
    // A flash's orange red (about 235, 105, 30) has green well above blue,
    // but far less blue than skin: a small pupil's edge, blurred half and
    // half with a dark iris, keeps its blue under a third of its red, while
    // skin and lids, even in warm light, have more. An amber iris is
    // yellower: its green stands more than halfway from blue to red.
    return 3.0f * b < r && 20.0f * (g - b) < 9.0f * (r - b);
}

// How far red stands above green and blue, in levels, in the hues a flash
// lights a pupil (green's lead over blue under a tenth of red's over green,
// or an orange red of at least litOrange with blue under a third of it);
// 0 in any other hue and near black.
inline float pupilHueLead(float r, float g, float b, float litOrange = kLitOrange)
{
    const float lead = r - std::max(g, b);
    if (lead <= 0.0f || r < kLeastShownRed)
        return 0.0f;
    // Skin, lids, their creases and a brown iris have green above blue (a
    // tenth of red's lead over green or more); a flash's red has next to none.
    const bool red = 10.0f * (g - b) < r - g;
    return red || (r >= litOrange && orangeHue(r, g, b)) ? lead : 0.0f;
}

// The value `num`/`den` of the way up (by index, rounded down) among `all`
// with `taken` left out, both in ascending order and `taken` a part of
// `all`: what ordering the rest would put there, found without ordering it
// (an eye's red around each of its candidate pupils). 0 when nothing is left.
float quantileWithout(const std::vector<float> &all, const std::vector<float> &taken, size_t num, size_t den);

// The red pupil of the eye, if it has one. floorLead is the red lead of the
// eye's own white and iris plus a margin: the correction changes only pixels
// redder than that.
bool findPupilInEye(const px::PixelView &view, const EyeOpening &eye, Pupil &pupil, float &floorLead);

} // namespace lumetta::redeye

#endif
