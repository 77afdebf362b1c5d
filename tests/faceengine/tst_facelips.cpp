// The lip mask and lip sharpening on a drawn mouth whose lip landmarks are
// known: the mask fills the lips and leaves the opening, its soft edge too, a
// closed mouth is filled solid, a mouth turned half round gives the turned
// mask, the scale follows the image and the mouth; sharpening brings out the
// lips' texture and changes nothing outside the mask; lipstick put back
// through a mask made at a reduced scale stays off the teeth.

#include <QtTest>

#include <cmath>
#include <vector>

#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfblipmask.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbmakeupsteps.h"
#include "faceplanes.h"
#include "steprig.h"

namespace
{

// A mouth centred at (100, 80): corners 32 and 38, outer upper lip 33..37,
// outer lower lip 39..43 (from 38 back toward 32), inner lips 62..64 and 65..67.
struct Mouth {
    BFBPoint p[68]{};
    explicit Mouth(int opening, bool turned = false)
    {
        const int outer[12][2] = {{70, 80},  {78, 72},  {88, 68},  {100, 70}, {112, 68}, {122, 72},
                                  {130, 80}, {122, 88}, {112, 93}, {100, 95}, {88, 93},  {78, 88}};
        for (int i = 0; i < 12; ++i)
            p[32 + i] = {outer[i][0], outer[i][1]};
        const int xs[3] = {85, 100, 115};
        for (int i = 0; i < 3; ++i) {
            p[62 + i] = {xs[i], 80 - opening / 2};
            p[65 + i] = {xs[i], 80 + (opening + 1) / 2};
        }
        if (turned) // half a turn about (100, 80)
            for (BFBPoint &q : p)
                if (q.x || q.y)
                    q = {200 - q.x, 160 - q.y};
    }
    // The inner lips put on rows of their own, as a landmark model may.
    static Mouth withInnerRows(int upperRow, int lowerRow)
    {
        Mouth m(0);
        for (int i = 0; i < 3; ++i) {
            m.p[62 + i].y = upperRow;
            m.p[65 + i].y = lowerRow;
        }
        return m;
    }
    void into(std::vector<BFBPoint> &block) const
    {
        for (int i = 32; i < 68; ++i)
            block[size_t(i)] = p[i];
    }
};

// Reddish lips with texture on textured skin.
std::vector<uint8_t> mouthPicture(uint32_t seed)
{
    std::vector<uint8_t> rgb = noise(200, 160, seed);
    for (int y = 60; y < 100; ++y)
        for (int x = 60; x < 140; ++x) {
            uint8_t *px = &rgb[(size_t(y) * 200 + size_t(x)) * 3];
            px[0] = uint8_t(std::min(255, px[0] + 40));
        }
    return rgb;
}

// Red lips on skin with a band of rows from..to across the mouth's middle in
// another colour (teeth, the mouth's dark inside, a highlight on a lip).
std::vector<uint8_t> lipsWithBand(int from, int to, const uint8_t colour[3])
{
    std::vector<uint8_t> rgb(size_t(200) * 160 * 3);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool lips = x >= 60 && x < 140 && y >= 60 && y < 100,
                       band = x >= 84 && x <= 116 && y >= from && y <= to;
            const uint8_t skin[3] = {200, 160, 140}, red[3] = {180, 80, 90};
            const uint8_t *c = band ? colour : lips ? red : skin;
            std::copy(c, c + 3, &rgb[(size_t(y) * 200 + size_t(x)) * 3]);
        }
    return rgb;
}

// How far the most moved of pixel (x, y)'s samples moved from one picture to the other.
int movedBy(const EnginePlanes &before, const EnginePlanes &after, int x, int y)
{
    return std::max({std::abs(after.luma(x, y) - before.luma(x, y)),
                     std::abs(after.cb(x, y) - before.cb(x, y)), std::abs(after.cr(x, y) - before.cr(x, y))});
}

