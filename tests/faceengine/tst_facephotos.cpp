// The real face kit on real photos, through the engine's detection and
// analysis: the facekit library from the plug-in folder with Debian's
// landmark model. Skipped where the model is not installed.

#include <QtTest>

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <thread>

#include "annotatedfaces.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "ownedimage.h"
#include "plugins/facekit/landmarkslots.h"

namespace
{

const char kModel[] = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

QImage photo(const char *name)
{
    return QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + QLatin1String(name));
}

// Eye centres of astronaut.png measured by hand on the pixels: the iris
// centres of the eye on the image's left and on its right.
const QPointF kAstronautFirstEye(203, 101);
const QPointF kAstronautSecondEye(246, 103);

struct Detection {
    SFBEngine *engine = nullptr;
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    SFBResult result = SFB_ERROR;
    OwnedImage image;

    explicit Detection(const QImage &photo)
    {
        SFB_Create(&engine);
        OwnedImage::fromPhoto(photo, image);
        result = engine->ops->detectFaces(engine, &image.image, &faces, &count);
    }
    ~Detection()
    {
        if (faces)
            SFB_FreeFaces(engine, faces, count);
        SFB_Destroy(engine);
    }
};

// The eye-contour order the engine's landmark check asks for: corners outside
// the lids, upper lids above lower lids.
bool eyeContourInOrder(const BFBPoint *p, const int (&l)[6])
{
    auto x = [&](int i) { return p[l[i]].x; };
    auto y = [&](int i) { return p[l[i]].y; };
    return x(3) < x(2) && x(2) < x(1) && x(1) < x(0) && x(3) < x(4) && x(4) < x(5) && x(5) < x(0) &&
           y(2) < y(4) && y(2) < y(5) && y(1) < y(4) && y(1) < y(5);
}

// The pipeline's entry for an analysed face record, as the landmark check reads it.
BFBFaceEntry entryOf(const SFBFaceRecord &f, const SFBImage &image)
{
    BFBFaceEntry entry;
    std::memset(&entry, 0, sizeof entry);
    BFB_FaceFromRecord(&f, image.width, image.height, &entry.face);
    entry.valid = 1;
    return entry;
}

// The engine's landmark check on an analysed face record.
int32_t landmarkCheck(SFBEngine *engine, const SFBFaceRecord &f, const SFBImage &image)
{
    const BFBFaceEntry entry = entryOf(f, image);
    return BFB_CheckFaceLandmarks(engine->core, image.width, image.height, &entry);
}

double angleDistance(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

} // namespace

class TestFacePhotos : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void astronautHasOneFaceAtItsEyes();
    void everyFaceOfAGroupIsFound();
    void annotatedFacesAreBoxedAtTheirSize_data();
    void annotatedFacesAreBoxedAtTheirSize();
    void annotatedFacesGetTheirLandmarks();
    void turnedPhotoGivesTheFaceItsRoll_data();
    void turnedPhotoGivesTheFaceItsRoll();
    void photosWithoutFacesGiveNone_data();
    void photosWithoutFacesGiveNone();
    void astronautLandmarksPassTheEyeAndMouthOrder();
    void faceWithoutMouthGetsTheDetectedFacesLandmarks_data();
    void faceWithoutMouthGetsTheDetectedFacesLandmarks();
    void landmarkStepsReachTheFaceAtEveryTurn_data();
    void landmarkStepsReachTheFaceAtEveryTurn();
    void astronautIsClassedAWoman_data();
    void astronautIsClassedAWoman();
    void twoEnginesDetectAtOnce();
    void enginesOnNewThreadsFindTheSameFace();
    void astronautIrisesAreFoundAndMatch();
    void smileShowsItsTeeth();
};

void TestFacePhotos::initTestCase()
{
    if (!QFileInfo::exists(QString::fromLatin1(kModel)))
        QSKIP("the landmark model (libdlib-data) is not installed");
    QVERIFY(!photo("astronaut.png").isNull());
}

