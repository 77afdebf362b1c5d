// The default correction and the intent of a photo: a scene dark by intent
// keeps its exposure and the colour of its light, a photo shot too dark is
// still lifted, and with tint removal off the photo's neutral axis (its
// greys, cast and all) stays where it was.

#include <QtTest>

#include <cmath>

#include "tests/plugins/engine/moodscenes.h"

using namespace lumetta::engine;
using namespace lumetta::test;

namespace
{

constexpr int kSize = 96;

// Dusk: a bright, warm sky over the upper third (its brightest channel near
// the top, its colour strong) and a dark, clean foreground below: a
// silhouette of hills with a little texture. brightness scales linear light.
TestImage duskScene(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fy = static_cast<float>(y) / kSize;
        const float ridge = 0.35f + 0.05f * std::sin(static_cast<float>(x) * 0.15f);
        float lr, lg, lb;
        if (fy < ridge) { // the sky: orange at the horizon, pink above
            const float t = fy / ridge;
            lr = 0.80f + 0.1f * t;
            lg = 0.22f + 0.12f * t;
            lb = 0.20f - 0.08f * t;
        } else { // the hills against it
            const float t = 0.012f + 0.004f * hash01(x, y);
            lr = t * 1.1f;
            lg = t;
            lb = t * 1.2f;
        }
        encodeLinear(r, g, b, lr * brightness, lg * brightness, lb * brightness);
    });
    return img;
}

// The blue hour over a lake in fog: a dim blue sky brightening to a narrow
// pale band at the horizon, its reflection in the water below, no blacks.
// brightness scales linear light; warm puts a warm white-balance error on
// it (red up, blue down, the luminance kept), which leaves the scene still
// blue but its light dimmer and greyer.
TestImage blueHour(float brightness, bool warm)
{
    const float gainR = warm ? 1.25f / 1.036f : 1.0f, gainG = warm ? 1.0f / 1.036f : 1.0f,
                gainB = warm ? 0.76f / 1.036f : 1.0f;
    TestImage img(kSize, kSize);
    img.fill([=](int x, int y, float &r, float &g, float &b) {
        const float fy = static_cast<float>(y) / kSize;
        float lr, lg, lb;
        if (fy < 0.5f) { // the sky, lighter toward the horizon
            const float t = fy / 0.5f;
            lr = 0.015f + 0.025f * t;
            lg = 0.04f + 0.05f * t;
            lb = 0.10f + 0.10f * t;
        } else if (fy < 0.56f) { // the pale band at the horizon
            lr = 0.12f;
            lg = 0.22f;
            lb = 0.48f;
        } else { // the water, darker toward the shore
            const float t = 1.0f - (fy - 0.56f) / 0.44f;
            lr = 0.002f + 0.028f * t;
            lg = 0.004f + 0.066f * t;
            lb = 0.008f + 0.152f * t;
        }
        const float grain = 1.0f + 0.02f * (hash01(x, y) - 0.5f);
        encodeLinear(r, g, b, lr * gainR * grain * brightness, lg * gainG * grain * brightness,
                     lb * gainB * grain * brightness);
    });
    return img;
}

// The same shift of a*b* on every pixel: a cast added to the whole photo.
void shiftColour(TestImage &img, float da, float db)
{
    img.fill([&img, da, db](int x, int y, float &r, float &g, float &b) {
        Lab c = linearRgbToLab(srgbToLinear(img.get(x, y, 0)), srgbToLinear(img.get(x, y, 1)),
                               srgbToLinear(img.get(x, y, 2)));
        c.a += da;
        c.b += db;
        float lr, lg, lb;
        labToLinearRgb(c, lr, lg, lb);
        encodeLinear(r, g, b, lr, lg, lb);
    });
}

