/*
 * Checks the facade QVEKPlatform against a fake platform object that keeps its data in plain
 * vectors, so no engine, plug-in or photo file is needed. A test allocates a FakePlatform, sets
 * its public fields to the situation it wants, hands it to a facade and calls the facade. It then
 * compares the facade's return codes and results with what the fake recorded. The facade takes
 * ownership: its destruction ends in the fake's destroy(), which deletes the fake, so the recorded
 * fields may be read only while the facade lives. The path rule and the face conversion are static
 * and are also called without a facade.
 */
#include "model/params/platformparams.h"
#include "model/params/qvekparams.h"
#include "platform/facade/platformimage.h"
#include "platform/facade/qvekplatform.h"
#include "platform/faces/facegeometry.h"
#include "platform/faces/facelist.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

namespace
{

// A platform object that records what the facade hands it.
class FakePlatform : public IVEKPlatform
{
  public:
    // Backs view.channels. Resizing may move the buffer, so a test that resizes it must point the
    // channels at it again.
    std::vector<uint8_t> pixels;
    PlatformImage view;
    // False makes getImage() fail, which is the only way the facade can learn from this fake that
    // no photo is open.
    bool hasPhoto = true;
    std::vector<VEK_FACE> faces;
    // Makes getFaces() fail, which is a different case from an empty list: the facade numbers a
    // new face differently in the two.
    bool facesFail = false;
    std::vector<VEK_FACE> added;
    QByteArray savedDestination;
    // Counts the calls that reach processFile(), so a test can tell a refusal by the facade from a
    // failure in the platform.
    int saves = 0;
    std::vector<VEK_FACE> savedFaces;
    PlatformProgress progress = nullptr;
    void *progressContext = nullptr;
    // Points at a flag of the test, because the fake itself no longer exists when the flag is
    // read.
    bool *destroyed = nullptr;

    FakePlatform()
    {
        // 2 x 1 pixels, B, G, R, X: a blue one and a red one.
        pixels = {255, 0, 0, 255, 0, 0, 255, 255};
        view.width = 2;
        view.height = 1;
        // Two pixels of four bytes each, without padding.
        view.stride = 8;
        view.bytesPerPixel = 4;
        view.hasAlpha = 1;
        view.bgr = 1;
        // Channel c starts at byte c of the first pixel, so channel 0 is the blue one in this B,
        // G, R, X order.
        for (int c = 0; c < 3; ++c)
            view.channels[c] = pixels.data() + c;
    }

