/*
 * Writes synthetic photos through ImageWriter and the encoders beneath it, then judges the saved
 * files with other readers: Exiv2 for tags and profiles, libjpeg and libtiff for the streams,
 * lcms2 for the expected colours and ImageDecoder for the pixels. The free helpers build the
 * photos and read files back; the test class turns them into a WriteRequest, whose SavePlan has to
 * be made from the final options and crop before the write. Later tests provoke failures (a full
 * disk, a missing folder, a read-only target) and check that the old file survives and no
 * temporary file stays behind. The code needs a POSIX system, as it uses resource limits, signals
 * and file modes.
 */
#include "base/rowbands.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/imagewriter.h"
#include "platform/imaging/jpegencoder.h"
#include "platform/imaging/outputfile.h"
#include "platform/imaging/outputprofile.h"
#include "platform/imaging/outputrows.h"
#include "platform/imaging/pngencoder.h"
#include "platform/imaging/profilefiles.h"
#include "platform/imaging/savedmetadata.h"
#include "platform/imaging/saveplan.h"
#include "platform/imaging/tiffencoder.h"
#include "tests/platform/fixturewriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FixtureWriter;

namespace
{

// An 8-bit B, G, R photo whose pixel (x, y) is the test gradient.
ImageBuffer gradientPhoto(size_t w, size_t h)
{
    // The 8-bit photo used by most tests. Its values depend on nothing but the size and the
    // position, so two photos of the same size are identical and expected values can be worked out
    // from x and y.
    ImageBuffer image;
    image.allocate(w, h, 8, nullptr);
    const Pattern p = gradient(int(w), int(h));
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            uint8_t rgb[3];
            p(int(x), int(y), rgb);
            // The pattern fills R, G, B while an 8-bit row holds B, G, R, so the outer two bytes
            // change places. Three bytes a pixel means pixel x starts at byte x * 3.
            uint8_t *q = image.row(y) + x * 3;
            q[0] = rgb[2];
            q[1] = rgb[1];
            q[2] = rgb[0];
        }
    return image;
}

// The gradient at half strength with grain of up to 128 >> `fine` on top: a
// scan of many kilobytes, with stuffed 0xFF bytes in it.
ImageBuffer grainyPhoto(size_t w, size_t h, int fine)
{
    // The fixed seed makes the grain the same on each run, so tests can compare streams encoded
    // from separate calls byte for byte.
    ImageBuffer image = gradientPhoto(w, h);
    uint32_t seed = 11;
    for (size_t y = 0; y < h; ++y)
        for (size_t i = 0; i < w * 3; ++i) {
            // A linear congruential step; the unsigned product wraps modulo 2^32 by definition,
            // which the sequence relies on. Its high bits are the ones used, as the low bits of
            // such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            // Halving leaves at most 127. With `fine` 0 the shift by 25 keeps 7 bits of the seed
            // (0 to 127), so the sum peaks at 254 and does not wrap; with `fine` 1 it keeps 6 bits
            // (0 to 63). A negative `fine` could overflow the byte.
            image.row(y)[i] = uint8_t(image.row(y)[i] / 2 + (seed >> (25 + fine)));
        }
    return image;
}

// Whether a JPEG file's headers set a restart interval (as a file encoded in
// strips on several threads has).
bool hasRestartInterval(const QString &path)
{
    // Walks the marker segments without decoding anything. A file that cannot be opened answers
    // false, like a file without the marker.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    // Starts behind the two-byte start-of-image marker and stops at the start of scan (0xDA),
    // after which the bytes are coded data and no longer segments. The stored length counts its
    // own two bytes but not the marker's, hence the extra 2: a segment at 2 with length 16 puts
    // the next one at 20. The `at + 4` test keeps both length bytes inside the file.
    for (size_t at = 2; at + 4 <= size && b[at] == 0xFF && b[at + 1] != 0xDA;
         at += 2 + (size_t(b[at + 2]) << 8 | b[at + 3]))
        if (b[at + 1] == 0xDD)
            return true;
    return false;
}

// The encoder's rows straight from `pixels`.
JpegEncoder::Rows rowsOf(const ImageBuffer &pixels)
{
    // The returned rows keep a reference to `pixels`, so the buffer must outlive them and any
    // encoding done with them.
    JpegEncoder::Rows rows;
    rows.width = pixels.width();
    rows.height = pixels.height();
    // Hands out pointers into the photo itself and copies nothing. The function keeps no state
    // between calls and only reads the buffer, so batches can be asked for in any order and from
    // several threads. The cast is there because `out` takes pointers to mutable bytes.
    rows.fetch = [&pixels](size_t first, size_t count, uint8_t **out) {
        for (size_t i = 0; i < count; ++i)
            out[i] = const_cast<uint8_t *>(pixels.row(first + i));
        return true;
    };
    return rows;
}

