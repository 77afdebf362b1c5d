// The default correction reads a photo's key: a dusk scene under a neutral
// light with white snow keeps its exposure and its light's colour, a bright
// snow scene shot dark is lifted to where its snow belongs, a faded street is
// not, a low-key photo faded in lightness alone keeps its exposure, and a
// faded photo of a strong colour gets back its contrast and no more chroma
// than it had.

#include <QtTest>

#include <cmath>

#include "tests/plugins/engine/moodscenes.h"

using namespace lumetta::engine;
using namespace lumetta::test;

namespace
{

constexpr int kSize = 96;

// A snowy mountain at dusk under a neutral, dim sky: only the tip of the
// peak still catches the last light, near white; its slopes in the shade are
// grey, the valley below is dark forest. brightness scales linear light.
TestImage duskOverSnow(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float ridge = 0.2f + 0.9f * std::fabs(fx - 0.5f); // the peak's outline
        const float grain = 1.0f + 0.04f * (hash01(x, y) - 0.5f);
        float lr, lg, lb;
        if (fy < ridge) { // the sky, dimmer upward
            const float t = 0.035f + 0.03f * fy;
            lr = t;
            lg = t * 1.03f;
            lb = t * 1.1f;
        } else if (fy < 0.25f) { // the lit tip of the peak
            lr = lg = lb = 0.75f * grain;
        } else if (fy < 0.6f) { // snow in the shade
            const float t = (0.07f + 0.05f * fy) * grain;
            lr = t;
            lg = t * 1.02f;
            lb = t * 1.06f;
        } else { // the forest in the valley
            const float t = (0.006f + 0.008f * hash01(x, y, 3));
            lr = t * 0.9f;
            lg = t;
            lb = t * 0.95f;
        }
        encodeLinear(r, g, b, lr * brightness, lg * brightness, lb * brightness);
    });
    return img;
}

// A polar bear on snow under a hazy sky: nearly all the frame bright, the
// bear cream with a shaded flank, the snow white in the sun and blue where
// the sky lights its hollows, only the bear's eye and nose dark. Nothing in
// it reaches black. brightness scales linear light.
TestImage bearOnSnow(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize - 0.5f, fy = static_cast<float>(y) / kSize - 0.55f;
        const float grain = 1.0f + 0.05f * (hash01(x, y) - 0.5f);
        float lr, lg, lb;
        if (fy < -0.3f) { // the haze
            lr = 0.70f;
            lg = 0.74f;
            lb = 0.80f;
        } else if (std::hypot(fx / 0.3f, fy / 0.18f) < 1.0f) { // the bear, its flank shaded below
            const float lit = fy < 0.05f ? 0.55f : 0.3f;
            lr = lit;
            lg = lit * 0.93f;
            lb = lit * 0.75f;
            if (std::hypot(fx + 0.22f, fy + 0.08f) < 0.02f) // its eye and nose
                lr = lg = lb = 0.02f;
        } else { // the snow, sunlit on its crests, sky-lit blue in its hollows
            const float crest = 0.5f + 0.5f * std::sin(fx * 9.0f + fy * 4.0f);
            const float t = 0.45f + 0.4f * crest;
            lr = t * (0.8f + 0.2f * crest);
            lg = t * (0.88f + 0.12f * crest);
            lb = t;
        }
        encodeLinear(r, g, b, lr * grain * brightness, lg * grain * brightness, lb * grain * brightness);
    });
    return img;
}

// Pale planed wood filling the frame: a light, warm grain with a few thin
// darker lines; nothing in it near black or white. brightness scales linear
// light.
TestImage paleWood(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float ring = std::sin(fx * 40.0f + 3.0f * std::sin(fy * 6.0f));
        float t = (0.55f + 0.08f * ring) * (1.0f + 0.05f * (hash01(x, y) - 0.5f)) * brightness;
        float green = 0.9f, blue = 0.62f;
        if (ring > 0.995f) { // a darker line of the grain
            t *= 0.6f;
            green = 0.8f;
            blue = 0.45f;
        }
        encodeLinear(r, g, b, t, green * t, blue * t);
    });
    return img;
}

