/*
 * Checks what the platform gives its callers to look at: histograms, display copies, thumbnails
 * and mask overlays, and who owns the memory behind them. The first tests call the histogram, the
 * list of handed-out blocks and the display copy directly on small images built in memory. The
 * later ones create a platform over stub libraries, which have to be copied into place first, and
 * read images written by the fixture helpers. Images from the raw platform are given back with
 * releaseImage, while the facade fills QImages of its own. A raw platform is ended with destroy()
 * unless a facade has taken it over.
 */
#include "model/params/platformparams.h"
#include "model/params/qvekparams.h"
#include "model/params/vekcropparams.h"
#include "model/params/veklayermask.h"
#include "platform/facade/displaycopy.h"
#include "platform/facade/handedoutimages.h"
#include "platform/facade/histogram.h"
#include "platform/facade/platformimage.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "tests/platform/fixturewriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

using namespace FixtureWriter;

namespace
{

// An owned 8-bit B, G, R image and its view.
struct Pixels {
    // The view points into this vector, so a copied Pixels would still show the pixels of the one
    // it was copied from.
    std::vector<uint8_t> bytes;
    PlatformImage view;
    Pixels(int w, int h)
    {
        // Rounds the row up to a multiple of four bytes: a width of 30 gives 90 bytes and a stride
        // of 92, a width of 8 exactly 24.
        const int stride = (w * 3 + 3) & ~3;
        // Zero bytes make the image black until set() is called.
        bytes.assign(size_t(stride) * size_t(h), 0);
        view.width = w;
        view.height = h;
        view.stride = stride;
        view.bytesPerPixel = 3;
        view.bgr = 1;
        // The channels are interleaved in one buffer, so the three pointers start one byte apart:
        // blue, green, red.
        for (int c = 0; c < 3; ++c)
            view.channels[c] = bytes.data() + c;
    }
    // Takes the colour as red, green, blue and stores it reversed. The position must lie inside
    // the image.
    void set(int x, int y, int r, int g, int b)
    {
        uint8_t *p = bytes.data() + size_t(y) * size_t(view.stride) + size_t(x) * 3;
        p[0] = uint8_t(b);
        p[1] = uint8_t(g);
        p[2] = uint8_t(r);
    }
};

bool copyStub(const QString &folder, const QString &entry)
{
    // Splits an entry such as complete/Face into the variant folder complete and the file name
    // libFace.so.
    const QString variant = entry.section('/', 0, 0), base = entry.section('/', 1);
    const QString name = QStringLiteral("lib%1.so").arg(base);
    return QFile::copy(QStringLiteral(LUMETTA_STUB_PLUGIN_DIR) + '/' + variant + '/' + name,
                       folder + '/' + name);
}

} // namespace

// The tests share just the two folders; each makes the images and platforms it needs, so they do
// not depend on one another's results.
class TestPlatformViews : public QObject
{
    Q_OBJECT

  private:
    // Receives the photos the tests write and is also the folder handed to the platform, so each
    // test uses its own file names.
    QTemporaryDir m_dir;
    QTemporaryDir m_plugins;

    // The caller owns the result and either calls destroy() or passes it to a QVEKPlatform. The
    // temporary byte arrays last until the call has returned.
    IVEKPlatform *makePlatform()
    {
        return VEKPlatformCreate("Lumetta", m_plugins.path().toUtf8().constData(),
                                 m_dir.path().toUtf8().constData(), "", 0, 0);
    }

  private slots:
    void initTestCase();
    void colourHistogramsShareTheLowestPeak();
    void everyRowOfATallPhotoCountsOnce();
    void rectangleIsClippedToTheImage();
    void smoothingUsesOneScale();
    void releasingTwiceFreesOnce();
    void displayCopyOfAnSrgbDisplayIsTheIdentity();
    void aDisplayCopyOfTheSameSizeKeepsItsBlock();
    void thumbnailsComeUprightFromTheLoader_data();
    void thumbnailsComeUprightFromTheLoader();
    void facadeTurnsAndFitsThumbnails();
    void histogramOfAnOpenPhoto();
    void overlaySizesAreClamped_data();
    void overlaySizesAreClamped();
    void overlaysFollowTheLayerOrder();
};

// Runs once before the tests, as makePlatform() hands this folder to each platform it creates.
void TestPlatformViews::initTestCase()
{
    for (const char *stub :
         {"complete/LumettaPro64", "complete/VEKNoise18", "complete/Face", "complete/redeye"})
        QVERIFY(copyStub(m_plugins.path(), QString::fromLatin1(stub)));
}

