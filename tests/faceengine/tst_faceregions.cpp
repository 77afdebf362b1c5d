// The engine's pixel machinery on tiny images: readers, region operations,
// RGB conversion, copies and scaling, crops, region transfer and resampling.

#include <QtTest>

#include <cstring>

#include "countingallocator.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbresample.h"
#include "faceengine/image/bfbscale.h"
#include "ownedimage.h"

// Builds tiny images whose bytes encode their own position, runs one engine pixel function on
// them, and compares single output bytes with values worked out by hand. OwnedImage supplies the
// source, mask and target pixels, while Held pairs a counting allocator with an image the engine
// fills, so results are released and allocations can be counted. The tests share no state; those
// with a matching _data slot run once per row of its table. The declaration below lets
// SFBPixelFormat travel through such a table and has to stand at global scope.
Q_DECLARE_METATYPE(SFBPixelFormat)

namespace
{

// Plane 0 byte k of row r is r * 16 + k (a value that names its position).
void numberPlane0(OwnedImage &img)
{
    // The loop covers the whole stride, padding included. Values stay unique only while the stride
    // is at most 16 and there are at most 16 rows: byte 16 of row 0 would equal byte 0 of row 1,
    // and row 16 wraps back to 0.
    for (int r = 0; r < img.image.height; ++r)
        for (int k = 0; k < img.image.planes[0].stride; ++k)
            img.at(0, r, k) = uint8_t(r * 16 + k);
}

// Owns whatever the engine allocates into image. The destructor body runs before the members are
// destroyed, so the allocator still exists when the planes are given back. The image starts zeroed
// because a refused call may leave it unfilled, and it is still passed to BFB_FreeImage then.
struct Held {
    CountingAllocator alloc;
    SFBImage image{};
    ~Held() { BFB_FreeImage(alloc.get(), &image); }
};

} // namespace

// Qt Test runs the private slots as test functions; a slot ending in _data only fills the table
// for the slot of the same name.
class TestFaceRegions : public QObject
{
    Q_OBJECT

  private slots:
    void packedAndSemiPlanarReadersTakeThePairsChroma();
    void similarityOfMirroredPatches_data();
    void similarityOfMirroredPatches();
    void lightenOnlyBrightensAndNeedsMaskAndStrength();
    void rgbConversion_data();
    void rgbConversion();
    void scaleImageMaxSizes_data();
    void scaleImageMaxSizes();
    void wideTargetMakesASameSizeCopy();
    void sameSizeCopyKeepsEveryPlaneByte_data();
    void sameSizeCopyKeepsEveryPlaneByte();
    void threeByThreeToTwoByTwoPicks();
    void cropSnapsSubsampledSidesToEven();
    void cropPastTheEdgeAllocatesNothing();
    void extractWholeChromaPlane();
    void cropPatchCopiesAroundTheCentreAndFillsOutside();
    void rotateGray_data();
    void rotateGray();
    void putPatchWeights();
    void resampleTakesEverySecondPixel();
    void resampleAllocSizes_data();
    void resampleAllocSizes();
};

void TestFaceRegions::packedAndSemiPlanarReadersTakeThePairsChroma()
{
    OwnedImage yuyv(SFB_FORMAT_YUYV, 4, 2);
    numberPlane0(yuyv);
    uint8_t out[3];
    // Pixel (1, 1) is the second of its pair. Row 1 starts with bytes 16 to 19 as Y, Cb, Y, Cr, so
    // its luma is 18 and it shares 17 and 19 with its left neighbour.
    BFB_GetPixel_YUYV(&yuyv.image, 1, 1, out);
    QCOMPARE(QList<int>({out[0], out[1], out[2]}), QList<int>({16 + 2, 16 + 1, 16 + 3}));
    // The same bytes are now read in the other packing order, whatever format the image carries.
    // Pixel 3 lies in the pair at bytes 4 to 7, read as Cb, Y, Cr, Y: luma 7, chroma 4 and 6.
    BFB_GetPixel_UYVY(&yuyv.image, 3, 0, out);
    QCOMPARE(QList<int>({out[0], out[1], out[2]}), QList<int>({7, 4, 6}));

    OwnedImage nv12(SFB_FORMAT_NV12, 8, 4);
    for (int k = 0; k < 8; ++k)
        nv12.at(1, 1, k) = uint8_t(100 + k);
    // Chroma is halved both ways: pixel (5, 3) belongs to chroma row 1, pair 2, which is bytes 4
    // and 5 of that row. Luma is not checked here.
    BFB_GetPixel_NV12(&nv12.image, 5, 3, out);
    QCOMPARE(out[1], uint8_t(104));
    QCOMPARE(out[2], uint8_t(105));
}

