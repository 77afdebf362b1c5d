#include "faceengine/pipeline/bfblidmargins.h"

#include <algorithm>

namespace
{

// However sure the face kit is of an eye, its contour lies off the opening by
// up to about this share of the width over which the photo's edges round the
// eye change: on dlib's marked faces nine eyes in ten lie within it (half
// within 0.3), a small face enlarged, a soft lens or a sharp photo alike; on
// an eye a dozen pixels wide in the photo that is a pixel or two. Eyeshadow,
// a wash over the lid with no line to show, keeps off the contour by that
// much all round, the lash line under the eye too (see BFB_SHARP_EDGE).
constexpr double kKitError = 0.6;

// On a small eye (narrower than the first width, fading out by the second) the
// opening is a few pixels high and the rim search above too short to find its
// rim, while a soft photo leaves its landmarks a pixel or two off all round:
// there the line over and under the eye keeps off the outline by as many
// pixels as the photo's edges are wider than a sharp one's, this many at most.
// A sharp small eye keeps its line on the rim, and a larger one's rim is found.
constexpr double kSmallEye = 24, kLargerEye = 36, kMostSmallEyeMargin = 2;

// Where the face kit is unsure of an eye (its placings of the contour scatter:
// a small, soft, shaded or half-shut eye, on which it lays an average open
// eye), the contour may lie a fifth of the eye's width or more off the
// opening: on dlib's marked faces up to four times the scatter. Up to a
// scatter of this share of the eye's width (the most of any eye whose band,
// as it lies, kept off the opening) the make-up is laid as it is; past it,
// it keeps off the contour by this many times the excess, at most the last
// share: it is laid only on the outer part of its band, where the opening
// cannot be.
constexpr double kSureSpread = 0.06, kUnsureGain = 4, kMostUnsureMargin = 0.3;

// A kit sure of its placing laid the outline of a soft eye with no iris to
// find up to a fifth of the eye's width and more off the opening (on dlib's
// small marked faces, enlarged), with nothing in the photo to correct it: the
// lower lid's line keeps off such an outline by this many times the width
// over which the photo's edges change, at most the last share of the width.
constexpr double kBlindGain = 1.5, kMostBlindMargin = 0.3;

} // namespace

double BFB_KitError(double width, double spread)
{
    return width > 0 ? kKitError * (spread + BFB_SHARP_EDGE) / width : 0;
}

void BFB_BlurMargins(double width, double spread, bool rimRead, double *below, double *above)
{
    *below = *above = 0;
    if (width <= 0)
        return;
    const double small = std::clamp((kLargerEye - width) / (kLargerEye - kSmallEye), 0.0, 1.0);
    *above = small * std::min(kMostSmallEyeMargin, spread) / width;
    *below = std::max(BFB_KitError(width, spread), *above);
    if (!rimRead)
        *above = std::max(*above, kKitError * (spread + small * BFB_SHARP_EDGE) / width);
}

double BFB_UnsureMargin(const BFBPoint *L, int eye)
{
    const BFBPoint spread = L[SFB_EYE_SPREAD_ENTRY];
    const double share = (eye == 0 ? spread.x : spread.y) / 1024.0;
    return std::clamp(kUnsureGain * (share - kSureSpread), 0.0, kMostUnsureMargin);
}

double BFB_BlindMargin(double width, double spread, bool seen)
{
    if (seen || width <= 0)
        return 0;
    return std::min(kMostBlindMargin, kBlindGain * (spread + BFB_SHARP_EDGE) / width);
}
