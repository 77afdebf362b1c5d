/*
 * Checks the photo pipeline from file to pixels: decoding, metadata, turning upright, colour
 * conversion, resampling and the queue that spreads rows over threads. The usual path is to write
 * a fixture, decode it and compare size, depth and a few pixels with values known in advance; the
 * buffer, resampler and queue tests work on memory alone. A slot with a _data partner runs once
 * per row of that partner's table, and QFETCH finds the columns by name, so names and types must
 * agree in both. Refusal tests also ask for an error text and a null buffer.
 */
#include "base/rowbands.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/imagemetadata.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/resampler.h"
#include "platform/imaging/rowwindowqueue.h"
#include "tests/platform/fixturewriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <jpeglib.h>

using namespace FixtureWriter;

namespace
{

// R, G, B of an 8-bit B, G, R pixel.
QVector<int> rgbAt(const ImageBuffer &image, size_t x, size_t y)
{
    // Assumes three bytes per pixel, so it only fits 8-bit buffers; a 16-bit buffer has six bytes
    // per pixel and has to be read another way.
    const uint8_t *p = image.row(y) + x * 3;
    return {p[2], p[1], p[0]};
}

// The tolerance applies to each channel by itself and is inclusive: with 4, a level of 204 passes
// for 200 and 205 does not. Both vectors need at least three entries, because the sizes are not
// checked.
bool near(const QVector<int> &a, const QVector<int> &b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

} // namespace

class TestImaging : public QObject
{
    Q_OBJECT

  private:
    // Shared by all tests and table rows of the run, so using a name twice means the same file.
    // The folder and its contents go when the test object is destroyed.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

