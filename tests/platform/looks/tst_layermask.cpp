/*
 * Checks how a layer mask becomes a grey raster in which 0 marks where the layer acts fully and
 * 255 where it does not act. rasterizeLayerMask draws the shape into a square and hands back a
 * shrink factor through a pointer. placeMask needs that same square and factor to bring the shape
 * to the photo's proportions, with its angle and the crop's flip and turn, and fitMaskToImage lays
 * the result over the photo. The last test goes from mask to photo-sized raster in one call of
 * renderLayerMask.
 */
#include "platform/looks/layermask.h"

#include <QtTest>

#include <set>

namespace
{

// Fields not set here keep the defaults of VEKLayerMask; tests that need a transparency, radius,
// centre or angle set it on the returned copy.
VEKLayerMask maskOf(int type, float width = 0.4f, float height = 0.4f, float feather = 0.5f)
{
    VEKLayerMask m;
    m.type = type;
    m.width = width;
    m.height = height;
    m.feather = feather;
    return m;
}

} // namespace

class LayerMaskTest : public QObject
{
    Q_OBJECT

  private slots:
    void rampAndQuarterTurns()
    {
        // The second argument is where the ramp reaches 255 and the third is its length, so this
        // ramp climbs from 10 - 5 = 5 up to 10.
        QCOMPARE(LayerMasks::maskRamp(10, 10, 5), 255);
        QCOMPARE(LayerMasks::maskRamp(5, 10, 5), 0);
        QCOMPARE(LayerMasks::maskRamp(7.5, 10, 5), 127); // trunc(255 - 2.5 x 255 / 5)
        QCOMPARE(LayerMasks::maskQuarterTurns(90), 1);
        // Negative angles wrap round, so -90 counts as 270. Angles between quarter turns are cut
        // down and not rounded: 179 gives 1, not 2.
        QCOMPARE(LayerMasks::maskQuarterTurns(-90), 3);
        QCOMPARE(LayerMasks::maskQuarterTurns(450), 1);
        QCOMPARE(LayerMasks::maskQuarterTurns(179), 1);
        QVERIFY(LayerMasks::isOddQuarterTurn(270));
        QVERIFY(!LayerMasks::isOddQuarterTurn(180));
    }

    void wholePhotoWithTransparency()
    {
        VEKLayerMask m = maskOf(MASK_ALL);
        m.transparency = 0.25f;
        double p = 0;
        const GreyRaster g = LayerMasks::rasterizeLayerMask(m, 1.5, &p, 64);
        QCOMPARE(g.width, 64);
        // The acting level is 255 - 255 x transparency, here 191.25 cut to 191. A higher
        // transparency therefore means a stronger effect, and the 0 that other tests expect inside
        // a shape corresponds to a transparency of 1.
        QVERIFY(std::all_of(g.bytes.begin(), g.bytes.end(), [](uint8_t v) { return v == 191; }));
        QCOMPARE(p, 2.25); // 1.5 x the aspect
    }

    void radialTransparencyKeepsTheOutside()
    {
        VEKLayerMask m = maskOf(MASK_RADIAL, 0.5f, 0.5f, 0.0f);
        m.transparency = 0.5f;
        double p = 0;
        const GreyRaster g = LayerMasks::rasterizeLayerMask(m, 1, &p, 64);
        QCOMPARE(int(g.at(32, 32)), 127); // trunc(255 - 255 x 0.5)
        QCOMPARE(int(g.at(0, 0)), 255);
    }

    void radialFeather()
    {
        double p = 0;
        // Feather 0: a hard edge, nothing between acting and not.
        const GreyRaster hard =
            LayerMasks::rasterizeLayerMask(maskOf(MASK_RADIAL, 0.5f, 0.5f, 0.0f), 1, &p, 128);
        // The set keeps each distinct grey once, so a single in-between pixel anywhere in the
        // raster fails the comparison.
        std::set<int> values(hard.bytes.begin(), hard.bytes.end());
        QCOMPARE(values, (std::set<int>{0, 255}));
        QCOMPARE(int(hard.at(64, 64)), 0);
        QCOMPARE(int(hard.at(0, 64)), 255);
        // Feather 1: rises from the centre to the edge.
        const GreyRaster soft =
            LayerMasks::rasterizeLayerMask(maskOf(MASK_RADIAL, 0.5f, 0.5f, 1.0f), 1, &p, 128);
        QCOMPARE(int(soft.at(64, 64)), 0);
        // Equal neighbours are allowed because the level stays at 255 once the edge is passed.
        for (int x = 65; x < 127; ++x)
            QVERIFY(soft.at(x, 64) >= soft.at(x - 1, 64));
        QVERIFY(soft.at(80, 64) > 0 && soft.at(80, 64) < 255); // half way out of a radius of 32
        // The radius is 0.5 x 128 / 2 = 32 pixels, so the edge lies at column 64 + 32 = 96 and
        // column 97 is just outside.
        QCOMPARE(int(soft.at(97, 64)), 255);
    }

