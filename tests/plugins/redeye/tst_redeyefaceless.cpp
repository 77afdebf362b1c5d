// Red-eye in a photo where no face is found, through the library's exported
// functions as the analysis calls them then (the whole photo searched, no
// eye given): in a close-up of two eyes, flash pupils (pink-red at 1.3 times
// green and blue, deep red, orange-red, each with a catchlight, whose glow
// keeps no red either) turn dark and nothing
// beyond them changes; red round things that are no pupils (berries among
// leaves, lights on dark however warm, red dots on skin) keep every pixel, and so does
// a lone pupil whose other eye is only a red spot on skin.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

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

constexpr Rgb kLash{60, 42, 36};
constexpr Rgb kPinkRed{202, 150, 154}; // red 1.3 times green and blue
constexpr Rgb kDeepRed{196, 42, 40};
// The faintest red a flash leaves: a plain red 1.3 times green and blue, so
// that the rounding of its levels and its blends with the catchlight and
// the iris put many of its pixels just under that.
constexpr Rgb kFaintRed{186, 143, 140};
constexpr Rgb kOrangeRed{235, 105, 30};
// Orange-reds at 2 and 3 times green and blue.
constexpr Rgb kOrangeRedTwice{230, 115, 48}, kOrangeRedThrice{234, 78, 14};
constexpr int kEyeX[2] = {90, 230}, kEyeY = 70;
constexpr float kHalfWidth = 34, kHalfHeight = 15, kIris = 13, kPupil = 7;

bool inEllipse(float dx, float dy, float a, float b)
{
    return (dx / a) * (dx / a) + (dy / b) * (dy / b) <= 1.0f;
}

// How much of a disc of `radius` about (cx, cy) covers pixel (x, y), its rim
// soft over a pixel and a half as a lens draws it, or over `soft` pixels.
float cover(int x, int y, float cx, float cy, float radius, float soft = 1.5f)
{
    return std::clamp((radius - std::hypot(x + 0.5f - cx, y + 0.5f - cy)) / soft + 0.5f, 0.0f, 1.0f);
}

void blend(float (&c)[3], const Rgb &to, float a)
{
    c[0] += a * (to.r - c[0]);
    c[1] += a * (to.g - c[1]);
    c[2] += a * (to.b - c[2]);
}

// A close-up of two eyes, 320 x 140, as a photo cropped to them shows them
// (no nose, no mouth, so no face is found): skin, each eye's white with its
// upper lash line, an iris and in it a flash pupil of the given red,
// brightest in the middle, with a white catchlight off its middle; the
// pupil's rim blurred into the iris over `soft` pixels. A photo enlarged
// further shows a larger pupil (pupilRadius) in a thinner ring of iris. A
// face lit from aside leaves the right eye's white in shadow (rightWhite).
// Eyes looking up raise iris and pupil (`raise` pixels) under the upper
// lid; a wide catchlight (glowRadius) lifts the pupil's red `glowLift` of
// the way to white round it. The right pupil is rightPupilRadius across
// when that is given, as when the lids or a turn of the face narrow one.
TestImage eyesCloseUp(const Rgb (&pupil)[2], const Rgb (&iris)[2], float soft = 1.5f,
                      float pupilRadius = kPupil, const Rgb &rightWhite = kWhite, float raise = 0,
                      float glowRadius = 0, float glowLift = 0, float rightPupilRadius = 0)
{
    TestImage img(320, 140);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        float c[3] = {kSkin.r, kSkin.g, kSkin.b};
        for (int k = 0; k < 2; ++k) {
            const float dx = float(x - kEyeX[k]), dy = float(y - kEyeY);
            if (dy < 0 && inEllipse(dx, dy, kHalfWidth + 2, kHalfHeight + 2) &&
                !inEllipse(dx, dy, kHalfWidth, kHalfHeight))
                blend(c, kLash, 1.0f);
            if (!inEllipse(dx, dy, kHalfWidth, kHalfHeight))
                continue;
            blend(c, k == 1 ? rightWhite : kWhite, 1.0f);
            const float cx = kEyeX[k] + 0.5f, cy = kEyeY + 0.5f - raise;
            blend(c, iris[k], cover(x, y, cx, cy, kIris));
            const float radius = k == 1 && rightPupilRadius > 0 ? rightPupilRadius : pupilRadius;
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            const float light = std::clamp(1.08f - 0.3f * d * d, 0.7f, 1.08f);
            const Rgb lit{std::min(255.0f, pupil[k].r * light), pupil[k].g * light, pupil[k].b * light};
            const float inPupil = cover(x, y, cx, cy, radius, soft);
            blend(c, lit, inPupil);
            if (glowRadius > 0)
                blend(c, {250, 248, 245},
                      glowLift * inPupil *
                          cover(x, y, cx - 0.35f * radius, cy - 0.3f * radius, glowRadius, 0.8f));
            blend(c, {250, 248, 245}, cover(x, y, cx - 2.5f, cy - 2.0f, 1.2f));
        }
        r = c[0] / 255;
        g = c[1] / 255;
        b = c[2] / 255;
    });
    return img;
}

// How far pixel (x, y) lies from the middle of the nearer eye of the close-up.
float fromNearestEye(int x, int y)
{
    float d = 1e9f;
    for (int ex : kEyeX)
        d = std::min(d, std::hypot(x + 0.5f - (ex + 0.5f), y + 0.5f - (kEyeY + 0.5f)));
    return d;
}

// Whether every pixel farther than `reach` from both eyes' middles keeps its
// values (the iris beyond a pupil's soft edge, the whites, lashes, skin).
bool keptBeyond(const TestImage &img, const TestImage &before, float reach, QString &where)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (fromNearestEye(x, y) > reach && img.get(x, y, c) != before.get(x, y, c)) {
                    where = QStringLiteral("%1,%2 changed").arg(x).arg(y);
                    return false;
                }
    return true;
}

// Whether the middle of each pupil of the close-up turned dark (its red
// below a third of full scale) and every pixel beyond the pupils' soft
// edges (`reach` from their middles) kept its values.
bool darkWithinTheirEdges(const TestImage &img, const TestImage &before, QString &where,
                          float reach = kPupil + 3)
{
    for (int ex : kEyeX)
        if (!(img.get(ex + 2, kEyeY + 2, 0) < 0.35f)) {
            where = QStringLiteral("%1,%2 keeps a red of %3")
                        .arg(ex + 2)
                        .arg(kEyeY + 2)
                        .arg(img.get(ex + 2, kEyeY + 2, 0));
            return false;
        }
    return keptBeyond(img, before, reach, where);
}

// The whole photo searched as the analysis does without a face, and every
// region found corrected, each taken `narrowedBy` pixels narrower than the
// search made it (a disc short of its pupil's red) and its middle moved
// `loweredBy` pixels down (a disc off its pupil's middle, as a pupil partly
// under the lid may leave it). Returns the regions found.
int correctWithoutFaces(TestImage &img, int narrowedBy = 0, int loweredBy = 0)
{
    const RedEyeImageDesc d = describe(img);
    ReListHead found;
    ReListInit(&found);
    if (ReDetectAutoEx(&d, nullptr, nullptr, nullptr, nullptr, 0x7000000, &found) != RE_OK)
        return -1;
    for (ReRegion *r = ReListNext(&found, nullptr); r; r = ReListNext(&found, r)) {
        r->radius -= narrowedBy;
        r->centreY += loweredBy;
    }
    return correctEveryRegion(d, &found);
}

// The close-up, pink-red pupils in brown irises, with `patch` (ph rows of pw
// pixels of a photo's eye) laid over its right eye, the patch's column
// `col`, row `row` on the drawn pupil's middle, and the patch's rows lidFrom
// to lidTo running on leftward to the eye's inner corner as their first
// pixel (a lower lid's line). Both pupils are found, the patch's pupil red
// within 6.5 pixels of (cx, cy) loses its red and nothing past the irises
// changes.
void patchedPupilTurnsDark(const Rgb *patch, int pw, int ph, int col, int row, float cx, float cy,
                           int lidFrom = 0, int lidTo = -1)
{
    const int px0 = kEyeX[1] - col, py0 = kEyeY - row;
    const Rgb brown{70, 52, 40};
    TestImage img = eyesCloseUp({kPinkRed, kPinkRed}, {brown, brown});
    auto set = [&](int x, int y, const Rgb &c) { img.set(x, y, c.r / 255, c.g / 255, c.b / 255); };
    for (int y = lidFrom; y <= lidTo; ++y)
        for (int x = kEyeX[1] - static_cast<int>(kHalfWidth) - 4; x < px0; ++x)
            set(x, py0 + y, patch[y * pw]);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            set(px0 + x, py0 + y, patch[y * pw + x]);
    const TestImage before = img;
    QCOMPARE(correctWithoutFaces(img), 2);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const Rgb &c = patch[y * pw + x];
            const bool pupilRed = std::hypot(x - cx, y - cy) <= 6.5f && c.r >= 1.3f * std::max(c.g, c.b) &&
                                  c.r >= std::max(c.g, c.b) + 25;
            QVERIFY2(
                !pupilRed || redLead(img, px0 + x, py0 + y) < 20,
                qPrintable(lumetta::test::pixelChange(before, img, px0 + x, py0 + y) + " keeps its red"));
        }
    QString where;
    QVERIFY2(keptBeyond(img, before, kIris, where), qPrintable(where));
}

