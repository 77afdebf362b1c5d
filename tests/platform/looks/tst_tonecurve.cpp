/*
 * Pins down 256-entry tone curves: how each kind is built from an amount, how several are chained
 * into one, and how the result is applied to 8-bit and 16-bit pixels in place. Most pixel checks
 * run on a synthetic ramp whose first channel holds every level in order, so after processing that
 * channel reads back as the applied curve. It can then be compared entry by entry with a curve
 * built directly.
 */
#include "platform/looks/tonecurve.h"

#include <QtTest>

#include <vector>

// Lets the enum be a Qt Test column and be read by QFETCH. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(ToneCurveKind)

namespace
{

// The view points into bytes. Moving a Buffer keeps that storage, but a copy would still have its
// view on the original's pixels, so the cases copy only bytes.
struct Buffer {
    std::vector<uint8_t> bytes;
    ToneImage view;
};

// Every 8-bit level in the first channel, its reverse in the second, a ramp in the third.
Buffer ramp(bool sixteen, bool alpha)
{
    Buffer b;
    const int channels = alpha ? 4 : 3;
    const int sample = sixteen ? 2 : 1;
    // Four bytes of padding end each row, so code that takes width times pixel size for the stride
    // goes wrong on the second row. For 8-bit RGB the stride is 256 x 3 + 4 = 772.
    const size_t stride = size_t(256) * channels * sample + 4;
    // The fill value stays in the padding and in any alpha samples, where a stray write would
    // show.
    b.bytes.assign(stride * 2, 0x5a);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 256; ++x) {
            const int v[3] = {x, 255 - x, (x * 7) & 255};
            for (int c = 0; c < 3; ++c) {
                // Times 257 repeats the byte in both halves of the sample, so 255 becomes 65535
                // and 200 becomes 51400.
                uint8_t *p = b.bytes.data() + row * stride + (x * channels + c) * sample;
                if (sixteen)
                    *reinterpret_cast<uint16_t *>(p) = uint16_t(v[c] * 257);
                else
                    *p = uint8_t(v[c]);
            }
        }
    b.view = ToneImage{b.bytes.data(), stride, 256, 2, sixteen, alpha};
    return b;
}

// Valid only for an 8-bit ramp without alpha, where pixel x starts at byte x * 3 and its first
// channel held x before processing.
ToneCurve curveFromRamp(const Buffer &b)
{
    ToneCurve c;
    for (int x = 0; x < 256; ++x)
        c[x] = b.bytes[x * 3];
    return c;
}

} // namespace

class ToneCurveTest : public QObject
{
    Q_OBJECT

  private slots:
    void powerCurveReferencePoints()
    {
        const ToneCurve up = ToneCurves::build(ToneCurveKind::Power, 20, 0);
        // 127 squared over 255 is 63.25, leaving 191.75. Rounding instead of cutting would give
        // 192.
        QCOMPARE(int(up[128]), 191); // trunc(255 - (127/255)^2 x 255)
        QCOMPARE(int(up[0]), 0);
        QCOMPARE(int(up[255]), 255);
        const ToneCurve down = ToneCurves::build(ToneCurveKind::Power, -20, 0);
        // 128 squared over 255 is 64.25.
        QCOMPARE(int(down[128]), 64); // trunc((128/255)^2 x 255)
        QVERIFY(ToneCurves::build(ToneCurveKind::Power, 0, 0) == ToneCurves::identity());
    }

    void drawnCurvesAreMonotoneAndAnchored_data()
    {
        QTest::addColumn<ToneCurveKind>("kind");
        QTest::addColumn<int>("amount");
        for (auto kind : {ToneCurveKind::Contrast, ToneCurveKind::Blacks, ToneCurveKind::Shadows,
                          ToneCurveKind::Highlights, ToneCurveKind::Whites})
            for (int amount : {-100, -40, 40, 100})
                QTest::addRow("kind %d amount %d", int(kind), amount) << kind << amount;
    }

