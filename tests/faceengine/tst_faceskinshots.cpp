// Skin toning, deflash and blemish removal on the real astronaut photo (face
// placed by hand from its landmarks) and on the synthetic portrait: what each
// changes where, and before/after pictures under the build folder
// (faceshots/) for a person to look at.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "faceengine/sfbengine.h"
#include "faceplanes.h"
#include "faceshotimages.h"
#include "syntheticface.h"

namespace
{

// Before and after side by side, and the face magnified three times.
void save(const QImage &before, const QImage &after, const QString &name, const QRect &face)
{
    // The folder has to exist first, because QImage::save creates no directories. A failed QVERIFY
    // in this helper returns from the helper alone: the failure is recorded, but the calling test
    // carries on.
    QDir().mkpath(kOut);
    // A new QImage holds undefined pixels; the two draws cover it completely because both pictures
    // have the same size.
    QImage pair(before.width() * 2, before.height(), QImage::Format_RGB888);
    QPainter p(&pair);
    p.drawImage(0, 0, before);
    p.drawImage(before.width(), 0, after);
    p.end();
    QVERIFY(pair.save(kOut + '/' + name + ".png"));
    QImage zoom(face.width() * 6, face.height() * 3, QImage::Format_RGB888);
    QPainter z(&zoom);
    // Plain scaled() does not interpolate, so one photo pixel becomes a 3 x 3 block and small
    // changes stay visible. A 130 x 130 crop gives a 780 x 390 sheet.
    z.drawImage(0, 0, before.copy(face).scaled(face.size() * 3));
    z.drawImage(face.width() * 3, 0, after.copy(face).scaled(face.size() * 3));
    z.end();
    QVERIFY(zoom.save(kOut + '/' + name + "-face.png"));
}

// The eyes sit level and evenly about the middle of the box: 172 + 106 / 2 and (203 + 247) / 2 are
// both 225. These numbers and the regions further down fit this one photo and must change with it.
SFBFaceRecord astronautFace()
{
    SFBFaceRecord f{};
    f.id = 1;
    f.x = 172;
    f.y = 68;
    f.width = 106;
    f.height = 118;
    f.leftEyeX = 203;
    f.leftEyeY = 102;
    f.rightEyeX = 247;
    f.rightEyeY = 102;
    return f;
}

// Of the levels, just the three passed in can be non-zero; the smoothing level stays 0 from c{}. A
// change in the picture can then be put down to the step under test.
SFBConfiguration only(uint32_t toning, uint32_t deflash, uint32_t blemish, uint32_t toningType = 3)
{
    SFBConfiguration c{};
    c.skinSmoothingMode = c.skinSmoothingType = c.catchlightMode = 1;
    c.skinToningMode = 1;
    c.skinToningType = toningType;
    c.skinToningLevel = toning;
    c.deflashLevel = deflash;
    c.blemishLevel = blemish;
    return c;
}

// Chroma is held at one value per luma pixel, although 4:2:0 stores one per 2 x 2 block, so the
// index y * w + x fits luma and chroma alike.
struct Photo {
    int w = 0, h = 0;
    std::vector<uint8_t> luma0, luma1;
    std::vector<int> cb0, cb1, cr0, cr1;
    QImage before, after;
};

Photo applyToAstronaut(const SFBConfiguration &c)
{
    Photo r;
    const QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    r.w = photo.width();
    r.h = photo.height();
    EnginePlanes img(rgbOf(photo), r.w, r.h, SFB_FORMAT_YCBCR420_PLANAR);
    // Appends row by row, so the target vectors must start empty for the index y * w + x to hold.
    auto chroma = [&](std::vector<int> &cb, std::vector<int> &cr) {
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                cb.push_back(img.cb(x, y));
                cr.push_back(img.cr(x, y));
            }
    };
    // The before picture and planes are taken here because the engine edits img in place.
    r.before = imageOf(img);
    r.luma0 = img.lumaPlane();
    chroma(r.cb0, r.cr0);
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    SFBFaceRecord face = astronautFace();
    e->ops->applyConfigurations(e, img.image(), &face, 1, &c);
    // The pixels belong to img, not to the engine, so they can still be read after this.
    e->ops->destroy(e);
    r.after = imageOf(img);
    r.luma1 = img.lumaPlane();
    chroma(r.cb1, r.cr1);
    return r;
}

