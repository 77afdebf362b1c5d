/*
 * Checks how image descriptors are allocated, validated, filled and released, plane by plane.
 * Allocation either fills in a complete descriptor or holds no memory: a refused argument leaves
 * the descriptor as it was, while a failed allocation leaves it zeroed. Release zeroes it as well,
 * so a second release is harmless. The tests that allocate go through a counting allocator of
 * their own, whose live-block count shows leaks, and the slots share no state.
 */
#include <QtTest>

#include <cstring>

#include "countingallocator.h"
#include "faceengine/image/bfbimage.h"

Q_DECLARE_METATYPE(SFBPixelFormat)

class TestFaceImage : public QObject
{
    Q_OBJECT

  private slots:
    void planeGeometryOfEveryFormat_data();
    void planeGeometryOfEveryFormat();
    void formatsOutsideTheTableAreRefused_data();
    void formatsOutsideTheTableAreRefused();
    void badSizesAreRefusedWithoutTouchingTheDescriptor_data();
    void badSizesAreRefusedWithoutTouchingTheDescriptor();
    void everyFailedPlaneAllocationLeavesNothingHeld_data();
    void everyFailedPlaneAllocationLeavesNothingHeld();
    void bytesPerPixelTable_data();
    void bytesPerPixelTable();
    void validityNeedsSizeFormatAndAUsablePlane();
    void grayImagesAreAllocatedAndFreed();
    void makeupTemplateReleaseFreesEveryBlock();
    void fillImageTouchesOnlyPlaneZeroInsideTheRect();
    void fillsOutsideTheImageAreIgnored();
};

void TestFaceImage::planeGeometryOfEveryFormat_data()
{
    QTest::addColumn<SFBPixelFormat>("format");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("planes");
    // The first stride belongs to plane 0; strideC and rowsC describe each further plane and are 0
    // for single-plane formats.
    QTest::addColumn<int>("stride0");
    QTest::addColumn<int>("strideC");
    QTest::addColumn<int>("rowsC");

    struct Row {
        SFBPixelFormat f;
        int planes;
        int mul0;
    };
    // A packed row is exactly the bytes per pixel times the width, with no padding: three bytes at
    // width 5 give a stride of 15. The odd width is there to expose rounding or alignment.
    const Row packed[] = {{0x10000001, 1, 3}, {0x50000001, 1, 3}, {0x50000009, 1, 3}, {0x50000003, 1, 4},
                          {0x50000004, 1, 4}, {0x5000000B, 1, 4}, {0x5000000C, 1, 4}, {0x20000001, 1, 2},
                          {0x20000002, 1, 2}, {0x40000001, 1, 1}};
    for (const Row &r : packed)
        for (int w : {4, 5})
            QTest::addRow("%08x %dx3", r.f, w) << r.f << w << 3 << 1 << r.mul0 * w << 0 << 0;

    // Chroma planes of odd sizes are rounded up so the last column and row own chroma.
    QTest::newRow("444 planar 5x3") << SFBPixelFormat(0x10200001) << 5 << 3 << 3 << 5 << 5 << 3;
    QTest::newRow("422 semi-planar 4x3") << SFBPixelFormat(0x20100001) << 4 << 3 << 2 << 4 << 8 << 3;
    QTest::newRow("422 planar 6x3") << SFBPixelFormat(0x20200001) << 6 << 3 << 3 << 6 << 3 << 3;
    QTest::newRow("422 planar 5x3") << SFBPixelFormat(0x20200001) << 5 << 3 << 3 << 5 << 3 << 3;
    QTest::newRow("NV12 6x4") << SFBPixelFormat(0x30100001) << 6 << 4 << 2 << 6 << 6 << 2;
    // Five columns need three Cb/Cr pairs, so the chroma stride is 6, one byte more than luma, and
    // three rows need two chroma rows.
    QTest::newRow("NV12 5x3") << SFBPixelFormat(0x30100001) << 5 << 3 << 2 << 5 << 6 << 2;
    QTest::newRow("NV21 5x3") << SFBPixelFormat(0x30100002) << 5 << 3 << 2 << 5 << 6 << 2;
    QTest::newRow("420 planar 6x4") << SFBPixelFormat(0x30200001) << 6 << 4 << 3 << 6 << 3 << 2;
    QTest::newRow("420 planar 5x3") << SFBPixelFormat(0x30200001) << 5 << 3 << 3 << 5 << 3 << 2;
    // The smallest image still owns one sample in each chroma plane; halving without rounding up
    // would give planes of size zero.
    QTest::newRow("420 planar 1x1") << SFBPixelFormat(0x30200001) << 1 << 1 << 3 << 1 << 1 << 1;
}