    void drawnCurvesAreMonotoneAndAnchored()
    {
        QFETCH(ToneCurveKind, kind);
        QFETCH(int, amount);
        const ToneCurve c = ToneCurves::build(kind, amount, 50);
        QVERIFY(c != ToneCurves::identity());
        // A fall of one level is tolerated: 120 followed by 119 passes, 120 followed by 118 fails.
        for (int x = 1; x < 256; ++x)
            QVERIFY2(c[x] + 1 >= c[x - 1], qPrintable(QStringLiteral("falls at %1").arg(x)));
        // Lower contrast starts straight up from black, lifting it a little.
        QVERIFY(c[0] <= (kind == ToneCurveKind::Contrast && amount < 0 ? 64 : 2));
        QVERIFY(c[255] >= 253);
    }

    void contrastFullIsAnSCurveAndHalfIsHalfWay()
    {
        const ToneCurve full = ToneCurves::build(ToneCurveKind::Contrast, 100, 0);
        QVERIFY(full[64] < 50);
        QVERIFY(full[192] > 205);
        QVERIFY(std::abs(int(full[128]) - 128) <= 3);
        // A partial amount scales the full curve's distance from the identity and then truncates.
        // If full[64] were 41, half[64] would be (41 - 64) x 0.5 + 64 = 52.5, cut to 52.
        const ToneCurve half = ToneCurves::build(ToneCurveKind::Contrast, 50, 0);
        for (int x = 0; x < 256; ++x)
            QCOMPARE(int(half[x]), int((double(full[x]) - x) * 50 / 100.0 + x));
        // Negative contrast flattens.
        const ToneCurve flat = ToneCurves::build(ToneCurveKind::Contrast, -100, 0);
        QVERIFY(flat[64] > 64 && flat[192] < 192);
    }

    void directionsOfTheAdjustments()
    {
        using K = ToneCurveKind;
        QVERIFY(ToneCurves::build(K::Shadows, 60, 1)[50] > 50);
        QVERIFY(ToneCurves::build(K::Shadows, -60, 1)[50] < 50);
        QVERIFY(ToneCurves::build(K::Highlights, 60, 70)[200] > 200);
        QVERIFY(ToneCurves::build(K::Highlights, -60, 70)[200] < 200);
        QVERIFY(ToneCurves::build(K::Whites, 60, 100)[230] > 230);
        QVERIFY(ToneCurves::build(K::Blacks, -60, 10)[30] < 30);
    }

    void allZeroFinishingLeavesTheImageUntouched_data()
    {
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("8 bit") << false << false;
        QTest::newRow("16 bit with alpha") << true << true;
    }

    void allZeroFinishingLeavesTheImageUntouched()
    {
        QFETCH(bool, sixteen);
        QFETCH(bool, alpha);
        Buffer b = ramp(sixteen, alpha);
        const std::vector<uint8_t> before = b.bytes;
        // The call reports success even with nothing to do, and the comparison after it covers
        // padding and alpha as well as colour.
        QVERIFY(ToneCurves::applyFinishingCurve(b.view, 0, 0, 0, 0, 0, 0));
        QVERIFY(b.bytes == before);
    }

    void singleValueAppliesOnlyThatAdjustment()
    {
        Buffer b = ramp(false, false);
        ToneCurves::applyFinishingCurve(b.view, 0, 30, 0, 0, 0, 0);
        QVERIFY(curveFromRamp(b) == ToneCurves::build(ToneCurveKind::Contrast, 30, 0));
        // A fresh ramp, because the first call changed its buffer in place.
        Buffer h = ramp(false, false);
        ToneCurves::applyFinishingCurve(h.view, 0, 0, 0, 0, 0, -40);
        QVERIFY(curveFromRamp(h) == ToneCurves::build(ToneCurveKind::Highlights, -40, 70));
    }