  private slots:
    void everyFormatDecodesToRgb_data();
    void everyFormatDecodesToRgb();
    void sixteenBitFilesKeepSixteenBits_data();
    void sixteenBitFilesKeepSixteenBits();
    void damagedFilesFailWithMessage_data();
    void damagedFilesFailWithMessage();
    void tinyFilesDeclaringHugeImagesAreRefused_data();
    void tinyFilesDeclaringHugeImagesAreRefused();
    void oversizedImagesAreRefused_data();
    void oversizedImagesAreRefused();
    void metadataFollowsTheTags_data();
    void metadataFollowsTheTags();
    void orientationTurnsUpright_data();
    void orientationTurnsUpright();
    void adobeRgbPixelsBecomeSrgb();
    void srgbProfileIsRecognised();
    void previewFitsTheSquare_data();
    void previewFitsTheSquare();
    void resamplingKeepsFlatColourAndGradient();
    void jpegDecodesAtTheSmallestScaleThatCovers_data();
    void jpegDecodesAtTheSmallestScaleThatCovers();
    void rowWindowsAreEachDoneOnce_data();
    void rowWindowsAreEachDoneOnce();
    void aFailedWindowReachesFinish();
    void largeImagesAreCopiedAndDecodedWhole();
};

void TestImaging::everyFormatDecodesToRgb_data()
{
    QTest::addColumn<QString>("name");
    // Largest difference allowed per channel. JPEG gets 4 levels because its transform and colour
    // conversion round even at quality 100; the other formats store the colour without loss and
    // must return it exactly.
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("greyOnly");
    QTest::newRow("jpeg rgb") << "rgb.jpg" << 4 << false;
    QTest::newRow("jpeg grey") << "grey.jpg" << 4 << true;
    QTest::newRow("jpeg adobe cmyk") << "cmyk.jpg" << 4 << false;
    QTest::newRow("tiff rgb") << "rgb.tif" << 0 << false;
    QTest::newRow("tiff grey") << "grey.tif" << 0 << true;
    QTest::newRow("tiff palette") << "palette.tif" << 0 << false;
    QTest::newRow("tiff cmyk") << "cmyk.tif" << 0 << false;
    QTest::newRow("png rgb") << "rgb.png" << 0 << false;
    QTest::newRow("png grey") << "grey.png" << 0 << true;
    QTest::newRow("png palette") << "palette.png" << 0 << false;
    QTest::newRow("png alpha") << "alpha.png" << 0 << false;
    QTest::newRow("bmp") << "rgb.bmp" << 0 << false;
    QTest::newRow("gif") << "rgb.gif" << 0 << false;
}

void TestImaging::everyFormatDecodesToRgb()
{
    QFETCH(QString, name);
    QFETCH(int, tolerance);
    QFETCH(bool, greyOnly);
    const int w = 40, h = 24;
    const Pattern colour = solid(200, 60, 30);
    const QString path = file(name);
    bool written = false;
    if (name == "rgb.jpg")
        written = writeJpeg(path, w, h, colour, JpegKind::Rgb, 100);
    else if (name == "grey.jpg")
        written = writeJpeg(path, w, h, colour, JpegKind::Grey, 100);
    else if (name == "cmyk.jpg")
        written = writeJpeg(path, w, h, colour, JpegKind::AdobeCmyk, 100);
    else if (name == "rgb.tif")
        written = writeTiff(path, w, h, colour, TiffKind::Rgb8);
    else if (name == "grey.tif")
        written = writeTiff(path, w, h, colour, TiffKind::Grey8);
    else if (name == "palette.tif")
        written = writeTiff(path, w, h, colour, TiffKind::Palette8);
    else if (name == "cmyk.tif")
        written = writeTiff(path, w, h, colour, TiffKind::Cmyk8);
    else if (name == "rgb.png")
        written = writePng(path, w, h, colour, PngKind::Rgb8);
    else if (name == "grey.png")
        written = writePng(path, w, h, colour, PngKind::Grey8);
    else if (name == "palette.png")
        written = writePng(path, w, h, colour, PngKind::Palette8);
    else if (name == "alpha.png")
        written = writePng(path, w, h, colour, PngKind::RgbAlpha8);
    else if (name == "rgb.bmp")
        written = writeWithQt(path, w, h, colour, "BMP");
    else if (name == "rgb.gif")
        written = writeGif(path, w, h, 200, 60, 30);
    // A table row whose name matches no branch above leaves this false, so a new format without a
    // writer fails here instead of decoding a file that does not exist.
    QVERIFY(written);

    DecodedImage decoded;
    QString error;
    QVERIFY2(ImageDecoder::decode(path, decoded, &error), qPrintable(error));
    QCOMPARE(decoded.pixels.width(), size_t(w));
    QCOMPARE(decoded.pixels.height(), size_t(h));
    QCOMPARE(decoded.pixels.bitsPerChannel(), 8);
    // Rows are padded to a multiple of four bytes. Here 40 * 3 = 120 needs no padding, so both the
    // formula and a plain width * 3 give 120; the seven-pixel images of the 16-bit test do need
    // it.
    QCOMPARE(decoded.pixels.stride(), size_t((w * 3 + 3) & ~3));
    // The grey fixtures carry the green level of the colour, 60, and not a weighted mix, which
    // would be near 98. A decoded grey file must repeat it in all three channels.
    const QVector<int> expected = greyOnly ? QVector<int>{60, 60, 60} : QVector<int>{200, 60, 30};
    const int tol = tolerance;
    // Reads the last column in rows 0, 12 and 23. A wrong stride moves the lower samples off their
    // pixel, and a decode that stops early misses the last row.
    for (size_t y : {size_t(0), size_t(h / 2), size_t(h - 1)})
        QVERIFY2(near(rgbAt(decoded.pixels, size_t(w - 1), y), expected, tol),
                 qPrintable(QStringLiteral("pixel %1,%2,%3")
                                .arg(rgbAt(decoded.pixels, size_t(w - 1), y)[0])
                                .arg(rgbAt(decoded.pixels, size_t(w - 1), y)[1])
                                .arg(rgbAt(decoded.pixels, size_t(w - 1), y)[2])));
}

void TestImaging::sixteenBitFilesKeepSixteenBits_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("tiff") << "deep.tif";
    QTest::newRow("tiff grey") << "deepgrey.tif";
    QTest::newRow("png") << "deep.png";
}

void TestImaging::sixteenBitFilesKeepSixteenBits()
{
    QFETCH(QString, name);
    const QString path = file(name);
    const int w = 7, h = 5;
    // The last argument is the fine offset: red becomes 10 * 257 + 100 = 2670, which is no
    // multiple of 257 and so cannot come from a value that passed through 8 bits.
    if (name == "deep.tif")
        QVERIFY(writeTiff(path, w, h, solid(10, 20, 30), TiffKind::Rgb16, {}, 100));
    else if (name == "deepgrey.tif")
        QVERIFY(writeTiff(path, w, h, solid(10, 20, 30), TiffKind::Grey16, {}, 100));
    else
        QVERIFY(writePng(path, w, h, solid(10, 20, 30), PngKind::Rgb16));
    DecodedImage decoded;
    QString error;
    QVERIFY2(ImageDecoder::decode(path, decoded, &error), qPrintable(error));
    QCOMPARE(decoded.pixels.bitsPerChannel(), 16);
    // Seven pixels of six bytes make 42, padded to 44, so a decoder that packs its rows tightly
    // fails here.
    QCOMPARE(decoded.pixels.stride(), size_t((w * 6 + 3) & ~3));
    uint16_t px[3];
    // Takes the last pixel of the last row. Unlike 8-bit pixels, which lie as B, G, R, 16-bit ones
    // lie as R, G, B, so px[0] is red.
    std::memcpy(px, decoded.pixels.row(h - 1) + (w - 1) * 6, 6);
    if (name == "deep.tif") {
        // The low bits survive: this is no 8-bit value stretched.
        QCOMPARE(int(px[0]), 10 * 257 + 100);
        QCOMPARE(int(px[1]), 20 * 257 + 100);
        QCOMPARE(int(px[2]), 30 * 257 + 100);
    } else if (name == "deepgrey.tif") {
        // Grey again follows the green level, 20, which gives 5240 in the channels checked.
        QCOMPARE(int(px[0]), 20 * 257 + 100);
        QCOMPARE(int(px[2]), 20 * 257 + 100);
    } else {
        // writePng takes no fine offset, so the levels are exact multiples: 2570 for red and 7710
        // for blue.
        QCOMPARE(int(px[0]), 10 * 257);
        QCOMPARE(int(px[2]), 30 * 257);
    }
}