// A 16-bit R, G, B photo with values that use all sixteen bits.
ImageBuffer sixteenBitPhoto(size_t w, size_t h)
{
    // Both sides must be at least 2, because the ramps divide by w - 1 and h - 1.
    ImageBuffer image;
    image.allocate(w, h, 16, nullptr);
    for (size_t y = 0; y < h; ++y) {
        uint16_t *q = reinterpret_cast<uint16_t *>(image.row(y));
        for (size_t x = 0; x < w; ++x) {
            // A ramp from 0 in the first column to 65535 in the last. At a width of 40, column 1
            // gets 65535 / 39 = 1680, which is 0x0690: both bytes are in use, so a path that goes
            // through 8 bits loses something visible.
            q[x * 3 + 0] = uint16_t(x * 65535 / (w - 1));
            q[x * 3 + 1] = uint16_t(y * 65535 / (h - 1));
            // A slow slope with an offset; at the largest size used here, 2400 x 1000, it reaches
            // 12345 + 16793 + 999 = 30137, so it does not wrap.
            q[x * 3 + 2] = uint16_t(12345 + x * 7 + y);
        }
    }
    return image;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What Exiv2 finds in a saved file. `ok` is set last, so it is true only when the tags and the
// profile were both read without an exception; `icc` stays empty when the file has no profile.
struct ReadBack {
    Exiv2::ExifData exif;
    QByteArray icc;
    bool ok = false;
};

// Exiv2 reports a missing or unreadable file by throwing. The exception ends here and shows as
// `ok` being false, so that a test can fail with an ordinary check.
ReadBack readBack(const QString &path)
{
    ReadBack r;
    try {
        // Opening only identifies the format; the tags and the profile are there after
        // readMetadata. The profile bytes are copied into the QByteArray, as the image that owns
        // them goes away at the end of the block.
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        r.exif = image->exifData();
        if (image->iccProfileDefined())
            r.icc = QByteArray(reinterpret_cast<const char *>(image->iccProfile()->pData_),
                               int(image->iccProfile()->size_));
        r.ok = true;
    } catch (const std::exception &) {
    }
    return r;
}

// A missing key gives an empty string instead of an exception, which lets a test check that a tag
// was dropped. Looking up with findKey matters, as indexing would add the key.
QString exifText(const Exiv2::ExifData &exif, const char *key)
{
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? QString() : QString::fromStdString(it->toString());
}

// The bytes lcms2 makes of the 8-bit sRGB pixel when converted into `icc` (none: sRGB itself).
QVector<int> expectedIn(const QByteArray &icc, const uint8_t rgb[3])
{
    // The reference for the colour tests, made straight with lcms2 and without the writer's own
    // conversion code. It uses the perceptual intent and no flags; a difference in either could
    // move values by a level and break the tests that have zero tolerance.
    if (icc.isEmpty())
        return {rgb[0], rgb[1], rgb[2]};
    cmsHPROFILE dst = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, dst, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    // Stays black if no transform can be made from the profile, so a damaged profile shows up as a
    // colour mismatch in the calling test.
    uint8_t out[3] = {0, 0, 0};
    if (t) {
        cmsDoTransform(t, rgb, out, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(srgb);
    if (dst)
        cmsCloseProfile(dst);
    return {out[0], out[1], out[2]};
}

// Brings both layouts to 8-bit R, G, B. Decoded 16-bit pixels are already in that order and lose
// their low byte (65535 becomes 255); decoded 8-bit pixels are B, G, R and are turned round.
QVector<int> decodedRgb(const DecodedImage &image, size_t x, size_t y)
{
    // The offset is in bytes and is added before the cast to 16-bit samples, which is why it uses
    // bytesPerPixel and not a sample count.
    const uint8_t *p = image.pixels.row(y) + x * image.pixels.bytesPerPixel();
    if (image.pixels.bitsPerChannel() == 16) {
        const uint16_t *s = reinterpret_cast<const uint16_t *>(p);
        return {s[0] >> 8, s[1] >> 8, s[2] >> 8};
    }
    return {p[2], p[1], p[0]};
}

// The first entry of the luminance quantisation table of a JPEG file.
int firstQuantValue(const QString &path)
{
    // Gives -1 when the file cannot be opened or has no table in slot 0, a value no real table
    // entry can have, so the caller's comparison fails.
    FILE *f = fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return -1;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header is enough, as the tables stand before the scan. The value is fetched
    // before the decompressor is destroyed, since the table's memory belongs to it.
    const int value = cinfo.quant_tbl_ptrs[0] ? cinfo.quant_tbl_ptrs[0]->quantval[0] : -1;
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    return value;
}

// The crop of an 8-bit B, G, R photo converted from sRGB into `icc` (none:
// kept) by a transform of its own, as R, G, B.
ImageBuffer convertedRect(const ImageBuffer &bgr, size_t x0, size_t y0, size_t w, size_t h,
                          const QByteArray &icc)
{
    // The expected pixels for a crop, converted row by row in a single thread. The input is B, G,
    // R and the result R, G, B, the order JpegEncoder::write is given it in. The rectangle has to
    // lie inside the photo, as no bounds are checked.
    ImageBuffer rgb;
    rgb.allocate(w, h, 8, nullptr);
    cmsHTRANSFORM t = nullptr;
    if (!icc.isEmpty()) {
        cmsHPROFILE dst = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        t = cmsCreateTransform(srgb, TYPE_BGR_8, dst, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        // lcms2 transforms do not need their profiles after creation, so both can be closed before
        // the rows are converted.
        cmsCloseProfile(srgb);
        cmsCloseProfile(dst);
    }
    for (size_t y = 0; y < h; ++y) {
        const uint8_t *in = bgr.row(y0 + y) + x0 * 3;
        uint8_t *out = rgb.row(y);
        if (t) {
            // The last argument counts pixels, not bytes. Swapping the channels is part of the
            // transform (BGR in, RGB out); without a profile the loop below does the same by hand.
            cmsDoTransform(t, in, out, cmsUInt32Number(w));
        } else {
            for (size_t x = 0; x < w; ++x) {
                out[x * 3 + 0] = in[x * 3 + 2];
                out[x * 3 + 1] = in[x * 3 + 1];
                out[x * 3 + 2] = in[x * 3 + 0];
            }
        }
    }
    if (t)
        cmsDeleteTransform(t);
    return rgb;
}

// Limits the size of any file this process writes, as a full disk would.
class FileSizeLimit
{
  public:
    // Holds for the whole process and every file it writes while the object lives, so the tests
    // put it in a block of its own around the single save. Checks and fixtures come after the
    // block.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error code that the saving code can report. It is ignored
        // before the limit comes down, so there is no moment in which the signal could kill the
        // test run.
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit is lifted first and the old signal handling
    // returns after it.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

  private:
    rlimit m_old;
    void (*m_oldHandler)(int);
};

} // namespace

// The test cases share one temporary folder and the two builders below. Tests that compare a
// folder's complete listing make a folder of their own, since files from other tests pile up in
// the shared one. Qt Test runs the private slots in the order of their declaration and calls a
// slot's `_data` function first to get its rows.
class TestPhotoWriter : public QObject
{
    Q_OBJECT

  private:
    // Lives as long as the test object and is deleted with it, along with everything the tests
    // saved there.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // A camera JPEG: orientation 6, 300 dpi, a maker note, capture details.
    QString cameraJpeg(const QString &name, const QByteArray &icc = {})
    {
        // The values are picked so that the writer has to treat them differently: the capture
        // details and the resolution must come through, the orientation must become 1 and the
        // maker note must go. With an empty `icc` the photo counts as having no source profile.
        const QString path = file(name);
        writeJpeg(path, 64, 48, gradient(64, 48), JpegKind::Rgb, 95, icc);
        setExif(path, {{"Exif.Image.Make", "Lumetta"},
                       {"Exif.Image.Model", "Test Camera"},
                       {"Exif.Image.Orientation", "6"},
                       {"Exif.Image.XResolution", "300/1"},
                       {"Exif.Image.YResolution", "300/1"},
                       {"Exif.Image.ResolutionUnit", "2"},
                       {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"},
                       {"Exif.Photo.ExposureTime", "1/250"},
                       {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                       {"Exif.Photo.MakerNote", "1 2 3 4 5 6 7 8"}});
        return path;
    }

    // Builds a request to save the whole photo with default options except for the colour space
    // code. An empty source means that there is no metadata to carry over.
    WriteRequest request(const QString &source, const QString &destination, const ImageBuffer &pixels,
                         int code = 0)
    {
        WriteRequest r;
        r.source = source;
        r.destination = destination;
        // Only the address is kept, so the photo must outlive the request; a temporary must not be
        // passed.
        r.pixels = &pixels;
        r.crop = {0, 0, pixels.width(), pixels.height()};
        r.options.colourSpaceCode = code;
        // The plan is a snapshot of the options and the size at this point. A test that changes
        // the crop or the resize options afterwards has to make the plan again, as
        // resizedAndCroppedFilesHaveTheNewSize does.
        r.plan = SavePlan::make(r.options, pixels.width(), pixels.height());
        r.software = "Lumetta 3.6.1.1299";
        return r;
    }

  private slots:
    void resizeModesGiveTheirSizes_data();
    void resizeModesGiveTheirSizes();
    void qualityFollowsTheOptions_data();
    void qualityFollowsTheOptions();
    void jpegQualityReachesTheEncoder_data();
    void jpegQualityReachesTheEncoder();
    void writtenFilesCarryTheirMetadata_data();
    void writtenFilesCarryTheirMetadata();
    void colourSpaceTagNamesTheWrittenSpace_data();
    void colourSpaceTagNamesTheWrittenSpace();
    void pixelsAreInTheEmbeddedSpace_data();
    void pixelsAreInTheEmbeddedSpace();
    void sourceSpaceIsKeptWhenAsked();
    void sixteenBitTiffKeepsEverySample();
    void encodedInMemoryAsInAFile_data();
    void encodedInMemoryAsInAFile();
    void taggingKeepsTheEncodedStreamWhole();
    void taggedChunksAreTheTaggedStream_data();
    void taggedChunksAreTheTaggedStream();
    void jpegEncodedInStripsDecodesAsInOneGo_data();
    void jpegEncodedInStripsDecodesAsInOneGo();
    void resizedAndCroppedFilesHaveTheNewSize();
    void savingOverTheSourceKeepsItsMetadata();
    void failedWriteLeavesFilesUntouched_data();
    void failedWriteLeavesFilesUntouched();
    void diskFillingAtAnyPointKeepsTheTarget_data();
    void diskFillingAtAnyPointKeepsTheTarget();
    void staleTemporaryFilesOfKilledSavesAreRemoved();
    void everyNameTheFolderTakesIsSaved_data();
    void everyNameTheFolderTakesIsSaved();
    void missingFolderFailsWithMessage();
    void writeProtectedTargetIsNotReplaced_data();
    void writeProtectedTargetIsNotReplaced();
    void photoshopIsRefused();
    void bmpCarriesNoMetadata();
    void jpegRowsAreTheWholeImagesPixels_data();
    void jpegRowsAreTheWholeImagesPixels();
    void outputRowsServeBatchesInAnyOrder_data();
    void outputRowsServeBatchesInAnyOrder();
    void pngKeepsASourceProfileLibpngCallsIncorrect();
    void profileFilesAreInstalledWhereLookedFor();
};

void TestPhotoWriter::resizeModesGiveTheirSizes_data()
{
    // Columns: the photo's size, the resize mode and the size expected from it. The proportions
    // are kept in whole pixels: 6000 x 4000 at 1024 wide gives 1024 * 4000 / 6000 = 682.67, and
    // 682 is expected.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("newWidth");
    QTest::addColumn<int>("newHeight");
    // The megapixel modes stay just under their nominal count: 3872 x 2581 is 9,993,632 pixels.
    QTest::newRow("landscape, 10 MP") << 6000 << 4000 << 0 << 3872 << 2581;
    QTest::newRow("landscape, 5 MP") << 6000 << 4000 << 1 << 2738 << 1825;
    QTest::newRow("landscape, 2 MP") << 6000 << 4000 << 2 << 1732 << 1154;
    QTest::newRow("landscape, 1 MP") << 6000 << 4000 << 3 << 1224 << 816;
    QTest::newRow("landscape, 2048") << 6000 << 4000 << 4 << 2048 << 1365;
    QTest::newRow("landscape, 1024") << 6000 << 4000 << 5 << 1024 << 682;
    // Mode 6 is not one of the sizes, so the photo keeps its own even with resizing switched on.
    QTest::newRow("landscape, mode 6") << 6000 << 4000 << 6 << 6000 << 4000;
    QTest::newRow("portrait, 10 MP") << 3000 << 4000 << 0 << 2738 << 3651;
    QTest::newRow("portrait, 5 MP") << 3000 << 4000 << 1 << 1936 << 2581;
    QTest::newRow("portrait, 2 MP") << 3000 << 4000 << 2 << 1224 << 1632;
    QTest::newRow("portrait, 1 MP") << 3000 << 4000 << 3 << 866 << 1154;
    QTest::newRow("portrait, 2048") << 3000 << 4000 << 4 << 1536 << 2048;
    QTest::newRow("portrait, 1024") << 3000 << 4000 << 5 << 768 << 1024;
    // Photos are never enlarged: 1000 x 800 is already below both 1024 pixels and one megapixel
    // and stays as it is.
    QTest::newRow("small, 1024") << 1000 << 800 << 5 << 1000 << 800;
    QTest::newRow("small, 1 MP") << 1000 << 800 << 3 << 1000 << 800;
}

void TestPhotoWriter::resizeModesGiveTheirSizes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, mode);
    QFETCH(int, newWidth);
    QFETCH(int, newHeight);
    SaveImageOptions options;
    // Resizing is switched on for all rows first and off again at the end, with the mode left in
    // place, to show that the mode counts for nothing without the switch.
    options.resize = 1;
    options.resizeMode = mode;
    const SavePlan plan = SavePlan::make(options, size_t(width), size_t(height));
    QCOMPARE(int(plan.width), newWidth);
    QCOMPARE(int(plan.height), newHeight);
    // The plan must report a resize only when the size really changes. The two small photos and
    // mode 6 ask for one and get false, so they can be written without scaling.
    QCOMPARE(plan.resize, newWidth != width);
    options.resize = 0;
    const SavePlan off = SavePlan::make(options, size_t(width), size_t(height));
    QVERIFY(!off.resize);
    QCOMPARE(int(off.width), width);
}

void TestPhotoWriter::qualityFollowsTheOptions_data()
{
    // A quality inside the valid range is used as given. One outside it is replaced by a default
    // that depends on the resize mode: 0.85 for mode 4, 0.8 for mode 5 and 0.93 otherwise.
    QTest::addColumn<bool>("resize");
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("given");
    QTest::addColumn<float>("quality");
    QTest::newRow("in range") << false << 0 << 0.5f << 0.5f;
    QTest::newRow("above range") << false << 0 << 1.5f << 0.93f;
    // Has mode 4 but no resizing, so the general default of 0.93 applies and not mode 4's 0.85.
    QTest::newRow("below range") << false << 4 << 0.05f << 0.93f;
    QTest::newRow("mode 4, out of range") << true << 4 << 1.5f << 0.85f;
    QTest::newRow("mode 5, out of range") << true << 5 << 1.5f << 0.8f;
    QTest::newRow("mode 5, in range") << true << 5 << 0.7f << 0.7f;
    QTest::newRow("mode 2, out of range") << true << 2 << 1.5f << 0.93f;
}

void TestPhotoWriter::qualityFollowsTheOptions()
{
    QFETCH(bool, resize);
    QFETCH(int, mode);
    QFETCH(float, given);
    QFETCH(float, quality);
    SaveImageOptions options;
    options.resize = resize;
    options.resizeMode = mode;
    options.jpegQuality = given;
    // 6000 x 4000 is large enough for modes 2, 4 and 5 to shrink it, so the resizing rows describe
    // a real resize.
    QCOMPARE(SavePlan::make(options, 6000, 4000).quality, quality);
}

void TestPhotoWriter::jpegQualityReachesTheEncoder_data()
{
    // libjpeg scales the standard luminance table (first entry 16) by
    // 200 - 2q percent for q >= 50, by 5000 / q below.
    QTest::addColumn<float>("quality");
    QTest::addColumn<int>("firstEntry");
    // The table entry is (16 * percent + 50) / 100 in whole numbers. Quality 93 gives 14 percent:
    // (224 + 50) / 100 = 2. Quality 85 gives 30 percent and 5, quality 10 gives 500 percent and
    // 80.
    QTest::newRow("0.93") << 0.93f << 2;
    QTest::newRow("0.85") << 0.85f << 5;
    QTest::newRow("0.8") << 0.8f << 6;
    QTest::newRow("0.5") << 0.5f << 16;
    QTest::newRow("0.1") << 0.1f << 80;
}

void TestPhotoWriter::jpegQualityReachesTheEncoder()
{
    QFETCH(float, quality);
    QFETCH(int, firstEntry);
    const ImageBuffer pixels = gradientPhoto(32, 24);
    const QString out = file(QStringLiteral("quality.jpg"));
    WriteRequest r = request(QString(), out, pixels);
    // Set on the finished plan, past the range check in SavePlan::make, so that the number under
    // test is exactly the one handed to the encoder.
    r.plan.quality = quality;
    QString error;
    QVERIFY2(ImageWriter::write(r, &error), qPrintable(error));
    QCOMPARE(firstQuantValue(out), firstEntry);
}

void TestPhotoWriter::writtenFilesCarryTheirMetadata_data()
{
    // Codes 0, 1 and 2 ask for sRGB, ProPhoto and Adobe RGB. Codes 3, 4 and 5 ask for the source's
    // own profile and fall back to sRGB, ProPhoto and Adobe RGB. The camera photo used here has no
    // profile, so it is the fallback that shows.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sixteen");
    QTest::addColumn<QString>("profileDescription"); // empty: no profile
    QTest::newRow("jpeg, sRGB") << "out-srgb.jpg" << 0 << false << QString();
    QTest::newRow("jpeg, ProPhoto") << "out-prophoto.jpg" << 1 << false << "ProPhoto";
    QTest::newRow("jpeg, Adobe RGB") << "out-adobe.jpg" << 2 << false << "Adobe RGB";
    QTest::newRow("jpeg, source else sRGB") << "out-src.jpg" << 3 << false << QString();
    QTest::newRow("jpeg, source else Adobe") << "out-srcadobe.jpg" << 5 << false << "Adobe RGB";
    QTest::newRow("tiff 8, sRGB") << "out-srgb.tif" << 0 << false << QString();
    QTest::newRow("tiff 8, ProPhoto") << "out-prophoto.tiff" << 1 << false << "ProPhoto";
    QTest::newRow("tiff 16, Adobe RGB") << "out16-adobe.tif" << 2 << true << "Adobe RGB";
    QTest::newRow("tiff 16, source else ProPhoto") << "out16-src.tif" << 4 << true << "ProPhoto";
    QTest::newRow("png, sRGB") << "out-srgb.png" << 0 << false << QString();
    QTest::newRow("png, Adobe RGB") << "out-adobe.png" << 2 << false << "Adobe RGB";
}

void TestPhotoWriter::writtenFilesCarryTheirMetadata()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(bool, sixteen);
    QFETCH(QString, profileDescription);
    const QString source = cameraJpeg(QStringLiteral("camera.jpg"));
    // The photo is 40 x 30 while the source file is 64 x 48, so a size tag copied from the source
    // instead of rewritten would be noticed.
    const ImageBuffer pixels = sixteen ? sixteenBitPhoto(40, 30) : gradientPhoto(40, 30);
    const QString out = file(name);
    QString error;
    QVERIFY2(ImageWriter::write(request(source, out, pixels, code), &error), qPrintable(error));

    const ReadBack back = readBack(out);
    QVERIFY(back.ok);
    // The source says 6. The value 1 shows that the tag is rewritten, which keeps a viewer from
    // turning pixels that are already the way they should be shown.
    QCOMPARE(exifText(back.exif, "Exif.Image.Orientation"), QStringLiteral("1"));
    QCOMPARE(exifText(back.exif, "Exif.Image.Software"), QStringLiteral("Lumetta 3.6.1.1299"));
    QCOMPARE(exifText(back.exif, "Exif.Photo.PixelXDimension"), QStringLiteral("40"));
    QCOMPARE(exifText(back.exif, "Exif.Photo.PixelYDimension"), QStringLiteral("30"));
    QCOMPARE(exifText(back.exif, "Exif.Image.XResolution"), QStringLiteral("300/1"));
    QCOMPARE(exifText(back.exif, "Exif.Image.YResolution"), QStringLiteral("300/1"));
    QCOMPARE(exifText(back.exif, "Exif.Image.Model"), QStringLiteral("Test Camera"));
    QCOMPARE(exifText(back.exif, "Exif.Photo.DateTimeOriginal"), QStringLiteral("2024:05:01 10:20:30"));
    QCOMPARE(exifText(back.exif, "Exif.Photo.ExposureTime"), QStringLiteral("1/250"));
    QCOMPARE(exifText(back.exif, "Exif.GPSInfo.GPSLatitudeRef"), QStringLiteral("N"));
    // exifText gives an empty string for a missing key, so this passes when the maker note was
    // left out.
    QVERIFY(exifText(back.exif, "Exif.Photo.MakerNote").isEmpty());

    if (profileDescription.isEmpty()) {
        QVERIFY2(back.icc.isEmpty(), "sRGB is written without a profile");
    } else {
        QVERIFY(!back.icc.isEmpty());
        cmsHPROFILE p = cmsOpenProfileFromMem(back.icc.constData(), cmsUInt32Number(back.icc.size()));
        QVERIFY(p);
        // Zeroed so that it is a valid empty string if lcms2 writes nothing. The description is
        // searched for the name and not compared whole, as it may hold further words.
        char text[256] = {0};
        cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
        cmsCloseProfile(p);
        QVERIFY2(QString::fromLatin1(text).contains(profileDescription), text);
    }

    // Decoding proves that the pixels are still readable after the metadata went in, and that a
    // 16-bit photo was not reduced to 8 bits on its way into a TIFF.
    DecodedImage decoded;
    QVERIFY2(ImageDecoder::decode(out, decoded, &error), qPrintable(error));
    QCOMPARE(int(decoded.pixels.width()), 40);
    QCOMPARE(int(decoded.pixels.height()), 30);
    QCOMPARE(decoded.pixels.bitsPerChannel(), sixteen ? 16 : 8);
}

void TestPhotoWriter::colourSpaceTagNamesTheWrittenSpace_data()
{
    // The source's own tag says the opposite of what is written, so a tag
    // copied over shows.
    QTest::addColumn<QString>("name");
    // In Exif, 1 stands for sRGB and 65535 for uncalibrated, which covers every other space. That
    // is why Adobe RGB and ProPhoto files both expect 65535.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sourceTag");
    QTest::addColumn<QString>("writtenTag");
    QTest::newRow("jpeg, sRGB from uncalibrated") << "cs-srgb.jpg" << 0 << "65535"
                                                  << "1";
    QTest::newRow("jpeg, Adobe RGB from sRGB") << "cs-adobe.jpg" << 2 << "1"
                                               << "65535";
    QTest::newRow("jpeg, ProPhoto from sRGB") << "cs-prophoto.jpg" << 1 << "1"
                                              << "65535";
    QTest::newRow("tiff, sRGB from uncalibrated") << "cs-srgb.tif" << 0 << "65535"
                                                  << "1";
    QTest::newRow("tiff, Adobe RGB from sRGB") << "cs-adobe.tif" << 2 << "1"
                                               << "65535";
    QTest::newRow("png, sRGB from uncalibrated") << "cs-srgb.png" << 0 << "65535"
                                                 << "1";
    QTest::newRow("png, Adobe RGB from sRGB") << "cs-adobe.png" << 2 << "1"
                                              << "65535";
    // The source claims to be uncalibrated but has no profile to go by. Code 3 then falls back to
    // sRGB, and the tag must follow the space written and not the source's claim.
    QTest::newRow("jpeg, source else sRGB, no profile") << "cs-src.jpg" << 3 << "65535"
                                                        << "1";
}

void TestPhotoWriter::colourSpaceTagNamesTheWrittenSpace()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, sourceTag);
    QFETCH(QString, writtenTag);
    // The row's file name is part of the source's name, so each row tags a source of its own.
    const QString source = cameraJpeg(QStringLiteral("tagged-%1.jpg").arg(name));
    QVERIFY(setExif(source, {{"Exif.Photo.ColorSpace", sourceTag.toStdString()}}));
    // Checks the starting point: if the tag had not reached the source, the comparison at the end
    // would show nothing about copying.
    QCOMPARE(exifText(readBack(source).exif, "Exif.Photo.ColorSpace"), sourceTag);
    const ImageBuffer pixels = gradientPhoto(40, 30);
    const QString out = file(name);
    QString error;
    QVERIFY2(ImageWriter::write(request(source, out, pixels, code), &error), qPrintable(error));
    const ReadBack back = readBack(out);
    QVERIFY(back.ok);
    QCOMPARE(exifText(back.exif, "Exif.Photo.ColorSpace"), writtenTag);
}

