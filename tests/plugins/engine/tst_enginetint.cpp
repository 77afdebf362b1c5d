// Tint removal on drawn scenes: a scene whose colour is its own (a garden's
// greens, a sunset's glow) under neutral light keeps it, while a scene of
// neutral surfaces under a light's cast is brought back to neutral; a cast
// read in a photo with no near-neutral surface to rest on is none, and a
// cast stands only as far as most readings of the light show it.

#include <QtTest>

#include <cmath>

#include "plugins/engine/castestimate.h"
#include "plugins/engine/castvote.h"
#include "tests/plugins/engine/castreading.h"
#include "tests/plugins/engine/moodscenes.h"

using namespace lumetta::engine;
using namespace lumetta::test;

namespace
{

constexpr int kSize = 96;

// A garden in daylight: leaves of many greens, light and shaded, with a few
// red and yellow flowers; nothing in it is grey.
TestImage garden()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float leaf = 0.04f + 0.30f * hash01(x / 3, y / 3, 1) + 0.05f * hash01(x, y, 2);
        const float hue = hash01(x / 5, y / 5, 3);
        float lr = leaf * (0.25f + 0.35f * hue), lg = leaf, lb = leaf * (0.08f + 0.12f * hue);
        if (hash01(x / 6, y / 6, 4) > 0.9f) { // a flower
            const bool red = hash01(x / 6, y / 6, 5) > 0.5f;
            lr = 0.55f;
            lg = red ? 0.06f : 0.45f;
            lb = 0.04f;
        }
        encodeLinear(r, g, b, lr, lg, lb);
    });
    return img;
}

// A sunset over the sea, shot as the eye saw it: a blue sky with pale
// clouds and the sun's disc near white, the sea below glowing orange in
// ripples, a dim shore. Its warmth is the glow's: the sun and the clouds are
// close to white, and the shore shows only a little of it.
TestImage sunset()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kSize;
        float lr, lg, lb;
        if (fy < 0.45f) { // the sky, paler toward the horizon
            const float t = fy / 0.45f;
            lr = 0.14f + 0.1f * t;
            lg = 0.2f + 0.08f * t;
            lb = 0.38f - 0.04f * t;
            if (hash01(x / 8, y / 4, 3) > 0.75f) { // a cloud
                lr = 0.85f;
                lg = 0.82f;
                lb = 0.78f;
            }
            if (std::hypot(fx - 0.6f, fy - 0.4f) < 0.05f) { // the sun
                lr = 0.93f;
                lg = 0.91f;
                lb = 0.86f;
            }
        } else if (fy < 0.75f) { // the sea: the glow in ripples
            const float glow = 0.25f + 0.35f * hash01(x / 2, y, 2);
            lr = glow;
            lg = glow * 0.62f;
            lb = glow * 0.38f;
        } else { // the shore, dim in the last light
            const float t = 0.03f + 0.03f * hash01(x / 2, y / 2, 5);
            lr = t * 1.2f;
            lg = t;
            lb = t * 0.85f;
        }
        encodeLinear(r, g, b, lr, lg, lb);
    });
    return img;
}

// Neutral surfaces under a light with the given channel gains (grey kept at
// its luminance): a pale wall above, grey cards of several lightness and
// dark shadows below, with a red, a blue and a green object among them.
TestImage neutralScene(const float (&gain)[3])
{
    TestImage img(kSize, kSize);
    img.fill([&gain](int x, int y, float &r, float &g, float &b) {
        const float fy = static_cast<float>(y) / kSize;
        float lr, lg, lb;
        const int object = (x / 24 + y / 24) % 5;
        if (fy < 0.3f) { // the wall
            lr = lg = lb = 0.55f + 0.08f * hash01(x, y);
        } else if (object == 1 && fy > 0.5f) { // coloured things
            const int kind = (x / 24) % 3;
            lr = kind == 0 ? 0.40f : 0.05f;
            lg = kind == 2 ? 0.30f : 0.06f;
            lb = kind == 1 ? 0.40f : 0.05f;
        } else { // grey cards and shadows
            const float card = 0.02f + 0.4f * hash01(x / 12, y / 12, 7) + 0.02f * hash01(x, y, 8);
            lr = lg = lb = card;
        }
        encodeLinear(r, g, b, lr * gain[0], lg * gain[1], lb * gain[2]);
    });
    return img;
}