// QRect's right() and bottom() are the last column and row inside, hence the <=: QRect(190, 124,
// 16, 16) covers x 190 to 205 and yields 256 values. Nothing is clipped, so the rectangles must
// lie inside the picture.
template <typename T>
std::vector<double> valuesIn(const std::vector<T> &v, int w, const std::vector<QRect> &rects)
{
    std::vector<double> out;
    for (const QRect &r : rects)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                out.push_back(double(v[size_t(y) * size_t(w) + size_t(x)]));
    return out;
}

// The list must not be empty, as the sum is divided by its length.
double mean(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s / double(v.size());
}

// Standard deviation, dividing by n rather than n - 1: for 1 and 3 the mean is 2, the squares add
// up to 2, and the result is 1.
double spread(const std::vector<double> &v)
{
    const double m = mean(v);
    double s = 0;
    for (double x : v)
        s += (x - m) * (x - m);
    return std::sqrt(s / double(v.size()));
}

// Largest change of any component over the rectangles.
int largestMove(const Photo &p, const std::vector<QRect> &rects)
{
    int moved = 0;
    for (const QRect &r : rects)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const size_t i = size_t(y) * size_t(p.w) + size_t(x);
                moved = std::max({moved, std::abs(int(p.luma1[i]) - int(p.luma0[i])),
                                  std::abs(p.cb1[i] - p.cb0[i]), std::abs(p.cr1[i] - p.cr0[i])});
            }
    return moved;
}

// Regions read off the photo's landmarks: cheeks below the eyes beside the
// nose, the forehead above the brows, the irises, and the wall well away from skin.
const std::vector<QRect> kCheeks = {QRect(190, 124, 16, 16), QRect(246, 124, 16, 16)};
const std::vector<QRect> kForehead = {QRect(200, 74, 50, 14)};
const std::vector<QRect> kIrises = {QRect(200, 100, 6, 5), QRect(244, 100, 6, 5)};
// Both patches keep 22 columns clear of the face box, which covers x 172 to 277: the left one ends
// at 149, the right one starts at 300.
const std::vector<QRect> kBackground = {QRect(110, 20, 40, 40), QRect(300, 20, 40, 60)};
const QRect kFaceCrop(160, 60, 130, 130);

} // namespace

class FaceSkinShotsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs this first and skips the tests if it fails. Without the photo the planes would
    // be empty and the region lookups would read outside them.
    void initTestCase()
    {
        QVERIFY(!QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png")).isNull());
    }

    void astronautBlemishRemovalEvensTheCheeksRedness()
    {
        const Photo p = applyToAstronaut(only(0, 0, 200));
        // Blotchy skin shows as a wide spread of Cr, so evening it out must narrow the spread,
        // whatever happens to the mean.
        const double s0 = spread(valuesIn(p.cr0, p.w, kCheeks)), s1 = spread(valuesIn(p.cr1, p.w, kCheeks));
        qInfo("cheek Cr spread %.2f -> %.2f", s0, s1);
        QVERIFY(s1 < s0);
        QVERIFY(largestMove(p, kIrises) <= 1);
        QVERIFY(largestMove(p, kBackground) <= 1);
        // A failing QVERIFY returns from the test, so pictures are written once the checks above
        // have passed.
        save(p.before, p.after, QStringLiteral("blemish-astronaut"), kFaceCrop);
    }

    void astronautDeflashDarkensTheForeheadsBrightest()
    {
        const Photo p = applyToAstronaut(only(0, 200, 0));
        auto brightest = [&](const std::vector<uint8_t> &luma) {
            std::vector<double> v = valuesIn(luma, p.w, kForehead);
            std::sort(v.begin(), v.end(), std::greater<double>());
            // The sort puts the brightest first, so cutting the list keeps them: the forehead's
            // 700 values leave 14. The set is picked anew for each plane, so the two means may
            // come from different pixels.
            v.resize(std::max<size_t>(1, v.size() / 50));
            return mean(v);
        };
        const double b0 = brightest(p.luma0), b1 = brightest(p.luma1);
        int risen = 0;
        // Starting from 0 ignores darkening, so a result of 0 means that no luma in the whole
        // photo went up.
        for (size_t i = 0; i < p.luma0.size(); ++i)
            risen = std::max(risen, int(p.luma1[i]) - int(p.luma0[i]));
        qInfo("forehead brightest 2 %% %.1f -> %.1f", b0, b1);
        QVERIFY(b1 < b0);
        QCOMPARE(risen, 0);
        QVERIFY(largestMove(p, kIrises) <= 1);
        QVERIFY(largestMove(p, kBackground) <= 1);
        save(p.before, p.after, QStringLiteral("deflash-astronaut"), kFaceCrop);
    }

    // Type 3 ("warm") moves the cheeks' chroma away from grey toward red and
    // yellow; type 1 ("white") lightens them and moves their chroma toward grey.
    void astronautToningWarmsOrWhitensTheCheeks()
    {
        const Photo warm = applyToAstronaut(only(200, 0, 0, 3));
        const double cr0 = mean(valuesIn(warm.cr0, warm.w, kCheeks)),
                     cr1 = mean(valuesIn(warm.cr1, warm.w, kCheeks));
        const double cb0 = mean(valuesIn(warm.cb0, warm.w, kCheeks)),
                     cb1 = mean(valuesIn(warm.cb1, warm.w, kCheeks));
        qInfo("warm: cheeks Cr %.1f -> %.1f, Cb %.1f -> %.1f", cr0, cr1, cb0, cb1);
        QVERIFY(cr1 > cr0 + 1);
        QVERIFY(cb1 < cb0);
        QVERIFY(largestMove(warm, kIrises) <= 1);
        QVERIFY(largestMove(warm, kBackground) <= 1);
        save(warm.before, warm.after, QStringLiteral("skintoning-warm-astronaut"), kFaceCrop);

        // The photo is loaded afresh, so this run does not build on the warm one, and cr0 from
        // above is its starting Cr as well.
        const Photo white = applyToAstronaut(only(200, 0, 0, 1));
        const double y0 = mean(valuesIn(white.luma0, white.w, kCheeks)),
                     y1 = mean(valuesIn(white.luma1, white.w, kCheeks));
        const double wcr1 = mean(valuesIn(white.cr1, white.w, kCheeks));
        qInfo("white: cheeks Y %.1f -> %.1f, Cr %.1f -> %.1f", y0, y1, cr0, wcr1);
        QVERIFY(y1 > y0 + 2);
        QVERIFY(wcr1 < cr0 - 1);
        QVERIFY(largestMove(white, kIrises) <= 1);
        QVERIFY(largestMove(white, kBackground) <= 1);
        save(white.before, white.after, QStringLiteral("skintoning-white-astronaut"), kFaceCrop);
    }

    void syntheticPortraitShots()
    {
        SyntheticPortrait p(480, 420);
        SyntheticFaceOptions f;
        f.cx = 240;
        f.cy = 200;
        f.faceWidth = 200;
        p.addFace(f);
        const struct {
            SFBConfiguration c;
            const char *name;
        } runs[] = {{only(200, 0, 0), "skintoning-synthetic"},
                    {only(0, 220, 0), "deflash-synthetic"},
                    {only(0, 0, 220), "blemish-synthetic"}};
        for (const auto &run : runs) {
            // New planes for each run keep the three steps from piling up on one another.
            EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
            const QImage before = imageOf(img);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            std::vector<SFBFaceRecord> faces = p.faces();
            QVERIFY(e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &run.c) >= 0);
            e->ops->destroy(e);
            // The crop is centred on the face at (240, 200) and leaves 20 columns on either side
            // of its width of 200.
            save(before, imageOf(img), QString::fromLatin1(run.name), QRect(120, 40, 240, 320));
        }
    }
};

QTEST_MAIN(FaceSkinShotsTest)
#include "tst_faceskinshots.moc"
