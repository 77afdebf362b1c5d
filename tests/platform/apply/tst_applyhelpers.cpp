/*
 * Checks the pixel helpers used when a correction is applied: blending by strength and mask,
 * splitting an image into bands, and turning, cropping and recolouring buffers. Most slots build a
 * small image of known values, run one helper on it and compare single bytes with results worked
 * out by hand. The helpers write into the buffers they are given or into an output structure, so
 * each slot makes its own images and the slots can run in any order. Slots ending in _data supply
 * the rows for the slot of the same name.
 */
#include "platform/apply/noisebands.h"
#include "platform/apply/outputorientation.h"
#include "platform/apply/strengthblend.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <numeric>

using lumetta::px::PixelView;

namespace
{

// The view points into bytes and does not own them. Moving an Image keeps the vector's buffer and
// so the view stays valid, but a plain copy gets new bytes while its view still points at the
// original's.
struct Image {
    std::vector<uint8_t> bytes;
    PixelView view;
};

Image solid(int width, int height, uint8_t value, bool sixteen = false)
{
    Image img;
    // Rows are padded to a multiple of 4 bytes: 37 pixels of 3 bytes take 111, rounded up to 112,
    // and with 16-bit samples 222 becomes 224.
    const size_t stride = (size_t(width) * 3 * (sixteen ? 2 : 1) + 3) / 4 * 4;
    // The fill is by byte, padding included. A 16-bit sample therefore holds the value twice,
    // which equals value x 257: 200 becomes 51400.
    img.bytes.assign(stride * height, value);
    img.view = PixelView{img.bytes.data(), width, height, std::ptrdiff_t(stride), 3, sixteen, false};
    return img;
}

} // namespace

class ApplyHelpersTest : public QObject
{
    Q_OBJECT

