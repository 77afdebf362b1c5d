/*
 * The tests write small photos with known pixels into one temporary directory, run
 * PhotoSaver::save on them with a correction callback, and then look at what lies at the
 * destination. Successful saves are decoded again and checked for size, colour, depth or metadata.
 * Failing saves must return false with a usable message and either create no file or leave an
 * existing one byte for byte as it was. The helpers bring decoded pixels of either depth to 8-bit
 * RGB, so one comparison serves both.
 */
#include "platform/facade/ivekplatform.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/photoio/photosaver.h"
#include "tests/platform/fixturewriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <exiv2/exiv2.hpp>

using namespace FixtureWriter;

namespace
{

// A stand-in correction: every sample inverted, at either depth.
bool invert(ImageBuffer &pixels, QString *)
{
    // Three packed samples per pixel are expected. Rows are fetched one at a time, so any padding
    // between them is neither assumed nor touched. Channel order doesn't matter, since all three
    // are treated alike.
    for (size_t y = 0; y < pixels.height(); ++y) {
        if (pixels.bitsPerChannel() == 16) {
            uint16_t *p = reinterpret_cast<uint16_t *>(pixels.row(y));
            for (size_t i = 0; i < pixels.width() * 3; ++i)
                p[i] = uint16_t(65535 - p[i]);
        } else {
            uint8_t *p = pixels.row(y);
            for (size_t i = 0; i < pixels.width() * 3; ++i)
                p[i] = uint8_t(255 - p[i]);
        }
    }
    return true;
}

// Returns red, green, blue in 0..255 whatever the buffer's depth.
QVector<int> rgbAt(const DecodedImage &image, size_t x, size_t y)
{
    const uint8_t *p = image.pixels.row(y) + x * image.pixels.bytesPerPixel();
    if (image.pixels.bitsPerChannel() == 16) {
        const uint16_t *s = reinterpret_cast<const uint16_t *>(p);
        // 16-bit buffers hold red first. The high byte is the 8-bit value: 128 stored as 128 * 257
        // = 32896 gives 32896 >> 8 = 128.
        return {s[0] >> 8, s[1] >> 8, s[2] >> 8};
    }
    // 8-bit buffers hold blue first, so the order is turned round here.
    return {p[2], p[1], p[0]};
}

// The tolerance is per channel and inclusive. Both vectors must hold at least three values.
bool near(const QVector<int> &a, const QVector<int> &b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// An absent tag gives an empty string, which no orientation value equals, so a lost tag fails the
// comparison instead of passing as upright.
QString orientationOf(const QString &path)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    // The Exif data stays empty until the metadata has been read.
    image->readMetadata();
    auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    return it == image->exifData().end() ? QString() : QString::fromStdString(it->toString());
}

} // namespace

class TestPhotoSaver : public QObject
{
    Q_OBJECT

  private:
    // Shared by all tests and removed with the object, so tests that must not see each other's
    // files use different names.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Fills in what all the tests have in common. A test that needs a crop, a RAW library or
    // another colour space changes the returned copy before saving.
    PhotoSaver::Job job(const QString &source, const QString &destination)
    {
        PhotoSaver::Job j;
        j.source = source;
        j.destination = destination;
        j.options.colourSpaceCode = 0;
        j.software = "Lumetta 3.6.1.1299";
        return j;
    }

  private slots:
    void turnedPhotoIsWrittenUprightAndCorrected();
    void cropTurnsAndCuts_data();
    void cropTurnsAndCuts();
    void sixteenBitTiffStaysSixteenBit();
    void failedCorrectionWritesNothing();
    void unreadableSourceLeavesTheTargetAlone();
    void rawPhotoIsDevelopedAndSaved();
};

