/*
 * Checks the glue between the photo code and the face engine, with small made-up images and a
 * scripted fake engine. Pixels go from a TestImage into a FaceImage, which holds them as planar
 * YCbCr and writes changes back, while FaceRetouching keeps the found faces in a FaceEngineState
 * between analysis and apply. A typical retouching test scripts the fake's answers, runs the
 * analysis, applies, and then reads the fake's log and the pixels. Script and log are shared by
 * the tests, so they are reset before each one. Expected values come from the engine's own colour
 * functions or from numbers worked out by hand.
 */
#include "faceengine/core/bfbparams.h"
#include "faceengine/image/bfbscale.h"
#include "model/params/vekparams.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/facegeometry.h"
#include "platform/faces/faceimage.h"
#include "platform/faces/faceretouching.h"
#include "tests/platform/faces/fakefaceengine.h"

#include <QtTest>

#include <array>
#include <cstring>
#include <vector>

namespace
{

// An owned interleaved image and its view.
struct TestImage {
    // The view holds raw pointers into this buffer. It must not be resized after construction, and
    // a copied TestImage would have a view that still points into the original's bytes.
    std::vector<uint8_t> bytes;
    PlatformImage view;

    // The depth also decides the channel order: 8-bit pixels are stored blue first, 16-bit pixels
    // red first. The tests state the same order again in the flag they pass to the conversions,
    // true for 8 bits and false for 16, and the two must agree.
    TestImage(int w, int h, bool sixteen, int channels = 3)
    {
        const int sample = sixteen ? 2 : 1;
        // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes make 15, rounded up to
        // 16. Code that steps through rows by width instead of stride would read shifted pixels on
        // such sizes.
        const int stride = (w * channels * sample + 3) & ~3;
        bytes.assign(size_t(stride) * size_t(h), 0);
        view.depth = sixteen ? 1 : 0;
        view.width = w;
        view.height = h;
        view.stride = stride;
        view.bytesPerPixel = channels * sample;
        view.hasAlpha = channels == 4;
        view.bgr = !sixteen;
        // The pointers follow memory order, so channels[0] is blue at 8 bits and red at 16. A
        // fourth channel gets no pointer; only hasAlpha and the larger pixel size tell of it.
        for (int c = 0; c < 3; ++c)
            view.channels[c] = bytes.data() + c * sample;
    }
    uint8_t *px8(int x, int y)
    {
        return bytes.data() + size_t(y) * size_t(view.stride) + size_t(x) * size_t(view.bytesPerPixel);
    }
    // Meant for 16-bit images only. The result is indexed by sample, not by byte, so [1] is the
    // pixel's second channel, two bytes further on.
    uint16_t *px16(int x, int y) { return reinterpret_cast<uint16_t *>(px8(x, y)); }
    // Writes one byte per channel and so suits 8-bit images only. A fourth channel and the row
    // padding keep their zeros.
    void fillBgr(uint8_t b, uint8_t g, uint8_t r)
    {
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                uint8_t *p = px8(x, y);
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    }
};

// Gives a face known by its eyes alone. The box and angle stay 0, so whatever a test later finds
// there was derived from the eyes by the code under test.
VEK_FACE eyes(uint32_t id, int lx, int ly, int rx, int ry)
{
    VEK_FACE f;
    // The struct has pointer members such as landmarks, and clearing it makes them null and the
    // counts 0, so no code follows a wild pointer.
    std::memset(&f, 0, sizeof f);
    f.id = id;
    f.leftEye = {lx, ly};
    f.rightEye = {rx, ry};
    return f;
}

// Builds what the fake engine reports as found: a box in pixels of the analysed image, with the
// record's other fields zero.
SFBFaceRecord detectedFace(int x, int y, int w, int h)
{
    SFBFaceRecord r{};
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

// Turns on the four group switches over the defaults. A feature needs both its own switch and its
// group's, so without this the feature switches set by the tests would have no effect.
VEKParams faceParams()
{
    VEKParams p = defaultParams();
    p.bGroupSkin = p.bGroupEyes = p.bGroupFace = p.bGroupMakeup = true;
    return p;
}

// Only the catchlight on: every other face feature off.
VEKParams catchlightOnly(int value)
{
    // Starts with the groups on, so that the switches below alone decide what is active. Tests of
    // another feature call this with 0, turn the catchlight off and turn on the one they need.
    VEKParams p = faceParams();
    p.fbSmoothOn = p.fbTeethOn = p.fbFaceSlimOn = p.fbEyeEnhanceOn = p.fbEyeEnlargeOn = false;
    p.fbEyeCirclesOn = p.fbBlemishOn = p.fbDeflashOn = p.fbSkinToningOn = p.fbBlushOn = p.fbLipSharpOn =
        false;
    p.bMascara = p.bEyeshadow = p.bEyeliner = p.bLipstick = p.bLipliner = false;
    p.fbCatchlightOn = true;
    p.fbCatchlight = value;
    return p;
}

// Reads a field by its byte offset rather than its name, so a test notices when a member moves
// inside the structure. The memcpy avoids reading through a wrongly typed pointer. The offset plus
// 4 must stay within the structure.
uint32_t wordAt(const SFBConfiguration &c, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(&c) + offset, 4);
    return v;
}

// Serves the colour fields, which are compared byte by byte. The pointer looks into the caller's
// configuration and is valid only as long as that lives.
const uint8_t *bytesAt(const SFBConfiguration &c, size_t offset)
{
    return reinterpret_cast<const uint8_t *>(&c) + offset;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row and reads its columns with QFETCH; the column names
// and types must match. A failed QVERIFY or QCOMPARE returns from the slot at once.
class TestFaceGlue : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and again before each data row. The tests
    // compare absolute counts from the fake's log, so calls or scripted answers left from an
    // earlier run would upset them.
    void init() { FakeFaceEngine::reset(); }

    void oddSizesGiveRoundedUpChroma();
    void knownColoursConvert_data();
    void knownColoursConvert();
    void everyColourHasTheEnginesLuma();
    void reducedCopyIsTheEnginesReduction_data();
    void reducedCopyIsTheEnginesReduction();
    void writeBackSparesTheTopRowsAndUntouchedBits();
    void alphaChannelIsSkipped();
    void levelsAndRelativeLevels_data();
    void levelsAndRelativeLevels();
    void eyesGiveTheFaceBox_data();
    void eyesGiveTheFaceBox();
    void missingEyesAreEstimated();
    void extremeAspectGetsNoFaces_data();
    void extremeAspectGetsNoFaces();
    void withoutAnEngineNothingHappens();
    void facesAreRetouchedOneByOneAtTheApplySize();
    void onlyTheSwitchedFeatureReachesEachFace();
    void teethWhitenAtTheirDefaultWhateverTheRecommendation_data();
    void teethWhitenAtTheirDefaultWhateverTheRecommendation();
    void noRecommendationsCombineALevelWithItself();
    void withoutFacesTheBaseIsAppliedOnce();
    void configurationBytesPerFace();
    void replacingAFaceRenumbersAndDerivesBoxes();
    void addedFacesAreNumberedAfterTheHighest();
    void handedOutFacesSurviveRedetection();
    void failedAnalysisDropsTheFaces();
    void otherDepthsFail();
    void averagedChromaIsTheBlockMean_data();
    void averagedChromaIsTheBlockMean();
    void aViewReadsWhatACopyHolds_data();
    void aViewReadsWhatACopyHolds();
    void regionsFollowTheFaces_data();
    void regionsFollowTheFaces();
    void regionRetouchWritesBackOnlyTheEnginesChange();
    void allSkinRetouchesTheWholePhotoOnce();
    void failedApplyWritesNothingBack_data();
    void failedApplyWritesNothingBack();
};

void TestFaceGlue::oddSizesGiveRoundedUpChroma()
{
    // 5 x 3 is odd both ways, so chroma needs (5 + 1) / 2 = 3 columns and (3 + 1) / 2 = 2 rows.
    // Dropping the odd edge would give only 2 x 1 and lose the last column and row.
    TestImage img(5, 3, false);
    // Column x gets blue 40 x; chroma must come from columns 0, 2 and 4 of rows 0 and 2.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The largest blue is 40 x 4 + 10 * 2 = 180, so nothing wraps at 255, and the value
            // depends on both column and row, which shows exactly which pixel a chroma sample was
            // taken from.
            uint8_t *p = img.px8(x, y);
            p[0] = uint8_t(40 * x + 10 * y);
            p[1] = 100;
            p[2] = 50;
        }
    FaceImage face;
    QVERIFY(face.fromRgb(img.view, true));
    const SFBImage *d = face.descriptor();
    QCOMPARE(d->format, SFB_FORMAT_YCBCR420_PLANAR);
    // The planes have no row padding, although the source rows are padded to 16 bytes, and they
    // follow each other in one block: 5 x 3 = 15 luma bytes, then the two chroma planes.
    QCOMPARE(d->planes[0].stride, 5);
    QCOMPARE(d->planes[1].stride, 3);
    QCOMPARE(d->planes[2].stride, 3);
    QVERIFY(d->planes[3].data == nullptr);
    QCOMPARE(d->planes[1].data - d->planes[0].data, 15);
    QCOMPARE(d->planes[2].data - d->planes[1].data, 6); // 3 x 2 chroma samples
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 3; ++cx) {
            // The expected colour is that of the pixel at twice the chroma position. The last
            // sample, (2, 1), stands for pixel (4, 2), with blue 160 + 20 = 180.
            const int b = 40 * (2 * cx) + 10 * (2 * cy), g = 100, r = 50;
            QCOMPARE(int(face.plane(1)[cy * 3 + cx]), int(BFB_ColourCb(uint8_t(r), uint8_t(g), uint8_t(b))));
            QCOMPARE(int(face.plane(2)[cy * 3 + cx]), int(BFB_ColourCr(uint8_t(r), uint8_t(g), uint8_t(b))));
        }
}

