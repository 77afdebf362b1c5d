// Face slimming on the astronaut photo (face placed by hand from its landmarks)
// and on the synthetic portrait over a checkerboard: the jaw comes in, nothing
// above the eyes moves, no step grows; before/after pictures go to faceshots/.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <vector>

#include "astronautface.h"
#include "faceengine/sfbengine.h"
#include "faceplanes.h"
#include "faceshotimages.h"
#include "syntheticface.h"

namespace
{

// Value-initialising the struct leaves the levels not named here at zero, so slimming is the one
// effect with a strength and the luma changes measured below come from it.
SFBConfiguration slimming(uint32_t level)
{
    SFBConfiguration c{};
    c.skinSmoothingMode = c.skinSmoothingType = c.skinToningMode = c.skinToningType = c.catchlightMode = 1;
    c.faceSlimmingLevel = level;
    return c;
}

// The crop is cut from both pictures, enlarged by the same zoom and set side by side with a white
// gap of 4 pixels. A crop of 150 x 140 at zoom 3 gives halves of 450 x 420 and a picture of 904 x
// 420. A failed QVERIFY leaves this helper only: the test is marked failed but its caller runs on.
void save(const QImage &before, const QImage &after, const QRect &crop, int zoom, const QString &name)
{
    QDir().mkpath(kOut);
    const QImage b = before.copy(crop).scaled(crop.size() * zoom),
                 a = after.copy(crop).scaled(crop.size() * zoom);
    QImage pair(b.width() * 2 + 4, b.height(), QImage::Format_RGB888);
    pair.fill(Qt::white);
    QPainter p(&pair);
    p.drawImage(0, 0, b);
    p.drawImage(b.width() + 4, 0, a);
    // The painter has to let go of the picture before it is written to disk.
    p.end();
    QVERIFY(pair.save(kOut + '/' + name + ".png"));
}

// Compares each pixel with its right and lower neighbour and keeps the greatest difference. The
// loops stop one short of the last row and column so that both neighbours exist. The plane must be
// packed, w bytes to a row.
int largestStep(const std::vector<uint8_t> &v, int w, int h)
{
    int s = 0;
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const int a = v[size_t(y) * size_t(w) + size_t(x)];
            s = std::max({s, std::abs(a - v[size_t(y) * size_t(w) + size_t(x + 1)]),
                          std::abs(a - v[size_t(y + 1) * size_t(w) + size_t(x)])});
        }
    return s;
}

} // namespace

// Both tests copy the luma and a picture first, let the engine work in place, destroy it and then
// read the same planes again. The astronaut test measures where the jaw went; the synthetic one
// checks that something changed without sharper steps.
class FaceSlimShotsTest : public QObject
{
    Q_OBJECT

