// The engine's mask templates and eye tables: every stored template decodes to
// its size and is exactly what our encoder makes of it; encoder and decoder
// round-trip random templates; corrupt streams and failing allocations give no
// template and leak nothing; the eye-enlargement tables meet their listed rows
// and their lens passes through the disc's centre and rim.

#include <QtTest>

#include <cstring>
#include <random>
#include <vector>

#include "countingallocator.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbtemplate.h"
#include "faceengine/pipeline/bfbeyelens.h"
#include "faceengine/util/bfbtables.h"
#include "lzwencode.h"

namespace
{

struct Decoded {
    std::vector<uint8_t> bytes; // empty when decoding failed
};

// Decodes codes through the engine; checks that nothing is left allocated.
Decoded decode(const std::vector<uint8_t> &codes, bool *leaked = nullptr, int failAt = 0)
{
    CountingAllocator alloc;
    alloc.failAt(failAt);
    const BFBTemplateCodes block{2, uint32_t(codes.size()), codes.data()};
    const BFBTemplate stored{0, 0, &block};
    BFBDecodedTemplate *t = BFB_DecodeTemplate(alloc.get(), &stored);
    Decoded d;
    if (t) {
        const uint64_t planes = (t->firstPlanePresent ? 1 : 0) + (t->secondPlanePresent ? 1 : 0);
        const size_t n = 16 + size_t(t->width) * t->height * planes;
        d.bytes.assign(reinterpret_cast<uint8_t *>(t), reinterpret_cast<uint8_t *>(t) + n);
        alloc.get()->ops->free(alloc.get(), t);
    }
    if (leaked)
        *leaked = alloc.liveBlocks() != 0;
    return d;
}

std::vector<uint8_t> header(uint32_t w, uint32_t h, uint32_t first, uint32_t second)
{
    std::vector<uint8_t> out;
    for (uint32_t v : {w, h, first, second})
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// A template of w x h with one plane of bytes drawn from `alphabet` values.
std::vector<uint8_t> randomTemplate(uint32_t w, uint32_t h, int alphabet, uint32_t seed)
{
    std::vector<uint8_t> t = header(w, h, 0, 1);
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < w * h; ++i)
        t.push_back(uint8_t(rng() % uint32_t(alphabet)));
    return t;
}

// Codes written by hand: most significant bit first at the given widths.
struct CodeWriter {
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int bits = 0;
    void put(uint32_t code, int w)
    {
        acc = (acc << w) | code;
        bits += w;
        while (bits >= 8) {
            out.push_back(uint8_t(acc >> (bits - 8)));
            bits -= 8;
        }
    }
    std::vector<uint8_t> done()
    {
        if (bits > 0)
            out.push_back(uint8_t(acc << (8 - bits)));
        return out;
    }
};

std::vector<uint8_t> storedCodes(const BFBTemplate &t)
{
    return std::vector<uint8_t>(t.codes->bytes, t.codes->bytes + t.codes->count);
}

} // namespace

class FaceTemplatesTest : public QObject
{
    Q_OBJECT

