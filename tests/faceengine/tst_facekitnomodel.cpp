// A machine without the landmark model: detection and analysis fail with a
// message, leave the caller's values alone and crash nothing. The model is
// read only once a face is found: a photo without faces is searched as usual.

#include <QtTest>

#include "faceengine/core/sfbengineops.h"
#include "ownedimage.h"

class TestFaceKitNoModel : public QObject
{
    Q_OBJECT

  private slots:
    void detectionNeedsTheModelOnlyForAFace_data();
    void detectionNeedsTheModelOnlyForAFace();
    void analysisFails();
};

void TestFaceKitNoModel::detectionNeedsTheModelOnlyForAFace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::newRow("without faces") << "coffee.png" << int(SFB_OK);
    QTest::newRow("with a face") << "astronaut.png" << int(SFB_ERROR);
}

// Either way nothing is found and the caller's values stay as they were.
void TestFaceKitNoModel::detectionNeedsTheModelOnlyForAFace()
{
    QFETCH(QString, name);
    QFETCH(int, result);
    QVERIFY(qEnvironmentVariableIsSet("LUMETTA_LANDMARK_MODEL"));
    SFBEngine *engine = nullptr;
    QCOMPARE(SFB_Create(&engine), SFB_OK);
    OwnedImage image;
    OwnedImage::fromPhoto(QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + name), image);
    SFBFaceRecord *faces = nullptr;
    int32_t count = -3;
    QCOMPARE(engine->ops->detectFaces(engine, &image.image, &faces, &count), SFBResult(result));
    QVERIFY(!faces);
    QCOMPARE(count, -3);
    SFB_Destroy(engine);
}

void TestFaceKitNoModel::analysisFails()
{
    SFBEngine *engine = nullptr;
    QCOMPARE(SFB_Create(&engine), SFB_OK);
    OwnedImage image;
    OwnedImage::fromPhoto(QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png")), image);

    // Analysis of a face placed by hand: the landmark run fails, the blocks go.
    SFBFaceRecord face{};
    face.id = 1;
    face.x = 170;
    face.y = 70;
    face.width = face.height = 110;
    face.leftEyeX = 203;
    face.leftEyeY = 101;
    face.rightEyeX = 246;
    face.rightEyeY = 103;
    face.mouthX = 222;
    face.mouthY = 150;
    QCOMPARE(engine->ops->analyseFaces(engine, &image.image, &face, 1), SFB_ERROR);
    QVERIFY(!face.analysis && !face.landmarks);
    SFB_Destroy(engine);
}

QTEST_GUILESS_MAIN(TestFaceKitNoModel)
#include "tst_facekitnomodel.moc"