// Yellow marigolds in the sun before a soft garden, drawn with a white
// balance of gains (1, 1, 1 for neutral light): the lit petals, the photo's
// brightest tones, glow a yellow far beyond what any light tints a white,
// the shaded petals are a deep red, and the blurred garden behind is a pale
// warm beige, near enough to grey for a cast to be read there. Nothing in it
// is grey.
TestImage sunlitMarigolds(const float (&gain)[3])
{
    TestImage img(kSize, kSize);
    img.fill([&gain](int x, int y, float &r, float &g, float &b) {
        const float dx = static_cast<float>(x % 48) - 24.0f, dy = static_cast<float>(y % 48) - 24.0f;
        const float d = std::hypot(dx, dy);
        float lr, lg, lb;
        if (d < 14.0f && hash01(x / 3, y / 3, 11) > 0.35f) { // a lit petal
            const float t = 0.75f + 0.2f * hash01(x, y, 12);
            lr = t;
            lg = t * 0.8f;
            lb = t * 0.06f;
        } else if (d < 16.0f) { // a petal in shade
            const float t = 0.08f + 0.05f * hash01(x, y, 13);
            lr = t;
            lg = t * 0.2f;
            lb = t * 0.05f;
        } else { // the garden out of focus
            const float t = 0.25f + 0.1f * hash01(x / 8, y / 8, 14) + 0.02f * hash01(x, y, 15);
            lr = t;
            lg = t * 0.88f;
            lb = t * 0.5f;
        }
        encodeLinear(r, g, b, lr * gain[0], lg * gain[1], lb * gain[2]);
    });
    return img;
}

// The neutral scene under neutral light with a strip of dark water along
// the bottom, the photo's blackest tones, of linear R, G, B water.
TestImage sceneOverWater(const float (&water)[3])
{
    const float none[3] = {1.0f, 1.0f, 1.0f};
    TestImage img = neutralScene(none);
    for (int y = kSize * 85 / 100; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float ripple = 1.0f + 0.2f * hash01(x, y, 9);
            float r, g, b;
            encodeLinear(r, g, b, water[0] * ripple, water[1] * ripple, water[2] * ripple);
            img.set(x, y, r, g, b);
        }
    return img;
}

// The neutral scene under neutral light with a shade along the bottom, the
// photo's blackest tones: its deepest rows (about a thirtieth of the photo)
// of L*a*b* deep, the rest of it of L*a*b* shade.
TestImage sceneOverShade(const Lab &deep, const Lab &shade)
{
    const float none[3] = {1.0f, 1.0f, 1.0f};
    TestImage img = neutralScene(none);
    for (int y = kSize * 85 / 100; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float lr, lg, lb;
            labToLinearRgb(y >= kSize - 3 ? deep : shade, lr, lg, lb);
            const float ripple = 1.0f + 0.1f * hash01(x, y, 9);
            float r, g, b;
            encodeLinear(r, g, b, lr * ripple, lg * ripple, lb * ripple);
            img.set(x, y, r, g, b);
        }
    return img;
}

// A room under neutral light: a grey tiled wall above a floor of warm wooden
// planks, their dark gaps and the shade under the furniture a deep brown.
// The wall is the photo's only neutral surface and reads no cast, while the
// planks' strong edges and the brown shade, the blackest tones, both read
// the wood's warmth alike.
TestImage woodenFloor()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fy = static_cast<float>(y) / kSize;
        float lr, lg, lb;
        if (fy < 0.4f) { // the wall
            lr = lg = lb = (x % 8 == 0 || y % 8 == 0 ? 0.05f : 0.5f) + 0.02f * hash01(x, y, 1);
        } else if (fy > 0.9f || (y % 8) == 0) { // the shade and the gaps
            const float t = 0.003f + 0.001f * hash01(x, y, 2);
            lr = t * 2.0f;
            lg = t;
            lb = t * 0.55f;
        } else { // the planks
            const float t = 0.4f + 0.4f * hash01(x / 12, y / 8, 3);
            lr = t * (1.0f + 0.1f * hash01(x, y, 4));
            lg = t * (0.6f + 0.06f * hash01(x, y, 5));
            lb = t * (0.33f + 0.04f * hash01(x, y, 6));
        }
        encodeLinear(r, g, b, lr, lg, lb);
    });
    return img;
}