void TestFaceRegions::similarityOfMirroredPatches_data()
{
    QTest::addColumn<int>("pattern");
    // Acts as a switch only: 0 gives the second rectangle no width, and other values leave it 5
    // wide.
    QTest::addColumn<int>("widthB");
    QTest::addColumn<int>("expected");
    QTest::newRow("a symmetric patch and its mirror") << 0 << 6 << 1024;
    QTest::newRow("two flat patches of one value") << 1 << 6 << 1024;
    QTest::newRow("zero-width rectangle") << 0 << 0 << 0;
}

void TestFaceRegions::similarityOfMirroredPatches()
{
    QFETCH(int, pattern);
    QFETCH(int, widthB);
    QFETCH(int, expected);
    // In pattern 0, columns 0 to 5 of row 0 hold 80, 40, 0, 40, 80 and 127. Column 5 breaks the
    // symmetry, so a comparison reaching one column too far would lower the score. The largest
    // value, 187 in row 3, still fits a byte.
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 12, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            img.at(0, y, x) =
                pattern == 1 ? 90 : uint8_t(40 * std::abs(x % 6 - 2) + 20 * y + (x % 6 == 5 ? 7 : 0));
    // Columns 0..4 of each half are symmetric about column 2; compare a 5-wide
    // rectangle with itself read backwards.
    const BFBRect a{0, 0, 5, 4}, b{0, 0, widthB == 0 ? 0 : 5, 4};
    // 1024 is the score expected for an exact mirror match, also for flat patches that have no
    // contrast to compare. An empty rectangle must score 0.
    QCOMPARE(BFB_MirrorSimilarity(nullptr, &img.image, &a, &b), expected);
    // Equal sums compare as "not brighter".
    QCOMPARE(BFB_CompareLuma(nullptr, &img.image, &a, &a), 1);
}

void TestFaceRegions::lightenOnlyBrightensAndNeedsMaskAndStrength()
{
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 8, 8, 100);
    OwnedImage patch(SFB_FORMAT_GREY, 2, 2, 200), mask(SFB_FORMAT_GREY, 2, 2, 255),
        none(SFB_FORMAT_GREY, 2, 2, 0);
    const BFBRect rect{2, 2, 4, 4};
    // First an all-zero mask at full strength, then a full mask at zero strength. Either alone
    // must leave the luma untouched, and both run before the real blend so that the plane is still
    // uniformly 100.
    BFB_BlendLighten(nullptr, &img.image, &patch.image, &none.image, &rect, 256);
    BFB_BlendLighten(nullptr, &img.image, &patch.image, &mask.image, &rect, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(img.at(0, y, x), uint8_t(100));
    // The blend moves the pixel towards 173 without quite reaching it: (73 x 255 x 256) >> 16 is
    // 72, so 172 is expected. Pixel (2, 2) lies inside the rectangle but outside the centred 2 x 2
    // patch, so it keeps 100.
    BFB_BlendLighten(nullptr, &img.image, &patch.image, &mask.image, &rect, 256);
    // Placed centred: columns and rows 3 and 4. s = 300: t = 45 + (210 * 40000 >> 16) = 173.
    QCOMPARE(img.at(0, 3, 3), uint8_t(100 + ((73u * 255 * 256) >> 16)));
    QCOMPARE(img.at(0, 2, 2), uint8_t(100));
}

void TestFaceRegions::rgbConversion_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("cb");
    QTest::addColumn<int>("cr");
    QTest::addColumn<QList<int>>("rgb");
    QTest::newRow("mid grey") << 128 << 128 << 128 << QList<int>{128, 128, 128};
    // Red would overshoot and is held at 255. Green drops by about 0.714 x 127, from 255 to 164,
    // and blue stays at 255 because Cb is neutral.
    QTest::newRow("white with full red difference clamps") << 255 << 128 << 255 << QList<int>{255, 164, 255};
    QTest::newRow("black") << 0 << 128 << 128 << QList<int>{0, 0, 0};
}