void TestFaceGlue::knownColoursConvert_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("cb");
    QTest::addColumn<int>("cr");
    // Full-range BT.601, the engine's own formulas.
    QTest::newRow("white") << 255 << 255 << 255 << 255 << 128 << 128;
    // A grey has no colour difference, so both chroma values sit at the middle, 128. For pure red
    // the Cr formula gives 255.5, which has to end at 255 and not wrap to 0; blue does the same in
    // Cb.
    QTest::newRow("black") << 0 << 0 << 0 << 0 << 128 << 128;
    QTest::newRow("red") << 255 << 0 << 0 << 76 << 85 << 255;
    QTest::newRow("blue") << 0 << 0 << 255 << 29 << 255 << 107;
}

void TestFaceGlue::knownColoursConvert()
{
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, y);
    QFETCH(int, cb);
    QFETCH(int, cr);
    // Both depths must give the same planes for the same colour, even though the channel order in
    // memory is reversed between them.
    for (bool sixteen : {false, true}) {
        TestImage img(2, 2, sixteen);
        for (int yy = 0; yy < 2; ++yy)
            for (int x = 0; x < 2; ++x) {
                if (sixteen) { // R, G, B order; only the high byte counts
                    uint16_t *p = img.px16(x, yy);
                    // The low bytes 77, 200 and 3 are there to be ignored. Had the conversion
                    // rounded to the nearest instead of taking the high byte, the 200 would push
                    // green up by one.
                    p[0] = uint16_t(r * 256 + 77);
                    p[1] = uint16_t(g * 256 + 200);
                    p[2] = uint16_t(b * 256 + 3);
                } else {
                    uint8_t *p = img.px8(x, yy);
                    p[0] = uint8_t(b);
                    p[1] = uint8_t(g);
                    p[2] = uint8_t(r);
                }
            }
        FaceImage face;
        // All four pixels have the same colour, so the first sample of each plane is enough,
        // whichever pixel the chroma is taken from.
        QVERIFY(face.fromRgb(img.view, !sixteen));
        QCOMPARE(int(face.plane(0)[0]), y);
        QCOMPARE(int(face.plane(1)[0]), cb);
        QCOMPARE(int(face.plane(2)[0]), cr);
    }
}

void TestFaceGlue::everyColourHasTheEnginesLuma()
{
    // All 2^24 colours, one a pixel: the conversion's own luma arithmetic
    // must give the engine's value for each.
    TestImage img(4096, 4096, false);
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            uint8_t *p = img.px8(x, y);
            const int c = y * 4096 + x;
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    FaceImage face;
    QVERIFY(face.fromRgb(img.view, true));
    // Mismatches are counted and compared once, which avoids sixteen million QCOMPARE calls.
    // Indexing the luma plane with the bare colour number relies on its stride being equal to the
    // width.
    int wrong = 0;
    for (int c = 0; c < (1 << 24); ++c)
        wrong += face.plane(0)[c] != BFB_ColourY(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    QCOMPARE(wrong, 0);
}

void TestFaceGlue::reducedCopyIsTheEnginesReduction_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("reducedWidth");
    QTest::addColumn<int>("reducedHeight");
    QTest::addColumn<bool>("sixteen");
    QTest::addColumn<int>("channels");
    // In these rows the longer side becomes 640 and the other an even number close to the same
    // scale. For 1553 x 1109 the shorter side comes to 1109 x 640 / 1553, about 457, and the table
    // expects 458. Even sides give the halved chroma planes whole sizes.
    QTest::newRow("landscape, odd sides") << 2001 << 1333 << 640 << 426 << false << 3;
    QTest::newRow("portrait") << 961 << 2403 << 256 << 640 << false << 3;
    QTest::newRow("16 bits") << 1553 << 1109 << 640 << 458 << true << 3;
    QTest::newRow("four channels") << 1280 << 1281 << 640 << 640 << false << 4;
    QTest::newRow("barely larger") << 642 << 641 << 640 << 640 << false << 3;
}