// A folded blanket of a strong magenta filling the frame, from deep folds to
// lit ridges.
TestImage magentaBlanket()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float fold = 0.5f + 0.5f * std::sin(fx * 14.0f + 3.0f * std::sin(fy * 5.0f));
        const float s = (0.06f + 0.7f * fold) * (1.0f + 0.04f * (hash01(x, y) - 0.5f));
        encodeLinear(r, g, b, 0.85f * s, 0.06f * s, 0.55f * s);
    });
    return img;
}

// A yellow guitar on a near-black ground: a strong colour whose smallest
// channel is black in the light as in the shade.
TestImage guitarOnBlack()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize - 0.5f, fy = static_cast<float>(y) / kSize - 0.55f;
        const float grain = 1.0f + 0.06f * (hash01(x, y) - 0.5f);
        if (std::hypot(fx / 0.3f, fy / 0.35f) < 1.0f) {
            const float lit = 0.2f + 1.1f * (0.5f - fx) * (0.5f - fy); // lit from the top left
            encodeLinear(r, g, b, 0.85f * lit * grain, 0.6f * lit * grain, 0.02f * lit * grain);
        } else {
            const float t = 0.004f * grain;
            encodeLinear(r, g, b, t * 1.1f, t, t * 0.9f);
        }
    });
    return img;
}

// A red flower on dark foliage, exposed for the flower: its petals, lit
// toward their tips, reach near the top of the range in red, the foliage
// behind falls from deep green into black. A photo dark by intent.
TestImage flowerOnFoliage()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize - 0.5f, fy = static_cast<float>(y) / kSize - 0.5f;
        const float grain = 1.0f + 0.06f * (hash01(x, y) - 0.5f);
        const float d = std::hypot(fx, fy);
        const float petalEdge = 0.3f + 0.06f * std::cos(7.0f * std::atan2(fy, fx));
        float lr, lg, lb;
        if (d < 0.07f) { // its yellow heart
            lr = 0.7f;
            lg = 0.55f;
            lb = 0.05f;
        } else if (d < petalEdge) { // the petals
            const float lit = 0.25f + 0.75f * d / petalEdge;
            lr = 0.9f * lit;
            lg = 0.12f * lit;
            lb = 0.2f * lit;
        } else { // the foliage, in patches
            const float patch = hash01(x / 4, y / 4, 5);
            const float t = 0.002f + 0.03f * patch * patch;
            lr = 0.5f * t;
            lg = t;
            lb = 0.4f * t;
        }
        encodeLinear(r, g, b, lr * grain, lg * grain, lb * grain);
    });
    return img;
}

// A starry sky as shot, away from any town: the sky glows faintly (never
// black), the band of the galaxy across it brighter, the stars small
// points, few of them near white.
TestImage starrySky()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float band = std::exp(-std::pow((fy - 0.3f - 0.4f * fx) / 0.15f, 2.0f));
        float t = (0.012f + 0.03f * band) * (1.0f + 0.3f * (hash01(x, y) - 0.5f));
        if (hash01(x, y, 7) > 0.99f)
            t = 0.1f + 0.8f * hash01(x, y, 8) * hash01(x, y, 9);
        encodeLinear(r, g, b, 0.9f * t, t, 1.3f * t);
    });
    return img;
}

// A night sky over a violet glow, its stars strongly coloured (orange and
// magenta), the brightest near the top of the range in their largest
// channel. brightness scales linear light.
TestImage colouredStars(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float glow = 0.006f + 0.01f * fy + 0.006f * fx;
        float lr = glow * 1.1f, lg = glow * 0.25f, lb = glow;
        if (hash01(x, y, 7) > 0.985f) {
            const float level = 0.25f + 0.75f * hash01(x, y, 8);
            const bool orange = hash01(x, y, 9) > 0.5f;
            lr = (orange ? 1.0f : 0.9f) * level;
            lg = (orange ? 0.45f : 0.06f) * level;
            lb = (orange ? 0.08f : 0.45f) * level;
        }
        const float grain = 1.0f + 0.1f * (hash01(x, y) - 0.5f);
        encodeLinear(r, g, b, lr * grain * brightness, lg * grain * brightness, lb * grain * brightness);
    });
    return img;
}