void TestPhotoSaver::turnedPhotoIsWrittenUprightAndCorrected()
{
    const QString source = file(QStringLiteral("turned.jpg"));
    QVERIFY(writeJpeg(source, 64, 48, gradient(64, 48), JpegKind::Rgb, 98));
    // Orientation 6 means the stored 64 x 48 pixels need a quarter turn clockwise to be upright,
    // which makes the photo 48 wide and 64 high.
    QVERIFY(setExif(source, {{"Exif.Image.Orientation", "6"}, {"Exif.Image.Model", "Test Camera"}}));
    const QString out = file(QStringLiteral("upright.jpg"));
    QString error;
    QVERIFY2(PhotoSaver::save(job(source, out), invert, &error), qPrintable(error));
    DecodedImage decoded;
    QVERIFY2(ImageDecoder::decode(out, decoded, &error), qPrintable(error));
    QCOMPARE(int(decoded.pixels.width()), 48);
    QCOMPARE(int(decoded.pixels.height()), 64);
    // Once the pixels themselves are turned the tag must say 1. A 6 carried over from the source
    // would make viewers turn the photo a second time.
    QCOMPARE(orientationOf(out), QStringLiteral("1"));
    // Upright, the top-left pixel is the stored bottom-left one (0, 255, 128), inverted.
    QVERIFY2(near(rgbAt(decoded, 1, 1), {255, 0, 127}, 16), "the pixels are turned and corrected");
}

void TestPhotoSaver::cropTurnsAndCuts_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("centerX");
    QTest::addColumn<float>("width");
    QTest::addColumn<QSize>("size");
    QTest::newRow("whole photo") << 0.0f << 0.5f << 1.0f << QSize(64, 48);
    QTest::newRow("quarter turn") << 90.0f << 0.5f << 1.0f << QSize(48, 64);
    // A width of 0.5 centred on 0.25 spans 0 to 0.5 of the photo, which is columns 0 to 31 of 64.
    QTest::newRow("left half") << 0.0f << 0.25f << 0.5f << QSize(32, 48);
}

void TestPhotoSaver::cropTurnsAndCuts()
{
    QFETCH(float, angle);
    QFETCH(float, centerX);
    QFETCH(float, width);
    QFETCH(QSize, size);
    const QString source = file(QStringLiteral("plain.png"));
    QVERIFY(writePng(source, 64, 48, gradient(64, 48), PngKind::Rgb8));
    PhotoSaver::Job j = job(source, file(QStringLiteral("cut.png")));
    j.crop.angle = angle;
    j.crop.centerX = centerX;
    j.crop.width = width;
    QString error;
    // The correction leaves the pixels alone, so whatever differs from the source comes from the
    // crop.
    QVERIFY2(PhotoSaver::save(
                 j, [](ImageBuffer &, QString *) { return true; }, &error),
             qPrintable(error));
    DecodedImage decoded;
    QVERIFY2(ImageDecoder::decode(j.destination, decoded, &error), qPrintable(error));
    QCOMPARE(QSize(int(decoded.pixels.width()), int(decoded.pixels.height())), size);
    // PNG keeps the samples exactly, so no tolerance is needed: 7905 / 63 is 125 in whole numbers.
    if (width < 1.0f) // the left half ends at red 31 * 255 / 63
        QCOMPARE(rgbAt(decoded, 31, 0)[0], 31 * 255 / 63);
}

void TestPhotoSaver::sixteenBitTiffStaysSixteenBit()
{
    const QString source = file(QStringLiteral("deep.tif"));
    QVERIFY(writeTiff(source, 20, 10, gradient(20, 10), TiffKind::Rgb16, {}, 100));
    const QString out = file(QStringLiteral("deep-out.tif"));
    // Starts at a depth no buffer has, so a callback that is never called fails the check below.
    int depthSeen = 0;
    QString error;
    QVERIFY2(PhotoSaver::save(
                 job(source, out),
                 [&](ImageBuffer &pixels, QString *) {
                     depthSeen = pixels.bitsPerChannel();
                     return true;
                 },
                 &error),
             qPrintable(error));
    QCOMPARE(depthSeen, 16);
    DecodedImage decoded;
    QVERIFY2(ImageDecoder::decode(out, decoded, &error), qPrintable(error));
    QCOMPARE(decoded.pixels.bitsPerChannel(), 16);
    const uint16_t *p = reinterpret_cast<const uint16_t *>(decoded.pixels.row(0));
    // Column 10 has level 2550 / 19 = 134, stored as 134 * 257 + 100 = 34538. A detour through 8
    // bits would bring back 34438, without the 100.
    QCOMPARE(int(p[10 * 3]), (10 * 255 / 19) * 257 + 100); // the fine bits survive
    // The same photo saved as JPEG is corrected at 8 bits.
    QVERIFY2(PhotoSaver::save(
                 job(source, file(QStringLiteral("deep.jpg"))),
                 [&](ImageBuffer &pixels, QString *) {
                     depthSeen = pixels.bitsPerChannel();
                     return true;
                 },
                 &error),
             qPrintable(error));
    // The variable still held 16 from the first save, so an 8 also shows that the callback ran
    // again.
    QCOMPARE(depthSeen, 8);
}

