// The face operations of a platform object and of its facade, with a stand-in
// face engine and with the real one: faces found when a photo is analysed,
// handed out as copies, added, moved and found again, and retouched region by
// region when a correction is applied.

#include "faceengine/core/sfbengineops.h"
#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "platform/facade/imagesignature.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/faces/facelist.h"
#include "platform/faces/faceretouching.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/saveimageoptions.h"
#include "plugins/engine/vekengineapi.h"
#include "tests/platform/faces/facadekit.h"
#include "tests/platform/faces/fakefaceengine.h"
#include "tests/platform/faces/placedface.h"
#include "tests/platform/fixturewriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace FixtureWriter;

namespace
{

constexpr int kWidth = 1600, kHeight = 1200; // the preview is 1200 x 900: faces scale by 3/4

// Mid-level colours with fine texture, far from 0 and 255 so a darkened face shows.
void texture(int x, int y, uint8_t rgb[3])
{
    rgb[0] = uint8_t(100 + (x * 7 + y * 3) % 100);
    rgb[1] = uint8_t(80 + (x * 5 + y * 11) % 120);
    rgb[2] = uint8_t(120 + (x * 13 + y * 2) % 90);
}

SFBFaceRecord detected(int x, int y, int side, VEK_POINT left, VEK_POINT right)
{
    SFBFaceRecord f{};
    f.x = x;
    f.y = y;
    f.width = f.height = side;
    f.leftEyeX = left.x;
    f.leftEyeY = left.y;
    f.rightEyeX = right.x;
    f.rightEyeY = right.y;
    return f;
}

// Two faces in photo pixels: the first with its eyes, the second without.
void scriptTwoFaces()
{
    FakeFaceEngine::script().detected = {detected(400, 300, 240, {470, 380}, {570, 380}),
                                         detected(1000, 500, 200, {0, 0}, {0, 0})};
    FakeFaceEngine::script().detected[0].id = 1;
    FakeFaceEngine::script().detected[1].id = 2;
}

QRect scaledBox(const SFBFaceRecord &f)
{
    return QRect(f.x * 3 / 4, f.y * 3 / 4, f.width * 3 / 4, f.height * 3 / 4);
}

VEKPlatformWin *platformOf(QVEKPlatform &facade)
{
    return dynamic_cast<VEKPlatformWin *>(facade.platform());
}

// The faces as a caller sees them, through the platform object or the facade.
std::vector<VEK_FACE> facesOf(QVEKPlatform &facade, bool viaFacade, int *result)
{
    std::vector<VEK_FACE> out;
    if (viaFacade) {
        QList<VEK_FACE> list;
        *result = facade.getFaces(&list);
        out.assign(list.begin(), list.end());
    } else {
        FaceList list;
        *result = facade.platform()->getFaces(&list);
        out.assign(list.faces(), list.faces() + list.count());
    }
    return out;
}

// A correction whose only face feature is skin smoothing of face skin (on with
// its group) or none; all-skin smoothing, the default, hands over the whole photo.
QVEKParams correction(bool smoothSkin)
{
    QVEKParams params;
    params.layerParams(0).bGroupSkin = smoothSkin;
    params.layerParams(0).fbSmoothOn = smoothSkin;
    params.layerParams(0).fbSmoothMode = 0;
    params.layerParams(0).fbSmooth = 60;
    return params;
}

// Where two corrections of one photo differ: nowhere outside the boxes, and
// inside them every channel lower by the stand-in engine's luma drop, so each
// pixel keeps its own detail and colour. The drop is 40 levels, or the pixel's
// whole luma where that is lower (the stand-in stops luma at 0); a channel
// stops at 0 too. Luma is full-range BT.601 of the plain pixel, give or take
// one level of rounding. Samples are R G B, or B G R when bgr is set. Empty
// when that holds, else the first pixel that breaks it.
QString onlyFacesDarkened(int width, int height, int pixelBytes, bool bgr,
                          const std::function<const uint8_t *(int)> &plain,
                          const std::function<const uint8_t *(int)> &retouched, const QRect (&boxes)[2])
{
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t *a = plain(y), *b = retouched(y);
        for (int x = 0; x < width; ++x) {
            const bool inFace = boxes[0].contains(x, y) || boxes[1].contains(x, y);
            const uint8_t *p = a + x * pixelBytes;
            const int luma = int(0.299 * p[ri] + 0.587 * p[1] + 0.114 * p[bi] + 0.5);
            for (int c = 0; c < 3; ++c) {
                const int was = a[x * pixelBytes + c], now = b[x * pixelBytes + c], d = now - was;
                bool dropped = false;
                for (int l = luma - 1; l <= luma + 1; ++l) {
                    const int drop = std::min(40, std::max(0, l));
                    dropped = dropped || d == -drop || (now == 0 && d >= -drop && d <= 0);
                }
                if (inFace ? !dropped : d != 0)
                    return QStringLiteral("pixel (%1, %2) channel %3 went from %4 to %5")
                        .arg(x)
                        .arg(y)
                        .arg(c)
                        .arg(was)
                        .arg(now);
            }
        }
    }
    return QString();
}

QImage corrected(QVEKPlatform &facade, bool smoothSkin)
{
    QVEKParams params = correction(smoothSkin);
    VEKDetector detector;
    if (facade.process(&params, &detector, false) != 0)
        return QImage();
    QImage out;
    facade.image(out, false, false);
    return out.convertToFormat(QImage::Format_RGB888);
}

// Sum over the rectangle of (luma minus its 5 x 5 mean) squared, luma from RGB rows.
double cheekTexture(const std::function<const uint8_t *(int)> &row, int pixelBytes, const QRect &r)
{
    auto luma = [&](int x, int y) {
        const uint8_t *p = row(y) + x * pixelBytes;
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double e = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            double m = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    m += luma(x + dx, y + dy);
            const double d = luma(x, y) - m / 25;
            e += d * d;
        }
    return e;
}

} // namespace

class TestPlatformFaces : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init() { FakeFaceEngine::reset(); }
    void foundFacesAreHandedOutWithTheirEyes_data();
    void foundFacesAreHandedOutWithTheirEyes();
    void givenFacesReplaceDetection();
    void copiesSurviveRedetection();
    void editsChangeTheNextList_data();
    void editsChangeTheNextList();
    void redetectionWithoutFacesFails();
    void retouchingChangesOnlyTheFaces();
    void savedPhotosAreRetouchedOnlyInTheFaces();
    void withoutFacesTheFaceStepChangesNothing();
    void editsWaitForARunningApply();
    void engineFacesAreHandedOutAsCopies();
    void realEngineOpensAnalysesAndApplies();
    void realEngineFindsThePortraitsFace();
    void builtInEngineFindsTheSameFacesWithoutTheWholeFaceImage_data();
    void builtInEngineFindsTheSameFacesWithoutTheWholeFaceImage();
    void astronautIsSmoothedByTheRealEngine_data();
    void astronautIsSmoothedByTheRealEngine();
    void beforeAnyPhotoThereIsNothingToHandOut();
    void astronautSkinStepsChangeOnlyTheFace_data();
    void astronautSkinStepsChangeOnlyTheFace();
    void astronautMouthStepsChangeOnlyTheMouth_data();
    void astronautMouthStepsChangeOnlyTheMouth();
    void astronautSlimmingDrawsTheJawIn_data();
    void astronautSlimmingDrawsTheJawIn();
    void astronautMakeupInPlace_data();
    void astronautMakeupInPlace();
    void blushOnTheCheeksAtBothSizes();

  private:
    std::unique_ptr<QVEKPlatform> open(bool standIn, const QList<VEK_FACE> &faces = {}, bool settle = true);
    // Saves the photo as JPEG without and with the retouching and counts the
    // pixels that differ inside the region and outside it past the JPEG blocks
    // the region's edge touches.
    void savedChanges(QVEKPlatform &facade, const QString &photo, const QString &name,
                      const std::function<QVEKParams(bool)> &params, const QRect &region, int *inside,
                      int *outside);

    QTemporaryDir m_dir;
    QString m_plugins;
    QString m_photo;
};