// Reducing straight from RGB must give the very bytes that come out of converting the whole photo
// first and letting the engine reduce that. The test takes the long way for the expected image and
// the short way for the other.
void TestFaceGlue::reducedCopyIsTheEnginesReduction()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, reducedWidth);
    QFETCH(int, reducedHeight);
    QFETCH(bool, sixteen);
    QFETCH(int, channels);
    TestImage img(width, height, sixteen, channels);
    // A fixed seed makes the noise the same in each run, so a failure can be repeated. The
    // unsigned product wraps by definition, and the top byte is used because the low bits of such
    // a generator repeat quickly.
    uint32_t seed = 12345;
    for (uint8_t &b : img.bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    // What the engine makes of the whole face image when it reduces it.
    FaceImage whole;
    QVERIFY(whole.fromRgb(img.view, !sixteen));
    SFBImage expected{};
    QCOMPARE(BFB_FaceSearchCopy(SFB_DefaultAllocator(), whole.descriptor(), &expected), SFB_OK);
    // Checked before the comparison below, because the table's sizes are used there to walk the
    // engine's planes. Other sizes would make the loops read the wrong bytes.
    QCOMPARE(expected.width, reducedWidth);
    QCOMPARE(expected.height, reducedHeight);

    FaceImage reduced;
    QVERIFY(reduced.reducedFromRgb(img.view, !sixteen, reducedWidth, reducedHeight));
    const SFBImage *got = reduced.descriptor();
    QCOMPARE(got->format, expected.format);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? reducedWidth : reducedWidth / 2;
        const int h = plane == 0 ? reducedHeight : reducedHeight / 2;
        // Rows are compared one at a time and only over the picture width, so the two images may
        // differ in stride and in whatever lies in the padding.
        for (int y = 0; y < h; ++y)
            QVERIFY2(std::memcmp(got->planes[plane].data + y * got->planes[plane].stride,
                                 expected.planes[plane].data + y * expected.planes[plane].stride,
                                 size_t(w)) == 0,
                     qPrintable(QStringLiteral("plane %1, row %2").arg(plane).arg(y)));
    }
    // The engine allocated the expected planes through this allocator, so they are given back
    // through the same one. The FaceImage objects release their own memory.
    BFB_FreeImage(SFB_DefaultAllocator(), &expected);
    QVERIFY(!reduced.reducedFromRgb(img.view, !sixteen, width + 1, reducedHeight)); // never larger
}

// First writes unchanged planes back and expects the same bytes, then darkens the luma and expects
// a rewrite from row 6 down only.
void TestFaceGlue::writeBackSparesTheTopRowsAndUntouchedBits()
{
    // These greys survive the round trip through the integer YCbCr maths, so a
    // 16-bit image keeps its fine bits wherever the planes were not changed.
    static const int greys[9] = {100, 101, 102, 104, 105, 106, 107, 108, 109};
    TestImage img(9, 11, true);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 9; ++x) {
            uint16_t *p = img.px16(x, y);
            // The low byte holds 17 * y + x, at most 178, so it never carries into the high byte.
            // It differs between the pixels of a row or column, so any write to a pixel would
            // show.
            p[0] = p[1] = p[2] = uint16_t(greys[x] * 256 + 17 * y + x);
        }
    const std::vector<uint8_t> before = img.bytes;
    FaceImage face;
    QVERIFY(face.fromRgb(img.view, false));
    face.toRgb(img.view, false);
    QVERIFY(img.bytes == before);

    // Darken every luma sample: rows 0..5 stay, the rest are rewritten as value x 256.
    for (int i = 0; i < 9 * 11; ++i)
        face.plane(0)[i] = uint8_t(face.plane(0)[i] - 30);
    face.toRgb(img.view, false);
    // The compared length is 9 pixels of 6 bytes, 54, while the stride is 56; the two padding
    // bytes are left out.
    for (int y = 0; y < 6; ++y)
        QVERIFY(std::memcmp(img.px8(0, y), before.data() + size_t(y) * size_t(img.view.stride), 9 * 6) == 0);
    for (int y = 6; y < 11; ++y) {
        const uint16_t v = img.px16(4, y)[0];
        // Column 4 starts at grey 105 and comes down to about 75. A low byte of 0 shows that the
        // pixel was written as a whole 8-bit value, its old fine bits gone.
        QCOMPARE(v & 0xFF, 0);
        QVERIFY((v >> 8) < greys[4]);
    }
}

void TestFaceGlue::alphaChannelIsSkipped()
{
    TestImage img(4, 8, false, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t *p = img.px8(x, y);
            p[0] = 200;
            p[1] = 100;
            p[2] = 50;
            p[3] = 77;
        }
    FaceImage face;
    QVERIFY(face.fromRgb(img.view, true));
    // Two things are checked: the conversion steps by four bytes per pixel, and the byte 77 does
    // not leak into the luma.
    QCOMPARE(int(face.plane(0)[0]), int(BFB_ColourY(50, 100, 200)));
    face.toRgb(img.view, true);
    // Row 7 is looked at because the write-back leaves rows 0 to 5 alone; alpha kept in the top
    // rows would prove nothing.
    QCOMPARE(int(img.px8(3, 7)[3]), 77);
}

void TestFaceGlue::levelsAndRelativeLevels_data()
{
    QTest::addColumn<int>("recommended");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    // Up to 128 the rows fit recommended x value / 128, cut to a whole number: 200 x 127 / 128 =
    // 198.4 gives 198, and 127 x 127 / 128 gives 126. Above 128 the way to 255 is covered in part:
    // 100 + 155 x 127 / 128 = 253.8 gives 253.
    QTest::newRow("200, 127") << 200 << 127 << 198;
    QTest::newRow("keeps at 128") << 77 << 128 << 77;
    QTest::newRow("zero gives zero") << 200 << 0 << 0;
    QTest::newRow("255 approaches 255") << 100 << 255 << 253;
    QTest::newRow("itself") << 127 << 127 << 126;
}

void TestFaceGlue::levelsAndRelativeLevels()
{
    QFETCH(int, recommended);
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(int(FaceConfiguration::relativeLevel(uint32_t(recommended), uint32_t(value))), expected);
    // Sliders run from 0 to 100 and levels from 0 to 255, with the fraction cut: 50 gives 127.5,
    // so 127. That lies just below the neutral 128, which is why a slider at its middle takes 200
    // down to 198.
    QCOMPARE(FaceConfiguration::level(true, 50), 127u);
    QCOMPARE(FaceConfiguration::level(true, 100), 255u);
    QCOMPARE(FaceConfiguration::level(false, 100), 0u);
}

void TestFaceGlue::eyesGiveTheFaceBox_data()
{
    QTest::addColumn<int>("lx");
    QTest::addColumn<int>("ly");
    QTest::addColumn<int>("rx");
    QTest::addColumn<int>("ry");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("roll");
    // The side is 2.2 times the eye distance, here 220. The centre lies half an eye distance below
    // the midpoint of the eyes, at (150, 150), so the box starts at 150 - 110 = 40.
    QTest::newRow("level eyes") << 100 << 100 << 200 << 100 << 40 << 40 << 220 << 0;
    // Right eye higher: dx 100, dy 50; side 2.2 x 111.80; centre (175, 125).
    QTest::newRow("tilted") << 100 << 100 << 200 << 50 << 52 << 2 << 245 << -26;
    // The tilted case mirrored. "Below" turns with the head: from the eyes' midpoint (150, 125)
    // the centre moves by (-25, 50) to (125, 175), and 125 - 123 = 2 and 175 - 123 = 52 give the
    // corner. The roll is 26.57 degrees, cut to 26.
    QTest::newRow("right eye lower") << 100 << 100 << 200 << 150 << 2 << 52 << 245 << 26;
}

void TestFaceGlue::eyesGiveTheFaceBox()
{
    QFETCH(int, lx);
    QFETCH(int, ly);
    QFETCH(int, rx);
    QFETCH(int, ry);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, side);
    QFETCH(int, roll);
    VEK_FACE f = eyes(1, lx, ly, rx, ry);
    // Only the eyes are set beforehand, so the box and the angle compared below are wholly the
    // function's work. The box is square, hence one side for width and height.
    FaceGeometry::fromEyes(f);
    QCOMPARE(f.x, x);
    QCOMPARE(f.y, y);
    QCOMPARE(f.width, side);
    QCOMPARE(f.height, side);
    QCOMPARE(f.angle, roll);
}

