// Photo analysis: the signature of an image, and the analysis run over the
// engine, noise and red-eye libraries of a platform object's plug-in folder.

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "faceengine/kit/fkkit.h"
#include "platform/apply/enginecontext.h"
#include "platform/apply/enginelibraries.h"
#include "platform/apply/libraryformats.h"
#include "platform/apply/librarysteps.h"
#include "platform/facade/imagesignature.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "tests/plugins/redeye/portrait.h"
#include "tests/plugins/testimage.h"

using lumetta::test::TestImage;

namespace
{

// The platform object is given back through its own destroy() and not by delete, so a plain
// unique_ptr would not do.
struct PlatformDeleter {
    void operator()(VEKPlatformWin *p) const
    {
        if (p)
            p->destroy();
    }
};
using PlatformPtr = std::unique_ptr<VEKPlatformWin, PlatformDeleter>;

// Makes a platform that loads its libraries from the given folder. The result is empty if creation
// fails, so the tests check it before use. An EngineContext made from it keeps to the platform,
// which is why the tests declare the platform first: locals go in reverse order, the context
// before the platform.
PlatformPtr createPlatform(const QString &folder)
{
    const QByteArray f = folder.toUtf8();
    return PlatformPtr(
        static_cast<VEKPlatformWin *>(VEKPlatformCreate("Lumetta", f.constData(), "/tmp", "", 0, 0)));
}

// A plug-in folder holding copies of some of our libraries.
bool copyPlugins(const QString &folder, const QStringList &bases)
{
    for (const QString &base : bases) {
        const QString name = QStringLiteral("lib%1.so").arg(base);
        // QFile::copy does not overwrite, so a name given twice or a folder that already holds the
        // library makes this return false.
        if (!QFile::copy(QStringLiteral(LUMETTA_PLUGIN_DIR "/") + name, folder + '/' + name))
            return false;
    }
    return true;
}

// Describes the image without copying it: the pointers lead into the image's own samples, so it
// must outlive the view and must not be resized meanwhile.
PlatformImage viewOf(TestImage &img)
{
    PlatformImage v;
    v.depth = img.sixteenBit ? 1 : 0;
    v.width = img.width;
    v.height = img.height;
    v.stride = int32_t(img.stride);
    v.bytesPerPixel = img.channels * (img.sixteenBit ? 2 : 1);
    v.hasAlpha = img.channels == 4;
    v.bgr = !img.rgbOrder;
    // The channel pointers follow the order in memory, one sample apart: bytes 0, 1 and 2 at 8
    // bits, bytes 0, 2 and 4 at 16 bits. Whether the first of them is red or blue is told by bgr
    // alone.
    for (int c = 0; c < 3; ++c)
        v.channels[c] = img.data() + c * (img.sixteenBit ? 2 : 1);
    return v;
}

// Spells out the expected signature: width and height as eight hexadecimal digits each, padded
// with zeros, then the hash in sixteen places padded with spaces. That makes 32 characters; 640 by
// 480 begins with 00000280000001e0.
QByteArray signatureText(unsigned w, unsigned h, unsigned long long hash)
{
    char b[64];
    std::snprintf(b, sizeof b, "%08x%08x%16llx", w, h, hash);
    return b;
}

// The astronaut scaled to `width`.
TestImage astronaut(int width, int channels, bool sixteenBit)
{
    const QImage photo = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                             .scaledToWidth(width, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB888);
    TestImage img(photo.width(), photo.height(), channels, sixteenBit);
    // Goes through QImage's own row pointers, since its rows are padded to four bytes and the
    // pixels do not follow each other without gaps at each width.
    for (int y = 0; y < photo.height(); ++y) {
        const uchar *row = photo.constScanLine(y);
        for (int x = 0; x < photo.width(); ++x)
            img.set(x, y, row[3 * x] / 255.0f, row[3 * x + 1] / 255.0f, row[3 * x + 2] / 255.0f);
    }
    return img;
}

// Flash-red pupils in the middle of the eyes the engine found (measured in an
// image `measuredWidth` pixels wide).
void paintRedPupils(TestImage &img, const std::vector<FAEFaceRect> &faces, int measuredWidth)
{
    // Carries the eye boxes from the image they were measured in to this one. Measured at 1024 and
    // painted at 512, the factor is 0.5.
    const double s = double(img.width) / measuredWidth;
    for (const FAEFaceRect &f : faces)
        for (const int32_t *eye : {f.eye1, f.eye2}) {
            // An eye is stored as left, top, width and height, so the middle is the corner plus
            // half the size, scaled afterwards.
            const double cx = (eye[0] + eye[2] / 2.0) * s, cy = (eye[1] + eye[3] / 2.0) * s;
            // A pupil within the opening: no taller than two thirds of it.
            const double radius = std::max(2.0, std::min(0.18 * eye[2], 0.33 * eye[3]) * s);
            // int() cuts off the fraction, so the loops go one pixel further to reach the whole
            // disc; the distance test then drops the corners of the square.
            for (int y = int(cy - radius); y <= int(cy + radius) + 1; ++y)
                for (int x = int(cx - radius); x <= int(cx + radius) + 1; ++x)
                    if (std::hypot(x - cx, y - cy) <= radius)
                        img.set(x, y, 0.85f, 0.12f, 0.1f);
        }
}

// The astronaut at two sizes with red pupils where the engine finds her eyes.
bool redEyedAstronaut(const VEKPlatformWin *platform, TestImage &full, TestImage &preview)
{
    // A context of its own does the measuring, and goes when this function ends. The one a test
    // examines later starts without findings and sees the pupils already painted.
    EngineContext finder(platform);
    EngineContext::Steps engineOnly;
    engineOnly.engine = true;
    if (!finder.runAnalysis(viewOf(full), viewOf(preview), -1, {}, true, nullptr, engineOnly, true, nullptr,
                            0, {}) ||
        finder.engineFaces().size() != 1)
        return false;
    // Both images are painted from the faces measured in the full one, hence full.width in both
    // calls. Measuring comes first, because the eyes are looked for in the unpainted photo.
    paintRedPupils(full, finder.engineFaces(), full.width);
    paintRedPupils(preview, finder.engineFaces(), full.width);
    return true;
}

// The drawn portrait (red pupils, a face the detector does not find), 4:3 and
// `width` wide, with the astronaut, a third as wide, in its top right corner.
TestImage portraitWithAstronaut(int width)
{
    TestImage both = lumetta::test::portraitImage(width, width * 3 / 4);
    const TestImage inset = astronaut(width / 3, 3, false);
    // At a width of 2048 the inset is 682 wide and starts at x 1366. The test on found faces uses
    // the same third as the border between the two people.
    const int left = width - inset.width;
    for (int y = 0; y < inset.height && y < both.height; ++y)
        for (int x = 0; x < inset.width; ++x)
            both.set(left + x, y, inset.get(x, y, 0), inset.get(x, y, 1), inset.get(x, y, 2));
    return both;
}

// Counts the regions in the list kept for an image of this width, or gives -1 if one of them was
// measured for another width. The context must hold valid lists, as the head is followed without a
// check.
int regionCount(EngineContext &context, int width)
{
    int n = 0;
    // The list is a ring: it ends when the walk comes back to the head, which is no region itself.
    // An empty list has a head that points to itself and counts 0.
    for (const ReListEntry *e = context.redEyeRegions(width)->next; e != context.redEyeRegions(width);
         e = e->next) {
        // The list links entries, not regions; the cast works because a region begins with its
        // list entry.
        if (reinterpret_cast<const ReRegion *>(e)->referenceWidth != width)
            return -1;
        ++n;
    }
    return n;
}

// The three steps that run over the engine, noise and red-eye libraries. The face step is not
// switched on here; a test that wants it adds it.
EngineContext::Steps allSteps()
{
    EngineContext::Steps s;
    s.engine = s.noise = s.redEye = true;
    return s;
}

} // namespace