    void radialIsAnEllipseOfItsWidthAndHeight()
    {
        double p = 0;
        const GreyRaster g =
            LayerMasks::rasterizeLayerMask(maskOf(MASK_RADIAL, 0.6f, 0.3f, 0.0f), 1, &p, 200);
        QCOMPARE(p, 1.0); // 1.5 x 0.6 is below 1: not shrunk
        // Wider than high: the shape reaches further along a row than along a column.
        int across = 0, down = 0;
        // Counts the acting pixels along the middle row and the middle column.
        for (int i = 0; i < 200; ++i) {
            across += g.at(i, 100) == 0;
            down += g.at(100, i) == 0;
        }
        // About 0.6 x 200 = 120 pixels across and 0.3 x 200 = 60 down are expected. The slack of 4
        // covers edge pixels, since an error of one in the column count is doubled here.
        QVERIFY2(std::abs(across - 2 * down) <= 4, qPrintable(QStringLiteral("%1 %2").arg(across).arg(down)));
    }

    void gradients()
    {
        double p = 0;
        // Top, feather 0: 255 above the switch row, 0 from it on, in every column.
        const GreyRaster t = LayerMasks::rasterizeLayerMask(maskOf(MASK_TOP, 0, 0.25f, 0.0f), 0.5, &p, 100);
        QCOMPARE(p, 3.0); // 1.5 / aspect 0.5: the heights are shrunk by 3
        // The switch lies the shrunk height above the middle: 0.5 - 0.25 / 3 = 0.4167, which is
        // row 41 of 100. Row 40 must still be 255 and row 41 already 0.
        const int s = int((0.5 - 0.25 / 3.0) * 100);
        for (int col : {0, 50, 99}) {
            QCOMPARE(int(t.at(col, s - 1)), 255);
            QCOMPARE(int(t.at(col, s)), 0);
        }
        // Bottom with feather: 0 up to e - l, then rising to 255 at e.
        // Shrunk by 1.5: feather 0.2, so e = 50 and l = 20.
        const GreyRaster b = LayerMasks::rasterizeLayerMask(maskOf(MASK_BOTTOM, 0, 0.0f, 0.3f), 1, &p, 100);
        QCOMPARE(p, 1.5);
        QCOMPARE(int(b.at(5, 29)), 0);
        // Five rows into a ramp of 20 that starts at row 30: 5 x 255 / 20 = 63.75, cut to 63.
        QCOMPARE(int(b.at(5, 35)), int((35 + 20 - 50) * 255.0 / 20));
        QCOMPARE(int(b.at(99, 60)), 255);
    }

    void roundRectangle()
    {
        double p = 0;
        VEKLayerMask m = maskOf(MASK_ROUNDRECT, 0.5f, 0.5f, 0.1f);
        m.radius = 0.2f;
        const GreyRaster g = LayerMasks::rasterizeLayerMask(m, 1, &p, 200);
        QCOMPARE(int(g.at(100, 100)), 0); // inside
        QCOMPARE(int(g.at(5, 5)), 255);   // outside
        // The rounded corner leaves the rectangle's own corner outside.
        const int x0 = int((0.5 - 0.5 / 0.75 / 2) * 200);
        // x0 takes the side as 0.5 / 0.75 of the square, which puts the left and top edges at
        // column and row 33. Pixel (34, 34) is within the plain rectangle but cut off by the
        // rounding.
        QCOMPARE(int(g.at(x0 + 1, x0 + 1)), 255);
        QVERIFY(g.at(x0 + 2, 100) > 0); // feathered edge
    }