void TestFaceImage::planeGeometryOfEveryFormat()
{
    QFETCH(SFBPixelFormat, format);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, planes);
    QFETCH(int, stride0);
    QFETCH(int, strideC);
    QFETCH(int, rowsC);

    CountingAllocator alloc;
    SFBImage img;
    QCOMPARE(BFB_AllocImage(alloc.get(), &img, w, h, format), SFB_OK);
    QCOMPARE(img.format, format);
    QCOMPARE(img.width, w);
    QCOMPARE(img.height, h);
    QCOMPARE(SFB_FormatPlaneCount(format), planes);
    // Each plane is a block of its own, so the live count equals the plane count.
    QCOMPARE(alloc.liveBlocks(), planes);
    QCOMPARE(img.planes[0].stride, stride0);
    // Touch every byte of every plane: a short block shows up under the sanitizer.
    std::memset(img.planes[0].data, 1, size_t(stride0) * size_t(h));
    // The descriptor has four plane slots whatever the format. Slots the format does not use must
    // read as stride 0 and null, since code may go by them to find usable planes.
    for (int i = 1; i < 4; ++i) {
        if (i < planes) {
            QCOMPARE(img.planes[i].stride, strideC);
            QVERIFY(img.planes[i].data);
            std::memset(img.planes[i].data, 2, size_t(strideC) * size_t(rowsC));
        } else {
            QCOMPARE(img.planes[i].stride, 0);
            QVERIFY(!img.planes[i].data);
        }
    }
    QCOMPARE(BFB_FreeImage(alloc.get(), &img), SFB_OK);
    QCOMPARE(alloc.liveBlocks(), 0);
    SFBImage zero;
    // Cleared with memset because memcmp also compares any padding bytes, so release has to zero
    // the descriptor as a whole.
    std::memset(&zero, 0, sizeof zero);
    QCOMPARE(std::memcmp(&img, &zero, sizeof img), 0);
    // Releasing an empty descriptor does nothing.
    QCOMPARE(BFB_FreeImage(alloc.get(), &img), SFB_OK);
}

void TestFaceImage::formatsOutsideTheTableAreRefused_data()
{
    QTest::addColumn<SFBPixelFormat>("format");
    // The bytes-per-pixel table knows more formats than the allocator, so a non-zero answer there
    // does not mean that an image can be allocated. YVYU below is another such case.
    QTest::newRow("RGBX known to bytes-per-pixel only") << SFBPixelFormat(0x50000002);
    QTest::newRow("0x5000000A") << SFBPixelFormat(0x5000000A);
    QTest::newRow("YVYU") << SFBPixelFormat(0x20000003);
    QTest::newRow("16-bit 444") << SFBPixelFormat(0x11000001);
    QTest::newRow("zero") << SFBPixelFormat(0);
}

void TestFaceImage::formatsOutsideTheTableAreRefused()
{
    QFETCH(SFBPixelFormat, format);
    CountingAllocator alloc;
    SFBImage img;
    // The 0x5A pattern makes any write to the descriptor visible. Together with the zero call
    // count it proves that the arguments are checked before anything is allocated or stored.
    std::memset(&img, 0x5A, sizeof img);
    QCOMPARE(BFB_AllocImage(alloc.get(), &img, 8, 8, format), SFB_INVALID_ARGUMENT);
    QCOMPARE(img.width, int32_t(0x5A5A5A5A)); // untouched
    QCOMPARE(alloc.allocateCalls(), 0);
}

void TestFaceImage::badSizesAreRefusedWithoutTouchingTheDescriptor_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<SFBPixelFormat>("format");
    QTest::newRow("zero width") << 0 << 8 << SFB_FORMAT_GREY;
    QTest::newRow("zero height") << 8 << 0 << SFB_FORMAT_GREY;
    QTest::newRow("negative width") << -8 << 8 << SFB_FORMAT_YCBCR420_PLANAR;
    QTest::newRow("negative height") << 8 << -2 << SFB_FORMAT_RGB24;
    // 2^30 pixels of four bytes make a row of exactly 2^32 bytes, which would wrap to 0 in 32
    // bits.
    QTest::newRow("stride beyond 32 bits") << 0x40000000 << 1 << SFB_FORMAT_RGBX32;
    // Here the stride fits, but 0x10000 times 0x10001 is 2^32 + 65536; wrapped to 32 bits it would
    // yield a block of just 65536 bytes.
    QTest::newRow("plane beyond 32 bits") << 0x10000 << 0x10001 << SFB_FORMAT_GREY;
}

