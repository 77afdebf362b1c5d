#include "plugins/engine/applyplan.h"

#include <algorithm>
#include <cmath>

#include "plugins/engine/castestimate.h"
#include "plugins/engine/colourmath.h"

namespace lumetta::engine
{

namespace
{

// Log2 luminance a well-exposed photo averages to (a little under mid grey:
// the log average weighs shadows heavily).
constexpr float kTargetLogAverage = -2.75f;
// Log2 luminance of well-exposed skin.
constexpr float kTargetSkinLog = -2.0f;
// Linear level of a well-exposed photo's brightest half percent (encoded 0.95).
constexpr float kBrightEnd = 0.89f;
// Encoded levels the darkest and brightest half percent should reach.
constexpr float kBlackEnd = 0.02f;
constexpr float kWhiteEnd = 0.98f;
// Stretch (to the full range) that a well-contrasted photo may still lack
// and is left without, and the stretch from which a photo is plainly flat
// and gets all of it: a soft, contrasted photo is not a faded one.
constexpr float kEnoughStretch = 1.2f;
constexpr float kFlatStretch = 1.6f;
// Encoded level of the darkest half percent that already reads as black: the
// black point moves only darker tones than that, beyond a small deepening.
constexpr float kBlackEnough = 0.1f;
// Share of the levels' stretch that the photo's channels have room for (how
// far a per-channel stretch could go before its most coloured pixels leave
// the range), below which the photo is taken to have kept its chroma and
// above which to have lost it with its contrast.
constexpr float kChromaRoomNone = 0.5f;
constexpr float kChromaRoomFull = 0.9f;
// How far the channels reach beyond the luma's range (as below) from which,
// and up to which, a photo of a little colour has likely lost only its
// lightness contrast: a fade toward grey shrinks the channels' reach with
// the luma's and leaves the small reach most photos have, while colours
// kept through a lightness fade outrun the halved luma. Such a photo gets
// at most this share of the stretch as chroma, whatever room its channels
// have (a muted photo's channels always seem to have room). From the upper
// reach on, a photo's colours are strong enough to outrun its luma through
// either fade, and its room tells again.
constexpr float kChromaKeptNone = 0.3f;
constexpr float kChromaKeptFull = 0.45f;
constexpr float kChromaKeptShare = 0.25f;
// Reach from which, and up to which, a photo counts as colourful (above).
constexpr float kChromaColourfulNone = 0.6f;
constexpr float kChromaColourfulFull = 0.8f;
// How far the channels reach beyond the luma's range (the two ends together,
// as a share of that range) below which the room above cannot tell at all,
// and from which it is trusted fully.
constexpr float kChromaReachNone = 0.1f;
constexpr float kChromaReachFull = 0.25f;
// Reach (as above) up to which photos reach as shot, and from which a photo's
// colours outrun its luma further than any shot does: a fade toward grey
// leaves the reach a photo had, a lightness fade that keeps the colours
// about doubles it. Beyond it, whatever room the channels have is the room
// of colours kept, not lost (a pale wood grain, bright and flat, has room
// though it lost only its lightness). Short of it, a colourful photo's room
// counts as lost colour from the lower share below: a fade toward grey pulls
// strong colours in from the edge of the range with the luma, but seldom as
// far as the luma's stretch would take them back.
constexpr float kReachAsShot = 1.0f;
constexpr float kReachBeyondShot = 1.2f;
constexpr float kChromaRoomColourful = 0.3f;
// Encoded level the largest channel of a photo's brightest tones counts as
// at the top of the range from, where they are coloured (a saturated colour
// nears white no further), and the levels of the smallest channel of its
// darkest tones up to which, and from which, they reach black.
constexpr float kSpanTopNone = 0.94f;
constexpr float kSpanBottomFull = 0.02f;
constexpr float kSpanBottomNone = 0.06f;
// Saturation of the brightest hundredth of the pixels up to which their top
// is white's, and from which a colour's: where the luma's top or where the
// colours' top above counts as reached.
constexpr float kWhiteTop = 0.1f;
constexpr float kColourTop = 0.5f;
// Headroom (EV from the bright end to a well-exposed one) below which a photo
// counts as exposed right, and above which it gets the whole lift.
constexpr float kGapNone = 0.95f;
constexpr float kGapFull = 1.25f;
// Headroom from which the bright end alone shows under-exposure, whatever the
// log average says, and from which it is trusted fully.
constexpr float kGapPlain = 0.9f;
constexpr float kGapPlainFull = 1.3f;
// Levels stretch up to which a photo is not taken as faded at all, and from
// which it fully is: its bright end then no longer shows under-exposure on
// its own. A photo shot dark asks for a little stretch itself (its bright
// end short, a misty scene's darkest tones still above black).
constexpr float kDarkenedStretch = 1.12f;
constexpr float kFadedStretch = 1.35f;
// Saturation of the shadows over the mid tones' below which they look
// pulled toward grey (faded), and from which they look as coloured as the
// scene was shot.
constexpr float kGreyShadows = 1.0f;
constexpr float kColourShadows = 1.2f;
// How far the darkest half percent of a photo's luma lies below its darkest
// twentieth (as a share of its range) up to which it is just the end of its
// tones, and from which it is a few dark details apart from them.
constexpr float kDetailBelowNone = 0.2f;
constexpr float kDetailBelowFull = 0.35f;
// How many stops darker than that twentieth those details are, up to which
// they are only the end of a narrow range of tones (the darker lines of a
// pale wood grain) and from which they are dark things, still most of a
// stop darker after a fade has halved their contrast.
constexpr float kDetailDarkerNone = 0.5f;
constexpr float kDetailDarkerFull = 0.7f;
// Encoded level of those details up to which they are as dark as such
// things are in any photo shot right or dark, and from which a fade has
// lifted them off black.
constexpr float kDetailDarkMost = 0.15f;
constexpr float kDetailLifted = 0.25f;
// The same ratio below which the shadows of a photo whose channels still
// reach black, and stop well short of white, look greyed, and from which
// they look darkened with the rest, their colour kept: a photo of strong
// colours (a meadow, a fruit, a blue sky) spans a narrow band of luma even
// as shot, and darkened keeps it narrow, but a fade would have lifted its
// darkest channels off black or greyed its shadows.
constexpr float kKeptShadowsNone = 0.75f;
constexpr float kKeptShadowsFull = 0.9f;
// Saturation of a photo's darkest tones up to which they are greys, and
// from which they are coloured: lifted off black, greys are a fade's,
// coloured tones a darkened strong colour's.
constexpr float kLiftedGrey = 0.2f;
constexpr float kLiftedColourFull = 0.65f;
// Stops from a photo's darkest tones (its darkest half percent by luma) up
// to its mean, up to which a fade has pulled its floor toward the mean, and
// from which its floor lies as far below as a photo keeps it shot right or
// dark: darkening scales every tone alike and keeps those stops, a fade
// lifts the floor toward the mean and shortens them. The two overlap: a
// few photos shot right keep their floor within 2 stops (blinds 1.7), and
// contrast halved leaves a few as far as 2.4 below; the ramp spans that.
constexpr float kFloorFadedStops = 1.7f;
constexpr float kFloorKeptStops = 2.4f;

// The largest channel's brightest tenth of a percent, encoded: at or below
// the lower level the photo holds no light bright enough to have been
// exposed for (a photo shot dark has none), from the upper one it has.
constexpr float kPeakDim = 0.66f;
constexpr float kPeakLit = 0.72f;
// The luma's brightest tenth of a percent, encoded, up to which and from
// which the same holds whatever the light's colour: a white balance moves a
// coloured light's largest channel (a blue sky's blue falls under a warm
// balance and the sky turns grey), never its luminance. A light within
// less than a stop and a half of white (1.48 EV, 1.43 EV) is one the
// photo was exposed for; shot dark by a stop and a half, even white
// reaches no higher. The largest channel above still tells where the light
// is coloured, its luminance then well short of white.
constexpr float kLumaPeakDim = 0.633f;
constexpr float kLumaPeakLit = 0.643f;
// Saturation of the brightest hundredth of the pixels from which a light is
// coloured enough to be the dim light of twilight (below).
constexpr float kWhiteLight = 0.45f;
// Saturation of the brightest hundredth up to which they are white, and from
// which the dim light of twilight may have coloured them: white highlights
// (clouds in the sun) say daylight, whatever blue a sky gives the photo.
constexpr float kDaylightWhite = 0.1f;
// Blue over red of a photo's mean colour (ln B/R, linear light) from which a
// dim scene reads as lit by twilight (blue 2.3 times red), and from which
// surely (2.7 times): after sunset the scene is lit by the sky, and the
// whole photo takes its blue, which a warm cast added on top leaves at
// about this. Less blue is a scene's own colour under other light. The
// twilight sky is dim itself: a photo exposed for it has its brightest tones
// well below white, so its light counts as lit from lower levels, and the
// blue the whole scene takes is the colour of that light.
constexpr float kTwilightNone = 0.85f;
constexpr float kTwilightFull = 1.0f;
constexpr float kTwilightPeakDim = 0.55f;
constexpr float kTwilightPeakLit = 0.6f;
// EV of log average below the target from which a photo counts as dark at
// all, and from which fully.
constexpr float kDarkNone = 0.25f;
constexpr float kDarkFull = 0.75f;

// How many more of a photo's pixels lie near grey than near its mean colour
// (as shares of the pixels) up to which its mean colour may be its light's,
// and from which the photo surely holds its own greys apart from it: its
// mean colour is then its scene's.
constexpr float kOwnGreysNone = 0.1f;
constexpr float kOwnGreysFull = 0.3f;

// Length of a photo's mean log chroma (ln R/G, ln B/G of its mean colour)
// up to which that colour is taken as its light's cast (about 12 a*b* on a
// mid grey), and from which as its scene's own colour.
constexpr float kLightCastMost = 0.3f;
constexpr float kSceneColour = 0.45f;

int tintModeIndex(int mode)
{
    return (mode >= VEK_TINT_AGGRESSIVE && mode <= VEK_TINT_STRONGEST) ? mode : VEK_TINT_DEFAULT;
}

// Share of the cast removed, and the chroma (L*a*b* units) left alone as the
// photo's own colour, per tint mode.
constexpr float kTintShare[4] = {0.95f, 0.9f, 0.6f, 1.0f};
constexpr float kTintKeep[4] = {2.0f, 2.5f, 4.0f, 1.0f};
// Share of the photo the cast estimate rests on (its near-neutral surfaces)
// up to which the chroma above is kept in full, and from which on none is:
// where much of the photo is near neutral, its cast is the light's, not a
// colour of the scene.
constexpr float kSupportNone = 0.25f;
constexpr float kSupportFull = 0.6f;
// Cast chroma above which a cast counts as abnormal, per tint mode.
constexpr float kAbnormalChroma[4] = {5.0f, 7.0f, 10.0f, 3.5f};

bool isFinite(float x)
{
    return std::isfinite(x);
}

// 0 at or below lo, 1 at or above hi, a smooth step between.
float need(float x, float lo, float hi)
{
    const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A photo's mean colour as ln(R/G), ln(B/G), and the share of it taken as
// its light's cast: a mean colour within a light's cast of grey is its
// light's, one beyond (a red bowl, a field of flowers) the scene's.
float lightShare(const ProfileStats &stats, float &u, float &v)
{
    const float *mean = stats.greyWorld;
    if (!(mean[0] > 0.0f && mean[1] > 0.0f && mean[2] > 0.0f)) {
        u = v = 0.0f;
        return 0.0f;
    }
    u = std::log(mean[0] / mean[1]);
    v = std::log(mean[2] / mean[1]);
    return 1.0f - need(std::hypot(u, v), kLightCastMost, kSceneColour);
}

// How surely a photo's shadows keep their colour against its mid tones, 0..1
// (see kKeptShadowsNone): darkened or shot dark, not greyed by a fade.
float keptShadows(const ProfileStats &stats)
{
    return need(stats.shadowSaturation, kKeptShadowsNone, kKeptShadowsFull);
}

// Encoded level of the smallest channel of the photo's darkest tones (its
// darkest half percent by luma): how far off black they sit.
float darkestFloor(const ProfileStats &stats)
{
    return linearToSrgb(srgbToLinear(stats.valueAtLow) * std::clamp(1.0f - stats.lowSaturation, 0.0f, 1.0f));
}

// Encoded level down to which the photo's channels reach. Where its darkest
// tones are coloured, their own smallest channel tells: a strong colour
// elsewhere whose smallest channel is at black may be a bright colour that a
// fade in lightness alone pulled darker than its chroma allows (coloured
// stars over a night glow that the fade lifted off black). Where they are
// greys, the smallest channel anywhere: a strong colour at black beside
// greys off black is a colour shot so (a fruit on a grey table), unless the
// photo's floor has been pulled toward its mean: then a fade in lightness
// alone has clipped its bright colours, and only colours darker than the
// mean, which the stretch takes toward black, say how far it reaches (an
// orchard's sunlit apples, well above its mean, reach black in their
// smallest channel once faded; a fruit shot dark keeps its floor far below
// its mean).
float blackReach(const ProfileStats &stats)
{
    const float floorStops =
        std::log2(srgbToLinear(stats.meanEncoded) / std::max(1e-4f, srgbToLinear(stats.pLow)));
    const float faded = 1.0f - need(floorStops, kFloorFadedStops, kFloorKeptStops);
    const float low = stats.channelLow + (stats.stretchedChannelLow - stats.channelLow) * faded;
    return low + (darkestFloor(stats) - low) * need(stats.lowSaturation, kLiftedGrey, kLiftedColourFull);
}

} // namespace

float rangeStretch(float lo, float hi, float mean)
{
    const float byBlack = lo > kBlackEnd ? (mean - kBlackEnd) / std::max(0.01f, mean - lo) : 1.0f;
    const float byWhite = hi < kWhiteEnd ? (kWhiteEnd - mean) / std::max(0.01f, hi - mean) : 1.0f;
    return std::max(1.0f, std::min(byBlack, byWhite));
}

float levelsStretch(float lo, float hi, float mean, int contrast, float room)
{
    const float closure = 0.85f * std::min(1.0f, static_cast<float>(std::clamp(contrast, 0, 100)) / 50.0f);
    mean = std::clamp(mean, lo + 0.01f, hi - 0.01f);
    if (hi - lo <= 0.05f || closure <= 0.0f)
        return 1.0f;
    const float full = std::min({rangeStretch(lo, hi, mean), room, 2.5f});
    return std::pow(full, closure * need(std::log(full), std::log(kEnoughStretch), std::log(kFlatStretch)));
}

float deliberateDarkness(const ProfileStats &stats, float stretch)
{
    // A faded photo is judged as the contrast stretch will give it back: its
    // light as bright and as coloured as before the fade. No further than its
    // channels have room for: one whose channels already reach black (a
    // brightly coloured object shot dark) has not faded, and its light is
    // judged as it stands (see blackReach).
    stretch = std::min(stretch, rangeStretch(blackReach(stats), stats.channelHigh, stats.meanEncoded));
    const float peak = std::min(1.0f, stats.meanEncoded + stretch * (stats.channelPeak - stats.meanEncoded));
    const float colour = std::min(1.0f, stats.highlightSaturation * stretch);
    const float dark = need(kTargetLogAverage - stats.logAverage, kDarkNone, kDarkFull);
    float dim = kPeakDim, lit = kPeakLit;
    const float *mean = stats.greyWorld;
    if (mean[0] > 0.0f && mean[2] > 0.0f) {
        const float twilight = need(std::log(mean[2] / mean[0]), kTwilightNone, kTwilightFull);
        // Only a light that is not white is dim by nature: white highlights
        // short of the top are daylight shot dark.
        const float dimLight = twilight * need(colour, kDaylightWhite, kWhiteLight);
        dim += dimLight * (kTwilightPeakDim - kPeakDim);
        lit += dimLight * (kTwilightPeakLit - kPeakLit);
    }
    // Whatever the colour of that light: a neutral dusk over white snow is
    // exposed for its last light as a sunset is for its glow.
    // Whatever the balance, a light within a stop and a half of white was
    // exposed for. That bound holds for a photo that spans its range as
    // shot, not for a flat one, whose white a fade may have pulled down
    // into it.
    const float flat = need(std::log(rangeStretch(stats.pLow, stats.pHigh, stats.meanEncoded)),
                            std::log(kEnoughStretch), std::log(kFlatStretch));
    const float litByLuma = (1.0f - flat) * need(stats.lumaPeak, kLumaPeakDim, kLumaPeakLit);
    return dark * std::max(need(peak, dim, lit), litByLuma);
}

bool castIsAbnormal(const ProfileStats &stats, int tintMode)
{
    return stats.castChroma > kAbnormalChroma[tintModeIndex(tintMode)];
}

int chooseStrength(const ProfileStats &stats, const VEKApplyBlock &block)
{
    // How far the photo's bright end (its brightest half percent) sits below
    // a well-exposed bright end: the main sign of under-exposure. Not the
    // 99th percentile: where the brightest percent is a scatter of small
    // highlights (stars on a night sky, glints), it falls on their faint
    // halos and reads a photo shot right as a stop too dark. A photo whose
    // log average is already at the target needs no lift even so (a dark
    // scene shot right). A flat photo (both ends short of the range) is a
    // matter for contrast: its bright end is judged as the contrast stretch
    // will leave it. Unless its shadows keep their colour: a photo pulled
    // toward a mean grey (faded) has greyer shadows than mid tones, while a
    // dim scene without blacks (a hazy aerial view) darkened keeps its
    // colours' ratios in every tone. Its missing blacks are the haze's, and
    // the stretch leaves its mid tones as dark as they are: its bright end
    // is judged as it stands.
    const float stretch = block.contrastOn && block.contrastMode == 0
                              ? levelsStretch(stats.pLow, stats.pHigh, stats.meanEncoded, block.contrast)
                              : 1.0f;
    // Or its darkest details show the fade: most scenes hold a few small
    // dark things (tyres, the shade under a car) well below the rest of
    // their tones. Darkening takes them nearer black; a fade lifts them far
    // off it with everything else. A photo with no such details (a bright
    // snow field) shows neither.
    const float detailBelow = (stats.p05 - stats.pLow) / std::max(0.01f, stats.pHigh - stats.pLow);
    const float detailDarker = std::log2(srgbToLinear(stats.p05) / std::max(1e-4f, srgbToLinear(stats.pLow)));
    const float liftedDetail = need(detailBelow, kDetailBelowNone, kDetailBelowFull) *
                               need(detailDarker, kDetailDarkerNone, kDetailDarkerFull) *
                               need(stats.pLow, kDetailDarkMost, kDetailLifted);
    const float greyShadows =
        std::max(liftedDetail, 1.0f - need(stats.shadowSaturation, kGreyShadows, kColourShadows));
    // Unless the photo was darkened: its channels still reach black, the
    // brightest of them stop a whole stop or more short of a well-exposed
    // bright end, and its shadows keep their colour. A photo of strong
    // colours has a narrow luma as shot; darkened, it looks flat by its luma
    // alone, and judged as stretched it would keep its exposure.
    const float channelGap = std::log2(kBrightEnd / std::max(1e-4f, srgbToLinear(stats.channelHigh)));
    // Its channels reaching black is no sign of darkening where its darkest
    // tones are greys lifted off black: a fade in lightness alone lifts them
    // so and keeps its strong colours' smallest channels at black, while
    // darkening leaves the darkest tones black or coloured.
    const float floorAtLow = darkestFloor(stats);
    const float liftedGrey = need(floorAtLow, kSpanBottomFull, kSpanBottomNone) *
                             (1.0f - need(stats.lowSaturation, kLiftedGrey, kLiftedColourFull));
    const float darkened = (1.0f - liftedGrey) *
                           (1.0f - need(stats.channelLow, kSpanBottomFull, kSpanBottomNone)) *
                           need(channelGap, kGapPlain, kGapPlainFull) * keptShadows(stats);
    const float judgedStretch = 1.0f + (stretch - 1.0f) * greyShadows * (1.0f - darkened);
    const float brightEncoded =
        std::min(1.0f, stats.meanEncoded + judgedStretch * (stats.pHigh - stats.meanEncoded));
    const float bright = std::max(1e-4f, srgbToLinear(brightEncoded));
    const float headroomGap = std::log2(kBrightEnd / bright);
    // A bright end a little short of the target is a dim scene shot right
    // (dusk, a dark room), not under-exposure: it keeps its mood.
    const float headroomLift = headroomGap * need(headroomGap, kGapNone, kGapFull);
    float gap = std::min(kTargetLogAverage - stats.logAverage, headroomLift);
    // A bright end a whole stop or more short is under-exposure even when the
    // log average looks right: a light (high-key) scene shot dark averages
    // like a dark scene shot right, but a dark scene keeps its highlights.
    // Not so a faded one: its highlights went grey with its blacks, and even
    // stretched they tell a dark scene faded from a dim one darkened no
    // better than the log average does.
    const float faded = need(judgedStretch, kDarkenedStretch, kFadedStretch);
    gap = std::max(gap, (1.0f - faded) * headroomLift * need(headroomGap, kGapPlain, kGapPlainFull));
    // A dark photo whose brightest light reaches the top of the range (a sky
    // at dusk, a sunset, lights at night, the last light on snow) was
    // exposed for that light: its darkness is the mood, not a fault.
    // Its light is judged as undoing a fade would give it back even where
    // the photo reads as darkened: a night sky of strong colours faded in
    // lightness alone keeps its coloured shadows, and its colours reach
    // black, as if shot dark. The channels' room keeps a strong colour shot
    // dark judged as it stands.
    gap *= 1.0f - deliberateDarkness(stats, 1.0f + (stretch - 1.0f) * greyShadows);
    // Face-aware: the faces the search found steer, even small ones, and
    // even in a photo dark by intent: a face in the dark is what the photo
    // was taken of. A face may be lifted a little into the highlights'
    // headroom. Without a face nothing stands in for one: warm wood, fur or
    // a sunlit wall is no skin.
    if (block.useFAE && stats.faceShare > 0.0f) {
        const float share = std::min(1.0f, 0.5f + stats.faceShare * 4.0f);
        const float faceGap = std::min(kTargetSkinLog - stats.faceLogAverage, headroomGap + 0.7f);
        gap += share * (faceGap - gap);
    }
    gap -= 0.1f; // a dead zone: a photo close to the target is left alone
    if (!(gap > 0.0f))
        return 0;
    static constexpr float kAggressiveness[3] = {0.95f, 1.05f, 1.2f};
    const int a = std::clamp(block.aggressiveness, 0, 2);
    const int limit = std::clamp(block.maxStrength, 0, 150);
    const int s = static_cast<int>(std::lround(gap / kEvPerStrength * kAggressiveness[a]));
    return std::clamp(s, 0, limit);
}

float liftedLevel(const ApplyPlan &plan, float encoded)
{
    const float v = srgbToLinear(std::clamp(encoded, 0.0f, 1.0f));
    const float base = std::log2(std::max(v, 1.0f / 65536.0f));
    float fade = 1.0f;
    if (base >= plan.liftFadeEnd)
        fade = 0.0f;
    else if (base > plan.liftFadeStart) {
        const float t = (base - plan.liftFadeStart) / (plan.liftFadeEnd - plan.liftFadeStart);
        fade = 1.0f - t * t * (3.0f - 2.0f * t);
    }
    float lifted = v * std::exp2(plan.exposureEv * fade);
    if (plan.highlightShoulder && plan.shoulderMax > 1.0f && lifted > 0.75f) {
        const float x = (lifted - 0.75f) / 0.25f, big = (plan.shoulderMax - 0.75f) / 0.25f;
        lifted = 0.75f + 0.25f * (x * (1.0f + x / (big * big)) / (1.0f + x));
    }
    return encodeFast(std::min(lifted, 1.0f));
}

namespace
{

// How far the luma's levels may be stretched about the mean before the
// brightest channels of the darkest tones reach black or those of the
// brightest tones reach white, each pixel's chroma kept: a photo of strong
// colours (a green leaf in the sun) has a narrow luma as shot, its colours'
// own, while its colours already span the range, and a luma stretch would
// only darken and clip them. Where the brightest tones are coloured, their
// largest channel counts as at the top from where colours start to span the
// range (kSpanTopNone); where they are white, from where the luma does. A
// pixel's largest channel is never below its luma.
float colourRoom(const ApplyPlan &p, const ProfileStats &stats, float lo, float hi, float mean)
{
    const float top = std::max(hi, liftedLevel(p, stats.valueAtHigh));
    const float bottom = std::max(lo, liftedLevel(p, stats.valueAtLow));
    const float byBlack = 1.0f + (bottom - kBlackEnd) / std::max(0.01f, mean - lo);
    const float white =
        kWhiteEnd + need(stats.highlightSaturation, kWhiteTop, kColourTop) * (kSpanTopNone - kWhiteEnd);
    const float byWhite = 1.0f + (white - top) / std::max(0.01f, hi - mean);
    return std::max(1.0f, std::min(byBlack, byWhite));
}

// How surely a photo's dim tones are its night's, 0..1: it is dark by
// intent and its shadows keep their colour. A fade greys the shadows
// against the mid tones, in lightness alone as in colour, whatever light
// the photo was exposed for: a portrait on a dark ground or a flower on
// black, faded, still has its bright colours near the top, and its grey dim
// end is the fade's, to be given back.
float nightTones(const ProfileStats &stats)
{
    return deliberateDarkness(stats) * keptShadows(stats);
}

} // namespace

ApplyPlan planApply(const VEKApplyBlock &block, const ProfileStats &stats, float amount,
                    const VEKFaeFace *faces, int faceCount)
{
    ApplyPlan p;
    p.amount = std::clamp(amount, 0.0f, 1.0f);

    // Tint removal: the light's share of the cast as channel gains in linear
    // light, the rest as a shift of a*b*.
    if (block.tintRemoval && isFinite(block.tintScale) && block.tintScale > 0.0f && stats.castChroma > 0.0f) {
        const int m = tintModeIndex(block.tintMode);
        // The profile's cast is already scaled by how sure the analysis is.
        const float keep = kTintKeep[m] * (1.0f - need(stats.castSupport, kSupportNone, kSupportFull));
        const float share = std::min(1.5f, block.tintScale) * kTintShare[m] *
                            std::max(0.0f, stats.castChroma - keep) / stats.castChroma;
        if (share > 0.0f) {
            const float gainShare = std::clamp(stats.castGainShare, 0.0f, 1.0f);
            const float a = stats.castA * share, b = stats.castB * share;
            float u, v;
            castToLogChroma(a * gainShare, b * gainShare, u, v);
            const float wr = std::exp(-u), wg = 1.0f, wb = std::exp(-v);
            const float y = luminance(wr, wg, wb);
            p.wb[0] = wr / y;
            p.wb[1] = wg / y;
            p.wb[2] = wb / y;
            p.whiteBalance = true;
            p.castShift[0] = a * (1.0f - gainShare);
            p.castShift[1] = b * (1.0f - gainShare);
        }
    }

    // Exposure.
    if (block.autoStrength)
        p.strength = chooseStrength(stats, block);
    else
        p.strength = std::clamp(block.strength, 0, 150);
    p.exposureEv = static_cast<float>(p.strength) * kEvPerStrength;
    p.highlightShoulder = block.dynamicRange != 0;
    if (p.highlightShoulder) {
        p.liftFadeStart = -2.0f;
        p.liftFadeEnd = 0.0f;
    } else {
        p.liftFadeStart = -1.0f;
        p.liftFadeEnd = 0.75f;
    }

    // Skin-depth bias: lifts the skin of the faces found toward the brightness
    // the preference asks for; skin colours elsewhere are not faces.
    if (block.biasMode > VEK_BIAS_NONE && block.biasMode <= VEK_BIAS_BRIGHTER_PREFERENCE &&
        isFinite(block.biasScale) && faces && faceCount > 0) {
        static constexpr float kBiasEv[4] = {0.0f, 0.45f, 0.25f, 0.65f};
        for (int i = 0; i < faceCount && i < kMaxFaces; ++i) {
            const VEKFaeFace &f = faces[i];
            if (f.measuredWidth <= 0 || f.face[2] <= 0 || f.face[3] <= 0)
                continue;
            const float s = 1.0f / static_cast<float>(f.measuredWidth);
            p.skinFaces.push_back(
                {f.face[0] * s, f.face[1] * s, (f.face[0] + f.face[2]) * s, (f.face[1] + f.face[3]) * s});
        }
        if (!p.skinFaces.empty())
            p.biasEv = kBiasEv[block.biasMode] * std::clamp(block.biasScale, 0.0f, 2.0f);
    }

    // Contrast, black point and highlight roll-off.
    const float lift = p.exposureEv;
    p.shoulderMax = std::exp2(lift + p.biasEv);
    if (block.contrastOn) {
        const float c = static_cast<float>(std::clamp(block.contrast, 0, 100));
        if (block.contrastMode == 0) {
            // Levels: contrast stretched about the mean until the darkest or
            // the brightest half percent (after the lift) nears black or
            // white, whichever comes first; the amount sets how far (50: most
            // of the way). A photo that already spans the range is left as it
            // is, and one end short of the range alone (a dim or a misty
            // photo) is stretched only as far as the other end allows.
            const float lo = liftedLevel(p, stats.pLow), hi = liftedLevel(p, stats.pHigh);
            const float mean = std::clamp(liftedLevel(p, stats.meanEncoded), lo + 0.01f, hi - 0.01f);
            // ... and a photo dark by intent keeps its tones: its dim end
            // is the night's, not a fade's. Nor is a photo stretched further
            // than its colours leave room for (a soft, hazy dune whose
            // colours span the range its luma falls short of keeps its
            // tones by that room alone).
            const float keep = 1.0f - nightTones(stats);
            const float wanted = 1.0f + (levelsStretch(lo, hi, mean, block.contrast) - 1.0f) * keep;
            const float stretch =
                1.0f +
                (levelsStretch(lo, hi, mean, block.contrast, colourRoom(p, stats, lo, hi, mean)) - 1.0f) *
                    keep;
            if (stretch > 1.0f) {
                p.levelsIn[0] = lo;
                p.levelsIn[1] = hi;
                p.levelsOut[0] = std::clamp(mean + stretch * (lo - mean), 0.0f, lo);
                p.levelsOut[1] = std::clamp(mean + stretch * (hi - mean), hi, 1.0f);
                // Chroma grows with the stretch only as far as the photo's
                // channels have room: those of a photo that lost contrast
                // with its colours stay short of the range like its luma,
                // those of one that lost only lightness contrast already
                // reach out near it in its most coloured pixels.
                // The room is weighed against the stretch the luma alone
                // asks for: the one the photo's contrast lost.
                const float slope = (p.levelsOut[1] - p.levelsOut[0]) / (hi - lo);
                const float room =
                    rangeStretch(liftedLevel(p, stats.channelLow), liftedLevel(p, stats.channelHigh), mean);
                const float wantedSlope = (std::clamp(mean + wanted * (hi - mean), hi, 1.0f) -
                                           std::clamp(mean + wanted * (lo - mean), 0.0f, lo)) /
                                          (hi - lo);
                if (slope > 1.001f) {
                    // The room tells only where the channels reach beyond the
                    // luma: in a photo of muted colours they hardly do, a
                    // colour fade and a lightness fade look alike, and the
                    // chroma grows by half the stretch, neither the full gain
                    // that would oversaturate the one nor none that would
                    // leave the other dull.
                    const float reach =
                        ((stats.pLow - stats.channelLow) + (stats.channelHigh - stats.pHigh)) /
                        std::max(0.01f, stats.pHigh - stats.pLow);
                    const float sure = need(reach, kChromaReachNone, kChromaReachFull);
                    const float colourful = need(reach, kChromaColourfulNone, kChromaColourfulFull);
                    const float beyondShot = need(reach, kReachAsShot, kReachBeyondShot);
                    const float roomNone = kChromaRoomNone + colourful * (1.0f - beyondShot) *
                                                                 (kChromaRoomColourful - kChromaRoomNone);
                    const float byRoom =
                        need((room - 1.0f) / (wantedSlope - 1.0f), roomNone, kChromaRoomFull);
                    const float told = 0.5f + sure * (byRoom - 0.5f);
                    const float lost =
                        (told + (std::min(told, kChromaKeptShare) - told) *
                                    need(reach, kChromaKeptNone, kChromaKeptFull) * (1.0f - colourful)) *
                        (1.0f - beyondShot);
                    p.levelsChroma = 1.0f + lost * (slope - 1.0f);
                    // The chroma grows about the photo's neutral axis, not
                    // about grey: with no cast removed, a cast the photo has
                    // stays as it is. A photo's mean colour within a light's
                    // cast of grey is taken as its light's; a mean colour
                    // beyond (a red bowl, a field of flowers) is the scene's,
                    // and so is one that the photo's own greys stand apart
                    // from (a white clock on a wall lit yellow).
                    if (!p.whiteBalance && !p.hasCastShift()) {
                        float u, v;
                        const float light =
                            lightShare(stats, u, v) * (1.0f - need(stats.nearGreyShare - stats.nearMeanShare,
                                                                   kOwnGreysNone, kOwnGreysFull));
                        p.neutral[0] = light * u;
                        p.neutral[1] = light * v;
                    }
                }
            }
            const float extra = 0.45f * std::max(0.0f, c - 50.0f) / 50.0f;
            p.contrastSlope = std::exp(extra);
            p.contrastPivot = std::clamp(mean, 0.3f, 0.7f);
        } else {
            p.localContrast = c / 100.0f * 0.8f;
        }
    }
    if (block.contrastOn || lift > 0.0f) {
        // Deeper blacks: the black point moves a little, and toward the
        // darkest tones (after lift and levels) when they stay grey; the
        // amount sets how far. Not grey are dark tones whose smallest
        // channel already reaches black (the shade of a green leaf): their
        // colour holds the photo's blacks, and they are taken as dark as
        // that channel.
        const float black = static_cast<float>(std::clamp(block.blackEnhancement, 0, 25)) / 25.0f;
        const float lumaLow = liftedLevel(p, stats.pLow);
        const float colourBelow = std::max(0.0f, lumaLow - liftedLevel(p, stats.channelLow));
        const float low = (p.levelsIn[0] != p.levelsOut[0] ? p.levelsOut[0] : lumaLow) - colourBelow;
        // A photo dark by intent keeps its blacks where they are: only the
        // small deepening the amount asks for itself moves them.
        p.blackPoint = std::min(
            std::max(0.0f, low - kBlackEnough) * (1.0f - nightTones(stats)) + 0.01f * black, 0.08f * black);
    }

    // Colour.
    if (block.vibrancyOn && block.vibrancy > 0)
        p.vibrancy = static_cast<float>(std::min(block.vibrancy, 200)) / 100.0f * 0.6f;
    if (block.fidelityOn && isFinite(block.fidelity) && block.fidelity > 0.0f) {
        p.vivid = block.fidelityMode != 0;
        p.fidelity = std::min(1.0f, block.fidelity) * (p.vivid ? 0.6f : 0.3f);
    }
    if (block.skinToneOn && isFinite(block.skinToneScale) && block.skinToneScale > 0.0f)
        p.skinTone = std::min(2.0f, block.skinToneScale) * 0.8f;
    if (block.lightDiffusionOn && isFinite(block.lightDiffusion) && block.lightDiffusion > 0.0f) {
        p.glow = std::min(1.0f, block.lightDiffusion);
        // Glow starts at half the photo's own highlight level, so a dim photo
        // glows too.
        p.glowThreshold = std::clamp(0.3f * srgbToLinear(stats.p99), 0.03f, 0.4f);
    }
    if (block.sharpenOn && isFinite(block.sharpenScale) && block.sharpenScale > 0.0f)
        p.sharpen = std::min(2.0f, block.sharpenScale) * 0.9f;

    const bool levels = p.levelsIn[0] != p.levelsOut[0] || p.levelsIn[1] != p.levelsOut[1];
    const bool tone = p.exposureEv > 0.0f || p.blackPoint > 0.0f || p.contrastSlope != 1.0f ||
                      p.biasEv > 0.0f || p.localContrast > 0.0f || levels;
    p.any = p.amount > 0.0f && (tone || p.whiteBalance || p.hasCastShift() || p.vibrancy > 0.0f ||
                                p.fidelity > 0.0f || p.skinTone > 0.0f || p.glow > 0.0f || p.sharpen > 0.0f);
    return p;
}

} // namespace lumetta::engine
