// The red-eye kernels on eyes that are not red: an automatic pass over a face
// must leave its skin, its whites and irises of every other colour as they are,
// and correct a red pupil without darkening what lies around it.

#include <QtTest>

#include <cmath>

#include "plugins/redeye/pupilcorrector.h"
#include "plugins/redeye/pupilfinder.h"
#include "tests/plugins/testimage.h"

using lumetta::test::kernelView;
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

// Skin with two eyes 60 pixels apart: whites, an iris of the given colour and a pupil.
TestImage face(const Rgb &iris, const Rgb &pupil)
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
            if (d <= kPupil)
                c = pupil;
        }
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

} // namespace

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
};

QTEST_APPLESS_MAIN(TestRedEyeEyes)
#include "tst_redeyeeyes.moc"
