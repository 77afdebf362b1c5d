// The analysis's pass of the face-detection library: the real Face library
// (the face kit's detector) on the preview of a portrait and of a photo
// without people, and nothing without the library.

#include <QtTest>

#include <QImage>
#include <QLibrary>

#include "platform/apply/facelibrarypass.h"

namespace
{

// The view borrows the image's pixels, so the QImage must outlive it. The channels are
// interleaved: each pointer starts at byte c of the first pixel and advances by 3 bytes per pixel.
PlatformImage viewOf(QImage &rgb)
{
    PlatformImage v;
    v.width = rgb.width();
    v.height = rgb.height();
    // RGB888 rows are padded to a multiple of 4 bytes, so the stride can exceed width * 3.
    v.stride = int32_t(rgb.bytesPerLine());
    v.bytesPerPixel = 3;
    for (int c = 0; c < 3; ++c)
        v.channels[c] = rgb.bits() + c;
    return v;
}

// The conversion guarantees the 3-byte pixels that viewOf() assumes, whatever format the file
// decodes to.
QImage photo(const char *name)
{
    return QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + QLatin1String(name))
        .convertToFormat(QImage::Format_RGB888);
}

} // namespace

class TestFaceLibraryPass : public QObject
{
    Q_OBJECT

    QLibrary m_face{QStringLiteral(LUMETTA_PLUGIN_DIR "/Face")};
    // Resolved once in initTestCase(); if that fails, QtTest runs none of the tests below.
    FdDetectorCreateFn m_create = nullptr;

  private slots:
    void initTestCase()
    {
        QVERIFY2(m_face.load(), qPrintable(m_face.errorString()));
        m_create = reinterpret_cast<FdDetectorCreateFn>(m_face.resolve("FdDetectorCreate"));
        QVERIFY(m_create);
    }

    void thumbnailIsPackedUYVY()
    {
        QImage img(640, 480, QImage::Format_RGB888);
        img.fill(QColor(255, 255, 255));
        int h = 0;
        // 640x480 scales to 320x240, and UYVY takes 2 bytes per pixel.
        const std::vector<uint8_t> t = FaceLibraryPass::thumbnail(viewOf(img), false, &h);
        QCOMPARE(h, 240);
        QCOMPARE(t.size(), size_t(320 * 2 * 240));
        // Two white pixels share one U and one V: neutral chroma is 128, and luma 255 shows full
        // range, not video range, where white is 235.
        QCOMPARE(QList<int>({t[0], t[1], t[2], t[3]}), QList<int>({128, 255, 128, 255}));
    }

    void portraitGivesOneDetectionAtItsFace()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
            QSKIP("the landmark model (libdlib-data) is not installed");
        QImage img = photo("astronaut.png");
        const std::vector<FKDetectedFace> found = FaceLibraryPass::detect(m_create, viewOf(img), false);
        QCOMPARE(found.size(), size_t(1));
        // The hand-measured eyes (203, 101) and (246, 103) in the 320-wide thumbnail.
        const FKDetectedFace &f = found[0];
        const QRect first(f.firstEye[0], f.firstEye[1], f.firstEye[2], f.firstEye[3]);
        // Integer division scales the point from 512 to 320 wide, giving (126, 63); the eye's x,
        // y, width, height box gets 3 pixels of slack per side.
        QVERIFY(first.adjusted(-3, -3, 3, 3).contains(203 * 320 / 512, 101 * 320 / 512));
        QVERIFY(f.firstEye[0] < f.secondEye[0]);
    }

    void photoWithoutPeopleGivesNone()
    {
        QImage img = photo("coffee.png");
        QVERIFY(FaceLibraryPass::detect(m_create, viewOf(img), false).empty());
    }

    void withoutTheLibraryNothingIsDetected()
    {
        QImage img = photo("astronaut.png");
        // Uses the portrait, so an empty result is down to the null create function, not a picture
        // without faces.
        QVERIFY(FaceLibraryPass::detect(nullptr, viewOf(img), false).empty());
    }
};

QTEST_GUILESS_MAIN(TestFaceLibraryPass)
#include "tst_facelibrarypass.moc"