void TestPlatformFaces::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_plugins = m_dir.filePath(QStringLiteral("plugins"));
    QVERIFY(linkPlugins(m_plugins));
    m_photo = m_dir.filePath(QStringLiteral("people.png"));
    QVERIFY(writePng(m_photo, kWidth, kHeight, texture, PngKind::Rgb8));
}

std::unique_ptr<QVEKPlatform> TestPlatformFaces::open(bool standIn, const QList<VEK_FACE> &faces, bool settle)
{
    auto facade = std::make_unique<QVEKPlatform>("Lumetta", m_plugins, m_dir.filePath(QStringLiteral("temp")),
                                                 m_dir.filePath(QStringLiteral("looks")), 0);
    if (!facade->isValid())
        return nullptr;
    if (standIn)
        platformOf(*facade)->setFaceEngineCreator(&FakeFaceEngine::create);
    if (facade->openImage(m_photo, 1200, nullptr, nullptr, nullptr, faces) != 0)
        return nullptr;
    // Opened on the main thread, the photo is analysed in the background; the
    // tests change the stand-in's script only once that analysis has read it.
    if (settle)
        platformOf(*facade)->analysisSucceeded();
    return facade;
}

void TestPlatformFaces::foundFacesAreHandedOutWithTheirEyes_data()
{
    QTest::addColumn<bool>("viaFacade");
    QTest::newRow("platform object") << false;
    QTest::newRow("facade") << true;
}

void TestPlatformFaces::foundFacesAreHandedOutWithTheirEyes()
{
    QFETCH(bool, viaFacade);
    scriptTwoFaces();
    auto facade = open(true, {}, false); // getFaces itself waits for the background analysis
    QVERIFY(facade);
    int result = -9;
    const std::vector<VEK_FACE> faces = facesOf(*facade, viaFacade, &result);
    QCOMPARE(result, 0);
    QCOMPARE(int(faces.size()), 2);
    QCOMPARE(faces[0].id, 1u);
    QCOMPARE(faces[0].leftEye.x, 470);
    QCOMPARE(faces[0].rightEye.x, 570);
    // The second face had no eyes: estimated inside its box (x + 0.3 w, y + 0.3 h; x + 0.7 w).
    QCOMPARE(faces[1].leftEye.x, 1060);
    QCOMPARE(faces[1].leftEye.y, 560);
    QCOMPARE(faces[1].rightEye.x, 1140);
    QCOMPARE(faces[1].x, 1000); // boxes as found
    QCOMPARE(faces[1].width, 200);
    // The analysis analysed and got recommendations for both.
    QVERIFY(FakeFaceEngine::log().analyses >= 1);
}

void TestPlatformFaces::givenFacesReplaceDetection()
{
    scriptTwoFaces();
    VEK_FACE known;
    std::memset(&known, 0, sizeof known);
    known.id = 7;
    known.leftEye = {200, 200};
    known.rightEye = {300, 200};
    auto facade = open(true, {known});
    QVERIFY(facade);
    QList<VEK_FACE> faces;
    QCOMPARE(facade->getFaces(&faces), 0);
    QCOMPARE(faces.size(), 1); // nothing detected: the photo's own face came with it
    QCOMPARE(FakeFaceEngine::log().detects, 0);
    QCOMPARE(faces[0].leftEye.x, 200);
    QCOMPARE(faces[0].width, 220); // its box derived from the eyes
}

void TestPlatformFaces::copiesSurviveRedetection()
{
    scriptTwoFaces();
    FakeFaceEngine::script().landmarks = 24;
    auto facade = open(true);
    QVERIFY(facade);
    FaceList before;
    QCOMPARE(facade->platform()->getFaces(&before), 0);
    QCOMPARE(before.count(), 2);
    QList<VEK_FACE> facadeCopies;
    QCOMPARE(facade->getFaces(&facadeCopies), 0);

    FakeFaceEngine::script().detected.resize(1);
    QCOMPARE(facade->redetectFaces(), 0);
    FaceList after;
    QCOMPARE(facade->platform()->getFaces(&after), 0);
    QCOMPARE(after.count(), 1);

    // The first copy is untouched by the new detection and its landmarks still read.
    QCOMPARE(before.count(), 2);
    QCOMPARE(before.at(1).x, 1000);
    QCOMPARE(int(before.at(1).landmarkCount), 24);
    QCOMPARE(before.at(1).landmarks[23].x, 1000 + 23);
    QVERIFY(before.at(1).analysis == nullptr);
    QCOMPARE(facadeCopies.size(), 2);
    QVERIFY(facadeCopies.at(0).landmarks == nullptr);
}

void TestPlatformFaces::editsChangeTheNextList_data()
{
    QTest::addColumn<bool>("add");
    QTest::newRow("add a face") << true;
    QTest::newRow("move a face's eyes") << false;
}

void TestPlatformFaces::editsChangeTheNextList()
{
    QFETCH(bool, add);
    scriptTwoFaces();
    auto facade = open(true);
    QVERIFY(facade);
    VEK_FACE edited;
    std::memset(&edited, 0, sizeof edited);
    edited.leftEye = {700, 800};
    edited.rightEye = {800, 800};
    if (add) {
        QCOMPARE(facade->addFace(&edited, 1), 0);
        QCOMPARE(edited.id, 3u); // after the highest present
    } else {
        edited.id = 1;
        QCOMPARE(facade->updateFace(&edited), 0);
    }
    QList<VEK_FACE> faces;
    QCOMPARE(facade->getFaces(&faces), 0);
    QCOMPARE(faces.size(), add ? 3 : 2);
    const VEK_FACE &moved = add ? faces[2] : faces[0];
    QCOMPARE(moved.id, add ? 3u : 1u);
    QCOMPARE(moved.leftEye.x, 700);
    QCOMPARE(moved.rightEye.y, 800);
    // A box derived from the eyes: side 2.2 eye distances, centred half a distance below them.
    QCOMPARE(moved.width, 220);
    QCOMPARE(moved.x, 640);
    QCOMPARE(moved.y, 740);
    if (!add) {
        // A replaced face renumbers the list and derives every box from its eyes.
        QCOMPARE(faces[1].id, 2u);
        QCOMPARE(faces[1].leftEye.x, 1060);
        QCOMPARE(faces[1].width, int(80 * 2.2f));
    } else {
        QCOMPARE(faces[1].width, 200); // the others as they were
    }
}