// The close-up's two eyes, deep red flash pupils and all, printed on
// `ground`: its skin shows only in the rows from skinTop to skinBottom.
TestImage eyesPrintedOn(const Rgb &ground, int skinTop = 1, int skinBottom = 0)
{
    TestImage img = eyesCloseUp({kDeepRed, kDeepRed}, {Rgb{70, 52, 40}, Rgb{70, 52, 40}});
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if ((y < skinTop || y > skinBottom) &&
                std::lround(255 * img.get(x, y, 0)) == std::lround(kSkin.r) &&
                std::lround(255 * img.get(x, y, 1)) == std::lround(kSkin.g) &&
                std::lround(255 * img.get(x, y, 2)) == std::lround(kSkin.b))
                img.set(x, y, ground.r / 255, ground.g / 255, ground.b / 255);
    return img;
}

// Round red things on a 320 x 140 ground, drawn by `paint` over `ground`.
TestImage scene(const Rgb &ground, const std::function<void(int, int, float (&)[3])> &paint)
{
    TestImage img(320, 140);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        float c[3] = {ground.r, ground.g, ground.b};
        paint(x, y, c);
        r = std::clamp(c[0], 0.0f, 255.0f) / 255;
        g = std::clamp(c[1], 0.0f, 255.0f) / 255;
        b = std::clamp(c[2], 0.0f, 255.0f) / 255;
    });
    return img;
}

} // namespace

Q_DECLARE_METATYPE(Rgb)
Q_DECLARE_METATYPE(TestImage)

class TestRedEyeFaceless : public QObject
{
    Q_OBJECT

  private slots:
    void flashPupilsOfAnEyesCloseUpTurnDark_data()
    {
        QTest::addColumn<Rgb>("left");
        QTest::addColumn<Rgb>("right");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<float>("soft");
        QTest::addColumn<Rgb>("rightWhite");
        QTest::addColumn<Rgb>("rightIris");
        const Rgb brown{70, 52, 40}, greyBlue{118, 126, 132};
        // A white in shadow under warm light: as tinted as the skin, darker.
        const Rgb shaded{165, 125, 105};
        // A dark iris as a compressed photo keeps it: near black, the little
        // it shows a red (some 25 levels above green and blue).
        const Rgb nearBlack{27, 2, 1};
        auto row = [](const char *name, const Rgb &left, const Rgb &right, const Rgb &iris, float soft,
                      const Rgb &rightWhite = kWhite, const Rgb *rightIris = nullptr) {
            QTest::newRow(name) << left << right << iris << soft << rightWhite
                                << (rightIris ? *rightIris : iris);
        };
        row("pink-red and deep red, brown irises", kPinkRed, kDeepRed, brown, 1.5f);
        row("pink-red and deep red, grey-blue irises", kPinkRed, kDeepRed, greyBlue, 1.5f);
        row("both pink-red, grey-blue irises", kPinkRed, kPinkRed, greyBlue, 1.5f);
        row("both deep red, brown irises", kDeepRed, kDeepRed, brown, 1.5f);
        row("both orange-red, brown irises", kOrangeRed, kOrangeRed, brown, 1.5f);
        // Only the left eye's white shows as a white.
        row("both deep red, brown irises, one white in shadow", kDeepRed, kDeepRed, brown, 1.5f, shaded);
        row("both pink-red, grey-blue irises, one white in shadow", kPinkRed, kPinkRed, greyBlue, 1.5f,
            shaded);
        // The near-black iris is no part of its pupil: the two pupils are alike.
        row("both pink-red, a brown and a near-black iris", kPinkRed, kPinkRed, brown, 1.5f, kWhite,
            &nearBlack);
        row("both deep red, a brown and a near-black iris", kDeepRed, kDeepRed, brown, 1.5f, kWhite,
            &nearBlack);
        // Blurred into the iris, as an enlarged photo shows them: an orange
        // pupil then has more blue than a seventh of its red through most of
        // its disc, and a rim fading below the red a bright orange has.
        row("both orange-red, blurred, brown irises", kOrangeRed, kOrangeRed, brown, 3.0f);
        row("both deep red, blurred, brown irises", kDeepRed, kDeepRed, brown, 3.5f);
        // The glow round the catchlight lifts the orange the flash lit most,
        // the middle's, toward white: brighter than the pupil's mean red.
        row("both orange-red at 2 times, blurred, brown irises", kOrangeRedTwice, kOrangeRedTwice, brown,
            3.5f);
        row("both orange-red at 3 times, blurred, brown irises", kOrangeRedThrice, kOrangeRedThrice, brown,
            3.5f);
    }