    int32_t openImage(const char *, const PlatformParams *, int, const float *, QLibrary *,
                      VEKRAWParams *) override
    {
        return 0;
    }
    int32_t openHostImage(void *, const PlatformParams *) override { return -1; }
    // Hands out a view whose channels still point into pixels; the fake keeps the ownership.
    int32_t getImage(PlatformImage *out, bool, bool) override
    {
        if (!hasPhoto)
            return -1;
        *out = view;
        return 0;
    }
    int32_t process(const PlatformParams *, VEKDetector *, bool) override { return 0; }
    // Keeps the callback and its context but calls nothing, so the test decides when progress is
    // reported and with which numbers.
    int32_t processAsync(const PlatformParams *, PlatformProgress p, void *context) override
    {
        progress = p;
        progressContext = context;
        return 0;
    }
    int32_t refreshAfterImage(bool) override { return 0; }
    // Copies the path and the faces, as the caller's memory need not outlive the call. No file is
    // written, so a destination in a folder that does not exist still succeeds.
    int32_t processFile(const char *, const char *destination, const PlatformParams *params,
                        const SaveImageOptions *, const VEKCropParams *, const char *, PlatformProgress,
                        void *, QLibrary *, VEKRAWParams *) override
    {
        ++saves;
        savedDestination = destination;
        savedFaces.assign(params->faces, params->faces + params->faceCount);
        return 0;
    }
    int32_t processHostImage(void *, const PlatformParams *) override { return -1; }
    std::vector<std::string> lutNames() override { return {}; }
    int32_t getFaces(FaceList *out) override
    {
        if (facesFail)
            return -1;
        *out = FaceList(faces.data(), int(faces.size()));
        return 0;
    }
    int32_t getEngineFaces(std::vector<FAEFaceRect> *) override { return -1; }
    int32_t updateFace(const VEK_FACE &) override { return 0; }
    int32_t addFaces(const VEK_FACE *f, int count) override
    {
        added.assign(f, f + count);
        return 0;
    }
    int32_t redetectFaces() override { return 0; }
    int32_t histogram(uint8_t *, const PlatformRect *, bool, int) override { return 0; }
    int32_t rawInfo(bool *, QByteArray *, QByteArray *, int *, int *) override { return -1; }
    std::vector<uint8_t> thumb;
    int thumbOrientation = 1;
    int releases = 0;
    // Three pixels of three bytes take 9 bytes, and the stride of 12 leaves 3 bytes of padding on
    // each line, so a reader that ignores the stride gets the second line wrong. The pixels stay
    // in thumb; out only refers to them.
    int32_t loadThumbnail(const char *, int, PlatformImage *out, int *orientation, QLibrary *) override
    {
        // 3 x 2 pixels, R, G, B: the top-left one red, the rest black.
        thumb.assign(2 * 12, 0);
        thumb[0] = 255;
        *out = PlatformImage();
        out->width = 3;
        out->height = 2;
        out->stride = 12;
        out->bytesPerPixel = 3;
        for (int c = 0; c < 3; ++c)
            out->channels[c] = thumb.data() + c;
        *orientation = thumbOrientation;
        return 0;
    }
    int32_t maskOverlays(PlatformImage *, PlatformImage *, const PlatformParams *, int, int, float, int,
                         int) override
    {
        return -1;
    }
    // Frees nothing, since the vectors own the pixels; the count shows whether the facade gave the
    // image back.
    int32_t releaseImage(PlatformImage *) override
    {
        ++releases;
        return 0;
    }
    int32_t toneCurve(uint8_t *, const VEKParams *, int, int, int) override { return -1; }
    int32_t imageSignature(QByteArray *) override { return -1; }
    int32_t unloadImage() override { return 0; }
    int32_t reloadImage(QLibrary *, VEKRAWParams *) override { return 0; }
    // The flag is set first because the pointer to it is a member and is gone after the delete.
    // The object must therefore come from new.
    void destroy() override
    {
        if (destroyed)
            *destroyed = true;
        delete this;
    }
};

// Zeroing the whole struct also leaves its landmarks pointer null, so a test sets only the fields
// it is about.
VEK_FACE faceWithId(uint32_t id)
{
    VEK_FACE f;
    std::memset(&f, 0, sizeof f);
    f.id = id;
    return f;
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table of rows
// for the slot of the same name and is not a test itself.
class TestQVEKPlatform : public QObject
{
    Q_OBJECT

  private slots:
    void destinationsFollowTheTypeRule_data();
    void destinationsFollowTheTypeRule();
    void renamedDestinationNeverReplacesAnotherFile();
    void newFacesAreNumberedAfterTheHighest_data();
    void newFacesAreNumberedAfterTheHighest();
    void bgrViewsBecomeSwappedCopies();
    void swappedCopiesAreQtsOwn_data();
    void swappedCopiesAreQtsOwn();
    void withoutAPhotoFacesAndHistogramAreRefused();
    void handedOutFacesAreCopies();
    void progressArrivesAsASignal();
    void facesReachThePlatformAsIdRollAndEyes();
    void destroyingTheFacadeDestroysThePlatform();
    void thumbnailsAreTurnedByTheirOrientation_data();
    void thumbnailsAreTurnedByTheirOrientation();
};

void TestQVEKPlatform::destinationsFollowTheTypeRule_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("bmp becomes jpg") << "/out/photo.bmp"
                                     << "/out/photo.jpg";
    QTest::newRow("upper-case TIF kept") << "/out/photo.TIF"
                                         << "/out/photo.TIF";
    QTest::newRow("png kept") << "/out/photo.png"
                              << "/out/photo.png";
    QTest::newRow("jpeg kept") << "/out/photo.jpeg"
                               << "/out/photo.jpeg";
    QTest::newRow("psd becomes jpg") << "/out/photo.psd"
                                     << "/out/photo.jpg";
    QTest::newRow("no extension") << "/out/photo"
                                  << "/out/photo.jpg";
    // The dot belongs to the folder, so the name has no extension: .jpg is appended and nothing is
    // cut off at "/out.".
    QTest::newRow("dot in the folder only") << "/out.d/photo"
                                            << "/out.d/photo.jpg";
}

void TestQVEKPlatform::destinationsFollowTheTypeRule()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    // The result uses the platform's own separators, so the expected path is converted in the same
    // way.
    QCOMPARE(QVEKPlatform::saveDestination(given), QDir::toNativeSeparators(written));
}