struct MaskRun {
    Rig rig;
    SFBImage mask{};
    SFBResult result = -1000;
    // On a grey picture, or on `rgb` (200 x 160).
    explicit MaskRun(const Mouth &m)
        : MaskRun(m, std::vector<uint8_t>(200 * 160 * 3, 120), SFB_FORMAT_YCBCR420_PLANAR)
    {
    }
    MaskRun(const Mouth &m, const std::vector<uint8_t> &rgb,
            SFBPixelFormat format = SFB_FORMAT_YCBCR444_PLANAR)
        : rig(rgb, 200, 160, format)
    {
        rig.addFace({40, 20, 120, 130}, {60, 40, 20, 14}, {120, 40, 20, 14});
        m.into(rig.landmarks[0]);
        SFBAllocator *a = rig.alloc.get();
        BFBMakeupTemplate context{};
        BFB_InitLipRecord(&a, &context);
        result = BFB_LipMask(rig.core(), &rig.entries[0], &context, &mask);
        BFB_FreeLipRecord(&a, &context);
    }
    ~MaskRun() { BFB_FreeImage(rig.alloc.get(), &mask); }
    int at(int x, int y) const { return mask.planes[0].data[y * mask.planes[0].stride + x]; }
};

} // namespace

class FaceLipsTest : public QObject
{
    Q_OBJECT

