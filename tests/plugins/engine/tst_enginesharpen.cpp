// Sharpening as the default correction sets it: faint detail comes out, and
// an edge already crisp (a circuit board's traces) gets no halo, which would
// otherwise be most of what the correction does to such a photo.

#include <QtTest>

#include <algorithm>
#include <cmath>

#include "tests/plugins/engine/moodscenes.h"

using namespace lumetta::engine;
using namespace lumetta::test;

namespace
{

constexpr int kSize = 64;

// A circuit board: a dark green board crossed by crisp, pale copper traces
// two pixels wide, and square solder pads.
TestImage circuitBoard()
{
    TestImage img(kSize, kSize);
    img.fill([](int x, int y, float &r, float &g, float &b) {
        const bool trace = x % 9 < 2 || (y % 13 < 2 && x > 20);
        const bool pad = (x / 6) % 3 == 1 && (y / 6) % 4 == 2;
        if (trace || pad)
            encodeLinear(r, g, b, 0.75f, 0.62f, 0.45f);
        else
            encodeLinear(r, g, b, 0.02f, 0.09f, 0.03f);
    });
    return img;
}

// A faint, fine weave on grey cloth: neighbouring pixels differ by a few
// codes only.
TestImage faintWeave(float amplitude)
{
    TestImage img(kSize, kSize);
    img.fill([amplitude](int x, int y, float &r, float &g, float &b) {
        r = g = b = 0.5f + ((x + y) % 2 == 0 ? amplitude : -amplitude);
    });
    return img;
}

// The sharpening the default correction asks for, and nothing else.
void sharpenByDefault(TestImage &img)
{
    ProfileStats stats;
    measurePhoto(downsampleLinear(kernelView(img), 1, 1), stats);
    ApplyPlan plan;
    plan.any = true;
    plan.sharpen = planApply(defaultApplyBlock(), stats, 1.0f).sharpen;
    QVERIFY(plan.sharpen > 0.0f);
    applyPlanToImage(kernelView(img), plan, buildFields(kernelView(img), plan, 1), 1);
}

double maxChannelChange(const TestImage &a, const TestImage &b)
{
    double most = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::fabs(static_cast<double>(a.get(x, y, c)) - b.get(x, y, c)));
    return most;
}

// Half the mean difference between neighbouring pixels' green along rows:
// the weave's amplitude.
double weaveAmplitude(const TestImage &img)
{
    double sum = 0;
    for (int y = 2; y < img.height - 2; ++y)
        for (int x = 2; x < img.width - 3; ++x)
            sum += std::fabs(static_cast<double>(img.get(x + 1, y, 1)) - img.get(x, y, 1));
    return 0.5 * sum / (static_cast<double>(img.height - 4) * (img.width - 5));
}

} // namespace

class EngineSharpen : public QObject
{
    Q_OBJECT

  private slots:
    // Beside a crisp trace the plain mask would push the board and the
    // copper apart by some 15 codes: a halo and nothing else.
    void crispEdgesGetNoHalo()
    {
        TestImage img = circuitBoard();
        const TestImage original = img;
        sharpenByDefault(img);
        const double moved = maxChannelChange(original, img);
        QVERIFY2(moved * 255.0 < 6.0, qPrintable(QString("a channel moved by %1 codes").arg(moved * 255.0)));
    }

    // Faint detail is what sharpening is for: it grows, on 8 bits as the
    // fine weave of cloth a few codes deep.
    void faintDetailComesOut_data()
    {
        QTest::addColumn<float>("amplitude");
        QTest::newRow("6 codes") << 6.0f / 255.0f;
        QTest::newRow("10 codes") << 10.0f / 255.0f;
    }

    void faintDetailComesOut()
    {
        QFETCH(float, amplitude);
        TestImage img = faintWeave(amplitude);
        const double before = weaveAmplitude(img);
        sharpenByDefault(img);
        const double after = weaveAmplitude(img);
        QVERIFY2(after > 1.15 * before,
                 qPrintable(QString("amplitude %1 -> %2 codes").arg(before * 255.0).arg(after * 255.0)));
    }
};

QTEST_GUILESS_MAIN(EngineSharpen)
#include "tst_enginesharpen.moc"