  private slots:
    void storedTemplatesDecodeToTheirSizeAndAreOurEncodersOutput_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("planes");
        QTest::newRow("eye circle") << 0 << 0 << 150 << 100 << 1;
        const int sizes[5][2] = {{81, 50}, {180, 130}, {206, 100}, {66, 97}, {137, 129}};
        for (int i = 0; i < 5; ++i)
            QTest::addRow("catchlight %d", i + 1) << 1 << i << sizes[i][0] << sizes[i][1] << 2;
        for (int i = 0; i < 12; ++i)
            QTest::addRow("eyeshadow %d", i) << 2 << i << 150 << 102 << 1;
        for (int i = 0; i < 12; ++i)
            QTest::addRow("mascara %d", i) << 3 << i << 415 << 310 << 1;
        for (int i = 0; i < 6; ++i)
            QTest::addRow("eyeliner %d", i) << 4 << i << 415 << 310 << 1;
    }
    void storedTemplatesDecodeToTheirSizeAndAreOurEncodersOutput()
    {
        QFETCH(int, set);
        QFETCH(int, index);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, planes);
        const BFBTemplateSet *sets[5] = {&BFB_EyeCircleTemplates, &BFB_CatchlightTemplates,
                                         &BFB_EyeshadowTemplates, &BFB_MascaraTemplates,
                                         &BFB_EyelinerTemplates};
        const BFBTemplateSet &s = *sets[set];
        const BFBTemplate &t = s.templates[index];
        QCOMPARE(t.codes->kind, 2u);
        bool leaked = true;
        const Decoded d = decode(storedCodes(t), &leaked);
        QVERIFY(!leaked);
        QCOMPARE(d.bytes.size(), size_t(16 + width * height * planes));
        QCOMPARE(std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + 16),
                 header(uint32_t(width), uint32_t(height), planes == 2 ? 1 : 0, 1));
        QCOMPARE(t.length, uint32_t(d.bytes.size()));
        // The stored codes are exactly what our encoder makes of the template.
        QCOMPARE(facedata::lzwEncode(d.bytes), storedCodes(t));
        // A drawn mask: untouched somewhere, fully painted somewhere.
        const uint8_t *mask = d.bytes.data() + 16 + (planes == 2 ? width * height : 0);
        const auto [lo, hi] = std::minmax_element(mask, mask + width * height);
        QCOMPARE(int(*lo), 0);
        QVERIFY(*hi >= 250);

        // The template image is the mask plane.
        CountingAllocator alloc;
        SFBImage img{};
        QCOMPARE(BFB_TemplateImage(alloc.get(), &s, uint32_t(index), &img), SFB_OK);
        QCOMPARE(img.format, SFB_FORMAT_GREY);
        QCOMPARE(img.width, width);
        QCOMPARE(img.height, height);
        for (int y = 0; y < height; ++y)
            QVERIFY(std::memcmp(img.planes[0].data + y * img.planes[0].stride, mask + y * width,
                                size_t(width)) == 0);
        BFB_FreeImage(alloc.get(), &img);
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    void randomTemplatesRoundTrip_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("alphabet");
        QTest::newRow("empty plane") << 0 << 0 << 256;
        QTest::newRow("one byte") << 1 << 1 << 256;
        QTest::newRow("noise") << 97 << 61 << 256;
        // A single value: every string repeats its own last code (the code defined by the code itself).
        QTest::newRow("one value") << 300 << 200 << 1;
        QTest::newRow("two values") << 233 << 151 << 2;
        // Long enough to run the dictionary to 16 bits and clear it.
        QTest::newRow("past the 16-bit dictionary") << 700 << 500 << 256;
        QTest::newRow("past it, few values") << 1200 << 900 << 3;
    }
    void randomTemplatesRoundTrip()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, alphabet);
        const std::vector<uint8_t> t = randomTemplate(uint32_t(width), uint32_t(height), alphabet, 11);
        bool leaked = true;
        QCOMPARE(decode(facedata::lzwEncode(t), &leaked).bytes, t);
        QVERIFY(!leaked);
    }

    void fillBitsAfterTheEndCodeAreIgnored()
    {
        // Clear, 17 literal bytes and the end code: 19 codes of 9 bits end 3 bits
        // into the last byte; its 5 fill bits are set.
        std::vector<uint8_t> t = header(1, 1, 0, 1);
        t.push_back(200);
        CodeWriter c;
        c.put(256, 9);
        for (uint8_t b : t)
            c.put(b, 9);
        c.put(257, 9);
        std::vector<uint8_t> codes = c.done();
        QCOMPARE(codes.size(), size_t(22));
        codes.back() |= 0x1F;
        QCOMPARE(decode(codes).bytes, t);
    }

    void corruptStreamsGiveNoTemplateAndLeakNothing_data()
    {
        QTest::addColumn<std::vector<uint8_t>>("codes");
        const std::vector<uint8_t> good = facedata::lzwEncode(randomTemplate(20, 10, 4, 3));
        {
            CodeWriter c;
            c.put(256, 9);
            c.put(65, 9);
            c.put(300, 9); // not yet in the dictionary
            c.put(257, 9);
            QTest::newRow("code beyond the dictionary") << c.done();
        }
        // Cut before its end code (the last two bytes hold it).
        QTest::newRow("no end code") << std::vector<uint8_t>(good.begin(), good.end() - 3);
        {
            // Codes without a clear until the width would pass 16 bits.
            CodeWriter c;
            int w = 9;
            uint32_t next = 258, limit = 512;
            const std::vector<uint8_t> h = header(255, 255, 0, 1);
            for (uint8_t b : h) {
                c.put(b, w);
                if (++next == limit && w < 16) {
                    ++w;
                    limit *= 2;
                }
            }
            while (next < 65536) {
                c.put(7, w);
                if (++next == limit && w < 16) {
                    ++w;
                    limit *= 2;
                }
            }
            c.put(7, 16);
            c.put(257, 16);
            QTest::newRow("width beyond 16 bits") << c.done();
        }
        // A header promising a second plane of 50 x 50 that the stream does not hold.
        std::vector<uint8_t> short_ = header(50, 50, 0, 1);
        short_.resize(short_.size() + 100, 9);
        QTest::newRow("planes shorter than the header says") << facedata::lzwEncode(short_);
        QTest::newRow("shorter than a header") << facedata::lzwEncode(std::vector<uint8_t>(10, 1));
    }
    void corruptStreamsGiveNoTemplateAndLeakNothing()
    {
        QFETCH(std::vector<uint8_t>, codes);
        bool leaked = true;
        QVERIFY(decode(codes, &leaked).bytes.empty());
        QVERIFY(!leaked);
        // Through the template image: -3, the image left alone.
        CountingAllocator alloc;
        const BFBTemplateCodes block{2, uint32_t(codes.size()), codes.data()};
        const BFBTemplate stored{0, 0, &block};
        const BFBTemplateSet set{1, &stored};
        SFBImage img{};
        img.width = 7;
        QCOMPARE(BFB_TemplateImage(alloc.get(), &set, 0, &img), SFB_OUT_OF_MEMORY);
        QCOMPARE(img.width, 7);
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    void everyFailingAllocationGivesNoTemplateAndLeaksNothing()
    {
        const std::vector<uint8_t> t = randomTemplate(300, 200, 256, 5);
        const std::vector<uint8_t> codes = facedata::lzwEncode(t);
        int calls = 0;
        {
            CountingAllocator alloc;
            const BFBTemplateCodes block{2, uint32_t(codes.size()), codes.data()};
            const BFBTemplate stored{0, 0, &block};
            BFBDecodedTemplate *d = BFB_DecodeTemplate(alloc.get(), &stored);
            QVERIFY(d);
            alloc.get()->ops->free(alloc.get(), d);
            calls = alloc.allocateCalls();
        }
        QVERIFY(calls > 3);
        for (int n = 1; n <= calls; ++n) {
            bool leaked = true;
            QVERIFY2(decode(codes, &leaked, n).bytes.empty(), qPrintable(QString::number(n)));
            QVERIFY(!leaked);
        }
    }

    void templateImageRefusals()
    {
        CountingAllocator alloc;
        SFBImage img{};
        // Index past the set: -4 before any decoding.
        QCOMPARE(BFB_TemplateImage(alloc.get(), &BFB_CatchlightTemplates, 5, &img), SFB_INVALID_ARGUMENT);
        QCOMPARE(BFB_TemplateImage(alloc.get(), &BFB_EyeCircleTemplates, 1, &img), SFB_INVALID_ARGUMENT);
        QCOMPARE(BFB_TemplateImage(alloc.get(), &BFB_EyeshadowTemplates, 12, &img), SFB_INVALID_ARGUMENT);
        QCOMPARE(alloc.allocateCalls(), 0);
        // No image to fill, or one already there: 97, the image left alone.
        QCOMPARE(BFB_TemplateImage(alloc.get(), &BFB_EyeCircleTemplates, 0, nullptr), SFB_NOTHING_TO_DO);
        QCOMPARE(BFB_AllocGrayImage(alloc.get(), &img, 5, 4), SFB_OK);
        const SFBImage before = img;
        QCOMPARE(BFB_TemplateImage(alloc.get(), &BFB_EyeCircleTemplates, 0, &img), SFB_NOTHING_TO_DO);
        QCOMPARE(std::memcmp(&img, &before, sizeof img), 0);
        BFB_FreeImage(alloc.get(), &img);
        // A template without a second plane makes nothing.
        const std::vector<uint8_t> codes = facedata::lzwEncode(header(0, 0, 0, 0));
        const BFBTemplateCodes block{2, uint32_t(codes.size()), codes.data()};
        const BFBTemplate stored{0, 0, &block};
        const BFBTemplateSet set{1, &stored};
        QCOMPARE(BFB_TemplateImage(alloc.get(), &set, 0, &img), SFB_NOTHING_TO_DO);
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    void radiusFactorsMeetTheListedRows()
    {
        const std::pair<int, int32_t> rows[] = {{0, 40960},    {1, 41370},    {63, 65495},  {127, 88678},
                                                {191, 108380}, {254, 122716}, {255, 122880}};
        for (const auto &[i, v] : rows)
            QCOMPARE(BFB_EyeRadiusFactor[i], v);
        for (int i = 1; i < 256; ++i)
            QVERIFY(BFB_EyeRadiusFactor[i] > BFB_EyeRadiusFactor[i - 1]);
        // The worked examples: an eye of size 20 at level 128 and at level 1.
        QCOMPARE(BFB_EyeLensRadius(20, 128), 44);
        QCOMPARE(BFB_EyeLensRadius(20, 1), 20);
    }

    void lensArcsMeetTheListedRowsAndPassThroughCentreAndRim()
    {
        struct Row {
            int level;
            int64_t cx, cy, radius;
        };
        const Row listed[] = {{1, -2825871, 2829967, 3999293}, {6, -285478, 289575, 406651},
                              {11, -144728, 148824, 207585},   {26, -60424, 64520, 88392},
                              {51, -32563, 36659, 49029},      {101, -19021, 23118, 29942},
                              {151, -14622, 18719, 23757},     {201, -12070, 16167, 20193},
                              {251, -9797, 13894, 16998},      {256, -9568, 13664, 16671}};
        for (const Row &r : listed) {
            QCOMPARE(BFB_EyeArcCentreX[r.level - 1], r.cx);
            QCOMPARE(BFB_EyeArcCentreY[r.level - 1], r.cy);
            QCOMPARE(BFB_EyeArcRadius[r.level - 1], r.radius);
        }
        double lastSlope = 2;
        for (int i = 0; i < 256; ++i) {
            const int64_t cx = BFB_EyeArcCentreX[i], cy = BFB_EyeArcCentreY[i], rad = BFB_EyeArcRadius[i];
            if (i < 255 && i % 5 != 4)
                QCOMPARE(BFB_EyeArcCentreX[i + 1], cx); // constant over groups of five levels
            QVERIFY(cy == 4096 - cx || cy == 4097 - cx);
            QVERIFY(std::abs(double(rad) - std::hypot(double(cx), double(cy))) <= 0.0012 * double(rad));
            const double slope = -double(cx) / double(cy);
            QVERIFY(slope <= lastSlope);
            lastSlope = slope;
            // On a disc of radius 100 the lens keeps the centre and the rim, within a
            // hundredth of the radius (the listed rows themselves are that far off).
            const int64_t tolerance = 4096;
            QVERIFY2(std::llabs(BFB_EyeLensSource(100, i + 1, 0)) <= tolerance,
                     qPrintable(QString::number(i)));
            QVERIFY(std::llabs(BFB_EyeLensSource(100, i + 1, 100 * 4096) - 100 * 4096) <= tolerance);
            // In between it samples nearer the centre.
            QVERIFY(BFB_EyeLensSource(100, i + 1, 50 * 4096) < 50 * 4096);
        }
        QVERIFY(lastSlope < 0.71 && lastSlope > 0.69);
    }
};

QTEST_APPLESS_MAIN(FaceTemplatesTest)
#include "tst_facetemplates.moc"