// A rose-pink fabric in light and in shade above deep grey shadows, under
// neutral light: the fabric, pale enough to be read as a near-neutral
// surface, keeps the same a*b* at every lightness, as a shift added to every
// tone would, while the blackest tones are grey.
TestImage roseFabricOverGreyShadows()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const float fy = static_cast<float>(y) / kSize;
        Lab c{0.0f, 0.0f, 0.0f};
        if (fy < 0.8f) { // the fabric's folds, from deep shade to full light
            c = Lab{30.0f + 60.0f * hash01(x / 6, y / 6, 21) + 2.0f * hash01(x, y, 22), 8.0f, 3.0f};
        } else { // the shadows below
            c = Lab{4.0f + 4.0f * hash01(x, y, 23), 0.0f, 0.0f};
        }
        float lr, lg, lb;
        labToLinearRgb(c, lr, lg, lb);
        encodeLinear(r, g, b, std::max(0.0f, lr), std::max(0.0f, lg), std::max(0.0f, lb));
    });
    return img;
}

// A stormy sea under a grey-blue sky, every pale surface of it blue of its
// own (b* -18), above grey shadows, the photo's blackest tones; then a
// shift of shiftB added to every tone's b*, as a yellow cast of every tone
// would add it. Under a shift of 10 the pale surfaces still read blue.
TestImage stormySeaShifted(float shiftB)
{
    TestImage img(kSize, kSize);
    img.fill([shiftB](int x, int y, float &r, float &g, float &b) {
        const float fy = static_cast<float>(y) / kSize;
        Lab c{0.0f, 0.0f, 0.0f};
        if (fy < 0.85f) // the sky and the sea, from dark swell to pale cloud
            c = Lab{30.0f + 55.0f * hash01(x / 6, y / 6, 31) + 2.0f * hash01(x, y, 32), 0.0f, -18.0f};
        else // the shadows below
            c = Lab{4.0f + 4.0f * hash01(x, y, 33), 0.0f, 0.0f};
        c.b += shiftB;
        float lr, lg, lb;
        labToLinearRgb(c, lr, lg, lb);
        encodeLinear(r, g, b, std::max(0.0f, lr), std::max(0.0f, lg), std::max(0.0f, lb));
    });
    return img;
}

// Cream tiles whose own warmth grows with their lightness (b* a quarter of
// L* above 40), over dark red-brown shade along the bottom (about a fifth
// of the photo, L* 6 to 14), under linear channel gains (none for a good
// photo) and then a shift of shiftB added to every tone's b*, each channel
// stopping at zero as an 8-bit photo's does.
TestImage creamOverBrownShade(const float (&gain)[3], float shiftB)
{
    TestImage img(kSize, kSize);
    img.fill([&gain, shiftB](int x, int y, float &r, float &g, float &b) {
        const float fy = static_cast<float>(y) / kSize;
        Lab c{0.0f, 0.0f, 0.0f};
        if (fy < 0.8f) {
            const float l = 45.0f + 47.0f * hash01(x / 6, y / 6, 41) + 1.5f * hash01(x, y, 42);
            c = Lab{l, 0.05f * (l - 40.0f), 0.25f * (l - 40.0f)};
        } else {
            c = Lab{6.0f + 8.0f * hash01(x / 2, y / 2, 43), 12.0f, 8.0f};
        }
        float lr, lg, lb;
        labToLinearRgb(c, lr, lg, lb);
        Lab cast = linearRgbToLab(std::max(0.0f, lr * gain[0]), std::max(0.0f, lg * gain[1]),
                                  std::max(0.0f, lb * gain[2]));
        cast.b += shiftB;
        labToLinearRgb(cast, lr, lg, lb);
        encodeLinear(r, g, b, std::max(0.0f, lr), std::max(0.0f, lg), std::max(0.0f, lb));
    });
    return img;
}

// Channel gains of a white-balance error of about 10 in a*b* on a mid grey,
// warm or cool, grey kept at its luminance.
void errorGains(bool warm, float (&gain)[3])
{
    const float t = warm ? 0.23f : -0.23f;
    const float r = std::exp(t), b = std::exp(-1.2f * t), y = luminance(r, 1.0f, b);
    gain[0] = r / y;
    gain[1] = 1.0f / y;
    gain[2] = b / y;
}

// The default correction with tint removal on.
void correctWithTintRemoval(TestImage &img)
{
    ProfileStats stats;
    measurePhoto(downsampleLinear(kernelView(img), 1, 1), stats);
    VEKApplyBlock block = defaultApplyBlock();
    block.tintRemoval = 1;
    block.tintScale = 1.0f;
    const ApplyPlan plan = planApply(block, stats, 1.0f);
    applyPlanToImage(kernelView(img), plan, buildFields(kernelView(img), plan, 1), 1);
}

