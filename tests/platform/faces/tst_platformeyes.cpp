// Eye retouching through the platform as the application drives it: the
// astronaut at three times its size (so the 1200-pixel preview and the saved
// photo differ in size), its face placed by hand, the eye group switched on.
// The effects show in the eyes of the preview and of a saved JPEG and nowhere
// else; a catchlight lands inside the irises at both sizes.

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/saveimageoptions.h"
#include "tests/platform/faces/facadekit.h"
#include "tests/platform/faces/placedface.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace
{

constexpr int kScale = 3; // the photo is the astronaut at 1536 x 1536
// Iris centres and radius measured by hand on the 512-pixel astronaut.
const QPointF kIrises[2] = {QPointF(203, 101), QPointF(246, 103)};
constexpr double kIrisRadius = 4;
// Everything the eye steps may touch: both eyes with their lids and the area under them.
const QRectF kEyeRegion(172, 76, 106, 62);

struct Picture {
    int width = 0, height = 0;
    std::function<const uint8_t *(int)> row;
    int bytesPerPixel = 3;
    int luma(int x, int y) const
    {
        const uint8_t *p = row(y) + x * bytesPerPixel;
        return (19595 * p[0] + 38470 * p[1] + 7471 * p[2] + 32768) >> 16;
    }
};

Picture pictureOf(const QImage &img)
{
    return {img.width(), img.height(), [&img](int y) { return img.constScanLine(y); }, 3};
}

Picture pictureOf(const DecodedImage &d)
{
    const ImageBuffer &b = d.pixels;
    return {int(b.width()), int(b.height()), [&b](int y) { return b.row(size_t(y)); },
            int(b.bytesPerPixel())};
}

// The largest luma rise from one picture to the other inside each iris disc,
// and the first pixel outside `allowed` (512-pixel coordinates) that changed by
// more than the face region's round trip through the engine's colours (two levels).
struct Comparison {
    int rise[2] = {0, 0};
    QPoint strayed{-1, -1};
};

Comparison compare(const Picture &off, const Picture &on, const std::vector<QRectF> &allowed)
{
    Comparison c;
    const double s = off.width / 512.0;
    for (int y = 0; y < off.height; ++y)
        for (int x = 0; x < off.width; ++x) {
            const int d = on.luma(x, y) - off.luma(x, y);
            if (std::abs(d) <= 2)
                continue;
            const QPointF p((x + 0.5) / s, (y + 0.5) / s);
            for (int i = 0; i < 2; ++i)
                if (QLineF(p, kIrises[i]).length() <= kIrisRadius)
                    c.rise[i] = std::max(c.rise[i], d);
            if (c.strayed.x() < 0 &&
                std::none_of(allowed.begin(), allowed.end(), [&](const QRectF &r) { return r.contains(p); }))
                c.strayed = QPoint(x, y);
        }
    return c;
}

} // namespace

