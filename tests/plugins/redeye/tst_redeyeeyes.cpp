// The red-eye kernels on eyes that are not red: an automatic pass over a face
// must leave its skin, its whites and irises of every other colour as they are,
// and correct a red pupil without darkening what lies around it. The eye's
// red around each candidate pupil is what ordering the rest of the opening
// puts three quarters of the way up.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/pupilcorrector.h"
#include "plugins/redeye/pupilfinder.h"
#include "tests/plugins/redeye/redeyecalls.h"
#include "tests/plugins/testimage.h"

using lumetta::test::kernelView;
using lumetta::test::redLead;
using lumetta::test::TestImage;

namespace
{

struct Rgb {
    float r, g, b;
};

constexpr Rgb kSkin{222 / 255.0f, 171 / 255.0f, 140 / 255.0f};
constexpr Rgb kWhite{235 / 255.0f, 232 / 255.0f, 228 / 255.0f};
constexpr Rgb kDarkPupil{22 / 255.0f, 16 / 255.0f, 16 / 255.0f};
constexpr Rgb kRedPupil{200 / 255.0f, 40 / 255.0f, 45 / 255.0f};
constexpr int kEyeX[2] = {70, 130}, kEyeY = 60, kIris = 10, kPupil = 4;

Rgb mix(const Rgb &a, const Rgb &b, float t)
{
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
}

// Skin with two eyes 60 pixels apart: whites, an iris and a pupil of
// `pupilRadius` whose colour `pupilAt` gives by the distance from its middle
// (0 there, 1 at its rim). With `soft` the pupil fades into the iris over a
// pixel and a half, as a lens draws it, and holds a catchlight.
template <typename PupilAt>
TestImage face(const Rgb &iris, float pupilRadius, PupilAt pupilAt, bool soft = false)
{
    TestImage img(200, 120);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        Rgb c = kSkin;
        for (int ex : kEyeX) {
            const float dx = float(x - ex), dy = float(y - kEyeY);
            if ((dx / 22) * (dx / 22) + (dy / 11) * (dy / 11) <= 1)
                c = kWhite;
            const float d = std::hypot(dx, dy);
            if (d <= kIris)
                c = iris;
            const float fade = soft ? 1.5f : 0.0f;
            if (d <= pupilRadius + fade) {
                const float inside = soft ? std::clamp((pupilRadius + fade - d) / (2 * fade), 0.0f, 1.0f) : 1;
                c = mix(c, pupilAt(std::min(d / pupilRadius, 1.0f)), inside);
            }
            if (soft && std::hypot(dx + 2, dy + 2) <= 1.3f)
                c = {245 / 255.0f, 240 / 255.0f, 235 / 255.0f};
        }
        r = c.r;
        g = c.g;
        b = c.b;
    });
    return img;
}

// Skin with two eyes: whites, an iris of the given colour and a pupil of one colour.
TestImage face(const Rgb &iris, const Rgb &pupil)
{
    return face(iris, float(kPupil), [&](float) { return pupil; });
}

// A test image whose pixel at x, y has the colour `colourAt` gives for its
// middle.
template <typename ColourAt> TestImage drawn(int width, int height, ColourAt colourAt)
{
    TestImage img(width, height);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        const Rgb c = colourAt(x + 0.5f, y + 0.5f);
        r = c.r;
        g = c.g;
        b = c.b;
    });
    return img;
}

// Every pupil the finder reports, corrected.
void correctFound(TestImage &img)
{
    const lumetta::px::PixelView v = kernelView(img);
    for (const lumetta::redeye::Pupil &p : lumetta::redeye::findPupils(v, {}))
        lumetta::redeye::correctPupil(v, p.centreX, p.centreY, p.radius);
}

// The first pixel `where` holds that the correction changed, empty if none.
template <typename Where>
QString firstChangeWhere(const TestImage &before, const TestImage &after, Where where)
{
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (where(x, y) && after.get(x, y, c) != before.get(x, y, c))
                    return lumetta::test::pixelChange(before, after, x, y) + " changed";
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Rgb)
Q_DECLARE_METATYPE(std::vector<float>)

class TestRedEyeEyes : public QObject
{
    Q_OBJECT