// Eight columns of eight pixels give blue eight equally filled bins, while red and green fill one
// bin each. The lowest of the three peaks sets the scale for all three.
void TestPlatformViews::colourHistogramsShareTheLowestPeak()
{
    // Red all at 10 and green all at 20 (peaks 16 = 64 / 4); blue spread evenly
    // over 100..107, so its peak is half theirs.
    Pixels img(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.set(x, y, 10, 20, 100 + x);
    // Four blocks of 256 bins in a row: red from 0, green from 256, blue from 512 and luminance
    // from 768.
    uint8_t out[1024];
    // No rectangle means the whole image, and the 0 leaves smoothing off.
    Histogram::compute(img.view, nullptr, 0, out);
    QCOMPARE(int(out[10]), 255); // 64 x 254 / 8 clips
    QCOMPARE(int(out[256 + 20]), 255);
    for (int b = 100; b < 108; ++b)
        QCOMPARE(int(out[512 + b]), 254); // 8 x 254 / 8
    QCOMPARE(int(out[11]), 0);
    // Luminance (0.59 G + 0.3 R + 0.11 B) falls into 25 (16 pixels) and 26 (48)
    // and has its own scale: 254 / 16.
    QCOMPARE(int(out[768 + 25]), 254);
    // Red and green give 0.3 x 10 + 0.59 x 20 = 14.8. Blue 100 and 101 bring that to 25.8 and
    // 25.91, both cut to 25, and 102 to 107 reach 26.02 and above. So bin 26 holds 48 pixels, and
    // 48 x 254 / 16 = 762 clips to 255.
    QCOMPARE(int(out[768 + 26]), 255);
}

void TestPlatformViews::everyRowOfATallPhotoCountsOnce()
{
    // One marker row at the ends and where a photo split into two, three or
    // four parts would be cut, every other row black. Each marker's bin is one
    // row against a black peak of about a quarter of the photo, so it reads 1;
    // a row skipped reads 0 and a row counted twice reads 2.
    const int rows[] = {0, 249, 250, 332, 333, 334, 499, 500, 665, 666, 667, 749, 750, 999};
    // The narrow rows are padded from 90 to 92 bytes, so stepping by width instead of stride would
    // misread the picture.
    const int width = 30;
    Pixels img(width, 1000);
    // Each of the 14 marker rows gets a grey of its own, from 100 to 230 in steps of 10, so a
    // wrong bin tells which row was lost or repeated.
    int value = 100;
    for (int y : rows) {
        for (int x = 0; x < width; ++x)
            img.set(x, y, value, value, value);
        value += 10;
    }
    uint8_t out[1024];
    // 986 black rows of 30 pixels give a peak of 29580 / 4 = 7395. A marker's 30 pixels then read
    // 30 x 254 / 7395, about 1.03, and counted twice about 2.06.
    Histogram::compute(img.view, nullptr, 0, out);
    // Starts over so that the values meet the rows in the same order as when they were painted.
    value = 100;
    for (int y : rows) {
        for (int c = 0; c < 3; ++c)
            QVERIFY2(
                out[256 * c + value] == 1,
                qPrintable(QStringLiteral("row %1, channel %2: %3").arg(y).arg(c).arg(out[256 * c + value])));
        value += 10;
    }
}

// White fills the top left quarter and the rest is black, so a rectangle clipped wrongly on the
// right or below picks up black pixels.
void TestPlatformViews::rectangleIsClippedToTheImage()
{
    Pixels img(8, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            img.set(x, y, 255, 255, 255);
    PlatformRect rect;
    // From -10 over 14 pixels the rectangle ends at 4, so 0 to 4 is left. Moving the corner to 0
    // without shortening the width would cover the whole 8 x 8 image.
    rect.x = -10;
    rect.y = -10;
    rect.width = 14;
    rect.height = 14;
    uint8_t out[1024];
    Histogram::compute(img.view, &rect, 0, out);
    QVERIFY(out[255] > 0);
    QCOMPARE(int(out[0]), 0); // no black pixel lies in the clipped rectangle
    // x1 and y1 are exclusive ends, so the size is the plain difference: 4 - 0 = 4.
    int x0, y0, x1, y1;
    Histogram::clipRectToImage(&rect, 8, 8, &x0, &y0, &x1, &y1);
    QCOMPARE(QRect(x0, y0, x1 - x0, y1 - y0), QRect(0, 0, 4, 4));
}

void TestPlatformViews::smoothingUsesOneScale()
{
    Pixels img(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            img.set(x, y, 100, 100, 100);
    uint8_t out[1024];
    Histogram::compute(img.view, nullptr, 1, out);
    for (int c = 0; c < 4; ++c) {
        // Without smoothing a lone spike clips to 255, as red does in the first test. Here the top
        // of the smoothed curve lands on 254 in each of the four histograms.
        QCOMPARE(int(out[256 * c + 100]), 254);
        QVERIFY(out[256 * c + 99] > 0 && out[256 * c + 101] > 0); // spread by the kernel
        // Ten bins away the kernel no longer reaches.
        QCOMPARE(int(out[256 * c + 110]), 0);
    }
}

// The list knows its blocks by the address a view carries. A second release, or a view of foreign
// memory, is answered with false and frees nothing.
void TestPlatformViews::releasingTwiceFreesOnce()
{
    HandedOutImages list;
    PlatformImage view;
    uint8_t *block = list.allocate(64);
    QVERIFY(block);
    // Shaped like a real interleaved view, with channel 0 at the start of the block.
    for (int c = 0; c < 3; ++c)
        view.channels[c] = block + c;
    list.allocate(32); // left for the list's own end
    QCOMPARE(list.count(), size_t(2));
    QVERIFY(list.release(view));
    QVERIFY(!list.release(view));
    QCOMPARE(list.count(), size_t(1));
    // Points at an array on the stack, which must not be freed.
    PlatformImage stranger;
    uint8_t own[4];
    stranger.channels[0] = own;
    QVERIFY(!list.release(stranger));
}

// Converts three bytes per pixel into four and expects the colour bytes unchanged, in the same
// order.
void TestPlatformViews::displayCopyOfAnSrgbDisplayIsTheIdentity()
{
    ImageBuffer source;
    QVERIFY(source.allocate(7, 5, 8, nullptr));
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 7; ++x)
            for (int c = 0; c < 3; ++c)
                source.row(y)[x * 3 + size_t(c)] = uint8_t(x * 30 + y * 7 + size_t(c) * 50);
    ImageBuffer display;
    QString error;
    QVERIFY2(copyToDisplayBuffer(source, display, &error), qPrintable(error));
    QVERIFY(display.stride() >= 7 * 4);
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 7; ++x)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(display.row(y)[x * 4 + size_t(c)], source.row(y)[x * 3 + size_t(c)]);
}

void TestPlatformViews::aDisplayCopyOfTheSameSizeKeepsItsBlock()
{
    // Every apply writes the corrected display copy again: at the same size
    // into the same block (a view of it handed out stays readable), from rows
    // whose stride is wider than the pixels.
    const size_t w = 9, h = 4, stride = 40;
    std::vector<uint8_t> rows(stride * h, 0xEE);
    auto fill = [&](int base) {
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w * 3; ++x)
                rows[y * stride + x] = uint8_t(base + int(y * 31 + x));
    };
    ImageBuffer display;
    QString error;
    fill(0);
    QVERIFY2(copyToDisplayBuffer(rows.data(), stride, w, h, display, &error), qPrintable(error));
    // Stands for a view handed out earlier, which would dangle if the second copy allocated anew.
    const uint8_t *block = display.data();
    fill(100);
    QVERIFY2(copyToDisplayBuffer(rows.data(), stride, w, h, display, &error), qPrintable(error));
    QCOMPARE(display.data(), block);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            for (size_t c = 0; c < 3; ++c)
                QCOMPARE(int(display.row(y)[x * 4 + c]), int(uint8_t(100 + int(y * 31 + x * 3 + c))));
            // The fourth byte has no source and is set to opaque.
            QCOMPARE(int(display.row(y)[x * 4 + 3]), 0xFF);
        }
    // Another size gets a block of its own size.
    QVERIFY(copyToDisplayBuffer(rows.data(), stride, w - 1, h - 1, display, &error));
    QCOMPARE(display.width(), w - 1);
    QCOMPARE(display.height(), h - 1);
    // 26 bytes cannot hold nine pixels of three, so the call refuses them instead of reading into
    // the next row.
    QVERIFY(
        !copyToDisplayBuffer(rows.data(), 3 * w - 1, w, h, display, &error)); // rows narrower than the pixels
}

