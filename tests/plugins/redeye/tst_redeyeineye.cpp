// Red-eye in the eyes of the faces found: each eye's opening searched by its
// own colours through the library's exported functions, as the analysis runs
// them. A face with reddish-brown lids and lashes and dark pupils keeps every
// pixel; flash pupils of every red a flash gives (pink-red at 1.3 times its
// green and blue included) lose their red, and the lids, the iris around
// them, the whites and the skin keep theirs.

#include <QtTest>

#include <algorithm>
#include <cmath>

#include "plugins/redeye/redeyeapi.h"
#include "tests/plugins/testimage.h"

using lumetta::test::TestImage;

namespace
{

struct Rgb {
    float r, g, b; // levels of 255
};

constexpr Rgb kSkin{222, 171, 140};
constexpr Rgb kWhite{235, 232, 228};
constexpr Rgb kLid{146, 70, 58};      // a reddish-brown lid in a flash photo
constexpr Rgb kLash{92, 36, 32};      // lashes and the lid's crease, a dark red-brown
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

Part partAt(int x, int y, float pupilRadius)
{
    for (int ex : kEyeX) {
        const float dx = float(x - ex), dy = float(y - kEyeY);
        if (inEllipse(dx, dy, kHalfWidth, kHalfHeight)) {
            if (std::hypot(dx, dy) <= pupilRadius)
                return Part::Pupil;
            if (std::hypot(dx, dy) <= kIris)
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

TestImage face(const Rgb &pupil, const Rgb &iris, float pupilRadius)
{
    TestImage img(210, 120);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        Rgb c = kSkin;
        switch (partAt(x, y, pupilRadius)) {
        case Part::Lid:
            c = kLid;
            break;
        case Part::Lash:
            c = kLash;
            break;
        case Part::Corner:
            c = kCorner;
            break;
        case Part::White:
            c = kWhite;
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

RedEyeImageDesc describe(TestImage &img)
{
    RedEyeImageDesc d = {};
    d.size = sizeof d;
    d.width = img.width;
    d.height = img.height;
    d.format = RE_FORMAT_BGR24;
    d.stride = int32_t(img.stride);
    d.pixels = img.data();
    return d;
}

// Each eye searched in its opening, placed `offset` pixels off as landmarks
// may be, and every pupil found corrected. Returns the pupils found.
int correctInEyes(TestImage &img, float offset = 0, float slack = 3)
{
    const RedEyeImageDesc d = describe(img);
    ReListHead found;
    ReListInit(&found);
    for (int ex : kEyeX) {
        ReEyeOpening o = {};
        o.size = sizeof o;
        o.centreX = float(ex) + offset;
        o.centreY = float(kEyeY) - 0.5f * offset;
        o.halfWidth = kHalfWidth;
        o.halfHeight = kHalfHeight;
        o.slack = slack;
        if (ReDetectAutoEx(&d, nullptr, &o, nullptr, nullptr, 0x7000000 | RE_DETECT_IN_EYE, &found) != RE_OK)
            return -1;
    }
    int n = 0;
    for (const ReRegion *r = ReListNext(&found, nullptr); r; r = ReListNext(&found, r))
        ++n;
    ReCorrectRegions(&d, &found, 0, 0, 0);
    ReListEmpty(&found);
    return n;
}

float redLead(const TestImage &img, int x, int y)
{
    return 255 * (img.get(x, y, 0) - std::max(img.get(x, y, 1), img.get(x, y, 2)));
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
        QTest::newRow("pink-red at 1.3 times") << Rgb{200, 148, 152} << kDarkIris;
        QTest::newRow("pink-red at 1.3 times, blue iris") << Rgb{200, 148, 152} << Rgb{90, 110, 140};
        QTest::newRow("pink-red at 1.5 times") << Rgb{225, 145, 150} << kDarkIris;
        QTest::newRow("orange-red") << Rgb{230, 110, 25} << kDarkIris;
        QTest::newRow("deep red") << Rgb{200, 40, 45} << kDarkIris;
        QTest::newRow("deep red, brown iris") << Rgb{200, 40, 45} << Rgb{130, 75, 45};
        QTest::newRow("crimson") << Rgb{125, 32, 61} << Rgb{118, 126, 132};
    }

    void redPupilsAreCorrectedAndNothingAroundThem()
    {
        QFETCH(Rgb, pupil);
        QFETCH(Rgb, iris);
        const float radius = 5;
        for (float offset : {0.0f, 3.0f}) {
            TestImage img = face(pupil, iris, radius);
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

    // A red spot at the rim of the opening (a lid's red showing where the
    // landmarks fall short, a blood vessel in the corner) is no pupil.
    void redAtTheRimOfTheOpeningIsLeftAlone()
    {
        TestImage img = face(kDarkPupil, kDarkIris, 4);
        for (int ex : kEyeX)
            for (int y = kEyeY - 2; y <= kEyeY + 2; ++y)
                for (int x = ex + 16; x <= ex + 20; ++x)
                    img.set(x, y, 200 / 255.0f, 40 / 255.0f, 45 / 255.0f);
        const TestImage before = img;
        QCOMPARE(correctInEyes(img), 0);
        QVERIFY(img.bytes == before.bytes);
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