void TestFaceGlue::missingEyesAreEstimated()
{
    // The three faces share one box and differ in what else is known: nothing, the right eye only,
    // or landmarks. An eye at (0, 0) counts as missing.
    VEK_FACE faces[3];
    std::memset(faces, 0, sizeof faces);
    for (VEK_FACE &f : faces) {
        f.x = 100;
        f.y = 100;
        f.width = 200;
        f.height = 200;
    }
    faces[1].rightEye = {250, 150}; // left from the right eye
    std::vector<VEK_POINT> points(24);
    // Points 12 to 17 lie around the left eye and 18 to 23 around the right one, six each. The
    // first eighteen vary only in x and the rest only in y, so taking the wrong six would change
    // the mean.
    for (int i = 0; i < 24; ++i)
        points[size_t(i)] = i < 18 ? VEK_POINT{150 + i, 160} : VEK_POINT{240, 170 + i};
    // The face only borrows the points, so the vector has to outlive the call below and must not
    // grow meanwhile.
    faces[2].landmarks = points.data();
    faces[2].landmarkCount = 24;
    FaceGeometry::fillEyePositions(faces, 3);
    // With nothing but the box, the eyes are put at 30 and 70 percent of the width and 30 percent
    // of the height: 100 + 0.3 x 200 = 160 and 100 + 0.7 x 200 = 240.
    QCOMPARE(faces[0].leftEye.x, 160);
    QCOMPARE(faces[0].leftEye.y, 160);
    QCOMPARE(faces[0].rightEye.x, 240);
    QCOMPARE(faces[0].rightEye.y, 160);
    QCOMPARE(faces[1].leftEye.x, 159); // 250 - 0.455 x 200
    QCOMPARE(faces[1].leftEye.y, 150);
    QCOMPARE(faces[2].leftEye.x, 164);  // mean of 162..167 is 164.5
    QCOMPARE(faces[2].rightEye.y, 190); // mean of 188..193 is 190.5
    // An estimate outside the box is not kept.
    VEK_FACE outside;
    std::memset(&outside, 0, sizeof outside);
    outside.x = 100;
    outside.y = 100;
    outside.width = 200;
    outside.height = 200;
    // The left eye would come out at 120 - 0.455 x 200 = 29, left of the box, which starts at 100.
    // The eye is then left at (0, 0), still counted as missing, rather than given a wrong place.
    outside.rightEye = {120, 150};
    FaceGeometry::fillEyePositions(&outside, 1);
    QCOMPARE(outside.leftEye.x, 0);
    QCOMPARE(outside.leftEye.y, 0);
}

void TestFaceGlue::extremeAspectGetsNoFaces_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("faces");
    // The limit is a ratio of 21 to 1, and reaching it is already too much: 2100 / 100 is refused
    // while 2099 / 100 passes. The third row shows that it holds for tall images too.
    QTest::newRow("2100 x 100") << 2100 << 100 << false;
    QTest::newRow("2099 x 100") << 2099 << 100 << true;
    QTest::newRow("100 x 2100") << 100 << 2100 << false;
}

void TestFaceGlue::extremeAspectGetsNoFaces()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, faces);
    // A face is scripted in each case, so a count of 0 can only come from the refusal and not from
    // an empty detection.
    FakeFaceEngine::script().detected = {detectedFace(10, 10, 40, 40)};
    TestImage img(width, height, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QCOMPARE(FaceRetouching::runFaceAnalysis(img.view, true, state), faces);
    QCOMPARE(state.faceCount, faces ? 1 : 0);
    // No detect call is logged for a refused shape, so the check comes before the engine is asked.
    QCOMPARE(FakeFaceEngine::log().detects, faces ? 1 : 0);
}

void TestFaceGlue::withoutAnEngineNothingHappens()
{
    TestImage img(64, 64, false);
    img.fillBgr(90, 120, 200);
    const std::vector<uint8_t> before = img.bytes;
    FaceEngineState state; // no creator: the engine is not there
    state.faceRetouchingEnabled = true;
    QVERIFY(!FaceRetouching::runFaceAnalysis(img.view, true, state));
    FaceList list;
    QVERIFY(!FaceRetouching::getFaceList(state, &list));
    // A missing engine is not an error when applying: the call returns true and leaves the photo
    // as it was. Callers therefore cannot tell from the result whether anything was retouched.
    QVERIFY(FaceRetouching::applyFaceRetouching(faceParams(), img.view, true, state));
    QVERIFY(img.bytes == before);
    // Disabled retouching does not even look for faces.
    FaceEngineState disabled;
    disabled.create = FakeFaceEngine::create;
    QVERIFY(!FaceRetouching::runFaceAnalysis(img.view, true, disabled));
    // The engine is created on demand, and with retouching switched off the creator is not called
    // at all. The first half had no creator, so the count is 0 for the whole test.
    QCOMPARE(FakeFaceEngine::log().created, 0);
}

void TestFaceGlue::facesAreRetouchedOneByOneAtTheApplySize()
{
    // The boxes are in pixels of the 100 x 50 analysis. The apply below works at twice that size,
    // so they must be doubled on the way to the engine.
    FakeFaceEngine::script().detected = {detectedFace(10, 20, 30, 30), detectedFace(60, 20, 20, 20)};
    TestImage analysed(100, 50, false);
    analysed.fillBgr(128, 128, 128);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(analysed.view, true, state));
    // The longer side of the analysed image is kept with the faces, as the measure from which
    // their boxes are scaled to another size.
    QCOMPARE(state.analysisSide, 100);

    TestImage full(200, 100, false);
    full.fillBgr(128, 128, 128);
    QVERIFY(FaceRetouching::applyFaceRetouching(faceParams(), full.view, true, state));
    const auto &applies = FakeFaceEngine::log().applies;
    // One engine call per face, each with a single face in it, which lets each face have its own
    // configuration. The calls come in the order of detection.
    QCOMPARE(int(applies.size()), 2);
    QCOMPARE(int(applies[0].faces.size()), 1);
    QCOMPARE(applies[0].faces[0].x, 20);
    QCOMPARE(applies[0].faces[0].y, 40);
    QCOMPARE(applies[0].faces[0].width, 60);
    QCOMPARE(applies[1].faces[0].x, 120);
    QCOMPARE(applies[0].width, 200);
    // Pixels of a face (below row 6) became darker; outside the faces they did not.
    QVERIFY(full.px8(40, 60)[1] < 128);
    QCOMPARE(int(full.px8(100, 60)[1]), 128);
    QCOMPARE(int(full.px8(40, 5)[1]), 128);
    // The analysed image's own face copy was not touched by the apply.
    QCOMPARE(int(analysed.px8(40, 30)[1]), 128);
}