void TestFacePhotos::astronautHasOneFaceAtItsEyes()
{
    Detection d(photo("astronaut.png"));
    QCOMPARE(d.result, SFB_OK);
    QCOMPARE(d.count, 1);
    const SFBFaceRecord &f = d.faces[0];
    const double eyeDistance = QLineF(kAstronautFirstEye, kAstronautSecondEye).length();
    const QPointF first(f.leftEyeX, f.leftEyeY), second(f.rightEyeX, f.rightEyeY);
    QVERIFY2(QLineF(first, kAstronautFirstEye).length() < 0.1 * eyeDistance,
             qPrintable(QStringLiteral("first eye at %1, %2").arg(f.leftEyeX).arg(f.leftEyeY)));
    QVERIFY2(QLineF(second, kAstronautSecondEye).length() < 0.1 * eyeDistance,
             qPrintable(QStringLiteral("second eye at %1, %2").arg(f.rightEyeX).arg(f.rightEyeY)));
    QVERIFY(f.leftEyeX < f.rightEyeX); // the first eye is the image's left one
    QVERIFY(qAbs(f.angle) <= 5);
    QVERIFY(f.mouthY > f.leftEyeY + eyeDistance / 2);
    // The box holds both eyes and the mouth.
    const QRect box(f.x, f.y, f.width, f.height);
    QVERIFY(box.contains(first.toPoint()) && box.contains(second.toPoint()) &&
            box.contains(f.mouthX, f.mouthY));
}

// A group photo's faces are a tenth of the frame wide or less: in the
// engine's reduced search copy each is smaller than the detector's window. Twelve
// astronaut heads, each face about 0.08 of the frame's width, every one found
// where it was put and boxed at its size.
void TestFacePhotos::everyFaceOfAGroupIsFound()
{
    const QImage head = photo("astronaut.png").copy(QRect(140, 40, 170, 170));
    const int tile = 200; // the face, about 106 of the 170 pixels, becomes about 125
    QImage group(6 * tile + 80, 2 * tile + 160, QImage::Format_RGB888);
    group.fill(QColor(96, 104, 112));
    std::vector<QPointF> eyeMiddles;
    {
        QPainter p(&group);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < 12; ++i) {
            const QRect at(40 + (i % 6) * tile, 80 + (i / 6) * tile, tile, tile);
            const bool mirrored = i % 2;
            p.drawImage(at, mirrored ? head.mirrored(true, false) : head);
            // The measured eyes' middle, carried into the tile.
            const QPointF middle = (kAstronautFirstEye + kAstronautSecondEye) / 2 - QPointF(140, 40);
            const double x = mirrored ? head.width() - middle.x() : middle.x();
            eyeMiddles.emplace_back(at.x() + x * tile / head.width(),
                                    at.y() + middle.y() * tile / head.height());
        }
    }
    const double eyeDistance = QLineF(kAstronautFirstEye, kAstronautSecondEye).length() * tile / head.width();
    Detection d(group);
    QCOMPARE(d.result, SFB_OK);
    int found = 0;
    for (const QPointF &middle : eyeMiddles)
        for (int i = 0; i < d.count; ++i) {
            const SFBFaceRecord &f = d.faces[i];
            const QPointF eyes((f.leftEyeX + f.rightEyeX) / 2.0, (f.leftEyeY + f.rightEyeY) / 2.0);
            if (QLineF(eyes, middle).length() < 0.25 * eyeDistance) {
                ++found;
                // The detector frames this face about 2.2 eye distances wide.
                QVERIFY2(f.width > 1.8 * eyeDistance && f.width < 2.7 * eyeDistance,
                         qPrintable(QString::number(f.width)));
                break;
            }
        }
    QCOMPARE(found, 12);
    QCOMPARE(d.count, 12);
}

void TestFacePhotos::annotatedFacesAreBoxedAtTheirSize_data()
{
    QTest::addColumn<QString>("annotations");
    QTest::addColumn<QString>("name");
    // Faces large enough for any search: what is tested is where the box lands.
    QTest::newRow("two faces, upright frame") << "training_with_face_landmarks.xml"
                                              << "2008_001009.jpg";
}

