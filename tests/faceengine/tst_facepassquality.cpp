// Pass A on a real photo: the astronaut darkened by one stop gets its face
// lifted more than its background, and a uniform colour cast over it shrinks
// in the face while the face keeps its lightness.

#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "astronautface.h"
#include "faceengine/sfbengine.h"
#include "faceplanes.h"
#include "faceshotimages.h"

namespace
{

// Undoes the sRGB curve: a 0 to 255 value becomes linear light from 0 to 1, where halving the
// number halves the light.
double toLinear(double v)
{
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Inverse of toLinear. The clamp comes after rounding, so light above 1 gives 255 instead of
// wrapping round in the byte.
uint8_t toByte(double l)
{
    const double v = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

struct Lab {
    double L, a, b;
};

// The straight piece avoids the cube root's infinite slope at black. Both pieces meet at t =
// 216/24389, where each gives 6/29.
double labF(double t)
{
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
}

// Compares f cubed with labF's own threshold, so each value goes back through the piece it came
// from.
double labInv(double f)
{
    return f * f * f > 216.0 / 24389 ? f * f * f : (116 * f - 16) * 27 / 24389;
}

// Dividing X and Z by the white point makes equal R, G and B give a and b close to 0, so a and b
// measure distance from grey.
Lab labOf(const uint8_t *p)
{
    const double r = toLinear(p[0]), g = toLinear(p[1]), b = toLinear(p[2]);
    const double X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const double fx = labF(X), fy = labF(Y), fz = labF(Z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Colours outside the RGB range are cut channel by channel, so a strongly shifted pixel may not
// return the Lab value it was given.
void rgbOfLab(const Lab &c, uint8_t *p)
{
    const double fy = (c.L + 16) / 116, fx = fy + c.a / 500, fz = fy - c.b / 200;
    const double X = labInv(fx) * 0.95047, Y = labInv(fy), Z = labInv(fz) * 1.08883;
    p[0] = toByte(std::max(0.0, 3.2406 * X - 1.5372 * Y - 0.4986 * Z));
    p[1] = toByte(std::max(0.0, -0.9689 * X + 1.8758 * Y + 0.0415 * Z));
    p[2] = toByte(std::max(0.0, 0.0557 * X - 0.2040 * Y + 1.0570 * Z));
}

// Both sides of the photo. Buffers, planes and loops all use it without checking the picture's
// real size.
const int kSide = 512;

std::vector<uint8_t> astronaut()
{
    const QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    return rgbOf(photo);
}

// The face's skin: the middle of the face box (no hair, no background).
bool inFace(int x, int y)
{
    // With x = 100 and width = 80, columns 120 to 159 count.
    const SFBFaceRecord f = astronautFace();
    return x >= f.x + f.width / 4 && x < f.x + 3 * f.width / 4 && y >= f.y + f.height / 4 &&
           y < f.y + 3 * f.height / 4;
}

// Far from the face: outside its box grown by 80 pixels.
bool inBackground(int x, int y)
{
    // Only the left, the right and below count; the area straight above the box belongs to neither
    // region.
    const SFBFaceRecord f = astronautFace();
    return x < f.x - 80 || x >= f.x + f.width + 80 || y >= f.y + f.height + 80;
}

// Takes the upper middle of an even count: of four values, the third smallest. The region must
// hold at least one pixel, since v[0] of an empty list does not exist.
double medianLuma(const EnginePlanes &img, bool (*where)(int, int))
{
    std::vector<int> v;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (where(x, y))
                v.push_back(img.luma(x, y));
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Unlike the whole-number median, the mean shows shifts below one level, which the 1.0 luma limit
// needs. An empty region would divide by zero.
double meanLuma(const EnginePlanes &img, bool (*where)(int, int))
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (where(x, y)) {
                sum += img.luma(x, y);
                ++n;
            }
    return sum / n;
}

// Mean a*, b* of the face's skin in an RGB picture.
std::pair<double, double> faceChroma(const std::vector<uint8_t> &rgb)
{
    double a = 0, b = 0;
    int n = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (inFace(x, y)) {
                const Lab c = labOf(&rgb[(size_t(y) * kSide + size_t(x)) * 3]);
                a += c.a;
                b += c.b;
                ++n;
            }
    return {a / n, b / n};
}

// Going back through the planes keeps their chroma sampling and rounding in the measured colour.
std::vector<uint8_t> rgbOfPlanes(const EnginePlanes &img)
{
    return rgbOf(imageOf(img));
}

// Changes img in place, so callers measure it beforehand. A new engine per call carries nothing
// from one row to the next; a strength of 0 for tone or colour lets a test ask for the other
// alone.
SFBResult passA(EnginePlanes &img, int tone, int colour)
{
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    SFBFaceRecord face = astronautFace();
    int32_t options[2] = {tone, colour};
    const SFBResult r = e->ops->processImageA(e, img.image(), &face, 1, options);
    e->ops->destroy(e);
    return r;
}

} // namespace

class FacePassQualityTest : public QObject
{
    Q_OBJECT

  private slots:
    void aDarkenedPortraitGetsItsFaceLifted_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::newRow("4:2:0") << SFB_FORMAT_YCBCR420_PLANAR;
        QTest::newRow("NV21") << SFB_FORMAT_NV21;
        QTest::newRow("YUYV") << SFB_FORMAT_YUYV;
    }
    void aDarkenedPortraitGetsItsFaceLifted()
    {
        QFETCH(uint32_t, format);
        std::vector<uint8_t> rgb = astronaut();
        // Halving is done in linear light: byte 128 is about 0.216, half is 0.108, which encodes
        // to 92, not 64.
        for (uint8_t &v : rgb)
            v = toByte(toLinear(v) * 0.5); // one stop darker
        EnginePlanes img(rgb, kSide, kSide, format);
        const double face = medianLuma(img, inFace), background = medianLuma(img, inBackground);
        QCOMPARE(passA(img, 200, 0), SFB_OK);
        const double faceRise = medianLuma(img, inFace) - face;
        const double backgroundRise = medianLuma(img, inBackground) - background;
        qInfo("face median %.0f +%.0f, background median %.0f +%.0f", face, faceRise, background,
              backgroundRise);
        // A rise of 15 in the face against 8 behind it passes; an even brightening of the whole
        // picture does not.
        QVERIFY2(faceRise >= 10 && faceRise > backgroundRise,
                 qPrintable(QString("face %1 -> +%2, background %3 -> +%4")
                                .arg(face)
                                .arg(faceRise)
                                .arg(background)
                                .arg(backgroundRise)));
    }

    // The gains take the face's near-neutral tones toward neutral, and skin is
    // warm: a warm, yellow or magenta cast shrinks, while a cool or green one
    // is pulled further from the skin's own colour (known, recorded).
    void aColourCastShrinksInTheFace_data()
    {
        QTest::addColumn<double>("da");
        QTest::addColumn<double>("db");
        QTest::addColumn<bool>("shrinks");
        QTest::newRow("warm") << 4.0 << 14.0 << true;
        QTest::newRow("yellow") << 0.0 << 12.0 << true;
        QTest::newRow("magenta") << 12.0 << 0.0 << true;
        QTest::newRow("green") << -12.0 << 0.0 << false;
        QTest::newRow("cool") << -2.0 << -12.0 << false;
    }
    void aColourCastShrinksInTheFace()
    {
        QFETCH(double, da);
        QFETCH(double, db);
        QFETCH(bool, shrinks);
        const std::vector<uint8_t> original = astronaut();
        std::vector<uint8_t> cast(original.size());
        for (size_t i = 0; i < original.size(); i += 3) {
            Lab c = labOf(&original[i]);
            // L stays as it was, so the cast asks for a change of colour only.
            c.a += da;
            c.b += db;
            rgbOfLab(c, &cast[i]);
        }
        // The cast as the planes hold it, against the photo as the planes hold it.
        EnginePlanes plain(original, kSide, kSide, SFB_FORMAT_YCBCR420_PLANAR);
        EnginePlanes img(cast, kSide, kSide, SFB_FORMAT_YCBCR420_PLANAR);
        const auto reference = faceChroma(rgbOfPlanes(plain));
        const auto before = faceChroma(rgbOfPlanes(img));
        const double lumaBefore = meanLuma(img, inFace);
        QCOMPARE(passA(img, 0, 255), SFB_OK);
        const auto after = faceChroma(rgbOfPlanes(img));
        // Distance from the photo's own skin colour, not from grey: a face pulled past its natural
        // colour counts as a cast too.
        const double castBefore =
            std::hypot(before.first - reference.first, before.second - reference.second);
        const double castAfter = std::hypot(after.first - reference.first, after.second - reference.second);
        const double lumaShift = meanLuma(img, inFace) - lumaBefore;
        qInfo("cast %.2f -> %.2f, face luma %+.2f", castBefore, castAfter, lumaShift);
        QVERIFY2(std::abs(lumaShift) <= 1.0, qPrintable(QString::number(lumaShift)));
        // Applies to the next check only, so the luma check stands before it and the shrink check
        // right after. Continue lets the slot run on, and a cast that shrinks after all is
        // reported as an unexpected pass.
        if (!shrinks)
            QEXPECT_FAIL("", "the face is taken toward neutral, away from warm skin", Continue);
        // At least a fifth of the cast must go: 10 may leave 8 at most.
        QVERIFY2(castAfter <= 0.8 * castBefore,
                 qPrintable(QString("%1 -> %2").arg(castBefore).arg(castAfter)));
        QVERIFY2(std::abs(lumaShift) <= 1.0, qPrintable(QString::number(lumaShift)));
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(FacePassQualityTest)
#include "tst_facepassquality.moc"
