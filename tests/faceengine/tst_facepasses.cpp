// Pass A, the whole-image tone and colour pass: its refusals and edge cases,
// the face mask's size, the row jobs' boundaries, the same pixels in every
// format and with one or four threads, and NV21 coming back as it came.

#include <QtTest>

#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfbpassjobs.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbimagepass.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

// Owns an engine and the allocator it draws from. The destructor's body destroys the engine first
// and alloc goes after it, as members are destroyed once the body has run, so the engine's blocks
// return to an allocator that still exists.
struct EngineFixture {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    explicit EngineFixture(int threads = 0)
    {
        SFB_CreateWithAllocator(alloc.get(), &engine);
        engine->core->workerThreads = threads;
    }
    ~EngineFixture() { engine->ops->destroy(engine); }
};

// A synthetic portrait with one face; with `blocks` every 2 x 2 block takes
// its top-left pixel, so that no format loses anything by sharing chroma.
SyntheticPortrait portrait(int w, int h, double cx, double cy, double faceWidth)
{
    SyntheticPortrait p(w, h);
    SyntheticFaceOptions o;
    o.cx = cx;
    o.cy = cy;
    o.faceWidth = faceWidth;
    p.addFace(o);
    return p;
}

// Clearing the lowest bit of x and y leads to the block's top-left pixel: (5, 3) copies from (4,
// 2). The source never lies beyond the target, so odd widths and heights need no clamping.
std::vector<uint8_t> blocky(const std::vector<uint8_t> &rgb, int w, int h)
{
    std::vector<uint8_t> out(rgb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&out[(size_t(y) * size_t(w) + size_t(x)) * 3],
                        &rgb[(size_t(y & ~1) * size_t(w) + size_t(x & ~1)) * 3], 3);
    return out;
}

// Three equal channels at 5 + (x + 2y) % 115, so the levels run from 5 to 119: pixel (10, 60) has
// 130 % 115 = 15 and becomes 20.
std::vector<uint8_t> greyRgb(int w, int h)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memset(&rgb[(size_t(y) * size_t(w) + size_t(x)) * 3], 5 + (x + 2 * y) % 115, 3);
    return rgb;
}

SFBFaceRecord boxRecord(int x, int y, int w, int h, int id = 1)
{
    SFBFaceRecord f{};
    f.id = id;
    f.x = x;
    f.y = y;
    f.width = w;
    f.height = h;
    return f;
}

struct Snapshot {
    std::vector<uint8_t> luma, chroma;
    explicit Snapshot(const EnginePlanes &p) : luma(p.lumaPlane()), chroma(p.chromaBytes()) {}
    bool operator==(const Snapshot &o) const { return luma == o.luma && chroma == o.chroma; }
    bool operator!=(const Snapshot &o) const { return !(*this == o); }
};

// Runs pass A on a new engine, so no engine state carries over between two calls that a test
// compares. The image is changed in place, while the records are a copy of the caller's. A changed
// option replaces the pass's own result and so shows up where the caller checks it.
SFBResult passA(EnginePlanes &img, std::vector<SFBFaceRecord> faces, int tone, int colour, int threads = 0)
{
    EngineFixture f(threads);
    int32_t options[2] = {tone, colour};
    const SFBResult r =
        f.engine->ops->processImageA(f.engine, img.image(), faces.data(), int32_t(faces.size()), options);
    if (options[0] != tone || options[1] != colour)
        return -1001; // the caller's options must stay as given
    return r;
}

const uint32_t kFormats[] = {SFB_FORMAT_YCBCR444_PLANAR,
                             SFB_FORMAT_YCBCR422_PLANAR,
                             SFB_FORMAT_YCBCR420_PLANAR,
                             SFB_FORMAT_NV12,
                             SFB_FORMAT_NV21,
                             SFB_FORMAT_YUYV,
                             SFB_FORMAT_UYVY};

} // namespace

class FacePassesTest : public QObject
{
    Q_OBJECT

