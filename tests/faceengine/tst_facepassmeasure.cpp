// The measuring steps of the whole-image passes and pass B's scores: level
// statistics, the level stretch with and without gamma, the brightening level
// maps, the colour curves' fit and form, the measuring box and the scores'
// range and direction.

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfbpassmeasure.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbimagepass.h"
#include "faceengine/util/bfbpasstables.h"
#include "faceplanes.h"

namespace
{

// A packed RGB24 sample over a vector of its bytes.
struct Sample {
    // The image's plane points into this buffer. Returning a Sample by value works because a moved
    // vector keeps its buffer, but the image of a copy would still point at the source's bytes.
    std::vector<uint8_t> bytes;
    SFBImage image{};
    Sample(int w, int h) : bytes(size_t(w) * size_t(h) * 3)
    {
        image.format = SFB_FORMAT_RGB24;
        image.width = w;
        image.height = h;
        image.planes[0] = {3 * w, bytes.data()};
    }
    uint8_t *px(int x, int y) { return &bytes[(size_t(y) * size_t(image.width) + size_t(x)) * 3]; }
};

// Every pixel grey at a level that runs across the sample, channels scaled by
// the given factors (a colour cast on near-neutral tones).
Sample castRamp(double r, double g, double b, int w = 64, int h = 32)
{
    // The level climbs with the pixel index from 20 to just under 235. A factor above 1 can carry
    // a channel past 255, as 234 * 1.15 = 269 does, so the products are cut there before they go
    // into a byte.
    Sample s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = 20 + 215.0 * (x + y * w) / (w * h);
            uint8_t *p = s.px(x, y);
            p[0] = uint8_t(std::lround(std::min(255.0, v * r)));
            p[1] = uint8_t(std::lround(std::min(255.0, v * g)));
            p[2] = uint8_t(std::lround(std::min(255.0, v * b)));
        }
    return s;
}

// The rule the stored gamma table is checked against. An exponent below 1 lifts the levels between
// the fixed ends 0 and 255: level 1 gives 255 * (1 / 255)^0.8 = 3.03, rounded to 3.
double gammaOf(int i)
{
    return std::lround(255.0 * std::pow(i / 255.0, 0.8));
}

struct EngineFixture {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    EngineFixture() { SFB_CreateWithAllocator(alloc.get(), &engine); }
    ~EngineFixture() { engine->ops->destroy(engine); }
};

// A grey portrait: background level bg, a face box at (fx, fy) of side fs at level face.
std::vector<uint8_t> greyPortrait(int w, int h, int bg, QRect face, int level, int spread = 60)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = face.contains(x, y);
            // A gentle ramp so that the levels have a spread.
            const int v = std::clamp((in ? level : bg) + ((x * 7 + y * 3) % spread) - spread / 2, 0, 255);
            // With the default spread of 60, v lies from 30 below the level to 29 above it. A
            // spread of 1 gives a flat area, because both the remainder and the halved spread are
            // 0.
            uint8_t *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = p[1] = p[2] = uint8_t(v);
        }
    return rgb;
}

SFBFaceRecord recordOf(QRect box, int id = 1)
{
    SFBFaceRecord f{};
    f.id = id;
    f.x = box.x();
    f.y = box.y();
    f.width = box.width();
    f.height = box.height();
    return f; // eyes at (0, 0): no eye boxes
}

} // namespace

class FacePassMeasureTest : public QObject
{
    Q_OBJECT