void TestImaging::damagedFilesFailWithMessage_data()
{
    QTest::addColumn<QString>("name");
    // Zero or more means a valid file is written and then cut to that share of its size. -1 stands
    // for a text file under an image name, and -2 for no file at all.
    QTest::addColumn<int>("keepPercent");
    QTest::newRow("jpeg cut in half") << "cut.jpg" << 50;
    QTest::newRow("jpeg header only") << "head.jpg" << 5;
    QTest::newRow("png cut in half") << "cut.png" << 50;
    QTest::newRow("tiff cut in half") << "cut.tif" << 50;
    QTest::newRow("empty file") << "empty.jpg" << 0;
    QTest::newRow("not an image") << "text.png" << -1;
    QTest::newRow("missing file") << "missing.jpg" << -2;
}

void TestImaging::damagedFilesFailWithMessage()
{
    QFETCH(QString, name);
    QFETCH(int, keepPercent);
    const QString path = file(name);
    const Pattern pattern = gradient(300, 200);
    // The check on keepPercent matters for missing.jpg: its name ends in .jpg, but at -2 it must
    // fall through all the branches so that nothing is written.
    if (name.endsWith(".jpg") && keepPercent >= 0)
        QVERIFY(writeJpeg(path, 300, 200, pattern));
    else if (name == "cut.png")
        QVERIFY(writePng(path, 300, 200, pattern, PngKind::Rgb8));
    else if (name == "cut.tif")
        QVERIFY(writeTiff(path, 300, 200, pattern, TiffKind::Rgb8));
    else if (keepPercent == -1) {
        // The file is closed, and so flushed, when f leaves this block, before the decoder opens
        // the path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture at all");
    }
    // Multiplies before dividing, since 50 / 100 alone would be 0 in whole numbers. At 0 percent
    // the file stays but has no bytes, which differs from a missing one.
    if (keepPercent >= 0)
        QVERIFY(truncate(path, QFileInfo(path).size() * keepPercent / 100));
    DecodedImage decoded;
    QString error;
    QVERIFY(!ImageDecoder::decode(path, decoded, &error));
    QVERIFY(!error.isEmpty());
    // A cut file may decode for many rows before the damage shows. The buffer must still end up
    // null, so that half a picture is not taken for a whole one.
    QVERIFY(decoded.pixels.isNull());
}

void TestImaging::tinyFilesDeclaringHugeImagesAreRefused_data()
{
    // Files of a few hundred bytes that declare 200 to 240 megapixels (the
    // fuzzing regressions): each is refused before its image is allocated.
    QTest::addColumn<QString>("path");
    const QDir folder(QStringLiteral(LUMETTA_TEST_DATA_DIR "/../fuzz/regressions/photo"));
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    // A wrong or emptied folder would yield no table rows and so test nothing; the minimum count
    // turns that into a failure.
    QVERIFY(files.size() >= 6);
    for (const QFileInfo &f : files)
        QTest::newRow(qPrintable(f.fileName())) << f.absoluteFilePath();
}