void TestPlatformFaces::redetectionWithoutFacesFails()
{
    scriptTwoFaces();
    auto facade = open(true);
    QVERIFY(facade);
    FakeFaceEngine::script().detected.clear();
    QCOMPARE(facade->redetectFaces(), -1); // nothing found: nothing to analyse
    QList<VEK_FACE> faces;
    QCOMPARE(facade->getFaces(&faces), 0);
    QVERIFY(faces.isEmpty());
}

void TestPlatformFaces::retouchingChangesOnlyTheFaces()
{
    scriptTwoFaces();
    const QRect boxes[2] = {scaledBox(FakeFaceEngine::script().detected[0]),
                            scaledBox(FakeFaceEngine::script().detected[1])};
    auto facade = open(true);
    QVERIFY(facade);
    const QImage plain = corrected(*facade, false);
    QVERIFY(FakeFaceEngine::log().applies.empty());
    const QImage retouched = corrected(*facade, true);
    QVERIFY(!plain.isNull() && !retouched.isNull());
    QCOMPARE(retouched.size(), QSize(1200, 900));
    QCOMPARE(int(FakeFaceEngine::log().applies.size()), 2); // one call per face
    for (const FakeFaceEngine::ApplyCall &call : FakeFaceEngine::log().applies) {
        QCOMPARE(int(call.faces.size()), 1);
        QVERIFY(call.width < 1200 && call.height < 900); // a region, not the whole photo
    }

    const QString fault = onlyFacesDarkened(
        plain.width(), plain.height(), 3, false, [&](int y) { return plain.constScanLine(y); },
        [&](int y) { return retouched.constScanLine(y); }, boxes);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestPlatformFaces::savedPhotosAreRetouchedOnlyInTheFaces()
{
    scriptTwoFaces();
    const QRect boxes[2] = {QRect(400, 300, 240, 240), QRect(1000, 500, 200, 200)};
    auto facade = open(true);
    QVERIFY(facade);
    DecodedImage saved[2];
    for (bool smooth : {false, true}) {
        const QString output =
            m_dir.filePath(smooth ? QStringLiteral("smooth.png") : QStringLiteral("plain.png"));
        QVEKParams params = correction(smooth);
        SaveImageOptions options;
        VEKCropParams crop;
        QString error;
        QCOMPARE(facade->saveImage(m_photo, output, &params, &options, &crop, QStringLiteral("Lumetta test"),
                                   nullptr, nullptr, {}, &error),
                 0);
        QVERIFY2(ImageDecoder::decode(output, saved[smooth], &error), qPrintable(error));
    }
    const ImageBuffer &plain = saved[0].pixels, &retouched = saved[1].pixels;
    QCOMPARE(int(retouched.width()), kWidth);
    QCOMPARE(retouched.bitsPerChannel(), 8);
    // The save found the faces again on its own full-size pixels and retouched them there.
    const QString fault = onlyFacesDarkened(
        kWidth, kHeight, int(plain.bytesPerPixel()), true, [&](int y) { return plain.row(size_t(y)); },
        [&](int y) { return retouched.row(size_t(y)); }, boxes);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestPlatformFaces::withoutFacesTheFaceStepChangesNothing()
{
    auto facade = open(true); // the stand-in finds no face
    QVERIFY(facade);
    const QImage plain = corrected(*facade, false);
    const QImage retouched = corrected(*facade, true);
    QVERIFY(!plain.isNull());
    QCOMPARE(retouched, plain);
    QVERIFY(FakeFaceEngine::log().applies.empty());
}

void TestPlatformFaces::editsWaitForARunningApply()
{
    scriptTwoFaces();
    auto facade = open(true);
    QVERIFY(facade);
    QVEKParams params = correction(true);
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(facade->processAsync(&params), 0);
        VEK_FACE edited;
        std::memset(&edited, 0, sizeof edited);
        edited.id = 1;
        edited.leftEye = {470 + round, 380};
        edited.rightEye = {570 + round, 380};
        QCOMPARE(facade->updateFace(&edited), 0);
    }
    QList<VEK_FACE> faces;
    QCOMPARE(facade->getFaces(&faces), 0);
    QCOMPARE(faces[0].leftEye.x, 472);
    QVERIFY(!corrected(*facade, true).isNull());
}

void TestPlatformFaces::engineFacesAreHandedOutAsCopies()
{
    // A stand-in correction engine alone in its folder: it reports two faces
    // measured in a 1000-pixel-wide image, so here they come 1.6 times larger.
    QVEKPlatform facade("Lumetta", QStringLiteral(LUMETTA_STUB_ENGINE_DIR "/faces"),
                        m_dir.filePath(QStringLiteral("temp")), m_dir.filePath(QStringLiteral("looks")), 0);
    QVERIFY(facade.isValid());
    QCOMPARE(facade.openImage(m_photo, 1200, nullptr, nullptr, nullptr, {}), 0);
    QList<FAEFaceRect> rects;
    QCOMPARE(facade.getEngineFaces(&rects), 0);
    QCOMPARE(rects.size(), 2);
    QCOMPARE(rects[0].face[0], 160);
    QCOMPARE(rects[0].face[2], 161);
    QCOMPARE(rects[1].face[0], 640);
    QCOMPARE(int(rects[0].eyeFlag), 1);

    // Another photo replaces the engine's rectangles; the copies handed out stay.
    const QString smaller = m_dir.filePath(QStringLiteral("smaller.png"));
    QVERIFY(writePng(smaller, 800, 600, texture, PngKind::Rgb8));
    QCOMPARE(facade.openImage(smaller, 1200, nullptr, nullptr, nullptr, {}), 0);
    QList<FAEFaceRect> again;
    QCOMPARE(facade.getEngineFaces(&again), 0);
    QCOMPARE(again[0].face[0], 80);
    QCOMPARE(rects[0].face[0], 160);
}

void TestPlatformFaces::realEngineOpensAnalysesAndApplies()
{
    auto facade = open(false);
    QVERIFY(facade);
    QList<VEK_FACE> faces;
    QCOMPARE(facade->getFaces(&faces), 0); // analysed, and no face in the pattern
    QVERIFY(faces.isEmpty());
    QList<FAEFaceRect> engineFaces;
    QCOMPARE(facade->getEngineFaces(&engineFaces), 0);
    const QImage plain = corrected(*facade, false);
    QVERIFY(!plain.isNull());
    QCOMPARE(corrected(*facade, true), plain);

    // The signature of the photo as opened: its size, then the hash of its grey grid.
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            texture(x, y, &rgb[(size_t(y) * kWidth + x) * 3]);
    PlatformImage view;
    view.width = kWidth;
    view.height = kHeight;
    view.stride = kWidth * 3;
    view.bytesPerPixel = 3;
    for (int c = 0; c < 3; ++c)
        view.channels[c] = rgb.data() + c;
    QByteArray signature("kept ");
    QCOMPARE(facade->platform()->imageSignature(&signature), 0);
    QCOMPARE(signature, QByteArray("kept ") + ImageSignature::text(view));
    QVERIFY(signature.startsWith("kept 00000640000004b0"));
    QCOMPARE(signature.size(), 5 + 32);
}

void TestPlatformFaces::realEngineFindsThePortraitsFace()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
        QSKIP("the landmark model (libdlib-data) is not installed");
    QVEKPlatform facade("Lumetta", m_plugins, m_dir.filePath(QStringLiteral("temp")),
                        m_dir.filePath(QStringLiteral("looks")), 0);
    QVERIFY(facade.isValid());
    QCOMPARE(facade.openImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"), 1200, nullptr,
                              nullptr, nullptr, {}),
             0);
    QList<VEK_FACE> faces;
    QCOMPARE(facade.getFaces(&faces), 0);
    QCOMPARE(faces.size(), 1);
    // The eyes measured by hand on the photo, within a tenth of their distance.
    QVERIFY2(qAbs(int(faces[0].leftEye.x) - 203) <= 4 && qAbs(int(faces[0].leftEye.y) - 101) <= 4,
             qPrintable(QStringLiteral("%1, %2").arg(faces[0].leftEye.x).arg(faces[0].leftEye.y)));
    QVERIFY(qAbs(int(faces[0].rightEye.x) - 246) <= 4 && qAbs(int(faces[0].rightEye.y) - 103) <= 4);
    QList<FAEFaceRect> engineFaces;
    QCOMPARE(facade.getEngineFaces(&engineFaces), 0);
    QCOMPARE(engineFaces.size(), 1);
    QVERIFY(
        QRect(engineFaces[0].face[0], engineFaces[0].face[1], engineFaces[0].face[2], engineFaces[0].face[3])
            .contains(QPoint(225, 102)));
    QVERIFY(engineFaces[0].faceFlag);

    // A photo without people lists none.
    QCOMPARE(facade.openImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"), 1200, nullptr,
                              nullptr, nullptr, {}),
             0);
    QCOMPARE(facade.getFaces(&faces), 0);
    QVERIFY(faces.isEmpty());
    QCOMPARE(facade.getEngineFaces(&engineFaces), 0);
    QVERIFY(engineFaces.isEmpty());
}