void TestPlatformViews::thumbnailsComeUprightFromTheLoader_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("jpg") << "turned.jpg";
    // The extension has to be recognised whatever its letter case.
    QTest::newRow("upper-case JPEG") << "TURNED.JPEG";
    QTest::newRow("png, no RAW engine") << "plain.png";
}

// The JPEG is stored lying down with a turn in its EXIF data and the PNG is written upright, so
// both rows expect the same 48 x 64 view.
void TestPlatformViews::thumbnailsComeUprightFromTheLoader()
{
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    if (name.endsWith(QLatin1String("png"), Qt::CaseInsensitive)) {
        QVERIFY(writePng(path, 48, 64, gradient(48, 64), PngKind::Rgb8));
    } else {
        QVERIFY(writeJpeg(path, 64, 48, gradient(64, 48)));
        QVERIFY(setExif(path, {{"Exif.Image.Orientation", "6"}}));
    }
    IVEKPlatform *platform = makePlatform();
    QVERIFY(platform);
    PlatformImage view;
    int orientation = 0;
    QCOMPARE(platform->loadThumbnail(path.toUtf8().constData(), 94, &view, &orientation, nullptr), 0);
    // 1 is the EXIF value for upright: the turn is already in the pixels, and a caller that
    // applied 6 as well would turn the picture twice.
    QCOMPARE(orientation, 1);
    QCOMPARE(view.width, 48); // turned upright: 64 x 48 stored, orientation 6
    QCOMPARE(view.height, 64);
    QCOMPARE(view.bgr, uint8_t(1));
    QCOMPARE(platform->releaseImage(&view), 0);
    QCOMPARE(platform->releaseImage(&view), 0); // ignored the second time
    PlatformImage none;
    // A missing file gives -1 and leaves nothing to release.
    QCOMPARE(platform->loadThumbnail(m_dir.filePath(QStringLiteral("missing.jpg")).toUtf8().constData(), 94,
                                     &none, &orientation, nullptr),
             -1);
    platform->destroy();
}