class EngineAnalysis : public QObject
{
    Q_OBJECT

  private slots:
    void signatureStartsWithTheSize()
    {
        TestImage big(4000, 3000);
        big.fill([](int x, int y, float &r, float &g, float &b) {
            lumetta::test::scene(x, y, 4000, 3000, 1.0f, r, g, b);
        });
        const QByteArray text = ImageSignature::text(viewOf(big));
        QCOMPARE(text.size(), 32);
        // The size comes first in the signature: 4000 is fa0 and 3000 is bb8 in hexadecimal, each
        // filled up to eight digits.
        QVERIFY(text.startsWith("00000fa000000bb8"));
        QVERIFY(ImageSignature::hash(viewOf(big)) != 0);
    }

    void tooNarrowAnImageHasNoHash()
    {
        TestImage narrow(8, 100);
        narrow.fill([](int x, int y, float &r, float &g, float &b) { r = g = b = (x + y) % 7 / 7.0f; });
        // Eight pixels across are too few for a hash, and 0 says so. The signature still carries
        // the size, and its hash part becomes 15 spaces and a single 0, so the length stays at 32.
        QCOMPARE(ImageSignature::hash(viewOf(narrow)), 0ull);
        QCOMPARE(ImageSignature::text(viewOf(narrow)),
                 QByteArray("0000000800000064") + QByteArray(15, ' ') + "0");
    }

    void uniformImagesHashToTheFirstComparison_data()
    {
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<float>("grey");
        QTest::addColumn<qulonglong>("hash");
        // In an even grey only the highest of the 64 bits is set, and it is the same at both
        // depths, so the hash does not hang on the sample format. Black leaves that bit clear as
        // well.
        QTest::newRow("grey, 8 bits") << false << 0.5f << qulonglong(0x8000000000000000ull);
        QTest::newRow("grey, 16 bits") << true << 0.5f << qulonglong(0x8000000000000000ull);
        QTest::newRow("black") << false << 0.0f << qulonglong(0);
    }