void TestPhotoWriter::pixelsAreInTheEmbeddedSpace_data()
{
    // The tolerance is in 8-bit levels. PNG and TIFF are lossless and must match lcms2 exactly;
    // the JPEG row allows for rounding in the codec.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("png, sRGB") << "px-srgb.png" << 0 << 0;
    QTest::newRow("png, ProPhoto") << "px-prophoto.png" << 1 << 0;
    QTest::newRow("tiff, Adobe RGB") << "px-adobe.tif" << 2 << 0;
    QTest::newRow("jpeg, ProPhoto") << "px-prophoto.jpg" << 1 << 4;
}

void TestPhotoWriter::pixelsAreInTheEmbeddedSpace()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(int, tolerance);
    // Flat patches, so a lossy file can be read back at a patch's centre.
    static const uint8_t colours[4][3] = {{220, 40, 30}, {30, 180, 60}, {40, 60, 200}, {128, 128, 128}};
    // Four patches side by side, each 16 pixels wide and high. That is a whole number of JPEG
    // blocks, so no block mixes two colours and each patch stays nearly flat after coding.
    ImageBuffer pixels;
    QVERIFY(pixels.allocate(64, 16, 8, nullptr));
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 64; ++x) {
            uint8_t *q = pixels.row(y) + x * 3;
            const uint8_t *c = colours[x / 16];
            q[0] = c[2];
            q[1] = c[1];
            q[2] = c[0];
        }
    const QString out = file(name);
    QString error;
    QVERIFY2(ImageWriter::write(request(QString(), out, pixels, code), &error), qPrintable(error));
    const ReadBack back = readBack(out);
    // Without a source profile only code 0 writes no profile. Any other code must embed one, or
    // the converted numbers would be read as sRGB.
    QCOMPARE(back.icc.isEmpty(), code == 0);
    DecodedImage decoded;
    QVERIFY2(ImageDecoder::decode(out, decoded, &error), qPrintable(error));
    for (int i = 0; i < 4; ++i) {
        // Converts into the profile found in the file rather than the one asked for. The test
        // thereby shows that pixels and profile agree, whichever profile was written.
        const QVector<int> expected = expectedIn(back.icc, colours[i]);
        // Sampled at the middle of patch i: x is 8, 24, 40 and 56, and y is 8.
        const QVector<int> got = decodedRgb(decoded, size_t(i * 16 + 8), 8);
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(got[c] - expected[c]) <= tolerance,
                     qPrintable(QStringLiteral("patch %1: got %2 %3 %4, lcms2 gives %5 %6 %7")
                                    .arg(i)
                                    .arg(got[0])
                                    .arg(got[1])
                                    .arg(got[2])
                                    .arg(expected[0])
                                    .arg(expected[1])
                                    .arg(expected[2])));
    }
    if (code != 0) { // a wide-gamut file really holds other numbers than the sRGB ones
        const QVector<int> red = decodedRgb(decoded, 8, 8);
        QVERIFY(std::abs(red[0] - 220) + std::abs(red[1] - 40) + std::abs(red[2] - 30) > 20);
    }
}

