// Before/after pictures of each built retouching feature, written under the
// build folder for a person to look at (faceshots/), and the smoothing checks on
// the real astronaut photo with faces placed by hand from its landmarks.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "astronautface.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfblipanalysis.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/sfbengine.h"
#include "faceplanes.h"
#include "faceshotimages.h"
#include "portraitrig.h"
#include "syntheticface.h"

namespace
{

// Starts from an all-zero configuration, so a feature level stays 0 unless the caller sets it.
// mouthShots relies on this: it passes level 0 and then raises only the teeth level.
SFBConfiguration smoothing(uint32_t level)
{
    SFBConfiguration c{};
    c.skinSmoothingLevel = level;
    c.skinSmoothingType = 1;
    c.skinSmoothingMode = 1;
    return c;
}

// The canvas takes its size from the before picture, twice as wide, so both pictures must have the
// same size; a larger after picture would be cut off. A failed QVERIFY here marks the test as
// failed but returns only from this helper, so the calling test goes on.
void save(const QImage &before, const QImage &after, const QString &name)
{
    QDir().mkpath(kOut);
    QImage pair(before.width() * 2, before.height(), QImage::Format_RGB888);
    QPainter p(&pair);
    p.drawImage(0, 0, before);
    p.drawImage(before.width(), 0, after);
    // The painter has to let go of the picture before it is written out.
    p.end();
    QVERIFY(pair.save(kOut + '/' + name + ".png"));
}

// Builds a mask of one byte per pixel in row order, index y * w + x, the same layout in which the
// tests read the luma copies. Rectangles may overlap, but they must lie wholly inside w x h
// because nothing is clipped here.
std::vector<uint8_t> rectMask(int w, int h, const std::vector<QRect> &rects)
{
    std::vector<uint8_t> m(size_t(w) * size_t(h), 0);
    // The right and bottom edges of a QRect are its last column and row, hence the <= in both
    // loops: QRect(190, 124, 16, 16) marks columns 190 to 205 and rows 124 to 139, 256 pixels in
    // all.
    for (const QRect &r : rects)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                m[size_t(y) * size_t(w) + size_t(x)] = 1;
    return m;
}

// The kept analysis of each face drawn over the photo, magnified: iris circles
// (green), lid limits (red upper, blue lower; rows, or columns for a face on its
// side) and cheek boxes (yellow).
QImage analysisOverlay(const QImage &photo, BFBCore *core, const std::vector<BFBFace> &faces,
                       const QRect &crop, int zoom)
{
    // Default scaling does not smooth, so with zoom 4 each photo pixel becomes a plain 4 x 4 block
    // and the overlay can be judged against single pixels.
    QImage out = photo.copy(crop).scaled(crop.size() * zoom);
    QPainter p(&out);
    // Maps a photo position to the magnified crop; the half pixel aims at the middle of the block.
    // With a crop starting at 160 and zoom 4, x = 200 gives 40.5 * 4 = 162, inside the block that
    // spans 160 to 164.
    auto at = [&](double x, double y) {
        return QPointF((x - crop.x() + 0.5) * zoom, (y - crop.y() + 0.5) * zoom);
    };
    for (const BFBFace &f : faces) {
        // The analysis is found by face id, not by position in the list. A face with no entry
        // gives null and is simply left without drawings.
        const BFBFaceData *d = BFB_FindFaceEntry(core, f.id);
        // Left unset here, and read only once BFB_EyesForFace has reported success; the cheek
        // boxes below follow the same pattern.
        BFBEyeRecord eyes[2];
        if (d && BFB_EyesForFace(d, &f.rect, &eyes[0], &eyes[1])) {
            // For a face on its side the lids close along x, so the limits are columns and the
            // lines must be drawn upright; at the other quadrants they are rows.
            const bool turned = d->eyeQuadrant == 90 || d->eyeQuadrant == -90;
            for (const BFBEyeRecord &e : eyes) {
                p.setPen(QPen(Qt::green, 2));
                // The radius is in photo pixels like the centre, so it is multiplied by the zoom
                // but gets no offset from the crop.
                p.drawEllipse(at(e.centreX, e.centreY), e.radius * zoom, e.radius * zoom);
                for (int lid = 0; lid < 2; ++lid) {
                    p.setPen(QPen(lid == 0 ? Qt::red : Qt::blue, 2));
                    const int v = lid == 0 ? e.upperLimit : e.lowerLimit;
                    // The line spans one iris diameter across the lid direction, so v is used as x
                    // on a turned face and as y otherwise.
                    if (turned)
                        p.drawLine(at(v, e.centreY - e.radius), at(v, e.centreY + e.radius));
                    else
                        p.drawLine(at(e.centreX - e.radius, v), at(e.centreX + e.radius, v));
                }
            }
        }
        BFBRect cheeks[2];
        if (d && BFB_CheeksForFace(d, &f.rect, &cheeks[0], &cheeks[1])) {
            p.setPen(QPen(Qt::yellow, 2));
            for (const BFBRect &c : cheeks)
                p.drawRect(QRectF(at(c.x, c.y), QSizeF(c.width * zoom, c.height * zoom)));
        }
    }
    // Ends the painting while the image is still a local, so no painter is active on it when it is
    // handed back.
    p.end();
    return out;
}

// The synthetic portrait of the shots: one face of 200 pixels in the middle.
SyntheticPortrait shotPortrait(bool openMouth)
{
    // The canvas is 480 wide with the face centred on 240, and the face centre sits 10 rows above
    // the middle of the 420 rows.
    SyntheticPortrait p(480, 420);
    SyntheticFaceOptions f;
    f.cx = 240;
    f.cy = 200;
    f.faceWidth = 200;
    f.openMouth = openMouth;
    p.addFace(f);
    return p;
}

// The traced mouth line (green) and lip ridges (red upper, blue lower) of a
// face drawn over a magnified crop around its mouth patch; `box` receives the
// patch's extent in the image.
QImage traceOverlay(const QImage &before, const BFBFace &face, const BFBLipTrace &t, int zoom, QRect *crop,
                    QRectF *box)
{
    // The patch is worked out again from the face and the image size, so the caller must pass the
    // same face, and a picture of the same size, that the trace was made from; otherwise the lines
    // land in the wrong place.
    BFBLipPatch patch{};
    BFB_LipPatchGeometry(&face, before.width(), before.height(), &patch);
    const double a = patch.angle * 3.14159265358979 / 180;
    // Goes from patch to image coordinates: measure from the patch centre, turn by the patch
    // angle, add the centre, then multiply by the scale. The centre is multiplied too, so it is
    // held in reduced units. With angle 0, scale 2, centre.x 60 and size.x 100, column 60 lands at
    // 2 * (60 + 10) = 140.
    auto toImage = [&](double i, double j) {
        const double di = i - patch.size.x / 2, dj = j - patch.size.y / 2;
        return QPointF(patch.scale * (patch.centre.x + di * std::cos(a) - dj * std::sin(a)),
                       patch.scale * (patch.centre.y + di * std::sin(a) + dj * std::cos(a)));
    };
    *box = QRectF();
    // Joins the four patch corners into one upright box, which also covers a turned patch. The 1 x
    // 1 size matters: a rectangle of zero size counts as null and a union ignores it, so bare
    // points would leave the box empty.
    for (double i : {0.0, double(patch.size.x)})
        for (double j : {0.0, double(patch.size.y)})
            *box |= QRectF(toImage(i, j), QSizeF(1, 1));
    *crop = box->toAlignedRect().adjusted(-10, -10, 10, 10).intersected(before.rect());
    // The crop is the patch box with a margin of 10 pixels, cut at the image border. Callers reuse
    // it to take the same part of the after picture, so that both halves match.
    QImage marked = before.copy(*crop).scaled(crop->size() * zoom);
    QPainter painter(&marked);
    // Indexed by the first index of t.limits, so the order of the colours must stay in step with
    // the order of the curves there: upper ridge, lower ridge, mouth line.
    const QColor colours[3] = {Qt::red, Qt::blue, Qt::green};
    for (int k = 0; k < 3; ++k) {
        painter.setPen(QPen(colours[k], 2));
        // Each step draws from column x to x + 1, so the loop stops before columnEnd although
        // columnEnd itself holds a value. Columns 10 to 12 give two segments, 10 to 11 and 11 to
        // 12.
        for (int x = t.columnStart; x < t.columnEnd; ++x) {
            const QPointF a0 = toImage(x, t.limits[k][x]), a1 = toImage(x + 1, t.limits[k][x + 1]);
            painter.drawLine((a0 - crop->topLeft() + QPointF(0.5, 0.5)) * zoom,
                             (a1 - crop->topLeft() + QPointF(0.5, 0.5)) * zoom);
        }
    }
    painter.end();
    return marked;
}

} // namespace