// dlib's annotations are squares of the detector's own framing: every marked
// face comes back with a box centred on it and within a tenth of its size.
void TestFacePhotos::annotatedFacesAreBoxedAtTheirSize()
{
    QFETCH(QString, annotations);
    QFETCH(QString, name);
    const QString folder = QString::fromLatin1(dlibExampleFaces());
    const std::vector<AnnotatedPhoto> photos = readAnnotatedPhotos(folder + '/' + annotations);
    const auto marked =
        std::find_if(photos.begin(), photos.end(), [&](const AnnotatedPhoto &p) { return p.file == name; });
    if (marked == photos.end())
        QSKIP("dlib's annotated example photos (libdlib19.1's documentation) are not installed");
    const QImage picture(folder + '/' + name);
    QVERIFY(!picture.isNull());
    Detection d(picture);
    QCOMPARE(d.result, SFB_OK);
    auto boxOf = [](const SFBFaceRecord &f) { return QRectF(f.x, f.y, f.width, f.height); };
    for (const AnnotatedFace &truth : marked->faces) {
        const QRectF want(truth.box);
        auto away = [&](const SFBFaceRecord &f) { return QLineF(boxOf(f).center(), want.center()).length(); };
        const SFBFaceRecord *best = nullptr;
        for (int i = 0; i < d.count; ++i)
            if (!best || away(d.faces[i]) < away(*best))
                best = &d.faces[i];
        QVERIFY2(best, "no face found");
        const QRectF got = boxOf(*best);
        const QString seen = QStringLiteral("marked %1 %2 %3, found %4 %5 %6")
                                 .arg(want.x())
                                 .arg(want.y())
                                 .arg(want.width())
                                 .arg(got.x())
                                 .arg(got.y())
                                 .arg(got.width());
        QVERIFY2(QLineF(got.center(), want.center()).length() < 0.2 * want.width(), qPrintable(seen));
        QVERIFY2(qAbs(got.width() / want.width() - 1) <= 0.1, qPrintable(seen));
        QVERIFY2(qAbs(got.height() / want.height() - 1) <= 0.1, qPrintable(seen));
    }
}

// The analysis's landmarks on dlib's hand-marked faces of its training file:
// groups of small faces, one of them half turned away. The mean distance of
// the slots from the marked points stays under 0.055 of the eye distance, that
// of the inner lips (where lipstick stops at an open mouth) under 0.043
// (cutting each face out fully uprighted and at its own few tens of pixels
// gave 0.085, the half-turned face alone 0.43; placing the model once, in the
// detector's box as it comes, 0.065 and 0.048). The eyes' contours, which eye
// make-up follows, stay under 0.05 (one shape, without the mean over nudged
// boxes: 0.057; with it 0.045).
void TestFacePhotos::annotatedFacesGetTheirLandmarks()
{
    const QString folder = QString::fromLatin1(dlibExampleFaces());
    const std::vector<AnnotatedPhoto> photos =
        readAnnotatedPhotos(folder + QStringLiteral("/training_with_face_landmarks.xml"));
    if (photos.empty())
        QSKIP("dlib's annotated example photos (libdlib19.1's documentation) are not installed");
    auto meanOf = [](const std::vector<QPointF> &p, int first, int last) {
        QPointF sum;
        for (int i = first; i <= last; ++i)
            sum += p[size_t(i)];
        return sum / (last - first + 1);
    };
    double total = 0, innerLips = 0, eyeContours = 0;
    int faces = 0;
    for (const AnnotatedPhoto &marked : photos) {
        Detection d(QImage(folder + '/' + marked.file));
        QCOMPARE(d.result, SFB_OK);
        if (d.count > 0)
            QCOMPARE(d.engine->ops->analyseFaces(d.engine, &d.image.image, d.faces, d.count), SFB_OK);
        for (const AnnotatedFace &truth : marked.faces) {
            if (truth.parts.size() != 68)
                continue;
            const QRectF want(truth.box);
            const SFBFaceRecord *found = nullptr;
            for (int i = 0; i < d.count; ++i)
                if (QRectF(d.faces[i].x, d.faces[i].y, d.faces[i].width, d.faces[i].height)
                        .contains(want.center()))
                    found = &d.faces[i];
            if (!found || !found->analysis)
                continue; // what is measured here is the landmarks, not the search
            const double eyes = QLineF(meanOf(truth.parts, 36, 41), meanOf(truth.parts, 42, 47)).length();
            double off = 0, eyeOff = 0;
            for (int slot = 0; slot < 60; ++slot) { // 60 and 61 repeat the chin and the nose tip
                const double d = QLineF(QPointF(found->analysis[slot].x, found->analysis[slot].y),
                                        truth.parts[facekit::kSlotSource[size_t(slot)]])
                                     .length();
                off += d;
                eyeOff += slot >= 12 && slot <= 23 ? d : 0;
            }
            total += off / 60 / eyes;
            eyeContours += eyeOff / 12 / eyes;
            double inner = 0;
            for (int slot = 62; slot < 68; ++slot)
                inner += QLineF(QPointF(found->analysis[slot].x, found->analysis[slot].y),
                                truth.parts[facekit::kSlotSource[size_t(slot)]])
                             .length();
            innerLips += inner / 6 / eyes;
            ++faces;
        }
    }
    QVERIFY2(faces >= 12, qPrintable(QString::number(faces)));
    qInfo("landmark error %.4f, inner lips %.4f, eye contours %.4f of the eye distance", total / faces,
          innerLips / faces, eyeContours / faces);
    QVERIFY2(total / faces < 0.055, qPrintable(QString::number(total / faces)));
    QVERIFY2(innerLips / faces < 0.043, qPrintable(QString::number(innerLips / faces)));
    QVERIFY2(eyeContours / faces < 0.05, qPrintable(QString::number(eyeContours / faces)));
}

