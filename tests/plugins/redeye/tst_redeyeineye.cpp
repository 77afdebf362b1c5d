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

constexpr Rgb kLid{146, 70, 58};      // a reddish-brown lid in a flash photo
constexpr Rgb kLash{92, 36, 32};      // lashes and the lid's crease, a dark red-brown
constexpr Rgb kDarkLash{42, 32, 30};  // lashes of most faces, a dark brown
constexpr Rgb kCorner{205, 118, 120}; // the pink inner corner
constexpr Rgb kDarkIris{70, 52, 40};
constexpr Rgb kDarkPupil{22, 16, 16};
constexpr int kEyeX[2] = {70, 140}, kEyeY = 60;
constexpr float kHalfWidth = 24, kHalfHeight = 10, kIris = 9;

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
    for (int ex : kEyeX) {
        const float dx = float(x - ex), dy = float(y - kEyeY);
        if (inEllipse(dx, dy, kHalfWidth, kHalfHeight)) {
            const float ix = dx - gazeX, iy = dy - gazeY;
            if (std::hypot(ix, iy) <= pupilRadius)
                return Part::Pupil;
            if (std::hypot(ix, iy) <= irisRadius)
                return Part::Iris;
            // The inner corner, toward the nose.
            if ((ex == kEyeX[0] ? dx : -dx) > kHalfWidth - 6)
                return Part::Corner;
            return Part::White;
        }
        // Lashes along the upper rim, the lid above them.
        if (dy < 0 && inEllipse(dx, dy, kHalfWidth + 2, kHalfHeight + 2))
            return Part::Lash;
        if (dy < 0 && inEllipse(dx, dy, kHalfWidth + 4, kHalfHeight + 9))
            return Part::Lid;
        if (dy > 0 && inEllipse(dx, dy, kHalfWidth + 1, kHalfHeight + 2))
            return Part::Lash;
    }
    return Part::Skin;
}

TestImage face(const Rgb &pupil, const Rgb &iris, float pupilRadius, float gazeX = 0, float gazeY = 0,
               const Rgb &lash = kLash, const Rgb &white = kWhite, float irisRadius = kIris,
               const Rgb &skin = kSkin)
{
    TestImage img(210, 120);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        Rgb c = skin;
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
    for (int ex : kEyeX) {
        const float cx = float(ex) + 0.5f + gazeX, cy = float(kEyeY) + 0.5f + gazeY;
        const float gx = cx - 0.35f * glintOff * radius, gy = cy - 0.3f * glintOff * radius;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (!inEllipse(float(x - ex), float(y - kEyeY), kHalfWidth, kHalfHeight))
                    continue;
                // Coverage of the disc and of the catchlight, by 4 x 4 samples
                // blurred by the lens.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                const float cover = std::clamp((radius - d) / soft + 0.5f, 0.0f, 1.0f);
                const float glint = std::clamp(
                    (glintRadius - std::hypot(x + 0.5f - gx, y + 0.5f - gy)) / 0.8f + 0.5f, 0.0f, 1.0f);
                if (cover <= 0)
                    continue;
                const float light = std::clamp(1.08f - 0.3f * (d / radius) * (d / radius), 0.7f, 1.08f);
                const float flash[3] = {red.r * light, red.g * light, red.b * light};
                float c[3];
                for (int k = 0; k < 3; ++k) {
                    c[k] = 255 * img.get(x, y, k);
                    c[k] += cover * (flash[k] - c[k]);
                    c[k] += cover * glint * glintLift * (250 - c[k]);
                }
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
    ReEyeOpening o = {};
    o.size = sizeof o;
    o.centreX = cx;
    o.centreY = cy;
    o.halfWidth = halfWidth;
    o.halfHeight = halfHeight;
    o.slack = slack;
    return ReDetectAutoEx(&d, nullptr, &o, nullptr, nullptr, 0x7000000 | RE_DETECT_IN_EYE, found) == RE_OK;
}

// Each eye searched in its opening, placed `offset` pixels off as landmarks
// may be, and every pupil found corrected. Returns the pupils found.
int correctInEyes(TestImage &img, float offset = 0, float slack = 3)
{
    const RedEyeImageDesc d = describe(img);
    ReListHead found;
    ReListInit(&found);
    for (int ex : kEyeX)
        if (!searchOpening(d, &found, float(ex) + offset, float(kEyeY) - 0.5f * offset, kHalfWidth,
                           kHalfHeight, slack))
            return -1;
    return correctEveryRegion(d, &found);
}

// One eye searched in its opening and every pupil found corrected. Returns
// the pupils found, -1 when the search refuses the opening.
int correctInOpening(TestImage &img, float cx, float cy, float halfWidth, float halfHeight, float slack)
{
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
    return redLead(t, x, y) >= lead && t.get(x, y, 0) >= 1.2f * std::max(t.get(x, y, 1), t.get(x, y, 2));
}

// The red of a small pupil about (cx, cy) gone from its middle pixels, and
// the pixel at (keepX, keepY) beside it as it was.
void verifyPupilClearedKeeping(const TestImage &before, const TestImage &img, int cx, int cy, int keepX,
                               int keepY)
{
    const float redAbove = 43;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            if (std::hypot(float(x - cx), float(y - cy)) <= 2 && showsRed(before, x, y, redAbove))
                QVERIFY2(!showsRed(img, x, y, redAbove),
                         qPrintable(lumetta::test::pixelChange(before, img, x, y) + " keeps its red"));
    for (int c = 0; c < 3; ++c)
        QVERIFY2(img.get(keepX, keepY, c) == before.get(keepX, keepY, c),
                 qPrintable(lumetta::test::pixelChange(before, img, keepX, keepY) + " changed"));
}

// A photo's own pixels, `patch`, laid with its top left at (ox, oy) on an
// image of `around`.
template <int W, int H>
TestImage photoPatch(const Rgb (&patch)[H][W], int ox, int oy, int width, int height, const Rgb &around)
{
    TestImage img(width, height);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        const int px = x - ox, py = y - oy;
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
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const QString at = lumetta::test::pixelChange(before, after, x, y);
            if (std::hypot(float(x - px), float(y - py)) <= reach && showsRed(before, x, y, redAbove) &&
                showsRed(after, x, y, redAbove))
                return at + QStringLiteral(" keeps its red");
            if (y >= py + 2)
                for (int c = 0; c < 3; ++c)
                    if (after.get(x, y, c) != before.get(x, y, c))
                        return at + QStringLiteral(" changed");
        }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Rgb)