  private slots:
    void irisesOfOtherColoursAreLeftAlone_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("b");
        QTest::newRow("brown") << 130.0f << 75.0f << 45.0f;
        QTest::newRow("light brown") << 150.0f << 95.0f << 55.0f;
        QTest::newRow("amber") << 170.0f << 110.0f << 40.0f;
        QTest::newRow("hazel") << 140.0f << 110.0f << 60.0f;
        QTest::newRow("blue") << 70.0f << 110.0f << 160.0f;
        // Ruddy skin or a pink inner corner seen through glasses: not a pupil.
        QTest::newRow("ruddy") << 136.0f << 84.0f << 68.0f;
    }

    void irisesOfOtherColoursAreLeftAlone()
    {
        QFETCH(float, r);
        QFETCH(float, g);
        QFETCH(float, b);
        TestImage img = face({r / 255, g / 255, b / 255}, kDarkPupil);
        const std::vector<std::uint8_t> before = img.bytes;
        correctFound(img);
        QVERIFY2(img.bytes == before, "a face without red eyes was changed");
        // Even a region placed on such an eye by hand changes nothing of it.
        lumetta::redeye::correctPupil(kernelView(img), float(kEyeX[0]), float(kEyeY), float(kIris));
        QVERIFY2(img.bytes == before, "a brown iris or the skin around it was darkened");
    }

    // Pupils as a camera draws them: brighter in the middle than at the rim,
    // fading into the iris, with a catchlight. Only red ones change, and
    // nothing beyond a red pupil's soft edge does.
    void pupilsAreCorrectedOnlyWhenRed_data()
    {
        QTest::addColumn<Rgb>("middle");
        QTest::addColumn<Rgb>("rim");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<bool>("red");
        const Rgb dark{70, 52, 40}, warmBrown{140, 68, 43};
        // A warm brown eye lit by a flash in a group photo, and a darker rust brown.
        QTest::newRow("warm brown") << warmBrown << Rgb{174, 128, 106} << dark << false;
        QTest::newRow("rust brown") << Rgb{121, 49, 19} << Rgb{148, 74, 51} << dark << false;
        // A dull red shadow at an eye's corner, and ruddy pink skin in the eye.
        QTest::newRow("dull red") << Rgb{130, 59, 53} << Rgb{162, 90, 86} << dark << false;
        QTest::newRow("ruddy pink") << Rgb{168, 92, 68} << Rgb{185, 116, 115} << dark << false;
        QTest::newRow("flash red") << Rgb{215, 45, 40} << Rgb{120, 28, 30} << dark << true;
        QTest::newRow("flash red, warm brown iris")
            << Rgb{215, 45, 40} << Rgb{120, 28, 30} << warmBrown << true;
        QTest::newRow("dark red") << Rgb{140, 30, 30} << Rgb{90, 20, 25} << dark << true;
        QTest::newRow("orange red") << Rgb{230, 110, 25} << Rgb{190, 80, 20} << dark << true;
        QTest::newRow("pink") << Rgb{240, 130, 140} << Rgb{200, 80, 85} << dark << true;
        // Flash red through a dark pupil as a compressed photo keeps it: a
        // crimson, darker at the rim (sampled from a real red-eye photo).
        QTest::newRow("crimson") << Rgb{125, 32, 61} << Rgb{88, 12, 36} << dark << true;
        QTest::newRow("crimson, grey-blue iris")
            << Rgb{125, 32, 61} << Rgb{88, 12, 36} << Rgb{118, 126, 132} << true;
        // A shadow of that hue at an eye's corner is neither as red nor as dark in green.
        QTest::newRow("dusky rose") << Rgb{120, 62, 76} << Rgb{140, 80, 92} << dark << false;
    }

    void pupilsAreCorrectedOnlyWhenRed()
    {
        QFETCH(Rgb, middle);
        QFETCH(Rgb, rim);
        QFETCH(Rgb, iris);
        QFETCH(bool, red);
        const float radius = 6;
        const auto pupilAt = [&](float t) {
            const Rgb c = mix(middle, rim, t);
            return Rgb{c.r / 255, c.g / 255, c.b / 255};
        };
        TestImage img = face({iris.r / 255, iris.g / 255, iris.b / 255}, radius, pupilAt, true);
        const TestImage before = img;
        correctFound(img);
        if (!red) {
            QVERIFY2(img.bytes == before.bytes, "a pupil that is not red was changed");
            // Nor does a region placed on it by hand change it.
            lumetta::redeye::correctPupil(kernelView(img), float(kEyeX[0]), float(kEyeY), radius);
            QVERIFY2(img.bytes == before.bytes, "a region on a pupil that is not red changed it");
            return;
        }
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float d = 1e9f;
                for (int ex : kEyeX)
                    d = std::min(d, std::hypot(float(x - ex), float(y - kEyeY)));
                const QString at = QStringLiteral("%1,%2").arg(x).arg(y);
                if (d <= radius) {
                    // The pupil is without red, and the inner half of its soft
                    // edge (more pupil than iris) shows no red ring: it keeps
                    // no more red than the iris itself has, or than a dark iris
                    // blended with the corrected grey (a dark iris alone has a
                    // lead of 18).
                    const float lead = redLead(img, x, y);
                    const float edge = std::max(45.0f, iris.r - std::max(iris.g, iris.b));
                    QVERIFY2(lead < (d <= radius - 1 ? 20 : edge),
                             qPrintable(at + QStringLiteral(" keeps a red lead of %1").arg(lead)));
                } else if (d > radius + 2.5f) {
                    // The iris beyond the pupil's edge, the whites and the skin keep every value.
                    for (int c = 0; c < 3; ++c)
                        QVERIFY2(img.get(x, y, c) == before.get(x, y, c), qPrintable(at + " changed"));
                }
            }
    }

    void aRedPupilIsCorrectedAndItsSurroundingsAreNot()
    {
        TestImage img = face({130 / 255.0f, 75 / 255.0f, 45 / 255.0f}, kRedPupil);
        const TestImage before = img;
        correctFound(img);
        for (int ex : kEyeX) {
            // The pupil: dark and without colour.
            const float r = img.get(ex, kEyeY, 0), g = img.get(ex, kEyeY, 1), b = img.get(ex, kEyeY, 2);
            QVERIFY2(r < 0.3f && std::fabs(r - g) < 0.04f && std::fabs(r - b) < 0.04f,
                     qPrintable(QStringLiteral("pupil at %1: %2 %3 %4").arg(ex).arg(r).arg(g).arg(b)));
            // The brown iris ring and the skin and whites beyond it keep every value.
            for (int dx : {-kIris + 2, kIris - 2, -kIris - 4, kIris + 6, -30, 30})
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(img.get(ex + dx, kEyeY, c), before.get(ex + dx, kEyeY, c));
        }
    }

    // A disc found larger than its pupil (as the search of a whole photo may
    // give a pupil dilated to most of a reddish iris) takes in that iris's
    // duller red; a ruddy lower lid just past the iris, redder than that
    // mix but far below the pupil's own red, keeps its colour.
    void aRuddyLidPastATooLargeDiscKeepsItsColour_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<Rgb>("lid");
        auto rgb = [](float r, float g, float b) { return Rgb{r / 255, g / 255, b / 255}; };
        QTest::newRow("red pupil, reddish-brown iris")
            << rgb(200, 70, 70) << rgb(130, 85, 82) << rgb(160, 108, 104);
        QTest::newRow("deeper red pupil, darker iris")
            << rgb(215, 55, 60) << rgb(115, 72, 70) << rgb(165, 112, 108);
    }

    void aRuddyLidPastATooLargeDiscKeepsItsColour()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        QFETCH(Rgb, lid);
        constexpr float cx = 40.5f, cy = 30.5f, pupilRadius = 7, irisRadius = 10, lidRadius = 13;
        TestImage img(80, 60);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            Rgb c = kSkin;
            if (d <= pupilRadius)
                c = pupil;
            else if (d <= irisRadius)
                c = iris;
            else if (d <= lidRadius && y + 0.5f > cy)
                c = lid;
            r = c.r;
            g = c.g;
            b = c.b;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), cx, cy, irisRadius, 20.0f);
        QVERIFY2(redLead(img, 40, 30) < redLead(before, 40, 30), "the pupil keeps its red");
        // The disc and the first pixels past it, where a pupil's soft rim
        // would run on, aside: the lid beyond them is no rim.
        const QString changed = firstChangeWhere(before, img, [&](int x, int y) {
            return std::hypot(x + 0.5f - cx, y + 0.5f - cy) > irisRadius + 2;
        });
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
    }

    // A small pupil of a photo at its own size, raised under the upper lid:
    // the lid's margin touches the disc's rim, lighter skin above it. The
    // margin is a warm brown whose green stands well above its blue, which
    // no blend of the pupil's red with the iris or the white gives, so it
    // and the skin keep their colour.
    void aLidTouchingASmallPupilKeepsItsColour_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<Rgb>("lid");
        auto rgb = [](float r, float g, float b) { return Rgb{r / 255, g / 255, b / 255}; };
        QTest::newRow("red pupil, brown lid") << rgb(190, 60, 62) << rgb(70, 52, 48) << rgb(119, 92, 75);
        QTest::newRow("pink pupil, light lid") << rgb(200, 95, 100) << rgb(75, 58, 55) << rgb(149, 116, 101);
        QTest::newRow("red pupil, dark lid") << rgb(170, 45, 45) << rgb(60, 45, 42) << rgb(94, 60, 48);
    }

    void aLidTouchingASmallPupilKeepsItsColour()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        QFETCH(Rgb, lid);
        constexpr float cx = 20.5f, cy = 15.5f, pupilRadius = 2, irisRadius = 4.5f;
        TestImage img(40, 30);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            Rgb c = kWhite;
            if (y + 0.5f < cy - 2.5f)
                c = kSkin;
            else if (y + 0.5f < cy - 1.5f)
                c = lid;
            else if (d <= pupilRadius)
                c = pupil;
            else if (d <= irisRadius)
                c = iris;
            r = c.r;
            g = c.g;
            b = c.b;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), cx, cy, pupilRadius, 20.0f);
        QVERIFY2(redLead(img, 20, 15) < redLead(before, 20, 15), "the pupil keeps its red");
        const QString changed =
            firstChangeWhere(before, img, [&](int, int y) { return y + 0.5f < cy - 1.5f; });
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
    }

    // A pupil raised under the upper lid, its disc found reaching down to
    // the ruddy margin of the lower lid below the iris (colours read off a
    // portrait). The margin is as red as the disc's mean, but it is a
    // lighter, duller red, the lid's colour more than any blend of the
    // pupil with the iris: it keeps its red, and the pupil turns dark.
    void aLowerLidInsideTheDiscKeepsItsRed_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("iris");
        QTest::addColumn<Rgb>("lid");
        QTest::addColumn<Rgb>("skin");
        auto rgb = [](float r, float g, float b) { return Rgb{r / 255, g / 255, b / 255}; };
        QTest::newRow("red pupil, pink margin")
            << rgb(210, 105, 100) << rgb(55, 29, 23) << rgb(172, 107, 103) << rgb(185, 124, 117);
    }

    void aLowerLidInsideTheDiscKeepsItsRed()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        QFETCH(Rgb, lid);
        QFETCH(Rgb, skin);
        constexpr float cx = 20.5f, cy = 15.5f, radius = 4;
        TestImage img = drawn(40, 30, [&](float px, float py) {
            if (py > cy + 5.5f)
                return skin;
            if (py > cy + 3.0f)
                return lid;
            if (std::hypot(px - cx, py - cy + 1) <= 3)
                return pupil;
            return std::hypot(px - cx, py - cy) <= 7 ? iris : kWhite;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), cx, cy, radius, 28.0f);
        QVERIFY2(redLead(img, 20, 14) < 0.5f * redLead(before, 20, 14), "the pupil keeps its red");
        // The lid's last row, against the lighter skin, may pass for a faint
        // blend of the pupil and lose that share; none of it turns grey.
        for (int y = 19; y < 21; ++y)
            for (int x = 10; x < 31; ++x)
                QVERIFY2(redLead(img, x, y) >= 0.5f * redLead(before, x, y),
                         qPrintable(lumetta::test::pixelChange(before, img, x, y) + " lost its red"));
    }

    // A pale pink pupil (colours from a portrait enlarged four times) rests
    // on a lower lid whose margin leads further in red than the pupil does,
    // inside a disc the search laid a little large and low. Taken with that
    // lid and its own dim rim, the disc's mean red is duller than either and
    // the margin passes for the pupil's red: it kept turning grey in ragged
    // specks along the pupil's lower edge. The margin goes on as red into
    // the lid past the disc, the pupil's red ends at its rim.
    void aPinkPupilOnARedderLidLeavesTheLidItsColour_data()
    {
        QTest::addColumn<Rgb>("pupil");
        QTest::addColumn<Rgb>("margin");
        QTest::addColumn<Rgb>("lid");
        auto rgb = [](float r, float g, float b) { return Rgb{r / 255, g / 255, b / 255}; };
        QTest::newRow("pink pupil, pink margin")
            << rgb(210, 156, 160) << rgb(185, 122, 117) << rgb(192, 115, 107);
        QTest::newRow("pink pupil, ruddier margin")
            << rgb(206, 153, 157) << rgb(199, 134, 128) << rgb(192, 115, 107);
        QTest::newRow("pink pupil, duller margin")
            << rgb(206, 153, 157) << rgb(188, 125, 120) << rgb(190, 113, 105);
        QTest::newRow("pink pupil, margin as red as the pupil")
            << rgb(210, 156, 160) << rgb(176, 125, 121) << rgb(192, 115, 107);
    }

    void aPinkPupilOnARedderLidLeavesTheLidItsColour()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, margin);
        QFETCH(Rgb, lid);
        const Rgb iris{51 / 255.0f, 30 / 255.0f, 27 / 255.0f},
            white{145 / 255.0f, 122 / 255.0f, 130 / 255.0f};
        // The disc at pixel (20, 15), its radius 5; the pupil half a pixel
        // higher, its radius 3.5, the lid's margin from 3 pixels below the
        // disc's middle.
        constexpr float cx = 20.5f, cy = 15.5f;
        TestImage img = drawn(40, 30, [&](float px, float py) {
            if (py > cy + 4.5f)
                return lid;
            if (py > cy + 2.5f)
                return margin;
            if (std::hypot(px - cx, py - cy + 0.5f) <= 3.5f)
                return pupil;
            return std::hypot(px - cx, py - cy) <= 6.5f ? iris : white;
        });
        const TestImage before = img;
        lumetta::redeye::correctPupilInEye(kernelView(img), 20, 15, 5, 13.0f);
        QVERIFY2(redLead(img, 20, 14) < 0.5f * redLead(before, 20, 14), "the pupil keeps its red");
        for (int y = 18; y < 22; ++y)
            for (int x = 12; x < 29; ++x)
                QVERIFY2(redLead(img, x, y) >= 0.5f * redLead(before, x, y),
                         qPrintable(lumetta::test::pixelChange(before, img, x, y) + " lost its red"));
    }

    // Reds of an opening, many repeated (a flat white, a flat iris), and the
    // ones a candidate's disc takes out of them.
    void theRedAroundACandidateIsThatOfTheRestOfItsOpening_data()
    {
        QTest::addColumn<std::vector<float>>("all");
        QTest::addColumn<std::vector<float>>("taken");
        QTest::newRow("nothing taken")
            << std::vector<float>{0, 0, 0, 5, 7, 9, 30, 30, 41} << std::vector<float>{};
        QTest::newRow("repeats taken below the quarter")
            << std::vector<float>{0, 0, 0, 0, 3, 8, 8, 8, 20, 25} << std::vector<float>{0, 0, 3};
        QTest::newRow("repeats taken at the quarter")
            << std::vector<float>{0, 2, 8, 8, 8, 8, 8, 9, 12, 12} << std::vector<float>{8, 8, 8};
        QTest::newRow("the top taken")
            << std::vector<float>{1, 1, 2, 6, 6, 7, 40, 45} << std::vector<float>{40, 45};
        QTest::newRow("all but one taken") << std::vector<float>{1, 2, 3} << std::vector<float>{1, 3};
        QTest::newRow("everything taken") << std::vector<float>{4, 4} << std::vector<float>{4, 4};
        // A large opening: whole levels, so most values repeat, and a disc
        // taken out of it at random, as often as not.
        std::mt19937 random(76);
        for (int round = 0; round < 12; ++round) {
            std::vector<float> all, taken;
            const int count = 50 + 90 * round;
            for (int i = 0; i < count; ++i) {
                all.push_back(float(random() % 45));
                if (random() % (round % 3 + 2) == 0)
                    taken.push_back(all.back());
            }
            std::sort(all.begin(), all.end());
            std::sort(taken.begin(), taken.end());
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(round))) << all << taken;
        }
    }

    void theRedAroundACandidateIsThatOfTheRestOfItsOpening()
    {
        QFETCH(std::vector<float>, all);
        QFETCH(std::vector<float>, taken);
        std::vector<float> rest;
        std::set_difference(all.begin(), all.end(), taken.begin(), taken.end(), std::back_inserter(rest));
        QCOMPARE(rest.size(), all.size() - taken.size());
        const float expected = rest.empty() ? 0.0f : rest[3 * rest.size() / 4];
        QCOMPARE(lumetta::redeye::quantileWithout(all, taken, 3, 4), expected);
    }
};

QTEST_APPLESS_MAIN(TestRedEyeEyes)
#include "tst_redeyeeyes.moc"