void TestImaging::tinyFilesDeclaringHugeImagesAreRefused()
{
    QFETCH(QString, path);
    // Keeps the samples honest: with so few bytes on disk, the declared size is the thing to be
    // refused, not the amount of data.
    QVERIFY(QFileInfo(path).size() < 1024);
    DecodedImage decoded;
    QString error;
    QVERIFY(!ImageDecoder::decode(path, decoded, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(decoded.pixels.isNull());
}

void TestImaging::oversizedImagesAreRefused_data()
{
    QTest::addColumn<qulonglong>("width");
    QTest::addColumn<qulonglong>("height");
    QTest::addColumn<bool>("fits");
    // 25000 * 10000 is exactly 250,000,000 pixels, the most that is accepted. The next row adds
    // one column, 10,000 pixels, and must be refused.
    QTest::newRow("250 megapixels") << qulonglong(25000) << qulonglong(10000) << true;
    QTest::newRow("just over the cap") << qulonglong(25001) << qulonglong(10000) << false;
    // The true product is about twice SIZE_MAX and wraps, so multiplying width by height would not
    // show the real count. Dividing the cap by the height, as the test does below, cannot
    // overflow.
    QTest::newRow("wrapping product") << qulonglong(SIZE_MAX / 2) << qulonglong(4) << false;
    // An empty image counts as a failure with a message, not as a successful allocation of
    // nothing.
    QTest::newRow("zero") << qulonglong(0) << qulonglong(10) << false;
}

void TestImaging::oversizedImagesAreRefused()
{
    QFETCH(qulonglong, width);
    QFETCH(qulonglong, height);
    QFETCH(bool, fits);
    // The accepted size is never allocated here; at 8 bits it would take 750 MB of pixels.
    if (fits) {
        // Checking the arithmetic only: the cap is inclusive.
        QVERIFY(size_t(width) <= ImageBuffer::kMaxPixels / size_t(height));
        return;
    }
    ImageBuffer buffer;
    QString error;
    QVERIFY(!buffer.allocate(size_t(width), size_t(height), 8, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(buffer.isNull());
}

void TestImaging::metadataFollowsTheTags_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("iso");
    QTest::addColumn<bool>("noFlash");
    QTest::addColumn<QByteArray>("camera");
    // The values a file without tags must give: orientation 1, ISO -1 for unknown, noFlash false
    // and an empty camera text.
    QTest::newRow("nothing") << QStringList{} << 1 << -1 << false << QByteArray();
    // 51200 must come back as 3200, the cap, while 800 in the next row passes unchanged.
    QTest::newRow("iso above the cap")
        << QStringList{"Exif.Photo.ISOSpeedRatings=51200"} << 1 << 3200 << false << QByteArray();
    QTest::newRow("iso 800") << QStringList{"Exif.Photo.ISOSpeedRatings=800"} << 1 << 800 << false
                             << QByteArray();
    // Bit 0 of the EXIF flash value tells whether it fired: clear in 16, set in 1. A file without
    // the tag also gives false, so true means a recorded flash that stayed off, not merely an
    // unknown one.
    QTest::newRow("flash did not fire")
        << QStringList{"Exif.Photo.Flash=16"} << 1 << -1 << true << QByteArray();
    QTest::newRow("flash fired") << QStringList{"Exif.Photo.Flash=1"} << 1 << -1 << false << QByteArray();
    QTest::newRow("orientation 6") << QStringList{"Exif.Image.Orientation=6"} << 6 << -1 << false
                                   << QByteArray();
    QTest::newRow("make and model") << QStringList{"Exif.Image.Make=Zeiss", "Exif.Image.Model=Ikon 9"} << 1
                                    << -1 << false << QByteArray("Zeiss Ikon 9");
    // The space that joins make and model stays even when there is no model, while a model alone
    // gets no leading space. Code that matches on this text depends on these exact bytes.
    QTest::newRow("make alone") << QStringList{"Exif.Image.Make=Zeiss"} << 1 << -1 << false
                                << QByteArray("Zeiss ");
    QTest::newRow("model alone") << QStringList{"Exif.Image.Model=Ikon 9"} << 1 << -1 << false
                                 << QByteArray("Ikon 9");
}

void TestImaging::metadataFollowsTheTags()
{
    QFETCH(QStringList, tags);
    QFETCH(int, orientation);
    QFETCH(int, iso);
    QFETCH(bool, noFlash);
    QFETCH(QByteArray, camera);
    const QString path = file(QStringLiteral("meta.jpg"));
    // Written anew for each row under the same name, so tags set for the row before cannot carry
    // over.
    QVERIFY(writeJpeg(path, 16, 16, solid(1, 2, 3)));
    std::map<std::string, std::string> values;
    // The key is the part before the first equals sign and the value is all that follows, so a
    // value may itself contain one.
    for (const QString &tag : tags)
        values[tag.section('=', 0, 0).toStdString()] = tag.section('=', 1).toStdString();
    // The row without tags skips exiv2 altogether and reads the JPEG just as it was written.
    if (!values.empty())
        QVERIFY(setExif(path, values));
    const ImageMetadata meta = ImageMetadata::read(path);
    QCOMPARE(meta.orientation, orientation);
    QCOMPARE(meta.isoSpeed, iso);
    QCOMPARE(meta.noFlash, noFlash);
    QCOMPARE(meta.cameraText, camera);
}

void TestImaging::orientationTurnsUpright_data()
{
    // A 3 x 2 image with the pixel value = 10 * (y * 3 + x) + 10 in every channel.
    // After turning, we check the new top row.
    QTest::addColumn<int>("orientation");
    // Width after turning. Orientations 5 to 8 swap the sides, so the 3 x 2 image becomes 2 x 3.
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<int>>("topRow");
    // 0 here and 9 at the end of the table lie outside the EXIF range of 1 to 8. Both must leave
    // the image as it is and still count as success.
    QTest::newRow("0 stays") << 0 << 3 << QVector<int>{10, 20, 30};
    QTest::newRow("1 stays") << 1 << 3 << QVector<int>{10, 20, 30};
    QTest::newRow("2 mirror") << 2 << 3 << QVector<int>{30, 20, 10};
    QTest::newRow("3 half turn") << 3 << 3 << QVector<int>{60, 50, 40};
    QTest::newRow("4 upside down") << 4 << 3 << QVector<int>{40, 50, 60};
    QTest::newRow("5 transpose") << 5 << 2 << QVector<int>{10, 40};
    // The image is 10 20 30 over 40 50 60. Turned clockwise, its left column read from the bottom
    // up becomes the top row: 40, 10. The transpose above reads the same column downwards, giving
    // 10, 40.
    QTest::newRow("6 clockwise") << 6 << 2 << QVector<int>{40, 10};
    QTest::newRow("7 transverse") << 7 << 2 << QVector<int>{60, 30};
    // Here the right column read downwards becomes the top row: 30, 60. The transverse case above
    // reads it upwards, giving 60, 30.
    QTest::newRow("8 anticlockwise") << 8 << 2 << QVector<int>{30, 60};
    QTest::newRow("9 stays") << 9 << 3 << QVector<int>{10, 20, 30};
}

void TestImaging::orientationTurnsUpright()
{
    QFETCH(int, orientation);
    QFETCH(int, width);
    QFETCH(QVector<int>, topRow);
    // Both depths are run because pixels are moved whole, three bytes at 8 bits and six at 16.
    for (int bits : {8, 16}) {
        ImageBuffer image;
        QVERIFY(image.allocate(3, 2, bits, nullptr));
        const size_t px = image.bytesPerPixel();
        for (size_t y = 0; y < 2; ++y)
            for (size_t x = 0; x < 3; ++x) {
                const int v = int(10 * (y * 3 + x) + 10);
                for (size_t c = 0; c < 3; ++c) {
                    if (bits == 8)
                        image.row(y)[x * px + c] = uint8_t(v);
                    else
                        reinterpret_cast<uint16_t *>(image.row(y) + x * px)[c] = uint16_t(v);
                }
            }
        QVERIFY(Orientation::apply(image, orientation, nullptr));
        QCOMPARE(int(image.width()), width);
        QCOMPARE(int(image.height()), width == 3 ? 2 : 3);
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = image.row(0) + size_t(x) * px;
            // The middle channel is enough, since all three were filled alike; it shows where a
            // pixel went but not whether its channels kept their order.
            const int v = bits == 8 ? p[1] : reinterpret_cast<const uint16_t *>(p)[1];
            QCOMPARE(v, topRow[x]);
        }
    }
}

void TestImaging::adobeRgbPixelsBecomeSrgb()
{
    // A TIFF tagged with our Adobe RGB-compatible profile. The expected values
    // come from the published Adobe RGB (1998) and sRGB definitions, worked out
    // independently of lcms2.
    const QByteArray adobe = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    QVERIFY(!adobe.isEmpty());
    QVERIFY(!ColorManager::isSrgbProfile(adobe));
    const QString path = file(QStringLiteral("adobe.tif"));
    QVERIFY(writeTiff(path, 8, 8, solid(90, 150, 60), TiffKind::Rgb8, adobe));
    DecodedImage decoded;
    QString error;
    QVERIFY2(ImageDecoder::decode(path, decoded, &error), qPrintable(error));
    // Decoding only passes the profile on, byte for byte; the pixels stay in Adobe RGB until the
    // separate call below converts them in place.
    QCOMPARE(decoded.iccProfile, adobe);
    QVERIFY2(ColorManager::convertToSrgb(decoded.pixels, decoded.iccProfile, &error), qPrintable(error));
    const QVector<int> got = rgbAt(decoded.pixels, 3, 3);
    // Leaving the profile out would keep 90, 150, 60, whose red is 54 levels off, far beyond the
    // tolerance of 2.
    QVERIFY2(near(got, {36, 151, 48}, 2),
             qPrintable(QStringLiteral("%1 %2 %3").arg(got[0]).arg(got[1]).arg(got[2])));

    // The same at 16 bits.
    ImageBuffer deep;
    QVERIFY(deep.allocate(2, 2, 16, nullptr));
    // This pointer is used again after the conversion, which works because the buffer is changed
    // in place and not replaced. Only this first pixel is set and checked, in R, G, B order.
    auto *p = reinterpret_cast<uint16_t *>(deep.row(0));
    p[0] = 200 * 257;
    p[1] = 100 * 257;
    p[2] = 50 * 257;
    QVERIFY(ColorManager::convertToSrgb(deep, ColorManager::Space::AdobeRgb, &error));
    // Dividing by 257 returns to the 8-bit scale: red must go from 200 to about 227, which is
    // 58339 give or take 385 in 16-bit steps.
    QVERIFY(std::abs(p[0] / 257.0 - 227) < 1.5);
    QVERIFY(std::abs(p[1] / 257.0 - 100) < 1.5);
    QVERIFY(std::abs(p[2] / 257.0 - 42) < 1.5);
}

void TestImaging::srgbProfileIsRecognised()
{
    QVERIFY(ColorManager::isSrgbProfile(ColorManager::profileBytes(ColorManager::Space::Srgb)));
    QVERIFY(!ColorManager::isSrgbProfile(ColorManager::profileBytes(ColorManager::Space::ProPhoto)));
    QVERIFY(!ColorManager::isSrgbProfile(QByteArray("not a profile")));
    ImageBuffer image;
    QVERIFY(image.allocate(4, 4, 8, nullptr));
    QString error;
    // Bytes that are no profile must give an error; treating them as sRGB would pass wrong colours
    // on without a word.
    QVERIFY(!ColorManager::convertToSrgb(image, QByteArray("broken profile bytes"), &error));
    QVERIFY(!error.isEmpty());
}

void TestImaging::previewFitsTheSquare_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("pw");
    QTest::addColumn<int>("ph");
    QTest::newRow("portrait 3000x4000") << 3000 << 4000 << 900 << 1200;
    QTest::newRow("landscape 4000x3000") << 4000 << 3000 << 1200 << 900;
    // An image that already fits the 1200 square keeps its size, because previews are never
    // enlarged.
    QTest::newRow("small stays") << 1000 << 800 << 1000 << 800;
    QTest::newRow("square") << 4000 << 4000 << 1200 << 1200;
    // 2999 * 1200 / 4000 is 899.7 and must be cut to 899; rounding would give 900.
    QTest::newRow("truncated") << 4000 << 2999 << 1200 << 899;
}

void TestImaging::previewFitsTheSquare()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, pw);
    QFETCH(int, ph);
    size_t outW = 0, outH = 0;
    Resampler::fitPreview(size_t(w), size_t(h), 1200, &outW, &outH);
    QCOMPARE(int(outW), pw);
    QCOMPARE(int(outH), ph);
}