void TestFaceRegions::rgbConversion()
{
    QFETCH(int, y);
    QFETCH(int, cb);
    QFETCH(int, cr);
    QFETCH(QList<int>, rgb);
    OwnedImage src(SFB_FORMAT_YCBCR444_PLANAR, 2, 2);
    std::fill(src.bytes[0].begin(), src.bytes[0].end(), uint8_t(y));
    std::fill(src.bytes[1].begin(), src.bytes[1].end(), uint8_t(cb));
    std::fill(src.bytes[2].begin(), src.bytes[2].end(), uint8_t(cr));
    // Prefilled with 9 so that a write to the unused fourth byte would show.
    OwnedImage dst(SFB_FORMAT_RGBX32, 2, 2, 9);
    QCOMPARE(BFB_ConvertToRGB(&src.image, &dst.image), SFB_OK);
    // Bytes 4 to 6 of row 1 are the last pixel, so the conversion has to step correctly through
    // both columns and rows.
    QCOMPARE(QList<int>({dst.at(0, 1, 4), dst.at(0, 1, 5), dst.at(0, 1, 6)}), rgb);
    QCOMPARE(dst.at(0, 1, 7), uint8_t(9)); // the fourth byte is never written
    // The destination is 3 wide and the source 2, so the call must be refused.
    OwnedImage other(SFB_FORMAT_RGB24, 3, 2);
    QCOMPARE(BFB_ConvertToRGB(&src.image, &other.image), SFB_INVALID_ARGUMENT);
}

void TestFaceRegions::scaleImageMaxSizes_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("tw");
    QTest::addColumn<int>("th");
    QTest::newRow("1000 x 500") << 1000 << 500 << 640 << 640 << 320;
    // 333 x 640 / 1001 is 212.7, cut to 212, which is already even. In the next row 500 x 640 /
    // 1001 is 319.7, cut to 319 and then raised to 320.
    QTest::newRow("1001 x 333") << 1001 << 333 << 640 << 640 << 212;
    QTest::newRow("500 x 1001: odd width rounded up") << 500 << 1001 << 640 << 320 << 640;
    // Nothing is scaled here, so the odd height 479 survives; evening out applies only to computed
    // sizes.
    QTest::newRow("longer side at the limit") << 640 << 479 << 640 << 640 << 479;
}

void TestFaceRegions::scaleImageMaxSizes()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, limit);
    QFETCH(int, tw);
    QFETCH(int, th);
    OwnedImage src(SFB_FORMAT_YCBCR420_PLANAR, w, h);
    // Marks the last luma pixel, which is looked up again when the row asks for no scaling.
    src.at(0, h - 1, w - 1) = 3;
    Held out;
    QCOMPARE(BFB_ScaleImageMax(out.alloc.get(), &src.image, uint32_t(limit), &out.image), SFB_OK);
    QCOMPARE(out.image.width, tw);
    QCOMPARE(out.image.height, th);
    QCOMPARE(out.image.format, SFB_FORMAT_YCBCR420_PLANAR);
    if (tw == w) // a same-size copy keeps every byte
        QCOMPARE(out.image.planes[0].data[int64_t(h - 1) * out.image.planes[0].stride + w - 1], uint8_t(3));
    QCOMPARE(BFB_ScaleImageMax(out.alloc.get(), &src.image, 0, &out.image), SFB_INVALID_ARGUMENT);
}

void TestFaceRegions::wideTargetMakesASameSizeCopy()
{
    OwnedImage src(SFB_FORMAT_NV12, 10, 6);
    numberPlane0(src);
    Held out;
    // The target is as wide as the source, so the requested height of 2 is ignored and all 6 rows
    // arrive.
    QCOMPARE(BFB_CopyImage(out.alloc.get(), &src.image, 10, 2, &out.image), SFB_OK);
    QCOMPARE(out.image.height, 6);
    QCOMPARE(out.image.planes[0].data[5 * out.image.planes[0].stride + 9], uint8_t(5 * 16 + 9));
}