namespace
{
// The built-in engine under another name: the glue then treats it as any
// engine and detects on the whole face image.
SFBResult builtInByAnotherName(SFBEngine **engine)
{
    return SFB_Create(engine);
}

// The photo scaled and laid side by side `tiles` times, as R, G, B; with more
// than one tile only the middle half of its width, so the faces stay large.
QImage tiledPhoto(const QString &name, int scale, int tiles)
{
    QImage source = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + name)
                        .convertToFormat(QImage::Format_RGB888);
    if (tiles > 1)
        source = source.copy(source.width() / 4 - 28, 0, source.width() / 2, source.height());
    const QImage one =
        scale == 1 ? source
                   : source.scaled(source.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(one.width() * tiles, one.height(), QImage::Format_RGB888);
    QPainter painter(&out);
    for (int i = 0; i < tiles; ++i)
        painter.drawImage(i * one.width(), 0, one);
    return out;
}
} // namespace

void TestPlatformFaces::builtInEngineFindsTheSameFacesWithoutTheWholeFaceImage_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("faceCount");
    QTest::newRow("astronaut") << "astronaut.png" << 1 << 1 << 1;
    QTest::newRow("astronaut, three times the size") << "astronaut.png" << 3 << 1 << 1;
    QTest::newRow("two astronauts of one size") << "astronaut.png" << 1 << 2 << 2;
    // Larger than the search's copy, so that the copy is made from the view.
    QTest::newRow("coffee, twice the size") << "coffee.png" << 2 << 1 << 0;
    QTest::newRow("rocket, twice the size") << "rocket.jpg" << 2 << 1 << 0;
}

void TestPlatformFaces::builtInEngineFindsTheSameFacesWithoutTheWholeFaceImage()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
        QSKIP("the landmark model (libdlib-data) is not installed");
    QFETCH(QString, photo);
    QFETCH(int, scale);
    QFETCH(int, tiles);
    QFETCH(int, faceCount);
    const QImage image = tiledPhoto(photo, scale, tiles);
    QVERIFY(!image.isNull());
    PlatformImage view;
    view.width = image.width();
    view.height = image.height();
    view.stride = int(image.bytesPerLine());
    view.bytesPerPixel = 3;
    for (int c = 0; c < 3; ++c)
        view.channels[c] = const_cast<uint8_t *>(image.constBits()) + c;

    FaceEngineState whole, reduced;
    whole.create = &builtInByAnotherName;
    reduced.create = &SFB_Create;
    whole.faceRetouchingEnabled = reduced.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(view, false, whole));
    QVERIFY(FaceRetouching::runFaceAnalysis(view, false, reduced));
    QCOMPARE(whole.faceCount, faceCount);
    QCOMPARE(reduced.faceCount, whole.faceCount);
    QCOMPARE(reduced.analysisSide, whole.analysisSide);
    // Faces found, and only then, need the face image for their analysis.
    QCOMPARE(bool(reduced.faceImage), faceCount > 0);
    for (int i = 0; i < faceCount; ++i) {
        const SFBFaceRecord &a = whole.faces[i], &b = reduced.faces[i];
        QCOMPARE(b.id, a.id);
        QCOMPARE(QRect(b.x, b.y, b.width, b.height), QRect(a.x, a.y, a.width, a.height));
        QCOMPARE(QPoint(b.leftEyeX, b.leftEyeY), QPoint(a.leftEyeX, a.leftEyeY));
        QCOMPARE(QPoint(b.rightEyeX, b.rightEyeY), QPoint(a.rightEyeX, a.rightEyeY));
        QCOMPARE(QPoint(b.mouthX, b.mouthY), QPoint(a.mouthX, a.mouthY));
        QCOMPARE(b.angle, a.angle);
        QCOMPARE(b.score, a.score);
        // The analysis ran on the same face image: the same landmarks and recommendations.
        QCOMPARE(b.landmarkCount, a.landmarkCount);
        QVERIFY(a.landmarkCount > 0);
        QVERIFY(std::memcmp(b.landmarks, a.landmarks, a.landmarkCount * sizeof(BFBPoint)) == 0);
        QVERIFY(bool(a.analysis) == bool(b.analysis));
        QCOMPARE(bool(reduced.recommendations), bool(whole.recommendations));
        if (whole.recommendations)
            QVERIFY(std::memcmp(&whole.recommendations[size_t(i)], &reduced.recommendations[size_t(i)],
                                sizeof(SFBConfiguration)) == 0);
    }
}

void TestPlatformFaces::astronautIsSmoothedByTheRealEngine_data()
{
    QTest::addColumn<bool>("placed");
    // The whole engine: the kit finds and analyses the face, the core smooths it.
    QTest::newRow("found by the kit") << false;
    // Smoothing alone, on a face box that does not depend on the detector.
    QTest::newRow("placed by hand") << true;
}