void TestPhotoWriter::sourceSpaceIsKeptWhenAsked()
{
    // An Adobe RGB source saved with "same as the source" goes back into Adobe RGB.
    const QByteArray adobe = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    const QString source = cameraJpeg(QStringLiteral("adobe-source.jpg"), adobe);
    const ImageBuffer pixels = gradientPhoto(32, 32);
    QString error;
    // The three codes differ only in their fallback. With a usable source profile all of them must
    // embed that profile byte for byte.
    for (int code : {3, 4, 5}) {
        const QString out = file(QStringLiteral("kept-%1.png").arg(code));
        QVERIFY2(ImageWriter::write(request(source, out, pixels, code), &error), qPrintable(error));
        QCOMPARE(readBack(out).icc, adobe);
    }
    // Asking for sRGB drops a wide-gamut source profile...
    const QString srgbOut = file(QStringLiteral("dropped.jpg"));
    QVERIFY2(ImageWriter::write(request(source, srgbOut, pixels, 0), &error), qPrintable(error));
    QVERIFY(readBack(srgbOut).icc.isEmpty());
    // ...but keeps a source profile that is sRGB.
    const QByteArray srgb = ColorManager::profileBytes(ColorManager::Space::Srgb);
    const QString srgbSource = cameraJpeg(QStringLiteral("srgb-source.jpg"), srgb);
    // Saved over the file from the step before, which had no profile. Finding one now shows that
    // it came from this save and from this source.
    QVERIFY2(ImageWriter::write(request(srgbSource, srgbOut, pixels, 0), &error), qPrintable(error));
    QCOMPARE(readBack(srgbOut).icc, srgb);
    // A damaged source profile cannot be written back into: code 5 becomes Adobe RGB.
    const QByteArray broken = QByteArray(200, 'x');
    const OutputProfile fallback = OutputProfile::choose(5, broken, {}, {});
    QCOMPARE(fallback.embedded, adobe);
}

void TestPhotoWriter::sixteenBitTiffKeepsEverySample()
{
    // Odd sizes, no source and code 0: nothing calls for a colour conversion, so each sample must
    // come back bit for bit.
    const ImageBuffer pixels = sixteenBitPhoto(37, 23);
    const QString out = file(QStringLiteral("deep.tif"));
    QString error;
    QVERIFY2(ImageWriter::write(request(QString(), out, pixels, 0), &error), qPrintable(error));
    TIFF *tif = TIFFOpen(QFile::encodeName(out).constData(), "r");
    QVERIFY(tif);
    uint16_t bits = 0, compression = 0;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    QCOMPARE(int(bits), 16);
    QCOMPARE(int(compression), int(COMPRESSION_NONE));
    // One row of 37 pixels with three samples each, 111 samples or 222 bytes. libtiff returns
    // samples in the machine's own byte order, so the row can be compared with the buffer
    // directly.
    std::vector<uint16_t> row(37 * 3);
    bool same = true;
    for (uint32_t y = 0; y < 23; ++y) {
        TIFFReadScanline(tif, row.data(), y, 0);
        // Collects the result instead of checking it here: a failing QVERIFY returns at once and
        // would skip TIFFClose.
        same = same && std::memcmp(row.data(), pixels.row(y), row.size() * 2) == 0;
    }
    TIFFClose(tif);
    QVERIFY(same);
}

void TestPhotoWriter::encodedInMemoryAsInAFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("width");
    QTest::newRow("TIFF, 8 bits, many strips") << "tif" << 8 << 1500;
    QTest::newRow("TIFF, 16 bits") << "tif" << 16 << 701;
    QTest::newRow("PNG") << "png" << 8 << 1500;
    // Grain at quality 100 takes several times the block the encoder starts with.
    QTest::newRow("JPEG, grainy, its block grown") << "jpg" << 8 << 1200;
    QTest::newRow("JPEG, smooth") << "jpg" << 8 << 64;
}

void TestPhotoWriter::encodedInMemoryAsInAFile()
{
    QFETCH(QString, suffix);
    QFETCH(int, bits);
    QFETCH(int, width);
    // R, G, B as the encoders take them; the sizes make several strips and a
    // profile and texts large enough that libtiff places them after the pixels.
    ImageBuffer pixels = bits == 16 ? sixteenBitPhoto(size_t(width), 301) : gradientPhoto(size_t(width), 301);
    const bool jpeg = suffix == QLatin1String("jpg");
    if (jpeg && width > 1000) {
        uint32_t seed = 5;
        for (size_t y = 0; y < pixels.height(); ++y)
            for (size_t i = 0; i < pixels.width() * 3; ++i) {
                seed = seed * 1103515245u + 12345u;
                // Keeps the top 8 bits, so each byte is noise over the full range, which a JPEG at
                // quality 100 can hardly compress.
                pixels.row(y)[i] = uint8_t(seed >> 24);
            }
    }
    EncodeSettings settings;
    if (jpeg)
        settings.jpegQuality = 100;
    settings.dpi = 240;
    settings.software = "Lumetta test";
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // The first call, without a buffer, only reports the size; the second fills an array of that
    // size.
    cmsUInt32Number bytes = 0;
    cmsSaveProfileToMem(srgb, nullptr, &bytes);
    settings.icc = QByteArray(int(bytes), '\0');
    cmsSaveProfileToMem(srgb, settings.icc.data(), &bytes);
    cmsCloseProfile(srgb);
    const QString path = file(QStringLiteral("encoded.") + suffix);
    QByteArray memory;
    QString error;
    const bool tiff = suffix == QLatin1String("tif");
    if (jpeg) {
        QVERIFY2(JpegEncoder::write(pixels, path, settings, &error), qPrintable(error));
        QVERIFY2(JpegEncoder::encodeRows(rowsOf(pixels), settings, &memory, &error), qPrintable(error));
        // For 1200 x 301 the bound is 361200 / 4 + 65536 = 155836 bytes. If the stream were
        // smaller, the encoder would not have had to grow its block and the row would not test
        // what it is named for.
        if (width > 1000) // more than the block the encoder starts with
            QVERIFY(size_t(memory.size()) > pixels.width() * pixels.height() / 4 + 65536);
    } else {
        QVERIFY2(tiff ? TiffEncoder::write(pixels, path, settings, &error)
                      : PngEncoder::write(pixels, path, settings, &error),
                 qPrintable(error));
        QVERIFY2(tiff ? TiffEncoder::encode(pixels, settings, &memory, &error)
                      : PngEncoder::encode(pixels, settings, &memory, &error),
                 qPrintable(error));
    }
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray onDisk = written.readAll();
    // Rules out a match between two results that are both empty or cut short: a whole file holds
    // the profile and the pixels.
    QVERIFY(onDisk.size() > settings.icc.size());
    QCOMPARE(memory.size(), onDisk.size());
    QVERIFY(memory == onDisk);
}