void TestFaceRegions::sameSizeCopyKeepsEveryPlaneByte_data()
{
    QTest::addColumn<SFBPixelFormat>("format");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("I420, odd height") << SFB_FORMAT_YCBCR420_PLANAR << 8 << 7;
    QTest::newRow("I420, odd width and height") << SFB_FORMAT_YCBCR420_PLANAR << 9 << 5;
    QTest::newRow("NV12, odd height") << SFB_FORMAT_NV12 << 10 << 3;
    QTest::newRow("I422, odd width") << SFB_FORMAT_YCBCR422_PLANAR << 7 << 4;
}

// A copy at the source's size (a target at least as wide) holds every sample of
// every plane, the last chroma row of an odd height included: new blocks are
// filled with a byte no source sample has, so a sample left out shows.
void TestFaceRegions::sameSizeCopyKeepsEveryPlaneByte()
{
    QFETCH(SFBPixelFormat, format);
    QFETCH(int, w);
    QFETCH(int, h);
    OwnedImage src(format, w, h);
    // Supplies the plane count and the row counts, so the loops below fit both the three-plane and
    // the two-plane formats.
    BFBPlaneGeometry g{};
    QVERIFY(BFB_PlaneGeometry(format, w, h, &g));
    // Values run from 1 to 200 and so never equal the 0xEE filler. The shift of 40 per plane makes
    // plane 1 start at 41 and plane 2 at 81, so swapped planes would show as well.
    for (int i = 0; i < g.planes; ++i)
        for (size_t k = 0; k < src.bytes[i].size(); ++k)
            src.bytes[i][k] = uint8_t(1 + (k + 40 * size_t(i)) % 200);
    Held out;
    // Has to come before the copy, since it affects only blocks allocated afterwards.
    out.alloc.fillNewBlocks(0xEE);
    QCOMPARE(BFB_CopyImage(out.alloc.get(), &src.image, w + 2, h, &out.image), SFB_OK);
    QCOMPARE(out.image.width, w);
    QCOMPARE(out.image.height, h);
    for (int i = 0; i < g.planes; ++i) {
        const size_t rows = i == 0 ? g.rows0 : g.rowsC;
        // Checked first because the comparison below takes whole strides, and differing strides
        // would misalign the rows.
        QCOMPARE(out.image.planes[i].stride, src.image.planes[i].stride);
        const std::vector<uint8_t> copied(
            out.image.planes[i].data, out.image.planes[i].data + rows * size_t(out.image.planes[i].stride));
        QCOMPARE(copied, src.bytes[i]);
    }
}