    void horizontalCropFlipMirrorsLeftToRight()
    {
        // The shape is off centre in both directions, because a centred one would look the same
        // after a flip.
        VEKLayerMask m = maskOf(MASK_RADIAL, 0.3f, 0.3f, 0.2f);
        m.centerX = 0.3f;
        m.centerY = 0.4f;
        double p = 0;
        const GreyRaster square = LayerMasks::rasterizeLayerMask(m, 1.5, &p, 128);
        VEKCropParams crop;
        // Both placements use the same square and the same factor p, so the flip is the only
        // difference between them. A height of 128 at aspect 1.5 gives 192 columns.
        const GreyRaster plain = LayerMasks::placeMask(m, square, 1.5, p, &crop, 128, 2);
        crop.flipHorizontal = true;
        const GreyRaster flipped = LayerMasks::placeMask(m, square, 1.5, p, &crop, 128, 2);
        QCOMPARE(plain.width, 192);
        QCOMPARE(flipped.width, 192);
        int worst = 0;
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x)
                worst =
                    std::max(worst, std::abs(int(flipped.at(x, y)) - int(plain.at(plain.width - 1 - x, y))));
        // Column x of the flipped mask is held against column 191 - x of the plain one, with two
        // levels of difference allowed.
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        // The shape sits left of centre and above the middle (centre y counts upward).
        QCOMPARE(int(plain.at(int(0.3 * 192), int(0.6 * 128))), 0);
        // This is the mirrored spot, column 134, where the shape would appear if the unflipped
        // crop had been mirrored by mistake.
        QCOMPARE(int(plain.at(int(0.7 * 192), int(0.6 * 128))), 255);
    }

    void quarterTurnCropSwapsTheSides()
    {
        VEKLayerMask m = maskOf(MASK_TOP, 0, 0.2f, 0.1f);
        double p = 0;
        const GreyRaster square = LayerMasks::rasterizeLayerMask(m, 2, &p, 64);
        VEKCropParams crop;
        crop.angle = 90;
        const GreyRaster turned = LayerMasks::placeMask(m, square, 2, p, &crop, 64, 2);
        // Unturned, the mask would be 64 x 2 = 128 wide and 64 high; the quarter turn exchanges
        // the two.
        QCOMPARE(turned.width, 64);
        QCOMPARE(turned.height, 128);
        // The top gradient now acts on the right side (turned clockwise).
        QVERIFY(turned.at(60, 64) > turned.at(3, 64));
    }

    void rotatedGradientCoversEveryCorner()
    {
        // With height and feather 0 the switch is a hard line through the centre. Placed at 96 x
        // 64 and tilted by 30 degrees, it has moved 48 x tan 30 = 27.7 rows at the sides, less
        // than the 32 to a corner, so both upper corners stay on one side of it.
        VEKLayerMask m = maskOf(MASK_TOP, 0, 0.0f, 0.0f);
        m.angle = 30;
        double p = 0;
        const GreyRaster square = LayerMasks::rasterizeLayerMask(m, 1.5, &p, 64);
        // The crop may be null, which places the mask without flip or turn.
        const GreyRaster placed = LayerMasks::placeMask(m, square, 1.5, p, nullptr, 64, 2);
        // Upper corners are above the line, lower corners below it.
        QCOMPARE(int(placed.at(0, 0)), 255);
        QCOMPARE(int(placed.at(placed.width - 1, 0)), 255);
        QCOMPARE(int(placed.at(0, placed.height - 1)), 0);
        QCOMPARE(int(placed.at(placed.width - 1, placed.height - 1)), 0);
    }

    void fittingCoversTheCropRectangle()
    {
        // A constant raster shows only where the mask lands, whatever the scaling does: 200 inside
        // the crop rectangle and 0 outside it.
        GreyRaster placed(4, 4, 200);
        const GreyRaster whole = LayerMasks::fitMaskToImage(40, 30, nullptr, placed);
        QVERIFY(std::all_of(whole.bytes.begin(), whole.bytes.end(), [](uint8_t v) { return v == 200; }));
        VEKCropParams crop;
        crop.width = 0.5f;
        crop.height = 0.5f;
        // Half the width centred at a quarter covers columns 0 to 20 of 40, so column 5 is inside
        // and column 30 outside. Row 2 lies above the rectangle, which is half the height.
        crop.centerX = 0.25f;
        const GreyRaster part = LayerMasks::fitMaskToImage(40, 30, &crop, placed);
        QCOMPARE(int(part.at(5, 15)), 200);
        QCOMPARE(int(part.at(30, 15)), 0);
        QCOMPARE(int(part.at(5, 2)), 0);
        crop.flipHorizontal = true; // the rectangle moves to the mirrored side
        const GreyRaster mirrored = LayerMasks::fitMaskToImage(40, 30, &crop, placed);
        QCOMPARE(int(mirrored.at(30, 15)), 200);
        QCOMPARE(int(mirrored.at(5, 15)), 0);
    }

    void renderedMaskHasThePhotoSize()
    {
        VEKLayerMask m = maskOf(MASK_RADIAL, 0.5f, 0.5f, 0.3f);
        const GreyRaster g = LayerMasks::renderLayerMask(m, VEKCropParams(), 300, 200);
        QCOMPARE(g.width, 300);
        QCOMPARE(g.height, 200);
        QCOMPARE(int(g.at(150, 100)), 0);
        QCOMPARE(int(g.at(0, 0)), 255);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(LayerMaskTest)
#include "tst_layermask.moc"