  private slots:
    void blendBands_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("2048") << 2048 << QList<int>{256, 256, 256, 256, 256, 256, 256, 256};
        // The expected rows fit a target of about 256: 1000 / 256 gives 3 bands, 1000 / 3 gives
        // 333 rows each, and the row left over becomes a band of its own.
        QTest::newRow("1000") << 1000 << QList<int>{333, 333, 333, 1};
        QTest::newRow("100") << 100 << QList<int>{100};
        QTest::newRow("2049") << 2049 << QList<int>{256, 256, 256, 256, 256, 256, 256, 256, 1};
        QTest::newRow("600") << 600 << QList<int>{300, 300};
    }

    void blendBands()
    {
        QFETCH(int, height);
        QFETCH(QList<int>, rows);
        QList<int> got;
        int next = 0;
        for (const RowBand &b : StrengthBlend::bands(height)) {
            // Each band has to start where the previous one ended, so there is no gap and no
            // overlap; the row counts of each case add up to its height.
            QCOMPARE(b.first, next);
            next += b.rows;
            got << b.rows;
        }
        QCOMPARE(got, rows);
    }

    void blendOpacity_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<int>("expected");
        for (bool sixteen : {false, true}) {
            // Without a mask, opacity is the share of the destination: 0 replaces it with the
            // source's 200, and 100 keeps its 40.
            QTest::addRow("0 %d", int(sixteen)) << 0 << sixteen << 200;
            QTest::addRow("100 %d", int(sixteen)) << 100 << sixteen << 40;
            // w = 255 - 127 = 128, p = 50: (50 x 200 + 50 x 40) / 100
            QTest::addRow("50 %d", int(sixteen)) << 50 << sixteen << 120;
        }
    }

    void blendOpacity()
    {
        QFETCH(int, opacity);
        QFETCH(bool, sixteen);
        QFETCH(int, expected);
        Image src = solid(37, 300, 200, sixteen);
        Image dst = solid(37, 300, 40, sixteen);
        StrengthBlend::blend(src.view, dst.view, opacity, nullptr, false);
        // The last channel of the last pixel is checked in the top, a middle and the bottom row,
        // so a loop that stops one column or row short is noticed. In 16-bit images the index
        // counts samples, not bytes.
        for (int y : {0, 150, 299}) {
            const uint8_t *p = dst.view.row(y);
            if (sixteen)
                QCOMPARE(int(reinterpret_cast<const uint16_t *>(p)[36 * 3 + 2]),
                         expected == 120 ? (50 * (200 * 257) + 50 * (40 * 257)) / 100 : expected * 257);
            else
                QCOMPARE(int(p[36 * 3 + 2]), expected);
        }
    }

    void blendThroughMask()
    {
        Image src = solid(4, 1, 200);
        Image dst = solid(4, 1, 0);
        // With a mask at opacity 100 the mask value is the share of the source: 0 keeps the
        // destination, 255 takes the source, and 128 gives 128 x 100 / 255 = 50 percent, so 200
        // becomes 100. This is the reverse of the unmasked case, where opacity 100 keeps the
        // destination.
        const uint8_t mask[4] = {0, 255, 128, 64};
        Image inverted = dst;
        // The copied view still points at dst's bytes. Without this line the second blend would
        // write into dst, and inverted.bytes would stay 0.
        inverted.view.data = inverted.bytes.data();
        StrengthBlend::blend(src.view, dst.view, 100, mask, false);
        QCOMPARE(int(dst.bytes[0]), 0);
        QCOMPARE(int(dst.bytes[3]), 200);
        QCOMPARE(int(dst.bytes[6]), 200 * (128 * 100 / 255) / 100);
        StrengthBlend::blend(src.view, inverted.view, 100, mask, true);
        QCOMPARE(int(inverted.bytes[0]), 200);
        QCOMPARE(int(inverted.bytes[3]), 0);
    }

    void channelDeltas()
    {
        Image img = solid(2, 2, 250);
        img.bytes[1] = 5;
        // The deltas are given in the order red, green, blue, while the bytes lie as blue, green,
        // red. Results are held within 0 to 255 instead of wrapping round.
        StrengthBlend::addChannelDeltas(img.view, -10, -10, 10);
        QCOMPARE(int(img.bytes[0]), 255); // blue first in B, G, R: 250 + 10 -> 255
        QCOMPARE(int(img.bytes[1]), 0);   // green 5 - 10 -> 0
        QCOMPARE(int(img.bytes[2]), 240); // red
        Image wide = solid(1, 1, 0, true);
        reinterpret_cast<uint16_t *>(wide.bytes.data())[2] = 1000;
        StrengthBlend::addChannelDeltas(wide.view, 3, 0, 0);
        // Deltas are in 8-bit steps and are scaled by 256 for 16-bit samples, so 3 adds 768.
        QCOMPARE(int(reinterpret_cast<uint16_t *>(wide.bytes.data())[2]), 1000 + 768);
        Image same = solid(3, 3, 77);
        StrengthBlend::addChannelDeltas(same.view, 0, 0, 0);
        // With all deltas zero the whole buffer must stay as it was, including the padding at the
        // end of each row.
        QVERIFY(std::all_of(same.bytes.begin(), same.bytes.end(), [](uint8_t v) { return v == 77; }));
    }

    void noiseBandLayout_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("rows");
        // An empty layout means that the image is not split and the filter gets it in one call.
        QTest::newRow("255 in one call") << 255 << QList<int>{};
        QTest::newRow("256") << 256 << QList<int>{224, 32};
        QTest::newRow("1280") << 1280 << QList<int>{160, 160, 160, 160, 160, 160, 160, 160};
        QTest::newRow("300 whole") << 300 << QList<int>{300};
        // Where there are several bands, those before the last have a multiple of 32 rows and the
        // last takes the rest: 7 x 544 + 192 = 4000.
        QTest::newRow("4000") << 4000 << QList<int>{544, 544, 544, 544, 544, 544, 544, 192};
    }

    void noiseBandLayout()
    {
        QFETCH(int, height);
        QFETCH(QList<int>, rows);
        QList<int> got;
        const auto bands = NoiseBands::layout(height);
        for (size_t i = 0; i < bands.size(); ++i) {
            got << bands[i].rows;
            // The row counts leave out the overlap. Each band but the last also reaches 16 rows
            // into the next one, so a band of 224 rows is filtered as 240.
            QCOMPARE(bands[i].overlap, i + 1 < bands.size() ? 16 : 0);
        }
        QCOMPARE(got, rows);
    }

    void noiseBandsCrossFadeTheirOverlaps()
    {
        // A "filter" that paints each band with its own level: the owned rows
        // keep it and the 16 shared rows fade from the upper to the lower band.
        Image img = solid(8, 256, 0);
        // The counter is atomic so that the count holds even if bands are filtered on different
        // threads.
        std::atomic<int> calls{0};
        const int result = NoiseBands::run(img.view, [&](uint8_t *p, int rows, size_t stride) {
            // A 256-row image is split into 224 and 32 rows, and the first call also gets the 16
            // shared rows. The row count, 240 or 32, thus tells the bands apart whatever order the
            // calls come in.
            const uint8_t level = rows == 240 ? 0 : 255;
            for (int r = 0; r < rows; ++r)
                std::memset(p + r * stride, level, 8 * 3);
            ++calls;
            return 0;
        });
        QCOMPARE(result, 0);
        QCOMPARE(calls.load(), 2);
        QCOMPARE(int(img.view.row(223)[0]), 0);
        QCOMPARE(int(img.view.row(224)[0]), 0);            // k = 0: all upper
        // Shared row k, counted from row 224, takes k / 16 of the lower band. Row 232 has k = 8,
        // so 8 x 255 / 16 gives 127 in whole numbers.
        QCOMPARE(int(img.view.row(232)[0]), 8 * 255 / 16); // half way
        QCOMPARE(int(img.view.row(239)[0]), 15 * 255 / 16);
        QCOMPARE(int(img.view.row(240)[0]), 255);
        // A single call reports the filter's own result.
        Image small = solid(8, 100, 0);
        QCOMPARE(NoiseBands::run(small.view, [](uint8_t *, int, size_t) { return 7; }), 7);
        // So does a banded call when one band fails, whichever band it is.
        for (const int failing : {240, 32}) {
            // The two row counts make first the upper and then the lower band fail, while the
            // other one returns 0. A success in one band must not hide the error of the other.
            Image banded = solid(8, 256, 0);
            QCOMPARE(NoiseBands::run(banded.view,
                                     [&](uint8_t *, int rows, size_t) { return rows == failing ? 5 : 0; }),
                     5);
        }
    }

    void quarterTurns_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("turns");
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("90") << 90.0 << 1;
        QTest::newRow("-90") << -90.0 << 3;
        // An unfinished quarter is dropped, not rounded, so 89.9 degrees counts as no turn.
        QTest::newRow("89.9") << 89.9 << 0;
        // A full turn is reported as 4 and not reduced to 0, while 450 degrees, five quarters,
        // comes back as 1. Code that uses the result has to accept 4 as well as 0 to 3.
        QTest::newRow("360") << 360.0 << 4;
        QTest::newRow("450") << 450.0 << 1;
        QTest::newRow("-450") << -450.0 << 3;
    }

    void quarterTurns()
    {
        QFETCH(double, angle);
        QFETCH(int, turns);
        QCOMPARE(OutputOrientation::quarterTurns(angle), turns);
    }

    void orientation_data()
    {
        // Where the source's top-left pixel of a 3 x 2 image lands, and the new size.
        QTest::addColumn<int>("code");
        QTest::addColumn<QPoint>("topLeftGoesTo");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1") << 1 << QPoint(0, 0) << QSize(3, 2);
        QTest::newRow("2 mirror") << 2 << QPoint(2, 0) << QSize(3, 2);
        QTest::newRow("3 half turn") << 3 << QPoint(2, 1) << QSize(3, 2);
        QTest::newRow("4 flip") << 4 << QPoint(0, 1) << QSize(3, 2);
        QTest::newRow("5 transpose") << 5 << QPoint(0, 0) << QSize(2, 3);
        QTest::newRow("6 clockwise") << 6 << QPoint(1, 0) << QSize(2, 3);
        // A negative code stands for the inverse of the positive one, so -6 lands where 8 does.
        // Codes 5 to 8 exchange width and height.
        QTest::newRow("-6 counter-clockwise") << -6 << QPoint(0, 2) << QSize(2, 3);
        QTest::newRow("7 transverse") << 7 << QPoint(1, 2) << QSize(2, 3);
        QTest::newRow("8 counter-clockwise") << 8 << QPoint(0, 2) << QSize(2, 3);
    }

    void orientation()
    {
        QFETCH(int, code);
        QFETCH(QPoint, topLeftGoesTo);
        QFETCH(QSize, size);
        // 3 x 2 pixels of 3 bytes, each pixel numbered.
        const size_t stride = 12;
        std::vector<uint8_t> px(stride * 2, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                std::fill_n(&px[y * stride + x * 3], 3, uint8_t(1 + y * 3 + x));
        OutputOrientation::Pixels out;
        QVERIFY(OutputOrientation::orientBuffer(px.data(), px.size(), 3, 2, stride, 3, code, nullptr, nullptr,
                                                &out));
        QCOMPARE(QSize(out.width, out.height), size);
        QCOMPARE(out.stride % 4, size_t(0));
        // The source's top-left pixel is the one numbered 1, so finding 1 here shows where it
        // went. The output has its own stride, which must be used instead of the source's 12.
        QCOMPARE(int(out.bytes[topLeftGoesTo.y() * out.stride + topLeftGoesTo.x() * 3]), 1);
        // The inverse code turns it back.
        OutputOrientation::Pixels back;
        QVERIFY(OutputOrientation::orientBuffer(out.bytes.data(), out.bytes.size(), out.width, out.height,
                                                out.stride, 3, -code, nullptr, nullptr, &back));
        // Only the 9 pixel bytes of each row are compared, as the padding need not survive the two
        // passes.
        for (int y = 0; y < 2; ++y)
            QVERIFY(std::equal(&px[y * stride], &px[y * stride] + 9, &back.bytes[y * back.stride]));
    }

    void orientationWithCropAndRectangle()
    {
        std::vector<uint8_t> px(8 * 4, 0);
        px[0] = 9; // top-left of a 4 x 2 image of 4-byte pixels
        CropSettings crop;
        crop.flipHorizontal = true;
        crop.angle = 90;
        // The rectangle is passed by pointer and rewritten to follow the pixels, so it is both
        // input and output.
        QRectF rect(0, 0, 1, 2); // the leftmost column
        OutputOrientation::Pixels out;
        QVERIFY(OutputOrientation::orientBuffer(px.data(), px.size(), 4, 2, 16, 4, 1, &crop, &rect, &out));
        QCOMPARE(QSize(out.width, out.height), QSize(2, 4));
        // Mirrored to the top-right, then turned clockwise to the bottom-right.
        QCOMPARE(int(out.bytes[3 * out.stride + 1 * 4]), 9);
        // Mirroring moves the column from x = 0 to x = 3. The clockwise turn then makes it the
        // bottom row of the 2 x 4 result: x = 0, y = 3, 2 wide and 1 high.
        QCOMPARE(rect, QRectF(0, 3, 2, 1));
        // Two rows of 16 bytes need 32, so a stated size of 10 must be refused.
        QVERIFY(!OutputOrientation::orientBuffer(px.data(), 10, 4, 2, 16, 4, 6, nullptr, nullptr, &out));
    }

    void cropRect_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QRectF>("normalised");
        QTest::addColumn<QRectF>("pixels");
        QTest::newRow("whole") << 0.0 << QRectF(0, 0, 1, 1) << QRectF(0, 0, 400, 200);
        QTest::newRow("right half") << 0.0 << QRectF(0.5, 0, 0.5, 1) << QRectF(200, 0, 200, 200);
        // The crop is given in fractions of the unturned image. Its right half is (200, 0, 200,
        // 200) in 400 x 200 pixels; a clockwise turn makes the image 200 x 400 and the right half
        // its lower half.
        QTest::newRow("right half turned once") << 90.0 << QRectF(0.5, 0, 0.5, 1) << QRectF(0, 200, 200, 200);
        QTest::newRow("right half turned twice") << 180.0 << QRectF(0.5, 0, 0.5, 1) << QRectF(0, 0, 200, 200);
        QTest::newRow("top quarter turned three times")
            << 270.0 << QRectF(0, 0, 1, 0.25) << QRectF(0, 0, 50, 400);
    }

    void cropRect()
    {
        QFETCH(double, angle);
        QFETCH(QRectF, normalised);
        QFETCH(QRectF, pixels);
        CropSettings crop;
        crop.angle = angle;
        crop.rect = normalised;
        // The source is 200 x 100 and the scale 2.0, so the rectangles refer to 400 x 200 pixels
        // before turning.
        QCOMPARE(OutputOrientation::cropRectInPixels(crop, 200, 100, 2.0), pixels);
    }

    void fitToAspect_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QRect>("fitted");
        // The result is the largest centred rectangle of the wanted shape: 300 wide at 3:2 is 300
        // x 2 / 3 = 200 high, and the 100 rows to spare are shared equally, which puts the top at
        // 50.
        QTest::newRow("wider target") << QRect(0, 0, 300, 300) << 3 << 2 << QRect(0, 50, 300, 200);
        QTest::newRow("taller target") << QRect(0, 0, 400, 200) << 1 << 1 << QRect(100, 0, 200, 200);
        // A rectangle that already has the right shape keeps its position as well as its size.
        QTest::newRow("equal") << QRect(5, 5, 300, 200) << 3 << 2 << QRect(5, 5, 300, 200);
    }

    void fitToAspect()
    {
        QFETCH(QRect, rect);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QRect, fitted);
        QCOMPARE(OutputOrientation::fitRectToAspect(rect, a, b), fitted);
    }

    void swapRedBlue()
    {
        uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        OutputOrientation::swapRedBlue(px, 2, 1, 8, 4);
        // The first and third byte of each 4-byte pixel change places, while the second and fourth
        // stay. The explicit length makes the comparison cover all 8 bytes.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(px), 8),
                 QByteArray("\x03\x02\x01\x04\x07\x06\x05\x08", 8));
    }
};

QTEST_GUILESS_MAIN(ApplyHelpersTest)
#include "tst_applyhelpers.moc"