void TestFaceRegions::threeByThreeToTwoByTwoPicks()
{
    OwnedImage src(SFB_FORMAT_RGB24, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                src.at(0, y, 3 * x + c) = uint8_t(10 * y + x);
    Held out;
    // Target position 1 maps to 1 x 3 / 2, cut to 1, on both axes. Source row 2 and column 2 are
    // therefore skipped, and the results are exact source values rather than averages.
    QCOMPARE(BFB_CopyImage(out.alloc.get(), &src.image, 2, 2, &out.image), SFB_OK);
    auto px = [&](int x, int y) { return out.image.planes[0].data[y * out.image.planes[0].stride + 3 * x]; };
    QCOMPARE(QList<int>({px(0, 0), px(1, 0), px(0, 1), px(1, 1)}), QList<int>({0, 1, 10, 11}));
}

void TestFaceRegions::cropSnapsSubsampledSidesToEven()
{
    OwnedImage src(SFB_FORMAT_YCBCR420_PLANAR, 16, 16);
    numberPlane0(src);
    src.at(1, 2, 1) = 77; // chroma of block (2, 4)
    Held out;
    // Position and size are each rounded down to even: (3, 5) becomes (2, 4) and 9 x 7 becomes 8 x
    // 6. Luma then starts at 4 x 16 + 2 = 66, and chroma at row 2, byte 1, so the planes stay
    // aligned.
    const BFBRect rect{3, 5, 9, 7};
    QCOMPARE(BFB_CropImage(out.alloc.get(), &rect, &src.image, &out.image), SFB_OK);
    QCOMPARE(out.image.width, 8);
    QCOMPARE(out.image.height, 6);
    QCOMPARE(out.image.planes[0].data[0], uint8_t(4 * 16 + 2));
    QCOMPARE(out.image.planes[1].data[0], uint8_t(77));
}

void TestFaceRegions::cropPastTheEdgeAllocatesNothing()
{
    OwnedImage src(SFB_FORMAT_YCBCR420_PLANAR, 16, 16);
    Held out;
    // 10 + 7 is one past the width of 16. Rounded down to 6 the width would fit, so the refusal
    // shows that the rectangle is checked as given, before any snapping, and before memory is
    // requested.
    const BFBRect rect{10, 0, 7, 4};
    QCOMPARE(BFB_CropImage(out.alloc.get(), &rect, &src.image, &out.image), SFB_INVALID_ARGUMENT);
    QCOMPARE(out.alloc.allocateCalls(), 0);
}

void TestFaceRegions::extractWholeChromaPlane()
{
    OwnedImage src(SFB_FORMAT_YCBCR420_PLANAR, 8, 6);
    for (size_t i = 0; i < src.bytes[1].size(); ++i)
        src.bytes[1][i] = uint8_t(50 + i);
    OwnedImage grey(SFB_FORMAT_GREY, 4, 3);
    // A null rectangle selects the whole plane: the 8 x 6 image has 4 x 3 chroma samples, matching
    // the grey target exactly.
    BFB_ExtractRegionPlanes(&src.image, 1, nullptr, &grey.image);
    QCOMPARE(grey.bytes[0], src.bytes[1]);
}

void TestFaceRegions::cropPatchCopiesAroundTheCentreAndFillsOutside()
{
    CountingAllocator alloc;
    OwnedImage src(SFB_FORMAT_YCBCR420_PLANAR, 16, 8);
    numberPlane0(src);
    // The patch begins half its size before the centre, covering columns 2 to 5 and rows 1 to 4.
    // Its 16 bytes are packed without padding, so index 15 is pixel (5, 4).
    const BFBPoint centre{4, 3}, size{4, 4};
    uint8_t *patch = nullptr;
    QCOMPARE(BFB_CropPatch(0, alloc.get(), &src.image, &centre, &size, 0, 1, &patch), SFB_OK);
    QCOMPARE(patch[0], uint8_t(1 * 16 + 2)); // column centre.x - 2, row centre.y - 2
    QCOMPARE(patch[15], uint8_t(4 * 16 + 5));
    // The caller owns the patch and returns it through the same allocator, before the next call
    // overwrites the pointer.
    alloc.get()->ops->free(alloc.get(), patch);
    // Centred on (0, 0), the patch starts at (-2, -2). Index 10 is its row 2, column 2, the first
    // position inside the image.
    const BFBPoint corner{0, 0};
    QCOMPARE(BFB_CropPatch(0, alloc.get(), &src.image, &corner, &size, 0, 1, &patch), SFB_OK);
    QCOMPARE(patch[0], uint8_t(128)); // outside the image
    QCOMPARE(patch[10], uint8_t(0));  // pixel (0, 0)
    alloc.get()->ops->free(alloc.get(), patch);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceRegions::rotateGray_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QByteArray>("bytes");
    // The length is passed explicitly because the 90 degree row begins with zero bytes, which
    // would otherwise end the string.
    QTest::newRow("0 degrees copies") << 0 << 4 << 2 << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    // Turned about pixel (2, 1): source column 4 - j lands on row j, so the
    // first row falls outside the plane and the source's first column is lost.
    QTest::newRow("90 degrees") << 90 << 2 << 4 << QByteArray("\x00\x00\x04\x08\x03\x07\x02\x06", 8);
}

void TestFaceRegions::rotateGray()
{
    QFETCH(int, angle);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QByteArray, bytes);
    CountingAllocator alloc;
    const uint8_t plane[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // 4 x 2
    uint8_t *out = nullptr;
    int32_t ow = 0, oh = 0;
    QCOMPARE(BFB_RotateGray(alloc.get(), plane, 4, 2, angle, &out, &ow, &oh), SFB_OK);
    // The size is verified before the bytes are read: both rows expect 8 packed bytes, with width
    // and height exchanged at 90 degrees.
    QCOMPARE(ow, w);
    QCOMPARE(oh, h);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 8), bytes);
    alloc.get()->ops->free(alloc.get(), out);
}

