// The red-eye library as the analysis and the apply drive it: detection on
// the preview reported in full-image and in preview coordinates, correction
// of either image with its own list, and the region list itself.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/redeye/redeyeapi.h"
#include "tests/plugins/pluginlibrary.h"
#include "tests/plugins/redeye/portrait.h"
#include "tests/plugins/testimage.h"

using lumetta::test::kEyeX;
using lumetta::test::kEyeY;
using lumetta::test::portraitImage;
using lumetta::test::TestImage;

namespace
{

// The descriptor borrows the image's buffer instead of copying it, so `img` must outlive every
// call made with it, and a correction writes straight into `img`. `code` is not checked against
// the channels and depth of `img`; the caller must pass a matching pair.
RedEyeImageDesc describe(TestImage &img, int code, int refW = 0, int refH = 0)
{
    RedEyeImageDesc d;
    // Clears the whole record first, so whatever is not assigned below reaches the library as
    // zero.
    std::memset(&d, 0, sizeof d);
    d.size = sizeof d;
    d.width = img.width;
    d.height = img.height;
    d.format = code;
    d.stride = static_cast<int32_t>(img.stride);
    d.pixels = img.data();
    d.referenceWidth = refW;
    d.referenceHeight = refH;
    return d;
}

// Red's lead over the stronger of green and blue, on a 0 to 255 scale: 0.8, 0.08, 0.08 gives 255 *
// 0.72, about 184. Greys give 0, and colours led by green or blue go negative.
float rednessAt(const TestImage &img, int x, int y)
{
    return 255.0f * (img.get(x, y, 0) - std::max(img.get(x, y, 1), img.get(x, y, 2)));
}

} // namespace

// The library's functions are reached only through pointers that initTestCase() fills once for all
// tests. Each test builds its own images and lists, so no test depends on what another left
// behind.
class RedEyeContract : public QObject
{
    Q_OBJECT

    lumetta::test::PluginLibrary m_lib{"redeye"};
    ReDetectAutoExFn m_detect = nullptr;
    ReCorrectRegionsFn m_correct = nullptr;
    ReListNextFn m_next = nullptr;
    ReListInsertFn m_insert = nullptr;
    ReListEmptyFn m_empty = nullptr;

    // Copies the regions out, so their values can still be compared after the list is emptied. The
    // copies keep the link pointers of the originals, which must not be followed.
    std::vector<ReRegion> regionsOf(const ReListHead &list)
    {
        std::vector<ReRegion> out;
        // A null position asks for the first region; the walk ends when null comes back.
        for (ReRegion *r = m_next(&list, nullptr); r; r = m_next(&list, r))
            out.push_back(*r);
        // Sorting from left to right lets the callers match index i with kEyeX[i], whatever order
        // the detection reported.
        std::sort(out.begin(), out.end(),
                  [](const ReRegion &a, const ReRegion &b) { return a.centreX < b.centreX; });
        return out;
    }

    // Detects on the preview as the analysis does: once into full-image
    // coordinates, once into preview coordinates.
    void detectBoth(TestImage &preview, int code, int fullW, int fullH, ReListHead &full, ReListHead &small)
    {
        // Both heads must be set up before detection, which refuses a head with null links, as
        // badArgumentsAreRefused() checks.
        ReListInit(&full);
        ReListInit(&small);
        RedEyeImageDesc fullRecord;
        std::memset(&fullRecord, 0, sizeof fullRecord);
        fullRecord.size = sizeof fullRecord;
        // The settings point at `fullRecord`, so that record has to stay alive through both
        // detections below.
        const RedEyeSettings settings{16, 0, &fullRecord};
        RedEyeImageDesc d = describe(preview, code, fullW, fullH);
        QCOMPARE(m_detect(&d, &settings, nullptr, nullptr, nullptr, 0x7000000, &full), int(RE_OK));
        // Only the reference size changes between the two calls. The pixels are the same, so the
        // two lists should differ in coordinate space alone.
        d.referenceWidth = preview.width;
        d.referenceHeight = preview.height;
        QCOMPARE(m_detect(&d, &settings, nullptr, nullptr, nullptr, 0x7000000, &small), int(RE_OK));
    }

  private slots:
    // Qt Test runs this once before the tests and runs none of them if it fails, so they can call
    // the pointers without checking them.
    void initTestCase()
    {
        QVERIFY2(m_lib.isLoaded(), qPrintable(m_lib.errorString()));
        m_detect = m_lib.resolve<ReDetectAutoExFn>("ReDetectAutoEx");
        m_correct = m_lib.resolve<ReCorrectRegionsFn>("ReCorrectRegions");
        m_next = m_lib.resolve<ReListNextFn>("ReListNext");
        m_insert = m_lib.resolve<ReListInsertFn>("ReListInsert");
        m_empty = m_lib.resolve<ReListEmptyFn>("ReListEmpty");
        QVERIFY(m_detect && m_correct && m_next && m_insert && m_empty);
    }

