// Tint removal's reading of the light on real photos of warm scenes (a
// ginger cat, coffee beans), put under a white-balance error either way: a
// warm error adds to the scene's own warmth and is read as warm, but a cool
// one must never be read as warm, or removing it would cool the photo
// further.

#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "plugins/engine/colourmath.h"
#include "plugins/engine/engineprofile.h"
#include "plugins/engine/linearimage.h"
#include "plugins/engine/photoanalysis.h"
#include "plugins/engine/photostats.h"

using namespace lumetta::engine;

namespace
{

// A white-balance error of about 10 in a*b* on a mid grey: red and blue
// gains of the light in linear light, grey kept at its luminance. warm
// false turns it cool.
struct Error {
    float gain[3];
    float a, b; // as it shows on a mid grey
};

Error whiteBalanceError(bool warm)
{
    const float t = warm ? 0.23f : -0.23f;
    const float r = std::exp(t), b = std::exp(-1.2f * t), y = luminance(r, 1.0f, b);
    Error e{{r / y, 1.0f / y, b / y}, 0.0f, 0.0f};
    const Lab lab = linearRgbToLab(0.18f * e.gain[0], 0.18f * e.gain[1], 0.18f * e.gain[2]);
    e.a = lab.a;
    e.b = lab.b;
    return e;
}

QImage underError(const QImage &photo, const Error &e)
{
    QImage out = photo.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < out.width() * 3; ++x) {
            const float v = srgbToLinear(row[x] / 255.0f) * e.gain[x % 3];
            row[x] = static_cast<uchar>(std::lround(linearToSrgb(std::min(v, 1.0f)) * 255.0f));
        }
    }
    return out;
}

// The same a*b* added to every pixel of the photo.
QImage underShift(const QImage &photo, float da, float db)
{
    QImage out = photo.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            uchar *p = row + 3 * x;
            Lab lab = linearRgbToLab(srgbToLinear(p[0] / 255.0f), srgbToLinear(p[1] / 255.0f),
                                     srgbToLinear(p[2] / 255.0f));
            lab.a += da;
            lab.b += db;
            float c[3];
            labToLinearRgb(lab, c[0], c[1], c[2]);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uchar>(std::lround(linearToSrgb(std::clamp(c[k], 0.0f, 1.0f)) * 255.0f));
        }
    }
    return out;
}

ProfileStats measured(QImage image)
{
    lumetta::px::PixelView view;
    view.data = image.bits();
    view.width = image.width();
    view.height = image.height();
    view.stride = image.bytesPerLine();
    view.channels = 3;
    view.rgbOrder = true;
    const int factor = reductionFactor(view.width, view.height, kAnalysisPixels, 0);
    ProfileStats stats;
    measurePhoto(downsampleLinear(view, factor, 1, factor >= 4 ? 2 : 1), stats);
    return stats;
}

} // namespace

class EngineCasts : public QObject
{
    Q_OBJECT