void TestPlatformViews::facadeTurnsAndFitsThumbnails()
{
    const QString path = m_dir.filePath(QStringLiteral("facade.jpg"));
    QVERIFY(writeJpeg(path, 80, 40, solid(200, 30, 30)));
    // The facade takes the platform over, so there is no destroy() call here.
    QVEKPlatform facade(makePlatform());
    QVERIFY(facade.isValid());
    QImage thumb;
    // 80 x 40 has to fit into 40 x 40, so both sides are halved and the proportions stay.
    QCOMPARE(facade.loadThumbnail(thumb, path, QSize(40, 40)), 0);
    QCOMPARE(thumb.size(), QSize(40, 20));
    QCOMPARE(thumb.text(QStringLiteral("owned")), QStringLiteral("app"));
    const QRgb p = thumb.pixel(20, 10);
    QVERIFY(qRed(p) > 150 && qBlue(p) < 80); // red stays red: the channels were put in order
    // An odd little image whose size shows afterwards whether the failed call replaced it.
    QImage untouched(3, 3, QImage::Format_RGB32);
    QVERIFY(facade.loadThumbnail(untouched, m_dir.filePath(QStringLiteral("nothing.png")), QSize(40, 40)) !=
            0);
    QCOMPARE(untouched.size(), QSize(3, 3));
}

void TestPlatformViews::histogramOfAnOpenPhoto()
{
    QVEKPlatform facade(makePlatform());
    QVERIFY(facade.isValid());
    // The same layout of four times 256 bins as the byte histogram, but in doubles.
    double bins[1024];
    QCOMPARE(facade.histogram(bins, nullptr, true), -3); // no photo yet
    // Preview (30 x 20) and full size (60 x 40) differ, so a swap of the two
    // shows. As built, and as its callers rely on, previewSize reports the
    // full-size image and fullSize the preview.
    const QString path = m_dir.filePath(QStringLiteral("grey.png"));
    QVERIFY(writePng(path, 60, 40, solid(90, 90, 90), PngKind::Rgb8));
    QCOMPARE(facade.openImage(path, 30, nullptr, nullptr, nullptr, {}), 0);
    QVERIFY(facade.hasImage());
    QCOMPARE(facade.previewSize(), QSize(60, 40));
    QCOMPARE(facade.fullSize(), QSize(30, 20));
    QCOMPARE(facade.histogram(bins, nullptr, true), 0);
    // The flat grey puts the whole picture into one bin, which clips to 255.
    QCOMPARE(bins[90], 255.0);
    QCOMPARE(bins[768 + 90], 255.0);
    QCOMPARE(bins[91], 0.0);
    QImage before;
    QCOMPARE(facade.image(before, true, false), 0);
    QCOMPARE(before.text(QStringLiteral("owned")), QStringLiteral("app"));
    // The two flags ask for the before image at preview size, hence 30 x 20 and not the file's 60
    // x 40.
    QCOMPARE(before.size(), QSize(30, 20));
    QCOMPARE(qRed(before.pixel(5, 5)), 90);
}