class TestRedEyeInEye : public QObject
{
    Q_OBJECT

  private slots:
    void eyesThatAreNotRedKeepEveryPixel_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::newRow("dark pupil, dark iris") << kDarkPupil << kDarkIris;
        QTest::newRow("dark pupil, brown iris") << kDarkPupil << Rgb{130, 75, 45};
        QTest::newRow("dark pupil, warm brown iris") << kDarkPupil << Rgb{140, 68, 43};
        QTest::newRow("dark pupil, amber iris") << kDarkPupil << Rgb{170, 110, 40};
        QTest::newRow("dark pupil, hazel iris") << kDarkPupil << Rgb{140, 110, 60};
        QTest::newRow("dark pupil, blue iris") << kDarkPupil << Rgb{70, 110, 160};
        // A pupil lit a little by the flash but no redder than the eye itself.
        QTest::newRow("rust brown pupil") << Rgb{121, 49, 19} << kDarkIris;
        QTest::newRow("grey pupil") << Rgb{60, 58, 60} << Rgb{110, 120, 130};
    }

    void eyesThatAreNotRedKeepEveryPixel()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        for (float offset : {0.0f, 3.0f}) {
            TestImage img = face(pupil, iris, 4);
            const TestImage before = img;
            QCOMPARE(correctInEyes(img, offset), 0);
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
        QTest::newRow("pink-red at 1.3 times") << Rgb{200, 148, 152} << kDarkIris << kWhite;
        QTest::newRow("pink-red at 1.3 times, blue iris")
            << Rgb{200, 148, 152} << Rgb{90, 110, 140} << kWhite;
        QTest::newRow("pink-red at 1.5 times") << Rgb{225, 145, 150} << kDarkIris << kWhite;
        QTest::newRow("orange-red") << Rgb{230, 110, 25} << kDarkIris << kWhite;
        QTest::newRow("deep red") << Rgb{200, 40, 45} << kDarkIris << kWhite;
        QTest::newRow("deep red, brown iris") << Rgb{200, 40, 45} << Rgb{130, 75, 45} << kWhite;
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
        const float radius = 5;
        for (float offset : {0.0f, 3.0f}) {
            TestImage img = face(pupil, iris, radius, 0, 0, kLash, white);
            const TestImage before = img;
            QCOMPARE(correctInEyes(img, offset), 2);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const QString at = QStringLiteral("%1,%2 (offset %3)").arg(x).arg(y).arg(offset);
                    const Part part = partAt(x, y, radius);
                    if (part == Part::Pupil) {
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
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("gazeX");
        QTest::addColumn<float>("gazeY");
        QTest::addColumn<Rgb>("lashes");
        QTest::addColumn<float>("pupilRadius");
        QTest::addColumn<float>("irisRadius");
        QTest::addColumn<Rgb>("white");
        QTest::addColumn<Rgb>("iris");
        auto row = [](const char *name, const Rgb &red, float gazeX, float gazeY, const Rgb &lashes,
                      float pupilRadius = 5, float irisRadius = kIris, const Rgb &white = kWhite,
                      const Rgb &iris = kDarkIris) {
            QTest::newRow(name) << red << gazeX << gazeY << lashes << pupilRadius << irisRadius << white
                                << iris;
        };
        row("pink-red at 1.3 times, soft rim", {200, 148, 152}, 0, 0, kLash);
        // A red at just 1.3 times its green and blue, with green and blue
        // alike: as the flash's light falls off toward the rim, rounding
        // puts half its pixels a hair under 1.3 times and half over.
        row("red at 1.3 times, under the lid", {186, 143, 140}, 0, -5, kDarkLash);
        row("red at 1.3 times, blue iris", {186, 143, 140}, 0, 0, kDarkLash, 5, kIris, kWhite,
            {90, 110, 140});
        row("orange-red, soft rim", {230, 110, 25}, 0, 0, kLash);
        row("deep red, looking aside", {200, 40, 45}, 9, 0, kLash);
        row("pink-red at 1.5 times, looking the other way", {225, 145, 150}, -9, 1, kLash);
        row("deep red, under the upper lid", {200, 40, 45}, 0, -6, kDarkLash);
        row("pink-red at 1.3 times, aside and under the lid", {200, 148, 152}, 7, -5, kDarkLash);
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
        row("pink-red at 1.5 times, small, looking aside", {225, 145, 150}, 7, 0, kDarkLash, 2);
        row("orange-red, small", {230, 110, 25}, 0, 0, kDarkLash, 2);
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
        const float irisLead = std::max(0.0f, iris.r - std::max(iris.g, iris.b));
        for (float offset : {0.0f, 3.0f}) {
            // The same face with the iris where the gaze put it and no red.
            const TestImage plain = face(iris, iris, 0, gazeX, gazeY, lashes, white, irisRadius);
            TestImage img = plain;
            drawFlashPupils(img, red, radius, gazeX, gazeY);
            const TestImage before = img;
            auto flashedAt = [&](int x, int y) {
                float d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::fabs(before.get(x, y, c) - plain.get(x, y, c));
                return 255 * d > 6;
            };
            QCOMPARE(correctInEyes(img, offset), 2);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const QString at = describePixel(before, img, x, y, offset);
                    if (flashedAt(x, y)) {
                        QVERIFY2(redLead(img, x, y) <= irisLead + 6, qPrintable(at + " keeps its red"));
                    } else {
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
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("glowRadius");
        QTest::addColumn<float>("glowLift");
        // The least lead of red over green and blue a pixel the flash
        // reddened must lose.
        QTest::addColumn<float>("faintest");
        // The rim's disc sets the pupil's middle and size, so its
        // red rim up by the lid is corrected with the rest.
        QTest::newRow("pink-red at 1.3 times") << Rgb{200, 148, 152} << 5.5f << 0.7f << 25.0f;
        QTest::newRow("pink-red at 1.5 times") << Rgb{225, 145, 150} << 6.0f << 0.4f << 25.0f;
        // A wider glow: the crescent fills too little of its bounds to pass
        // as a round blob at all.
        QTest::newRow("pink-red at 1.5 times, wider glow") << Rgb{225, 145, 150} << 6.0f << 0.7f << 25.0f;
        // An orange crescent: its glow, peach with an orange rim, is in no
        // pupil's hue, but inside the rim's disc it is pupil. (Its faintest
        // blend with the brown iris, a tenth of its red or less, is as red
        // as the iris and stays: the lead counted is above the iris's own.)
        const float irisLead = kDarkIris.r - std::max(kDarkIris.g, kDarkIris.b);
        QTest::newRow("orange, glow to the lid") << Rgb{235, 105, 30} << 5.5f << 0.7f << 25 + irisLead;
        QTest::newRow("orange, fainter glow") << Rgb{235, 105, 30} << 5.5f << 0.45f << 25 + irisLead;
    }

    void aCrescentUnderTheLidIsFoundByItsRim()
    {
        QFETCH(Rgb, red);
        QFETCH(float, glowRadius);
        QFETCH(float, glowLift);
        QFETCH(float, faintest);
        const float radius = 7, gazeY = -4;
        const float irisLead = kDarkIris.r - std::max(kDarkIris.g, kDarkIris.b);
        const TestImage plain = face(kDarkIris, kDarkIris, 0, 0, gazeY, kDarkLash);
        TestImage img = plain;
        drawFlashPupils(img, red, radius, 0, gazeY, 1.5f, glowRadius, 1.0f, glowLift);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = describePixel(before, img, x, y, 0);
                const float r = 255 * before.get(x, y, 0),
                            most = 255 * std::max(before.get(x, y, 1), before.get(x, y, 2));
                float nearest = 1e9f;
                for (int ex : kEyeX)
                    nearest = std::min(nearest,
                                       std::hypot(x + 0.5f - (ex + 0.5f), y + 0.5f - (kEyeY + 0.5f + gazeY)));
                if (nearest > radius + 1.5f) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                } else if (r >= 1.2f * most && r >= most + faintest &&
                           before.get(x, y, 0) != plain.get(x, y, 0)) {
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
        auto row = [](const char *name, const Rgb &red, const Rgb &lid, float soft, float lidHalfWidth,
                      float slack, float radius = 5, float irisRadius = 12, const Rgb &iris = kDarkIris,
                      float gazeY = 4, const Rgb &skin = kSkin, const Rgb &corner = kCorner) {
            QTest::newRow(name) << red << lid << soft << lidHalfWidth << slack << radius << irisRadius << iris
                                << gazeY << skin << corner;
        };
        row("deep red, soft rim", {200, 40, 45}, {170, 104, 100}, 3, 8, 10);
        row("deep red, softer rim", {200, 40, 45}, {170, 104, 100}, 4, 8, 10);
        row("deep red, paler lid", {200, 40, 45}, {184, 118, 112}, 3, 8, 10);
        // The lid's red runs on wider than the iris, so pupil and lid
        // together are larger than any pupil.
        row("deep red, a lid wider than the iris", {200, 40, 45}, {170, 104, 100}, 3, 20, 3);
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
        TestImage plain = face(iris, iris, 0, 0, gazeY, kDarkLash, kWhite, irisRadius, skin);
        for (int ex : kEyeX)
            for (int y = 0; y < plain.height; ++y)
                for (int x = 0; x < plain.width; ++x)
                    if (partAt(x, y, 0, 0, gazeY, irisRadius) == Part::Corner)
                        plain.set(x, y, corner.r / 255, corner.g / 255, corner.b / 255);
                    else if (!inEllipse(float(x - ex), float(y - kEyeY), kHalfWidth, kHalfHeight) &&
                             inEllipse(float(x - ex), float(y - kEyeY - kHalfHeight - 2), lidHalfWidth, 4))
                        plain.set(x, y, lid.r / 255, lid.g / 255, lid.b / 255);
        TestImage img = plain;
        drawFlashPupils(img, red, radius, 0, gazeY, soft);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img, 0, slack), 2);
        const float irisLead = iris.r - std::max(iris.g, iris.b);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = describePixel(before, img, x, y, 0);
                bool flashed = false;
                for (int c = 0; c < 3; ++c)
                    flashed = flashed || before.get(x, y, c) != plain.get(x, y, c);
                bool beyondRim = true;
                for (int ex : kEyeX)
                    beyondRim = beyondRim &&
                                std::hypot(float(x - ex), float(y - kEyeY) - gazeY) > radius + soft + 1.5f;
                if (!flashed && beyondRim) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                } else if (partAt(x, y, radius - soft, 0, gazeY) == Part::Pupil) {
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
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("pupilRadius");
        QTest::addColumn<Rgb>("skin");
        QTest::addColumn<float>("soft");
        QTest::addColumn<float>("glintRadius");
        QTest::addColumn<float>("glintOff");
        QTest::addColumn<float>("glintLift"); // how far toward white its middle is lifted
        const Rgb orange{235, 105, 30}, deep{196, 42, 40};
        QTest::newRow("orange-red") << orange << 3.5f << kSkin << 1.5f << 0.4f << 1.0f << 1.0f;
        QTest::newRow("orange-red, smaller") << orange << 2.5f << kSkin << 1.5f << 0.4f << 1.0f << 1.0f;
        QTest::newRow("deep red") << deep << 3.5f << kSkin << 1.5f << 0.4f << 1.0f << 1.0f;
        QTest::newRow("deep red, smaller") << deep << 2.5f << kSkin << 1.5f << 0.4f << 1.0f << 1.0f;
        // Under a magenta light the skin is nearly as red, in a pupil's hue,
        // as a small pink pupil's mean, which its rim and catchlight dilute.
        QTest::newRow("pink-red at 1.5 times, smaller, magenta light")
            << Rgb{225, 145, 150} << 2.5f << Rgb{192, 140, 148} << 1.5f << 0.4f << 1.0f << 1.0f;
        QTest::newRow("orange-red, a small catchlight touching the iris")
            << orange << 4.0f << kSkin << 1.5f << 0.8f << 2.0f << 1.0f;
        QTest::newRow("orange-red, a wide catchlight touching the iris")
            << orange << 4.0f << kSkin << 1.5f << 1.6f << 2.0f << 1.0f;
        QTest::newRow("orange-red, blurred, a small catchlight touching the iris")
            << orange << 4.0f << kSkin << 3.0f << 0.8f << 2.0f << 1.0f;
        QTest::newRow("orange-red, blurred, a catchlight near the edge")
            << orange << 4.0f << kSkin << 3.0f << 1.2f << 1.6f << 1.0f;
        QTest::newRow("orange-red, a wide catchlight in the middle, lifted halfway")
            << orange << 6.0f << kSkin << 2.0f << 2.0f << 0.0f << 0.5f;
        QTest::newRow("orange-red, a wide catchlight off the middle, lifted far")
            << orange << 8.0f << kSkin << 2.0f << 2.0f << 1.5f << 0.8f;
        QTest::newRow("orange-red, blurred, a wide catchlight in the middle")
            << orange << 8.0f << kSkin << 3.0f << 2.5f << 0.0f << 0.65f;
        QTest::newRow("orange-red, blurred, a wide catchlight off the middle")
            << orange << 6.0f << kSkin << 3.0f << 1.6f << 1.0f << 0.65f;
        // A wide glow near the rim of an enlarged photo's pupil spills past
        // the disc found: beyond it the glow goes on before the iris ends it.
        QTest::newRow("orange-red, blurred, a wide glow past the rim")
            << orange << 8.0f << kSkin << 3.0f << 3.0f << 1.6f << 0.8f;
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
        const float irisLead = kDarkIris.r - std::max(kDarkIris.g, kDarkIris.b);
        for (float offset : {0.0f, 3.0f}) {
            TestImage img = face(kDarkIris, kDarkIris, 0, 0, 0, kDarkLash, kWhite, kIris, skin);
            drawFlashPupils(img, red, pupilRadius, 0, 0, soft, glintRadius, glintOff, glintLift);
            const TestImage before = img;
            QCOMPARE(correctInEyes(img, offset), 2);
            for (int ex : kEyeX)
                for (int y = kEyeY - 12; y <= kEyeY + 12; ++y)
                    for (int x = ex - 30; x <= ex + 30; ++x) {
                        const float d = std::hypot(x - float(ex), y - float(kEyeY));
                        const QString at = describePixel(before, img, x, y, offset);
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
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("gazeX");
        QTest::addColumn<float>("soft");
        QTest::newRow("orange-red") << Rgb{235, 105, 30} << 0.0f << 3.0f;
        QTest::newRow("orange-red, looking aside") << Rgb{235, 105, 30} << 7.0f << 3.0f;
        QTest::newRow("orange-red, less blurred") << Rgb{235, 105, 30} << 0.0f << 2.0f;
        QTest::newRow("deep red") << Rgb{200, 40, 45} << 0.0f << 3.0f;
        QTest::newRow("pink-red at 1.5 times") << Rgb{225, 145, 150} << 0.0f << 3.0f;
    }

    void blurredPupilsLoseTheirRed()
    {
        QFETCH(Rgb, red);
        QFETCH(float, gazeX);
        QFETCH(float, soft);
        const float radius = 5;
        const float irisLead = kDarkIris.r - std::max(kDarkIris.g, kDarkIris.b);
        for (float offset : {0.0f, 3.0f}) {
            const TestImage plain = face(kDarkIris, kDarkIris, 0, gazeX, 0, kDarkLash);
            TestImage img = plain;
            drawFlashPupils(img, red, radius, gazeX, 0, soft);
            const TestImage before = img;
            QCOMPARE(correctInEyes(img, offset), 2);
            for (int ex : kEyeX)
                for (int y = kEyeY - 12; y <= kEyeY + 12; ++y)
                    for (int x = ex - 30; x <= ex + 30; ++x) {
                        const float d = std::hypot(x + 0.5f - (ex + 0.5f + gazeX), y + 0.5f - (kEyeY + 0.5f));
                        const QString at = QStringLiteral("%1,%2 (offset %3)").arg(x).arg(y).arg(offset);
                        // The disc itself, its catchlight aside.
                        if (d <= radius - 0.5f && redLead(before, x, y) > irisLead + 6)
                            QVERIFY2(redLead(img, x, y) <= irisLead + 6, qPrintable(at + " keeps its red"));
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
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<Rgb>("iris");
        const Rgb lightBrown{140, 85, 70}, hazel{150, 110, 80};
        QTest::newRow("orange-red, light brown iris") << Rgb{235, 105, 30} << lightBrown;
        QTest::newRow("orange-red, hazel iris") << Rgb{235, 105, 30} << hazel;
        QTest::newRow("deep red, light brown iris") << Rgb{200, 40, 45} << lightBrown;
    }

    void aSoftRimFadesIntoALightIris()
    {
        QFETCH(Rgb, red);
        QFETCH(Rgb, iris);
        const float radius = 6, soft = 3;
        const float irisLuma = 0.299f * iris.r + 0.587f * iris.g + 0.114f * iris.b;
        const TestImage plain = face(iris, iris, 0, 0, 0, kDarkLash);
        TestImage img = plain;
        drawFlashPupils(img, red, radius, 0, 0, soft);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        int rim = 0;
        for (int ex : kEyeX)
            for (int y = kEyeY - kIris; y <= kEyeY + kIris; ++y)
                for (int x = ex - kIris; x <= ex + kIris; ++x) {
                    // How much of the pixel the pupil covers, as drawn.
                    const float d = std::hypot(x + 0.5f - (ex + 0.5f), y + 0.5f - (kEyeY + 0.5f));
                    const float cover = std::clamp((radius - d) / soft + 0.5f, 0.0f, 1.0f);
                    if (cover < 0.15f || cover > 0.85f)
                        continue;
                    ++rim;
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
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("gazeY");
        QTest::addColumn<float>("radius");
        QTest::addColumn<Rgb>("lid");
        QTest::newRow("pink-red at 1.3 times, under a brownish pink lid")
            << Rgb{200, 148, 152} << -5.0f << 5.0f << Rgb{109, 81, 74};
        QTest::newRow("pink-red at 1.3 times, its catchlight under a pale pink lid")
            << Rgb{200, 148, 152} << -6.0f << 4.0f << Rgb{170, 130, 118};
    }

    void aLidThatLooksLikeAPupilsRimKeepsItsColour()
    {
        QFETCH(Rgb, red);
        QFETCH(float, gazeY);
        QFETCH(float, radius);
        QFETCH(Rgb, lid);
        const TestImage plain = face(kDarkIris, kDarkIris, 0, 0, gazeY, lid);
        TestImage img = plain;
        drawFlashPupils(img, red, radius, 0, gazeY);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = QStringLiteral("%1,%2").arg(x).arg(y);
                bool flashed = false;
                for (int c = 0; c < 3; ++c)
                    flashed = flashed || before.get(x, y, c) != plain.get(x, y, c);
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
        QTest::addColumn<Rgb>("lid");
        QTest::addColumn<Rgb>("corner");
        QTest::addColumn<float>("lidFrom"); // of the opening's half-height below its middle
        QTest::newRow("mauve lower lid and purple outer corner")
            << Rgb{151, 97, 95} << Rgb{112, 70, 72} << 0.5f;
        QTest::newRow("deeper mauve lid over half the opening")
            << Rgb{144, 89, 92} << Rgb{97, 62, 66} << 0.3f;
    }

    void aPinkPupilIsJudgedByItsEyeNotTheLidTheOutlineTakesIn()
    {
        QFETCH(Rgb, lid);
        QFETCH(Rgb, corner);
        QFETCH(float, lidFrom);
        const Rgb skin{172, 126, 116}, iris{58, 53, 50}, white{144, 121, 113};
        const float radius = 3.5f, gazeY = -2;
        TestImage plain = face(iris, iris, 0, 0, gazeY, kDarkLash, white, kIris, skin);
        for (int ex : kEyeX)
            for (int y = 0; y < plain.height; ++y)
                for (int x = 0; x < plain.width; ++x) {
                    const float dx = float(x - ex), dy = float(y - kEyeY);
                    if (!inEllipse(dx, dy, kHalfWidth, kHalfHeight) || std::hypot(dx, dy - gazeY) <= kIris)
                        continue;
                    // The outer corner, away from the nose.
                    if ((ex == kEyeX[0] ? -dx : dx) > kHalfWidth - 9)
                        plain.set(x, y, corner.r / 255, corner.g / 255, corner.b / 255);
                    else if (dy >= lidFrom * kHalfHeight)
                        plain.set(x, y, lid.r / 255, lid.g / 255, lid.b / 255);
                }
        TestImage img = plain;
        drawFlashPupils(img, {204, 152, 156}, radius, 0, gazeY);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = describePixel(before, img, x, y, 0);
                bool beyondRim = true;
                for (int ex : kEyeX)
                    beyondRim = beyondRim && std::hypot(float(x - ex), float(y - kEyeY) - gazeY) > radius + 3;
                if (beyondRim) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                } else if (partAt(x, y, radius - 1.5f, 0, gazeY) == Part::Pupil) {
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
        QTest::addColumn<QRect>("patch"); // about each eye's middle
        QTest::newRow("pink at 1.4 times") << Rgb{205, 140, 145} << QRect(4, 2, 7, 4);
        QTest::newRow("pale pink at 1.4 times") << Rgb{215, 150, 155} << QRect(4, 2, 7, 4);
    }

    void thePupilNotAPinkPatchBesideItIsCorrected()
    {
        QFETCH(Rgb, pink);
        QFETCH(QRect, patch);
        const float radius = 3;
        TestImage img = face(kDarkIris, kDarkIris, 0, 0, -3, kDarkLash);
        for (int ex : kEyeX)
            for (int y = kEyeY + patch.top(); y <= kEyeY + patch.bottom(); ++y)
                for (int x = ex + patch.left(); x <= ex + patch.right(); ++x)
                    img.set(x, y, pink.r / 255, pink.g / 255, pink.b / 255);
        drawFlashPupils(img, {200, 40, 45}, radius, 0, -3);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        for (int ex : kEyeX) {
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
        QTest::addColumn<int>("slope"); // rows the margin climbs toward the outer corner
        QTest::addColumn<float>("gazeX");
        QTest::newRow("margin climbing outward, gaze ahead") << 4 << 0.0f;
        QTest::newRow("margin falling outward, gaze aside") << -4 << 2.0f;
    }

    void aPalePupilAboveAPinkLidMarginIsTheOneCorrected()
    {
        QFETCH(int, slope);
        QFETCH(float, gazeX);
        // A ruddy face's skin, a dark iris, the lashes' shadow along the
        // lower lid and the margin's pink, as a portrait's flash showed them.
        const Rgb skin{185, 112, 100}, iris{45, 30, 28}, shadow{62, 34, 30}, margin{194, 127, 121};
        const float radius = 3, gazeY = -2, irisRadius = 7;
        TestImage img = face(iris, iris, 0, gazeX, gazeY, kDarkLash, kWhite, irisRadius, skin);
        // Twelve pixels along, three rows thick, climbing `slope` rows, in a
        // band of shadow two pixels wider each way.
        auto marginAt = [&](int x, int y, int widen) {
            for (int ex : kEyeX) {
                const int along = x - (ex - 4);
                if (along < -widen || along >= 12 + widen)
                    continue;
                const int step = std::clamp(along, 0, 11);
                const int top = kEyeY + 5 - (slope * step) / 11 + std::min(slope, 0);
                if (y >= top - widen && y < top + 3 + widen)
                    return true;
            }
            return false;
        };
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (marginAt(x, y, 0))
                    img.set(x, y, margin.r / 255, margin.g / 255, margin.b / 255);
                else if (marginAt(x, y, 2) && partAt(x, y, 0, gazeX, gazeY, irisRadius) != Part::Skin)
                    img.set(x, y, shadow.r / 255, shadow.g / 255, shadow.b / 255);
        drawFlashPupils(img, {196, 151, 148}, radius, gazeX, gazeY);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = describePixel(before, img, x, y, 0);
                if (marginAt(x, y, 0)) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c),
                                 qPrintable(at + ": the lid changed"));
                } else if (partAt(x, y, radius - 1.5f, gazeX, gazeY) == Part::Pupil) {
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
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<QRect>("patch"); // about each eye's middle
        QTest::newRow("red spot at the rim") << Rgb{200, 40, 45} << QRect(16, -2, 5, 5);
        QTest::newRow("dark red lid margin over the iris") << Rgb{48, 8, 7} << QRect(-2, -8, 4, 2);
    }

    void redAtTheRimOfTheOpeningIsLeftAlone()
    {
        QFETCH(Rgb, red);
        QFETCH(QRect, patch);
        TestImage img = face(kDarkPupil, kDarkIris, 4);
        for (int ex : kEyeX)
            for (int y = kEyeY + patch.top(); y <= kEyeY + patch.bottom(); ++y)
                for (int x = ex + patch.left(); x <= ex + patch.right(); ++x)
                    img.set(x, y, red.r / 255, red.g / 255, red.b / 255);
        const TestImage before = img;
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
        constexpr Rgb skin{110, 85, 73}, white{172, 163, 158}, iris{52, 34, 24};
        // The pupil and its glow, a pixel each, about the iris's middle.
        struct Spot {
            int dx, dy;
            Rgb c;
        };
        const Spot pupil[] = {
            {0, -1, {219, 98, 31}},    {0, 0, {235, 105, 30}},    {1, 0, {87, 43, 44}},
            {-1, -1, {246, 198, 168}}, {-2, -1, {231, 198, 182}}, {-1, 0, {252, 147, 85}},
            {-2, 0, {233, 142, 90}},   {-2, 1, {140, 72, 21}},    {-1, 1, {159, 74, 29}},
        };
        const int cx = 20, cy = 12;
        const float halfWidth = 9, halfHeight = 4, irisRadius = 3.8f;
        TestImage img(40, 24);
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
        QCOMPARE(correctInOpening(img, float(cx), float(cy), halfWidth, halfHeight, 2), 1);
        const float irisLead = iris.r - std::max(iris.g, iris.b);
        // Red as an eye shows it: well above the iris's own red.
        const float redAbove = irisLead + 25;
        for (const Spot &s : pupil)
            if (showsRed(before, cx + s.dx, cy + s.dy, redAbove))
                QVERIFY2(!showsRed(img, cx + s.dx, cy + s.dy, redAbove),
                         qPrintable(lumetta::test::pixelChange(before, img, cx + s.dx, cy + s.dy) +
                                    " keeps its red"));
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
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
        const TestImage before = img;
        // The pupil as the search in its eye gives it: its middle, its
        // radius and the eye's own red (a lead of 13).
        ReRegion pupil{};
        pupil.centreX = 10;
        pupil.centreY = 10;
        pupil.radius = 2;
        pupil.x = 8;
        pupil.y = 8;
        pupil.width = pupil.height = 5;
        pupil.score = 100;
        pupil.referenceWidth = n;
        pupil.referenceHeight = n;
        pupil.eyeFloor = 14;
        ReListHead regions;
        ReListInit(&regions);
        QCOMPARE(ReListInsert(&regions, &pupil), RE_OK);
        const RedEyeImageDesc d = describe(img);
        QCOMPARE(correctEveryRegion(d, &regions), 1);
        const float redAbove = 30;
        int red = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                const float r = std::hypot(float(x - 10), float(y - 10));
                if (r <= 2 && showsRed(before, x, y, redAbove)) {
                    ++red;
                    QVERIFY2(!showsRed(img, x, y, redAbove), qPrintable(at + " keeps its red"));
                } else if (r >= 7) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                }
            }
        QVERIFY(red >= 6);
    }

    void aPupilHalfUnderItsGlowLosesAllItsRed()
    {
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
        const float halfWidth = 6, halfHeight = 3;
        TestImage img = photoPatch(patch, ox, oy, 40, 24, Rgb{116, 80, 62});
        const TestImage before = img;
        QCOMPARE(correctInOpening(img, float(cx), float(cy), halfWidth, halfHeight, 2), 1);
        // Red as an eye shows it: well above a dark iris's own red.
        const float redAbove = 43;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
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
        TestImage img = photoPatch(patch, ox, oy, 40, 28, Rgb{120, 86, 66});
        const TestImage before = img;
        QCOMPARE(correctInOpening(img, float(cx) - 1.5f, float(cy), 7.5f, 3, 2.25f), 1);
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
        QTest::newRow("pink") << QVector<Rgb>{{230, 205, 204}, {235, 170, 172}, {164, 84, 87}, {60, 28, 25},
                                              {196, 97, 102},  {227, 112, 119}, {148, 79, 82}};
        QTest::newRow("red") << QVector<Rgb>{{228, 204, 201}, {228, 168, 163}, {156, 80, 76}, {58, 27, 23},
                                             {186, 93, 89},   {215, 107, 102}, {141, 76, 72}};
    }

    void theSkinPastALidMarginThatPassesForRedKeepsItsColour()
    {
        QFETCH(QVector<Rgb>, pupil);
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
        for (int k = 0; k < pupil.size(); ++k)
            patch[cells[k].y()][cells[k].x()] = pupil[k];
        const int ox = 9, oy = 6, px = ox + 10, py = oy + 7;
        TestImage img = photoPatch(patch, ox, oy, 40, 28, Rgb{120, 86, 66});
        const TestImage before = img;
        QCOMPARE(correctInOpening(img, float(px + 2), float(py), 7.5f, 2.5f, 2.25f), 1);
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
        const int ox = 14, oy = 4, px = ox + 12, py = oy + 8;
        const float cx = float(ox) + 4.5f, cy = float(oy + 7), halfWidth = 13.5f, halfHeight = 6;
        TestImage img = photoPatch(patch, ox, oy, 40, 24, Rgb{160, 101, 84});
        const TestImage before = img;
        QCOMPARE(correctInOpening(img, cx, cy, halfWidth, halfHeight, 3.9f), 1);
        // Red as the pale pupil shows it, well above the iris's.
        const float redAbove = 30;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                if (std::hypot(float(x - px), float(y - py)) <= 3 && showsRed(before, x, y, redAbove))
                    QVERIFY2(!showsRed(img, x, y, redAbove), qPrintable(at + " keeps its red"));
                else if (!inEllipse(float(x) - cx, float(y) - cy, halfWidth, halfHeight))
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
            }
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
        const TestImage before = img;
        QCOMPARE(correctInOpening(img, 18.5f, 11, 13.5f, 6, 3.9f), 1);
        // The pupil's middle, and the rows of the lid's skin a pixel past
        // its disc.
        const int cx = 26, cy = 12, lid = 16;
        const float redAbove = 43;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                if (std::hypot(float(x - cx), float(y - cy)) <= 2 && showsRed(before, x, y, redAbove))
                    QVERIFY2(!showsRed(img, x, y, redAbove), qPrintable(at + " keeps its red"));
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
        constexpr int pw = 38, ph = 23;
        // clang-format off
        const Rgb patch[ph][pw] = {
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
        TestImage img = photoPatch(patch, 0, 0, pw, ph, Rgb{120, 86, 66});
        const TestImage before = img;
        QCOMPARE(correctInOpening(img, 18.5f, 12.5f, 15.5f, 4.5f, 4.1f), 1);
        verifyPupilClearedKeeping(before, img, 20, 9, 21, 5);
    }

    // A small pupil a flash lit pink under a pale lid, the catchlight high in
    // it: the lid's skin two pixels above the catchlight lies beyond a
    // darker pixel of the lid's margin. Taken for a blend of the pupil's red
    // with the iris and the catchlight's white it would pass for the pupil's
    // soft rim, but the white reaches it through no pixel as light as
    // itself. The pupil loses its red; that skin keeps its colour.
    void lidSkinBeyondADarkerMarginTwoStepsFromTheCatchlightKeepsItsColour()
    {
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
        const TestImage before = img;
        QCOMPARE(correctInOpening(img, 19.0f, 11.5f, 12.0f, 4.5f, 3.75f), 1);
        verifyPupilClearedKeeping(before, img, 20, 10, 20, 6);
    }

    void anOpeningWithoutItsRecordIsRefused()
    {
        TestImage img = face(kDarkPupil, kDarkIris, 4);
        const RedEyeImageDesc d = describe(img);
        ReListHead found;
        ReListInit(&found);
        QCOMPARE(ReDetectAutoEx(&d, nullptr, nullptr, nullptr, nullptr, 0x7000000 | RE_DETECT_IN_EYE, &found),
                 int32_t(RE_ERR_ARGUMENT));
        ReEyeOpening o = {};
        o.size = 8;
        QCOMPARE(ReDetectAutoEx(&d, nullptr, &o, nullptr, nullptr, 0x7000000 | RE_DETECT_IN_EYE, &found),
                 int32_t(RE_ERR_ARGUMENT));
        QVERIFY(ReListNext(&found, nullptr) == nullptr);
    }
};

QTEST_APPLESS_MAIN(TestRedEyeInEye)
#include "tst_redeyeineye.moc"