// Each slot makes its own images and engines, so the slots can run alone or in any order. Most
// pictures go through save(), which joins before and after side by side; the analysis slot writes
// single overlays itself. Where numbers can be checked they are asserted as well, and the pictures
// remain for judging by eye.
class FaceShotsTest : public QObject
{
    Q_OBJECT

  private slots:
    void analysisOverAstronautAndSyntheticFaces()
    {
        QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!photo.isNull());
        EnginePlanes img(rgbOf(photo), photo.width(), photo.height(), SFB_FORMAT_YCBCR420_PLANAR);
        SFBEngine *e = nullptr;
        SFB_Create(&e);
        // The record must carry id 1, since the entry is looked up under that number after the
        // analysis and read directly.
        SFBFaceRecord record = astronautFace();
        std::vector<BFBFace> faces(1);
        BFB_FaceFromRecord(&record, photo.width(), photo.height(), &faces[0]);
        QCOMPARE(BFB_Analyse(e->core, img.image(), faces.data(), 1, nullptr), SFB_OK);
        QCOMPARE(BFB_FindFaceEntry(e->core, 1)->eyesFound, 1);
        // The overlay reads the analysis kept in the engine's core, so it has to be drawn before
        // the engine is destroyed.
        const QImage shot = analysisOverlay(imageOf(img), e->core, faces, QRect(160, 60, 130, 130), 4);
        // These pictures do not go through save(), so the folder has to be made here; the second
        // picture of this slot relies on it too.
        QDir().mkpath(kOut);
        QVERIFY(shot.save(kOut + "/analysis-astronaut.png"));
        e->ops->destroy(e);

