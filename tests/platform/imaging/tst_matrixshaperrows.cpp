// The tight row loop for 8-bit matrix-shaper transforms must give every
// colour exactly the value lcms2's own transform gives, and leave every other
// transform to lcms2.

#include "platform/imaging/colormanager.h"
#include "platform/imaging/decodedimage.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/matrixshaperrows.h"

#include <QtTest>

#include <lcms2.h>

#include <cstring>
#include <vector>

namespace
{

// No bytes means lcms2's built-in sRGB. The caller owns the handle and must close it; bytes that
// lcms2 cannot read give null.
cmsHPROFILE open(const QByteArray &icc)
{
    return icc.isEmpty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(icc.constData(), icc.size());
}

// Empty both when decoding fails and when the file carries no profile. The caller must check,
// because open() would turn the empty result into sRGB and the test would quietly run on the wrong
// profile.
QByteArray embeddedProfileOf(const QString &path)
{
    DecodedImage decoded;
    QString error;
    return ImageDecoder::decode(path, decoded, &error) ? decoded.iccProfile : QByteArray();
}

// Every 8-bit colour once: 4096 rows of 4096 pixels, each row padded by a few
// bytes so that the strides are not the rows' width.
struct AllColours {
    // 4096 * 4096 is 2^24, the number of 8-bit colours with three channels.
    static constexpr size_t kSide = 4096;
    // Must stay declared before bytes: members are initialised in this order, and the size of
    // bytes is worked out from stride.
    size_t stride;
    std::vector<uint8_t> bytes;
    explicit AllColours(size_t padding) : stride(kSide * 3 + padding), bytes(stride * kSide, 0xA5)
    {
        for (size_t y = 0; y < kSide; ++y)
            for (size_t x = 0; x < kSide; ++x) {
                // The pixel's position is its colour, low byte first: x = 1, y = 2 gives 8193, or
                // 0x2001, stored as 01, 20, 00.
                const uint32_t c = uint32_t(y * kSide + x);
                uint8_t *p = bytes.data() + y * stride + x * 3;
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
            }
    }
};

void convert(cmsHTRANSFORM t, const AllColours &in, std::vector<uint8_t> &out, size_t outStride)
{
    // Both results start from the same fill and are later compared with their padding included, so
    // a loop that writes past the end of a row is caught.
    out.assign(outStride * AllColours::kSide, 0x5A);
    cmsDoTransformLineStride(t, in.bytes.data(), out.data(), cmsUInt32Number(AllColours::kSide),
                             cmsUInt32Number(AllColours::kSide), cmsUInt32Number(in.stride),
                             cmsUInt32Number(outStride), 0, 0);
}

} // namespace

class TestMatrixShaperRows : public QObject
{
    Q_OBJECT

  private slots:
    void everyColourAsLcms_data();
    void everyColourAsLcms();
    void convertsInPlaceAsLcms();
};

void TestMatrixShaperRows::everyColourAsLcms_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<uint>("inFormat");
    QTest::addColumn<uint>("outFormat");
    // Whether the row loop takes the transform. Where it does not, createTransform must still
    // return a working one that gives lcms2's values.
    QTest::addColumn<bool>("runsHere");
    const QByteArray srgb; // the built-in sRGB
    const QByteArray adobe = ColorManager::profileBytes(ColorManager::Space::AdobeRgb);
    const QByteArray proPhoto = ColorManager::profileBytes(ColorManager::Space::ProPhoto);
    const QByteArray portrait = embeddedProfileOf(QStringLiteral(LUMETTA_PHOTO_DIR "/astronaut.png"));
    QVERIFY(!portrait.isEmpty());
    const uint bgr = TYPE_BGR_8, rgb = TYPE_RGB_8;
    QTest::newRow("sRGB to Adobe RGB, saved") << srgb << adobe << bgr << bgr << true;
    QTest::newRow("Adobe RGB to sRGB, opened") << adobe << srgb << bgr << bgr << true;
    QTest::newRow("sRGB to ProPhoto (D50)") << srgb << proPhoto << bgr << rgb << true;
    QTest::newRow("ProPhoto to sRGB") << proPhoto << srgb << rgb << bgr << true;
    QTest::newRow("embedded table curves to Adobe RGB") << portrait << adobe << rgb << rgb << true;
    QTest::newRow("sRGB to itself: lcms2's") << srgb << srgb << bgr << bgr << false;
    QTest::newRow("16-bit: lcms2's") << adobe << srgb << uint(TYPE_BGR_16) << uint(TYPE_BGR_16) << false;
    QTest::newRow("with alpha: lcms2's") << adobe << srgb << uint(TYPE_BGRA_8) << uint(TYPE_BGRA_8) << false;
}