  private slots:
    void edgeCases_data()
    {
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QVector<QRect>>("boxes");
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<int>("result");
        const QVector<QRect> one = {QRect(120, 40, 100, 120)};
        QTest::newRow("strengths 0 and 0") << 0 << 0 << one << QVector<int>{1} << SFB_NOTHING_TO_DO;
        QTest::newRow("colour 1 halves to nothing") << 0 << 1 << one << QVector<int>{1} << SFB_NOTHING_TO_DO;
        QTest::newRow("tone only") << 200 << 0 << one << QVector<int>{1} << SFB_OK;
        QTest::newRow("colour only") << 0 << 255 << one << QVector<int>{1} << SFB_OK;
        QTest::newRow("no faces") << 200 << 255 << QVector<QRect>{} << QVector<int>{} << SFB_INVALID_ARGUMENT;
        QTest::newRow("ids all 0") << 200 << 0
                                   << QVector<QRect>{QRect(120, 40, 100, 120), QRect(10, 10, 40, 40)}
                                   << QVector<int>{0, 0} << SFB_OK;
        QTest::newRow("equal ids") << 200 << 0
                                   << QVector<QRect>{QRect(120, 40, 100, 120), QRect(10, 10, 40, 40)}
                                   << QVector<int>{2, 2} << SFB_INVALID_ARGUMENT;
        // One nonzero id is enough to make the list count as one with ids. The two zeros are then
        // equal ids and the call is refused, while zeros throughout, as in the row with all ids 0,
        // mean faces without ids.
        QTest::newRow("equal ids 0 beside another")
            << 200 << 0
            << QVector<QRect>{QRect(120, 40, 100, 120), QRect(10, 10, 40, 40), QRect(250, 10, 40, 40)}
            << QVector<int>{0, 5, 0} << SFB_INVALID_ARGUMENT;
        // A box may touch the border: 220 + 100 = 320 and 120 + 120 = 240. The next two rows shift
        // it by one, to 321 and to 241.
        QTest::newRow("box at the border")
            << 200 << 0 << QVector<QRect>{QRect(220, 120, 100, 120)} << QVector<int>{1} << SFB_OK;
        QTest::newRow("one pixel beyond, right") << 200 << 0 << QVector<QRect>{QRect(221, 120, 100, 120)}
                                                 << QVector<int>{1} << SFB_INVALID_ARGUMENT;
        QTest::newRow("one pixel beyond, below") << 200 << 0 << QVector<QRect>{QRect(220, 121, 100, 120)}
                                                 << QVector<int>{1} << SFB_INVALID_ARGUMENT;
        QTest::newRow("every face of area 0")
            << 200 << 255 << QVector<QRect>{QRect(120, 40, 0, 120)} << QVector<int>{1} << SFB_NOTHING_TO_DO;
        // Too narrow to leave a central box to measure.
        QTest::newRow("a sliver of a face")
            << 200 << 255 << QVector<QRect>{QRect(120, 40, 3, 120)} << QVector<int>{1} << SFB_NOTHING_TO_DO;
    }
    void edgeCases()
    {
        QFETCH(int, tone);
        QFETCH(int, colour);
        QFETCH(QVector<QRect>, boxes);
        QFETCH(QVector<int>, ids);
        QFETCH(int, result);
        SyntheticPortrait p = portrait(320, 240, 170, 100, 100);
        for (uint32_t format : {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV21, SFB_FORMAT_YUYV}) {
            EnginePlanes img(p.rgb(), 320, 240, format);
            const Snapshot before(img);
            std::vector<SFBFaceRecord> faces;
            for (int i = 0; i < boxes.size(); ++i) {
                const QRect &b = boxes[i];
                faces.push_back(boxRecord(b.x(), b.y(), b.width(), b.height(), ids[i]));
            }
            // A new engine for each format starts the block count and facesWithoutIds afresh. The
            // pass is called here and not through passA because the checks below look into the
            // engine afterwards.
            EngineFixture f;
            int32_t options[2] = {tone, colour};
            const SFBResult r = f.engine->ops->processImageA(f.engine, img.image(), faces.data(),
                                                             int32_t(faces.size()), options);
            QCOMPARE(r, result);
            QCOMPARE(options[0], tone);
            QCOMPARE(options[1], colour);
            QVERIFY(img.guardsIntact());
            QCOMPARE(img.image()->format, format);
            // Checks both directions: a pass that reports success must have changed some byte, and
            // one that refuses or finds nothing to do must have left the image as it was.
            QCOMPARE(Snapshot(img) != before, result == SFB_OK);
            QCOMPARE(f.alloc.liveBlocks(), 2); // the engine and its core
            // Ids {0, 0} expect 1 and {1} expects 0. An empty list would also satisfy count(0) ==
            // size(), but it ends in a refusal and does not get here.
            if (result == SFB_OK)
                QCOMPARE(f.engine->core->facesWithoutIds, ids.count(0) == ids.size() ? 1 : 0);
        }
    }