  private slots:
    void maskScale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("scale");
        QTest::newRow("small mouth") << 640 << 480 << 99 << 1;
        QTest::newRow("100 pixels") << 640 << 480 << 100 << 2;
        QTest::newRow("200 pixels") << 640 << 480 << 200 << 4;
        QTest::newRow("huge mouth, at most 4") << 640 << 480 << 900 << 4;
        QTest::newRow("150 in 2000 x 1500") << 2000 << 1500 << 150 << 2;
        QTest::newRow("150 in 8000 x 6000: the image's scale") << 8000 << 6000 << 150 << 4;
    }
    void maskScale()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, extent);
        QFETCH(int, scale);
        QCOMPARE(BFB_LipMaskScale(width, height, extent, extent / 3), scale);
    }

    void openMouthFillsTheLipsAndLeavesTheOpening()
    {
        const MaskRun run{Mouth(8)};
        QCOMPARE(run.result, SFB_OK);
        QCOMPARE(run.mask.width, 200);
        // Along the middle column: skin, upper lip (rows 70..74), opening, lower
        // lip (85..94), skin; the blurs soften two rows at each edge.
        QCOMPARE(run.at(100, 60), 0);
        QVERIFY(run.at(100, 72) >= 250);
        QCOMPARE(run.at(100, 80), 0);
        for (int y = 87; y <= 92; ++y)
            QVERIFY(run.at(100, y) >= 250);
        QCOMPARE(run.at(100, 102), 0);
        QCOMPARE(run.at(60, 80), 0);
    }

    // The lips' soft edge is for their outline against the skin: blurred into
    // an open mouth it tinted the teeth along both inner lips.
    void openMouthLeavesTheTeethUnpainted_data()
    {
        QTest::addColumn<int>("opening");
        for (int opening : {4, 8, 10})
            QTest::addRow("%d rows open", opening) << opening;
    }
    void openMouthLeavesTheTeethUnpainted()
    {
        QFETCH(int, opening);
        const MaskRun run{Mouth(opening)};
        QCOMPARE(run.result, SFB_OK);
        const int upper = 80 - opening / 2, lower = 80 + (opening + 1) / 2;
        int most = 0;
        for (int x = 86; x <= 114; ++x)
            for (int y = upper + 1; y < lower; ++y)
                most = std::max(most, run.at(x, y));
        QCOMPARE(most, 0);
        // The lips beside the opening are still painted (the outer lips at rows 70 and 95).
        QVERIFY(run.at(100, (70 + upper) / 2) >= 200);
        QVERIFY(run.at(100, (lower + 95) / 2) >= 200);
    }

    // Inner lips found on a real face sometimes stray past the outer lips or
    // cross each other; the mask stays on the lips all the same: no paint on
    // the skin beyond the outer lips (their soft edge reaches 6 rows), and the
    // lips themselves painted whole, as for a closed mouth.
    void strayInnerLipsKeepThePaintOnTheLips_data()
    {
        QTest::addColumn<int>("innerUpper");
        QTest::addColumn<int>("innerLower");
        QTest::newRow("both below the lower lip") << 104 << 106;
        QTest::newRow("upper inner lip below the lower lip") << 100 << 90;
        QTest::newRow("both above the upper lip") << 60 << 64;
        QTest::newRow("crossed inside the lips") << 86 << 76;
    }
    void strayInnerLipsKeepThePaintOnTheLips()
    {
        QFETCH(int, innerUpper);
        QFETCH(int, innerLower);
        const MaskRun run{Mouth::withInnerRows(innerUpper, innerLower)};
        QCOMPARE(run.result, SFB_OK);
        for (int x = 86; x <= 114; ++x) {
            for (int y = 40; y <= 62; ++y)
                QVERIFY2(run.at(x, y) == 0,
                         qPrintable(QStringLiteral("above the lips at %1,%2").arg(x).arg(y)));
            for (int y = 102; y <= 130; ++y)
                QVERIFY2(run.at(x, y) == 0,
                         qPrintable(QStringLiteral("below the lips at %1,%2").arg(x).arg(y)));
            for (int y = 76; y <= 88; ++y)
                QVERIFY2(run.at(x, y) >= 250,
                         qPrintable(QStringLiteral("lips unpainted at %1,%2").arg(x).arg(y)));
        }
    }

    // Inner lips found on a blurred or enlarged mouth often lie on the teeth or
    // across the dark gap below them, or meet over a mouth that is open: the
    // photo's own colour widens the opening there. A pale highlight inside a
    // lip, not reached from the opening, stays painted.
    void teethAndTheMouthsInsideStayUnpainted_data()
    {
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("colour"); // 0xRRGGBB
        QTest::addColumn<bool>("painted");
        const int teeth = 0xebe4d7, inside = 0x281214, highlight = 0xebc8c8;
        QTest::newRow("teeth beyond both inner lips") << 4 << 75 << 86 << teeth << false;
        QTest::newRow("teeth where the inner lips meet") << 0 << 76 << 84 << teeth << false;
        QTest::newRow("dark inside beyond both inner lips") << 4 << 75 << 86 << inside << false;
        QTest::newRow("highlight on the lower lip") << 0 << 88 << 90 << highlight << true;
    }
    void teethAndTheMouthsInsideStayUnpainted()
    {
        QFETCH(int, opening);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, colour);
        QFETCH(bool, painted);
        const uint8_t c[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
        const MaskRun run{Mouth(opening), lipsWithBand(from, to, c)};
        QCOMPARE(run.result, SFB_OK);
        for (int x = 90; x <= 110; ++x)
            for (int y = from; y <= to; ++y)
                QVERIFY2(painted ? run.at(x, y) >= 200 : run.at(x, y) == 0,
                         qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(run.at(x, y))));
        // The lips round the band are still painted.
        QVERIFY(run.at(100, 72) >= 100);
        QVERIFY(run.at(100, 92) >= 100);
    }

    // A mouth corner found on the teeth: the liner drawn along the outlines
    // crosses them there. It stays off the teeth up to the outer outlines and
    // still lines the lips beyond them.
    void linerStaysOffTeethAtACornerFoundOnThem()
    {
        // Teeth fill the wedge between the outer outlines from the left corner
        // (70, 80) to x = 86; the rest of the mouth is red lips on skin.
        auto teeth = [](int x, int y) {
            return x >= 70 && x <= 86 && std::abs(y - 80) <= std::min(x - 70, 8);
        };
        const uint8_t tooth[3] = {235, 228, 215};
        std::vector<uint8_t> rgb = lipsWithBand(0, -1, tooth);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 200; ++x)
                if (teeth(x, y))
                    std::copy(tooth, tooth + 3, &rgb[(size_t(y) * 200 + size_t(x)) * 3]);
        Rig before(rgb, 200, 160, SFB_FORMAT_YCBCR444_PLANAR),
            after(rgb, 200, 160, SFB_FORMAT_YCBCR444_PLANAR);
        after.addFace({40, 20, 120, 130}, {60, 40, 20, 14}, {120, 40, 20, 14});
        Mouth(0).into(after.landmarks[0]);
        BFBCore *c = after.core();
        c->liplinerLevel = 255;
        c->liplinerColour[0] = 60, c->liplinerColour[1] = 200, c->liplinerColour[2] = 60;
        QCOMPARE(BFB_Lipliner(c), SFB_OK);
        auto moved = [&](int x, int y) { return movedBy(before.img, after.img, x, y); };
        // A pixel in from the wedge's edge (the outlines are rounded to pixels).
        for (int y = 70; y <= 90; ++y)
            for (int x = 71; x <= 85; ++x)
                if (teeth(x - 1, y) && teeth(x + 1, y) && teeth(x, y - 1) && teeth(x, y + 1))
                    QVERIFY2(moved(x, y) <= 1,
                             qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(moved(x, y))));
        // The upper and lower lips in the middle are lined.
        int upper = 0, lower = 0;
        for (int y = 66; y <= 76; ++y)
            upper = std::max(upper, moved(100, y));
        for (int y = 88; y <= 96; ++y)
            lower = std::max(lower, moved(100, y));
        QVERIFY2(upper > 20 && lower > 20, qPrintable(QStringLiteral("%1 %2").arg(upper).arg(lower)));
    }

    // A mouth four times the drawn one on a photo four times as large: its lip
    // mask is made at a quarter of the photo's resolution and enlarged for the
    // put-back. Teeth fill the opening up to a lower edge on the photo's own
    // pixels, on a mask pixel's edge or across one; enlarged, the mask's rim
    // reached into the teeth along the lower lip. The teeth keep every sample,
    // in each format, and the lips are still painted.
    void lipstickStaysOffTeethWhereTheMaskIsEnlarged_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("teethEnd"); // the teeth's last row
        const struct {
            const char *name;
            SFBPixelFormat format;
        } formats[] = {{"4:4:4", SFB_FORMAT_YCBCR444_PLANAR},
                       {"4:2:0", SFB_FORMAT_YCBCR420_PLANAR},
                       {"NV12", SFB_FORMAT_NV12},
                       {"4:2:2", SFB_FORMAT_YCBCR422_PLANAR},
                       {"YUYV", SFB_FORMAT_YUYV},
                       {"UYVY", SFB_FORMAT_UYVY}};
        for (const auto &f : formats)
            for (int end : {335, 337})
                QTest::addRow("%s, teeth to row %d", f.name, end) << int(f.format) << end;
    }
    void lipstickStaysOffTeethWhereTheMaskIsEnlarged()
    {
        QFETCH(int, format);
        QFETCH(int, teethEnd);
        const int w = 800, h = 640;
        // Red lips in the mouth's box on skin; teeth from row 306 to teethEnd
        // between the inner lips (rows 304 and 336 at the middle).
        auto teeth = [&](int x, int y) { return x >= 344 && x < 456 && y >= 306 && y <= teethEnd; };
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool lips = x >= 240 && x < 560 && y >= 240 && y < 400;
                const uint8_t skin[3] = {200, 160, 140}, red[3] = {180, 80, 90}, tooth[3] = {235, 228, 215};
                const uint8_t *c = teeth(x, y) ? tooth : lips ? red : skin;
                std::copy(c, c + 3, &rgb[(size_t(y) * w + size_t(x)) * 3]);
            }
        Rig before(rgb, w, h, SFBPixelFormat(format)), after(rgb, w, h, SFBPixelFormat(format));
        after.addFace({160, 80, 480, 520}, {240, 160, 80, 56}, {480, 160, 80, 56});
        Mouth m(8);
        for (int i = 32; i < 68; ++i)
            m.p[i] = {4 * m.p[i].x, 4 * m.p[i].y};
        QCOMPARE(BFB_LipMaskScale(w, h, 240, 48), 4);
        m.into(after.landmarks[0]);
        BFBCore *c = after.core();
        c->lipstickLevel = 255;
        c->lipstickColour[0] = 60, c->lipstickColour[1] = 200, c->lipstickColour[2] = 60;
        QCOMPARE(BFB_Lipstick(c), SFB_OK);
        auto moved = [&](int x, int y) { return movedBy(before.img, after.img, x, y); };
        int most = 0, mx = 0, my = 0, count = 0;
        for (int y = 300; y <= 340; ++y)
            for (int x = 344; x < 456; ++x)
                if (teeth(x, y) && moved(x, y) > 0) {
                    ++count;
                    if (moved(x, y) > most)
                        most = moved(x, y), mx = x, my = y;
                }
        QVERIFY2(count == 0, qPrintable(QStringLiteral("%1 teeth pixels moved, most %2 at %3,%4")
                                            .arg(count)
                                            .arg(most)
                                            .arg(mx)
                                            .arg(my)));
        // Both lips are painted in the middle, the lower one right below the teeth too.
        QVERIFY(moved(400, 290) > 20);
        QVERIFY(moved(400, 360) > 20);
        QVERIFY(moved(400, teethEnd + 6) > 20);
        QVERIFY(after.img.guardsIntact());
        QCOMPARE(after.alloc.liveBlocks(), after.engineBlocks);
    }

    void closedMouthIsFilledSolid()
    {
        const MaskRun run{Mouth(0)};
        QCOMPARE(run.result, SFB_OK);
        for (int y = 72; y <= 92; ++y)
            QVERIFY(run.at(100, y) >= 250);
    }

    void halfTurnedMouthGivesTheTurnedMask()
    {
        const MaskRun upright{Mouth(8)}, turned{Mouth(8, true)};
        QCOMPARE(turned.result, SFB_OK);
        int differ = 0, lips = 0;
        for (int y = 50; y < 110; ++y)
            for (int x = 50; x < 150; ++x) {
                lips += upright.at(x, y) >= 128;
                differ += std::abs(upright.at(x, y) - turned.at(200 - x, 160 - y)) > 128;
            }
        QVERIFY(lips > 500);
        QVERIFY2(differ * 20 < lips, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(lips)));
    }

    void withoutLipLandmarksThereIsNoMask()
    {
        Rig rig(200, 160, SFB_FORMAT_YCBCR420_PLANAR);
        rig.addFace({40, 20, 120, 130}, {60, 40, 20, 14}, {120, 40, 20, 14});
        SFBImage mask{};
        QCOMPARE(BFB_LipMask(rig.core(), &rig.entries[0], nullptr, &mask), SFB_NOTHING_TO_DO);
        QVERIFY(!BFB_ImageIsValid(&mask));
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void sharpeningBringsOutTheLipsOnly()
    {
        Rig rig(mouthPicture(3), 200, 160, SFB_FORMAT_YCBCR420_PLANAR);
        rig.addFace({40, 20, 120, 130}, {60, 40, 20, 14}, {120, 40, 20, 14});
        Mouth(8).into(rig.landmarks[0]);
        rig.core()->lipSharpeningLevel = 200;
        rig.core()->lipSharpeningType = 7;
        const std::vector<uint8_t> before = rig.img.lumaPlane(), chroma = rig.img.chromaBytes();
        QCOMPARE(BFB_LipSharpening(rig.core()), SFB_OK);
        // The type as the settings gave it; the window of type 3.
        QCOMPARE(rig.core()->lipSharpeningType, 7);
        QCOMPARE(BFB_LipSharpeningDivisor(7), 32);
        const MaskRun reference{Mouth(8)};
        std::vector<uint8_t> lips(200 * 160, 0);
        const std::vector<uint8_t> after = rig.img.lumaPlane();
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 200; ++x) {
                const size_t i = size_t(y) * 200 + size_t(x);
                lips[i] = reference.at(x, y) >= 250;
                if (reference.at(x, y) == 0 && after[i] != before[i])
                    QFAIL(qPrintable(QStringLiteral("changed outside the lip mask at %1,%2").arg(x).arg(y)));
            }
        const double e0 = highFrequencyEnergy(before, 200, 160, lips),
                     e1 = highFrequencyEnergy(after, 200, 160, lips);
        qInfo("lip texture %.0f -> %.0f", e0, e1);
        QVERIFY(e1 >= 1.2 * e0);
        QVERIFY(rig.img.chromaBytes() == chroma);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void sharpeningCases_data()
    {
        QTest::addColumn<bool>("qualifies");
        QTest::addColumn<int>("mouthWidth");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("changed");
        QTest::newRow("no face qualifies") << false << 60 << 97 << false;
        // A lip region of about 60 x 30 at type 1: window 60 / 96 = 0, nothing to sharpen against.
        QTest::newRow("small region at type 1") << true << 42 << 0 << false;
    }
    void sharpeningCases()
    {
        QFETCH(bool, qualifies);
        QFETCH(int, mouthWidth);
        QFETCH(int, result);
        QFETCH(bool, changed);
        Rig rig(mouthPicture(4), 200, 160, SFB_FORMAT_YCBCR420_PLANAR);
        rig.addFace({40, 20, 120, 130}, {60, 40, 20, 14}, {120, 40, qualifies ? 20 : 0, 14});
        Mouth m(6);
        for (int i = 32; i < 68; ++i)
            m.p[i].x = 100 + (m.p[i].x - 100) * mouthWidth / 60;
        m.into(rig.landmarks[0]);
        rig.core()->lipSharpeningLevel = 255;
        rig.core()->lipSharpeningType = 1;
        const std::vector<uint8_t> before = rig.img.lumaPlane();
        QCOMPARE(BFB_LipSharpening(rig.core()), result);
        QCOMPARE(rig.img.lumaPlane() != before, changed);
    }
};

QTEST_APPLESS_MAIN(FaceLipsTest)
#include "tst_facelips.moc"
