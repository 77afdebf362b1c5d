// The correction engine's face search: the face kit beside it finds the faces
// of a real portrait, none in photos without people, and face-aware exposure
// steers by the faces it found.

#include <QtTest>

#include <QImage>

#include <cstdlib>

#include "plugins/engine/vekengineapi.h"
#include "tests/plugins/engine/defaultblock.h"
#include "tests/plugins/pluginlibrary.h"

// Loads the engine library at run time, resolves its C entry points into function pointers and
// runs them on photos through one engine handle that the test slots share. initTestCase() has to
// fill the pointers and create the engine before any other slot can work, and cleanupTestCase()
// destroys the engine last. Each test follows one path: load or alter an image, get a profile from
// calc(), read faces from it or apply blocks with it, then release it.
class EngineFaces : public QObject
{
    Q_OBJECT

    lumetta::test::PluginLibrary m_lib{"LumettaPro64"};
    VEK_CreateEngineFn m_create = nullptr;
    VEK_DestroyEngineFn m_destroy = nullptr;
    VEK_CalcFn m_calc = nullptr;
    VEK_ApplyFn m_apply = nullptr;
    VEK_ReleaseProfileFn m_release = nullptr;
    VEK_FAEFaceCountFn m_count = nullptr;
    VEK_EnumFAEFaceRectFn m_next = nullptr;
    VEKEngineHandle m_engine = nullptr;