    // Tone 0 gives identity tone tables: a grey photo (which no colour gain
    // moves) comes back byte for byte; tone 200 lifts it (it is dark).
    void toneZeroLeavesTheTone()
    {
        const int w = 256, h = 192;
        const std::vector<uint8_t> grey = greyRgb(w, h);
        for (uint32_t format : kFormats) {
            EnginePlanes img(grey, w, h, format);
            const Snapshot before(img);
            QCOMPARE(passA(img, {boxRecord(80, 40, 96, 96)}, 0, 255), SFB_OK);
            // This equality also prepares the next call, which works on the same img and is
            // measured against the same snapshot.
            QVERIFY2(Snapshot(img) == before, qPrintable(QString::number(format, 16)));
            QCOMPARE(passA(img, {boxRecord(80, 40, 96, 96)}, 200, 0), SFB_OK);
            // A signed sum, so darkened pixels count against brightened ones. The bound below asks
            // for more than 4 levels on average: 256 x 192 pixels x 4 = 196608.
            long lift = 0;
            const std::vector<uint8_t> after = img.lumaPlane();
            for (size_t i = 0; i < after.size(); ++i)
                lift += long(after[i]) - long(before.luma[i]);
            QVERIFY2(lift > long(after.size()) * 4, qPrintable(QString::number(lift)));
        }
    }

    // Colour strength 1 halves to 0: only the tone acts, as with colour 0.
    void colourOneHalvesToZero()
    {
        SyntheticPortrait p = portrait(320, 240, 170, 110, 110);
        const std::vector<SFBFaceRecord> faces = p.faces();
        EnginePlanes zero(p.rgb(), 320, 240, SFB_FORMAT_YCBCR420_PLANAR);
        EnginePlanes one(p.rgb(), 320, 240, SFB_FORMAT_YCBCR420_PLANAR);
        EnginePlanes full(p.rgb(), 320, 240, SFB_FORMAT_YCBCR420_PLANAR);
        QCOMPARE(passA(zero, faces, 200, 0), SFB_OK);
        QCOMPARE(passA(one, faces, 200, 1), SFB_OK);
        QCOMPARE(passA(full, faces, 200, 255), SFB_OK);
        QVERIFY(Snapshot(one) == Snapshot(zero));
        // Shows that the colour step does act on this portrait; without this, the equality above
        // would also hold if the colour strength were ignored altogether.
        QVERIFY(Snapshot(full).chroma != Snapshot(zero).chroma);
    }