// A soft, hazy landscape: ochre dunes shaded from deep to sunlit under a
// blue sky, the haze keeping the luma well inside the range while the
// colours reach both ends (the sand's blue channel near black, its sunlit
// red near white).
TestImage hazyDunes()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        float lr, lg, lb;
        if (fy < 0.35f) {
            lr = 0.20f + 0.1f * fy;
            lg = 0.42f + 0.1f * fy;
            lb = 0.85f;
        } else {
            const float shade = 0.55f + 0.45f * std::sin(fx * 9.0f + fy * 14.0f);
            const float s = 0.12f + 0.88f * shade + 0.02f * hash01(x, y);
            lr = 0.96f * s;
            lg = 0.45f * s;
            lb = 0.0f;
        }
        encodeLinear(r, g, b, lr, lg, lb);
    });
    return img;
}

// A misty mountain view: a bright, near-white sky over ranges fading into the
// mist, the nearest darkest but above black. brightness scales linear light.
TestImage mistyRanges(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        float v;
        if (fy < 0.25f)
            v = 0.93f + 0.06f * hash01(x, y);
        else {
            const int range = std::min(3, static_cast<int>((fy - 0.25f) / 0.19f));
            const float ridge = 0.25f + 0.19f * static_cast<float>(range) + 0.03f * std::sin(fx * 11.0f);
            const float depth = fy < ridge ? static_cast<float>(range) - 1.0f : static_cast<float>(range);
            v = 0.45f * std::pow(0.35f, std::max(0.0f, depth)) + 0.006f * hash01(x, y, 5) + 0.009f;
        }
        encodeLinear(r, g, b, v * 0.97f * brightness, v * brightness, v * 1.03f * brightness);
    });
    return img;
}

// A brightly coloured object shot in daylight: an orange fruit lit from the
// right (its lit side clips in red), its shaded side and the table's shadow
// greyer than its skin, against a muted olive wall with no blacks. Its luma
// spans little of the range, though its channels reach black.
TestImage orangeFruit(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize - 0.5f, fy = static_cast<float>(y) / kSize - 0.45f;
        const float d = std::hypot(fx, fy) / 0.36f;
        float lr, lg, lb;
        if (d < 1.0f) { // the fruit: shaded left, lit and clipping right
            const float shade =
                0.08f + 1.2f * std::clamp(0.5f + 1.1f * fx / 0.36f, 0.0f, 1.0f) * std::sqrt(1.0f - d * d);
            const float s = shade * (0.95f + 0.1f * hash01(x, y));
            lr = 1.0f * s;
            lg = 0.42f * s;
            lb = 0.03f * s;
        } else if (fy > 0.3f && std::fabs(fx) < 0.42f) { // its shadow on the table
            const float t = 0.035f + 0.01f * hash01(x, y, 2);
            lr = t * 1.05f;
            lg = t;
            lb = t * 0.9f;
        } else { // the wall
            const float t = 0.11f + 0.03f * hash01(x, y, 1);
            lr = t;
            lg = t * 1.25f;
            lb = t * 0.75f;
        }
        encodeLinear(r, g, b, lr * brightness, lg * brightness, lb * brightness);
    });
    return img;
}

// Close-up of a meadow in daylight: blades of saturated green from shaded
// to sunlit, the blue channel near black throughout, so the luma spans a
// narrow band while the channels reach both ends.
TestImage greenMeadow(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float blade = 0.5f + 0.5f * std::sin(fx * 70.0f + 6.0f * fy * fy);
        const float s = (0.25f + 0.75f * blade) * (0.45f + 0.55f * fy) + 0.03f * hash01(x, y);
        encodeLinear(r, g, b, 0.30f * s * brightness, 1.0f * s * brightness, 0.015f * s * brightness);
    });
    return img;
}

// A backlit leaf filling the frame: yellow-green veins lit through, deep
// green between them, red and blue near black in the shade; the brightest
// channel stays short of white.
TestImage backlitLeaf()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float vein = std::pow(0.5f + 0.5f * std::sin(fx * 40.0f + 3.0f * fy), 4.0f);
        const float s = 0.18f + 0.5f * vein + 0.1f * fy + 0.03f * hash01(x, y, 2);
        encodeLinear(r, g, b, (0.002f + 0.25f * vein) * s, 0.95f * s, 0.002f * s);
    });
    return img;
}