void TestFaceRegions::putPatchWeights()
{
    uint8_t curveY[256], curveCb[256], curveCr[256];
    // Luma is raised by 40 and held at 255, while the chroma curves map each value to itself, so a
    // change can come only from the luma curve.
    for (int v = 0; v < 256; ++v) {
        curveY[v] = uint8_t(std::min(255, v + 40));
        curveCb[v] = curveCr[v] = uint8_t(v);
    }
    OwnedImage img(SFB_FORMAT_YCBCR420_PLANAR, 16, 16, 210);
    std::vector<uint8_t> zero(256, 0), full(256, 255);
    const BFBRect rect{0, 0, 16, 16};
    // Zero weights must change nothing. This runs first because the full-weight call alters the
    // image: 210 maps to 250, but (40 x 254) >> 8 is 39, giving 249.
    QCOMPARE(BFB_PutPatch(&img.image, &rect, curveY, curveCb, curveCr, zero.data(), 16), SFB_OK);
    QCOMPARE(img.at(0, 5, 5), uint8_t(210));
    QCOMPARE(BFB_PutPatch(&img.image, &rect, curveY, curveCb, curveCr, full.data(), 16), SFB_OK);
    // Weight (255 x 255) >> 8 = 254; the luma moves by (dY x 254) >> 8.
    QCOMPARE(img.at(0, 5, 5), uint8_t(210 + ((40 * 254) >> 8)));
    OwnedImage nv21(SFB_FORMAT_NV21, 16, 16);
    QCOMPARE(BFB_PutPatch(&nv21.image, &rect, curveY, curveCb, curveCr, full.data(), 16),
             SFB_UNSUPPORTED_FORMAT);
}

void TestFaceRegions::resampleTakesEverySecondPixel()
{
    OwnedImage src(SFB_FORMAT_GREY, 500, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 500; ++x)
            src.at(0, y, x) = uint8_t((x + 3 * y) & 0xFF);
    OwnedImage dst(SFB_FORMAT_GREY, 200, 150);
    BFBPlacedImage placed{};
    placed.image = src.image;
    // 400 x 300 onto 200 x 150 is a step of exactly 2, so no sample falls between pixels. Target
    // (199, 149) reads source (448, 338), still inside the 500 x 400 image.
    const BFBRect rect{50, 40, 400, 300};
    QCOMPARE(BFB_ResampleRegion(&placed, &rect, &dst.image), SFB_OK);
    for (int j : {0, 1, 149})
        for (int i : {0, 1, 199})
            QCOMPARE(dst.at(0, j, i), src.at(0, 40 + 2 * j, 50 + 2 * i));
}

void TestFaceRegions::resampleAllocSizes_data()
{
    QTest::addColumn<SFBPixelFormat>("format");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // 100 / 3 is cut to 33 and 61 / 3 to 20. Horizontally subsampled formats also need an even
    // width, hence 32 here and 33 for grey.
    QTest::newRow("4:2:0, factor 3, 100 x 61")
        << SFBPixelFormat(SFB_FORMAT_YCBCR420_PLANAR) << 3 << 0 << 32 << 20;
    QTest::newRow("4:2:2 keeps an odd height")
        << SFBPixelFormat(SFB_FORMAT_YCBCR422_PLANAR) << 3 << 0 << 32 << 20;
    QTest::newRow("grey keeps an odd width") << SFBPixelFormat(SFB_FORMAT_GREY) << 3 << 0 << 33 << 20;
    QTest::newRow("RGB is refused") << SFBPixelFormat(SFB_FORMAT_RGB24) << 3 << int(SFB_UNSUPPORTED_FORMAT)
                                    << 0 << 0;
}

void TestFaceRegions::resampleAllocSizes()
{
    QFETCH(SFBPixelFormat, format);
    QFETCH(int, factor);
    QFETCH(int, result);
    QFETCH(int, w);
    QFETCH(int, h);
    OwnedImage src(format, 120, 80);
    Held out;
    // Lies wholly inside the 120 x 80 source, ending at column 102 and row 65, so a refusal can
    // only come from the format.
    const BFBRect rect{2, 4, 100, 61};
    QCOMPARE(BFB_ResampleRegionAlloc(out.alloc.get(), &src.image, &rect, factor, &out.image), result);
    // For the refused format these expect 0 x 0, the zeroed state in which Held creates the image.
    QCOMPARE(out.image.width, w);
    QCOMPARE(out.image.height, h);
    if (result != SFB_OK)
        QCOMPARE(out.alloc.liveBlocks(), 0); // nothing stays allocated
}

// Needs no display, since the tests touch only memory. The moc output is included below because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestFaceRegions)
#include "tst_faceregions.moc"
