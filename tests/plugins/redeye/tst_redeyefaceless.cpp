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