void TestImaging::resamplingKeepsFlatColourAndGradient()
{
    ImageBuffer src;
    QVERIFY(src.allocate(400, 300, 8, nullptr));
    for (size_t y = 0; y < 300; ++y)
        for (size_t x = 0; x < 400; ++x) {
            uint8_t *p = src.row(y) + x * 3;
            p[0] = 40;
            // Green climbs from 0 in column 0 to 255 in column 399, while blue and red stay flat.
            p[1] = uint8_t(x * 255 / 399);
            p[2] = 200;
        }
    // The first size shrinks both sides by the same factor, the second by about 10.8 across and
    // 27.3 down, and the third doubles them.
    for (auto size : {std::pair<size_t, size_t>{120, 90}, {37, 11}, {800, 600}}) {
        ImageBuffer dst;
        QVERIFY(Resampler::resize(src, size.first, size.second, dst, nullptr));
        QCOMPARE(dst.width(), size.first);
        QCOMPARE(dst.height(), size.second);
        for (size_t y = 0; y < dst.height(); y += 5) {
            int previous = -1;
            for (size_t x = 0; x < dst.width(); ++x) {
                const uint8_t *p = dst.row(y) + x * 3;
                // Filter weights that do not add up to one, or that reach for samples beyond the
                // edge, would move the flat channels away from 40 and 200.
                QCOMPARE(int(p[0]), 40);
                QCOMPARE(int(p[2]), 200);
                // One level of slack lets rounding dip slightly between neighbours without hiding
                // a real reversal.
                QVERIFY(int(p[1]) + 1 >= previous); // a ramp stays a ramp
                previous = p[1];
            }
            // The ends of the ramp stay near its ends.
            QVERIFY(dst.row(y)[1] < 8);
            // At a width of 37 one pixel spans about 10.8 source columns, or 7 levels of the ramp,
            // so the end pixels cannot be exactly 0 and 255.
            QVERIFY(dst.row(y)[(dst.width() - 1) * 3 + 1] > 247);
        }
    }
}