void TestPhotoWriter::taggingKeepsTheEncodedStreamWhole()
{
    // Grain makes the coded data long and varied, so a byte lost or changed while tagging would
    // not go unnoticed.
    const ImageBuffer pixels = grainyPhoto(640, 480, 0);
    QByteArray encoded, thumbnail;
    QString error;
    QVERIFY2(JpegEncoder::encode(pixels, 92, &encoded, &error), qPrintable(error));
    ImageBuffer small = gradientPhoto(32, 24);
    QVERIFY(JpegEncoder::encode(small, 80, &thumbnail, &error));
    const QByteArray adobe = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    const SavedMetadata metadata = SavedMetadata::read(cameraJpeg(QStringLiteral("tagged-source.jpg")));
    SavedMetadata::Written written;
    written.width = pixels.width();
    written.height = pixels.height();
    written.dpi = 300;
    written.software = "Lumetta 3.6.1.1299";
    // The profile and the sRGB flag describe the same thing and are set together: with an Adobe
    // RGB profile the flag must be false. applyTo only describes the pixels and does not convert
    // them.
    written.icc = adobe;
    written.srgb = false;
    written.jpegThumbnail = thumbnail;
    QByteArray tagged;
    QVERIFY2(metadata.applyTo(encoded, written, &tagged, &error), qPrintable(error));

    // Everything the encoder wrote from its tables on is there unchanged, last.
    const int tables = encoded.indexOf(QByteArray("\xFF\xDB", 2));
    QVERIFY(tables > 0);
    QVERIFY(encoded.size() - tables > 100000);
    QVERIFY(tagged.endsWith(encoded.mid(tables)));
    // The tagged stream has to grow by more than the profile alone, since the Exif block and the
    // thumbnail go in too.
    QVERIFY(tagged.size() > encoded.size() + adobe.size());
    const QString path = file(QStringLiteral("tagged.jpg")), plain = file(QStringLiteral("plain.jpg"));
    QVERIFY(OutputFile::writeAll(path, tagged, &error));
    QVERIFY(OutputFile::writeAll(plain, encoded, &error));
    // The plain stream is decoded as the reference, so the comparison leaves out the loss from
    // JPEG itself and must be exact.
    DecodedImage back, expected;
    QVERIFY2(ImageDecoder::decode(path, back, &error), qPrintable(error));
    QVERIFY(ImageDecoder::decode(plain, expected, &error));
    QCOMPARE(back.pixels.height(), expected.pixels.height());
    for (size_t y = 0; y < back.pixels.height(); ++y)
        QVERIFY(std::memcmp(back.pixels.row(y), expected.pixels.row(y), back.pixels.width() * 3) == 0);
    const ReadBack tags = readBack(path);
    QVERIFY(tags.ok);
    QCOMPARE(tags.icc, adobe);
    QCOMPARE(exifText(tags.exif, "Exif.Image.Model"), QStringLiteral("Test Camera"));
    QCOMPARE(exifText(tags.exif, "Exif.Photo.PixelXDimension"), QStringLiteral("640"));
    QVERIFY(Exiv2::ExifThumbC(tags.exif).copy().size_ > 0);
}

void TestPhotoWriter::taggedChunksAreTheTaggedStream_data()
{
    // `strips` asks for concurrent encoding, and `headSplit` cuts the first chunk before tagging,
    // which sends applyTo down its other route.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("strips");
    QTest::addColumn<bool>("headSplit");
    QTest::newRow("encoded in one go") << 640 << 480 << false << false;
    QTest::newRow("encoded in strips") << 2333 << 1803 << true << false;
    // The start of scan not in the first chunk: the whole stream is tagged.
    QTest::newRow("head split over two chunks") << 2333 << 1803 << true << true;
}

// The file written from the tagged chunks is, byte for byte, the stream
// tagged whole; the chunks of the scan are not copied on the way.
void TestPhotoWriter::taggedChunksAreTheTaggedStream()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, strips);
    QFETCH(bool, headSplit);
    const ImageBuffer pixels = grainyPhoto(size_t(width), size_t(height), 0);
    JpegEncoder::Rows rows = rowsOf(pixels);
    rows.concurrent = strips;
    EncodeSettings settings;
    settings.jpegQuality = 92;
    settings.dpi = 300;
    ByteChunks encoded;
    QString error;
    QVERIFY2(JpegEncoder::encodeRows(rows, settings, &encoded, &error), qPrintable(error));
    // Encoding in strips must give several chunks and encoding in one go exactly one. If the large
    // photo came back as one chunk, the rows about strips would test nothing.
    QCOMPARE(encoded.chunks.size() > 1, strips);
    const QByteArray stream = encoded.joined();
    if (headSplit) {
        ByteChunks split;
        // A reference into the chunks of `encoded`, so `split` has to be complete before `encoded`
        // is replaced below.
        const ByteChunks::Chunk &first = encoded.chunks.front();
        // Both pieces point into the same block at different offsets and no bytes are moved.
        // Twenty bytes are too few for the tables and the start of scan, so applyTo cannot find
        // the whole head in the first chunk.
        split.append(first.block, first.offset, 20);
        split.append(first.block, first.offset + 20, first.length - 20);
        split.chunks.insert(split.chunks.end(), encoded.chunks.begin() + 1, encoded.chunks.end());
        encoded = split;
    }

    const QByteArray adobe = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    const SavedMetadata metadata = SavedMetadata::read(cameraJpeg(QStringLiteral("chunks-source.jpg")));
    SavedMetadata::Written written;
    written.width = pixels.width();
    written.height = pixels.height();
    written.dpi = 300;
    written.icc = adobe;
    written.srgb = false;
    QByteArray wholeTagged;
    ByteChunks tagged;
    // The same metadata goes through both forms of applyTo: one takes the joined stream, the other
    // the chunks. The joined result is the reference for the file written further down.
    QVERIFY2(metadata.applyTo(stream, written, &wholeTagged, &error), qPrintable(error));
    QVERIFY2(metadata.applyTo(encoded, written, &tagged, &error), qPrintable(error));
    if (!headSplit) {
        // The scan's blocks are those the encoder made, not copies of them.
        QCOMPARE(tagged.chunks.size(), encoded.chunks.size() + 1);
        QVERIFY(tagged.chunks.back().block.constData() == encoded.chunks.back().block.constData());
    }
    const QString path = file(QStringLiteral("chunks.jpg"));
    QVERIFY2(OutputFile::writeAll(path, tagged, &error), qPrintable(error));
    QFile onDisk(path);
    QVERIFY(onDisk.open(QIODevice::ReadOnly));
    const QByteArray bytes = onDisk.readAll();
    if (!headSplit)
        QVERIFY(bytes == wholeTagged);
    // Holds for the split head as well: from the start of scan to the end, the file carries the
    // encoder's own bytes.
    QVERIFY(bytes.endsWith(stream.mid(stream.indexOf(QByteArray("\xFF\xDA", 2)))));
    DecodedImage back;
    QVERIFY2(ImageDecoder::decode(path, back, &error), qPrintable(error));
    QCOMPARE(back.pixels.width(), pixels.width());
    QCOMPARE(back.pixels.height(), pixels.height());
    const ReadBack tags = readBack(path);
    QVERIFY(tags.ok);
    QCOMPARE(tags.icc, adobe);
    QCOMPARE(exifText(tags.exif, "Exif.Image.Model"), QStringLiteral("Test Camera"));
}

void TestPhotoWriter::jpegEncodedInStripsDecodesAsInOneGo_data()
{
    // Each size has at least 2048 x 2048 = 4,194,304 pixels. The photos must be large enough for
    // the encoder to choose strips; otherwise both streams would be equal and the `strips !=
    // whole` check would fail.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("odd sizes, a short last strip") << 2333 << 1803;
    QTest::newRow("whole strips only") << 2048 << 2048;
    QTest::newRow("tall and narrow") << 1025 << 4100;
}

void TestPhotoWriter::jpegEncodedInStripsDecodesAsInOneGo()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const ImageBuffer pixels = grainyPhoto(size_t(width), size_t(height), 1);
    JpegEncoder::Rows rows = rowsOf(pixels);
    // The photo's rows are B, G, R, and the encoder has to be told. For the comparison it matters
    // only that both runs get the same setting, and `concurrent` is the single thing that changes
    // between them.
    rows.bgr = true;
    EncodeSettings settings;
    settings.jpegQuality = 92;
    settings.dpi = 300;
    settings.icc = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    QByteArray whole, strips;
    QString error;
    QVERIFY2(JpegEncoder::encodeRows(rows, settings, &whole, &error), qPrintable(error));
    rows.concurrent = true;
    QVERIFY2(JpegEncoder::encodeRows(rows, settings, &strips, &error), qPrintable(error));
    QVERIFY(strips != whole); // joined by restart markers
    // Restart markers and the padding before them cost a little space; 2 percent is the most
    // allowed.
    QVERIFY(strips.size() < whole.size() + whole.size() / 50);

    // libjpeg reads both without a warning (a restart marker out of turn is
    // one), with the same profile and the same pixels to the last bit.
    auto decode = [](const QByteArray &jpeg, std::vector<uint8_t> &out, QByteArray &icc) {
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char *>(jpeg.constData()), unsigned(jpeg.size()));
        // Must come before the header is read, as libjpeg otherwise skips the APP2 segments in
        // which the profile is stored, possibly in several parts.
        jpeg_save_markers(&d, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&d, TRUE);
        JOCTET *profile = nullptr;
        unsigned int length = 0;
        if (jpeg_read_icc_profile(&d, &profile, &length)) {
            icc = QByteArray(reinterpret_cast<const char *>(profile), int(length));
            // libjpeg joins the parts in memory from malloc and leaves freeing it to the caller.
            free(profile);
        }
        jpeg_start_decompress(&d);
        const size_t stride = size_t(d.output_width) * 3;
        out.assign(stride * d.output_height, 0);
        while (d.output_scanline < d.output_height) {
            // The row pointer is worked out from output_scanline, which libjpeg advances with each
            // line it delivers.
            JSAMPROW row = out.data() + size_t(d.output_scanline) * stride;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        const long warnings = err.num_warnings;
        jpeg_destroy_decompress(&d);
        return warnings;
    };
    std::vector<uint8_t> a, b;
    QByteArray iccA, iccB;
    QCOMPARE(decode(whole, a, iccA), 0L);
    QCOMPARE(decode(strips, b, iccB), 0L);
    QCOMPARE(iccB, settings.icc);
    // Makes sure that the equal buffers hold the full picture with three bytes a pixel.
    QCOMPARE(b.size(), size_t(width) * size_t(height) * 3);
    QVERIFY(a == b);
}