  private slots:
    void histogramLevels_data()
    {
        QTest::addColumn<QVector<int>>("counts"); // pairs level, count
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("mid");
        // The low level is held to 50 at most and the high one to 230 at least. With all bytes at
        // 0, level 1 is the first with anything below it, so low and middle are 1, while high
        // rests on its floor of 230.
        QTest::newRow("all 0") << QVector<int>{0, 1000} << 1 << 230 << 1;
        // No level has a byte below it here, so low ends at its cap of 50 and the middle is held
        // at high.
        QTest::newRow("all 255") << QVector<int>{255, 1000} << 50 << 255 << 255;
        QVector<int> ramp;
        for (int i = 0; i < 256; ++i)
            ramp << i << 4;
        // Four bytes a level make 1024. Level 1 has 4 below it, more than 0.2 % or 2.05, and level
        // 128 has 128 * 4 = 512 below it, exactly half.
        QTest::newRow("every level alike") << ramp << 1 << 255 << 128;
        // Less than half at 0: the median lies above every level and is held at high.
        QTest::newRow("mostly white") << QVector<int>{0, 400, 255, 600} << 1 << 255 << 255;
        // 0.2 % of 1000 is more than 2 bytes: the low level is the first with three
        // bytes below it; the middle level is the first with half of them below it.
        QTest::newRow("three dark bytes") << QVector<int>{10, 1, 20, 2, 100, 997} << 21 << 230 << 101;
        QTest::newRow("two dark bytes") << QVector<int>{10, 1, 20, 1, 100, 998} << 50 << 230 << 101;
        // 99.8 %: the top two bytes of 1000 may lie above high, the third may not.
        QTest::newRow("bright tail") << QVector<int>{100, 997, 240, 1, 250, 2} << 50 << 240 << 101;
    }
    void histogramLevels()
    {
        QFETCH(QVector<int>, counts);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, mid);
        std::vector<uint8_t> bytes;
        // Unpacks the pairs into runs: 0, 400, 255, 600 becomes 400 bytes of 0 and 600 bytes of
        // 255.
        for (int i = 0; i < counts.size(); i += 2)
            bytes.insert(bytes.end(), size_t(counts[i + 1]), uint8_t(counts[i]));
        CountingAllocator alloc;
        uint8_t l = 0, h = 0, m = 0;
        QCOMPARE(BFB_Histogram(alloc.get(), bytes.data(), uint32_t(bytes.size()), &l, &h, &m), SFB_OK);
        QCOMPARE(int(l), low);
        QCOMPARE(int(h), high);
        QCOMPARE(int(m), mid);
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    void histogramRefusals()
    {
        CountingAllocator alloc;
        const uint8_t bytes[4] = {1, 2, 3, 4};
        // The starting 7s are checked by their sum at the end, 3 * 7 = 21: a refused call may not
        // write to the outputs it was given, even when only one of them is null or memory runs
        // out.
        uint8_t l = 7, h = 7, m = 7;
        QCOMPARE(BFB_Histogram(alloc.get(), bytes, 0, &l, &h, &m), SFB_INVALID_ARGUMENT);
        QCOMPARE(BFB_Histogram(alloc.get(), nullptr, 4, &l, &h, &m), SFB_INVALID_ARGUMENT);
        QCOMPARE(BFB_Histogram(alloc.get(), bytes, 4, &l, nullptr, &m), SFB_INVALID_ARGUMENT);
        alloc.failAt(1);
        QCOMPARE(BFB_Histogram(alloc.get(), bytes, 4, &l, &h, &m), SFB_OUT_OF_MEMORY);
        QCOMPARE(int(l) + int(h) + int(m), 21);
    }

    void gammaTableMeetsItsRule()
    {
        for (int i = 0; i < 256; ++i)
            QCOMPARE(double(BFB_PassGamma[i]), gammaOf(i));
        // Written-out values keep the check from resting on gammaOf alone, where a mistake in the
        // formula could match the same mistake in the table.
        const int first[] = {0, 3, 5, 7, 9, 11, 13, 14, 16};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(int(BFB_PassGamma[i]), first[i]);
    }