// An orchard on a sunny day, exposed for its sky: a blue sky over the upper
// part (its blue channel the brightest light, near the top), dark foliage, a
// blue truck in the shade and grass below. brightness scales linear light.
TestImage sunnyOrchard(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float grain = 1.0f + 0.1f * (hash01(x, y) - 0.5f);
        float lr, lg, lb;
        if (fy < 0.3f) { // the sky, deeper upward
            const float t = 0.95f - 0.4f * fy;
            lr = 0.28f * t;
            lg = 0.40f * t;
            lb = 0.56f * t;
        } else if (fy < 0.55f) { // the trees
            const float t = 0.006f + 0.02f * hash01(x, y, 3);
            lr = t * 0.7f;
            lg = t;
            lb = t * 0.5f;
        } else if (fy > 0.6f && fy < 0.85f && fx > 0.1f && fx < 0.8f) { // the truck
            const float t = 0.006f + 0.01f * fy;
            lr = t * 0.5f;
            lg = t * 0.7f;
            lb = t * 1.6f;
        } else { // the grass
            const float t = 0.02f + 0.015f * hash01(x, y, 4);
            lr = t * 0.6f;
            lg = t;
            lb = t * 0.35f;
        }
        encodeLinear(r, g, b, lr * grain * brightness, lg * grain * brightness, lb * grain * brightness);
    });
    return img;
}

// Apple trees against a pale sky, exposed for the sky: dark foliage fills
// most of the frame, hung with ripe red apples lit by the sun, their red
// strong and bright, well above the photo's mean. brightness scales linear
// light.
TestImage appleTrees(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fy = static_cast<float>(y) / kSize;
        const float grain = 1.0f + 0.1f * (hash01(x, y) - 0.5f);
        float lr, lg, lb;
        if (fy < 0.06f) { // the sky, hazy near the horizon
            const float t = 0.4f - 0.4f * fy;
            lr = 0.8f * t;
            lg = 0.9f * t;
            lb = t;
        } else if (hash01(x / 5, y / 5, 11) > 0.9f) { // an apple, lit toward the sky
            const float t = 0.1f + 0.15f * (1.0f - fy);
            lr = t;
            lg = 0.03f * t;
            lb = 0.02f * t;
        } else { // the foliage, darker toward the trunks
            const float t = 0.004f + 0.025f * hash01(x, y, 3) * (1.2f - fy);
            lr = t * 0.6f;
            lg = t;
            lb = t * 0.4f;
        }
        encodeLinear(r, g, b, lr * grain * brightness, lg * grain * brightness, lb * grain * brightness);
    });
    return img;
}

// A white-balance error: red up and blue down by gains that keep a grey's
// luminance (0.23 moves a mid grey about 10 a*b* toward warm).
void warmBalance(TestImage &img, float t)
{
    const float gainR = std::exp(t), gainB = std::exp(-1.2f * t);
    const float y = 0.2126f * gainR + 0.7152f + 0.0722f * gainB;
    img.fill([&img, gainR, gainB, y](int x, int yy, float &r, float &g, float &b) {
        encodeLinear(r, g, b, srgbToLinear(img.get(x, yy, 0)) * gainR / y,
                     srgbToLinear(img.get(x, yy, 1)) / y, srgbToLinear(img.get(x, yy, 2)) * gainB / y);
    });
}

// A street on an overcast day: a warm grey road fills the frame under a pale
// sky, a yellow barrier across it; a parked car's tyres and the brown shade
// under it are its only dark details. brightness scales linear light.
TestImage overcastStreet(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        const float grain = 1.0f + 0.08f * (hash01(x, y) - 0.5f);
        float lr, lg, lb;
        if (fy < 0.2f) { // the sky
            lr = 0.42f;
            lg = 0.44f;
            lb = 0.47f;
        } else if (fy > 0.45f && fy < 0.6f && fx > 0.15f && fx < 0.8f && std::fmod(fx * 10.0f, 1.0f) < 0.7f) {
            lr = 0.55f; // the barrier's yellow boards
            lg = 0.42f;
            lb = 0.03f;
        } else if (fy > 0.3f && fy < 0.38f && fx > 0.05f && fx < 0.4f) { // the car: its tyres, its body
            const float t = (fx < 0.1f || fx > 0.35f) ? 0.012f : 0.03f;
            lr = t * 1.1f;
            lg = t;
            lb = t * 0.85f;
        } else if (fy > 0.38f && fy < 0.45f && fx > 0.05f && fx < 0.4f) { // the shade under it
            lr = 0.09f;
            lg = 0.06f;
            lb = 0.035f;
        } else { // the road
            const float t = 0.16f + 0.06f * fy;
            lr = t;
            lg = t * 0.93f;
            lb = t * 0.8f;
        }
        encodeLinear(r, g, b, lr * grain * brightness, lg * grain * brightness, lb * grain * brightness);
    });
    return img;
}