void TestPhotoWriter::resizedAndCroppedFilesHaveTheNewSize()
{
    const QString source = cameraJpeg(QStringLiteral("camera-resize.jpg"));
    const ImageBuffer pixels = gradientPhoto(3000, 1200);
    WriteRequest r = request(source, file(QStringLiteral("small.jpg")), pixels);
    r.crop = {500, 100, 2400, 1000};
    r.options.resize = 1;
    r.options.resizeMode = 5;
    // request() planned for the whole 3000 x 1200 photo. Mode 5 on the 2400 x 1000 crop gives a
    // width of 1024 and a height of 1024 * 1000 / 2400 = 426.67, cut to 426.
    r.plan = SavePlan::make(r.options, r.crop.width, r.crop.height);
    QString error;
    QVERIFY2(ImageWriter::write(r, &error), qPrintable(error));
    DecodedImage decoded;
    QVERIFY2(ImageDecoder::decode(r.destination, decoded, &error), qPrintable(error));
    QCOMPARE(int(decoded.pixels.width()), 1024);
    QCOMPARE(int(decoded.pixels.height()), 426);
    const ReadBack back = readBack(r.destination);
    QCOMPARE(exifText(back.exif, "Exif.Photo.PixelXDimension"), QStringLiteral("1024"));
    QCOMPARE(exifText(back.exif, "Exif.Image.ImageWidth"), QStringLiteral("1024"));
    // The embedded thumbnail is the new one, 256 pixels wide.
    Exiv2::ExifThumbC thumb(back.exif);
    const Exiv2::DataBuf bytes = thumb.copy();
    QVERIFY(bytes.size_ > 0);
    const QImage image = QImage::fromData(bytes.pData_, int(bytes.size_), "JPEG");
    QCOMPARE(image.width(), 256);
    // 256 * 1000 / 2400 = 106.67, cut to 106, so the thumbnail has the proportions of the crop and
    // not of the source photo.
    QCOMPARE(image.height(), 106);
    // The left edge of the crop (x = 500 of the gradient) is where the file starts.
    const int expectedRed = 500 * 255 / 2999;
    QVERIFY(std::abs(decodedRgb(decoded, 0, 200)[0] - expectedRed) <= 4);

    // A 16-bit photo resized into a TIFF stays 16 bits.
    const ImageBuffer deep = sixteenBitPhoto(2400, 1000);
    WriteRequest d = request(QString(), file(QStringLiteral("small16.tif")), deep);
    d.options.resize = 1;
    d.options.resizeMode = 5;
    d.plan = SavePlan::make(d.options, deep.width(), deep.height());
    QVERIFY2(ImageWriter::write(d, &error), qPrintable(error));
    DecodedImage small16;
    QVERIFY2(ImageDecoder::decode(d.destination, small16, &error), qPrintable(error));
    QCOMPARE(int(small16.pixels.width()), 1024);
    QCOMPARE(int(small16.pixels.height()), 426);
    QCOMPARE(small16.pixels.bitsPerChannel(), 16);
    // The cast comes first, so the offset counts 16-bit samples: pixel 512, three samples each.
    // The ramp should be near 512 * 65535 / 1023 = 32799 there, and the tolerance of 200 is below
    // one 8-bit step of 257.
    const uint16_t *mid = reinterpret_cast<const uint16_t *>(small16.pixels.row(200)) + 512 * 3;
    QVERIFY(std::abs(int(mid[0]) - 512 * 65535 / 1023) < 200); // the red ramp survives the scaling
}

void TestPhotoWriter::savingOverTheSourceKeepsItsMetadata()
{
    const QString source = cameraJpeg(QStringLiteral("itself.jpg"));
    // 48 x 64 is the size of the 64 x 48 source once turned upright, as its orientation of 6 asks.
    const ImageBuffer pixels = gradientPhoto(48, 64);
    QString error;
    // Source and destination are the same path, so the metadata has to be read before the file is
    // replaced. The model name checked below exists nowhere else.
    QVERIFY2(ImageWriter::write(request(source, source, pixels), &error), qPrintable(error));
    const ReadBack back = readBack(source);
    QCOMPARE(exifText(back.exif, "Exif.Image.Model"), QStringLiteral("Test Camera"));
    QCOMPARE(exifText(back.exif, "Exif.Image.Orientation"), QStringLiteral("1"));
    // The temporary files have names that start with a dot, so the listing finds them only with
    // the Hidden flag.
    QCOMPARE(
        QDir(m_dir.path()).entryList(QStringList() << QStringLiteral("*.part"), QDir::Hidden | QDir::Files),
        QStringList());
}

void TestPhotoWriter::failedWriteLeavesFilesUntouched_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("overSource");
    QTest::newRow("jpeg over another file") << "jpg" << false;
    QTest::newRow("tiff over another file") << "tif" << false;
    QTest::newRow("png over another file") << "png" << false;
    QTest::newRow("jpeg over its source") << "jpg" << true;
}

void TestPhotoWriter::failedWriteLeavesFilesUntouched()
{
    QFETCH(QString, extension);
    QFETCH(bool, overSource);
    // A folder of its own, because the test ends by counting every file in it.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.jpg"));
    QVERIFY(writeJpeg(source, 64, 48, gradient(64, 48)));
    QVERIFY(setExif(source, {{"Exif.Image.Model", "Test Camera"}}));
    const QString target = overSource ? source : dir.filePath(QStringLiteral("target.") + extension);
    // The old target is a JPEG even when its name ends in tif or png. It serves only as bytes that
    // must not change, so its format does not matter.
    if (!overSource)
        QVERIFY(writeJpeg(target, 80, 60, solid(1, 2, 3)));
    const QByteArray sourceBefore = fileBytes(source);
    const QByteArray targetBefore = fileBytes(target);

    const ImageBuffer pixels = gradientPhoto(400, 300); // far more than the limit below
    QString error;
    bool written = true;
    {
        // The block ends right after the save and lifts the limit, so the checks and any output of
        // the test run are not held to 2048 bytes.
        FileSizeLimit full(2048);
        written = ImageWriter::write(request(source, target, pixels), &error);
    }
    QVERIFY(!written);
    QVERIFY2(error.contains(QStringLiteral("could not be written")), qPrintable(error));
    QCOMPARE(fileBytes(source), sourceBefore);
    QCOMPARE(fileBytes(target), targetBefore);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // The source and the target, or one file when they are the same; anything more would be a
    // temporary file left behind.
    QCOMPARE(left.size(), overSource ? 1 : 2);
}

void TestPhotoWriter::diskFillingAtAnyPointKeepsTheTarget_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpeg") << "jpg";
    QTest::newRow("tiff") << "tif";
    QTest::newRow("png") << "png";
}

void TestPhotoWriter::diskFillingAtAnyPointKeepsTheTarget()
{
    // The disk fills at every 4 KB step up to beyond the finished file (and a
    // byte either side of its size): the save either writes the whole file or
    // fails with a reason and leaves the old target as it was.
    QFETCH(QString, extension);
    QTemporaryDir dir;
    const QString source = cameraJpeg(QStringLiteral("full-disk-source.jpg"));
    // Saved without a limit first, to learn what a complete file looks like. Later saves with the
    // same source and pixels must match it byte for byte.
    const QString reference = dir.filePath(QStringLiteral("reference.") + extension);
    const QString target = dir.filePath(QStringLiteral("target.") + extension);
    const ImageBuffer pixels = gradientPhoto(160, 120);
    QString error;
    QVERIFY2(ImageWriter::write(request(source, reference, pixels), &error), qPrintable(error));
    const QByteArray complete = fileBytes(reference);
    QVERIFY(writeJpeg(target, 80, 60, solid(1, 2, 3)));
    const QByteArray old = fileBytes(target);

    const qint64 size = complete.size();
    QList<qint64> limits;
    // For a file of 10000 bytes this gives 4096, 8192, 12288 and 16384, and the line below adds
    // 9999 and 10000. The last steps lie beyond the file's size, where a save has room for all of
    // it.
    for (qint64 limit = 4096; limit < size + 8192; limit += 4096)
        limits << limit;
    limits << size - 1 << size;
    for (qint64 limit : limits) {
        bool written = false;
        // Cleared in each round, so a message left from an earlier limit cannot pass for the
        // reason of this failure.
        error.clear();
        {
            FileSizeLimit full(static_cast<rlim_t>(limit));
            written = ImageWriter::write(request(source, target, pixels), &error);
        }
        const QByteArray now = fileBytes(target);
        if (written) {
            QVERIFY2(now == complete,
                     qPrintable(QStringLiteral("limit %1: a cut file was saved").arg(limit)));
            // A successful save replaced the old target, so it is put back for the next limit. The
            // fixture has to produce the same bytes each time, since `old` was read only once.
            QVERIFY(writeJpeg(target, 80, 60, solid(1, 2, 3)));
        } else {
            QVERIFY2(now == old, qPrintable(QStringLiteral("limit %1: the old file changed").arg(limit)));
            QVERIFY2(!error.isEmpty(), qPrintable(QStringLiteral("limit %1: no reason given").arg(limit)));
        }
        // Checked after success and failure alike: neither may leave a temporary file.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Hidden | QDir::Files),
                 QStringList());
    }
}

void TestPhotoWriter::staleTemporaryFilesOfKilledSavesAreRemoved()
{
    QTemporaryDir dir;
    // A file placed in the folder before the save: its name, its age and whether the save is
    // expected to delete it. Name and age must both fit for a removal; the rows vary one at a
    // time.
    struct Leftover {
        QString name;
        int minutesOld;
        bool removed;
    };
    const Leftover leftovers[] = {
        {QStringLiteral(".lumetta-save-a1B2c3.part"), 60, true}, // a killed save of ours
        {QStringLiteral(".lumetta-save-Zz9Yy8.part"), 1, false}, // a save that may still run
        {QStringLiteral(".notes.part"), 60, false},              // not one of ours
        {QStringLiteral(".vacation.backup.part"), 60, false},    // the user's own, not marked as ours
        {QStringLiteral(".photo.jpg.a1B2c3.part"), 60, false},   // unmarked: another program's
        {QStringLiteral("lumetta-save-a1B2c3.part"), 60, false}, // not hidden: not ours
        {QStringLiteral(".lumetta-save-a1B2c.part"), 60, false}, // five characters: not ours
    };
    for (const Leftover &l : leftovers) {
        QFile f(dir.filePath(l.name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half a photo");
        f.flush(); // the time set below must not be overwritten by a later write
        // Sets the modification time back by the given minutes. The rows ask only that one minute
        // counts as fresh and 60 minutes as stale.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * l.minutesOld),
                              QFileDevice::FileModificationTime));
        f.close();
    }
    const ImageBuffer pixels = gradientPhoto(16, 12);
    QString error;
    // An ordinary save into the folder is what triggers the cleaning; there is no separate call
    // for it. It must succeed in spite of the leftovers.
    QVERIFY2(ImageWriter::write(request(QString(), dir.filePath(QStringLiteral("new.jpg")), pixels), &error),
             qPrintable(error));
    for (const Leftover &l : leftovers)
        QVERIFY2(QFile::exists(dir.filePath(l.name)) != l.removed, qPrintable(l.name));
}

