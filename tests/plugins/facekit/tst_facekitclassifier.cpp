// The age and gender classifier on a real face: the network read from the
// weights the build installs in the plug-in's data folder, run on the crop
// placed by the eye centres.

#include <QtTest>

#include <QImage>
#include <QTransform>

#include <stdexcept>

#include "plugins/facekit/ageclassifier.h"
#include "plugins/facekit/facecrop.h"

namespace
{

// Runs the classifier from end to end on one photograph, then tests its decision rule and its
// loader apart. The network and the photo are loaded once in initTestCase, which QtTest runs
// before the other slots, and the photo tests share them without changing them. A photo goes
// through a turn or a shrink, becomes a grey image, and reaches faceClass together with an eye
// record. The class rule gets invented estimates, and the loader gets small weight folders written
// on the spot.
const QString kWeights = QStringLiteral(LUMETTA_PLUGIN_DIR "/facekit-data");

facekit::GreyImage greyOf(const QImage &photo)
{
    const QImage grey = photo.convertToFormat(QImage::Format_Grayscale8);
    facekit::GreyImage out;
    out.set_size(grey.height(), grey.width());
    // QImage pads its scan lines to four bytes, so the pixels have to be copied row by row, width
    // bytes at a time, and not as one block.
    for (int y = 0; y < grey.height(); ++y)
        std::copy_n(grey.constScanLine(y), grey.width(), &out[y][0]);
    return out;
}

FKClassifierFace record(QPointF first, QPointF second)
{
    // The braces zero every field that is not set below.
    FKClassifierFace f{};
    f.size = sizeof f;
    f.firstEyeX = int32_t(std::lround(first.x()));
    f.firstEyeY = int32_t(std::lround(first.y()));
    f.secondEyeX = int32_t(std::lround(second.x()));
    f.secondEyeY = int32_t(std::lround(second.y()));
    return f;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A failing QVERIFY leaves this helper but not the test that called it. The file is closed
    // when f goes out of scope, so the bytes are on disk before a reader opens it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestFaceKitClassifier : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void astronautIsAWoman_data();
    void astronautIsAWoman();
    void eyesUnderSixteenPixelsApartGetNoClass_data();
    void eyesUnderSixteenPixelsApartGetNoClass();
    void ageAndGenderGiveTheClass_data();
    void ageAndGenderGiveTheClass();
    void networkThatDoesNotFitTheFileIsRefused_data();
    void networkThatDoesNotFitTheFileIsRefused();

  private:
    // Owned here for the whole run; faceClass is lent the bare pointer.
    std::unique_ptr<facekit::AgeGenderNet> m_network;
    QImage m_astronaut;
};

void TestFaceKitClassifier::initTestCase()
{
    // The build installs the weights that scripts/setup.sh fetched.
    m_network = facekit::readClassifierNetwork(kWeights.toStdString());
    m_astronaut = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    QVERIFY(!m_astronaut.isNull());
}

void TestFaceKitClassifier::astronautIsAWoman_data()
{
    QTest::addColumn<QTransform>("turn");
    // Iris centres measured by hand on the pixels: the eye on the image's
    // left first.
    QTest::newRow("as taken") << QTransform();
    // Maps x to 511 - x, so the eyes at 203 and 246 land on 308 and 265. QImage::transformed
    // ignores the shift, which serves the mapped eye points.
    QTest::newRow("mirrored") << QTransform(-1, 0, 0, 1, 511, 0);
    // A quarter turn clockwise: the subject's eye order stays, the eye line
    // runs down the image and the crop turns with it.
    QTest::newRow("turned a quarter") << QTransform(0, 1, -1, 0, 511, 0);
}

void TestFaceKitClassifier::astronautIsAWoman()
{
    QFETCH(QTransform, turn);
    const QImage photo = m_astronaut.transformed(turn);
    // The eye points are mapped for a picture of unchanged size; after the quarter turn this holds
    // because the photo is square.
    QCOMPARE(photo.size(), m_astronaut.size());
    QPointF first = turn.map(QPointF(203, 101)), second = turn.map(QPointF(246, 103));
    if (turn.m11() < 0) // mirrored: the other eye is now on the image's left
        std::swap(first, second);
    const facekit::GreyImage grey = greyOf(photo);
    facekit::Tensor crop;
    // This crop and its estimate serve the log line and show that the eyes can be cropped. The
    // class compared below comes from faceClass, which gets the whole picture and the rounded
    // eyes.
    QVERIFY(facekit::cropFace(grey, first.x(), first.y(), second.x(), second.y(), crop));
    const facekit::AgeGender estimate = m_network->estimate(crop);
    qInfo("estimated age %.1f, probability of a man %.2f", double(estimate.age), double(estimate.male));
    QCOMPARE(facekit::faceClass(m_network.get(), grey, record(first, second)), int(facekit::kWoman));
}

void TestFaceKitClassifier::eyesUnderSixteenPixelsApartGetNoClass_data()
{
    QTest::addColumn<int>("eyeDistance");
    QTest::addColumn<bool>("classified");
    QTest::newRow("15 pixels") << 15 << false;
    QTest::newRow("16 pixels") << 16 << true;
    QTest::newRow("eyes on one point") << 0 << false;
}

void TestFaceKitClassifier::eyesUnderSixteenPixelsApartGetNoClass()
{
    QFETCH(int, eyeDistance);
    QFETCH(bool, classified);
    // The astronaut shrunk so her eyes (43 pixels apart) lie that far apart.
    const double scale = std::max(eyeDistance, 8) / 43.0;
    const QImage small =
        m_astronaut.scaled(m_astronaut.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Row 102 lies midway between the two measured eyes. For 16 pixels the scale is 16 / 43, so
    // the eyes fall at x = 75.5 and 91.5 and round to 76 and 92: a whole-number distance survives
    // the rounding. The floor of 8 in the scale keeps the image from vanishing when the distance
    // is 0.
    const QPointF first = QPointF(203, 102) * scale;
    const QPointF second = first + QPointF(eyeDistance, 0);
    const int value = facekit::faceClass(m_network.get(), greyOf(small), record(first, second));
    QCOMPARE(value != facekit::kNoClass, classified);
    // Without a network every face answers "no class".
    QCOMPARE(facekit::faceClass(nullptr, greyOf(m_astronaut), record({203, 101}, {246, 103})),
             int(facekit::kNoClass));
}

void TestFaceKitClassifier::ageAndGenderGiveTheClass_data()
{
    QTest::addColumn<float>("age");
    QTest::addColumn<float>("male");
    QTest::addColumn<int>("expected");
    QTest::newRow("a woman") << 34.0f << 0.2f << int(facekit::kWoman);
    QTest::newRow("a man") << 34.0f << 0.8f << int(facekit::kMan);
    // Age is decided before gender: 12.9 and 13.0 lie on either side of the limit, and below it
    // the male value has no say.
    QTest::newRow("a girl of 12.9") << 12.9f << 0.1f << int(facekit::kChild);
    QTest::newRow("a boy of 5") << 5.0f << 0.9f << int(facekit::kChild);
    QTest::newRow("thirteen is no child") << 13.0f << 0.9f << int(facekit::kMan);
}

void TestFaceKitClassifier::ageAndGenderGiveTheClass()
{
    QFETCH(float, age);
    QFETCH(float, male);
    QFETCH(int, expected);
    facekit::AgeGender estimate;
    estimate.age = age;
    estimate.male = male;
    QCOMPARE(facekit::classOf(estimate), expected);
}

void TestFaceKitClassifier::networkThatDoesNotFitTheFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("inputShape");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a layer missing") << QByteArray("[3, 3, 3, 8]")
                                     << QStringLiteral(
                                            "the weights have no "
                                            "exit_flow/reduction_block/separable_conv0/pointwise_filter");
    QTest::newRow("a width that does not fit")
        << QByteArray("[3, 3, 1, 8]")
        << QStringLiteral(
               "entry_flow/conv_in/filters has the shape [3, 3, 1, 8], the network needs [3, 3, 3, 8]");
}

void TestFaceKitClassifier::networkThatDoesNotFitTheFileIsRefused()
{
    QFETCH(QByteArray, inputShape);
    QFETCH(QString, reason);
    // Only the entry convolution: the layer list cannot be completed.
    QTemporaryDir dir;
    // Room for 216 filter values and 8 biases, 896 bytes, which is exactly what the first row's
    // shape needs. The second row's shape needs 320, so a short file cannot be the cause of either
    // refusal.
    writeFile(dir.filePath("w.bin"), QByteArray(4 * (3 * 3 * 3 * 8 + 8), '\0'));
    writeFile(dir.filePath("age_gender_model-weights_manifest.json"),
              R"([{"paths": ["w.bin"], "weights": [{"name": "entry_flow/conv_in/filters", "shape": )" +
                  inputShape + R"(, "dtype": "float32"}, {"name": "entry_flow/conv_in/bias", "shape": [8],
                  "dtype": "float32"}]}])");
    try {
        facekit::readClassifierNetwork(dir.path().toStdString());
        QFAIL("accepted");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(reason), e.what());
    }
    // The folder "empty" was never created, so there is no manifest to open.
    QVERIFY_EXCEPTION_THROWN(facekit::readClassifierNetwork(dir.filePath("empty").toStdString()),
                             std::runtime_error);
}

QTEST_GUILESS_MAIN(TestFaceKitClassifier)
#include "tst_facekitclassifier.moc"