void TestFacePhotos::turnedPhotoGivesTheFaceItsRoll_data()
{
    QTest::addColumn<int>("turn");   // degrees clockwise
    QTest::addColumn<QRect>("part"); // of the astronaut, turned
    const QRect whole(0, 0, 512, 512);
    QTest::newRow("90") << 90 << whole;
    QTest::newRow("180") << 180 << whole;
    QTest::newRow("-90") << -90 << whole;
    // Found only by the searches between the quarter turns, which look for
    // larger faces: the head and shoulders. Those at 30 and 60 degrees are
    // found by the search at 45, the one at -20 by the upright one.
    const QRect head(100, 0, 250, 250);
    QTest::newRow("30") << 30 << head;
    QTest::newRow("-45") << -45 << head;
    QTest::newRow("60") << 60 << head;
    QTest::newRow("-20") << -20 << head;
    QTest::newRow("135") << 135 << head;
}

void TestFacePhotos::turnedPhotoGivesTheFaceItsRoll()
{
    QFETCH(int, turn);
    QFETCH(QRect, part);
    const QImage upright = photo("astronaut.png").copy(part);
    const QTransform t = QTransform().rotate(turn);
    Detection d(upright.transformed(t));
    QCOMPARE(d.result, SFB_OK);
    QCOMPARE(d.count, 1);
    const SFBFaceRecord &f = d.faces[0];
    QVERIFY2(angleDistance(f.angle, turn) <= 5, qPrintable(QString::number(f.angle)));
    // The eyes sit where the turn takes the measured ones.
    const QTransform onImage =
        QTransform::fromTranslate(-upright.width() / 2.0, -upright.height() / 2.0) * t *
        QTransform::fromTranslate(d.image.image.width / 2.0, d.image.image.height / 2.0);
    const QPointF a = onImage.map(kAstronautFirstEye - part.topLeft()),
                  b = onImage.map(kAstronautSecondEye - part.topLeft());
    const double eyeDistance = QLineF(a, b).length();
    // The first eye is the one on the image's left of the upright face, wherever
    // the turn takes it: the eye line from first to second gives the face's roll.
    const QPointF first(f.leftEyeX, f.leftEyeY), second(f.rightEyeX, f.rightEyeY);
    const double spread = QLineF(first, a).length() + QLineF(second, b).length();
    QVERIFY2(spread < 0.2 * eyeDistance, qPrintable(QString::number(spread)));
}

void TestFacePhotos::photosWithoutFacesGiveNone_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("coffee") << "coffee.png";
    QTest::newRow("rocket") << "rocket.jpg";
}