// Mean a*b* distance between two images of the same scene.
double meanColourShift(const TestImage &x, const TestImage &y)
{
    double sum = 0;
    for (int j = 0; j < x.height; ++j)
        for (int i = 0; i < x.width; ++i) {
            const Lab p = labAt(x, i, j), q = labAt(y, i, j);
            sum += std::hypot(p.a - q.a, p.b - q.b);
        }
    return sum / (static_cast<double>(x.width) * x.height);
}

// How far tint removal moves a scene's colours from where the default
// correction leaves them.
double tintRemovalShift(const TestImage &original)
{
    TestImage byDefault = original, withTint = original;
    correctByDefault(byDefault);
    correctWithTintRemoval(withTint);
    return meanColourShift(byDefault, withTint);
}

// Mean a*b* of the grey cards' pixels (left of the coloured things, below
// the wall) and of the wall.
Lab meanOfGreys(const TestImage &img)
{
    double a = 0, b = 0;
    int n = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool coloured = (x / 24 + y / 24) % 5 == 1 && y > kSize / 2;
            const Lab c = labAt(img, x, y);
            if (coloured || c.L < 15.0f)
                continue;
            a += c.a;
            b += c.b;
            ++n;
        }
    return {0.0f, static_cast<float>(a / n), static_cast<float>(b / n)};
}

} // namespace

class EngineTint : public QObject
{
    Q_OBJECT

  private slots:
    // A garden is corrected with tint removal on as with it off: no neutral
    // surface in it shows a cast, so none is taken out and its greens are not
    // turned toward grey.
    void gardenKeepsItsGreens()
    {
        const double shift = tintRemovalShift(garden());
        QVERIFY2(shift < 1.5, qPrintable(QString("tint removal moves a*b* by %1 on average").arg(shift)));
    }

    // A sunset's glow is the photographer's, not a cast: the glow's edges
    // read warm, but the sun and the clouds, the shore's blacks and the grey
    // pixels hardly do, and tint removal keeps most of it. (Taking the grey
    // edges' reading as the light's moved it by 7.4 on average.)
    void sunsetKeepsItsGlow()
    {
        const double shift = tintRemovalShift(sunset());
        QVERIFY2(shift < 5.0, qPrintable(QString("tint removal moves a*b* by %1 on average").arg(shift)));
    }

    // A wooden floor under neutral light keeps its warmth: its grey wall
    // reads no cast, and the planks' edges and the brown shade agreeing on
    // the wood's colour confirm nothing. (Taken as a cast of their own, they
    // moved a*b* by 7.3 on average.)
    void woodenFloorKeepsItsWarmth()
    {
        const double shift = tintRemovalShift(woodenFloor());
        QVERIFY2(shift < 1.0, qPrintable(QString("tint removal moves a*b* by %1 on average").arg(shift)));
    }

    // Sunlit marigolds under a cool white-balance error: the garden behind
    // still reads warm, the edges read the petals' colour, and no grey pixel
    // or black stands witness for a light. Their brightest tones are more
    // coloured than a light makes any white, along that warmth: the warmth is
    // the flowers', and tint removal leaves it. (Taken as the light's, its
    // removal added to the cool error: a*b* 14.6 from the original instead
    // of the 9.6 the default correction leaves.)
    void sunlitFlowersKeepTheirWarmth()
    {
        const float none[3] = {1.0f, 1.0f, 1.0f};
        float gain[3];
        errorGains(false, gain);
        const TestImage original = sunlitMarigolds(none);
        TestImage withTint = sunlitMarigolds(gain), byDefault = withTint;
        correctWithTintRemoval(withTint);
        correctByDefault(byDefault);
        const double tinted = meanColourShift(original, withTint),
                     left = meanColourShift(original, byDefault);
        QVERIFY2(tinted < left + 0.5,
                 qPrintable(QString("a*b* from the original: %1 by default, %2 with tint removal")
                                .arg(left)
                                .arg(tinted)));
    }