void TestImaging::rowWindowsAreEachDoneOnce_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("refused");
    QTest::newRow("one worker") << 1 << false;
    QTest::newRow("seven workers") << 7 << false;
    QTest::newRow("no thread to be had") << 7 << true;
}

void TestImaging::rowWindowsAreEachDoneOnce()
{
    QFETCH(int, workers);
    QFETCH(bool, refused);
    const size_t rows = 1000;
    // Atomics can be neither copied nor moved, so the vector gets its full size at once, with all
    // counts at zero. Like the mutex and the set, it is declared before the queue whose callback
    // refers to it and so outlives it.
    std::vector<std::atomic<int>> done(rows);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::unique_ptr<lumetta::px::RefuseThreadStarts> refuse;
    // In place before the queue is built, so that no thread start of the queue can slip past it.
    if (refused)
        refuse = std::make_unique<lumetta::px::RefuseThreadStarts>();
    RowWindowQueue queue(
        [&](size_t first, size_t end) {
            {
                std::lock_guard<std::mutex> guard(mutex);
                threads.insert(std::this_thread::get_id());
            }
            for (size_t y = first; y < end; ++y)
                done[y].fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200)); // slower than the posting
        },
        workers);
    // Windows of 1 to 17 rows, as a decoder hands them on.
    size_t first = 0;
    // Sizes run from 1 to 17 and start again, since 17 % 17 + 1 is 1. Six rounds cover 918 rows
    // and twelve more windows reach 996, so min cuts the last window from 13 rows to 4.
    for (size_t size = 1; first < rows; size = size % 17 + 1) {
        const size_t end = std::min(rows, first + size);
        queue.post(first, end);
        first = end;
    }
    queue.finish();
    QVERIFY(std::all_of(done.begin(), done.end(), [](const std::atomic<int> &d) { return d.load() == 1; }));
    if (refused) {
        QVERIFY(lumetta::px::RefuseThreadStarts::refusals() > 0);
        // Without threads the posting thread has to do all the work itself, so its id must be the
        // only one recorded.
        QCOMPARE(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
        QVERIFY(!threads.count(std::this_thread::get_id())); // the caller went on posting
        // An upper bound only: a worker that wakes late may find no window left.
        QVERIFY(int(threads.size()) <= workers);
    }
    // Finished is not closed: later windows are done as well.
    queue.post(100, 300);
    queue.finish();
    for (size_t y = 0; y < rows; ++y)
        QCOMPARE(done[y].load(), y >= 100 && y < 300 ? 2 : 1);
}

