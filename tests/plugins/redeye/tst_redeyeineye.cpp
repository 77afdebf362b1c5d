// Red-eye in the eyes of the faces found: each eye's opening searched by its
// own colours through the library's exported functions, as the analysis runs
// them. A face with reddish-brown lids and lashes and dark pupils keeps every
// pixel; flash pupils of every red a flash gives (pink-red at 1.3 times its
// green and blue included) lose their red, soft rim and all, wherever the
// gaze or the upper lid puts them, and the lids, the iris around them, the
// whites and the skin keep theirs.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <utility>

#include "plugins/redeye/redeyeapi.h"
#include "tests/plugins/redeye/redeyecalls.h"
#include "tests/plugins/testimage.h"

using lumetta::test::correctEveryRegion;
using lumetta::test::describe;
using lumetta::test::kSkin;
using lumetta::test::kWhite;
using lumetta::test::redLead;
using lumetta::test::Rgb;
using lumetta::test::TestImage;

namespace
{

// Red alone cannot tell this lid from a pupil: its red stands 76 above the larger of its green and
// blue, while the pink flash pupil {200, 148, 152} used below stands only 48 above. What differs
// is the balance of green and blue, 70 against 58 here but 148 against 152 in that pupil. Changing
// a value here changes what the tests built on it prove.
constexpr Rgb kLid{146, 70, 58};      // a reddish-brown lid in a flash photo
// The red leads by 56 and is about two and a half times the green, though the pixel is dark.
// face() uses this colour for the lash ring unless a test passes another, so a pupil drawn near
// the rim of the opening has a strongly red neighbour by default.
constexpr Rgb kLash{92, 36, 32};      // lashes and the lid's crease, a dark red-brown
// This leads by only 10, against 56 for kLash. Tests that raise a pupil to the upper rim mostly
// pass it, so that the dark ring over the pupil stays clearly apart from the pupil's red.
constexpr Rgb kDarkLash{42, 32, 30};  // lashes of most faces, a dark brown
// The corner leads by 85, more than the pink pupils do, and its blue stands just above its green
// as theirs does. It is thus red in a pupil's own hue, and the tests that demand unchanged pixels
// outside the iris cover it too.
constexpr Rgb kCorner{205, 118, 120}; // the pink inner corner
// The lead of 18 (70 less 52) is the iris's own red. Tests that draw this iris compute it as
// irisLead and accept up to irisLead + 6, so 24, in a corrected pixel: asking for less would
// demand that correction remove colour the iris had before any flash.
constexpr Rgb kDarkIris{70, 52, 40};
constexpr Rgb kDarkPupil{22, 16, 16};
// The openings span x 46 to 94 and 116 to 164. Even the lid ring, four pixels wider, ends at 98 on
// the left and starts at 112 on the right, so the two eyes do not overlap and a pixel belongs to
// at most one of them. The midline used for the shadowed whites is x = 105.
constexpr int kEyeX[2] = {70, 140}, kEyeY = 60;
// These are both the drawn opening and the half sizes handed to the search, so with no offset the
// search gets the exact outline. The iris radius of 9 is just under the half height of 10: an iris
// looking ahead fits inside the opening, and a gaze of two or more rows up or down lets the rim
// cut it.
constexpr float kHalfWidth = 24, kHalfHeight = 10, kIris = 9;

// The rim counts as inside: with a 24 x 10 ellipse, (24, 0) gives exactly 1 and is accepted, while
// (25, 0) gives 1.085 and is not. Both half axes divide, so they must not be zero. The arguments
// are offsets from the ellipse's middle, so callers subtract it first.
bool inEllipse(float dx, float dy, float a, float b)
{
    return (dx / a) * (dx / a) + (dy / b) * (dy / b) <= 1.0f;
}

// Where a pixel lies on the drawn face.
enum class Part { Skin, Lid, Lash, Corner, White, Iris, Pupil };

// The iris (of irisRadius, and the pupil in it) turned (gazeX, gazeY) pixels
// from the opening's middle, as the eyes look aside or up.
Part partAt(int x, int y, float pupilRadius, float gazeX = 0, float gazeY = 0, float irisRadius = kIris)
{
    // The parts are tried from the innermost outward, and the first match wins. Since the lash and
    // lid ellipses enclose the opening, the order is what turns them into rings: down the column
    // at x = 70, y = 50 is still inside the opening, y = 49 and 48 are lash, and y = 47 up to 41
    // are lid.
    for (int ex : kEyeX) {
        const float dx = float(x - ex), dy = float(y - kEyeY);
        if (inEllipse(dx, dy, kHalfWidth, kHalfHeight)) {
            // Only the iris and pupil take the gaze; the opening, corner, lashes and lid stay put.
            // An iris turned far enough is therefore clipped by the opening, as a real one is by
            // the lids, because this test is reached only for pixels inside the opening.
            const float ix = dx - gazeX, iy = dy - gazeY;
            // A radius of 0 still matches the one pixel at the iris's exact middle, as the
            // distance there is 0. Tests that want an eye with no pupil pass 0 and give face() the
            // iris's colour for the pupil as well, so that this single pixel does not stand out.
            if (std::hypot(ix, iy) <= pupilRadius)
                return Part::Pupil;
            // The iris is tried before the corner, so an iris that turns toward the nose covers
            // the corner rather than the other way round. With a gaze of 9 and a radius of 9 it
            // reaches dx = 18 in the left eye, and the corner starts just beyond 18, so the two
            // then touch.
            if (std::hypot(ix, iy) <= irisRadius)
                return Part::Iris;
            // The inner corner, toward the nose.
            if ((ex == kEyeX[0] ? dx : -dx) > kHalfWidth - 6)
                return Part::Corner;
            // What is left of the opening is white. An iris as wide as the opening's space would
            // leave none; with the usual radius of 9 looking ahead, the pixel at (70, 50) is ten
            // from the middle and so still white, which leaves a row of white between iris and
            // upper lash.
            return Part::White;
        }
        // Lashes along the upper rim, the lid above them.
        if (dy < 0 && inEllipse(dx, dy, kHalfWidth + 2, kHalfHeight + 2))
            return Part::Lash;
        // The lid is drawn above the eye only. Its ellipse is nine rows taller than the opening
        // but just four pixels wider, so it forms a crescent that is thickest over the middle and
        // thins out toward both corners.
        if (dy < 0 && inEllipse(dx, dy, kHalfWidth + 4, kHalfHeight + 9))
            return Part::Lid;
        // Below the eye there is a lash ring alone, two rows deep at the middle, and then skin.
        // Tests that need a red lower lid must paint one over this ring themselves, since the ring
        // would otherwise part the pupil from the skin.
        if (dy > 0 && inEllipse(dx, dy, kHalfWidth + 1, kHalfHeight + 2))
            return Part::Lash;
    }
    // Pixels level with the middle, where dy is 0, match neither the upper nor the lower rings, so
    // just past the opening's ends they are skin: (95, 60) is skin although it lies within the
    // lash ellipse's width.
    return Part::Skin;
}

// The defaults give the plainest eye, looking ahead with red-brown lashes and lit whites. Colours
// are written on a 0 to 255 scale. A test that checks parts with partAt() must hand it the same
// radii and gaze it gave here, or it will judge pixels by an eye other than the one drawn.
TestImage face(const Rgb &pupil, const Rgb &iris, float pupilRadius, float gazeX = 0, float gazeY = 0,
               const Rgb &lash = kLash, const Rgb &white = kWhite, float irisRadius = kIris,
               const Rgb &skin = kSkin)
{
    // The image leaves some 45 columns of skin on either side of the two openings and 22 between
    // them, so a search that strays out of an opening lands on pixels that the unchanged checks
    // still cover.
    TestImage img(210, 120);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        Rgb c = skin;
        // The same partAt() decides both what is drawn here and what the tests later expect, so
        // the picture and the expectation cannot drift apart. Each pixel gets one flat colour: the
        // edges drawn here are hard, and soft ones come only from drawFlashPupils().
        switch (partAt(x, y, pupilRadius, gazeX, gazeY, irisRadius)) {
        case Part::Lid:
            c = kLid;
            break;
        case Part::Lash:
            c = lash;
            break;
        case Part::Corner:
            c = kCorner;
            break;
        // The midline at x = 105 picks the eye: left of it the nose side is x above 70, right of
        // it x below 140. The passed colour therefore fills the inner half of each eye's white,
        // and the constant kWhite fills the outer half whatever the caller asks for.
        case Part::White:
            // `white` toward the nose, where a face lit from the side keeps
            // its shadow; the outer white is lit.
            c = (x < 105 ? x > kEyeX[0] : x < kEyeX[1]) ? white : kWhite;
            break;
        case Part::Iris:
            c = iris;
            break;
        case Part::Pupil:
            c = pupil;
            break;
        case Part::Skin:
            break;
        }
        // TestImage takes fractions, so the 0 to 255 values are divided by 255 here. Code reading
        // pixels back multiplies by 255 where it compares with these colours, and compares
        // fractions directly where it only asks for equality.
        r = c.r / 255;
        g = c.g / 255;
        b = c.b / 255;
    });
    return img;
}

// A flash pupil as a camera records it, drawn over the iris of `img` (whose
// gaze is gazeX, gazeY): brightest in the middle, its rim blended into the
// iris over `soft` pixels (a pixel and a half through a sharp lens, more
// where the photo was enlarged), a white catchlight off its middle, and only
// where the opening shows it (the upper lid covers a raised pupil). A small
// pupil's catchlight, smaller than a pixel (glintRadius), never shows white;
// it lies up and aside of the middle, `glintOff` times a third of the
// radius each way (further out, it touches the iris), its middle lifted
// `glintLift` of the way to white (less where the photo was enlarged).
void drawFlashPupils(TestImage &img, const Rgb &red, float radius, float gazeX, float gazeY,
                     float soft = 1.5f, float glintRadius = 1.2f, float glintOff = 1.0f,
                     float glintLift = 1.0f)
{
    // Both pupils are blended into whatever the image already holds, so anything that lies under
    // or beside them must be painted first. The same gaze is used for both eyes: a positive gazeX
    // turns the left eye toward the nose and the right one away from it.
    for (int ex : kEyeX) {
        // The half pixel added here is cancelled by the half added to x and y below, so the
        // distance is that between whole pixel positions: with no gaze, pixel (70, 60) is exactly
        // at distance 0. The checks in the tests rely on this and measure with or without the
        // halves to the same effect.
        const float cx = float(ex) + 0.5f + gazeX, cy = float(kEyeY) + 0.5f + gazeY;
        // The catchlight moves with the pupil's size. For a radius of 5 and glintOff 1 it lies
        // 1.75 pixels left and 1.5 up, about 2.3 from the middle; glintOff 0 puts it in the
        // middle, and 2 puts it at 0.92 of the radius, close to the rim.
        const float gx = cx - 0.35f * glintOff * radius, gy = cy - 0.3f * glintOff * radius;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                // Pixels outside the opening are skipped, so a raised pupil is cut off by the lid
                // and no lash or lid pixel is ever tinted. The tests depend on this when they
                // demand that those pixels stay exactly as they were.
                if (!inEllipse(float(x - ex), float(y - kEyeY), kHalfWidth, kHalfHeight))
                    continue;
                // Coverage of the disc and of the catchlight, by 4 x 4 samples
                // blurred by the lens.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                // Coverage falls in a straight line across the rim and is one half at the radius
                // itself. With radius 5 and soft 1.5 it is full up to a distance of 4.25 and gone
                // at 5.75; with soft 3 it is full up to 3.5 and gone at 6.5. The rim thus spreads
                // by soft / 2 to each side.
                const float cover = std::clamp((radius - d) / soft + 0.5f, 0.0f, 1.0f);
                // The catchlight has the same kind of ramp with a set width of 0.8. At the default
                // radius of 1.2 it is full up to 0.8 and gone at 1.6. At 0.4 it is full only at
                // its exact middle, so a pixel whose centre lies a little off it gets just a part
                // of the lift.
                const float glint = std::clamp(
                    (glintRadius - std::hypot(x + 0.5f - gx, y + 0.5f - gy)) / 0.8f + 0.5f, 0.0f, 1.0f);
                // Leaving uncovered pixels alone, rather than writing back an unchanged blend,
                // keeps them identical to the image before drawing. Tests compare the two images
                // to learn which pixels the flash touched.
                if (cover <= 0)
                    continue;
                // The flash's light falls off from 1.08 in the middle to 0.78 at the radius and is
                // held at 0.7 from about 1.13 radii on. A red of 200 is thus 216 in the middle and
                // 156 at the radius.
                const float light = std::clamp(1.08f - 0.3f * (d / radius) * (d / radius), 0.7f, 1.08f);
                // One factor scales the three channels alike, so the ratio of red to green and
                // blue stays what the caller asked for while the lead shrinks with the light:
                // {200, 148, 152} leads by 48 at full light but by 37 at 0.78.
                const float flash[3] = {red.r * light, red.g * light, red.b * light};
                float c[3];
                // The order matters: the red is blended over the iris first, then the result is
                // lifted toward 250. The lift is also weighted by cover, so a catchlight near the
                // edge fades out with the pupil and does not spill over the iris by itself.
                // Lifting by a share s leaves 1 - s of the lead, so 0.7 turns a lead of 48 into
                // about 14.
                for (int k = 0; k < 3; ++k) {
                    c[k] = 255 * img.get(x, y, k);
                    c[k] += cover * (flash[k] - c[k]);
                    c[k] += cover * glint * glintLift * (250 - c[k]);
                }
                // The cap keeps a value within range when the middle's 1.08 would push it over.
                // The brightest red passed in these tests is 235, which gives 253.8, so the cap
                // starts to act only for reds above about 236.
                img.set(x, y, std::min(c[0], 255.0f) / 255, std::min(c[1], 255.0f) / 255,
                        std::min(c[2], 255.0f) / 255);
            }
    }
}

// One eye searched in the opening about (cx, cy); false when the search
// refuses it.
bool searchOpening(const RedEyeImageDesc &d, ReListHead *found, float cx, float cy, float halfWidth,
                   float halfHeight, float slack)
{
    // The record is zeroed and given its own size before it is filled, because the call refuses a
    // record whose size is too small; the last test in this class shows that with a size of 8.
    ReEyeOpening o = {};
    o.size = sizeof o;
    o.centreX = cx;
    o.centreY = cy;
    o.halfWidth = halfWidth;
    o.halfHeight = halfHeight;
    o.slack = slack;
    // The in-eye flag is what makes the call use the opening. Only RE_OK counts as accepted, and
    // an eye without any red is accepted too: it simply adds nothing to the list. That lets
    // callers tell a refused opening from an eye in which nothing was found.
    return ReDetectAutoEx(&d, nullptr, &o, nullptr, nullptr, 0x7000000 | RE_DETECT_IN_EYE, found) == RE_OK;
}

// Each eye searched in its opening, placed `offset` pixels off as landmarks
// may be, and every pupil found corrected. Returns the pupils found.
int correctInEyes(TestImage &img, float offset = 0, float slack = 3)
{
    // The one descriptor serves both searches and the correction, so the image must not be moved
    // or replaced in between. The searches come first and the correction last, so the second eye
    // is searched before any pixel of the first has been altered.
    const RedEyeImageDesc d = describe(img);
    ReListHead found;
    ReListInit(&found);
    // The offset moves both openings the same way: 3 shifts them three pixels right and one and a
    // half up, as landmarks that are a little off would. Results from the two searches gather in
    // the same list, which is why tests on a face with two red pupils expect 2.
    for (int ex : kEyeX)
        if (!searchOpening(d, &found, float(ex) + offset, float(kEyeY) - 0.5f * offset, kHalfWidth,
                           kHalfHeight, slack))
            return -1;
    // The -1 of a refused opening cannot be confused with a count. Tests on eyes that are not red
    // compare with 0, so they would fail if the search had merely refused to run.
    return correctEveryRegion(d, &found);
}

// One eye searched in its opening and every pupil found corrected. Returns
// the pupils found, -1 when the search refuses the opening.
int correctInOpening(TestImage &img, float cx, float cy, float halfWidth, float halfHeight, float slack)
{
    // This is the single-eye twin of correctInEyes(), for the small images cut from photos. The
    // middle and half sizes are given in the image's own pixels, so tests that place a patch away
    // from the corner add the patch's position first.
    const RedEyeImageDesc d = describe(img);
    ReListHead found;
    ReListInit(&found);
    return searchOpening(d, &found, cx, cy, halfWidth, halfHeight, slack) ? correctEveryRegion(d, &found)
                                                                          : -1;
}

// Red as an eye shows it: a red lead of at least `lead`, and red by a fifth
// over green and blue.
bool showsRed(const TestImage &t, int x, int y, float lead)
{
    // Both conditions are needed. Dark reds fail the first: the dark iris {70, 52, 40} leads by
    // just 18. Pale bright ones fail the second: {250, 215, 200} leads by 35, enough for a limit
    // of 30, but 1.2 times 215 is 258. The pink pupil {200, 148, 152} passes both, with 48 and a
    // bound of 182.
    return redLead(t, x, y) >= lead && t.get(x, y, 0) >= 1.2f * std::max(t.get(x, y, 1), t.get(x, y, 2));
}

// The red of a small pupil about (cx, cy) gone from its middle pixels, and
// the pixel at (keepX, keepY) beside it as it was.
void verifyPupilClearedKeeping(const TestImage &before, const TestImage &img, int cx, int cy, int keepX,
                               int keepY)
{
    // The limit of 43 is 25 over the lead of the dark iris used in the drawn faces. Any QVERIFY2
    // that fails in this helper returns from the helper alone; the failure is recorded, but the
    // calling test goes on to its next line.
    const float redAbove = 43;
    // The square is cut down to the 13 pixels within two of the middle. Only those that showed red
    // beforehand are judged, so a catchlight or a dark pixel inside the pupil asks for nothing.
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            if (std::hypot(float(x - cx), float(y - cy)) <= 2 && showsRed(before, x, y, redAbove))
                QVERIFY2(!showsRed(img, x, y, redAbove),
                         qPrintable(lumetta::test::pixelChange(before, img, x, y) + " keeps its red"));
    // The kept pixel is compared exactly in each channel. A tolerance would hide the very thing
    // the callers look for: a lid or lash pixel darkened slightly because it was taken for the
    // pupil's soft rim.
    for (int c = 0; c < 3; ++c)
        QVERIFY2(img.get(keepX, keepY, c) == before.get(keepX, keepY, c),
                 qPrintable(lumetta::test::pixelChange(before, img, keepX, keepY) + " changed"));
}

// A painted pupil about (cx, cy) of `radius` in an iris of `iris`, once
// corrected: its red gone from its pixels (from row redTop down, where a
// lid covers its top) but near its rim, and nothing changed past its iris.
void verifyClearedWithinIris(const TestImage &before, const TestImage &img, float cx, float cy, float radius,
                             float iris, int redTop)
{
    // Three zones follow from the distance. Up to radius - 2 the red must go; beyond iris + 1
    // nothing may change; the band between is left open, since the rim's blend with the iris has
    // no exact right answer. For a radius of 9.75 and an iris of 12.18 the limits are 7.75 and
    // 13.18.
    const float redAbove = 43;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const QString at = lumetta::test::pixelChange(before, img, x, y);
            // Distances are taken from pixel centres, so the middle is given in continuous
            // coordinates: 32.04 lies near the left edge of pixel 32, whose own centre is at 32.5.
            // Passing a whole pixel index would shift the circle by half a pixel.
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            if (d <= radius - 2 && y >= redTop && showsRed(before, x, y, redAbove))
                QVERIFY2(!showsRed(img, x, y, redAbove), qPrintable(at + " keeps its red"));
            // This check does not look at redTop: rows hidden by the lid are excused from losing
            // red but still have to stay as they were when they lie outside the iris.
            if (d > iris + 1)
                for (int c = 0; c < 3; ++c)
                    QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
        }
}

// A photo's own pixels, `patch`, laid with its top left at (ox, oy) on an
// image of `around`.
template <int W, int H>
TestImage photoPatch(const Rgb (&patch)[H][W], int ox, int oy, int width, int height, const Rgb &around)
{
    // The patch's height and width are deduced from the array, so a table of the wrong shape does
    // not compile where the size is spelled out. The surrounding colour stands in for the face
    // beyond the cut, and it should be near the patch's edge colours, as a strong step there would
    // itself be a feature for the search.
    TestImage img(width, height);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        const int px = x - ox, py = y - oy;
        // The bounds are checked before the array is indexed, and the short-circuit keeps negative
        // offsets from reaching it. When the image is exactly the patch's size and the patch is at
        // (0, 0), the surrounding colour is not drawn at all.
        const Rgb c = px >= 0 && py >= 0 && px < W && py < H ? patch[py][px] : around;
        r = c.r / 255;
        g = c.g / 255;
        b = c.b / 255;
    });
    return img;
}

// A pixel for a failure's message, with the opening's offset.
QString describePixel(const TestImage &before, const TestImage &after, int x, int y, float offset)
{
    return lumetta::test::pixelChange(before, after, x, y) + QStringLiteral(" (offset %1)").arg(offset);
}

// What went wrong with a small pupil at (px, py) resting on its lower lid
// once corrected: red left within `reach` of its middle, or a pixel changed
// from two rows under it down, past the lid's margin on the row under the
// pupil's red; empty when nothing did.
QString lidMarginFault(const TestImage &before, const TestImage &after, int px, int py, float reach)
{
    // Red as an eye shows it: well above a dark iris's own red.
    const float redAbove = 43;
    // The fault comes back as text instead of being raised here, so the test itself fails and
    // stops. Pixels are visited row by row and the first fault ends the search, so the message
    // names the topmost bad pixel.
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const QString at = lumetta::test::pixelChange(before, after, x, y);
            // A pixel counts as a fault here only if it showed red both before and after. One that
            // lost most of its red but not all passes as soon as it falls under the limit or under
            // 1.2 times its green or blue.
            if (std::hypot(float(x - px), float(y - py)) <= reach && showsRed(before, x, y, redAbove) &&
                showsRed(after, x, y, redAbove))
                return at + QStringLiteral(" keeps its red");
            // The row just under the middle, py + 1, is left open outside the reach. A pixel may
            // fall under both rules: with a reach of 3 the rows py + 2 and py + 3 hold some. That
            // works only because the patch shows no red of 43 there; its reddest such pixel, {125,
            // 84, 64}, leads by 41.
            if (y >= py + 2)
                for (int c = 0; c < 3; ++c)
                    if (after.get(x, y, c) != before.get(x, y, c))
                        return at + QStringLiteral(" changed");
        }
    return QString();
}

// An eye of a ruddy face as a photo shows it, no red in its pupil: its lower
// lid's pink rim beside the iris is lighter than the skin and less coloured,
// yet far more coloured than a pupil the flash has turned a pale pink.
// clang-format off
const Rgb kRuddyEye[20][32] = {
    {{173, 105, 84}, {169, 101, 80}, {169, 98, 78}, {172, 96, 80}, {173, 98, 79}, {170, 99, 79}, {168, 100, 77}, {168, 100, 79}, {163, 95, 76}, {155, 88, 71}, {152, 85, 69}, {147, 81, 65}, {139, 73, 59}, {128, 64, 52}, {125, 63, 52}, {118, 55, 46}, {109, 49, 39}, {108, 48, 38}, {113, 53, 43}, {114, 54, 44}, {112, 52, 42}, {111, 46, 40}, {112, 45, 39}, {110, 41, 34}, {108, 37, 31}, {109, 36, 29}, {116, 39, 33}, {123, 44, 37}, {131, 48, 40}, {130, 46, 36}, {134, 46, 36}, {139, 47, 36}},
    {{179, 108, 86}, {177, 106, 86}, {176, 103, 84}, {177, 100, 82}, {176, 99, 81}, {178, 103, 80}, {172, 100, 76}, {169, 97, 75}, {163, 92, 70}, {157, 86, 68}, {152, 80, 65}, {144, 75, 60}, {135, 65, 53}, {130, 62, 51}, {126, 60, 48}, {119, 52, 43}, {108, 44, 34}, {104, 40, 31}, {102, 39, 30}, {100, 37, 28}, {94, 34, 26}, {82, 25, 18}, {78, 23, 16}, {77, 20, 13}, {77, 18, 12}, {76, 16, 8}, {81, 16, 10}, {91, 24, 16}, {101, 31, 23}, {112, 38, 29}, {119, 41, 31}, {126, 44, 33}},
    {{187, 115, 93}, {189, 114, 93}, {188, 111, 91}, {188, 107, 88}, {185, 104, 85}, {183, 105, 83}, {177, 101, 78}, {173, 98, 75}, {168, 96, 74}, {161, 90, 72}, {152, 83, 68}, {141, 73, 60}, {128, 62, 50}, {117, 53, 43}, {104, 41, 32}, {93, 30, 21}, {88, 28, 20}, {88, 28, 20}, {87, 27, 19}, {87, 27, 19}, {87, 30, 21}, {80, 30, 21}, {76, 28, 18}, {76, 26, 19}, {78, 25, 17}, {79, 22, 15}, {77, 18, 10}, {84, 21, 14}, {92, 28, 19}, {100, 32, 21}, {110, 38, 26}, {117, 43, 30}},
    {{190, 114, 91}, {194, 113, 92}, {193, 111, 90}, {191, 104, 85}, {189, 100, 82}, {189, 102, 83}, {182, 100, 79}, {172, 94, 74}, {163, 87, 71}, {148, 79, 64}, {131, 67, 55}, {112, 54, 43}, {94, 40, 30}, {86, 33, 25}, {71, 21, 14}, {74, 24, 17}, {82, 32, 25}, {86, 33, 27}, {78, 25, 19}, {93, 36, 29}, {93, 38, 31}, {97, 49, 39}, {98, 50, 38}, {92, 39, 31}, {94, 40, 30}, {91, 32, 24}, {94, 31, 22}, {95, 31, 22}, {96, 29, 20}, {104, 36, 25}, {108, 38, 26}, {116, 44, 30}},
    {{188, 110, 88}, {186, 104, 83}, {185, 100, 80}, {185, 96, 78}, {183, 94, 76}, {177, 91, 74}, {161, 80, 63}, {153, 76, 60}, {131, 62, 47}, {107, 45, 32}, {89, 32, 21}, {66, 18, 8}, {66, 21, 15}, {55, 12, 6}, {59, 18, 12}, {60, 19, 15}, {57, 16, 12}, {65, 22, 16}, {69, 24, 19}, {76, 27, 22}, {81, 32, 25}, {87, 40, 30}, {99, 53, 40}, {105, 53, 42}, {115, 58, 49}, {111, 51, 41}, {110, 47, 38}, {108, 44, 34}, {108, 42, 30}, {109, 41, 30}, {112, 44, 31}, {116, 47, 32}},
    {{180, 102, 82}, {178, 97, 80}, {178, 95, 79}, {175, 92, 76}, {167, 85, 71}, {144, 68, 54}, {110, 40, 28}, {93, 27, 15}, {81, 21, 10}, {80, 28, 17}, {67, 20, 12}, {59, 18, 12}, {50, 15, 9}, {46, 13, 8}, {48, 17, 14}, {46, 15, 12}, {44, 10, 8}, {52, 17, 13}, {59, 21, 18}, {55, 16, 11}, {71, 30, 24}, {80, 37, 28}, {91, 47, 36}, {97, 47, 36}, {112, 58, 48}, {119, 61, 50}, {124, 61, 52}, {120, 56, 46}, {117, 51, 39}, {118, 50, 39}, {119, 51, 38}, {120, 51, 36}},
    {{180, 101, 84}, {171, 92, 77}, {160, 81, 68}, {144, 65, 52}, {122, 46, 33}, {95, 27, 16}, {86, 24, 13}, {86, 29, 20}, {90, 37, 29}, {84, 39, 33}, {55, 16, 9}, {75, 42, 37}, {48, 19, 15}, {58, 30, 27}, {58, 33, 29}, {80, 55, 51}, {83, 58, 54}, {64, 36, 32}, {68, 39, 35}, {65, 34, 29}, {74, 39, 33}, {89, 51, 40}, {99, 57, 45}, {97, 49, 37}, {105, 53, 42}, {112, 55, 46}, {123, 60, 51}, {123, 59, 49}, {125, 59, 47}, {129, 61, 50}, {126, 58, 45}, {122, 53, 38}},
    {{168, 86, 74}, {145, 67, 55}, {128, 51, 41}, {112, 38, 27}, {92, 24, 15}, {85, 25, 15}, {98, 44, 34}, {112, 62, 55}, {116, 71, 65}, {84, 45, 38}, {70, 37, 30}, {108, 79, 75}, {82, 58, 54}, {85, 64, 59}, {98, 79, 75}, {86, 67, 61}, {74, 53, 48}, {93, 70, 64}, {100, 75, 70}, {68, 41, 34}, {76, 46, 38}, {104, 68, 56}, {126, 86, 74}, {130, 83, 73}, {124, 74, 63}, {114, 57, 48}, {111, 51, 41}, {116, 52, 42}, {127, 61, 49}, {133, 65, 54}, {135, 67, 54}, {127, 60, 44}},
    {{130, 48, 37}, {114, 36, 26}, {107, 33, 24}, {103, 33, 25}, {95, 31, 22}, {103, 46, 37}, {120, 67, 59}, {135, 86, 79}, {136, 93, 86}, {80, 43, 35}, {79, 46, 39}, {84, 57, 50}, {64, 39, 34}, {50, 29, 24}, {43, 24, 17}, {43, 23, 16}, {40, 20, 11}, {45, 22, 14}, {63, 39, 29}, {71, 44, 35}, {81, 51, 41}, {105, 71, 59}, {142, 102, 90}, {154, 110, 99}, {148, 100, 88}, {128, 74, 64}, {113, 53, 43}, {108, 44, 34}, {116, 50, 38}, {125, 57, 46}, {140, 73, 57}, {143, 76, 60}},
    {{113, 29, 19}, {110, 31, 24}, {108, 35, 28}, {102, 35, 29}, {96, 33, 26}, {124, 65, 57}, {144, 89, 82}, {152, 102, 93}, {145, 98, 90}, {91, 51, 43}, {86, 49, 41}, {88, 55, 48}, {88, 59, 51}, {73, 46, 37}, {54, 30, 20}, {53, 26, 17}, {58, 31, 20}, {63, 36, 25}, {66, 38, 26}, {77, 47, 36}, {87, 55, 42}, {110, 74, 60}, {145, 107, 94}, {157, 115, 101}, {158, 110, 98}, {146, 92, 82}, {130, 72, 61}, {114, 52, 41}, {111, 47, 35}, {122, 56, 44}, {133, 67, 51}, {144, 78, 62}},
    {{121, 37, 27}, {118, 41, 33}, {113, 42, 36}, {108, 43, 37}, {107, 46, 41}, {131, 72, 64}, {156, 99, 90}, {156, 101, 94}, {148, 98, 89}, {118, 71, 63}, {86, 43, 36}, {90, 52, 43}, {88, 54, 44}, {77, 45, 34}, {70, 38, 27}, {63, 31, 20}, {61, 29, 16}, {72, 38, 26}, {71, 38, 23}, {85, 49, 35}, {90, 53, 37}, {123, 85, 72}, {154, 115, 100}, {161, 117, 104}, {163, 115, 101}, {157, 103, 91}, {146, 88, 76}, {130, 68, 57}, {125, 61, 49}, {131, 65, 51}, {122, 56, 40}, {129, 64, 46}},
    {{132, 50, 39}, {128, 51, 43}, {121, 50, 44}, {119, 54, 48}, {125, 62, 55}, {132, 72, 64}, {148, 88, 80}, {163, 104, 98}, {161, 106, 99}, {142, 92, 83}, {100, 51, 44}, {90, 46, 37}, {99, 56, 47}, {88, 48, 38}, {83, 45, 32}, {74, 36, 23}, {76, 39, 23}, {84, 45, 30}, {80, 38, 24}, {83, 41, 27}, {103, 61, 45}, {139, 97, 83}, {161, 119, 103}, {167, 121, 106}, {166, 117, 102}, {157, 101, 88}, {146, 86, 75}, {145, 83, 72}, {169, 105, 93}, {129, 66, 51}, {127, 64, 47}, {124, 61, 43}},
    {{144, 66, 54}, {144, 70, 61}, {145, 75, 67}, {149, 82, 74}, {152, 87, 81}, {148, 85, 78}, {156, 93, 88}, {151, 90, 85}, {167, 108, 102}, {172, 117, 110}, {133, 80, 72}, {93, 43, 36}, {92, 43, 36}, {91, 44, 34}, {86, 42, 31}, {78, 34, 21}, {77, 33, 20}, {85, 39, 26}, {90, 44, 29}, {105, 57, 43}, {128, 80, 66}, {155, 109, 93}, {158, 112, 96}, {145, 96, 79}, {140, 87, 71}, {137, 79, 65}, {138, 79, 65}, {143, 81, 68}, {163, 100, 85}, {125, 62, 45}, {126, 63, 45}, {126, 63, 45}},
    {{156, 82, 69}, {155, 85, 73}, {163, 95, 86}, {170, 101, 94}, {172, 105, 99}, {181, 116, 112}, {195, 131, 129}, {172, 108, 106}, {160, 99, 96}, {166, 107, 103}, {165, 107, 103}, {135, 80, 75}, {117, 64, 58}, {105, 55, 46}, {104, 54, 45}, {104, 54, 45}, {106, 56, 45}, {113, 61, 50}, {120, 68, 57}, {131, 77, 67}, {138, 86, 73}, {129, 78, 61}, {132, 81, 62}, {129, 76, 58}, {134, 77, 60}, {134, 75, 59}, {132, 70, 55}, {122, 59, 44}, {120, 57, 42}, {129, 68, 50}, {141, 80, 61}, {150, 89, 70}},
    {{167, 100, 84}, {163, 97, 83}, {169, 101, 90}, {177, 109, 100}, {182, 113, 106}, {190, 123, 117}, {180, 112, 109}, {178, 113, 109}, {197, 132, 128}, {186, 123, 118}, {162, 101, 96}, {151, 92, 86}, {153, 96, 89}, {151, 94, 85}, {146, 92, 82}, {146, 89, 80}, {144, 87, 78}, {144, 87, 76}, {150, 92, 81}, {148, 90, 79}, {138, 80, 68}, {141, 84, 65}, {141, 84, 64}, {140, 82, 62}, {141, 80, 61}, {139, 76, 59}, {140, 77, 60}, {141, 78, 61}, {140, 77, 60}, {151, 90, 72}, {164, 103, 84}, {172, 111, 90}},
    {{178, 119, 103}, {172, 110, 97}, {174, 108, 96}, {183, 113, 103}, {191, 121, 113}, {189, 118, 112}, {186, 117, 110}, {191, 123, 114}, {192, 124, 115}, {183, 116, 107}, {169, 105, 95}, {172, 108, 98}, {164, 102, 91}, {168, 106, 95}, {158, 98, 87}, {153, 91, 80}, {146, 84, 73}, {145, 83, 72}, {155, 91, 81}, {158, 94, 84}, {148, 85, 70}, {151, 89, 68}, {151, 89, 66}, {157, 92, 72}, {154, 89, 69}, {150, 85, 67}, {151, 86, 68}, {157, 92, 74}, {156, 93, 75}, {167, 106, 87}, {165, 107, 87}, {161, 103, 81}},
    {{185, 134, 117}, {179, 121, 107}, {177, 113, 101}, {183, 113, 103}, {190, 117, 108}, {191, 119, 107}, {196, 124, 112}, {199, 127, 115}, {196, 124, 110}, {198, 126, 112}, {181, 112, 97}, {179, 110, 95}, {174, 107, 91}, {174, 107, 91}, {171, 104, 88}, {170, 103, 87}, {165, 98, 82}, {161, 93, 80}, {171, 101, 89}, {176, 106, 94}, {171, 102, 86}, {170, 102, 81}, {165, 97, 74}, {164, 96, 73}, {158, 90, 69}, {155, 87, 66}, {153, 86, 67}, {158, 93, 75}, {158, 95, 77}, {157, 96, 77}, {153, 95, 75}, {150, 92, 70}},
    {{191, 146, 127}, {188, 135, 119}, {186, 124, 111}, {186, 116, 106}, {186, 112, 101}, {186, 110, 96}, {192, 115, 97}, {193, 116, 98}, {192, 117, 98}, {192, 117, 98}, {189, 114, 95}, {192, 117, 98}, {188, 115, 96}, {179, 106, 87}, {180, 107, 88}, {182, 109, 90}, {180, 107, 88}, {176, 103, 86}, {178, 102, 86}, {177, 101, 85}, {172, 97, 78}, {170, 98, 74}, {164, 92, 68}, {164, 92, 68}, {159, 87, 65}, {158, 87, 67}, {149, 81, 60}, {148, 81, 62}, {145, 83, 62}, {151, 90, 71}, {151, 93, 73}, {154, 96, 74}},
    {{201, 155, 139}, {202, 151, 134}, {200, 142, 128}, {195, 129, 117}, {189, 117, 103}, {191, 116, 97}, {187, 109, 89}, {187, 109, 87}, {194, 116, 94}, {179, 101, 79}, {186, 108, 86}, {192, 114, 92}, {179, 101, 79}, {181, 103, 81}, {178, 100, 78}, {177, 99, 79}, {177, 99, 79}, {179, 101, 81}, {182, 104, 84}, {182, 103, 86}, {181, 103, 83}, {171, 96, 73}, {163, 91, 67}, {160, 88, 66}, {153, 82, 62}, {155, 87, 68}, {148, 81, 62}, {150, 87, 69}, {155, 94, 75}, {161, 103, 83}, {159, 101, 81}, {160, 102, 80}},
    {{204, 157, 141}, {210, 159, 142}, {213, 160, 144}, {207, 150, 133}, {198, 135, 118}, {197, 124, 105}, {192, 115, 95}, {188, 110, 88}, {187, 109, 87}, {186, 104, 83}, {180, 98, 77}, {182, 97, 76}, {187, 102, 81}, {182, 97, 77}, {181, 96, 76}, {179, 94, 74}, {174, 92, 71}, {174, 91, 73}, {173, 92, 73}, {171, 90, 71}, {166, 88, 68}, {162, 87, 68}, {155, 84, 64}, {154, 86, 67}, {153, 88, 70}, {154, 91, 74}, {155, 96, 80}, {155, 98, 81}, {160, 103, 86}, {163, 106, 87}, {164, 107, 87}, {172, 114, 92}},
};
// clang-format on

// 38 x 23 of a small pupil's eye in a flash photo of a face at a distance,
// the flash's red twice its green and blue: the pupil at (21, 9), raised
// under a dark lash line whose margin runs over its top.
// clang-format off
const Rgb kPupilUnderLashes[23][38] = {
    {{71, 44, 33}, {63, 35, 24}, {58, 30, 18}, {53, 23, 12}, {54, 25, 11}, {59, 30, 16}, {70, 41, 27}, {87, 58, 42}, {104, 75, 59}, {119, 90, 72}, {140, 111, 93}, {162, 133, 115}, {169, 140, 124}, {210, 181, 165}, {201, 172, 156}, {213, 184, 166}, {221, 188, 169}, {217, 185, 164}, {191, 156, 136}, {169, 133, 111}, {129, 91, 68}, {104, 64, 39}, {91, 49, 25}, {114, 70, 45}, {149, 105, 80}, {169, 123, 97}, {164, 118, 92}, {151, 107, 78}, {144, 103, 75}, {149, 110, 81}, {142, 102, 76}, {121, 84, 58}, {108, 74, 49}, {92, 60, 39}, {91, 62, 44}, {89, 61, 47}, {71, 47, 35}, {62, 40, 27}},
    {{70, 42, 31}, {57, 27, 17}, {58, 28, 17}, {61, 29, 18}, {70, 38, 27}, {80, 48, 35}, {94, 62, 49}, {105, 73, 60}, {133, 104, 90}, {145, 116, 100}, {140, 113, 96}, {175, 148, 131}, {190, 164, 149}, {204, 178, 163}, {193, 167, 152}, {211, 185, 170}, {223, 194, 178}, {217, 188, 170}, {207, 176, 158}, {206, 173, 154}, {190, 155, 135}, {167, 131, 109}, {125, 87, 64}, {88, 48, 23}, {81, 39, 14}, {113, 69, 42}, {144, 100, 73}, {144, 100, 73}, {129, 87, 62}, {127, 87, 62}, {136, 95, 73}, {136, 98, 77}, {114, 78, 56}, {95, 60, 40}, {89, 58, 40}, {83, 54, 40}, {77, 51, 38}, {72, 49, 35}},
    {{71, 41, 31}, {63, 33, 23}, {70, 38, 27}, {69, 37, 26}, {79, 47, 36}, {88, 56, 45}, {97, 65, 54}, {106, 76, 65}, {116, 86, 75}, {143, 115, 103}, {144, 116, 104}, {155, 129, 116}, {173, 151, 138}, {161, 139, 126}, {159, 137, 124}, {204, 182, 169}, {229, 206, 192}, {218, 192, 179}, {200, 172, 158}, {188, 159, 143}, {180, 149, 131}, {194, 161, 142}, {183, 148, 128}, {160, 124, 102}, {122, 81, 59}, {72, 32, 7}, {67, 25, 0}, {102, 60, 36}, {129, 87, 65}, {127, 86, 66}, {127, 86, 68}, {119, 81, 62}, {119, 82, 64}, {97, 62, 43}, {78, 45, 30}, {77, 48, 34}, {77, 49, 37}, {75, 49, 36}},
    {{63, 30, 21}, {71, 38, 29}, {85, 51, 42}, {88, 54, 45}, {92, 59, 50}, {99, 66, 57}, {94, 64, 54}, {109, 81, 70}, {111, 83, 72}, {129, 102, 91}, {106, 82, 70}, {87, 65, 54}, {119, 101, 91}, {86, 69, 61}, {76, 59, 49}, {112, 94, 84}, {136, 118, 108}, {156, 136, 125}, {173, 151, 140}, {165, 141, 129}, {161, 133, 119}, {158, 129, 113}, {180, 149, 131}, {163, 130, 111}, {182, 145, 126}, {130, 94, 72}, {68, 30, 7}, {55, 17, 0}, {96, 57, 40}, {121, 82, 67}, {120, 81, 66}, {122, 83, 68}, {105, 68, 52}, {100, 64, 50}, {93, 60, 45}, {78, 49, 35}, {72, 44, 32}, {78, 52, 39}},
    {{78, 45, 36}, {93, 60, 51}, {93, 59, 50}, {93, 60, 51}, {92, 59, 50}, {94, 64, 54}, {71, 42, 34}, {74, 47, 38}, {68, 43, 36}, {61, 38, 30}, {37, 17, 8}, {30, 13, 5}, {19, 6, 0}, {8, 0, 0}, {13, 3, 0}, {16, 3, 0}, {38, 25, 17}, {39, 24, 17}, {71, 54, 47}, {82, 63, 56}, {103, 81, 70}, {130, 106, 94}, {147, 119, 107}, {144, 115, 101}, {171, 139, 124}, {162, 129, 112}, {150, 115, 96}, {95, 60, 41}, {56, 18, 5}, {80, 42, 31}, {100, 62, 51}, {107, 69, 56}, {99, 63, 49}, {96, 60, 46}, {85, 53, 40}, {76, 47, 33}, {75, 49, 36}, {78, 52, 39}},
    {{102, 70, 59}, {101, 69, 58}, {82, 49, 40}, {77, 44, 35}, {67, 37, 29}, {63, 34, 26}, {40, 15, 8}, {40, 17, 9}, {42, 22, 15}, {23, 4, 0}, {15, 0, 0}, {13, 0, 0}, {23, 14, 9}, {4, 0, 0}, {25, 20, 16}, {72, 64, 61}, {11, 1, 0}, {10, 0, 0}, {20, 6, 3}, {21, 6, 1}, {38, 19, 13}, {53, 33, 26}, {77, 55, 44}, {140, 116, 104}, {135, 107, 95}, {134, 105, 91}, {150, 118, 103}, {167, 135, 120}, {91, 59, 48}, {36, 4, 0}, {73, 39, 29}, {93, 59, 47}, {103, 69, 57}, {93, 61, 48}, {78, 48, 37}, {70, 42, 30}, {81, 54, 43}, {76, 52, 40}},
    {{80, 48, 37}, {65, 33, 22}, {60, 27, 18}, {62, 32, 22}, {56, 27, 19}, {58, 31, 24}, {68, 45, 39}, {70, 51, 45}, {66, 49, 42}, {29, 14, 9}, {22, 9, 3}, {9, 1, 1}, {71, 62, 61}, {79, 69, 68}, {79, 69, 68}, {79, 69, 68}, {24, 18, 17}, {12, 6, 6}, {21, 15, 14}, {38, 23, 21}, {66, 37, 36}, {25, 7, 3}, {47, 28, 22}, {80, 60, 51}, {98, 74, 64}, {139, 112, 101}, {121, 93, 81}, {132, 104, 92}, {133, 105, 94}, {66, 38, 27}, {39, 9, 0}, {66, 36, 25}, {80, 51, 37}, {83, 54, 40}, {74, 46, 34}, {66, 40, 27}, {70, 46, 34}, {63, 41, 28}},
    {{62, 30, 17}, {56, 24, 11}, {53, 23, 12}, {66, 36, 26}, {76, 49, 40}, {89, 64, 57}, {113, 93, 86}, {107, 90, 83}, {85, 70, 65}, {25, 14, 10}, {11, 1, 0}, {35, 28, 26}, {79, 69, 68}, {79, 69, 68}, {79, 69, 68}, {61, 52, 52}, {8, 2, 2}, {8, 2, 2}, {34, 16, 15}, {153, 76, 72}, {211, 131, 127}, {202, 101, 96}, {124, 62, 59}, {22, 5, 0}, {51, 31, 24}, {81, 58, 50}, {102, 78, 68}, {103, 79, 67}, {121, 97, 85}, {125, 101, 89}, {55, 29, 16}, {40, 14, 1}, {65, 37, 25}, {85, 59, 46}, {71, 44, 33}, {80, 56, 44}, {77, 55, 44}, {68, 48, 37}},
    {{91, 59, 44}, {98, 66, 51}, {67, 38, 24}, {73, 43, 32}, {100, 72, 61}, {104, 80, 70}, {111, 88, 80}, {108, 89, 82}, {109, 92, 85}, {46, 33, 27}, {10, 0, 0}, {53, 44, 43}, {79, 69, 68}, {79, 69, 68}, {79, 69, 68}, {46, 38, 38}, {8, 2, 2}, {8, 2, 2}, {92, 45, 43}, {225, 174, 170}, {249, 242, 239}, {222, 111, 106}, {208, 104, 99}, {120, 59, 56}, {18, 0, 0}, {31, 12, 6}, {63, 44, 37}, {85, 67, 57}, {91, 71, 60}, {95, 75, 64}, {98, 76, 63}, {32, 10, 0}, {40, 16, 4}, {80, 56, 44}, {78, 54, 42}, {69, 45, 35}, {68, 46, 35}, {65, 45, 34}},
    {{56, 25, 5}, {81, 50, 30}, {68, 37, 19}, {64, 33, 15}, {87, 58, 42}, {91, 62, 48}, {112, 84, 72}, {122, 98, 86}, {120, 97, 89}, {87, 68, 61}, {25, 8, 1}, {57, 46, 44}, {79, 69, 68}, {79, 69, 68}, {79, 69, 68}, {44, 36, 35}, {8, 2, 2}, {8, 2, 2}, {104, 51, 49}, {204, 102, 97}, {223, 111, 106}, {225, 113, 107}, {212, 106, 101}, {161, 80, 76}, {16, 6, 6}, {14, 3, 0}, {11, 0, 0}, {46, 36, 27}, {66, 52, 43}, {79, 62, 54}, {81, 62, 55}, {48, 28, 21}, {31, 8, 0}, {59, 34, 27}, {64, 39, 32}, {70, 46, 36}, {62, 38, 28}, {67, 45, 34}},
    {{109, 77, 54}, {109, 78, 57}, {130, 99, 78}, {122, 89, 70}, {109, 76, 57}, {107, 76, 58}, {122, 90, 75}, {119, 90, 76}, {125, 97, 86}, {97, 73, 63}, {46, 23, 15}, {48, 35, 34}, {79, 69, 68}, {79, 69, 68}, {79, 69, 68}, {53, 45, 44}, {8, 2, 2}, {8, 2, 2}, {62, 30, 29}, {191, 96, 91}, {210, 105, 100}, {213, 106, 101}, {199, 100, 95}, {108, 53, 51}, {8, 2, 2}, {8, 2, 2}, {14, 7, 1}, {20, 13, 5}, {35, 25, 16}, {58, 45, 37}, {69, 54, 47}, {53, 36, 29}, {33, 13, 6}, {49, 26, 20}, {65, 40, 33}, {77, 52, 45}, {69, 45, 35}, {76, 52, 40}},
    {{202, 170, 145}, {195, 163, 140}, {176, 144, 121}, {183, 148, 128}, {187, 152, 132}, {169, 134, 114}, {160, 125, 106}, {150, 117, 100}, {140, 108, 95}, {133, 105, 93}, {101, 74, 63}, {64, 46, 38}, {79, 69, 68}, {79, 69, 68}, {79, 69, 68}, {75, 65, 64}, {10, 4, 4}, {8, 2, 2}, {8, 2, 2}, {82, 40, 38}, {156, 77, 74}, {168, 84, 80}, {111, 55, 52}, {24, 10, 10}, {8, 2, 2}, {8, 2, 2}, {10, 3, 1}, {13, 6, 0}, {35, 25, 16}, {32, 19, 11}, {44, 30, 21}, {61, 44, 36}, {38, 18, 11}, {35, 15, 8}, {61, 38, 30}, {75, 52, 44}, {77, 55, 44}, {74, 52, 39}},
    {{196, 162, 135}, {193, 161, 136}, {184, 150, 125}, {168, 132, 108}, {199, 163, 139}, {193, 157, 135}, {178, 141, 122}, {159, 122, 104}, {165, 129, 113}, {162, 129, 114}, {164, 135, 121}, {160, 133, 122}, {79, 65, 61}, {79, 69, 68}, {79, 69, 68}, {79, 69, 68}, {46, 38, 38}, {8, 2, 2}, {8, 2, 2}, {8, 2, 2}, {14, 5, 5}, {20, 8, 8}, {8, 2, 2}, {8, 2, 2}, {8, 2, 2}, {17, 10, 8}, {13, 4, 0}, {18, 9, 2}, {35, 25, 16}, {24, 14, 5}, {33, 19, 10}, {57, 40, 32}, {45, 26, 19}, {37, 17, 8}, {51, 28, 20}, {65, 43, 32}, {79, 57, 44}, {76, 54, 40}},
    {{155, 121, 94}, {190, 156, 129}, {181, 145, 119}, {175, 139, 113}, {160, 123, 97}, {158, 118, 93}, {159, 118, 96}, {175, 134, 114}, {163, 125, 106}, {174, 137, 119}, {168, 132, 116}, {140, 108, 93}, {155, 127, 116}, {111, 96, 92}, {79, 69, 68}, {79, 69, 68}, {79, 69, 68}, {41, 34, 33}, {8, 2, 2}, {8, 2, 2}, {8, 2, 2}, {8, 2, 2}, {8, 2, 2}, {8, 2, 2}, {18, 10, 8}, {26, 13, 8}, {23, 12, 6}, {15, 4, 0}, {10, 0, 0}, {29, 19, 9}, {43, 29, 20}, {51, 34, 26}, {54, 36, 26}, {54, 34, 25}, {47, 25, 14}, {58, 36, 23}, {73, 50, 36}, {85, 62, 46}},
    {{177, 143, 116}, {172, 138, 111}, {166, 130, 104}, {191, 154, 127}, {157, 117, 91}, {137, 97, 71}, {136, 94, 69}, {148, 106, 82}, {142, 100, 78}, {164, 123, 103}, {164, 126, 107}, {128, 91, 73}, {133, 99, 87}, {147, 117, 106}, {170, 142, 130}, {146, 120, 107}, {96, 82, 76}, {87, 76, 72}, {69, 58, 54}, {40, 31, 27}, {19, 12, 9}, {15, 7, 6}, {30, 19, 14}, {51, 34, 26}, {51, 34, 26}, {39, 24, 17}, {29, 16, 10}, {20, 7, 0}, {14, 1, 0}, {23, 10, 1}, {44, 30, 21}, {58, 41, 31}, {55, 35, 26}, {66, 44, 33}, {62, 40, 27}, {60, 37, 23}, {65, 42, 26}, {80, 54, 37}},
    {{186, 152, 125}, {187, 153, 126}, {175, 140, 112}, {168, 131, 104}, {158, 118, 92}, {156, 115, 87}, {160, 116, 89}, {129, 85, 60}, {148, 103, 80}, {130, 88, 66}, {143, 101, 79}, {143, 102, 84}, {130, 91, 76}, {129, 91, 78}, {152, 116, 102}, {136, 103, 88}, {100, 69, 51}, {116, 87, 69}, {117, 90, 73}, {99, 73, 56}, {84, 61, 45}, {73, 50, 36}, {74, 52, 39}, {52, 32, 21}, {58, 39, 32}, {61, 44, 36}, {41, 24, 17}, {33, 18, 11}, {36, 22, 13}, {25, 11, 0}, {34, 16, 6}, {62, 42, 31}, {64, 42, 31}, {69, 45, 33}, {78, 52, 39}, {74, 48, 33}, {77, 51, 34}, {80, 53, 34}},
    {{205, 171, 144}, {191, 157, 130}, {193, 157, 131}, {170, 135, 107}, {164, 124, 98}, {145, 104, 76}, {142, 101, 73}, {152, 108, 83}, {117, 72, 49}, {126, 81, 58}, {130, 88, 66}, {136, 93, 74}, {129, 86, 70}, {127, 85, 69}, {116, 77, 62}, {123, 84, 67}, {103, 66, 48}, {99, 64, 45}, {98, 65, 46}, {106, 77, 59}, {96, 69, 50}, {78, 52, 35}, {75, 52, 38}, {68, 46, 33}, {57, 37, 28}, {54, 35, 28}, {61, 42, 35}, {41, 22, 15}, {37, 20, 10}, {50, 32, 20}, {29, 9, 0}, {53, 31, 18}, {81, 54, 43}, {77, 51, 38}, {78, 50, 36}, {91, 62, 46}, {98, 69, 51}, {97, 69, 48}},
    {{203, 169, 142}, {208, 176, 151}, {206, 172, 147}, {194, 158, 132}, {176, 139, 112}, {162, 122, 96}, {155, 113, 88}, {139, 97, 72}, {131, 86, 63}, {135, 90, 67}, {122, 80, 58}, {107, 64, 45}, {126, 80, 64}, {128, 82, 66}, {126, 83, 67}, {121, 78, 61}, {113, 72, 54}, {110, 72, 53}, {112, 75, 56}, {114, 81, 62}, {103, 72, 54}, {88, 59, 43}, {77, 49, 35}, {74, 48, 35}, {68, 44, 34}, {58, 35, 27}, {53, 30, 24}, {52, 32, 23}, {47, 25, 14}, {60, 38, 24}, {72, 49, 35}, {72, 46, 31}, {86, 57, 43}, {88, 59, 43}, {93, 62, 44}, {91, 60, 40}, {98, 67, 46}, {105, 75, 51}},
    {{192, 160, 135}, {196, 164, 139}, {204, 170, 145}, {209, 175, 150}, {206, 170, 144}, {183, 146, 119}, {168, 128, 102}, {152, 110, 85}, {143, 101, 77}, {142, 100, 76}, {131, 89, 67}, {122, 79, 60}, {102, 57, 38}, {109, 62, 46}, {112, 66, 50}, {111, 65, 49}, {108, 63, 44}, {108, 65, 46}, {109, 71, 52}, {112, 75, 56}, {97, 64, 45}, {88, 57, 39}, {80, 51, 35}, {80, 52, 38}, {77, 50, 39}, {69, 42, 33}, {62, 37, 30}, {62, 38, 28}, {69, 43, 30}, {76, 48, 34}, {91, 62, 48}, {105, 73, 58}, {106, 73, 56}, {106, 73, 54}, {106, 71, 52}, {102, 67, 47}, {107, 72, 50}, {114, 80, 55}},
    {{197, 165, 140}, {193, 161, 136}, {193, 161, 136}, {200, 166, 141}, {184, 148, 122}, {185, 148, 122}, {192, 152, 127}, {183, 143, 118}, {163, 122, 100}, {143, 102, 80}, {133, 92, 72}, {138, 95, 76}, {123, 78, 59}, {123, 78, 59}, {118, 71, 53}, {107, 60, 42}, {102, 55, 37}, {106, 61, 42}, {113, 70, 51}, {115, 77, 58}, {100, 65, 46}, {93, 60, 43}, {88, 57, 39}, {87, 58, 42}, {84, 55, 41}, {75, 47, 35}, {71, 43, 32}, {71, 43, 31}, {76, 47, 33}, {78, 47, 29}, {96, 63, 46}, {124, 89, 70}, {119, 82, 63}, {119, 83, 61}, {114, 78, 56}, {109, 73, 49}, {126, 90, 64}, {132, 97, 69}},
    {{210, 176, 149}, {203, 171, 146}, {196, 164, 139}, {197, 163, 138}, {196, 162, 135}, {186, 150, 124}, {181, 144, 118}, {187, 147, 122}, {187, 146, 124}, {171, 130, 108}, {149, 108, 88}, {139, 98, 78}, {140, 97, 78}, {142, 97, 76}, {134, 89, 70}, {123, 76, 58}, {115, 68, 50}, {113, 66, 48}, {109, 64, 45}, {103, 62, 42}, {103, 66, 47}, {98, 63, 44}, {93, 60, 41}, {90, 59, 41}, {87, 56, 38}, {83, 51, 36}, {82, 50, 35}, {84, 52, 37}, {90, 57, 40}, {93, 58, 39}, {112, 75, 57}, {140, 102, 83}, {144, 106, 85}, {145, 107, 84}, {141, 104, 78}, {136, 99, 72}, {134, 99, 71}, {140, 105, 75}},
    {{198, 162, 136}, {196, 162, 135}, {196, 162, 137}, {199, 165, 140}, {194, 160, 133}, {191, 155, 129}, {187, 150, 124}, {187, 150, 124}, {186, 148, 125}, {176, 138, 115}, {167, 129, 108}, {164, 126, 105}, {151, 110, 88}, {151, 111, 86}, {147, 105, 83}, {141, 96, 75}, {137, 90, 70}, {133, 86, 66}, {126, 81, 62}, {118, 75, 56}, {110, 72, 51}, {105, 70, 50}, {100, 68, 47}, {98, 66, 45}, {97, 65, 44}, {97, 65, 44}, {99, 64, 44}, {100, 65, 45}, {103, 66, 47}, {112, 74, 53}, {128, 90, 69}, {145, 104, 82}, {162, 122, 97}, {161, 121, 95}, {157, 118, 89}, {150, 114, 82}, {144, 109, 77}, {148, 113, 81}},
    {{186, 149, 122}, {188, 152, 126}, {195, 159, 135}, {196, 162, 135}, {189, 155, 128}, {187, 151, 125}, {183, 146, 120}, {188, 151, 125}, {189, 151, 128}, {184, 146, 123}, {181, 143, 122}, {176, 138, 115}, {166, 130, 104}, {161, 124, 98}, {153, 113, 88}, {145, 103, 79}, {145, 100, 79}, {147, 102, 81}, {149, 104, 85}, {148, 105, 86}, {133, 95, 74}, {129, 94, 72}, {124, 89, 67}, {118, 86, 61}, {116, 84, 59}, {117, 83, 58}, {115, 79, 55}, {112, 74, 51}, {123, 85, 62}, {135, 97, 74}, {150, 109, 87}, {155, 115, 90}, {176, 134, 109}, {176, 135, 107}, {169, 130, 99}, {159, 123, 89}, {162, 128, 93}, {164, 130, 95}},
};
// clang-format on

// Its lid's margin over the pupil's top, past the opening (18.5, 12.5, 15.5 x
// 4.5, slack 4.1) the face's landmarks give.
constexpr std::pair<int, int> kMarginPastTheOpening[] = {{20, 5}, {22, 6}};

} // namespace

// QtTest carries the columns of a data table as QVariant, and a QVariant can hold only types known
// to the meta-object system. Without this line addColumn<Rgb> would not compile. It must stand at
// global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(Rgb)

// Eye 31's outer half (23 x 15 of its own pixels, the pupil painted at
// patch 12,8) in the opening the landmarks gave it: the pupil within three
// pixels of its middle loses its red, and nothing outside the opening
// changes.
void palePupilOnTheOuterLidLosesItsRed(const Rgb (&patch)[15][23], float cx, float cy, float halfWidth,
                                       float halfHeight)
{
    // The 23 x 15 patch lies at (14, 4) in the 40 x 24 image and covers x 14 to 36 and y 4 to 18;
    // patch cell (12, 8) becomes pixel (26, 12). The array's size in the signature makes both
    // callers supply exactly that shape.
    const int ox = 14, oy = 4, px = ox + 12, py = oy + 8;
    // With the first caller's opening, middle 4.5 and half width 13.5, the outline runs from patch
    // column -9 to 18. It therefore reaches left past the patch into the flat surrounding colour,
    // and the skin colour there has to pass for plain skin during the search.
    TestImage img = photoPatch(patch, ox, oy, 40, 24, Rgb{160, 101, 84});
    const TestImage before = img;
    // The opening is given in patch coordinates and moved by the patch's position here. Exactly
    // one pupil is expected; a lid taken for a second one would raise the count and fail before
    // any pixel is looked at.
    QCOMPARE(correctInOpening(img, float(ox) + cx, float(oy) + cy, halfWidth, halfHeight, 3.9f), 1);
    // Red as the pale pupil shows it, well above the iris's.
    const float redAbove = 30;
    // The limit is lower here than in most tests because the pupil is pale: {210, 156, 160} leads
    // by only 50 in its middle and less toward its rim. The iris {32, 14, 12} leads by 18, so 30
    // still separates the two.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const QString at = lumetta::test::pixelChange(before, img, x, y);
            // The two branches leave a middle ground. Pixels inside the opening but more than
            // three from the pupil's middle are not judged, and neither are those near the middle
            // that showed no red. Outside the opening each pixel must be untouched, however red
            // the lid is there.
            if (std::hypot(float(x - px), float(y - py)) <= 3 && showsRed(before, x, y, redAbove))
                QVERIFY2(!showsRed(img, x, y, redAbove), qPrintable(at + " keeps its red"));
            else if (!inEllipse(float(x - ox) - cx, float(y - oy) - cy, halfWidth, halfHeight))
                for (int c = 0; c < 3; ++c)
                    QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
        }
}

// The slots whose names end in _data fill the table for the slot of the same name, which then runs
// once per row. Most tests follow one path: draw or paste an eye, keep a copy, search and correct
// it through the exported calls, check the number of pupils, then compare pixel by pixel with the
// copy. The count comes first because a failed check returns and the pixel checks mean little
// without it.
class TestRedEyeInEye : public QObject
{
    Q_OBJECT

  private slots:
    void eyesThatAreNotRedKeepEveryPixel_data()
    {
        // The table pairs a pupil with an iris, and the test draws both with hard edges at radius
        // 4. The columns must be added in the order in which the rows stream their values.
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::newRow("dark pupil, dark iris") << kDarkPupil << kDarkIris;
        // Some of these irises are redder than a pink flash pupil: {130, 75, 45} leads by 55 and
        // {200, 148, 152} by 48. A plain limit on the lead low enough to find that pupil would
        // therefore take this iris too. The iris's blue lies far under its green, which the
        // pupil's does not.
        QTest::newRow("dark pupil, brown iris") << kDarkPupil << Rgb{130, 75, 45};
        // This is the reddest iris of the set, with a lead of 72 and red at about twice its green.
        // Its disc is round, sits in the middle of the opening and surrounds a dark pupil, so
        // shape and place do not rule it out either; its colour has to.
        QTest::newRow("dark pupil, warm brown iris") << kDarkPupil << Rgb{140, 68, 43};
        QTest::newRow("dark pupil, amber iris") << kDarkPupil << Rgb{170, 110, 40};
        QTest::newRow("dark pupil, hazel iris") << kDarkPupil << Rgb{140, 110, 60};
        // In this eye nothing inside the iris leads in red except the dark pupil's slight 6. It
        // checks the opposite case to the brown rows: the reddest things in the opening are then
        // the pink corner and whatever lash or lid an offset outline lets in.
        QTest::newRow("dark pupil, blue iris") << kDarkPupil << Rgb{70, 110, 160};
        // A pupil lit a little by the flash but no redder than the eye itself.
        QTest::newRow("rust brown pupil") << Rgb{121, 49, 19} << kDarkIris;
        // A neutral pupil that is lighter than kDarkPupil, with red equal to blue and a lead of 0.
        // It stands for light coming back from the eye without colour, and it is darker than its
        // iris as a pupil should be.
        QTest::newRow("grey pupil") << Rgb{60, 58, 60} << Rgb{110, 120, 130};
    }

    void eyesThatAreNotRedKeepEveryPixel()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        // The second pass moves the search's opening three pixels right and one and a half up
        // while the face stays put. The outline then takes in some lash along the upper rim and
        // part of the ring at one end, so red lashes must not be taken for a pupil either.
        for (float offset : {0.0f, 3.0f}) {
            // The face is drawn anew in each pass, because correction works in place and a second
            // pass on the same image would see the result of the first.
            TestImage img = face(pupil, iris, 4);
            const TestImage before = img;
            // Zero means that both searches ran and found nothing. A refused opening would give -1
            // and fail here, so the unchanged image checked next cannot come from a search that
            // did no work.
            QCOMPARE(correctInEyes(img, offset), 0);
            // The whole buffers are compared, not just the eyes, so a change anywhere in the image
            // is caught. There is no tolerance: a photo without red-eye must come back byte for
            // byte.
            QVERIFY2(img.bytes == before.bytes, "an eye that is not red was changed");
        }
    }

    // Flash pupils of each red: the pupil loses its red, and nothing outside
    // the iris changes (the lids and lashes, the corner, the whites, the skin).
    void redPupilsAreCorrectedAndNothingAroundThem_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<Rgb>("white");
        // The ratio in the name is red over the larger of the other two: 200 / 152 is 1.32. It is
        // the palest red in this set, with a lead of 48, and stands against an iris whose own lead
        // is 18.
        QTest::newRow("pink-red at 1.3 times") << Rgb{200, 148, 152} << kDarkIris << kWhite;
        QTest::newRow("pink-red at 1.3 times, blue iris")
            << Rgb{200, 148, 152} << Rgb{90, 110, 140} << kWhite;
        QTest::newRow("pink-red at 1.5 times") << Rgb{225, 145, 150} << kDarkIris << kWhite;
        // In this red the blue is less than a quarter of the green, quite unlike the pinks, where
        // the two are nearly equal. Rules tuned to a pink or deep red alone would miss it. Its
        // lead of 120 still sets it far above the iris.
        QTest::newRow("orange-red") << Rgb{230, 110, 25} << kDarkIris << kWhite;
        QTest::newRow("deep red") << Rgb{200, 40, 45} << kDarkIris << kWhite;
        // The brown iris leads by 55, so the ring around this pupil is itself fairly red. The
        // pupil leads by 155, and it must be parted from its iris by that difference, as the
        // search must not stop at or spread over the iris.
        QTest::newRow("deep red, brown iris") << Rgb{200, 40, 45} << Rgb{130, 75, 45} << kWhite;
        // A dark red with blue well above green, against a grey iris whose blue is above its red.
        // The pupil's red of 125 is hardly brighter than the iris's 118, so here the flash shows
        // in the colour and not in the light.
        QTest::newRow("crimson") << Rgb{125, 32, 61} << Rgb{118, 126, 132} << kWhite;
        // A face lit from the side: the whites toward the nose take the
        // skin's dull pink in its shadow, nearly half as red as the pupil.
        QTest::newRow("pink-red at 1.3 times, inner whites in shadow")
            << Rgb{200, 148, 152} << kDarkIris << Rgb{150, 128, 126};
    }

    void redPupilsAreCorrectedAndNothingAroundThem()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        QFETCH(Rgb, white);
        // The pupil is drawn by face() with a hard edge and one flat colour, without rim, falloff
        // or catchlight. That makes each pupil pixel equally red, so all of them can be held to
        // the same strict limit below.
        const float radius = 5;
        for (float offset : {0.0f, 3.0f}) {
            TestImage img = face(pupil, iris, radius, 0, 0, kLash, white);
            const TestImage before = img;
            // Both eyes must yield exactly one pupil each. A count of 3 would mean that a corner,
            // a lash or a shadowed white had been taken as well, and 1 that an eye had been
            // missed.
            QCOMPARE(correctInEyes(img, offset), 2);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const QString at = QStringLiteral("%1,%2 (offset %3)").arg(x).arg(y).arg(offset);
                    // partAt() gets the radius passed to face() and the default gaze for both, so
                    // each pixel is judged as the part it was drawn as. The offset is left out on
                    // purpose: it moves the search, not the eye.
                    const Part part = partAt(x, y, radius);
                    // The iris is the one part not checked. It borders the pupil directly, and a
                    // correction with a soft edge may touch its nearest pixels; anything outside
                    // it has no such excuse.
                    if (part == Part::Pupil) {
                        // The limit of 10 is lower than the dark iris's own lead of 18. The pupil
                        // must therefore come out nearly neutral, as a dark pupil is, and not just
                        // as red as the iris around it.
                        QVERIFY2(redLead(img, x, y) < 10, qPrintable(at + " keeps its red"));
                    } else if (part != Part::Iris) {
                        for (int c = 0; c < 3; ++c)
                            QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                    }
                }
        }
    }

    // Flash pupils as a camera records them (a soft rim, a catchlight, the
    // red fading toward the rim), off the opening's middle where the eyes
    // look aside, partly under the upper lid where they look up: both are
    // found, every pixel the flash reddened loses its red down to the
    // iris's own, and nothing else changes (the lids and lashes over a
    // raised pupil, the iris, the whites, the skin). Over a raised pupil the
    // lashes are dark, as most are: a red-brown lash line as red as a pink
    // pupil joins it, and the pupil is then left alone. A deep red pupil
    // stands well clear of a red-brown lid margin, and the margin it touches
    // keeps every pixel.
    void flashPupilsLoseAllTheirRed_data()
    {
        // The columns fall into two groups: the first five say where the pupil lies and what
        // borders it, and the last three set the iris's size, the whites and the iris's colour.
        // Rows name only what differs from the common eye, through the helper below.
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("gazeX");
        QTest::addColumn<float>("gazeY");
        QTest::addColumn<Rgb>("lashes");
        QTest::addColumn<float>("pupilRadius");
        QTest::addColumn<float>("irisRadius");
        QTest::addColumn<Rgb>("white");
        QTest::addColumn<Rgb>("iris");
        // The defaults give a pupil of radius 5 in a dark iris of radius 9 with grey whites. Since
        // C++ fills arguments from the left, a row that changes the white or the iris must also
        // spell out both radii, even when they are the usual ones.
        auto row = [](const char *name, const Rgb &red, float gazeX, float gazeY, const Rgb &lashes,
                      float pupilRadius = 5, float irisRadius = kIris, const Rgb &white = kWhite,
                      const Rgb &iris = kDarkIris) {
            // The order in which values are streamed must match that of the addColumn calls.
            // QtTest checks the type of each value, but two neighbouring columns of one type, such
            // as gazeX and gazeY, could be swapped without any complaint.
            QTest::newRow(name) << red << gazeX << gazeY << lashes << pupilRadius << irisRadius << white
                                << iris;
        };
        // At the radius the light is 0.78, so the red there is {156, 115, 119}, and half of it
        // blends with the iris. That gives about {113, 84, 79}: a lead of 29 and only 11 more than
        // the iris's own. The rim of a pink pupil is thus far fainter than its middle.
        row("pink-red at 1.3 times, soft rim", {200, 148, 152}, 0, 0, kLash);
        // A red at just 1.3 times its green and blue, with green and blue
        // alike: as the flash's light falls off toward the rim, rounding
        // puts half its pixels a hair under 1.3 times and half over.
        row("red at 1.3 times, under the lid", {186, 143, 140}, 0, -5, kDarkLash);
        // The blue iris leads in blue, so its red lead is taken as 0 and a corrected pixel may
        // lead by 6 at most. That is stricter than the 24 allowed with a dark brown iris, and the
        // rim's blend is judged by it too.
        row("red at 1.3 times, blue iris", {186, 143, 140}, 0, 0, kDarkLash, 5, kIris, kWhite,
            {90, 110, 140});
        // The red-brown lash ring leads by 56 and is the default of face(); here it stays clear of
        // the pupil, since the iris looks ahead and a row of white lies between the two at the
        // middle.
        row("orange-red, soft rim", {230, 110, 25}, 0, 0, kLash);
        // The same gaze of 9 brings the left pupil toward the pink corner and the right one toward
        // the outer end of the opening, so one row tests two different surroundings. The left iris
        // then reaches dx = 18, right where the corner begins.
        row("deep red, looking aside", {200, 40, 45}, 9, 0, kLash);
        // This is the mirror image of the row above with a slight look down: now the right eye
        // turns toward the nose. The paler red leads by 75, less than the corner's 85, so the
        // pupil is not the reddest thing beside its iris.
        row("pink-red at 1.5 times, looking the other way", {225, 145, 150}, -9, 1, kLash);
        // At a gaze of -6 the pupil's middle is at y = 54 and its disc starts at y = 49, while the
        // opening starts at y = 50. The topmost row is therefore hidden by the lash, and the red
        // meets the dark lashes directly, with no iris in between.
        row("deep red, under the upper lid", {200, 40, 45}, 0, -6, kDarkLash);
        // Both difficulties meet: seven pixels aside, the opening's upper rim has come down to
        // about 9.6 rows above the middle, so the lid cuts the pupil slantwise, and the red is the
        // palest used, leading by 48.
        row("pink-red at 1.3 times, aside and under the lid", {200, 148, 152}, 7, -5, kDarkLash);
        // The lash over this pupil leads by 56 and the pupil by 155. The two reds touch, and the
        // check for pixels the flash did not reach covers the lash, so the correction has to end
        // exactly where the deep red does.
        row("deep red, under a reddish lid", {200, 40, 45}, 0, -6, kLash);
        // A pupil dilated in the dark leaves a thin ring of iris: its soft
        // rim blends with that iris, not with the white beyond it.
        row("deep red, dilated in a thin iris", {200, 40, 45}, 0, 0, kDarkLash, 5, 7);
        // Dilated further, the pupil fills its whole iris: the white and
        // the lids lie right beside its red, with no iris between.
        row("deep red, filling its iris", {200, 40, 45}, 0, 0, kDarkLash, 8, 8);
        // A red at twice its green and blue stands well above any lid's
        // red, though under twice the skin's plain red (a warm-lit or
        // ruddy face): filling its iris, it is found all the same.
        row("red at 2 times, filling its iris, looking aside", {210, 105, 100}, 8, 0, kDarkLash, 8, 8);
        // In warm light the whites are cream rather than grey; looking
        // aside, the pupil has white on one side of its thin iris.
        row("pink-red at 1.5 times, aside, whites in warm light", {225, 145, 150}, 8, 0, kDarkLash, 5, 6.5f,
            {220, 200, 186});
        // The soft rim of an orange pupil blended with a grey-blue iris is
        // no orange: only its red lead over its own green and blue tells it.
        row("orange-red, grey-blue iris", {230, 110, 25}, 0, 0, kDarkLash, 5, kIris, kWhite, {96, 108, 122});
        // A small pupil (two pixels' radius in a small face) is mostly soft
        // rim, and its catchlight covers much of what is left.
        row("pink-red at 1.3 times, small", {200, 148, 152}, 0, 0, kDarkLash, 2);
        // With radius 2 and a soft width of 1.5, coverage is full only up to 1.25 pixels from the
        // middle and gone at 2.75. Only the nine pixels nearest the middle can be near full red,
        // and the catchlight takes some of those.
        row("pink-red at 1.5 times, small, looking aside", {225, 145, 150}, 7, 0, kDarkLash, 2);
        // The orange's blue of 25 is lower than the dark iris's 40, while its red and green are
        // higher. A rim pixel therefore gains red and loses blue as coverage grows, which makes
        // the blend's hue change across a rim that is most of this pupil.
        row("orange-red, small", {230, 110, 25}, 0, 0, kDarkLash, 2);
        // Between the rim's end at 2.75 and the iris's edge at 4 there is little more than one
        // pixel of pure iris. The whites lie close to the red on every side, so they must not be
        // taken for the blend's lighter end.
        row("pink-red at 1.3 times, small, in a thin iris", {200, 148, 152}, 0, 0, kDarkLash, 2, 4);
    }

    void flashPupilsLoseAllTheirRed()
    {
        QFETCH(Rgb, red);
        QFETCH(float, gazeX);
        QFETCH(float, gazeY);
        QFETCH(Rgb, lashes);
        QFETCH(float, pupilRadius);
        QFETCH(float, irisRadius);
        QFETCH(Rgb, white);
        QFETCH(Rgb, iris);
        const float radius = pupilRadius;
        // An iris with more green or blue than red has no lead, and the clamp to 0 keeps the limit
        // from going negative. For {70, 52, 40} the lead is 18 and the limit below 24; for {90,
        // 110, 140} they are 0 and 6.
        const float irisLead = std::max(0.0f, iris.r - std::max(iris.g, iris.b));
        for (float offset : {0.0f, 3.0f}) {
            // The same face with the iris where the gaze put it and no red.
            const TestImage plain = face(iris, iris, 0, gazeX, gazeY, lashes, white, irisRadius);
            // The flash is drawn on a copy of the plain face, which stays at hand. Comparing the
            // two tells exactly which pixels the flash reached, without working out coverage, gaze
            // and lid a second time.
            TestImage img = plain;
            drawFlashPupils(img, red, radius, gazeX, gazeY);
            // This copy is taken after the flash was drawn. It is the reference for what the
            // correction changed, whereas the plain face is the reference for what the flash
            // changed; mixing them up would reward a correction that does nothing.
            const TestImage before = img;
            // The differences of the three channels are added up, so a faint tint spread over them
            // counts as much as a strong one in red alone. A pixel whose total is 6 or less on the
            // 0 to 255 scale is treated as not flashed, although it may differ slightly from the
            // plain face.
            auto flashedAt = [&](int x, int y) {
                float d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::fabs(before.get(x, y, c) - plain.get(x, y, c));
                // As an example, near the rim's end the deep red is dimmed to {140, 28, 31.5}.
                // That differs from the dark iris by 70, 24 and 8.5, or 102.5 in all, so a
                // coverage of about 6 percent is needed to pass this mark.
                return 255 * d > 6;
            };
            // The count is checked before any pixel, for both positions of the opening. When a
            // pupil is partly hidden or very small, a miss shows here as 1 or 0 instead of as a
            // long list of red pixels.
            QCOMPARE(correctInEyes(img, offset), 2);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const QString at = describePixel(before, img, x, y, offset);
                    if (flashedAt(x, y)) {
                        // The allowance of 6 over the iris's own lead leaves room for rounding and
                        // for an imperfect split of the blend. It applies to each flashed pixel,
                        // including the faint rim and the catchlight's edge, and so to the whole
                        // of the visible disc.
                        QVERIFY2(redLead(img, x, y) <= irisLead + 6, qPrintable(at + " keeps its red"));
                    } else {
                        // Pixels the flash did not reach must be identical, iris included. This is
                        // stricter than the hard-edged test above, which leaves the iris out: here
                        // the exact extent of the flash is known, so nothing needs to be excused.
                        for (int c = 0; c < 3; ++c)
                            QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                    }
                }
        }
    }

    // A pupil raised under the upper lid with a wide catchlight whose glow,
    // too pale to count as red, reaches the lid shows its red only as a
    // crescent along its lower rim, filling well under half its bounds. It
    // is found by the disc its rim implies: the crescent loses its red, and
    // nothing beyond the pupil's disc and soft rim changes (the iris around
    // it, the lid over it, the whites, the skin).
    void aCrescentUnderTheLidIsFoundByItsRim_data()
    {
        // These rows differ in the catchlight alone, apart from the red. Lifting by a share s
        // leaves 1 - s of a pixel's lead: at 0.7 the pink's 48 falls to about 14, well under what
        // counts as red, so only the part of the pupil outside the glow still shows its colour.
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("glowRadius");
        QTest::addColumn<float>("glowLift");
        // The least lead of red over green and blue a pixel the flash
        // reddened must lose.
        QTest::addColumn<float>("faintest");
        // The rim's disc sets the pupil's middle and size, so its
        // red rim up by the lid is corrected with the rest.
        QTest::newRow("pink-red at 1.3 times") << Rgb{200, 148, 152} << 5.5f << 0.7f << 25.0f;
        // Here the lift is weaker and the glow wider. At 0.4 the lead of 75 falls to 45, and the
        // pixel is paler but not colourless. This is the borderline case between a glow that hides
        // the red and one that only thins it.
        QTest::newRow("pink-red at 1.5 times") << Rgb{225, 145, 150} << 6.0f << 0.4f << 25.0f;
        // A wider glow: the crescent fills too little of its bounds to pass
        // as a round blob at all.
        QTest::newRow("pink-red at 1.5 times, wider glow") << Rgb{225, 145, 150} << 6.0f << 0.7f << 25.0f;
        // An orange crescent: its glow, peach with an orange rim, is in no
        // pupil's hue, but inside the rim's disc it is pupil. (Its faintest
        // blend with the brown iris, a tenth of its red or less, is as red
        // as the iris and stays: the lead counted is above the iris's own.)
        const float irisLead = kDarkIris.r - std::max(kDarkIris.g, kDarkIris.b);
        // The orange starts from a lead of 130, so even at a lift of 0.7 some 39 remains in the
        // glow. That is why it is the hue and not the strength that sets its glow apart from the
        // crescent's own orange.
        QTest::newRow("orange, glow to the lid") << Rgb{235, 105, 30} << 5.5f << 0.7f << 25 + irisLead;
        // With a lift of 0.45 the lead left in the glow is about 71, more than half of the
        // crescent's. The limit on what must be cleared is the same 43 as in the row above, so
        // most of this glow is held to it.
        QTest::newRow("orange, fainter glow") << Rgb{235, 105, 30} << 5.5f << 0.45f << 25 + irisLead;
    }

    void aCrescentUnderTheLidIsFoundByItsRim()
    {
        QFETCH(Rgb, red);
        QFETCH(float, glowRadius);
        QFETCH(float, glowLift);
        QFETCH(float, faintest);
        // The middle lies at y = 56 and the disc reaches up to y = 49, one row over the opening's
        // top. The iris of radius 9 spans y 47 to 65, so iris and pupil are both cut by the lid,
        // and the pupil's rim leaves only two pixels of iris around it.
        const float radius = 7, gazeY = -4;
        const float irisLead = kDarkIris.r - std::max(kDarkIris.g, kDarkIris.b);
        // The iris colour is passed for the pupil too, with radius 0, so this face shows an
        // unbroken iris at the raised gaze. It must use the same gaze as the flash drawn next, or
        // the pupil would be painted off its iris.
        const TestImage plain = face(kDarkIris, kDarkIris, 0, 0, gazeY, kDarkLash);
        TestImage img = plain;
        // The glow's middle lies 2.45 left of and 2.1 above the pupil's, about 3.2 away. A glow of
        // radius 5.5 ends 5.9 from there, while the far rim at the lower right is 10.2 away. The
        // red that shows is therefore a crescent about four pixels thick on that side.
        drawFlashPupils(img, red, radius, 0, gazeY, 1.5f, glowRadius, 1.0f, glowLift);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = describePixel(before, img, x, y, 0);
                // Values are brought to the 0 to 255 scale and read from the copy made before
                // correction. The question below is whether the flash had visibly reddened the
                // pixel, not what became of it.
                const float r = 255 * before.get(x, y, 0),
                            most = 255 * std::max(before.get(x, y, 1), before.get(x, y, 2));
                // The start value is larger than any distance in the image, so the loop below
                // yields the distance to the nearer of the two pupils' middles. Both eyes can then
                // be judged in one pass over the whole image.
                float nearest = 1e9f;
                for (int ex : kEyeX)
                    nearest = std::min(nearest,
                                       std::hypot(x + 0.5f - (ex + 0.5f), y + 0.5f - (kEyeY + 0.5f + gazeY)));
                // The soft rim ends 0.75 beyond the radius, so at 7.75; the limit of 8.5 leaves
                // less than a pixel more. A disc estimated from the crescent's rim must therefore
                // be nearly right in place and size, as one too large would alter the iris just
                // outside.
                if (nearest > radius + 1.5f) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                } else if (r >= 1.2f * most && r >= most + faintest &&
                           before.get(x, y, 0) != plain.get(x, y, 0)) {
                    // Only pixels that were plainly red, at 1.2 times and with the row's least
                    // lead, are judged, and only where the flash changed their red. Pale parts of
                    // the glow may stay as they are, since no visible red is left in them.
                    QVERIFY2(redLead(img, x, y) <= irisLead + 6, qPrintable(at + " keeps its red"));
                }
            }
    }

    // A pupil looking down rests on a lower lid as red as the skin around
    // the eye (a ruddy face, a blurred and enlarged photo): its red runs
    // straight into the lid's, with no lash line between. The pupil loses
    // its red, and nothing the flash did not redden changes beyond the
    // pupil's soft rim (the lid's pixels touching that rim look like its
    // blend with the white). So too where the lid runs on wider than the
    // iris: its red and the pupil's make one blob larger than any pupil,
    // and where a pupil dilated to most of its iris only nears the lid,
    // and where the face lies in shadow, lid, skin and inner corner alike,
    // while the flash lights the pupil.
    void aPupilOnARuddyLowerLidLeavesTheLidAlone_data()
    {
        // There are eleven columns because the lid, the pupil, the iris and the face's own light
        // vary separately. The lid's half width is compared with the iris's radius of mostly 12:
        // at 8 the lid is narrower than the iris, at 20 it runs on well past it.
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<Rgb>("lid");
        QTest::addColumn<float>("soft");
        QTest::addColumn<float>("lidHalfWidth");
        QTest::addColumn<float>("slack");
        QTest::addColumn<float>("radius");
        QTest::addColumn<float>("irisRadius");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<float>("gazeY");
        QTest::addColumn<Rgb>("skin");
        QTest::addColumn<Rgb>("corner");
        // The usual eye here looks down by 4 and has an iris of radius 12, larger than elsewhere.
        // The pupil's middle is at y = 64 and its disc ends at y = 69, so a rim three pixels soft
        // runs on to 70.5 and meets the opening's lower edge at 70.
        auto row = [](const char *name, const Rgb &red, const Rgb &lid, float soft, float lidHalfWidth,
                      float slack, float radius = 5, float irisRadius = 12, const Rgb &iris = kDarkIris,
                      float gazeY = 4, const Rgb &skin = kSkin, const Rgb &corner = kCorner) {
            QTest::newRow(name) << red << lid << soft << lidHalfWidth << slack << radius << irisRadius << iris
                                << gazeY << skin << corner;
        };
        // The lid leads by 66 and has red at 1.6 times its green. It lies directly below the
        // pupil, and the rim's fading red passes through the same values on its way out, so at the
        // join nothing but the trend from pixel to pixel tells them apart.
        row("deep red, soft rim", {200, 40, 45}, {170, 104, 100}, 3, 8, 10);
        // With a soft width of 4 the pupil is at full strength only up to three pixels from its
        // middle and fades out at seven. The blend covers more area than the solid middle does,
        // which makes the boundary with the lid harder to place.
        row("deep red, softer rim", {200, 40, 45}, {170, 104, 100}, 4, 8, 10);
        // This lid is lighter in each channel but leads by the same 66 as the one in the rows
        // above. It checks that the outcome does not hang on how bright the lid is, only on its
        // being as red as the rim.
        row("deep red, paler lid", {200, 40, 45}, {184, 118, 112}, 3, 8, 10);
        // The lid's red runs on wider than the iris, so pupil and lid
        // together are larger than any pupil.
        row("deep red, a lid wider than the iris", {200, 40, 45}, {170, 104, 100}, 3, 20, 3);
        // It differs from the row before in two ways: a paler lid, and a slack of 10 in place of
        // 3. The larger slack lets the search look further past the outline, and so further into
        // the lid that must keep its colour.
        row("deep red, a paler lid wider than the iris", {200, 40, 45}, {184, 118, 112}, 3, 20, 10);
        // A pupil dilated to most of its reddish-brown iris, level with the
        // opening: its soft edge reaches just past the iris onto the ruddy
        // lid, whose red goes on outward where a rim's would fade.
        row("red at 2 times, filling most of a reddish-brown iris", {210, 105, 100}, {170, 104, 100}, 1.5f,
            20, 10, 8, 10, {112, 64, 48}, 0);
        // A lid in warm shadow, well redder than the skin around the eye
        // yet of half the red a flash gives the pupil it joins.
        row("deep red, a lid redder than the skin", {235, 30, 35}, {180, 96, 94}, 3, 8, 10);
        // A face in shadow beside the flash: its lower lid a dark brown whose
        // green hardly stands above its blue, as red in a pupil's hue as the
        // pale pink pupil's soft rim it joins, and lit as the skin is; the
        // inner corner in that shadow a dull pink.
        row("pink at 1.3 times, on a lid in the face's shadow", {215, 160, 164}, {91, 46, 42}, 3, 8, 10, 5,
            12, kDarkIris, 5, {107, 66, 56}, {110, 80, 80});
    }

    void aPupilOnARuddyLowerLidLeavesTheLidAlone()
    {
        QFETCH(Rgb, red);
        QFETCH(Rgb, lid);
        QFETCH(float, soft);
        QFETCH(float, lidHalfWidth);
        QFETCH(float, slack);
        QFETCH(float, radius);
        QFETCH(float, irisRadius);
        QFETCH(Rgb, iris);
        QFETCH(float, gazeY);
        QFETCH(Rgb, skin);
        QFETCH(Rgb, corner);
        // The face is drawn without any flash and then repainted by the loops below. The dark lash
        // colour fills the lower ring too, but the lid is painted over it, so that no dark line is
        // left between pupil and lid.
        TestImage plain = face(iris, iris, 0, 0, gazeY, kDarkLash, kWhite, irisRadius, skin);
        // The corner is recoloured first, and the lid is painted only where the pixel is outside
        // the opening. It is an ellipse four rows high on either side of y = 72, so it covers y 68
        // to 76 but shows only beneath the opening's edge. Both eyes' corners are met in each
        // pass; painting them twice does no harm.
        for (int ex : kEyeX)
            for (int y = 0; y < plain.height; ++y)
                for (int x = 0; x < plain.width; ++x)
                    if (partAt(x, y, 0, 0, gazeY, irisRadius) == Part::Corner)
                        plain.set(x, y, corner.r / 255, corner.g / 255, corner.b / 255);
                    else if (!inEllipse(float(x - ex), float(y - kEyeY), kHalfWidth, kHalfHeight) &&
                             inEllipse(float(x - ex), float(y - kEyeY - kHalfHeight - 2), lidHalfWidth, 4))
                        plain.set(x, y, lid.r / 255, lid.g / 255, lid.b / 255);
        // The copy is made only once the lid and corners are in place, so that plain and flashed
        // images differ by the flash alone. Drawing is clipped to the opening, hence no pixel of
        // the lid below it is ever flashed.
        TestImage img = plain;
        drawFlashPupils(img, red, radius, 0, gazeY, soft);
        const TestImage before = img;
        // The slack comes from the row, and the opening is not shifted. Two is the only right
        // count: if pupil and lid are taken as one shape and thrown out, the count drops, and if
        // the lid is taken as a pupil of its own, it rises.
        QCOMPARE(correctInEyes(img, 0, slack), 2);
        // This lead is not clamped, as the irises used here are all browns with red on top: 18 for
        // the dark one and 48 for the reddish-brown {112, 64, 48}. The reddish iris therefore
        // allows a corrected pixel a lead of up to 54.
        const float irisLead = iris.r - std::max(iris.g, iris.b);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = describePixel(before, img, x, y, 0);
                // Any difference counts here, however small, because the result is used to excuse
                // pixels from the unchanged check. A faint trace of flash at the rim's end is thus
                // enough for a pixel to be excused.
                bool flashed = false;
                for (int c = 0; c < 3; ++c)
                    flashed = flashed || before.get(x, y, c) != plain.get(x, y, c);
                // A pixel has to be far from both pupils to be beyond the rim. For radius 5 and a
                // soft width of 3 the limit is 9.5, three pixels past the rim's end at 6.5, which
                // leaves room for the lid pixels that touch it.
                bool beyondRim = true;
                for (int ex : kEyeX)
                    beyondRim = beyondRim &&
                                std::hypot(float(x - ex), float(y - kEyeY) - gazeY) > radius + soft + 1.5f;
                // Both conditions must hold before a pixel is held to its old value. Unflashed
                // pixels close to the rim are neither checked here nor below, because they look
                // like the rim's own blend; flashed ones are judged only in the solid middle.
                if (!flashed && beyondRim) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                } else if (partAt(x, y, radius - soft, 0, gazeY) == Part::Pupil) {
                    // The solid middle has radius - soft as its radius: 2 pixels for the usual
                    // pupil, 1 for the softest rim and 6.5 for the dilated one. Coverage is full
                    // there, so what remains must be no redder than the iris plus a margin of 6.
                    QVERIFY2(redLead(img, x, y) <= irisLead + 6, qPrintable(at + " keeps its red"));
                }
            }
    }

    // A small pupil's catchlight, smaller than a pixel, lifts the pupil's red
    // toward white without showing white: those pixels are pupil too and
    // lose their red with the rest of its disc, and nothing beyond the iris
    // changes, whatever light colours the skin. So does a catchlight blurred
    // short of white (an enlarged photo) at an orange pupil's edge, bordered
    // by the iris on one side, or spread wide, its middle pixels away from
    // the pupil's red: a small bright blob, no stretch of skin or lid.
    void pupilsLoseTheRedAroundTheirCatchlight_data()
    {
        // The four columns from soft on are the last arguments of drawFlashPupils() in the same
        // order, so a row can be read as one call. The catchlight's radius, place and lift are
        // varied separately since each can make its pixels drop out of the pupil's red.
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("pupilRadius");
        QTest::addColumn<Rgb>("skin");
        QTest::addColumn<float>("soft");
        QTest::addColumn<float>("glintRadius");
        QTest::addColumn<float>("glintOff");
        QTest::addColumn<float>("glintLift"); // how far toward white its middle is lifted
        const Rgb orange{235, 105, 30}, deep{196, 42, 40};
        // The catchlight's middle falls 1.2 left and 1.05 up, nearly on the pixel one step left
        // and up, which gets a share of 0.71. Its lead drops to a third and its blue rises
        // steeply, so its colour is no longer an orange at all.
        QTest::newRow("orange-red") << orange << 3.5f << kSkin << 1.5f << 0.4f << 1.0f << 1.0f;
        // At radius 2.5 the same neighbour gets a share of about 0.65, and it is now one of only
        // some twenty pixels in the disc. Losing it would leave a visible spot, though it is a
        // small part of the pupil.
        QTest::newRow("orange-red, smaller") << orange << 2.5f << kSkin << 1.5f << 0.4f << 1.0f << 1.0f;
        // In a deep red, green and blue are nearly equal, so a lift toward white passes through
        // pinks: the hue stays that of a pupil, and only the strength falls. This is the easier
        // case next to orange, where the hue shifts as well.
        QTest::newRow("deep red") << deep << 3.5f << kSkin << 1.5f << 0.4f << 1.0f << 1.0f;
        QTest::newRow("deep red, smaller") << deep << 2.5f << kSkin << 1.5f << 0.4f << 1.0f << 1.0f;
        // Under a magenta light the skin is nearly as red, in a pupil's hue,
        // as a small pink pupil's mean, which its rim and catchlight dilute.
        QTest::newRow("pink-red at 1.5 times, smaller, magenta light")
            << Rgb{225, 145, 150} << 2.5f << Rgb{192, 140, 148} << 1.5f << 0.4f << 1.0f << 1.0f;
        // With glintOff 2 and radius 4 the catchlight's middle is 3.7 from the pupil's, where the
        // soft rim has already begun. Its light is weighted by the rim's coverage, so it is a
        // blend of three things at once: red, iris and white.
        QTest::newRow("orange-red, a small catchlight touching the iris")
            << orange << 4.0f << kSkin << 1.5f << 0.8f << 2.0f << 1.0f;
        // The catchlight is twice as wide, full up to 1.2 from its middle and gone at 2. Lying so
        // near the rim, it turns a whole side of the pupil pale, so that the orange left over is
        // no longer a round shape.
        QTest::newRow("orange-red, a wide catchlight touching the iris")
            << orange << 4.0f << kSkin << 1.5f << 1.6f << 2.0f << 1.0f;
        // A soft width of 3 makes the rim run from 2.5 to 5.5 pixels. The small catchlight lies
        // wholly inside that stretch, where coverage is about 0.6, so it can lift its pixels only
        // part of the way and stays well short of white.
        QTest::newRow("orange-red, blurred, a small catchlight touching the iris")
            << orange << 4.0f << kSkin << 3.0f << 0.8f << 2.0f << 1.0f;
        // At glintOff 1.6 the catchlight is about 3 from the middle. Coverage there is near 0.85,
        // so it is brighter than in the row above, yet still borders the part of the rim where the
        // iris shows through.
        QTest::newRow("orange-red, blurred, a catchlight near the edge")
            << orange << 4.0f << kSkin << 3.0f << 1.2f << 1.6f << 1.0f;
        // In the middle, coverage is full, and the lift of one half leaves half of the lead, 65 of
        // 130, over a spot some two pixels in radius. The spot is bright and still coloured, and
        // it is surrounded by pupil on all sides.
        QTest::newRow("orange-red, a wide catchlight in the middle, lifted halfway")
            << orange << 6.0f << kSkin << 2.0f << 2.0f << 0.0f << 0.5f;
        // The lift of 0.8 leaves a lead of about 26, close to the 24 that the check allows. The
        // pupil fills most of its iris, as its rim ends at 9 and so does the iris, which puts the
        // catchlight's side next to the white.
        QTest::newRow("orange-red, a wide catchlight off the middle, lifted far")
            << orange << 8.0f << kSkin << 2.0f << 2.0f << 1.5f << 0.8f;
        // The catchlight is full up to 2.1 pixels from the middle and gone at 2.9. Its inner
        // pixels have only other lifted pixels as neighbours, so they cannot be recognised by
        // touching the pupil's red directly.
        QTest::newRow("orange-red, blurred, a wide catchlight in the middle")
            << orange << 8.0f << kSkin << 3.0f << 2.5f << 0.0f << 0.65f;
        // Here the lift of 0.65 is the same as in the row above but the spot is smaller and lies
        // about 2.8 from the middle, where the blurred rim starts soon after. It has full red on
        // one side and fading red on the other.
        QTest::newRow("orange-red, blurred, a wide catchlight off the middle")
            << orange << 6.0f << kSkin << 3.0f << 1.6f << 1.0f << 0.65f;
        // A wide glow near the rim of an enlarged photo's pupil spills past
        // the disc found: beyond it the glow goes on before the iris ends it.
        QTest::newRow("orange-red, blurred, a wide glow past the rim")
            << orange << 8.0f << kSkin << 3.0f << 3.0f << 1.6f << 0.8f;
        // The glow's middle is 5.9 from the pupil's and its light reaches 3.9 further, to 9.8, but
        // the pupil's own coverage ends at 9 and cuts it off. The lead of 130 falls to 52 where
        // the lift of 0.6 is complete.
        QTest::newRow("orange-red, a wide glow past the rim, lifted less")
            << orange << 8.0f << kSkin << 2.0f << 3.5f << 1.6f << 0.6f;
    }

    void pupilsLoseTheRedAroundTheirCatchlight()
    {
        QFETCH(Rgb, red);
        QFETCH(float, pupilRadius);
        QFETCH(Rgb, skin);
        QFETCH(float, soft);
        QFETCH(float, glintRadius);
        QFETCH(float, glintOff);
        QFETCH(float, glintLift);
        // The iris is the same in each row, so this is a constant 18 and the limit below is 24.
        // Catchlight pixels are held to it as well: correction has to take out the tint left in
        // them, though it need not make them dark.
        const float irisLead = kDarkIris.r - std::max(kDarkIris.g, kDarkIris.b);
        for (float offset : {0.0f, 3.0f}) {
            // Only the skin varies between rows in the drawn face; the lash is the dark one. The
            // pupil looks ahead, so it is not cut by the lid, and what is tested is the catchlight
            // alone.
            TestImage img = face(kDarkIris, kDarkIris, 0, 0, 0, kDarkLash, kWhite, kIris, skin);
            drawFlashPupils(img, red, pupilRadius, 0, 0, soft, glintRadius, glintOff, glintLift);
            const TestImage before = img;
            QCOMPARE(correctInEyes(img, offset), 2);
            // The window of 12 rows and 30 columns each way covers the opening with its lash ring
            // and some skin on either side. For the left eye it runs from x = 40 to 100, and for
            // the right one from 110 to 170, so the two do not overlap.
            for (int ex : kEyeX)
                for (int y = kEyeY - 12; y <= kEyeY + 12; ++y)
                    for (int x = ex - 30; x <= ex + 30; ++x) {
                        // No half pixels are added, because the pupil is drawn about the centre of
                        // pixel (ex, kEyeY): the offset would cancel out. The distance is the same
                        // one that drawFlashPupils() used for its coverage.
                        const float d = std::hypot(x - float(ex), y - float(kEyeY));
                        const QString at = describePixel(before, img, x, y, offset);
                        // The check reaches to half a pixel inside the radius, so 7.5 for a radius
                        // of 8. It does not ask whether the pixel was red before: the catchlight
                        // belongs to the pupil and is held to the same limit as the rest.
                        if (d <= pupilRadius - 0.5f)
                            QVERIFY2(redLead(img, x, y) <= irisLead + 6, qPrintable(at + " keeps its red"));
                        else if (d > kIris + 1)
                            for (int c = 0; c < 3; ++c)
                                QVERIFY2(img.get(x, y, c) == before.get(x, y, c),
                                         qPrintable(at + " changed"));
                    }
        }
    }

    // Pupils blurred into a dark iris, as a small pupil or an enlarged photo
    // shows them, are found and lose their red whatever the flash's red: an
    // orange one has, through most of its disc, more blue than a seventh of
    // its red, and a rim fading below the red a bright orange has. The iris
    // beyond the blur, the whites, the lids and the skin keep every pixel.
    void blurredPupilsLoseTheirRed_data()
    {
        // The pupil's size and the iris are the same in each row, so the rows vary only the red,
        // the gaze and the blur. A soft width of 3 on a radius of 5 means that most of the disc is
        // a blend.
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("gazeX");
        QTest::addColumn<float>("soft");
        // Halfway across the rim, leaving the falloff of light aside, the orange {235, 105, 30}
        // and the iris {70, 52, 40} mix to about {152, 78, 35}. The blue share of red rises from
        // 0.13 to 0.23, so the rim is a duller colour than the middle and would fail a rule made
        // for bright orange.
        QTest::newRow("orange-red") << Rgb{235, 105, 30} << 0.0f << 3.0f;
        // Turned by 7, the blurred rim reaches up to 13.5 pixels from the opening's middle. The
        // iris goes with it, so its outer part is clear of the blur on either side, but the white
        // is now close on one of them.
        QTest::newRow("orange-red, looking aside") << Rgb{235, 105, 30} << 7.0f << 3.0f;
        // With a soft width of 2 the full red reaches out to 4 pixels and the rim ends at 6. It
        // sits between the sharp pupils of the earlier tests and the blurrier rows here, where the
        // solid middle is only 3.5 pixels.
        QTest::newRow("orange-red, less blurred") << Rgb{235, 105, 30} << 0.0f << 2.0f;
        QTest::newRow("deep red") << Rgb{200, 40, 45} << 0.0f << 3.0f;
        // The pink's middle leads by 75, and halfway through the rim the lead is near 45 before
        // the light's falloff. It is the weakest red of this set, so it is the row where the rim
        // first sinks into the iris's own colour.
        QTest::newRow("pink-red at 1.5 times") << Rgb{225, 145, 150} << 0.0f << 3.0f;
    }

    void blurredPupilsLoseTheirRed()
    {
        QFETCH(Rgb, red);
        QFETCH(float, gazeX);
        QFETCH(float, soft);
        const float radius = 5;
        const float irisLead = kDarkIris.r - std::max(kDarkIris.g, kDarkIris.b);
        // The same blurred eye is searched with an exact outline and with one that is off by three
        // pixels. Blur makes the pupil's edge hard to place, so the shift shows whether the result
        // leans on the outline instead of on the pupil itself.
        for (float offset : {0.0f, 3.0f}) {
            const TestImage plain = face(kDarkIris, kDarkIris, 0, gazeX, 0, kDarkLash);
            TestImage img = plain;
            drawFlashPupils(img, red, radius, gazeX, 0, soft);
            const TestImage before = img;
            // Finding the pupil comes first: with this much blur an orange disc may fail a test of
            // shape or of colour and be left alone, which shows as a count below 2.
            QCOMPARE(correctInEyes(img, offset), 2);
            for (int ex : kEyeX)
                for (int y = kEyeY - 12; y <= kEyeY + 12; ++y)
                    for (int x = ex - 30; x <= ex + 30; ++x) {
                        // The halves cancel, so this is the distance from the pixel to the pupil's
                        // middle at the gaze used for drawing. Leaving gazeX out would measure
                        // from the iris's resting place and judge the wrong pixels in the row that
                        // looks aside.
                        const float d = std::hypot(x + 0.5f - (ex + 0.5f + gazeX), y + 0.5f - (kEyeY + 0.5f));
                        const QString at = QStringLiteral("%1,%2 (offset %3)").arg(x).arg(y).arg(offset);
                        // The disc itself, its catchlight aside.
                        if (d <= radius - 0.5f && redLead(before, x, y) > irisLead + 6)
                            QVERIFY2(redLead(img, x, y) <= irisLead + 6, qPrintable(at + " keeps its red"));
                        // The rim ends at radius + soft / 2, so 6.5 for the blurriest rows, and
                        // the limit is 10.5. The four pixels between are open, which is wider than
                        // the iris's remaining ring: what is held unchanged is mostly white, lash,
                        // lid and skin.
                        if (d > radius + soft + 2.5f)
                            for (int c = 0; c < 3; ++c)
                                QVERIFY2(img.get(x, y, c) == before.get(x, y, c),
                                         qPrintable(at + " changed"));
                    }
        }
    }

    // A soft rim is a blend of the pupil's red and the iris: corrected, it
    // keeps the iris's part and loses only the pupil's, so the dark pupil
    // fades into a light iris as the lens drew it. Turning every rim pixel
    // that is more pupil than iris wholly dark would leave a black edge
    // where the blend crosses half, as ragged as the pixels that cross it.
    void aSoftRimFadesIntoALightIris_data()
    {
        // Both irises are light and warm, so a darkened rim would show clearly against them. With
        // a dark iris the same mistake would hardly be visible, which is why this property has a
        // test of its own.
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<Rgb>("iris");
        // In brightness, weighed by the usual shares of red, green and blue, the light brown comes
        // to about 100 and the hazel to about 119, against a corrected pupil that should be nearly
        // black.
        const Rgb lightBrown{140, 85, 70}, hazel{150, 110, 80};
        QTest::newRow("orange-red, light brown iris") << Rgb{235, 105, 30} << lightBrown;
        QTest::newRow("orange-red, hazel iris") << Rgb{235, 105, 30} << hazel;
        // The deep red is darker than this iris: its luma is about 88 against 100. The rim
        // therefore gets darker toward the pupil even before correction, whereas for orange the
        // pupil is the brighter of the two.
        QTest::newRow("deep red, light brown iris") << Rgb{200, 40, 45} << lightBrown;
    }

    void aSoftRimFadesIntoALightIris()
    {
        QFETCH(Rgb, red);
        QFETCH(Rgb, iris);
        // With radius 6 and a soft width of 3, coverage falls from full at 4.5 pixels to none at
        // 7.5. That band is wide enough to hold many pixels of each share, and it stays within the
        // iris of radius 9.
        const float radius = 6, soft = 3;
        // The weights are the common ones for luma and add up to 1, so the result is on the same 0
        // to 255 scale as the colours. For {140, 85, 70} they give 41.9 + 49.9 + 8.0, or 99.7.
        const float irisLuma = 0.299f * iris.r + 0.587f * iris.g + 0.114f * iris.b;
        const TestImage plain = face(iris, iris, 0, 0, 0, kDarkLash);
        TestImage img = plain;
        drawFlashPupils(img, red, radius, 0, 0, soft);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        // The pixels that really enter the comparison are counted, so that the test cannot pass
        // because the range of shares was never met.
        int rim = 0;
        // The loops go by the iris's radius, nine pixels each way. At this gaze the opening's rim
        // lies further out than the pupil's blur, so no pixel of the band is hidden by a lid, and
        // drawn coverage can be taken at face value.
        for (int ex : kEyeX)
            for (int y = kEyeY - kIris; y <= kEyeY + kIris; ++y)
                for (int x = ex - kIris; x <= ex + kIris; ++x) {
                    // How much of the pixel the pupil covers, as drawn.
                    const float d = std::hypot(x + 0.5f - (ex + 0.5f), y + 0.5f - (kEyeY + 0.5f));
                    // This repeats the formula of drawFlashPupils() for the default gaze and must
                    // be kept in step with it. It gives the share of the pixel that is pupil, and
                    // so 1 - cover is the share that the iris ought to keep.
                    const float cover = std::clamp((radius - d) / soft + 0.5f, 0.0f, 1.0f);
                    // The ends of the rim are left out, where a small error in the share would
                    // matter more than the blend itself. What remains are distances from about
                    // 4.95 to 7.05 pixels.
                    if (cover < 0.15f || cover > 0.85f)
                        continue;
                    ++rim;
                    // The corrected colour is scaled up by 255 to match irisLuma. At half coverage
                    // the light brown iris must still give 0.5 x 99.7 - 10, so about 40; a rim
                    // pixel turned almost black would fall far below and fail.
                    const float luma = 255 * (0.299f * img.get(x, y, 0) + 0.587f * img.get(x, y, 1) +
                                              0.114f * img.get(x, y, 2));
                    QVERIFY2(
                        luma >= (1 - cover) * irisLuma - 10,
                        qPrintable(lumetta::test::pixelChange(before, img, x, y) +
                                   QStringLiteral(" lost the iris's part (%1 of the pupil)").arg(cover)));
                }
        QVERIFY(rim > 0);
    }

    // A lid margin whose colour a blend of the pupil's red with the iris or
    // the white would give, touching a pupil raised under it: the flash
    // pupil loses its red, and the lid keeps every pixel, beside the pupil's
    // soft rim and beside its catchlight alike (a soft rim fades outward,
    // while the lid beyond the margin is the same colour). A rim pixel as
    // red as the lid may keep its red: it looks like the lid.
    void aLidThatLooksLikeAPupilsRimKeepsItsColour_data()
    {
        // The lid's colour goes to face() as its lash colour, so it fills the ring that touches
        // the opening. The pupil is raised until its soft rim meets that ring, and each row fits
        // the lid's colour to the pupil's blend.
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("gazeY");
        QTest::addColumn<float>("radius");
        QTest::addColumn<Rgb>("lid");
        // The lid is exactly a blend: three tenths of {200, 148, 152} over the dark iris {70, 52,
        // 40} gives 109, 80.8 and 73.6. By its colour alone a pixel of this lid cannot be told
        // from a rim pixel with 30 percent coverage, so its neighbours have to decide.
        QTest::newRow("pink-red at 1.3 times, under a brownish pink lid")
            << Rgb{200, 148, 152} << -5.0f << 5.0f << Rgb{109, 81, 74};
        // The pupil is smaller and a row higher, with its middle at y = 54 and its top at y = 50,
        // the first row of the opening. Its catchlight lies about 1.2 rows above the middle, so
        // the pale lid comes close to pale pixels of the pupil itself.
        QTest::newRow("pink-red at 1.3 times, its catchlight under a pale pink lid")
            << Rgb{200, 148, 152} << -6.0f << 4.0f << Rgb{170, 130, 118};
    }

    void aLidThatLooksLikeAPupilsRimKeepsItsColour()
    {
        QFETCH(Rgb, red);
        QFETCH(float, gazeY);
        QFETCH(float, radius);
        QFETCH(Rgb, lid);
        // The pupil colour is the iris's, so the face holds only iris, white, lid and skin. The
        // same lid colour also fills the lower lash ring, which keeps its colour under the same
        // check.
        const TestImage plain = face(kDarkIris, kDarkIris, 0, 0, gazeY, lid);
        TestImage img = plain;
        // The default soft width of 1.5 applies, and pixels outside the opening are skipped. The
        // lid therefore borders the blend directly but contains none of it, so any change to a lid
        // pixel is an error.
        drawFlashPupils(img, red, radius, 0, gazeY);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = QStringLiteral("%1,%2").arg(x).arg(y);
                // A pixel counts as flashed if any channel differs at all from the plain face.
                // Those pixels leave the unchanged check entirely, and only the ones well inside
                // the pupil get a check of their own.
                bool flashed = false;
                for (int c = 0; c < 3; ++c)
                    flashed = flashed || before.get(x, y, c) != plain.get(x, y, c);
                // The first branch covers the whole image apart from the flash. The second starts
                // 1.5 pixels inside the radius, so at 3.5 or 2.5 from the middle, and compares
                // with the plain face's own lead plus 6. Flashed pixels between the two are left
                // open, as their red may pass for the lid's.
                if (!flashed) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                } else if (partAt(x, y, radius - 1.5f, 0, gazeY) == Part::Pupil) {
                    // The pupil's own red, inside its soft rim.
                    QVERIFY2(redLead(img, x, y) <= redLead(plain, x, y) + 6,
                             qPrintable(at + " keeps its red"));
                }
            }
    }

    // An outline drawn wider than the eye takes in lid skin (colours from a
    // ruddy, older face under a flash): a mauve lower lid and a dark purple
    // outer corner, whose blue stands at or above their green, so they read
    // as red in a pupil's hue about as strong as a pink pupil's. The pink
    // pupil in the opening's middle is still judged against the eye's own
    // white and iris and loses its red, and that lid skin keeps its colour.
    void aPinkPupilIsJudgedByItsEyeNotTheLidTheOutlineTakesIn_data()
    {
        // The lid and the corner are painted inside the opening, unlike in the tests above. The
        // search is thus told that this skin belongs to the eye, as happens when landmarks draw
        // the outline too wide.
        QTest::addColumn<Rgb>("lid");
        QTest::addColumn<Rgb>("corner");
        QTest::addColumn<float>("lidFrom"); // of the opening's half-height below its middle
        // The lid {151, 97, 95} leads by 54, while the pupil drawn below, {204, 152, 156}, leads
        // by 48. The skin is thus redder than the pupil, with green and blue nearly equal. It
        // covers the opening from five rows below the middle down.
        QTest::newRow("mauve lower lid and purple outer corner")
            << Rgb{151, 97, 95} << Rgb{112, 70, 72} << 0.5f;
        // Starting three rows below the middle, the lid fills about a third of the opening. Any
        // measure of the eye's usual colour that simply took the opening as a whole would be
        // pulled toward the lid's lead of 52.
        QTest::newRow("deeper mauve lid over half the opening")
            << Rgb{144, 89, 92} << Rgb{97, 62, 66} << 0.3f;
    }

    void aPinkPupilIsJudgedByItsEyeNotTheLidTheOutlineTakesIn()
    {
        QFETCH(Rgb, lid);
        QFETCH(Rgb, corner);
        QFETCH(float, lidFrom);
        // The eye is dull, as in a face lit by a weak flash: the white leads by 23 and the iris by
        // only 5. Against these two the pupil's 48 is clear, while against the lid it is not,
        // which is the point of the test.
        const Rgb skin{172, 126, 116}, iris{58, 53, 50}, white{144, 121, 113};
        // The pupil is raised by two rows and small enough to end at y = 62 with its rim. The iris
        // of radius 9 goes from y = 49 to 67, so it keeps a good ring between the pupil and the
        // lid below.
        const float radius = 3.5f, gazeY = -2;
        TestImage plain = face(iris, iris, 0, 0, gazeY, kDarkLash, white, kIris, skin);
        for (int ex : kEyeX)
            for (int y = 0; y < plain.height; ++y)
                for (int x = 0; x < plain.width; ++x) {
                    // The offsets are taken from the eye's middle, and the gaze is subtracted only
                    // for the distance to the iris. Pixels of the iris are skipped, so the lid
                    // skin laps around it but does not cover it.
                    const float dx = float(x - ex), dy = float(y - kEyeY);
                    if (!inEllipse(dx, dy, kHalfWidth, kHalfHeight) || std::hypot(dx, dy - gazeY) <= kIris)
                        continue;
                    // The outer corner, away from the nose.
                    if ((ex == kEyeX[0] ? -dx : dx) > kHalfWidth - 9)
                        plain.set(x, y, corner.r / 255, corner.g / 255, corner.b / 255);
                    else if (dy >= lidFrom * kHalfHeight)
                        plain.set(x, y, lid.r / 255, lid.g / 255, lid.b / 255);
                }
        // The flash is added after the skin has been painted, and its soft rim ends 4.25 pixels
        // from the pupil's middle, within the iris. So the painted skin and the flash do not meet,
        // and the skin's pixels are the same in all three images unless the correction touches
        // them.
        TestImage img = plain;
        drawFlashPupils(img, {204, 152, 156}, radius, 0, gazeY);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = describePixel(before, img, x, y, 0);
                // A pixel is beyond the rim if it is more than 6.5 pixels from both middles. That
                // takes in the outer part of the iris as well as the white and the painted skin,
                // so a correction that spreads across the iris fails here too.
                bool beyondRim = true;
                for (int ex : kEyeX)
                    beyondRim = beyondRim && std::hypot(float(x - ex), float(y - kEyeY) - gazeY) > radius + 3;
                if (beyondRim) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                } else if (partAt(x, y, radius - 1.5f, 0, gazeY) == Part::Pupil) {
                    // The limit is a plain 10 here. The iris leads by 5, so this is the iris's
                    // lead with about the same small margin as elsewhere. It is asked of pixels
                    // within 2 of the pupil's middle, where coverage is full.
                    QVERIFY2(redLead(img, x, y) <= 10, qPrintable(at + " keeps its red"));
                }
            }
    }

    // A pink patch in the opening beside the iris (the inner corner's pink
    // as the gaze turns, a lid margin the landmarks let in), larger than the
    // pupil and less red: the pupil is the one corrected, and the patch keeps
    // its colour.
    void thePupilNotAPinkPatchBesideItIsCorrected_data()
    {
        QTest::addColumn<Rgb>("pink");
        // QRect's right() and bottom() are the last column and row inside it, one less than left
        // plus width. The loops below therefore use <=: QRect(4, 2, 7, 4) gives columns 4 to 10
        // and rows 2 to 5 relative to the eye's middle.
        QTest::addColumn<QRect>("patch"); // about each eye's middle
        // The patch leads by 60 and the pupil, {200, 40, 45}, by 155. The patch is a solid block
        // at full strength while the pupil fades at its rim, so a choice made by area alone could
        // go wrong where one made by redness does not.
        QTest::newRow("pink at 1.4 times") << Rgb{205, 140, 145} << QRect(4, 2, 7, 4);
        // A lighter patch with the same lead of 60: its red of 215 is brighter than the pupil's.
        // It rules out a choice by brightness of red, since the pupil is redder only in relation
        // to its own green and blue.
        QTest::newRow("pale pink at 1.4 times") << Rgb{215, 150, 155} << QRect(4, 2, 7, 4);
    }

    void thePupilNotAPinkPatchBesideItIsCorrected()
    {
        QFETCH(Rgb, pink);
        QFETCH(QRect, patch);
        // The pupil's middle is three rows up and its soft rim ends 3.75 pixels from it. The
        // nearest patch pixel, four across and two down from the eye's middle, is 6.4 away, so the
        // two stay apart with iris between them.
        const float radius = 3;
        TestImage img = face(kDarkIris, kDarkIris, 0, 0, -3, kDarkLash);
        // The patch lies at the same offsets in both eyes, not mirrored. In the left eye it is on
        // the side of the nose and in the right one on the outer side, and it covers some of the
        // iris and some of the white.
        for (int ex : kEyeX)
            for (int y = kEyeY + patch.top(); y <= kEyeY + patch.bottom(); ++y)
                for (int x = ex + patch.left(); x <= ex + patch.right(); ++x)
                    img.set(x, y, pink.r / 255, pink.g / 255, pink.b / 255);
        drawFlashPupils(img, {200, 40, 45}, radius, 0, -3);
        const TestImage before = img;
        // The count is the same whether the pupil or the patch was picked in each eye, so it
        // cannot decide the matter by itself. The checks that follow tell which of the two was
        // corrected.
        QCOMPARE(correctInEyes(img), 2);
        for (int ex : kEyeX) {
            // Only the pupil's middle pixel is looked at, because this test is about the choice
            // between two candidates. How fully a disc and its rim are cleared is tested above.
            QVERIFY2(redLead(img, ex, kEyeY - 3) < 10, "the pupil keeps its red");
            for (int y = kEyeY + patch.top(); y <= kEyeY + patch.bottom(); ++y)
                for (int x = ex + patch.left(); x <= ex + patch.right(); ++x)
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c),
                                 qPrintable(QStringLiteral("%1,%2 changed").arg(x).arg(y)));
        }
    }

    // A pale pink pupil above the lower lid, whose margin in the lashes'
    // shadow shows a pink redder than the pupil's, slanting along the
    // opening under the iris in a line far wider than tall that fills under
    // half its bounds: the pupil loses its red and the lid keeps its colour.
    void aPalePupilAboveAPinkLidMarginIsTheOneCorrected_data()
    {
        // The sign of the slope decides which end of the margin is higher. Both eyes use the same
        // sign and the same horizontal positions, so in each the line climbs or falls from left to
        // right.
        QTest::addColumn<int>("slope"); // rows the margin climbs toward the outer corner
        QTest::addColumn<float>("gazeX");
        // With a slope of 4 the line's top row goes from y = 65 at its left end to y = 61 at its
        // right end. The pupil looks ahead, so its rim ends a few pixels to the left of the high
        // end.
        QTest::newRow("margin climbing outward, gaze ahead") << 4 << 0.0f;
        // With -4 it is the left end that lies at y = 61 and the right end at y = 65. The gaze of
        // 2 moves the pupil away from the high end, which keeps the margin and the pupil's rim
        // from touching.
        QTest::newRow("margin falling outward, gaze aside") << -4 << 2.0f;
    }

    void aPalePupilAboveAPinkLidMarginIsTheOneCorrected()
    {
        QFETCH(int, slope);
        QFETCH(float, gazeX);
        // A ruddy face's skin, a dark iris, the lashes' shadow along the
        // lower lid and the margin's pink, as a portrait's flash showed them.
        const Rgb skin{185, 112, 100}, iris{45, 30, 28}, shadow{62, 34, 30}, margin{194, 127, 121};
        // The iris of radius 7 is smaller than usual and raised by two, so it ends at y = 65. The
        // margin crosses its lower part, which puts the pink within the iris's outline and close
        // to where a pupil could be.
        const float radius = 3, gazeY = -2, irisRadius = 7;
        // The margin's {194, 127, 121} leads by 67 and the pupil's {196, 151, 148} by 45. Judged
        // by red alone the margin would win, so the choice must rest on shape or place.
        TestImage img = face(iris, iris, 0, gazeX, gazeY, kDarkLash, kWhite, irisRadius, skin);
        // Twelve pixels along, three rows thick, climbing `slope` rows, in a
        // band of shadow two pixels wider each way.
        auto marginAt = [&](int x, int y, int widen) {
            // The line runs from four pixels left of the eye's middle to seven right of it. Its 12
            // x 3 pixels lie in a box 12 wide and 7 high, so 36 of 84 cells, or 43 percent, are
            // filled; a round pupil fills far more of its own box.
            for (int ex : kEyeX) {
                const int along = x - (ex - 4);
                if (along < -widen || along >= 12 + widen)
                    continue;
                // The step is held between 0 and 11 so that the widened band, which starts two
                // pixels earlier and ends two later, continues level at both ends rather than
                // following the slope outward.
                const int step = std::clamp(along, 0, 11);
                // The division truncates, so the line moves in whole rows. For a negative slope,
                // adding it once lifts the whole line by that much: at step 0 the top is 65 - 0 -
                // 4 = 61, and at step 11 it is 65 + 4 - 4 = 65. Either slope thus keeps the line
                // within y 61 to 67.
                const int top = kEyeY + 5 - (slope * step) / 11 + std::min(slope, 0);
                if (y >= top - widen && y < top + 3 + widen)
                    return true;
            }
            return false;
        };
        // The margin is tested before its wider band, so it is not painted over by the shadow. The
        // shadow is kept off plain skin but does fall on iris, white and lash, which leaves a dark
        // border between the pink and the rest of the eye.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (marginAt(x, y, 0))
                    img.set(x, y, margin.r / 255, margin.g / 255, margin.b / 255);
                else if (marginAt(x, y, 2) && partAt(x, y, 0, gazeX, gazeY, irisRadius) != Part::Skin)
                    img.set(x, y, shadow.r / 255, shadow.g / 255, shadow.b / 255);
        // The pupil goes on last, over any shadow that reached its place. Its rim ends 3.75 pixels
        // from a middle at y = 58, so above the rows the margin takes up in those columns.
        drawFlashPupils(img, {196, 151, 148}, radius, gazeX, gazeY);
        const TestImage before = img;
        // As with the pink patch above, a count of 2 would also come out if the margin had been
        // picked in both eyes. The checks on the margin and on the pupil's middle show which was
        // taken.
        QCOMPARE(correctInEyes(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = describePixel(before, img, x, y, 0);
                // The margin is found again with the function that painted it, so the check covers
                // exactly its pixels. The shadow around it is not checked, nor is the iris,
                // because the test asks only which of the two pinks was corrected.
                if (marginAt(x, y, 0)) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c),
                                 qPrintable(at + ": the lid changed"));
                } else if (partAt(x, y, radius - 1.5f, gazeX, gazeY) == Part::Pupil) {
                    // The limit of 10 lies under the iris's own lead of 15, so the middle must
                    // come out darker in colour than the iris. It is asked within 1.5 pixels of
                    // the middle, where this small pupil is fully covered.
                    QVERIFY2(redLead(img, x, y) <= 10, qPrintable(at + " keeps its red"));
                }
            }
    }

    // Red that is no pupil: a red spot at the rim of the opening (a lid's red
    // showing where the landmarks fall short, a blood vessel in the corner),
    // and a stretch of the upper lid's margin, a red too dark to be any lit
    // pupil's, over the top of a dark iris.
    void redAtTheRimOfTheOpeningIsLeftAlone_data()
    {
        // Both rows describe red that must be left alone, and the test draws the same normal dark
        // eye around it. The rectangles are relative to each eye's middle and inside the opening,
        // so the search does get to see them.
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<QRect>("patch"); // about each eye's middle
        // The colour is the deep red that the tests above accept as a pupil, and the patch is
        // square and compact. It covers columns 16 to 20 of an opening 24 wide, away from the
        // iris, which ends at 9; only its place speaks against it.
        QTest::newRow("red spot at the rim") << Rgb{200, 40, 45} << QRect(16, -2, 5, 5);
        // This red is six times its green but only 48 on the scale, with a lead of 40. It covers
        // two rows, 8 and 7 above the middle, inside the dark iris, so its place would suit a
        // raised pupil; its darkness and flat shape do not.
        QTest::newRow("dark red lid margin over the iris") << Rgb{48, 8, 7} << QRect(-2, -8, 4, 2);
    }

    void redAtTheRimOfTheOpeningIsLeftAlone()
    {
        QFETCH(Rgb, red);
        QFETCH(QRect, patch);
        // The eye has a dark pupil of radius 4 besides the red patch. The patch is then an extra
        // beside a normal pupil, as in life, and not the only dark or coloured thing in the iris.
        TestImage img = face(kDarkPupil, kDarkIris, 4);
        for (int ex : kEyeX)
            for (int y = kEyeY + patch.top(); y <= kEyeY + patch.bottom(); ++y)
                for (int x = ex + patch.left(); x <= ex + patch.right(); ++x)
                    img.set(x, y, red.r / 255, red.g / 255, red.b / 255);
        const TestImage before = img;
        // Zero is expected from both eyes at once, and -1 from a refused opening would not pass.
        // The comparison of whole buffers that follows also rules out a change made without a
        // region being reported.
        QCOMPARE(correctInEyes(img), 0);
        QVERIFY(img.bytes == before.bytes);
    }

    // A small orange-red pupil (radius under two pixels, in an iris under
    // four) whose catchlight spills a pale orange glow over its left half,
    // too blue for a pupil's red, as a flash photo of a face at a distance
    // records it: what shows of the pupil's red is its right part, the
    // glow lies just past it, and the iris rings the two. The pupil is
    // found and every pixel of it that shows red, the glow's side too,
    // loses its red; nothing past its iris changes.
    void aPupilHalfUnderItsCatchlightsGlowIsFound()
    {
        // The colours are local to this test because the eye is copied from a photo in miniature.
        // The iris leads by 18 like kDarkIris but is darker, and the white is a dull grey that
        // leads by 9.
        constexpr Rgb skin{110, 85, 73}, white{172, 163, 158}, iris{52, 34, 24};
        // The pupil and its glow, a pixel each, about the iris's middle.
        struct Spot {
            // Positions are offsets from the iris's middle, one pixel each. A list of single
            // pixels is used since at this size each one matters and no formula for a disc would
            // give their uneven colours.
            int dx, dy;
            Rgb c;
        };
        // The glow's pixels differ widely: {252, 147, 85} still leads by 105, but {231, 198, 182}
        // leads by 33 and is under 1.2 times its green, so by showsRed() it is not red. The pixel
        // to the right of the middle, {87, 43, 44}, is the pupil's dim far rim.
        const Spot pupil[] = {
            {0, -1, {219, 98, 31}},    {0, 0, {235, 105, 30}},    {1, 0, {87, 43, 44}},
            {-1, -1, {246, 198, 168}}, {-2, -1, {231, 198, 182}}, {-1, 0, {252, 147, 85}},
            {-2, 0, {233, 142, 90}},   {-2, 1, {140, 72, 21}},    {-1, 1, {159, 74, 29}},
        };
        const int cx = 20, cy = 12;
        // The opening is four rows high on either side and the iris 3.8, so the iris nearly fills
        // the opening's height. The pupil's nine pixels lie within two columns and one row of the
        // middle, well inside it.
        const float halfWidth = 9, halfHeight = 4, irisRadius = 3.8f;
        TestImage img(40, 24);
        // The eye is drawn first and any listed pixel then replaces what was there, so the order
        // of the two steps inside the lambda matters. The edges are hard, as the photo's softness
        // is already in the listed colours.
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            const float dx = float(x - cx), dy = float(y - cy);
            Rgb c = inEllipse(dx, dy, halfWidth, halfHeight)
                        ? (std::hypot(dx, dy) <= irisRadius ? iris : white)
                        : skin;
            for (const Spot &s : pupil)
                if (x == cx + s.dx && y == cy + s.dy)
                    c = s.c;
            r = c.r / 255;
            g = c.g / 255;
            b = c.b / 255;
        });
        const TestImage before = img;
        // The slack of 2 is in proportion to the small eye; the larger drawn eyes use 3 or more.
        // One region is expected, so the orange part and the glow must not be reported as two
        // pupils.
        QCOMPARE(correctInOpening(img, float(cx), float(cy), halfWidth, halfHeight, 2), 1);
        // The iris leads by 52 - 34 = 18, so a pixel has to lead by 43 to count as showing red.
        // The same sum gives the plain 43 used with other patches.
        const float irisLead = iris.r - std::max(iris.g, iris.b);
        // Red as an eye shows it: well above the iris's own red.
        const float redAbove = irisLead + 25;
        // Each listed pixel that showed red must no longer do so, whichever side of the pupil it
        // lies on. The palest glow pixel is exempt because it did not show red in the first place.
        for (const Spot &s : pupil)
            if (showsRed(before, cx + s.dx, cy + s.dy, redAbove))
                QVERIFY2(!showsRed(img, cx + s.dx, cy + s.dy, redAbove),
                         qPrintable(lumetta::test::pixelChange(before, img, cx + s.dx, cy + s.dy) +
                                    " keeps its red"));
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                // The two pixels at the heart of the red, the middle and the one above it, are
                // held to a stricter limit: a lead of 24, instead of merely ceasing to show red.
                // Pixels more than 4.8 from the middle must be unchanged; the iris between is
                // open.
                if (x == cx && (y == cy || y == cy - 1))
                    QVERIFY2(redLead(img, x, y) <= irisLead + 6, qPrintable(at + " keeps its red"));
                else if (std::hypot(float(x - cx), float(y - cy)) > irisRadius + 1)
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
            }
    }

    // The same pupil as a flash photo records it behind glasses, a face at a
    // distance, its eye's own pixels: the glow borders the dark iris on its
    // far side, so the glow is no pale spot inside the red. Every pixel that
    // shows red loses it, the glow's side too; nothing past the opening
    // changes.
    // A small orange pupil of a flash photo behind glasses, with its
    // catchlight's glow and its dim rim on the slant from its middle: those
    // pixels lose their red too. Along such a ray a step may round to the
    // pixel it left, whose lead is then no fall.
    void aSmallPupilsSlantingRimLosesItsRed()
    {
        // The patch is square, and one constant serves for its width, its height and the region's
        // reference size below. It is the whole image, so there is no surrounding colour to
        // choose.
        constexpr int n = 21;
        // clang-format off
        const Rgb patch[n][n] = {
            {{86, 79, 63}, {99, 89, 77}, {103, 90, 82}, {90, 79, 75}, {71, 61, 59}, {50, 42, 39}, {39, 32, 26}, {41, 34, 26}, {108, 88, 89}, {135, 115, 114}, {134, 115, 109}, {121, 99, 86}, {132, 110, 89}, {153, 129, 105}, {157, 131, 108}, {152, 127, 107}, {131, 104, 87}, {129, 102, 83}, {133, 106, 89}, {130, 108, 95}, {117, 87, 79}},
            {{101, 100, 82}, {66, 60, 46}, {36, 28, 17}, {27, 18, 9}, {38, 31, 21}, {76, 69, 59}, {119, 112, 104}, {141, 134, 126}, {151, 125, 110}, {135, 109, 94}, {139, 114, 94}, {154, 128, 103}, {151, 121, 93}, {139, 106, 75}, {139, 105, 77}, {147, 113, 86}, {155, 119, 95}, {139, 105, 78}, {135, 99, 75}, {143, 112, 92}, {140, 103, 87}},
            {{30, 12, 12}, {39, 18, 17}, {70, 45, 40}, {115, 89, 76}, {146, 120, 103}, {160, 135, 115}, {163, 135, 121}, {159, 129, 119}, {158, 130, 109}, {149, 121, 99}, {142, 114, 90}, {142, 111, 83}, {142, 107, 79}, {145, 108, 79}, {146, 109, 80}, {143, 106, 77}, {146, 109, 82}, {136, 99, 73}, {140, 99, 77}, {140, 106, 79}, {144, 103, 81}},
            {{77, 58, 52}, {115, 92, 84}, {136, 110, 97}, {142, 116, 93}, {153, 128, 98}, {157, 131, 104}, {160, 131, 113}, {175, 143, 132}, {177, 148, 132}, {163, 134, 116}, {148, 117, 97}, {139, 107, 86}, {137, 101, 79}, {132, 94, 71}, {132, 95, 69}, {136, 100, 74}, {129, 93, 67}, {131, 95, 73}, {133, 95, 74}, {137, 106, 78}, {147, 109, 86}},
            {{141, 110, 89}, {140, 108, 87}, {146, 111, 89}, {152, 118, 91}, {153, 122, 91}, {154, 123, 95}, {159, 126, 109}, {165, 131, 122}, {151, 122, 114}, {139, 110, 102}, {125, 95, 85}, {122, 88, 78}, {121, 85, 73}, {115, 79, 65}, {112, 79, 62}, {118, 87, 67}, {115, 84, 64}, {115, 83, 62}, {121, 86, 64}, {124, 94, 70}, {137, 100, 81}},
            {{149, 107, 82}, {144, 99, 76}, {145, 100, 79}, {145, 103, 78}, {137, 102, 72}, {134, 101, 70}, {128, 96, 73}, {119, 88, 70}, {124, 98, 97}, {122, 94, 91}, {106, 77, 73}, {101, 68, 63}, {112, 74, 71}, {109, 74, 68}, {100, 70, 59}, {102, 74, 60}, {105, 76, 62}, {110, 79, 58}, {117, 85, 60}, {116, 88, 67}, {117, 81, 65}},
            {{133, 91, 69}, {135, 93, 69}, {132, 90, 65}, {124, 87, 60}, {121, 87, 60}, {121, 93, 71}, {124, 96, 82}, {124, 97, 90}, {130, 114, 117}, {141, 118, 128}, {125, 100, 106}, {97, 77, 76}, {98, 77, 72}, {104, 75, 77}, {99, 74, 70}, {85, 69, 56}, {97, 75, 64}, {98, 79, 62}, {107, 80, 63}, {112, 77, 58}, {106, 75, 54}},
            {{124, 86, 65}, {120, 84, 62}, {113, 77, 53}, {109, 77, 52}, {113, 87, 64}, {113, 90, 72}, {105, 85, 74}, {99, 80, 76}, {57, 56, 62}, {78, 72, 72}, {66, 59, 51}, {35, 25, 36}, {35, 25, 26}, {51, 38, 47}, {50, 39, 35}, {64, 54, 52}, {66, 49, 42}, {74, 56, 44}, {79, 56, 42}, {98, 67, 49}, {103, 72, 52}},
            {{120, 83, 65}, {114, 79, 60}, {110, 79, 59}, {111, 84, 65}, {108, 87, 70}, {92, 74, 62}, {60, 45, 40}, {28, 16, 16}, {16, 18, 30}, {56, 55, 73}, {54, 47, 63}, {27, 14, 32}, {37, 28, 21}, {39, 30, 33}, {61, 49, 51}, {64, 49, 46}, {53, 38, 33}, {47, 30, 22}, {57, 35, 22}, {74, 47, 30}, {90, 59, 39}},
            {{114, 75, 60}, {116, 80, 64}, {101, 72, 58}, {86, 60, 47}, {78, 58, 47}, {67, 50, 43}, {50, 36, 35}, {51, 32, 31}, {230, 196, 176}, {245, 193, 164}, {216, 87, 21}, {55, 17, 10}, {47, 35, 11}, {40, 26, 25}, {78, 55, 71}, {84, 57, 40}, {78, 55, 47}, {68, 45, 37}, {73, 50, 34}, {76, 49, 30}, {91, 60, 42}},
            {{116, 79, 61}, {106, 73, 58}, {82, 56, 41}, {94, 75, 61}, {127, 111, 98}, {98, 83, 76}, {47, 36, 32}, {70, 42, 29}, {231, 134, 82}, {249, 137, 78}, {232, 93, 20}, {86, 40, 41}, {59, 43, 43}, {68, 56, 32}, {104, 82, 71}, {98, 64, 55}, {111, 78, 61}, {114, 82, 69}, {103, 75, 54}, {101, 73, 52}, {106, 75, 57}},
            {{107, 74, 55}, {95, 68, 51}, {91, 72, 57}, {137, 121, 106}, {180, 166, 153}, {140, 126, 115}, {63, 53, 43}, {33, 24, 15}, {139, 65, 16}, {157, 67, 23}, {63, 49, 100}, {103, 84, 139}, {100, 82, 96}, {90, 70, 45}, {114, 87, 57}, {133, 95, 84}, {125, 84, 64}, {116, 79, 60}, {109, 77, 56}, {108, 76, 55}, {101, 73, 52}},
            {{96, 59, 43}, {98, 69, 53}, {110, 88, 74}, {118, 99, 85}, {114, 95, 81}, {107, 88, 74}, {94, 76, 62}, {76, 60, 47}, {102, 86, 60}, {98, 82, 83}, {111, 96, 127}, {133, 115, 165}, {144, 117, 160}, {143, 109, 108}, {128, 88, 62}, {130, 88, 72}, {117, 76, 58}, {113, 81, 60}, {123, 92, 72}, {125, 92, 73}, {113, 86, 65}},
            {{100, 56, 43}, {94, 56, 45}, {105, 75, 65}, {104, 77, 66}, {87, 59, 48}, {100, 70, 59}, {121, 91, 80}, {111, 85, 72}, {137, 115, 102}, {107, 91, 78}, {204, 196, 194}, {255, 247, 255}, {156, 127, 194}, {143, 97, 144}, {155, 108, 114}, {138, 98, 72}, {134, 97, 81}, {124, 96, 75}, {125, 98, 81}, {113, 80, 63}, {86, 59, 38}},
            {{96, 63, 44}, {99, 63, 51}, {100, 63, 55}, {109, 69, 67}, {118, 79, 74}, {115, 77, 66}, {119, 82, 66}, {136, 99, 80}, {140, 113, 120}, {148, 130, 120}, {186, 179, 161}, {219, 204, 235}, {210, 171, 238}, {207, 149, 210}, {133, 78, 109}, {142, 108, 73}, {144, 108, 94}, {125, 99, 84}, {84, 64, 53}, {57, 38, 31}, {41, 24, 16}},
            {{114, 72, 60}, {114, 72, 58}, {112, 69, 53}, {115, 72, 55}, {124, 81, 64}, {127, 85, 69}, {127, 88, 71}, {133, 96, 78}, {140, 99, 81}, {135, 109, 76}, {114, 106, 87}, {172, 169, 180}, {255, 251, 255}, {241, 213, 253}, {125, 92, 161}, {102, 87, 90}, {77, 52, 56}, {50, 29, 26}, {54, 34, 25}, {73, 54, 39}, {93, 70, 52}},
            {{123, 81, 69}, {124, 82, 68}, {122, 79, 62}, {118, 77, 57}, {117, 79, 58}, {117, 80, 61}, {116, 83, 64}, {117, 86, 68}, {129, 90, 59}, {137, 111, 88}, {128, 124, 99}, {151, 158, 150}, {190, 188, 209}, {172, 153, 208}, {110, 85, 142}, {63, 52, 48}, {55, 36, 42}, {61, 36, 39}, {87, 60, 53}, {115, 89, 72}, {131, 99, 78}},
            {{110, 82, 60}, {111, 82, 66}, {117, 84, 75}, {123, 90, 83}, {126, 96, 86}, {131, 103, 91}, {135, 112, 98}, {138, 116, 102}, {134, 105, 97}, {135, 116, 110}, {108, 105, 86}, {79, 80, 72}, {96, 88, 103}, {156, 131, 160}, {148, 115, 132}, {76, 47, 29}, {100, 72, 61}, {116, 82, 72}, {128, 90, 79}, {130, 90, 78}, {123, 79, 66}},
            {{108, 93, 60}, {106, 87, 70}, {111, 87, 83}, {117, 93, 93}, {117, 94, 88}, {111, 89, 78}, {100, 80, 69}, {92, 72, 65}, {71, 51, 50}, {49, 36, 27}, {36, 29, 13}, {43, 33, 21}, {60, 42, 28}, {91, 65, 50}, {113, 77, 65}, {127, 87, 62}, {129, 84, 61}, {124, 82, 60}, {127, 80, 64}, {130, 78, 67}, {140, 88, 77}},
            {{83, 68, 39}, {79, 60, 43}, {73, 53, 46}, {66, 43, 37}, {57, 33, 21}, {52, 26, 13}, {48, 21, 12}, {46, 16, 14}, {46, 33, 17}, {55, 41, 30}, {90, 74, 59}, {123, 100, 86}, {125, 96, 82}, {119, 86, 67}, {122, 85, 59}, {122, 75, 49}, {129, 81, 61}, {126, 81, 60}, {127, 80, 62}, {137, 81, 66}, {152, 99, 83}},
            {{43, 19, 7}, {45, 21, 9}, {46, 23, 9}, {47, 21, 8}, {55, 27, 13}, {76, 44, 33}, {98, 64, 55}, {115, 78, 72}, {121, 97, 69}, {125, 99, 82}, {131, 98, 89}, {125, 87, 78}, {112, 73, 58}, {114, 78, 56}, {135, 93, 71}, {142, 85, 76}, {138, 88, 77}, {136, 88, 74}, {138, 89, 72}, {136, 88, 68}, {132, 84, 64}},
        };
        // clang-format on
        TestImage img(n, n);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            r = patch[y][x].r / 255;
            g = patch[y][x].g / 255;
            b = patch[y][x].b / 255;
        });
        // No search takes place in this test. The region is written by hand, so that the
        // correction alone is tested and a change in what the search reports cannot hide or cause
        // a failure here.
        const TestImage before = img;
        // The pupil as the search in its eye gives it: its middle, its
        // radius and the eye's own red (a lead of 13).
        ReRegion pupil{};
        // The middle is pixel (10, 10), {232, 93, 20}, the reddest of the pupil with a lead of
        // 139. Its position, radius and box have to agree with each other, as a search would
        // report them.
        pupil.centreX = 10;
        pupil.centreY = 10;
        pupil.radius = 2;
        // The box starts at 8 and is 5 wide, so it covers 8 to 12, which is the middle plus and
        // minus the radius of 2 in both directions.
        pupil.x = 8;
        pupil.y = 8;
        pupil.width = pupil.height = 5;
        pupil.score = 100;
        // The region is measured against a photo of the image's own size, so its positions and
        // radius apply to the pixels as they stand. Another reference size would mean that they
        // are to be scaled first.
        pupil.referenceWidth = n;
        pupil.referenceHeight = n;
        pupil.eyeFloor = 14;
        ReListHead regions;
        ReListInit(&regions);
        // The list must be set up before anything is inserted, and the insertion is checked,
        // because an empty list would leave the image untouched and the failure would then seem to
        // come from the correction.
        QCOMPARE(ReListInsert(&regions, &pupil), RE_OK);
        const RedEyeImageDesc d = describe(img);
        QCOMPARE(correctEveryRegion(d, &regions), 1);
        // The limit is lower than the 43 used for the searched patches, since the pupil's dim rim
        // is what matters here. The pixel up and to the right of the middle, {55, 17, 10}, leads
        // by only 38.
        const float redAbove = 30;
        // The red pixels met are counted, so the test cannot pass on a patch that holds none.
        // Eight of the 13 pixels within the radius show red at this limit.
        int red = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                const float r = std::hypot(float(x - 10), float(y - 10));
                // Only red within the region's own radius must go. From 2 to 7 pixels nothing is
                // asked, as the correction may follow the glow a little way, and from 7 on each
                // pixel must be as it was.
                if (r <= 2 && showsRed(before, x, y, redAbove)) {
                    ++red;
                    QVERIFY2(!showsRed(img, x, y, redAbove), qPrintable(at + " keeps its red"));
                } else if (r >= 7) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                }
            }
        // Six is asked for although there are eight, so small edits to the patch do not break the
        // test, while one that lost the pupil, or a middle moved off it, would.
        QVERIFY(red >= 6);
    }

    void aPupilHalfUnderItsGlowLosesAllItsRed()
    {
        // The patch is 17 x 11 and is placed so that the pupil's brightest red, cell (8, 5) with
        // {235, 105, 30}, becomes pixel (20, 12). Here the search runs as well, unlike in the test
        // before, which starts from a region written by hand.
        constexpr int pw = 17, ph = 11;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{145, 100, 79}, {145, 103, 78}, {137, 102, 72}, {134, 101, 70}, {128, 96, 73}, {119, 88, 70},
             {124, 98, 97}, {122, 94, 91}, {106, 77, 73}, {101, 68, 63}, {112, 74, 71}, {109, 74, 68},
             {100, 70, 59}, {102, 74, 60}, {105, 76, 62}, {110, 79, 58}, {117, 85, 60}},
            {{132, 90, 65}, {124, 87, 60}, {121, 87, 60}, {121, 93, 71}, {124, 96, 82}, {124, 97, 90},
             {130, 114, 117}, {141, 118, 128}, {125, 100, 106}, {97, 77, 76}, {98, 77, 72}, {104, 75, 77},
             {99, 74, 70}, {85, 69, 56}, {97, 75, 64}, {98, 79, 62}, {107, 80, 63}},
            {{113, 77, 53}, {109, 77, 52}, {113, 87, 64}, {113, 90, 72}, {105, 85, 74}, {99, 80, 76},
             {57, 56, 62}, {78, 72, 72}, {66, 59, 51}, {35, 25, 36}, {35, 25, 26}, {51, 38, 47},
             {50, 39, 35}, {64, 54, 52}, {66, 49, 42}, {74, 56, 44}, {79, 56, 42}},
            {{110, 79, 59}, {111, 84, 65}, {108, 87, 70}, {92, 74, 62}, {60, 45, 40}, {28, 16, 16},
             {16, 18, 30}, {56, 55, 73}, {54, 47, 63}, {27, 14, 32}, {37, 28, 21}, {39, 30, 33},
             {61, 49, 51}, {64, 49, 46}, {53, 38, 33}, {47, 30, 22}, {57, 35, 22}},
            {{101, 72, 58}, {86, 60, 47}, {78, 58, 47}, {67, 50, 43}, {50, 36, 35}, {51, 33, 32},
             {231, 198, 178}, {246, 198, 168}, {219, 98, 31}, {56, 19, 11}, {47, 35, 11}, {40, 26, 25},
             {78, 55, 71}, {84, 57, 40}, {78, 55, 47}, {68, 45, 37}, {73, 50, 34}},
            {{82, 56, 41}, {94, 75, 61}, {127, 111, 98}, {98, 83, 76}, {47, 36, 32}, {70, 44, 30},
             {233, 142, 90}, {252, 147, 85}, {235, 105, 30}, {87, 43, 44}, {59, 43, 43}, {68, 56, 32},
             {104, 82, 71}, {98, 64, 55}, {111, 78, 61}, {114, 82, 69}, {103, 75, 54}},
            {{91, 72, 57}, {137, 121, 106}, {180, 166, 153}, {140, 126, 115}, {63, 53, 43}, {33, 24, 15},
             {140, 72, 21}, {159, 74, 29}, {63, 49, 100}, {103, 84, 139}, {100, 82, 96}, {90, 70, 45},
             {114, 87, 57}, {133, 95, 84}, {125, 84, 64}, {116, 79, 60}, {109, 77, 56}},
            {{110, 88, 74}, {118, 99, 85}, {114, 95, 81}, {107, 88, 74}, {94, 76, 62}, {76, 60, 47},
             {102, 86, 60}, {98, 82, 83}, {111, 96, 127}, {133, 115, 165}, {144, 117, 160}, {143, 109, 108},
             {128, 88, 62}, {130, 88, 72}, {117, 76, 58}, {113, 81, 60}, {123, 92, 72}},
            {{105, 75, 65}, {104, 77, 66}, {87, 59, 48}, {100, 70, 59}, {121, 91, 80}, {111, 85, 72},
             {137, 115, 102}, {107, 91, 78}, {204, 196, 194}, {255, 247, 255}, {156, 127, 194}, {143, 97, 144},
             {155, 108, 114}, {138, 98, 72}, {134, 97, 81}, {124, 96, 75}, {125, 98, 81}},
            {{100, 63, 55}, {109, 69, 67}, {118, 79, 74}, {115, 77, 66}, {119, 82, 66}, {136, 99, 80},
             {140, 113, 120}, {148, 130, 120}, {186, 179, 161}, {219, 204, 235}, {210, 171, 238}, {207, 149, 210},
             {133, 78, 109}, {142, 108, 73}, {144, 108, 94}, {125, 99, 84}, {84, 64, 53}},
            {{112, 69, 53}, {115, 72, 55}, {124, 81, 64}, {127, 85, 69}, {127, 88, 71}, {133, 96, 78},
             {140, 99, 81}, {135, 109, 76}, {114, 106, 87}, {172, 169, 180}, {255, 251, 255}, {241, 213, 253},
             {125, 92, 161}, {102, 87, 90}, {77, 52, 56}, {50, 29, 26}, {54, 34, 25}},
        };
        // clang-format on
        const int ox = 12, oy = 7, cx = ox + 8, cy = oy + 5;
        // This eye is tiny: 12 pixels wide and 6 high, of which the pupil and its glow take up
        // about four columns. A slip of one pixel in place or radius is therefore a large error,
        // and the slack is 2.
        const float halfWidth = 6, halfHeight = 3;
        // The surrounding colour is a brown skin close to the patch's edge, and it fills the 12
        // columns on the left and 11 on the right. The opening lies wholly within the patch, so
        // the search for the eye's own colours does not meet it.
        TestImage img = photoPatch(patch, ox, oy, 40, 24, Rgb{116, 80, 62});
        const TestImage before = img;
        // Exactly one region is expected. The glasses leave bright violet reflections below the
        // eye, such as {210, 171, 238}, but their strongest channel is blue, and none of them may
        // be counted.
        QCOMPARE(correctInOpening(img, float(cx), float(cy), halfWidth, halfHeight, 2), 1);
        // Red as an eye shows it: well above a dark iris's own red.
        const float redAbove = 43;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                // The middle is judged within three pixels, which takes in the glow on the left.
                // Past an ellipse one pixel larger than the opening nothing may change. In
                // between, such as at the lower lid right beside the pupil, the result is left
                // open.
                if (std::hypot(float(x - cx), float(y - cy)) <= 3 && showsRed(before, x, y, redAbove))
                    QVERIFY2(!showsRed(img, x, y, redAbove), qPrintable(at + " keeps its red"));
                else if (!inEllipse(float(x - cx), float(y - cy), halfWidth + 1, halfHeight + 1))
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
            }
    }

    // A small red pupil behind glasses, a face at a distance, resting on its
    // lower lid, whose pale pink margin parts it from the skin below: the
    // disc the search finds it with reaches past the margin into that skin,
    // which leads further than the margin. The pupil loses its red; the skin
    // below the margin keeps every pixel.
    void theSkinPastAPaleLidMarginBelowASmallPupilKeepsItsColour()
    {
        // The pupil is just a few pixels: {210, 105, 100} and {209, 105, 100} lead by over 100,
        // around a catchlight of {250, 247, 244}. Two rows below its middle the skin leads by up
        // to 41, so it is nearly as red as what the check calls red.
        constexpr int pw = 21, ph = 15;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{133, 108, 88}, {141, 109, 88}, {142, 108, 83}, {139, 108, 80}, {138, 109, 79}, {145, 111, 83},
             {152, 115, 86}, {144, 116, 92}, {144, 114, 90}, {139, 109, 85}, {130, 102, 78}, {119, 91, 69},
             {110, 82, 61}, {110, 79, 58}, {114, 82, 61}, {112, 74, 51}, {113, 74, 45}, {111, 76, 56}, {87, 59, 47},
             {55, 35, 24}, {18, 8, 16}},
            {{137, 103, 78}, {141, 100, 78}, {140, 98, 74}, {138, 101, 75}, {139, 103, 77}, {144, 106, 83},
             {150, 108, 86}, {127, 107, 83}, {124, 104, 80}, {124, 102, 78}, {118, 96, 72}, {108, 86, 63},
             {104, 82, 58}, {105, 79, 54}, {103, 76, 49}, {112, 77, 49}, {117, 77, 51}, {118, 79, 62}, {98, 66, 53},
             {43, 18, 11}, {79, 64, 85}},
            {{139, 102, 76}, {146, 105, 83}, {145, 104, 84}, {143, 105, 86}, {141, 104, 86}, {132, 96, 80},
             {124, 86, 73}, {115, 99, 84}, {116, 99, 83}, {115, 96, 81}, {106, 87, 72}, {101, 82, 67}, {107, 86, 69},
             {106, 84, 63}, {102, 76, 53}, {115, 85, 61}, {118, 82, 60}, {121, 85, 71}, {110, 81, 67}, {35, 12, 6},
             {123, 109, 126}},
            {{131, 93, 70}, {121, 86, 67}, {118, 85, 70}, {121, 87, 75}, {119, 87, 76}, {110, 82, 71}, {103, 79, 69},
             {92, 77, 72}, {90, 75, 70}, {80, 65, 60}, {62, 47, 42}, {53, 40, 34}, {58, 43, 36}, {68, 52, 39},
             {84, 67, 51}, {89, 68, 51}, {89, 62, 43}, {96, 68, 54}, {98, 73, 66}, {57, 37, 38}, {47, 36, 44}},
            {{124, 86, 67}, {113, 81, 68}, {104, 74, 64}, {103, 70, 63}, {97, 66, 61}, {86, 61, 56}, {74, 55, 49},
             {41, 29, 29}, {42, 30, 30}, {36, 24, 26}, {26, 15, 19}, {28, 19, 24}, {39, 33, 33}, {77, 70, 64},
             {132, 123, 114}, {118, 102, 89}, {98, 77, 60}, {92, 71, 54}, {89, 68, 67}, {63, 45, 57}, {42, 36, 40}},
            {{101, 68, 49}, {99, 67, 52}, {99, 69, 58}, {83, 56, 47}, {59, 39, 32}, {44, 30, 27}, {39, 30, 31},
             {27, 24, 19}, {22, 15, 22}, {128, 116, 138}, {73, 57, 84}, {23, 5, 19}, {53, 35, 31}, {71, 54, 46},
             {123, 108, 105}, {96, 83, 92}, {86, 75, 89}, {169, 154, 195}, {205, 178, 231}, {90, 49, 141},
             {46, 25, 40}},
            {{99, 67, 52}, {93, 67, 54}, {65, 43, 32}, {52, 33, 26}, {82, 67, 60}, {83, 72, 70}, {39, 30, 31},
             {96, 83, 85}, {46, 30, 31}, {120, 63, 61}, {250, 247, 244}, {234, 166, 162}, {210, 105, 100},
             {99, 55, 51}, {101, 77, 65}, {80, 64, 64}, {120, 103, 111}, {237, 223, 249}, {234, 219, 248},
             {75, 47, 106}, {35, 15, 26}},
            {{85, 57, 45}, {84, 64, 55}, {66, 51, 44}, {70, 59, 53}, {122, 111, 107}, {115, 102, 104},
             {113, 99, 102}, {104, 90, 93}, {46, 30, 31}, {117, 61, 60}, {209, 105, 100}, {202, 102, 98},
             {105, 89, 73}, {102, 77, 57}, {94, 60, 48}, {91, 71, 60}, {103, 82, 79}, {132, 120, 122},
             {104, 101, 96}, {35, 23, 33}, {42, 27, 22}},
            {{62, 38, 28}, {52, 33, 26}, {64, 49, 44}, {93, 78, 75}, {112, 98, 95}, {104, 90, 90}, {113, 99, 102},
             {113, 99, 102}, {60, 44, 46}, {70, 44, 44}, {117, 88, 90}, {130, 103, 96}, {119, 92, 75}, {117, 83, 71},
             {130, 91, 86}, {123, 102, 85}, {118, 99, 84}, {96, 88, 69}, {53, 51, 26}, {36, 30, 8}, {52, 40, 24}},
            {{60, 36, 26}, {46, 23, 15}, {63, 40, 34}, {85, 62, 56}, {76, 52, 48}, {68, 48, 41}, {106, 91, 90},
             {110, 92, 90}, {135, 109, 94}, {138, 111, 94}, {149, 116, 101}, {141, 103, 84}, {125, 84, 64},
             {112, 75, 57}, {123, 89, 80}, {133, 112, 95}, {104, 89, 68}, {65, 57, 36}, {34, 20, 9}, {54, 36, 22},
             {59, 47, 33}},
            {{66, 42, 30}, {76, 53, 39}, {90, 62, 50}, {96, 66, 55}, {98, 68, 57}, {106, 78, 64}, {122, 96, 79},
             {129, 95, 83}, {123, 92, 72}, {129, 99, 73}, {137, 101, 75}, {121, 79, 54}, {136, 95, 67},
             {140, 106, 81}, {133, 106, 89}, {108, 89, 74}, {56, 40, 24}, {43, 29, 20}, {51, 26, 32}, {84, 53, 58},
             {79, 60, 54}},
            {{69, 46, 28}, {87, 65, 42}, {97, 75, 51}, {104, 76, 54}, {124, 92, 69}, {135, 101, 76}, {126, 92, 65},
             {141, 100, 82}, {130, 92, 69}, {138, 102, 76}, {136, 100, 78}, {119, 82, 63}, {128, 96, 75},
             {111, 84, 65}, {74, 52, 38}, {43, 21, 10}, {31, 9, 0}, {76, 56, 49}, {100, 72, 69}, {77, 43, 44},
             {66, 39, 28}},
            {{97, 75, 54}, {104, 87, 57}, {106, 90, 57}, {111, 88, 56}, {118, 87, 58}, {125, 88, 59}, {138, 97, 65},
             {133, 89, 64}, {133, 92, 64}, {132, 91, 69}, {123, 90, 75}, {104, 75, 67}, {69, 46, 38}, {42, 21, 16},
             {44, 24, 23}, {75, 52, 44}, {94, 65, 59}, {84, 58, 45}, {82, 58, 30}, {89, 58, 38}, {84, 52, 27}},
            {{90, 58, 45}, {98, 60, 47}, {116, 74, 62}, {130, 86, 73}, {135, 92, 75}, {135, 92, 73}, {136, 93, 74},
             {113, 84, 66}, {106, 79, 60}, {79, 54, 32}, {59, 32, 13}, {54, 22, 11}, {57, 27, 17}, {79, 57, 46},
             {103, 87, 74}, {97, 70, 61}, {92, 65, 54}, {91, 62, 48}, {88, 59, 43}, {80, 54, 37}, {91, 58, 41}},
            {{110, 80, 70}, {122, 88, 78}, {125, 91, 79}, {119, 86, 71}, {106, 75, 57}, {94, 63, 43}, {88, 57, 37},
             {56, 33, 25}, {56, 34, 23}, {55, 31, 19}, {61, 35, 22}, {85, 55, 44}, {124, 92, 81}, {131, 99, 86},
             {97, 68, 52}, {88, 60, 48}, {84, 56, 42}, {88, 59, 45}, {85, 56, 40}, {82, 56, 39}, {100, 64, 48}},
        };
        // clang-format on
        const int ox = 9, oy = 6, cx = ox + 10, cy = oy + 7;
        // Patch cell (10, 7) becomes pixel (19, 13), and the patch takes up x 9 to 29 and y 6 to
        // 20 of the image. The surrounding skin leads by 34, similar to the skin at the patch's
        // edges.
        TestImage img = photoPatch(patch, ox, oy, 40, 28, Rgb{120, 86, 66});
        const TestImage before = img;
        // The opening's middle is 1.5 pixels left of the pupil's, so the pupil lies off centre, as
        // landmarks gave it. It is 15 wide and 6 high and ends three rows below the pupil's
        // middle, with skin already inside it.
        QCOMPARE(correctInOpening(img, float(cx) - 1.5f, float(cy), 7.5f, 3, 2.25f), 1);
        // A reach of 3 is larger than the pupil itself, so its dim rim pixels are judged as well.
        // At the same time rows from 15 on, two below the middle, must be unchanged, which is
        // where the skin begins.
        const QString fault = lidMarginFault(before, img, cx, cy, 3);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A small pupil behind glasses, a face at a distance, its flash red in
    // two cells above its lower lid, whose pale margin passes for the eye's
    // red beside the pupil's deep red: the disc the pupil is found with
    // reaches past the margin into the skin below, which leads as far as the
    // margin and so is no blend fading from the pupil. The pupil loses its
    // red; the skin below the margin keeps every pixel.
    void theSkinPastALidMarginThatPassesForRedKeepsItsColour_data()
    {
        // The pupil as the flash left it, its catchlight first: three cells
        // across the row above its middle, then four across its middle's row.
        QTest::addColumn<QVector<Rgb>>("pupil");
        // The seven colours fill the cells listed below in order. The first is the catchlight, the
        // fourth a dark pixel at the left of the middle's row, and the sixth the middle itself,
        // {227, 112, 119}, with a lead of 108.
        QTest::newRow("pink") << QVector<Rgb>{{230, 205, 204}, {235, 170, 172}, {164, 84, 87}, {60, 28, 25},
                                              {196, 97, 102},  {227, 112, 119}, {148, 79, 82}};
        // In this variant green is a little above blue, whereas the pink one has blue above green:
        // {215, 107, 102} against {227, 112, 119}. The lid beneath is the same, so the two rows
        // test whether the pupil's exact hue affects where it is taken to end.
        QTest::newRow("red") << QVector<Rgb>{{228, 204, 201}, {228, 168, 163}, {156, 80, 76}, {58, 27, 23},
                                             {186, 93, 89},   {215, 107, 102}, {141, 76, 72}};
    }

    void theSkinPastALidMarginThatPassesForRedKeepsItsColour()
    {
        // The vector can be a column's type because its element type is declared to the
        // meta-object system above. Each row must hold exactly seven colours, one for each cell,
        // since the loop below goes by the vector's length.
        QFETCH(QVector<Rgb>, pupil);
        // The patch is neither const nor constexpr, unlike those of the other tests, because the
        // pupil's cells are overwritten for each row. Being local, it starts fresh each time, so
        // one row's pupil cannot leak into the next.
        constexpr int pw = 21, ph = 15;
        // clang-format off
        Rgb patch[ph][pw] = {
            {{144, 91, 77}, {142, 95, 79}, {141, 102, 87}, {141, 105, 93}, {128, 96, 85}, {112, 85, 74}, {68, 59, 54}, {54, 41, 35}, {46, 29, 21}, {58, 40, 30}, {82, 64, 52}, {101, 79, 66}, {114, 85, 69}, {122, 87, 65}, {125, 91, 66}, {120, 85, 63}, {104, 72, 51}, {102, 71, 51}, {110, 79, 59}, {107, 76, 56}, {113, 82, 61}},
            {{139, 92, 72}, {136, 93, 76}, {135, 97, 84}, {126, 96, 86}, {100, 77, 69}, {79, 59, 50}, {52, 43, 38}, {57, 44, 36}, {71, 53, 41}, {92, 68, 56}, {110, 83, 66}, {121, 90, 69}, {127, 92, 70}, {127, 92, 72}, {116, 84, 61}, {108, 77, 57}, {99, 72, 55}, {99, 73, 58}, {106, 80, 65}, {107, 78, 62}, {115, 83, 62}},
            {{138, 96, 72}, {131, 93, 74}, {128, 92, 80}, {110, 83, 74}, {77, 58, 51}, {54, 37, 30}, {52, 38, 37}, {79, 65, 56}, {111, 92, 78}, {129, 101, 87}, {133, 98, 78}, {133, 98, 68}, {129, 94, 64}, {118, 86, 61}, {108, 77, 57}, {99, 72, 55}, {96, 74, 60}, {94, 74, 63}, {98, 76, 65}, {102, 74, 60}, {112, 79, 60}},
            {{131, 100, 82}, {133, 101, 86}, {109, 77, 62}, {83, 54, 40}, {84, 56, 42}, {98, 70, 58}, {112, 95, 65}, {126, 102, 78}, {136, 111, 91}, {137, 114, 96}, {130, 104, 89}, {121, 89, 78}, {103, 75, 64}, {86, 68, 54}, {83, 64, 47}, {80, 63, 47}, {80, 65, 46}, {85, 71, 44}, {97, 81, 55}, {93, 75, 55}, {103, 82, 65}},
            {{130, 97, 78}, {113, 81, 66}, {95, 63, 48}, {91, 62, 48}, {109, 81, 67}, {130, 104, 91}, {131, 108, 90}, {134, 108, 91}, {131, 105, 90}, {119, 97, 83}, {102, 83, 69}, {85, 67, 57}, {68, 51, 44}, {56, 43, 37}, {56, 41, 34}, {53, 39, 30}, {55, 41, 32}, {64, 50, 39}, {70, 54, 39}, {78, 59, 42}, {93, 72, 53}},
            {{122, 89, 70}, {100, 67, 50}, {100, 68, 53}, {116, 87, 73}, {133, 105, 93}, {142, 119, 105}, {132, 103, 97}, {118, 91, 84}, {99, 77, 66}, {83, 65, 53}, {62, 52, 42}, {41, 37, 28}, {38, 33, 30}, {50, 38, 42}, {46, 31, 36}, {41, 27, 27}, {37, 23, 23}, {42, 26, 29}, {40, 22, 20}, {56, 38, 24}, {79, 58, 37}},
            {{119, 86, 67}, {114, 81, 64}, {128, 95, 80}, {137, 108, 94}, {129, 103, 90}, {114, 92, 78}, {97, 67, 65}, {72, 49, 43}, {50, 30, 23}, {42, 24, 20}, {35, 26, 21}, {22, 23, 18}, {36, 30, 30}, {67, 48, 54}, {56, 40, 43}, {53, 34, 36}, {46, 27, 29}, {44, 25, 27}, {37, 18, 14}, {50, 31, 17}, {72, 51, 32}},
            {{116, 83, 64}, {127, 94, 79}, {139, 106, 91}, {132, 103, 89}, {106, 80, 67}, {79, 56, 42}, {67, 43, 33}, {51, 28, 20}, {38, 17, 12}, {46, 25, 24}, {53, 39, 39}, {51, 43, 41}, {59, 43, 43}, {80, 52, 51}, {74, 49, 44}, {75, 50, 46}, {71, 46, 41}, {69, 45, 33}, {64, 41, 27}, {64, 40, 28}, {74, 52, 38}},
            {{115, 82, 65}, {120, 88, 73}, {116, 84, 69}, {99, 70, 56}, {80, 52, 38}, {66, 40, 27}, {72, 49, 35}, {71, 47, 35}, {80, 56, 46}, {100, 75, 71}, {110, 86, 86}, {102, 78, 76}, {93, 64, 58}, {94, 60, 50}, {98, 66, 51}, {100, 68, 55}, {97, 65, 50}, {93, 63, 39}, {91, 63, 41}, {82, 55, 38}, {84, 58, 45}},
            {{110, 79, 61}, {104, 75, 59}, {89, 60, 46}, {77, 48, 34}, {75, 47, 33}, {79, 51, 39}, {94, 64, 53}, {101, 69, 56}, {117, 85, 72}, {133, 103, 93}, {136, 105, 100}, {126, 91, 85}, {116, 80, 68}, {111, 78, 59}, {118, 83, 64}, {118, 83, 64}, {113, 78, 58}, {108, 73, 51}, {105, 73, 52}, {96, 65, 45}, {90, 63, 44}},
            {{95, 63, 48}, {86, 57, 43}, {85, 56, 42}, {92, 63, 49}, {100, 71, 57}, {105, 75, 64}, {110, 76, 67}, {116, 78, 67}, {121, 85, 69}, {123, 90, 75}, {124, 87, 78}, {128, 85, 78}, {127, 90, 74}, {120, 92, 70}, {121, 86, 67}, {121, 86, 64}, {118, 82, 60}, {117, 80, 64}, {115, 78, 62}, {104, 72, 51}, {96, 66, 42}},
            {{90, 58, 43}, {95, 63, 48}, {101, 68, 53}, {108, 75, 60}, {111, 82, 66}, {111, 86, 66}, {123, 87, 71}, {126, 88, 75}, {131, 93, 82}, {136, 98, 87}, {137, 101, 89}, {135, 99, 85}, {131, 95, 79}, {129, 94, 75}, {120, 87, 70}, {113, 78, 59}, {110, 75, 56}, {115, 80, 60}, {113, 78, 58}, {113, 81, 60}, {109, 76, 57}},
            {{103, 67, 51}, {104, 68, 52}, {103, 66, 50}, {106, 67, 52}, {109, 70, 55}, {105, 68, 52}, {120, 78, 64}, {122, 80, 66}, {124, 82, 70}, {126, 84, 72}, {125, 85, 73}, {124, 85, 70}, {123, 81, 65}, {120, 78, 62}, {115, 73, 57}, {112, 70, 54}, {109, 67, 51}, {111, 70, 52}, {113, 72, 54}, {120, 81, 64}, {119, 80, 63}},
            {{122, 79, 63}, {113, 70, 54}, {103, 60, 44}, {101, 58, 42}, {105, 62, 46}, {112, 66, 51}, {111, 68, 52}, {110, 67, 51}, {109, 66, 50}, {107, 65, 49}, {108, 66, 50}, {110, 67, 51}, {110, 67, 51}, {109, 66, 50}, {108, 69, 52}, {114, 72, 56}, {115, 73, 57}, {114, 73, 55}, {114, 72, 56}, {117, 78, 61}, {115, 78, 60}},
            {{131, 82, 67}, {121, 72, 55}, {117, 72, 53}, {115, 74, 56}, {119, 76, 59}, {132, 85, 69}, {115, 72, 56}, {112, 71, 53}, {107, 69, 48}, {104, 66, 45}, {107, 66, 46}, {109, 68, 50}, {110, 69, 51}, {109, 67, 51}, {116, 74, 58}, {120, 78, 62}, {122, 80, 64}, {123, 81, 65}, {122, 80, 64}, {115, 76, 59}, {110, 73, 55}},
        };
        // clang-format on
        const QPoint cells[] = {{9, 6}, {10, 6}, {11, 6}, {8, 7}, {9, 7}, {10, 7}, {11, 7}};
        // The table is indexed by row first, so y comes before x, while the points give x first.
        // The cells form two rows of patch, 6 and 7, with the lower one starting a column further
        // left.
        for (int k = 0; k < pupil.size(); ++k)
            patch[cells[k].y()][cells[k].x()] = pupil[k];
        // Patch cell (10, 7) becomes pixel (19, 13). The rows from y = 15 on, which must not
        // change, begin with the patch's ninth, where the lid leads by up to 36 and so is weaker
        // than a red of 43.
        const int ox = 9, oy = 6, px = ox + 10, py = oy + 7;
        TestImage img = photoPatch(patch, ox, oy, 40, 28, Rgb{120, 86, 66});
        const TestImage before = img;
        // The opening's middle is two pixels right of the pupil's and only 2.5 rows high on either
        // side. The pale margin just below the pupil is therefore still inside the outline and the
        // skin under it is past it.
        QCOMPARE(correctInOpening(img, float(px + 2), float(py), 7.5f, 2.5f, 2.25f), 1);
        // The reach is 2 here and 3 in the test before, because this pupil spans just two rows and
        // four columns. A larger circle would take in pixels of iris and margin that say nothing
        // about it.
        const QString fault = lidMarginFault(before, img, px, py, 2);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A pale pink pupil (1.3 times its green and blue) beside a darker,
    // more saturated lower lid at the outer corner, whose red leads the
    // pupil's where the outline leaves the lid out: the lid passes for a
    // candidate too. The pupil loses its red; the lid below the opening
    // keeps every pixel.
    void aPalePupilBesideARedderLidPastTheOpeningIsThePupil()
    {
        // The pupil's middle {210, 156, 160} leads by 50, at 1.31 times its blue. The lid at the
        // bottom right is darker but leads by more, such as {131, 74, 67} with 57. So neither the
        // strength of red nor its ratio favours the pupil; its light and its place in the opening
        // do. The helper above does the checking, with an opening whose middle is at cell (4.5,
        // 7).
        constexpr int pw = 23, ph = 15;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{146, 93, 77}, {150, 97, 83}, {145, 93, 79}, {153, 101, 88}, {153, 101, 88}, {145, 93, 82},
             {149, 97, 86}, {149, 97, 86}, {152, 98, 88}, {149, 95, 85}, {143, 89, 79}, {134, 81, 67}, {128, 72, 55},
             {129, 72, 53}, {131, 74, 55}, {134, 77, 57}, {140, 79, 60}, {144, 83, 62}, {148, 86, 65}, {148, 86, 65},
             {145, 80, 60}, {142, 77, 59}, {133, 70, 52}},
            {{147, 91, 78}, {151, 99, 86}, {146, 96, 87}, {153, 104, 97}, {156, 109, 103}, {136, 89, 83},
             {141, 96, 90}, {151, 106, 100}, {142, 95, 89}, {145, 98, 92}, {138, 91, 85}, {128, 80, 70},
             {133, 84, 69}, {127, 76, 59}, {124, 71, 53}, {123, 70, 52}, {121, 64, 47}, {120, 63, 44}, {127, 68, 50},
             {135, 74, 55}, {141, 78, 60}, {139, 78, 60}, {135, 74, 56}},
            {{140, 86, 76}, {148, 98, 89}, {144, 99, 94}, {144, 103, 99}, {133, 93, 91}, {115, 77, 74},
             {121, 86, 84}, {135, 100, 96}, {100, 65, 61}, {103, 65, 62}, {98, 61, 55}, {105, 66, 59}, {129, 87, 75},
             {121, 75, 60}, {120, 74, 59}, {125, 78, 62}, {122, 70, 56}, {116, 63, 47}, {115, 59, 44}, {112, 55, 38},
             {121, 64, 47}, {126, 69, 52}, {132, 75, 58}},
            {{145, 94, 90}, {137, 92, 87}, {123, 83, 83}, {115, 81, 80}, {84, 54, 54}, {67, 41, 40}, {71, 47, 47},
             {67, 46, 43}, {51, 30, 27}, {59, 35, 31}, {61, 38, 32}, {75, 48, 41}, {85, 52, 43}, {93, 56, 47},
             {111, 73, 64}, {120, 80, 70}, {115, 71, 60}, {112, 66, 53}, {114, 66, 52}, {111, 62, 47}, {108, 56, 42},
             {111, 58, 42}, {119, 66, 50}},
            {{135, 90, 87}, {102, 64, 63}, {66, 34, 35}, {51, 25, 28}, {39, 19, 21}, {42, 26, 27}, {60, 46, 46},
             {29, 15, 14}, {28, 14, 13}, {21, 7, 4}, {29, 14, 9}, {36, 19, 12}, {42, 19, 13}, {51, 24, 17},
             {69, 40, 34}, {86, 53, 46}, {95, 58, 50}, {107, 67, 59}, {114, 71, 62}, {105, 61, 50}, {111, 65, 52},
             {102, 54, 40}, {101, 52, 37}},
            {{74, 38, 38}, {46, 16, 18}, {28, 3, 7}, {26, 7, 11}, {23, 11, 15}, {33, 22, 26}, {45, 36, 37},
             {64, 46, 44}, {38, 20, 18}, {32, 14, 12}, {92, 63, 63}, {145, 106, 108}, {131, 95, 97}, {32, 14, 12},
             {36, 15, 14}, {44, 18, 17}, {56, 25, 23}, {84, 51, 46}, {95, 58, 52}, {96, 58, 49}, {100, 60, 50},
             {99, 57, 43}, {98, 55, 39}},
            {{47, 18, 20}, {43, 21, 24}, {35, 16, 20}, {122, 102, 102}, {138, 116, 115}, {138, 116, 115},
             {120, 99, 98}, {32, 14, 12}, {32, 14, 12}, {80, 54, 54}, {220, 196, 196}, {231, 208, 208},
             {203, 150, 154}, {184, 137, 140}, {64, 41, 41}, {61, 39, 41}, {48, 19, 21}, {49, 18, 16}, {59, 26, 21},
             {74, 39, 33}, {89, 52, 43}, {91, 53, 40}, {96, 54, 38}},
            {{63, 42, 41}, {40, 21, 23}, {37, 22, 24}, {138, 116, 115}, {138, 116, 115}, {138, 116, 115},
             {106, 86, 84}, {32, 14, 12}, {32, 14, 12}, {115, 82, 83}, {219, 187, 188}, {231, 199, 201},
             {215, 160, 164}, {196, 146, 150}, {102, 71, 72}, {36, 18, 17}, {81, 52, 54}, {53, 21, 22}, {43, 9, 7},
             {46, 11, 7}, {68, 34, 25}, {80, 44, 32}, {93, 54, 39}},
            {{83, 62, 59}, {50, 30, 29}, {46, 30, 30}, {138, 116, 115}, {138, 116, 115}, {138, 116, 115},
             {112, 91, 90}, {32, 14, 12}, {32, 14, 12}, {100, 69, 70}, {194, 144, 148}, {211, 157, 161},
             {210, 156, 160}, {191, 142, 146}, {87, 59, 60}, {32, 14, 12}, {32, 14, 12}, {82, 50, 50}, {61, 26, 24},
             {43, 8, 4}, {40, 6, 0}, {56, 20, 8}, {79, 40, 25}},
            {{103, 75, 71}, {55, 30, 26}, {51, 27, 25}, {114, 92, 91}, {138, 116, 115}, {138, 116, 115},
             {137, 115, 114}, {37, 19, 17}, {32, 14, 12}, {48, 27, 26}, {137, 99, 101}, {188, 139, 143},
             {187, 139, 142}, {127, 92, 93}, {41, 21, 19}, {32, 14, 12}, {43, 23, 21}, {101, 61, 61}, {85, 43, 44},
             {68, 29, 24}, {49, 10, 3}, {50, 12, 1}, {63, 23, 11}},
            {{124, 89, 83}, {73, 40, 35}, {59, 28, 25}, {82, 55, 52}, {138, 116, 115}, {138, 116, 115},
             {138, 116, 115}, {85, 65, 64}, {32, 14, 12}, {32, 14, 12}, {38, 19, 17}, {69, 44, 44}, {67, 43, 42},
             {33, 15, 13}, {32, 14, 12}, {32, 14, 12}, {86, 49, 48}, {107, 59, 59}, {102, 57, 54}, {96, 51, 48},
             {86, 46, 38}, {68, 28, 18}, {62, 20, 8}},
            {{121, 76, 70}, {110, 67, 61}, {104, 65, 60}, {95, 58, 52}, {116, 87, 84}, {138, 116, 115},
             {138, 116, 115}, {138, 116, 115}, {72, 53, 51}, {32, 14, 12}, {32, 14, 12}, {32, 14, 12}, {32, 14, 12},
             {32, 14, 12}, {64, 35, 31}, {110, 59, 55}, {116, 63, 59}, {118, 65, 61}, {119, 68, 65}, {112, 63, 58},
             {106, 61, 55}, {87, 44, 35}, {76, 32, 21}},
            {{120, 67, 59}, {126, 77, 70}, {126, 81, 75}, {123, 80, 73}, {123, 82, 76}, {128, 93, 88},
             {133, 105, 103}, {137, 114, 113}, {136, 112, 110}, {102, 76, 74}, {75, 50, 48}, {77, 48, 44},
             {131, 84, 76}, {109, 57, 46}, {129, 74, 67}, {114, 57, 50}, {118, 60, 56}, {123, 65, 61}, {126, 71, 66},
             {116, 63, 57}, {113, 64, 57}, {106, 58, 48}, {101, 53, 43}},
            {{123, 69, 59}, {165, 112, 104}, {142, 92, 83}, {133, 84, 77}, {127, 78, 73}, {152, 105, 99},
             {138, 90, 86}, {131, 86, 81}, {149, 104, 99}, {106, 61, 56}, {123, 78, 73}, {140, 92, 88},
             {153, 100, 94}, {133, 78, 71}, {126, 69, 62}, {131, 74, 67}, {121, 64, 57}, {124, 67, 60},
             {128, 71, 64}, {125, 70, 63}, {124, 69, 62}, {121, 67, 57}, {111, 57, 45}},
            {{148, 91, 80}, {158, 104, 94}, {152, 98, 88}, {151, 99, 88}, {160, 107, 99}, {181, 131, 122},
             {150, 100, 93}, {138, 89, 82}, {157, 107, 100}, {132, 82, 75}, {137, 86, 82}, {158, 105, 99},
             {162, 107, 100}, {149, 92, 83}, {139, 82, 73}, {142, 85, 76}, {134, 77, 68}, {135, 78, 69},
             {134, 77, 68}, {133, 74, 66}, {132, 74, 63}, {129, 71, 60}, {120, 62, 50}},
        };
        // clang-format on
        palePupilOnTheOuterLidLosesItsRed(patch, 4.5f, 7, 13.5f, 6);
    }

    // The same eye with a larger pale pink pupil (1.3 times, most of its
    // iris), resting on that lower lid: pupil, iris and lid make one blob,
    // whose red stands too little above the eye's while the lid's darker
    // cells run on below the opening. Parted by the flash's light, the
    // pupil passes on its own; the lid keeps every pixel.
    void aLargePalePupilJoinedToTheLidBelowIsParted()
    {
        // Here the pupil is about seven columns wide and seven rows high, and its middle {214,
        // 159, 163} leads by 51. Below it the pink fades through {101, 70, 71} into lid pixels
        // such as {114, 57, 50}, which lead by 57. The table must be 15 x 23, the shape the helper
        // accepts; it is searched with a slightly narrower opening, middle at (6, 7) and half
        // width 12.
        constexpr int pw = 23, ph = 15;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{146, 93, 77}, {150, 97, 83}, {145, 93, 79}, {153, 101, 88}, {153, 101, 88}, {145, 93, 82}, {149, 97, 86}, {149, 97, 86}, {152, 98, 88}, {149, 95, 85}, {143, 89, 79}, {134, 81, 67}, {128, 72, 55}, {129, 72, 53}, {131, 74, 55}, {134, 77, 57}, {140, 79, 60}, {144, 83, 62}, {148, 86, 65}, {148, 86, 65}, {145, 80, 60}, {142, 77, 59}, {133, 70, 52}},
            {{147, 91, 78}, {151, 99, 86}, {146, 96, 87}, {153, 104, 97}, {156, 109, 103}, {136, 89, 83}, {141, 96, 90}, {151, 106, 100}, {142, 95, 89}, {145, 98, 92}, {138, 91, 85}, {128, 80, 70}, {133, 84, 69}, {127, 76, 59}, {124, 71, 53}, {123, 70, 52}, {121, 64, 47}, {120, 63, 44}, {127, 68, 50}, {135, 74, 55}, {141, 78, 60}, {139, 78, 60}, {135, 74, 56}},
            {{140, 86, 76}, {148, 98, 89}, {144, 99, 94}, {144, 103, 99}, {133, 93, 91}, {115, 77, 74}, {121, 86, 84}, {135, 100, 96}, {100, 65, 61}, {103, 65, 62}, {98, 61, 55}, {105, 66, 59}, {129, 87, 75}, {121, 75, 60}, {120, 74, 59}, {125, 78, 62}, {122, 70, 56}, {116, 63, 47}, {115, 59, 44}, {112, 55, 38}, {121, 64, 47}, {126, 69, 52}, {132, 75, 58}},
            {{145, 94, 90}, {137, 92, 87}, {123, 83, 83}, {115, 81, 80}, {84, 54, 54}, {67, 41, 40}, {71, 47, 47}, {67, 46, 43}, {51, 30, 27}, {59, 35, 31}, {61, 38, 32}, {75, 48, 41}, {85, 52, 43}, {93, 56, 47}, {111, 73, 64}, {120, 80, 70}, {115, 71, 60}, {112, 66, 53}, {114, 66, 52}, {111, 62, 47}, {108, 56, 42}, {111, 58, 42}, {119, 66, 50}},
            {{135, 90, 87}, {102, 64, 63}, {66, 34, 35}, {51, 25, 28}, {39, 19, 21}, {42, 26, 27}, {60, 46, 46}, {29, 15, 14}, {28, 14, 13}, {21, 7, 4}, {29, 14, 9}, {36, 19, 12}, {42, 19, 13}, {51, 24, 17}, {69, 40, 34}, {86, 53, 46}, {95, 58, 50}, {107, 67, 59}, {114, 71, 62}, {105, 61, 50}, {111, 65, 52}, {102, 54, 40}, {101, 52, 37}},
            {{74, 38, 38}, {46, 16, 18}, {28, 3, 7}, {26, 7, 11}, {23, 11, 15}, {33, 22, 26}, {45, 36, 37}, {88, 69, 68}, {73, 48, 48}, {174, 129, 132}, {200, 159, 162}, {198, 147, 151}, {177, 131, 134}, {32, 14, 12}, {36, 15, 14}, {44, 18, 17}, {56, 25, 23}, {84, 51, 46}, {95, 58, 52}, {96, 58, 49}, {100, 60, 50}, {99, 57, 43}, {98, 55, 39}},
            {{47, 18, 20}, {43, 21, 24}, {35, 16, 20}, {81, 64, 66}, {138, 116, 115}, {138, 116, 115}, {138, 116, 115}, {58, 40, 38}, {124, 89, 91}, {195, 152, 155}, {250, 248, 245}, {225, 187, 189}, {211, 157, 161}, {203, 151, 155}, {132, 95, 97}, {61, 39, 41}, {48, 19, 21}, {49, 18, 16}, {59, 26, 21}, {74, 39, 33}, {89, 52, 43}, {91, 53, 40}, {96, 54, 38}},
            {{63, 42, 41}, {40, 21, 23}, {30, 15, 18}, {102, 84, 84}, {138, 116, 115}, {138, 116, 115}, {138, 116, 115}, {45, 26, 24}, {151, 111, 113}, {194, 144, 148}, {221, 180, 183}, {217, 161, 166}, {217, 161, 165}, {208, 155, 159}, {192, 142, 146}, {131, 95, 97}, {81, 52, 54}, {53, 21, 22}, {43, 9, 7}, {46, 11, 7}, {68, 34, 25}, {80, 44, 32}, {93, 54, 39}},
            {{83, 62, 59}, {50, 30, 29}, {45, 29, 29}, {100, 81, 81}, {138, 116, 115}, {138, 116, 115}, {138, 116, 115}, {49, 30, 29}, {139, 101, 103}, {192, 142, 146}, {207, 154, 158}, {215, 160, 164}, {214, 159, 163}, {206, 153, 157}, {190, 141, 144}, {126, 91, 92}, {53, 32, 31}, {88, 54, 55}, {61, 26, 24}, {43, 8, 4}, {40, 6, 0}, {56, 20, 8}, {79, 40, 25}},
            {{103, 75, 71}, {55, 30, 26}, {51, 27, 25}, {78, 57, 55}, {138, 116, 115}, {138, 116, 115}, {138, 116, 115}, {78, 59, 57}, {95, 65, 66}, {181, 135, 138}, {197, 146, 150}, {204, 152, 156}, {204, 151, 156}, {196, 145, 149}, {179, 133, 137}, {84, 57, 57}, {76, 47, 47}, {101, 61, 61}, {85, 43, 44}, {68, 29, 24}, {49, 10, 3}, {50, 12, 1}, {63, 23, 11}},
            {{124, 89, 83}, {73, 40, 35}, {59, 28, 25}, {58, 29, 25}, {114, 91, 89}, {138, 116, 115}, {138, 116, 115}, {127, 105, 104}, {44, 25, 23}, {116, 83, 84}, {178, 132, 136}, {186, 138, 142}, {186, 138, 141}, {177, 132, 135}, {107, 76, 77}, {45, 23, 21}, {109, 63, 63}, {107, 59, 59}, {102, 57, 54}, {96, 51, 48}, {86, 46, 38}, {68, 28, 18}, {62, 20, 8}},
            {{121, 76, 70}, {110, 67, 61}, {104, 65, 60}, {95, 58, 52}, {100, 66, 62}, {127, 102, 100}, {138, 116, 115}, {138, 116, 115}, {114, 93, 91}, {49, 30, 28}, {74, 49, 49}, {103, 72, 73}, {101, 70, 71}, {70, 45, 45}, {76, 42, 38}, {110, 59, 55}, {116, 63, 59}, {118, 65, 61}, {119, 68, 65}, {112, 63, 58}, {106, 61, 55}, {87, 44, 35}, {76, 32, 21}},
            {{120, 67, 59}, {126, 77, 70}, {126, 81, 75}, {123, 80, 73}, {123, 82, 76}, {124, 85, 78}, {126, 92, 88}, {134, 104, 101}, {127, 97, 94}, {123, 89, 85}, {101, 69, 64}, {98, 64, 59}, {131, 84, 76}, {109, 57, 46}, {129, 74, 67}, {114, 57, 50}, {118, 60, 56}, {123, 65, 61}, {126, 71, 66}, {116, 63, 57}, {113, 64, 57}, {106, 58, 48}, {101, 53, 43}},
            {{123, 69, 59}, {165, 112, 104}, {142, 92, 83}, {133, 84, 77}, {127, 78, 73}, {152, 105, 99}, {138, 90, 86}, {131, 86, 81}, {149, 104, 99}, {106, 61, 56}, {123, 78, 73}, {140, 92, 88}, {153, 100, 94}, {133, 78, 71}, {126, 69, 62}, {131, 74, 67}, {121, 64, 57}, {124, 67, 60}, {128, 71, 64}, {125, 70, 63}, {124, 69, 62}, {121, 67, 57}, {111, 57, 45}},
            {{148, 91, 80}, {158, 104, 94}, {152, 98, 88}, {151, 99, 88}, {160, 107, 99}, {181, 131, 122}, {150, 100, 93}, {138, 89, 82}, {157, 107, 100}, {132, 82, 75}, {137, 86, 82}, {158, 105, 99}, {162, 107, 100}, {149, 92, 83}, {139, 82, 73}, {142, 85, 76}, {134, 77, 68}, {135, 78, 69}, {134, 77, 68}, {133, 74, 66}, {132, 74, 63}, {129, 71, 60}, {120, 62, 50}},
        };
        // clang-format on
        palePupilOnTheOuterLidLosesItsRed(patch, 6, 7, 12, 6);
    }

    // A small red pupil in the outer half of a narrow eye, looking aside, its
    // disc reaching the lower lid, whose skin in the face's shadow is as
    // red in a pupil's hue as the pupil's dimmer rim and goes on as red
    // below it. The pupil loses its red; the lid's skin a pixel past the
    // pupil's disc, below its middle and on the slant beside, and every row
    // under them keep their colour. (The margin's pixel inside the disc is
    // taken as the pupil's red, and the one below the slant still passes
    // for a blend of the pupil's dimmer rim with the iris.)
    void theLidSkinJustUnderASmallPupilKeepsItsColour()
    {
        // The pupil's middle, cell (26, 12), is {210, 105, 100} with a lead of 105. Four rows
        // below it the lid's skin {89, 45, 42} leads by 44 and has twice as much red as green, so
        // it would itself count as showing red by the limit of 43 used below.
        constexpr int pw = 38, ph = 23;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{176, 134, 109}, {161, 121, 96}, {156, 114, 92}, {152, 111, 93}, {143, 104, 87}, {121, 84, 68},
             {120, 83, 67}, {129, 92, 76}, {121, 84, 68}, {111, 75, 59}, {109, 73, 59}, {102, 69, 54}, {103, 71, 56},
             {105, 78, 61}, {96, 68, 54}, {91, 65, 50}, {88, 65, 51}, {83, 60, 46}, {88, 65, 51}, {93, 70, 56},
             {94, 71, 57}, {90, 67, 53}, {87, 64, 50}, {91, 68, 54}, {94, 68, 53}, {91, 65, 50}, {89, 63, 50},
             {87, 61, 48}, {92, 66, 53}, {86, 62, 50}, {80, 56, 46}, {77, 53, 43}, {76, 51, 44}, {74, 51, 43},
             {72, 49, 43}, {68, 47, 42}, {62, 41, 38}, {57, 38, 34}},
            {{166, 126, 101}, {148, 110, 89}, {140, 102, 83}, {133, 96, 80}, {121, 88, 73}, {109, 75, 63},
             {101, 67, 55}, {102, 68, 56}, {105, 71, 59}, {106, 72, 60}, {100, 66, 56}, {86, 56, 45}, {89, 61, 49},
             {93, 67, 54}, {84, 60, 48}, {84, 62, 49}, {83, 61, 50}, {73, 51, 40}, {73, 51, 40}, {75, 53, 42},
             {78, 58, 47}, {76, 56, 45}, {74, 54, 43}, {84, 62, 51}, {91, 69, 56}, {89, 67, 54}, {83, 61, 50},
             {76, 54, 43}, {79, 55, 45}, {76, 54, 43}, {72, 49, 41}, {70, 47, 41}, {69, 46, 40}, {68, 44, 40},
             {64, 43, 38}, {61, 40, 37}, {55, 35, 34}, {52, 32, 31}},
            {{138, 102, 80}, {130, 93, 75}, {118, 81, 65}, {106, 72, 60}, {100, 70, 59}, {96, 68, 56}, {85, 55, 44},
             {81, 51, 40}, {91, 58, 49}, {90, 57, 48}, {81, 51, 41}, {81, 53, 42}, {83, 56, 47}, {80, 58, 47},
             {74, 54, 45}, {72, 52, 43}, {71, 51, 44}, {78, 58, 51}, {68, 48, 41}, {73, 53, 46}, {69, 51, 41},
             {70, 52, 42}, {74, 56, 46}, {77, 57, 48}, {76, 56, 47}, {80, 60, 51}, {78, 58, 49}, {68, 48, 39},
             {70, 47, 41}, {64, 44, 37}, {61, 41, 34}, {60, 39, 34}, {57, 36, 31}, {53, 32, 29}, {52, 31, 28},
             {55, 34, 31}, {51, 31, 32}, {56, 38, 38}},
            {{104, 68, 52}, {96, 63, 48}, {90, 56, 44}, {85, 53, 42}, {77, 50, 39}, {81, 57, 45}, {80, 53, 42},
             {75, 47, 36}, {77, 47, 39}, {76, 46, 38}, {74, 45, 39}, {75, 48, 41}, {74, 51, 45}, {68, 48, 41},
             {71, 52, 46}, {68, 51, 44}, {77, 59, 55}, {76, 58, 54}, {74, 55, 51}, {67, 48, 44}, {63, 46, 39},
             {59, 44, 37}, {66, 49, 42}, {70, 53, 46}, {65, 48, 41}, {61, 44, 37}, {61, 42, 36}, {59, 40, 34},
             {63, 44, 38}, {61, 40, 35}, {59, 38, 35}, {58, 37, 34}, {57, 36, 33}, {54, 33, 30}, {52, 31, 28},
             {53, 32, 31}, {59, 39, 40}, {60, 41, 43}},
            {{71, 39, 26}, {71, 39, 28}, {72, 39, 30}, {71, 43, 32}, {70, 46, 36}, {70, 48, 37}, {71, 44, 35},
             {65, 36, 28}, {60, 29, 24}, {58, 27, 22}, {61, 32, 28}, {64, 39, 34}, {61, 40, 35}, {61, 43, 39},
             {72, 57, 54}, {70, 56, 53}, {69, 55, 54}, {66, 52, 51}, {72, 56, 56}, {68, 52, 52}, {59, 45, 42},
             {55, 41, 38}, {55, 41, 38}, {56, 42, 39}, {54, 39, 36}, {53, 38, 35}, {57, 39, 35}, {58, 40, 36},
             {58, 40, 36}, {56, 37, 33}, {52, 32, 31}, {52, 32, 31}, {54, 34, 33}, {57, 37, 36}, {60, 39, 38},
             {62, 41, 40}, {60, 40, 41}, {58, 38, 40}},
            {{58, 30, 19}, {62, 33, 25}, {65, 36, 30}, {65, 38, 31}, {64, 40, 30}, {52, 30, 19}, {51, 24, 15},
             {55, 26, 18}, {56, 25, 20}, {57, 26, 23}, {64, 34, 32}, {69, 43, 42}, {79, 60, 56}, {75, 60, 57},
             {77, 66, 64}, {74, 64, 63}, {56, 46, 45}, {60, 50, 51}, {58, 46, 48}, {59, 47, 49}, {55, 45, 44},
             {56, 46, 45}, {54, 44, 43}, {50, 40, 38}, {50, 38, 38}, {55, 44, 42}, {61, 47, 46}, {59, 45, 44},
             {56, 40, 40}, {56, 38, 36}, {53, 35, 33}, {53, 33, 32}, {52, 32, 31}, {53, 33, 32}, {54, 34, 33},
             {54, 34, 33}, {62, 42, 44}, {59, 39, 41}},
            {{52, 27, 20}, {55, 30, 23}, {56, 28, 24}, {53, 25, 21}, {49, 24, 17}, {47, 20, 11}, {53, 23, 15},
             {68, 35, 28}, {79, 44, 40}, {85, 51, 49}, {88, 57, 55}, {85, 59, 58}, {77, 59, 57}, {61, 50, 48},
             {51, 43, 41}, {39, 35, 34}, {28, 24, 25}, {34, 30, 31}, {26, 20, 24}, {25, 19, 23}, {26, 20, 22},
             {28, 22, 22}, {29, 23, 23}, {30, 25, 22}, {35, 26, 27}, {39, 31, 29}, {43, 33, 32}, {46, 34, 34},
             {51, 37, 37}, {54, 40, 39}, {61, 45, 45}, {67, 49, 49}, {69, 51, 51}, {67, 49, 49}, {64, 46, 44},
             {63, 43, 42}, {61, 41, 43}, {61, 41, 43}},
            {{47, 26, 21}, {50, 26, 22}, {47, 23, 19}, {45, 20, 15}, {51, 24, 17}, {64, 35, 27}, {78, 45, 38},
             {84, 49, 43}, {91, 53, 52}, {93, 58, 56}, {88, 56, 57}, {79, 53, 54}, {53, 35, 35}, {46, 36, 35},
             {31, 27, 26}, {21, 21, 21}, {32, 33, 35}, {30, 31, 35}, {37, 36, 41}, {39, 37, 42}, {32, 30, 33},
             {15, 13, 14}, {3, 1, 2}, {10, 9, 7}, {21, 17, 16}, {19, 13, 13}, {19, 10, 11}, {26, 16, 17},
             {25, 15, 16}, {28, 16, 16}, {38, 24, 24}, {50, 34, 34}, {58, 42, 42}, {64, 46, 46}, {67, 49, 47},
             {70, 52, 50}, {65, 45, 46}, {66, 44, 47}},
            {{46, 27, 23}, {49, 28, 25}, {52, 31, 28}, {59, 34, 30}, {70, 41, 33}, {83, 50, 41}, {88, 51, 45},
             {83, 44, 39}, {81, 41, 41}, {79, 41, 40}, {79, 47, 48}, {84, 58, 59}, {85, 69, 69}, {89, 81, 79},
             {45, 45, 45}, {53, 57, 58}, {87, 92, 95}, {107, 104, 104}, {120, 113, 112}, {120, 113, 112},
             {106, 100, 98}, {52, 41, 40}, {50, 40, 38}, {53, 44, 43}, {26, 24, 25}, {18, 16, 17}, {15, 11, 12},
             {23, 17, 17}, {33, 24, 25}, {26, 16, 15}, {25, 13, 13}, {34, 20, 20}, {42, 28, 27}, {48, 32, 32},
             {55, 40, 37}, {63, 45, 43}, {73, 53, 54}, {73, 51, 53}},
            {{46, 25, 22}, {53, 29, 25}, {64, 39, 35}, {77, 49, 45}, {91, 58, 49}, {90, 53, 44}, {81, 42, 35},
             {76, 37, 32}, {77, 36, 34}, {78, 40, 39}, {96, 65, 63}, {125, 101, 99}, {144, 128, 128}, {133, 125, 123},
             {40, 39, 37}, {68, 72, 71}, {122, 123, 124}, {120, 113, 112}, {120, 113, 112}, {120, 113, 112},
             {76, 66, 65}, {37, 24, 22}, {37, 24, 22}, {64, 36, 34}, {159, 81, 77}, {187, 94, 89}, {23, 19, 20},
             {38, 32, 32}, {46, 37, 38}, {32, 22, 23}, {23, 13, 12}, {27, 15, 15}, {34, 20, 20}, {36, 22, 22},
             {40, 26, 25}, {47, 31, 31}, {60, 42, 42}, {65, 45, 46}},
            {{58, 29, 23}, {72, 42, 34}, {83, 50, 43}, {83, 49, 40}, {79, 41, 32}, {71, 31, 21}, {73, 30, 23},
             {75, 35, 27}, {82, 43, 38}, {109, 74, 70}, {144, 113, 111}, {161, 137, 135}, {168, 153, 150},
             {146, 136, 134}, {73, 69, 66}, {52, 53, 48}, {122, 119, 117}, {120, 113, 112}, {120, 113, 112},
             {120, 113, 112}, {57, 45, 44}, {37, 24, 22}, {37, 24, 22}, {124, 64, 61}, {243, 227, 223},
             {239, 199, 196}, {217, 109, 103}, {187, 94, 89}, {63, 53, 52}, {49, 39, 38}, {38, 28, 29}, {29, 19, 20},
             {23, 11, 13}, {28, 16, 18}, {35, 23, 25}, {33, 19, 19}, {32, 18, 18}, {37, 21, 21}},
            {{74, 41, 34}, {82, 49, 40}, {80, 46, 37}, {73, 35, 26}, {66, 23, 14}, {79, 35, 24}, {97, 55, 43},
             {100, 60, 50}, {92, 53, 46}, {101, 64, 58}, {126, 95, 90}, {149, 121, 117}, {174, 153, 148},
             {180, 165, 160}, {115, 104, 100}, {57, 50, 44}, {102, 96, 93}, {120, 113, 112}, {120, 113, 112},
             {120, 113, 112}, {52, 40, 38}, {37, 24, 22}, {37, 24, 22}, {143, 73, 69}, {211, 110, 105},
             {225, 113, 107}, {223, 111, 106}, {202, 101, 96}, {100, 53, 50}, {38, 26, 24}, {52, 40, 40},
             {37, 25, 27}, {28, 13, 16}, {26, 11, 14}, {29, 14, 19}, {33, 21, 23}, {26, 14, 14}, {30, 16, 15}},
            {{79, 46, 39}, {81, 48, 39}, {73, 39, 30}, {61, 24, 15}, {63, 23, 11}, {71, 29, 15}, {83, 41, 27},
             {94, 52, 40}, {94, 54, 44}, {92, 54, 45}, {97, 60, 52}, {103, 70, 63}, {122, 95, 88}, {139, 116, 108},
             {130, 111, 104}, {88, 71, 63}, {88, 75, 70}, {120, 113, 112}, {120, 113, 112}, {120, 113, 112},
             {62, 51, 50}, {37, 24, 22}, {37, 24, 22}, {104, 55, 52}, {198, 99, 94}, {213, 107, 101}, {210, 105, 100},
             {190, 95, 90}, {71, 39, 37}, {37, 24, 22}, {37, 24, 22}, {45, 29, 29}, {45, 29, 30}, {36, 20, 21},
             {25, 9, 12}, {25, 11, 11}, {32, 18, 17}, {33, 19, 18}},
            {{77, 44, 35}, {79, 46, 37}, {79, 45, 36}, {76, 39, 30}, {84, 44, 32}, {85, 43, 29}, {87, 45, 31},
             {94, 52, 38}, {101, 57, 46}, {99, 57, 45}, {100, 60, 50}, {107, 69, 58}, {99, 65, 55}, {104, 72, 61},
             {102, 74, 63}, {92, 63, 55}, {94, 69, 61}, {120, 113, 112}, {120, 113, 112}, {120, 113, 112},
             {87, 78, 77}, {37, 24, 22}, {37, 24, 22}, {41, 26, 24}, {112, 58, 55}, {164, 82, 78}, {153, 78, 74},
             {90, 48, 45}, {37, 24, 22}, {39, 26, 24}, {65, 44, 43}, {59, 37, 39}, {59, 39, 40}, {50, 31, 33},
             {35, 16, 18}, {24, 8, 8}, {33, 17, 17}, {36, 20, 20}},
            {{77, 44, 35}, {85, 52, 43}, {96, 62, 53}, {104, 67, 58}, {98, 61, 45}, {95, 56, 39}, {95, 53, 37},
             {101, 58, 42}, {111, 65, 50}, {117, 71, 56}, {125, 79, 64}, {136, 90, 75}, {135, 91, 78}, {126, 84, 70},
             {120, 80, 68}, {117, 79, 66}, {111, 73, 62}, {109, 87, 82}, {120, 113, 112}, {120, 113, 112},
             {120, 113, 112}, {55, 44, 42}, {37, 24, 22}, {37, 24, 22}, {37, 24, 22}, {41, 26, 24}, {37, 24, 22},
             {40, 25, 24}, {83, 52, 50}, {77, 47, 47}, {75, 47, 46}, {67, 43, 43}, {55, 33, 35}, {51, 31, 32},
             {48, 30, 30}, {40, 24, 24}, {34, 18, 18}, {40, 25, 22}},
            {{75, 42, 33}, {87, 54, 45}, {101, 67, 58}, {108, 74, 64}, {109, 73, 59}, {103, 66, 48}, {103, 64, 47},
             {114, 71, 55}, {128, 82, 66}, {141, 92, 77}, {148, 99, 82}, {154, 103, 86}, {156, 107, 90},
             {154, 105, 88}, {157, 110, 94}, {154, 108, 92}, {123, 77, 64}, {113, 67, 54}, {123, 96, 90},
             {120, 113, 112}, {120, 113, 112}, {109, 101, 100}, {53, 41, 40}, {37, 24, 22}, {37, 24, 22},
             {41, 28, 27}, {87, 47, 45}, {80, 42, 41}, {79, 44, 42}, {75, 41, 40}, {76, 46, 46}, {70, 44, 43},
             {57, 33, 33}, {52, 32, 33}, {52, 34, 34}, {45, 27, 27}, {41, 23, 21}, {47, 29, 27}},
            {{70, 37, 28}, {81, 48, 39}, {93, 59, 50}, {97, 63, 53}, {95, 62, 47}, {98, 62, 46}, {107, 68, 51},
             {116, 73, 57}, {122, 75, 59}, {134, 85, 68}, {151, 98, 80}, {156, 103, 85}, {165, 113, 92},
             {177, 125, 104}, {155, 104, 85}, {153, 102, 83}, {147, 98, 83}, {142, 93, 78}, {134, 85, 71},
             {127, 79, 65}, {112, 68, 55}, {102, 60, 48}, {104, 60, 51}, {95, 51, 42}, {94, 49, 43}, {92, 47, 42},
             {89, 45, 42}, {83, 42, 40}, {79, 41, 40}, {76, 40, 40}, {73, 41, 42}, {71, 43, 42}, {65, 41, 41},
             {58, 38, 37}, {49, 31, 31}, {40, 22, 22}, {43, 25, 23}, {49, 30, 26}},
            {{68, 35, 26}, {78, 45, 36}, {90, 56, 47}, {93, 59, 49}, {89, 55, 43}, {90, 54, 40}, {99, 60, 45},
             {107, 64, 48}, {113, 66, 50}, {130, 81, 64}, {150, 97, 79}, {156, 101, 81}, {171, 116, 95},
             {178, 126, 104}, {164, 112, 91}, {174, 123, 102}, {165, 114, 95}, {164, 115, 98}, {159, 110, 95},
             {149, 102, 86}, {138, 92, 77}, {128, 84, 71}, {118, 71, 61}, {102, 55, 45}, {101, 54, 48}, {96, 51, 46},
             {95, 50, 47}, {85, 41, 40}, {83, 43, 43}, {83, 47, 47}, {74, 42, 43}, {66, 40, 39}, {69, 45, 45},
             {61, 41, 40}, {46, 30, 30}, {43, 28, 25}, {48, 29, 25}, {54, 33, 30}},
            {{73, 39, 29}, {71, 37, 27}, {82, 48, 39}, {99, 65, 56}, {97, 65, 54}, {90, 56, 44}, {90, 52, 39},
             {101, 59, 45}, {106, 60, 44}, {114, 65, 48}, {134, 81, 63}, {142, 90, 69}, {149, 97, 75}, {155, 105, 82},
             {157, 109, 87}, {169, 123, 100}, {158, 111, 91}, {157, 110, 92}, {161, 114, 98}, {153, 107, 91},
             {153, 110, 94}, {150, 108, 94}, {130, 86, 75}, {114, 70, 59}, {115, 70, 64}, {105, 62, 56}, {93, 49, 46},
             {95, 54, 52}, {86, 48, 47}, {80, 46, 45}, {74, 44, 44}, {67, 43, 41}, {61, 40, 39}, {54, 36, 34},
             {48, 32, 32}, {47, 32, 29}, {55, 36, 32}, {63, 39, 35}},
            {{74, 40, 30}, {74, 40, 30}, {85, 51, 42}, {100, 66, 57}, {107, 73, 63}, {101, 67, 57}, {96, 58, 47},
             {102, 60, 48}, {106, 60, 45}, {108, 61, 45}, {121, 70, 51}, {124, 73, 52}, {129, 81, 59}, {135, 89, 66},
             {140, 94, 71}, {148, 103, 82}, {143, 101, 79}, {148, 105, 86}, {156, 113, 96}, {148, 105, 88},
             {146, 104, 88}, {145, 103, 87}, {129, 87, 75}, {116, 74, 62}, {114, 71, 64}, {103, 62, 56}, {92, 51, 47},
             {93, 53, 51}, {82, 47, 45}, {75, 44, 42}, {69, 41, 40}, {62, 38, 36}, {56, 36, 35}, {52, 34, 32},
             {49, 34, 31}, {52, 34, 32}, {64, 43, 38}, {68, 45, 39}},
            {{78, 41, 32}, {78, 41, 32}, {86, 49, 41}, {97, 60, 52}, {105, 68, 59}, {104, 67, 58}, {97, 59, 48},
             {101, 59, 47}, {104, 60, 47}, {107, 59, 45}, {111, 64, 48}, {113, 66, 48}, {113, 68, 49}, {116, 74, 52},
             {122, 80, 58}, {123, 82, 62}, {125, 84, 64}, {129, 88, 68}, {137, 96, 78}, {127, 86, 68}, {121, 82, 65},
             {120, 81, 64}, {114, 74, 62}, {107, 67, 55}, {104, 64, 56}, {97, 58, 51}, {90, 53, 47}, {88, 53, 49},
             {83, 49, 47}, {77, 46, 43}, {69, 41, 38}, {63, 39, 35}, {58, 37, 34}, {56, 38, 34}, {59, 41, 37},
             {63, 44, 40}, {68, 45, 39}, {70, 45, 38}},
            {{80, 43, 34}, {81, 44, 35}, {84, 47, 39}, {90, 53, 45}, {97, 59, 50}, {104, 66, 57}, {101, 61, 51},
             {102, 59, 50}, {106, 62, 51}, {107, 61, 48}, {110, 64, 49}, {113, 67, 51}, {108, 65, 48}, {110, 69, 51},
             {117, 79, 60}, {115, 77, 56}, {117, 79, 58}, {114, 76, 55}, {117, 79, 60}, {108, 70, 51}, {105, 66, 49},
             {102, 63, 46}, {101, 62, 47}, {99, 61, 48}, {96, 58, 47}, {92, 55, 46}, {87, 53, 44}, {84, 51, 44},
             {78, 47, 42}, {73, 44, 40}, {67, 39, 35}, {63, 38, 34}, {61, 37, 33}, {61, 40, 35}, {66, 45, 40},
             {71, 50, 45}, {72, 47, 40}, {74, 47, 38}},
            {{83, 45, 36}, {84, 46, 37}, {87, 48, 41}, {92, 53, 46}, {100, 60, 52}, {111, 71, 61}, {110, 70, 60},
             {110, 67, 58}, {109, 65, 54}, {107, 60, 50}, {110, 64, 51}, {112, 68, 55}, {108, 64, 51}, {109, 67, 51},
             {118, 79, 62}, {119, 81, 62}, {122, 84, 65}, {117, 79, 60}, {121, 80, 62}, {119, 78, 60}, {114, 75, 58},
             {107, 68, 51}, {103, 66, 50}, {102, 64, 51}, {99, 61, 50}, {95, 58, 49}, {89, 55, 46}, {82, 49, 42},
             {76, 45, 40}, {74, 43, 38}, {70, 41, 35}, {69, 41, 37}, {69, 41, 37}, {72, 44, 40}, {77, 49, 45},
             {82, 55, 48}, {81, 54, 45}, {83, 55, 44}},
        };
        // clang-format on
        TestImage img = photoPatch(patch, 0, 0, pw, ph, Rgb{120, 86, 66});
        // The image is exactly the patch, so the surrounding colour passed above is not drawn, and
        // patch cells and pixels have the same coordinates. The numbers below can be looked up
        // directly in the table.
        const TestImage before = img;
        // The opening runs from x = 5 to 32 and from y = 5 to 17. The pupil is 7.5 columns right
        // of its middle, and the outline narrows there, so it ends only about four rows below the
        // pupil's middle.
        QCOMPARE(correctInOpening(img, 18.5f, 11, 13.5f, 6, 3.9f), 1);
        // The pupil's middle, and the rows of the lid's skin a pixel past
        // its disc.
        const int cx = 26, cy = 12, lid = 16;
        const float redAbove = 43;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                // Only the 13 pixels within two of the middle are judged for red. The limit of 43
                // matters: the lid below reaches 44, so a wider circle would demand that the lid
                // lose its colour, against the rule that follows.
                if (std::hypot(float(x - cx), float(y - cy)) <= 2 && showsRed(before, x, y, redAbove))
                    QVERIFY2(!showsRed(img, x, y, redAbove), qPrintable(at + " keeps its red"));
                // The kept pixels form a stepped edge that follows the disc: from row 17 down
                // everything, in row 16 only the pixel below the middle, and in row 15 only the
                // one a column to its right. The other pixels in those two rows are left open.
                if (y > lid || (y == lid && x == cx) || (y == lid - 1 && x == cx + 1))
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
            }
    }
    // A small pupil a flash lit red under a dark lash line, a face at a
    // distance: one lash pixel above the pupil's top, a dark red-brown, is
    // parted from the pupil by a darker pixel of the lid's margin. Its red
    // lead matches that margin's, so it passes for a blend of the pupil's red
    // with a dark iris, but a blend fading from the pupil would lie nearer
    // the pupil's red than the margin inside it. The pupil loses its red; that
    // lash pixel keeps its colour.
    void aLashPastADarkerLidMarginAboveAPupilKeepsItsColour()
    {
        // The whole patch is the image, so coordinates are those of the table. This eye is used by
        // three tests, which is why its pixels stand outside them; each pastes a fresh copy and so
        // starts from the same pixels.
        TestImage img = photoPatch(kPupilUnderLashes, 0, 0, 38, 23, Rgb{120, 86, 66});
        const TestImage before = img;
        // The opening's top edge is at y = 8, but the pupil's red starts at about y = 7, since the
        // outline falls short of the raised pupil. The slack of 4.1 lets the search reach above
        // the outline, and so also to the lashes.
        QCOMPARE(correctInOpening(img, 18.5f, 12.5f, 15.5f, 4.5f, 4.1f), 1);
        // The kept pixel (21, 5) is {53, 33, 26} with a lead of 20. Between it and the pupil lies
        // {25, 7, 3}, darker and with a lead of 18. A soft rim would grow fainter going outward,
        // yet here the outer pixel is both lighter and a little redder.
        verifyPupilClearedKeeping(before, img, 20, 9, 21, 5);
    }

    // The same eye: two pixels of the lid's margin over the pupil's top, a
    // dark red-brown, lie inside the pupil's disc and pass for its soft rim,
    // but lie past the opening the pupil was found in, by more than the
    // landmarks' error allows a lit pupil to. The pupil loses its red and
    // those pixels keep their colour, whether the pupil is reported in the
    // image's own measure or in one twice its size (its opening carried with
    // it to the image corrected).
    void theLidPastTheOpeningAPupilWasFoundInKeepsItsColour_data()
    {
        // The factor says how large the photo is that the region is reported in, compared with the
        // image. At 2 the region's numbers are those of a photo twice as wide and high and have to
        // be scaled back when it is applied.
        QTest::addColumn<int>("measure");
        QTest::newRow("the image's own measure") << 1;
        QTest::newRow("a measure twice the image's") << 2;
    }

    void theLidPastTheOpeningAPupilWasFoundInKeepsItsColour()
    {
        QFETCH(int, measure);
        TestImage img = photoPatch(kPupilUnderLashes, 0, 0, 38, 23, Rgb{120, 86, 66});
        const TestImage before = img;
        const RedEyeImageDesc d = describe(img);
        // There are two descriptors for the same pixels. The search uses the one with the changed
        // reference size, and the correction the plain one, so the region crosses from one measure
        // to the other just as it does when a preview is searched and another image corrected.
        RedEyeImageDesc searched = d;
        searched.referenceWidth = measure * img.width;
        searched.referenceHeight = measure * img.height;
        ReListHead found;
        ReListInit(&found);
        // The opening is given in the image's own pixels in both rows, only the reference size
        // differs. The search has to carry it into the region's measure itself; the caller does
        // not scale it.
        QVERIFY(searchOpening(searched, &found, 18.5f, 12.5f, 15.5f, 4.5f, 4.1f));
        // If the opening were left in the wrong measure, it would lie at twice its place or size
        // when applied here. The margin's pixels would then seem to be inside it and lose their
        // colour, which the loop below would show.
        QCOMPARE(correctEveryRegion(d, &found), 1);
        // The two kept pixels lie at (20, 5) and (22, 6), above the opening's top edge at y = 8.
        // The helper also checks each time that the pupil about (20, 9) has lost its red, so the
        // lid is not kept at the price of leaving the pupil alone.
        for (const auto &[x, y] : kMarginPastTheOpening)
            verifyPupilClearedKeeping(before, img, 20, 9, x, y);
    }

    // A region that carries no opening (one the search of the whole photo
    // found, or a caller's own record that leaves the opening's place
    // zeroed) is corrected as regions were before they carried one: the
    // lid's margin past the opening darkens with the pupil, and every other
    // pixel comes out as with the opening.
    void aRegionWithoutAnOpeningIsCorrectedAsBefore()
    {
        // Two images start out equal and are corrected with regions that differ only in the
        // opening they carry. Any difference between the results can then come from that record
        // and from nothing else.
        TestImage within = photoPatch(kPupilUnderLashes, 0, 0, 38, 23, Rgb{120, 86, 66});
        const TestImage before = within;
        TestImage without = within;
        ReListHead found;
        ReListInit(&found);
        // One search supplies the region for both corrections. Searching each image separately
        // would bring in a second result, and the comparison would no longer isolate the opening.
        QVERIFY(searchOpening(describe(within), &found, 18.5f, 12.5f, 15.5f, 4.5f, 4.1f));
        const ReRegion *region = ReListNext(&found, nullptr);
        // The size in the region's opening doubles as a sign that one is present: the in-eye
        // search fills it in with the record's full size. The null check comes first, since an
        // empty list would give no region to read.
        QVERIFY(region && region->opening.size == int32_t(sizeof(ReEyeOpening)));
        // The region is copied before it is changed, so the listed one keeps its opening for the
        // other correction. Altering it through the list would leave both images corrected without
        // one.
        ReRegion bare = *region;
        // A zeroed record has a size of 0, and that is what an older caller's region with cleared
        // memory looks like. The middle, radius, box and the other fields stay as the search
        // reported them.
        bare.opening = ReEyeOpening{};
        // The bare region gets a list of its own. Put into the first list it would be applied
        // together with the one that has an opening, and the two effects could not be told apart.
        ReListHead placed;
        ReListInit(&placed);
        QCOMPARE(ReListInsert(&placed, &bare), RE_OK);
        // Both corrections must report one region handled. If the zeroed opening led to the region
        // being refused, the count would show it here and not as an odd difference in pixels.
        QCOMPARE(correctEveryRegion(describe(within), &found), 1);
        QCOMPARE(correctEveryRegion(describe(without), &placed), 1);
        // Each pixel of one result is compared with the same pixel of the other, and the untouched
        // copy is used only for its size. The expected differences are exactly the two pixels of
        // margin.
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) {
                const bool margin =
                    std::find(std::begin(kMarginPastTheOpening), std::end(kMarginPastTheOpening),
                              std::pair{x, y}) != std::end(kMarginPastTheOpening);
                // The flag ends up true only if all three channels agree exactly. A margin pixel
                // therefore counts as different as soon as one channel does, and any other pixel
                // must match in all of them.
                bool same = true;
                for (int c = 0; c < 3; ++c)
                    same = same && without.get(x, y, c) == within.get(x, y, c);
                // This is an either-or: at (20, 5) and (22, 6) the results must differ, and
                // anywhere else, (21, 5) included, they must agree. So the test fails if the
                // opening has no effect as well as if it has too much.
                QVERIFY2(same != margin, qPrintable(lumetta::test::pixelChange(within, without, x, y) +
                                                    (margin ? " kept as with the opening" : " differs")));
            }
    }

    // A small pupil a flash lit pink under a pale lid, the catchlight high in
    // it: the lid's skin two pixels above the catchlight lies beyond a
    // darker pixel of the lid's margin. Taken for a blend of the pupil's red
    // with the iris and the catchlight's white it would pass for the pupil's
    // soft rim, but the white reaches it through no pixel as light as
    // itself. The pupil loses its red; that skin keeps its colour.
    void lidSkinBeyondADarkerMarginTwoStepsFromTheCatchlightKeepsItsColour()
    {
        // The pupil is about seven columns wide, with its middle at cell (20, 10), {236, 117,
        // 123}, and a catchlight of {250, 248, 245} at (19, 8), one row below its top. The skin
        // around is much lighter than in the tests before, with reds above 200.
        constexpr int pw = 38, ph = 24;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{231, 171, 135}, {225, 165, 129}, {219, 160, 126}, {218, 159, 125}, {221, 162, 130}, {222, 163, 131}, {221, 162, 130}, {217, 160, 130}, {205, 148, 119}, {208, 151, 122}, {207, 151, 124}, {202, 146, 119}, {194, 140, 114}, {185, 131, 107}, {173, 121, 99}, {164, 114, 91}, {160, 109, 88}, {154, 103, 82}, {151, 103, 81}, {149, 101, 79}, {148, 97, 78}, {155, 104, 83}, {162, 111, 92}, {155, 107, 85}, {161, 115, 92}, {161, 116, 93}, {158, 114, 89}, {154, 110, 85}, {156, 112, 87}, {162, 118, 93}, {167, 123, 98}, {168, 124, 99}, {169, 123, 99}, {161, 117, 92}, {154, 108, 84}, {144, 98, 74}, {138, 92, 69}, {147, 101, 78}},
            {{219, 159, 123}, {214, 154, 118}, {209, 150, 116}, {211, 152, 118}, {214, 155, 123}, {214, 155, 123}, {209, 150, 118}, {204, 145, 113}, {195, 138, 109}, {193, 136, 107}, {188, 132, 105}, {181, 125, 98}, {176, 122, 98}, {174, 120, 96}, {171, 119, 97}, {169, 119, 96}, {173, 122, 101}, {171, 120, 99}, {165, 117, 97}, {157, 109, 89}, {152, 101, 82}, {149, 98, 79}, {147, 96, 77}, {140, 92, 72}, {151, 105, 82}, {153, 108, 85}, {155, 109, 85}, {152, 108, 83}, {155, 109, 85}, {157, 111, 87}, {155, 109, 85}, {150, 104, 80}, {158, 110, 87}, {136, 90, 66}, {125, 77, 54}, {128, 82, 58}, {143, 95, 73}, {162, 116, 93}},
            {{219, 159, 123}, {211, 151, 115}, {201, 141, 105}, {196, 136, 100}, {194, 135, 101}, {193, 134, 100}, {188, 129, 97}, {183, 124, 92}, {177, 120, 91}, {177, 120, 91}, {176, 120, 93}, {176, 120, 93}, {176, 122, 98}, {176, 122, 98}, {176, 124, 102}, {179, 127, 105}, {166, 115, 94}, {173, 122, 103}, {173, 122, 103}, {170, 119, 100}, {172, 121, 104}, {170, 119, 102}, {164, 113, 96}, {163, 112, 93}, {158, 110, 88}, {158, 112, 89}, {157, 109, 87}, {150, 104, 81}, {149, 101, 78}, {150, 102, 79}, {149, 101, 78}, {145, 97, 74}, {143, 93, 70}, {136, 88, 65}, {151, 100, 79}, {163, 115, 93}, {158, 107, 86}, {147, 99, 77}},
            {{209, 151, 114}, {203, 145, 108}, {197, 137, 101}, {192, 133, 99}, {191, 132, 98}, {190, 131, 99}, {185, 126, 94}, {180, 121, 91}, {184, 127, 98}, {182, 125, 98}, {180, 124, 97}, {180, 124, 99}, {177, 123, 97}, {172, 120, 96}, {172, 120, 98}, {174, 124, 101}, {177, 126, 105}, {183, 132, 113}, {181, 130, 111}, {179, 130, 113}, {195, 144, 127}, {202, 153, 138}, {209, 157, 143}, {215, 166, 149}, {199, 150, 133}, {200, 152, 132}, {195, 147, 127}, {185, 137, 117}, {182, 131, 110}, {182, 131, 110}, {181, 129, 108}, {178, 126, 105}, {182, 130, 108}, {173, 121, 99}, {187, 135, 113}, {200, 148, 127}, {177, 126, 105}, {153, 102, 81}},
            {{197, 141, 106}, {194, 138, 103}, {193, 134, 100}, {189, 130, 98}, {190, 131, 99}, {193, 134, 104}, {191, 132, 102}, {188, 128, 100}, {192, 135, 108}, {189, 131, 107}, {181, 125, 100}, {183, 127, 102}, {180, 126, 100}, {174, 122, 98}, {170, 118, 96}, {175, 125, 102}, {160, 109, 88}, {169, 121, 101}, {155, 106, 89}, {156, 109, 93}, {174, 125, 111}, {186, 138, 124}, {185, 135, 124}, {191, 143, 129}, {203, 155, 141}, {211, 162, 147}, {210, 161, 146}, {208, 156, 142}, {207, 154, 140}, {204, 148, 133}, {202, 144, 130}, {202, 145, 128}, {212, 155, 136}, {202, 145, 125}, {198, 143, 122}, {197, 142, 121}, {186, 134, 112}, {183, 132, 111}},
            {{197, 141, 106}, {193, 137, 102}, {189, 133, 100}, {183, 127, 94}, {180, 121, 91}, {179, 120, 90}, {182, 122, 94}, {187, 127, 101}, {190, 130, 106}, {179, 121, 97}, {177, 119, 95}, {177, 121, 96}, {176, 122, 96}, {176, 124, 100}, {187, 137, 114}, {195, 147, 124}, {197, 149, 127}, {209, 162, 142}, {204, 157, 139}, {207, 161, 145}, {217, 171, 158}, {202, 156, 143}, {189, 142, 132}, {177, 131, 118}, {179, 133, 120}, {189, 143, 128}, {201, 152, 138}, {207, 155, 142}, {205, 151, 139}, {205, 149, 136}, {202, 144, 132}, {191, 134, 117}, {203, 144, 126}, {193, 135, 115}, {191, 135, 112}, {191, 135, 112}, {184, 129, 108}, {181, 129, 107}},
            {{191, 135, 102}, {182, 126, 93}, {181, 124, 94}, {177, 120, 90}, {177, 117, 89}, {181, 121, 93}, {184, 124, 98}, {190, 130, 104}, {182, 122, 98}, {173, 113, 89}, {183, 125, 101}, {197, 141, 116}, {199, 145, 121}, {188, 136, 112}, {192, 142, 119}, {193, 145, 122}, {190, 144, 121}, {193, 148, 127}, {162, 119, 100}, {148, 105, 88}, {179, 137, 123}, {172, 130, 116}, {150, 108, 96}, {163, 121, 107}, {157, 115, 101}, {156, 114, 98}, {163, 117, 104}, {171, 123, 111}, {171, 122, 108}, {180, 128, 114}, {195, 142, 128}, {196, 140, 123}, {201, 144, 125}, {193, 136, 116}, {190, 134, 111}, {188, 132, 109}, {180, 125, 104}, {175, 123, 101}},
            {{191, 135, 102}, {176, 119, 89}, {175, 118, 88}, {176, 119, 90}, {187, 127, 99}, {197, 137, 111}, {187, 127, 101}, {176, 116, 92}, {195, 133, 110}, {208, 146, 123}, {212, 152, 128}, {210, 152, 128}, {199, 143, 120}, {187, 135, 111}, {167, 117, 94}, {151, 103, 80}, {124, 79, 58}, {97, 55, 33}, {139, 68, 64}, {173, 84, 85}, {144, 65, 67}, {82, 45, 29}, {108, 70, 57}, {99, 62, 46}, {102, 65, 49}, {134, 95, 78}, {150, 108, 94}, {149, 105, 92}, {151, 103, 89}, {164, 115, 101}, {183, 131, 117}, {184, 131, 113}, {196, 141, 121}, {193, 136, 116}, {191, 135, 112}, {186, 130, 107}, {173, 118, 97}, {167, 112, 91}},
            {{179, 122, 92}, {178, 121, 91}, {186, 129, 100}, {177, 120, 93}, {181, 121, 95}, {205, 145, 121}, {211, 151, 127}, {209, 147, 124}, {221, 156, 134}, {216, 151, 129}, {179, 117, 96}, {183, 122, 101}, {190, 134, 111}, {194, 140, 116}, {146, 94, 72}, {122, 74, 51}, {139, 94, 73}, {122, 63, 51}, {211, 128, 132}, {250, 248, 245}, {230, 114, 120}, {223, 110, 116}, {202, 100, 106}, {129, 75, 67}, {105, 69, 53}, {91, 55, 39}, {81, 44, 28}, {119, 80, 65}, {151, 107, 94}, {136, 90, 75}, {143, 94, 79}, {174, 123, 106}, {179, 126, 108}, {186, 131, 110}, {192, 136, 113}, {188, 132, 109}, {174, 117, 97}, {165, 108, 88}},
            {{172, 113, 83}, {178, 121, 92}, {195, 138, 111}, {179, 122, 95}, {177, 117, 93}, {205, 145, 121}, {211, 150, 129}, {205, 143, 122}, {214, 149, 129}, {215, 149, 127}, {172, 107, 87}, {189, 128, 107}, {223, 165, 143}, {249, 193, 170}, {186, 134, 112}, {153, 102, 81}, {146, 99, 79}, {151, 81, 75}, {212, 105, 111}, {241, 177, 179}, {239, 119, 125}, {233, 115, 122}, {212, 105, 111}, {150, 82, 78}, {106, 70, 54}, {189, 153, 137}, {177, 140, 124}, {105, 66, 51}, {84, 40, 27}, {114, 68, 53}, {150, 101, 87}, {156, 105, 88}, {157, 104, 86}, {171, 116, 96}, {185, 128, 108}, {186, 130, 107}, {174, 117, 97}, {164, 107, 87}},
            {{182, 122, 94}, {180, 120, 94}, {191, 134, 107}, {181, 123, 99}, {185, 127, 105}, {206, 148, 126}, {180, 122, 102}, {145, 84, 63}, {164, 99, 79}, {217, 150, 131}, {206, 141, 121}, {199, 137, 116}, {213, 152, 133}, {252, 195, 175}, {206, 151, 131}, {162, 110, 89}, {150, 102, 82}, {150, 82, 75}, {208, 103, 109}, {229, 113, 119}, {236, 117, 123}, {229, 113, 119}, {208, 103, 109}, {144, 81, 75}, {99, 62, 44}, {178, 139, 122}, {222, 180, 166}, {221, 177, 164}, {170, 124, 111}, {100, 52, 38}, {104, 55, 41}, {144, 93, 76}, {134, 81, 63}, {150, 95, 75}, {166, 109, 89}, {173, 116, 96}, {168, 111, 91}, {160, 103, 83}},
            {{177, 117, 91}, {177, 117, 91}, {192, 134, 110}, {179, 121, 97}, {181, 123, 101}, {207, 149, 127}, {193, 135, 115}, {168, 107, 88}, {151, 86, 66}, {199, 134, 114}, {198, 133, 113}, {186, 124, 103}, {181, 120, 101}, {205, 147, 127}, {178, 121, 102}, {152, 97, 77}, {136, 83, 65}, {125, 71, 56}, {182, 93, 94}, {211, 105, 110}, {218, 108, 114}, {211, 105, 110}, {183, 94, 96}, {125, 76, 64}, {139, 96, 80}, {173, 130, 114}, {197, 151, 138}, {223, 175, 163}, {204, 154, 143}, {138, 89, 75}, {107, 55, 41}, {103, 50, 34}, {127, 71, 54}, {139, 84, 64}, {155, 98, 78}, {166, 109, 89}, {168, 111, 91}, {165, 108, 88}},
            {{176, 116, 92}, {182, 122, 98}, {193, 135, 113}, {177, 119, 97}, {175, 117, 97}, {209, 151, 131}, {227, 169, 149}, {232, 171, 152}, {217, 155, 134}, {207, 145, 124}, {203, 141, 120}, {207, 145, 124}, {209, 148, 129}, {201, 143, 123}, {197, 138, 120}, {195, 138, 119}, {180, 125, 105}, {151, 96, 76}, {180, 120, 107}, {161, 85, 81}, {168, 84, 84}, {155, 79, 76}, {141, 84, 72}, {155, 108, 92}, {168, 119, 104}, {210, 161, 146}, {224, 172, 159}, {214, 162, 149}, {193, 139, 127}, {162, 108, 96}, {124, 71, 57}, {80, 24, 9}, {111, 55, 38}, {130, 75, 55}, {155, 100, 79}, {171, 116, 95}, {173, 118, 97}, {172, 117, 96}},
            {{184, 124, 100}, {183, 123, 99}, {190, 132, 110}, {179, 121, 99}, {181, 123, 103}, {211, 153, 133}, {227, 169, 149}, {231, 173, 153}, {230, 169, 148}, {220, 159, 138}, {217, 155, 134}, {223, 162, 141}, {228, 167, 148}, {227, 166, 147}, {223, 164, 146}, {223, 164, 146}, {216, 157, 139}, {207, 148, 130}, {204, 147, 130}, {183, 126, 109}, {166, 110, 93}, {148, 92, 75}, {157, 101, 86}, {147, 94, 78}, {180, 124, 109}, {199, 143, 130}, {190, 134, 121}, {177, 120, 109}, {170, 112, 101}, {160, 102, 90}, {151, 93, 81}, {131, 75, 60}, {88, 32, 15}, {116, 61, 41}, {157, 102, 81}, {184, 129, 108}, {186, 131, 110}, {176, 121, 100}},
            {{178, 118, 94}, {177, 117, 93}, {185, 127, 105}, {179, 121, 99}, {175, 117, 95}, {193, 135, 113}, {210, 152, 132}, {225, 167, 147}, {223, 165, 143}, {214, 156, 132}, {211, 151, 127}, {217, 157, 133}, {223, 162, 141}, {224, 163, 142}, {224, 163, 144}, {226, 165, 146}, {228, 167, 149}, {237, 176, 158}, {205, 144, 126}, {208, 147, 129}, {197, 136, 118}, {169, 110, 92}, {183, 124, 108}, {175, 116, 100}, {173, 111, 96}, {181, 119, 106}, {171, 109, 96}, {170, 108, 97}, {172, 112, 101}, {164, 104, 93}, {157, 97, 86}, {148, 90, 76}, {118, 61, 44}, {122, 65, 46}, {141, 84, 64}, {169, 112, 92}, {185, 130, 109}, {184, 129, 108}},
            {{172, 112, 88}, {173, 113, 89}, {184, 126, 104}, {184, 126, 104}, {176, 118, 96}, {180, 122, 100}, {198, 140, 120}, {220, 162, 140}, {220, 162, 138}, {214, 156, 132}, {210, 152, 128}, {213, 155, 131}, {219, 158, 137}, {221, 160, 139}, {223, 162, 143}, {226, 165, 146}, {230, 167, 150}, {243, 180, 163}, {220, 157, 140}, {227, 164, 147}, {211, 148, 131}, {182, 119, 101}, {188, 127, 109}, {187, 126, 108}, {164, 101, 84}, {167, 104, 89}, {159, 96, 81}, {167, 105, 92}, {179, 117, 104}, {168, 109, 95}, {154, 95, 81}, {146, 87, 71}, {131, 74, 55}, {129, 72, 53}, {139, 82, 62}, {159, 102, 82}, {174, 119, 98}, {179, 124, 103}},
            {{173, 113, 89}, {170, 112, 88}, {181, 123, 99}, {190, 132, 108}, {185, 127, 103}, {180, 122, 98}, {191, 133, 111}, {212, 154, 132}, {211, 155, 130}, {210, 154, 127}, {210, 154, 129}, {211, 155, 130}, {212, 154, 132}, {214, 156, 134}, {221, 160, 141}, {227, 166, 147}, {230, 167, 149}, {237, 174, 156}, {233, 170, 152}, {245, 182, 164}, {235, 174, 155}, {208, 147, 126}, {213, 152, 133}, {207, 146, 127}, {187, 124, 106}, {183, 120, 102}, {172, 111, 93}, {176, 114, 99}, {185, 123, 110}, {174, 115, 101}, {156, 97, 83}, {145, 88, 71}, {141, 84, 65}, {144, 87, 68}, {148, 91, 71}, {154, 97, 77}, {162, 105, 85}, {170, 113, 93}},
            {{175, 117, 93}, {175, 117, 93}, {185, 127, 103}, {197, 139, 115}, {189, 131, 107}, {175, 117, 93}, {183, 125, 103}, {205, 147, 123}, {214, 158, 131}, {217, 161, 134}, {219, 163, 138}, {218, 162, 137}, {217, 159, 137}, {217, 159, 137}, {223, 162, 143}, {228, 167, 148}, {217, 154, 136}, {224, 161, 143}, {226, 163, 145}, {241, 180, 159}, {240, 179, 158}, {219, 161, 139}, {238, 177, 156}, {228, 167, 146}, {210, 149, 128}, {203, 142, 121}, {197, 136, 117}, {195, 136, 118}, {194, 135, 119}, {181, 123, 109}, {161, 104, 87}, {148, 91, 74}, {172, 115, 96}, {168, 111, 91}, {159, 102, 82}, {153, 96, 76}, {160, 103, 83}, {173, 116, 96}},
            {{180, 122, 98}, {181, 123, 99}, {189, 131, 107}, {200, 142, 118}, {193, 135, 111}, {177, 119, 95}, {184, 126, 102}, {206, 148, 124}, {215, 159, 132}, {219, 163, 136}, {222, 166, 141}, {220, 164, 139}, {216, 158, 134}, {213, 155, 131}, {216, 155, 134}, {218, 157, 136}, {216, 155, 134}, {224, 163, 142}, {226, 165, 144}, {230, 172, 150}, {226, 168, 146}, {209, 153, 128}, {216, 158, 134}, {210, 152, 128}, {209, 151, 127}, {200, 142, 120}, {198, 140, 120}, {196, 139, 120}, {188, 131, 114}, {179, 123, 106}, {170, 114, 97}, {165, 109, 92}, {176, 121, 101}, {181, 126, 105}, {180, 123, 103}, {172, 116, 93}, {173, 115, 95}, {180, 122, 102}},
            {{180, 120, 96}, {174, 116, 92}, {176, 118, 94}, {192, 134, 110}, {195, 137, 113}, {186, 126, 102}, {191, 131, 107}, {205, 147, 123}, {217, 159, 135}, {221, 165, 140}, {224, 168, 143}, {223, 167, 142}, {219, 161, 137}, {216, 158, 134}, {214, 156, 134}, {214, 156, 134}, {226, 168, 146}, {224, 166, 144}, {223, 165, 143}, {214, 158, 135}, {214, 158, 135}, {215, 159, 134}, {205, 149, 124}, {209, 153, 128}, {210, 154, 129}, {199, 143, 118}, {203, 147, 124}, {201, 144, 124}, {185, 130, 110}, {176, 120, 103}, {174, 118, 101}, {174, 119, 99}, {186, 131, 111}, {190, 135, 114}, {188, 131, 111}, {180, 123, 103}, {180, 122, 102}, {185, 127, 107}},
            {{190, 128, 103}, {180, 120, 94}, {179, 119, 93}, {190, 130, 104}, {194, 134, 110}, {191, 129, 106}, {195, 133, 110}, {206, 144, 121}, {212, 152, 128}, {219, 161, 137}, {227, 169, 145}, {227, 169, 145}, {224, 168, 141}, {223, 167, 142}, {220, 164, 141}, {216, 160, 137}, {223, 168, 147}, {222, 167, 146}, {220, 165, 144}, {219, 163, 140}, {222, 166, 143}, {225, 169, 144}, {221, 163, 139}, {213, 156, 129}, {220, 163, 136}, {205, 147, 123}, {205, 147, 123}, {202, 146, 123}, {183, 128, 107}, {179, 124, 104}, {186, 134, 113}, {186, 134, 113}, {187, 135, 114}, {185, 133, 112}, {186, 131, 111}, {185, 130, 109}, {186, 129, 109}, {187, 130, 110}},
            {{197, 135, 110}, {188, 128, 102}, {184, 124, 98}, {188, 128, 102}, {193, 131, 108}, {194, 132, 109}, {197, 132, 110}, {197, 135, 112}, {210, 149, 128}, {220, 159, 138}, {226, 168, 144}, {228, 170, 146}, {230, 174, 147}, {233, 177, 150}, {227, 173, 147}, {219, 165, 141}, {216, 164, 142}, {217, 165, 143}, {222, 167, 146}, {228, 173, 152}, {232, 176, 153}, {230, 174, 149}, {222, 165, 138}, {214, 157, 130}, {216, 156, 130}, {207, 147, 121}, {206, 148, 124}, {203, 145, 121}, {188, 132, 109}, {186, 131, 110}, {199, 144, 124}, {202, 150, 129}, {193, 140, 122}, {191, 138, 120}, {189, 134, 114}, {185, 130, 110}, {182, 125, 105}, {181, 124, 104}},
            {{188, 126, 101}, {184, 124, 98}, {180, 120, 96}, {179, 121, 97}, {191, 131, 107}, {201, 141, 117}, {204, 142, 119}, {200, 138, 115}, {208, 147, 126}, {218, 157, 136}, {222, 164, 140}, {223, 165, 141}, {228, 172, 145}, {236, 180, 153}, {234, 180, 154}, {226, 172, 148}, {228, 173, 152}, {223, 168, 147}, {221, 164, 144}, {223, 166, 146}, {227, 169, 147}, {227, 169, 145}, {227, 167, 141}, {226, 166, 138}, {222, 162, 134}, {216, 156, 128}, {212, 155, 128}, {210, 152, 128}, {201, 145, 122}, {195, 141, 117}, {196, 141, 120}, {196, 141, 120}, {201, 146, 126}, {200, 145, 125}, {198, 143, 123}, {194, 139, 119}, {189, 132, 112}, {185, 128, 108}},
            {{185, 123, 98}, {183, 123, 97}, {177, 119, 95}, {176, 118, 94}, {187, 127, 103}, {199, 139, 115}, {203, 141, 118}, {198, 136, 113}, {207, 146, 125}, {218, 157, 136}, {221, 163, 139}, {217, 159, 135}, {220, 163, 136}, {231, 175, 148}, {237, 181, 156}, {235, 181, 155}, {227, 173, 149}, {225, 170, 149}, {224, 167, 147}, {224, 168, 145}, {225, 167, 143}, {222, 165, 138}, {220, 160, 132}, {215, 155, 127}, {221, 161, 133}, {217, 157, 129}, {213, 153, 127}, {212, 155, 128}, {215, 157, 133}, {211, 155, 132}, {203, 146, 126}, {197, 142, 121}, {200, 145, 125}, {200, 145, 125}, {201, 146, 126}, {203, 148, 128}, {200, 143, 123}, {194, 137, 117}},
        };
        // clang-format on
        TestImage img = photoPatch(patch, 0, 0, pw, ph, Rgb{190, 140, 124});
        // The copy is taken straight after pasting; the image is the patch itself, at the same
        // coordinates as the table.
        const TestImage before = img;
        // The opening spans x 7 to 31 and y 7 to 16, so its top edge is in the row where the
        // pupil's red begins. The skin that must be kept lies just one row above that, within the
        // slack of 3.75.
        QCOMPARE(correctInOpening(img, 19.0f, 11.5f, 12.0f, 4.5f, 3.75f), 1);
        // The kept pixel (20, 6) is {179, 137, 123} with a lead of 42. The one below it, {144, 65,
        // 67}, is darker in each channel. A glow from the catchlight would have to pass through
        // that darker pixel to reach it, which a glow that fades outward does not do.
        verifyPupilClearedKeeping(before, img, 20, 10, 20, 6);
    }

    // A small pupil a flash lit a deep pink, raised a little under the upper
    // lid, its catchlight at its rim: below it the lower lid's skin and the
    // eye's white run on past its disc, lighter than its red in every channel
    // and, where the lid meets the corner, lit brighter than what borders
    // them. Taken for a catchlight's glow at the pupil's edge, that skin
    // would pass for a blend of the pupil's red with the white, though it
    // holds none of it. The pupil loses its red; the lid's skin just under it,
    // past the opening, keeps its colour.
    void lidSkinRunningOnPastTheDiscBelowAPupilKeepsItsColour()
    {
        // The pupil's middle is cell (17, 9), {234, 74, 78}, with a lead of 156. Its catchlight
        // {239, 198, 197} lies at (15, 8), at the upper left rim. Below, the skin is orange-brown
        // and light, with a red of around 200 in places.
        constexpr int pw = 32, ph = 22;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{236, 159, 117}, {216, 144, 104}, {187, 119, 84}, {171, 105, 73}, {171, 104, 77}, {171, 107, 79}, {160, 101, 71}, {151, 96, 66}, {142, 88, 62}, {131, 81, 58}, {115, 66, 49}, {96, 50, 35}, {86, 44, 30}, {86, 46, 34}, {87, 50, 34}, {89, 53, 37}, {79, 46, 29}, {78, 47, 29}, {95, 66, 50}, {111, 82, 68}, {107, 79, 65}, {100, 73, 62}, {101, 81, 70}, {117, 99, 89}, {142, 125, 118}, {153, 136, 129}, {157, 139, 135}, {188, 170, 166}, {236, 217, 213}, {255, 245, 237}, {254, 240, 227}, {235, 224, 206}},
            {{234, 159, 117}, {216, 148, 109}, {188, 124, 89}, {168, 107, 76}, {163, 102, 74}, {161, 101, 75}, {146, 89, 62}, {135, 78, 51}, {125, 68, 48}, {120, 64, 47}, {107, 54, 40}, {94, 42, 31}, {91, 41, 30}, {96, 48, 34}, {93, 47, 31}, {98, 56, 34}, {99, 57, 35}, {99, 58, 36}, {110, 69, 49}, {120, 79, 61}, {123, 81, 67}, {122, 84, 71}, {112, 84, 72}, {111, 89, 76}, {121, 103, 93}, {138, 121, 113}, {150, 131, 127}, {162, 142, 141}, {200, 179, 178}, {244, 227, 220}, {255, 244, 228}, {235, 227, 204}},
            {{234, 161, 118}, {214, 149, 109}, {183, 123, 89}, {160, 103, 73}, {156, 99, 72}, {158, 100, 76}, {151, 91, 67}, {127, 67, 43}, {110, 49, 31}, {108, 49, 33}, {110, 50, 39}, {114, 54, 43}, {122, 64, 52}, {130, 72, 58}, {138, 83, 62}, {147, 93, 69}, {153, 102, 75}, {160, 109, 82}, {167, 115, 91}, {170, 118, 97}, {170, 117, 99}, {168, 119, 104}, {150, 111, 96}, {133, 101, 88}, {117, 91, 78}, {124, 100, 90}, {140, 114, 113}, {145, 120, 123}, {168, 146, 148}, {210, 193, 186}, {246, 238, 217}, {245, 240, 211}},
            {{232, 159, 118}, {213, 148, 108}, {182, 123, 89}, {160, 105, 75}, {154, 100, 74}, {156, 100, 77}, {160, 98, 77}, {139, 74, 54}, {130, 65, 47}, {142, 75, 59}, {151, 84, 68}, {160, 91, 75}, {171, 104, 87}, {180, 114, 92}, {197, 131, 107}, {202, 137, 109}, {207, 143, 115}, {212, 148, 120}, {217, 151, 125}, {216, 150, 124}, {209, 143, 119}, {200, 138, 117}, {197, 141, 124}, {176, 129, 113}, {148, 106, 90}, {132, 96, 84}, {129, 95, 93}, {123, 94, 96}, {142, 117, 120}, {179, 162, 155}, {220, 212, 189}, {248, 243, 213}},
            {{228, 155, 114}, {212, 147, 109}, {187, 128, 96}, {166, 111, 81}, {156, 102, 78}, {154, 97, 77}, {153, 91, 70}, {154, 87, 68}, {170, 104, 82}, {189, 121, 100}, {190, 119, 97}, {184, 114, 89}, {192, 122, 97}, {202, 132, 106}, {208, 141, 114}, {216, 149, 122}, {221, 156, 128}, {220, 156, 128}, {219, 155, 128}, {220, 154, 128}, {217, 151, 125}, {211, 146, 124}, {202, 141, 123}, {198, 142, 125}, {187, 138, 121}, {168, 124, 111}, {137, 99, 96}, {108, 78, 78}, {113, 91, 93}, {144, 127, 119}, {191, 181, 156}, {241, 232, 201}},
            {{228, 153, 114}, {214, 146, 109}, {191, 130, 99}, {169, 113, 86}, {157, 102, 81}, {153, 96, 76}, {159, 98, 77}, {169, 107, 82}, {186, 122, 94}, {189, 124, 92}, {188, 122, 88}, {185, 119, 84}, {177, 113, 78}, {175, 112, 79}, {179, 118, 89}, {162, 105, 78}, {148, 92, 69}, {148, 96, 74}, {156, 104, 82}, {167, 115, 93}, {181, 129, 105}, {183, 131, 109}, {190, 134, 117}, {193, 140, 124}, {195, 144, 127}, {190, 144, 131}, {171, 131, 129}, {125, 95, 95}, {101, 79, 81}, {125, 108, 100}, {178, 163, 140}, {232, 218, 189}},
            {{231, 153, 115}, {213, 145, 110}, {191, 130, 101}, {171, 114, 87}, {159, 102, 82}, {154, 97, 77}, {166, 108, 84}, {175, 114, 86}, {186, 123, 90}, {186, 122, 84}, {187, 124, 81}, {191, 128, 84}, {189, 127, 86}, {188, 130, 93}, {159, 106, 75}, {92, 44, 21}, {46, 1, 0}, {42, 0, 0}, {62, 25, 9}, {63, 27, 11}, {87, 52, 33}, {102, 65, 46}, {124, 82, 66}, {151, 105, 90}, {174, 126, 112}, {178, 134, 125}, {175, 140, 138}, {159, 130, 132}, {132, 111, 110}, {126, 107, 100}, {163, 142, 121}, {205, 185, 158}},
            {{234, 156, 120}, {219, 149, 115}, {201, 137, 109}, {182, 124, 100}, {169, 112, 93}, {162, 105, 85}, {157, 99, 75}, {175, 114, 85}, {194, 132, 95}, {190, 127, 84}, {176, 114, 65}, {176, 116, 66}, {189, 132, 87}, {209, 157, 118}, {87, 58, 52}, {97, 41, 42}, {135, 49, 51}, {111, 44, 45}, {79, 55, 55}, {120, 106, 104}, {28, 9, 2}, {40, 20, 11}, {52, 30, 19}, {78, 50, 39}, {117, 83, 74}, {139, 104, 98}, {151, 121, 121}, {156, 130, 131}, {144, 123, 122}, {134, 111, 103}, {145, 116, 100}, {184, 156, 132}},
            {{229, 151, 115}, {218, 147, 115}, {203, 139, 112}, {185, 127, 105}, {169, 112, 93}, {159, 102, 83}, {163, 103, 79}, {185, 124, 93}, {198, 134, 98}, {176, 111, 69}, {163, 99, 51}, {186, 124, 75}, {222, 163, 119}, {101, 69, 61}, {89, 39, 40}, {239, 198, 197}, {242, 167, 167}, {220, 69, 73}, {115, 45, 46}, {62, 35, 35}, {204, 202, 202}, {60, 49, 47}, {62, 49, 41}, {55, 38, 30}, {76, 51, 46}, {105, 75, 73}, {129, 100, 102}, {147, 121, 122}, {146, 120, 119}, {136, 109, 102}, {145, 109, 95}, {186, 151, 131}},
            {{227, 148, 115}, {214, 145, 114}, {199, 137, 112}, {185, 127, 107}, {167, 111, 94}, {155, 98, 81}, {157, 97, 73}, {182, 118, 90}, {186, 120, 86}, {166, 98, 59}, {182, 113, 71}, {232, 165, 122}, {252, 189, 148}, {75, 47, 44}, {110, 44, 45}, {235, 139, 140}, {247, 121, 123}, {234, 74, 78}, {145, 51, 53}, {62, 35, 35}, {187, 182, 182}, {207, 206, 207}, {94, 83, 79}, {66, 53, 47}, {64, 44, 43}, {79, 55, 55}, {99, 73, 74}, {126, 98, 97}, {137, 108, 104}, {135, 102, 95}, {146, 108, 97}, {172, 135, 119}},
            {{228, 149, 116}, {214, 145, 114}, {203, 141, 116}, {191, 134, 115}, {174, 121, 105}, {163, 107, 92}, {162, 104, 84}, {169, 107, 82}, {168, 103, 73}, {163, 95, 60}, {188, 116, 78}, {230, 158, 120}, {240, 172, 135}, {103, 68, 59}, {84, 39, 39}, {196, 63, 66}, {228, 72, 76}, {216, 68, 72}, {108, 43, 44}, {63, 36, 36}, {209, 208, 208}, {215, 215, 215}, {130, 114, 114}, {74, 59, 56}, {53, 33, 32}, {63, 39, 39}, {85, 57, 56}, {111, 80, 77}, {134, 99, 93}, {150, 113, 105}, {142, 102, 94}, {147, 109, 98}},
            {{224, 145, 112}, {212, 143, 114}, {204, 144, 120}, {198, 143, 123}, {183, 131, 117}, {169, 117, 103}, {157, 102, 82}, {161, 103, 81}, {178, 114, 89}, {192, 123, 94}, {206, 133, 101}, {215, 140, 108}, {213, 140, 107}, {211, 142, 109}, {214, 153, 124}, {113, 67, 63}, {123, 61, 62}, {98, 41, 42}, {62, 35, 35}, {135, 122, 121}, {215, 215, 215}, {192, 175, 177}, {144, 112, 113}, {89, 61, 58}, {51, 22, 24}, {54, 24, 24}, {82, 48, 46}, {109, 72, 66}, {127, 86, 80}, {145, 105, 97}, {144, 105, 98}, {145, 108, 100}},
            {{224, 145, 114}, {215, 146, 117}, {210, 148, 127}, {204, 148, 133}, {187, 137, 128}, {172, 122, 113}, {155, 102, 86}, {164, 107, 87}, {182, 120, 99}, {197, 130, 104}, {213, 139, 112}, {222, 145, 115}, {215, 139, 107}, {208, 133, 101}, {211, 142, 111}, {203, 139, 111}, {190, 132, 110}, {173, 117, 100}, {149, 97, 86}, {154, 103, 99}, {175, 121, 121}, {169, 120, 123}, {156, 114, 115}, {135, 99, 99}, {105, 71, 72}, {78, 46, 47}, {84, 49, 47}, {104, 69, 63}, {124, 87, 79}, {143, 106, 98}, {146, 111, 105}, {153, 120, 113}},
            {{223, 142, 112}, {218, 144, 119}, {211, 144, 127}, {199, 142, 131}, {184, 136, 134}, {168, 123, 120}, {164, 112, 99}, {168, 111, 92}, {179, 116, 98}, {197, 129, 106}, {212, 138, 113}, {214, 137, 107}, {212, 133, 102}, {210, 131, 98}, {207, 131, 97}, {204, 131, 98}, {205, 138, 109}, {198, 134, 109}, {180, 119, 101}, {176, 116, 105}, {177, 118, 112}, {163, 110, 106}, {160, 112, 110}, {167, 125, 126}, {156, 117, 120}, {128, 94, 95}, {110, 80, 78}, {110, 82, 78}, {118, 93, 86}, {132, 105, 98}, {143, 114, 108}, {151, 122, 116}},
            {{224, 143, 113}, {220, 144, 118}, {210, 143, 126}, {198, 141, 132}, {183, 137, 139}, {171, 127, 128}, {169, 119, 110}, {169, 113, 98}, {172, 111, 93}, {185, 118, 99}, {202, 130, 106}, {211, 135, 109}, {208, 129, 98}, {202, 122, 87}, {203, 123, 88}, {201, 125, 89}, {204, 131, 98}, {199, 130, 101}, {188, 120, 97}, {185, 119, 103}, {179, 117, 106}, {163, 106, 97}, {159, 110, 105}, {163, 122, 120}, {167, 126, 130}, {162, 127, 131}, {150, 124, 123}, {134, 113, 110}, {127, 108, 104}, {132, 113, 107}, {139, 114, 110}, {151, 123, 119}},
            {{226, 145, 115}, {220, 144, 118}, {210, 143, 126}, {197, 140, 129}, {184, 138, 138}, {173, 131, 132}, {171, 124, 116}, {171, 119, 106}, {170, 112, 100}, {178, 115, 98}, {195, 127, 106}, {211, 136, 113}, {212, 135, 107}, {207, 126, 96}, {204, 124, 89}, {204, 126, 90}, {202, 127, 95}, {197, 126, 96}, {195, 125, 100}, {191, 124, 105}, {181, 118, 103}, {168, 110, 98}, {163, 116, 106}, {163, 124, 117}, {172, 133, 134}, {180, 148, 151}, {177, 152, 155}, {159, 139, 141}, {144, 125, 127}, {142, 124, 124}, {141, 117, 117}, {153, 127, 126}},
            {{227, 144, 114}, {221, 145, 119}, {210, 143, 124}, {194, 140, 128}, {183, 139, 138}, {172, 134, 133}, {167, 126, 120}, {174, 127, 119}, {178, 125, 117}, {181, 123, 111}, {193, 127, 111}, {209, 138, 118}, {218, 142, 118}, {219, 140, 110}, {215, 136, 103}, {215, 136, 103}, {206, 130, 96}, {199, 126, 94}, {199, 129, 103}, {197, 129, 106}, {189, 124, 106}, {180, 123, 106}, {173, 127, 112}, {173, 135, 124}, {177, 142, 140}, {179, 148, 153}, {179, 154, 160}, {173, 154, 160}, {161, 144, 150}, {152, 135, 141}, {149, 127, 130}, {158, 134, 134}},
            {{226, 143, 113}, {221, 145, 119}, {210, 145, 125}, {194, 140, 128}, {181, 140, 138}, {169, 133, 133}, {165, 130, 128}, {174, 135, 130}, {181, 136, 131}, {185, 132, 126}, {192, 132, 121}, {205, 138, 122}, {214, 142, 120}, {218, 142, 116}, {224, 145, 115}, {225, 146, 113}, {213, 137, 103}, {205, 130, 98}, {206, 135, 107}, {205, 135, 110}, {198, 132, 108}, {193, 135, 113}, {184, 137, 117}, {184, 145, 130}, {187, 149, 146}, {183, 151, 156}, {179, 153, 162}, {178, 158, 169}, {172, 156, 167}, {164, 148, 158}, {161, 140, 147}, {163, 141, 143}},
            {{226, 142, 114}, {222, 146, 120}, {210, 145, 127}, {194, 142, 129}, {180, 140, 138}, {167, 135, 136}, {165, 133, 134}, {169, 135, 134}, {177, 137, 137}, {184, 139, 136}, {195, 140, 133}, {204, 142, 131}, {210, 141, 125}, {215, 140, 117}, {222, 145, 117}, {224, 148, 116}, {218, 142, 108}, {212, 137, 105}, {213, 140, 108}, {210, 141, 112}, {205, 138, 111}, {202, 142, 116}, {193, 145, 122}, {187, 145, 129}, {189, 148, 144}, {186, 151, 155}, {177, 149, 161}, {174, 152, 165}, {175, 157, 169}, {175, 158, 168}, {171, 152, 158}, {170, 150, 151}},
            {{227, 146, 117}, {223, 149, 122}, {208, 145, 127}, {193, 141, 128}, {181, 144, 138}, {170, 140, 140}, {164, 138, 141}, {163, 134, 138}, {168, 136, 139}, {184, 144, 144}, {199, 150, 146}, {205, 148, 139}, {208, 145, 130}, {213, 142, 122}, {217, 143, 118}, {221, 144, 114}, {219, 143, 111}, {217, 143, 108}, {217, 144, 111}, {213, 144, 111}, {209, 143, 111}, {205, 144, 116}, {200, 146, 122}, {189, 142, 126}, {190, 142, 138}, {187, 146, 150}, {177, 144, 155}, {172, 146, 159}, {175, 153, 165}, {178, 158, 167}, {182, 162, 164}, {182, 163, 159}},
            {{230, 149, 120}, {224, 150, 123}, {208, 146, 125}, {193, 141, 128}, {182, 145, 139}, {174, 146, 145}, {165, 140, 144}, {160, 135, 141}, {166, 137, 141}, {183, 149, 150}, {198, 154, 153}, {200, 149, 145}, {203, 145, 133}, {211, 146, 128}, {214, 143, 121}, {218, 144, 117}, {219, 144, 113}, {219, 144, 112}, {217, 147, 113}, {215, 147, 112}, {212, 146, 112}, {206, 145, 114}, {200, 142, 118}, {195, 139, 124}, {196, 143, 139}, {195, 146, 150}, {184, 144, 153}, {178, 147, 155}, {177, 152, 158}, {172, 152, 154}, {189, 170, 166}, {192, 174, 164}},
            {{229, 148, 118}, {222, 148, 121}, {210, 145, 125}, {195, 143, 129}, {184, 145, 138}, {183, 153, 153}, {174, 149, 153}, {167, 144, 150}, {167, 140, 145}, {179, 147, 150}, {195, 156, 157}, {202, 157, 152}, {203, 151, 140}, {205, 146, 130}, {211, 145, 123}, {211, 139, 114}, {216, 142, 113}, {218, 145, 112}, {213, 143, 109}, {210, 144, 109}, {211, 147, 111}, {207, 144, 113}, {202, 137, 115}, {200, 138, 125}, {199, 140, 136}, {198, 143, 146}, {192, 145, 151}, {185, 146, 151}, {178, 148, 148}, {175, 151, 147}, {188, 165, 157}, {201, 182, 167}},
        };
        // clang-format on
        TestImage img = photoPatch(patch, 0, 0, pw, ph, Rgb{205, 135, 105});
        // Here too the patch fills the image, and positions in the table and in the image are the
        // same.
        const TestImage before = img;
        // The opening runs from x = 6 to 24 and y = 6 to 15, and the pupil lies two columns right
        // of its middle and 1.5 rows above it. The lower lid's skin therefore takes up a good part
        // of the outline.
        QCOMPARE(correctInOpening(img, 15.0f, 10.5f, 9.0f, 4.5f, 3.5f), 1);
        // The kept pixel (17, 12) is {173, 117, 100}: with a lead of 56 and 1.48 times its green
        // it would count as red if it were judged. It is three rows below the middle, outside the
        // two-pixel circle. The pixel above it, {98, 41, 42}, is much darker, so the light does
        // not fade outward from the pupil here.
        verifyPupilClearedKeeping(before, img, 17, 9, 17, 12);
    }

    // A pale pink pupil (1.3 times its green and blue) filling most of its
    // iris in a ruddy face, whose skin's plain red stands above the pupil's
    // red: the white and the lids lie beside it, no iris. The pupil loses
    // its red and nothing past the opening changes; the same eye without
    // it (its lids and corners in the face's warm light) keeps every pixel,
    // as does another ruddy face's eye whose lower lid's pink rim, lighter
    // than the skin and less coloured, would otherwise pass for a pale pupil.
    void aPalePinkPupilInARuddyFaceLosesItsRed_data()
    {
        // Two flags choose among three pictures. The first says whether a pupil is painted on and
        // thus whether one is to be found; the second swaps in another face. The fourth
        // combination, a painted pupil on the other face, has no row.
        QTest::addColumn<bool>("painted");
        QTest::addColumn<bool>("pinkRim");
        QTest::newRow("pale pink pupil") << true << false;
        // This row is the control for the one above: the same face, opening and slack, only
        // without the flash. It shows that the pupil is found for its own sake and not because
        // this ruddy eye would pass for one anyway.
        QTest::newRow("the same eye without it") << false << false;
        // The lower lid's rim holds pixels such as {195, 131, 129}, with a lead of 64 and 1.49
        // times the green, and green and blue nearly equal. Taken singly it looks more like a
        // flash pupil than the painted one does, with its lead of 52.
        QTest::newRow("another eye, its lower lid's pink rim") << false << true;
    }
    void aPalePinkPupilInARuddyFaceLosesItsRed()
    {
        QFETCH(bool, painted);
        QFETCH(bool, pinkRim);
        // The skin in this patch is redder than the pupil: {188, 124, 96} leads by 64, while the
        // pupil's middle {216, 160, 164} leads by 52. A limit taken from the skin's plain red
        // would therefore shut the pupil out.
        constexpr int pw = 30, ph = 18;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{139, 89, 66}, {121, 73, 51}, {107, 62, 41}, {92, 51, 33}, {77, 38, 21}, {81, 44, 28}, {100, 64, 48}, {108, 72, 56}, {99, 63, 47}, {90, 54, 38}, {84, 51, 34}, {75, 45, 34}, {72, 44, 32}, {65, 37, 25}, {63, 35, 21}, {62, 33, 17}, {62, 33, 15}, {71, 43, 22}, {75, 47, 25}, {85, 54, 33}, {88, 56, 35}, {93, 58, 38}, {94, 59, 40}, {94, 57, 39}, {95, 58, 42}, {103, 64, 49}, {111, 70, 52}, {121, 73, 50}, {137, 86, 59}, {157, 103, 77}},
            {{105, 60, 39}, {92, 49, 30}, {86, 48, 29}, {87, 52, 33}, {87, 54, 37}, {98, 65, 48}, {106, 73, 58}, {106, 70, 54}, {104, 67, 51}, {101, 62, 45}, {97, 55, 39}, {85, 46, 31}, {98, 59, 44}, {105, 66, 49}, {108, 70, 51}, {109, 71, 50}, {110, 72, 49}, {116, 76, 51}, {113, 73, 47}, {112, 70, 45}, {117, 75, 50}, {126, 81, 58}, {129, 84, 61}, {128, 81, 61}, {125, 78, 60}, {128, 79, 62}, {132, 84, 64}, {131, 81, 58}, {140, 88, 64}, {155, 101, 77}},
            {{92, 47, 26}, {91, 49, 27}, {99, 61, 40}, {113, 75, 56}, {127, 90, 71}, {133, 96, 78}, {115, 76, 59}, {102, 61, 43}, {112, 69, 52}, {123, 78, 59}, {114, 69, 50}, {115, 69, 53}, {139, 93, 77}, {154, 109, 90}, {159, 112, 92}, {159, 112, 92}, {159, 111, 89}, {155, 108, 82}, {142, 95, 69}, {139, 89, 62}, {136, 86, 59}, {136, 86, 59}, {139, 89, 64}, {144, 92, 68}, {145, 93, 71}, {147, 92, 72}, {147, 92, 71}, {137, 85, 63}, {142, 88, 64}, {152, 96, 73}},
            {{113, 63, 40}, {124, 76, 53}, {141, 93, 70}, {141, 93, 70}, {143, 95, 72}, {130, 82, 59}, {111, 63, 40}, {110, 59, 38}, {128, 77, 56}, {147, 97, 74}, {156, 108, 86}, {171, 126, 105}, {178, 136, 114}, {180, 133, 113}, {173, 125, 105}, {173, 120, 102}, {165, 109, 92}, {164, 109, 89}, {151, 96, 75}, {150, 98, 74}, {142, 91, 64}, {137, 88, 58}, {141, 92, 62}, {146, 97, 67}, {149, 98, 69}, {151, 97, 71}, {149, 95, 69}, {147, 91, 66}, {142, 85, 58}, {151, 91, 65}},
            {{134, 82, 60}, {150, 98, 74}, {161, 109, 85}, {151, 99, 75}, {115, 63, 39}, {101, 49, 25}, {123, 73, 50}, {151, 101, 78}, {165, 114, 93}, {162, 111, 90}, {147, 100, 80}, {130, 92, 71}, {140, 104, 82}, {148, 107, 89}, {158, 112, 96}, {163, 115, 101}, {149, 100, 85}, {149, 98, 81}, {134, 83, 64}, {139, 89, 66}, {142, 92, 67}, {137, 88, 58}, {145, 94, 65}, {134, 83, 54}, {139, 85, 57}, {139, 83, 56}, {153, 96, 69}, {155, 95, 69}, {149, 89, 63}, {153, 92, 64}},
            {{145, 93, 69}, {145, 95, 70}, {136, 86, 61}, {120, 72, 49}, {100, 52, 30}, {115, 69, 46}, {143, 98, 77}, {142, 99, 82}, {123, 80, 63}, {100, 58, 42}, {75, 38, 22}, {55, 26, 10}, {59, 31, 17}, {52, 23, 9}, {50, 18, 5}, {57, 23, 11}, {67, 31, 19}, {97, 60, 44}, {106, 67, 50}, {123, 80, 61}, {132, 86, 63}, {131, 81, 56}, {141, 87, 61}, {140, 82, 58}, {154, 92, 69}, {155, 90, 68}, {160, 95, 73}, {159, 97, 72}, {154, 94, 68}, {153, 92, 64}},
            {{151, 99, 75}, {140, 90, 65}, {118, 70, 47}, {107, 61, 38}, {120, 75, 54}, {134, 93, 73}, {118, 79, 62}, {88, 50, 37}, {67, 33, 21}, {59, 27, 16}, {40, 10, 0}, {30, 3, 0}, {30, 7, 0}, {43, 20, 12}, {41, 18, 10}, {33, 10, 2}, {31, 9, 0}, {73, 47, 34}, {120, 91, 75}, {119, 84, 65}, {113, 72, 52}, {120, 74, 51}, {129, 75, 51}, {141, 80, 59}, {152, 87, 65}, {169, 101, 80}, {168, 102, 80}, {161, 99, 74}, {156, 96, 68}, {154, 93, 65}},
            {{147, 96, 69}, {135, 85, 60}, {119, 71, 48}, {108, 63, 40}, {123, 82, 62}, {113, 76, 58}, {70, 37, 22}, {63, 33, 23}, {78, 51, 44}, {76, 51, 46}, {46, 21, 17}, {38, 12, 11}, {30, 4, 5}, {64, 43, 42}, {75, 57, 55}, {47, 32, 27}, {21, 6, 0}, {67, 53, 42}, {165, 146, 132}, {158, 131, 114}, {122, 87, 68}, {113, 71, 49}, {119, 68, 47}, {130, 74, 51}, {141, 80, 59}, {168, 103, 83}, {173, 108, 86}, {164, 102, 77}, {156, 96, 68}, {154, 93, 65}},
            {{139, 85, 57}, {136, 85, 58}, {131, 81, 56}, {133, 87, 64}, {109, 68, 48}, {67, 30, 14}, {38, 6, 0}, {86, 57, 51}, {130, 106, 102}, {116, 95, 92}, {61, 39, 41}, {38, 9, 13}, {35, 6, 11}, {74, 52, 55}, {80, 64, 65}, {47, 36, 34}, {20, 11, 6}, {68, 58, 49}, {169, 155, 142}, {194, 171, 157}, {166, 133, 116}, {136, 95, 75}, {120, 72, 50}, {114, 59, 38}, {134, 76, 54}, {162, 101, 80}, {175, 113, 90}, {169, 109, 83}, {153, 93, 65}, {149, 88, 59}},
            {{148, 92, 65}, {153, 97, 70}, {143, 92, 65}, {106, 58, 35}, {65, 22, 3}, {41, 4, 0}, {55, 23, 10}, {129, 100, 94}, {165, 140, 136}, {132, 111, 110}, {62, 37, 40}, {33, 2, 7}, {35, 4, 9}, {46, 21, 24}, {33, 15, 15}, {15, 4, 2}, {21, 12, 7}, {84, 74, 65}, {160, 144, 131}, {199, 173, 160}, {198, 165, 148}, {174, 131, 114}, {138, 90, 70}, {122, 67, 47}, {127, 70, 50}, {148, 92, 69}, {175, 117, 93}, {182, 122, 94}, {151, 92, 62}, {143, 82, 53}},
            {{164, 107, 78}, {150, 93, 66}, {118, 62, 37}, {89, 37, 13}, {70, 23, 3}, {84, 42, 26}, {110, 72, 59}, {150, 117, 108}, {165, 136, 130}, {157, 132, 128}, {121, 93, 92}, {39, 7, 8}, {39, 7, 8}, {28, 2, 1}, {20, 1, 0}, {28, 15, 9}, {63, 50, 42}, {142, 128, 119}, {201, 179, 166}, {216, 187, 173}, {208, 169, 152}, {185, 136, 119}, {161, 105, 88}, {170, 113, 93}, {143, 86, 66}, {142, 86, 63}, {166, 110, 85}, {194, 134, 106}, {154, 95, 65}, {141, 80, 51}},
            {{157, 96, 67}, {144, 83, 55}, {130, 70, 44}, {115, 59, 34}, {112, 60, 38}, {114, 65, 48}, {125, 82, 66}, {146, 106, 94}, {163, 126, 117}, {167, 132, 126}, {164, 131, 124}, {128, 95, 88}, {88, 58, 50}, {59, 32, 23}, {61, 38, 30}, {91, 73, 63}, {144, 126, 114}, {195, 171, 159}, {217, 188, 174}, {200, 158, 144}, {176, 127, 112}, {154, 97, 80}, {153, 92, 74}, {163, 100, 82}, {139, 77, 56}, {137, 76, 55}, {165, 105, 81}, {188, 129, 99}, {170, 109, 78}, {146, 83, 52}},
            {{160, 96, 68}, {153, 89, 62}, {146, 85, 57}, {141, 81, 55}, {138, 80, 58}, {136, 81, 61}, {136, 85, 68}, {140, 93, 77}, {149, 105, 92}, {162, 120, 108}, {171, 131, 119}, {165, 128, 112}, {143, 107, 91}, {134, 102, 89}, {145, 116, 102}, {157, 129, 115}, {169, 140, 126}, {176, 143, 128}, {175, 136, 121}, {158, 109, 94}, {151, 93, 79}, {149, 86, 69}, {161, 96, 78}, {166, 101, 81}, {160, 95, 75}, {156, 95, 74}, {167, 107, 81}, {182, 121, 92}, {170, 109, 78}, {152, 89, 58}},
            {{169, 104, 76}, {169, 104, 76}, {170, 106, 79}, {168, 104, 77}, {158, 96, 71}, {147, 89, 67}, {143, 86, 66}, {141, 86, 66}, {139, 86, 68}, {146, 95, 78}, {152, 103, 86}, {173, 126, 106}, {162, 117, 96}, {166, 123, 106}, {178, 137, 119}, {177, 135, 119}, {166, 124, 108}, {159, 113, 98}, {155, 103, 89}, {151, 93, 79}, {150, 89, 71}, {157, 92, 74}, {174, 109, 89}, {175, 110, 90}, {183, 121, 98}, {178, 120, 96}, {171, 114, 87}, {170, 109, 80}, {170, 107, 74}, {161, 96, 64}},
            {{182, 117, 89}, {182, 117, 89}, {186, 122, 94}, {183, 119, 92}, {169, 108, 80}, {158, 96, 71}, {154, 94, 70}, {148, 90, 68}, {141, 83, 61}, {137, 81, 58}, {140, 84, 61}, {141, 85, 62}, {139, 84, 63}, {146, 94, 73}, {156, 103, 85}, {158, 105, 89}, {160, 107, 91}, {170, 114, 101}, {178, 120, 106}, {175, 114, 96}, {168, 105, 87}, {171, 106, 86}, {183, 118, 96}, {188, 126, 103}, {197, 139, 115}, {191, 135, 110}, {178, 123, 93}, {162, 101, 70}, {168, 103, 71}, {167, 102, 70}},
            {{188, 124, 96}, {185, 121, 94}, {187, 123, 96}, {190, 126, 99}, {181, 120, 92}, {175, 114, 86}, {170, 108, 83}, {161, 99, 74}, {152, 90, 65}, {154, 92, 67}, {162, 100, 75}, {156, 92, 67}, {159, 94, 72}, {162, 100, 79}, {165, 102, 84}, {165, 102, 87}, {165, 103, 88}, {170, 106, 94}, {171, 108, 93}, {168, 105, 88}, {163, 100, 82}, {164, 103, 82}, {175, 115, 91}, {189, 131, 107}, {186, 130, 103}, {178, 124, 96}, {175, 118, 89}, {167, 104, 73}, {172, 106, 72}, {176, 110, 76}},
            {{185, 124, 95}, {180, 119, 91}, {179, 118, 90}, {183, 122, 94}, {183, 122, 94}, {183, 122, 94}, {179, 118, 90}, {174, 110, 83}, {168, 104, 76}, {171, 107, 79}, {177, 113, 85}, {168, 102, 76}, {171, 105, 83}, {173, 106, 87}, {175, 108, 91}, {178, 111, 95}, {177, 111, 97}, {171, 105, 91}, {161, 98, 81}, {154, 91, 74}, {159, 98, 77}, {170, 110, 86}, {176, 119, 92}, {190, 133, 106}, {175, 115, 89}, {165, 105, 79}, {169, 108, 79}, {183, 118, 86}, {185, 119, 85}, {190, 121, 88}},
            {{184, 125, 95}, {178, 118, 90}, {175, 115, 89}, {175, 115, 89}, {178, 118, 92}, {180, 120, 94}, {178, 118, 90}, {178, 117, 89}, {177, 116, 87}, {177, 113, 85}, {174, 110, 82}, {176, 112, 85}, {176, 111, 89}, {173, 108, 88}, {171, 106, 88}, {172, 106, 90}, {171, 105, 91}, {167, 101, 87}, {162, 99, 82}, {172, 111, 93}, {182, 121, 100}, {189, 129, 105}, {192, 132, 106}, {195, 131, 106}, {182, 116, 90}, {178, 108, 83}, {182, 112, 86}, {193, 127, 95}, {194, 128, 93}, {197, 128, 95}},
        };
        // The pupil as a flash lights it, over the eye's own pixels.
        struct Painted {
            // Each entry replaces one pixel and gives its place in the patch. Its colours are
            // final and already include the blend with what lay beneath, so they are set and not
            // mixed in.
            int x, y;
            Rgb c;
        };
        // The list holds more than the pupil: the entries around {183, 161, 150} are the eye's
        // white beside it. They lead by 22 and so do not show red at the limit of 30, and the
        // check for cleared red passes over them.
        const Painted pupil[] = {
            {10, 7, {168, 129, 130}}, {11, 7, {200, 149, 153}}, {12, 7, {188, 139, 143}}, {13, 7, {117, 82, 84}}, {14, 7, {94, 72, 67}}, {15, 7, {175, 153, 142}}, {16, 7, {143, 122, 112}}, {17, 7, {95, 79, 68}}, {9, 8, {226, 210, 209}}, {10, 8, {230, 197, 198}}, {11, 8, {214, 159, 163}}, {12, 8, {201, 149, 153}}, {13, 8, {174, 129, 133}}, {14, 8, {64, 39, 38}}, {15, 8, {183, 161, 150}}, {16, 8, {183, 161, 150}}, {17, 8, {145, 127, 116}}, {8, 9, {174, 129, 132}}, {9, 9, {206, 153, 157}}, {10, 9, {216, 161, 165}}, {11, 9, {216, 160, 164}}, {12, 9, {203, 151, 155}}, {13, 9, {179, 133, 137}}, {14, 9, {62, 37, 37}}, {15, 9, {183, 161, 150}}, {16, 9, {183, 161, 150}}, {17, 9, {155, 136, 125}}, {7, 10, {72, 45, 43}}, {8, 10, {157, 115, 118}}, {9, 10, {196, 146, 149}}, {10, 10, {207, 154, 158}}, {11, 10, {206, 153, 157}}, {12, 10, {194, 144, 148}}, {13, 10, {140, 101, 103}}, {14, 10, {76, 54, 50}}, {15, 10, {183, 161, 150}}, {16, 10, {183, 161, 150}}, {17, 10, {163, 144, 134}}, {9, 11, {138, 100, 101}}, {10, 11, {185, 138, 141}}, {11, 11, {185, 137, 141}}, {12, 11, {151, 110, 113}}, {13, 11, {68, 41, 42}}, {14, 11, {142, 120, 112}}, {15, 11, {183, 161, 150}}, {16, 11, {179, 157, 146}}, {17, 11, {194, 170, 158}}
        };
        // clang-format on
        const int ox = 5, oy = 5;
        TestImage img = pinkRim ? photoPatch(kRuddyEye, 4, 4, 40, 28, Rgb{154, 85, 69})
                                : photoPatch(patch, ox, oy, 40, 28, Rgb{150, 98, 76});
        // The painted pixels use patch coordinates and are moved by the patch's position. The flag
        // is false in the rows that expect nothing, so the other face does not receive a pupil
        // meant for this one.
        if (painted)
            for (const Painted &p : pupil)
                img.set(ox + p.x, oy + p.y, p.c.r / 255, p.c.g / 255, p.c.b / 255);
        // The copy is made after painting, so it holds the flash pupil. In the rows without one it
        // is simply the pasted photo, and the image has to equal it in full afterwards.
        const TestImage before = img;
        // Each opening as the face's landmarks place it.
        const float cx = pinkRim ? 19.5f : float(ox) + 14.5f, cy = pinkRim ? 13.5f : float(oy) + 8.5f;
        // The two faces have openings of different size, 27 x 15 for the ruddy eye and 21 x 9 for
        // the other, each moved by its own patch's position. The slack differs slightly as well,
        // 3.9 against 3.6.
        const float halfWidth = pinkRim ? 13.5f : 10.5f, halfHeight = pinkRim ? 7.5f : 4.5f;
        QCOMPARE(correctInOpening(img, cx, cy, halfWidth, halfHeight, pinkRim ? 3.9f : 3.6f),
                 painted ? 1 : 0);
        // Red as the pale pupil shows it, well above the iris's.
        const float redAbove = 30;
        // Only entries that showed red are asked to lose it, and each is looked up by its place in
        // the list and not by distance. The check therefore covers the pupil's exact shape,
        // including the part the lid cuts off.
        if (painted)
            for (const Painted &p : pupil)
                if (showsRed(before, ox + p.x, oy + p.y, redAbove))
                    QVERIFY2(!showsRed(img, ox + p.x, oy + p.y, redAbove),
                             qPrintable(lumetta::test::pixelChange(before, img, ox + p.x, oy + p.y) +
                                        " keeps its red"));
        // With no pupil painted, the first half of the condition is true for each pixel, so the
        // whole image must be unchanged. With one, only pixels outside the opening's ellipse are
        // held to that, as the pupil fills most of the iris inside it.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (!painted || !inEllipse(float(x) - cx, float(y) - cy, halfWidth, halfHeight))
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c),
                                 qPrintable(lumetta::test::pixelChange(before, img, x, y) + " changed"));
    }

    // A pupil raised under the upper lid, its blob run down into a lower lid
    // the flash lit nearly as red as the pupil's soft rim: its disc stays
    // within its iris, and it loses its red.
    void aPupilWhoseRedRunsIntoTheLowerLidStaysInItsIris()
    {
        // This is a close-up, so the pupil is about twenty pixels across, much larger than in the
        // patches before. Its red runs from {246, 198, 195}-like pale tones near the catchlight
        // down to the lid, where the skin still leads by 50 and more.
        constexpr int pw = 65, ph = 45;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{161, 114, 97}, {159, 114, 96}, {157, 113, 94}, {154, 111, 92}, {151, 108, 90}, {149, 106, 88},
             {146, 103, 86}, {142, 101, 84}, {139, 98, 81}, {138, 98, 81}, {139, 98, 81}, {139, 98, 81},
             {138, 96, 79}, {137, 94, 78}, {135, 92, 76}, {133, 90, 74}, {130, 87, 71}, {127, 84, 69},
             {125, 82, 67}, {124, 80, 65}, {123, 78, 64}, {121, 77, 63}, {120, 76, 62}, {119, 76, 62},
             {116, 74, 60}, {114, 72, 59}, {112, 71, 58}, {110, 69, 56}, {107, 66, 53}, {106, 65, 52},
             {106, 65, 52}, {106, 65, 52}, {107, 66, 52}, {107, 66, 52}, {108, 66, 52}, {109, 66, 51},
             {109, 66, 51}, {109, 66, 51}, {109, 67, 51}, {110, 67, 51}, {111, 67, 52}, {113, 68, 52},
             {114, 68, 52}, {115, 68, 51}, {115, 67, 50}, {114, 65, 47}, {112, 63, 45}, {113, 62, 44},
             {116, 64, 46}, {120, 66, 48}, {123, 68, 49}, {125, 69, 50}, {127, 71, 51}, {130, 73, 53},
             {134, 75, 55}, {138, 77, 57}, {141, 80, 59}, {144, 82, 61}, {146, 85, 63}, {149, 87, 64},
             {151, 88, 65}, {153, 90, 66}, {155, 91, 67}, {156, 93, 68}, {158, 94, 69}},
            {{168, 121, 103}, {166, 121, 102}, {164, 120, 100}, {161, 119, 99}, {159, 117, 97}, {157, 115, 96},
             {153, 113, 94}, {149, 109, 91}, {145, 106, 88}, {143, 104, 86}, {142, 103, 85}, {142, 102, 84},
             {140, 99, 82}, {138, 96, 80}, {136, 93, 77}, {133, 90, 75}, {130, 87, 72}, {127, 83, 69},
             {125, 81, 67}, {122, 78, 65}, {120, 76, 63}, {118, 74, 62}, {116, 73, 61}, {115, 72, 60},
             {113, 70, 58}, {111, 69, 57}, {109, 68, 56}, {107, 67, 55}, {105, 65, 53}, {103, 64, 52},
             {102, 63, 51}, {101, 62, 50}, {101, 62, 49}, {102, 62, 49}, {103, 63, 50}, {105, 64, 51},
             {105, 64, 51}, {106, 65, 51}, {107, 66, 52}, {108, 66, 52}, {109, 66, 52}, {111, 67, 52},
             {112, 67, 52}, {114, 67, 52}, {114, 67, 51}, {112, 64, 48}, {111, 61, 45}, {111, 60, 44},
             {114, 62, 45}, {117, 64, 47}, {120, 66, 48}, {122, 67, 48}, {124, 69, 49}, {127, 71, 51},
             {131, 73, 53}, {134, 75, 55}, {137, 78, 58}, {141, 80, 60}, {144, 83, 62}, {147, 85, 63},
             {149, 86, 64}, {151, 88, 65}, {153, 89, 66}, {154, 91, 67}, {156, 92, 67}},
            {{175, 128, 108}, {173, 128, 107}, {171, 128, 106}, {169, 127, 105}, {167, 125, 104}, {165, 124, 104},
             {162, 121, 101}, {157, 117, 98}, {151, 113, 94}, {148, 110, 91}, {146, 108, 89}, {144, 106, 87},
             {142, 103, 84}, {140, 99, 81}, {137, 95, 78}, {134, 91, 75}, {131, 87, 72}, {127, 83, 69},
             {124, 80, 67}, {121, 77, 65}, {118, 74, 63}, {115, 72, 61}, {113, 70, 60}, {111, 68, 59},
             {109, 67, 57}, {107, 66, 56}, {105, 65, 55}, {104, 65, 54}, {103, 65, 53}, {102, 64, 52},
             {100, 62, 50}, {97, 59, 48}, {95, 57, 46}, {97, 58, 47}, {99, 60, 48}, {102, 62, 50},
             {103, 63, 51}, {104, 64, 52}, {106, 66, 53}, {107, 66, 53}, {108, 66, 53}, {109, 67, 52},
             {111, 67, 52}, {112, 67, 52}, {113, 67, 51}, {111, 63, 48}, {109, 60, 45}, {109, 59, 44},
             {112, 61, 45}, {115, 63, 47}, {117, 64, 48}, {119, 65, 48}, {121, 67, 48}, {124, 69, 49},
             {128, 71, 51}, {131, 73, 53}, {135, 76, 56}, {138, 79, 58}, {142, 81, 61}, {145, 84, 62},
             {147, 85, 63}, {149, 87, 64}, {151, 88, 65}, {152, 89, 65}, {154, 90, 65}},
            {{176, 130, 109}, {174, 129, 107}, {171, 128, 105}, {168, 127, 104}, {165, 125, 103}, {163, 123, 102},
             {159, 121, 100}, {155, 117, 97}, {151, 114, 94}, {147, 110, 91}, {144, 107, 88}, {141, 104, 85},
             {137, 99, 81}, {134, 94, 77}, {130, 89, 74}, {127, 85, 71}, {124, 82, 68}, {121, 78, 65},
             {118, 75, 63}, {116, 73, 61}, {113, 70, 60}, {110, 67, 58}, {107, 65, 56}, {105, 63, 55},
             {103, 62, 54}, {101, 61, 53}, {100, 61, 53}, {100, 61, 53}, {100, 63, 53}, {99, 63, 53},
             {98, 61, 52}, {96, 59, 50}, {95, 58, 49}, {96, 59, 50}, {98, 60, 51}, {100, 62, 52},
             {101, 63, 52}, {102, 64, 53}, {103, 64, 53}, {103, 64, 52}, {103, 63, 51}, {103, 63, 50},
             {104, 63, 50}, {106, 63, 50}, {106, 62, 49}, {105, 59, 46}, {103, 56, 43}, {104, 55, 42},
             {107, 58, 43}, {111, 60, 45}, {114, 62, 46}, {116, 63, 46}, {118, 65, 46}, {121, 67, 48},
             {125, 69, 50}, {128, 71, 52}, {132, 74, 55}, {135, 77, 57}, {139, 80, 60}, {142, 83, 61},
             {145, 84, 63}, {148, 86, 64}, {149, 87, 65}, {151, 88, 65}, {152, 89, 65}},
            {{178, 132, 109}, {174, 130, 107}, {170, 128, 105}, {167, 126, 103}, {163, 124, 101}, {160, 122, 99},
             {157, 119, 97}, {154, 117, 95}, {151, 114, 93}, {146, 110, 90}, {141, 105, 85}, {136, 100, 81},
             {132, 95, 77}, {127, 89, 72}, {123, 83, 68}, {120, 79, 65}, {118, 76, 63}, {116, 73, 61},
             {114, 71, 59}, {111, 68, 58}, {109, 66, 57}, {106, 63, 55}, {102, 60, 53}, {99, 58, 51},
             {97, 58, 51}, {96, 58, 51}, {95, 58, 51}, {95, 59, 52}, {97, 61, 53}, {97, 62, 54},
             {96, 61, 53}, {95, 60, 52}, {95, 60, 52}, {96, 61, 52}, {97, 62, 53}, {98, 63, 54},
             {98, 63, 54}, {99, 63, 54}, {99, 63, 54}, {98, 61, 52}, {97, 60, 50}, {97, 59, 48},
             {98, 59, 48}, {100, 59, 47}, {100, 58, 46}, {99, 55, 43}, {98, 53, 41}, {99, 53, 40},
             {103, 55, 42}, {106, 58, 44}, {110, 60, 45}, {112, 61, 45}, {115, 63, 45}, {118, 65, 47},
             {122, 67, 49}, {126, 69, 51}, {130, 72, 54}, {133, 76, 57}, {137, 79, 59}, {140, 82, 61},
             {143, 83, 63}, {146, 85, 64}, {148, 86, 65}, {150, 87, 65}, {151, 88, 65}},
            {{179, 133, 110}, {174, 131, 107}, {170, 129, 104}, {165, 126, 101}, {161, 123, 99}, {157, 121, 97},
             {154, 118, 95}, {152, 116, 94}, {150, 114, 93}, {145, 110, 89}, {139, 103, 83}, {132, 97, 77},
             {126, 90, 72}, {121, 84, 67}, {116, 77, 62}, {114, 74, 60}, {112, 71, 58}, {111, 69, 57},
             {109, 67, 56}, {107, 64, 55}, {105, 62, 55}, {101, 59, 52}, {98, 56, 49}, {94, 53, 47},
             {92, 53, 47}, {91, 54, 48}, {90, 54, 48}, {91, 57, 50}, {94, 60, 53}, {95, 62, 55},
             {95, 62, 55}, {95, 62, 55}, {95, 62, 55}, {95, 62, 55}, {96, 62, 55}, {97, 63, 56},
             {97, 63, 56}, {97, 63, 56}, {97, 62, 55}, {95, 59, 52}, {93, 57, 49}, {92, 55, 46},
             {93, 55, 46}, {94, 55, 45}, {94, 54, 44}, {94, 52, 41}, {93, 50, 39}, {94, 50, 38},
             {99, 53, 40}, {103, 56, 42}, {107, 58, 44}, {109, 60, 44}, {112, 62, 45}, {116, 64, 47},
             {120, 66, 49}, {124, 68, 51}, {128, 71, 54}, {131, 75, 57}, {135, 78, 59}, {139, 81, 61},
             {142, 83, 63}, {145, 85, 64}, {147, 86, 65}, {149, 87, 65}, {150, 88, 65}},
            {{176, 131, 108}, {170, 128, 104}, {164, 125, 100}, {159, 122, 97}, {154, 118, 94}, {150, 115, 91},
             {145, 111, 88}, {141, 108, 85}, {137, 104, 83}, {132, 99, 78}, {125, 92, 72}, {119, 86, 66},
             {114, 80, 62}, {110, 74, 58}, {106, 68, 54}, {105, 66, 53}, {105, 65, 54}, {105, 65, 54},
             {105, 64, 55}, {105, 64, 56}, {105, 64, 56}, {102, 61, 55}, {98, 58, 53}, {95, 56, 52},
             {93, 56, 52}, {92, 57, 52}, {91, 57, 52}, {92, 60, 55}, {94, 63, 57}, {96, 66, 60},
             {96, 66, 61}, {97, 67, 62}, {98, 67, 62}, {98, 67, 62}, {98, 67, 61}, {98, 67, 61},
             {99, 67, 62}, {100, 68, 63}, {100, 68, 63}, {98, 64, 59}, {95, 61, 55}, {94, 59, 52},
             {95, 59, 52}, {97, 59, 51}, {97, 59, 50}, {97, 57, 47}, {97, 56, 45}, {98, 55, 44},
             {101, 57, 45}, {105, 59, 47}, {107, 60, 48}, {109, 61, 48}, {111, 62, 48}, {114, 63, 48},
             {118, 65, 50}, {121, 67, 52}, {125, 69, 54}, {128, 72, 56}, {132, 75, 58}, {135, 78, 59},
             {138, 80, 61}, {141, 82, 62}, {144, 83, 63}, {146, 85, 64}, {148, 86, 64}},
            {{174, 129, 106}, {167, 125, 102}, {160, 121, 98}, {154, 117, 93}, {148, 113, 89}, {142, 109, 85},
             {136, 105, 81}, {130, 99, 77}, {124, 94, 72}, {118, 88, 67}, {112, 81, 61}, {106, 75, 55},
             {102, 69, 52}, {99, 65, 49}, {96, 60, 46}, {97, 59, 47}, {99, 60, 50}, {101, 61, 53},
             {102, 63, 55}, {103, 64, 57}, {104, 65, 58}, {102, 64, 58}, {99, 62, 57}, {97, 60, 57},
             {95, 60, 57}, {93, 60, 57}, {92, 60, 57}, {93, 63, 59}, {95, 66, 61}, {97, 69, 64},
             {98, 70, 66}, {99, 71, 68}, {100, 72, 69}, {100, 72, 68}, {99, 71, 67}, {99, 71, 66},
             {101, 72, 67}, {103, 73, 69}, {104, 74, 70}, {101, 70, 66}, {99, 66, 62}, {97, 64, 58},
             {98, 64, 58}, {100, 64, 57}, {101, 64, 56}, {101, 63, 54}, {101, 61, 52}, {101, 61, 51},
             {104, 61, 51}, {106, 62, 51}, {108, 63, 51}, {110, 63, 51}, {112, 63, 50}, {114, 64, 50},
             {117, 65, 51}, {119, 66, 52}, {122, 68, 53}, {126, 71, 55}, {129, 73, 56}, {132, 76, 58},
             {135, 78, 59}, {138, 80, 61}, {141, 82, 62}, {144, 83, 63}, {147, 85, 64}},
            {{170, 127, 103}, {163, 122, 99}, {155, 118, 94}, {148, 113, 89}, {141, 108, 84}, {134, 104, 80},
             {126, 98, 74}, {119, 90, 68}, {111, 83, 62}, {105, 77, 56}, {99, 70, 51}, {93, 64, 45},
             {90, 59, 42}, {88, 55, 41}, {87, 52, 39}, {89, 52, 42}, {93, 55, 46}, {97, 58, 51},
             {99, 61, 54}, {101, 63, 57}, {103, 66, 60}, {102, 65, 61}, {100, 64, 61}, {98, 63, 61},
             {96, 63, 60}, {94, 63, 60}, {93, 63, 60}, {93, 66, 62}, {95, 69, 65}, {96, 72, 68},
             {98, 73, 70}, {100, 75, 73}, {102, 76, 75}, {101, 75, 73}, {99, 74, 71}, {98, 74, 70},
             {101, 76, 72}, {105, 78, 75}, {107, 79, 76}, {104, 75, 72}, {101, 71, 68}, {99, 68, 64},
             {101, 68, 64}, {102, 68, 64}, {104, 68, 63}, {104, 68, 61}, {104, 67, 59}, {105, 66, 57},
             {106, 66, 57}, {108, 66, 57}, {109, 65, 56}, {110, 65, 55}, {112, 65, 53}, {114, 65, 53},
             {116, 66, 53}, {118, 66, 53}, {120, 68, 53}, {123, 70, 54}, {126, 72, 55}, {129, 74, 56},
             {132, 76, 58}, {135, 78, 59}, {138, 80, 60}, {141, 82, 62}, {145, 84, 63}},
            {{159, 117, 95}, {150, 110, 88}, {140, 104, 82}, {132, 98, 76}, {124, 92, 70}, {116, 86, 65},
             {110, 81, 61}, {105, 77, 57}, {99, 73, 54}, {94, 68, 50}, {89, 63, 45}, {84, 57, 41},
             {82, 53, 39}, {81, 50, 37}, {80, 46, 36}, {81, 47, 38}, {84, 49, 41}, {87, 51, 45},
             {89, 53, 47}, {90, 55, 50}, {91, 56, 52}, {89, 55, 52}, {86, 53, 51}, {84, 52, 50},
             {81, 51, 49}, {79, 51, 48}, {77, 51, 47}, {77, 52, 48}, {77, 54, 50}, {77, 56, 52},
             {79, 58, 55}, {82, 60, 58}, {84, 62, 61}, {83, 61, 59}, {81, 59, 57}, {80, 58, 56},
             {85, 62, 61}, {90, 66, 65}, {94, 69, 68}, {92, 66, 64}, {90, 64, 61}, {90, 62, 59},
             {94, 64, 61}, {98, 67, 62}, {101, 69, 64}, {104, 70, 64}, {106, 72, 64}, {109, 73, 65},
             {111, 73, 65}, {114, 74, 66}, {116, 74, 66}, {117, 74, 65}, {119, 74, 63}, {120, 73, 62},
             {120, 72, 60}, {120, 71, 58}, {122, 71, 57}, {124, 72, 57}, {127, 72, 57}, {129, 73, 57},
             {131, 75, 58}, {133, 76, 58}, {136, 78, 60}, {139, 80, 61}, {143, 83, 63}},
            {{147, 107, 86}, {136, 99, 78}, {124, 91, 70}, {114, 83, 62}, {106, 76, 56}, {97, 70, 50},
             {92, 66, 47}, {89, 64, 46}, {87, 63, 46}, {83, 60, 43}, {79, 55, 39}, {76, 50, 36},
             {74, 47, 34}, {73, 44, 33}, {72, 41, 33}, {73, 41, 34}, {74, 42, 37}, {76, 43, 39},
             {77, 44, 41}, {78, 45, 42}, {78, 46, 43}, {76, 45, 42}, {73, 43, 41}, {70, 41, 40},
             {66, 40, 38}, {63, 39, 36}, {60, 38, 34}, {59, 38, 34}, {58, 39, 36}, {58, 40, 37},
             {61, 43, 41}, {64, 46, 45}, {67, 48, 48}, {65, 46, 46}, {63, 44, 44}, {62, 43, 42},
             {69, 49, 48}, {76, 55, 55}, {81, 59, 59}, {80, 57, 57}, {79, 56, 55}, {80, 56, 54},
             {87, 60, 58}, {93, 65, 61}, {99, 69, 64}, {104, 72, 68}, {109, 76, 71}, {113, 79, 73},
             {117, 81, 74}, {120, 83, 76}, {123, 83, 76}, {125, 83, 75}, {127, 83, 74}, {127, 81, 71},
             {125, 78, 67}, {124, 76, 63}, {124, 74, 61}, {125, 74, 60}, {126, 74, 59}, {128, 74, 58},
             {129, 74, 58}, {131, 74, 58}, {134, 76, 59}, {137, 79, 60}, {140, 82, 62}},
            {{136, 97, 77}, {123, 87, 68}, {110, 77, 58}, {99, 69, 50}, {90, 61, 43}, {81, 54, 37},
             {76, 51, 35}, {75, 52, 37}, {75, 52, 39}, {73, 50, 38}, {70, 47, 35}, {67, 44, 32},
             {66, 41, 30}, {65, 39, 30}, {64, 36, 30}, {64, 36, 30}, {65, 36, 31}, {66, 36, 32},
             {67, 36, 33}, {67, 36, 34}, {67, 36, 34}, {63, 34, 33}, {60, 32, 31}, {56, 30, 29},
             {52, 28, 26}, {48, 27, 24}, {45, 26, 22}, {43, 25, 22}, {41, 25, 22}, {40, 25, 22},
             {44, 29, 27}, {49, 33, 33}, {53, 37, 38}, {50, 35, 36}, {47, 32, 33}, {46, 30, 31},
             {54, 38, 39}, {63, 45, 46}, {69, 50, 51}, {69, 49, 49}, {68, 48, 47}, {70, 48, 47},
             {78, 54, 52}, {87, 60, 58}, {95, 66, 63}, {102, 73, 69}, {109, 79, 74}, {115, 84, 78},
             {120, 86, 81}, {124, 89, 83}, {128, 91, 84}, {130, 91, 83}, {132, 91, 82}, {132, 89, 79},
             {130, 85, 74}, {128, 81, 70}, {127, 79, 66}, {127, 77, 64}, {127, 75, 61}, {127, 74, 60},
             {128, 74, 58}, {129, 74, 57}, {132, 75, 58}, {135, 78, 60}, {138, 81, 62}},
            {{121, 83, 65}, {109, 75, 57}, {98, 67, 49}, {88, 60, 43}, {80, 54, 38}, {73, 49, 34},
             {69, 46, 32}, {67, 45, 32}, {65, 45, 32}, {63, 43, 31}, {61, 40, 30}, {59, 37, 28},
             {58, 35, 27}, {57, 33, 26}, {56, 30, 26}, {55, 29, 25}, {55, 28, 25}, {55, 27, 25},
             {54, 26, 24}, {53, 25, 23}, {52, 25, 23}, {49, 23, 21}, {46, 21, 20}, {43, 20, 19},
             {40, 19, 17}, {37, 18, 15}, {34, 18, 14}, {32, 17, 14}, {30, 17, 14}, {29, 17, 14},
             {40, 28, 26}, {52, 39, 39}, {62, 49, 50}, {56, 43, 44}, {50, 37, 38}, {45, 32, 34},
             {50, 36, 37}, {55, 39, 41}, {59, 42, 43}, {55, 37, 38}, {51, 33, 33}, {50, 31, 31},
             {58, 36, 36}, {65, 42, 41}, {74, 48, 47}, {83, 56, 54}, {93, 64, 61}, {101, 71, 67},
             {108, 76, 72}, {115, 81, 76}, {120, 84, 79}, {124, 86, 79}, {128, 88, 80}, {131, 90, 80},
             {133, 90, 79}, {135, 90, 79}, {135, 88, 77}, {134, 86, 73}, {133, 83, 70}, {133, 81, 67},
             {133, 80, 65}, {133, 78, 62}, {134, 79, 62}, {137, 81, 64}, {140, 83, 65}},
            {{106, 69, 52}, {95, 62, 46}, {85, 56, 40}, {77, 51, 36}, {71, 47, 33}, {66, 43, 30},
             {62, 40, 28}, {59, 38, 27}, {56, 36, 27}, {54, 35, 26}, {53, 33, 25}, {52, 32, 24},
             {51, 30, 23}, {49, 28, 22}, {48, 25, 21}, {47, 23, 20}, {45, 20, 18}, {44, 18, 17},
             {42, 16, 15}, {39, 14, 13}, {37, 13, 12}, {34, 12, 10}, {32, 11, 9}, {30, 10, 8},
             {27, 9, 7}, {25, 9, 6}, {23, 9, 6}, {21, 8, 6}, {19, 8, 6}, {18, 8, 6},
             {36, 26, 26}, {55, 44, 45}, {71, 60, 63}, {62, 51, 53}, {52, 41, 44}, {45, 34, 36},
             {46, 34, 36}, {47, 34, 36}, {47, 33, 35}, {41, 26, 27}, {34, 18, 19}, {31, 14, 14},
             {38, 19, 19}, {45, 24, 24}, {53, 31, 30}, {65, 40, 39}, {76, 50, 48}, {87, 58, 56},
             {96, 66, 63}, {105, 73, 70}, {112, 79, 74}, {118, 82, 76}, {124, 86, 78}, {130, 89, 81},
             {136, 93, 85}, {142, 97, 88}, {143, 97, 87}, {141, 94, 83}, {139, 91, 78}, {138, 88, 74},
             {136, 85, 71}, {135, 82, 68}, {136, 82, 67}, {139, 84, 68}, {142, 86, 68}},
            {{91, 56, 41}, {82, 51, 37}, {73, 45, 33}, {66, 42, 30}, {62, 40, 28}, {58, 38, 27},
             {54, 36, 25}, {50, 33, 23}, {46, 30, 21}, {45, 28, 21}, {45, 27, 21}, {45, 27, 21},
             {44, 25, 20}, {43, 23, 19}, {42, 21, 19}, {40, 18, 17}, {37, 15, 14}, {35, 11, 12},
             {32, 9, 9}, {28, 6, 6}, {24, 4, 3}, {23, 3, 2}, {23, 3, 1}, {23, 3, 1},
             {23, 4, 2}, {24, 6, 3}, {24, 7, 4}, {24, 8, 5}, {23, 10, 7}, {23, 11, 8},
             {45, 32, 31}, {67, 53, 54}, {87, 72, 74}, {75, 60, 62}, {63, 49, 51}, {53, 39, 41},
             {52, 36, 38}, {50, 34, 36}, {46, 29, 31}, {36, 19, 20}, {25, 8, 9}, {18, 1, 2},
             {23, 5, 6}, {28, 9, 10}, {36, 15, 16}, {48, 25, 26}, {61, 36, 35}, {72, 46, 45},
             {83, 55, 53}, {94, 64, 61}, {103, 71, 67}, {110, 76, 71}, {118, 81, 75}, {126, 87, 80},
             {135, 95, 87}, {144, 102, 93}, {148, 104, 94}, {146, 100, 90}, {144, 97, 85}, {142, 93, 81},
             {141, 90, 77}, {139, 87, 73}, {140, 86, 72}, {142, 88, 72}, {145, 89, 72}},
            {{80, 47, 34}, {72, 43, 31}, {64, 38, 27}, {58, 35, 25}, {55, 34, 25}, {52, 33, 25},
             {48, 31, 23}, {45, 28, 21}, {41, 25, 19}, {40, 23, 19}, {40, 22, 19}, {40, 22, 19},
             {41, 22, 21}, {42, 24, 23}, {44, 25, 25}, {43, 23, 23}, {40, 20, 20}, {37, 16, 17},
             {33, 13, 13}, {28, 9, 9}, {23, 5, 5}, {27, 7, 6}, {33, 10, 8}, {38, 12, 10},
             {53, 21, 19}, {68, 31, 28}, {84, 40, 37}, {87, 47, 44}, {91, 53, 50}, {94, 60, 57},
             {107, 68, 66}, {120, 76, 75}, {131, 83, 83}, {123, 75, 75}, {115, 68, 68}, {107, 61, 61},
             {102, 58, 58}, {98, 54, 54}, {90, 49, 49}, {68, 34, 34}, {45, 20, 20}, {28, 10, 10},
             {28, 10, 10}, {28, 10, 10}, {30, 12, 12}, {39, 18, 19}, {48, 25, 25}, {57, 32, 31},
             {65, 38, 36}, {73, 45, 42}, {82, 51, 48}, {91, 58, 53}, {101, 64, 59}, {111, 72, 66},
             {121, 81, 74}, {132, 90, 83}, {138, 95, 87}, {141, 96, 87}, {144, 97, 87}, {146, 97, 85},
             {147, 96, 83}, {147, 95, 81}, {149, 95, 81}, {150, 96, 81}, {152, 96, 81}},
            {{68, 38, 27}, {61, 35, 25}, {54, 31, 22}, {49, 29, 21}, {47, 28, 22}, {45, 28, 22},
             {42, 26, 21}, {38, 23, 19}, {35, 20, 17}, {34, 18, 17}, {34, 18, 18}, {34, 18, 18},
             {37, 20, 21}, {41, 25, 26}, {46, 29, 30}, {45, 28, 29}, {42, 24, 26}, {38, 20, 22},
             {33, 16, 17}, {28, 11, 12}, {22, 6, 6}, {31, 10, 10}, {42, 16, 15}, {53, 22, 20},
             {82, 38, 36}, {113, 55, 52}, {143, 72, 69}, {151, 85, 81}, {158, 97, 93}, {165, 109, 104},
             {168, 104, 100}, {171, 99, 96}, {174, 94, 91}, {169, 90, 87}, {165, 86, 84}, {160, 82, 80},
             {152, 79, 76}, {145, 75, 73}, {133, 69, 66}, {99, 50, 48}, {66, 31, 31}, {39, 17, 17},
             {33, 13, 13}, {27, 9, 10}, {25, 8, 8}, {31, 11, 12}, {36, 15, 15}, {42, 19, 18},
             {47, 22, 20}, {53, 26, 23}, {61, 31, 28}, {72, 40, 36}, {83, 48, 44}, {95, 58, 52},
             {107, 68, 62}, {119, 79, 72}, {129, 87, 79}, {136, 92, 83}, {144, 97, 87}, {148, 100, 89},
             {151, 102, 90}, {154, 103, 90}, {156, 104, 90}, {158, 104, 89}, {159, 104, 89}},
            {{59, 30, 21}, {52, 27, 19}, {46, 24, 17}, {42, 23, 16}, {40, 23, 18}, {38, 23, 20},
             {36, 21, 20}, {33, 19, 18}, {31, 16, 16}, {30, 16, 16}, {31, 16, 18}, {31, 16, 19},
             {36, 21, 24}, {44, 28, 31}, {51, 36, 39}, {50, 34, 38}, {46, 30, 33}, {41, 25, 29},
             {35, 20, 23}, {28, 14, 16}, {22, 8, 9}, {36, 15, 14}, {53, 24, 23}, {71, 33, 31},
             {109, 55, 52}, {150, 78, 75}, {190, 102, 98}, {201, 119, 115}, {210, 137, 133}, {219, 153, 149},
             {216, 136, 132}, {212, 119, 114}, {208, 103, 98}, {206, 102, 97}, {204, 101, 96}, {200, 99, 95},
             {191, 95, 91}, {182, 91, 87}, {167, 84, 80}, {126, 64, 61}, {86, 43, 42}, {53, 27, 27},
             {42, 20, 20}, {31, 12, 13}, {24, 8, 8}, {25, 8, 8}, {27, 8, 7}, {29, 8, 7},
             {34, 10, 8}, {38, 12, 9}, {45, 16, 13}, {57, 25, 22}, {68, 34, 30}, {80, 44, 40},
             {94, 56, 51}, {107, 67, 62}, {120, 77, 71}, {130, 86, 79}, {141, 95, 86}, {149, 101, 91},
             {154, 104, 93}, {159, 107, 95}, {162, 109, 95}, {163, 109, 95}, {165, 109, 95}},
            {{51, 24, 17}, {45, 21, 15}, {39, 18, 13}, {36, 17, 13}, {35, 18, 15}, {34, 18, 17},
             {33, 18, 19}, {31, 17, 19}, {30, 17, 19}, {32, 19, 22}, {36, 22, 26}, {39, 25, 30},
             {46, 32, 37}, {54, 40, 45}, {62, 47, 52}, {61, 45, 50}, {55, 40, 44}, {50, 34, 38},
             {41, 26, 29}, {31, 17, 19}, {22, 9, 9}, {42, 18, 18}, {68, 31, 30}, {94, 44, 42},
             {130, 70, 68}, {166, 98, 95}, {202, 126, 122}, {212, 146, 142}, {221, 166, 162}, {229, 185, 181},
             {224, 158, 153}, {219, 131, 126}, {213, 106, 100}, {211, 105, 99}, {209, 104, 98}, {205, 102, 97},
             {197, 98, 94}, {189, 95, 90}, {176, 88, 85}, {141, 73, 70}, {107, 57, 55}, {77, 43, 42},
             {61, 33, 33}, {44, 23, 24}, {32, 15, 16}, {28, 11, 11}, {25, 7, 6}, {26, 5, 4},
             {31, 8, 6}, {36, 10, 8}, {43, 14, 11}, {51, 19, 16}, {59, 25, 21}, {69, 33, 29},
             {82, 44, 39}, {96, 55, 50}, {108, 66, 60}, {120, 76, 69}, {133, 87, 78}, {141, 93, 84},
             {147, 98, 87}, {153, 102, 90}, {158, 105, 93}, {162, 107, 94}, {165, 110, 96}},
            {{43, 18, 12}, {38, 15, 10}, {33, 12, 8}, {30, 11, 9}, {29, 12, 12}, {29, 13, 14},
             {29, 14, 17}, {30, 16, 19}, {30, 17, 22}, {34, 21, 27}, {41, 28, 33}, {47, 34, 40},
             {56, 42, 48}, {65, 51, 57}, {74, 59, 65}, {71, 56, 62}, {64, 49, 55}, {57, 42, 47},
             {46, 32, 35}, {34, 20, 22}, {21, 9, 9}, {49, 22, 21}, {83, 40, 38}, {117, 57, 54},
             {150, 87, 84}, {182, 118, 115}, {214, 149, 145}, {224, 172, 169}, {232, 195, 192}, {240, 217, 214},
             {233, 180, 176}, {225, 143, 138}, {218, 109, 103}, {216, 108, 102}, {214, 107, 101}, {211, 105, 100},
             {203, 102, 97}, {196, 98, 93}, {185, 93, 89}, {157, 82, 78}, {129, 71, 68}, {103, 59, 58},
             {80, 47, 46}, {57, 34, 34}, {39, 23, 24}, {32, 15, 15}, {24, 7, 6}, {22, 3, 1},
             {28, 5, 3}, {34, 8, 5}, {40, 11, 8}, {45, 13, 10}, {50, 16, 12}, {59, 23, 18},
             {71, 33, 28}, {84, 44, 38}, {97, 55, 48}, {110, 66, 59}, {123, 77, 69}, {133, 85, 76},
             {141, 91, 81}, {148, 97, 85}, {155, 102, 89}, {161, 106, 93}, {167, 111, 97}},
            {{37, 13, 9}, {33, 11, 8}, {29, 8, 6}, {27, 7, 7}, {27, 9, 11}, {27, 11, 14},
             {28, 13, 18}, {31, 16, 22}, {33, 19, 27}, {40, 26, 34}, {49, 35, 43}, {58, 44, 52},
             {67, 53, 60}, {76, 62, 69}, {86, 71, 78}, {82, 67, 74}, {74, 59, 65}, {65, 50, 56},
             {52, 37, 41}, {37, 24, 25}, {23, 10, 10}, {55, 25, 24}, {95, 46, 43}, {135, 67, 63},
             {164, 97, 92}, {192, 128, 123}, {221, 158, 153}, {229, 181, 176}, {237, 203, 199}, {244, 224, 221},
             {237, 185, 181}, {229, 147, 142}, {222, 111, 105}, {220, 110, 104}, {218, 109, 103}, {215, 107, 102},
             {208, 104, 99}, {202, 101, 96}, {192, 97, 92}, {169, 89, 85}, {146, 81, 79}, {122, 72, 70},
             {95, 57, 56}, {68, 42, 43}, {46, 29, 30}, {36, 18, 18}, {25, 6, 7}, {21, 1, 0},
             {27, 4, 3}, {34, 8, 5}, {39, 10, 7}, {42, 10, 7}, {45, 11, 7}, {53, 17, 12},
             {66, 27, 22}, {79, 38, 32}, {92, 49, 43}, {105, 60, 53}, {118, 72, 64}, {128, 80, 72},
             {136, 86, 77}, {144, 92, 82}, {151, 99, 87}, {159, 105, 93}, {166, 111, 98}},
            {{33, 11, 7}, {31, 9, 7}, {28, 7, 7}, {27, 8, 9}, {29, 11, 13}, {30, 13, 18},
             {33, 18, 23}, {38, 23, 30}, {43, 28, 36}, {51, 37, 45}, {61, 47, 55}, {71, 57, 65},
             {80, 66, 74}, {89, 74, 82}, {98, 82, 90}, {93, 77, 85}, {83, 68, 74}, {73, 58, 63},
             {58, 44, 47}, {42, 29, 31}, {27, 14, 14}, {59, 29, 28}, {100, 49, 47}, {141, 70, 66},
             {166, 92, 88}, {190, 114, 110}, {214, 137, 132}, {221, 152, 147}, {229, 167, 163}, {235, 181, 177},
             {231, 157, 152}, {227, 133, 128}, {223, 111, 105}, {221, 110, 104}, {219, 109, 103}, {216, 107, 102},
             {209, 104, 99}, {203, 101, 96}, {193, 97, 92}, {172, 90, 87}, {150, 84, 81}, {128, 75, 73},
             {101, 62, 61}, {74, 48, 49}, {53, 35, 36}, {42, 23, 23}, {30, 10, 10}, {26, 4, 2},
             {31, 7, 5}, {37, 10, 7}, {42, 12, 9}, {46, 13, 9}, {50, 15, 10}, {59, 21, 16},
             {72, 32, 26}, {85, 43, 37}, {97, 54, 47}, {110, 64, 57}, {123, 75, 67}, {131, 82, 73},
             {137, 87, 77}, {143, 91, 80}, {151, 97, 85}, {159, 104, 91}, {166, 111, 97}},
            {{30, 8, 6}, {29, 8, 7}, {27, 7, 8}, {28, 8, 11}, {30, 12, 16}, {32, 15, 21},
             {38, 21, 28}, {45, 29, 37}, {53, 36, 45}, {63, 46, 56}, {74, 58, 67}, {86, 69, 79},
             {95, 78, 87}, {103, 86, 94}, {110, 94, 102}, {104, 88, 95}, {93, 77, 83}, {81, 66, 71},
             {65, 50, 54}, {48, 34, 36}, {31, 17, 17}, {64, 32, 31}, {105, 52, 50}, {147, 73, 69},
             {168, 87, 83}, {188, 101, 96}, {208, 115, 110}, {214, 123, 118}, {221, 130, 125}, {226, 137, 132},
             {226, 128, 123}, {225, 120, 115}, {224, 111, 106}, {222, 110, 105}, {220, 109, 104}, {217, 108, 102},
             {211, 105, 99}, {204, 101, 97}, {196, 97, 94}, {176, 92, 88}, {155, 86, 83}, {134, 78, 77},
             {108, 66, 65}, {82, 54, 54}, {61, 41, 42}, {48, 27, 27}, {36, 13, 13}, {30, 6, 4},
             {36, 8, 6}, {41, 11, 8}, {46, 14, 10}, {50, 16, 12}, {55, 18, 14}, {64, 25, 20},
             {77, 36, 31}, {91, 47, 42}, {103, 58, 51}, {114, 68, 60}, {126, 79, 69}, {133, 84, 74},
             {138, 87, 76}, {143, 90, 79}, {150, 96, 83}, {158, 103, 89}, {165, 110, 95}},
            {{28, 7, 5}, {28, 7, 7}, {28, 7, 9}, {30, 10, 13}, {33, 14, 19}, {36, 18, 25},
             {43, 25, 33}, {53, 35, 44}, {63, 45, 54}, {74, 56, 66}, {86, 68, 78}, {98, 80, 90},
             {107, 89, 99}, {114, 96, 105}, {122, 104, 112}, {114, 97, 104}, {102, 85, 91}, {89, 73, 78},
             {72, 56, 60}, {54, 38, 40}, {36, 20, 20}, {67, 34, 33}, {107, 53, 50}, {147, 73, 68},
             {167, 83, 78}, {185, 92, 87}, {203, 101, 96}, {209, 104, 99}, {214, 107, 102}, {220, 110, 105},
             {221, 110, 105}, {222, 111, 106}, {223, 111, 106}, {221, 110, 105}, {219, 109, 104}, {216, 108, 102},
             {210, 105, 99}, {203, 101, 97}, {195, 97, 93}, {175, 91, 88}, {155, 85, 83}, {134, 78, 76},
             {110, 66, 66}, {86, 55, 55}, {66, 43, 44}, {54, 30, 30}, {42, 16, 15}, {36, 9, 7},
             {41, 12, 9}, {46, 15, 11}, {51, 18, 14}, {57, 21, 17}, {63, 25, 20}, {73, 32, 27},
             {87, 44, 39}, {100, 56, 50}, {112, 66, 60}, {122, 75, 67}, {133, 84, 75}, {138, 88, 78},
             {141, 90, 79}, {144, 91, 79}, {150, 96, 83}, {157, 102, 88}, {165, 108, 93}},
            {{27, 6, 5}, {28, 7, 8}, {30, 9, 12}, {33, 12, 17}, {38, 18, 24}, {42, 23, 30},
             {51, 32, 40}, {63, 42, 52}, {75, 53, 64}, {87, 65, 76}, {99, 77, 88}, {111, 89, 100},
             {118, 97, 107}, {124, 103, 113}, {130, 110, 118}, {122, 103, 110}, {110, 92, 97}, {97, 80, 84},
             {80, 62, 65}, {61, 43, 45}, {42, 24, 25}, {69, 35, 34}, {103, 51, 49}, {137, 67, 63},
             {159, 78, 74}, {180, 89, 85}, {201, 100, 95}, {207, 103, 98}, {212, 106, 101}, {218, 109, 104},
             {219, 109, 104}, {220, 110, 105}, {221, 110, 105}, {219, 109, 104}, {217, 108, 103}, {214, 107, 101},
             {208, 104, 98}, {201, 100, 96}, {192, 96, 92}, {168, 87, 84}, {145, 78, 76}, {123, 69, 67},
             {103, 60, 59}, {83, 51, 50}, {67, 41, 41}, {57, 30, 30}, {48, 19, 18}, {44, 14, 12},
             {49, 17, 14}, {54, 20, 16}, {60, 24, 20}, {67, 29, 25}, {75, 35, 30}, {86, 44, 39},
             {100, 56, 51}, {115, 69, 63}, {127, 79, 72}, {136, 87, 79}, {145, 95, 85}, {149, 98, 86},
             {149, 96, 85}, {149, 95, 83}, {153, 97, 84}, {157, 101, 87}, {162, 105, 90}},
            {{26, 6, 5}, {29, 8, 10}, {32, 10, 14}, {37, 15, 20}, {43, 21, 28}, {50, 28, 35},
             {60, 37, 46}, {73, 49, 59}, {86, 62, 72}, {99, 74, 85}, {110, 86, 97}, {122, 98, 109},
             {129, 105, 115}, {133, 111, 120}, {138, 116, 124}, {131, 109, 116}, {118, 98, 103}, {106, 87, 89},
             {88, 69, 70}, {68, 49, 49}, {47, 28, 28}, {69, 36, 35}, {98, 49, 47}, {127, 62, 58},
             {151, 74, 70}, {174, 86, 82}, {198, 98, 93}, {204, 101, 96}, {209, 104, 99}, {215, 107, 102},
             {216, 107, 102}, {217, 108, 103}, {218, 108, 103}, {216, 107, 102}, {214, 106, 101}, {211, 105, 100},
             {205, 102, 97}, {198, 98, 94}, {188, 93, 89}, {162, 82, 79}, {135, 71, 68}, {112, 61, 59},
             {96, 54, 52}, {80, 46, 45}, {67, 39, 38}, {61, 31, 29}, {54, 23, 21}, {51, 19, 16},
             {57, 22, 19}, {62, 26, 21}, {69, 31, 26}, {78, 38, 33}, {87, 45, 40}, {99, 55, 50},
             {114, 69, 63}, {130, 82, 76}, {141, 92, 85}, {149, 99, 90}, {156, 106, 95}, {158, 106, 95},
             {156, 103, 91}, {154, 100, 87}, {155, 99, 86}, {158, 101, 87}, {161, 102, 87}},
            {{25, 5, 5}, {30, 8, 10}, {34, 11, 16}, {40, 16, 23}, {48, 24, 31}, {55, 31, 39},
             {66, 42, 50}, {81, 55, 64}, {95, 68, 78}, {108, 81, 91}, {119, 92, 102}, {131, 104, 114},
             {137, 111, 120}, {142, 116, 125}, {146, 121, 129}, {139, 115, 121}, {128, 105, 109}, {116, 95, 96},
             {98, 76, 77}, {78, 56, 56}, {57, 36, 35}, {73, 39, 38}, {94, 48, 45}, {116, 56, 52},
             {140, 69, 64}, {165, 82, 77}, {191, 95, 90}, {198, 98, 93}, {204, 102, 97}, {211, 105, 100},
             {212, 105, 100}, {213, 106, 101}, {214, 106, 101}, {212, 105, 100}, {210, 104, 99}, {206, 103, 98},
             {199, 99, 94}, {191, 95, 91}, {179, 89, 85}, {153, 77, 75}, {127, 65, 64}, {105, 56, 55},
             {95, 52, 51}, {85, 49, 47}, {77, 44, 42}, {71, 38, 36}, {66, 32, 29}, {65, 29, 26},
             {70, 33, 29}, {76, 37, 33}, {84, 43, 38}, {93, 50, 45}, {102, 57, 52}, {114, 67, 61},
             {128, 80, 73}, {142, 93, 85}, {152, 102, 93}, {159, 107, 98}, {166, 113, 103}, {166, 113, 101},
             {163, 108, 96}, {160, 103, 90}, {159, 101, 88}, {160, 101, 86}, {160, 101, 85}},
            {{26, 5, 4}, {31, 9, 10}, {36, 13, 16}, {43, 18, 23}, {52, 26, 32}, {61, 34, 41},
             {72, 45, 52}, {87, 58, 66}, {101, 71, 80}, {114, 84, 92}, {125, 95, 104}, {137, 107, 115},
             {144, 114, 122}, {148, 120, 126}, {153, 126, 131}, {148, 121, 125}, {138, 112, 115}, {129, 103, 105},
             {111, 86, 86}, {91, 66, 65}, {70, 46, 44}, {78, 46, 42}, {90, 48, 44}, {102, 50, 46},
             {127, 62, 58}, {152, 75, 70}, {178, 88, 83}, {187, 93, 88}, {195, 97, 92}, {204, 102, 97},
             {205, 102, 97}, {206, 103, 98}, {207, 103, 98}, {205, 102, 97}, {203, 101, 96}, {199, 100, 95},
             {188, 94, 89}, {177, 88, 84}, {164, 82, 78}, {142, 73, 69}, {120, 63, 61}, {103, 57, 55},
             {101, 58, 56}, {98, 60, 57}, {95, 59, 56}, {91, 53, 50}, {86, 47, 44}, {86, 46, 42},
             {93, 51, 48}, {100, 57, 53}, {107, 63, 57}, {114, 68, 62}, {121, 73, 66}, {130, 80, 73},
             {141, 90, 82}, {152, 99, 91}, {160, 106, 98}, {165, 111, 102}, {171, 117, 106}, {171, 116, 104},
             {167, 111, 99}, {164, 107, 93}, {162, 104, 90}, {161, 103, 87}, {161, 101, 84}},
            {{25, 5, 2}, {32, 10, 9}, {38, 14, 16}, {47, 21, 24}, {57, 29, 33}, {67, 38, 42},
             {79, 49, 54}, {94, 62, 68}, {108, 74, 82}, {121, 87, 94}, {132, 98, 106}, {144, 110, 117},
             {151, 118, 124}, {156, 124, 129}, {161, 130, 134}, {157, 126, 129}, {148, 119, 121}, {140, 112, 112},
             {123, 95, 94}, {104, 76, 74}, {84, 56, 54}, {84, 51, 47}, {86, 47, 44}, {88, 44, 40},
             {113, 56, 51}, {139, 69, 64}, {166, 82, 77}, {177, 87, 83}, {187, 93, 88}, {198, 98, 94},
             {199, 98, 94}, {200, 99, 95}, {201, 99, 95}, {199, 98, 94}, {197, 97, 93}, {192, 96, 91},
             {178, 88, 84}, {163, 81, 77}, {148, 74, 70}, {130, 67, 64}, {113, 61, 58}, {101, 57, 55},
             {106, 64, 61}, {111, 71, 67}, {113, 74, 70}, {110, 69, 64}, {106, 64, 59}, {107, 63, 58},
             {115, 70, 65}, {124, 77, 72}, {130, 82, 77}, {135, 85, 79}, {139, 88, 81}, {145, 93, 85},
             {153, 99, 91}, {161, 106, 97}, {167, 111, 102}, {172, 116, 105}, {178, 121, 109}, {177, 120, 107},
             {173, 115, 102}, {169, 111, 97}, {166, 107, 92}, {164, 104, 88}, {161, 100, 83}},
            {{27, 7, 4}, {34, 12, 11}, {42, 17, 18}, {51, 24, 26}, {62, 32, 36}, {73, 41, 45},
             {85, 51, 57}, {99, 64, 70}, {113, 77, 83}, {125, 88, 95}, {137, 100, 105}, {148, 111, 116},
             {155, 119, 123}, {161, 125, 129}, {166, 132, 135}, {163, 130, 132}, {157, 124, 125}, {151, 119, 119},
             {135, 104, 103}, {118, 86, 84}, {100, 69, 65}, {95, 60, 56}, {91, 53, 49}, {88, 46, 42},
             {108, 55, 51}, {130, 66, 62}, {153, 77, 72}, {164, 83, 78}, {175, 88, 84}, {186, 94, 90},
             {187, 94, 90}, {189, 95, 91}, {190, 96, 91}, {189, 96, 91}, {187, 96, 91}, {184, 95, 90},
             {170, 88, 84}, {156, 82, 77}, {142, 76, 72}, {131, 72, 69}, {119, 69, 67}, {112, 69, 66},
             {120, 77, 74}, {128, 85, 81}, {133, 89, 85}, {130, 85, 80}, {127, 81, 75}, {129, 81, 75},
             {137, 88, 82}, {145, 95, 89}, {151, 99, 94}, {153, 100, 94}, {156, 102, 94}, {160, 104, 96},
             {165, 108, 100}, {169, 112, 103}, {174, 116, 106}, {178, 120, 109}, {182, 124, 111}, {181, 123, 109},
             {177, 118, 104}, {174, 114, 99}, {170, 110, 94}, {167, 106, 89}, {163, 102, 84}},
            {{30, 10, 6}, {39, 15, 13}, {47, 21, 20}, {57, 28, 28}, {68, 36, 38}, {79, 45, 47},
             {91, 55, 58}, {105, 67, 71}, {118, 79, 84}, {130, 90, 94}, {140, 99, 104}, {150, 109, 113},
             {157, 117, 121}, {163, 124, 127}, {168, 131, 133}, {167, 130, 132}, {163, 127, 127}, {159, 124, 123},
             {147, 112, 110}, {132, 97, 94}, {117, 82, 78}, {110, 73, 69}, {105, 65, 60}, {100, 57, 52},
             {112, 62, 57}, {127, 68, 63}, {141, 74, 69}, {150, 79, 74}, {160, 83, 79}, {169, 88, 84},
             {171, 89, 85}, {173, 90, 86}, {175, 92, 87}, {175, 93, 88}, {174, 94, 89}, {172, 95, 90},
             {163, 91, 87}, {153, 87, 83}, {145, 84, 81}, {141, 86, 83}, {138, 87, 84}, {137, 90, 87},
             {143, 96, 92}, {149, 102, 98}, {153, 106, 100}, {151, 102, 97}, {150, 99, 94}, {151, 100, 94},
             {158, 105, 99}, {165, 111, 104}, {169, 115, 107}, {169, 115, 106}, {170, 115, 105}, {172, 115, 105},
             {175, 117, 107}, {177, 118, 108}, {180, 120, 109}, {183, 123, 111}, {186, 126, 113}, {185, 125, 111},
             {181, 121, 106}, {178, 117, 101}, {174, 113, 96}, {171, 109, 91}, {167, 105, 86}},
            {{34, 13, 8}, {43, 19, 15}, {52, 25, 23}, {62, 32, 31}, {74, 40, 41}, {85, 49, 50},
             {98, 59, 61}, {111, 69, 72}, {123, 80, 84}, {134, 90, 94}, {143, 99, 103}, {152, 108, 112},
             {159, 115, 119}, {165, 122, 125}, {171, 130, 131}, {172, 131, 131}, {170, 130, 130}, {169, 129, 128},
             {159, 119, 117}, {147, 107, 104}, {134, 95, 91}, {126, 86, 81}, {119, 77, 72}, {111, 68, 62},
             {116, 69, 63}, {123, 70, 65}, {129, 71, 67}, {137, 75, 71}, {144, 78, 74}, {152, 82, 78},
             {155, 83, 79}, {158, 85, 80}, {161, 87, 82}, {161, 90, 85}, {162, 93, 88}, {162, 95, 90},
             {156, 94, 90}, {151, 93, 89}, {147, 93, 90}, {152, 99, 96}, {157, 106, 103}, {162, 112, 108},
             {166, 116, 112}, {171, 121, 115}, {174, 123, 117}, {174, 120, 114}, {173, 118, 112}, {174, 118, 112},
             {180, 123, 116}, {185, 127, 120}, {187, 129, 121}, {186, 128, 119}, {185, 126, 117}, {185, 125, 115},
             {185, 124, 114}, {185, 124, 114}, {187, 125, 114}, {189, 127, 114}, {191, 129, 114}, {189, 127, 112},
             {185, 123, 107}, {182, 119, 103}, {178, 115, 98}, {175, 111, 93}, {171, 107, 88}},
            {{39, 18, 11}, {49, 24, 18}, {59, 30, 26}, {69, 37, 34}, {80, 45, 43}, {91, 53, 52},
             {103, 62, 63}, {115, 72, 73}, {128, 83, 84}, {137, 91, 93}, {146, 99, 101}, {154, 106, 108},
             {160, 113, 115}, {165, 120, 121}, {170, 127, 127}, {172, 129, 128}, {172, 129, 128}, {172, 129, 128},
             {165, 122, 120}, {156, 114, 110}, {147, 105, 100}, {139, 96, 91}, {132, 88, 82}, {125, 79, 73},
             {127, 78, 73}, {130, 78, 73}, {133, 78, 73}, {139, 80, 76}, {145, 83, 79}, {151, 86, 82},
             {154, 88, 84}, {157, 90, 86}, {160, 93, 88}, {160, 95, 90}, {161, 97, 92}, {161, 100, 94},
             {159, 100, 95}, {156, 100, 96}, {156, 102, 99}, {164, 110, 106}, {172, 118, 114}, {178, 124, 120},
             {181, 126, 122}, {184, 129, 123}, {186, 130, 124}, {187, 130, 123}, {188, 130, 122}, {190, 130, 122},
             {192, 133, 125}, {195, 135, 127}, {196, 136, 128}, {195, 135, 126}, {194, 133, 124}, {193, 132, 122},
             {192, 130, 120}, {192, 129, 118}, {192, 129, 117}, {194, 130, 117}, {195, 131, 117}, {193, 129, 114},
             {190, 126, 110}, {187, 123, 106}, {183, 119, 101}, {180, 116, 97}, {177, 112, 92}},
            {{45, 24, 16}, {55, 30, 23}, {65, 36, 31}, {76, 42, 39}, {87, 50, 47}, {98, 58, 56},
             {110, 67, 65}, {122, 76, 75}, {134, 85, 85}, {142, 92, 92}, {149, 98, 98}, {155, 104, 104},
             {160, 109, 110}, {164, 115, 115}, {168, 121, 120}, {170, 124, 122}, {172, 125, 123}, {173, 127, 124},
             {169, 123, 119}, {163, 117, 112}, {157, 111, 106}, {152, 105, 99}, {146, 98, 92}, {140, 91, 85},
             {143, 91, 85}, {146, 91, 86}, {149, 91, 87}, {153, 92, 89}, {158, 94, 90}, {162, 96, 92},
             {165, 99, 94}, {168, 102, 97}, {170, 105, 100}, {169, 105, 100}, {168, 105, 100}, {167, 106, 100},
             {167, 107, 102}, {168, 109, 105}, {170, 112, 108}, {176, 119, 114}, {183, 125, 120}, {188, 131, 125},
             {189, 131, 125}, {191, 131, 125}, {192, 132, 126}, {195, 134, 127}, {197, 135, 128}, {199, 137, 129},
             {199, 137, 129}, {200, 137, 129}, {201, 137, 128}, {201, 137, 127}, {201, 137, 126}, {200, 136, 125},
             {199, 135, 123}, {199, 134, 122}, {199, 134, 121}, {200, 135, 120}, {200, 135, 120}, {199, 134, 117},
             {196, 131, 113}, {193, 128, 109}, {190, 125, 105}, {187, 122, 101}, {184, 119, 98}},
            {{51, 29, 20}, {62, 35, 27}, {73, 41, 35}, {84, 47, 43}, {94, 55, 51}, {105, 62, 59},
             {116, 70, 67}, {127, 79, 76}, {139, 87, 85}, {146, 93, 91}, {151, 97, 96}, {156, 101, 101},
             {160, 106, 105}, {163, 111, 109}, {167, 116, 113}, {169, 119, 116}, {172, 122, 119}, {174, 124, 121},
             {172, 123, 119}, {170, 120, 115}, {167, 118, 111}, {163, 113, 106}, {160, 107, 102}, {156, 102, 97},
             {159, 102, 98}, {163, 103, 100}, {166, 103, 101}, {168, 104, 102}, {170, 106, 102}, {172, 107, 103},
             {175, 110, 106}, {178, 113, 109}, {180, 116, 111}, {178, 115, 109}, {175, 113, 107}, {173, 112, 105},
             {176, 115, 109}, {180, 118, 112}, {184, 122, 116}, {189, 127, 122}, {194, 132, 127}, {198, 136, 130},
             {198, 135, 129}, {197, 133, 127}, {198, 134, 127}, {202, 137, 131}, {207, 141, 134}, {209, 143, 135},
             {207, 140, 132}, {205, 138, 130}, {204, 137, 129}, {205, 138, 129}, {207, 140, 129}, {207, 140, 129},
             {206, 139, 127}, {206, 139, 126}, {206, 139, 125}, {206, 139, 124}, {206, 139, 123}, {204, 137, 120},
             {201, 134, 116}, {198, 131, 113}, {195, 129, 109}, {194, 128, 106}, {192, 126, 102}},
            {{59, 35, 25}, {70, 41, 32}, {80, 47, 40}, {91, 53, 47}, {101, 60, 55}, {112, 66, 62},
             {122, 74, 70}, {132, 81, 78}, {143, 89, 86}, {149, 94, 92}, {153, 97, 95}, {157, 100, 98},
             {160, 104, 102}, {163, 108, 105}, {166, 112, 108}, {168, 115, 110}, {171, 118, 113}, {173, 120, 115},
             {173, 120, 114}, {172, 119, 113}, {172, 119, 112}, {169, 115, 108}, {166, 110, 105}, {163, 106, 101},
             {166, 106, 102}, {170, 107, 104}, {174, 108, 105}, {175, 109, 105}, {175, 109, 105}, {176, 109, 105},
             {179, 113, 109}, {183, 117, 113}, {186, 121, 116}, {182, 118, 112}, {178, 114, 107}, {175, 112, 104},
             {180, 116, 109}, {184, 119, 114}, {188, 123, 118}, {193, 128, 122}, {197, 132, 126}, {200, 135, 128},
             {199, 133, 126}, {197, 132, 125}, {198, 132, 125}, {203, 136, 128}, {208, 141, 132}, {210, 142, 133},
             {207, 139, 129}, {204, 135, 126}, {203, 134, 124}, {205, 136, 125}, {207, 138, 127}, {208, 139, 127},
             {207, 139, 125}, {207, 139, 124}, {207, 139, 123}, {207, 140, 123}, {207, 140, 123}, {206, 139, 121},
             {205, 137, 118}, {203, 135, 115}, {202, 134, 113}, {200, 133, 111}, {199, 133, 109}},
            {{68, 41, 31}, {78, 47, 38}, {88, 53, 45}, {98, 59, 52}, {108, 65, 59}, {118, 71, 65},
             {128, 77, 72}, {137, 83, 80}, {146, 89, 87}, {152, 93, 91}, {156, 96, 94}, {159, 99, 97},
             {162, 103, 99}, {163, 106, 101}, {165, 109, 103}, {167, 111, 105}, {169, 113, 107}, {171, 115, 109},
             {172, 116, 110}, {172, 117, 110}, {172, 117, 110}, {171, 114, 107}, {169, 110, 103}, {167, 106, 100},
             {170, 106, 101}, {174, 107, 103}, {177, 108, 105}, {177, 108, 105}, {177, 107, 103}, {177, 107, 103},
             {181, 112, 108}, {186, 118, 113}, {190, 122, 117}, {185, 117, 111}, {179, 113, 105}, {175, 109, 101},
             {180, 113, 106}, {185, 117, 110}, {189, 121, 114}, {192, 124, 117}, {195, 126, 119}, {197, 128, 121},
             {197, 127, 120}, {196, 126, 119}, {197, 127, 120}, {202, 132, 123}, {207, 137, 127}, {208, 138, 128},
             {204, 134, 123}, {201, 131, 119}, {200, 130, 117}, {202, 132, 119}, {204, 134, 121}, {205, 135, 122},
             {205, 135, 121}, {205, 135, 120}, {205, 136, 120}, {207, 138, 121}, {208, 141, 121}, {208, 141, 121},
             {207, 140, 120}, {207, 140, 119}, {206, 140, 118}, {206, 140, 116}, {206, 140, 115}},
            {{76, 47, 36}, {86, 53, 43}, {96, 59, 50}, {105, 64, 57}, {115, 69, 63}, {125, 74, 69},
             {134, 79, 75}, {142, 84, 81}, {149, 90, 87}, {154, 93, 91}, {157, 96, 92}, {160, 99, 94},
             {162, 101, 95}, {164, 103, 97}, {165, 106, 98}, {166, 107, 99}, {167, 109, 101}, {168, 110, 102},
             {170, 112, 104}, {172, 114, 106}, {174, 115, 107}, {173, 113, 105}, {171, 109, 102}, {170, 106, 100},
             {173, 106, 101}, {177, 107, 103}, {181, 108, 105}, {180, 107, 104}, {179, 105, 102}, {178, 104, 101},
             {183, 110, 106}, {189, 117, 112}, {193, 123, 117}, {187, 117, 110}, {180, 110, 103}, {175, 105, 97},
             {180, 110, 102}, {185, 114, 107}, {190, 118, 111}, {192, 120, 113}, {193, 121, 114}, {194, 122, 115},
             {194, 122, 114}, {194, 122, 113}, {195, 123, 114}, {200, 128, 118}, {205, 133, 122}, {206, 135, 123},
             {201, 130, 117}, {197, 125, 112}, {196, 124, 111}, {198, 127, 113}, {201, 130, 115}, {203, 132, 116},
             {203, 132, 115}, {203, 132, 115}, {204, 133, 116}, {206, 137, 118}, {209, 140, 121}, {210, 142, 122},
             {211, 143, 122}, {211, 143, 122}, {212, 144, 122}, {212, 145, 122}, {212, 146, 122}},
            {{86, 52, 43}, {96, 59, 50}, {106, 65, 57}, {115, 71, 63}, {123, 75, 68}, {131, 79, 72},
             {138, 83, 77}, {145, 87, 82}, {152, 91, 87}, {156, 94, 89}, {159, 96, 91}, {162, 98, 92},
             {163, 100, 93}, {164, 101, 94}, {165, 103, 95}, {166, 104, 96}, {167, 106, 97}, {168, 107, 98},
             {170, 109, 100}, {172, 110, 101}, {173, 111, 102}, {173, 109, 101}, {172, 107, 99}, {171, 105, 98},
             {174, 105, 99}, {178, 106, 101}, {181, 107, 103}, {181, 107, 103}, {181, 105, 102}, {181, 105, 102},
             {185, 110, 106}, {190, 116, 111}, {194, 121, 115}, {188, 116, 109}, {182, 110, 103}, {178, 106, 98},
             {183, 110, 102}, {187, 113, 105}, {191, 117, 109}, {192, 118, 109}, {193, 119, 110}, {193, 119, 110},
             {193, 119, 109}, {193, 118, 108}, {194, 119, 109}, {197, 123, 112}, {201, 128, 115}, {202, 129, 116},
             {199, 126, 112}, {195, 122, 108}, {194, 122, 106}, {196, 124, 108}, {198, 126, 110}, {200, 128, 110},
             {200, 128, 110}, {200, 128, 110}, {201, 131, 111}, {204, 134, 114}, {206, 138, 116}, {209, 141, 119},
             {211, 143, 120}, {213, 145, 122}, {214, 147, 123}, {216, 149, 124}, {217, 151, 125}},
            {{96, 58, 48}, {106, 65, 56}, {116, 72, 64}, {125, 77, 69}, {131, 80, 73}, {138, 82, 76},
             {143, 85, 80}, {148, 89, 83}, {154, 92, 87}, {157, 94, 89}, {160, 96, 90}, {163, 97, 91},
             {164, 99, 92}, {165, 100, 93}, {166, 102, 93}, {167, 103, 94}, {168, 104, 95}, {168, 104, 95},
             {169, 105, 96}, {170, 105, 96}, {171, 105, 96}, {172, 105, 96}, {172, 104, 95}, {172, 104, 95},
             {175, 104, 97}, {178, 105, 100}, {181, 106, 102}, {182, 107, 103}, {183, 107, 103}, {184, 108, 103},
             {187, 111, 106}, {190, 115, 109}, {192, 118, 111}, {189, 115, 107}, {185, 111, 104}, {183, 109, 101},
             {186, 111, 103}, {189, 114, 106}, {192, 116, 107}, {192, 116, 107}, {192, 116, 107}, {192, 116, 106},
             {192, 116, 105}, {191, 115, 104}, {191, 116, 104}, {194, 119, 107}, {197, 122, 109}, {198, 124, 109},
             {196, 122, 107}, {194, 120, 104}, {194, 120, 103}, {194, 121, 103}, {195, 123, 104}, {196, 124, 104},
             {196, 124, 104}, {196, 124, 104}, {197, 127, 105}, {200, 131, 108}, {203, 135, 111}, {207, 139, 115},
             {210, 143, 118}, {213, 146, 121}, {216, 149, 124}, {218, 151, 126}, {220, 154, 128}},
            {{106, 63, 54}, {116, 71, 63}, {126, 79, 71}, {134, 83, 77}, {139, 85, 79}, {143, 87, 81},
             {148, 89, 83}, {152, 91, 85}, {156, 94, 88}, {159, 95, 89}, {161, 96, 89}, {163, 97, 89},
             {164, 98, 90}, {165, 99, 91}, {166, 100, 91}, {167, 101, 92}, {168, 101, 92}, {168, 101, 92},
             {169, 101, 92}, {169, 101, 91}, {169, 101, 91}, {170, 101, 91}, {171, 102, 92}, {171, 102, 92},
             {175, 104, 95}, {178, 105, 98}, {181, 106, 100}, {183, 108, 102}, {186, 109, 103}, {188, 111, 105},
             {189, 112, 105}, {190, 113, 106}, {191, 114, 106}, {190, 113, 105}, {189, 112, 104}, {188, 112, 104},
             {189, 113, 104}, {191, 114, 105}, {192, 115, 105}, {192, 115, 104}, {192, 114, 103}, {191, 113, 101},
             {191, 113, 100}, {190, 112, 99}, {190, 112, 99}, {192, 115, 100}, {193, 117, 102}, {194, 119, 102},
             {194, 119, 101}, {194, 119, 100}, {193, 119, 99}, {193, 119, 99}, {192, 119, 99}, {191, 120, 99},
             {191, 120, 99}, {191, 120, 99}, {192, 122, 100}, {196, 127, 104}, {199, 132, 107}, {203, 137, 111},
             {208, 142, 116}, {213, 147, 121}, {217, 151, 125}, {220, 154, 128}, {223, 157, 131}},
            {{114, 67, 59}, {123, 75, 67}, {133, 83, 75}, {140, 87, 79}, {144, 89, 81}, {148, 90, 83},
             {151, 92, 84}, {155, 94, 86}, {158, 96, 88}, {161, 97, 89}, {163, 98, 90}, {165, 98, 90},
             {166, 99, 91}, {167, 100, 91}, {168, 101, 91}, {169, 102, 92}, {170, 102, 92}, {170, 102, 92},
             {171, 101, 92}, {171, 100, 91}, {171, 100, 90}, {172, 101, 90}, {173, 102, 91}, {174, 103, 92},
             {177, 105, 95}, {180, 106, 98}, {182, 107, 100}, {185, 109, 102}, {187, 111, 104}, {190, 113, 105},
             {190, 113, 105}, {190, 113, 104}, {189, 112, 103}, {188, 111, 102}, {187, 110, 101}, {187, 110, 101},
             {188, 110, 101}, {189, 111, 101}, {190, 111, 101}, {190, 111, 100}, {189, 110, 99}, {188, 109, 97},
             {188, 109, 96}, {187, 109, 95}, {187, 109, 95}, {188, 111, 96}, {190, 112, 97}, {190, 114, 97},
             {190, 114, 97}, {190, 114, 96}, {189, 115, 95}, {189, 115, 95}, {188, 115, 94}, {188, 116, 94},
             {189, 118, 96}, {190, 120, 97}, {192, 123, 99}, {195, 127, 103}, {198, 132, 106}, {202, 137, 110},
             {207, 142, 115}, {212, 147, 120}, {216, 150, 124}, {219, 153, 127}, {222, 156, 130}},
            {{121, 71, 63}, {130, 78, 70}, {139, 85, 77}, {145, 89, 82}, {149, 91, 84}, {152, 93, 86},
             {155, 94, 87}, {158, 96, 88}, {160, 97, 89}, {163, 98, 90}, {165, 99, 91}, {167, 100, 91},
             {168, 101, 92}, {170, 102, 92}, {171, 102, 92}, {172, 103, 93}, {173, 103, 93}, {173, 103, 93},
             {174, 102, 92}, {174, 101, 91}, {174, 101, 91}, {174, 102, 91}, {175, 103, 92}, {176, 104, 93},
             {179, 106, 96}, {182, 108, 98}, {184, 109, 100}, {186, 111, 102}, {189, 112, 104}, {190, 113, 105},
             {189, 112, 104}, {188, 111, 103}, {187, 110, 101}, {186, 109, 99}, {185, 107, 97}, {185, 106, 96},
             {186, 106, 96}, {187, 107, 96}, {187, 107, 96}, {186, 107, 95}, {185, 106, 94}, {184, 105, 93},
             {184, 105, 92}, {183, 105, 91}, {183, 105, 91}, {184, 107, 91}, {186, 108, 92}, {186, 110, 92},
             {186, 110, 91}, {186, 110, 90}, {185, 111, 89}, {185, 111, 89}, {184, 111, 89}, {185, 113, 90},
             {188, 117, 93}, {190, 120, 96}, {193, 124, 99}, {196, 128, 103}, {198, 132, 106}, {202, 136, 110},
             {206, 141, 115}, {210, 146, 119}, {214, 149, 122}, {217, 152, 125}, {220, 155, 128}},
            {{127, 74, 66}, {136, 81, 73}, {144, 88, 79}, {150, 92, 84}, {153, 94, 86}, {155, 96, 88},
             {158, 97, 89}, {160, 98, 89}, {162, 98, 89}, {164, 99, 90}, {166, 100, 91}, {169, 101, 92},
             {170, 102, 93}, {172, 103, 93}, {173, 103, 93}, {174, 104, 93}, {175, 104, 93}, {175, 104, 93},
             {176, 103, 92}, {176, 102, 91}, {176, 102, 91}, {177, 103, 92}, {178, 104, 93}, {179, 105, 94},
             {181, 107, 96}, {183, 109, 98}, {185, 111, 100}, {187, 112, 102}, {190, 114, 104}, {191, 114, 105},
             {190, 112, 103}, {188, 110, 101}, {186, 108, 98}, {185, 106, 96}, {183, 104, 93}, {182, 102, 91},
             {183, 102, 91}, {184, 102, 91}, {184, 102, 91}, {183, 102, 90}, {182, 102, 89}, {180, 101, 88},
             {180, 101, 87}, {180, 101, 86}, {180, 101, 86}, {181, 103, 86}, {182, 104, 87}, {182, 106, 87},
             {182, 106, 86}, {181, 106, 85}, {180, 106, 84}, {180, 106, 84}, {180, 107, 84}, {182, 110, 86},
             {186, 115, 91}, {191, 120, 95}, {194, 125, 99}, {196, 128, 103}, {199, 132, 106}, {202, 136, 110},
             {206, 141, 114}, {209, 145, 118}, {212, 148, 121}, {215, 151, 124}, {218, 154, 127}},
            {{133, 78, 69}, {140, 84, 75}, {147, 90, 81}, {152, 94, 85}, {155, 96, 87}, {157, 97, 89},
             {159, 98, 89}, {161, 98, 89}, {162, 98, 89}, {164, 100, 90}, {167, 101, 91}, {170, 103, 93},
             {173, 104, 94}, {174, 105, 95}, {176, 106, 95}, {177, 107, 95}, {177, 107, 94}, {177, 107, 94},
             {178, 106, 93}, {178, 105, 93}, {178, 105, 93}, {179, 105, 93}, {180, 106, 94}, {181, 107, 95},
             {183, 109, 97}, {184, 111, 99}, {185, 112, 100}, {187, 113, 101}, {188, 113, 102}, {189, 113, 102},
             {188, 111, 100}, {187, 109, 98}, {185, 107, 96}, {183, 105, 93}, {181, 102, 90}, {179, 100, 88},
             {179, 100, 88}, {180, 100, 88}, {180, 100, 88}, {180, 100, 88}, {179, 100, 87}, {179, 100, 86},
             {179, 100, 86}, {179, 100, 85}, {179, 100, 85}, {180, 102, 86}, {182, 104, 87}, {182, 106, 87},
             {182, 106, 86}, {181, 106, 85}, {180, 106, 85}, {180, 106, 85}, {180, 107, 85}, {182, 110, 87},
             {186, 115, 92}, {191, 120, 96}, {193, 124, 100}, {195, 127, 102}, {197, 130, 105}, {200, 134, 108},
             {204, 139, 112}, {207, 143, 116}, {210, 146, 119}, {212, 148, 121}, {215, 151, 124}},
        };
        // clang-format on
        TestImage img = photoPatch(patch, 0, 0, pw, ph, Rgb{114, 74, 60});
        // The image is the patch alone, and the copy serves both halves of the check: which pixels
        // showed red beforehand, and which must not have changed.
        const TestImage before = img;
        // The opening is 68 wide and 28 high, wider than the image's 65 columns, so it reaches
        // past both sides. A close-up that cuts the eye off at its corners must still be searched,
        // and the slack of 8 is in scale with it.
        QCOMPARE(correctInOpening(img, 32, 22, 34, 14, 8), 1);
        // The pupil's middle, its radius and its iris's.
        verifyClearedWithinIris(before, img, 32.04f, 22.76f, 9.75f, 12.18f, 0);
    }

    // A pupil raised under the upper lid shows only its lower part, and the
    // lower lid under it is lit nearly as red as its rim: a disc set about
    // the red grown into that lid reaches past the iris onto it.
    // Eyes-only close-up of a flash pupil looking aside (56 x 40 pixels).
    void aPupilUnderTheUpperLidEndsWhereItsRedEnds()
    {
        // The picture is cut off above the brow and at both sides, and the pupil's upper part lies
        // under a dark lash line. Its red begins near y = 15, though a full disc of its size about
        // the same middle would start at y = 4.
        constexpr int pw = 56, ph = 40;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{207, 159, 142}, {208, 161, 144}, {210, 162, 145}, {210, 163, 146}, {210, 163, 146}, {210, 163, 146},
             {210, 164, 146}, {210, 165, 146}, {210, 165, 146}, {211, 167, 147}, {211, 168, 148}, {211, 169, 148},
             {211, 168, 147}, {210, 166, 145}, {209, 164, 144}, {209, 164, 144}, {211, 164, 145}, {211, 164, 145},
             {210, 162, 143}, {209, 159, 141}, {208, 157, 139}, {210, 158, 140}, {212, 159, 141}, {213, 160, 141},
             {211, 157, 138}, {208, 154, 135}, {206, 151, 132}, {205, 149, 130}, {204, 148, 129}, {203, 146, 127},
             {201, 144, 125}, {200, 141, 122}, {198, 139, 120}, {195, 136, 117}, {192, 133, 114}, {190, 131, 112},
             {188, 129, 109}, {186, 127, 107}, {184, 125, 105}, {184, 124, 104}, {183, 122, 103}, {182, 121, 102},
             {181, 120, 101}, {180, 120, 100}, {180, 120, 100}, {180, 120, 100}, {180, 120, 100}, {179, 119, 99},
             {178, 118, 98}, {177, 117, 97}, {174, 115, 95}, {171, 113, 92}, {167, 110, 89}, {166, 110, 89},
             {164, 111, 90}, {163, 111, 90}},
            {{208, 160, 144}, {209, 162, 145}, {211, 163, 147}, {211, 164, 147}, {211, 165, 147}, {211, 165, 147},
             {211, 166, 147}, {211, 166, 147}, {211, 166, 147}, {211, 168, 148}, {212, 169, 149}, {213, 170, 150},
             {211, 168, 148}, {209, 165, 145}, {207, 162, 143}, {208, 162, 143}, {209, 163, 144}, {210, 163, 144},
             {209, 161, 143}, {208, 159, 141}, {208, 157, 140}, {211, 159, 142}, {214, 161, 144}, {216, 163, 145},
             {213, 159, 142}, {211, 156, 138}, {208, 152, 135}, {207, 151, 133}, {206, 150, 130}, {205, 148, 128},
             {203, 145, 125}, {200, 142, 122}, {198, 138, 120}, {195, 135, 116}, {192, 132, 113}, {190, 129, 111},
             {188, 127, 108}, {186, 125, 106}, {184, 123, 104}, {184, 122, 103}, {183, 121, 102}, {182, 120, 101},
             {180, 118, 99}, {178, 117, 98}, {178, 117, 97}, {178, 117, 96}, {178, 117, 96}, {177, 116, 96},
             {177, 116, 96}, {177, 116, 96}, {176, 115, 95}, {174, 114, 93}, {173, 113, 92}, {171, 113, 92},
             {169, 113, 92}, {167, 113, 92}},
            {{204, 158, 142}, {205, 159, 143}, {207, 161, 145}, {207, 162, 145}, {207, 162, 144}, {207, 162, 144},
             {206, 163, 144}, {206, 163, 144}, {206, 163, 144}, {207, 164, 146}, {209, 166, 148}, {210, 167, 149},
             {208, 165, 147}, {206, 162, 144}, {204, 159, 141}, {204, 159, 141}, {206, 159, 141}, {206, 159, 141},
             {206, 158, 140}, {206, 156, 139}, {206, 155, 139}, {209, 158, 141}, {213, 161, 143}, {215, 163, 145},
             {212, 159, 142}, {210, 156, 138}, {207, 152, 135}, {206, 151, 133}, {205, 150, 131}, {204, 148, 129},
             {202, 144, 126}, {199, 141, 123}, {197, 138, 120}, {194, 134, 117}, {191, 131, 114}, {189, 129, 111},
             {187, 127, 108}, {185, 125, 106}, {184, 123, 104}, {184, 122, 103}, {183, 120, 102}, {182, 119, 101},
             {180, 117, 99}, {178, 115, 97}, {177, 114, 96}, {177, 114, 94}, {177, 114, 93}, {177, 114, 93},
             {177, 114, 93}, {177, 114, 93}, {177, 115, 94}, {177, 115, 94}, {177, 115, 94}, {175, 114, 93},
             {172, 114, 93}, {170, 114, 93}},
            {{191, 146, 130}, {192, 147, 131}, {194, 149, 133}, {194, 150, 133}, {194, 150, 133}, {194, 150, 133},
             {193, 151, 133}, {193, 151, 133}, {193, 151, 133}, {194, 153, 135}, {197, 156, 138}, {199, 158, 140},
             {198, 156, 139}, {197, 154, 137}, {196, 152, 135}, {196, 152, 135}, {197, 152, 135}, {198, 152, 135},
             {198, 151, 134}, {198, 150, 133}, {198, 149, 133}, {200, 151, 135}, {203, 153, 137}, {205, 155, 138},
             {204, 152, 136}, {202, 149, 133}, {201, 146, 131}, {201, 146, 131}, {201, 146, 130}, {200, 145, 129},
             {198, 143, 126}, {197, 140, 123}, {195, 138, 120}, {193, 134, 117}, {191, 131, 114}, {189, 129, 111},
             {187, 127, 109}, {185, 125, 107}, {184, 123, 106}, {184, 122, 105}, {183, 121, 103}, {182, 120, 102},
             {180, 118, 100}, {179, 116, 98}, {178, 115, 97}, {177, 114, 95}, {177, 114, 93}, {177, 113, 93},
             {177, 113, 93}, {177, 113, 93}, {177, 113, 92}, {177, 113, 92}, {177, 113, 92}, {175, 114, 92},
             {172, 114, 92}, {170, 114, 92}},
            {{178, 134, 118}, {179, 135, 119}, {181, 137, 121}, {181, 138, 122}, {181, 138, 122}, {181, 138, 122},
             {180, 138, 121}, {180, 138, 121}, {180, 138, 121}, {182, 141, 124}, {185, 144, 127}, {188, 148, 131},
             {188, 148, 131}, {188, 147, 130}, {188, 146, 129}, {188, 146, 129}, {189, 146, 129}, {189, 145, 128},
             {189, 144, 128}, {189, 143, 127}, {189, 142, 127}, {191, 143, 129}, {193, 145, 131}, {195, 146, 132},
             {195, 145, 130}, {195, 143, 128}, {195, 142, 127}, {196, 142, 127}, {197, 143, 128}, {197, 143, 128},
             {196, 141, 126}, {195, 139, 123}, {194, 137, 121}, {192, 134, 117}, {190, 131, 114}, {188, 129, 112},
             {187, 127, 110}, {186, 125, 108}, {185, 123, 107}, {184, 123, 106}, {183, 122, 104}, {182, 121, 103},
             {181, 119, 101}, {180, 117, 99}, {179, 116, 97}, {178, 114, 95}, {177, 113, 93}, {177, 112, 92},
             {177, 112, 92}, {177, 112, 92}, {177, 112, 91}, {177, 112, 91}, {177, 112, 91}, {175, 112, 91},
             {173, 113, 91}, {171, 113, 91}},
            {{163, 120, 105}, {164, 122, 106}, {166, 124, 108}, {166, 125, 109}, {166, 125, 109}, {166, 125, 109},
             {165, 124, 109}, {164, 123, 108}, {164, 123, 108}, {166, 126, 110}, {169, 129, 114}, {172, 133, 117},
             {173, 133, 118}, {173, 133, 118}, {173, 133, 118}, {174, 133, 118}, {175, 133, 118}, {176, 133, 118},
             {176, 133, 118}, {177, 133, 118}, {178, 133, 119}, {180, 134, 120}, {182, 135, 122}, {184, 136, 123},
             {184, 135, 122}, {184, 134, 121}, {184, 133, 120}, {186, 134, 121}, {187, 135, 122}, {188, 135, 122},
             {188, 134, 120}, {187, 132, 119}, {186, 131, 117}, {186, 129, 114}, {185, 127, 112}, {185, 125, 110},
             {185, 124, 110}, {185, 123, 109}, {184, 122, 108}, {184, 122, 106}, {183, 122, 104}, {182, 121, 103},
             {181, 119, 101}, {180, 117, 99}, {179, 116, 97}, {178, 114, 95}, {177, 112, 92}, {177, 111, 91},
             {177, 110, 91}, {177, 110, 91}, {177, 110, 90}, {177, 111, 90}, {177, 111, 90}, {175, 112, 90},
             {173, 112, 90}, {171, 112, 90}},
            {{143, 102, 89}, {145, 104, 91}, {147, 107, 93}, {148, 108, 94}, {148, 109, 95}, {148, 110, 95},
             {147, 109, 94}, {145, 107, 93}, {144, 106, 92}, {145, 107, 93}, {147, 109, 95}, {148, 111, 96},
             {149, 111, 97}, {150, 111, 97}, {150, 111, 97}, {151, 111, 98}, {153, 112, 100}, {154, 113, 101},
             {157, 115, 103}, {160, 117, 105}, {163, 120, 108}, {164, 120, 109}, {165, 121, 110}, {167, 121, 110},
             {167, 120, 109}, {167, 119, 108}, {168, 119, 108}, {169, 119, 108}, {170, 120, 109}, {171, 120, 109},
             {171, 120, 108}, {171, 119, 107}, {172, 119, 106}, {173, 119, 106}, {175, 119, 106}, {176, 119, 106},
             {177, 119, 106}, {179, 120, 106}, {180, 120, 106}, {180, 120, 105}, {180, 120, 104}, {179, 119, 102},
             {178, 117, 100}, {178, 116, 98}, {177, 115, 96}, {176, 113, 94}, {176, 111, 92}, {176, 110, 91},
             {176, 109, 90}, {176, 109, 90}, {176, 109, 90}, {176, 110, 90}, {176, 111, 90}, {175, 111, 89},
             {172, 111, 89}, {169, 111, 89}},
            {{123, 84, 72}, {125, 87, 75}, {128, 90, 78}, {129, 91, 79}, {130, 93, 81}, {130, 94, 82},
             {128, 93, 80}, {126, 90, 78}, {123, 88, 75}, {123, 88, 75}, {123, 88, 75}, {123, 88, 75},
             {124, 89, 76}, {125, 89, 77}, {126, 89, 78}, {128, 90, 80}, {129, 91, 81}, {131, 93, 83},
             {136, 97, 87}, {142, 102, 92}, {147, 107, 97}, {147, 107, 97}, {148, 107, 98}, {149, 107, 98},
             {149, 107, 97}, {150, 106, 96}, {151, 106, 96}, {152, 106, 96}, {153, 106, 96}, {154, 106, 96},
             {155, 106, 96}, {156, 106, 95}, {157, 106, 95}, {161, 108, 97}, {164, 109, 98}, {167, 111, 100},
             {170, 114, 102}, {173, 116, 104}, {175, 118, 104}, {176, 118, 104}, {177, 118, 104}, {177, 117, 102},
             {176, 115, 99}, {176, 114, 97}, {175, 113, 95}, {174, 111, 93}, {174, 109, 91}, {174, 108, 90},
             {174, 108, 89}, {174, 108, 89}, {175, 108, 89}, {176, 110, 90}, {176, 111, 90}, {174, 111, 90},
             {171, 110, 88}, {167, 109, 87}},
            {{110, 73, 62}, {111, 75, 63}, {111, 76, 64}, {112, 77, 65}, {112, 78, 67}, {112, 79, 68},
             {110, 78, 66}, {108, 75, 64}, {105, 73, 61}, {104, 72, 60}, {103, 71, 59}, {102, 70, 59},
             {102, 70, 59}, {103, 70, 60}, {104, 70, 61}, {106, 71, 63}, {109, 73, 65}, {111, 75, 67},
             {117, 81, 73}, {124, 88, 80}, {131, 95, 87}, {131, 95, 87}, {132, 95, 87}, {133, 94, 87},
             {133, 94, 86}, {134, 93, 85}, {135, 92, 84}, {135, 92, 84}, {136, 92, 84}, {137, 92, 84},
             {139, 93, 84}, {141, 94, 85}, {144, 95, 86}, {148, 98, 89}, {152, 101, 91}, {156, 103, 93},
             {159, 106, 95}, {163, 108, 97}, {165, 110, 98}, {166, 110, 98}, {168, 111, 98}, {169, 111, 97},
             {169, 110, 95}, {169, 110, 93}, {170, 109, 92}, {171, 108, 91}, {171, 108, 90}, {172, 107, 89},
             {172, 107, 88}, {172, 107, 88}, {173, 107, 88}, {173, 108, 89}, {173, 109, 89}, {172, 109, 89},
             {169, 109, 88}, {167, 109, 87}},
            {{104, 69, 59}, {102, 68, 57}, {99, 66, 55}, {98, 65, 55}, {97, 65, 55}, {96, 65, 55},
             {94, 64, 53}, {92, 63, 52}, {91, 62, 51}, {88, 59, 49}, {85, 56, 46}, {83, 54, 44},
             {83, 54, 44}, {84, 54, 45}, {84, 54, 46}, {87, 55, 49}, {90, 58, 51}, {93, 60, 54},
             {101, 67, 61}, {109, 75, 69}, {117, 83, 77}, {117, 83, 77}, {117, 83, 77}, {118, 82, 76},
             {119, 82, 76}, {120, 82, 75}, {120, 81, 74}, {120, 80, 73}, {120, 79, 72}, {121, 79, 72},
             {125, 82, 75}, {129, 85, 78}, {133, 87, 80}, {137, 89, 81}, {140, 90, 83}, {142, 92, 84},
             {145, 94, 84}, {147, 96, 84}, {149, 97, 85}, {151, 97, 85}, {153, 98, 85}, {156, 99, 86},
             {158, 101, 86}, {160, 103, 86}, {163, 104, 87}, {165, 105, 87}, {167, 105, 87}, {168, 106, 87},
             {169, 106, 87}, {169, 106, 87}, {170, 106, 87}, {170, 106, 87}, {170, 106, 87}, {169, 107, 88},
             {168, 108, 88}, {168, 109, 88}},
            {{98, 64, 55}, {92, 60, 50}, {86, 55, 45}, {83, 52, 43}, {81, 51, 41}, {79, 49, 40},
             {78, 49, 40}, {77, 49, 40}, {76, 49, 40}, {72, 46, 36}, {68, 41, 33}, {64, 37, 29},
             {64, 37, 29}, {64, 37, 30}, {64, 37, 31}, {67, 40, 34}, {71, 42, 37}, {74, 45, 40},
             {83, 54, 49}, {93, 62, 57}, {102, 70, 66}, {102, 70, 66}, {102, 70, 66}, {103, 70, 65},
             {104, 70, 65}, {105, 70, 65}, {105, 70, 64}, {104, 68, 62}, {103, 67, 61}, {104, 67, 61},
             {111, 71, 65}, {117, 75, 69}, {122, 79, 73}, {124, 79, 73}, {126, 80, 74}, {128, 81, 74},
             {129, 81, 73}, {131, 82, 72}, {133, 83, 72}, {135, 84, 72}, {138, 85, 72}, {142, 87, 74},
             {147, 91, 77}, {151, 95, 79}, {155, 98, 81}, {158, 100, 83}, {161, 102, 84}, {163, 103, 85},
             {164, 103, 85}, {165, 103, 85}, {166, 104, 85}, {166, 104, 85}, {166, 104, 85}, {166, 105, 86},
             {167, 107, 87}, {167, 109, 89}},
            {{86, 54, 46}, {78, 48, 39}, {71, 41, 32}, {67, 38, 30}, {64, 36, 28}, {61, 34, 27},
             {60, 34, 27}, {59, 35, 27}, {59, 36, 27}, {55, 33, 25}, {51, 28, 21}, {47, 24, 18},
             {47, 24, 19}, {48, 25, 20}, {48, 26, 21}, {51, 28, 24}, {55, 31, 26}, {58, 33, 29},
             {66, 40, 37}, {75, 48, 45}, {83, 55, 52}, {83, 55, 52}, {83, 54, 52}, {83, 54, 52},
             {84, 55, 52}, {85, 56, 52}, {87, 56, 52}, {87, 55, 51}, {87, 54, 50}, {88, 55, 50},
             {95, 60, 55}, {103, 65, 60}, {108, 69, 64}, {111, 70, 65}, {113, 72, 66}, {115, 73, 66},
             {117, 73, 66}, {119, 74, 65}, {122, 75, 65}, {124, 76, 65}, {126, 77, 65}, {130, 79, 66},
             {135, 83, 69}, {139, 86, 71}, {144, 89, 73}, {147, 92, 75}, {151, 94, 77}, {154, 96, 78},
             {155, 97, 79}, {157, 98, 79}, {158, 99, 80}, {159, 100, 81}, {160, 101, 81}, {162, 103, 83},
             {163, 106, 86}, {165, 108, 88}},
            {{69, 38, 31}, {61, 32, 25}, {54, 25, 19}, {50, 23, 17}, {47, 21, 16}, {44, 20, 16},
             {43, 20, 16}, {42, 21, 16}, {41, 22, 16}, {38, 20, 14}, {35, 17, 12}, {32, 14, 10},
             {33, 15, 11}, {35, 17, 13}, {36, 19, 14}, {39, 21, 16}, {41, 22, 18}, {44, 24, 20},
             {49, 29, 25}, {55, 34, 31}, {59, 38, 36}, {59, 37, 35}, {59, 36, 34}, {59, 36, 34},
             {62, 37, 35}, {64, 39, 36}, {67, 41, 38}, {68, 41, 38}, {69, 41, 38}, {71, 43, 39},
             {78, 48, 44}, {86, 53, 49}, {92, 58, 53}, {96, 61, 56}, {101, 64, 59}, {105, 67, 61},
             {108, 69, 61}, {112, 71, 62}, {114, 72, 62}, {115, 72, 62}, {117, 72, 61}, {119, 73, 61},
             {123, 75, 62}, {127, 77, 62}, {130, 79, 63}, {132, 81, 64}, {135, 83, 65}, {138, 85, 67},
             {142, 87, 69}, {145, 90, 71}, {149, 93, 73}, {152, 96, 76}, {155, 99, 79}, {157, 101, 81},
             {160, 103, 83}, {162, 105, 85}},
            {{51, 23, 17}, {43, 17, 11}, {36, 10, 6}, {32, 8, 4}, {29, 6, 4}, {26, 5, 4},
             {25, 6, 4}, {24, 7, 4}, {24, 8, 4}, {22, 7, 3}, {19, 5, 3}, {17, 4, 3},
             {19, 6, 4}, {22, 9, 6}, {24, 11, 7}, {26, 13, 9}, {27, 14, 10}, {29, 16, 12},
             {32, 18, 15}, {35, 20, 18}, {37, 21, 20}, {36, 20, 19}, {35, 18, 18}, {35, 17, 17},
             {39, 20, 19}, {43, 22, 21}, {47, 25, 23}, {49, 27, 24}, {51, 28, 25}, {54, 31, 28},
             {62, 36, 33}, {69, 41, 38}, {76, 46, 43}, {83, 51, 47}, {89, 56, 52}, {94, 61, 55},
             {99, 64, 57}, {104, 67, 59}, {107, 68, 59}, {107, 68, 58}, {108, 68, 57}, {110, 68, 56},
             {112, 68, 54}, {114, 68, 53}, {115, 68, 53}, {117, 69, 53}, {119, 70, 53}, {123, 73, 55},
             {128, 77, 59}, {133, 81, 62}, {138, 86, 66}, {144, 91, 71}, {149, 96, 75}, {152, 99, 78},
             {155, 101, 81}, {158, 103, 83}},
            {{41, 15, 10}, {34, 9, 5}, {27, 3, 1}, {24, 1, 0}, {22, 1, 0}, {20, 1, 0},
             {18, 1, 0}, {16, 2, 0}, {15, 2, 0}, {20, 8, 5}, {26, 14, 13}, {33, 21, 20},
             {31, 18, 17}, {28, 15, 13}, {25, 12, 9}, {34, 16, 13}, {43, 22, 18}, {53, 27, 23},
             {56, 29, 25}, {60, 31, 28}, {64, 32, 30}, {64, 31, 29}, {64, 30, 28}, {64, 29, 28},
             {67, 31, 30}, {69, 33, 32}, {69, 34, 32}, {59, 29, 27}, {48, 24, 22}, {41, 22, 19},
             {48, 26, 23}, {54, 30, 27}, {61, 34, 31}, {67, 40, 36}, {73, 45, 40}, {80, 50, 45},
             {86, 54, 48}, {92, 58, 51}, {96, 61, 53}, {98, 61, 53}, {100, 61, 53}, {102, 62, 52},
             {104, 63, 51}, {106, 63, 50}, {108, 64, 49}, {110, 65, 49}, {111, 66, 49}, {114, 68, 50},
             {119, 71, 53}, {123, 74, 56}, {128, 79, 60}, {134, 83, 64}, {139, 88, 68}, {143, 91, 71},
             {146, 94, 74}, {150, 96, 76}},
            {{35, 11, 7}, {30, 7, 4}, {25, 3, 0}, {23, 2, 0}, {21, 2, 1}, {20, 2, 1},
             {18, 3, 1}, {15, 3, 0}, {13, 3, 0}, {30, 18, 16}, {50, 38, 35}, {71, 57, 55},
             {60, 45, 43}, {45, 31, 29}, {31, 16, 14}, {54, 27, 25}, {79, 40, 36}, {103, 52, 48},
             {109, 55, 51}, {116, 58, 55}, {123, 62, 59}, {125, 62, 59}, {127, 62, 59}, {129, 63, 60},
             {129, 63, 60}, {128, 63, 60}, {121, 59, 57}, {88, 42, 40}, {54, 24, 22}, {31, 12, 10},
             {35, 14, 12}, {39, 17, 15}, {44, 20, 18}, {50, 26, 22}, {56, 31, 27}, {63, 36, 31},
             {69, 41, 35}, {76, 46, 38}, {81, 50, 42}, {86, 52, 44}, {90, 55, 46}, {95, 58, 48},
             {99, 61, 50}, {104, 64, 51}, {106, 66, 51}, {108, 66, 51}, {109, 66, 51}, {111, 67, 51},
             {113, 68, 52}, {116, 69, 52}, {119, 71, 54}, {123, 74, 56}, {126, 77, 59}, {130, 80, 62},
             {135, 83, 65}, {139, 86, 68}},
            {{29, 8, 5}, {26, 5, 3}, {22, 2, 0}, {21, 2, 0}, {20, 4, 1}, {20, 5, 2},
             {17, 5, 2}, {14, 4, 1}, {11, 3, 0}, {39, 29, 26}, {74, 60, 58}, {108, 92, 90},
             {89, 71, 70}, {64, 45, 45}, {38, 19, 19}, {75, 37, 36}, {114, 57, 54}, {153, 76, 72},
             {162, 81, 76}, {172, 86, 81}, {181, 91, 86}, {186, 92, 88}, {190, 94, 90}, {194, 95, 91},
             {190, 94, 90}, {186, 92, 89}, {172, 85, 82}, {116, 55, 53}, {60, 26, 24}, {19, 4, 3},
             {21, 4, 3}, {23, 5, 3}, {26, 7, 5}, {33, 12, 9}, {39, 17, 13}, {45, 23, 17},
             {53, 28, 22}, {60, 33, 27}, {68, 39, 31}, {75, 44, 36}, {82, 49, 40}, {89, 54, 45},
             {95, 59, 49}, {101, 64, 53}, {104, 67, 54}, {105, 67, 53}, {106, 67, 52}, {107, 66, 51},
             {107, 65, 49}, {107, 64, 48}, {109, 64, 48}, {111, 65, 49}, {113, 65, 49}, {117, 68, 52},
             {122, 73, 55}, {127, 77, 59}},
            {{33, 14, 12}, {39, 20, 18}, {45, 25, 24}, {48, 30, 28}, {51, 34, 32}, {54, 39, 36},
             {53, 38, 36}, {50, 37, 35}, {48, 36, 34}, {73, 59, 57}, {103, 87, 84}, {133, 115, 112},
             {105, 87, 85}, {71, 53, 52}, {38, 20, 20}, {78, 39, 38}, {121, 60, 58}, {164, 81, 78},
             {176, 87, 83}, {188, 94, 89}, {200, 100, 95}, {205, 102, 97}, {210, 104, 99}, {214, 106, 101},
             {211, 105, 100}, {208, 104, 99}, {196, 97, 93}, {147, 71, 67}, {98, 45, 42}, {61, 25, 23},
             {59, 24, 21}, {57, 22, 20}, {53, 21, 17}, {46, 17, 14}, {38, 14, 11}, {36, 14, 10},
             {42, 19, 14}, {48, 23, 17}, {55, 28, 21}, {62, 33, 26}, {70, 39, 30}, {77, 45, 35},
             {84, 51, 40}, {90, 57, 45}, {95, 60, 48}, {98, 62, 49}, {100, 63, 49}, {102, 63, 49},
             {103, 63, 48}, {103, 63, 48}, {104, 62, 47}, {105, 62, 47}, {106, 62, 47}, {110, 63, 48},
             {115, 66, 51}, {119, 69, 53}},
            {{42, 25, 25}, {61, 43, 42}, {80, 61, 60}, {91, 71, 70}, {98, 79, 77}, {106, 87, 84},
             {106, 88, 85}, {104, 87, 85}, {103, 87, 85}, {117, 100, 97}, {134, 115, 113}, {151, 131, 128},
             {115, 96, 95}, {75, 57, 56}, {34, 17, 18}, {73, 36, 35}, {114, 56, 54}, {155, 77, 73},
             {169, 84, 80}, {184, 92, 87}, {198, 99, 94}, {203, 101, 96}, {209, 103, 98}, {213, 106, 101},
             {213, 106, 101}, {212, 106, 101}, {206, 103, 98}, {179, 88, 84}, {152, 73, 70}, {130, 62, 59},
             {123, 58, 55}, {115, 54, 51}, {102, 47, 44}, {74, 32, 29}, {45, 18, 14}, {29, 9, 5},
             {32, 11, 7}, {36, 13, 9}, {41, 17, 12}, {48, 21, 15}, {55, 26, 19}, {62, 32, 23},
             {69, 38, 29}, {76, 45, 35}, {82, 49, 39}, {87, 53, 42}, {92, 56, 45}, {95, 59, 47},
             {98, 60, 48}, {101, 62, 49}, {102, 62, 49}, {103, 61, 49}, {103, 61, 49}, {106, 61, 49},
             {109, 62, 49}, {113, 63, 49}},
            {{51, 37, 38}, {83, 67, 66}, {115, 96, 95}, {132, 113, 111}, {145, 124, 122}, {157, 136, 133},
             {159, 138, 136}, {159, 138, 136}, {159, 138, 136}, {162, 140, 138}, {165, 144, 141}, {169, 147, 144},
             {126, 106, 104}, {77, 60, 60}, {29, 14, 15}, {66, 32, 32}, {106, 52, 50}, {146, 72, 69},
             {163, 81, 77}, {181, 89, 86}, {197, 98, 94}, {202, 100, 96}, {207, 103, 98}, {212, 106, 101},
             {214, 107, 102}, {217, 108, 103}, {217, 108, 103}, {212, 105, 100}, {206, 102, 98}, {198, 98, 94},
             {186, 92, 88}, {174, 86, 82}, {150, 73, 69}, {101, 47, 43}, {52, 20, 17}, {22, 4, 1},
             {23, 4, 1}, {24, 4, 1}, {27, 5, 3}, {34, 9, 5}, {40, 13, 7}, {47, 19, 12},
             {55, 26, 18}, {62, 32, 24}, {69, 39, 30}, {77, 44, 35}, {84, 50, 40}, {89, 55, 45},
             {94, 58, 48}, {98, 61, 51}, {100, 62, 52}, {100, 61, 51}, {100, 61, 50}, {102, 60, 48},
             {103, 59, 46}, {105, 58, 44}},
            {{57, 44, 45}, {92, 77, 76}, {128, 110, 108}, {147, 127, 125}, {159, 138, 136}, {172, 150, 147},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {133, 113, 111}, {86, 70, 68}, {40, 26, 26}, {68, 37, 36}, {99, 50, 49}, {129, 63, 61},
             {151, 74, 71}, {173, 85, 82}, {194, 96, 92}, {199, 98, 94}, {204, 101, 96}, {209, 104, 99},
             {212, 105, 100}, {215, 106, 101}, {218, 108, 103}, {218, 108, 103}, {218, 108, 103}, {216, 107, 102},
             {205, 102, 97}, {194, 96, 92}, {173, 85, 81}, {131, 63, 59}, {89, 40, 36}, {60, 24, 20},
             {53, 19, 17}, {46, 15, 13}, {41, 13, 11}, {41, 13, 10}, {41, 13, 8}, {43, 16, 10},
             {49, 21, 14}, {55, 25, 19}, {61, 31, 23}, {68, 36, 28}, {74, 41, 34}, {80, 46, 38},
             {85, 50, 42}, {90, 53, 45}, {93, 55, 47}, {94, 56, 47}, {96, 56, 47}, {98, 57, 46},
             {101, 57, 45}, {104, 57, 43}},
            {{62, 49, 50}, {97, 81, 81}, {133, 114, 113}, {150, 130, 128}, {161, 140, 138}, {172, 150, 147},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {138, 118, 116}, {98, 80, 79}, {58, 42, 42}, {74, 44, 44}, {92, 49, 47}, {110, 53, 51},
             {137, 67, 64}, {164, 81, 77}, {189, 95, 90}, {194, 97, 92}, {200, 99, 95}, {205, 102, 98},
             {208, 103, 99}, {210, 105, 100}, {213, 107, 102}, {213, 107, 102}, {213, 107, 102}, {212, 106, 101},
             {205, 102, 97}, {198, 99, 94}, {186, 92, 87}, {161, 79, 74}, {136, 65, 61}, {114, 53, 49},
             {97, 44, 41}, {79, 35, 32}, {66, 27, 25}, {57, 23, 19}, {48, 18, 13}, {45, 16, 11},
             {48, 18, 13}, {50, 20, 14}, {54, 23, 17}, {59, 27, 21}, {65, 32, 25}, {70, 36, 29},
             {75, 40, 33}, {80, 43, 36}, {84, 46, 39}, {88, 49, 41}, {91, 52, 43}, {95, 54, 44},
             {100, 55, 44}, {104, 57, 44}},
            {{67, 54, 55}, {102, 86, 86}, {138, 119, 118}, {154, 134, 132}, {163, 142, 140}, {172, 151, 148},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {143, 123, 120}, {109, 90, 89}, {75, 58, 57}, {79, 52, 51}, {85, 47, 45}, {91, 43, 41},
             {123, 60, 57}, {155, 77, 73}, {185, 93, 88}, {190, 95, 90}, {196, 97, 93}, {201, 100, 96},
             {204, 101, 97}, {206, 103, 98}, {209, 105, 100}, {209, 105, 100}, {209, 105, 100}, {209, 104, 99},
             {206, 103, 98}, {203, 101, 96}, {199, 99, 94}, {191, 95, 90}, {183, 91, 86}, {168, 83, 79},
             {141, 69, 65}, {113, 55, 51}, {90, 42, 39}, {72, 32, 29}, {54, 22, 19}, {46, 17, 13},
             {46, 16, 11}, {46, 15, 10}, {48, 16, 11}, {52, 20, 13}, {56, 23, 16}, {61, 27, 19},
             {66, 31, 23}, {71, 34, 27}, {76, 38, 31}, {81, 42, 35}, {86, 46, 38}, {92, 50, 41},
             {97, 53, 42}, {103, 57, 44}},
            {{74, 60, 59}, {105, 88, 88}, {137, 117, 116}, {153, 131, 130}, {162, 141, 139}, {172, 150, 148},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {151, 130, 127}, {125, 105, 103}, {98, 80, 78}, {89, 64, 63}, {79, 49, 47}, {71, 34, 33},
             {102, 50, 48}, {134, 66, 63}, {163, 81, 77}, {174, 86, 82}, {185, 92, 88}, {195, 97, 93},
             {198, 98, 94}, {200, 100, 95}, {203, 102, 97}, {203, 102, 97}, {204, 102, 97}, {204, 101, 96},
             {202, 100, 95}, {200, 99, 94}, {196, 97, 92}, {188, 94, 89}, {180, 90, 85}, {164, 82, 77},
             {134, 66, 62}, {104, 50, 48}, {82, 38, 36}, {68, 31, 28}, {54, 24, 20}, {48, 20, 15},
             {48, 18, 13}, {48, 16, 11}, {49, 16, 11}, {51, 18, 12}, {53, 19, 12}, {55, 21, 14},
             {58, 22, 16}, {61, 24, 19}, {66, 27, 22}, {72, 32, 25}, {77, 36, 29}, {84, 42, 32},
             {92, 47, 37}, {100, 53, 41}},
            {{81, 65, 64}, {108, 89, 88}, {134, 113, 112}, {150, 128, 126}, {161, 139, 137}, {172, 150, 147},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {159, 138, 135}, {141, 121, 118}, {124, 105, 102}, {100, 78, 76}, {75, 51, 50}, {51, 25, 25},
             {80, 39, 38}, {108, 53, 51}, {136, 67, 64}, {154, 76, 73}, {173, 86, 82}, {189, 94, 90},
             {192, 95, 91}, {194, 96, 92}, {197, 98, 94}, {197, 98, 94}, {197, 98, 94}, {197, 98, 93},
             {195, 97, 92}, {193, 96, 91}, {188, 94, 89}, {175, 87, 83}, {163, 81, 77}, {144, 72, 68},
             {114, 55, 53}, {84, 39, 38}, {64, 30, 28}, {59, 28, 25}, {53, 26, 22}, {51, 23, 19},
             {52, 21, 16}, {53, 19, 14}, {53, 18, 12}, {52, 17, 10}, {52, 16, 9}, {52, 15, 9},
             {52, 14, 9}, {52, 13, 9}, {56, 15, 11}, {61, 19, 13}, {66, 23, 16}, {75, 31, 22},
             {85, 40, 29}, {95, 49, 36}},
            {{88, 69, 69}, {109, 89, 88}, {131, 109, 108}, {146, 124, 122}, {159, 137, 135}, {172, 150, 147},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {167, 145, 142}, {158, 137, 134}, {150, 129, 126}, {110, 92, 90}, {70, 54, 53}, {31, 17, 17},
             {57, 29, 28}, {83, 41, 39}, {109, 53, 51}, {134, 66, 63}, {160, 79, 76}, {182, 91, 87},
             {185, 92, 88}, {187, 93, 89}, {190, 95, 91}, {190, 95, 91}, {191, 95, 91}, {191, 95, 90},
             {189, 94, 89}, {187, 93, 88}, {180, 90, 85}, {164, 81, 77}, {147, 73, 69}, {125, 62, 59},
             {94, 45, 44}, {64, 29, 29}, {47, 22, 21}, {49, 24, 22}, {51, 26, 24}, {54, 26, 23},
             {56, 24, 20}, {58, 22, 17}, {57, 20, 13}, {54, 16, 10}, {52, 13, 6}, {49, 9, 4},
             {46, 6, 2}, {43, 3, 1}, {46, 4, 1}, {50, 8, 2}, {55, 11, 3}, {66, 21, 11},
             {78, 32, 21}, {91, 43, 31}},
            {{98, 78, 77}, {112, 90, 89}, {125, 102, 101}, {140, 117, 116}, {155, 133, 131}, {171, 149, 146},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {170, 148, 145}, {165, 143, 140}, {160, 138, 135}, {127, 107, 105}, {93, 76, 74}, {60, 45, 44},
             {69, 45, 44}, {77, 44, 43}, {87, 44, 43}, {108, 54, 52}, {128, 63, 61}, {146, 72, 69},
             {152, 75, 72}, {157, 77, 74}, {162, 80, 77}, {163, 80, 77}, {164, 81, 77}, {163, 81, 77},
             {159, 79, 75}, {155, 77, 73}, {147, 73, 69}, {130, 64, 61}, {113, 55, 53}, {96, 47, 45},
             {79, 39, 38}, {62, 31, 31}, {55, 29, 28}, {61, 33, 32}, {67, 38, 36}, {71, 39, 36},
             {71, 36, 32}, {71, 34, 28}, {70, 30, 24}, {66, 26, 20}, {63, 22, 15}, {59, 18, 11},
             {55, 13, 8}, {51, 8, 5}, {51, 8, 4}, {54, 10, 4}, {57, 12, 4}, {65, 19, 9},
             {76, 28, 17}, {86, 37, 25}},
            {{110, 85, 85}, {115, 90, 90}, {119, 94, 94}, {134, 110, 109}, {152, 129, 127}, {170, 148, 145},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {172, 150, 147}, {169, 147, 144}, {167, 145, 142}, {144, 124, 121}, {120, 102, 99}, {96, 80, 78},
             {86, 65, 64}, {75, 50, 49}, {67, 37, 36}, {79, 41, 40}, {92, 46, 45}, {105, 50, 49},
             {113, 55, 53}, {122, 59, 57}, {129, 63, 61}, {131, 64, 61}, {132, 65, 62}, {132, 65, 62},
             {125, 61, 58}, {119, 58, 55}, {109, 53, 50}, {93, 44, 42}, {76, 35, 34}, {65, 30, 29},
             {64, 32, 31}, {63, 34, 33}, {67, 38, 37}, {76, 45, 43}, {86, 52, 49}, {90, 54, 50},
             {88, 50, 45}, {86, 46, 41}, {83, 42, 36}, {80, 38, 32}, {76, 33, 27}, {71, 28, 22},
             {66, 22, 17}, {60, 16, 11}, {59, 14, 9}, {60, 14, 7}, {61, 14, 6}, {67, 19, 9},
             {74, 24, 14}, {81, 30, 18}},
            {{122, 95, 94}, {117, 91, 90}, {113, 87, 87}, {127, 102, 101}, {148, 125, 123}, {170, 148, 145},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {174, 152, 149}, {174, 152, 149}, {174, 152, 149}, {161, 140, 137}, {147, 127, 124}, {134, 115, 112},
             {103, 85, 83}, {73, 56, 55}, {45, 28, 28}, {51, 28, 28}, {57, 28, 28}, {63, 28, 28},
             {75, 35, 34}, {87, 41, 40}, {97, 47, 45}, {99, 48, 46}, {101, 49, 47}, {100, 48, 46},
             {91, 44, 42}, {82, 39, 38}, {70, 33, 32}, {54, 24, 24}, {38, 16, 16}, {33, 15, 15},
             {49, 26, 26}, {64, 38, 37}, {78, 48, 47}, {92, 57, 55}, {105, 66, 63}, {110, 68, 64},
             {106, 64, 59}, {102, 59, 54}, {98, 55, 49}, {94, 50, 44}, {90, 45, 39}, {84, 39, 33},
             {78, 31, 25}, {71, 24, 18}, {68, 20, 13}, {66, 19, 10}, {65, 17, 7}, {67, 18, 8},
             {72, 21, 9}, {76, 24, 11}},
            {{136, 105, 104}, {127, 96, 95}, {117, 87, 86}, {128, 100, 98}, {146, 120, 118}, {164, 141, 138},
             {170, 147, 144}, {172, 150, 147}, {174, 152, 149}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {166, 145, 142}, {157, 136, 133}, {148, 128, 125},
             {126, 107, 105}, {105, 87, 85}, {84, 67, 66}, {82, 61, 60}, {80, 54, 54}, {78, 49, 49},
             {83, 50, 49}, {87, 51, 49}, {91, 51, 49}, {91, 51, 49}, {92, 51, 49}, {91, 50, 48},
             {87, 48, 46}, {83, 45, 44}, {78, 43, 42}, {71, 41, 40}, {65, 39, 38}, {66, 41, 40},
             {78, 50, 48}, {91, 59, 57}, {101, 66, 64}, {110, 71, 68}, {119, 77, 73}, {122, 77, 73},
             {118, 73, 68}, {115, 69, 64}, {111, 65, 59}, {107, 61, 54}, {103, 56, 49}, {98, 50, 43},
             {91, 43, 36}, {85, 36, 29}, {81, 31, 24}, {78, 28, 20}, {75, 25, 16}, {76, 26, 15},
             {79, 27, 16}, {81, 29, 16}},
            {{151, 117, 114}, {137, 102, 100}, {122, 88, 86}, {129, 97, 96}, {144, 116, 114}, {159, 134, 132},
             {166, 142, 139}, {170, 147, 144}, {174, 152, 149}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {170, 149, 146}, {166, 144, 141}, {161, 140, 137},
             {150, 130, 127}, {139, 119, 117}, {128, 109, 107}, {117, 96, 95}, {107, 84, 83}, {97, 73, 72},
             {93, 68, 67}, {90, 63, 62}, {86, 58, 57}, {85, 56, 55}, {84, 55, 53}, {84, 54, 52},
             {85, 54, 52}, {87, 54, 53}, {89, 56, 55}, {94, 60, 59}, {98, 65, 64}, {104, 69, 68},
             {112, 75, 73}, {120, 80, 77}, {126, 83, 80}, {129, 85, 81}, {133, 87, 83}, {133, 86, 82},
             {131, 83, 78}, {129, 80, 74}, {125, 76, 70}, {121, 72, 65}, {117, 67, 60}, {112, 61, 54},
             {105, 55, 48}, {99, 48, 41}, {94, 43, 35}, {90, 38, 29}, {86, 34, 24}, {85, 33, 22},
             {86, 34, 22}, {87, 35, 22}},
            {{166, 128, 125}, {147, 108, 106}, {128, 89, 87}, {131, 95, 93}, {143, 112, 110}, {155, 128, 126},
             {162, 137, 135}, {168, 144, 142}, {174, 151, 148}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {174, 152, 149}, {174, 152, 149}, {174, 152, 149},
             {174, 152, 149}, {174, 152, 149}, {172, 150, 147}, {153, 132, 129}, {133, 113, 112}, {115, 96, 95},
             {104, 85, 84}, {93, 74, 73}, {83, 65, 64}, {80, 61, 60}, {78, 58, 57}, {77, 56, 55},
             {84, 59, 58}, {90, 62, 61}, {99, 68, 67}, {115, 79, 78}, {131, 90, 89}, {142, 98, 96},
             {145, 99, 96}, {149, 101, 97}, {150, 100, 96}, {148, 98, 94}, {146, 96, 92}, {145, 93, 89},
             {143, 91, 86}, {142, 89, 84}, {139, 86, 80}, {135, 82, 75}, {131, 78, 70}, {126, 73, 65},
             {119, 66, 58}, {113, 60, 52}, {107, 53, 45}, {101, 47, 38}, {95, 41, 31}, {94, 40, 29},
             {94, 40, 28}, {94, 40, 27}},
            {{174, 132, 129}, {158, 116, 113}, {143, 100, 97}, {142, 102, 99}, {148, 111, 108}, {153, 120, 117},
             {159, 129, 126}, {165, 138, 135}, {172, 147, 144}, {173, 150, 147}, {174, 151, 148}, {174, 152, 149},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {175, 153, 150}, {175, 153, 150}, {173, 152, 149}, {161, 139, 137}, {148, 127, 125}, {135, 115, 113},
             {128, 107, 105}, {121, 99, 97}, {114, 91, 89}, {111, 85, 84}, {108, 79, 78}, {107, 75, 74},
             {111, 77, 76}, {115, 78, 77}, {122, 82, 81}, {132, 89, 88}, {143, 97, 95}, {150, 102, 99},
             {151, 102, 99}, {153, 102, 98}, {153, 101, 97}, {153, 100, 96}, {152, 98, 94}, {151, 97, 93},
             {150, 96, 91}, {150, 95, 89}, {148, 93, 86}, {144, 89, 82}, {141, 86, 78}, {136, 81, 73},
             {131, 76, 68}, {126, 71, 63}, {121, 66, 57}, {115, 60, 51}, {110, 55, 44}, {107, 52, 41},
             {106, 51, 38}, {104, 49, 35}},
            {{182, 136, 132}, {170, 124, 120}, {158, 111, 108}, {154, 109, 106}, {153, 111, 107}, {153, 113, 109},
             {157, 122, 118}, {163, 132, 129}, {170, 143, 140}, {172, 147, 144}, {173, 150, 147}, {174, 152, 149},
             {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150}, {175, 153, 150},
             {175, 153, 150}, {175, 153, 150}, {174, 152, 149}, {168, 146, 143}, {161, 140, 137}, {155, 134, 132},
             {152, 129, 126}, {149, 124, 121}, {146, 118, 115}, {142, 109, 106}, {139, 99, 98}, {137, 93, 92},
             {139, 93, 92}, {140, 94, 92}, {143, 96, 94}, {149, 99, 97}, {154, 102, 100}, {157, 104, 102},
             {157, 103, 100}, {156, 101, 98}, {156, 100, 96}, {156, 100, 96}, {156, 100, 96}, {157, 100, 95},
             {157, 100, 94}, {157, 100, 94}, {155, 98, 92}, {153, 96, 89}, {150, 93, 86}, {147, 90, 82},
             {143, 86, 78}, {140, 83, 75}, {135, 78, 69}, {130, 73, 63}, {125, 68, 57}, {121, 64, 52},
             {118, 61, 48}, {114, 57, 43}},
            {{189, 139, 135}, {181, 130, 126}, {173, 121, 117}, {166, 115, 111}, {159, 110, 106}, {152, 106, 102},
             {156, 114, 110}, {162, 126, 123}, {168, 139, 135}, {171, 144, 141}, {173, 147, 144}, {174, 151, 148},
             {175, 152, 149}, {175, 152, 149}, {175, 152, 149}, {175, 152, 149}, {175, 152, 149}, {175, 152, 149},
             {175, 152, 149}, {175, 152, 149}, {175, 152, 149}, {175, 152, 149}, {175, 152, 149}, {175, 151, 148},
             {175, 148, 145}, {176, 146, 143}, {176, 141, 138}, {172, 130, 128}, {168, 118, 117}, {165, 109, 108},
             {165, 109, 107}, {165, 109, 106}, {165, 108, 106}, {165, 108, 106}, {166, 108, 106}, {166, 107, 104},
             {163, 104, 101}, {160, 102, 98}, {159, 101, 97}, {160, 101, 97}, {161, 101, 97}, {162, 102, 98},
             {162, 103, 98}, {162, 103, 98}, {162, 103, 96}, {161, 101, 94}, {160, 100, 92}, {158, 98, 90},
             {155, 96, 88}, {152, 93, 85}, {148, 90, 81}, {144, 85, 75}, {139, 81, 70}, {134, 76, 64},
             {129, 71, 58}, {124, 66, 52}},
            {{188, 135, 129}, {181, 127, 121}, {173, 120, 114}, {168, 114, 109}, {162, 110, 105}, {157, 105, 101},
             {161, 113, 109}, {168, 124, 120}, {174, 135, 132}, {176, 139, 136}, {176, 142, 139}, {176, 144, 141},
             {176, 146, 143}, {176, 148, 144}, {176, 149, 145}, {175, 149, 145}, {175, 148, 144}, {175, 147, 144},
             {175, 147, 144}, {176, 147, 144}, {177, 146, 143}, {177, 146, 143}, {178, 145, 142}, {178, 144, 141},
             {178, 140, 137}, {177, 137, 134}, {176, 132, 129}, {173, 123, 121}, {170, 115, 113}, {167, 108, 107},
             {167, 108, 106}, {167, 108, 105}, {167, 107, 105}, {167, 107, 105}, {167, 107, 105}, {167, 106, 104},
             {165, 104, 101}, {163, 102, 99}, {163, 101, 97}, {163, 101, 97}, {163, 101, 97}, {163, 101, 96},
             {163, 101, 95}, {163, 101, 95}, {162, 101, 94}, {161, 100, 92}, {161, 100, 91}, {159, 98, 89},
             {157, 96, 87}, {154, 94, 85}, {151, 91, 82}, {148, 88, 77}, {144, 84, 73}, {140, 80, 68},
             {135, 76, 63}, {130, 71, 58}},
            {{186, 130, 122}, {180, 124, 116}, {174, 117, 110}, {170, 113, 106}, {165, 109, 103}, {161, 105, 100},
             {166, 112, 107}, {174, 121, 117}, {181, 131, 127}, {181, 134, 130}, {179, 136, 132}, {177, 137, 134},
             {177, 140, 137}, {177, 143, 140}, {177, 146, 142}, {177, 145, 142}, {175, 144, 140}, {175, 142, 139},
             {176, 142, 139}, {177, 142, 139}, {179, 141, 138}, {180, 140, 137}, {181, 138, 136}, {182, 136, 134},
             {181, 131, 129}, {179, 126, 124}, {177, 122, 120}, {174, 116, 114}, {172, 111, 109}, {169, 107, 105},
             {169, 107, 105}, {169, 107, 104}, {169, 106, 103}, {169, 106, 103}, {169, 106, 103}, {168, 105, 102},
             {168, 105, 101}, {167, 104, 99}, {166, 103, 98}, {165, 102, 97}, {164, 100, 95}, {163, 100, 94},
             {162, 100, 92}, {162, 100, 91}, {162, 99, 90}, {162, 99, 90}, {162, 99, 90}, {160, 98, 88},
             {158, 96, 87}, {156, 95, 85}, {154, 93, 82}, {152, 91, 79}, {149, 89, 76}, {145, 86, 72},
             {141, 81, 68}, {136, 77, 63}},
            {{185, 125, 117}, {181, 120, 112}, {176, 115, 107}, {172, 111, 104}, {169, 108, 101}, {166, 104, 99},
             {171, 110, 105}, {179, 119, 114}, {186, 127, 123}, {185, 129, 125}, {181, 130, 126}, {178, 131, 127},
             {178, 135, 131}, {179, 139, 135}, {179, 143, 139}, {178, 142, 138}, {176, 139, 135}, {175, 137, 134},
             {177, 137, 134}, {179, 137, 134}, {182, 136, 133}, {183, 134, 131}, {184, 132, 129}, {185, 129, 127},
             {183, 124, 122}, {180, 119, 117}, {178, 114, 112}, {176, 111, 109}, {173, 108, 106}, {171, 106, 103},
             {171, 106, 103}, {171, 106, 102}, {170, 105, 101}, {170, 105, 101}, {170, 105, 101}, {170, 105, 100},
             {170, 105, 100}, {170, 105, 99}, {170, 104, 98}, {168, 102, 96}, {166, 100, 94}, {164, 98, 92},
             {163, 98, 90}, {162, 98, 89}, {162, 98, 89}, {162, 98, 89}, {162, 98, 89}, {161, 98, 87},
             {160, 96, 86}, {158, 95, 84}, {157, 94, 83}, {156, 93, 81}, {155, 93, 80}, {151, 90, 77},
             {147, 87, 73}, {142, 83, 69}},
            {{187, 125, 116}, {183, 120, 111}, {178, 115, 106}, {174, 111, 102}, {171, 107, 99}, {167, 103, 96},
             {171, 108, 101}, {177, 115, 108}, {184, 121, 115}, {183, 124, 118}, {181, 126, 120}, {180, 127, 122},
             {181, 131, 126}, {183, 134, 129}, {184, 137, 132}, {182, 135, 130}, {179, 132, 127}, {177, 130, 125},
             {180, 130, 126}, {183, 131, 127}, {185, 131, 127}, {185, 129, 125}, {185, 126, 122}, {185, 123, 119},
             {185, 122, 118}, {185, 120, 117}, {185, 118, 116}, {180, 113, 111}, {176, 108, 106}, {172, 104, 102},
             {170, 102, 99}, {168, 101, 96}, {166, 99, 94}, {166, 99, 94}, {166, 99, 94}, {166, 99, 94},
             {168, 101, 95}, {170, 103, 97}, {170, 103, 97}, {168, 101, 95}, {166, 99, 93}, {164, 98, 91},
             {163, 98, 90}, {163, 98, 89}, {163, 98, 89}, {164, 99, 89}, {164, 99, 89}, {163, 98, 87},
             {161, 96, 85}, {158, 94, 83}, {157, 94, 82}, {156, 94, 81}, {156, 94, 80}, {153, 91, 77},
             {149, 88, 74}, {145, 85, 70}},
            {{190, 124, 114}, {185, 119, 110}, {180, 114, 105}, {176, 110, 101}, {172, 106, 98}, {168, 102, 94},
             {171, 105, 98}, {176, 111, 103}, {181, 116, 109}, {182, 118, 112}, {182, 120, 115}, {182, 122, 117},
             {185, 125, 120}, {187, 128, 123}, {189, 130, 125}, {186, 127, 122}, {183, 124, 119}, {180, 121, 116},
             {183, 123, 118}, {186, 125, 120}, {188, 126, 122}, {186, 123, 119}, {184, 119, 115}, {183, 117, 113},
             {186, 119, 115}, {190, 122, 118}, {191, 122, 118}, {185, 115, 112}, {178, 109, 105}, {173, 103, 99},
             {169, 99, 95}, {165, 95, 91}, {163, 93, 88}, {163, 93, 88}, {163, 93, 88}, {164, 94, 89},
             {167, 97, 92}, {170, 101, 95}, {171, 102, 96}, {169, 101, 94}, {167, 99, 92}, {165, 98, 90},
             {164, 98, 89}, {164, 98, 89}, {164, 98, 89}, {165, 99, 89}, {166, 100, 89}, {165, 99, 88},
             {162, 96, 85}, {159, 93, 82}, {157, 93, 81}, {157, 94, 80}, {157, 94, 80}, {155, 93, 78},
             {152, 90, 75}, {149, 87, 72}}
        };
        // clang-format on
        TestImage img = photoPatch(patch, 0, 0, pw, ph, Rgb{170, 112, 98});
        // The image and the patch are the same size, 56 x 40, so the whole picture is eye and lid,
        // with no plain surroundings for the search to compare with.
        const TestImage before = img;
        // The opening the eyes' distance gives, wider than the eye.
        QCOMPARE(correctInOpening(img, 23, 29.7f, 40, 20, 6), 1);
        // The pupil's middle, its radius and its iris's; the upper lid
        // covers its rows above row 15, where its red begins.
        verifyClearedWithinIris(before, img, 28.26f, 16.63f, 12.36f, 15.46f, 15);
    }

    // This tests the contract for the in-eye flag: it needs an opening, and a record of full size.
    // Both misuses must give RE_ERR_ARGUMENT, and not a search of the whole image or a read past
    // the end of a short record.
    void anOpeningWithoutItsRecordIsRefused()
    {
        // A normal dark-eyed face is used, so the image gives no reason for a failure. The
        // descriptor is valid too, and only the opening is at fault in either call.
        TestImage img = face(kDarkPupil, kDarkIris, 4);
        const RedEyeImageDesc d = describe(img);
        // The list is initialised although both calls are meant to fail, because it is looked at
        // afterwards. It also shows that an error leaves a usable list behind.
        ReListHead found;
        ReListInit(&found);
        // With the flag set and no opening there is nothing to search in. The result is compared
        // with the exact error code, so a failure for some other reason, such as memory, would not
        // pass.
        QCOMPARE(ReDetectAutoEx(&d, nullptr, nullptr, nullptr, nullptr, 0x7000000 | RE_DETECT_IN_EYE, &found),
                 int32_t(RE_ERR_ARGUMENT));
        // The record is zeroed and then given a size of 8, less than the full record that
        // searchOpening() declares. The size is how the library learns which version of the
        // structure a caller was built with, so it has to be checked before the other fields are
        // read.
        ReEyeOpening o = {};
        o.size = 8;
        QCOMPARE(ReDetectAutoEx(&d, nullptr, &o, nullptr, nullptr, 0x7000000 | RE_DETECT_IN_EYE, &found),
                 int32_t(RE_ERR_ARGUMENT));
        // Neither refused call may have added a region. A partly filled list after an error could
        // be corrected by a caller that looks only at the list, so it must still be empty.
        QVERIFY(ReListNext(&found, nullptr) == nullptr);
    }
};

// The tests work on pixels in memory and through plain function calls, so no application object or
// event loop is created. The include below brings in the meta-object code for the class, which is
// needed here since a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_APPLESS_MAIN(TestRedEyeInEye)
#include "tst_redeyeineye.moc"