        // Synthetic faces at the four quarter turns in one picture.
        SyntheticPortrait p(960, 960);
        const double rolls[4] = {0, 90, -90, 180};
        // Places the faces on a 2 x 2 grid with centres at 240 and 720, leaving each face a
        // 480-pixel square; i = 3 gives (720, 720). The ids run from 1 to 4 and must differ,
        // because each entry is found by its id.
        for (int i = 0; i < 4; ++i) {
            SyntheticFaceOptions o;
            o.cx = 240 + 480 * (i % 2);
            o.cy = 240 + 480 * (i / 2);
            o.faceWidth = 300;
            o.rollDegrees = rolls[i];
            o.id = i + 1;
            p.addFace(o);
        }
        EnginePlanes synth(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
        // The pointer is reused for a second engine, so no analysis of the astronaut is left under
        // id 1 when the synthetic faces are looked up.
        SFB_Create(&e);
        std::vector<BFBFace> four(4);
        for (int i = 0; i < 4; ++i)
            BFB_FaceFromRecord(&p.faces()[size_t(i)], p.width(), p.height(), &four[size_t(i)]);
        QCOMPARE(BFB_Analyse(e->core, synth.image(), four.data(), 4, nullptr), SFB_OK);
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(BFB_FindFaceEntry(e->core, i)->eyesFound, 1);
        QVERIFY(analysisOverlay(imageOf(synth), e->core, four, QRect(0, 0, 960, 960), 1)
                    .save(kOut + "/analysis-synthetic.png"));
        e->ops->destroy(e);
    }

