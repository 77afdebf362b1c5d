/*
 * Computes the colour transforms behind the built-in tables and lists them, with path and
 * identifier, in the vector that lutRecipes() hands out. Each transform maps one RGB colour on
 * 0..1 from `in` to `out` and keeps no state, so grid points can be sampled in any order. The
 * recipes near the end are short chains of the helpers at the top, differing mainly in their
 * constants. Colours pass between steps gamma-coded; only channelGains and neutralDensity work in
 * linear light inside. The order of steps within a recipe matters, because several helpers clamp
 * and what they cut off cannot be recovered later.
 */
#include "lutrecipes.h"

#include <algorithm>
#include <cmath>

namespace
{

double clamp01(double v)
{
    return std::min(1.0, std::max(0.0, v));
}
// The sRGB decoding curve: a straight piece near black, where a pure power would be too steep to
// invert well, and a 2.4 power above it.
double toLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double toGamma(double v)
{
    // Gains in linear light can push a channel past 1, so the clamp here is what brings
    // channelGains back into range.
    v = clamp01(v);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}
double luma(const double c[3])
{
    // The weights sum to 1, so a grey has its own value as luma; scaleChroma and hueRange rely on
    // that.
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}
double smoothstep(double e0, double e1, double x)
{
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Hue in degrees and HSV saturation.
void hueSat(const double c[3], double *hue, double *sat)
{
    const double mx = std::max({c[0], c[1], c[2]});
    const double mn = std::min({c[0], c[1], c[2]});
    const double d = mx - mn;
    *sat = mx > 0 ? d / mx : 0;
    // A grey has no hue, and dividing by `d` would blow up. It reports 0, the same as pure red, so
    // callers must also weigh by saturation to keep greys out of a hue range.
    if (d <= 1e-9) {
        *hue = 0;
        return;
    }
    // Each branch gives the hue in sixths of the circle, offset by the largest channel. With red
    // largest the value can be negative: (1, 0, 0.5) gives -0.5, that is -30, which wraps to 330.
    double h;
    if (mx == c[0])
        h = std::fmod((c[1] - c[2]) / d, 6.0);
    else if (mx == c[1])
        h = (c[2] - c[0]) / d + 2;
    else
        h = (c[0] - c[1]) / d + 4;
    *hue = h < 0 ? h * 60 + 360 : h * 60;
}

// 1 at `centre`, falling smoothly to 0 at `centre` +- `width` degrees.
double hueWeight(double hue, double centre, double width)
{
    double d = std::fabs(hue - centre);
    // Takes the shorter way round the circle: hue 350 against centre 10 is 340 apart one way but
    // 20 the other. With a width of 40 that gives t = 0.5 and a weight of 0.5.
    d = std::min(d, 360 - d);
    const double t = clamp01(1 - d / width);
    return t * t * (3 - 2 * t);
}

// Scales the chroma around the luma, then keeps the result inside the cube by
// pulling it toward grey rather than clipping one channel (no hue shifts).
void scaleChroma(const double in[3], double k, double out[3])
{
    // Offsets from the luma have no luma of their own, so scaling them all by one factor keeps
    // `y`. The loop finds the largest share `t` of the scaled offsets that fits: for (1, 0, 0) and
    // k = 2, y is 0.2126 and both red and green give t = 0.5, so the colour comes back unchanged.
    const double y = luma(in);
    double t = 1;
    for (int i = 0; i < 3; ++i) {
        const double d = (in[i] - y) * k;
        if (y + d > 1)
            t = std::min(t, (1 - y) / d);
        else if (y + d < 0)
            t = std::min(t, -y / d);
    }
    // `t` turns negative if rounding puts `y` itself just outside 0..1; the max then yields grey
    // instead of inverted chroma.
    for (int i = 0; i < 3; ++i)
        out[i] = y + (in[i] - y) * k * std::max(0.0, t);
}

// Multiplies the channels in linear light (a white-balance shift), then keeps the
// luminance where it was.
void channelGains(const double in[3], const double gain[3], double out[3])
{
    double lin[3];
    for (int i = 0; i < 3; ++i)
        lin[i] = toLinear(in[i]);
    // Only the ratios between the gains matter, since `norm` cancels a common factor. The
    // luminance holds as long as no channel ends above 1: white under (1.28, 1.02, 0.76) has its
    // red at about 1.21 before toGamma clamps it.
    const double before = luma(lin);
    double shifted[3];
    for (int i = 0; i < 3; ++i)
        shifted[i] = lin[i] * gain[i];
    const double after = luma(shifted);
    // Black has no luminance to divide by, so it passes with a norm of 1.
    const double norm = after > 1e-9 ? before / after : 1;
    for (int i = 0; i < 3; ++i)
        out[i] = toGamma(shifted[i] * norm);
}

// Skin hues (about 10..50 degrees) are spared by the vibrancy tables.
double skinWeight(const double c[3])
{
    double h, s;
    hueSat(c, &h, &s);
    // The hue part reaches 0 at 3 and 53 degrees. The saturation parts leave out near-greys, whose
    // hue means little, and fade again from 0.6 to 0.8, so strong oranges are treated like other
    // colours.
    return hueWeight(h, 28, 25) * smoothstep(0.1, 0.25, s) * (1 - smoothstep(0.6, 0.8, s));
}

// Changes muted colours more than strong ones, as the factor fades with saturation: at amount 1, s
// = 0.4 gives k = 1.6, while s = 1 gives k = 1 and no change. Where skinWeight is 1, the same s =
// 0.4 gets only 1 + 0.6 * 0.3 = 1.18. Negative amounts treat skin like the rest, and above -1 they
// keep k positive.
void vibrancy(const double in[3], double amount, double out[3])
{
    double h, s;
    hueSat(in, &h, &s);
    const double protect = amount > 0 ? 1 - 0.7 * skinWeight(in) : 1;
    const double k = 1 + amount * (1 - s) * protect;
    scaleChroma(in, k, out);
}

// Strengthens one range of hues: chroma gain, a lightness change and a pull of
// the hue toward `target`.
void hueRange(const double in[3], double centre, double width, double chromaGain, double lightness,
              double target, double out[3])
{
    double h, s;
    hueSat(in, &h, &s);
    // The saturation factor keeps out greys, which hueSat reports as hue 0 and which would
    // otherwise count as reds.
    const double w = hueWeight(h, centre, width) * smoothstep(0.05, 0.2, s);
    double c[3];
    scaleChroma(in, 1 + (chromaGain - 1) * w, c);
    // Hue pull: rotate the chroma vector a little in the opponent plane.
    double dh = target - h;
    if (dh > 180)
        dh -= 360;
    if (dh < -180)
        dh += 360;
    const double angle = w * 0.35 * dh * M_PI / 180;
    const double y = luma(c);
    const double a = c[0] - y, b = c[2] - y;
    const double ra = a * std::cos(angle) - b * std::sin(angle);
    const double rb = a * std::sin(angle) + b * std::cos(angle);
    double rotated[3] = {y + ra, 0, y + rb};
    // Solves the luma equation for green, so the rotated colour has the same luma `y` as before;
    // the weights must match those in luma().
    rotated[1] = (y - 0.2126 * rotated[0] - 0.0722 * rotated[2]) / 0.7152;
    // The lightness change is a plain factor on the coded values and comes after the luma-keeping
    // steps, so here the luma does move, by up to `lightness` at full weight.
    const double gain = 1 + lightness * w;
    for (int i = 0; i < 3; ++i)
        out[i] = clamp01(rotated[i] * gain);
}

// A tone curve through the three channels alike: lifted blacks, a soft shoulder
// and an S of `contrast`.
double tone(double v, double black, double white, double contrast)
{
    // The added term is 0 at 0, 0.5 and 1, so ends and middle stay put: with contrast 0.3, 0.25
    // drops to about 0.222 and 0.75 rises to about 0.778. A negative contrast flattens instead.
    // The curve keeps rising for contrasts between -2 and 1.
    const double s = v + contrast * v * (1 - v) * (2 * v - 1);
    return black + (white - black) * clamp01(s);
}

// Adds one tint to the shadows and another to the highlights, weighted by luma. The shadow weight
// is full up to 0.1 and gone at 0.6, the highlight weight starts at 0.4 and is full from 0.9; at
// luma 0.5 both are about 0.104, so the tints cross over without a step.
void split(const double in[3], const double shadowTint[3], const double highlightTint[3], double out[3])
{
    const double y = luma(in);
    const double hw = smoothstep(0.4, 0.9, y);
    const double sw = 1 - smoothstep(0.1, 0.6, y);
    for (int i = 0; i < 3; ++i)
        out[i] = clamp01(in[i] + sw * shadowTint[i] + hw * highlightTint[i]);
}

// --- The fixed tables -------------------------------------------------------

void saturationDown(const double in[3], double out[3])
{
    // A factor of 0 removes all chroma and leaves the luma in the three channels.
    scaleChroma(in, 0.0, out);
}
void saturationUp(const double in[3], double out[3])
{
    scaleChroma(in, 2.0, out);
}
void temperatureCool(const double in[3], double out[3])
{
    const double g[3] = {0.78, 0.97, 1.28};
    channelGains(in, g, out);
}
void temperatureWarm(const double in[3], double out[3])
{
    const double g[3] = {1.28, 1.02, 0.76};
    channelGains(in, g, out);
}
void tintGreen(const double in[3], double out[3])
{
    const double g[3] = {0.9, 1.18, 0.9};
    channelGains(in, g, out);
}
void tintMagenta(const double in[3], double out[3])
{
    const double g[3] = {1.1, 0.84, 1.1};
    channelGains(in, g, out);
}
void vibrancyDown(const double in[3], double out[3])
{
    vibrancy(in, -0.9, out);
}
void vibrancyUp(const double in[3], double out[3])
{
    vibrancy(in, 1.0, out);
}
void outputVibrancy(const double in[3], double out[3])
{
    vibrancy(in, 0.8, out);
}
void neutralDensity(const double in[3], double out[3])
{
    // One stop less light, as a neutral density filter gives, with the darkest
    // tones kept from sinking into black.
    for (int i = 0; i < 3; ++i) {
        const double lin = toLinear(in[i]);
        // The added toe is largest at black and gone at white: black comes out at 0.002 linear,
        // about 0.026 coded, and white at 0.5 linear, about 0.735 coded.
        out[i] = toGamma(lin * 0.5 + 0.002 * (1 - lin));
    }
}
void blueSky(const double in[3], double out[3])
{
    // Bright blues get deeper and richer; dark blues (clothes, water) less so.
    double c[3];
    hueRange(in, 215, 45, 1.35, -0.12, 220, c);
    // Blends between the original and the changed colour by luma: 40 percent of the change at 0.3
    // and below, all of it from 0.7 up.
    const double bright = smoothstep(0.3, 0.7, luma(in));
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] + (c[i] - in[i]) * (0.4 + 0.6 * bright);
}
void desertSky(const double in[3], double out[3])
{
    double c[3];
    hueRange(in, 205, 50, 1.25, -0.08, 200, c);
    // A zero shadow tint makes split() act on highlights alone, and on every hue there, not just
    // the sky's.
    const double haze[3] = {0, 0, 0};
    const double warm[3] = {0.025, 0.01, -0.02};
    split(c, haze, warm, out);
}
void greenLush(const double in[3], double out[3])
{
    hueRange(in, 110, 50, 1.3, 0.04, 115, out);
}
void greenSpring(const double in[3], double out[3])
{
    hueRange(in, 90, 45, 1.25, 0.08, 95, out);
}
void greenDeep(const double in[3], double out[3])
{
    hueRange(in, 120, 50, 1.35, -0.08, 130, out);
}
void brownAutumn(const double in[3], double out[3])
{
    hueRange(in, 32, 25, 1.3, 0.02, 28, out);
}
void brownEarth(const double in[3], double out[3])
{
    hueRange(in, 30, 20, 1.2, -0.06, 26, out);
}

// --- Looks ------------------------------------------------------------------

void lookWarm(const double in[3], double out[3])
{
    const double g[3] = {1.12, 1.02, 0.86};
    channelGains(in, g, out);
}
void lookCool(const double in[3], double out[3])
{
    const double g[3] = {0.88, 0.99, 1.14};
    channelGains(in, g, out);
}
void lookVivid(const double in[3], double out[3])
{
    double c[3];
    // Vibrancy goes first because it judges saturation, which the contrast curve would alter.
    vibrancy(in, 0.6, c);
    for (int i = 0; i < 3; ++i)
        out[i] = tone(c[i], 0, 1, 0.25);
}
void lookTealOrange(const double in[3], double out[3])
{
    const double shadow[3] = {-0.04, 0.01, 0.05};
    const double light[3] = {0.05, 0.015, -0.04};
    double c[3];
    split(in, shadow, light, c);
    for (int i = 0; i < 3; ++i)
        out[i] = tone(c[i], 0, 1, 0.2);
}
void lookFilm(const double in[3], double out[3])
{
    double c[3];
    scaleChroma(in, 0.85, c);
    const double shadow[3] = {-0.01, 0.015, 0.03};
    const double light[3] = {0.03, 0.015, -0.02};
    double s[3];
    split(c, shadow, light, s);
    for (int i = 0; i < 3; ++i)
        out[i] = tone(s[i], 0.04, 0.97, 0.3);
}
void lookFaded(const double in[3], double out[3])
{
    double c[3];
    scaleChroma(in, 0.7, c);
    // Blacks rise to 0.12 and whites fall to 0.94, while the negative contrast flattens the middle
    // too.
    for (int i = 0; i < 3; ++i)
        out[i] = tone(c[i], 0.12, 0.94, -0.1);
}
void lookVintage(const double in[3], double out[3])
{
    double c[3];
    scaleChroma(in, 0.65, c);
    const double g[3] = {1.1, 1.03, 0.8};
    double w[3];
    channelGains(c, g, w);
    for (int i = 0; i < 3; ++i)
        out[i] = tone(w[i], 0.08, 0.93, 0.15);
}
void lookMatte(const double in[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = tone(in[i], 0.1, 1, 0.1);
}
void lookBlackWhite(const double in[3], double out[3])
{
    // Weighted toward red like a yellow-filtered panchromatic film: skies darken.
    const double y = 0.35 * in[0] + 0.55 * in[1] + 0.1 * in[2];
    out[0] = out[1] = out[2] = tone(y, 0, 1, 0.2);
}
void lookSepia(const double in[3], double out[3])
{
    const double y = tone(luma(in), 0.03, 0.98, 0.1);
    // The tint comes from unequal slopes and offsets on one toned luma: black ends near (0.062,
    // 0.039, 0.023), and white at (1, 0.941, 0.764) after red is clamped.
    out[0] = clamp01(y * 1.07 + 0.03);
    out[1] = clamp01(y * 0.95 + 0.01);
    out[2] = clamp01(y * 0.78);
}
void lookPunchy(const double in[3], double out[3])
{
    double c[3];
    scaleChroma(in, 1.25, c);
    for (int i = 0; i < 3; ++i)
        out[i] = tone(c[i], 0, 1, 0.45);
}
void lookMoody(const double in[3], double out[3])
{
    double c[3];
    scaleChroma(in, 0.75, c);
    const double shadow[3] = {-0.01, 0.0, 0.03};
    const double light[3] = {0, 0, 0};
    double s[3];
    split(c, shadow, light, s);
    // The 0.92 darkens before the curve, so white lands near 0.893 and not at the curve's upper
    // end of 0.95.
    for (int i = 0; i < 3; ++i)
        out[i] = tone(s[i] * 0.92, 0.02, 0.95, 0.3);
}

// --- Corrective filters (the Preprocess panel's input looks) ----------------
// Camera filters a photographer knows, as white-balance shifts in linear light
// that keep the luminance, plus two for light that no white balance mends.

void warming81A(const double in[3], double out[3])
{
    const double g[3] = {1.06, 1.0, 0.9};
    channelGains(in, g, out);
}
void warming85(const double in[3], double out[3])
{
    const double g[3] = {1.18, 1.0, 0.72};
    channelGains(in, g, out);
}
void cooling82A(const double in[3], double out[3])
{
    const double g[3] = {0.93, 1.0, 1.1};
    channelGains(in, g, out);
}
void cooling80A(const double in[3], double out[3])
{
    const double g[3] = {0.75, 0.97, 1.35};
    channelGains(in, g, out);
}
void fluorescent(const double in[3], double out[3])
{
    // A magenta filter takes out the green of tube lighting.
    const double g[3] = {1.06, 0.88, 1.04};
    channelGains(in, g, out);
}
void underwater(const double in[3], double out[3])
{
    // Water swallows red first: give it back, then lift the flattened contrast.
    const double g[3] = {1.45, 1.0, 0.85};
    double w[3];
    channelGains(in, g, w);
    for (int i = 0; i < 3; ++i)
        out[i] = tone(w[i], 0, 1, 0.25);
}
void haze(const double in[3], double out[3])
{
    // Haze is a veil of light over everything: take it off, then restore colour.
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = clamp01((in[i] - 0.06) / 0.94);
    scaleChroma(c, 1.12, out);
}

} // namespace

// Builds the list on the first call and returns the same vector afterwards, so the reference stays
// valid while the program runs. The table writer follows this order, and an empty identifier keeps
// an entry out of its manifest.
const std::vector<LutRecipe> &lutRecipes()
{
    static const std::vector<LutRecipe> recipes = {
        {"finishing/Saturation Down.cube", "ce27d4546def1065c939f91a3f50f939", saturationDown},
        {"finishing/Saturation Up.cube", "c9349a16c36319d67d3e379f87b1bd75", saturationUp},
        {"finishing/Temperature Cool.cube", "8e3a0b3100c52d0fd831ecc197cc1d31", temperatureCool},
        {"finishing/Temperature Warm.cube", "a41b6ff52b78417c80598886fb483013", temperatureWarm},
        {"finishing/Tint Green.cube", "dfc07639510386f5efe7d0820184f2ab", tintGreen},
        {"finishing/Tint Magenta.cube", "aad5d9869cf2ad59c079e375cc4f8231", tintMagenta},
        {"finishing/Vibrancy Down.cube", "ef0f6b5a6499e293fd67902dff4ccbd0", vibrancyDown},
        {"finishing/Vibrancy Up.cube", "184b5ad4e50a0ef7fcbe7b0de53a1905", vibrancyUp},
        {"preprocess/Neutral Density.cube", "9797fcf45953921075dfb2d373c1e8fd", neutralDensity},
        {"color/Vibrancy.cube", "a6a3452137ae3e0e5bb2bbf6baacce92", outputVibrancy},
        {"sky/Blue Sky.cube", "9b898c586addc5d7f27a03b2790523f4", blueSky},
        {"sky/Desert Sky.cube", "1e4b9d7a94e52ea08ee4114e99cd5b2f", desertSky},
        {"foliage/green/Lush.cube", "7215dd55be396c262099798f7d37f084", greenLush},
        {"foliage/green/Spring.cube", "acbcb87325e4eeab427daab1ddb6bda3", greenSpring},
        {"foliage/green/Deep.cube", "a150dd7b4dd12da3fa540df95dde938f", greenDeep},
        {"foliage/brown/Autumn.cube", "a5dc5b180d3e730407cdf780dd7e3a8c", brownAutumn},
        {"foliage/brown/Earth.cube", "c38430dc8256b608db843e07b649dd98", brownEarth},
        {"Colour/Warm.cube", "", lookWarm},
        {"Colour/Cool.cube", "", lookCool},
        {"Colour/Vivid.cube", "", lookVivid},
        {"Colour/Teal and Orange.cube", "", lookTealOrange},
        {"Film/Film.cube", "", lookFilm},
        {"Film/Faded.cube", "", lookFaded},
        {"Film/Vintage.cube", "", lookVintage},
        {"Film/Matte.cube", "", lookMatte},
        {"Mono/Black and White.cube", "", lookBlackWhite},
        {"Mono/Sepia.cube", "", lookSepia},
        {"Mood/Punchy.cube", "", lookPunchy},
        {"Mood/Moody.cube", "", lookMoody},
        {"input/Warming/81A Warming.cube", "", warming81A},
        {"input/Warming/85 Warming.cube", "", warming85},
        {"input/Cooling/82A Cooling.cube", "", cooling82A},
        {"input/Cooling/80A Cooling.cube", "", cooling80A},
        {"input/Light Sources/Fluorescent.cube", "", fluorescent},
        {"input/Light Sources/Underwater.cube", "", underwater},
        {"input/Light Sources/Haze.cube", "", haze},
    };
    return recipes;
}
