// A broken install without the age and gender network: the engine still
// analyses the face (landmarks and all), every face gets class 0, and the
// log says why.

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "faceengine/core/sfbengineops.h"
#include "ownedimage.h"

namespace
{

// Standard error of the whole process, the plug-in's included, while work runs.
QString standardErrorOf(const std::function<void()> &work)
{
    QTemporaryFile file;
    if (!file.open())
        return QString();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestFaceKitNoClassifier : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void facesAreAnalysedWithoutAClass();

  private:
    QTemporaryDir m_emptyFolder;
};

void TestFaceKitNoClassifier::initTestCase()
{
    // Before the kit first looks for the network.
    QVERIFY(m_emptyFolder.isValid());
    qputenv("LUMETTA_FACE_CLASSIFIER_DIR", m_emptyFolder.path().toLocal8Bit());
}

void TestFaceKitNoClassifier::facesAreAnalysedWithoutAClass()
{
    SFBEngine *engine = nullptr;
    QCOMPARE(SFB_Create(&engine), SFB_OK);
    OwnedImage image;
    OwnedImage::fromPhoto(QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png")), image);
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    QCOMPARE(engine->ops->detectFaces(engine, &image.image, &faces, &count), SFB_OK);
    QCOMPARE(count, 1);
    SFBResult analysed = SFB_ERROR;
    const QString log =
        standardErrorOf([&] { analysed = engine->ops->analyseFaces(engine, &image.image, faces, count); });
    QCOMPARE(analysed, SFB_OK);
    const SFBFaceRecord &f = faces[0];
    QVERIFY(f.analysis && f.landmarks);
    QVERIFY(f.analysis[12].x > 0 && f.analysis[18].x > f.analysis[12].x); // the eye contours came
    QCOMPARE(f.landmarkCount, 250u);
    QCOMPARE(f.analysis[250].x, 0);
    QCOMPARE(f.analysis[250].y, 0);
    QCOMPARE(engine->ops->getFaceClassValue(engine, &f), 0);
    QVERIFY2(log.contains(QStringLiteral("no age and gender network in ") + m_emptyFolder.path()),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("age_gender_model-weights_manifest.json")), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("age and gender")), 1);

    // Said once: a second analysis logs nothing more.
    const QString again =
        standardErrorOf([&] { engine->ops->analyseFaces(engine, &image.image, faces, count); });
    QVERIFY2(!again.contains(QStringLiteral("age and gender")), qPrintable(again));
    SFB_FreeFaces(engine, faces, count);
    SFB_Destroy(engine);
}

QTEST_GUILESS_MAIN(TestFaceKitNoClassifier)
#include "tst_facekitnoclassifier.moc"