    void uniformImagesHashToTheFirstComparison()
    {
        QFETCH(bool, sixteen);
        QFETCH(float, grey);
        QFETCH(qulonglong, hash);
        TestImage img(90, 90, 3, sixteen);
        img.fill([grey](int, int, float &r, float &g, float &b) { r = g = b = grey; });
        QCOMPARE(qulonglong(ImageSignature::hash(viewOf(img))), hash);
    }

    void signaturesMatchUpToTwoBits_data()
    {
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<bool>("match");
        const unsigned long long h = 0x8123456789abcdefull;
        QTest::newRow("same") << signatureText(640, 480, h) << true;
        // 0x11 flips bits 0 and 4, which is still accepted; 0x111 flips bit 8 as well and is one
        // too many. The size has no such tolerance: a single pixel in the width already rules a
        // match out.
        QTest::newRow("two bits") << signatureText(640, 480, h ^ 0x11ull) << true;
        QTest::newRow("three bits") << signatureText(640, 480, h ^ 0x111ull) << false;
        QTest::newRow("other width") << signatureText(641, 480, h) << false;
        QTest::newRow("31 characters") << signatureText(640, 480, h).left(31) << false;
        // Right in length but not hexadecimal, so it must be turned down and not read as some
        // number.
        QTest::newRow("garbage") << QByteArray(32, 'z') << false;
    }

    void signaturesMatchUpToTwoBits()
    {
        QFETCH(QByteArray, other);
        QFETCH(bool, match);
        QCOMPARE(ImageSignature::matches(signatureText(640, 480, 0x8123456789abcdefull), other), match);
    }