void TestQVEKPlatform::renamedDestinationNeverReplacesAnotherFile()
{
    QTemporaryDir dir;
    auto *fake = new FakePlatform;
    QVEKPlatform facade(fake);
    QVEKParams params;
    // This is the name that photo.bmp would be renamed to below.
    const QString existing = dir.filePath(QStringLiteral("photo.jpg"));
    QFile f(existing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("someone else's photo");
    f.close();
    QString error;
    QCOMPARE(facade.saveImage(QStringLiteral("/in/a.jpg"), dir.filePath(QStringLiteral("photo.bmp")), &params,
                              nullptr, nullptr, QStringLiteral("Lumetta"), nullptr, nullptr, {}, &error),
             -1);
    // The refusal comes before the platform is called, so the other file cannot have been touched.
    QCOMPARE(fake->saves, 0);
    QVERIFY(error.contains(QStringLiteral("already exists")));
    // Naming that file itself is the caller's own choice.
    QCOMPARE(facade.saveImage(QStringLiteral("/in/a.jpg"), existing, &params, nullptr, nullptr,
                              QStringLiteral("Lumetta"), nullptr, nullptr, {}, &error),
             0);
    QCOMPARE(fake->savedDestination, existing.toUtf8());
    // A renamed destination that is free is written under the new name.
    QCOMPARE(facade.saveImage(QStringLiteral("/in/a.jpg"), dir.filePath(QStringLiteral("other.bmp")), &params,
                              nullptr, nullptr, QStringLiteral("Lumetta"), nullptr, nullptr, {}, &error),
             0);
    QCOMPARE(fake->savedDestination, dir.filePath(QStringLiteral("other.jpg")).toUtf8());
}

void TestQVEKPlatform::newFacesAreNumberedAfterTheHighest_data()
{
    QTest::addColumn<QList<uint>>("present");
    QTest::addColumn<bool>("listFails");
    QTest::addColumn<uint>("id");
    // The highest id decides: the count or the last entry would both give 4, which is neither the
    // result nor sure to be free in other lists.
    QTest::newRow("1, 5, 3") << QList<uint>{1, 5, 3} << false << 6u;
    // An empty list that was read gives 2, while one that could not be read gives 1.
    QTest::newRow("no faces") << QList<uint>{} << false << 2u;
    QTest::newRow("list unreadable") << QList<uint>{} << true << 1u;
}

void TestQVEKPlatform::newFacesAreNumberedAfterTheHighest()
{
    QFETCH(QList<uint>, present);
    QFETCH(bool, listFails);
    QFETCH(uint, id);
    auto *fake = new FakePlatform;
    for (uint i : present)
        fake->faces.push_back(faceWithId(i));
    fake->facesFail = listFails;
    QVEKPlatform facade(fake);
    VEK_FACE face = faceWithId(0);
    // The eyes are 100 apart on a level line, and the face's own width stays 0, so the width of
    // 220 checked below can come only from them.
    face.leftEye = {100, 100};
    face.rightEye = {200, 100};
    // Only one face may be added at a time. There is just one behind the pointer here, so a count
    // of 2 has to be refused.
    QCOMPARE(facade.addFace(&face, 2), -1);
    QCOMPARE(facade.addFace(&face, 1), 0);
    // The number is written back into the caller's face as well as sent to the platform.
    QCOMPARE(face.id, id);
    QCOMPARE(int(fake->added.size()), 1);
    QCOMPARE(fake->added[0].id, id);
    QCOMPARE(fake->added[0].width, 220); // derived from the eyes
}

void TestQVEKPlatform::bgrViewsBecomeSwappedCopies()
{
    auto *fake = new FakePlatform;
    QVEKPlatform facade(fake);
    QImage image;
    QCOMPARE(facade.image(image, true, false), 0);
    // The "owned" text tells who holds the pixels: "app" for a copy, "platform" for an image that
    // refers to the platform's buffer.
    QCOMPARE(image.text(QStringLiteral("owned")), QStringLiteral("app"));
    QVERIFY(image.constBits() != fake->pixels.data());
    QCOMPARE(qBlue(image.pixel(0, 0)), 255); // blue in the buffer is blue in the image
    QCOMPARE(qRed(image.pixel(1, 0)), 255);
    // Without the swap no copy is needed, so the image shares the buffer and is valid only as long
    // as that buffer is. The addresses are compared through constBits(), because bits() could
    // detach the image and return another one.
    fake->view.bgr = 0;
    QCOMPARE(facade.image(image, true, false), 0);
    QCOMPARE(image.text(QStringLiteral("owned")), QStringLiteral("platform"));
    QVERIFY(image.constBits() == fake->pixels.data());
}

void TestQVEKPlatform::swappedCopiesAreQtsOwn_data()
{
    // Sizes that make several bands, with padded lines.
    QTest::addColumn<int>("bytesPerPixel");
    QTest::addColumn<int>("padding");
    QTest::newRow("B, G, R, X display copy") << 4 << 0;
    QTest::newRow("B, G, R, X with padded lines") << 4 << 12;
    // 1203 pixels of 3 bytes make 3609 bytes, and 3 more bring the line to 3612, a multiple of
    // four.
    QTest::newRow("B, G, R") << 3 << 3;
}

// Takes QImage::rgbSwapped() as the reference and compares the facade's copy with it line by line,
// for a picture large enough to be split up.
void TestQVEKPlatform::swappedCopiesAreQtsOwn()
{
    QFETCH(int, bytesPerPixel);
    QFETCH(int, padding);
    auto *fake = new FakePlatform;
    const int width = 1203, height = 517;
    const int stride = width * bytesPerPixel + padding;
    fake->pixels.resize(size_t(stride) * height);
    // A fixed seed gives the same bytes on each run. The unsigned arithmetic wraps around by
    // definition, and the top byte is taken because the low bits of such a generator repeat after
    // short periods.
    uint32_t seed = 99;
    for (uint8_t &b : fake->pixels) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 24);
    }
    fake->view.width = width;
    fake->view.height = height;
    fake->view.stride = stride;
    fake->view.bytesPerPixel = bytesPerPixel;
    fake->view.hasAlpha = bytesPerPixel == 4;
    // The resize above may have moved the buffer, which would leave the constructor's pointers
    // dangling.
    for (int c = 0; c < 3; ++c)
        fake->view.channels[c] = fake->pixels.data() + c;
    // The buffer is read as if it were in R, G, B order and then swapped, which yields the true
    // colours. The result has its own memory, so it does not depend on the fake's pixels.
    const QImage expected =
        QImage(fake->pixels.data(), width, height, stride,
               bytesPerPixel == 4 ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888)
            .rgbSwapped();
    QVEKPlatform facade(fake);
    QImage image;
    QCOMPARE(facade.image(image, false, true), 0);
    QCOMPARE(image.format(), expected.format());
    QCOMPARE(image.size(), expected.size());
    QCOMPARE(image.text(QStringLiteral("owned")), QStringLiteral("app"));
    int wrongLines = 0;
    // Only the pixel bytes are compared, as the padding at the end of a line has no defined
    // content. Counting the lines reports how far a failure reaches instead of stopping at the
    // first one.
    for (int y = 0; y < height; ++y)
        wrongLines += std::memcmp(image.constScanLine(y), expected.constScanLine(y),
                                  size_t(width) * bytesPerPixel) != 0;
    QCOMPARE(wrongLines, 0);
}

