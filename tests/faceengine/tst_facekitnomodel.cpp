// A machine without the landmark model: detection and analysis fail with a
// message, leave the caller's values alone and crash nothing.

#include <QtTest>

#include "faceengine/core/sfbengineops.h"
#include "ownedimage.h"

class TestFaceKitNoModel : public QObject
{
    Q_OBJECT

  private slots:
    void detectionFailsAndFindsNothing();
};

void TestFaceKitNoModel::detectionFailsAndFindsNothing()
{
    QVERIFY(qEnvironmentVariableIsSet("LUMETTA_LANDMARK_MODEL"));
    SFBEngine *engine = nullptr;
    QCOMPARE(SFB_Create(&engine), SFB_OK);
    OwnedImage image;
    OwnedImage::fromPhoto(QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png")), image);
    SFBFaceRecord *faces = nullptr;
    int32_t count = -3;
    QCOMPARE(engine->ops->detectFaces(engine, &image.image, &faces, &count), SFB_ERROR);
    QVERIFY(!faces);
    QCOMPARE(count, -3);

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