    void syntheticPortraitShots()
    {
        const SyntheticPortrait p = shotPortrait(true);
        for (uint32_t level : {128u, 255u}) {
            // New planes for each level, because the engine changes them in place; otherwise the
            // run at 255 would start from the picture already smoothed at 128.
            EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
            // Taken from the planes rather than from the source RGB, so both halves have been
            // through the same colour conversion and differ only by what the engine did.
            const QImage before = imageOf(img);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            // A copy, since the portrait is const and the engine call takes a pointer to records
            // it may write to.
            std::vector<SFBFaceRecord> faces = p.faces();
            const SFBConfiguration c = smoothing(level);
            QCOMPARE(e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c), SFB_OK);
            e->ops->destroy(e);
            save(before, imageOf(img), QStringLiteral("skinsmoothing-synthetic-%1").arg(level));
        }
    }

    // The whole-image tone and colour pass on the astronaut made a stop darker:
    // tone alone, and tone with colour (the face lifted more than the room).
    void wholeImagePassShots()
    {
        QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!photo.isNull());
        const int w = photo.width(), h = photo.height();
        std::vector<uint8_t> rgb = rgbOf(photo);
        // One stop is half the light, so each value is decoded from sRGB to linear, halved and
        // encoded again; halving the stored value would darken far more. 255 decodes to 1.0,
        // becomes 0.5 and is stored as 188, not 128.
        for (uint8_t &v : rgb) {
            const double c = v / 255.0;
            const double lin = (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4)) * 0.5;
            const double e = lin <= 0.0031308 ? 12.92 * lin : 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
            v = uint8_t(std::lround(std::clamp(e, 0.0, 1.0) * 255));
        }
        for (int colour : {0, 255}) {
            EnginePlanes img(rgb, w, h, SFB_FORMAT_YCBCR420_PLANAR);
            const QImage before = imageOf(img);
            // One luma sample between the two cheek boxes used in the cheek test stands for the
            // face. It is read before the pass because the planes are overwritten.
            const int faceBefore = img.luma(225, 125);
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            SFBFaceRecord face = astronautFace();
            // The first option is the tone strength and the second the colour strength, so the run
            // with 0 shows tone alone.
            int32_t options[2] = {200, colour};
            QCOMPARE(e->ops->processImageA(e, img.image(), &face, 1, options), SFB_OK);
            e->ops->destroy(e);
            // The sample must rise by at least 9 levels, so a rounding change of a level or two
            // cannot pass for a working tone pass.
            QVERIFY(img.luma(225, 125) > faceBefore + 8);
            save(before, imageOf(img),
                 QStringLiteral("wholeimagepass-astronaut-tone200-colour%1").arg(colour));
        }
    }

    void astronautCheeksSmootherIrisesAndBackgroundKept()
    {
        QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!photo.isNull());
        const int w = photo.width(), h = photo.height();
        EnginePlanes img(rgbOf(photo), w, h, SFB_FORMAT_YCBCR420_PLANAR);
        const QImage before = imageOf(img);
        // A copy of the luma plane before the engine overwrites it; every measure below compares
        // it with the copy taken afterwards, index by index.
        const std::vector<uint8_t> was = img.lumaPlane();
        SFBEngine *e = nullptr;
        SFB_Create(&e);
        SFBFaceRecord face = astronautFace();
        const SFBConfiguration c = smoothing(128);
        QCOMPARE(e->ops->applyConfigurations(e, img.image(), &face, 1, &c), SFB_OK);
        e->ops->destroy(e);
        const std::vector<uint8_t> now = img.lumaPlane();

        // Region boxes from the landmarks: cheeks below the eyes beside the nose,
        // the irises, and background well away from any skin (the wall, top left and right).
        const auto cheeks = rectMask(w, h, {QRect(190, 124, 16, 16), QRect(246, 124, 16, 16)});
        const auto irises = rectMask(w, h, {QRect(200, 100, 6, 5), QRect(244, 100, 6, 5)});
        const auto background = rectMask(w, h, {QRect(110, 20, 40, 40), QRect(300, 20, 40, 60)});
        // Both energies use the same mask, so only the change in fine detail inside the cheek
        // boxes counts.
        const double e0 = highFrequencyEnergy(was, w, h, cheeks), e1 = highFrequencyEnergy(now, w, h, cheeks);
        qInfo("astronaut cheek energy %.0f -> %.0f", e0, e1);
        // The fine detail must fall by at least 15 percent: an energy of 1000 has to come down to
        // 850 or less.
        QVERIFY(e1 <= 0.85 * e0);
        const QImage after = imageOf(img);
        save(before, after, QStringLiteral("skinsmoothing-astronaut"));
        const QRect crop(160, 60, 130, 130);
        // The boxes are drawn on a magnified copy, so the lines cover no more than a thin edge of
        // the skin they mark. The cheek box at (190, 124) goes to ((190 - 160) * 3, (124 - 60) *
        // 3) = (90, 192) with a side of 48.
        QImage marked = before.copy(crop).scaled(crop.size() * 3);
        QPainter painter(&marked);
        painter.setPen(Qt::green);
        for (const QRect &r :
             {QRect(190, 124, 16, 16), QRect(246, 124, 16, 16), QRect(200, 100, 6, 5), QRect(244, 100, 6, 5)})
            painter.drawRect(QRect((r.topLeft() - crop.topLeft()) * 3, r.size() * 3));
        painter.end();
        save(marked, after.copy(crop).scaled(crop.size() * 3),
             QStringLiteral("skinsmoothing-astronaut-face"));
        // The largest single change is kept rather than a mean, so one strongly altered pixel is
        // enough to fail the check.
        int irisMove = 0, backgroundMove = 0;
        for (size_t i = 0; i < was.size(); ++i) {
            const int d = std::abs(int(now[i]) - int(was[i]));
            if (irises[i])
                irisMove = std::max(irisMove, d);
            if (background[i])
                backgroundMove = std::max(backgroundMove, d);
        }
        qInfo("iris move %d, background move %d", irisMove, backgroundMove);
        // One level of movement is allowed for rounding; anything more means that the smoothing
        // reached pixels it should leave alone.
        QVERIFY(irisMove <= 1);
        QVERIFY(backgroundMove <= 1);
    }

    // Teeth whitening on the synthetic open mouth and on the astronaut's smile,
    // before and after, magnified, the traced mouth line (green) and lip ridges
    // (red upper, blue lower) drawn over the before picture. On the astronaut the
    // mouth line runs between the ridges, the teeth get lighter and less yellow
    // and nothing moves by more than a level outside the mouth box.
    void mouthShots()
    {
        QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!photo.isNull());
        const SyntheticPortrait p = shotPortrait(true);
        struct Subject {
            const char *name;
            std::vector<uint8_t> rgb;
            int w, h;
            SFBFaceRecord face;
        };
        const Subject subjects[] = {
            {"synthetic", p.rgb(), p.width(), p.height(), p.faces()[0]},
            {"astronaut", rgbOf(photo), photo.width(), photo.height(), astronautFace()}};
        for (const Subject &s : subjects) {
            EnginePlanes img(s.rgb, s.w, s.h, SFB_FORMAT_YCBCR420_PLANAR);
            const QImage before = imageOf(img);
            const std::vector<uint8_t> was = img.lumaPlane();
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            // The analysis is run by hand first so that the trace can be read and drawn; the
            // whitening itself is asked for later through the public call on the same engine.
            BFBFace face{};
            SFBFaceRecord record = s.face;
            BFB_FaceFromRecord(&record, s.w, s.h, &face);
            QCOMPARE(BFB_Analyse(e->core, img.image(), &face, 1, nullptr), SFB_OK);
            const BFBFaceData *d = BFB_FindFaceEntry(e->core, face.id);
            QVERIFY(d && d->lipTrace.contourValid == 1);
            // A reference into the engine's own entry, not a copy. The overlay and the column
            // count are therefore finished before the engine is called again and later destroyed.
            const BFBLipTrace &t = d->lipTrace;
            const int zoom = 4;
            QRect crop;
            QRectF box;
            const QImage marked = traceOverlay(before, face, t, zoom, &crop, &box);
            int between = 0, columns = 0;
            // Counts the columns, both ends included, in which the mouth line lies strictly below
            // the upper ridge and above the lower one; rows grow downward in the patch.
            for (int x = t.columnStart; x <= t.columnEnd; ++x, ++columns)
                between += t.limits[BFB_LIP_UPPER][x] < t.limits[BFB_LIP_MOUTH][x] &&
                           t.limits[BFB_LIP_MOUTH][x] < t.limits[BFB_LIP_LOWER][x];
            const int wY = s.w;
            // Chroma is kept per image pixel, so that one index serves luma and chroma in the
            // comparison below. The planes are 4:2:0, so neighbouring pixels share a chroma sample
            // and repeat its value.
            std::vector<int> cb(size_t(s.w * s.h)), cr(cb.size());
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    cb[size_t(y * wY + x)] = img.cb(x, y);
                    cr[size_t(y * wY + x)] = img.cr(x, y);
                }
            SFBConfiguration c = smoothing(0);
            c.teethWhiteningLevel = 255;
            QCOMPARE(e->ops->applyConfigurations(e, img.image(), &record, 1, &c), SFB_OK);
            e->ops->destroy(e);
            const std::vector<uint8_t> now = img.lumaPlane();
            int outside = 0, changed = 0;
            double lift = 0, bluer = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    const size_t i = size_t(y * wY + x);
                    const int dY = int(now[i]) - int(was[i]), dCb = img.cb(x, y) - cb[i],
                              dCr = img.cr(x, y) - cr[i];
                    // Splits the pixels at the edge of the patch box: outside, only the largest
                    // change in any channel matters; inside, changed pixels are counted and their
                    // signed luma and Cb changes summed, so lighter and bluer come out positive.
                    if (!box.contains(x, y))
                        outside = std::max({outside, std::abs(dY), std::abs(dCb), std::abs(dCr)});
                    else if (dY || dCb || dCr) {
                        ++changed;
                        lift += dY;
                        bluer += dCb;
                    }
                }
            qInfo("%s: mouth line between the ridges in %d of %d columns; %d pixels whitened (luma %+.1f, "
                  "Cb %+.1f); outside the mouth box at most %d",
                  s.name, between, columns, changed, changed ? lift / changed : 0.0,
                  changed ? bluer / changed : 0.0, outside);
            // Nine tenths in whole numbers: of 50 columns at least 45 must have the mouth line
            // between the ridges, which leaves room for the mouth corners, where the curves meet.
            QVERIFY(between * 10 >= columns * 9);
            QVERIFY(changed > 50);
            QVERIFY(lift > 0 && bluer > 0); // lighter, and less yellow (toward blue)
            QVERIFY(outside <= 1);
            save(marked, imageOf(img).copy(crop).scaled(crop.size() * zoom),
                 QStringLiteral("teethwhitening-%1").arg(s.name));
        }
    }

    // Lip sharpening on the synthetic open mouth (its outer-lip points placed as
    // the kit would give them): before with the traced mouth line and ridges,
    // and after, magnified (the measured checks are in the teeth and lips test).
    void lipSharpeningShot()
    {
        const SyntheticPortrait p = portrait(0, true);
        PortraitRig r(p);
        // A copy of the entry is handed to the lip analysis, while the trace is written into the
        // rig, where the sharpening step and the overlay find it.
        BFBFaceEntry e = r.rig.entries[0];
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()), SFB_OK);
        QCOMPARE(BFB_PrepareAllFaces(r.rig.core(), r.rig.entries.data(), 1, 1024, 1024), SFB_OK);
        // Has to be taken before the step runs, because the step writes into the rig's planes.
        const QImage before = imageOf(r.rig.img);
        BFBCore *c = r.rig.core();
        // The level and type are set straight on the core because the step is called directly
        // here, with no configuration to carry them.
        c->lipSharpeningLevel = 255;
        c->lipSharpeningType = 3;
        QCOMPARE(BFB_LipSharpening(c), SFB_OK);
        const int zoom = 4;
        QRect crop;
        QRectF box;
        const QImage marked = traceOverlay(before, r.face, r.trace(), zoom, &crop, &box);
        const QImage after = imageOf(r.rig.img);
        int changed = 0;
        // Counts rows that differ, not pixels. Only width * 3 bytes are compared, the RGB samples
        // of a row, because the padding that may follow them has no defined content.
        for (int y = 0; y < before.height(); ++y)
            changed +=
                std::memcmp(before.constScanLine(y), after.constScanLine(y), size_t(before.width()) * 3) != 0;
        QVERIFY(changed > 0);
        save(marked, after.copy(crop).scaled(crop.size() * zoom), QStringLiteral("lipsharpening-synthetic"));
    }

    // The four eye features on the synthetic portrait and on the astronaut, each
    // before and after, the eyes magnified.
    void eyeRetouchingShots()
    {
        QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!photo.isNull());
        const SyntheticPortrait p = shotPortrait(false);
        struct Subject {
            const char *name;
            std::vector<uint8_t> rgb;
            int w, h;
            std::vector<SFBFaceRecord> faces;
            QRect eyes;
        };
        // Leaves 40 pixels beside each eye, 30 above and 50 below, so the skin under the eyes is
        // in the picture too. Eyes 60 pixels apart give a crop 140 wide and 80 high.
        const QRect synthEyes(p.faces()[0].leftEyeX - 40, p.faces()[0].leftEyeY - 30,
                              p.faces()[0].rightEyeX - p.faces()[0].leftEyeX + 80, 80);
        const Subject subjects[] = {{"synthetic", p.rgb(), p.width(), p.height(), p.faces(), synthEyes},
                                    {"astronaut",
                                     rgbOf(photo),
                                     photo.width(),
                                     photo.height(),
                                     {astronautFace()},
                                     QRect(180, 80, 90, 45)}};
        struct Feature {
            const char *name;
            SFBConfiguration config;
        };
        SFBConfiguration base{};
        base.skinSmoothingMode = base.skinSmoothingType = base.skinToningMode = base.skinToningType = 1;
        base.catchlightMode = 1;
        // All four start from the same base with every level at 0, and each then raises one level,
        // so a picture shows one feature alone.
        std::vector<Feature> features(4, Feature{"", base});
        features[0].name = "enhancement";
        features[0].config.eyesEnhancementLevel = 255;
        features[1].name = "circles";
        features[1].config.eyeCirclesLevel = 255;
        features[2].name = "catchlight";
        features[2].config.catchlightLevel = 255;
        // Replaces the mode 1 set in the base, for this feature only.
        features[2].config.catchlightMode = 5;
        features[3].name = "enlargement";
        features[3].config.eyesEnlargementLevel = 255;
        for (const Subject &s : subjects)
            for (const Feature &feature : features) {
                EnginePlanes img(s.rgb, s.w, s.h, SFB_FORMAT_YCBCR420_PLANAR);
                const QImage before = imageOf(img);
                SFBEngine *e = nullptr;
                SFB_Create(&e);
                std::vector<SFBFaceRecord> faces = s.faces;
                QCOMPARE(e->ops->applyConfigurations(e, img.image(), faces.data(), int32_t(faces.size()),
                                                     &feature.config),
                         SFB_OK);
                e->ops->destroy(e);
                // Narrow crops are magnified more: the astronaut's 90 columns become 450, while a
                // crop of 200 columns or more is only tripled.
                const int zoom = s.eyes.width() < 200 ? 5 : 3;
                save(before.copy(s.eyes).scaled(s.eyes.size() * zoom),
                     imageOf(img).copy(s.eyes).scaled(s.eyes.size() * zoom),
                     QStringLiteral("eyes-%1-%2").arg(QLatin1String(feature.name), QLatin1String(s.name)));
            }
    }
};

// The class with Q_OBJECT lives in this source file, so the generated moc code has to be included
// after it.
QTEST_MAIN(FaceShotsTest)
#include "tst_faceshots.moc"