void TestPhotoWriter::everyNameTheFolderTakesIsSaved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saves");
    // The folder takes names of up to 255 bytes; the temporary file beside the
    // target must fit too, however long the target's own name is.
    const auto named = [](int bytes, const QString &suffix) {
        return QString(bytes - suffix.toUtf8().size(), QLatin1Char('a')) + suffix;
    };
    QTest::newRow("jpeg, 200 bytes") << named(200, QStringLiteral(".jpg")) << true;
    QTest::newRow("jpeg, 243 bytes") << named(243, QStringLiteral(".jpg")) << true;
    QTest::newRow("jpeg, 255 bytes") << named(255, QStringLiteral(".jpg")) << true;
    QTest::newRow("png, 250 bytes") << named(250, QStringLiteral(".png")) << true;
    QTest::newRow("tiff, 255 bytes") << named(255, QStringLiteral(".tif")) << true;
    // 85 three-byte letters: 255 bytes in 85 characters.
    QTest::newRow("jpeg, 255 bytes of UTF-8") << QString(83, QChar(0x65e5)) + QStringLiteral("a.jpg") << true;
    // One byte over the limit: the folder itself refuses the name, so the save must fail and say
    // so.
    QTest::newRow("jpeg, 256 bytes") << named(256, QStringLiteral(".jpg")) << false;
    QTest::newRow("png, 300 bytes") << named(300, QStringLiteral(".png")) << false;
}

void TestPhotoWriter::everyNameTheFolderTakesIsSaved()
{
    QFETCH(QString, name);
    QFETCH(bool, saves);
    // Empty at the start, so the listing at the end can be compared with the complete expected
    // content.
    QTemporaryDir dir;
    const ImageBuffer pixels = gradientPhoto(16, 12);
    const QString target = dir.filePath(name);
    QString error;
    const bool written = ImageWriter::write(request(QString(), target, pixels), &error);
    QCOMPARE(written, saves);
    if (saves) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        DecodedImage decoded;
        QVERIFY2(ImageDecoder::decode(target, decoded, &error), qPrintable(error));
        QCOMPARE(int(decoded.pixels.width()), 16);
    } else {
        // A message that ends in a colon and a space would be a prefix whose reason was never
        // filled in.
        QVERIFY2(!error.trimmed().isEmpty() && !error.endsWith(QLatin1String(": ")),
                 "a failed save gives its reason");
        QVERIFY(!QFile::exists(target));
    }
    // Either the saved file alone or nothing at all. Hidden files are listed too, so a forgotten
    // temporary file fails the test in both cases.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot),
             saves ? QStringList{name} : QStringList());
}

void TestPhotoWriter::missingFolderFailsWithMessage()
{
    const ImageBuffer pixels = gradientPhoto(8, 8);
    QString error;
    // The parent folders do not exist, and the writer is expected to report that instead of
    // creating them.
    QVERIFY(!ImageWriter::write(request(QString(), file(QStringLiteral("no/such/folder/a.jpg")), pixels),
                                &error));
    QVERIFY(error.contains(QStringLiteral("cannot be written to")));
}

void TestPhotoWriter::writeProtectedTargetIsNotReplaced_data()
{
    // Modes are octal, as for chmod. `replaced` says whether the save may go ahead.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("replaced");
    // Tests run as root too, which may write any file: a file with no write
    // bit at all is still refused, as its owner made it read-only.
    QTest::newRow("0444") << 0444 << false;
    QTest::newRow("0400") << 0400 << false;
    QTest::newRow("0555") << 0555 << false;
    QTest::newRow("0644") << 0644 << true;
    QTest::newRow("0600") << 0600 << true;
    // The group may write this file but its owner, who runs the test, may not. An ordinary user is
    // refused; root passes because one write bit is set.
    QTest::newRow("0464") << 0464 << (::geteuid() == 0);
}

void TestPhotoWriter::writeProtectedTargetIsNotReplaced()
{
    QFETCH(int, mode);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kept.jpg"));
    QVERIFY(writeJpeg(target, 80, 60, solid(1, 2, 3)));
    // The mode is set after the fixture is written, since a read-only file could not be filled.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
    const QByteArray before = fileBytes(target);
    const ImageBuffer pixels = gradientPhoto(40, 30);
    QString error;
    const bool written = ImageWriter::write(request(QString(), target, pixels), &error);
    QCOMPARE(written, replaced);
    struct stat after;
    QVERIFY(::stat(QFile::encodeName(target).constData(), &after) == 0);
    // The file keeps its permission bits even when its content was replaced: a target with 0600
    // must not come out readable for others. The mask leaves out the file type, which st_mode
    // holds as well.
    QCOMPARE(int(after.st_mode & 07777), mode);
    if (replaced) {
        QVERIFY(fileBytes(target) != before);
    } else {
        QCOMPARE(fileBytes(target), before);
        QVERIFY2(error.contains(QStringLiteral("write-protected")) &&
                     error.contains(QStringLiteral("kept.jpg")),
                 qPrintable(error));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("kept.jpg")});
}

void TestPhotoWriter::photoshopIsRefused()
{
    const ImageBuffer pixels = gradientPhoto(8, 8);
    QString error;
    // The upper-case suffix shows that the format is recognised whatever the case of the name.
    const QString out = file(QStringLiteral("layered.PSD"));
    QVERIFY(!ImageWriter::write(request(QString(), out, pixels), &error));
    QVERIFY(error.contains(QStringLiteral("Photoshop")));
    QVERIFY(!QFile::exists(out));
}

void TestPhotoWriter::bmpCarriesNoMetadata()
{
    const QString source = cameraJpeg(QStringLiteral("camera-bmp.jpg"));
    const ImageBuffer pixels = gradientPhoto(20, 10);
    const QString out = file(QStringLiteral("plain.bmp"));
    QString error;
    // Asks for ProPhoto (code 1), from a source full of tags, for a format that can take neither.
    QVERIFY2(ImageWriter::write(request(source, out, pixels, 1), &error), qPrintable(error));
    const QImage image(out);
    QCOMPARE(image.size(), QSize(20, 10));
    // BMP has no profile, so even a ProPhoto request leaves the pixels sRGB.
    QCOMPARE(qRed(image.pixel(19, 0)), 255);
    QCOMPARE(qBlue(image.pixel(19, 0)), 128);
}

void TestPhotoWriter::jpegRowsAreTheWholeImagesPixels_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("adobeSource");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("crop");
    QTest::addColumn<bool>("inStrips");
    // Taller than the rows converted at a time, so a file is made of several such windows.
    const QSize small(301, 700);
    const QRect whole(QPoint(0, 0), small);
    QTest::newRow("sRGB, whole") << 0 << false << small << whole << false;
    QTest::newRow("sRGB, cropped") << 0 << false << small << QRect(17, 259, 150, 300) << false;
    QTest::newRow("Adobe RGB, whole") << 2 << false << small << whole << false;
    QTest::newRow("ProPhoto, cropped") << 1 << false << small << QRect(3, 1, 297, 600) << false;
    QTest::newRow("back into an Adobe RGB source") << 3 << true << small << QRect(100, 0, 201, 700) << false;
    // The order of the rows counts here: Adobe RGB comes after ProPhoto and a source profile, so a
    // conversion left over from an earlier save would give wrong colours. The crop is only three
    // rows high.
    QTest::newRow("Adobe RGB again, after ProPhoto") << 2 << false << small << QRect(0, 255, 301, 3) << false;
    // Large enough to be encoded in strips on several threads, each strip
    // converting its own rows, as an sRGB save's are encoded.
    const QSize large(2213, 2100);
    QTest::newRow("sRGB, large") << 0 << false << large << QRect(QPoint(0, 0), large) << true;
    QTest::newRow("Adobe RGB, large") << 2 << false << large << QRect(QPoint(0, 0), large) << true;
    QTest::newRow("back into an Adobe RGB source, large, cropped")
        << 3 << true << large << QRect(9, 3, 2201, 2051) << true;
}

