// The light read from glossy surfaces: each surface's highlight carries the
// light's colour whatever the surface's own, and plain shading carries none.

#include <QtTest>

#include <algorithm>
#include <cmath>

#include "plugins/engine/castestimate.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/linearimage.h"
#include "plugins/engine/specularlight.h"
#include "tests/plugins/engine/castreading.h"

using namespace lumetta::engine;
using lumetta::test::castReading;
using lumetta::test::logChromaFollows;

namespace
{

// Four surfaces of strong colours of their own (red, green, blue, orange),
// each shaded from one side to the other (or, textured, in ridges a few
// pixels apart), under a light of the given cast on a mid grey, with a
// little noise in each channel; pale mixes that much grey into their
// colours. glossy adds highlights of the light's own
// colour: small round spots, four on each surface, peaking short of
// clipping.
LinearImage glossyScene(float lightA, float lightB, bool glossy, bool textured = false, float pale = 0.0f)
{
    float lu, lv;
    castToLogChroma(lightA, lightB, lu, lv);
    const float light[3] = {std::exp(lu), 1.0f, std::exp(lv)};
    const float bodies[4][3] = {
        {0.5f, 0.06f, 0.04f}, {0.06f, 0.35f, 0.08f}, {0.05f, 0.08f, 0.45f}, {0.5f, 0.22f, 0.03f}};
    LinearImage img;
    img.width = 128;
    img.height = 128;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const int quadrant = (x / 64) + 2 * (y / 64);
            float body[3];
            for (int c = 0; c < 3; ++c)
                body[c] = (1.0f - pale) * bodies[quadrant][c] + pale * 0.4f;
            const float shade = textured ? 0.5f + 0.5f * static_cast<float>(x % 6) / 6.0f
                                         : 0.6f + 0.4f * static_cast<float>(x % 64) / 64.0f;
            float specular = 0.0f;
            if (glossy) {
                // Spots centred at 16 and 48 within the surface's square.
                const float dx = static_cast<float>((x % 32) - 16), dy = static_cast<float>((y % 32) - 16);
                specular = 0.45f * std::exp(-(dx * dx + dy * dy) / (2.0f * 3.0f * 3.0f));
            }
            float noise[3];
            for (int c = 0; c < 3; ++c)
                noise[c] = 1.0f + 0.02f * std::sin(static_cast<float>(x * 7 + y * 13 + c * 5) * 1.7f);
            img.r.push_back((shade * body[0] + specular) * light[0] * noise[0]);
            img.g.push_back((shade * body[1] + specular) * light[1] * noise[1]);
            img.b.push_back((shade * body[2] + specular) * light[2] * noise[2]);
        }
    return img;
}

} // namespace

class EngineSpecular : public QObject
{
    Q_OBJECT

  private slots:
    // Under lights of several casts, the highlights give the light and the
    // surfaces' strong colours do not pull it: the mean of the same pixels
    // is far off.
    void highlightsShowTheLight_data()
    {
        QTest::addColumn<float>("lightA");
        QTest::addColumn<float>("lightB");
        QTest::newRow("cool light") << -1.0f << -10.0f;
        QTest::newRow("warm light") << 3.0f << 10.0f;
        QTest::newRow("green light") << -10.0f << 0.0f;
        QTest::newRow("neutral light") << 0.0f << 0.0f;
    }

    void highlightsShowTheLight()
    {
        QFETCH(float, lightA);
        QFETCH(float, lightB);
        const LinearImage img = glossyScene(lightA, lightB, true);
        const CastEstimate light = estimateSpecularLight(img);
        const QString got = QString("%1, %2, support %3").arg(light.a).arg(light.b).arg(light.support);
        QVERIFY2(std::hypot(light.a - lightA, light.b - lightB) < 1.5f, qPrintable(got));
        QVERIFY2(light.support > 0.0f, qPrintable(got));
        QVERIFY(logChromaFollows(light));
    }

    // The same surfaces without highlights, shaded in ridges: their
    // brightness varies plenty, but their chromaticity does not follow it
    // (only noise moves it), so nothing votes and there is no reading, not
    // even of pale surfaces' colours, which are within a light's reach.
    void matteSurfacesSayNothing_data()
    {
        QTest::addColumn<float>("pale");
        QTest::newRow("strong colours") << 0.0f;
        QTest::newRow("pale colours") << 0.8f;
    }