void TestFaceGlue::onlyTheSwitchedFeatureReachesEachFace()
{
    FakeFaceEngine::script().detected = {detectedFace(10, 10, 40, 40)};
    // The recommendation asks for several features that the user has switched off. They must come
    // out as 0, or the engine would retouch things nobody chose.
    SFBConfiguration rec{};
    rec.skinSmoothingLevel = 200;
    rec.teethWhiteningLevel = 150;
    rec.blemishLevel = 90;
    rec.catchlightLevel = 33;
    FakeFaceEngine::script().recommendation = rec;
    TestImage img(64, 64, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(img.view, true, state));
    QVERIFY(FaceRetouching::applyFaceRetouching(catchlightOnly(50), img.view, true, state));
    const SFBConfiguration &c = FakeFaceEngine::log().applies.at(0).configuration;
    // The catchlight takes the slider's level as it is: 50 gives 127. Made relative to the
    // recommended 33 it would have been about 32.
    QCOMPARE(c.catchlightLevel, 127u);
    QCOMPARE(c.skinSmoothingLevel, 0u);
    QCOMPARE(c.teethWhiteningLevel, 0u);
    QCOMPARE(c.blemishLevel, 0u);
    QCOMPARE(c.mascaraLevel, 0u);

    // With smoothing on at 50 (level 127) the recommendation 200 becomes 198.
    VEKParams smooth = catchlightOnly(0);
    smooth.fbCatchlightOn = false;
    smooth.fbSmoothOn = true;
    smooth.fbSmooth = 50;
    QVERIFY(FaceRetouching::applyFaceRetouching(smooth, img.view, true, state));
    // The second apply reuses the analysis made above. With one face each apply logs one call, so
    // index 1 belongs to this one.
    QCOMPARE(FakeFaceEngine::log().applies.at(1).configuration.skinSmoothingLevel, 198u);
    // The tool group's switch gates the feature.
    smooth.bGroupSkin = false;
    QVERIFY(!FaceConfiguration::anyFeatureOn(smooth));
}

void TestFaceGlue::teethWhitenAtTheirDefaultWhateverTheRecommendation_data()
{
    QTest::addColumn<int>("recommended");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("expected");
    // Most faces are recommended no whitening: relative to 0 the default gave 0.
    QTest::newRow("recommended 0, slider 50") << 0 << 50 << 127;
    QTest::newRow("recommended 0, slider 100") << 0 << 100 << 254;
    QTest::newRow("recommended 0, slider 25") << 0 << 25 << 63;
    QTest::newRow("recommended 50, slider 50") << 50 << 50 << 127;
    QTest::newRow("recommended 200, slider 50") << 200 << 50 << 198;
    QTest::newRow("switched off") << 200 << 0 << 0;
}

// Teeth switched on at the default 50 get the middle level even on a face whose
// recommended whitening is 0; a higher recommendation still counts.
void TestFaceGlue::teethWhitenAtTheirDefaultWhateverTheRecommendation()
{
    QFETCH(int, recommended);
    QFETCH(int, slider);
    QFETCH(int, expected);
    SFBConfiguration rec{};
    rec.teethWhiteningLevel = uint32_t(recommended);
    VEKParams p = catchlightOnly(0);
    p.fbCatchlightOn = false;
    p.bGroupFace = true;
    // A slider of 0 is tested as a switched-off feature, so that row shows the switch winning over
    // a recommendation of 200.
    p.fbTeethOn = slider > 0;
    p.fbTeeth = slider;
    QCOMPARE(int(FaceConfiguration::forFace(p, rec).teethWhiteningLevel), expected);
}