void TestImaging::aFailedWindowReachesFinish()
{
    std::vector<std::atomic<int>> done(64);
    // An exception that leaves a thread's own function ends the program, so the queue has to keep
    // it and throw it again from finish, on the caller's thread.
    RowWindowQueue queue(
        [&](size_t first, size_t end) {
            if (first == 16)
                throw std::runtime_error("no memory for this window");
            for (size_t y = first; y < end; ++y)
                done[y].fetch_add(1);
        },
        3);
    for (size_t first = 0; first < 64; first += 8)
        queue.post(first, first + 8);
    bool thrown = false;
    try {
        queue.finish();
    } catch (const std::runtime_error &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // The failing window, rows 16 to 23, threw before counting anything. The seven others must
    // still be done, including those posted after it.
    for (size_t y = 0; y < 64; ++y)
        QCOMPARE(done[y].load(), y >= 16 && y < 24 ? 0 : 1);
    queue.finish(); // told once
}

// Makes a main without a GUI application, so no display is needed. Slots defined further down are
// still run, as the class declares them.
QTEST_GUILESS_MAIN(TestImaging)
void TestImaging::jpegDecodesAtTheSmallestScaleThatCovers_data()
{
    QTest::addColumn<QString>("format");
    // Length the longer side must reach; 0 asks for the full size. At 94 the eighth, 125 x 75, is
    // accepted although its short side is below 94.
    QTest::addColumn<int>("cover");
    QTest::addColumn<QSize>("expected");
    // 1000 x 600: an eighth is 125 x 75, a quarter 250 x 150, a half 500 x 300.
    QTest::newRow("whole by default") << "jpg" << 0 << QSize(1000, 600);
    QTest::newRow("an eighth covers 94") << "jpg" << 94 << QSize(125, 75);
    QTest::newRow("an eighth covers exactly 125") << "jpg" << 125 << QSize(125, 75);
    QTest::newRow("a quarter for 126") << "jpg" << 126 << QSize(250, 150);
    QTest::newRow("a half for 400") << "jpg" << 400 << QSize(500, 300);
    // Half size gives only 500, so 900 needs the full image; nothing is scaled up to meet the
    // request.
    QTest::newRow("whole when nothing smaller covers") << "jpg" << 900 << QSize(1000, 600);
    QTest::newRow("other formats whole") << "png" << 94 << QSize(1000, 600);
}

void TestImaging::jpegDecodesAtTheSmallestScaleThatCovers()
{
    QFETCH(QString, format);
    QFETCH(int, cover);
    QFETCH(QSize, expected);
    const QString path = file(QStringLiteral("cover.") + format);
    QVERIFY(format == QLatin1String("jpg") ? writeJpeg(path, 1000, 600, solid(200, 60, 30))
                                           : writePng(path, 1000, 600, solid(200, 60, 30), PngKind::Rgb8));
    DecodedImage decoded;
    QString error;
    QVERIFY2(ImageDecoder::decode(path, decoded, &error, cover), qPrintable(error));
    QCOMPARE(QSize(int(decoded.pixels.width()), int(decoded.pixels.height())), expected);
    // The centre is taken from the decoded size, because 500, 300 of the original would lie
    // outside a 125 x 75 result.
    QVERIFY(near(rgbAt(decoded.pixels, decoded.pixels.width() / 2, decoded.pixels.height() / 2),
                 {200, 60, 30}, 4));
}

#include "tst_imaging.moc"

void TestImaging::largeImagesAreCopiedAndDecodedWhole()
{
    // Several huge pages and a part of one: the copy and the decoder's pages
    // are split into such chunks between threads.
    const int w = 1603, h = 2011;
    uint32_t seed = 3;
    const Pattern grain = [&seed](int x, int y, uint8_t rgb[3]) {
        // A fixed seed gives the same grain on each run. The shifts take the top bits, since the
        // low bits of such a generator repeat quickly; they add up to 31, 15 and 7 levels, enough
        // to make neighbouring blocks differ.
        seed = seed * 1103515245u + 12345u;
        rgb[0] = uint8_t(x + (seed >> 27));
        rgb[1] = uint8_t(y * 3 + (seed >> 28));
        rgb[2] = uint8_t((x ^ y) + (seed >> 29));
    };
    const QString path = m_dir.filePath(QStringLiteral("large.jpg"));
    QVERIFY(writeJpeg(path, w, h, grain, JpegKind::Rgb, 90));
    DecodedImage decoded;
    QString error;
    QVERIFY2(ImageDecoder::decode(path, decoded, &error), qPrintable(error));
    QVERIFY(decoded.pixels.byteCount() > 4 * (size_t(2) << 20));

    // libjpeg's own decode of the file, row by row into memory long in use.
    FILE *file = fopen(QFile::encodeName(path).constData(), "rb");
    QVERIFY(file);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    // The error handler must be set before the decompressor is created, since creation itself can
    // report errors. This standard handler ends the process on a fatal one.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    jpeg_read_header(&d, TRUE);
    // Set after the header is read, which fills in defaults, and before decompression starts,
    // which fixes them. Order and DCT method must match the decoder's, because the rows are
    // compared byte for byte.
    d.out_color_space = JCS_EXT_BGR;
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    std::vector<uint8_t> row(size_t(w) * 3);
    size_t differing = 0;
    while (d.output_scanline < d.output_height) {
        // Taken before the read, which moves output_scanline on to the next row.
        const size_t y = d.output_scanline;
        JSAMPROW out = row.data();
        jpeg_read_scanlines(&d, &out, 1);
        differing += std::memcmp(row.data(), decoded.pixels.row(y), row.size()) != 0;
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    fclose(file);
    QCOMPARE(differing, size_t(0));

    // Faulting pages in changes no byte; a copy has every byte.
    ImageBuffer &pixels = decoded.pixels;
    // QByteArray copies the bytes, so this snapshot stays as it was whatever happens to the
    // buffer.
    const QByteArray before(reinterpret_cast<const char *>(pixels.data()), int(pixels.byteCount()));
    pixels.prefault(0, pixels.byteCount());
    QVERIFY(std::memcmp(before.constData(), pixels.data(), pixels.byteCount()) == 0);
    const ImageBuffer copy = pixels.clone(&error);
    // The sizes are compared first: after a failed or short clone, memcmp would read beyond the
    // copy.
    QCOMPARE(copy.byteCount(), pixels.byteCount());
    QVERIFY(std::memcmp(copy.data(), pixels.data(), pixels.byteCount()) == 0);
}