class TestPlatformEyes : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_plugins = m_dir.filePath(QStringLiteral("plugins"));
        QVERIFY(linkPlugins(m_plugins));
        const QImage astronaut(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!astronaut.isNull());
        m_photo = m_dir.filePath(QStringLiteral("astronaut-large.png"));
        QVERIFY(astronaut.scaled(astronaut.size() * kScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(m_photo));
    }

    void eyesAreRetouchedInThePreviewAndTheSavedPhoto_data()
    {
        QTest::addColumn<QString>("feature");
        QTest::newRow("catchlight") << QStringLiteral("catchlight");
        QTest::newRow("all four") << QStringLiteral("all");
    }
    void eyesAreRetouchedInThePreviewAndTheSavedPhoto()
    {
        QFETCH(QString, feature);
        const auto facade = openFacade(m_plugins, m_dir, m_photo, &PlacedFace::create);
        QVERIFY(facade);

        const bool all = feature == QLatin1String("all");
        auto params = [&](bool eyes) {
            QVEKParams p;
            auto &l = p.layerParams(0);
            l.bGroupSkin = false;
            l.bGroupEyes = eyes;
            l.fbCatchlightOn = true;
            l.fbCatchlight = 100;
            l.fbCatchlightMode = 1;
            l.fbEyeEnhanceOn = l.fbEyeCirclesOn = l.fbEyeEnlargeOn = all;
            l.fbEyeEnhance = l.fbEyeCircles = l.fbEyeEnlarge = 100;
            l.redeye = 0; // the red-eye correction belongs to the eye group too; not tested here
            return p;
        };
        auto preview = [&](bool eyes) { return processed(*facade, params(eyes)); };
        const QImage off = preview(false), on = preview(true);
        QCOMPARE(off.size(), QSize(1200, 1200));
        // The catchlight alone stays inside the iris squares (a pixel of rounding
        // between the sizes); with all four the eye region bounds the change.
        const double half = kIrisRadius + 1.5;
        const std::vector<QRectF> allowed =
            all ? std::vector<QRectF>{kEyeRegion}
                : std::vector<QRectF>{QRectF(kIrises[0] - QPointF(half, half), QSizeF(2 * half, 2 * half)),
                                      QRectF(kIrises[1] - QPointF(half, half), QSizeF(2 * half, 2 * half))};
        QDir().mkpath(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots"));
        const QRect eyes(int(kEyeRegion.x() * 1200 / 512), int(kEyeRegion.y() * 1200 / 512),
                         int(kEyeRegion.width() * 1200 / 512), int(kEyeRegion.height() * 1200 / 512));
        QImage pair(eyes.width(), eyes.height() * 2, QImage::Format_RGB888);
        for (int y = 0; y < eyes.height(); ++y) {
            std::memcpy(pair.scanLine(y), off.constScanLine(eyes.y() + y) + 3 * eyes.x(),
                        size_t(eyes.width()) * 3);
            std::memcpy(pair.scanLine(eyes.height() + y), on.constScanLine(eyes.y() + y) + 3 * eyes.x(),
                        size_t(eyes.width()) * 3);
        }
        QVERIFY(pair.save(
            QStringLiteral(LUMETTA_BIN_DIR "/../faceshots/platform-eyes-%1-preview.png").arg(feature)));

        const Comparison previewed = compare(pictureOf(off), pictureOf(on), allowed);
        qInfo("preview: iris rises %d and %d", previewed.rise[0], previewed.rise[1]);
        QVERIFY2(
            previewed.strayed.x() < 0,
            qPrintable(
                QStringLiteral("changed at %1,%2").arg(previewed.strayed.x()).arg(previewed.strayed.y())));
        QVERIFY(previewed.rise[0] >= 30 && previewed.rise[1] >= 30);
        // The saved JPEG at full size shows the same; JPEG blocks (16 pixels at
        // full size) around a change may change too.
        DecodedImage saved[2];
        for (bool withEyes : {false, true}) {
            const QString output =
                m_dir.filePath(QStringLiteral("eyes-%1-%2.jpg").arg(feature).arg(withEyes));
            QVEKParams p = params(withEyes);
            SaveImageOptions options;
            VEKCropParams crop;
            QString error;
            QCOMPARE(facade->saveImage(m_photo, output, &p, &options, &crop, QStringLiteral("Lumetta test"),
                                       nullptr, nullptr, {}, &error),
                     0);
            QVERIFY2(ImageDecoder::decode(output, saved[withEyes], &error), qPrintable(error));
        }
        QCOMPARE(int(saved[0].pixels.width()), 512 * kScale);
        const double block = 16.0 / kScale;
        std::vector<QRectF> grown;
        for (const QRectF &r : allowed)
            grown.push_back(r.adjusted(-block, -block, block, block));
        const Comparison written = compare(pictureOf(saved[0]), pictureOf(saved[1]), grown);
        qInfo("saved: iris rises %d and %d", written.rise[0], written.rise[1]);
        QVERIFY2(
            written.strayed.x() < 0,
            qPrintable(QStringLiteral("changed at %1,%2").arg(written.strayed.x()).arg(written.strayed.y())));
        QVERIFY(written.rise[0] >= 30 && written.rise[1] >= 30);
    }

  private:
    QTemporaryDir m_dir;
    QString m_plugins;
    QString m_photo;
};

QTEST_MAIN(TestPlatformEyes)
#include "tst_platformeyes.moc"