void TestFaceGlue::noRecommendationsCombineALevelWithItself()
{
    FakeFaceEngine::script().detected = {detectedFace(10, 10, 40, 40)};
    FakeFaceEngine::script().recommendResult = SFB_ERROR;
    TestImage img(64, 64, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    // Failing recommendations do not fail the analysis. The face is kept, and only the pointer to
    // the recommendations stays null, which the apply has to cope with.
    QVERIFY(FaceRetouching::runFaceAnalysis(img.view, true, state));
    QVERIFY(!state.recommendations);
    VEKParams p = catchlightOnly(0);
    p.fbCatchlightOn = false;
    p.fbSmoothOn = true;
    p.fbSmooth = 50; // level 127
    QVERIFY(FaceRetouching::applyFaceRetouching(p, img.view, true, state));
    // Without a recommendation the slider's own level takes its place, so 127 is made relative to
    // 127 and the engine gets 126. The slight loss is expected here.
    QCOMPARE(FakeFaceEngine::log().applies.at(0).configuration.skinSmoothingLevel,
             FaceConfiguration::relativeLevel(127, 127));
}

void TestFaceGlue::withoutFacesTheBaseIsAppliedOnce()
{
    TestImage img(64, 64, false);
    img.fillBgr(128, 128, 128);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    // Finding no face counts as a successful analysis with an empty list, unlike a failed
    // detection, which returns false.
    QVERIFY(FaceRetouching::runFaceAnalysis(img.view, true, state)); // detect finds none (97)
    QCOMPARE(state.faceCount, 0);
    VEKParams p = faceParams();
    p.bMascara = true; // make-up is per face only: not in the base
    QVERIFY(FaceRetouching::applyFaceRetouching(p, img.view, true, state));
    const auto &applies = FakeFaceEngine::log().applies;
    QCOMPARE(int(applies.size()), 1);
    QVERIFY(applies[0].faces.empty());
    const SFBConfiguration base = FaceConfiguration::base(p);
    // Comparing the whole structure shows that the engine gets exactly the base settings, with
    // nothing added on the way.
    QVERIFY(std::memcmp(&applies[0].configuration, &base, sizeof base) == 0);
    QCOMPARE(base.mascaraLevel, 0u);
    QCOMPARE(base.skinSmoothingLevel, FaceConfiguration::level(true, p.fbSmooth));
    QCOMPARE(int(base.blushColor.r), 0);
    // No face box limits the change here, so even a pixel chosen at will gets darker. It only has
    // to lie below the top six rows.
    QVERIFY(img.px8(10, 10)[1] < 128);
}

// Pins the places and values of single configuration fields as the engine reads them. Each setting
// gets a value of its own or one outside its range, so a swapped field or a missing clamp shows
// up.
void TestFaceGlue::configurationBytesPerFace()
{
    VEKParams p = faceParams();
    p.fbSmoothMode = 5;     // clamped to 2
    p.fbSmoothType = 1;     // engine type 3
    p.fbSkinToningType = 9; // clamped to 5
    p.fbLipSharpType = 0;   // 1
    p.fbCatchlightMode = 4;
    p.colorBlush = 0xFF102030u;
    p.colorEyeshadow1 = 0xFF010203u;
    p.colorEyeshadow2 = 0xFF040506u;
    p.colorEyeshadow3 = 0xFF070809u;
    p.colorLipliner = 0xFFAABBCCu;
    p.bLipstick = true;
    p.iLipstick = 100;
    p.iMascaraOption1 = 3;
    p.iEyeshadowStyle = 2;
    SFBConfiguration start{};
    start.blushColor.reserved = 0x5A; // a byte the glue does not own stays
    const SFBConfiguration c = FaceConfiguration::forFace(p, start);
    // The offsets count bytes from the start of the structure. Values above an option's range end
    // at its highest, 5 becoming 2 at offset 4 and 9 becoming 5 at offset 28, while the types at 8
    // and 124 are renumbered for the engine.
    QCOMPARE(wordAt(c, 4), 2u);
    QCOMPARE(wordAt(c, 8), 3u);
    QCOMPARE(wordAt(c, 28), 5u);
    QCOMPARE(wordAt(c, 124), 1u);
    QCOMPARE(wordAt(c, 52), 4u);
    QCOMPARE(wordAt(c, 68), 3u);
    QCOMPARE(wordAt(c, 80), 2u);
    QCOMPARE(wordAt(c, 96), 255u);
    // The colour 0xFF102030 is stored as red, green, blue, and its top byte is dropped. The fourth
    // byte is the one set beforehand, so only three may be written.
    const uint8_t blush[4] = {0x10, 0x20, 0x30, 0x5A};
    QVERIFY(std::memcmp(bytesAt(c, 60), blush, 4) == 0);
    // The three eyeshadow colours lie in reverse order, the third first, three bytes each and
    // without a gap.
    const uint8_t shadows[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    QVERIFY(std::memcmp(bytesAt(c, 84), shadows, 9) == 0);
    const uint8_t lipliner[3] = {0xAA, 0xBB, 0xCC};
    QVERIFY(std::memcmp(bytesAt(c, 116), lipliner, 3) == 0);
}

void TestFaceGlue::replacingAFaceRenumbersAndDerivesBoxes()
{
    TestImage img(400, 300, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    // The ids 7, 9 and 4 are neither consecutive nor sorted, so the final 1, 2, 3 can only come
    // from renumbering.
    const VEK_FACE given[3] = {eyes(7, 50, 50, 90, 50), eyes(9, 200, 60, 240, 62),
                               eyes(4, 300, 100, 340, 100)};
    QVERIFY(FaceRetouching::runFaceAnalysis(img.view, true, state, given, 3));
    QCOMPARE(state.faceCount, 3);
    FaceList list;
    QVERIFY(FaceRetouching::getFaceList(state, &list));
    // This is a copy taken from the handed-out list. Changing it has no effect on the state until
    // replaceFace is called, which takes the place of the second face.
    VEK_FACE moved = list.at(1);
    moved.rightEye = {250, 70};
    const int createdBefore = FakeFaceEngine::log().created;
    QVERIFY(FaceRetouching::replaceFace(state, moved));
    // Replacing a face starts a fresh engine instance, exactly one more than before. Pointers got
    // from the earlier instance should not be kept across this call.
    QCOMPARE(FakeFaceEngine::log().created, createdBefore + 1);
    QVERIFY(FaceRetouching::getFaceList(state, &list));
    QCOMPARE(list.count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(int(list.at(i).id), i + 1);
        // The box is worked out again from the eyes now in the list, for each of the three faces
        // and not just the moved one. The id plays no part in that, hence 0.
        VEK_FACE derived =
            eyes(0, list.at(i).leftEye.x, list.at(i).leftEye.y, list.at(i).rightEye.x, list.at(i).rightEye.y);
        FaceGeometry::fromEyes(derived);
        QCOMPARE(list.at(i).x, derived.x);
        QCOMPARE(list.at(i).width, derived.width);
        QCOMPARE(list.at(i).angle, derived.angle);
    }
    QCOMPARE(list.at(1).rightEye.x, 250);
    QCOMPARE(list.at(1).rightEye.y, 70);
}

void TestFaceGlue::addedFacesAreNumberedAfterTheHighest()
{
    FakeFaceEngine::script().detected = {detectedFace(10, 10, 40, 40), detectedFace(60, 10, 40, 40)};
    TestImage img(128, 128, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(img.view, true, state));
    // Ids with a gap tell the two ways of numbering apart: counting the faces would give 3, while
    // going on from the highest gives 6.
    state.faces[0].id = 1;
    state.faces[1].id = 5;
    const VEK_FACE extra = eyes(0, 20, 80, 40, 80);
    QVERIFY(FaceRetouching::addEyeFaces(state, &extra, 1));
    QCOMPARE(state.faceCount, 3);
    QCOMPARE(state.faces[2].id, 6);
    // The added face came with eyes only, so this width shows that its box was derived when it was
    // added.
    QCOMPARE(state.faces[2].width, 44); // eye distance 20 x 2.2
}

void TestFaceGlue::handedOutFacesSurviveRedetection()
{
    FakeFaceEngine::script().detected = {detectedFace(10, 10, 40, 40)};
    FakeFaceEngine::script().landmarks = 30;
    TestImage img(128, 128, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(img.view, true, state));
    FaceList copy;
    QVERIFY(FaceRetouching::getFaceList(state, &copy));
    QCOMPARE(copy.count(), 1);
    // The landmarks are handed out as a copy, but the analysis pointer is cleared, because a
    // pointer into the engine's own data would dangle after the next detection.
    QVERIFY(copy.at(0).landmarks != nullptr);
    QVERIFY(copy.at(0).analysis == nullptr);
    // A new detection frees the engine's list; the copy stays readable.
    QVERIFY(FaceRetouching::detectFaces(state, img.view, true));
    // The fake puts a landmark's x at the box's left edge plus its index. Reading the last of the
    // 30 after the old list is gone shows that the whole array was copied.
    QCOMPARE(copy.at(0).landmarks[29].x, 10 + 29);
    const FaceList second = copy;
    // Copying a FaceList copies the landmarks too. Shared arrays would leave one list with freed
    // memory once the other had gone.
    QVERIFY(second.at(0).landmarks != copy.at(0).landmarks);
    FaceRetouching::resetFaceEngine(state);
    // The copies in this function are still alive here and do not count, as they hold none of the
    // engine's lists. Each engine created has been destroyed as well.
    QCOMPARE(FakeFaceEngine::log().liveLists, 0);
    QCOMPARE(FakeFaceEngine::log().destroyed, FakeFaceEngine::log().created);
}

void TestFaceGlue::failedAnalysisDropsTheFaces()
{
    FakeFaceEngine::script().detected = {detectedFace(10, 10, 40, 40)};
    FakeFaceEngine::script().analyseResult = SFB_ERROR;
    TestImage img(128, 128, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    // A failing analysis step still returns true: the photo is simply treated as one without
    // faces, and the list already detected is given back to the engine.
    QVERIFY(FaceRetouching::runFaceAnalysis(img.view, true, state));
    QCOMPARE(state.faceCount, 0);
    QCOMPARE(FakeFaceEngine::log().liveLists, 0);
    // A detection that fails outright (not "none found") leaves the photo without faces.
    FakeFaceEngine::script().detectResult = SFB_OUT_OF_MEMORY;
    QVERIFY(!FaceRetouching::runFaceAnalysis(img.view, true, state));
    // After the failed detection there are no faces to analyse, so calling this step on its own
    // reports failure too.
    QVERIFY(!FaceRetouching::analyseFaces(state, img.view, true));
}

void TestFaceGlue::otherDepthsFail()
{
    TestImage img(64, 64, false);
    // The helper uses depth 0 for 8 bits and 1 for 16, so 2 is neither. Retouching is enabled and
    // a creator is set, so the false below is not about the engine, whose absence would give true.
    img.view.depth = 2;
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(!FaceRetouching::applyFaceRetouching(faceParams(), img.view, true, state));
}

void TestFaceGlue::averagedChromaIsTheBlockMean_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("noise");
    // 3 x 3: the blocks hold four, two, two and one pixels.
    QTest::newRow("3 x 3 gradient") << 3 << 3 << false;
    // Every colour the noise gives, the whole 2 x 2 blocks and an odd right and bottom edge.
    QTest::newRow("37 x 23 noise") << 37 << 23 << true;
    QTest::newRow("64 x 8 noise") << 64 << 8 << true;
}

void TestFaceGlue::averagedChromaIsTheBlockMean()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, noise);
    TestImage img(width, height, false);
    // The colour is a pure function of the position, so the expected mean can be worked out again
    // without reading the image. The gradient's channels stay between 30 and 200, so none of them
    // wraps in a byte.
    auto rgbAt = [noise](int x, int y) {
        if (!noise)
            return std::array<int, 3>{30 + 50 * x, 200 - 40 * y, 60 + 20 * x + 30 * y};
        uint32_t v = uint32_t(x * 7919 + y * 104729) * 2654435761u;
        v ^= v >> 13;
        return std::array<int, 3>{int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255)};
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = rgbAt(x, y);
            uint8_t *p = img.px8(x, y);
            p[0] = uint8_t(c[2]);
            p[1] = uint8_t(c[1]);
            p[2] = uint8_t(c[0]);
        }
    FaceImage face;
    QVERIFY(face.fromRgb(img.view, true, FaceImage::Chroma::Averaged));
    // Each block is clipped at the right and bottom edge, and n counts the pixels really in it. In
    // the 3 x 3 image the block at the upper right holds (2, 0) and (2, 1), with blue 100 and 130
    // and a mean of 115.
    for (int cy = 0; cy < (height + 1) / 2; ++cy)
        for (int cx = 0; cx < (width + 1) / 2; ++cx) {
            int sum[3] = {0, 0, 0}, n = 0;
            for (int y = 2 * cy; y < std::min(height, 2 * cy + 2); ++y)
                for (int x = 2 * cx; x < std::min(width, 2 * cx + 2); ++x, ++n)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += rgbAt(x, y)[size_t(c)];
            // The mean is taken in RGB and only then turned into chroma. Adding n / 2 first rounds
            // to the nearest: a sum of 222 over four pixels gives 56 rather than 55.
            const int r = (sum[0] + n / 2) / n, g = (sum[1] + n / 2) / n, b = (sum[2] + n / 2) / n;
            const size_t at = size_t(cy) * size_t(face.stride(1)) + size_t(cx);
            QCOMPARE(int(face.plane(1)[at]), int(BFB_ColourCb(uint8_t(r), uint8_t(g), uint8_t(b))));
            QCOMPARE(int(face.plane(2)[at]), int(BFB_ColourCr(uint8_t(r), uint8_t(g), uint8_t(b))));
        }
    // Luma is per pixel either way.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = rgbAt(x, y);
            QCOMPARE(int(face.plane(0)[size_t(y) * size_t(face.stride(0)) + size_t(x)]),
                     int(BFB_ColourY(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]))));
        }
}