// A copper kettle on a dark stove, lit by a lamp from the upper left: its
// lit flank glows near the top of the range the photo was exposed for, its
// far side falls into shade, and the stove and the wall behind are nearly
// black. A low-key photo, dark by intent. brightness scales linear light.
TestImage kettleInLamplight(float brightness)
{
    TestImage img(kSize, kSize);
    img.fill([brightness](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize - 0.5f, fy = static_cast<float>(y) / kSize - 0.5f;
        const float grain = 1.0f + 0.06f * (hash01(x, y) - 0.5f);
        const float d = std::hypot(fx / 0.3f, fy / 0.26f);
        float lr, lg, lb;
        if (d < 1.0f) { // the kettle, its lit flank toward the lamp
            const float lit = std::clamp(0.45f - 1.5f * fx - 1.0f * fy, 0.0f, 1.0f);
            const float t = 0.02f + 0.58f * lit * lit;
            lr = t;
            lg = t * 0.8f;
            lb = t * 0.6f;
        } else if (fy > 0.2f) { // the stove
            const float t = 0.0004f + 0.0008f * hash01(x, y, 2);
            lr = t;
            lg = t;
            lb = t * 1.05f;
        } else { // the wall, faintly lit near the lamp
            const float t = 0.006f + 0.02f * std::clamp(-fx - fy, 0.0f, 1.0f);
            lr = t * 1.1f;
            lg = t;
            lb = t * 0.85f;
        }
        encodeLinear(r, g, b, lr * grain * brightness, lg * grain * brightness, lb * grain * brightness);
    });
    return img;
}

double chroma(const Lab &c)
{
    return std::hypot(c.a, c.b);
}

// Mean chroma over the photo.
double meanChroma(const TestImage &img)
{
    double sum = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            sum += chroma(labAt(img, x, y));
    return sum / (static_cast<double>(img.width) * img.height);
}

// Mean of the L* differences between two photos.
double meanLightnessMoved(const TestImage &a, const TestImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            sum += std::fabs(labAt(a, x, y).L - labAt(b, x, y).L);
    return sum / (static_cast<double>(a.width) * a.height);
}

// Halves a photo's contrast: in lightness alone (its a* and b* kept) or in
// colour and lightness alike.
void fade(TestImage &img, bool lightnessOnly)
{
    if (lightnessOnly)
        flattenLightness(img);
    else
        flatten(img);
}

// The exposure strength the default correction chooses for a photo.
int strengthFor(TestImage img)
{
    return correctByDefault(img).strength;
}

// Draws a scene at a brightness (linear light scaled), or as shot.
using Scene = TestImage (*)(float);
using Drawn = TestImage (*)();

} // namespace

Q_DECLARE_METATYPE(Scene)
Q_DECLARE_METATYPE(Drawn)

class EngineKeys : public QObject
{
    Q_OBJECT