    void compositionOrderIsExposureFirstHighlightsLast()
    {
        FinishingTone tone;
        tone.group = true;
        // Listed in the order of the FinishingTone indices: exposure, contrast, shadows, blacks,
        // whites, highlights. The loop below needs one entry for each index under Count.
        const int values[] = {40, 20, 30, -25, 35, -60};
        for (int i = 0; i < FinishingTone::Count; ++i) {
            tone.on[i] = true;
            tone.value[i] = values[i];
        }
        const ToneCurve ex = ToneCurves::build(ToneCurveKind::Power, 40, 0);
        const ToneCurve co = ToneCurves::build(ToneCurveKind::Contrast, 20, 0);
        const ToneCurve sh = ToneCurves::build(ToneCurveKind::Shadows, 30, 1);
        const ToneCurve bl = ToneCurves::build(ToneCurveKind::Blacks, -25, 10);
        const ToneCurve wh = ToneCurves::build(ToneCurveKind::Whites, 35, 100);
        const ToneCurve hi = ToneCurves::build(ToneCurveKind::Highlights, -60, 70);
        const ToneCurve composed = ToneCurves::compose(tone, 70);
        // Guards the test itself: if these amounts gave the same result in either order, the
        // comparison would say nothing about order.
        bool differsFromReverse = false;
        for (int x = 0; x < 256; ++x) {
            QCOMPARE(composed[x], hi[wh[bl[sh[co[ex[x]]]]]]);
            differsFromReverse |= composed[x] != ex[co[sh[bl[wh[hi[x]]]]]];
        }
        QVERIFY(differsFromReverse);
        // The group switch overrides the single ones, which are all still on here.
        tone.group = false;
        QVERIFY(ToneCurves::compose(tone, 70) == ToneCurves::identity());
        tone.group = true;
        // A step switched off drops out of the chain, so level 100 enters the contrast curve
        // directly.
        tone.on[FinishingTone::Exposure] = false;
        QCOMPARE(ToneCurves::compose(tone, 70)[100], hi[wh[bl[sh[co[100]]]]]);
    }

    void exposurePreprocessing()
    {
        // The neutral settings are 20 and -20, not zero; zero darkens, as the next check shows.
        for (int e : {20, -20}) {
            Buffer b = ramp(false, false);
            const std::vector<uint8_t> before = b.bytes;
            ToneCurves::applyExposureCurve(b.view, e);
            QVERIFY(b.bytes == before);
        }
        Buffer zero = ramp(false, false);
        ToneCurves::applyExposureCurve(zero.view, 0);
        QVERIFY(curveFromRamp(zero) == ToneCurves::build(ToneCurveKind::Power, -20, 0));
        Buffer up = ramp(false, false);
        ToneCurves::applyExposureCurve(up.view, 60); // amount -40: darker
        QVERIFY(curveFromRamp(up)[128] < 100);
    }

    void sixteenBitFollowsTheCurve()
    {
        const ToneCurve c = ToneCurves::build(ToneCurveKind::Contrast, 70, 0);
        const std::vector<uint16_t> table = ToneCurves::expand16(c);
        QCOMPARE(int(table[65535]), c[255] * 257);
        // A step of 97 lands at changing offsets between curve points, which are 256 apart. The
        // high byte may differ from its curve point by at most the distance to the next point plus
        // one, and min keeps that next index at 255 for the last stretch.
        for (int i = 0; i < 65536; i += 97) {
            QVERIFY(std::abs(int(table[i]) / 256 - int(c[i / 256])) <=
                    std::abs(int(c[std::min(255, i / 256 + 1)]) - int(c[i / 256])) + 1);
            if (i > 0)
                QVERIFY(table[i] >= table[i - 97]);
        }
        Buffer b = ramp(true, false);
        ToneCurves::apply(b.view, c);
        const uint16_t *px = reinterpret_cast<const uint16_t *>(b.bytes.data());
        // Pixel 200 starts at sample 200 * 3, and the ramp stored 200 * 257 = 51400 there.
        QCOMPARE(int(px[200 * 3]), int(table[200 * 257]));
        QCOMPARE(b.bytes[b.view.stride - 1], uint8_t(0x5a)); // padding untouched
    }
};

QTEST_GUILESS_MAIN(ToneCurveTest)
#include "tst_tonecurve.moc"