  private slots:
    // The astronaut's jaw line moves inward on both sides; the forehead and eyes
    // keep every pixel.
    void astronautJawComesIn()
    {
        const QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!photo.isNull());
        const int w = photo.width(), h = photo.height();
        EnginePlanes img(rgbOf(photo), w, h, SFB_FORMAT_YCBCR420_PLANAR);
        // A copy, because the apply call writes its result into these same planes.
        const std::vector<uint8_t> before = img.lumaPlane();
        const QImage shotBefore = imageOf(img);
        SFBEngine *e = nullptr;
        SFB_Create(&e);
        SFBFaceRecord face = astronautFace();
        const SFBConfiguration c = slimming(255);
        QCOMPARE(e->ops->applyConfigurations(e, img.image(), &face, 1, &c), SFB_OK);
        e->ops->destroy(e);
        const std::vector<uint8_t> after = img.lumaPlane();
        save(shotBefore, imageOf(img), QRect(150, 60, 150, 140), 3, QStringLiteral("slimming-astronaut"));
        // Where the content around points of the jaw line went: the horizontal
        // offset that best matches a patch of the photo in the result.
        auto offset = [&](int px, int py) {
            int best = 0;
            double bestCost = 1e30;
            // The search reaches past the accepted 8 pixels, so a jaw moved too far shows its real
            // offset and fails. It reads up to 6 + 14 = 20 pixels to either side of a point, which
            // must stay inside the row.
            for (int dx = -14; dx <= 14; ++dx) {
                double cost = 0;
                for (int y = py - 6; y <= py + 6; ++y)
                    for (int x = px - 6; x <= px + 6; ++x) {
                        const double d = double(before[size_t(y) * size_t(w) + size_t(x)]) -
                                         after[size_t(y) * size_t(w) + size_t(x + dx)];
                        cost += d * d;
                    }
                // Strictly less, so a tie keeps the first offset. A patch without any detail would
                // report -14, which fails on both sides of the face.
                if (cost < bestCost) {
                    bestCost = cost;
                    best = dx;
                }
            }
            return best;
        };
        // The two lists mirror each other about x = 226: 181 + 271, 184 + 268 and 190 + 262 all
        // make 452.
        const QPoint leftJaw[] = {{181, 135}, {184, 150}, {190, 165}};
        const QPoint rightJaw[] = {{271, 135}, {268, 150}, {262, 165}};
        // Level 255 on eyes 44 pixels apart: a peak of 44 x 255 x 160 / 256 / 1024 = 6.8 pixels.
        for (const QPoint &q : leftJaw) {
            // A positive offset means the content went to the right, which is inward for the left
            // jaw; the right jaw must give a negative one.
            const int d = offset(q.x(), q.y());
            QVERIFY2(d >= 2 && d <= 8, qPrintable(QString("left %1").arg(d)));
        }
        for (const QPoint &q : rightJaw) {
            const int d = offset(q.x(), q.y());
            QVERIFY2(d <= -2 && d >= -8, qPrintable(QString("right %1").arg(d)));
        }
        // The greatest luma change in rows 0 to 79 over the full width. One changed pixel is
        // enough to fail.
        int moved = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < w; ++x)
                moved = std::max(moved, std::abs(int(after[size_t(y) * size_t(w) + size_t(x)]) -
                                                 int(before[size_t(y) * size_t(w) + size_t(x)])));
        QCOMPARE(moved, 0);
        // A fold or a tear in the warp would bring distant pixels together and raise the largest
        // step.
        QVERIFY(largestStep(after, w, h) <= largestStep(before, w, h));
        QVERIFY(img.guardsIntact());
    }

    // The synthetic portrait over a checkerboard, tilted: a picture to look at.
    void syntheticOverCheckerboard()
    {
        SyntheticPortrait p(640, 560);
        SyntheticFaceOptions o;
        o.cx = 320;
        o.cy = 260;
        o.faceWidth = 240;
        o.rollDegrees = 12;
        p.addFace(o);
        std::vector<uint8_t> rgb = p.rgb();
        const SyntheticMasks &m = p.masks();
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) {
                const size_t i = size_t(y) * size_t(p.width()) + size_t(x);
                // What lies outside the four masks becomes squares of 10 pixels, whose straight
                // edges make any bending visible. At (25, 10) the sum 2 + 1 is odd and gives 30;
                // at (25, 5) 2 + 0 is even and gives 100.
                if (!(m.skin[i] || m.eyes[i] || m.brows[i] || m.lips[i]))
                    rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = ((x / 10 + y / 10) & 1) ? 30 : 100;
            }
        // NV12 here and planar in the astronaut test, so slimming runs on two chroma layouts.
        EnginePlanes img(rgb, p.width(), p.height(), SFB_FORMAT_NV12);
        const std::vector<uint8_t> before = img.lumaPlane();
        const QImage shotBefore = imageOf(img);
        SFBEngine *e = nullptr;
        SFB_Create(&e);
        std::vector<SFBFaceRecord> faces = p.faces();
        const SFBConfiguration c = slimming(255);
        QCOMPARE(e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c), SFB_OK);
        e->ops->destroy(e);
        save(shotBefore, imageOf(img), QRect(120, 60, 400, 440), 1, QStringLiteral("slimming-synthetic"));
        // Without this check an engine that did nothing would pass, since an unchanged plane has
        // no larger step either.
        QVERIFY(img.lumaPlane() != before);
        QVERIFY(largestStep(img.lumaPlane(), p.width(), p.height()) <=
                largestStep(before, p.width(), p.height()));
    }
};

QTEST_APPLESS_MAIN(FaceSlimShotsTest)
#include "tst_faceslimshots.moc"