    void channelTablesStretchTheLevels_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<bool>("gamma");
        QTest::newRow("50..230") << 50 << 230 << false;
        QTest::newRow("50..230 through gamma") << 50 << 230 << true;
        QTest::newRow("0..255") << 0 << 255 << false;
        QTest::newRow("20..40 through gamma") << 20 << 40 << true;
        // With the limits reversed the division is not reached: mapped levels from 100 up meet the
        // test for high first and give 255, and those below 100 are also below 200 and give 0.
        QTest::newRow("high below low") << 200 << 100 << false;
    }
    void channelTablesStretchTheLevels()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(bool, gamma);
        // A map that lifts every level a little (as a brightening map does).
        uint8_t map[256];
        // Level 128 becomes 128 + 128 * 127 / 512 = 159, while 0 and 255 stay where they are.
        for (int i = 0; i < 256; ++i)
            map[i] = uint8_t(std::min(255, i + i * (255 - i) / 512));
        CountingAllocator alloc;
        // The call fills this in with memory from the given allocator. The test then owns the
        // table and frees it through the same allocator, after which no working memory may be left
        // either.
        uint8_t *table = nullptr;
        QCOMPARE(BFB_ChannelTables(alloc.get(), map, uint8_t(low), uint8_t(high), gamma ? 1 : 0, &table),
                 SFB_OK);
        // With gamma the limits go through the same curve as the mapped levels, so that both are
        // compared on one scale: 20 and 40 become 33 and 58.
        const double L = gamma ? gammaOf(low) : low, H = gamma ? gammaOf(high) : high;
        for (int i = 0; i < 256; ++i) {
            // High is tested before low, which keeps H - L positive in the division. For 50..230
            // without gamma a mapped level of 100 gives 255 * 51 / 180 + 0.5 = 72.75, cut to 72.
            // The + 1 lets level 50 itself come out as 1 and not 0.
            const double m = gamma ? gammaOf(map[i]) : map[i];
            double want;
            if (m >= H)
                want = 255;
            else if (m < L)
                want = 0;
            else
                want = std::min(255.0, std::floor(255.0 * (m - L + 1) / (H - L) + 0.5));
            QVERIFY2(table[i] == want,
                     qPrintable(QString("level %1: %2, not %3").arg(i).arg(table[i]).arg(want)));
        }
        alloc.get()->ops->free(alloc.get(), table);
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    void channelTablesWithoutMemoryLeaveNothing()
    {
        uint8_t map[256] = {};
        // The call allocates at least twice. Failing the second allocation shows that the first
        // block is given back and that no half-made table reaches the caller.
        for (int n = 1; n <= 2; ++n) {
            CountingAllocator alloc;
            alloc.failAt(n);
            uint8_t *table = nullptr;
            QCOMPARE(BFB_ChannelTables(alloc.get(), map, 10, 200, 0, &table), SFB_OUT_OF_MEMORY);
            QVERIFY(!table);
            QCOMPARE(alloc.liveBlocks(), 0);
        }
    }

    void levelMapsFollowTheFaceMedian_data()
    {
        QTest::addColumn<int>("faceLevel");
        QTest::addColumn<bool>("lifted");
        QTest::newRow("dark face") << 70 << true;
        QTest::newRow("median 130") << 130 << true;
        QTest::newRow("bright face") << 190 << false;
    }
    void levelMapsFollowTheFaceMedian()
    {
        QFETCH(int, faceLevel);
        QFETCH(bool, lifted);
        Sample whole = castRamp(1, 1, 1);
        Sample face(40, 40);
        // The levels run from faceLevel - 10 to faceLevel + 10 in turn, so the number in the data
        // row sits in the middle of the face sample.
        for (int i = 0; i < 40 * 40; ++i) {
            uint8_t *p = &face.bytes[size_t(i) * 3];
            p[0] = p[1] = p[2] = uint8_t(faceLevel - 10 + i % 21);
        }
        CountingAllocator alloc;
        BFBPassLevels v;
        QCOMPARE(BFB_ImagePlanes(alloc.get(), &whole.image, &face.image, &v), SFB_OK);
        QCOMPARE(alloc.liveBlocks(), 0);
        QCOMPARE(int(v.extra), 0);
        QCOMPARE(int(v.wholeMap[0]), 0);
        QCOMPARE(int(v.faceMap[255]), 255);
        int faceLift = 0, wholeLift = 0;
        for (int k = 0; k < 256; ++k) {
            // The face's map lifts at least as far as the whole photo's, and neither darkens a
            // level. The check after it asks that the maps do not fall, so a darker level cannot
            // overtake a lighter one.
            QVERIFY(v.faceMap[k] >= v.wholeMap[k] && v.wholeMap[k] >= k);
            if (k > 0)
                QVERIFY(v.faceMap[k] >= v.faceMap[k - 1] && v.wholeMap[k] >= v.wholeMap[k - 1]);
            faceLift += v.faceMap[k] - k;
            wholeLift += v.wholeMap[k] - k;
        }
        if (!lifted) {
            QCOMPARE(faceLift, 0);
            QCOMPARE(wholeLift, 0);
        } else {
            // The tolerance below is an eighth of the face's lift. If that lift adds up to 6000,
            // two thirds are 4000, and a whole-photo lift from 3750 to 4250 passes.
            QVERIFY(faceLift > 0);
            // The whole photo lifts about two thirds as far as the face.
            QVERIFY2(std::abs(wholeLift * 3 - faceLift * 2) <= faceLift / 8,
                     qPrintable(QString("%1 against %2").arg(wholeLift).arg(faceLift)));
        }
        // The face's levels stay within 15 of the whole photo's low and 25 of its high.
        QVERIFY(std::abs(int(v.faceLow) - int(v.low)) <= 15);
        QVERIFY(int(v.faceHigh) <= int(v.high));
        QVERIFY(int(v.high) - int(v.faceHigh) <= 25);
        QCOMPARE(bool(v.gamma), int(v.faceHigh) == int(v.high) - 25 && v.faceMap[230] + 25 < v.high);
    }

    void levelMapsRefuseWhatIsNotASample()
    {
        CountingAllocator alloc;
        Sample good = castRamp(1, 1, 1);
        Sample grey = castRamp(1, 1, 1);
        // Only the format field changes and the bytes stay as they were, so the refusal must come
        // from the field.
        grey.image.format = SFB_FORMAT_GREY;
        Sample empty = castRamp(1, 1, 1);
        empty.image.height = 0;
        BFBPassLevels v;
        QCOMPARE(BFB_ImagePlanes(alloc.get(), &good.image, nullptr, &v), SFB_INVALID_ARGUMENT);
        QCOMPARE(BFB_ImagePlanes(alloc.get(), &grey.image, &good.image, &v), SFB_INVALID_ARGUMENT);
        QCOMPARE(BFB_ImagePlanes(alloc.get(), &good.image, &empty.image, &v), SFB_INVALID_ARGUMENT);
        alloc.failAt(1);
        QCOMPARE(BFB_ImagePlanes(alloc.get(), &good.image, &good.image, &v), SFB_OUT_OF_MEMORY);
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    void colourCurvesTakeACastToNeutral_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        QTest::newRow("neutral") << 1.0 << 1.0 << 1.0;
        QTest::newRow("warm") << 1.12 << 1.0 << 0.85;
        QTest::newRow("cool") << 0.9 << 0.98 << 1.15;
        QTest::newRow("green") << 0.92 << 1.1 << 0.95;
    }
    void colourCurvesTakeACastToNeutral()
    {
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        Sample s = castRamp(r, g, b);
        auto cast = [&](const Sample &x) {
            // Mean distance of the channels from their mean, over mid levels.
            double sum = 0;
            int n = 0;
            for (size_t i = 0; i < x.bytes.size(); i += 3) {
                const int v = (x.bytes[i] + x.bytes[i + 1] + x.bytes[i + 2]) / 3;
                // Leaves out the ends, where the curves return to a gain of 1 and where bright
                // channels may have been cut at 255 by the cast.
                if (v < 70 || v > 190)
                    continue;
                sum += std::abs(x.bytes[i] - v) + std::abs(x.bytes[i + 1] - v) + std::abs(x.bytes[i + 2] - v);
                ++n;
            }
            return sum / n;
        };
        // Has to be measured before the call, which corrects s in place. In the neutral row it is
        // 0, which is why the check below allows a fixed 1.5 besides a quarter of the old cast.
        const double before = cast(s);
        EngineFixture f;
        int32_t curves[3][256];
        int32_t factor = 0;
        QCOMPARE(BFB_ChannelCurves(f.engine->core, &s.image, curves, &factor), SFB_OK);
        QCOMPARE(factor, 1024);
        // The sample is left corrected by the first fit: its cast is gone.
        QVERIFY2(cast(s) <= std::max(1.5, before / 4),
                 qPrintable(QString("%1 -> %2").arg(before).arg(cast(s))));
        // The gain that undoes a factor is its inverse, with 1024 for 1: a red factor of 1.12 asks
        // for 1024 / 1.12, about 914.
        const double want[3] = {1 / r, 1 / g, 1 / b};
        for (int c = 0; c < 3; ++c) {
            const int32_t *k = curves[c];
            // The stated form: eased in from 1024 below 70, ramped back from 191, 1024 from 230.
            QCOMPARE(k[0], 1024);
            // 4900 is 70 * 70, so the curve leaves 1024 slowly and meets k[70] at level 70. With
            // k[70] = 1204, level 35 gets 1024 + 1225 * 180 / 4900 = 1069.
            for (int a = 0; a < 70; ++a)
                QCOMPARE(k[a], 1024 + a * a * (k[70] - 1024) / 4900);
            // The two loops count through the 39 levels 191..229. The ramp moves in fortieths and
            // has covered 39 / 40 at level 229, so the 1024 at level 230 follows without a jump.
            for (int j = 0; j < 13; ++j)
                for (int i = 0; i < 3; ++i)
                    QCOMPARE(k[191 + 3 * j + i], k[190] + (1024 - k[190]) * (3 * j + i + 1) / 40);
            for (int l = 230; l < 256; ++l)
                QCOMPARE(k[l], 1024);
            // Mid levels take the gain that undoes the cast.
            QVERIFY2(std::abs(k[128] - 1024 * want[c]) <= 20,
                     qPrintable(QString("channel %1: %2 for %3").arg(c).arg(k[128]).arg(1024 * want[c])));
        }
    }

    void colourCurvesWithoutNeutralPixels()
    {
        Sample s(16, 16);
        for (size_t i = 0; i < s.bytes.size(); i += 3) {
            s.bytes[i] = 250; // saturated red: far from neutral
            s.bytes[i + 1] = 10;
            s.bytes[i + 2] = 10;
        }
        EngineFixture f;
        // Not initialised here, so the 1024s found below must have been written by the call,
        // although it reports nothing to do.
        int32_t curves[3][256];
        int32_t factor = 0;
        QCOMPARE(BFB_ChannelCurves(f.engine->core, &s.image, curves, &factor), SFB_NOTHING_TO_DO);
        for (auto &curve : curves)
            for (int32_t k : curve)
                QCOMPARE(k, 1024);
        s.image.format = SFB_FORMAT_GREY;
        QCOMPARE(BFB_ChannelCurves(f.engine->core, &s.image, curves, &factor), SFB_UNSUPPORTED_FORMAT);
    }

    void measureBox_data()
    {
        QTest::addColumn<QRect>("face");
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<bool>("even");
        QTest::addColumn<QRect>("box");
        // The inset is a quarter of the width, from the top as well: 200 / 4 = 50 leads to (150,
        // 150). Both sizes lose half the width, so 100 rows minus 100 leave none.
        QTest::newRow("200 x 100 at 100, 100")
            << QRect(100, 100, 200, 100) << SFB_FORMAT_YCBCR444_PLANAR << false << QRect(150, 150, 100, 0);
        QTest::newRow("odd, as given")
            << QRect(101, 103, 99, 99) << SFB_FORMAT_YCBCR420_PLANAR << false << QRect(125, 127, 50, 50);
        // Unrounded, 99 / 4 = 24 gives the corner (125, 127) and 99 - 49 = 50 the size, as in the
        // row before. Asking for even values lowers the corner to (124, 126), where a chroma
        // sample starts.
        QTest::newRow("odd, 4:2:0") << QRect(101, 103, 99, 99) << SFB_FORMAT_YCBCR420_PLANAR << true
                                    << QRect(124, 126, 50, 50);
        // 101 / 4 = 25 gives (126, 128). The width 101 - 50 = 51 drops to 50, while the height 99
        // - 50 = 49 stays odd, since 4:2:2 shares chroma between columns but not between rows.
        QTest::newRow("odd, 4:2:2") << QRect(101, 103, 101, 99) << SFB_FORMAT_YUYV << true
                                    << QRect(126, 128, 50, 49);
    }
    void measureBox()
    {
        QFETCH(QRect, face);
        QFETCH(uint32_t, format);
        QFETCH(bool, even);
        QFETCH(QRect, box);
        const BFBRect f = {face.x(), face.y(), face.width(), face.height()};
        const BFBRect b = BFB_PassMeasureBox(f, format, even);
        QCOMPARE(QRect(b.x, b.y, b.width, b.height), box);
    }

    void passBEdgeCases_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QRect>("face");
        QTest::addColumn<int>("result");
        QTest::newRow("count 0") << 0 << QRect(60, 60, 80, 80) << SFB_INVALID_ARGUMENT;
        QTest::newRow("a face of area 0") << 1 << QRect(60, 60, 0, 80) << SFB_NOTHING_TO_DO;
        // The face itself fits, ending at column 300 and row 160, but half its width equals its
        // height, which leaves the measuring box empty.
        QTest::newRow("measuring box without rows") << 1 << QRect(100, 60, 200, 100) << SFB_NOTHING_TO_DO;
        // 240 + 80 = 320 and 140 + 100 = 240 use the image up to its last column and row; the next
        // case starts at 241 and goes one past.
        QTest::newRow("face at the border") << 1 << QRect(240, 140, 80, 100) << SFB_OK;
        QTest::newRow("one pixel beyond") << 1 << QRect(241, 140, 80, 100) << SFB_INVALID_ARGUMENT;
    }
    void passBEdgeCases()
    {
        QFETCH(int, count);
        QFETCH(QRect, face);
        QFETCH(int, result);
        const int w = 320, h = 240;
        EnginePlanes img(greyPortrait(w, h, 120, QRect(60, 60, 80, 80), 150), w, h,
                         SFB_FORMAT_YCBCR420_PLANAR);
        // Kept for the comparison after the call: pass B measures and must leave the pixels alone,
        // whatever its result.
        const std::vector<uint8_t> luma = img.lumaPlane(), chroma = img.chromaBytes();
        EngineFixture f;
        SFBFaceRecord r = recordOf(face);
        // -1 lies outside the scores 1..5, so a value written by a call that does not succeed
        // would be noticed.
        int32_t values[2] = {-1, -1};
        QCOMPARE(f.engine->ops->processImageB(f.engine, img.image(), &r, count, values), result);
        QVERIFY(img.lumaPlane() == luma && img.chromaBytes() == chroma);
        if (result == SFB_OK) {
            QVERIFY(values[0] >= 1 && values[0] <= 5 && values[1] >= 1 && values[1] <= 5);
        } else {
            QCOMPARE(values[0], -1);
            QCOMPARE(values[1], -1);
        }
        // Stands outside the branches because the use is noted also when the call is refused or
        // finds nothing to do.
        QVERIFY(f.engine->usageBits & SFB_USAGE_PROCESS_B);
    }

    void passBRefusesEqualIds()
    {
        const int w = 320, h = 240;
        EnginePlanes img(greyPortrait(w, h, 120, QRect(60, 60, 80, 80), 150), w, h,
                         SFB_FORMAT_YCBCR420_PLANAR);
        EngineFixture f;
        SFBFaceRecord faces[2] = {recordOf(QRect(20, 20, 80, 80), 3), recordOf(QRect(150, 20, 80, 80), 3)};
        int32_t values[2];
        QCOMPARE(f.engine->ops->processImageB(f.engine, img.image(), faces, 2, values), SFB_INVALID_ARGUMENT);
        // Changing this one id turns the refusal into success, which shows that the boxes were not
        // the reason for it.
        faces[1].id = 4;
        QCOMPARE(f.engine->ops->processImageB(f.engine, img.image(), faces, 2, values), SFB_OK);
    }

    // Scores lie within 1..5 for every kind of photo; a neutral photo's colour
    // scores 5 (no curve corrects anything), a cast one's low, and a dark flat
    // photo's tone lower than a well-exposed one's.
    void passBScores_data()
    {
        QTest::addColumn<int>("background");
        QTest::addColumn<int>("faceLevel");
        QTest::addColumn<int>("spread");
        QTest::addColumn<QVector<double>>("cast");
        QTest::addColumn<QVector<int>>("scores"); // tone min, max, colour min, max
        // A spread of 200 gives a background of 20..219 and a face of 60..255 after clamping, so
        // the tones already fill most of the range.
        QTest::newRow("well exposed, neutral")
            << 120 << 160 << 200 << QVector<double>{1, 1, 1} << QVector<int>{5, 5, 5, 5};
        // A spread of 40 keeps the background within 20..59 and the face within 30..69.
        QTest::newRow("dark face, flat")
            << 40 << 50 << 40 << QVector<double>{1, 1, 1} << QVector<int>{1, 4, 5, 5};
        // A grey of 120 turns into 150, 120 and 90, far enough from neutral that the colour may
        // score 2 at best.
        QTest::newRow("strong cast") << 120 << 160 << 200 << QVector<double>{1.25, 1, 0.75}
                                     << QVector<int>{5, 5, 1, 2};
        QTest::newRow("mild cast") << 120 << 160 << 200 << QVector<double>{1.06, 1, 0.94}
                                   << QVector<int>{5, 5, 2, 4};
        // Here and in the white row the tone may take any score from 1 to 5; what counts is that a
        // photo without spread is still measured and its colour passes as neutral.
        QTest::newRow("black") << 0 << 0 << 1 << QVector<double>{1, 1, 1} << QVector<int>{1, 5, 5, 5};
        QTest::newRow("white") << 255 << 255 << 1 << QVector<double>{1, 1, 1} << QVector<int>{1, 5, 5, 5};
    }
    void passBScores()
    {
        QFETCH(int, background);
        QFETCH(int, faceLevel);
        QFETCH(int, spread);
        QFETCH(QVector<double>, cast);
        QFETCH(QVector<int>, scores);
        const int w = 320, h = 240;
        // 120 / 4 = 30 puts the measuring box at (130, 70) with 60 x 80 pixels, wholly inside the
        // face.
        const QRect face(100, 40, 120, 140);
        std::vector<uint8_t> rgb = greyPortrait(w, h, background, face, faceLevel, spread);
        // The bytes run channel by channel within a pixel, so i % 3 picks the factor. Products
        // such as 255 * 1.25 are cut at 255 before they go into a byte.
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(std::min(255.0, std::round(rgb[i] * cast[int(i % 3)])));
        EnginePlanes img(rgb, w, h, SFB_FORMAT_YCBCR444_PLANAR);
        EngineFixture f;
        SFBFaceRecord r = recordOf(face);
        int32_t values[2] = {0, 0};
        QCOMPARE(f.engine->ops->processImageB(f.engine, img.image(), &r, 1, values), SFB_OK);
        QVERIFY2(values[0] >= scores[0] && values[0] <= scores[1] && values[1] >= scores[2] &&
                     values[1] <= scores[3],
                 qPrintable(QString("scores %1, %2").arg(values[0]).arg(values[1])));
        QCOMPARE(f.alloc.liveBlocks(), 2); // the engine and its core
    }
};

QTEST_APPLESS_MAIN(FacePassMeasureTest)
#include "tst_facepassmeasure.moc"