void TestFaceGlue::aViewReadsWhatACopyHolds_data()
{
    QTest::addColumn<QRect>("area");
    // The areas start at even positions, since one chroma sample serves two columns and two rows.
    // Their sizes may be odd, and the chroma is then rounded up: 9 columns need 5 samples.
    QTest::newRow("inside") << QRect(2, 4, 9, 7);
    QTest::newRow("to the right and bottom edges") << QRect(6, 2, 11, 13);
    QTest::newRow("the whole image") << QRect(0, 0, 17, 15);
}

void TestFaceGlue::aViewReadsWhatACopyHolds()
{
    QFETCH(QRect, area);
    TestImage img(17, 15, false);
    // The pattern varies from byte to byte, so an area read from a wrong offset would hardly
    // match.
    for (size_t i = 0; i < img.bytes.size(); ++i)
        img.bytes[i] = uint8_t(i * 37 + (i >> 3));
    FaceImage whole, copy, view;
    QVERIFY(whole.fromRgb(img.view, true, FaceImage::Chroma::Averaged));
    QVERIFY(copy.copyOf(whole, area));
    QVERIFY(view.viewOf(whole, area));
    QCOMPARE(view.width(), copy.width());
    QCOMPARE(view.height(), copy.height());
    for (int p = 0; p < 3; ++p) {
        const int w = p ? (area.width() + 1) / 2 : area.width(),
                  h = p ? (area.height() + 1) / 2 : area.height();
        // The picture part of each row is compared on its own, because a view and a copy need not
        // have the same stride.
        for (int y = 0; y < h; ++y)
            QVERIFY(std::memcmp(view.plane(p) + size_t(y) * size_t(view.stride(p)),
                                copy.plane(p) + size_t(y) * size_t(copy.stride(p)), size_t(w)) == 0);
    }
    // An area off the chroma grid or outside the image has no view.
    QVERIFY(!view.viewOf(whole, area.translated(1, 0)));
    QVERIFY(!view.viewOf(whole, QRect(area.x(), area.y(), 20, 4)));
}

void TestFaceGlue::regionsFollowTheFaces_data()
{
    QTest::addColumn<QRect>("face");  // in the analysed image, 100 x 50
    QTest::addColumn<QSize>("image"); // the image being corrected
    QTest::addColumn<QRect>("region");
    QTest::newRow("scaled and widened by a side")
        << QRect(20, 10, 10, 10) << QSize(400, 200) << QRect(40, 0, 120, 120);
    QTest::newRow("cut at the photo's edge") << QRect(0, 0, 10, 10) << QSize(400, 200) << QRect(0, 0, 80, 80);
    QTest::newRow("a small face still gets the engine's least")
        << QRect(50, 25, 4, 4) << QSize(100, 50) << QRect(20, 0, 64, 50);
}

void TestFaceGlue::regionsFollowTheFaces()
{
    // The box is scaled to the image and widened by its own side all round. In the first row, (20,
    // 10, 10, 10) at four times the size is (80, 40, 40, 40) and becomes (40, 0, 120, 120). For
    // the small face 12 pixels would be too few, so 64 are taken around its centre (52, 27), which
    // gives x = 20 and a height cut to the photo's 50.
    QFETCH(QRect, face);
    QFETCH(QSize, image);
    QFETCH(QRect, region);
    FakeFaceEngine::script().detected = {detectedFace(face.x(), face.y(), face.width(), face.height())};
    TestImage analysed(100, 50, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(analysed.view, true, state));
    const std::vector<FaceRegion> regions = FaceRetouching::faceRegions(state, image.width(), image.height());
    QCOMPARE(int(regions.size()), 1);
    QCOMPARE(regions[0].face, 0);
    QCOMPARE(regions[0].area, region);
    QCOMPARE(regions[0].imageSize, image);

    state.faceRetouchingEnabled = false;
    QVERIFY(FaceRetouching::faceRegions(state, image.width(), image.height()).empty());
    // Switched on again so that the next empty result is due to the freed list and not to the
    // switch.
    state.faceRetouchingEnabled = true;
    FaceRetouching::freeFaceList(state);
    QVERIFY(FaceRetouching::faceRegions(state, image.width(), image.height()).empty());
}

