// The core taking an image: processing sizes and factors, the bound pixel
// operations, NV21 worked as NV12 and handed back in its own order, and the
// colour filters run in bands on the worker pool.

#include <QtTest>

#include <cstring>
#include <random>

#include "countingallocator.h"
#include "faceengine/core/bfbcolourfilter.h"
#include "faceengine/core/bfbimagesetup.h"
#include "faceengine/core/sfbengineops.h"
#include "ownedimage.h"

// Each test builds a fresh engine on a counting allocator and hands its core an image that the
// test owns. Some tests call BFB_SelectImageOps directly and read the sizes, factors and function
// pointers it leaves in the core. Others run BFB_SetImage, which filters the image in place, and
// compare the planes with a saved copy, a second image or a direct BFB_FilterRows call. Random
// pixels come from fixed seeds, so a failing run can be repeated exactly.
Q_DECLARE_METATYPE(SFBPixelFormat)

namespace
{

// The tests reach past the engine handle to its inner core. The destructor body runs before alloc
// is destroyed, so SFB_Destroy still has a live allocator to give its blocks back to.
struct Core {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    Core() { SFB_CreateWithAllocator(alloc.get(), &engine); }
    ~Core() { SFB_Destroy(engine); }
    BFBCore *get() { return engine->core; }
};

// The generator's output for a given seed is fixed by the C++ standard, so images of the same
// layout filled with the same seed hold the same bytes.
void randomise(OwnedImage &img, unsigned seed)
{
    std::mt19937 rng(seed);
    for (auto &plane : img.bytes)
        for (uint8_t &b : plane)
            b = uint8_t(rng());
}

// NV12 <-> NV21: the same picture with each chroma pair swapped.
void swapPairs(OwnedImage &img)
{
    // Only plane 1, the interleaved chroma, is touched. Swapping twice restores the original, and
    // the i + 1 bound leaves an odd last byte where it is.
    for (size_t i = 0; i + 1 < img.bytes[1].size(); i += 2)
        std::swap(img.bytes[1][i], img.bytes[1][i + 1]);
}

} // namespace

class TestFaceImageSetup : public QObject
{
    Q_OBJECT

  private slots:
    void sizesFactorsAndThreshold_data();
    void sizesFactorsAndThreshold();
    void operationsBoundByFormat_data();
    void operationsBoundByFormat();
    void modeOneAndModeTwelve();
    void greyscaleModeSetsEveryChromaTo128();
    void nv21ComesBackInItsOwnOrder();
    void bandsLeaveNoSeam();
    void identityModeKeepsInGamutPixels();
};

void TestFaceImageSetup::sizesFactorsAndThreshold_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // Both sizes come out even: 999 x 333 works at 998 x 332, and its small height 333 * 320 / 999
    // = 106.7 becomes 106.
    QTest::addColumn<QList<int>>("sizes"); // work w, h, small w, h
    // Factors are ratios in 1/1024 units, cut down to whole numbers: image over work size, image
    // over small size, then work over image, each as x and y. For width 2000 that is 2000 * 1024 /
    // 1024 = 2000, 2000 * 1024 / 320 = 6400 and 1024 * 1024 / 2000 = 524.
    QTest::addColumn<QList<int>>("factors");
    QTest::addColumn<int>("threshold");
    QTest::newRow("2000 x 1000") << 2000 << 1000 << QList<int>{1024, 512, 320, 160}
                                 << QList<int>{2000, 2000, 6400, 6400, 524, 524} << 50;
    QTest::newRow("999 x 333") << 999 << 333 << QList<int>{998, 332, 320, 106}
                               << QList<int>{1025, 1027, 3196, 3216, 1022, 1020} << 33;
}

void TestFaceImageSetup::sizesFactorsAndThreshold()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, factors);
    QFETCH(int, threshold);
    Core c;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, w, h);
    QCOMPARE(BFB_SelectImageOps(c.get(), nullptr, nullptr, &img.image, nullptr, 0), SFB_OK);
    BFBCore *core = c.get();
    QCOMPARE(QList<int>(
                 {int(core->analysisWidth), int(core->analysisHeight), core->smallWidth, core->smallHeight}),
             sizes);
    QList<int> got;
    for (uint32_t f : core->scale)
        got << int(f);
    QCOMPARE(got, factors);
    QCOMPARE(core->regionThreshold, threshold);
    QCOMPARE(core->imageState, 1);
    QCOMPARE(core->ownsSmall, 1);
    // A progress function must be in place even though each pointer passed above, apart from the
    // core and the image, was null.
    QVERIFY(core->progress != nullptr);
}