void TestFacePhotos::photosWithoutFacesGiveNone()
{
    QFETCH(QString, name);
    Detection d(photo(qPrintable(name)));
    QCOMPARE(d.result, SFB_OK);
    QCOMPARE(d.count, 0);
    QVERIFY(!d.faces);
}

void TestFacePhotos::astronautLandmarksPassTheEyeAndMouthOrder()
{
    Detection d(photo("astronaut.png"));
    QCOMPARE(d.count, 1);
    QCOMPARE(d.engine->ops->analyseFaces(d.engine, &d.image.image, d.faces, d.count), SFB_OK);
    const SFBFaceRecord &f = d.faces[0];
    QVERIFY(f.analysis && f.landmarks);
    const BFBPoint *p = f.analysis;
    const int leftEye[6] = {12, 17, 16, 15, 14, 13};
    const int rightEye[6] = {21, 20, 19, 18, 23, 22};
    QVERIFY(eyeContourInOrder(p, leftEye));
    QVERIFY(eyeContourInOrder(p, rightEye));
    // Eye contours around the detected eye centres.
    QVERIFY(qAbs((p[12].x + p[15].x) / 2 - f.leftEyeX) <= 4);
    QVERIFY(qAbs((p[18].x + p[21].x) / 2 - f.rightEyeX) <= 4);
    // The mouth: corners left and right, every point below both eyes, upper
    // lip above the lower one.
    QVERIFY(p[32].x < p[35].x && p[35].x < p[38].x);
    for (int i = 32; i <= 43; ++i)
        for (int e = 12; e <= 23; ++e)
            QVERIFY(p[i].y > p[e].y);
    QVERIFY(p[35].y < p[41].y);
    // The editable array holds the same eye and mouth points.
    for (int i : {12, 23, 32, 43})
        QCOMPARE(f.landmarks[i].x, p[i].x);
}

void TestFacePhotos::faceWithoutMouthGetsTheDetectedFacesLandmarks_data()
{
    QTest::addColumn<int>("turn"); // degrees clockwise
    for (int turn : {0, 90, 180, -90})
        QTest::addRow("%d", turn) << turn;
}

// The application hands over faces it placed by their eyes with the mouth at
// 0, 0. The landmarks found for such a face are those of the detected face
// (with the detector's mouth) at every turn.
void TestFacePhotos::faceWithoutMouthGetsTheDetectedFacesLandmarks()
{
    QFETCH(int, turn);
    Detection d(photo("astronaut.png").transformed(QTransform().rotate(turn)));
    QCOMPARE(d.count, 1);
    SFBFaceRecord placed = d.faces[0];
    placed.mouthX = placed.mouthY = 0;
    QCOMPARE(d.engine->ops->analyseFaces(d.engine, &d.image.image, d.faces, d.count), SFB_OK);
    SFBEngine *other = nullptr;
    QCOMPARE(SFB_Create(&other), SFB_OK);
    const SFBResult analysed = other->ops->analyseFaces(other, &d.image.image, &placed, 1);
    const BFBPoint *want = d.faces[0].analysis, *got = placed.analysis;
    double worst = 0;
    int32_t passed = -1, detectedPassed = -2;
    if (analysed == SFB_OK && want && got) {
        for (int i = 0; i < 62; ++i)
            worst = std::max(worst, std::hypot(double(got[i].x - want[i].x), double(got[i].y - want[i].y)));
        passed = landmarkCheck(other, placed, d.image.image);
        detectedPassed = landmarkCheck(d.engine, d.faces[0], d.image.image);
    }
    SFBAllocator *a = other->allocator;
    a->ops->free(a, placed.analysis);
    a->ops->free(a, placed.landmarks);
    SFB_Destroy(other);
    QCOMPARE(analysed, SFB_OK);
    QVERIFY(want && got);
    const double eyeDistance = std::hypot(double(d.faces[0].rightEyeX - d.faces[0].leftEyeX),
                                          double(d.faces[0].rightEyeY - d.faces[0].leftEyeY));
    qInfo("turn %d: farthest point %.1f pixels from the detected face's, eye distance %.1f, check %d / %d",
          turn, worst, eyeDistance, passed, detectedPassed);
    QVERIFY2(worst <= 0.15 * eyeDistance, qPrintable(QString::number(worst)));
    // The engine's check takes both at every turn.
    QCOMPARE(detectedPassed, 1);
    QCOMPARE(passed, 1);
}

