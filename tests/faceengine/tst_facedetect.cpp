// Face detection through the engine's entry point, with a scripted face kit:
// what the engine hands the detector, how its answers become face records,
// and that nothing stays allocated or alive on any path.

#include <QtTest>

#include <cstring>

#include "countingallocator.h"
#include "faceengine/core/sfbdetect.h"
#include "faceengine/core/sfbengineops.h"
#include "ownedimage.h"
#include "scriptedkit.h"

namespace
{

// Runs face detection through the engine's function table against a scripted kit, which supplies
// the faces or error codes a test sets beforehand and records the settings, angles and image the
// detector was given. Each test declares the kit before the engine, so the script is in place
// before detection and outlives the engine when the locals are destroyed in reverse order. Results
// come back as an array that the caller releases with SFB_FreeFaces. A counting allocator under
// the engine then shows whether its live blocks are back to the number an idle engine holds.
struct Engine {
    // Declared before the engine pointer, so it exists when the constructor passes it on. The
    // destructor body runs before members are destroyed, so the allocator is still alive while
    // SFB_Destroy gives its blocks back.
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    Engine() { SFB_CreateWithAllocator(alloc.get(), &engine); }
    ~Engine() { SFB_Destroy(engine); }
    // Goes through the ops table as a caller of the engine would, so the entry installed at
    // creation is the one tested.
    SFBResult detect(const SFBImage &image, SFBFaceRecord **faces, int32_t *count)
    {
        return engine->ops->detectFaces(engine, &image, faces, count);
    }
};

// The baseline for the leak checks: once a call's results are freed, a higher live count means
// that the call kept something.
constexpr int kEngineBlocks = 2; // the engine and its core

} // namespace

class TestFaceDetect : public QObject
{
    Q_OBJECT

  private slots:
    void boxesScaleBackToThePhoto();
    void detectorGetsSettingsAnglesAndTheReducedCopy();
    void largestFaceComesFirstEqualAreasKeepTheirOrder();
    void noFaceAnswersZeroAndLeavesTheOutputsAlone();
    void detectorCodesPassOrBecomeFailure_data();
    void detectorCodesPassOrBecomeFailure();
    void everyFailedAllocationLeavesNothingBehind();
    void smallestAcceptedImage_data();
    void smallestAcceptedImage();
    void mouthIsEstimatedFromTheEyesWhenTheDetectorGivesNone();
    void mouthBoxFromEyes_data();
    void mouthBoxFromEyes();
    void drawnFaceComesBackAtItsPoints();
};

void TestFaceDetect::boxesScaleBackToThePhoto()
{
    ScriptedKit kit;
    kit.faces = {ScriptedKit::face(10, 20, 30, 41)};
    Engine e;
    // The detector sees a 640 x 480 copy, so coordinates return multiplied by 2560 / 640 = 4. The
    // box 10, 20, 30, 41 must become 40, 80, 120, 164.
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 2560, 1920);
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    QCOMPARE(e.detect(img.image, &faces, &count), SFB_OK);
    QCOMPARE(count, 1);
    const SFBFaceRecord &f = faces[0];
    QCOMPARE(f.id, 1);
    QCOMPARE((QList<int>{f.x, f.y, f.width, f.height}), (QList<int>{40, 80, 120, 164}));
    // Eye centres: box position plus half its size, then times 4.
    const FKDetectedFace &d = kit.faces[0];
    // The halving is an integer division done before the scaling, so an odd size loses its half
    // pixel first: a width of 5 adds 2 x 4 = 8, not 10. These lines also fix that the detector's
    // first eye becomes the left one and its second the right one.
    QCOMPARE(f.leftEyeX, 4 * (d.firstEye[0] + d.firstEye[2] / 2));
    QCOMPARE(f.rightEyeY, 4 * (d.secondEye[1] + d.secondEye[3] / 2));
    QCOMPARE(f.mouthX, 4 * (d.mouth[0] + d.mouth[2] / 2));
    QCOMPARE(f.score, d.score);
    // Detection fills in the geometry and score but leaves the analysis and landmarks empty, so a
    // reader of a fresh record has to expect null here.
    QVERIFY(!f.analysis && !f.landmarks && f.landmarkCount == 0);
    // The array belongs to the caller, and the free needs the count that came with it. It has to
    // precede the block check, which would otherwise count the array.
    SFB_FreeFaces(e.engine, faces, count);
    QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks);
}