void TestFaceGlue::regionRetouchWritesBackOnlyTheEnginesChange()
{
    // One face near the top of a 100 x 50 analysis; corrected at 200 x 100 it
    // has the box (20, 2, 40, 40) and the region (0, 0, 100, 82).
    FakeFaceEngine::script().detected = {detectedFace(10, 1, 20, 20)};
    TestImage analysed(100, 50, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(analysed.view, true, state));
    const std::vector<FaceRegion> regions = FaceRetouching::faceRegions(state, 200, 100);
    QCOMPARE(int(regions.size()), 1);
    QCOMPARE(regions[0].area, QRect(0, 0, 100, 82));

    // A one-pixel red and blue checkerboard: sampled chroma would turn it into one colour.
    TestImage region(100, 82, false);
    for (int y = 0; y < 82; ++y)
        for (int x = 0; x < 100; ++x) {
            uint8_t *p = region.px8(x, y);
            const bool red = (x + y) % 2 == 0;
            p[0] = red ? 70 : 200;
            p[1] = red ? 60 : 70;
            p[2] = red ? 200 : 60;
        }
    // Serves both runs below, since the first one must leave the region exactly as it was.
    const std::vector<uint8_t> before = region.bytes;

    FakeFaceEngine::script().darken = false; // the engine changes nothing
    // Red and blue pixels share their averaged chroma here, so converting the planes back to RGB
    // would blur the pattern. It survives only if the engine's change is carried over to the
    // original pixels.
    QVERIFY(FaceRetouching::retouchFaceRegion(faceParams(), region.view, regions[0], true, state));
    QVERIFY(region.bytes == before);

    FakeFaceEngine::script().darken = true; // luma of the box lowered by 40
    QVERIFY(FaceRetouching::retouchFaceRegion(faceParams(), region.view, regions[0], true, state));
    const auto &applies = FakeFaceEngine::log().applies;
    QCOMPARE(applies.back().faces[0].x, 20); // the face in the region's coordinates
    QCOMPARE(applies.back().faces[0].y, 2);
    QCOMPARE(applies.back().width, 100);
    for (int y = 0; y < 82; ++y)
        for (int x = 0; x < 100; ++x) {
            // The box reaches from row 2 to row 41, but rows 2 to 5 belong to the spared top of
            // the photo. This region starts at the photo's corner, so its rows are also the
            // photo's rows.
            const bool changes = x >= 20 && x < 60 && y >= 6 && y < 42; // image rows 0 to 5 never
            for (int c = 0; c < 3; ++c) {
                const size_t i = size_t(y) * size_t(region.view.stride) + size_t(x) * 3 + size_t(c);
                const int d = int(region.bytes[i]) - int(before[i]);
                if (!changes)
                    QCOMPARE(d, 0);
                else
                    QVERIFY2(d == -40, // full range: a luma step is the same step in R, G and B
                             qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(d)));
            }
        }
}

void TestFaceGlue::allSkinRetouchesTheWholePhotoOnce()
{
    FakeFaceEngine::script().detected = {detectedFace(10, 10, 20, 20), detectedFace(60, 10, 20, 20)};
    // A man and a woman: each face has its own recommended smoothing.
    SFBConfiguration man{}, woman{};
    man.skinSmoothingLevel = 75;
    woman.skinSmoothingLevel = 140;
    FakeFaceEngine::script().recommendations = {man, woman};
    TestImage analysed(100, 50, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(analysed.view, true, state));
    const std::vector<FaceRegion> regions = FaceRetouching::faceRegions(state, 200, 100, true);
    QCOMPARE(int(regions.size()), 1);
    // The special value marks a region that belongs to no single face, so it must not be used as
    // an index into the face list.
    QCOMPARE(regions[0].face, int(FaceRegion::kAllFaces));
    QCOMPARE(regions[0].area, QRect(0, 0, 200, 100));

    TestImage photo(200, 100, true);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            uint16_t *p = photo.px16(x, y);
            p[0] = uint16_t(40000 + 37 * x + y);
            p[1] = uint16_t(30000 + 11 * y);
            p[2] = uint16_t(20000 + x * 3);
        }
    const std::vector<uint8_t> before = photo.bytes;
    // Noting the count beforehand makes the checks independent of anything logged earlier.
    const size_t appliesBefore = FakeFaceEngine::log().applies.size();
    VEKParams params = faceParams(); // smoothing at 50 over all skin: each face keeps its recommendation
    QVERIFY(FaceConfiguration::allSkin(params));
    QVERIFY(FaceRetouching::retouchFaceRegion(params, photo.view, regions[0], false, state));
    const auto &applies = FakeFaceEngine::log().applies;
    // One call for every face over all the skin (smoothed once), then each face on its own.
    QCOMPARE(applies.size(), appliesBefore + 3);
    const FakeFaceEngine::ApplyCall &body = applies[appliesBefore];
    QCOMPARE(int(body.faces.size()), 2);
    QCOMPARE(body.width, 200);
    QCOMPARE(body.configuration.skinSmoothingMode, 2u);
    const uint32_t slider = FaceConfiguration::level(true, params.fbSmooth);
    // The body pass has one configuration for both faces, and its smoothing follows the 75, here
    // both the first and the lower recommendation. With the slider at 127 that gives 74, while the
    // second face gets 138 in its own pass.
    QCOMPARE(body.configuration.skinSmoothingLevel, FaceConfiguration::relativeLevel(75, slider));
    const uint32_t own[2] = {FaceConfiguration::relativeLevel(75, slider),
                             FaceConfiguration::relativeLevel(140, slider)};
    for (int i = 0; i < 2; ++i) {
        const FakeFaceEngine::ApplyCall &face = applies[appliesBefore + 1 + size_t(i)];
        QCOMPARE(int(face.faces.size()), 1);
        QCOMPARE(face.configuration.skinSmoothingMode, 1u);
        QCOMPARE(face.configuration.skinSmoothingLevel, own[i]);
    }
    // Outside the two (scaled) face boxes every bit stays.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // The boxes (10, 10, 20, 20) and (60, 10, 20, 20) are doubled to the photo's size.
            // Comparing all 6 bytes of a pixel also catches a change in the low bits, which a trip
            // through 8-bit planes would cause.
            const bool inFace = y >= 20 && y < 60 && ((x >= 20 && x < 60) || (x >= 120 && x < 160));
            if (!inFace)
                QVERIFY(std::memcmp(photo.px16(x, y),
                                    before.data() + size_t(y) * size_t(photo.view.stride) + size_t(x) * 6,
                                    6) == 0);
        }
}

void TestFaceGlue::failedApplyWritesNothingBack_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("out of memory") << int(SFB_OUT_OF_MEMORY) << false;
    QTest::newRow("failure") << int(SFB_ERROR) << false;
    // A partly done apply counts as success, and what the engine did manage is written back.
    QTest::newRow("partly done") << int(SFB_PARTLY_DONE) << true;
}

void TestFaceGlue::failedApplyWritesNothingBack()
{
    QFETCH(int, result);
    QFETCH(bool, succeeds);
    FakeFaceEngine::script().detected = {detectedFace(10, 10, 20, 20)};
    TestImage analysed(100, 50, false);
    FaceEngineState state;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(analysed.view, true, state));
    const std::vector<FaceRegion> regions = FaceRetouching::faceRegions(state, 100, 50);
    QCOMPARE(int(regions.size()), 1);
    // The image passed in must have the size of the region's area, so it is taken from there and
    // not written as a number.
    TestImage region(regions[0].area.width(), regions[0].area.height(), false);
    std::fill(region.bytes.begin(), region.bytes.end(), uint8_t(150));
    const std::vector<uint8_t> before = region.bytes;
    FakeFaceEngine::script().applyResult = result;
    QCOMPARE(FaceRetouching::retouchFaceRegion(faceParams(), region.view, regions[0], true, state), succeeds);
    // One line covers both outcomes: the bytes must differ after a success and be untouched after
    // a failure.
    QCOMPARE(region.bytes != before, succeeds);
}

// The guiless main needs no display. The moc output is included below because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFaceGlue)
#include "tst_faceglue.moc"