    void engineFacesAreScaledToTheAnalysedImage()
    {
        // The stand-in engine measures in a 1000-pixel-wide image and lists
        // one record more than it announces.
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_STUB_ENGINE_DIR "/faces"));
        QVERIFY(platform);
        // Four times as wide as the image the engine measures in, so each coordinate has to come
        // back multiplied by 4: a face at 100 is expected at 400, an eye height of 9 at 36.
        TestImage img(4000, 40);
        EngineContext context(platform.get());
        // Before an analysis the signature is 32 zeros. It has the usual length, so a caller
        // cannot tell from the length whether a photo has been analysed.
        QCOMPARE(context.signature(), QByteArray(32, '0'));
        EngineContext::Steps steps;
        steps.engine = true;
        QVERIFY(context.runAnalysis(viewOf(img), viewOf(img), -1, {}, false, nullptr, steps, true, nullptr, 0,
                                    {}));
        QVERIFY(context.profile());
        // The count the engine announces is what holds, so the extra record in its list is left
        // unread.
        QCOMPARE(context.engineFaceCount(), 2);
        const FAEFaceRect &first = context.engineFaces()[0];
        QCOMPARE(first.face[0], 400);
        QCOMPARE(first.face[2], 404);
        QCOMPARE(first.face[3], 412);
        QCOMPARE(first.eye1[0], 440);
        QCOMPARE(first.eye2[3], 36);
        QCOMPARE(int(first.eyeFlag), 1);
        QCOMPARE(int(first.faceFlag), 1);
        QCOMPARE(int(context.engineFaces()[1].eyeFlag), 0); // a score of 50 is not above 50
        QCOMPARE(int(context.engineFaces()[1].faceFlag), 0);
        QVERIFY(context.abnormalTint(1));
    }

    // The face step runs beside the engine's analysis: when the engine's
    // profile then reports failure, the faces it found go with the analysis.
    void aFailedProfileKeepsNoFaces_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("analysed");
        QTest::newRow("engine analyses") << "faces" << true;
        QTest::newRow("engine fails") << "failing" << false;
    }

    void aFailedProfileKeepsNoFaces()
    {
        QFETCH(QString, engine);
        QFETCH(bool, analysed);
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_STUB_ENGINE_DIR "/") + engine);
        QVERIFY(platform);
        FK_SetKitFolder(LUMETTA_PLUGIN_DIR); // the stub engine's folder holds no face kit
        TestImage full = astronaut(1024, 3, false), preview = astronaut(512, 3, false);
        EngineContext::Steps steps = allSteps();
        // The face step is added to the other three because it works at the same time as the
        // engine: it may well have found her face before the engine's failure is known.
        steps.face = true;
        EngineContext context(platform.get());
        QCOMPARE(context.runAnalysis(viewOf(full), viewOf(preview), -1, {}, false, nullptr, steps, true,
                                     nullptr, 0, {}),
                 analysed);
        // The same photo gives one face or none depending on the engine alone. Count and pointer
        // are both checked, as a count of 0 beside a pointer that was left over would still be a
        // stale finding.
        QCOMPARE(context.faceState().faceCount, analysed ? 1 : 0);
        QCOMPARE(context.faceState().faces != nullptr, analysed);
    }

    void aFailedProfileEndsTheAnalysis()
    {
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_STUB_ENGINE_DIR "/failing"));
        QVERIFY(platform);
        TestImage img(200, 100);
        EngineContext context(platform.get());
        QVERIFY(!context.runAnalysis(viewOf(img), viewOf(img), -1, {}, false, nullptr, allSteps(), true,
                                     nullptr, 0, {}));
        // Nothing of the other steps may survive a failed profile, though they were asked for as
        // well: no faces, no noise result, no red-eye lists and no tint.
        QVERIFY(!context.profile());
        QCOMPARE(context.engineFaceCount(), 0);
        QVERIFY(!context.noiseResult(0));
        QVERIFY(!context.redEyeListsValid());
        QVERIFY(!context.abnormalTint(1));
        // The signature is the exception: it is worked out from the pixels and stands even after a
        // failure. Whether an analysis succeeded has to be read from profile(), not from the
        // signature.
        QCOMPARE(context.signature(), ImageSignature::text(viewOf(img)));
    }

    void ourLibrariesAnalyseAPortrait()
    {
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = astronaut(1024, 3, false), preview = astronaut(512, 3, false);
        // The eyes are found and painted before the grain is added, so the grain does not disturb
        // the measuring.
        QVERIFY(redEyedAstronaut(platform.get(), full, preview));
        // Grain on the full image, so that noise shows.
        for (size_t i = 0; i < full.bytes.size(); i += 3)
            full.bytes[i] = static_cast<std::uint8_t>(
                std::clamp(full.bytes[i] + int(lumetta::test::hash01(int(i), 1) * 24) - 12, 0, 255));
        EngineContext context(platform.get());
        QVERIFY(context.runAnalysis(viewOf(full), viewOf(preview), 800, "Camera", false, nullptr, allSteps(),
                                    true, nullptr, 0, {}));
        QVERIFY(context.profile());
        QCOMPARE(context.analysisWidth(), 1024);
        QVERIFY(context.noiseResult(0));
        QVERIFY(context.redEyeDetected());
        QCOMPARE(context.redEyePreviewWidth(), 512);
        // One region per eye in both lists, each in the measure of its own image. regionCount
        // would give -1 if a list held regions measured for the other width.
        QCOMPARE(regionCount(context, 512), 2);
        QCOMPARE(regionCount(context, 1024), 2);

        // Analysed again, the context gives back what it held and starts afresh.
        QVERIFY(context.runAnalysis(viewOf(full), viewOf(preview), 800, "Camera", false, nullptr, allSteps(),
                                    true, nullptr, 0, {}));
        QVERIFY(context.redEyeDetected());
        // Still two and not four: the second analysis replaced the regions of the first instead of
        // adding to them.
        QCOMPARE(regionCount(context, 512), 2);
    }

    void eachNoiseModeIsMeasuredBesideTheEngine()
    {
        // The two measurements run at once beside the engine: each mode's
        // profile is the one the library gives for that mode alone.
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = astronaut(1024, 3, false), preview = astronaut(512, 3, false);
        for (size_t i = 0; i < full.bytes.size(); i += 3)
            full.bytes[i] = static_cast<std::uint8_t>(
                std::clamp(full.bytes[i] + int(lumetta::test::hash01(int(i), 2) * 40) - 20, 0, 255));
        EngineContext context(platform.get());
        QVERIFY(context.runAnalysis(viewOf(full), viewOf(preview), 800, "Camera", false, nullptr, allSteps(),
                                    true, nullptr, 0, {}));
        QVERIFY(context.profile());
        auto prefill =
            reinterpret_cast<PrefillParamsFn>(platform->libraries().function(EngineLibraries::PrefillParams));
        auto detect =
            reinterpret_cast<NoiseDetectFn>(platform->libraries().function(EngineLibraries::NoiseDetect));
        QVERIFY(prefill && detect);
        const PlatformImage view = viewOf(full);
        for (const int32_t mode : {int32_t(NOISE_MODE_FINE), int32_t(NOISE_MODE_COARSE)}) {
            // The same speed and camera name as in the analysis above. With other values the
            // library would be asked a different question and the two profiles could not be
            // compared.
            NoiseParams params = {800, 0, 0, 0, "Camera"};
            prefill(&params, 0);
            // Set after prefill, so that the mode under test holds whatever prefill put there.
            params.mode = mode;
            NoiseProfile alone = {};
            const bool found =
                detect(&params, view.channels[0], LibraryFormats::noiseFormatFlags(view, true), view.width,
                       view.height, view.stride, nullptr, nullptr, &alone) == NOISE_OK;
            const NoiseProfile &kept = context.noiseProfile(mode == NOISE_MODE_COARSE);
            QCOMPARE(context.noiseResult(mode), found);
            QCOMPARE(kept.mode, mode);
            // Compares the profiles byte for byte, so a value that leaked over from the other
            // mode's measurement at the same time would show in whichever field it landed.
            QVERIFY(std::memcmp(&kept, &alone, sizeof alone) == 0);
        }
    }

    void adoptedFindingsAreTheAnalysedOnes()
    {
        // A context that takes another's findings for the same pixels holds
        // what an analysis of its own would: the profile, the engine's faces,
        // both noise measurements and both red-eye lists; the face step is its own.
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = astronaut(1024, 3, false), preview = astronaut(512, 3, false);
        QVERIFY(redEyedAstronaut(platform.get(), full, preview));
        // Held by pointer so that it can be destroyed halfway through the test, while the context
        // that took its findings lives on.
        auto done = std::make_unique<EngineContext>(platform.get());
        QVERIFY(done->runAnalysis(viewOf(full), viewOf(preview), 800, "Camera", false, nullptr, allSteps(),
                                  true, nullptr, 0, {}));
        EngineContext taken(platform.get());
        QVERIFY(taken.adoptFindings(*done, viewOf(full), allSteps()));
        // Compares the pointers: the profile is shared, not made a second time.
        QCOMPARE(taken.profile(), done->profile());
        QCOMPARE(taken.engineFaces().size(), done->engineFaces().size());
        // The sizes were found equal just before, so reading this many bytes from both lists stays
        // within them.
        QVERIFY(std::memcmp(taken.engineFaces().data(), done->engineFaces().data(),
                            done->engineFaces().size() * sizeof(FAEFaceRect)) == 0);
        for (const bool coarse : {false, true}) {
            QCOMPARE(taken.noiseResult(coarse ? NOISE_MODE_COARSE : NOISE_MODE_FINE),
                     done->noiseResult(coarse ? NOISE_MODE_COARSE : NOISE_MODE_FINE));
            QVERIFY(std::memcmp(&taken.noiseProfile(coarse), &done->noiseProfile(coarse),
                                sizeof(NoiseProfile)) == 0);
        }
        QCOMPARE(taken.isoSpeed(), 800);
        QCOMPARE(taken.cameraName(), QByteArray("Camera"));
        QCOMPARE(taken.signature(), done->signature());
        QCOMPARE(taken.analysisWidth(), 1024);
        QVERIFY(taken.redEyeListsValid() && taken.redEyeDetected());
        QCOMPARE(taken.redEyePreviewWidth(), 512);
        // The lists are copies: they outlive the context they came from, and
        // the profile is shared until its last holder goes.
        done.reset();
        QCOMPARE(regionCount(taken, 512), 2);
        QCOMPARE(regionCount(taken, 1024), 2);
        LibrarySteps steps(platform->libraries(), taken);
        // Tells the steps that the context holds findings before they are asked to correct; the
        // regions they use are those taken over.
        steps.setAnalysed(true);
        TestImage corrected = full;
        QVERIFY(steps.correctRedEye(lumetta::test::kernelView(corrected)));
        // The correction has to change something. This shows that the copied regions can be used
        // after the first context is gone, and not merely counted.
        QVERIFY(corrected.bytes != full.bytes);
    }

    void aPreviewGivenByItsSizeIsEnough_data()
    {
        QTest::addColumn<bool>("face");
        QTest::newRow("red-eyed astronaut") << true;
        QTest::newRow("no face found") << false;
    }

    void aPreviewGivenByItsSizeIsEnough()
    {
        // Red-eye detection reads the full photo (its eyes, or without a face
        // the whole of it); of the preview it needs the size, to give the
        // regions in its measure too: a preview handed over without pixels
        // gives the same findings.
        QFETCH(bool, face);
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = face ? astronaut(1024, 3, false) : lumetta::test::portraitImage(1024, 1024);
        TestImage preview = face ? astronaut(512, 3, false) : lumetta::test::portraitImage(512, 512);
        // Only the astronaut needs pupils painted in; the drawn portrait comes with red ones.
        if (face)
            QVERIFY(redEyedAstronaut(platform.get(), full, preview));
        EngineContext given(platform.get());
        QVERIFY(given.runAnalysis(viewOf(full), viewOf(preview), -1, {}, false, nullptr, allSteps(), true,
                                  nullptr, 0, {}));
        EngineContext sized(platform.get());
        PlatformImage sizeOnly = viewOf(preview);
        // An empty first channel marks a preview without pixels. Width and height stay, and from
        // them the regions of the full photo are carried over to the preview's list.
        sizeOnly.channels[0] = nullptr;
        QVERIFY(sized.runAnalysis(viewOf(full), sizeOnly, -1, {}, false, nullptr, allSteps(), true, nullptr,
                                  0, {}));
        QCOMPARE(sized.redEyeDetected(), given.redEyeDetected());
        QCOMPARE(sized.redEyePreviewWidth(), 512);
        QCOMPARE(regionCount(sized, 512), regionCount(given, 512));
        QCOMPARE(regionCount(sized, 1024), regionCount(given, 1024));
        // The drawn portrait's eyes are found by the search of the whole photo.
        QCOMPARE(regionCount(sized, 512), 2);
    }

    void findingsAreNotTakenFromAnotherAnalysis_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("noise");
        QTest::addColumn<bool>("analysed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same pixels and steps") << 1024 << true << true << true;
        // Each row after the first changes one condition: the size of the photo, the steps asked
        // for, or whether there was an analysis at all. One mismatch is enough to refuse the
        // findings.
        QTest::newRow("another size") << 1000 << true << true << false;
        QTest::newRow("other steps") << 1024 << false << true << false;
        QTest::newRow("never analysed") << 1024 << true << false << false;
    }

    void findingsAreNotTakenFromAnotherAnalysis()
    {
        QFETCH(int, width);
        QFETCH(bool, noise);
        QFETCH(bool, analysed);
        QFETCH(bool, taken);
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = astronaut(1024, 3, false), other = astronaut(width, 3, false);
        EngineContext done(platform.get());
        if (analysed)
            QVERIFY(done.runAnalysis(viewOf(full), viewOf(full), -1, {}, false, nullptr, allSteps(), true,
                                     nullptr, 0, {}));
        EngineContext::Steps steps = allSteps();
        // The finished analysis included noise. Asking without it makes the steps differ, even
        // though the findings would cover all that is asked for.
        steps.noise = noise;
        EngineContext context(platform.get());
        QCOMPARE(context.adoptFindings(done, viewOf(other), steps), taken);
        // A refusal leaves the context as empty as it was, so the caller can go on to run an
        // analysis of its own in it.
        QCOMPARE(context.profile() != nullptr, taken);
    }

    void correctedPupilsAreDarkAndStayInTheEyes()
    {
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = astronaut(1024, 3, false), preview = astronaut(512, 3, false);
        QVERIFY(redEyedAstronaut(platform.get(), full, preview));
        EngineContext context(platform.get());
        QVERIFY(context.runAnalysis(viewOf(full), viewOf(preview), -1, {}, false, nullptr, allSteps(), true,
                                    nullptr, 0, {}));
        QCOMPARE(regionCount(context, 1024), 2);
        LibrarySteps steps(platform->libraries(), context);
        steps.setAnalysed(true);
        TestImage corrected = full;
        QVERIFY(steps.correctRedEye(lumetta::test::kernelView(corrected)));

        QCOMPARE(context.engineFaces().size(), size_t(1));
        const FAEFaceRect &face = context.engineFaces().front();
        auto inAnEye = [&](int x, int y) {
            for (const int32_t *e : {face.eye1, face.eye2})
                if (x >= e[0] - e[2] && x < e[0] + 2 * e[2] && y >= e[1] - e[3] && y < e[1] + 2 * e[3])
                    return true;
            return false;
        };
        int changedInEyes = 0;
        for (int y = 0; y < full.height; ++y)
            for (int x = 0; x < full.width; ++x) {
                const bool same = full.get(x, y, 0) == corrected.get(x, y, 0) &&
                                  full.get(x, y, 1) == corrected.get(x, y, 1) &&
                                  full.get(x, y, 2) == corrected.get(x, y, 2);
                if (!same && !inAnEye(x, y))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) changed outside the eyes").arg(x).arg(y)));
                changedInEyes += same ? 0 : 1;
            }
        // Without this the test would pass for a correction that did nothing, as no pixel would
        // have changed outside the eyes either.
        QVERIFY(changedInEyes > 0);
        // Each pupil's middle is now dark and without a hue: no channel far
        // from the others.
        for (const int32_t *e : {face.eye1, face.eye2}) {
            const int cx = e[0] + e[2] / 2, cy = e[1] + e[3] / 2;
            const float r = corrected.get(cx, cy, 0), g = corrected.get(cx, cy, 1),
                        b = corrected.get(cx, cy, 2);
            // The painted pupil had 0.85 red against 0.1 blue, a spread of 0.75. After the
            // correction the spread must be below 0.05 and the brightest channel below 0.3.
            QVERIFY2(std::max({r, g, b}) < 0.3f && std::max({r, g, b}) - std::min({r, g, b}) < 0.05f,
                     qPrintable(QStringLiteral("%1 %2 %3").arg(r).arg(g).arg(b)));
        }
    }

    void redPupilsWithoutAFaceFoundAreCorrectedWithinTheirIrises()
    {
        // The drawn portrait's face is none the detector finds, but its eyes
        // show (a white, an iris and a red pupil, two of them at eye
        // distance): the whole photo is searched, both lists get both
        // pupils, and their correction turns them dark and changes nothing
        // beyond their irises, the red card least of all.
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = lumetta::test::portraitImage(1600, 1200, 4);
        TestImage preview = lumetta::test::portraitImage(400, 300, 4);
        EngineContext context(platform.get());
        QVERIFY(context.runAnalysis(viewOf(full), viewOf(preview), 800, "Camera", false, nullptr, allSteps(),
                                    true, nullptr, 0, {}));
        // Makes sure that this photo really takes the way without faces. If the detector found the
        // drawn face, the regions would come from its eyes and the search of the whole photo would
        // not be tested.
        QVERIFY(context.engineFaces().empty());
        QVERIFY(context.redEyeDetected());
        QCOMPARE(regionCount(context, 400), 2);
        QCOMPARE(regionCount(context, 1600), 2);
        LibrarySteps steps(platform->libraries(), context);
        steps.setAnalysed(true);
        // Each image with its own list: the preview's regions are the full
        // photo's carried to its measure.
        for (const TestImage *image : {&full, &preview}) {
            TestImage corrected = *image;
            QVERIFY(steps.correctRedEye(lumetta::test::kernelView(corrected)));
            // Distances are taken as a share of the width. A height share is turned into one by
            // dividing by the aspect: in 1600 by 1200, 12 rows are 0.01 of the height and 0.01 /
            // 1.333 = 0.0075 of the width, the same as 12 columns.
            const float aspect = float(image->width) / float(image->height);
            int changed = 0;
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x) {
                    if (image->get(x, y, 0) == corrected.get(x, y, 0) &&
                        image->get(x, y, 1) == corrected.get(x, y, 1) &&
                        image->get(x, y, 2) == corrected.get(x, y, 2))
                        continue;
                    ++changed;
                    // Measured from the middle of the pixel, hence the half.
                    const float fx = (x + 0.5f) / image->width, fy = (y + 0.5f) / image->height;
                    const float d = std::min(
                        std::hypot(fx - lumetta::test::kEyeX[0], (fy - lumetta::test::kEyeY) / aspect),
                        std::hypot(fx - lumetta::test::kEyeX[1], (fy - lumetta::test::kEyeY) / aspect));
                    // The limit grows with the image: 28.8 pixels at a width of 1600 and 7.2 at
                    // 400, so one number serves the full photo and the preview.
                    if (d > 0.018f)
                        QFAIL(qPrintable(QStringLiteral("%1 wide: (%2, %3) changed beyond the irises")
                                             .arg(image->width)
                                             .arg(x)
                                             .arg(y)));
                }
            QVERIFY(changed > 0);
            for (float ex : lumetta::test::kEyeX) {
                const int cx = int(ex * image->width), cy = int(lumetta::test::kEyeY * image->height);
                const float r = corrected.get(cx, cy, 0), g = corrected.get(cx, cy, 1),
                            b = corrected.get(cx, cy, 2);
                QVERIFY2(
                    std::max({r, g, b}) < 0.3f && std::max({r, g, b}) - std::min({r, g, b}) < 0.05f,
                    qPrintable(QStringLiteral("%1 wide: %2 %3 %4").arg(image->width).arg(r).arg(g).arg(b)));
            }
        }
    }

    void theWholePhotoIsSearchedForRedEyesBesideTheEngine()
    {
        // This folder's stand-in engine finds no face and ends its analysis
        // only once red-eye's search of the whole photo has begun (or after
        // ten seconds): its tint test tells whether it saw the search begin,
        // so the search did not wait for the engine's faces.
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_STUB_ENGINE_DIR "/waiting"));
        QVERIFY(platform);
        TestImage img(400, 300);
        EngineContext::Steps steps;
        steps.engine = steps.redEye = true;
        EngineContext context(platform.get());
        QVERIFY(context.runAnalysis(viewOf(img), viewOf(img), -1, {}, false, nullptr, steps, true, nullptr, 0,
                                    {}));
        QCOMPARE(context.engineFaceCount(), 0);
        QVERIFY(context.abnormalTint(1));
        // Detected means here that the search was carried out, not that it found something: the
        // list is valid and empty.
        QVERIFY(context.redEyeDetected());
        QCOMPARE(regionCount(context, 400), 0);
    }

    void theWholePhotosFindingsGoWhenAFaceIsFound()
    {
        // The whole photo is searched for red eyes beside the face search; once
        // the engine finds a face, only the pupils in its eyes are kept, not the
        // drawn portrait's red eyes beside her, which that search finds.
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = portraitWithAstronaut(2048), preview = portraitWithAstronaut(1024);
        // This also checks the setup: it fails unless the engine finds exactly one face, so the
        // drawn portrait's face must stay unseen by it.
        QVERIFY(redEyedAstronaut(platform.get(), full, preview));
        EngineContext context(platform.get());
        QVERIFY(context.runAnalysis(viewOf(full), viewOf(preview), -1, {}, false, nullptr, allSteps(), true,
                                    nullptr, 0, {}));
        QCOMPARE(context.engineFaces().size(), size_t(1));
        QVERIFY(context.redEyeDetected());
        for (const int width : {1024, 2048}) {
            // The two of the astronaut. Keeping the whole photo's findings as well would bring in
            // the drawn portrait's pair.
            QCOMPARE(regionCount(context, width), 2);
            for (const ReListEntry *e = context.redEyeRegions(width)->next; e != context.redEyeRegions(width);
                 e = e->next) {
                const ReRegion *r = reinterpret_cast<const ReRegion *>(e);
                // The inset begins at x 1366 in the large image and at 683 in the small one, so a
                // region left of that belongs to the drawn portrait.
                QVERIFY2(r->x >= width - width / 3, qPrintable(QStringLiteral("a region at x %1").arg(r->x)));
            }
        }
        // The portrait alone: its eyes are what the search of the whole photo finds.
        TestImage alone = lumetta::test::portraitImage(2048, 1536);
        EngineContext faceless(platform.get());
        QVERIFY(faceless.runAnalysis(viewOf(alone), viewOf(alone), -1, {}, false, nullptr, allSteps(), true,
                                     nullptr, 0, {}));
        QCOMPARE(regionCount(faceless, 2048), 2);
    }

    void sixteenBitPixelsAreHandedOverInTheLibrariesOrder()
    {
        // The red-eye library reads 16-bit four-channel pixels as R, G, B:
        // the analysis exchanges red and blue for it and back again.
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = astronaut(1024, 4, true), preview = astronaut(512, 4, true);
        QVERIFY(redEyedAstronaut(platform.get(), full, preview));
        // Copied after the pupils are painted, so a difference afterwards can only come from the
        // analysis. An exchange of red and blue that was not undone would change nearly the whole
        // photo.
        const TestImage fullBefore = full, previewBefore = preview;
        EngineContext context(platform.get());
        QVERIFY(context.runAnalysis(viewOf(full), viewOf(preview), -1, {}, false, nullptr, allSteps(), true,
                                    nullptr, 0, {}));
        QVERIFY(full.bytes == fullBefore.bytes);
        QVERIFY(preview.bytes == previewBefore.bytes);
        // Pupils that are red to us would look blue to a library reading the channels the other
        // way round, so finding both shows that the exchange took place.
        QCOMPARE(regionCount(context, 512), 2);
    }

    void noFlashMeansNoRedEye()
    {
        PlatformPtr platform = createPlatform(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QVERIFY(platform);
        TestImage full = lumetta::test::portraitImage(800, 600);
        TestImage preview = lumetta::test::portraitImage(400, 300);
        EngineContext context(platform.get());
        // The fifth argument is true here and false in the other portrait tests: it says that no
        // flash was fired. The red-eye step is still asked for and the pupils are red, yet the
        // search is left out.
        QVERIFY(context.runAnalysis(viewOf(full), viewOf(preview), -1, {}, true, nullptr, allSteps(), true,
                                    nullptr, 0, {}));
        QVERIFY(!context.redEyeDetected());
        QVERIFY(!context.redEyeListsValid());
    }

    void aMissingLibraryLeavesItsResultsEmpty()
    {
        // Declared before the platform, so the folder is removed only after the platform that
        // loaded a library from it is gone.
        QTemporaryDir folder;
        QVERIFY(copyPlugins(folder.path(), {"LumettaPro64"}));
        PlatformPtr platform = createPlatform(folder.path());
        QVERIFY(platform);
        TestImage img = lumetta::test::portraitImage(400, 300);
        EngineContext context(platform.get());
        // The analysis succeeds although two of its three steps have no library. A missing library
        // is no failure; its results stay empty, so callers have to look at each result and not at
        // the return value alone.
        QVERIFY(context.runAnalysis(viewOf(img), viewOf(img), -1, {}, false, nullptr, allSteps(), true,
                                    nullptr, 0, {}));
        QVERIFY(context.profile());
        QVERIFY(!context.noiseResult(0) && !context.noiseResult(5));
        // The profile can be read even when nothing was measured. It then holds zeros, and a magic
        // of 0 marks it as not filled in.
        QCOMPARE(context.noiseProfile(false).magic, 0u);
        QVERIFY(!context.noiseDetectedForMode(0));
        QVERIFY(!context.redEyeListsValid());
        QVERIFY(!context.redEyeDetected());
    }
};

// The tests run without an application object, so what they call may not depend on one.
QTEST_APPLESS_MAIN(EngineAnalysis)
#include "tst_engineanalysis.moc"
