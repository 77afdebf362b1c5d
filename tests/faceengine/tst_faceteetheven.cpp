// Teeth whitening even across every visible tooth: a lower row which the
// landmarks' inner lower lip cuts across, or upper teeth which their upper
// lips cut across, are lifted whole and as the rest of the teeth, not in
// pieces.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceengine/pipeline/bfbpipeline.h"
#include "portraitrig.h"
#include "syntheticface.h"
#include "teethlifts.h"

class FaceTeethEvenTest : public QObject
{
    Q_OBJECT

  private slots:
    void aLowerRowPastTheInnerLipIsLiftedWhole_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("light");
        // Where the inner lower lip's points lie down the opening (the lower
        // row fills it from three fifths down) and the lower row's light
        // against the lips'.
        QTest::newRow("points across the row's middle") << 0.72 << 1.3;
        QTest::newRow("points high on a dim row") << 0.67 << 1.2;
    }

    // A blurred mouth of one colour whose lower row, lit nearly as the upper
    // teeth are and paler than the lips, the landmarks' inner lower lip cuts
    // across (a kit's lower
    // lip on a soft mouth lies so): the row between the inner lips was
    // whitened and its part past them, as light, was left dull, so the row's
    // pieces read as white drops on a dull arc. The row past the points is
    // lifted about as the upper teeth; the lips away from the opening keep
    // their light.
    void aLowerRowPastTheInnerLipIsLiftedWhole()
    {
        QFETCH(double, at);
        QFETCH(double, light);
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening;
        std::vector<uint8_t> rgb = p.rgb();
        const MouthRows rows = mouthRowsOf(p);
        const int top = rows.top, bottom = rows.bottom;
        QVERIFY(rows.lipPixels > 100 && bottom - top >= 18);
        const double lipLuma = rows.lipLuma;
        // The upper teeth over the opening's top third, the dark gap, the
        // lower row from three fifths down.
        const int upperEnd = top + (bottom - top) / 3, lowerStart = top + 3 * (bottom - top) / 5;
        paintOneColour(rgb, [&](int i, double own) {
            const int y = i / w;
            return !opening[size_t(i)] ? own
                   : y <= upperEnd     ? 1.4 * lipLuma
                   : y < lowerStart    ? 0.4 * lipLuma
                                       : light * lipLuma;
        });
        // The lower row's colour half the lips' (teeth carry little red of
        // their own; the blur lends them some).
        for (int i = 0; i < w * h; ++i)
            if (opening[size_t(i)] && i / w >= lowerStart) {
                uint8_t *c = &rgb[size_t(i) * 3];
                const double Y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
                for (int k = 0; k < 3; ++k)
                    c[k] = uint8_t(std::clamp(std::lround(Y + (c[k] - Y) / 2), 0L, 255L));
            }
        PortraitRig r(p, softened(rgb, w, h, 1));
        giveInnerLips(r, p);
        const int pointsAt = top + int(std::lround(at * (bottom - top)));
        for (int k = 65; k <= 67; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            q.y = std::min<int32_t>(q.y, pointsAt);
        }
        std::vector<int> before;
        const std::vector<double> lift = whitenedLifts(r, w, h, 128, before);
        QVERIFY(!lift.empty());
        // The upper teeth and the lower row below the points, a few pixels in
        // from the edges softened into the gap and the lip.
        const std::vector<uint8_t> near = grownMask(opening, w, h, 6);
        double upper = 0, lower = 0, lips = 0;
        int uppers = 0, lowers = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                const bool deep =
                    opening[i] && opening[size_t((y - 3) * w + x)] && opening[size_t((y + 3) * w + x)];
                if (deep && y <= upperEnd - 3)
                    upper += lift[i], ++uppers;
                else if (deep && y >= std::max(pointsAt + 2, lowerStart + 3))
                    lower += lift[i], ++lowers;
                else if (!near[i])
                    lips = std::max(lips, std::abs(lift[i]));
            }
        QVERIFY(uppers > 100 && lowers > 40);
        upper /= uppers, lower /= lowers;
        qInfo("L* lift: upper teeth %+.1f, lower row past the inner lip's points %+.1f, away from the "
              "opening at most %.1f",
              upper, lower, lips);
        QVERIFY(upper >= 5);
        QVERIFY(lower >= 0.75 * upper);
        QVERIFY(lips <= 1);
    }

    void upperTeethPastTheOuterLipAreLiftedWhole_data()
    {
        QTest::addColumn<double>("at");
        // Where the outer upper lip's points lie down the upper teeth.
        QTest::newRow("points across the teeth's middle") << 0.5;
        QTest::newRow("points high on the teeth") << 0.35;
    }

    // A blurred mouth of one colour whose upper lips the landmarks laid
    // across the upper teeth (a kit's lips on a small soft mouth lie so):
    // the inner upper lip in the dark gap below them, the outer one over
    // their middle. The teeth's part below the outer lip was whitened and
    // their top, as light, was left dull, a white strip along the bottom of
    // dull teeth. The top is lifted about as the bottom; the lips and skin
    // away from the opening keep their light.
    void upperTeethPastTheOuterLipAreLiftedWhole()
    {
        QFETCH(double, at);
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening;
        std::vector<uint8_t> rgb = p.rgb();
        const MouthRows rows = mouthRowsOf(p);
        const int top = rows.top, bottom = rows.bottom;
        QVERIFY(rows.lipPixels > 100 && bottom - top >= 18);
        const double lipLuma = rows.lipLuma;
        // The upper teeth over the opening's top half, the dark gap below.
        const int upperEnd = top + (bottom - top) / 2;
        paintOneColour(rgb, [&](int i, double own) {
            return !opening[size_t(i)] ? own : i / w <= upperEnd ? 1.4 * lipLuma : 0.4 * lipLuma;
        });
        PortraitRig r(p, softened(rgb, w, h, 1));
        giveInnerLips(r, p);
        const int outerAt = top + int(std::lround(at * (upperEnd - top)));
        for (int k = 33; k <= 37; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            q.y = std::max<int32_t>(q.y, outerAt);
        }
        for (int k = 62; k <= 64; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            q.y = std::max<int32_t>(q.y, upperEnd + 3);
        }
        std::vector<int> before;
        const std::vector<double> lift = whitenedLifts(r, w, h, 128, before);
        QVERIFY(!lift.empty());
        // The teeth above the outer lip's points and below them, a few pixels
        // in from the edges softened into the lip and the gap.
        const std::vector<uint8_t> near = grownMask(opening, w, h, 6);
        double above = 0, below = 0, lips = 0;
        int aboves = 0, belows = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                const bool deep =
                    opening[i] && opening[size_t((y - 3) * w + x)] && opening[size_t((y + 3) * w + x)];
                if (deep && y <= std::min(outerAt - 2, upperEnd - 3))
                    above += lift[i], ++aboves;
                else if (deep && y >= outerAt + 2 && y <= upperEnd - 3)
                    below += lift[i], ++belows;
                else if (!near[i])
                    lips = std::max(lips, std::abs(lift[i]));
            }
        QVERIFY(aboves > 40 && belows > 40);
        above /= aboves, below /= belows;
        qInfo("L* lift: upper teeth above the outer lip's points %+.1f, below them %+.1f, away from the "
              "opening at most %.1f",
              above, below, lips);
        QVERIFY(below >= 5);
        QVERIFY(above >= 0.75 * below);
        QVERIFY(lips <= 1);
    }
};

QTEST_APPLESS_MAIN(FaceTeethEvenTest)
#include "tst_faceteetheven.moc"