  private slots:
    // Its light is neutral and its snow white, so nothing in its colour says
    // dusk: its brightest light at the top of the range says it was exposed
    // for that light. Its exposure and its sky's colour stay.
    void duskOverSnowKeepsItsExposure()
    {
        TestImage img = duskOverSnow(1.0f);
        const TestImage original = img;
        const ApplyPlan plan = correctByDefault(img);
        const Lab skyBefore = meanLab(original, 0, kSize / 8), skyAfter = meanLab(img, 0, kSize / 8);
        const double moved = meanLightnessMoved(original, img);
        const QString got = QString("strength %1, mean L* moved by %2, sky a*b* %3, %4 -> %5, %6")
                                .arg(plan.strength)
                                .arg(moved)
                                .arg(skyBefore.a)
                                .arg(skyBefore.b)
                                .arg(skyAfter.a)
                                .arg(skyAfter.b);
        QVERIFY2(plan.strength <= 5, qPrintable(got));
        QVERIFY2(moved < 1.5, qPrintable(got));
        QVERIFY2(std::hypot(skyAfter.a - skyBefore.a, skyAfter.b - skyBefore.b) < 1.0, qPrintable(got));

        // The same scene shot 1.5 EV too dark is lifted: its snow falls short.
        // So is it where its last light had been white at the very top of
        // the range: shot that dark, even white is no light it was exposed
        // for.
        for (const float brightness : {0.35f, 0.35f / 0.75f}) {
            TestImage dark = duskOverSnow(brightness);
            const ApplyPlan darkPlan = correctByDefault(dark);
            QVERIFY2(darkPlan.strength >= 30,
                     qPrintable(QString("strength %1 at %2").arg(darkPlan.strength).arg(brightness)));
        }
    }