void TestFaceDetect::detectorGetsSettingsAnglesAndTheReducedCopy()
{
    ScriptedKit kit;
    Engine e;
    QCOMPARE(SFB_SetRotationAngle(e.engine, 30), SFB_OK);
    // The reduction here is 2000 / 640 = 3.125, not a whole number, and it keeps the 2:1 shape:
    // 1000 / 3.125 = 320 rows.
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 2000, 1000);
    img.at(0, 0, 0) = 7;
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    QCOMPARE(e.detect(img.image, &faces, &count), SFB_OK);

    QCOMPARE(kit.seenSettings.size, 80u);
    QCOMPARE(kit.seenSettings.flags, 0x822u);
    QCOMPARE(kit.seenSettings.valueA, 100u);
    QCOMPARE(kit.seenSettings.valueB, 100u);
    // The comparison is element by element, so the order in which angles are offered is fixed
    // along with the set.
    QCOMPARE(kit.seenAngles, (std::vector<int16_t>{0, 90, -90, 30, -30, 60, -60, 45, -45, 135, -135, 180}));
    QCOMPARE(kit.seenImage.size, 96u);
    // The size, format, angle and strides describe the reduced copy, not the photo the caller
    // passed in.
    QCOMPARE(kit.seenImage.width, 640);
    QCOMPARE(kit.seenImage.height, 320);
    QCOMPARE(kit.seenImage.format, 9u); // planar 4:2:0
    QCOMPARE(kit.seenImage.angle, 30);
    QCOMPARE(kit.seenImage.stride, kit.seenImage.planes[0].stride);
    for (int i = 0; i < 3; ++i)
        QVERIFY(kit.seenImage.planes[i].data && kit.seenImage.planes[i].stride > 0);
    QVERIFY(kit.seenImage.pixels != kit.seenImage.planes[0].data); // a plane table for three planes
    // The copy's luma is the mean of the pixels under each of its pixels:
    // the first covers 3 x 3, one of them 7 and eight of them 128.
    QCOMPARE(kit.seenPlane0[0], uint8_t((7 + 8 * 128 + 4) / 9));
    QCOMPARE(kit.detectorsDestroyed, kit.detectorsCreated);
    // No face was scripted, so there is no result array to free before counting.
    QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks); // the reduced copy is gone
}

void TestFaceDetect::largestFaceComesFirstEqualAreasKeepTheirOrder()
{
    ScriptedKit kit;
    // The areas are 100, 100, 400 and 100; the last one has another shape, so the order must come
    // from area and not from width or height. The last argument comes back as the score and marks
    // each face independently of its id.
    kit.faces = {ScriptedKit::face(0, 0, 10, 10, 0, 1), ScriptedKit::face(50, 0, 10, 10, 0, 2),
                 ScriptedKit::face(100, 0, 20, 20, 0, 3), ScriptedKit::face(150, 0, 5, 20, 0, 4)};
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 320, 240);
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    QCOMPARE(e.detect(img.image, &faces, &count), SFB_OK);
    QCOMPARE(count, 4);
    QList<int> ids, scores;
    for (int i = 0; i < count; ++i) {
        ids << faces[i].id;
        scores << faces[i].score;
    }
    // The larger face found third comes first and keeps id 3; equal areas keep the detector's order.
    QCOMPARE(ids, (QList<int>{3, 1, 2, 4}));
    // Scores in the same order as the ids show that whole records move. Merely swapping the
    // largest with the first would give 3, 2, 1, 4 and fail.
    QCOMPARE(scores, (QList<int>{3, 1, 2, 4}));
    SFB_FreeFaces(e.engine, faces, count);
}

void TestFaceDetect::noFaceAnswersZeroAndLeavesTheOutputsAlone()
{
    ScriptedKit kit;
    Engine e;
    OwnedImage img(SFB_FORMAT_NV12, 640, 480);
    // An address that is compared and never dereferenced. Together with the impossible count of -7
    // it reveals any write to the outputs, even one of null or zero.
    auto *sentinel = reinterpret_cast<SFBFaceRecord *>(0x1234);
    SFBFaceRecord *faces = sentinel;
    int32_t count = -7;
    // Finding nobody is a success that writes neither output, so a caller has to initialise the
    // count itself and can't read SFB_OK as proof that the array is valid.
    QCOMPARE(e.detect(img.image, &faces, &count), SFB_OK);
    QCOMPARE(faces, sentinel);
    QCOMPARE(count, -7);
    QCOMPARE(kit.detectorsCreated, 1);
    QCOMPARE(kit.detectorsDestroyed, 1);
    QCOMPARE(kit.seenImage.format, 15u);
    // The use of detection is recorded even though no face was found.
    QCOMPARE(e.engine->usageBits & SFB_USAGE_DETECT, SFB_USAGE_DETECT);
    QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks);
}