    // A cast stands only as far as most of the readings show it: the median
    // of the cast and its witnesses (the grey pixels, the whites and, for a
    // cast acting as a shift, the blacks at two depths), with a little
    // slack; never more of it, and the cast as it stands with fewer than two
    // witnesses, unless with none the whites show its colour beyond any
    // light's. The cast reads 10 along b*; each witness reads along b*.
    void castNeedsTheReadingsVote_data()
    {
        QTest::addColumn<float>("gainShare");
        QTest::addColumn<float>("grey");
        QTest::addColumn<float>("whites");
        QTest::addColumn<float>("blacks");
        QTest::addColumn<float>("kept"); // share of the cast that stands
        QTest::newRow("every reading shows it") << 0.2f << 9.0f << 11.0f << 10.0f << 1.0f;
        QTest::newRow("a shift the others show in part") << 0.2f << 4.0f << 3.0f << 2.0f << 0.375f;
        QTest::newRow("a gain, which the blacks cannot see") << 0.8f << 6.0f << 7.0f << 2.0f << 0.875f;
        QTest::newRow("a gain the others show in part") << 0.8f << 4.0f << 3.0f << 10.0f << 0.5f;
        QTest::newRow("the others point away") << 0.2f << -6.0f << -5.0f << -4.0f << 0.0f;
        QTest::newRow("near-neutral readings") << 0.2f << 0.5f << 0.8f << 0.3f << 0.0625f;
        // A grey reading of 0 here is a missing one.
        QTest::newRow("one witness only") << 0.8f << 0.0f << 3.0f << 10.0f << 1.0f;
        QTest::newRow("no light is that coloured") << 0.2f << 2.0f << -30.0f << -25.0f << 1.0f;
        // With no witness, whites far more coloured than a light makes them,
        // along the cast, make it the scene's; whites a strong light could
        // tint, or coloured the other way, leave it.
        QTest::newRow("no witness, whites of a lit flower") << 0.8f << 0.0f << 40.0f << 10.0f << 0.0f;
        QTest::newRow("no witness, whites a light may tint") << 0.8f << 0.0f << 24.0f << 10.0f << 1.0f;
        QTest::newRow("no witness, whites coloured the other way") << 0.8f << 0.0f << -40.0f << 10.0f << 1.0f;
    }

    void castNeedsTheReadingsVote()
    {
        QFETCH(float, gainShare);
        QFETCH(float, grey);
        QFETCH(float, whites);
        QFETCH(float, blacks);
        QFETCH(float, kept);
        const CastEstimate cast = castReading(0.0f, 10.0f, 0.6f);
        ShadowShift shadows;
        shadows.b = blacks;
        ToneEnds ends;
        ends.blacks = castReading(0.0f, blacks, 0.05f);
        ends.whites = castReading(0.0f, whites, 0.05f);
        const CastEstimate greyPixels = castReading(0.0f, grey, grey != 0.0f ? 0.01f : 0.0f);
        const CastEstimate out = confirmByVote(cast, gainShare, greyPixels, shadows, ends);
        QVERIFY2(std::fabs(out.a) < 1e-4f && std::fabs(out.b - kept * cast.b) < 1e-3f,
                 qPrintable(QString("cast 0, 10 -> %1, %2").arg(out.a).arg(out.b)));
        QCOMPARE(out.support, cast.support);
        QVERIFY(logChromaFollows(out));
    }