    // A bright scene shot 1.5 EV dark has no true blacks or whites and reads
    // like a faded one, but it is lifted: most of the lightness it lost comes
    // back, the scene returns near where it was, and a shaded part (the
    // bear's flank) is not pushed toward black. The darker lines of a pale
    // wood grain are no dark details lifted by a fade: only a fraction of a
    // stop below the rest, they end its narrow range of tones.
    void brightSceneShotDarkIsLifted_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::newRow("polar bear on snow") << &bearOnSnow;
        QTest::newRow("pale wood grain") << &paleWood;
    }

    void brightSceneShotDarkIsLifted()
    {
        QFETCH(Scene, scene);
        const TestImage right = scene(1.0f);
        TestImage img = scene(0.35f);
        const Lab before = meanLab(img, 0, kSize), wanted = meanLab(right, 0, kSize);
        const Lab shadeBefore = labAt(img, kSize / 2, static_cast<int>(kSize * 0.68f));
        const ApplyPlan plan = correctByDefault(img);
        const Lab after = meanLab(img, 0, kSize);
        const Lab shadeAfter = labAt(img, kSize / 2, static_cast<int>(kSize * 0.68f));
        const QString got =
            QString("strength %1, mean L* %2 -> %3 (shot right %4), shade (the bear's flank) L* %5 -> %6")
                .arg(plan.strength)
                .arg(before.L)
                .arg(after.L)
                .arg(wanted.L)
                .arg(shadeBefore.L)
                .arg(shadeAfter.L);
        QVERIFY2(after.L - before.L > 0.5f * (wanted.L - before.L), qPrintable(got));
        QVERIFY2(after.L < wanted.L + 5.0f, qPrintable(got));
        QVERIFY2(shadeAfter.L >= shadeBefore.L - 1.0f, qPrintable(got));
    }

    // A photo that lost only its lightness contrast (its blacks lifted to
    // grey, its colours kept) is faded, not shot dark: its contrast comes
    // back and its colours do not grow past what they were. Its strong
    // colours still reach black in a channel, as a darkened photo's do, but
    // its darkest tones are greys off black. A dark photo exposed for its
    // bright colours (a flower on dark foliage) is dark by intent, and its
    // colours still near the top after the fade say so; but its shadows,
    // greyed against its mid tones, are the fade's, not its night's.
    void lightnessFadeGetsItsContrastBack_data()
    {
        QTest::addColumn<Drawn>("scene");
        QTest::newRow("yellow guitar on black") << &guitarOnBlack;
        QTest::newRow("red flower on dark foliage") << &flowerOnFoliage;
    }

    void lightnessFadeGetsItsContrastBack()
    {
        QFETCH(Drawn, scene);
        const TestImage original = scene();
        TestImage img = original;
        flattenLightness(img);
        const double fadedMoved = meanLightnessMoved(original, img);
        const double fadedChroma = meanChroma(img), originalChroma = meanChroma(original);
        const ApplyPlan plan = correctByDefault(img);
        const double moved = meanLightnessMoved(original, img);
        const double restoredChroma = meanChroma(img);
        const QString got = QString("strength %1; L* off by %2 faded, %3 restored; chroma %4, faded %5, "
                                    "restored %6")
                                .arg(plan.strength)
                                .arg(fadedMoved)
                                .arg(moved)
                                .arg(originalChroma)
                                .arg(fadedChroma)
                                .arg(restoredChroma);
        QVERIFY2(moved < 0.6 * fadedMoved, qPrintable(got));
        QVERIFY2(restoredChroma <= originalChroma * 1.05 + 0.5, qPrintable(got));
    }

    // A photo dark by intent keeps its exposure faded and gets its contrast
    // back: its light is judged as its contrast will give it back, at the
    // top of the range. So does a low-key photo exposed for its lamp-lit
    // kettle, faded in lightness alone.
    void fadedDarkByIntentKeepsItsExposure_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<bool>("lightnessOnly");
        QTest::newRow("dusk, colour and lightness faded") << &duskOverSnow << false;
        QTest::newRow("dusk, lightness faded") << &duskOverSnow << true;
        QTest::newRow("kettle, lightness faded") << &kettleInLamplight << true;
        QTest::newRow("apple trees, lightness faded") << &appleTrees << true;
    }

    void fadedDarkByIntentKeepsItsExposure()
    {
        QFETCH(Scene, scene);
        QFETCH(bool, lightnessOnly);
        const TestImage original = scene(1.0f);
        TestImage img = original;
        fade(img, lightnessOnly);
        const double fadedMoved = meanLightnessMoved(original, img);
        const ApplyPlan plan = correctByDefault(img);
        const double moved = meanLightnessMoved(original, img);
        const QString got = QString("strength %1, L* off by %2 faded, %3 restored")
                                .arg(plan.strength)
                                .arg(fadedMoved)
                                .arg(moved);
        QVERIFY2(plan.strength <= 5, qPrintable(got));
        QVERIFY2(moved < 0.5 * fadedMoved, qPrintable(got));
    }

    // A night sky as shot spans less than the range, its glow above black
    // and its stars short of white at the brightest half percent: it is dark
    // by intent, not faded, and keeps its tones.
    void starrySkyKeepsItsTones()
    {
        TestImage img = starrySky();
        const TestImage original = img;
        const ApplyPlan plan = correctByDefault(img);
        const double moved = meanLightnessMoved(original, img);
        const QString got = QString("strength %1, mean L* moved by %2").arg(plan.strength).arg(moved);
        QVERIFY2(moved < 1.0, qPrintable(got));
    }

    // A night sky whose coloured stars reach the top of the range is dark by
    // intent. Faded, in lightness alone or with its colours, its stars fall
    // short of the top and its strong colours, pulled darker than their
    // chroma allows, reach black in their smallest channel while its dark
    // violet glow is lifted off black: it reads as low contrast, not as shot
    // dark, and is not lifted past what the sky as shot gets. Shot dark, it
    // is lifted.
    void fadedNightSkyIsNotLifted_data()
    {
        QTest::addColumn<bool>("lightnessOnly");
        QTest::newRow("colour and lightness faded") << false;
        QTest::newRow("lightness faded") << true;
    }

    void fadedNightSkyIsNotLifted()
    {
        QFETCH(bool, lightnessOnly);
        const int asShot = strengthFor(colouredStars(1.0f));
        TestImage img = colouredStars(1.0f);
        fade(img, lightnessOnly);
        const int faded = strengthFor(img);
        QVERIFY2(faded <= asShot + 3,
                 qPrintable(QString("strength %1 faded, %2 as shot").arg(faded).arg(asShot)));
        const int dark = strengthFor(colouredStars(0.35f));
        QVERIFY2(dark >= 30, qPrintable(QString::number(dark)));
    }

    // A white balance moves the colour of a photo's light, not how far it
    // was exposed: a sunny orchard exposed for its blue sky keeps its
    // exposure, and so must the same photo under a warm balance, whose sky
    // turns grey and its blue channel falls from the top though its
    // luminance stays. Shot dark, it is lifted.
    void warmBalancedOrchardIsNotLifted()
    {
        const int asShot = strengthFor(sunnyOrchard(1.0f));
        QVERIFY2(asShot <= 5, qPrintable(QString::number(asShot)));
        TestImage img = sunnyOrchard(1.0f);
        warmBalance(img, 0.23f);
        const int warm = strengthFor(img);
        QVERIFY2(warm <= asShot + 3,
                 qPrintable(QString("strength %1 warm, %2 as shot").arg(warm).arg(asShot)));
        const int dark = strengthFor(sunnyOrchard(0.35f));
        QVERIFY2(dark >= 30, qPrintable(QString::number(dark)));
    }

    // A dusk exposed brighter, the lit tip of its peak clipped white, then
    // faded: the fade pulls that white down to within a stop and a half of
    // the top, where a light the photo was exposed for lies, but a flat
    // photo's white says nothing of that. It gets its contrast back.
    void fadedClippedDuskGetsItsContrastBack()
    {
        const TestImage original = duskOverSnow(2.5f);
        TestImage img = original;
        fade(img, false);
        const double fadedMoved = meanLightnessMoved(original, img);
        correctByDefault(img);
        const double moved = meanLightnessMoved(original, img);
        QVERIFY2(moved < 0.6 * fadedMoved,
                 qPrintable(QString("L* off by %1 faded, %2 restored").arg(fadedMoved).arg(moved)));
    }

    // An ordinary scene faded has no blacks or whites left and may read like
    // a bright scene shot dark, its shadows still more coloured than its grey
    // road; but its darkest details (tyres, the shade under a car) now lie
    // far off black, lifted with the rest, where darkening would have left
    // them near black. It gets its contrast back and keeps its exposure;
    // the same street shot dark is still lifted.
    void fadedStreetKeepsItsExposure_data()
    {
        QTest::addColumn<bool>("lightnessOnly");
        QTest::newRow("colour and lightness faded") << false;
        QTest::newRow("lightness faded") << true;
    }

    void fadedStreetKeepsItsExposure()
    {
        QFETCH(bool, lightnessOnly);
        const TestImage original = overcastStreet(1.0f);
        TestImage img = original;
        fade(img, lightnessOnly);
        const double fadedMoved = meanLightnessMoved(original, img);
        const ApplyPlan plan = correctByDefault(img);
        const double moved = meanLightnessMoved(original, img);
        const float meanBefore = meanLab(original, 0, kSize).L, meanAfter = meanLab(img, 0, kSize).L;
        const QString got = QString("strength %1, mean L* %2 -> %3, L* off by %4 faded, %5 restored")
                                .arg(plan.strength)
                                .arg(meanBefore)
                                .arg(meanAfter)
                                .arg(fadedMoved)
                                .arg(moved);
        QVERIFY2(plan.strength <= 5, qPrintable(got));
        QVERIFY2(std::fabs(meanAfter - meanBefore) < 3.0f, qPrintable(got));
        QVERIFY2(moved < 0.6 * fadedMoved, qPrintable(got));

        TestImage dark = overcastStreet(0.35f);
        const ApplyPlan darkPlan = correctByDefault(dark);
        QVERIFY2(darkPlan.strength >= 30, qPrintable(QString::number(darkPlan.strength)));
    }

    // A faded photo of a strong colour gets back its contrast, and never
    // more chroma than it had: not a neon colour. Its colours outrun its
    // narrow luma as far as those of a strong colour that lost only its
    // lightness, so it keeps the chroma it has rather than risk that.
    void fadedStrongColourDoesNotOvershoot()
    {
        const TestImage original = magentaBlanket();
        TestImage img = original;
        flatten(img);
        const double fadedChroma = meanChroma(img), originalChroma = meanChroma(original);
        const double fadedMoved = meanLightnessMoved(original, img);
        correctByDefault(img);
        const double restoredChroma = meanChroma(img);
        const double moved = meanLightnessMoved(original, img);
        const QString got = QString("mean chroma %1, faded %2, restored %3; L* off by %4 faded, %5 restored")
                                .arg(originalChroma)
                                .arg(fadedChroma)
                                .arg(restoredChroma)
                                .arg(fadedMoved)
                                .arg(moved);
        QVERIFY2(restoredChroma <= originalChroma * 1.03, qPrintable(got));
        QVERIFY2(restoredChroma > 0.95 * fadedChroma, qPrintable(got));
        QVERIFY2(moved < 0.5 * fadedMoved, qPrintable(got));
    }
};

QTEST_GUILESS_MAIN(EngineKeys)
#include "tst_enginekeys.moc"