void TestQVEKPlatform::withoutAPhotoFacesAndHistogramAreRefused()
{
    auto *fake = new FakePlatform;
    fake->hasPhoto = false;
    QVEKPlatform facade(fake);
    double bins[1024];
    QList<VEK_FACE> faces;
    // The fake's own histogram() and getFaces() would return 0 here, so the -3 comes from the
    // facade's check for a photo.
    QCOMPARE(facade.histogram(bins, nullptr, true), -3);
    QCOMPARE(facade.getFaces(&faces), -3);
    QCOMPARE(facade.previewSize(), QSize(0, 0));
    QVERIFY(!facade.hasImage());
}

void TestQVEKPlatform::handedOutFacesAreCopies()
{
    auto *fake = new FakePlatform;
    fake->faces = {faceWithId(1), faceWithId(2)};
    QVEKPlatform facade(fake);
    QList<VEK_FACE> faces;
    QCOMPARE(facade.getFaces(&faces), 0);
    QCOMPARE(faces.size(), 2);
    fake->faces.clear(); // a re-detection replaces the platform's list
    // clear() alone keeps the memory; this asks for it to be released too, so that a list still
    // pointing into it would show.
    fake->faces.shrink_to_fit();
    QCOMPARE(faces.at(1).id, 2u);
    QVERIFY(faces.at(0).landmarks == nullptr);
}

