// One analysis searches a photo for faces twice at once: the face step and the
// correction engine's own search. The face kit answers the second from the
// first only when both hand it the same grey copy, pixel for pixel, at the
// same size.

#include <QtTest>

#include <cmath>
#include <cstring>

#include "base/facesearchcopy.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceimage.h"
#include "plugins/engine/facesearch.h"
#include "tests/plugins/testimage.h"

using lumetta::test::TestImage;

class FaceSearchCopy : public QObject
{
    Q_OBJECT

  private slots:
    void theEngineSearchesTheFaceStepsCopy_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("sixteenBit");
        QTest::addColumn<bool>("rgbOrder");
        // A copy side of 213.4 pixels is 213 truncated, 214 made even.
        QTest::newRow("landscape, odd side, BGR") << 481 << 321 << 3 << false << false;
        QTest::newRow("portrait, odd side, 16-bit RGBA") << 321 << 481 << 4 << true << true;
        QTest::newRow("large, 16-bit BGR") << 1000 << 667 << 3 << true << false;
        QTest::newRow("no larger than the copy") << 200 << 150 << 3 << false << true;
    }

    void theEngineSearchesTheFaceStepsCopy()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, channels);
        QFETCH(bool, sixteenBit);
        QFETCH(bool, rgbOrder);
        TestImage img(width, height, channels, sixteenBit, rgbOrder);
        // Fine detail, so that copies sampled at other points differ.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.set(x, y, float((x * 37 + y * 11) % 97) / 96.0f, float((x * 5 + y * 53) % 89) / 88.0f,
                        float((x * y) % 83) / 82.0f);

        PlatformImage view;
        view.depth = sixteenBit ? 1 : 0;
        view.width = width;
        view.height = height;
        view.stride = int32_t(img.stride);
        view.bytesPerPixel = channels * (sixteenBit ? 2 : 1);
        view.hasAlpha = channels == 4;
        view.bgr = !rgbOrder;
        for (int c = 0; c < 3; ++c)
            view.channels[c] = img.data() + c * (sixteenBit ? 2 : 1);
        // What the face step hands the kit: the reduced copy's luma, or the
        // whole photo's when it is no larger than the copy.
        FaceImage faceStep;
        int w = width, h = height;
        if (lumetta::px::faceSearchCopySize(width, height, &w, &h))
            QVERIFY(faceStep.reducedFromRgb(view, !rgbOrder, w, h));
        else
            QVERIFY(faceStep.fromRgb(view, !rgbOrder));

        lumetta::px::PixelView pixels;
        pixels.data = img.data();
        pixels.width = width;
        pixels.height = height;
        pixels.stride = img.stride;
        pixels.channels = channels;
        pixels.sixteenBit = sixteenBit;
        pixels.rgbOrder = rgbOrder;
        int engineWidth = 0, engineHeight = 0;
        const std::vector<uint8_t> engine =
            lumetta::engine::faceSearchGrey(pixels, engineWidth, engineHeight);

        QCOMPARE(engineWidth, faceStep.width());
        QCOMPARE(engineHeight, faceStep.height());
        for (int y = 0; y < engineHeight; ++y)
            QVERIFY2(std::memcmp(engine.data() + size_t(y) * size_t(engineWidth),
                                 faceStep.plane(0) + size_t(y) * size_t(faceStep.stride(0)),
                                 size_t(engineWidth)) == 0,
                     qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }
};

QTEST_APPLESS_MAIN(FaceSearchCopy)
#include "tst_facesearchcopy.moc"