void TestFaceImage::badSizesAreRefusedWithoutTouchingTheDescriptor()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(SFBPixelFormat, format);
    CountingAllocator alloc;
    SFBImage img;
    std::memset(&img, 0x5A, sizeof img);
    QCOMPARE(BFB_AllocImage(alloc.get(), &img, w, h, format), SFB_INVALID_ARGUMENT);
    QCOMPARE(alloc.allocateCalls(), 0);
    QCOMPARE(img.format, 0x5A5A5A5Au);
    // A missing descriptor is refused like a bad size, even when size and format are fine.
    QCOMPARE(BFB_AllocImage(alloc.get(), nullptr, 8, 8, SFB_FORMAT_GREY), SFB_INVALID_ARGUMENT);
}

void TestFaceImage::everyFailedPlaneAllocationLeavesNothingHeld_data()
{
    QTest::addColumn<SFBPixelFormat>("format");
    QTest::addColumn<int>("failAt");
    for (SFBPixelFormat f : {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_YCBCR444_PLANAR, SFB_FORMAT_NV12})
        for (int n = 1; n <= SFB_FormatPlaneCount(f); ++n)
            QTest::addRow("%08x plane %d", f, n) << f << n;
}

// Planes obtained before the failing one must be given back. The descriptor starts uninitialised
// here, so the zeros compared at the end come from the allocation call itself.
void TestFaceImage::everyFailedPlaneAllocationLeavesNothingHeld()
{
    QFETCH(SFBPixelFormat, format);
    QFETCH(int, failAt);
    CountingAllocator alloc;
    alloc.failAt(failAt);
    SFBImage img;
    QCOMPARE(BFB_AllocImage(alloc.get(), &img, 64, 48, format), SFB_OUT_OF_MEMORY);
    QCOMPARE(alloc.liveBlocks(), 0);
    SFBImage zero;
    std::memset(&zero, 0, sizeof zero);
    QCOMPARE(std::memcmp(&img, &zero, sizeof img), 0);
}

void TestFaceImage::bytesPerPixelTable_data()
{
    QTest::addColumn<SFBPixelFormat>("format");
    QTest::addColumn<int>("bytes");
    QTest::newRow("YVYU") << SFBPixelFormat(0x20000003) << 2;
    QTest::newRow("0x30000001") << SFBPixelFormat(0x30000001) << 1;
    QTest::newRow("420 planar") << SFBPixelFormat(0x30200001) << 1;
    QTest::newRow("RGB24") << SFBPixelFormat(0x50000001) << 3;
    QTest::newRow("0x50000002") << SFBPixelFormat(0x50000002) << 4;
    // Sixteen-bit formats take twice the bytes of their eight-bit forms: 6 for 3, 8 for 4 and 2
    // for 1.
    QTest::newRow("16-bit RGB") << SFBPixelFormat(0x51000001) << 6;
    QTest::newRow("16-bit RGBX") << SFBPixelFormat(0x51000004) << 8;
    QTest::newRow("16-bit grey") << SFBPixelFormat(0x41000001) << 2;
    // A format missing from the table answers 0, so callers must not divide by the result
    // unchecked.
    QTest::newRow("unknown") << SFBPixelFormat(0x60000001) << 0;
}

void TestFaceImage::bytesPerPixelTable()
{
    QFETCH(SFBPixelFormat, format);
    QFETCH(int, bytes);
    QCOMPARE(BFB_BytesPerPixel(format), bytes);
}

void TestFaceImage::validityNeedsSizeFormatAndAUsablePlane()
{
    uint8_t pixels[16] = {};
    SFBImage img;
    std::memset(&img, 0, sizeof img);
    QCOMPARE(BFB_ImageIsValid(nullptr), 0);
    QCOMPARE(BFB_ImageIsValid(&img), 0);
    img = {SFB_FORMAT_GREY, 4, 4, {{0, pixels}, {}, {}, {}}};
    QCOMPARE(BFB_ImageIsValid(&img), 0); // the only plane has stride 0
    // One plane with both data and a stride is enough, in any slot: plane 0 is still unusable here
    // and the image now counts as valid.
    img.planes[2] = {4, pixels};
    QCOMPARE(BFB_ImageIsValid(&img), 1);
    img.format = 0;
    QCOMPARE(BFB_ImageIsValid(&img), 0);
}