// Sweets of saturated colours scattered on a white table in soft light: the
// brightest tones are the table's white, the colours sit in between.
TestImage sweetsOnWhite()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const int cell = (x / 16) + 6 * (y / 16);
        const float dx = static_cast<float>(x % 16) - 7.5f, dy = static_cast<float>(y % 16) - 7.5f;
        const float shade = 0.8f + 0.1f * static_cast<float>(y) / kSize + 0.02f * hash01(x, y, 3);
        float lr = shade, lg = shade, lb = shade * 0.97f;
        if (dx * dx + dy * dy < 36.0f) {
            static constexpr float kSweets[5][3] = {{0.6f, 0.02f, 0.02f},
                                                    {0.02f, 0.3f, 0.03f},
                                                    {0.02f, 0.05f, 0.5f},
                                                    {0.7f, 0.5f, 0.01f},
                                                    {0.4f, 0.05f, 0.3f}};
            const float *c = kSweets[cell % 5];
            const float lit = 0.6f + 0.4f * (1.0f - (dx + dy + 15.0f) / 30.0f);
            lr = c[0] * lit;
            lg = c[1] * lit;
            lb = c[2] * lit;
        }
        encodeLinear(r, g, b, lr, lg, lb);
    });
    return img;
}

// A daylight sky filling the frame: deep blue, with white clouds in the
// sun along one side. Its whole colour is blue, as at the blue hour, but its
// brightest tones are the white of daylight.
TestImage cloudySky(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float cloud = std::clamp(
            (0.16f + 0.05f * std::sin(fy * 17.0f) + 0.03f * hash01(x, y, 4) - fx) / 0.08f, 0.0f, 1.0f);
        const float deep = 0.8f + 0.4f * fy;
        float lr = 0.003f * deep, lg = 0.06f * deep, lb = 0.33f * deep;
        lr += cloud * (0.85f - lr);
        lg += cloud * (0.87f - lg);
        lb += cloud * (0.9f - lb);
        const float grain = 1.0f + 0.03f * (hash01(x, y) - 0.5f);
        encodeLinear(r, g, b, lr * grain * brightness, lg * grain * brightness, lb * grain * brightness);
    });
    return img;
}

// A daylight scene (sky, a grey wall, foliage, skin, a red patch) at a
// brightness (0.35: about 1.5 EV under).
TestImage dayScene(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        lumetta::test::scene(x, y, kSize, kSize, brightness, r, g, b);
    });
    return img;
}

// Greys from dark to light with faint colours of their own, all under one
// cast (the same a*b* on every tone): a photo whose neutral axis is off grey.
TestImage castGreyRamp(float castA, float castB)
{
    TestImage img(kSize, kSize);
    img.fill([=](int x, int y, float &r, float &g, float &b) {
        const float lightness = 40.0f + 48.0f * static_cast<float>(x) / (kSize - 1);
        const float ownA = 1.5f * std::sin(static_cast<float>(y) * 0.7f),
                    ownB = 1.5f * std::cos(static_cast<float>(y) * 1.3f);
        float lr, lg, lb;
        labToLinearRgb({lightness, castA + ownA, castB + ownB}, lr, lg, lb);
        encodeLinear(r, g, b, lr, lg, lb);
    });
    return img;
}

// Greys of the scene's own over the upper half (a white clock face, from
// mid grey to near white across) and a wall lit in a colour (wallA, wallB)
// over the lower half, a little texture in both.
TestImage greysByAColouredWall(float wallA, float wallB)
{
    TestImage img(kSize, kSize);
    img.fill([=](int x, int y, float &r, float &g, float &b) {
        const float across = static_cast<float>(x) / (kSize - 1);
        const float grain = std::sin(static_cast<float>(x) * 0.9f + static_cast<float>(y) * 1.7f);
        const Lab c = y < kSize / 2 ? Lab{55.0f + 35.0f * across + grain, 0.5f * grain, 0.5f * grain}
                                    : Lab{50.0f + 30.0f * across + 2.0f * grain, wallA, wallB};
        float lr, lg, lb;
        labToLinearRgb(c, lr, lg, lb);
        encodeLinear(r, g, b, lr, lg, lb);
    });
    return img;
}