    // `channels`, `sixteen` and `rgb` shape the buffer that portraitImage() builds, while `code`
    // is what the library is told about it. The two must agree within a row, or the test would
    // measure misread pixels.
    void pupilsAreFoundInBothSpaces_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<bool>("rgb");
        QTest::newRow("8-bit BGR") << int(RE_FORMAT_BGR24) << 3 << false << false;
        QTest::newRow("8-bit BGRx") << int(RE_FORMAT_BGRA32) << 4 << false << false;
        QTest::newRow("8-bit RGB") << int(RE_FORMAT_RGB24) << 3 << false << true;
        QTest::newRow("8-bit RGBx") << int(RE_FORMAT_RGBA32) << 4 << false << true;
        QTest::newRow("16-bit BGR") << int(RE_FORMAT_BGR48) << 3 << true << false;
        QTest::newRow("16-bit RGB") << int(RE_FORMAT_RGB48) << 3 << true << true;
        QTest::newRow("16-bit RGBx") << int(RE_FORMAT_RGBA64) << 4 << true << true;
    }

    // The same two pupils must come back in both spaces, for each pixel layout. The preview is a
    // quarter of the full size on both sides, so one preview pixel spans four full-image pixels.
    void pupilsAreFoundInBothSpaces()
    {
        QFETCH(int, code);
        QFETCH(int, channels);
        QFETCH(bool, sixteen);
        QFETCH(bool, rgb);
        const int fullW = 1600, fullH = 1200;
        TestImage preview = portraitImage(400, 300, channels, sixteen, rgb);
        ReListHead full, small;
        detectBoth(preview, code, fullW, fullH, full, small);
        const std::vector<ReRegion> inFull = regionsOf(full), inPreview = regionsOf(small);
        QCOMPARE(int(inFull.size()), 2);
        QCOMPARE(int(inPreview.size()), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(inFull[size_t(i)].referenceWidth, fullW);
            QCOMPARE(inFull[size_t(i)].referenceHeight, fullH);
            // Six full-image pixels are one and a half preview pixels, about the precision a
            // search on the preview can give.
            QVERIFY(std::abs(inFull[size_t(i)].centreX - int(kEyeX[i] * fullW)) <= 6);
            QVERIFY(std::abs(inFull[size_t(i)].centreY - int(kEyeY * fullH)) <= 6);
            // The expected radius is int(14.4) = 14, so 10 to 18 passes.
            QVERIFY(std::abs(inFull[size_t(i)].radius - int(0.009f * fullW)) <= 4);
            QCOMPARE(inPreview[size_t(i)].referenceWidth, 400);
            QVERIFY(std::abs(inPreview[size_t(i)].centreX - int(kEyeX[i] * 400)) <= 2);
            QVERIFY(std::abs(inPreview[size_t(i)].centreY - int(kEyeY * 300)) <= 2);
            const ReRegion &box = inFull[size_t(i)];
            QVERIFY(box.x <= box.centreX && box.x + box.width >= box.centreX);
            QVERIFY(box.y <= box.centreY && box.y + box.height >= box.centreY);
        }
        QCOMPARE(m_empty(&full), int(RE_OK));
        QCOMPARE(m_empty(&small), int(RE_OK));
    }

    // Detection runs once, on the preview, yet both sizes are corrected. The full-size image
    // relies on regions that were found on the smaller one and reported in 1600 x 1200
    // coordinates.
    void pupilsAreCorrectedAndTheRedCardIsLeftAlone()
    {
        TestImage preview = portraitImage(400, 300);
        TestImage fullImage = portraitImage(1600, 1200);
        ReListHead full, small;
        detectBoth(preview, RE_FORMAT_BGR24, 1600, 1200, full, small);

        for (TestImage *img : {&preview, &fullImage}) {
            const TestImage before = *img;
            RedEyeImageDesc d = describe(*img, RE_FORMAT_BGR24);
            // Each image gets the list measured in its own pixels. The descriptor carries no
            // reference size here, as correction takes that from the regions.
            QCOMPARE(m_correct(&d, img == &preview ? &small : &full, 0, 0, 0), int(RE_OK));
            for (float ex : kEyeX) {
                const int x = int(ex * img->width), y = int(kEyeY * img->height);
                // Makes sure there was red to remove; without this, a portrait drawn without red
                // pupils would pass the next check untouched.
                QVERIFY(rednessAt(before, x, y) > 150);
                QVERIFY2(rednessAt(*img, x, y) < 20, qPrintable(QString::number(rednessAt(*img, x, y))));
                // The iris and the skin around are as they were.
                const int off = int(0.03f * img->width);
                // The offset is about 12 pixels on the preview and 48 on the full image, a little
                // over three times the expected pupil radius of 0.009 of the width.
                QCOMPARE(img->get(x + off, y, 0), before.get(x + off, y, 0));
            }
            // The red card, far from any eye, keeps every pixel.
            for (int y = int(0.62f * img->height); y < int(0.93f * img->height); y += 3)
                for (int x = int(0.07f * img->width); x < int(0.23f * img->width); x += 3)
                    QCOMPARE(img->get(x, y, 0), before.get(x, y, 0));
        }
        m_empty(&full);
        m_empty(&small);
    }

    // Regions come from the caller's list as well as from detection: a disc
    // larger than the photo corrects every red pixel of it, one far off the
    // photo touches nothing, whatever the size of the numbers.
    void regionsBeyondThePhotoAreClipped_data()
    {
        // A `reference` of 0 leaves the region in the image's own pixels. A reference of 1
        // measures it on a single pixel, so scaling to the 400 x 300 photo multiplies it by 400
        // across and 300 down.
        QTest::addColumn<int>("centreX");
        QTest::addColumn<int>("centreY");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("reference");
        QTest::addColumn<bool>("corrects");
        QTest::newRow("disc wider than any photo") << 200 << 150 << INT32_MAX << 0 << true;
        // Scaled by 400 this radius is 8,000,000,000, well past INT32_MAX, so 32-bit arithmetic
        // could not hold it.
        QTest::newRow("measured on one pixel") << 0 << 0 << 20000000 << 1 << true;
        // Taking the radius from this centre would already pass the lower end of a 32-bit integer;
        // the next row does the same at the upper end.
        QTest::newRow("far to the left") << INT32_MIN << 150 << 5 << 0 << false;
        QTest::newRow("far below") << 200 << INT32_MAX << 5 << 0 << false;
        QTest::newRow("far above, measured on one pixel") << 0 << -20000000 << 5 << 1 << false;
    }

    // The regions are placed by hand, so no detection stands between them and the pixels. A disc
    // covering the photo therefore greys the red card too, which detection would have left out.
    void regionsBeyondThePhotoAreClipped()
    {
        QFETCH(int, centreX);
        QFETCH(int, centreY);
        QFETCH(int, radius);
        QFETCH(int, reference);
        QFETCH(bool, corrects);
        TestImage img = portraitImage(400, 300);
        const TestImage before = img;
        ReListHead list;
        ReListInit(&list);
        ReRegion r{};
        r.centreX = centreX;
        r.centreY = centreY;
        r.radius = radius;
        r.referenceWidth = r.referenceHeight = reference;
        QCOMPARE(m_insert(&list, &r), int(RE_OK));
        RedEyeImageDesc d = describe(img, RE_FORMAT_BGR24);
        QCOMPARE(m_correct(&d, &list, 0, 0, 0), int(RE_OK));
        // Emptied before the checks, because a failing QVERIFY returns from the test at once and
        // would skip a later clean-up.
        m_empty(&list);
        if (!corrects) {
            // Compares the whole buffer, so even one changed byte anywhere in the photo fails.
            QVERIFY(img.bytes == before.bytes);
            return;
        }
        // Both pupils and the red card.
        for (const auto &[x, y] : {std::pair{int(kEyeX[0] * 400), int(kEyeY * 300)},
                                   std::pair{int(kEyeX[1] * 400), int(kEyeY * 300)}, std::pair{60, 240}}) {
            QVERIFY(rednessAt(before, x, y) > 150);
            QVERIFY2(rednessAt(img, x, y) < 20,
                     qPrintable(QString("%1,%2: %3").arg(x).arg(y).arg(rednessAt(img, x, y))));
        }
    }

    // A corrected pupil is a dark grey whatever red it had: a warm, yellowish
    // red must not come out olive or green.
    void correctedPupilsAreDarkAndNeutral_data()
    {
        // Channel values from 0 to 1. The rows differ in how far red leads: about 184 of 255 for
        // flash red, 115 for orange red and 102 for pink.
        QTest::addColumn<float>("red");
        QTest::addColumn<float>("green");
        QTest::addColumn<float>("blue");
        QTest::newRow("flash red") << 0.8f << 0.08f << 0.08f;
        QTest::newRow("orange red") << 0.85f << 0.4f << 0.08f;
        QTest::newRow("pink") << 0.9f << 0.45f << 0.5f;
    }

    void correctedPupilsAreDarkAndNeutral()
    {
        QFETCH(float, red);
        QFETCH(float, green);
        QFETCH(float, blue);
        TestImage img(120, 80);
        // A hard-edged disc on mid grey, with the same centre and radius as the region below, so
        // the region covers exactly the pupil.
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            const bool pupil = std::hypot(x - 60.0f, y - 40.0f) < 12.0f;
            r = pupil ? red : 0.5f;
            g = pupil ? green : 0.5f;
            b = pupil ? blue : 0.5f;
        });
        ReListHead list;
        ReListInit(&list);
        ReRegion region{};
        region.centreX = 60;
        region.centreY = 40;
        region.radius = 12;
        QCOMPARE(m_insert(&list, &region), int(RE_OK));
        RedEyeImageDesc d = describe(img, RE_FORMAT_BGR24);
        QCOMPARE(m_correct(&d, &list, 0, 0, 0), int(RE_OK));
        m_empty(&list);
        // The middle, and two points half a radius to the left and below it, all well inside the
        // rim.
        for (const auto &[x, y] : {std::pair{60, 40}, std::pair{54, 40}, std::pair{60, 46}}) {
            const float r = img.get(x, y, 0), g = img.get(x, y, 1), b = img.get(x, y, 2);
            const QString at = QString("%1,%2: %3 %4 %5").arg(x).arg(y).arg(r).arg(g).arg(b);
            // The channels may differ by two 8-bit steps at most. With them this close, checking
            // red alone below is enough to show the pupil came out darker than the 0.5 grey around
            // it.
            QVERIFY2(std::max({r, g, b}) - std::min({r, g, b}) <= 2.0f / 255.0f, qPrintable(at));
            QVERIFY2(r < 0.45f, qPrintable(at));
        }
    }

    // A saturated red square, 119 pixels on a side, is as red as a flash pupil, so redness alone
    // must not make a region. Detection still succeeds and leaves the list empty.
    void aRedCardAloneIsNoEye()
    {
        TestImage img(300, 200);
        img.fill([](int x, int y, float &r, float &g, float &b) {
            const bool card = x > 100 && x < 220 && y > 40 && y < 160;
            r = card ? 0.85f : 0.5f;
            g = card ? 0.1f : 0.5f;
            b = card ? 0.1f : 0.5f;
        });
        ReListHead list;
        ReListInit(&list);
        RedEyeImageDesc d = describe(img, RE_FORMAT_BGR24);
        QCOMPARE(m_detect(&d, nullptr, nullptr, nullptr, nullptr, 0x7000000, &list), int(RE_OK));
        QVERIFY(!m_next(&list, nullptr));
    }

    void noDetectionClassMeansNoRegions()
    {
        TestImage preview = portraitImage(400, 300);
        ReListHead list;
        ReListInit(&list);
        RedEyeImageDesc d = describe(preview, RE_FORMAT_BGR24);
        // The same portrait yields two regions with 0x7000000 in this place. With 0 the call still
        // returns RE_OK, so finding nothing is not an error.
        QCOMPARE(m_detect(&d, nullptr, nullptr, nullptr, nullptr, 0, &list), int(RE_OK));
        QVERIFY(!m_next(&list, nullptr));
    }

    // Each call spoils one thing and leaves the rest valid, so a refusal can be put down to that
    // one argument. The image and the list are checked at the end, as refused calls must leave
    // both untouched.
    void badArgumentsAreRefused()
    {
        TestImage img = portraitImage(64, 48);
        ReListHead list;
        ReListInit(&list);
        RedEyeImageDesc d = describe(img, RE_FORMAT_BGR24);
        const TestImage before = img;
        auto detect = [&](const RedEyeImageDesc *desc, ReListHead *l) {
            return m_detect(desc, nullptr, nullptr, nullptr, nullptr, 0x7000000, l);
        };
        QCOMPARE(detect(nullptr, &list), int(RE_ERR_ARGUMENT));
        QCOMPARE(detect(&d, nullptr), int(RE_ERR_ARGUMENT));
        // Null links are what a head looks like before ReListInit(); an empty list points at
        // itself instead.
        ReListHead broken{nullptr, nullptr};
        QCOMPARE(detect(&d, &broken), int(RE_ERR_ARGUMENT));
        QCOMPARE(m_correct(&d, &broken, 0, 0, 0), int(RE_ERR_ARGUMENT));
        QCOMPARE(m_correct(nullptr, &list, 0, 0, 0), int(RE_ERR_ARGUMENT));
        // Same shape as the settings accepted in detectBoth(), but with 8 in place of 16 in the
        // first field.
        const RedEyeSettings wrongSettings{8, 0, nullptr};
        QCOMPARE(m_detect(&d, &wrongSettings, nullptr, nullptr, nullptr, 0x7000000, &list),
                 int(RE_ERR_ARGUMENT));

        struct Case {
            const char *name;
            void (*spoil)(RedEyeImageDesc &);
        };
        // The base image is 64 x 48 in BGR24, so a row needs 192 bytes and the short stride is
        // 191, one byte too few.
        const Case cases[] = {
            {"record size", [](RedEyeImageDesc &x) { x.size = 95; }},
            {"format", [](RedEyeImageDesc &x) { x.format = 4; }},
            {"zero width", [](RedEyeImageDesc &x) { x.width = 0; }},
            {"zero height", [](RedEyeImageDesc &x) { x.height = 0; }},
            {"null pixels", [](RedEyeImageDesc &x) { x.pixels = nullptr; }},
            {"short stride", [](RedEyeImageDesc &x) { x.stride = x.width * 3 - 1; }},
            {"huge",
             [](RedEyeImageDesc &x) {
                 // The stride is raised along with the width, 70000 * 3 = 210000, so the row
                 // length is consistent and only the size can be the reason for refusal. The real
                 // buffer is far smaller, so the refusal must come before any pixel is read.
                 x.width = 70000;
                 x.stride = 210000;
             }},
            {"negative reference", [](RedEyeImageDesc &x) { x.referenceWidth = -5; }},
            // No photo is larger than the library takes, so no region is reported in such a space.
            {"reference wider than any image",
             [](RedEyeImageDesc &x) { x.referenceWidth = RE_MAX_SIDE + 1; }},
            {"reference taller than any image", [](RedEyeImageDesc &x) { x.referenceHeight = INT32_MAX; }},
        };
        for (const Case &c : cases) {
            // Starts again from the good descriptor, so spoiled fields do not pile up from case to
            // case.
            RedEyeImageDesc bad = d;
            c.spoil(bad);
            QVERIFY2(detect(&bad, &list) == RE_ERR_ARGUMENT, c.name);
            // Correction reads the reference size of each region, not of the image.
            if (bad.referenceWidth == d.referenceWidth && bad.referenceHeight == d.referenceHeight)
                QVERIFY2(m_correct(&bad, &list, 0, 0, 0) == RE_ERR_ARGUMENT, c.name);
        }
        QVERIFY(img.bytes == before.bytes);
        QVERIFY(!m_next(&list, nullptr));
    }

    void listKeepsOrderAndEmpties()
    {
        ReListHead list;
        ReListInit(&list);
        QVERIFY(!m_next(&list, nullptr));
        QVERIFY(!m_next(nullptr, nullptr));
        QCOMPARE(m_insert(nullptr, nullptr), int(RE_ERR_ARGUMENT));
        // `r` goes out of scope after each turn, so the walk below can only read 1, 2, 3 if the
        // list keeps copies of its own. The scores rise with the centres, so an order by falling
        // score would show up as 3, 2, 1.
        for (int i = 1; i <= 3; ++i) {
            ReRegion r{};
            r.link.next = r.link.prev = nullptr; // ignored
            r.centreX = i;
            r.score = 10 * i;
            QCOMPARE(m_insert(&list, &r), int(RE_OK));
        }
        int expected = 1;
        for (ReRegion *r = m_next(&list, nullptr); r; r = m_next(&list, r))
            QCOMPARE(r->centreX, expected++);
        // Ending at 4 proves that exactly three regions were visited; a walk that stopped early
        // would pass every comparison inside the loop.
        QCOMPARE(expected, 4);
        QCOMPARE(m_empty(&list), int(RE_OK));
        // The list is circular through its head, so empty means that both links lead back to the
        // head.
        QVERIFY(list.next == &list && list.prev == &list);
        QVERIFY(!m_next(&list, nullptr));
        // A head that was never set up is made empty, not followed.
        ReListHead zeroed{nullptr, nullptr};
        QCOMPARE(m_empty(&zeroed), int(RE_OK));
        QVERIFY(zeroed.next == &zeroed);
        QCOMPARE(m_empty(nullptr), int(RE_ERR_ARGUMENT));
    }
};

// Runs the tests without creating an application object, so nothing added here may depend on one.
QTEST_APPLESS_MAIN(RedEyeContract)
#include "tst_redeyecontract.moc"