void TestQVEKPlatform::progressArrivesAsASignal()
{
    auto *fake = new FakePlatform;
    QVEKPlatform facade(fake);
    QSignalSpy spy(&facade, &QVEKPlatform::progress);
    QVEKParams params;
    QCOMPARE(facade.processAsync(&params), 0);
    QVERIFY(fake->progress);
    // The context has to be passed back unchanged, since it is how a plain function pointer finds
    // its facade. The call runs on this thread, so the signal has been recorded when it returns
    // and no event loop is needed.
    QCOMPARE(int(fake->progress(3, 10, fake->progressContext)), 0); // never asks to cancel
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
    QCOMPARE(spy.at(0).at(1).toInt(), 10);
}

void TestQVEKPlatform::facesReachThePlatformAsIdRollAndEyes()
{
    auto *fake = new FakePlatform;
    QVEKPlatform facade(fake);
    VEK_FACE f = faceWithId(4);
    // x and score are set to nonzero values only to show that they are dropped on the way: both
    // arrive as 0, while the id, the angle and the eyes are kept.
    f.x = 9;
    f.angle = 12;
    f.leftEye = {1, 2};
    f.rightEye = {3, 4};
    f.score = 77;
    QVEKParams params;
    QCOMPARE(facade.saveImage(QStringLiteral("/in/a.jpg"), QStringLiteral("/nowhere/out.png"), &params,
                              nullptr, nullptr, QStringLiteral("Lumetta"), nullptr, nullptr, {f}),
             0);
    QCOMPARE(int(fake->savedFaces.size()), 1);
    const VEK_FACE &sent = fake->savedFaces[0];
    QCOMPARE(sent.id, 4u);
    QCOMPARE(sent.angle, 12);
    QCOMPARE(sent.rightEye.y, 4);
    QCOMPARE(sent.x, 0);
    QCOMPARE(sent.score, 0);
    QVERIFY(QVEKPlatform::facesToArray({}).empty());
}

void TestQVEKPlatform::destroyingTheFacadeDestroysThePlatform()
{
    bool destroyed = false;
    auto *fake = new FakePlatform;
    fake->destroyed = &destroyed;
    // The facade is created and deleted in one statement, so the flag can have been set only by
    // its destruction.
    delete new QVEKPlatform(fake);
    QVERIFY(destroyed);
}

void TestQVEKPlatform::thumbnailsAreTurnedByTheirOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("red"); // where the stored top-left pixel ends up, in the 3 x 2 or 2 x 3 result
    QTest::newRow("1") << 1 << QSize(3, 2) << QPoint(0, 0);
    QTest::newRow("2 mirrored") << 2 << QSize(3, 2) << QPoint(2, 0);
    QTest::newRow("3 half turn") << 3 << QSize(3, 2) << QPoint(2, 1);
    // A quarter turn swaps the sides, 3 x 2 to 2 x 3. Turned clockwise, the top-left pixel lands
    // in the top-right corner, x = 2 - 1 = 1; turned back, it lands at the bottom left, y = 3 - 1
    // = 2.
    QTest::newRow("6 quarter turn") << 6 << QSize(2, 3) << QPoint(1, 0);
    QTest::newRow("8 quarter turn back") << 8 << QSize(2, 3) << QPoint(0, 2);
}

void TestQVEKPlatform::thumbnailsAreTurnedByTheirOrientation()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(QPoint, red);
    auto *fake = new FakePlatform;
    fake->thumbOrientation = orientation;
    QVEKPlatform facade(fake);
    QImage out;
    // Asked at the turned size itself, so the fitting leaves the pixels as they are.
    QCOMPARE(facade.loadThumbnail(out, QStringLiteral("/any/file.nef"), size), 0);
    QCOMPARE(out.size(), size);
    QCOMPARE(qRed(out.pixel(red)), 255);
    // The platform's buffer is given back exactly once, also for orientation 1, where nothing has
    // to be turned. The image must therefore own its pixels by then, as the "app" text below
    // confirms.
    QCOMPARE(fake->releases, 1);
    QCOMPARE(out.text(QStringLiteral("owned")), QStringLiteral("app"));
}

// Runs with a QCoreApplication, so no display is needed; QImage works without one. The .moc file
// is included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQVEKPlatform)
#include "tst_qvekplatform.moc"