    // Converting to RGB888 gives three bytes per pixel, the layout that VEK_FORMAT_RGB24 announces
    // in the descriptors. A file that can't be read yields a null image.
    static QImage photo(const char *name)
    {
        return QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + QLatin1String(name))
            .convertToFormat(QImage::Format_RGB888);
    }

    VEKProfile *calc(QImage &image)
    {
        // The descriptor points into the image's own pixels, so the image must outlive the call.
        // The stride is passed separately because QImage pads rows to four bytes: 451 RGB pixels
        // take 1353 bytes but occupy 1356.
        const EngineImageDesc d = {image.width(), image.height(), int32_t(image.bytesPerLine()),
                                   VEK_FORMAT_RGB24, image.bits()};
        return m_calc(&d, nullptr, m_engine, 65, -1, nullptr, nullptr, nullptr, 0);
    }

  private slots:
    void initTestCase()
    {
        QVERIFY2(m_lib.isLoaded(), qPrintable(m_lib.errorString()));
        m_create = m_lib.resolve<VEK_CreateEngineFn>("VEK_CreateEngine");
        m_destroy = m_lib.resolve<VEK_DestroyEngineFn>("VEK_DestroyEngine");
        m_calc = m_lib.resolve<VEK_CalcFn>("VEK_Calc");
        m_apply = m_lib.resolve<VEK_ApplyFn>("VEK_Apply");
        m_release = m_lib.resolve<VEK_ReleaseProfileFn>("VEK_ReleaseProfile");
        m_count = m_lib.resolve<VEK_FAEFaceCountFn>("VEK_FAEFaceCount");
        m_next = m_lib.resolve<VEK_EnumFAEFaceRectFn>("VEK_EnumFAEFaceRect");
        QVERIFY(m_create && m_destroy && m_calc && m_apply && m_release && m_count && m_next);
        m_engine = m_create();
        QVERIFY(m_engine);
        // Skipping here skips the test slots too, yet cleanupTestCase() still runs and destroys
        // the engine created above.
        if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
            QSKIP("the landmark model (libdlib-data) is not installed");
    }

    void cleanupTestCase()
    {
        // Both can still be null, since cleanup runs even when initTestCase() stopped at a failed
        // load or resolve.
        if (m_destroy && m_engine)
            m_destroy(m_engine);
    }

    void portraitHasOneFaceAroundItsEyes()
    {
        QImage img = photo("astronaut.png");
        VEKProfile *p = calc(img);
        QVERIFY(p);
        // A clear bit means the search did run, so the count below is a result and not just the
        // absence of one.
        QCOMPARE(VEKProfileStatus(p) & VEK_STATUS_NO_FACE_SEARCH, 0);
        QCOMPARE(m_count(p), 1);
        const VEKFaeFace *f = m_next(p, nullptr);
        QVERIFY(f && f->measuredWidth > 0);
        // Face boxes are in the pixels of the measured image, so they are scaled up to the photo.
        // If a 512 pixel wide photo were measured at 256, s would be 2 and a left edge of 80 would
        // become 160. The check above keeps the divisor positive.
        const double s = double(img.width()) / f->measuredWidth;
        const QRectF box(f->face[0] * s, f->face[1] * s, f->face[2] * s, f->face[3] * s);
        // The eyes measured by hand on the photo lie in the face and in its eye boxes.
        QVERIFY(box.contains(203, 101) && box.contains(246, 103));
        const QRectF eye1(f->eye1[0] * s, f->eye1[1] * s, f->eye1[2] * s, f->eye1[3] * s);
        // The box may miss the hand-measured point by up to four photo pixels on each side.
        QVERIFY(eye1.adjusted(-4, -4, 4, 4).contains(203, 101));
        QVERIFY(f->faceScore > 50 && f->eyeScore > 50);
        // Null starts the enumeration and the previous face continues it; with one face, the
        // second step has to return null.
        QVERIFY(!m_next(p, f));
        m_release(p);
    }

    void photosWithoutPeopleHaveNoFace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("coffee") << "coffee.png";
        QTest::newRow("rocket") << "rocket.jpg";
    }

    void photosWithoutPeopleHaveNoFace()
    {
        QFETCH(QString, name);
        // The temporary behind qPrintable() lives until the end of this statement, long enough for
        // photo() to use the pointer.
        QImage img = photo(qPrintable(name));
        VEKProfile *p = calc(img);
        QVERIFY(p);
        QCOMPARE(VEKProfileStatus(p) & VEK_STATUS_NO_FACE_SEARCH, 0); // searched, and none found
        QCOMPARE(m_count(p), 0);
        QVERIFY(!m_next(p, nullptr));
        m_release(p);
    }

    // Applies the block to a copy of the photo with the profile.
    QImage applied(const QImage &img, VEKProfile *p, VEKApplyBlock block)
    {
        // The copy shares its pixels with img until the non-const bits() below detaches it, so the
        // engine writes to out alone. The block is taken by value, so whatever the engine writes
        // into it is lost to the caller. A failed apply returns a null image, which callers check
        // before comparing.
        QImage out = img;
        const EngineImageDesc d = {out.width(), out.height(), int32_t(out.bytesPerLine()), VEK_FORMAT_RGB24,
                                   out.bits()};
        return m_apply(&d, m_engine, p, &block, nullptr, 100) == VEK_OK ? out : QImage();
    }

    void withoutAFaceNothingCountsAsSkin_data()
    {
        // Warm scenes full of skin-coloured pixels: fur, coffee beans, sunlit metal.
        QTest::addColumn<QString>("name");
        QTest::newRow("chelsea") << "chelsea.png";
        QTest::newRow("coffee") << "coffee.png";
        QTest::newRow("rocket") << "rocket.jpg";
    }

    void withoutAFaceNothingCountsAsSkin()
    {
        QFETCH(QString, name);
        QImage img = photo(qPrintable(name));
        VEKProfile *p = calc(img);
        QVERIFY(p);
        QCOMPARE(m_count(p), 0);
        VEKApplyBlock faceAware = lumetta::test::defaultApplyBlock();
        faceAware.autoStrength = 1;
        faceAware.useFAE = 1;
        faceAware.biasMode = VEK_BIAS_BRIGHTER_PREFERENCE;
        faceAware.biasScale = 1.0f;
        // Only useFAE and biasMode differ between the two blocks, so any differing pixel comes
        // from the face-aware settings.
        VEKApplyBlock plain = faceAware;
        plain.useFAE = 0;
        plain.biasMode = VEK_BIAS_NONE;
        const QImage a = applied(img, p, faceAware), b = applied(img, p, plain);
        QVERIFY(!a.isNull() && !b.isNull());
        QVERIFY(a == b); // bit for bit
        m_release(p);
    }

    void skinBiasLiftsTheFaceOnly()
    {
        QImage img = photo("astronaut.png");
        VEKProfile *p = calc(img);
        QVERIFY(p);
        QCOMPARE(m_count(p), 1);
        VEKApplyBlock plain = lumetta::test::defaultApplyBlock();
        plain.autoStrength = 0;
        plain.strength = 0;
        plain.biasMode = VEK_BIAS_NONE;
        VEKApplyBlock biased = plain;
        biased.biasMode = VEK_BIAS_BRIGHTER_PREFERENCE;
        biased.biasScale = 1.0f;
        const QImage a = applied(img, p, plain), b = applied(img, p, biased);
        QVERIFY(!a.isNull() && !b.isNull());
        // QRect's bottom() and right() are inclusive, hence <=. The cheeks rectangle covers rows
        // 115 to 139 and columns 195 to 254, 1500 samples in all. Offset 1 in each three-byte
        // pixel is green.
        auto meanGreen = [](const QImage &im, QRect r) {
            double sum = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    sum += im.constScanLine(y)[3 * x + 1];
            return sum / (r.width() * r.height());
        };
        // The cheeks below the eyes are brighter; the suit and flag far from
        // the face (bottom corners) only as much as the highlight roll-off,
        // which makes room for the lift, moves them.
        const QRect cheeks(195, 115, 60, 25);
        const double lift = meanGreen(b, cheeks) - meanGreen(a, cheeks);
        QVERIFY2(lift > 3.0, qPrintable(QString::number(lift)));
        for (const QRect far : {QRect(0, 400, 100, 100), QRect(400, 400, 100, 100)}) {
            // The absolute value makes darkening count as well. With a lift of 8, a corner may
            // move by less than 2.
            const double moved = std::abs(meanGreen(b, far) - meanGreen(a, far));
            QVERIFY2(moved < lift / 4, qPrintable(QStringLiteral("%1 against %2").arg(moved).arg(lift)));
        }
        m_release(p);
    }

    void faceAwareExposureLiftsADarkPortraitsFace()
    {
        // The portrait under-exposed only where the face is: the rest of the
        // frame alone asks for little lift, the face for more.
        QImage img = photo("astronaut.png");
        for (int y = 60; y < 200; ++y) {
            uchar *row = img.scanLine(y);
            // x counts bytes, not pixels, so all three channels of columns 150 to 299 are scaled.
            // Multiplying first keeps the integer arithmetic meaningful: 200 becomes 80, whereas 2
            // / 5 alone would be 0.
            for (int x = 150 * 3; x < 300 * 3; ++x)
                row[x] = uchar(row[x] * 2 / 5);
        }
        VEKProfile *p = calc(img);
        QVERIFY(p);
        // The face must still be found after darkening, or the two blocks would have nothing to
        // differ by.
        QCOMPARE(m_count(p), 1);
        VEKApplyBlock withFaces = lumetta::test::defaultApplyBlock(), without = withFaces;
        withFaces.autoStrength = without.autoStrength = 1;
        withFaces.useFAE = 1;
        without.useFAE = 0;
        QImage a = img, b = img;
        const EngineImageDesc da = {a.width(), a.height(), int32_t(a.bytesPerLine()), VEK_FORMAT_RGB24,
                                    a.bits()};
        const EngineImageDesc db = {b.width(), b.height(), int32_t(b.bytesPerLine()), VEK_FORMAT_RGB24,
                                    b.bits()};
        // Called directly instead of through applied(), because the engine writes the strength it
        // chose back into the block. Both blocks start with equal strengths, so the strict
        // comparison below fails if nothing is written.
        QCOMPARE(m_apply(&da, m_engine, p, &withFaces, nullptr, 100), int(VEK_OK));
        QCOMPARE(m_apply(&db, m_engine, p, &without, nullptr, 100), int(VEK_OK));
        QVERIFY2(withFaces.strength > without.strength,
                 qPrintable(QStringLiteral("%1 vs %2").arg(withFaces.strength).arg(without.strength)));
        m_release(p);
    }
};

QTEST_GUILESS_MAIN(EngineFaces)
#include "tst_enginefaces.moc"