    void matteSurfacesSayNothing()
    {
        QFETCH(float, pale);
        const LinearImage img = glossyScene(-1.0f, -10.0f, false, true, pale);
        QVERIFY(specularVotes(img).empty());
        const CastEstimate light = estimateSpecularLight(img);
        QVERIFY2(light.a == 0.0f && light.b == 0.0f && light.support == 0.0f,
                 qPrintable(QString("%1, %2").arg(light.a).arg(light.b)));
    }

    // With no cast judged, the glossy surfaces' light becomes the cast only
    // when it is plainly a light's and the grey edges, the white patch or the
    // grey pixels agree with it; a judged cast stands as it is.
    void fillOnlyWhatOthersAgreeOn_data()
    {
        QTest::addColumn<float>("ca"); // judged cast, support 0.1
        QTest::addColumn<float>("cb");
        QTest::addColumn<float>("sa"); // glossy surfaces' light
        QTest::addColumn<float>("sb");
        QTest::addColumn<float>("ea"); // grey edges
        QTest::addColumn<float>("eb");
        QTest::addColumn<float>("pa"); // white patch
        QTest::addColumn<float>("pb");
        QTest::addColumn<float>("ga"); // grey pixels
        QTest::addColumn<float>("gb");
        QTest::addColumn<float>("wantA");
        QTest::addColumn<float>("wantB");
        QTest::addColumn<float>("wantSupport");
        QTest::addColumn<bool>("filled");
        QTest::newRow("no cast, the grey edges agree")
            << 0.0f << 0.0f << -2.0f << -10.0f << -1.0f << -6.0f << 4.0f << 4.0f << 0.0f << 0.0f << -2.0f
            << -10.0f << 0.6f << true;
        QTest::newRow("no cast, the white patch agrees")
            << 0.0f << 0.0f << 3.0f << 8.0f << -4.0f << 0.0f << 2.0f << 6.0f << 0.0f << 0.0f << 3.0f << 8.0f
            << 0.6f << true;
        QTest::newRow("no cast, neither agrees") << 0.0f << 0.0f << 3.0f << 8.0f << -4.0f << 0.0f << 5.0f
                                                 << -2.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.1f << false;
        QTest::newRow("no cast, a light a balanced photo shows")
            << 0.0f << 0.0f << 0.0f << -6.0f << 0.0f << -6.0f << 0.0f << -6.0f << 0.0f << 0.0f << 0.0f << 0.0f
            << 0.1f << false;
        QTest::newRow("no cast, a coloured surface's reading")
            << 0.0f << 0.0f << 0.0f << -15.0f << 0.0f << -9.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f
            << 0.1f << false;
        QTest::newRow("no cast, taken no larger than a light's")
            << 0.0f << 0.0f << 0.0f << -13.5f << 0.0f << -9.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f
            << -12.0f << 0.6f << true;
        QTest::newRow("no cast, the grey pixels agree")
            << 0.0f << 0.0f << 1.0f << -9.0f << 4.0f << 4.0f << 3.0f << 3.0f << 1.5f << -7.0f << 1.0f << -9.0f
            << 0.6f << true;
        QTest::newRow("a judged cast stands") << 0.0f << -3.0f << 0.0f << -10.0f << 0.0f << -9.0f << 0.0f
                                              << -9.0f << 0.0f << 0.0f << 0.0f << -3.0f << 0.1f << false;
    }

    void fillOnlyWhatOthersAgreeOn()
    {
        QFETCH(float, ca);
        QFETCH(float, cb);
        QFETCH(float, sa);
        QFETCH(float, sb);
        QFETCH(float, ea);
        QFETCH(float, eb);
        QFETCH(float, pa);
        QFETCH(float, pb);
        QFETCH(float, ga);
        QFETCH(float, gb);
        QFETCH(float, wantA);
        QFETCH(float, wantB);
        QFETCH(float, wantSupport);
        QFETCH(bool, filled);
        bool wasFilled = !filled;
        const CastEstimate out = fillBySpecularLight(castReading(ca, cb, 0.1f), castReading(sa, sb, 0.02f),
                                                     castReading(ea, eb, 0.9f), castReading(pa, pb, 0.0f),
                                                     castReading(ga, gb, 0.01f), wasFilled);
        const QString got = QString("%1, %2, support %3").arg(out.a).arg(out.b).arg(out.support);
        QVERIFY2(std::hypot(out.a - wantA, out.b - wantB) < 1e-3f, qPrintable(got));
        QVERIFY2(std::fabs(out.support - wantSupport) < 1e-3f, qPrintable(got));
        QCOMPARE(wasFilled, filled);
        QVERIFY(logChromaFollows(out));
    }
};

QTEST_APPLESS_MAIN(EngineSpecular)
#include "tst_enginespecular.moc"