void TestFacePhotos::landmarkStepsReachTheFaceAtEveryTurn_data()
{
    faceWithoutMouthGetsTheDetectedFacesLandmarks_data(); // the four quarter turns
}

// A face found turned by a quarter or upside down is retouched like an
// upright one: its landmarks pass the engine's check and lipstick tints the
// lips the kit outlined.
void TestFacePhotos::landmarkStepsReachTheFaceAtEveryTurn()
{
    QFETCH(int, turn);
    Detection d(photo("astronaut.png").transformed(QTransform().rotate(turn)));
    QCOMPARE(d.count, 1);
    QCOMPARE(d.engine->ops->analyseFaces(d.engine, &d.image.image, d.faces, d.count), SFB_OK);
    const SFBFaceRecord &f = d.faces[0];
    QVERIFY(f.analysis);
    QCOMPARE(landmarkCheck(d.engine, f, d.image.image), 1);

    // The lips between the outer outline the kit found and the inner one the
    // analysis derived, read before the apply.
    QPolygon lips, opening;
    for (int i = 32; i <= 43; ++i)
        lips << QPoint(f.analysis[i].x, f.analysis[i].y);
    for (int i : {32, 62, 63, 64, 38, 67, 66, 65})
        opening << QPoint(f.analysis[i].x, f.analysis[i].y);
    const std::vector<uint8_t> cr = d.image.bytes[2];
    SFBConfiguration c{};
    c.skinSmoothingType = 1;
    c.skinSmoothingMode = 1;
    c.lipstickLevel = 200;
    c.lipstickColor = {200, 30, 90, 0};
    QCOMPARE(d.engine->ops->applyConfigurations(d.engine, &d.image.image, d.faces, 1, &c), SFB_OK);
    // Red lipstick raises Cr over most of the lips (chroma is one sample per
    // two by two pixels).
    int inside = 0, tinted = 0;
    const int stride = d.image.image.planes[2].stride;
    for (int y = 0; y < d.image.image.height / 2; ++y)
        for (int x = 0; x < d.image.image.width / 2; ++x) {
            if (!lips.containsPoint(QPoint(2 * x, 2 * y), Qt::OddEvenFill) ||
                opening.containsPoint(QPoint(2 * x, 2 * y), Qt::OddEvenFill))
                continue;
            ++inside;
            const size_t at = size_t(y) * size_t(stride) + size_t(x);
            tinted += d.image.bytes[2][at] >= cr[at] + 4;
        }
    qInfo("turn %d: %d of %d chroma samples of the lips tinted", turn, tinted, inside);
    QVERIFY(inside > 20);
    QVERIFY2(tinted * 2 >= inside, qPrintable(QStringLiteral("%1 of %2").arg(tinted).arg(inside)));
}

void TestFacePhotos::astronautIsClassedAWoman_data()
{
    QTest::addColumn<QImage>("picture");
    const QImage astronaut = photo("astronaut.png");
    QTest::newRow("as taken") << astronaut;
    QTest::newRow("mirrored") << astronaut.mirrored(true, false);
    // Larger than the classifier's 640-pixel copy: the face records are scaled.
    QTest::newRow("enlarged") << astronaut.scaled(1400, 1400, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation);
}

void TestFacePhotos::astronautIsClassedAWoman()
{
    QFETCH(QImage, picture);
    Detection d(picture);
    QCOMPARE(d.count, 1);
    QCOMPARE(d.engine->ops->analyseFaces(d.engine, &d.image.image, d.faces, d.count), SFB_OK);
    const SFBFaceRecord &f = d.faces[0];
    QVERIFY(f.analysis);
    QCOMPARE(f.landmarkCount, 250u);
    QCOMPARE(f.analysis[250].x, 0);
    QCOMPARE(f.analysis[250].y, 2); // woman
    QCOMPARE(d.engine->ops->getFaceClassValue(d.engine, &f), 2);
}