void TestFaceImageSetup::operationsBoundByFormat_data()
{
    // This column type works in QFETCH because of the metatype declaration at the top.
    QTest::addColumn<SFBPixelFormat>("format");
    QTest::addColumn<int>("result");
    // In the packed formats luma shares its plane with chroma, so luma steps two bytes per pixel
    // and needs the 422 variants of the operations.
    QTest::addColumn<bool>("packed");
    QTest::newRow("4:4:4") << SFBPixelFormat(SFB_FORMAT_YCBCR444_PLANAR) << 0 << false;
    QTest::newRow("YUYV") << SFBPixelFormat(SFB_FORMAT_YUYV) << 0 << true;
    QTest::newRow("UYVY") << SFBPixelFormat(SFB_FORMAT_UYVY) << 0 << true;
    QTest::newRow("4:2:2") << SFBPixelFormat(SFB_FORMAT_YCBCR422_PLANAR) << 0 << false;
    QTest::newRow("NV12") << SFBPixelFormat(SFB_FORMAT_NV12) << 0 << false;
    QTest::newRow("4:2:0") << SFBPixelFormat(SFB_FORMAT_YCBCR420_PLANAR) << 0 << false;
    QTest::newRow("grey") << SFBPixelFormat(SFB_FORMAT_GREY) << int(SFB_UNSUPPORTED_FORMAT) << false;
}

void TestFaceImageSetup::operationsBoundByFormat()
{
    QFETCH(SFBPixelFormat, format);
    QFETCH(int, result);
    QFETCH(bool, packed);
    Core c;
    OwnedImage img(format, 128, 96);
    QCOMPARE(BFB_SelectImageOps(c.get(), nullptr, nullptr, &img.image, nullptr, 0), result);
    BFBCore *core = c.get();
    // A refused format must leave getPixel null, and the checks on the other operations are then
    // skipped.
    QCOMPARE(core->getPixel != nullptr, result == 0);
    if (result != 0)
        return;
    QVERIFY(core->blendLighten == (packed ? BFB_BlendLighten422 : BFB_BlendLighten));
    QVERIFY(core->mirrorSimilarity == (packed ? BFB_MirrorSimilarity422 : BFB_MirrorSimilarity));
    QVERIFY(core->compareLuma == (packed ? BFB_CompareLuma422 : BFB_CompareLuma));
}

void TestFaceImageSetup::modeOneAndModeTwelve()
{
    Core c;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 128, 96);
    randomise(img, 1);
    const std::vector<uint8_t> before = img.bytes[1];
    // Mode 1 is a valid request with no work in it. It has its own result code and must not set
    // the usage bit, whereas mode 12 is an error. The chroma comparison afterwards covers both
    // calls.
    QCOMPARE(BFB_SetImage(c.get(), &img.image, 1), SFB_NOTHING_TO_DO);
    QCOMPARE(c.get()->usageBits & BFB_USAGE_SET_IMAGE, 0u);
    QCOMPARE(BFB_SetImage(c.get(), &img.image, 12), SFB_INVALID_ARGUMENT);
    QCOMPARE(img.bytes[1], before);
    OwnedImage grey(SFB_FORMAT_GREY, 128, 96);
    QCOMPARE(BFB_SetImage(c.get(), &grey.image, 0), SFB_UNSUPPORTED_FORMAT);
}

void TestFaceImageSetup::greyscaleModeSetsEveryChromaTo128()
{
    Core c;
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 130, 250);
    randomise(img, 2);
    // Mid luma keeps the round trip through RGB inside 0..255.
    std::fill(img.bytes[0].begin(), img.bytes[0].end(), uint8_t(128));
    QCOMPARE(BFB_SetImage(c.get(), &img.image, 4), SFB_OK);
    // A 130 x 250 image in 4:2:0 has chroma planes of 65 x 125 samples, which gives the loop
    // limits.
    for (int plane : {1, 2})
        for (int r = 0; r < 125; ++r)
            for (int k = 0; k < 65; ++k)
                QCOMPARE(img.at(plane, r, k), uint8_t(128));
    QCOMPARE(c.alloc.liveBlocks(), 2); // the pool is gone again
}