// The photo faded (contrast and colour halved) and corrected by default: the
// stretch of its levels, and the levels in words.
float fadedStretch(const TestImage &photo, QString &levels)
{
    TestImage faded = photo;
    flatten(faded);
    const ApplyPlan plan = correctByDefault(faded);
    levels = QString("levels %1-%2 -> %3-%4")
                 .arg(plan.levelsIn[0])
                 .arg(plan.levelsIn[1])
                 .arg(plan.levelsOut[0])
                 .arg(plan.levelsOut[1]);
    return (plan.levelsOut[1] - plan.levelsOut[0]) / (plan.levelsIn[1] - plan.levelsIn[0]);
}

double hueDegrees(const Lab &c)
{
    return std::atan2(c.b, c.a) * 180.0 / M_PI;
}

} // namespace

class EngineMoods : public QObject
{
    Q_OBJECT

  private slots:
    // A dusk scene is dark by intent: the default correction leaves its
    // exposure, and its sky keeps its colour. So does the blue hour, whose
    // light is dim by nature, even under a warm cast that greys its light.
    void duskKeepsItsExposureAndItsLight_data()
    {
        QTest::addColumn<int>("scene");
        QTest::newRow("sunset") << 0;
        QTest::newRow("blue hour") << 1;
        QTest::newRow("blue hour under a warm cast") << 2;
    }

    void duskKeepsItsExposureAndItsLight()
    {
        QFETCH(int, scene);
        TestImage img = scene == 0 ? duskScene(1.0f) : blueHour(1.0f, scene == 2);
        const TestImage original = img;
        const ApplyPlan plan = correctByDefault(img);
        QCOMPARE(plan.strength, 0);
        const Lab skyBefore = meanLab(original, 0, kSize / 4), skyAfter = meanLab(img, 0, kSize / 4);
        const Lab groundBefore = meanLab(original, kSize / 2, kSize),
                  groundAfter = meanLab(img, kSize / 2, kSize);
        const QString got = QString("sky L* %1 -> %2, hue %3 -> %4; ground L* %5 -> %6")
                                .arg(skyBefore.L)
                                .arg(skyAfter.L)
                                .arg(hueDegrees(skyBefore))
                                .arg(hueDegrees(skyAfter))
                                .arg(groundBefore.L)
                                .arg(groundAfter.L);
        QVERIFY2(std::fabs(groundAfter.L - groundBefore.L) < 1.5f, qPrintable(got));
        QVERIFY2(std::fabs(skyAfter.L - skyBefore.L) < 1.5f, qPrintable(got));
        QVERIFY2(std::fabs(hueDegrees(skyAfter) - hueDegrees(skyBefore)) < 2.0, qPrintable(got));
        QVERIFY2(std::hypot(skyAfter.a, skyAfter.b) > 0.95f * std::hypot(skyBefore.a, skyBefore.b),
                 qPrintable(got));
    }