void TestFacePhotos::twoEnginesDetectAtOnce()
{
    // Each call hands the detector its own plane table: two engines on two
    // threads find the face in two different photos. The photos are converted
    // first (Qt converts images on threads of its own).
    const QImage upright = photo("astronaut.png");
    OwnedImage images[2];
    OwnedImage::fromPhoto(upright, images[0]);
    OwnedImage::fromPhoto(upright.transformed(QTransform().rotate(180)), images[1]);
    int counts[2] = {-1, -1}, angles[2] = {0, 0};
    auto run = [&](int i) {
        SFBEngine *engine = nullptr;
        SFB_Create(&engine);
        SFBFaceRecord *faces = nullptr;
        int32_t count = 0;
        if (engine->ops->detectFaces(engine, &images[i].image, &faces, &count) == SFB_OK)
            counts[i] = count;
        if (count > 0) {
            angles[i] = faces[0].angle;
            SFB_FreeFaces(engine, faces, count);
        }
        SFB_Destroy(engine);
    };
    std::thread other(run, 1);
    run(0);
    other.join();
    QCOMPARE(counts[0], 1);
    QCOMPARE(counts[1], 1);
    QVERIFY(qAbs(angles[0]) <= 5 && angleDistance(angles[1], 180) <= 5);
}

void TestFacePhotos::enginesOnNewThreadsFindTheSameFace()
{
    // Every platform analyses on threads of its own, each with its own engine;
    // the kit decodes its detector once and hands each thread a copy. Engines
    // on new threads, at once, find exactly the face the first one found.
    const QImage astronaut = photo("astronaut.png");
    OwnedImage image;
    OwnedImage::fromPhoto(astronaut, image);
    struct Found {
        int count = -1;
        std::vector<int32_t> box; // x, y, width, height, angle, eyes and mouth
    };
    auto detect = [&image](Found &out) {
        SFBEngine *engine = nullptr;
        SFB_Create(&engine);
        SFBFaceRecord *faces = nullptr;
        int32_t count = 0;
        if (engine->ops->detectFaces(engine, &image.image, &faces, &count) == SFB_OK)
            out.count = count;
        for (int i = 0; i < count; ++i) {
            const SFBFaceRecord &f = faces[i];
            out.box.insert(out.box.end(), {f.x, f.y, f.width, f.height, f.angle, f.leftEyeX, f.leftEyeY,
                                           f.rightEyeX, f.rightEyeY, f.mouthX, f.mouthY});
        }
        if (count > 0)
            SFB_FreeFaces(engine, faces, count);
        SFB_Destroy(engine);
    };
    Found first;
    std::thread(detect, std::ref(first)).join();
    QCOMPARE(first.count, 1);
    Found later[3];
    std::thread a(detect, std::ref(later[0])), b(detect, std::ref(later[1]));
    detect(later[2]);
    a.join();
    b.join();
    for (const Found &f : later) {
        QCOMPARE(f.count, first.count);
        QVERIFY(f.box == first.box);
    }
}