void TestMatrixShaperRows::everyColourAsLcms()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(uint, inFormat);
    QFETCH(uint, outFormat);
    QFETCH(bool, runsHere);
    cmsHPROFILE a = open(from), b = open(to);
    QVERIFY(a && b);
    cmsHTRANSFORM plain = cmsCreateTransform(a, inFormat, b, outFormat, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    cmsHTRANSFORM fast =
        MatrixShaperRows::createTransform(a, inFormat, b, outFormat, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    // The profiles can go now, because an lcms2 transform does not need them once it is made.
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    QVERIFY(plain && fast);
    QCOMPARE(MatrixShaperRows::runsHere(fast), runsHere);
    QVERIFY(!MatrixShaperRows::runsHere(plain));
    // True for 16-bit samples, which have two bytes, and for BGRA, whose three channels and one
    // extra make four.
    if (T_BYTES(inFormat) != 1 || T_CHANNELS(inFormat) + T_EXTRA(inFormat) != 3) {
        // Another layout: a handful of pixels through both is enough.
        std::vector<uint8_t> in(4096), x(4096), y(4096);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = uint8_t(i * 37 + i / 7);
        cmsDoTransform(plain, in.data(), x.data(), 256);
        cmsDoTransform(fast, in.data(), y.data(), 256);
        QVERIFY(x == y);
    } else {
        // Five bytes of padding on input against two on output make the strides differ, so mixing
        // them up would shift the rows.
        const AllColours colours(5);
        std::vector<uint8_t> expected, got;
        convert(plain, colours, expected, AllColours::kSide * 3 + 2);
        // The eight-pixel (AVX2) loop where the processor has it, and the plain one.
        for (const bool vector : {true, false}) {
            MatrixShaperRows::useVectorUnits(vector);
            convert(fast, colours, got, AllColours::kSide * 3 + 2);
            // The switch outlives this transform, so it is set back before the comparison, where a
            // failure leaves the function.
            MatrixShaperRows::useVectorUnits(true);
            for (size_t i = 0; i < expected.size(); ++i)
                if (expected[i] != got[i])
                    QFAIL(qPrintable(QStringLiteral("%1 loop, colour %2, byte %3: lcms2 %4, here %5")
                                         .arg(vector ? "vector" : "plain")
                                         .arg((i / (AllColours::kSide * 3 + 2)) * AllColours::kSide +
                                              (i % (AllColours::kSide * 3 + 2)) / 3)
                                         .arg(i % 3)
                                         .arg(expected[i])
                                         .arg(got[i])));
        }
    }
    cmsDeleteTransform(plain);
    cmsDeleteTransform(fast);
}

void TestMatrixShaperRows::convertsInPlaceAsLcms()
{
    // The open photo is converted in its own buffer: each pixel is read whole
    // before it is written.
    cmsHPROFILE a = open(ColorManager::profileBytes(ColorManager::Space::AdobeRgb)), b = open(QByteArray());
    cmsHTRANSFORM plain =
        cmsCreateTransform(a, TYPE_BGR_8, b, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    cmsHTRANSFORM fast =
        MatrixShaperRows::createTransform(a, TYPE_BGR_8, b, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    QVERIFY(MatrixShaperRows::runsHere(fast));
    // 301 pixels are 37 groups of eight and five left over, so the end of a row that does not fill
    // a group is tested here; rows of 4096 divide evenly.
    std::vector<uint8_t> image(301 * 3 * 40);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i * 131) ^ (i >> 5));
    std::vector<uint8_t> expected(image.size());
    // The reference goes to a separate buffer, which leaves image untouched as the source for both
    // rounds.
    cmsDoTransformLineStride(plain, image.data(), expected.data(), 301, 40, 301 * 3, 301 * 3, 0, 0);
    for (const bool vector : {true, false}) {
        // A fresh copy for each round, since converting in place destroys its input.
        std::vector<uint8_t> inPlace = image;
        MatrixShaperRows::useVectorUnits(vector);
        cmsDoTransformLineStride(fast, inPlace.data(), inPlace.data(), 301, 40, 301 * 3, 301 * 3, 0, 0);
        // Restored before the check, because a failing QVERIFY returns at once and would leave the
        // vector loop off.
        MatrixShaperRows::useVectorUnits(true);
        QVERIFY(inPlace == expected);
    }
    cmsDeleteTransform(plain);
    cmsDeleteTransform(fast);
}

QTEST_GUILESS_MAIN(TestMatrixShaperRows)
#include "tst_matrixshaperrows.moc"