void TestFaceImage::grayImagesAreAllocatedAndFreed()
{
    CountingAllocator alloc;
    SFBImage g;
    QCOMPARE(BFB_AllocGrayImage(alloc.get(), &g, 7, 5), SFB_OK);
    QCOMPARE(g.format, SFB_FORMAT_GREY);
    QCOMPARE(g.planes[0].stride, 7);
    BFB_FreeImage(alloc.get(), &g);
    // The descriptor was zeroed by the release above, so it can be used again; the refused width
    // then allocates nothing.
    QCOMPARE(BFB_AllocGrayImage(alloc.get(), &g, 0, 5), SFB_INVALID_ARGUMENT);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceImage::makeupTemplateReleaseFreesEveryBlock()
{
    CountingAllocator alloc;
    SFBAllocator *a = alloc.get();
    BFBMakeupTemplate t;
    std::memset(&t, 0, sizeof t);
    QCOMPARE(BFB_AllocGrayImage(a, &t.image, 16, 8), SFB_OK);
    QCOMPARE(BFB_AllocImage(a, &t.second, 16, 8, SFB_FORMAT_YCBCR420_PLANAR), SFB_OK);
    t.points = static_cast<BFBPoint *>(a->ops->allocate(a, 250 * sizeof(BFBPoint)));
    t.indices = static_cast<uint8_t *>(a->ops->allocate(a, 31));
    t.triangles = static_cast<uint32_t *>(a->ops->allocate(a, 25 * 12));
    t.indexCount = 31;
    // One block for the grey image, three for the planar one and three for the arrays make 7.
    QCOMPARE(alloc.liveBlocks(), 7);
    QCOMPARE(BFB_FreeMakeupTemplate(&a, &t), SFB_OK);
    QCOMPARE(alloc.liveBlocks(), 0);
    QVERIFY(!t.points && !t.indices && !t.triangles);
    QCOMPARE(t.indexCount, uint8_t(31)); // the decoders' fields are not touched
    // An empty record is left alone.
    QCOMPARE(BFB_FreeMakeupTemplate(&a, &t), SFB_OK);
    QCOMPARE(alloc.foreignFrees(), 0);
}

void TestFaceImage::fillImageTouchesOnlyPlaneZeroInsideTheRect()
{
    CountingAllocator alloc;
    SFBImage img;
    QCOMPARE(BFB_AllocImage(alloc.get(), &img, 8, 6, SFB_FORMAT_YCBCR420_PLANAR), SFB_OK);
    // At 8 by 6 each chroma plane is 4 by 3, so the chroma planes have 3 rows of 4 bytes, the 12
    // checked below.
    for (int i = 0; i < 3; ++i)
        std::memset(img.planes[i].data, 0, size_t(img.planes[i].stride) * (i ? 3 : 6));
    // Covers columns 2..4 and rows 1..2, six pixels, with the far edges excluded.
    const BFBRect r = {2, 1, 3, 2};
    BFB_FillImage(&img, &r, 200);
    int filled = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            QCOMPARE(int(img.planes[0].data[y * 8 + x]), inside ? 200 : 0);
            filled += inside;
        }
    QCOMPARE(filled, 6);
    for (int i = 1; i < 3; ++i)
        for (int k = 0; k < 12; ++k)
            QCOMPARE(int(img.planes[i].data[k]), 0);
    BFB_FreeImage(alloc.get(), &img);

    // Packed 4:2:2 is not a format the fill handles.
    QCOMPARE(BFB_AllocImage(alloc.get(), &img, 8, 2, SFB_FORMAT_YUYV), SFB_OK);
    // Two rows of eight two-byte pixels: the stride is 16 and the plane 32 bytes.
    std::memset(img.planes[0].data, 7, 32);
    BFB_FillImage(&img, &r, 200);
    for (int k = 0; k < 32; ++k)
        QCOMPARE(int(img.planes[0].data[k]), 7);
    // The byte-rectangle fill handles any format.
    const BFBRect bytes = {1, 1, 4, 1};
    BFB_FillRect(&bytes, &img, 9);
    QCOMPARE(int(img.planes[0].data[16 + 1]), 9);
    QCOMPARE(int(img.planes[0].data[16 + 4]), 9);
    QCOMPARE(int(img.planes[0].data[16 + 5]), 7);
    BFB_FreeImage(alloc.get(), &img);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceImage::fillsOutsideTheImageAreIgnored()
{
    CountingAllocator alloc;
    SFBImage img;
    QCOMPARE(BFB_AllocGrayImage(alloc.get(), &img, 8, 4), SFB_OK);
    std::memset(img.planes[0].data, 0, 32);
    // In turn: 6 + 4 passes the width of 8, 3 + 2 passes the height of 4, x is negative, and the
    // width is zero. The first three overlap the image in part and are still dropped whole, not
    // clipped.
    const BFBRect outside[] = {{6, 0, 4, 1}, {0, 3, 1, 2}, {-1, 0, 2, 1}, {0, 0, 0, 1}};
    for (const BFBRect &r : outside) {
        BFB_FillImage(&img, &r, 1);
        // The two fills take the image and the rectangle in opposite order.
        BFB_FillRect(&r, &img, 1);
    }
    for (int k = 0; k < 32; ++k)
        QCOMPARE(int(img.planes[0].data[k]), 0);
    BFB_FreeImage(alloc.get(), &img);
}

QTEST_APPLESS_MAIN(TestFaceImage)
#include "tst_faceimage.moc"