void TestFaceDetect::detectorCodesPassOrBecomeFailure_data()
{
    QTest::addColumn<bool>("atCreate");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    for (bool atCreate : {true, false}) {
        const char *where = atCreate ? "create" : "detect";
        // The codes -6 to -1 reach the caller unchanged. The rows after them lie outside that
        // range, -7 just past its end and 7 on the positive side, and must collapse to -1.
        for (int c = -6; c <= -1; ++c)
            QTest::addRow("%s %d passes", where, c) << atCreate << c << c;
        QTest::addRow("%s 7", where) << atCreate << 7 << -1;
        QTest::addRow("%s -7", where) << atCreate << -7 << -1;
        QTest::addRow("%s -101", where) << atCreate << -101 << -1;
    }
}

void TestFaceDetect::detectorCodesPassOrBecomeFailure()
{
    QFETCH(bool, atCreate);
    QFETCH(int, code);
    QFETCH(int, result);
    ScriptedKit kit;
    // A face is on offer although the call fails, so the untouched outputs below can't be
    // explained by an empty answer.
    kit.faces = {ScriptedKit::face(10, 10, 40, 40)};
    (atCreate ? kit.createCode : kit.detectCode) = code;
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 320, 240);
    SFBFaceRecord *faces = nullptr;
    int32_t count = 5;
    QCOMPARE(e.detect(img.image, &faces, &count), result);
    QVERIFY(!faces);
    QCOMPARE(count, 5);
    // Compared with each other and not with 1, so the check fits a failed creation as well as a
    // detector that was created and then failed.
    QCOMPARE(kit.detectorsDestroyed, kit.detectorsCreated);
    QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks);
}

void TestFaceDetect::everyFailedAllocationLeavesNothingBehind()
{
    ScriptedKit kit;
    kit.faces = {ScriptedKit::face(10, 10, 40, 40), ScriptedKit::face(100, 10, 40, 40)};
    Engine e;
    // Larger than the 640 x 480 copy, so a reduction with its plane allocations has to take place
    // before the detector runs.
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 1280, 960);
    // Three planes of the reduced copy, then the face array.
    for (int n = 1; n <= 4; ++n) {
        // The count starts anew with each call, which lets one engine serve the whole loop: n = 1
        // hits the first plane although the engine itself has allocated before.
        e.alloc.failAt(n);
        SFBFaceRecord *faces = nullptr;
        int32_t count = 9;
        // For n = 4 the detector has already answered with two faces, yet the caller sees the same
        // result as for a failed plane: no array and an unchanged count.
        QCOMPARE(e.detect(img.image, &faces, &count), SFB_OUT_OF_MEMORY);
        QVERIFY(!faces);
        QCOMPARE(count, 9);
        QCOMPARE(e.alloc.liveBlocks(), kEngineBlocks);
        QCOMPARE(kit.detectorsDestroyed, kit.detectorsCreated);
    }
    e.alloc.failAt(0);
}

void TestFaceDetect::smallestAcceptedImage_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("result");
    QTest::newRow("64 x 64") << 64 << 64 << int(SFB_OK);
    // One side at a time falls below 64, so both the width and the height limit are tested on
    // their own.
    QTest::newRow("64 x 63") << 64 << 63 << int(SFB_INVALID_ARGUMENT);
    QTest::newRow("63 x 64") << 63 << 64 << int(SFB_INVALID_ARGUMENT);
}

void TestFaceDetect::smallestAcceptedImage()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, result);
    ScriptedKit kit;
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, w, h);
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    QCOMPARE(e.detect(img.image, &faces, &count), result);
    // A refused image must not be recorded as a use of detection.
    QCOMPARE((e.engine->usageBits & SFB_USAGE_DETECT) != 0, result == SFB_OK);
}

void TestFaceDetect::mouthIsEstimatedFromTheEyesWhenTheDetectorGivesNone()
{
    ScriptedKit kit;
    FKDetectedFace f = ScriptedKit::face(80, 80, 80, 80);
    // The mouth box has a position but no size, which is what calls for the estimate. The eye
    // centres are 100 + 11 / 2 = 105 and 145 across, both on row 105.
    const int32_t first[4] = {100, 100, 11, 11}, second[4] = {140, 100, 11, 11}, none[4] = {170, 190, 0, 0};
    std::memcpy(f.firstEye, first, sizeof first);
    std::memcpy(f.secondEye, second, sizeof second);
    std::memcpy(f.mouth, none, sizeof none);
    kit.faces = {f};
    Engine e;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 1280, 960); // reduced to 640 x 480: s = 2048
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    QCOMPARE(e.detect(img.image, &faces, &count), SFB_OK);
    // The estimate lies midway between the eyes, (105 + 145) / 2 = 125, and 45 rows below them at
    // 150. Doubled for the photo this is 250, 300.
    QCOMPARE(faces[0].mouthX, 250);
    QCOMPARE(faces[0].mouthY, 300);

    // Eyes that give no estimate: the mouth box position, scaled.
    f.firstEye[2] = 0;
    kit.faces = {f};
    // The first array has to go before the next call overwrites the pointer and the count needed
    // to free it.
    SFB_FreeFaces(e.engine, faces, count);
    QCOMPARE(e.detect(img.image, &faces, &count), SFB_OK);
    QCOMPARE(faces[0].mouthX, 340);
    QCOMPARE(faces[0].mouthY, 380);
    SFB_FreeFaces(e.engine, faces, count);
}