    // The mask divides the image by the largest power of two not above the ratio: 3 gives 2, 6
    // gives 4, 9 gives 8. Division rounds down, 1919 / 2 = 959. Where chroma is shared, odd sizes
    // are raised to even: for 4:2:0 both, 959 x 601 to 960 x 602, for 4:2:2 only the width, to 960
    // x 601.
    void maskSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<QSize>("mask");
        QTest::newRow("959 wide, 4:4:4: full size")
            << 959 << 601 << SFB_FORMAT_YCBCR444_PLANAR << QSize(959, 601);
        QTest::newRow("959 wide, 4:2:0: full size, even")
            << 959 << 601 << SFB_FORMAT_YCBCR420_PLANAR << QSize(960, 602);
        QTest::newRow("959 wide, 4:2:2: width even") << 959 << 601 << SFB_FORMAT_YUYV << QSize(960, 601);
        QTest::newRow("959 high") << 300 << 959 << SFB_FORMAT_YCBCR444_PLANAR << QSize(300, 959);
        QTest::newRow("960 wide: halved") << 960 << 600 << SFB_FORMAT_YCBCR420_PLANAR << QSize(480, 300);
        QTest::newRow("1919 wide: ratio 3 takes 2")
            << 1919 << 1080 << SFB_FORMAT_YCBCR444_PLANAR << QSize(959, 540);
        QTest::newRow("4000 wide: ratio 6 takes 4")
            << 4000 << 3000 << SFB_FORMAT_YCBCR444_PLANAR << QSize(1000, 750);
        QTest::newRow("6000 wide: ratio 9 takes 8")
            << 6000 << 4000 << SFB_FORMAT_YCBCR420_PLANAR << QSize(750, 500);
    }
    void maskSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(uint32_t, format);
        QFETCH(QSize, mask);
        EngineFixture f;
        // The planes stay null: the mask follows from format, size and face alone, so the large
        // rows need no pixels.
        SFBImage image{};
        image.format = format;
        image.width = width;
        image.height = height;
        // A square of a quarter of the shorter side, placed a third of the way in, ends by about 7
        // / 12 of either side, which leaves both tested corners well clear of the face.
        const int side = std::min(width, height) / 4;
        const BFBRect face = {width / 3, height / 3, side, side};
        SFBImage m{};
        QCOMPARE(BFB_PassFaceMask(f.engine->core, &image, &face, &m), SFB_OK);
        QCOMPARE(QSize(m.width, m.height), mask);
        // Rounded to the nearest whole number because the mask can be wider than the image: 959 /
        // 960 would give 0 and a division by zero in the lookup, while (959 + 480) / 960 gives 1.
        // For 1919 and 959 the result is 2.
        const int s = (width + mask.width() / 2) / mask.width();
        // Looks up the mask value behind an image pixel. The clamp is needed where the mask's size
        // was rounded down: column 1918 of 1919 leads to 959, one past the last mask column 958.
        auto at = [&](int x, int y) {
            const int mx = std::min(x / s, m.width - 1), my = std::min(y / s, m.height - 1);
            return int(m.planes[0].data[size_t(my) * size_t(m.planes[0].stride) + size_t(mx)]);
        };
        // Full inside the face (but for the blur's rounding), nothing far from it, soft between.
        QVERIFY(at(face.x + face.width / 2, face.y + face.height / 2) >= 250);
        QCOMPARE(at(width - 1, height - 1), 0);
        QCOMPARE(at(0, 0), 0);
        const int edge = at(face.x + face.width + face.width / 8, face.y + face.height / 2);
        QVERIFY2(edge > 0 && edge < 255, qPrintable(QString::number(edge)));
        // The mask belongs to the caller and goes back to the engine's allocator while the fixture
        // still holds it.
        BFB_FreeImage(f.alloc.get(), &m);
    }

    // Width over mask width tells how many image rows lie behind one mask row: 960 over 480 gives
    // 2, 4000 over 1000 gives 4, 6000 over 750 gives 8. The column even is true for chroma shared
    // by two rows, so the 4:4:4 and 4:2:2 cases have it false.
    void jobRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("maskWidth");
        QTest::addColumn<bool>("even");
        QTest::newRow("full-size mask, 4:2:0, odd rows") << 641 << 481 << 642 << true;
        QTest::newRow("full-size mask, 4:4:4") << 641 << 481 << 641 << false;
        QTest::newRow("fewer rows than a job") << 100 << 7 << 100 << true;
        QTest::newRow("halved mask") << 960 << 1203 << 480 << true;
        QTest::newRow("12 MP, quartered") << 4000 << 3000 << 1000 << true;
        QTest::newRow("24 MP, eighth") << 6000 << 4000 << 750 << true;
        QTest::newRow("tall, 4:2:2") << 1000 << 5001 << 250 << false;
        QTest::newRow("a height a job short of a multiple") << 640 << 1001 << 640 << true;
    }
    void jobRows()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, maskWidth);
        QFETCH(bool, even);
        const BFBPassRows rows(width, height, maskWidth, even);
        const int s = (width + maskWidth / 2) / maskWidth;
        // Carries the end of one job to the start of the next. Together with the last comparison
        // against height it proves that the jobs cover the rows in order, without gap or overlap.
        int expected = 0;
        QVERIFY(rows.count() >= 1);
        for (int j = 0; j < rows.count(); ++j) {
            // The range is half open: end is the first row that no longer belongs to the job.
            // Starting from -1 makes a job that fills in nothing fail the first comparison.
            int32_t first = -1, end = -1;
            rows.job(j, &first, &end);
            QCOMPARE(first, expected);
            QVERIFY2(end > first, qPrintable(QString("job %1: %2..%3").arg(j).arg(first).arg(end)));
            // A job that began on an odd row would share a chroma row with the job before it, and
            // two threads could write that row at once. The last end may be odd, as with 481 rows.
            if (even)
                QCOMPARE(first % 2, 0);
            if (s > 1)
                QCOMPARE(first % s, 0); // on the mask's blocks
            // About a hundred rows; no sliver at the end unless the image is one.
            if (rows.count() > 1)
                QVERIFY2(end - first > 2 * s && end - first < 300,
                         qPrintable(QString("job %1: %2..%3").arg(j).arg(first).arg(end)));
            expected = end;
        }
        QCOMPARE(expected, height);
    }

    // Every format gives the pixels 4:4:4 gives: a chroma sample's owner exactly,
    // every other pixel its toned luminance (within a level of the full model).
    void everyFormatGivesTheSamePixels()
    {
        const int w = 320, h = 240;
        SyntheticPortrait p = portrait(w, h, 160, 104, 120);
        const std::vector<uint8_t> rgb = blocky(p.rgb(), w, h);
        // A face box whose central box is even in every coordinate.
        const std::vector<SFBFaceRecord> faces = {boxRecord(96, 40, 128, 128)};
        // A quarter of the face's width, 32, puts the central box at (128, 72) with 64 x 64
        // pixels. Rounding to even for shared chroma then moves nothing, and the other formats
        // measure the same pixels as this reference.
        EnginePlanes reference(rgb, w, h, SFB_FORMAT_YCBCR444_PLANAR);
        QCOMPARE(passA(reference, faces, 200, 255), SFB_OK);
        for (uint32_t format : kFormats) {
            if (format == SFB_FORMAT_YCBCR444_PLANAR)
                continue;
            EnginePlanes img(rgb, w, h, format);
            QCOMPARE(passA(img, faces, 200, 255), SFB_OK);
            QVERIFY(img.guardsIntact());
            // True where two rows share chroma. NV21 is looked up as NV12, the form in which the
            // pass works on it.
            const bool rowsShare =
                SFB_FormatFamily(format == SFB_FORMAT_NV21 ? SFB_FORMAT_NV12 : format) == 3;
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The owner is the pixel whose colour sets the shared chroma sample: the left
                    // one of a pair and, where rows share, the one in the lower row. In the block
                    // of columns 4..5 and rows 2..3 that is (4, 3).
                    const bool owner = (x % 2 == 0) && (!rowsShare || y % 2 == 1);
                    const int dy = std::abs(img.luma(x, y) - reference.luma(x, y));
                    if (owner) {
                        QVERIFY2(dy == 0 && img.cb(x, y) == reference.cb(x, y) &&
                                     img.cr(x, y) == reference.cr(x, y),
                                 qPrintable(QString("format %1 at %2, %3").arg(format, 0, 16).arg(x).arg(y)));
                    }
                    worst = std::max(worst, dy);
                }
            QVERIFY2(worst <= 1,
                     qPrintable(QString("format %1: luma off by %2").arg(format, 0, 16).arg(worst)));
        }
    }

    // The row jobs write only their own rows: one thread or four, same bytes.
    void oneOrFourThreadsGiveTheSameBytes()
    {
        const int w = 1200, h = 901; // a halved mask, several jobs, an odd last row
        SyntheticPortrait p = portrait(w, h, 600, 420, 420);
        for (uint32_t format :
             {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV21, SFB_FORMAT_YUYV, SFB_FORMAT_YCBCR422_PLANAR}) {
            EnginePlanes one(p.rgb(), w, h, format), four(p.rgb(), w, h, format);
            const Snapshot before(one);
            QCOMPARE(passA(one, p.faces(), 180, 200, 1), SFB_OK);
            QCOMPARE(passA(four, p.faces(), 180, 200, 4), SFB_OK);
            // Rules out that the two runs agree merely because neither touched its image.
            QVERIFY(Snapshot(one) != before);
            QVERIFY2(Snapshot(one) == Snapshot(four), qPrintable(QString::number(format, 16)));
            QVERIFY(one.guardsIntact() && four.guardsIntact());
        }
    }

    // NV21 is worked as NV12 and comes back in its own order, also when the
    // pass stops after the set-up.
    void nv21ComesBackInItsOrder()
    {
        SyntheticPortrait p = portrait(320, 240, 160, 110, 110);
        EnginePlanes nv21(p.rgb(), 320, 240, SFB_FORMAT_NV21), nv12(p.rgb(), 320, 240, SFB_FORMAT_NV12);
        QCOMPARE(passA(nv21, p.faces(), 200, 255), SFB_OK);
        QCOMPARE(passA(nv12, p.faces(), 200, 255), SFB_OK);
        QCOMPARE(nv21.image()->format, SFB_FORMAT_NV21);
        QVERIFY(nv21.lumaPlane() == nv12.lumaPlane());
        // Steps of 2 visit one pixel for each chroma sample. The values are read through cb and cr
        // because the two formats store the pair in opposite order, so their raw bytes cannot be
        // compared.
        for (int y = 0; y < 240; y += 2)
            for (int x = 0; x < 320; x += 2) {
                QCOMPARE(nv21.cb(x, y), nv12.cb(x, y));
                QCOMPARE(nv21.cr(x, y), nv12.cr(x, y));
            }
        // The box three columns wide ends the pass early. The bytes must still match the snapshot,
        // which would fail if that way out skipped putting the chroma back in NV21 order.
        EnginePlanes stopped(p.rgb(), 320, 240, SFB_FORMAT_NV21);
        const Snapshot before(stopped);
        QCOMPARE(passA(stopped, {boxRecord(120, 40, 3, 120)}, 200, 255), SFB_NOTHING_TO_DO);
        QVERIFY(Snapshot(stopped) == before);
    }

    void jobsRefuseOtherFormats()
    {
        SyntheticPortrait p = portrait(64, 64, 32, 32, 40);
        // D is zeroed here, A and C are filled below. A holds level k as k * 256, so A[100] =
        // 25600. C has 3 x 256 gains of 1024, which stands for a factor of 1, and the job gets the
        // same array for its three gain pointers.
        int32_t D[256] = {}, A[256], C[768];
        for (int k = 0; k < 256; ++k)
            A[k] = k * 256;
        for (int32_t &c : C)
            c = 1024;
        uint8_t maskByte = 255;
        SFBImage mask{};
        mask.format = SFB_FORMAT_GREY;
        mask.width = mask.height = 1;
        mask.planes[0] = {1, &maskByte};
        for (uint32_t format : kFormats) {
            EnginePlanes img(blocky(p.rgb(), 64, 64), 64, 64, format);
            const Snapshot before(img);
            // Initialised by position, so the values must follow the order of the fields. The
            // result starts at -77, which neither check below accepts, so a job that leaves it
            // unset is noticed.
            BFBPassJob job{-77, 0, 64, img.image(), D, A, &mask, C, C, C, 200, 100};
            const bool packed = format == SFB_FORMAT_YUYV || format == SFB_FORMAT_UYVY;
            BFB_ToneColorJobPlanar(&job);
            // NV21 is refused along with the packed formats, since the pass hands it over as NV12;
            // NV12 itself and the three planar formats are worked.
            QCOMPARE(job.result, packed || format == SFB_FORMAT_NV21 ? SFB_UNSUPPORTED_FORMAT : SFB_OK);
            // Without this reset the packed job could seem to answer with the result the planar
            // job left.
            job.result = -77;
            BFB_ToneColorJobPacked(&job);
            // The two jobs refuse with different codes. For each format at most one of them
            // writes, so the pixels below have gone through a single conversion, or through none
            // with NV21.
            QCOMPARE(job.result, packed ? SFB_OK : SFB_INVALID_ARGUMENT);
            // Identity tables and gains: a pixel only goes through RGB and back.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    QVERIFY(std::abs(img.luma(x, y) - before.luma[size_t(y) * 64 + size_t(x)]) <= 1);
        }
    }
};

// Supplies main without creating an application object. The .moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(FacePassesTest)
#include "tst_facepasses.moc"