    // The blacks read a shift of every tone only as far as a light could
    // tint them: blacks tinted like a shift of about 10 a*b* are read, deep
    // water far bluer than any light makes it (about 29) is a dark thing of
    // the scene and says nothing. (Taken down to a light's size, such blacks
    // still overruled the pale surfaces' cast and turned its removal blue.)
    void blacksFarBeyondALightAreNoShift_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("b");
        QTest::addColumn<bool>("read");
        QTest::newRow("blacks shifted toward blue") << 0.0015f << 0.003f << 0.011f << true;
        QTest::newRow("deep blue water") << 0.0005f << 0.002f << 0.03f << false;
    }

    void blacksFarBeyondALightAreNoShift()
    {
        QFETCH(float, r);
        QFETCH(float, g);
        QFETCH(float, b);
        QFETCH(bool, read);
        const float water[3] = {r, g, b};
        TestImage scene = sceneOverWater(water);
        const ShadowShift shadows = estimateShadowShift(downsampleLinear(kernelView(scene), 1, 1));
        const QString text =
            QString("blacks' a*b* %1, %2, trust %3").arg(shadows.a).arg(shadows.b).arg(shadows.trust);
        QVERIFY2(read ? shadows.trust > 0.5f : shadows.trust == 0.0f, qPrintable(text));
    }

    // A shift of every tone moves the blackest tones and those a little less
    // deep alike; a dark thing of the scene whose colour changes as the
    // blacks run into it (dark red stems deep in green foliage) is no shift.
    // (Read as one, such blacks overruled the pale surfaces' cast and turned
    // a garden's removal of a cool error warm.)
    void blacksChangingWithDepthAreNoShift_data()
    {
        QTest::addColumn<float>("deepA"); // a*b* of the deepest blacks (L* 3)
        QTest::addColumn<float>("deepB");
        QTest::addColumn<float>("shadeA"); // and of the rest of the shade (L* 7)
        QTest::addColumn<float>("shadeB");
        QTest::addColumn<bool>("read");
        QTest::newRow("shifted blacks, alike at both depths") << 2.0f << -9.0f << 2.0f << -9.0f << true;
        QTest::newRow("red stems deep in green foliage") << 9.0f << -1.0f << -14.0f << 12.0f << false;
    }

    void blacksChangingWithDepthAreNoShift()
    {
        QFETCH(float, deepA);
        QFETCH(float, deepB);
        QFETCH(float, shadeA);
        QFETCH(float, shadeB);
        QFETCH(bool, read);
        TestImage scene = sceneOverShade(Lab{3.0f, deepA, deepB}, Lab{7.0f, shadeA, shadeB});
        const ShadowShift shadows = estimateShadowShift(downsampleLinear(kernelView(scene), 1, 1));
        const QString text =
            QString("blacks' a*b* %1, %2, trust %3").arg(shadows.a).arg(shadows.b).arg(shadows.trust);
        QVERIFY2(read ? shadows.trust > 0.5f : shadows.trust == 0.0f, qPrintable(text));
    }

    // A cast acts as a shift of every tone only as far as the blacks lie off
    // grey (a shift moves them at full size, a gain barely), with the vote's
    // slack; the rest acts as a gain. The cast reads 10 along b*.
    void castShiftNeedsTheBlacks_data()
    {
        QTest::addColumn<float>("gainShare"); // as the fit of the tones read it
        QTest::addColumn<float>("blacksA");
        QTest::addColumn<float>("blacksB");
        QTest::addColumn<float>("support"); // of the blacks' reading
        QTest::addColumn<float>("expected");
        QTest::newRow("grey blacks deny a shift") << 0.2f << 0.0f << 0.0f << 0.05f << 1.0f;
        QTest::newRow("blacks showing the shift keep it") << 0.2f << 0.0f << 10.0f << 0.05f << 0.2f;
        QTest::newRow("blacks showing part of it") << 0.2f << 0.0f << 4.0f << 0.05f << 0.5f;
        // Blacks of a colour of their own may have taken a shift back in part.
        QTest::newRow("blacks coloured across it") << 0.2f << 6.0f << 0.0f << 0.05f << 0.25f;
        QTest::newRow("blacks coloured the other way") << 0.2f << 0.0f << -9.0f << 0.05f << 0.2f;
        QTest::newRow("a gain the blacks cannot see") << 0.9f << 0.0f << 0.5f << 0.05f << 0.9375f;
        QTest::newRow("blacks far beyond a light say nothing") << 0.2f << 25.0f << -20.0f << 0.05f << 0.2f;
        QTest::newRow("no blacks read") << 0.2f << 0.0f << 0.0f << 0.0f << 0.2f;
    }

    void castShiftNeedsTheBlacks()
    {
        QFETCH(float, gainShare);
        QFETCH(float, blacksA);
        QFETCH(float, blacksB);
        QFETCH(float, support);
        QFETCH(float, expected);
        const float out = gainShareShownByBlacks(castReading(0.0f, 10.0f, 0.6f), gainShare,
                                                 castReading(blacksA, blacksB, support), ShadowShift{});
        QVERIFY2(
            std::fabs(out - expected) < 1e-4f,
            qPrintable(QString("gain share %1 -> %2, expected %3").arg(gainShare).arg(out).arg(expected)));
    }

    // Where the blacks show a shift, blacks the shadows' reading trusts as
    // one that show the cast along it at its full size make it act as a
    // shift of every tone, whatever the fit of the lighter tones made of it;
    // a gain's little (a quarter of it or less) changes nothing. The cast
    // reads 10 along b*, fitted as a gain by 0.8; the ends' blacks show it.
    void trustedBlacksShowAShift_data()
    {
        QTest::addColumn<float>("shadowsA"); // a*b* of the shadows' reading
        QTest::addColumn<float>("shadowsB");
        QTest::addColumn<float>("trust"); // of the shadows as a shift
        QTest::addColumn<float>("expected");
        QTest::newRow("blacks showing all of it") << 0.0f << 10.0f << 1.0f << 0.0f;
        QTest::newRow("blacks showing more than all of it") << 0.0f << 14.0f << 1.0f << 0.0f;
        QTest::newRow("blacks showing part of it") << 0.0f << 6.25f << 1.0f << 0.5f;
        QTest::newRow("blacks showing a gain's little") << 0.0f << 2.0f << 1.0f << 0.8f;
        QTest::newRow("blacks across it") << 10.0f << 0.0f << 1.0f << 0.8f;
        QTest::newRow("blacks against it") << 0.0f << -10.0f << 1.0f << 0.8f;
        QTest::newRow("blacks trusted in part") << 0.0f << 10.0f << 0.5f << 0.5f;
        QTest::newRow("blacks not trusted") << 0.0f << 10.0f << 0.0f << 0.8f;
    }

    void trustedBlacksShowAShift()
    {
        QFETCH(float, shadowsA);
        QFETCH(float, shadowsB);
        QFETCH(float, trust);
        QFETCH(float, expected);
        ShadowShift shadows;
        shadows.a = shadowsA;
        shadows.b = shadowsB;
        shadows.trust = trust;
        const float out = gainShareShownByBlacks(castReading(0.0f, 10.0f, 0.6f), 0.8f,
                                                 castReading(0.0f, 10.0f, 0.05f), shadows);
        QVERIFY2(std::fabs(out - expected) < 1e-4f,
                 qPrintable(QString("gain share 0.8 -> %1, expected %2").arg(out).arg(expected)));
    }

    // A rose fabric read as a near-neutral surface gives a cast whose a*b*
    // do not grow with lightness, as a shift's would not; but its shadows
    // are grey, which no shift of every tone leaves them: the cast acts as a
    // gain. (Taken as a shift, the pink light of a snow crystal shot on
    // black, read as a cast, came out of every tone alike and, under a warm
    // balance error, left the photo further from the original than it was.)
    void castOverGreyBlacksActsAsAGain()
    {
        TestImage scene = roseFabricOverGreyShadows();
        ProfileStats stats;
        measurePhoto(downsampleLinear(kernelView(scene), 1, 1), stats);
        QVERIFY2(stats.castChroma > 2.0f, qPrintable(QString("cast %1").arg(stats.castChroma)));
        QVERIFY2(stats.castGainShare > 0.9f, qPrintable(QString("cast %1, %2 acts as a gain by %3")
                                                            .arg(stats.castA)
                                                            .arg(stats.castB)
                                                            .arg(stats.castGainShare)));
    }

    // A shift of every tone pulls a channel down in the blacks as far as
    // anywhere, so there it stops at zero while the others are lit; a gain
    // scales it and never takes it there. Cream whose warmth grows with its
    // lightness makes the lighter tones' fit read a yellow shift as a gain,
    // and the red-brown shade is too coloured to be trusted as a shift, but
    // its blue is at the floor: the cast acts as a shift. Under a warm
    // balance error the same shade keeps its blue, and the cast its gain.
    void blacksAtTheFloorShowAShift_data()
    {
        QTest::addColumn<bool>("warmGain");
        QTest::addColumn<float>("shiftB");
        QTest::addColumn<float>("leastShare"); // of the cast acting as a gain
        QTest::addColumn<float>("mostShare");
        QTest::newRow("yellow shift") << false << 10.0f << 0.0f << 0.1f;
        QTest::newRow("warm balance error") << true << 0.0f << 0.5f << 1.0f;
    }

    void blacksAtTheFloorShowAShift()
    {
        QFETCH(bool, warmGain);
        QFETCH(float, shiftB);
        QFETCH(float, leastShare);
        QFETCH(float, mostShare);
        float gain[3] = {1.0f, 1.0f, 1.0f};
        if (warmGain)
            errorGains(true, gain);
        TestImage scene = creamOverBrownShade(gain, shiftB);
        ProfileStats stats;
        measurePhoto(downsampleLinear(kernelView(scene), 1, 1), stats);
        QVERIFY2(stats.castB > 3.0f, qPrintable(QString("cast %1, %2").arg(stats.castA).arg(stats.castB)));
        QVERIFY2(stats.castGainShare >= leastShare && stats.castGainShare <= mostShare,
                 qPrintable(QString("cast %1, %2 acts as a gain by %3")
                                .arg(stats.castA)
                                .arg(stats.castB)
                                .arg(stats.castGainShare)));
    }

    // A cast of the light, a gain or a shift, moves the blacks its way, never
    // against it: blacks the shadows' reading trusts that point against the
    // cast deny it as far as they do, from right angles to 120 degrees.
    // The cast reads 10 along b*; no other reading witnesses it.
    void castAgainstTheBlacksIsTheScenes_data()
    {
        QTest::addColumn<float>("degrees"); // the blacks' direction from the cast's
        QTest::addColumn<float>("trust");   // of the blacks as a shift
        QTest::addColumn<float>("kept");
        QTest::newRow("blacks along the cast") << 0.0f << 1.0f << 1.0f;
        QTest::newRow("blacks across it") << 90.0f << 1.0f << 1.0f;
        QTest::newRow("blacks a little against it") << 105.0f << 1.0f << 0.48236f;
        QTest::newRow("blacks against it") << 180.0f << 1.0f << 0.0f;
        QTest::newRow("against it, weakly trusted") << 150.0f << 0.2f << 0.0f;
        QTest::newRow("against it, not trusted") << 180.0f << 0.0f << 1.0f;
    }

    void castAgainstTheBlacksIsTheScenes()
    {
        QFETCH(float, degrees);
        QFETCH(float, trust);
        QFETCH(float, kept);
        const CastEstimate cast = castReading(0.0f, 10.0f, 0.6f);
        const float t = degrees * 3.14159265f / 180.0f;
        ShadowShift shadows;
        shadows.a = 8.0f * std::sin(t);
        shadows.b = 8.0f * std::cos(t);
        shadows.trust = trust;
        const CastEstimate out = confirmByVote(cast, 0.8f, CastEstimate{}, shadows, ToneEnds{});
        QVERIFY2(std::fabs(out.a) < 1e-4f && std::fabs(out.b - kept * cast.b) < 1e-3f,
                 qPrintable(QString("cast 0, 10 -> %1, %2").arg(out.a).arg(out.b)));
        QVERIFY(logChromaFollows(out));
    }

    // A stormy sea, blue of its own, under a yellow shift of every tone: its
    // pale surfaces still read blue, while its grey shadows turned yellow.
    // (Removed as read, that blue added to the yellow shift and left the
    // photo further from the original than it was.)
    void blueSeaUnderAYellowShiftIsNotCooledFurther()
    {
        TestImage scene = stormySeaShifted(10.0f);
        ProfileStats stats;
        measurePhoto(downsampleLinear(kernelView(scene), 1, 1), stats);
        QVERIFY2(stats.castB > -kNoCast,
                 qPrintable(QString("cast %1, %2").arg(stats.castA).arg(stats.castB)));
    }

    // Whatever the readings agree on, a cast stands only as far as the photo
    // holds near-neutral surfaces (the neutral cluster's support): with none
    // it is the colour of the scene the readings all share.
    void castNeedsNeutralSurfaces_data()
    {
        QTest::addColumn<float>("support"); // of the neutral cluster
        QTest::addColumn<float>("kept");    // share of the cast that stands
        QTest::newRow("no neutral surface") << 0.0f << 0.0f;
        QTest::newRow("a trace of one") << 0.0005f << 0.5f;
        QTest::newRow("a small grey card") << 0.01f << 1.0f;
        QTest::newRow("a grey wall") << 0.4f << 1.0f;
    }

    void castNeedsNeutralSurfaces()
    {
        QFETCH(float, support);
        QFETCH(float, kept);
        const CastEstimate cast = castReading(-6.0f, 9.0f, 0.6f);
        const CastEstimate out = restOnNeutralSurfaces(cast, castReading(-4.0f, 14.0f, support));
        QVERIFY2(std::fabs(out.a - kept * cast.a) < 0.05f && std::fabs(out.b - kept * cast.b) < 0.05f,
                 qPrintable(QString("cast %1, %2 -> %3, %4").arg(cast.a).arg(cast.b).arg(out.a).arg(out.b)));
        QVERIFY(logChromaFollows(out));
    }

    // Neutral surfaces under a light's error either way, of about 10 a*b*:
    // tint removal brings the greys most of the way back to neutral.
    void castOnNeutralSurfacesIsRemoved_data()
    {
        QTest::addColumn<bool>("warm");
        QTest::newRow("warm light") << true;
        QTest::newRow("cool light") << false;
    }

    void castOnNeutralSurfacesIsRemoved()
    {
        QFETCH(bool, warm);
        float gain[3];
        errorGains(warm, gain);
        TestImage img = neutralScene(gain);
        const Lab before = meanOfGreys(img);
        QVERIFY2(std::hypot(before.a, before.b) > 7.0f, "the drawn error shows on the greys");
        correctWithTintRemoval(img);
        const Lab after = meanOfGreys(img);
        QVERIFY2(std::hypot(after.a, after.b) < 3.0f, qPrintable(QString("greys' a*b* %1, %2 -> %3, %4")
                                                                     .arg(before.a)
                                                                     .arg(before.b)
                                                                     .arg(after.a)
                                                                     .arg(after.b)));
    }
};

QTEST_GUILESS_MAIN(EngineTint)
#include "tst_enginetint.moc"