void TestPlatformFaces::astronautIsSmoothedByTheRealEngine()
{
    QFETCH(bool, placed);
    if (!placed &&
        !QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
        QSKIP("the landmark model (libdlib-data) is not installed");
    const QString photo = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png");
    const auto facade = openFacade(m_plugins, m_dir, photo, placed ? &PlacedFace::create : nullptr);
    QVERIFY(facade);
    QList<VEK_FACE> faces;
    QCOMPARE(facade->getFaces(&faces), 0);
    QCOMPARE(faces.size(), 1);
    // The found face covers the measured eyes.
    QVERIFY(QRect(faces[0].x, faces[0].y, faces[0].width, faces[0].height).contains(QPoint(225, 102)));

    // The default correction smooths skin; the same without its skin group does not.
    auto process = [&](bool smooth) {
        QVEKParams params;
        params.layerParams(0).bGroupSkin = smooth;
        return processed(*facade, params);
    };
    QVERIFY(QVEKParams().layerParams(0).bGroupSkin && QVEKParams().layerParams(0).fbSmoothOn);
    const QImage plain = process(false), smoothed = process(true);
    QCOMPARE(smoothed.size(), QSize(512, 512));
    const QRect cheeks[2] = {QRect(190, 124, 16, 16), QRect(246, 124, 16, 16)};
    for (const QRect &c : cheeks) {
        const double before = cheekTexture([&](int y) { return plain.constScanLine(y); }, 3, c);
        const double after = cheekTexture([&](int y) { return smoothed.constScanLine(y); }, 3, c);
        QVERIFY2(after < 0.9 * before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }
    // Outside the face's region (its box widened by a side) every bit stays.
    // One pixel more each way for the rounding between analysis and preview sizes.
    const int margin = std::max(faces[0].width, faces[0].height) + 1;
    const QRect region = QRect(faces[0].x - margin, faces[0].y - margin, faces[0].width + 2 * margin,
                               faces[0].height + 2 * margin)
                             .intersected(QRect(0, 0, 512, 512));
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (!region.contains(x, y))
                QVERIFY(std::memcmp(plain.constScanLine(y) + 3 * x, smoothed.constScanLine(y) + 3 * x, 3) ==
                        0);
    QDir().mkpath(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots"));
    const QString suffix = placed ? QStringLiteral("-placed") : QString();
    plain.save(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots/platform-astronaut-preview-unsmoothed%1.png")
                   .arg(suffix));
    smoothed.save(
        QStringLiteral(LUMETTA_BIN_DIR "/../faceshots/platform-astronaut-preview%1.png").arg(suffix));

    // The saved JPEG shows the same smoother cheeks.
    DecodedImage saved[2];
    for (bool smooth : {false, true}) {
        const QString output =
            m_dir.filePath(smooth ? QStringLiteral("astro-smooth.jpg") : QStringLiteral("astro.jpg"));
        QVEKParams params;
        params.layerParams(0).bGroupSkin = smooth;
        SaveImageOptions options;
        VEKCropParams crop;
        QString error;
        QCOMPARE(facade->saveImage(photo, output, &params, &options, &crop, QStringLiteral("Lumetta test"),
                                   nullptr, nullptr, {}, &error),
                 0);
        QVERIFY2(ImageDecoder::decode(output, saved[smooth], &error), qPrintable(error));
    }
    const int bpp = int(saved[0].pixels.bytesPerPixel());
    for (const QRect &c : cheeks) {
        const double before = cheekTexture([&](int y) { return saved[0].pixels.row(size_t(y)); }, bpp, c);
        const double after = cheekTexture([&](int y) { return saved[1].pixels.row(size_t(y)); }, bpp, c);
        QVERIFY2(after < 0.9 * before, qPrintable(QStringLiteral("saved %1 -> %2").arg(before).arg(after)));
    }
}

void TestPlatformFaces::beforeAnyPhotoThereIsNothingToHandOut()
{
    QVEKPlatform facade("Lumetta", m_plugins, m_dir.filePath(QStringLiteral("temp")),
                        m_dir.filePath(QStringLiteral("looks")), 0);
    QVERIFY(facade.isValid());
    IVEKPlatform *platform = facade.platform();
    QByteArray signature;
    QCOMPARE(platform->imageSignature(&signature), -1);
    QVERIFY(signature.isEmpty());
    QCOMPARE(platform->imageSignature(nullptr), -1);
    FaceList faces;
    QCOMPARE(platform->getFaces(&faces), -1);
    std::vector<FAEFaceRect> rects;
    QCOMPARE(platform->getEngineFaces(&rects), -1);
    VEK_FACE face;
    std::memset(&face, 0, sizeof face);
    QCOMPARE(platform->addFaces(&face, 1), -1);
    QCOMPARE(platform->updateFace(face), -1);
    QCOMPARE(platform->redetectFaces(), -1);
    QList<VEK_FACE> list;
    QCOMPARE(facade.getFaces(&list), -3);

    // A photo that cannot be opened leaves nothing behind either.
    QVERIFY(facade.openImage(m_dir.filePath(QStringLiteral("missing.png")), 1200, nullptr, nullptr, nullptr,
                             {}) != 0);
    QCOMPARE(platform->imageSignature(&signature), -1);
}

void TestPlatformFaces::savedChanges(QVEKPlatform &facade, const QString &photo, const QString &name,
                                     const std::function<QVEKParams(bool)> &params, const QRect &region,
                                     int *inside, int *outside)
{
    DecodedImage saved[2];
    for (bool on : {false, true}) {
        const QString output = m_dir.filePath(QStringLiteral("astro-%1-%2.jpg").arg(name).arg(int(on)));
        QVEKParams p = params(on);
        SaveImageOptions options;
        VEKCropParams crop;
        QString error;
        QCOMPARE(facade.saveImage(photo, output, &p, &options, &crop, QStringLiteral("Lumetta test"), nullptr,
                                  nullptr, {}, &error),
                 0);
        QVERIFY2(ImageDecoder::decode(output, saved[on], &error), qPrintable(error));
    }
    const int bpp = int(saved[0].pixels.bytesPerPixel());
    const int width = int(saved[0].pixels.width()), height = int(saved[0].pixels.height());
    QCOMPARE(int(saved[1].pixels.width()), width);
    const QRect blocks = region.adjusted(-16, -16, 16, 16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool differs = std::memcmp(saved[0].pixels.row(size_t(y)) + x * bpp,
                                             saved[1].pixels.row(size_t(y)) + x * bpp, 3) != 0;
            if (region.contains(x, y))
                *inside += differs ? 1 : 0;
            else if (!blocks.contains(x, y))
                *outside += differs ? 1 : 0;
        }
}

void TestPlatformFaces::astronautSkinStepsChangeOnlyTheFace_data()
{
    QTest::addColumn<QString>("feature");
    QTest::newRow("blemish") << QStringLiteral("blemish");
    QTest::newRow("deflash") << QStringLiteral("deflash");
    QTest::newRow("toning") << QStringLiteral("toning");
}

// Blemish removal, deflash and skin toning (each alone, on the placed face)
// change the preview and a saved JPEG inside the face's region only; deflash
// never brightens.
void TestPlatformFaces::astronautSkinStepsChangeOnlyTheFace()
{
    QFETCH(QString, feature);
    const QString photo = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png");
    const auto facade = openFacade(m_plugins, m_dir, photo, &PlacedFace::create);
    QVERIFY(facade);
    QList<VEK_FACE> faces;
    QCOMPARE(facade->getFaces(&faces), 0);
    QCOMPARE(faces.size(), 1);
    auto params = [&](bool on) {
        QVEKParams p;
        VEKParams &l = p.layerParams(0);
        l.fbSmoothOn = false;
        l.bGroupSkin = on && feature != QLatin1String("toning");
        l.bGroupMakeup = on && feature == QLatin1String("toning");
        l.fbBlemishOn = feature == QLatin1String("blemish");
        l.fbBlemish = 90;
        l.fbDeflashOn = feature == QLatin1String("deflash");
        l.fbDeflash = 90;
        l.fbSkinToningOn = feature == QLatin1String("toning");
        l.fbSkinToning = 90;
        l.fbSkinToningMode = 0; // the faces
        l.fbSkinToningType = 2; // warm
        return p;
    };
    auto process = [&](bool on) { return processed(*facade, params(on)); };
    const QImage plain = process(false), retouched = process(true);
    QCOMPARE(retouched.size(), QSize(512, 512));
    const int margin = std::max(faces[0].width, faces[0].height) + 1;
    const QRect region = QRect(faces[0].x - margin, faces[0].y - margin, faces[0].width + 2 * margin,
                               faces[0].height + 2 * margin)
                             .intersected(QRect(0, 0, 512, 512));
    int inside = 0, outside = 0, brighter = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const uint8_t *a = plain.constScanLine(y) + 3 * x, *b = retouched.constScanLine(y) + 3 * x;
            const bool differs = std::memcmp(a, b, 3) != 0;
            (region.contains(x, y) ? inside : outside) += differs ? 1 : 0;
            const double la = 0.299 * a[0] + 0.587 * a[1] + 0.114 * a[2];
            const double lb = 0.299 * b[0] + 0.587 * b[1] + 0.114 * b[2];
            brighter += lb > la + 2 ? 1 : 0;
        }
    qInfo("%s: %d pixels changed in the face region, %d outside", qPrintable(feature), inside, outside);
    QVERIFY(inside > 100);
    QCOMPARE(outside, 0);
    if (feature == QLatin1String("deflash"))
        QCOMPARE(brighter, 0);
    QDir().mkpath(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots"));
    retouched.save(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots/platform-astronaut-%1.png").arg(feature));

    // The saved JPEG: the face changes, the photo away from it (past the
    // JPEG blocks the face's edge touches) stays as it was saved without.
    int savedInside = 0, savedOutside = 0;
    savedChanges(*facade, photo, feature, params, region, &savedInside, &savedOutside);
    QVERIFY(savedInside > 100);
    QCOMPARE(savedOutside, 0);
}

void TestPlatformFaces::astronautMouthStepsChangeOnlyTheMouth_data()
{
    QTest::addColumn<QString>("feature");
    QTest::addColumn<int>("scale");
    QTest::newRow("teeth") << QStringLiteral("teeth") << 1;
    // The photo's own lips (about 50 pixels) are below any sharpening window:
    // four times the size gives a window of a few pixels in the preview too.
    QTest::newRow("lips") << QStringLiteral("lips") << 4;
}

// Teeth whitening and lip sharpening through the whole engine (the kit finds the
// face and its landmarks, the analysis places the inner-lip points): the preview
// and a saved JPEG change in the mouth only; the teeth get lighter, the lips'
// texture stronger.
void TestPlatformFaces::astronautMouthStepsChangeOnlyTheMouth()
{
    QFETCH(QString, feature);
    QFETCH(int, scale);
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
        QSKIP("the landmark model (libdlib-data) is not installed");
    QString photo = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png");
    if (scale > 1) {
        const QImage source(photo);
        photo = m_dir.filePath(QStringLiteral("astronaut-x%1.png").arg(scale));
        QVERIFY(source.scaled(source.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888)
                    .save(photo));
    }
    const auto facade = openFacade(m_plugins, m_dir, photo);
    QVERIFY(facade);
    // The facade hands out faces without their points; the platform's list keeps them.
    FaceList list;
    QCOMPARE(facade->platform()->getFaces(&list), 0);
    QCOMPARE(list.count(), 1);
    const VEK_FACE face = list.at(0);
    QVERIFY(face.landmarks && face.landmarkCount >= 68);
    // The outer lip (32..43) gives the mouth; the inner-lip points 62..67 lie in it,
    // the upper three above the lower three.
    QRect mouth;
    for (int k = 32; k <= 43; ++k)
        mouth |= QRect(face.landmarks[k].x, face.landmarks[k].y, 1, 1);
    for (int k = 62; k <= 67; ++k) {
        const QPoint q(face.landmarks[k].x, face.landmarks[k].y);
        qInfo("point %d at %d,%d", k, q.x(), q.y());
        QVERIFY(mouth.contains(q));
        if (k < 65)
            QVERIFY(q.y() <= face.landmarks[k + 3].y);
    }
    auto params = [&](bool on) {
        QVEKParams p;
        VEKParams &l = p.layerParams(0);
        l.fbSmoothOn = false;
        l.bGroupSkin = false;
        l.bGroupFace = on;
        l.fbTeethOn = feature == QLatin1String("teeth");
        l.fbTeeth = 100;
        l.fbLipSharpOn = feature == QLatin1String("lips");
        l.fbLipSharp = 100;
        return p;
    };
    auto process = [&](bool on) { return processed(*facade, params(on)); };
    const QImage plain = process(false), retouched = process(true);
    QCOMPARE(retouched.size(), plain.size());
    QVERIFY(retouched.width() > 0);
    // The mouth in preview pixels, grown by a tenth of its width for the
    // softened edges and the rounding between analysis and preview sizes.
    const double toPreview = double(retouched.width()) / (512 * scale);
    const QRect inPreview(int(mouth.x() * toPreview), int(mouth.y() * toPreview),
                          int(std::ceil(mouth.width() * toPreview)),
                          int(std::ceil(mouth.height() * toPreview)));
    const int margin = inPreview.width() / 10 + 2;
    const QRect region = inPreview.adjusted(-margin, -margin, margin, margin);
    int inside = 0, outside = 0;
    double lift = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const uint8_t *a = plain.constScanLine(y) + 3 * x, *b = retouched.constScanLine(y) + 3 * x;
            if (std::memcmp(a, b, 3) == 0)
                continue;
            (region.contains(x, y) ? inside : outside) += 1;
            lift += (b[0] + b[1] + b[2]) - (a[0] + a[1] + a[2]);
        }
    const double e0 = cheekTexture([&](int y) { return plain.constScanLine(y); }, 3, inPreview),
                 e1 = cheekTexture([&](int y) { return retouched.constScanLine(y); }, 3, inPreview);
    qInfo("%s: %d pixels changed in the mouth, %d outside, mean lift %.1f, mouth texture %.0f -> %.0f",
          qPrintable(feature), inside, outside, inside ? lift / inside / 3 : 0.0, e0, e1);
    QVERIFY(inside > 50);
    QCOMPARE(outside, 0);
    if (feature == QLatin1String("teeth"))
        QVERIFY(lift > 0);
    else
        QVERIFY(e1 >= 1.1 * e0);
    QDir().mkpath(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots"));
    const QRect shown = region.adjusted(-20, -20, 20, 20);
    const int zoom = std::max(1, 400 / shown.width());
    QImage pair(shown.width() * zoom * 2, shown.height() * zoom, QImage::Format_RGB888);
    QPainter painter(&pair);
    painter.drawImage(0, 0, plain.copy(shown).scaled(shown.size() * zoom));
    painter.drawImage(shown.width() * zoom, 0, retouched.copy(shown).scaled(shown.size() * zoom));
    painter.end();
    pair.save(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots/platform-astronaut-mouth-%1.png").arg(feature));

    // The saved JPEG, at the photo's own size.
    const int photoMargin = mouth.width() / 10 + 2;
    int savedInside = 0, savedOutside = 0;
    savedChanges(*facade, photo, feature, params,
                 mouth.adjusted(-photoMargin, -photoMargin, photoMargin, photoMargin), &savedInside,
                 &savedOutside);
    QVERIFY(savedInside > 50);
    QCOMPARE(savedOutside, 0);
}

void TestPlatformFaces::astronautSlimmingDrawsTheJawIn_data()
{
    QTest::addColumn<int>("shift");
    QTest::newRow("face inside") << 0;
    QTest::newRow("face touching the left border") << 172;
}

// Face slimming through the platform: the preview and a saved JPEG show the jaw
// drawn in, the photo away from the face unchanged, and no step larger than the
// photo's own (no seam where the warped region meets the rest), also for a face
// whose box touches the photo's border.
void TestPlatformFaces::astronautSlimmingDrawsTheJawIn()
{
    QFETCH(int, shift);
    QImage source = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                        .convertToFormat(QImage::Format_RGB888);
    QImage shifted(source.size(), QImage::Format_RGB888);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            std::memcpy(shifted.scanLine(y) + 3 * x, source.constScanLine(y) + 3 * std::min(x + shift, 511),
                        3);
    const QString photo = m_dir.filePath(QStringLiteral("astronaut-%1.png").arg(shift));
    QVERIFY(shifted.save(photo));
    PlacedFace::shiftLeft = shift;
    const auto facade = openFacade(m_plugins, m_dir, photo, &PlacedFace::create);
    QVERIFY(facade);
    QList<VEK_FACE> faces;
    QCOMPARE(facade->getFaces(&faces), 0);
    QCOMPARE(faces.size(), 1);
    auto params = [&](bool on) {
        QVEKParams p;
        VEKParams &l = p.layerParams(0);
        l.fbSmoothOn = false;
        l.bGroupFace = on;
        l.fbFaceSlimOn = on;
        l.fbFaceSlim = 100;
        return p;
    };
    auto process = [&](bool on) { return processed(*facade, params(on)); };
    const QImage plain = process(false), slim = process(true);
    QCOMPARE(slim.size(), QSize(512, 512));
    auto luma = [](const QImage &img, int x, int y) {
        const uchar *p = img.constScanLine(y) + 3 * x;
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    // Where the content around points of the jaw line went (best matching offset).
    auto offset = [&](const QImage &a, const QImage &b, int px, int py) {
        int best = 0;
        double bestCost = 1e30;
        for (int dx = -12; dx <= 12; ++dx) {
            double cost = 0;
            for (int y = py - 6; y <= py + 6; ++y)
                for (int x = px - 6; x <= px + 6; ++x) {
                    const double d = luma(a, x, y) - luma(b, std::clamp(x + dx, 0, 511), y);
                    cost += d * d;
                }
            if (cost < bestCost) {
                bestCost = cost;
                best = dx;
            }
        }
        return best;
    };
    auto largestStep = [&](const QImage &img) {
        double s = 0;
        for (int y = 0; y + 1 < 512; ++y)
            for (int x = 0; x + 1 < 512; ++x)
                s = std::max({s, std::abs(luma(img, x, y) - luma(img, x + 1, y)),
                              std::abs(luma(img, x, y) - luma(img, x, y + 1))});
        return s;
    };
    const int left = 184 - shift, right = 268 - shift;
    QVERIFY2(offset(plain, slim, left, 150) >= 1,
             qPrintable(QString::number(offset(plain, slim, left, 150))));
    QVERIFY2(offset(plain, slim, right, 150) <= -1,
             qPrintable(QString::number(offset(plain, slim, right, 150))));
    QVERIFY(largestStep(slim) <= largestStep(plain) + 1);
    // Away from the face (more than four eye distances around it) nothing changes.
    const QRect region = QRect(faces[0].x - 60, faces[0].y - 60, faces[0].width + 120, faces[0].height + 120);
    int outside = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (!region.contains(x, y))
                outside += std::memcmp(plain.constScanLine(y) + 3 * x, slim.constScanLine(y) + 3 * x, 3) != 0;
    QCOMPARE(outside, 0);
    QDir().mkpath(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots"));
    slim.save(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots/platform-astronaut-slimming-%1.png").arg(shift));

    // The saved JPEG shows the same.
    QImage saved[2];
    for (bool on : {false, true}) {
        const QString output = m_dir.filePath(QStringLiteral("astro-slim-%1-%2.jpg").arg(shift).arg(int(on)));
        QVEKParams p = params(on);
        SaveImageOptions options;
        VEKCropParams crop;
        QString error;
        QCOMPARE(facade->saveImage(photo, output, &p, &options, &crop, QStringLiteral("Lumetta test"),
                                   nullptr, nullptr, {}, &error),
                 0);
        saved[on] = QImage(output).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(saved[on].size(), QSize(512, 512));
    }
    QVERIFY(offset(saved[0], saved[1], left, 150) >= 1);
    QVERIFY(offset(saved[0], saved[1], right, 150) <= -1);
    QVERIFY(largestStep(saved[1]) <= largestStep(saved[0]) + 8); // JPEG blocks ring a little
    PlacedFace::shiftLeft = 0;
}

namespace
{

// The make-up fields of one feature (or none) at 80 of 100.
QVEKParams makeupParams(const QString &feature, bool on)
{
    QVEKParams p;
    VEKParams &l = p.layerParams(0);
    l.fbSmoothOn = false;
    l.bGroupSkin = false;
    l.bGroupMakeup = on;
    l.fbBlushOn = on && feature == QLatin1String("blush");
    l.fbBlush = 80;
    l.bEyeshadow = on && feature == QLatin1String("eyeshadow");
    l.iEyeshadow = 80;
    l.iEyeshadowStyle = 2;
    l.bMascara = on && feature == QLatin1String("mascara");
    l.iMascara = 80;
    l.iMascaraOption1 = l.iMascaraOption2 = 5;
    l.bEyeliner = on && feature == QLatin1String("eyeliner");
    l.iEyeliner = 80;
    l.iEyelinerOption = 4;
    l.bLipstick = on && feature == QLatin1String("lipstick");
    l.iLipstick = 80;
    l.bLipliner = on && feature == QLatin1String("lipliner");
    l.iLipliner = 80;
    return p;
}

// Where a feature may change the photo, from the face's landmarks: around the
// eyes, around the mouth, or the face for blush.
QRect makeupReach(const VEK_FACE &face, const QString &feature)
{
    auto box = [&](int from, int to) {
        QRect r;
        for (int k = from; k <= to; ++k)
            r |= QRect(face.landmarks[k].x, face.landmarks[k].y, 1, 1);
        return r;
    };
    if (feature == QLatin1String("lipstick") || feature == QLatin1String("lipliner")) {
        const QRect m = box(32, 43);
        return m.adjusted(-m.width() / 5 - 3, -m.height() / 5 - 3, m.width() / 5 + 3, m.height() / 5 + 3);
    }
    // The box frames brows to chin and cheek to cheek; blush's soft edge
    // reaches past the cheeks by up to a fifth of it.
    if (feature == QLatin1String("blush"))
        return QRect(face.x, face.y, face.width, face.height)
            .adjusted(-face.width / 5, -face.height / 5, face.width / 5, face.height / 5);
    const QRect eyes = box(12, 23);
    const int w = std::max(box(12, 17).width(), box(18, 23).width());
    return eyes.adjusted(-w, -11 * w / 10, w, 7 * w / 10);
}

} // namespace

void TestPlatformFaces::astronautMakeupInPlace_data()
{
    QTest::addColumn<QString>("feature");
    for (const char *f : {"eyeshadow", "mascara", "eyeliner", "lipstick", "lipliner", "blush"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

// Each make-up feature through the whole engine (the kit finds the face and its
// landmarks): the preview and a saved JPEG change where the feature belongs and
// nowhere else.
void TestPlatformFaces::astronautMakeupInPlace()
{
    QFETCH(QString, feature);
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
        QSKIP("the landmark model (libdlib-data) is not installed");
    const QString photo = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png");
    const auto facade = openFacade(m_plugins, m_dir, photo);
    QVERIFY(facade);
    FaceList list;
    QCOMPARE(facade->platform()->getFaces(&list), 0);
    QCOMPARE(list.count(), 1);
    const VEK_FACE face = list.at(0);
    QVERIFY(face.landmarks && face.landmarkCount >= 68);
    const QRect region = makeupReach(face, feature).intersected(QRect(0, 0, 512, 512));
    auto params = [&](bool on) { return makeupParams(feature, on); };
    const QImage plain = processed(*facade, params(false)), made = processed(*facade, params(true));
    QCOMPARE(made.size(), QSize(512, 512));
    int inside = 0, outside = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (std::memcmp(plain.constScanLine(y) + 3 * x, made.constScanLine(y) + 3 * x, 3) != 0)
                (region.contains(x, y) ? inside : outside) += 1;
    qInfo("%s: %d pixels changed where it belongs, %d elsewhere", qPrintable(feature), inside, outside);
    QVERIFY(inside > 10);
    QCOMPARE(outside, 0);
    QDir().mkpath(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots"));
    made.copy(region.adjusted(-10, -10, 10, 10))
        .scaled(region.size() * 3 + QSize(60, 60))
        .save(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots/platform-astronaut-makeup-%1.png").arg(feature));
    int savedInside = 0, savedOutside = 0;
    savedChanges(*facade, photo, feature, params, region, &savedInside, &savedOutside);
    QVERIFY(savedInside > 10);
    QCOMPARE(savedOutside, 0);
}

// Blush on a photo larger than the preview: the analysis is made on the whole
// photo and the apply runs on copies of its region, at the preview's size and at
// the saved photo's. Both put the blush on the cheeks: the change on each side of
// the face is centred below the eye and above the mouth corner's row.
void TestPlatformFaces::blushOnTheCheeksAtBothSizes()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
        QSKIP("the landmark model (libdlib-data) is not installed");
    const int k = 3; // 1536 x 1536: the preview is 1200
    const QImage source = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                              .convertToFormat(QImage::Format_RGB888)
                              .scaled(512 * k, 512 * k, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString photo = m_dir.filePath(QStringLiteral("astronaut-large.png"));
    QVERIFY(source.save(photo));
    const auto facade = openFacade(m_plugins, m_dir, photo);
    QVERIFY(facade);
    FaceList list;
    QCOMPARE(facade->platform()->getFaces(&list), 0);
    QCOMPARE(list.count(), 1);
    const VEK_FACE face = list.at(0);
    QVERIFY(face.landmarks && face.landmarkCount >= 68);
    // The checks in the photo's own pixels, for an image of `size` pixels across.
    auto check = [&](const QImage &plain, const QImage &made, const char *what) {
        const double f = double(made.width()) / (512 * k);
        const double eyeY = (face.landmarks[13].y + face.landmarks[22].y) / 2.0 * f;
        const double mouthY = std::max(face.landmarks[32].y, face.landmarks[38].y) * f;
        const double midX = (face.landmarks[12].x + face.landmarks[18].x) / 2.0 * f;
        const double outerL = std::min(face.landmarks[15].x, face.landmarks[21].x) * f;
        const double outerR = std::max(face.landmarks[15].x, face.landmarks[21].x) * f;
        double sx[2] = {0, 0}, sy[2] = {0, 0}, sw[2] = {0, 0};
        for (int y = 0; y < made.height(); ++y)
            for (int x = 0; x < made.width(); ++x) {
                const uint8_t *a = plain.constScanLine(y) + 3 * x, *b = made.constScanLine(y) + 3 * x;
                const double red = (b[0] - b[1]) - (a[0] - a[1]); // redness added
                if (red <= 0)
                    continue;
                const int side = x < midX ? 0 : 1;
                sx[side] += red * x, sy[side] += red * y, sw[side] += red;
            }
        for (int side = 0; side < 2; ++side) {
            QVERIFY2(sw[side] > 0, what);
            const double cx = sx[side] / sw[side], cy = sy[side] / sw[side];
            qInfo("%s: blush centred at (%.0f, %.0f), eyes at row %.0f, mouth corners at row %.0f", what, cx,
                  cy, eyeY, mouthY);
            QVERIFY2(cy > eyeY && cy < mouthY, what);
            QVERIFY2(side == 0 ? (cx > outerL - 0.1 * (outerR - outerL) && cx < midX)
                               : (cx < outerR + 0.1 * (outerR - outerL) && cx > midX),
                     what);
        }
    };
    const QImage plain = processed(*facade, makeupParams(QStringLiteral("blush"), false));
    const QImage made = processed(*facade, makeupParams(QStringLiteral("blush"), true));
    QVERIFY(made.width() < 512 * k);
    check(plain, made, "preview");
    DecodedImage saved[2];
    for (bool on : {false, true}) {
        const QString output = m_dir.filePath(QStringLiteral("astro-large-blush-%1.jpg").arg(int(on)));
        QVEKParams p = makeupParams(QStringLiteral("blush"), on);
        SaveImageOptions options;
        VEKCropParams crop;
        QString error;
        QCOMPARE(facade->saveImage(photo, output, &p, &options, &crop, QStringLiteral("Lumetta test"),
                                   nullptr, nullptr, {}, &error),
                 0);
        QVERIFY2(ImageDecoder::decode(output, saved[on], &error), qPrintable(error));
    }
    QImage full[2];
    for (int i = 0; i < 2; ++i) {
        full[i] = QImage(int(saved[i].pixels.width()), int(saved[i].pixels.height()), QImage::Format_RGB888);
        const int bpp = int(saved[i].pixels.bytesPerPixel());
        for (int y = 0; y < full[i].height(); ++y)
            for (int x = 0; x < full[i].width(); ++x) { // the decoder's B, G, R
                const uint8_t *q = saved[i].pixels.row(size_t(y)) + x * bpp;
                uint8_t *o = full[i].scanLine(y) + 3 * x;
                o[0] = q[2], o[1] = q[1], o[2] = q[0];
            }
    }
    QCOMPARE(full[1].width(), 512 * k);
    check(full[0], full[1], "saved photo");
    QDir().mkpath(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots"));
    made.save(QStringLiteral(LUMETTA_BIN_DIR "/../faceshots/platform-astronaut-large-blush-preview.png"));
}

QTEST_MAIN(TestPlatformFaces)
#include "tst_platformfaces.moc"