void TestFaceImageSetup::nv21ComesBackInItsOwnOrder()
{
    // Both images start as the same picture, so filtering must give the same picture whichever
    // chroma order it arrived in. Undoing the swap at the end allows a plain byte comparison with
    // the NV12 result.
    for (uint32_t mode : {0u, 3u, 6u, 11u}) {
        Core c;
        OwnedImage nv12(SFB_FORMAT_NV12, 96, 64), nv21(SFB_FORMAT_NV21, 96, 64);
        randomise(nv12, 3);
        nv21.bytes[0] = nv12.bytes[0];
        nv21.bytes[1] = nv12.bytes[1];
        swapPairs(nv21);
        QCOMPARE(BFB_SetImage(c.get(), &nv12.image, mode), SFB_OK);
        QCOMPARE(BFB_SetImage(c.get(), &nv21.image, mode), SFB_OK);
        QCOMPARE(nv21.image.format, SFB_FORMAT_NV21);
        // The working conversion has to be undone before BFB_SetImage returns: the format field
        // reads NV21 again and the flag is clear.
        QCOMPARE(c.get()->imageConverted, 0);
        swapPairs(nv21);
        QCOMPARE(nv21.bytes[0], nv12.bytes[0]);
        QCOMPARE(nv21.bytes[1], nv12.bytes[1]);
    }
}

void TestFaceImageSetup::bandsLeaveNoSeam()
{
    // 250 rows make bands 0-99, 100-199, 200-249; the pooled result equals one
    // pass over all rows.
    for (SFBPixelFormat f : {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_YUYV, SFB_FORMAT_YCBCR422_PLANAR}) {
        // The band edges at rows 100 and 200 are even, so in 4:2:0 no chroma row is shared by two
        // bands. The direct call filters rows 0 to 250 in one go on this thread and serves as the
        // reference.
        Core c;
        OwnedImage pooled(f, 64, 250), direct(f, 64, 250);
        randomise(pooled, 4);
        for (int i = 0; i < 3; ++i)
            direct.bytes[i] = pooled.bytes[i];
        QCOMPARE(BFB_SetImage(c.get(), &pooled.image, 8), SFB_OK);
        BFB_FilterRows(&direct.image, 8, 0, 250);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(pooled.bytes[i], direct.bytes[i]);
    }
}

void TestFaceImageSetup::identityModeKeepsInGamutPixels()
{
    Core c;
    OwnedImage img(SFB_FORMAT_YCBCR444_PLANAR, 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Luma runs from 80 to 143, Cb from 118 to 133 and Cr from 120 to 127. These near-grey
            // colours stay inside 0..255 as RGB, so clipping cannot change them and only rounding
            // is left, hence the tolerance of 1.
            img.at(0, y, x) = uint8_t(80 + x);
            img.at(1, y, x) = uint8_t(118 + y / 4);
            img.at(2, y, x) = uint8_t(120 + x / 8);
        }
    std::vector<uint8_t> before[3] = {img.bytes[0], img.bytes[1], img.bytes[2]};
    QCOMPARE(BFB_SetImage(c.get(), &img.image, 0), SFB_OK);
    for (int p = 0; p < 3; ++p)
        for (size_t i = 0; i < before[p].size(); ++i)
            QVERIFY2(qAbs(int(img.bytes[p][i]) - int(before[p][i])) <= 1,
                     qPrintable(QStringLiteral("plane %1 at %2: %3 became %4")
                                    .arg(p)
                                    .arg(i)
                                    .arg(before[p][i])
                                    .arg(img.bytes[p][i])));
}

// Supplies a QCoreApplication without any GUI, so the tests run on machines with no display.
QTEST_GUILESS_MAIN(TestFaceImageSetup)
#include "tst_faceimagesetup.moc"