    // A photo shot 1.5 EV too dark is lifted, whether its light was white
    // daylight or the coloured light of dusk: its brightest tones fall short.
    // So is a misty view shot dark, though its darkest tones, above black in
    // the mist, leave it short of the range at both ends like a faded photo.
    void underExposedPhotoIsStillLifted_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<float>("share");
        QTest::newRow("daylight") << 0 << 0.4f;
        QTest::newRow("after sunset") << 1 << 0.4f;
        QTest::newRow("misty ranges") << 2 << 0.55f;
        QTest::newRow("blue hour") << 3 << 0.4f;
        QTest::newRow("bright orange fruit") << 4 << 0.4f;
        QTest::newRow("green meadow") << 5 << 0.4f;
        QTest::newRow("blue sky, white clouds") << 6 << 0.4f;
    }

    void underExposedPhotoIsStillLifted()
    {
        QFETCH(int, scene);
        QFETCH(float, share);
        auto shot = [scene](float brightness) {
            switch (scene) {
            case 0:
                return dayScene(brightness);
            case 1:
                return duskScene(brightness);
            case 3:
                return blueHour(brightness, false);
            case 4:
                return orangeFruit(brightness);
            case 5:
                return greenMeadow(brightness);
            case 6:
                return cloudySky(brightness);
            default:
                return mistyRanges(brightness);
            }
        };
        const TestImage right = shot(1.0f);
        TestImage img = shot(0.35f);
        const float lost = meanLab(right, 0, kSize).L - meanLab(img, 0, kSize).L;
        const float before = meanLab(img, 0, kSize).L;
        const ApplyPlan plan = correctByDefault(img);
        const float gained = meanLab(img, 0, kSize).L - before;
        QVERIFY2(plan.strength >= 30, qPrintable(QString::number(plan.strength)));
        QVERIFY2(
            gained > share * lost,
            qPrintable(
                QString("lost %1 L*, got back %2 at strength %3").arg(lost).arg(gained).arg(plan.strength)));
    }

    // A soft, hazy photo whose colours span the range its luma falls short of
    // keeps its tones, under a cast too (which lifts its bluest channel off
    // black or keeps its reddest from white); the same photo faded (contrast
    // and colour halved) is still stretched.
    void softPhotoKeepsItsTonesFadedOneIsStretched_data()
    {
        QTest::addColumn<float>("castA");
        QTest::addColumn<float>("castB");
        QTest::newRow("as shot") << 0.0f << 0.0f;
        QTest::newRow("blue cast") << 0.0f << -10.0f;
        QTest::newRow("green cast") << -10.0f << 0.0f;
    }

    void softPhotoKeepsItsTonesFadedOneIsStretched()
    {
        QFETCH(float, castA);
        QFETCH(float, castB);
        TestImage img = hazyDunes();
        if (castA != 0.0f || castB != 0.0f)
            shiftColour(img, castA, castB);
        const TestImage original = img;
        correctByDefault(img);
        double moved = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                moved += std::fabs(labAt(img, x, y).L - labAt(original, x, y).L);
        moved /= kSize * kSize;
        QVERIFY2(moved < 1.5, qPrintable(QString("mean L* moved by %1").arg(moved)));

        QString levels;
        QVERIFY2(fadedStretch(original, levels) > 1.3f, qPrintable(levels));
    }

    // A photo of strong colours as shot (a sunlit meadow, a backlit leaf)
    // has a narrow luma, its colours', and dark tones whose smallest channel
    // is black: the default correction keeps its tones and colours, under a
    // cast too. The same photo faded (contrast and colour halved) is still
    // stretched, and so is one of strong colours on white, whose brightest
    // tones are the white's.
    void strongColoursKeepTheirTonesFadedOnesAreStretched_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<float>("castA");
        QTest::addColumn<float>("castB");
        // Mean L*a*b* distance allowed: saturated greens move far in it for
        // a small step of lightness.
        QTest::addColumn<double>("limit");
        QTest::newRow("meadow") << 0 << 0.0f << 0.0f << 1.5;
        QTest::newRow("meadow, warm cast") << 0 << 2.0f << 8.0f << 1.5;
        QTest::newRow("leaf") << 1 << 0.0f << 0.0f << 3.0;
        QTest::newRow("leaf, magenta cast") << 1 << 8.0f << 0.0f << 3.0;
        QTest::newRow("sweets on a white table") << 2 << 0.0f << 0.0f << 3.0;
    }

    void strongColoursKeepTheirTonesFadedOnesAreStretched()
    {
        QFETCH(int, scene);
        QFETCH(float, castA);
        QFETCH(float, castB);
        QFETCH(double, limit);
        TestImage img = scene == 0 ? greenMeadow(1.0f) : scene == 1 ? backlitLeaf() : sweetsOnWhite();
        if (castA != 0.0f || castB != 0.0f)
            shiftColour(img, castA, castB);
        const TestImage original = img;
        correctByDefault(img);
        double moved = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const Lab before = labAt(original, x, y), after = labAt(img, x, y);
                moved += std::sqrt((after.L - before.L) * (after.L - before.L) +
                                   (after.a - before.a) * (after.a - before.a) +
                                   (after.b - before.b) * (after.b - before.b));
            }
        moved /= kSize * kSize;
        QVERIFY2(moved < limit, qPrintable(QString("mean L*a*b* moved by %1").arg(moved)));

        // The fade halved its contrast: it gets most of it back.
        QString levels;
        QVERIFY2(fadedStretch(original, levels) > 1.8f, qPrintable(levels));
    }

    // With tint removal off, a faded photo that holds greys of its own
    // beside a wall lit in a colour gets its contrast back with its greys
    // kept grey: the photo's mean colour is the wall's, not its light's, and
    // its chroma grows about grey, not about that colour.
    void ownGreysStayGreyBesideAColouredWall_data()
    {
        QTest::addColumn<float>("wallA");
        QTest::addColumn<float>("wallB");
        QTest::newRow("wall lit yellow") << -6.0f << 30.0f;
        QTest::newRow("wall lit orange") << 14.0f << 26.0f;
    }

    void ownGreysStayGreyBesideAColouredWall()
    {
        QFETCH(float, wallA);
        QFETCH(float, wallB);
        TestImage img = greysByAColouredWall(wallA, wallB);
        flatten(img);
        const Lab before = meanLab(img, 0, kSize / 2);
        correctByDefault(img);
        const Lab after = meanLab(img, 0, kSize / 2);
        QVERIFY2(std::hypot(after.a, after.b) < 1.0f, qPrintable(QString("greys' a*b* %1, %2 -> %3, %4")
                                                                     .arg(before.a)
                                                                     .arg(before.b)
                                                                     .arg(after.a)
                                                                     .arg(after.b)));
    }

    // With tint removal off, a photo under a cast keeps it through the
    // default correction: the contrast stretch of its flat tones acts on
    // their lightness, and the greys keep their a*b* (neither grown nor
    // turned).
    void castGreysKeepTheirCastWithTintOff_data()
    {
        QTest::addColumn<float>("castA");
        QTest::addColumn<float>("castB");
        QTest::newRow("warm") << 3.0f << 10.0f;
        QTest::newRow("cool") << -2.0f << -9.0f;
        QTest::newRow("green") << -8.0f << 2.0f;
    }

    void castGreysKeepTheirCastWithTintOff()
    {
        QFETCH(float, castA);
        QFETCH(float, castB);
        TestImage img = castGreyRamp(castA, castB);
        const TestImage original = img;
        correctByDefault(img);
        // Along the ramp, the mean a*b* of each column (the greys' own
        // colours average out) against the cast.
        for (int x = 4; x < kSize - 4; x += 8) {
            double a0 = 0, b0 = 0, a1 = 0, b1 = 0;
            for (int y = 0; y < kSize; ++y) {
                const Lab before = labAt(original, x, y), after = labAt(img, x, y);
                a0 += before.a;
                b0 += before.b;
                a1 += after.a;
                b1 += after.b;
            }
            const double drift = std::hypot(a1 - a0, b1 - b0) / kSize;
            QVERIFY2(drift < 1.0, qPrintable(QString("column %1: a*b* %2, %3 -> %4, %5")
                                                 .arg(x)
                                                 .arg(a0 / kSize)
                                                 .arg(b0 / kSize)
                                                 .arg(a1 / kSize)
                                                 .arg(b1 / kSize)));
        }
    }
};

QTEST_GUILESS_MAIN(EngineMoods)
#include "tst_enginemoods.moc"