  private slots:
    void aWarmSceneKeepsItsWarmthUnderACoolError_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<bool>("warm");
        QTest::addColumn<float>("least");
        // The cast read along the error, in a*b* on a mid grey: at least
        // this much of the error's 10.
        QTest::newRow("ginger cat, warm error") << "chelsea.png" << true << 4.0f;
        QTest::newRow("ginger cat, cool error") << "chelsea.png" << false << -0.5f;
        QTest::newRow("coffee beans, warm error") << "coffee.png" << true << 4.0f;
        QTest::newRow("coffee beans, cool error") << "coffee.png" << false << -0.5f;
    }

    void aWarmSceneKeepsItsWarmthUnderACoolError()
    {
        QFETCH(QString, photo);
        QFETCH(bool, warm);
        QFETCH(float, least);
        const QImage original(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + photo);
        QVERIFY(!original.isNull());
        const Error e = whiteBalanceError(warm);
        QVERIFY(std::fabs(std::hypot(e.a, e.b) - 10.0f) < 0.5f);
        const ProfileStats stats = measured(underError(original, e));
        const float along = (stats.castA * e.a + stats.castB * e.b) / std::hypot(e.a, e.b);
        QVERIFY2(along >= least, qPrintable(QString("cast %1, %2 reads %3 along the error")
                                                .arg(stats.castA)
                                                .arg(stats.castB)
                                                .arg(along)));
    }

    // A photo with grey surfaces of its own (the astronaut's suit, the
    // flag's white stripes) under a white-balance error either way: the
    // error is read nearly in full, and surely enough to be removed in full.
    // Left alone, the photo shows no cast to remove.
    void greySurfacesShowTheError_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<int>("error"); // 1 warm, -1 cool, 0 none
        QTest::addColumn<float>("least");
        QTest::addColumn<float>("most");
        QTest::addColumn<float>("support");
        // The cast read along the error (of about 10), and its least support.
        QTest::newRow("astronaut, warm error") << "astronaut.png" << 1 << 8.0f << 12.0f << 0.55f;
        QTest::newRow("astronaut, cool error") << "astronaut.png" << -1 << 7.5f << 12.0f << 0.55f;
        QTest::newRow("astronaut, no error") << "astronaut.png" << 0 << 0.0f << 2.0f << 0.0f;
        // Few grey surfaces, but glossy ones: the rocket's highlights show a
        // warm error the pale surfaces and edges alone did not settle on.
        QTest::newRow("rocket, warm error") << "rocket.jpg" << 1 << 5.0f << 12.0f << 0.4f;
        QTest::newRow("rocket, no error") << "rocket.jpg" << 0 << 0.0f << 2.0f << 0.0f;
    }

    void greySurfacesShowTheError()
    {
        QFETCH(QString, photo);
        QFETCH(int, error);
        QFETCH(float, least);
        QFETCH(float, most);
        QFETCH(float, support);
        const QImage original(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + photo);
        QVERIFY(!original.isNull());
        const Error e = whiteBalanceError(error >= 0);
        const ProfileStats stats = measured(error != 0 ? underError(original, e) : original);
        const QString got =
            QString("cast %1, %2, support %3").arg(stats.castA).arg(stats.castB).arg(stats.castSupport);
        if (error == 0) {
            QVERIFY2(std::hypot(stats.castA, stats.castB) <= most, qPrintable(got));
            return;
        }
        const float along = (stats.castA * e.a + stats.castB * e.b) / std::hypot(e.a, e.b);
        QVERIFY2(along >= least && along <= most, qPrintable(got));
        QVERIFY2(stats.castSupport >= support, qPrintable(got));
    }

    // A cast that the neutral surfaces read only in part (the astronaut's
    // white suit under a green shift, its greys under a cool error) is read
    // in full where the grey edges and the blacks agree on it.
    void agreeingReadingsReadTheWholeCast_data()
    {
        QTest::addColumn<float>("da");
        QTest::addColumn<float>("db");
        QTest::addColumn<bool>("gain");
        QTest::addColumn<float>("least");
        QTest::newRow("green shift") << -10.0f << 0.0f << false << 3.0f;
        QTest::newRow("cool error") << 0.0f << 0.0f << true << 7.0f;
    }

    void agreeingReadingsReadTheWholeCast()
    {
        QFETCH(float, da);
        QFETCH(float, db);
        QFETCH(bool, gain);
        QFETCH(float, least);
        const QImage original(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!original.isNull());
        const Error e = whiteBalanceError(false);
        if (gain) {
            da = e.a;
            db = e.b;
        }
        const ProfileStats stats = measured(gain ? underError(original, e) : underShift(original, da, db));
        const float along = (stats.castA * da + stats.castB * db) / std::hypot(da, db);
        QVERIFY2(along >= least && along <= 12.0f,
                 qPrintable(
                     QString("cast %1, %2 reads %3 along it").arg(stats.castA).arg(stats.castB).arg(along)));
    }

    // A cast that no step up to the blacks' vote found, but the readings
    // that come later do (the astronaut's green shift), is split into gain
    // and shift along that cast: a shift of every tone is removed as one,
    // not by the even split of a cast without a direction.
    void aCastFoundLaterIsSplitAlongIt()
    {
        const QImage original(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!original.isNull());
        const ProfileStats stats = measured(underShift(original, -10.0f, 0.0f));
        const QString got =
            QString("cast %1, %2, gain share %3").arg(stats.castA).arg(stats.castB).arg(stats.castGainShare);
        QVERIFY2(-stats.castA >= 3.0f, qPrintable(got));
        QVERIFY2(stats.castGainShare <= 0.2f, qPrintable(got));
    }
};

QTEST_GUILESS_MAIN(EngineCasts)
#include "tst_enginecasts.moc"