void TestPhotoSaver::failedCorrectionWritesNothing()
{
    const QString source = file(QStringLiteral("fails.png"));
    QVERIFY(writePng(source, 16, 16, solid(10, 20, 30), PngKind::Rgb8));
    const QString out = file(QStringLiteral("never.jpg"));
    QString error;
    QVERIFY(!PhotoSaver::save(
        job(source, out),
        [](ImageBuffer &, QString *e) {
            *e = QStringLiteral("The engine failed.");
            return false;
        },
        &error));
    // The callback's own message must reach the caller unchanged.
    QCOMPARE(error, QStringLiteral("The engine failed."));
    QVERIFY(!QFile::exists(out));
    // The source is readable and the correction works here, so the refusal comes from the
    // destination's file type.
    QVERIFY(!PhotoSaver::save(job(source, file(QStringLiteral("x.psd"))), invert, &error));
    QVERIFY(error.contains(QStringLiteral("Photoshop")));
}

void TestPhotoSaver::unreadableSourceLeavesTheTargetAlone()
{
    const QString source = file(QStringLiteral("broken.jpg"));
    QVERIFY(writeJpeg(source, 64, 48, gradient(64, 48)));
    QVERIFY(truncate(source, 200));
    const QString out = file(QStringLiteral("kept.jpg"));
    // The target is a valid photo from before the save, and its bytes are kept to compare with
    // afterwards.
    QVERIFY(writeJpeg(out, 8, 8, solid(1, 2, 3)));
    QFile before(out);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    // Closed before the save, so this handle can't get in the way of a replacement.
    before.close();
    QString error;
    QVERIFY(!PhotoSaver::save(job(source, out), invert, &error));
    QVERIFY(error.contains(QStringLiteral("could not be opened")));
    QFile after(out);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
}

void TestPhotoSaver::rawPhotoIsDevelopedAndSaved()
{
    QLibrary *raw = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
    if (!raw)
        QSKIP("the RAW engine library is not built");
    const QString source = file(QStringLiteral("camera.dng"));
    QVERIFY(writeDng(source, 64, 48, solid(180, 120, 60), "Lumetta", "Test DNG"));
    PhotoSaver::Job j = job(source, file(QStringLiteral("developed.jpg")));
    j.rawLibrary = raw;
    j.options.colourSpaceCode = 2; // Adobe RGB
    QString error;
    // The result is kept rather than checked on the spot: QVERIFY2 returns from the test on
    // failure, which would skip the unloading below.
    const bool saved = PhotoSaver::save(
        j, [](ImageBuffer &, QString *) { return true; }, &error);
    VEKPlatformUnloadRawLibrary(raw);
    QVERIFY2(saved, qPrintable(error));
    DecodedImage decoded;
    QVERIFY2(ImageDecoder::decode(j.destination, decoded, &error), qPrintable(error));
    QVERIFY(decoded.pixels.width() > 0);
    QVERIFY(!decoded.iccProfile.isEmpty()); // a RAW photo saved as Adobe RGB carries that profile
}

QTEST_GUILESS_MAIN(TestPhotoSaver)
#include "tst_photosaver.moc"