void TestFaceDetect::mouthBoxFromEyes_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::newRow("upright") << 0 << 125 << 150;
    QTest::newRow("upside down") << 180 << 125 << 60;
    // An angle out of range still returns success with the usual size, but the centre is 0, 0. The
    // return value therefore says nothing about the angle.
    QTest::newRow("outside the angle range") << 200 << 0 << 0;
    QTest::newRow("turned -90") << -90 << 125 << 150;
}

void TestFaceDetect::mouthBoxFromEyes()
{
    QFETCH(int, angle);
    QFETCH(int, cx);
    QFETCH(int, cy);
    const BFBRect face{80, 80, 100, 100}, a{100, 100, 11, 11}, b{140, 100, 11, 11};
    int32_t centre[2] = {-1, -1}, size[2] = {-1, -1};
    QVERIFY(BFB_MouthBoxFromEyes(&face, &a, &b, angle, centre, size));
    // Upright, the mouth is 45 rows below the eyes' row 105, at 150; upside down it is 45 rows
    // above, at 60.
    QCOMPARE(centre[0], cx);
    QCOMPARE(centre[1], cy);
    QCOMPARE(size[0], 44);
    QCOMPARE(size[1], 28);

    // The zero height complements the zero width tried through the engine above. The refusal must
    // leave the centre alone; size still holds the first call's values, so it is not looked at.
    const BFBRect flat{100, 100, 11, 0};
    int32_t untouched[2] = {-1, -1};
    QVERIFY(!BFB_MouthBoxFromEyes(&face, &flat, &b, angle, untouched, size));
    QCOMPARE(untouched[0], -1);
}

void TestFaceDetect::drawnFaceComesBackAtItsPoints()
{
    QImage canvas(960, 720, QImage::Format_RGB888);
    canvas.fill(QColor(235, 235, 230));
    const DrawnFace drawn = DrawnFace::draw(canvas, QRect(360, 200, 240, 300));
    OwnedImage img;
    OwnedImage::fromPhoto(canvas, img);

    // The detector reports the drawn face as it sees it in the 640 x 480 copy.
    ScriptedKit kit;
    // 640 / 960 is 2 / 3. Multiplying first keeps the loss below one copy pixel: 200 gives 133,
    // while 2 / 3 on its own would be 0 in integers.
    auto reduced = [](int v) { return v * 2 / 3; };
    FKDetectedFace f{};
    f.x = reduced(drawn.box.x());
    f.y = reduced(drawn.box.y());
    f.width = reduced(drawn.box.width());
    f.height = reduced(drawn.box.height());
    // Each box starts half its size before the point, so position plus half the size gives the
    // point back: - 3 with a width of 6, - 2 with a height of 4, and - 13 with 26 for the mouth.
    const int32_t first[4] = {reduced(drawn.firstEye.x()) - 3, reduced(drawn.firstEye.y()) - 2, 6, 4};
    const int32_t second[4] = {reduced(drawn.secondEye.x()) - 3, reduced(drawn.secondEye.y()) - 2, 6, 4};
    const int32_t mouth[4] = {reduced(drawn.mouth.x()) - 13, reduced(drawn.mouth.y()) - 2, 26, 4};
    std::memcpy(f.firstEye, first, sizeof first);
    std::memcpy(f.secondEye, second, sizeof second);
    std::memcpy(f.mouth, mouth, sizeof mouth);
    kit.faces = {f};

    Engine e;
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    QCOMPARE(e.detect(img.image, &faces, &count), SFB_OK);
    QCOMPARE(count, 1);
    // Within the copy's one-pixel grain, three photo pixels.
    QVERIFY(qAbs(faces[0].leftEyeX - drawn.firstEye.x()) <= 3 &&
            qAbs(faces[0].leftEyeY - drawn.firstEye.y()) <= 3);
    QVERIFY(qAbs(faces[0].rightEyeX - drawn.secondEye.x()) <= 3);
    QVERIFY(qAbs(faces[0].mouthX - drawn.mouth.x()) <= 3 && qAbs(faces[0].mouthY - drawn.mouth.y()) <= 3);
    // The copy the detector saw is the drawn photo: its first row is background.
    QVERIFY(kit.seenPlane0[0] > 200);
    SFB_FreeFaces(e.engine, faces, count);
}

QTEST_GUILESS_MAIN(TestFaceDetect)
#include "tst_facedetect.moc"