void TestPhotoWriter::jpegRowsAreTheWholeImagesPixels()
{
    // A JPEG is encoded from the photo's rows (converted a window at a time)
    // instead of a whole converted copy: its pixels must be those of the copy,
    // encoded the same way, to the last bit, whatever profiles came before.
    QFETCH(int, code);
    QFETCH(bool, adobeSource);
    QFETCH(QSize, size);
    QFETCH(QRect, crop);
    QFETCH(bool, inStrips);
    const ImageBuffer pixels = gradientPhoto(size_t(size.width()), size_t(size.height()));
    const QString source = adobeSource ? cameraJpeg(QStringLiteral("rows-adobe.jpg"),
                                                    ColorManager::profileBytes(ColorManager::Space::AdobeRgb))
                                       : cameraJpeg(QStringLiteral("rows-plain.jpg"));
    // The name is made from the row's tag, so each row saves a file of its own; spaces become
    // hyphens.
    const QString out = file(QStringLiteral("rows-%1.jpg").arg(QTest::currentDataTag()).replace(' ', '-'));
    WriteRequest r = request(source, out, pixels, code);
    r.crop = {size_t(crop.x()), size_t(crop.y()), size_t(crop.width()), size_t(crop.height())};
    r.plan = SavePlan::make(r.options, r.crop.width, r.crop.height);
    QString error;
    QVERIFY2(ImageWriter::write(r, &error), qPrintable(error));
    const ReadBack back = readBack(out);
    QVERIFY(back.ok);
    QCOMPARE(back.icc.isEmpty(), code == 0);
    // The restart interval tells how the file was encoded. Without this check, a large photo
    // encoded in one go would pass the rest of the test and leave the strips untested.
    QCOMPARE(hasRestartInterval(out), inStrips);

    // Converted with the profile read back from the file, so that pixels and embedded profile are
    // checked against each other.
    const ImageBuffer expected =
        convertedRect(pixels, r.crop.x, r.crop.y, r.crop.width, r.crop.height, back.icc);
    const QString reference = file(QStringLiteral("rows-reference.jpg"));
    EncodeSettings settings;
    // Has to equal the quality the default plan gives. Another number would mean other
    // quantisation tables, and the rows could no longer match to the last bit.
    settings.jpegQuality = 93;
    QVERIFY2(JpegEncoder::write(expected, reference, settings, &error), qPrintable(error));
    DecodedImage got, want;
    QVERIFY2(ImageDecoder::decode(out, got, &error), qPrintable(error));
    QVERIFY2(ImageDecoder::decode(reference, want, &error), qPrintable(error));
    QCOMPARE(got.pixels.width(), want.pixels.width());
    QCOMPARE(got.pixels.height(), want.pixels.height());
    for (size_t y = 0; y < got.pixels.height(); ++y)
        QVERIFY2(std::memcmp(got.pixels.row(y), want.pixels.row(y), got.pixels.width() * 3) == 0,
                 qPrintable(QStringLiteral("row %1 differs").arg(y)));
    // The thumbnail shows the written rectangle: its proportions, its colours.
    Exiv2::ExifThumbC thumb(back.exif);
    const Exiv2::DataBuf thumbBytes = thumb.copy();
    QVERIFY(thumbBytes.size_ > 0);
    const QString thumbPath = file(QStringLiteral("rows-thumb.jpg"));
    {
        QFile f(thumbPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(thumbBytes.pData_), thumbBytes.size_);
    }
    DecodedImage small;
    QVERIFY2(ImageDecoder::decode(thumbPath, small, &error), qPrintable(error));
    const size_t w = r.crop.width, h = r.crop.height;
    // The longer side becomes 256 and the other follows, cut to whole pixels but at least 1. For
    // 301 x 700 the width is 301 * 256 / 700 = 110; for the crop of 301 x 3 the height is 3 * 256
    // / 301 = 2.
    QCOMPARE(small.pixels.width(), h <= w ? size_t(256) : std::max<size_t>(1, w * 256 / h));
    QCOMPARE(small.pixels.height(), h <= w ? std::max<size_t>(1, h * 256 / w) : size_t(256));
    double thumbMean[3] = {0, 0, 0}, fullMean[3] = {0, 0, 0};
    for (size_t y = 0; y < small.pixels.height(); ++y)
        for (size_t x = 0; x < small.pixels.width(); ++x)
            for (int c = 0; c < 3; ++c)
                thumbMean[c] += small.pixels.row(y)[x * 3 + 2 - c]; // decoded B, G, R
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                fullMean[c] += expected.row(y)[x * 3 + c];
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::abs(thumbMean[c] / double(small.pixels.width() * small.pixels.height()) -
                          fullMean[c] / double(w * h)) < 3.0,
                 qPrintable(QStringLiteral("channel %1 of the thumbnail is off").arg(c)));
}

void TestPhotoWriter::outputRowsServeBatchesInAnyOrder_data()
{
    QTest::addColumn<int>("batch");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("noThreads");
    // The encoder's batches of 64 fill the windows of 256 rows exactly; batches
    // of 50 straddle them; one larger than a window; from the end backwards;
    // and without a thread to convert ahead on.
    QTest::newRow("batches of 64") << 64 << false << false;
    // The batch of rows 250 to 299 needs rows from two windows, since the first one ends at row
    // 255.
    QTest::newRow("batches of 50") << 50 << false << false;
    QTest::newRow("batches of 300") << 300 << false << false;
    QTest::newRow("backwards, 64") << 64 << true << false;
    QTest::newRow("backwards, 50") << 50 << true << false;
    QTest::newRow("no threads, 64") << 64 << false << true;
}

void TestPhotoWriter::outputRowsServeBatchesInAnyOrder()
{
    // Rows converted a window ahead of the encoder are the rows it asked for,
    // whatever order it asks in: each batch equals the converted rectangle.
    QFETCH(int, batch);
    QFETCH(bool, backwards);
    QFETCH(bool, noThreads);
    const ImageBuffer pixels = gradientPhoto(301, 700);
    // The rectangle starts off the edge in both directions, so an offset forgotten in either
    // shows. Its 680 rows divide evenly by none of the batch sizes, so the last batch is short: 40
    // rows of 64, 30 of 50, 80 of 300.
    const CropRect crop{7, 13, 290, 680};
    const QByteArray icc = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    const ImageBuffer expected = convertedRect(pixels, crop.x, crop.y, crop.width, crop.height, icc);
    // Made only for the row without threads. It is declared before `rows`, so it exists when they
    // start and is destroyed after them.
    std::unique_ptr<lumetta::px::RefuseThreadStarts> refuse;
    if (noThreads)
        refuse = std::make_unique<lumetta::px::RefuseThreadStarts>();
    OutputRows rows;
    QString error;
    QVERIFY2(rows.start(pixels, crop, icc, &error), qPrintable(error));
    std::vector<size_t> firsts;
    for (size_t first = 0; first < crop.height; first += size_t(batch))
        firsts.push_back(first);
    // Reversed, the short batch comes first and a window converted ahead is not the one asked for
    // next.
    if (backwards)
        std::reverse(firsts.begin(), firsts.end());
    std::vector<uint8_t *> out(static_cast<size_t>(batch));
    for (const size_t first : firsts) {
        const size_t count = std::min(size_t(batch), crop.height - first);
        // Fills the first `count` pointers only; in the last batch the rest keep their old values.
        // The rows are compared before the next fetch, so the test asks nothing of how long the
        // pointers stay valid.
        QVERIFY(rows.fetch(first, count, out.data()));
        for (size_t i = 0; i < count; ++i) {
            const uint8_t *want = expected.row(first + i); // R, G, B
            for (size_t x = 0; x < crop.width; ++x)
                if (out[i][x * 3] != want[x * 3 + 2] || out[i][x * 3 + 1] != want[x * 3 + 1] ||
                    out[i][x * 3 + 2] != want[x * 3])
                    QFAIL(qPrintable(QStringLiteral("row %1, column %2 differs").arg(first + i).arg(x)));
        }
    }
    // Rows 679 and 680 are asked for, but the last row is 679. A batch that reaches past the end
    // must be refused as a whole.
    QVERIFY(!rows.fetch(crop.height - 1, 2, out.data())); // past the rectangle's end
}

void TestPhotoWriter::pngKeepsASourceProfileLibpngCallsIncorrect()
{
    // The test portrait carries an sRGB profile that libpng lists as known to
    // be incorrect; saving such a photo as PNG used to fail outright.
    DecodedImage portrait;
    QString error;
    QVERIFY2(ImageDecoder::decode(QStringLiteral(LUMETTA_PHOTO_DIR "/astronaut.png"), portrait, &error),
             qPrintable(error));
    // Makes sure the fixture still has its profile; without one the saves below would not touch
    // the case at all.
    QVERIFY(!portrait.iccProfile.isEmpty());
    const QString source = cameraJpeg(QStringLiteral("known-profile.jpg"), portrait.iccProfile);
    const ImageBuffer pixels = gradientPhoto(40, 30);
    // Two ways to keep the profile: code 0 keeps a source profile that is itself sRGB, and code 3
    // keeps whatever the source has. Both must embed the exact bytes.
    for (int code : {0, 3}) {
        const QString out = file(QStringLiteral("known-profile-%1.png").arg(code));
        QVERIFY2(ImageWriter::write(request(source, out, pixels, code), &error), qPrintable(error));
        QCOMPARE(readBack(out).icc, portrait.iccProfile);
        DecodedImage back;
        QVERIFY2(ImageDecoder::decode(out, back, &error), qPrintable(error));
        QCOMPARE(back.pixels.width(), size_t(40));
    }
}

void TestPhotoWriter::profileFilesAreInstalledWhereLookedFor()
{
    QTemporaryDir plugins;
    // Installs into an empty folder, so the files read below can only come from this call.
    ProfileFiles::install(plugins.path());
    QCOMPARE(ProfileFiles::path(plugins.path(), 1),
             plugins.path() + "/supportfiles/Profiles/ProPhotoRGB.icm");
    QCOMPARE(ProfileFiles::readWholeFile(ProfileFiles::path(plugins.path(), 1)),
             ColorManager::profileBytes(ColorManager::Space::ProPhoto));
    QCOMPARE(ProfileFiles::readWholeFile(ProfileFiles::path(plugins.path(), 2)),
             ColorManager::profileBytes(ColorManager::Space::AdobeRgb));
    // 7 stands for no installed profile, and the answer is the bare folder path.
    QCOMPARE(ProfileFiles::path(plugins.path(), 7), plugins.path());
    QVERIFY(ProfileFiles::readWholeFile(plugins.filePath(QStringLiteral("missing.icm"))).isEmpty());
    // The published primaries: ProPhoto's red is (0.7347, 0.2653).
    const QByteArray pro = ColorManager::profileBytes(ColorManager::Space::ProPhoto);
    cmsHPROFILE p = cmsOpenProfileFromMem(pro.constData(), cmsUInt32Number(pro.size()));
    QVERIFY(p);
    // The tag belongs to the profile, so it is not freed here and must not be used once the
    // profile is closed.
    cmsCIEXYZ *red = static_cast<cmsCIEXYZ *>(cmsReadTag(p, cmsSigRedColorantTag));
    QVERIFY(red);
    // The colorant is adapted to D50 (ProPhoto's own white), so x and y are the published ones.
    const double sum = red->X + red->Y + red->Z;
    QVERIFY(std::abs(red->X / sum - 0.7347) < 0.002);
    QVERIFY(std::abs(red->Y / sum - 0.2653) < 0.002);
    cmsCloseProfile(p);
}

// Supplies main() with a core application only, so the tests run without a display. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPhotoWriter)
#include "tst_photowriter.moc"