    void flashPupilsOfAnEyesCloseUpTurnDark()
    {
        QFETCH(Rgb, left);
        QFETCH(Rgb, right);
        QFETCH(Rgb, iris);
        QFETCH(float, soft);
        QFETCH(Rgb, rightWhite);
        QFETCH(Rgb, rightIris);
        TestImage img = eyesCloseUp({left, right}, {iris, rightIris}, soft, kPupil, rightWhite);
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const float d = fromNearestEye(x, y);
                const QString at = QStringLiteral("%1,%2").arg(x).arg(y);
                if (d <= kPupil - 1) {
                    // The pupil keeps no red, its catchlight aside.
                    const float lead = redLead(img, x, y);
                    QVERIFY2(lead < 20 || redLead(before, x, y) < 20,
                             qPrintable(at + QStringLiteral(" keeps a red lead of %1").arg(lead)));
                }
            }
        // The iris beyond the pupil's soft edge, the whites, the lashes and
        // the skin keep every value.
        QString where;
        QVERIFY2(keptBeyond(img, before, kPupil + 3, where), qPrintable(where));
        // Dark: the middle of each pupil below a third of full scale.
        for (int ex : kEyeX)
            QVERIFY2(img.get(ex + 2, kEyeY + 2, 0) < 0.35f,
                     qPrintable(QString::number(img.get(ex + 2, kEyeY + 2, 0))));
    }

    // Pupils of the faintest red a flash leaves in brown irises, many of
    // whose pixels fall just under 1.3 times green and blue: each is found
    // whole, as one pupil, not as the scattered parts of it that reach that
    // red (of unlike sizes, no pair, or a part the search in the eye takes
    // for the pupil). Both lose their red and nothing beyond their soft
    // edges changes.
    void faintPupilsLoseTheirRed()
    {
        const Rgb brown{70, 52, 40};
        TestImage img = eyesCloseUp({kFaintRed, kFaintRed}, {brown, brown});
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        // Each pupil keeps at most a tenth of its red (25 levels and 1.2
        // times above green and blue): a catchlight's blurred edge may.
        auto red = [](const TestImage &t, int x, int y) {
            return redLead(t, x, y) >= 25 &&
                   t.get(x, y, 0) >= 1.2f * std::max(t.get(x, y, 1), t.get(x, y, 2));
        };
        for (int ex : kEyeX) {
            int was = 0, is = 0;
            for (int y = kEyeY - 10; y <= kEyeY + 10; ++y)
                for (int x = ex - 10; x <= ex + 10; ++x)
                    if (std::hypot(x - ex, y - kEyeY) <= kPupil + 1) {
                        was += red(before, x, y);
                        is += red(img, x, y);
                    }
            QVERIFY2(was > 0 && is * 10 <= was,
                     qPrintable(QStringLiteral("%1 of %2 red pixels left").arg(is).arg(was)));
        }
        QString where;
        QVERIFY2(keptBeyond(img, before, kPupil + 3, where), qPrintable(where));
    }

    // A pink pupil in a reddish-brown iris as light as the pupil's rim and
    // nearly as red in plain red: the search in its own eye takes the iris
    // beside it for a lid's crease, but the other eye's pupil, alike in size
    // and red and found in its eye, makes it that eye's partner. Both turn
    // dark and nothing beyond their soft edges changes.
    void aPinkPupilInAReddishBrownIrisTurnsDarkBesideItsPartner()
    {
        const Rgb reddishBrown{130, 86, 78}, brown{70, 52, 40};
        TestImage img = eyesCloseUp({kPinkRed, kPinkRed}, {reddishBrown, brown});
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        QString where;
        QVERIFY2(darkWithinTheirEdges(img, before, where), qPrintable(where));
    }

    // One flash pupil, and where the other eye would be only skin with a
    // round spot of the same red on it: the spot is alike in size and red
    // and has skin around it, but no iris darker than itself rings it, so
    // the pupil found in its eye makes it no partner. Nothing changes.
    // A pink pupil resting on a lower lid as pink as itself, beside a
    // smaller pupil of the same red: the pupil and the lid make one blob
    // taller than it is wide and larger than the other pupil, which the
    // search in its eye takes whole. Lids cover a pupil, they add nothing to
    // it: the blob is no partner of the smaller pupil, and nothing beyond
    // the pupils' soft edges (the lid) changes.
    void aPupilOnAPinkLowerLidIsNoPartnerOfASmallerOne_data()
    {
        QTest::addColumn<float>("lidDown");
        QTest::newRow("lid 7 pixels below the pupil's middle") << 7.0f;
        QTest::newRow("lid 9 pixels below the pupil's middle") << 9.0f;
    }

    void aPupilOnAPinkLowerLidIsNoPartnerOfASmallerOne()
    {
        QFETCH(float, lidDown);
        const Rgb brown{70, 52, 40}, pink{225, 150, 150};
        const float right = 7;
        TestImage img = eyesCloseUp({pink, pink}, {brown, brown}, 1.5f, 5, kWhite, 0, 0, 0, right);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (inEllipse(x - kEyeX[1], y - kEyeY - lidDown, 8, 5))
                    img.set(x, y, 200 / 255.0f, 128 / 255.0f, 128 / 255.0f);
        const TestImage before = img;
        correctWithoutFaces(img);
        QString where;
        QVERIFY2(keptBeyond(img, before, right + 2.5f, where), qPrintable(where));
    }

    // A deep red pupil joined below to a reddish lid of a duller red (its
    // red lead under half the pupil's, its middle 9 pixels below the
    // pupil's): the two make one blob larger than the other eye's pupil and
    // duller, no partner of it by size or red, while the search in that eye
    // parts the pupil from the lid. The pupils that search finds are a pair
    // alike in size and red: both turn dark, and the lid beyond the pupil's
    // soft edge keeps every pixel. So too when the flash lights the other
    // pupil's middle well brighter than its rim (from `rimFrom` pixels out
    // at `rimLight` of the light) in a dark iris: that pupil, found whole,
    // shows a duller red on the whole than the middle found in the lidded
    // eye, while their middles are alike.
    void aPupilJoinedToADullerRedLidTurnsDarkBesideItsPartner_data()
    {
        QTest::addColumn<Rgb>("lid");
        QTest::addColumn<float>("lidHalfWidth");
        QTest::addColumn<float>("lidHalfHeight");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<float>("soft");
        QTest::addColumn<float>("rimFrom");
        QTest::addColumn<float>("rimLight");
        const Rgb brown{70, 52, 40}, dark{24, 18, 16};
        QTest::newRow("lid 24 by 8 pixels")
            << Rgb{165, 100, 95} << 12.0f << 4.0f << brown << 1.5f << 0.0f << 1.0f;
        QTest::newRow("lid 22 by 8 pixels, darker")
            << Rgb{155, 92, 88} << 11.0f << 4.0f << brown << 1.5f << 0.0f << 1.0f;
        QTest::newRow("lid 18 by 10 pixels")
            << Rgb{160, 95, 90} << 9.0f << 5.0f << brown << 1.5f << 0.0f << 1.0f;
        QTest::newRow("other pupil's rim at half the light")
            << Rgb{165, 100, 95} << 12.0f << 4.0f << dark << 1.5f << 4.0f << 0.5f;
        QTest::newRow("other pupil's rim at 0.6 of the light")
            << Rgb{165, 100, 95} << 12.0f << 4.0f << dark << 1.5f << 4.0f << 0.6f;
        QTest::newRow("other pupil's softer rim at 0.7 of the light")
            << Rgb{165, 100, 95} << 12.0f << 4.0f << dark << 3.0f << 4.0f << 0.7f;
        QTest::newRow("other pupil's softer rim, from 5 pixels out, at half the light")
            << Rgb{165, 100, 95} << 12.0f << 4.0f << dark << 3.0f << 5.0f << 0.5f;
    }

    void aPupilJoinedToADullerRedLidTurnsDarkBesideItsPartner()
    {
        QFETCH(Rgb, lid);
        QFETCH(float, lidHalfWidth);
        QFETCH(float, lidHalfHeight);
        QFETCH(Rgb, iris);
        QFETCH(float, soft);
        QFETCH(float, rimFrom);
        QFETCH(float, rimLight);
        TestImage img = eyesCloseUp({kDeepRed, kDeepRed}, {iris, iris}, soft);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (inEllipse(x - kEyeX[1], y - kEyeY - 9, lidHalfWidth, lidHalfHeight) &&
                    fromNearestEye(x, y) > kPupil)
                    img.set(x, y, lid.r / 255, lid.g / 255, lid.b / 255);
                const float fromLeft = std::hypot(float(x - kEyeX[0]), float(y - kEyeY));
                if (rimFrom > 0 && fromLeft > rimFrom && fromLeft < kPupil + soft)
                    img.set(x, y, rimLight * img.get(x, y, 0), rimLight * img.get(x, y, 1),
                            rimLight * img.get(x, y, 2));
            }
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        QString where;
        QVERIFY2(darkWithinTheirEdges(img, before, where), qPrintable(where));
    }

    // Large pink pupils, each resting on a lower lid in warm shadow that
    // covers its lower edge: the lid (92,47,43) is as red as the pupil's
    // soft rim, so pupil and lid make one blob no larger than an iris,
    // joined along the lid's whole width, and no single level of red parts
    // them. Yet the red falls from the pupil into a dimmer line where the lid
    // meets it and rises again on the lid. Both pupils turn dark and the
    // lid beyond the pupil's soft edge keeps every pixel.
    void aPupilOnAShadowedLidAsRedAsItsRimTurnsDark_data()
    {
        QTest::addColumn<float>("radius");
        QTest::addColumn<float>("lidOver");
        QTest::addColumn<float>("lidHalfWidth");
        QTest::newRow("pupil 16 across, lid 20 wide over 2 rows of it") << 8.0f << 2.0f << 10.0f;
        QTest::newRow("pupil 16 across, lid 16 wide over 3 rows of it") << 8.0f << 3.0f << 8.0f;
        QTest::newRow("pupil 18 across, lid 20 wide over 3 rows of it") << 9.0f << 3.0f << 10.0f;
    }

    void aPupilOnAShadowedLidAsRedAsItsRimTurnsDark()
    {
        QFETCH(float, radius);
        QFETCH(float, lidOver);
        QFETCH(float, lidHalfWidth);
        const Rgb brown{70, 52, 40}, line{78, 44, 42}, lid{92, 47, 43};
        const float lidTop = kEyeY + radius - lidOver, lidHalfHeight = 4;
        TestImage img = eyesCloseUp({Rgb{200, 150, 150}, Rgb{200, 150, 150}}, {brown, brown}, 1.5f, radius);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                for (int ex : kEyeX)
                    if (y >= lidTop &&
                        inEllipse(x - ex, y - lidTop - lidHalfHeight + 1, lidHalfWidth, lidHalfHeight)) {
                        const Rgb &c = y < lidTop + 3 ? line : lid;
                        img.set(x, y, c.r / 255, c.g / 255, c.b / 255);
                    }
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        QString where;
        QVERIFY2(darkWithinTheirEdges(img, before, where, radius + 3), qPrintable(where));
    }

    void aRedSpotOnSkinIsNoPartnerOfAPupil()
    {
        const Rgb brown{70, 52, 40};
        TestImage img = eyesCloseUp({kPinkRed, kPinkRed}, {brown, brown});
        for (int y = 0; y < img.height; ++y)
            for (int x = kEyeX[1] - 40; x < img.width; ++x) {
                float c[3] = {kSkin.r, kSkin.g, kSkin.b};
                blend(c, kPinkRed, cover(x, y, kEyeX[1] + 0.5f, kEyeY + 0.5f, kPupil));
                img.set(x, y, c[0] / 255, c[1] / 255, c[2] / 255);
            }
        const TestImage before = img;
        correctWithoutFaces(img);
        QString where;
        QVERIFY2(keptBeyond(img, before, -1.0f, where), qPrintable(where));
    }

    // Red specks on the skin about the eyes (blemishes, a rash), as red as
    // the pupils and about as large, two of them nearer each pupil than its
    // other eye: a pattern's tiles would be as many, but the specks are
    // ringed by skin as light as they are, the pupils by a far darker iris.
    // The pupils turn dark, and the specks and all else beyond the pupils'
    // soft edges keep every pixel.
    void redSpecksOnTheSkinAboutTheEyesAreNoPatternOfPupils_data()
    {
        QTest::addColumn<QVector<QPoint>>("specks");
        QTest::addColumn<float>("speckRadius");
        QTest::newRow("below and above, between the eyes") << QVector<QPoint>{{180, 128}, {150, 12}} << 6.0f;
        QTest::newRow("below and above, smaller") << QVector<QPoint>{{130, 125}, {190, 15}} << 5.5f;
    }

    void redSpecksOnTheSkinAboutTheEyesAreNoPatternOfPupils()
    {
        QFETCH(QVector<QPoint>, specks);
        QFETCH(float, speckRadius);
        const Rgb brown{70, 52, 40};
        TestImage img = eyesCloseUp({kDeepRed, kDeepRed}, {brown, brown});
        for (const QPoint &at : specks)
            for (int y = at.y() - 8; y <= at.y() + 8; ++y)
                for (int x = at.x() - 8; x <= at.x() + 8; ++x) {
                    float c[3] = {255 * img.get(x, y, 0), 255 * img.get(x, y, 1), 255 * img.get(x, y, 2)};
                    blend(c, kDeepRed, cover(x, y, at.x() + 0.5f, at.y() + 0.5f, speckRadius));
                    img.set(x, y, c[0] / 255, c[1] / 255, c[2] / 255);
                }
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        QString where;
        QVERIFY2(darkWithinTheirEdges(img, before, where), qPrintable(where));
    }

    // A close-up enlarged further: large pupils whose soft rim spreads over
    // several pixels into a light reddish-brown iris, lighter than the
    // pupil's red, so that the rim's blends are the darkest pixels beside
    // it. Every pixel of the iris that stands clearly redder than the iris
    // itself loses that red, and nothing beyond the iris changes. So too
    // when the disc found falls two pixels short of the pupil's red, as on
    // photos whose flash dims a pupil toward its rim and the search takes
    // that dimmer red for iris (pupils of other sizes, softer rims), and when
    // it lies three pixels below the pupil's middle, leaving a rim of orange
    // in a dark red-brown iris above it, dimmer than any blend rule asks;
    // and when it lies both low and short, so that the pupil's rim runs on
    // past the soft edge of the disc found.
    void largeSoftPupilsLoseTheirRimsRed_data()
    {
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<float>("pupil");
        QTest::addColumn<float>("soft");
        QTest::addColumn<int>("narrowedBy");
        QTest::addColumn<int>("loweredBy");
        const Rgb lightBrown{140, 85, 70}, brown{70, 52, 40}, greyBlue{118, 126, 132},
            darkRedBrown{52, 22, 10};
        QTest::newRow("deep red, light brown irises") << kDeepRed << lightBrown << 10.0f << 3.5f << 0 << 0;
        QTest::newRow("deep red, hazel irises") << kDeepRed << Rgb{150, 110, 80} << 10.0f << 3.5f << 0 << 0;
        QTest::newRow("orange-red, light brown irises")
            << kOrangeRed << lightBrown << 10.0f << 3.5f << 0 << 0;
        QTest::newRow("deep red, light brown irises, found short")
            << kDeepRed << lightBrown << 10.0f << 3.5f << 2 << 0;
        QTest::newRow("pink-red, 7 pixels, grey-blue irises, found short")
            << kPinkRed << greyBlue << 7.0f << 3.0f << 2 << 0;
        QTest::newRow("pink-red, 8 pixels, grey-blue irises, found short")
            << kPinkRed << greyBlue << 8.0f << 4.0f << 2 << 0;
        QTest::newRow("orange-red, 8 pixels, brown irises, found short")
            << kOrangeRed << brown << 8.0f << 2.0f << 2 << 0;
        QTest::newRow("orange-red, 8 pixels, dark red-brown irises, found low")
            << kOrangeRed << darkRedBrown << 8.0f << 2.0f << 0 << 3;
        QTest::newRow("orange-red, 10 pixels, dark red-brown irises, found low and short")
            << kOrangeRed << darkRedBrown << 10.0f << 3.0f << 2 << 3;
        QTest::newRow("deep red, 8 pixels, dark red-brown irises, found low and short")
            << kDeepRed << darkRedBrown << 8.0f << 2.0f << 2 << 3;
    }

    void largeSoftPupilsLoseTheirRimsRed()
    {
        QFETCH(Rgb, red);
        QFETCH(Rgb, iris);
        QFETCH(float, pupil);
        QFETCH(float, soft);
        QFETCH(int, narrowedBy);
        QFETCH(int, loweredBy);
        TestImage img = eyesCloseUp({red, red}, {iris, iris}, soft, pupil);
        const TestImage before = img;
        const float irisLead = iris.r - std::max(iris.g, iris.b);
        QCOMPARE(correctWithoutFaces(img, narrowedBy, loweredBy), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const float d = fromNearestEye(x, y);
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                if (d <= kIris && redLead(before, x, y) > irisLead + 25)
                    QVERIFY2(redLead(img, x, y) <= irisLead + 25, qPrintable(at + " keeps its red"));
                if (d > kIris + 1)
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
            }
    }

    // Pupils of other sizes, each pair a flash's red: narrowed to under a
    // third of their irises, their eyes 40 of their radii apart; or large,
    // enlarged from a blurred photo, their red fading into a dark iris over
    // most of the iris's width, every pixel of that fade redder than the
    // eye. The pupils turn dark (within darkWithin of the eyes' middles),
    // and nothing beyond keptBeyond changes.
    void pupilsOfOtherSizesTurnDark_data()
    {
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<float>("soft");
        QTest::addColumn<float>("pupil");
        QTest::addColumn<float>("darkWithin");
        QTest::addColumn<float>("keptBeyond");
        const Rgb brown{70, 52, 40}, darkGrey{34, 34, 34};
        QTest::newRow("small, deep red") << kDeepRed << brown << 1.5f << 3.5f << 2.5f << 6.5f;
        QTest::newRow("small, pink-red") << kPinkRed << brown << 1.5f << 3.5f << 2.5f << 6.5f;
        // A pupil narrowed to 2.5 mm, with the eyes 140 pixels apart: 50 of
        // its radii from the other, and its soft rim leaves a red blob over
        // 45 of the blob's radii from the other eye's.
        QTest::newRow("smaller, deep red") << kDeepRed << brown << 1.5f << 2.8f << 1.8f << 5.8f;
        QTest::newRow("smaller, pink-red") << kPinkRed << brown << 1.5f << 2.8f << 1.8f << 5.8f;
        QTest::newRow("large, deep red, fading over 6 pixels")
            << kDeepRed << darkGrey << 6.0f << 10.0f << 8.0f << kIris + 1;
        QTest::newRow("large, deep red, fading over 8 pixels")
            << kDeepRed << darkGrey << 8.0f << 10.0f << 8.0f << kIris + 1;
        QTest::newRow("large, pink-red, fading over 8 pixels")
            << kPinkRed << darkGrey << 8.0f << 10.0f << 8.0f << kIris + 1;
        // Its soft edge reaches two fifths of its radius past it, beyond the iris.
        QTest::newRow("larger, orange-red at 2 times, its catchlight's glow")
            << kOrangeRedTwice << brown << 1.5f << 10.4f << 9.4f << kIris + 3;
        QTest::newRow("larger, orange-red at 3 times, its catchlight's glow")
            << kOrangeRedThrice << brown << 1.5f << 10.4f << 9.4f << kIris + 3;
    }

    void pupilsOfOtherSizesTurnDark()
    {
        QFETCH(Rgb, red);
        QFETCH(Rgb, iris);
        QFETCH(float, soft);
        QFETCH(float, pupil);
        QFETCH(float, darkWithin);
        QFETCH(float, keptBeyond);
        TestImage img = eyesCloseUp({red, red}, {iris, iris}, soft, pupil);
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const float d = fromNearestEye(x, y);
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                if (d <= darkWithin)
                    QVERIFY2(redLead(img, x, y) < 20 || redLead(before, x, y) < 20,
                             qPrintable(at + " keeps its red"));
                else if (d > keptBeyond)
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
            }
    }

    // Two flash pupils of one red whose sizes differ by more than a pair
    // of red things alike would (left 5 pixels across, right 8): each is
    // found whole in its own eye, so both are the eyes' pupils, also when
    // the right eye's upper lid comes down to `lidCut` pixels above its
    // pupil's middle and cuts the pupil's top flat: its eye's search sets
    // the disc's middle a radius above its red's lowest row, higher than
    // the red's middle, yet it found that red whole. Both turn dark, and
    // nothing beyond their soft edges changes.
    void pupilsUnlikeInSizeTurnDark_data()
    {
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("lidCut");
        QTest::newRow("deep red") << kDeepRed << 0.0f;
        QTest::newRow("orange-red") << kOrangeRed << 0.0f;
        QTest::newRow("pink-red at 1.3 times") << kPinkRed << 0.0f;
        QTest::newRow("deep red, under the lid") << kDeepRed << 3.0f;
        QTest::newRow("orange-red at 3 times, under the lid") << kOrangeRedThrice << 3.0f;
    }

    void pupilsUnlikeInSizeTurnDark()
    {
        QFETCH(Rgb, red);
        QFETCH(float, lidCut);
        const Rgb brown{70, 52, 40};
        const float left = 5, right = 8;
        TestImage img = eyesCloseUp({red, red}, {brown, brown}, 1.5f, left, kWhite, 0, 0, 0, right);
        // The right upper lid's lash line, and the lid's skin above it.
        for (int y = 0; lidCut > 0 && y < img.height; ++y)
            for (int x = 160; x < img.width; ++x) {
                const float dx = float(x - kEyeX[1]), dy = float(y - kEyeY);
                if (dy < -lidCut && inEllipse(dx, dy, kHalfWidth + 2, kHalfHeight + 2)) {
                    const Rgb &c = dy >= -lidCut - 2 ? kLash : kSkin;
                    img.set(x, y, c.r / 255, c.g / 255, c.b / 255);
                }
            }
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const float radius = x < 160 ? left : right;
                const bool underLid = x >= 160 && lidCut > 0 && y - kEyeY < -lidCut;
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                if (fromNearestEye(x, y) <= radius - 1 && !underLid)
                    QVERIFY2(redLead(img, x, y) < 20 || redLead(before, x, y) < 20,
                             qPrintable(at + " keeps its red"));
                else if (fromNearestEye(x, y) > radius + 3)
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
            }
    }

    // Narrowed eyes (a smile, a squint): both lids cut each large pupil to a
    // slice of its middle nine rows, over twice as wide as tall, the upper
    // lid's lash line along its top. A pupil's lids cut it from above and
    // below, never from its sides: both slices are the pupils, lose their
    // red, and nothing past the irises changes.
    void pupilSlicesBetweenNarrowedLidsTurnDark_data()
    {
        QTest::addColumn<Rgb>("red");
        QTest::newRow("deep red") << kDeepRed;
        QTest::newRow("orange-red at 3 times") << kOrangeRedThrice;
    }

    void pupilSlicesBetweenNarrowedLidsTurnDark()
    {
        QFETCH(Rgb, red);
        const Rgb brown{70, 52, 40};
        const float pupil = 10;
        const int open = 4; // rows the lids leave open above and below the middle
        TestImage img = eyesCloseUp({red, red}, {brown, brown}, 1.5f, pupil);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                for (int ex : kEyeX) {
                    const int dx = x - ex, dy = y - kEyeY;
                    if (std::abs(dy) > open &&
                        inEllipse(float(dx), float(dy), kHalfWidth + 2, kHalfHeight + 2)) {
                        const Rgb &c = dy >= -open - 2 && dy < 0 ? kLash : kSkin;
                        img.set(x, y, c.r / 255, c.g / 255, c.b / 255);
                    }
                }
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                if (fromNearestEye(x, y) <= pupil - 1 && std::abs(y - kEyeY) <= open)
                    QVERIFY2(redLead(img, x, y) < 20 || redLead(before, x, y) < 20,
                             qPrintable(at + " keeps its red"));
                else if (fromNearestEye(x, y) > kIris)
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
            }
    }

    // A small red dot on light metal (a can's label) beside a red streak
    // along a dark edge, of one red, the streak nearly twice as wide as tall
    // as a pupil the lids cut: a flash leaves the broad iris around a small
    // pupil well darker than the pupil, while the metal rings the dot nearly
    // as light as itself, so the two are no pair of eyes and nothing
    // changes. The same streak beside a dot in a dark iris still is one.
    void aRedDotOnLightMetalIsNoPartnerOfARedStreak_data()
    {
        QTest::addColumn<Rgb>("aroundDot");
        QTest::addColumn<int>("corrected");
        QTest::newRow("dot on light metal") << Rgb{150, 152, 158} << 0;
        QTest::newRow("dot in a brown iris") << Rgb{70, 52, 40} << 2;
    }

    void aRedDotOnLightMetalIsNoPartnerOfARedStreak()
    {
        QFETCH(Rgb, aroundDot);
        QFETCH(int, corrected);
        const Rgb dark{40, 30, 26};
        const float left = 5, right = 8;
        TestImage img =
            eyesCloseUp({kDeepRed, kDeepRed}, {aroundDot, dark}, 1.5f, left, kWhite, 0, 0, 0, right);
        // The streak: the right disc cut to its middle nine rows by the dark edge.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (std::hypot(x - kEyeX[1], y - kEyeY) <= right + 2 && std::abs(y - kEyeY) > 4)
                    img.set(x, y, dark.r / 255, dark.g / 255, dark.b / 255);
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), corrected);
        if (corrected == 0)
            QVERIFY(img.bytes == before.bytes);
    }

    // Eyes looking up under the lid, each pupil's red lifted toward white
    // round a wide catchlight: the red left is a crescent along the pupil's
    // lower rim, filling well under half its bounds. Both are found by the
    // disc their rims imply: the crescents lose their red, and nothing
    // beyond the pupils' discs and soft rims changes.
    void crescentPupilsUnderTheLidTurnDark_data()
    {
        QTest::addColumn<Rgb>("red");
        QTest::addColumn<float>("glowRadius");
        QTest::addColumn<float>("glowLift");
        QTest::newRow("pink-red at 1.5 times") << Rgb{225, 145, 150} << 6.0f << 0.7f;
    }

    void crescentPupilsUnderTheLidTurnDark()
    {
        QFETCH(Rgb, red);
        QFETCH(float, glowRadius);
        QFETCH(float, glowLift);
        // The pupils' middles half their radius below the openings' top:
        // the upper half of their radius lies under the lid.
        const float raise = kHalfHeight + 0.5f - 0.5f * kPupil;
        const Rgb iris{70, 52, 40};
        const TestImage plain = eyesCloseUp({iris, iris}, {iris, iris}, 1.5f, kPupil, kWhite, raise);
        TestImage img =
            eyesCloseUp({red, red}, {iris, iris}, 1.5f, kPupil, kWhite, raise, glowRadius, glowLift);
        const TestImage before = img;
        QCOMPARE(correctWithoutFaces(img), 2);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float d = 1e9f;
                for (int ex : kEyeX)
                    d = std::min(d, std::hypot(x + 0.5f - (ex + 0.5f), y + 0.5f - (kEyeY + 0.5f - raise)));
                const QString at = lumetta::test::pixelChange(before, img, x, y);
                const float r = 255 * before.get(x, y, 0),
                            most = 255 * std::max(before.get(x, y, 1), before.get(x, y, 2));
                if (d > kPupil + 1.5f) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                } else if (r >= 1.3f * most && r >= most + 25 && before.get(x, y, 0) != plain.get(x, y, 0)) {
                    QVERIFY2(redLead(img, x, y) < 20, qPrintable(at + " keeps its red"));
                }
            }
    }

    // The right pupil of an enlarged close-up (19 x 18 of its own pixels, a
    // faint red at 1.3 times green and blue, set into the drawn right eye):
    // the glow round its wide catchlight, too pale for a pupil's red (some
    // 1.1 times green and blue), covers its upper left half, so its red is a
    // crescent along its right and lower rim, running on into a reddish
    // lower lid. That crescent alone is no pupil: its disc sits low, ringed
    // by the pupil's own glow above and the lid below, or it fills under
    // half its bounds. Red and glow together are the pupil, ringed by its
    // iris: both pupils are found, the crescent loses its red and nothing
    // past the irises changes.
    void aPupilHalfCoveredByItsCatchlightsGlowTurnsDark()
    {
        constexpr int pw = 19, ph = 18;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{35, 24, 22}, {36, 26, 25}, {37, 28, 28}, {39, 30, 30}, {40, 32, 33}, {42, 33, 35},
             {43, 34, 36}, {43, 34, 36}, {43, 33, 35}, {43, 33, 35}, {40, 32, 34}, {38, 31, 33},
             {35, 30, 32}, {33, 29, 31}, {32, 27, 30}, {30, 26, 28}, {28, 24, 27}, {25, 20, 23},
             {22, 16, 20}},
            {{47, 37, 36}, {51, 42, 42}, {55, 47, 48}, {56, 49, 50}, {56, 50, 51}, {56, 50, 52},
             {56, 50, 52}, {57, 50, 52}, {58, 49, 51}, {59, 49, 51}, {58, 49, 52}, {58, 50, 53},
             {58, 51, 54}, {56, 50, 54}, {53, 49, 53}, {50, 47, 51}, {47, 44, 49}, {41, 38, 42},
             {36, 31, 36}},
            {{59, 51, 50}, {66, 59, 59}, {72, 67, 68}, {73, 69, 70}, {71, 67, 69}, {70, 66, 69},
             {70, 65, 68}, {72, 65, 68}, {73, 65, 67}, {75, 65, 67}, {76, 67, 69}, {77, 70, 72},
             {79, 73, 75}, {77, 73, 76}, {74, 71, 75}, {71, 69, 73}, {66, 65, 70}, {57, 56, 61},
             {48, 47, 52}},
            {{62, 56, 55}, {69, 64, 64}, {75, 71, 72}, {80, 76, 77}, {84, 80, 81}, {89, 83, 85},
             {94, 87, 89}, {99, 90, 92}, {105, 94, 95}, {111, 98, 99}, {109, 95, 97}, {107, 93, 95},
             {105, 91, 93}, {99, 87, 89}, {90, 81, 85}, {81, 76, 80}, {72, 69, 74}, {62, 59, 64},
             {52, 50, 55}},
            {{64, 59, 57}, {69, 65, 64}, {74, 72, 72}, {84, 81, 81}, {96, 90, 91}, {109, 100, 101},
             {120, 110, 110}, {131, 118, 118}, {141, 127, 126}, {152, 136, 135}, {145, 127, 126}, {138, 118, 118},
             {132, 110, 110}, {120, 99, 100}, {104, 88, 91}, {89, 77, 81}, {75, 67, 72}, {64, 59, 64},
             {54, 50, 55}},
            {{65, 61, 59}, {69, 67, 66}, {72, 72, 72}, {88, 85, 85}, {109, 102, 101}, {129, 118, 117},
             {148, 133, 132}, {163, 147, 145}, {178, 160, 158}, {193, 174, 172}, {182, 158, 156}, {171, 143, 141},
             {160, 127, 125}, {141, 111, 111}, {118, 96, 97}, {96, 80, 83}, {76, 66, 70}, {65, 58, 62},
             {54, 50, 54}},
            {{65, 62, 60}, {69, 67, 66}, {73, 71, 71}, {93, 88, 88}, {120, 110, 109}, {146, 132, 131},
             {170, 152, 150}, {186, 168, 165}, {202, 183, 180}, {219, 199, 196}, {205, 179, 176}, {192, 160, 157},
             {178, 141, 138}, {157, 122, 120}, {131, 103, 103}, {105, 85, 87}, {83, 69, 72}, {70, 60, 64},
             {57, 51, 56}},
            {{64, 60, 58}, {69, 65, 63}, {73, 69, 68}, {97, 89, 88}, {127, 116, 114}, {158, 142, 139},
             {182, 163, 160}, {196, 176, 173}, {209, 189, 186}, {223, 203, 200}, {210, 183, 180}, {197, 164, 161},
             {184, 145, 142}, {164, 127, 124}, {140, 110, 109}, {116, 93, 93}, {94, 77, 79}, {78, 66, 68},
             {63, 55, 58}},
            {{64, 59, 55}, {69, 63, 61}, {74, 68, 66}, {101, 91, 89}, {135, 121, 119}, {170, 151, 148},
             {196, 175, 172}, {206, 186, 183}, {216, 197, 194}, {227, 208, 205}, {215, 188, 185}, {203, 169, 166},
             {191, 150, 147}, {172, 132, 130}, {149, 117, 115}, {127, 101, 100}, {105, 86, 86}, {87, 72, 74},
             {68, 58, 61}},
            {{63, 57, 53}, {69, 61, 58}, {75, 66, 63}, {104, 92, 89}, {143, 125, 122}, {181, 159, 156},
             {208, 184, 181}, {215, 193, 190}, {222, 202, 199}, {230, 211, 208}, {218, 192, 189}, {207, 173, 170},
             {196, 154, 151}, {178, 137, 135}, {157, 123, 121}, {137, 108, 107}, {116, 93, 93}, {94, 77, 78},
             {73, 62, 64}},
            {{58, 48, 44}, {64, 52, 49}, {69, 56, 53}, {95, 79, 76}, {129, 109, 106}, {163, 139, 136},
             {189, 162, 159}, {198, 172, 169}, {207, 181, 178}, {217, 191, 188}, {208, 177, 174}, {200, 163, 160},
             {192, 150, 147}, {175, 135, 132}, {154, 121, 118}, {133, 106, 104}, {112, 91, 90}, {92, 77, 76},
             {73, 62, 63}},
            {{53, 40, 36}, {58, 44, 40}, {62, 47, 43}, {86, 68, 64}, {116, 94, 91}, {147, 120, 117},
             {171, 141, 138}, {182, 151, 148}, {193, 160, 157}, {204, 170, 167}, {198, 161, 158}, {192, 153, 150},
             {187, 145, 142}, {171, 132, 129}, {150, 118, 115}, {130, 104, 101}, {109, 90, 87}, {91, 76, 75},
             {73, 63, 62}},
            {{48, 31, 27}, {52, 34, 30}, {56, 38, 34}, {76, 55, 51}, {103, 78, 74}, {130, 101, 98},
             {152, 119, 116}, {165, 129, 126}, {178, 139, 136}, {191, 150, 147}, {188, 146, 143}, {185, 143, 140},
             {182, 140, 137}, {168, 129, 126}, {147, 115, 112}, {126, 101, 98}, {106, 87, 84}, {90, 76, 73},
             {74, 64, 61}},
            {{59, 39, 35}, {61, 41, 37}, {63, 43, 39}, {80, 57, 53}, {102, 76, 73}, {124, 95, 92},
             {142, 110, 107}, {151, 116, 113}, {160, 122, 120}, {170, 129, 127}, {167, 126, 124}, {164, 124, 122},
             {161, 122, 119}, {147, 113, 110}, {127, 100, 97}, {108, 86, 83}, {90, 74, 71}, {78, 65, 62},
             {65, 56, 53}},
            {{76, 54, 50}, {76, 54, 50}, {76, 54, 50}, {88, 64, 61}, {105, 80, 76}, {122, 95, 92},
             {134, 105, 102}, {137, 106, 104}, {140, 107, 105}, {144, 109, 107}, {140, 106, 103}, {136, 103, 100},
             {132, 100, 97}, {119, 91, 87}, {102, 78, 75}, {85, 66, 63}, {70, 56, 52}, {62, 50, 46},
             {54, 43, 41}},
            {{93, 69, 65}, {91, 67, 63}, {88, 64, 60}, {96, 72, 68}, {107, 83, 80}, {119, 95, 92},
             {126, 101, 98}, {123, 97, 94}, {120, 93, 90}, {118, 89, 87}, {112, 85, 82}, {107, 81, 78},
             {102, 77, 74}, {91, 68, 65}, {76, 57, 53}, {61, 46, 42}, {49, 37, 33}, {45, 34, 30},
             {41, 31, 28}},
            {{108, 83, 79}, {104, 79, 75}, {100, 75, 71}, {104, 80, 76}, {112, 89, 85}, {120, 98, 95},
             {123, 101, 98}, {118, 94, 92}, {112, 87, 85}, {107, 81, 79}, {101, 76, 74}, {95, 72, 70},
             {90, 68, 66}, {79, 60, 58}, {67, 50, 48}, {55, 41, 38}, {45, 33, 31}, {44, 33, 31},
             {43, 32, 31}},
            {{121, 94, 92}, {117, 90, 88}, {112, 85, 83}, {115, 89, 87}, {122, 97, 95}, {128, 105, 103},
             {131, 109, 107}, {128, 105, 104}, {124, 101, 100}, {121, 98, 97}, {116, 94, 93}, {112, 91, 89},
             {108, 88, 86}, {100, 81, 79}, {90, 73, 71}, {80, 65, 63}, {73, 60, 58}, {73, 60, 58},
             {73, 60, 59}}
        };
        // clang-format on
        // The patch's pupil lies at its column 9, row 8, over the drawn one.
        patchedPupilTurnsDark(&patch[0][0], pw, ph, 9, 8, 9.0f, 8.0f);
    }

    // The same right pupil with more of its eye about it (22 x 24 of its
    // own pixels), its lower lid's rosy line running on to the eye's corner
    // so that the red joining the pupil's is no round blob. The iris ring
    // round its crescent's low disc takes in the pupil's own top, lit rosy,
    // and the reddish lid below, too red for an iris. Between the glow and
    // the crescent lies their blend, a pixel or two as lit as the glow and as
    // rosy as the red, which parts the glow from the red: the glow is reached
    // across that blend, and red, blend and glow together are the pupil,
    // ringed by its iris. Both pupils are found, the crescent loses its red
    // and nothing past the irises changes.
    void aPupilWhoseGlowShadesIntoItsRedTurnsDark()
    {
        constexpr int pw = 22, ph = 24;
        // clang-format off
        const Rgb patch[ph][pw] = {
            {{35, 22, 20}, {35, 24, 22}, {36, 26, 25}, {37, 28, 28}, {39, 30, 30}, {40, 32, 33}, {42, 33, 35},
             {43, 34, 36}, {43, 34, 36}, {43, 34, 36}, {44, 34, 36}, {41, 32, 35}, {39, 31, 34}, {36, 30, 33},
             {34, 29, 32}, {32, 27, 30}, {30, 26, 29}, {28, 24, 27}, {25, 20, 23}, {22, 16, 20}, {20, 13, 17},
             {18, 11, 14}},
            {{44, 32, 30}, {47, 37, 36}, {51, 42, 42}, {55, 47, 48}, {56, 49, 50}, {56, 50, 51}, {56, 50, 52},
             {56, 50, 53}, {58, 50, 53}, {59, 50, 53}, {61, 50, 53}, {60, 50, 53}, {60, 51, 54}, {60, 52, 55},
             {57, 51, 55}, {54, 49, 53}, {51, 47, 52}, {47, 44, 49}, {41, 38, 42}, {36, 31, 36}, {30, 25, 29},
             {26, 20, 24}},
            {{53, 42, 41}, {59, 51, 50}, {66, 59, 59}, {72, 67, 68}, {73, 69, 70}, {71, 67, 69}, {70, 66, 69},
             {70, 66, 69}, {73, 66, 69}, {75, 66, 70}, {78, 66, 71}, {79, 68, 73}, {80, 71, 75}, {81, 74, 78},
             {79, 73, 77}, {75, 71, 76}, {71, 69, 74}, {66, 65, 70}, {57, 56, 61}, {48, 47, 52}, {39, 37, 42},
             {33, 30, 34}},
            {{56, 48, 46}, {62, 56, 55}, {69, 64, 64}, {75, 71, 72}, {80, 76, 78}, {85, 80, 82}, {89, 84, 86},
             {95, 88, 90}, {101, 92, 95}, {107, 96, 99}, {114, 100, 104}, {112, 98, 102}, {111, 96, 100}, {110, 94, 98},
             {103, 89, 94}, {93, 83, 88}, {83, 76, 82}, {73, 69, 75}, {63, 59, 65}, {53, 50, 55}, {42, 40, 45},
             {37, 33, 38}},
            {{59, 52, 50}, {64, 59, 57}, {69, 65, 64}, {74, 72, 72}, {85, 81, 81}, {98, 91, 92}, {111, 102, 103},
             {124, 112, 113}, {135, 121, 122}, {146, 130, 131}, {157, 139, 141}, {151, 130, 133}, {146, 122, 125}, {140, 114, 117},
             {127, 103, 107}, {110, 91, 95}, {92, 79, 84}, {76, 68, 73}, {65, 59, 64}, {54, 50, 55}, {43, 41, 46},
             {39, 36, 41}},
            {{61, 56, 53}, {65, 61, 59}, {69, 67, 66}, {72, 72, 72}, {89, 86, 86}, {111, 102, 103}, {133, 119, 120},
             {153, 135, 137}, {168, 149, 150}, {183, 163, 164}, {199, 177, 178}, {189, 162, 164}, {180, 147, 150}, {171, 132, 136},
             {151, 116, 120}, {126, 99, 103}, {102, 83, 87}, {80, 68, 72}, {68, 59, 64}, {56, 50, 55}, {43, 41, 46},
             {40, 37, 42}},
            {{62, 58, 55}, {65, 62, 60}, {69, 67, 66}, {73, 71, 71}, {94, 89, 89}, {123, 111, 112}, {151, 134, 135},
             {176, 154, 155}, {192, 170, 171}, {209, 186, 186}, {226, 202, 202}, {214, 183, 184}, {203, 165, 167}, {192, 146, 150},
             {169, 127, 131}, {141, 108, 111}, {112, 88, 92}, {88, 72, 75}, {73, 62, 66}, {59, 52, 57}, {45, 42, 47},
             {42, 39, 44}},
            {{60, 56, 53}, {65, 61, 58}, {69, 65, 64}, {74, 70, 69}, {99, 91, 90}, {131, 118, 117}, {164, 144, 144},
             {189, 166, 166}, {203, 180, 179}, {216, 193, 192}, {230, 207, 206}, {219, 188, 189}, {209, 170, 172}, {198, 151, 155},
             {177, 133, 137}, {151, 115, 118}, {124, 97, 100}, {100, 80, 83}, {82, 68, 71}, {65, 56, 59}, {47, 43, 47},
             {44, 40, 44}},
            {{59, 54, 50}, {65, 59, 56}, {70, 64, 61}, {76, 69, 67}, {104, 93, 91}, {140, 123, 123}, {177, 154, 154},
             {204, 178, 178}, {214, 189, 189}, {224, 200, 200}, {234, 211, 211}, {224, 192, 194}, {215, 174, 177}, {205, 156, 160},
             {186, 139, 142}, {161, 122, 125}, {136, 106, 108}, {113, 89, 92}, {92, 75, 77}, {71, 60, 63}, {49, 45, 49},
             {46, 42, 45}},
            {{57, 52, 48}, {64, 57, 54}, {70, 62, 59}, {77, 67, 65}, {108, 93, 92}, {148, 128, 127}, {188, 162, 162},
             {217, 188, 188}, {223, 197, 196}, {230, 206, 205}, {237, 215, 214}, {228, 196, 197}, {219, 178, 181}, {211, 160, 165},
             {193, 144, 148}, {170, 128, 132}, {147, 113, 115}, {124, 97, 99}, {100, 80, 83}, {76, 63, 66}, {51, 46, 50},
             {48, 43, 46}},
            {{53, 44, 40}, {59, 48, 45}, {64, 53, 50}, {70, 57, 55}, {98, 81, 79}, {135, 112, 111}, {172, 143, 143},
             {199, 166, 167}, {208, 176, 177}, {217, 185, 186}, {227, 195, 196}, {220, 182, 184}, {213, 169, 172}, {207, 156, 160},
             {189, 142, 145}, {166, 126, 129}, {142, 111, 112}, {119, 95, 96}, {97, 79, 81}, {75, 64, 65}, {53, 48, 50},
             {50, 44, 46}},
            {{49, 36, 32}, {54, 40, 36}, {58, 44, 41}, {63, 47, 45}, {89, 68, 67}, {122, 96, 96}, {155, 124, 125},
             {181, 145, 147}, {193, 155, 157}, {205, 165, 167}, {217, 176, 178}, {212, 167, 170}, {207, 159, 163}, {202, 151, 155},
             {185, 139, 142}, {162, 123, 125}, {138, 108, 109}, {116, 93, 93}, {96, 78, 78}, {76, 64, 64}, {55, 50, 50},
             {51, 46, 45}},
            {{45, 28, 24}, {49, 31, 28}, {53, 34, 32}, {56, 38, 35}, {79, 56, 55}, {109, 80, 81}, {139, 104, 106},
             {164, 124, 127}, {178, 135, 138}, {192, 146, 149}, {207, 157, 161}, {204, 153, 157}, {201, 150, 154}, {198, 147, 151},
             {182, 136, 139}, {158, 120, 122}, {134, 105, 106}, {112, 90, 90}, {94, 78, 76}, {76, 65, 63}, {58, 52, 50},
             {53, 48, 45}},
            {{57, 38, 34}, {59, 39, 35}, {61, 41, 37}, {63, 43, 39}, {82, 58, 55}, {106, 78, 77}, {131, 98, 99},
             {151, 113, 115}, {162, 121, 123}, {173, 128, 131}, {184, 136, 140}, {181, 133, 137}, {178, 131, 134}, {175, 128, 131},
             {159, 118, 120}, {137, 104, 105}, {115, 89, 89}, {95, 76, 75}, {81, 66, 64}, {67, 56, 54}, {53, 46, 43},
             {49, 42, 39}},
            {{76, 54, 50}, {76, 54, 50}, {76, 54, 50}, {76, 54, 50}, {89, 65, 62}, {108, 81, 79}, {127, 97, 96},
             {141, 108, 108}, {146, 110, 111}, {151, 112, 114}, {156, 115, 117}, {151, 111, 113}, {147, 108, 110}, {142, 105, 107},
             {128, 95, 96}, {109, 82, 82}, {89, 68, 67}, {73, 57, 55}, {64, 50, 48}, {55, 44, 42}, {45, 37, 35},
             {42, 33, 31}},
            {{95, 71, 67}, {93, 69, 65}, {91, 67, 63}, {88, 64, 60}, {97, 72, 69}, {110, 84, 82}, {123, 97, 95},
             {131, 103, 102}, {129, 100, 99}, {128, 96, 96}, {127, 93, 94}, {121, 88, 89}, {115, 84, 85}, {110, 80, 80},
             {97, 71, 70}, {80, 59, 57}, {64, 47, 44}, {50, 38, 34}, {46, 34, 31}, {41, 31, 28}, {37, 28, 26},
             {34, 25, 22}},
            {{112, 87, 83}, {108, 83, 79}, {104, 79, 75}, {100, 75, 71}, {105, 80, 77}, {114, 89, 86}, {123, 99, 96},
             {127, 102, 101}, {122, 96, 95}, {117, 90, 90}, {113, 84, 85}, {106, 79, 80}, {100, 75, 75}, {94, 70, 70},
             {83, 62, 61}, {69, 51, 50}, {55, 41, 39}, {45, 33, 31}, {44, 33, 31}, {43, 32, 31}, {43, 32, 31},
             {40, 29, 27}},
            {{126, 99, 97}, {121, 94, 92}, {117, 90, 88}, {112, 85, 83}, {116, 89, 88}, {123, 97, 96}, {130, 105, 104},
             {134, 109, 109}, {131, 106, 106}, {128, 103, 103}, {126, 100, 101}, {121, 96, 97}, {116, 92, 93}, {111, 89, 89},
             {102, 82, 82}, {91, 74, 73}, {80, 66, 64}, {73, 60, 58}, {73, 60, 58}, {73, 60, 59}, {73, 60, 59},
             {69, 57, 55}},
            {{140, 112, 110}, {134, 107, 105}, {129, 101, 99}, {123, 96, 94}, {126, 99, 98}, {132, 106, 105}, {138, 113, 112},
             {141, 117, 116}, {140, 116, 116}, {139, 115, 116}, {138, 115, 116}, {134, 112, 113}, {131, 110, 110}, {128, 107, 107},
             {121, 102, 102}, {113, 96, 96}, {105, 90, 89}, {100, 86, 85}, {101, 87, 86}, {102, 88, 87}, {102, 88, 88},
             {99, 84, 84}},
            {{154, 124, 124}, {147, 118, 118}, {141, 112, 111}, {134, 106, 105}, {136, 109, 108}, {140, 114, 114}, {145, 120, 120},
             {148, 124, 124}, {149, 126, 127}, {150, 128, 129}, {151, 131, 132}, {148, 129, 130}, {146, 128, 128}, {144, 126, 126},
             {140, 123, 123}, {136, 119, 119}, {131, 115, 115}, {128, 112, 112}, {130, 114, 114}, {132, 116, 116}, {133, 117, 118},
             {129, 112, 113}},
            {{158, 127, 127}, {149, 119, 119}, {140, 111, 111}, {132, 104, 103}, {132, 104, 104}, {135, 108, 108}, {138, 112, 112},
             {141, 117, 117}, {146, 122, 123}, {151, 128, 129}, {156, 134, 136}, {153, 131, 133}, {150, 129, 130}, {147, 127, 127},
             {143, 124, 124}, {139, 120, 121}, {135, 116, 117}, {132, 114, 115}, {133, 115, 116}, {134, 116, 117}, {134, 117, 118},
             {133, 116, 117}},
            {{162, 130, 130}, {151, 120, 119}, {140, 110, 109}, {129, 100, 99}, {127, 99, 98}, {129, 101, 101}, {130, 102, 104},
             {134, 107, 109}, {142, 117, 119}, {151, 127, 129}, {160, 137, 140}, {156, 134, 136}, {152, 131, 132}, {148, 128, 129},
             {144, 124, 126}, {141, 121, 123}, {138, 118, 120}, {136, 116, 118}, {136, 116, 118}, {136, 116, 118}, {136, 116, 118},
             {138, 118, 120}},
            {{165, 132, 133}, {153, 120, 121}, {140, 108, 109}, {127, 97, 97}, {123, 94, 94}, {123, 94, 95}, {123, 94, 95},
             {127, 99, 101}, {140, 112, 115}, {152, 126, 129}, {165, 140, 143}, {160, 136, 138}, {155, 132, 134}, {150, 128, 130},
             {147, 125, 127}, {144, 122, 124}, {141, 119, 121}, {138, 117, 119}, {138, 117, 119}, {137, 116, 119}, {137, 116, 119},
             {142, 120, 123}},
            {{168, 134, 135}, {155, 122, 123}, {142, 110, 111}, {130, 99, 100}, {127, 96, 97}, {127, 97, 98}, {127, 98, 99},
             {132, 104, 105}, {145, 117, 119}, {158, 131, 133}, {171, 145, 148}, {164, 139, 142}, {158, 134, 137}, {152, 128, 131},
             {149, 125, 129}, {147, 124, 127}, {146, 122, 126}, {144, 120, 124}, {140, 117, 120}, {137, 114, 117}, {134, 111, 114},
             {141, 117, 120}}
        };
        // clang-format on
        // The patch's pupil lies about its column 11, row 10, over the drawn
        // one; the lower lid's rosy line (its rows 17 to 20) runs on to the
        // eye's inner corner.
        patchedPupilTurnsDark(&patch[0][0], pw, ph, 11, 10, 11.4f, 9.9f, 17, 20);
    }

    void redRoundThingsThatAreNoPupilsKeepEveryPixel_data()
    {
        QTest::addColumn<TestImage>("image");
        const Rgb berry{200, 30, 40}, light{235, 25, 20}, spot{190, 45, 55};
        // Berries in twos and threes among green leaves, with a pale sky between.
        QTest::newRow("berries on leaves") << scene({62, 104, 48}, [&](int x, int y, float(&c)[3]) {
            if (y < 30)
                blend(c, {225, 228, 230}, 1.0f);
            for (const auto &[bx, by] : {std::pair{60, 70}, std::pair{76, 74}, std::pair{68, 88},
                                         std::pair{180, 66}, std::pair{250, 72}, std::pair{262, 90}})
                blend(c, berry, cover(x, y, bx, by, 6));
        });
        // Two round tail lights on a dark car, a white number plate between them.
        QTest::newRow("red lights on dark") << scene({24, 24, 30}, [&](int x, int y, float(&c)[3]) {
            if (x > 130 && x < 190 && y > 80 && y < 100)
                blend(c, {230, 230, 225}, 1.0f);
            for (int lx : {80, 240})
                blend(c, light, cover(x, y, lx + 0.5f, 70.5f, 9));
        });
        // Two red lamps with a white-hot core each on a warm near-black ground
        // (a car's rear at night), a white plate between them: a warm dark is
        // no skin that a flash lit.
        QTest::newRow("red lamps on warm dark") << scene({30, 24, 18}, [&](int x, int y, float(&c)[3]) {
            if (x > 130 && x < 190 && y > 62 && y < 80)
                blend(c, {240, 238, 232}, 1.0f);
            for (int lx : {90, 230}) {
                blend(c, {200, 60, 55}, cover(x, y, lx + 0.5f, 70.5f, 6));
                blend(c, {250, 245, 235}, cover(x, y, lx + 0.5f, 70.5f, 1.8f, 1.0f));
            }
        });
        // Rows of red tiles, each ringed dark with a light bar beside it, on a
        // warm ground (a window's glass, a print): every tile has two like it
        // nearer than the tile across from it, as no pupil has two nearer
        // than its other eye.
        QTest::newRow("a pattern of ringed red tiles") << scene(kSkin, [&](int x, int y, float(&c)[3]) {
            for (int tx : {90, 230})
                for (int ty : {20, 70, 120}) {
                    if (std::abs(y - ty) < 2 && std::abs(x - tx) < 30)
                        blend(c, kWhite, 1.0f);
                    blend(c, {60, 45, 40}, cover(x, y, tx + 0.5f, ty + 0.5f, 10));
                    blend(c, kDeepRed, cover(x, y, tx + 0.5f, ty + 0.5f, 5));
                }
        });
        // Two red dots on skin at eye distance, and a pink one.
        QTest::newRow("red dots on skin") << scene(kSkin, [&](int x, int y, float(&c)[3]) {
            blend(c, spot, cover(x, y, 100.5f, 60.5f, 5));
            blend(c, spot, cover(x, y, 215.5f, 64.5f, 5));
            blend(c, kPinkRed, cover(x, y, 160.5f, 110.5f, 6));
        });
        // A close-up's two eyes, flash pupils and all, printed on a yellow
        // sign and on a cream page: white, iris and lashes as a face shows
        // them, but the ground around them has no skin's colour (a yellow is
        // yellower than any skin, a cream next to no colour at all).
        QTest::newRow("eyes printed on a yellow sign") << eyesPrintedOn({215, 165, 40});
        QTest::newRow("eyes printed on a cream page") << eyesPrintedOn({252, 240, 230});
        // The same eyes on a grey machine's panel with a stripe of skin's
        // colour just beneath them, where cheeks would begin: skin beside
        // each eye, but no face's skin around them, none between them.
        QTest::newRow("eyes printed on grey above a skin-coloured stripe")
            << eyesPrintedOn({150, 150, 150}, kEyeY + 24, kEyeY + 36);
        // The same dots each ringed by a dark ring, on a pale ground: not an
        // eye without the skin of a face around it.
        QTest::newRow("ringed red dots on grey") << scene({200, 200, 200}, [&](int x, int y, float(&c)[3]) {
            for (int dx : {90, 230}) {
                blend(c, {40, 40, 40}, cover(x, y, dx + 0.5f, 70.5f, 12));
                blend(c, kDeepRed, cover(x, y, dx + 0.5f, 70.5f, 6));
            }
        });
    }

    void redRoundThingsThatAreNoPupilsKeepEveryPixel()
    {
        QFETCH(TestImage, image);
        const TestImage before = image;
        QCOMPARE(correctWithoutFaces(image), 0);
        QVERIFY(image.bytes == before.bytes);
    }
};

QTEST_APPLESS_MAIN(TestRedEyeFaceless)
#include "tst_redeyefaceless.moc"