void TestFacePhotos::astronautIrisesAreFoundAndMatch()
{
    Detection d(photo("astronaut.png"));
    QCOMPARE(d.count, 1);
    QCOMPARE(d.engine->ops->analyseFaces(d.engine, &d.image.image, d.faces, d.count), SFB_OK);
    const SFBFaceRecord &f = d.faces[0];
    // The kit's landmarks pass the engine's own check.
    const BFBFaceEntry entry = entryOf(f, d.image.image);
    QCOMPARE(BFB_CheckFaceLandmarks(d.engine->core, d.image.image.width, d.image.image.height, &entry), 1);
    // Both irises found, alike, and the catchlight check passed.
    const BFBFaceData *data = BFB_FindFaceEntry(d.engine->core, f.id);
    QVERIFY(data);
    QCOMPARE(data->eyesFound, 1);
    QCOMPARE(data->catchReady, 1);
    QVERIFY(f.featureMask & BFB_FEATURE_EYE_ENLARGEMENT);
    QVERIFY(f.featureMask & BFB_FEATURE_CATCHLIGHT);
    BFBEyeRecord eyes[2];
    QVERIFY(BFB_EyesForFace(data, &entry.face.rect, &eyes[0], &eyes[1]));
    const QPointF truth[2] = {kAstronautFirstEye, kAstronautSecondEye};
    for (int i = 0; i < 2; ++i) {
        qInfo() << "iris" << i << eyes[i].centreX << eyes[i].centreY << "radius" << eyes[i].radius << "lids"
                << eyes[i].upperLimit << eyes[i].lowerLimit;
        QVERIFY(std::abs(eyes[i].centreX - truth[i].x()) <= 2);
        QVERIFY(std::abs(eyes[i].centreY - truth[i].y()) <= 2);
        QVERIFY(eyes[i].radius >= 3 && eyes[i].radius <= 8);
        // Lids around the iris centre, the eye open by at least one radius.
        QVERIFY(eyes[i].upperLimit <= eyes[i].centreY && eyes[i].lowerLimit >= eyes[i].centreY);
        QVERIFY(eyes[i].lowerLimit - eyes[i].upperLimit >= eyes[i].radius);
        QVERIFY(eyes[i].centreY - eyes[i].upperLimit <= 2 * eyes[i].radius);
        QVERIFY(eyes[i].lowerLimit - eyes[i].centreY <= 2 * eyes[i].radius);
    }
}

// The astronaut smiles with her teeth showing between thin lips: the mouth is
// open. The inner lip points part around the teeth, teeth whitening lightens
// them and lipstick leaves them alone.
void TestFacePhotos::smileShowsItsTeeth()
{
    // The middle of her teeth (rows 143 to 148 show teeth between the
    // corners), read off the red-difference plane.
    const QRect teeth(212, 145, 16, 3);
    Detection d(photo("astronaut.png"));
    QCOMPARE(d.count, 1);
    QCOMPARE(d.engine->ops->analyseFaces(d.engine, &d.image.image, d.faces, d.count), SFB_OK);
    const BFBPoint *p = d.faces[0].analysis;
    QVERIFY(p);
    for (int k = 0; k < 3; ++k) {
        qInfo("inner lips %d: upper %d, %d lower %d, %d", k, p[62 + k].x, p[62 + k].y, p[65 + k].x,
              p[65 + k].y);
        QVERIFY(p[65 + k].y - p[62 + k].y >= 3);
        QVERIFY(p[62 + k].y <= teeth.center().y() && p[65 + k].y >= teeth.center().y());
    }
    auto meanOver = [&](int plane) {
        double sum = 0;
        const int scale = plane == 0 ? 1 : 2;
        for (int y = teeth.top(); y <= teeth.bottom(); ++y)
            for (int x = teeth.left(); x <= teeth.right(); ++x)
                sum += d.image.at(plane, y / scale, x / scale);
        return sum / (teeth.width() * teeth.height());
    };
    const double luma = meanOver(0), red = meanOver(2);
    const std::vector<uint8_t> before[3] = {d.image.bytes[0], d.image.bytes[1], d.image.bytes[2]};
    SFBConfiguration c{};
    c.teethWhiteningLevel = 255;
    QCOMPARE(d.engine->ops->applyConfigurations(d.engine, &d.image.image, d.faces, 1, &c), SFB_OK);
    const double whitened = meanOver(0);
    qInfo("teeth luma %.1f, whitened %.1f", luma, whitened);
    QVERIFY(whitened >= luma + 3);
    for (int i = 0; i < 3; ++i)
        std::copy(before[i].begin(), before[i].end(), d.image.bytes[i].begin());
    c = SFBConfiguration{};
    c.lipstickLevel = 255;
    c.lipstickColor = {200, 30, 90, 0};
    QCOMPARE(d.engine->ops->applyConfigurations(d.engine, &d.image.image, d.faces, 1, &c), SFB_OK);
    // Chroma is one sample per two by two pixels: samples shared with the
    // lips' edge take a little of the paint, which moves lips by about 50.
    qInfo("teeth red-difference %.1f, with lipstick %.1f", red, meanOver(2));
    QVERIFY(std::abs(meanOver(2) - red) <= 8);
}

QTEST_GUILESS_MAIN(TestFacePhotos)
#include "tst_facephotos.moc"