void TestPlatformViews::overlaySizesAreClamped_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("rendered");
    // Requests are held between 64 and 1024, and 300 passes through unchanged.
    QTest::newRow("10") << 10 << 64;
    QTest::newRow("300") << 300 << 300;
    QTest::newRow("5000") << 5000 << 1024;
}

void TestPlatformViews::overlaySizesAreClamped()
{
    QFETCH(int, asked);
    QFETCH(int, rendered);
    // Layers 0 and 3 keep the default mask; the overlays are drawn for 1 and 2.
    VEKLayerMask masks[4];
    masks[1].type = MASK_RADIAL;
    masks[1].width = masks[1].height = 0.5f;
    masks[2].type = MASK_ALL;
    VEKCropParams crop;
    PlatformParams params;
    params.layerCount = 4;
    params.masks = masks;
    params.crop = &crop;
    IVEKPlatform *platform = makePlatform();
    QVERIFY(platform);
    PlatformImage a, b;
    QCOMPARE(platform->maskOverlays(&a, &b, &params, 1, 2, 1.0f, asked, 1), 0);
    QCOMPARE(std::max(a.width, a.height), rendered);
    // Four bytes per pixel with no padding at the end of the rows.
    QCOMPARE(a.stride, a.width * 4);
    // Overlays come in red, green, blue order, unlike the thumbnails, whose bgr is 1.
    QCOMPARE(a.bgr, uint8_t(0));
    QCOMPARE(platform->releaseImage(&a), 0);
    QCOMPARE(platform->releaseImage(&b), 0);
    // The same layer twice is refused, and so are the indices below: -1, and 4 with just four
    // layers.
    QCOMPARE(platform->maskOverlays(&a, &b, &params, 1, 1, 1.0f, asked, 1), -1);
    QCOMPARE(platform->maskOverlays(&a, &b, &params, -1, 2, 1.0f, asked, 1), -1);
    QCOMPARE(platform->maskOverlays(&a, &b, &params, 1, 4, 1.0f, asked, 1), -1);
    platform->destroy(); // and with it anything still handed out
}

void TestPlatformViews::overlaysFollowTheLayerOrder()
{
    VEKLayerMask masks[4];
    masks[1].type = MASK_ALL;
    masks[2].type = MASK_ALL;
    // Inverting a mask that covers everything leaves nothing selected, so the overlay of this
    // layer is empty.
    masks[2].invert = true;
    PlatformParams params;
    params.layerCount = 4;
    params.masks = masks;
    IVEKPlatform *platform = makePlatform();
    QVERIFY(platform);
    PlatformImage a, b;
    QCOMPARE(platform->maskOverlays(&a, &b, &params, 1, 2, 1.0f, 64, 1), 0);
    // The first four bytes are one pixel: blue 127 and a fourth byte of 127 where the mask covers,
    // zeros where it does not.
    const uint8_t shown[4] = {0, 0, 127, 127}, hidden[4] = {0, 0, 0, 0};
    QVERIFY(std::memcmp(a.channels[0], shown, 4) == 0);
    QVERIFY(std::memcmp(b.channels[0], hidden, 4) == 0);
    platform->releaseImage(&a);
    platform->releaseImage(&b);
    QCOMPARE(platform->maskOverlays(&a, &b, &params, 2, 1, 1.0f, 64, 1), 0);
    // With the layers swapped, layer 1 comes out in the second image and in red. The colour
    // belongs to the position in the call, not to the layer.
    const uint8_t secondShown[4] = {127, 0, 0, 127};
    QVERIFY(std::memcmp(a.channels[0], hidden, 4) == 0);
    QVERIFY(std::memcmp(b.channels[0], secondShown, 4) == 0);
    platform->releaseImage(&a);
    platform->releaseImage(&b);
    // Through the facade: two deep copies, the platform's blocks released.
    QVEKPlatform facade(platform);
    QVEKParams layered;
    QImage first, second;
    first = QImage(2, 2, QImage::Format_RGB32);
    // Asks for layer 1 twice, which is refused, and the images passed in must then stay as they
    // were.
    QVERIFY(facade.maskOverlays(first, second, 1, 1, QSize(100, 100), &layered) != 0);
    QCOMPARE(first.size(), QSize(2, 2)); // untouched on failure
}

QTEST_GUILESS_MAIN(TestPlatformViews)
#include "tst_platformviews.moc"
